// The library section: the game list on the left (library_list.cpp), then on the same line the game page
// (game_page.cpp) or the grid of all games or of favourites (library_grid.cpp). Also the selection rules
// shared by the list, the page and the grid, the library's entry points for other screens (install
// dialog, properties, select a game), and the helpers the library's files share.
//
// [SECTION] One frame of the library
// [SECTION] Selection
// [SECTION] Shared actions
#include "ui/library_screens.h"

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/library_manager.h"
#include "games/shortcuts.h"
#include "online/account_service.h"
#include "online/favorites_service.h"

#include <filesystem>

//-----------------------------------------------------------------------------
// [SECTION] One frame of the library
//-----------------------------------------------------------------------------

std::uint64_t LibraryFrame::PlayTime(int appid) const
{
    // A game with no play-time record reads as 0, the same as one never played.
    const auto found = playTime.find(appid);
    return found == playTime.end() ? 0 : found->second;
}

// A game that has never been launched has no entry here and reads as 0.
std::uint64_t LibraryFrame::LastPlayed(int appid) const
{
    const auto found = lastPlayed.find(appid);
    return found == lastPlayed.end() ? 0 : found->second;
}

// Reads the favourites service at the moment of the call, not the frame's copy; without that
// service every game reads as not favourite.
bool LibraryFrame::OwnedFavorite(const UIApp& app, int appid) const
{
    return app.favorites && app.favorites->IsFavorite(appid);
}

// Each part stays empty when its service is missing, so both panels draw the same snapshot of
// owned games and play stats for the whole frame.
LibraryFrame CopyLibraryFrame(UIApp& app)
{
    LibraryFrame frame;
    if (app.account)
        frame.owned = app.account->GetLibraryGames();
    if (app.games)
    {
        frame.lastPlayed = app.games->GetLastPlayedMap();
        frame.playTime = app.games->GetPlayTimeMap();
    }
    return frame;
}

// For example, kIconPlay with the "play" key gives the glyph, one blank, then that key's text in
// the current language.
std::string IconText(const char* glyph, const UIApp& app, const char* key)
{
    std::string text(glyph);
    text += ' ';
    text += app.Text(key);
    return text;
}

// The visible text follows the language, but the widget's ID follows only the key, so a change of
// language leaves the widget's ImGui state where it was.
std::string IconLabel(const char* glyph, const UIApp& app, const char* key)
{
    return KeyLabel(IconText(glyph, app, key), key);
}

namespace {

// Measured in the font that is pushed when the wrap runs, so the breaks match the width ImGui will
// draw.
float CurrentFontWidth(const std::string& line)
{
    return ImGui::CalcTextSize(line.c_str()).x;
}

} // namespace

// The width is what remains of the content region from the cursor, read when the call is made.
void TextWrappedAtSeparators(ImVec4 color, const std::string& text)
{
    ImGui::TextColored(color, "%s", WrapAtSeparators(text, ImGui::GetContentRegionAvail().x, CurrentFontWidth).c_str());
}

void TextWrappedPath(ImVec4 color, const std::string& path)
{
    // The width is whatever the content region leaves from the cursor at this moment.
    TextWrappedPath(color, path, ImGui::GetContentRegionAvail().x);
}

void TextWrappedPath(ImVec4 color, const std::string& path, float width)
{
    ImGui::TextColored(color, "%s", WrapPathAtSeparators(path, width, CurrentFontWidth).c_str());
}

void UIController::DrawLibrarySection(UIApp& app)
{
    // The frame is copied once here and passed by reference, so the list and the page or grid
    // beside it agree on what is owned and played.
    LibraryFrame frame = CopyLibraryFrame(app);
    DrawLeftPanel(*this, app, frame);
    ImGui::SameLine();
    DrawRightPanel(*this, app, frame);
}

//-----------------------------------------------------------------------------
// [SECTION] Selection
//-----------------------------------------------------------------------------

void UIController::RefreshSelection(UIApp& app)
{
    // With nothing selected, or with no game manager, the selection is left exactly as it is.
    if (selection.selectedAppid == -1 || !app.games)
        return;
    // Installed appids in list order, next to owned games that have no installed copy:
    // RefreshLibrarySelection decides whether the current choice still points at something.
    std::vector<int> installed;
    for (const GameInfo& game : app.games->GetGames())
        installed.push_back(game.appid);
    std::vector<int> ownedNotInstalled;
    if (app.account)
        for (const ProfileLibraryGame& owned : app.account->GetLibraryGames())
            if (!app.games->IsGameInstalled(owned.appid))
                ownedNotInstalled.push_back(owned.appid);
    selection = RefreshLibrarySelection(selection, installed, ownedNotInstalled);
}

