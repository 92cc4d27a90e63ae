// The storage manager, the settings window's "storage" tab. Top to bottom: the library combo
// "##storage_drive_combo" (one row per library, named by its drive, and "add_folder", which opens SDL's
// folder dialog; under it, why the dialog could not open or why the chosen folder took no library), the
// selected library's path, free and used space with a fill bar and the menu button that opens
// "StorageContextMenu" ("open_folder", "remove_library"), then the installed games of that library as cards
// ("##click", each with a "##select_<appid>" checkbox; their last-played times and sizes follow the game
// library) and, while any is marked, "delete_selected" with its confirmation. Removing a library that still
// holds games asks first ("RemoveLibraryConfirm").
// A copy being updated, started or run cannot be marked (the line under its card says why); a marked copy
// that is starting when its turn comes holds the queue until its start has ended, and one that began to
// update or to run before its turn is left and named above the cards. A library with a copy being updated,
// started or run, or a game being installed into it, is not removed: the menu item and the question's
// "yes" wait, disabled, with a line that says why.
//
// [SECTION] Helpers
// [SECTION] Adding, opening and removing libraries
// [SECTION] The card list
// [SECTION] The tab
#include "ui/ui_controller.h"
#include "ui/readable_colors.h"

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "games/library_manager.h"
#include "ui/account_screens_logic.h"
#include "ui/icons.h"
#include "ui/library_screens.h"
#include "ui/ui_shell.h"
#include "platform/trusted_folder.h"

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr float kCardHeight = 100.0f;
constexpr float kCardGap = 70.0f;
constexpr float kCardHoverRate = 8.0f;
constexpr float kCardHoverGrowth = 0.05f;
constexpr float kHeaderAspect = 460.0f / 215.0f;
constexpr const char* kRemoveConfirmId = "RemoveLibraryConfirm";
constexpr const char* kDeleteConfirmId = "DeleteSelectedConfirm";

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

std::string DefaultLibraryPath(const UIApp& app)
{
    if (!app.libraryPath.empty())
        return app.libraryPath;
    return app.libraries ? app.libraries->GetDefaultLibraryPath() : std::string();
}

// The installed games (appid, title) whose install folder lies in `library`.
std::vector<std::pair<int, std::string>> GamesInLibrary(const UIApp& app, const std::string& library)
{
    std::vector<std::pair<int, std::string>> games;
    if (!app.games)
        return games;
    for (const GameInfo& game : app.games->GetGamesCopy())
        if (PathInsideFolder(app.games->GetInstallPathIn(game.libraryFolder, game.appid), library))
            games.emplace_back(game.appid, game.title);
    return games;
}

// What a library's removal waits for: a copy in it being updated, started or run, or an installation
// into it (running or queued). It is not removed until that ends.
enum class RemovalWait
{
    Nothing,
    Update,
    Start,
    Run,
    Install,
};

RemovalWait LibraryRemovalWaitsFor(const UIApp& app, const std::string& library)
{
    switch (app.games ? app.games->LibraryInUse(library) : CopyUse::None)
    {
    case CopyUse::Updating: return RemovalWait::Update;
    case CopyUse::Starting: return RemovalWait::Start;
    case CopyUse::Running: return RemovalWait::Run;
    case CopyUse::None: break;
    }
    if (app.downloads && app.downloads->IsInstallingIn(library))
        return RemovalWait::Install;
    return RemovalWait::Nothing;
}

// Why the library cannot be removed now (nothing when it can).
void LibraryRemovalWaits(const UIApp& app, RemovalWait wait)
{
    const char* key = nullptr;
    switch (wait)
    {
    case RemovalWait::Nothing: return;
    case RemovalWait::Update: key = "remove_library_waits_update"; break;
    case RemovalWait::Start: key = "remove_library_waits_start"; break;
    case RemovalWait::Run: key = "remove_library_waits_run"; break;
    case RemovalWait::Install: key = "remove_library_waits_install"; break;
    }
    // (in the library's menu and in the question, which both size themselves to their content)
    TextWrappedOwnWidth(app.Text(key));
}

// What keeps the card's copy in use (updated, started, run): it cannot be marked meanwhile, and its
// uninstall waits.
CopyUse CardCopyInUse(const UIApp& app, const InstalledGameRow& row)
{
    return app.games ? app.games->CopyInUse(row.appid, row.libraryFolder) : CopyUse::None;
}