void UIController::SelectAfterRemoval(UIApp& app, int appid)
{
    if (!app.games)
        return;
    std::vector<int> installed;
    // The account's full list is collected as well as the not-installed part, so the pick after a
    // removal can fall back on any owned game.
    for (const GameInfo& game : app.games->GetGamesCopy())
        installed.push_back(game.appid);
    std::vector<int> owned;
    std::vector<int> ownedNotInstalled;
    if (app.account)
        for (const ProfileLibraryGame& record : app.account->GetLibraryGames())
        {
            owned.push_back(record.appid);
            if (!app.games->IsGameInstalled(record.appid))
                ownedNotInstalled.push_back(record.appid);
        }
    // The leading :: calls the free function of the same name, not this member, which would
    // recurse.
    selection = ::SelectAfterRemoval(selection, appid, installed, owned, ownedNotInstalled);
}

void UIController::SelectGameInLibrary(UIApp& app, int appid)
{
    if (app.games)
    {
        // An installed copy takes precedence: when one is found, it is selected by index and the
        // owned entry is cleared.
        const int index = IndexOfAppid(app.games->GetGamesCopy(), appid);
        if (index >= 0)
        {
            selection.selectedIndex = index;
            selection.selectedRuzodAppid = -1;
            selection.libraryView = LibraryView::Game;
            activeSection = NavSection_Library;
            return;
        }
    }
    // Otherwise the owned game is selected by appid; an appid in neither list changes nothing, not
    // even the section.
    if (app.account)
        for (const ProfileLibraryGame& owned : app.account->GetLibraryGames())
            if (owned.appid == appid)
            {
                selection.selectedRuzodAppid = appid;
                selection.selectedIndex = -1;
                selection.libraryView = LibraryView::Game;
                activeSection = NavSection_Library;
                return;
            }
}

//-----------------------------------------------------------------------------
// [SECTION] Shared actions
//-----------------------------------------------------------------------------

void UIController::OpenInstallDialog(int appid, const std::string& name, int contextDlcAppid, bool isDlc)
{
    // A DLC request with no base game is installed as an ordinary game, and a warning is logged.
    if (isDlc && contextDlcAppid == 0)
    {
        LogMessage(LogLevel::Warn, "OpenInstallDialog: forced isDlc=false because contextDlcAppid=0 for appid %d", appid);
        isDlc = false;
    }
    InstallDialogState& dialog = library.installDialog;
    dialog.appid = appid;
    dialog.gameName = name;
    dialog.contextDlcAppid = contextDlcAppid;
    dialog.isDlc = isDlc;
    // Path, shortcut choices and the chosen library are reset on each opening so nothing carries
    // over from the last dialog; installDrivesStale has the drives described afresh.
    dialog.installPath.clear();
    dialog.createDesktopShortcut = true;
    dialog.createStartMenuShortcut = false;
    library.installLibraryIndex = 0;
    library.installDrivesStale = true;
    dialogs.installDialogRequested = true;
    // (the router opens the popup on the next frame, outside whatever popup the caller draws in)
    LogMessage(LogLevel::Debug, "OpenInstallDialog: appid=%d, isDlc=%d, contextDlcAppid=%d", appid, isDlc ? 1 : 0,
               contextDlcAppid);
}

void UIController::OpenGameProperties(UIApp& app, const GameInfo& game)
{
    if (!app.games)
        return;
    // A copy that is no longer in the list opens no properties window.
    if (IndexOfCopy(app.games->GetGamesCopy(), CopyOf(game)) < 0)
        return;
    dialogs.propertiesGame = CopyOf(game);
}

StatsSyncState StatsSyncStateOf(const GameManager& games)
{
    // Syncing comes before synced, and synced comes before an error; None means that none holds
    // and the error text is empty.
    if (games.IsStatsSyncing())
        return StatsSyncState::Syncing;
    if (games.IsStatsSynced())
        return StatsSyncState::Synced;
    return games.GetStatsError().empty() ? StatsSyncState::None : StatsSyncState::Error;
}

bool LaunchInstalledGame(UIApp& app, const GameInfo& game)
{
    if (!app.games)
        return false;
    // The copy is matched by its own folder as well, so with a game in two folders the one the
    // user clicked is launched, at its current index.
    const int index = IndexOfCopy(app.games->GetGamesCopy(), CopyOf(game));
    if (index < 0)
    {
        LogMessage(LogLevel::Warn, "Launch refused: game %d in %s has left the list", game.appid, game.libraryFolder.c_str());
        return false;
    }
    return app.games->LaunchGame(index);
}

void UninstallGame(UIApp& app, const GameInfo& game)
{
    // While any deletion runs, a new one is ignored.
    if (!app.games || app.games->IsDeleting())
        return;
    // An empty install path means there is nothing to delete; the failure is logged and nothing is
    // queued.
    if (app.games->GetInstallPathIn(game.libraryFolder, game.appid).empty())
    {
        LogMessage(LogLevel::Error, "Cannot find install path for appid %d", game.appid);
        return;
    }
    app.games->DeleteGameAsync(game.appid, game.libraryFolder);
}