// Why a card cannot be marked, under it; the rest of the gap follows.
void CardGap(const UIApp& app, const InstalledGameRow& row, float gap)
{
    const float top = ImGui::GetCursorPosY();
    if (const char* waits = UninstallWaitsKey(CardCopyInUse(app, row)))
    {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(app.Text(waits).c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::Dummy(ImVec2(0.0f, std::max(1.0f, gap - (ImGui::GetCursorPosY() - top))));
}

// The marked copies the uninstall queue left because they were being updated or ran, with a button that
// puts the notice away.
void DrawUninstallsLeftInUse(const UIApp& app, AccountScreensState& state)
{
    if (state.uninstallsLeftForUpdate.empty() && state.uninstallsLeftRunning.empty())
        return;
    const auto line = [&](const std::vector<std::string>& left, const char* key) {
        if (left.empty())
            return;
        std::string titles;
        for (const std::string& title : left)
            titles += (titles.empty() ? "" : ", ") + title;
        ImGui::PushTextWrapPos(0.0f);
        ImGui::Text("%s %s", app.Text(key).c_str(), titles.c_str());
        ImGui::PopTextWrapPos();
    };
    line(state.uninstallsLeftForUpdate, "uninstall_skipped_updating");
    line(state.uninstallsLeftRunning, "uninstall_skipped_running");
    if (ImGui::Button(KeyLabel(app.Text("close"), "dismiss_uninstalls_left").c_str()))
    {
        state.uninstallsLeftForUpdate.clear();
        state.uninstallsLeftRunning.clear();
    }
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
}

// `text` cut with "..." to `room` pixels of the current font.
std::string FitText(const std::string& text, float room)
{
    return FitWithEllipsis(text, room, 0, [](const std::string& cut) { return ImGui::CalcTextSize(cut.c_str()).x; });
}

// Starts the size walk of the rows' folders on a worker that keeps the job alive.
std::shared_ptr<FolderSizeJob> StartSizeWalk(const std::vector<InstalledGameRow>& rows)
{
    auto job = std::make_shared<FolderSizeJob>();
    std::vector<std::pair<int, std::string>> folders;
    for (const InstalledGameRow& row : rows)
        folders.emplace_back(row.appid, row.installPath);
    std::thread([job, folders = std::move(folders)] {
        for (const auto& [appid, folder] : folders)
        {
            if (job->cancelled.load())
                break;
            const std::uint64_t size = GetFolderSize(folder);
            std::lock_guard<std::mutex> lock(job->mutex);
            job->sizes[appid] = size;
        }
        job->finished.store(true);
    }).detach();
    return job;
}

// The cards as the library page shows them this frame: the last-played text from the game library's
// current map; and a size walked again once its copy is no longer in use (an update, a start or a run
// ended) or it was played since, for that may have changed its files (the former size shows meanwhile).
void FollowCardsInUseAndPlayed(const UIApp& app, AccountScreensState& state)
{
    if (!app.games)
        return;
    const std::map<int, std::uint64_t> lastPlayed = app.games->GetLastPlayedMap();
    bool walkAgain = false;
    for (InstalledGameRow& row : state.installedGames)
    {
        const auto found = lastPlayed.find(row.appid);
        const std::uint64_t played = found != lastPlayed.end() ? found->second : 0;
        const bool inUse = CardCopyInUse(app, row) != CopyUse::None;
        if ((row.inUse && !inUse) || played != row.lastPlayedTime)
        {
            row.sizeStale = true;
            walkAgain = true;
        }
        row.inUse = inUse;
        row.lastPlayedTime = played;
        row.lastPlayed = RelativeDateText(app, played);
    }
    if (!walkAgain)
        return;
    // (one walk of every size still to come: the one under way is replaced)
    if (state.sizeJob)
        state.sizeJob->cancelled.store(true);
    std::vector<InstalledGameRow> walked;
    std::copy_if(state.installedGames.begin(), state.installedGames.end(), std::back_inserter(walked),
                 [](const InstalledGameRow& row) { return !row.sizeKnown || row.sizeStale; });
    state.sizeJob = StartSizeWalk(walked);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Adding, opening and removing libraries
//-----------------------------------------------------------------------------

namespace {

// After the library list changed: store it, rescan the games, rebuild the cards.
void LibrariesChanged(UIApp& app, UIController& ui)
{
    if (app.config && app.libraries)
    {
        app.config->SetLibraryFolders(app.libraries->GetFoldersCopy());
        app.config->SaveConfig();
    }
    if (app.games)
        app.games->ScanGames();
    ui.installedGamesDirty = true;
}

// Hands the disk part of adding or removing a library to the background writer; the list follows when it is
// done (PumpLibraryFolderWork).
void StartLibraryFolderWork(UIApp& app, UIController& ui, LibraryFolderWork::Kind kind, const std::string& path)
{
    auto work = std::make_shared<LibraryFolderWork>();
    work->kind = kind;
    work->path = path;
    AccountScreensState& state = ui.accountScreens;
    state.libraryFolderWork.push_back(work);
    // (a key of its own: each is an action, which a later one must not replace)
    const std::string key = "library folder " + std::to_string(++state.libraryFolderWorkCount);
    QueueOrRun(app.writer, key, [work, libraries = app.libraries] {
        if (work->kind == LibraryFolderWork::Kind::Add)
        {
            work->added = PrepareLibraryIn(work->path);
            work->ok = work->added.outcome == LibraryAddOutcome::Ready;
        }
        else
            work->ok = libraries->DeleteLibraryFiles(work->path);
        work->done.store(true);
    });
}

// A folder chosen in the dialog: once it and the library's folders in it have passed the trust check,
// "<folder>/KZL-Ruzod/norvolibary" is made on the writer and becomes a library, which is selected
// (ListAddedLibrary). Why none was added is told under the library combo.
void AddLibrary(UIApp& app, UIController& ui, const std::string& chosen)
{
    if (!app.libraries)
        return;
    StartLibraryFolderWork(app, ui, LibraryFolderWork::Kind::Add, chosen);
}

// The library the writer made ready joins the list and is selected; one that was not made, or that is
// listed already, is told. (The disk was the writer's: this touches the list alone.)
void ListAddedLibrary(UIApp& app, UIController& ui, LibraryAddResult added)
{
    AccountScreensState& state = ui.accountScreens;
    if (added.outcome == LibraryAddOutcome::Ready && !app.libraries->AddReadyFolder(added.library))
        added.outcome = LibraryAddOutcome::Listed;
    if (added.outcome != LibraryAddOutcome::Ready)
    {
        // (an empty answer is the dialog's cancel, and says nothing)
        if (added.outcome != LibraryAddOutcome::NotAbsolute)
            state.addFolderNotice = std::move(added);
        return;
    }
    LibrariesChanged(app, ui);
    // (the combo has a row for each library with a path, in list order)
    int row = 0;
    for (const LibraryFolder& folder : app.libraries->GetFolders())
    {
        if (folder.path.empty())
            continue;
        if (folder.path == added.library.path)
        {
            state.storageLibraryIndex = row;
            state.storageMarked.clear();
        }
        ++row;
    }
}

// Why the folder chosen last took no library, in the user's language: the folder, why, and what to do
// where another user could change it.
std::string AddFolderNoticeText(const UIApp& app, const LibraryAddResult& notice)
{
    const std::string head = app.Text("add_folder_refused") + " ";
    const platform::FolderProblem& folder = notice.problem;
    switch (notice.outcome)
    {
    case LibraryAddOutcome::Refused: return head + UntrustedFolderText(app, folder);
    case LibraryAddOutcome::Unusable:
        return head + RefusedFolderLine(folder, [&](std::string_view key) { return app.Text(key); });
    case LibraryAddOutcome::MarkerUnwritten:
        return head + folder.path.string() + ": " + app.Text("add_folder_marker_unwritten") + " (" + folder.systemError + ").";
    case LibraryAddOutcome::Listed: return head + app.Text("add_folder_listed") + " " + notice.library.path;
    case LibraryAddOutcome::Ready:
    case LibraryAddOutcome::NotAbsolute: break;
    }
    return {};
}

// The library is taken as being removed (no update, start or installation begins in it) until
// PumpLibraryFolderWork sees the removal done; refused while a copy in it is being updated, started or
// run, or a game is being installed into it.
void RemoveLibrary(UIApp& app, UIController& ui, const std::string& path)
{
    if (!app.libraries || !app.libraries->FindFolder(path))
        return;
    if (app.games && !app.games->BeginLibraryRemoval(path))
        return;
    if (app.downloads && !app.downloads->BeginLibraryRemoval(path))
    {
        if (app.games)
            app.games->EndLibraryRemoval(path);
        return;
    }
    StartLibraryFolderWork(app, ui, LibraryFolderWork::Kind::Remove, path);
}

// The question before a library with installed games is removed: which games, and what happens to their files.
void DrawRemoveLibraryConfirmation(UIApp& app, UIController& ui)
{
    AccountScreensState& state = ui.accountScreens;
    const std::string title = PopupTitle(app.Text("remove_library"), kRemoveConfirmId);
    if (state.removeLibraryRequested)
    {
        ImGui::OpenPopup(title.c_str());
        state.removeLibraryRequested = false;
    }
    PlaceDialog(title.c_str(), ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    // (the dialog fits its content, capped at the launcher window: every line wraps at a width of its own,
    // the paths after their separators, so that the question is whole in the least window)
    const ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    TextWrappedOwnWidth(std::string(kIconWarning) + " " + app.Text("remove_library_confirm"));
    TextWrappedPath(text, state.removeLibraryPath, OwnLineWidth());
    ImGui::Spacing();
    TextWrappedOwnWidth(app.Text("remove_library_games"));
    for (const std::string& game : state.removeLibraryGames)
    {
        ImGui::Bullet();
        TextWrappedOwnWidth(game);
    }
    ImGui::Spacing();
    if (state.removeLibraryDeletesFolder)
    {
        TextWrappedToWidth(FixedTextColor(app, FixedText::StorageRemoveDeletesFolder), app.Text("remove_library_deletes_folder"),
                           OwnLineWidth());
        TextWrappedPath(text, fs::path(state.removeLibraryPath).parent_path().string(), OwnLineWidth());
    }
    else
        TextWrappedOwnWidth(app.Text("remove_library_keeps_files"));
    ImGui::Spacing();
    // (an update or an installation that began while the question was open holds the removal back, and
    // says so)
    const RemovalWait wait = LibraryRemovalWaitsFor(app, state.removeLibraryPath);
    LibraryRemovalWaits(app, wait);
    ImGui::BeginDisabled(wait != RemovalWait::Nothing);
    const bool yes = ImGui::Button(KeyLabel(app.Text("yes"), "remove_yes").c_str());
    ImGui::EndDisabled();
    if (yes)
    {
        RemoveLibrary(app, ui, state.removeLibraryPath);
        state.removeLibraryPath.clear();
        state.removeLibraryGames.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(KeyLabel(app.Text("cancel"), "remove_cancel").c_str()))
    {
        state.removeLibraryPath.clear();
        state.removeLibraryGames.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// A double-clicked card: the game's page in the library section.
void ShowGameInLibrary(UIApp& app, UIController& ui, const InstalledGameRow& row)
{
    if (!app.games)
        return;
    const std::vector<GameInfo> games = app.games->GetGamesCopy();
    for (std::size_t i = 0; i < games.size(); ++i)
        if (games[i].appid == row.appid && games[i].libraryFolder == row.libraryFolder)
        {
            ui.selection = LibrarySelection{
                .selectedIndex = static_cast<int>(i), .selectedAppid = row.appid, .libraryView = LibraryView::Game};
            ui.SetActiveSection(NavSection_Library);
            return;
        }
}

} // namespace

void UIController::DrawStorageContextMenu(UIApp& app, const std::string& libraryPath)
{
    if (!ImGui::BeginPopup("StorageContextMenu"))
        return;
    const bool isDefault = libraryPath == DefaultLibraryPath(app);
    if (ImGui::MenuItem(KeyLabel(app.Text("open_folder"), "open_folder").c_str()))
        OpenFolder(app, libraryPath);
    // (a library with a copy being updated, started or run, or a game being installed into it, is not
    // removed: the item waits, disabled, and says why)
    const RemovalWait wait = isDefault ? RemovalWait::Nothing : LibraryRemovalWaitsFor(app, libraryPath);
    if (!isDefault && ImGui::MenuItem(KeyLabel(app.Text("remove_library"), "remove_library").c_str(), nullptr, false,
                                      wait == RemovalWait::Nothing))
    {
        const auto games = GamesInLibrary(app, libraryPath);
        if (games.empty())
            RemoveLibrary(app, *this, libraryPath);
        else
        {
            AccountScreensState& state = accountScreens;
            state.removeLibraryPath = libraryPath;
            state.removeLibraryGames.clear();
            for (const auto& game : games)
                state.removeLibraryGames.push_back(game.second);
            // (told by the rule the removal itself follows: only a parent made for the library alone goes)
            state.removeLibraryDeletesFolder = app.libraries && app.libraries->RemovalDeletesParentFolder(libraryPath);
            state.removeLibraryRequested = true;
        }
    }
    LibraryRemovalWaits(app, wait);
    ImGui::EndPopup();
}

//-----------------------------------------------------------------------------
// [SECTION] The card list
//-----------------------------------------------------------------------------

void UIController::RebuildInstalledGames(UIApp& app, const std::string& libraryPath)
{
    AccountScreensState& state = accountScreens;
    state.installedGames.clear();
    if (state.sizeJob)
        state.sizeJob->cancelled.store(true);
    state.sizeJob.reset();
    if (!app.games)
        return;
    const std::map<int, std::uint64_t> lastPlayedMap = app.games->GetLastPlayedMap();
    for (const GameInfo& game : app.games->GetGamesCopy())
    {
        // (a game copied into a second library folder shows in each folder with its own copy)
        const std::string install = app.games->GetInstallPathIn(game.libraryFolder, game.appid);
        if (!PathInsideFolder(install, libraryPath))
            continue;
        InstalledGameRow row;
        row.appid = game.appid;
        row.title = game.title;
        const auto played = lastPlayedMap.find(game.appid);
        row.lastPlayedTime = played != lastPlayedMap.end() ? played->second : 0;
        row.installPath = install;
        row.libraryFolder = game.libraryFolder;
        row.inUse = CardCopyInUse(app, row) != CopyUse::None;
        ImageCache* cache = imageCache ? imageCache : app.imageCache;
        row.headerTexture = cache ? cache->GetGameImage(game.appid, "header") : 0;
        if (row.headerTexture != 0)
        {
            GLint width = 0;
            GLint height = 0;
            glBindTexture(GL_TEXTURE_2D, row.headerTexture);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            row.headerWidth = width;
            row.headerHeight = height;
        }
        state.installedGames.push_back(std::move(row));
    }
    if (!state.installedGames.empty())
        state.sizeJob = StartSizeWalk(state.installedGames);
}

void UIController::DrawInstalledGameCard(UIApp& app, InstalledGameRow& row, ImVec2 cardSize)
{
    AccountScreensState& state = accountScreens;
    ImGui::InvisibleButton("##click", cardSize);
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 s(max.x - min.x, max.y - min.y);

    float& t = state.storageHover[row.appid];
    const float before = t;
    t = StepHover(t, hovered, ImGui::GetIO().DeltaTime, kCardHoverRate, kCardHoverRate);
    if (t != before)
        RequestAnimationFrames(0.2f);
    const float scale = 1.0f + kCardHoverGrowth * t;
    const ImVec2 scaled(s.x * scale, s.y * scale);
    const ImVec2 pos(min.x - (scaled.x - s.x) / 2.0f, min.y - (scaled.y - s.y) / 2.0f);
    const ImVec2 end(pos.x + scaled.x, pos.y + scaled.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, end, ImGui::ColorConvertFloat4ToU32(FixedTextBacking(FixedText::StorageCardTitle)));

    float aspect = kHeaderAspect;
    if (row.headerTexture != 0 && row.headerWidth > 0 && row.headerHeight > 0)
        aspect = static_cast<float>(row.headerWidth) / static_cast<float>(row.headerHeight);
    const float imageWidth = s.x * 0.35f * scale;
    float boxWidth = imageWidth;
    float boxHeight = imageWidth / aspect;
    if (boxHeight > s.y * scale)
    {
        boxHeight = s.y * scale;
        boxWidth = boxHeight * aspect;
    }
    const ImVec2 box(pos.x + 10.0f * scale, pos.y + (scaled.y - boxHeight) / 2.0f);
    if (row.headerTexture != 0)
        draw->AddImage(ImTextureRef(static_cast<ImTextureID>(row.headerTexture)), box,
                       ImVec2(box.x + boxWidth, box.y + boxHeight));
    else
    {
        draw->AddRectFilledMultiColor(box, ImVec2(box.x + boxWidth, box.y + boxHeight), IM_COL32(70, 75, 90, 255),
                                      IM_COL32(55, 60, 75, 255), IM_COL32(40, 45, 60, 255), IM_COL32(50, 55, 70, 255));
        // (inside its box: the Russian words are wider than a small window's box)
        draw->AddText(ImVec2(box.x + 10.0f * scale, box.y + 10.0f * scale), FixedTextColorU32(app, FixedText::StorageCardNoImage),
                      FitText(app.Text("no_image"), boxWidth - 20.0f * scale).c_str());
    }

    const float textX = pos.x + 10.0f * scale + imageWidth + 15.0f * scale;
    const float textY = pos.y + 10.0f * scale;
    // (each line ends before the card's checkbox: a long title or date is cut with "...")
    const float textRoom = pos.x + scaled.x - 40.0f * scale - ImGui::GetStyle().ItemSpacing.x - textX;
    const auto fit = [textRoom](const std::string& text) { return FitText(text, textRoom); };
    draw->AddText(ImVec2(textX, textY), FixedTextColorU32(app, FixedText::StorageCardTitle), fit(row.title).c_str());
    // (the size is walked on a worker; until it is known the card says so)
    const std::string size =
        app.Text("size") + ": " + (row.sizeKnown ? FormatSize(row.size, SizeUnitsOf(app)) : app.Text("size_counting"));
    const ImU32 detail = FixedTextColorU32(app, FixedText::StorageCardDetail);
    draw->AddText(ImVec2(textX, textY + 25.0f * scale), detail, fit(size).c_str());
    const std::string played = app.Text("last_played") + ": " + row.lastPlayed;
    draw->AddText(ImVec2(textX, textY + 50.0f * scale), detail, fit(played).c_str());

    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(pos.x + scaled.x - 40.0f * scale, pos.y + 10.0f * scale));
    bool& marked = state.storageMarked[row.appid];
    const bool inUse = CardCopyInUse(app, row) != CopyUse::None;
    if (inUse)
        marked = false;
    ImGui::BeginDisabled(inUse);
    ImGui::Checkbox(("##select_" + std::to_string(row.appid)).c_str(), &marked);
    ImGui::EndDisabled();
    ImGui::SetCursorScreenPos(after);
    if (clicked && !inUse)
        marked = !marked;
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        ShowGameInLibrary(app, *this, row);
    if (hovered)
    {
        draw->AddRect(pos, end, IM_COL32(255, 255, 255, 120), 2.0f, 0, 1.0f);
        draw->AddRectFilled(pos, end, IM_COL32(0, 0, 0, 20));
    }
}

void UIController::PumpLibraryFolderWork(UIApp& app)
{
    std::deque<std::shared_ptr<LibraryFolderWork>>& queue = accountScreens.libraryFolderWork;
    // (in the order asked for: a later piece of work waits for an earlier one)
    while (!queue.empty() && queue.front()->done.load())
    {
        const std::shared_ptr<LibraryFolderWork> work = queue.front();
        queue.pop_front();
        const bool removal = work->kind == LibraryFolderWork::Kind::Remove;
        if (!removal && app.libraries)
            ListAddedLibrary(app, *this, work->added);
        if (removal && work->ok && app.libraries && app.libraries->ForgetFolder(work->path))
            LibrariesChanged(app, *this);
        // (updates and installations may start in it again: it is gone from the list, or its removal failed
        // and it stays)
        if (removal && app.games)
            app.games->EndLibraryRemoval(work->path);
        if (removal && app.downloads)
            app.downloads->EndLibraryRemoval(work->path);
    }
}

void UIController::PumpStorageUninstalls(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    // (the game library runs one uninstall at a time and ignores a call while one runs; a copy being started
    // waits, with the queue behind it, until its start has ended)
    while (app.games && !state.pendingUninstalls.empty() && !app.games->IsDeleting())
    {
        const auto [appid, libraryFolder] = state.pendingUninstalls.front();
        if (app.games->CopyInUse(appid, libraryFolder) == CopyUse::Starting)
            break;
        state.pendingUninstalls.pop_front();
        if (app.games->GetInstallPathIn(libraryFolder, appid).empty())
            continue;
        if (app.games->DeleteGameAsync(appid, libraryFolder))
            continue;
        // (a copy that began to update or to run after it was marked is refused by the game library; the
        // user is told)
        const CopyUse use = app.games->CopyInUse(appid, libraryFolder);
        if (use != CopyUse::Updating && use != CopyUse::Running)
            continue;
        const std::optional<GameInfo> game = app.games->FindGameCopy(appid);
        (use == CopyUse::Updating ? state.uninstallsLeftForUpdate : state.uninstallsLeftRunning)
            .push_back(game ? game->title : std::to_string(appid));
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The tab
//-----------------------------------------------------------------------------

void UIController::DrawStorageSettings(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    std::vector<DriveInfo> drives;
    if (app.libraries)
        drives = app.libraries->GetDrives();
    int remembered = state.storageLibraryIndex;

    const std::string defaultLibrary = DefaultLibraryPath(app);
    std::error_code ec;
    const bool listed = std::any_of(drives.begin(), drives.end(),
                                    [&](const DriveInfo& drive) { return drive.libraryPath == defaultLibrary; });
    if (!listed && !defaultLibrary.empty() && fs::is_directory(defaultLibrary, ec))
        drives.push_back(DescribeLibraryDrive(defaultLibrary, DriveLookup{}));

    // A folder chosen in the dialog arrives here, on the UI thread.
    if (state.folderPick)
    {
        PathAnswer picked;
        if (state.folderPick->Take(picked))
        {
            state.folderPick.reset();
            state.folderDialogFailed = !picked.failure.empty();
            if (state.folderDialogFailed)
                LogMessage(LogLevel::Error, "Add library folder: the folder dialog could not open: %s", picked.failure.c_str());
            if (picked.path)
                AddLibrary(app, *this, *picked.path);
        }
    }
    DrawRemoveLibraryConfirmation(app, *this);

    if (drives.empty())
    {
        ImGui::TextUnformatted(app.Text("no_drives_found").c_str());
        return;
    }
    if (state.storageLibraryIndex < 0 || state.storageLibraryIndex >= static_cast<int>(drives.size()))
    {
        state.storageLibraryIndex = 0;
        state.storageMarked.clear();
        installedGamesDirty = true;
    }

    ImGui::PushID("storage_section");
    std::vector<DriveItemSource> sources;
    for (const DriveInfo& drive : drives)
        sources.push_back({drive.drive, drive.label, drive.freeBytes});
    const SizeUnits units = SizeUnitsOf(app);
    const std::vector<std::string> items = DriveItemTexts(sources, app.Text("local_disk"), app.Text("free_space"),
                                                          [&](std::uint64_t bytes) { return FormatSize(bytes, units); });
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // (the preview ends before the combo's arrow with "...": the label and free space do not always fit)
    const float previewRoom = ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - 2.0f * ImGui::GetStyle().FramePadding.x;
    const std::string preview = FitText(items[static_cast<std::size_t>(state.storageLibraryIndex)], previewRoom);
    if (ImGui::BeginCombo("##storage_drive_combo", preview.c_str()))
    {
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
        {
            ImGui::PushID(i);
            const bool selected = i == state.storageLibraryIndex;
            if (ImGui::Selectable(items[static_cast<std::size_t>(i)].c_str(), selected) && !selected)
            {
                state.storageLibraryIndex = i;
                state.storageMarked.clear();
                installedGamesDirty = true;
            }
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::Separator();
        const std::string add = std::string(kIconPlus) + " " + app.Text("add_folder") + "##add_folder";
        // (the list closes: the folder dialog answers later, on a frame of its own)
        if (ImGui::Selectable(add.c_str(), false) && !state.folderPick && state.pickFolder)
        {
            state.folderDialogFailed = false;
            state.addFolderNotice.reset();
            state.folderPick = std::make_shared<PathMailbox>();
            state.pickFolder(app.window, state.folderPick);
        }
        ImGui::EndCombo();
    }
    if (state.folderDialogFailed)
        ImGui::TextColored(FixedTextColor(app, FixedText::StorageFolderDialogFailed), "%s", app.Text("folder_dialog_failed").c_str());
    // (a long path wraps rather than run out of the pane)
    if (state.addFolderNotice)
        TextWrappedAtSeparators(FixedTextColor(app, FixedText::StorageFolderRefused), AddFolderNoticeText(app, *state.addFolderNotice));
    ImGui::PopID();
    ImGui::Separator();

    const DriveInfo& drive = drives[static_cast<std::size_t>(state.storageLibraryIndex)];
    const std::string libraryPath = drive.libraryPath;
    const std::uint64_t used = drive.totalBytes > drive.freeBytes ? drive.totalBytes - drive.freeBytes : 0;
    // (a long path wraps rather than run out of the pane, after its separators only)
    TextWrappedPath(ImGui::GetStyleColorVec4(ImGuiCol_Text), app.Text("path") + " " + libraryPath);
    const platform::FolderResult& trusted = library.storageLibraryCheck.For(libraryPath, false, ImGui::GetTime());
    if (platform::IsTrustRefusal(trusted))
        TextWrappedAtSeparators(FixedTextColor(app, FixedText::StorageFolderRefused), UntrustedFolderText(app, trusted.problems.front()));
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    ImGui::Text("%s: %s / %s", app.Text("free_label").c_str(), FormatSize(drive.freeBytes, units).c_str(),
                FormatSize(drive.totalBytes, units).c_str());
    ImGui::Text("%s: %s", app.Text("used").c_str(), FormatSize(used, units).c_str());
    ImGui::ProgressBar(UsedFraction(drive.totalBytes, drive.freeBytes), ImVec2(ImGui::GetContentRegionAvail().x - 60.0f, 40.0f),
                       "");
    ImGui::SameLine();
    if (ImGui::Button((std::string(kIconMenu) + "##storage_menu").c_str(), ImVec2(40.0f, 40.0f)))
        ImGui::OpenPopup("StorageContextMenu");
    DrawStorageContextMenu(app, libraryPath);
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    DrawUninstallsLeftInUse(app, state);

    if (installedGamesDirty || state.storageLibraryIndex != remembered)
    {
        RebuildInstalledGames(app, libraryPath);
        installedGamesDirty = false;
    }
    FollowCardsInUseAndPlayed(app, state);
    if (state.sizeJob)
    {
        std::lock_guard<std::mutex> lock(state.sizeJob->mutex);
        for (InstalledGameRow& row : state.installedGames)
        {
            const auto size = state.sizeJob->sizes.find(row.appid);
            if ((!row.sizeKnown || row.sizeStale) && size != state.sizeJob->sizes.end())
            {
                row.size = size->second;
                row.sizeKnown = true;
                row.sizeStale = false;
            }
        }
    }
    if (state.sizeJob && state.sizeJob->finished.load())
        state.sizeJob.reset();
    else if (state.sizeJob)
        RequestAnimationFrames(0.2f);

    if (state.installedGames.empty())
    {
        ImGui::TextUnformatted(app.Text("no_installed_games").c_str());
        return;
    }
    ImGui::SeparatorText((app.Text("my_games") + ": " + std::to_string(state.installedGames.size())).c_str());
    ImGui::Dummy(ImVec2(0.0f, 10.0f));

    bool anyMarked = false;
    for (const InstalledGameRow& row : state.installedGames)
        anyMarked = anyMarked || (state.storageMarked[row.appid] && CardCopyInUse(app, row) == CopyUse::None);
    const float cardWidth = ImGui::GetContentRegionAvail().x - 20.0f;
    for (InstalledGameRow& row : state.installedGames)
    {
        ImGui::PushID(row.appid);
        DrawInstalledGameCard(app, row, ImVec2(cardWidth, kCardHeight));
        ImGui::PopID();
        CardGap(app, row, kCardGap);
    }

    if (!anyMarked)
        return;
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 350.0f);
    const std::string deleteTitle = PopupTitle(app.Text("delete_selected"), kDeleteConfirmId);
    if (ImGui::Button((std::string(kIconTrash) + " " + app.Text("delete_selected") + "##delete_selected").c_str(),
                      ImVec2(250.0f, 30.0f)))
        ImGui::OpenPopup(deleteTitle.c_str());
    PlaceDialog(deleteTitle.c_str(), ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    if (ImGui::BeginPopupModal(deleteTitle.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        // (wrapped at a width of their own, as the removal question's lines)
        TextWrappedOwnWidth(std::string(kIconTrash) + " " + app.Text("confirm_delete_message"));
        TextWrappedToWidth(FixedTextColor(app, FixedText::StorageDeleteWarning),
                           std::string(kIconWarning) + " " + app.Text("confirm_delete_warning"), OwnLineWidth());
        if (ImGui::Button(KeyLabel(app.Text("yes"), "delete_yes").c_str()))
        {
            for (const InstalledGameRow& row : state.installedGames)
                if (state.storageMarked[row.appid])
                    state.pendingUninstalls.emplace_back(row.appid, row.libraryFolder);
            state.storageMarked.clear();
            state.uninstallsLeftForUpdate.clear();
            state.uninstallsLeftRunning.clear();
            installedGamesDirty = true;
            PumpStorageUninstalls(app);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("cancel"), "delete_cancel").c_str()))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}