void SelectEntry(UIController& ui, UIApp& app, const LibraryEntry& entry)
{
    // The view switches to the game page even when the installed copy has left the list; in that
    // case the previous selection stays.
    ui.selection.libraryView = LibraryView::Game;
    if (entry.installed && entry.game)
    {
        const int index = app.games ? IndexOfCopy(app.games->GetGamesCopy(), CopyOf(*entry.game)) : -1;
        if (index >= 0)
        {
            ui.selection.selectedIndex = index;
            ui.selection.selectedRuzodAppid = -1;
        }
    }
    else
    {
        ui.selection.selectedIndex = -1;
        ui.selection.selectedRuzodAppid = entry.appid;
    }
}

EntryStatus EntryStatusOf(const UIApp& app, const LibraryEntry& entry)
{
    // Only installed entries can be running, updating or starting, and only uninstalled ones
    // report a download state.
    const bool running = entry.installed && app.games && app.games->IsGameRunning(entry.appid);
    // (the update state is the row's or card's own copy's: a game in two library folders is updated copy by copy)
    const std::string folder = entry.game ? entry.game->libraryFolder : std::string();
    const GameUpdateJob* updates = app.games ? &app.games->Updates() : nullptr;
    // Updating and failure are asked only once an update exists for that copy, so both read false
    // without one.
    const bool update = entry.installed && updates && updates->HasUpdate(entry.appid, folder);
    const bool updating = update && updates->IsUpdating(entry.appid, folder);
    const bool updateFailed = update && !updates->GetUpdateFailure(entry.appid, folder).empty();
    const DownloadState download = !entry.installed && app.downloads ? app.downloads->GetState(entry.appid) : DownloadState::None;
    const bool starting = entry.installed && app.games && app.games->IsStartingCopy(entry.appid, folder);
    return ChooseEntryStatus(entry.installed, running, update, updating, updateFailed, download, starting);
}

void UninstallMenuItem(UIApp& app, const GameInfo& game)
{
    // (a copy being updated, started or run keeps its files: the item waits, disabled, and says why)
    const CopyUse use = app.games ? app.games->CopyInUse(game.appid, game.libraryFolder) : CopyUse::None;
    // The item is enabled only while CopyInUse reports None.
    if (ImGui::MenuItem(KeyLabel(app.Text("destruction"), "destruction").c_str(), nullptr, false, use == CopyUse::None))
        UninstallGame(app, game);
    // (a width of its own: the menus that show it size themselves to their content)
    if (const char* waits = UninstallWaitsKey(use))
        TextWrappedOwnWidth(app.Text(waits));
}

// A game with an empty title makes no shortcut, and an empty exePath opens no folder; the clicks
// are silently ignored.
void InstalledGameMenuItems(UIController& ui, UIApp& app, GameInfo& game)
{
    // (the desktop link is the launcher's own desktop entry for the game's launch link; one that cannot be
    // made is told on the game's page as an installation's is)
    if (ImGui::MenuItem(KeyLabel(app.Text("create_shortcut"), "create_shortcut").c_str()) && !game.title.empty())
        QueueOrRun(app.writer, "desktop shortcut " + std::to_string(game.appid),
                   [appid = game.appid, title = game.title, games = app.games, downloads = app.downloads] {
                       // The lambda holds copies of appid and title, so the frame's game may
                       // change before it runs; the download manager's shortcut is used when it
                       // exists, otherwise the plain one.
                       if (downloads)
                           downloads->CreateGameDesktopShortcut(appid, title);
                       else
                           CreateDesktopShortcut(appid, title, games);
                   });
    if (ImGui::MenuItem(KeyLabel(app.Text("local_files"), "local_files").c_str()) && !game.exePath.empty())
        OpenFolder(app, FolderOfPath(game.exePath));
    UninstallMenuItem(app, game);
    if (ImGui::MenuItem(KeyLabel(app.Text("properties"), "properties").c_str()))
        ui.OpenGameProperties(app, game);
}

void ToggleInstalledFavorite(UIController& ui, UIApp& app, GameInfo& game)
{
    // The mark is flipped on this copy first, then shared with the game's other copies before the
    // configs are saved; without a game manager only this object changes.
    game.favorite = !game.favorite;
    if (app.games)
    {
        ShareSettingsWithCopies(app.games->GetGames(), game);
        app.games->SaveGameConfigs();
    }
    ui.MarkDirty();
}

void ToggleOwnedFavorite(UIController& ui, UIApp& app, int appid)
{
    // Without a favourites service nothing changes and the UI is not marked dirty.
    if (!app.favorites)
        return;
    if (app.favorites->IsFavorite(appid))
        app.favorites->RemoveFavorite(appid);
    else
        app.favorites->AddFavorite(appid);
    ui.MarkDirty();
}

