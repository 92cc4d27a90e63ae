// The library screens' decisions (see library_logic.h).
//
// [SECTION] Rows, sort and groups
// [SECTION] Selection
// [SECTION] Action row
// [SECTION] Grid
// [SECTION] Logo
// [SECTION] Install dialog
// [SECTION] Small texts
#include "ui/library_logic.h"

#include "ui/ui_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

//-----------------------------------------------------------------------------
// [SECTION] Rows, sort and groups
//-----------------------------------------------------------------------------

namespace {

// Builds the row of one installed copy. entry.game points into the caller's vector, so the row is
// valid only while that vector is neither resized nor destroyed. The key joins the appid and the
// copy's library folder: appid 10 in "/games" gives "10:/games". Two copies of one game in
// different folders therefore get different keys. Two records with the same appid and folder share
// one key until NumberRepeatedKeys numbers them.
LibraryEntry InstalledEntry(GameInfo& game)
{
    LibraryEntry entry;
    entry.appid = game.appid;
    entry.key = std::to_string(game.appid) + ":" + game.libraryFolder;
    entry.title = game.title;
    entry.installed = true;
    entry.favorite = game.favorite;
    entry.game = &game;
    entry.contextDlc = game.contextdlc;
    return entry;
}

// Builds the row of a game the account lists but has not installed. Its key is the appid followed
// by ":owned". The row holds a pointer to the owned record, so that list must outlive the row.
LibraryEntry OwnedEntry(const ProfileLibraryGame& owned, const std::function<bool(int)>& ownedFavorite)
{
    LibraryEntry entry;
    entry.appid = owned.appid;
    entry.key = std::to_string(owned.appid) + ":owned";
    entry.title = owned.title;
    // An empty ownedFavorite function counts as "not a favourite" rather than being called.
    entry.favorite = ownedFavorite && ownedFavorite(owned.appid);
    entry.ownedGame = &owned;
    entry.contextDlc = owned.contextdlc;
    return entry;
}

// Makes every key unique: the second and later rows with one key get "#2", "#3", ... in list order.
void NumberRepeatedKeys(std::vector<LibraryEntry>& entries)
{
    // Counts each key as it is met. The first row with a key keeps it unchanged, so its ID does
    // not move when a repeat appears. Keys "5:a", "5:a", "5:a" become "5:a", "5:a#2", "5:a#3".
    std::map<std::string, int> seen;
    for (LibraryEntry& entry : entries)
    {
        const int count = ++seen[entry.key];
        if (count > 1)
            entry.key += "#" + std::to_string(count);
    }
}

// Gives every row of a game installed more than once the hint of its copy's library folder.
void AddCopyHints(std::vector<LibraryEntry>& entries)
{
    // Groups only installed rows that have a record, by appid. The owned rows of a game never take
    // part.
    std::map<int, std::vector<LibraryEntry*>> copies;
    for (LibraryEntry& entry : entries)
        if (entry.installed && entry.game)
            copies[entry.appid].push_back(&entry);
    for (auto& [appid, rows] : copies)
    {
        // A game with one copy gets no hint, so its row shows the title alone.
        if (rows.size() < 2)
            continue;
        std::vector<std::string> folders;
        for (const LibraryEntry* row : rows)
            folders.push_back(row->game->libraryFolder);
        // CopyHints returns exactly one hint per folder, in the same order, so hints[i] belongs to
        // rows[i].
        const std::vector<std::string> hints = CopyHints(folders);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]->copyHint = hints[i];
    }
}

// An appid missing from the map counts as 0. In the descending time sorts, games never played
// therefore fall to the end.
std::uint64_t ValueOf(const std::map<int, std::uint64_t>& values, int appid)
{
    const auto found = values.find(appid);
    return found == values.end() ? 0 : found->second;
}

// Lower-case of one UTF-8 text for the filter: ASCII and the Cyrillic capitals (including Ё).
std::string FoldCase(std::string_view text)
{
    // Every mapping below keeps the byte count of the character it replaces, so the folded text
    // has the same length as the input.
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z')
        {
            folded += static_cast<char>(c + 32);
            continue;
        }
        // A 0xD0 lead byte is folded only when a second byte follows. A 0xD0 at the very end, and
        // every other non-ASCII byte, is copied unchanged, so the case of other scripts still
        // matters to the filter.
        if ((c == 0xD0) && i + 1 < text.size())
        {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            // The second byte gains 0x20 and stays under the 0xD0 lead byte.
            if (next >= 0x90 && next <= 0x9F) // А..П -> а..п
            {
                folded += static_cast<char>(0xD0);
                folded += static_cast<char>(next + 0x20);
                ++i;
                continue;
            }
            // Here the lower-case form needs lead byte 0xD1, and the second byte loses 0x20.
            if (next >= 0xA0 && next <= 0xAF) // Р..Я -> р..я
            {
                folded += static_cast<char>(0xD1);
                folded += static_cast<char>(next - 0x20);
                ++i;
                continue;
            }
            if (next == 0x81) // Ё -> ё
            {
                folded += static_cast<char>(0xD1);
                folded += static_cast<char>(0x91);
                ++i;
                continue;
            }
        }
        folded += static_cast<char>(c);
    }
    return folded;
}

// The records of the installed list, in its order.
std::vector<GameInfo*> CopiesOf(std::vector<GameInfo>& installed)
{
    // Only pointers are collected. Reordering them leaves the installed vector, and the indices
    // the selection keeps into it, untouched.
    std::vector<GameInfo*> copies;
    copies.reserve(installed.size());
    for (GameInfo& game : installed)
        copies.push_back(&game);
    return copies;
}

// An installed row per record of `copies` in their order, then an owned row per record of `owned` that is
// not installed, in its order; the keys made unique.
std::vector<LibraryEntry> EntriesOf(const std::vector<GameInfo*>& copies, const std::vector<ProfileLibraryGame>& owned,
                                    const std::function<bool(int appid)>& ownedFavorite)
{
    std::vector<LibraryEntry> entries;
    entries.reserve(copies.size() + owned.size());
    // Used as a set. An owned record whose appid has any installed copy gets no row. Two owned
    // records of one uninstalled appid each get a row, and then share the key "appid:owned" until
    // they are numbered.
    std::map<int, bool> installedAppids;
    for (GameInfo* game : copies)
    {
        installedAppids[game->appid] = true;
        entries.push_back(InstalledEntry(*game));
    }
    for (const ProfileLibraryGame& record : owned)
        if (!installedAppids.count(record.appid))
            entries.push_back(OwnedEntry(record, ownedFavorite));
    // Numbering runs after all rows are in place, so installed rows come before owned rows when a
    // key repeats.
    NumberRepeatedKeys(entries);
    return entries;
}

} // namespace

// Produces the rows of the left list. Installed copies are ordered by appid, owned rows are
// appended, and the keys are made unique. Only this builder adds copy hints; grid rows have none.
// The caller sorts the rows afterwards.
std::vector<LibraryEntry> BuildListEntries(std::vector<GameInfo>& installed, const std::vector<ProfileLibraryGame>& owned,
                                           const std::function<bool(int appid)>& ownedFavorite)
{
    // (every installed copy is a row of its own, as it is a card in the grid: a click opens that copy's
    // page, and the row's mark is that copy's update state)
    std::vector<GameInfo*> copies = CopiesOf(installed);
    // Copies with equal appids keep their installed-list order. Rows with a repeated key always
    // share an appid, so they are numbered in the same order here as in BuildGridEntries, which
    // does not sort. A row therefore gets the same "#n" key in the list and in the grid.
    std::stable_sort(copies.begin(), copies.end(), [](const GameInfo* a, const GameInfo* b) { return a->appid < b->appid; });
    std::vector<LibraryEntry> entries = EntriesOf(copies, owned, ownedFavorite);
    AddCopyHints(entries);
    return entries;
}

// Produces the grid's cards: installed copies in installed-list order, then owned games, with the
// same keys as the list. With favoritesOnly set, only favourite rows are kept.
std::vector<LibraryEntry> BuildGridEntries(std::vector<GameInfo>& installed, const std::vector<ProfileLibraryGame>& owned,
                                           const std::function<bool(int appid)>& ownedFavorite, bool favoritesOnly)
{
    // (numbered before the favourites are picked, so a card keeps its key in either grid)
    std::vector<LibraryEntry> entries = EntriesOf(CopiesOf(installed), owned, ownedFavorite);
    // The favourites are filtered only after EntriesOf has numbered the keys.
    if (favoritesOnly)
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const LibraryEntry& e) { return !e.favorite; }),
                      entries.end());
    return entries;
}

void SortLibraryEntries(std::vector<LibraryEntry>& entries, int sortMode, const std::map<int, std::uint64_t>& lastPlayed,
                        const std::map<int, std::uint64_t>& playTime)
{
    // Makes a comparator over a map that orders rows from the largest value to the smallest. It
    // holds a reference to the map, which stays valid for the duration of the sort.
    const auto byTime = [](const std::map<int, std::uint64_t>& values) {
        return [&values](const LibraryEntry& a, const LibraryEntry& b) {
            return ValueOf(values, b.appid) < ValueOf(values, a.appid);
        };
    };
    // stable_sort keeps the incoming order among equal titles or equal times; for example, two
    // games both at 0 keep their order. The default branch also catches a sortMode outside the
    // known values.
    switch (sortMode)
    {
    case LibrarySort_TitleDescending:
        std::stable_sort(entries.begin(), entries.end(), [](const LibraryEntry& a, const LibraryEntry& b) { return a.title > b.title; });
        break;
    case LibrarySort_LastPlayed:
        std::stable_sort(entries.begin(), entries.end(), byTime(lastPlayed));
        break;
    case LibrarySort_PlayTime:
        std::stable_sort(entries.begin(), entries.end(), byTime(playTime));
        break;
    default:
        // Titles are compared byte by byte, so the order is case-sensitive: "Zed" comes before
        // "alpha", because 'Z' is 90 and 'a' is 97.
        std::stable_sort(entries.begin(), entries.end(), [](const LibraryEntry& a, const LibraryEntry& b) { return a.title < b.title; });
        break;
    }
}

// Both sides are folded before the substring search, so the filter "witch" matches the title "The
// WITCHER 3". An empty filter matches every title.
bool MatchesFilter(std::string_view title, std::string_view filter)
{
    if (filter.empty())
        return true;
    return FoldCase(title).find(FoldCase(filter)) != std::string::npos;
}

// Keeps the order of the sorted rows within each group. The groups hold pointers into entries, so
// that vector must outlive them and must not change while they are used.
LibraryGroups SplitFavorites(const std::vector<LibraryEntry>& entries)
{
    LibraryGroups groups;
    for (const LibraryEntry& entry : entries)
        (entry.favorite ? groups.favorites : groups.others).push_back(&entry);
    return groups;
}

// The checks run in order of precedence: starting beats running, and running beats any update
// state. Without an update, the updating and failed flags are ignored. For a game that is not
// installed, only a failed download is told apart; a download still in progress reads as
// NotInstalled.
EntryStatus ChooseEntryStatus(bool installed, bool running, bool hasUpdate, bool updating, bool updateFailed,
                              DownloadState downloadState, bool starting)
{
    if (installed)
    {
        if (starting)
            return EntryStatus::Starting;
        if (running)
            return EntryStatus::Running;
        if (!hasUpdate)
            return EntryStatus::Installed;
        if (updating)
            return EntryStatus::Updating;
        return updateFailed ? EntryStatus::UpdateFailed : EntryStatus::Update;
    }
    return downloadState == DownloadState::Failed ? EntryStatus::InstallFailed : EntryStatus::NotInstalled;
}

// Installed and NotInstalled rows carry no mark. Like any value outside the switch, they return
// nullptr, and the list then shows no text after the title.
const char* ListRowMarkKey(EntryStatus status)
{
    switch (status)
    {
    case EntryStatus::Starting:
        return "status_starting";
    case EntryStatus::Running:
        return "status_running";
    case EntryStatus::Update:
        return "status_update";
    case EntryStatus::Updating:
        return "status_updating";
    case EntryStatus::UpdateFailed:
        return "status_update_failed";
    case EntryStatus::InstallFailed:
        return "status_install_failed";
    case EntryStatus::Installed:
    case EntryStatus::NotInstalled:
        break;
    }
    return nullptr;
}

// Running, Update and any unlisted status all fall through to "installed".
const char* GridCardStatusKey(EntryStatus status)
{
    switch (status)
    {
    case EntryStatus::InstallFailed:
        return "install_failed";
    case EntryStatus::UpdateFailed:
        return "update_failed";
    case EntryStatus::Updating:
        return "updating_now";
    case EntryStatus::Starting:
        return "starting_now";
    case EntryStatus::NotInstalled:
        return "not_installed";
    case EntryStatus::Running:
    case EntryStatus::Update:
    case EntryStatus::Installed:
        break;
    }
    return "installed";
}

//-----------------------------------------------------------------------------
// [SECTION] Selection
//-----------------------------------------------------------------------------

LibrarySelection RefreshLibrarySelection(LibrarySelection s, const std::vector<int>& installedAppids,
                                         const std::vector<int>& ownedNotInstalledAppids)
{
    // A selectedAppid of -1 means nothing is chosen, and the selection is returned as it is.
    if (s.selectedAppid == -1)
        return s;
    // The selection is kept when its index still points at its appid, or when it is an owned
    // selection. An owned selection is not checked against either list.
    const bool indexHolds = s.selectedIndex >= 0 && s.selectedIndex < static_cast<int>(installedAppids.size()) &&
                            installedAppids[static_cast<std::size_t>(s.selectedIndex)] == s.selectedAppid;
    if (indexHolds || s.selectedAppid == s.selectedRuzodAppid)
        return s;
    // The selection moves to the first installed entry with its appid. With installedAppids [7, 3,
    // 9], selectedIndex 1 and selectedAppid 9, the index becomes 2.
    const auto installed = std::find(installedAppids.begin(), installedAppids.end(), s.selectedAppid);
    if (installed != installedAppids.end())
    {
        s.selectedIndex = static_cast<int>(installed - installedAppids.begin());
        s.selectedRuzodAppid = -1;
        s.libraryView = LibraryView::Game;
        return s;
    }
    if (std::find(ownedNotInstalledAppids.begin(), ownedNotInstalledAppids.end(), s.selectedAppid) !=
        ownedNotInstalledAppids.end())
    {
        s.selectedRuzodAppid = s.selectedAppid;
        s.selectedIndex = -1;
        s.libraryView = LibraryView::Game;
        return s;
    }
    // The appid is neither installed nor owned, so the selection falls back to the all-games view.
    s.selectedIndex = -1;
    s.selectedRuzodAppid = -1;
    s.libraryView = LibraryView::AllGames;
    return s;
}

// Changes the selection only when the removed appid is the one selected, whether by its installed
// index or as the owned page. If the account still owns the game, its owned page is shown.
// Otherwise the first installed entry of another appid is chosen, then the first other owned game,
// and failing both, an empty selection.
LibrarySelection SelectAfterRemoval(LibrarySelection s, int appid, const std::vector<int>& installedAppids,
                                    const std::vector<int>& ownedAppids, const std::vector<int>& ownedNotInstalledAppids)
{
    const bool indexIsIt = s.selectedIndex >= 0 && s.selectedIndex < static_cast<int>(installedAppids.size()) &&
                           installedAppids[static_cast<std::size_t>(s.selectedIndex)] == appid;
    if (!indexIsIt && s.selectedRuzodAppid != appid)
        return s;
    // Captures s by reference, sets it to the owned page of the given appid, and returns a copy of
    // it.
    const auto selectOwned = [&](int owned) {
        s.selectedIndex = -1;
        s.selectedRuzodAppid = owned;
        s.selectedAppid = owned;
        s.libraryView = LibraryView::Game;
        return s;
    };
    if (std::find(ownedAppids.begin(), ownedAppids.end(), appid) != ownedAppids.end())
        return selectOwned(appid);
    // Every entry with the removed appid is skipped, other copies of that game included. With
    // installedAppids [4, 4, 8], removing 4 selects index 2, appid 8.
    for (std::size_t i = 0; i < installedAppids.size(); ++i)
        if (installedAppids[i] != appid)
        {
            s.selectedIndex = static_cast<int>(i);
            s.selectedRuzodAppid = -1;
            s.selectedAppid = installedAppids[i];
            s.libraryView = LibraryView::Game;
            return s;
        }
    for (const int owned : ownedNotInstalledAppids)
        if (owned != appid)
            return selectOwned(owned);
    return LibrarySelection{};
}

int IndexOfAppid(const std::vector<GameInfo>& games, int appid)
{
    for (std::size_t i = 0; i < games.size(); ++i)
        if (games[i].appid == appid)
            return static_cast<int>(i);
    return -1;
}

// A copy is identified by its appid, library folder and executable path together.
GameCopy CopyOf(const GameInfo& game)
{
    return GameCopy{game.appid, game.libraryFolder, game.exePath};
}

// Finds a copy by that identity rather than by its position. Returns the first match, or -1 if
// none matches.
int IndexOfCopy(const std::vector<GameInfo>& games, const GameCopy& copy)
{
    for (std::size_t i = 0; i < games.size(); ++i)
        if (CopyOf(games[i]) == copy)
            return static_cast<int>(i);
    return -1;
}

// edited is skipped by its address, so it may itself be an element of games. Every other copy with
// the same appid takes these five settings; its folder and executable stay its own.
void ShareSettingsWithCopies(std::vector<GameInfo>& games, const GameInfo& edited)
{
    for (GameInfo& game : games)
        if (game.appid == edited.appid && &game != &edited)
        {
            game.favorite = edited.favorite;
            game.commandLine = edited.commandLine;
            game.language = edited.language;
            game.runAsAdmin = edited.runAsAdmin;
            game.compatibilityMode = edited.compatibilityMode;
        }
}

//-----------------------------------------------------------------------------
// [SECTION] Action row
//-----------------------------------------------------------------------------

ActionRow ChooseActionRow(const GameStateInputs& state)
{
    // Removal outranks every other state. The installed branch follows the same precedence as
    // ChooseEntryStatus.
    if (state.deleting)
        return ActionRow::Uninstalling;
    if (state.installedRecord)
    {
        if (state.starting)
            return ActionRow::Starting;
        if (state.running)
            return ActionRow::Stop;
        if (!state.hasUpdate)
            return ActionRow::Play;
        if (state.updating)
            return ActionRow::Updating;
        return state.updateFailed ? ActionRow::UpdateFailed : ActionRow::Update;
    }
    // The game is installed but its record has not yet been built, and it is already offered as
    // playable.
    if (state.installedNow)
        return ActionRow::Play;
    switch (state.downloadState)
    {
    case DownloadState::Downloading:
        return ActionRow::Downloading;
    case DownloadState::Installing:
        return ActionRow::Unpacking;
    case DownloadState::Failed:
        return ActionRow::Failed;
    // Any other download state, including no download at all, offers the install button.
    default:
        return ActionRow::Install;
    }
}

bool ShowOwnedDetails(DownloadState downloadState)
{
    // The owned game's details are shown unless a download is running, unpacking or has failed.
    return downloadState != DownloadState::Downloading && downloadState != DownloadState::Installing &&
           downloadState != DownloadState::Failed;
}

int SanitizeContextDlc(int contextDlc)
{
    // Values below 0 or above 1000000 become 0. IsDlcInstallMode reads 0 as "no DLC context"; for
    // example, -5 and 2000000 both turn into 0.
    return (contextDlc < 0 || contextDlc > 1000000) ? 0 : contextDlc;
}

namespace {

// The language key of the notice of a start refused for `reason` (Untrusted: its lead when no folder is
// named).
const char* RefusedLaunchKey(LaunchRefusal reason)
{
    switch (reason)
    {
    case LaunchRefusal::ProgramMissing: return "launch_program_missing";
    case LaunchRefusal::GameFolderMissing: return "launch_folder_missing";
    case LaunchRefusal::ProgramOutsideFolder: return "launch_program_outside";
    case LaunchRefusal::GameStillRunning: return "launch_game_running";
    case LaunchRefusal::AnotherStarting: return "launch_game_starting";
    case LaunchRefusal::BeingRemoved: return "launch_being_removed";
    case LaunchRefusal::ElevationDeclined: return "launch_elevation_declined";
    case LaunchRefusal::StartFailed: return "launch_start_failed";
    case LaunchRefusal::Untrusted: return "launch_untrusted";
    }
    // Reached only for a value outside the listed reasons.
    return "launch_start_failed";
}

} // namespace

std::string RefusedLaunchNotice(const std::optional<RefusedLaunch>& refused, const GameInfo& copy,
                                const std::function<std::string(std::string_view key)>& text)
{
    // A refusal belongs to one copy. Another copy of the same game, in a different library folder,
    // shows no notice.
    if (!refused || refused->appid != copy.appid || refused->libraryFolder != copy.libraryFolder)
        return {};
    // An untrusted start with a named folder gets the detailed text. Without one, it gets only the
    // lead text keyed "launch_untrusted".
    if (refused->reason == LaunchRefusal::Untrusted && refused->folder)
        return UntrustedLaunchText(*refused->folder, text);
    return text(RefusedLaunchKey(refused->reason));
}

// Checks the cases in a fixed order: another user owns the path, then a default access list is
// present, then a group whose membership is unchecked, then plain write access for others. Each
// case after the first ends with a shell command whose path is quoted by ShellWord.
std::string UntrustedLaunchText(const platform::FolderProblem& problem,
                                const std::function<std::string(std::string_view key)>& text)
{
    const std::string path = problem.path.string();
    if (problem.refusal == platform::FolderRefusal::OtherUser)
        return text(problem.file ? "launch_untrusted_file_owner" : "launch_untrusted_folder_owner") + " " + path + ".\n" +
               text("launch_untrusted_owner_advice");
    // (write bits do not close what a default access list passes on: only removing the list does)
    if (problem.defaultList)
        return text("launch_untrusted_default_list") + " " + path + ".\n" + text("launch_untrusted_default_list_advice") +
               " setfacl -k " + ShellWord(path);
    // (a group whose members could not be learned is refused for its write alone: taking that away is enough)
    if (!problem.groupName.empty() && problem.groupUnchecked)
        return text("launch_untrusted_group_unchecked") + " " + problem.groupName + " " +
               text(problem.file ? "launch_untrusted_group_unchecked_file" : "launch_untrusted_group_unchecked_folder") +
               " " + path + ".\n" + text("launch_untrusted_group_unchecked_advice") + " chmod g-w " + ShellWord(path);
    // Without a group name, the text speaks of a path open for anyone to write. With a group name,
    // it names the group. Both cases end with the advice "chmod go-w", which takes write access
    // away from the group and from others.
    const std::string lead =
        problem.groupName.empty()
            ? text(problem.file ? "launch_untrusted_file_open" : "launch_untrusted_folder_open")
            : text("launch_untrusted_group") + " " + problem.groupName + " " +
                  text(problem.file ? "launch_untrusted_group_file" : "launch_untrusted_group_folder");
    return lead + " " + path + ".\n" + text("launch_untrusted_open_advice") + " chmod go-w " + ShellWord(path);
}

// Text made only of the listed characters is returned as it is. Anything else is wrapped in single
// quotes, and each inner quote becomes '\'', which closes the quote, adds an escaped quote and
// reopens it. For example, "/my games" becomes '/my games' and it's becomes 'it'\''s'. An empty
// text becomes ''.
std::string ShellWord(const std::string& text)
{
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._-+,:@%") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// The language key of why a folder was refused, said of the folder ("it is a symbolic link").
const char* FolderRefusalKey(platform::FolderRefusal refusal)
{
    // The failures to create, open or make private, a missing home folder and a non-file all share
    // one generic key.
    switch (refusal)
    {
    case platform::FolderRefusal::OtherUser: return "folder_refused_other_user";
    case platform::FolderRefusal::SymbolicLink: return "folder_refused_link";
    case platform::FolderRefusal::NotAFolder: return "folder_refused_not_folder";
    case platform::FolderRefusal::LinkToFolderOthersCanWrite: return "folder_refused_link_open_to_others";
    case platform::FolderRefusal::LinkToOtherUsersFolder: return "folder_refused_link_other_user";
    case platform::FolderRefusal::LinkToNonFolder: return "folder_refused_link_not_folder";
    case platform::FolderRefusal::DanglingLink: return "folder_refused_link_nowhere";
    case platform::FolderRefusal::OpenToOthers: return "folder_refused_open_to_others";
    case platform::FolderRefusal::CannotCreate:
    case platform::FolderRefusal::CannotOpen:
    case platform::FolderRefusal::CannotMakePrivate:
    case platform::FolderRefusal::NoHomeFolder:
    case platform::FolderRefusal::NotAFile: return "folder_refused_unusable";
    }
    return "folder_refused_unusable";
}

} // namespace

std::string RefusedRestoreNotice(const std::optional<RefusedRestore>& refused, const GameInfo& copy,
                                 const std::function<std::string(std::string_view key)>& text)
{
    // As with launches, the notice is shown only for the copy whose appid and library folder
    // match.
    if (!refused || refused->appid != copy.appid || refused->libraryFolder != copy.libraryFolder)
        return {};
    return text("cloud_restore_refused") + "\n" + RefusedFolderLine(refused->folder, text);
}

std::string RefusedFolderLine(const platform::FolderProblem& folder, const std::function<std::string(std::string_view key)>& text)
{
    // Produces "path: reason", adds the owner's name and the system error in brackets when they
    // are known, and ends with a full stop.
    std::string line = folder.path.string() + ": " + text(FolderRefusalKey(folder.refusal));
    if (!folder.ownerName.empty())
        line += " " + folder.ownerName;
    if (!folder.systemError.empty())
        line += " (" + folder.systemError + ")";
    return line + ".";
}

//-----------------------------------------------------------------------------
// [SECTION] Grid
//-----------------------------------------------------------------------------

GridLayout ComputeGridLayout(float availableWidth, float nominalWidth, float nominalHeight)
{
    // For example, with kGridSpacing 10, a width of 1000 and a nominal card of 200 by 300: usable
    // is 990, columns is floor(990 / 210) = 4, cardWidth is (990 - 30) / 4 = 240, and cardHeight
    // is 360.
    GridLayout layout;
    const float usable = availableWidth - kGridSpacing;
    const float columns = nominalWidth + kGridSpacing > 0.0f ? std::floor(usable / (nominalWidth + kGridSpacing)) : 1.0f;
    // At least one column. This also covers a width too narrow for any card, where floor gives 0,
    // and a non-finite quotient.
    layout.columns = std::max(1, std::isfinite(columns) ? static_cast<int>(columns) : 1);
    layout.cardWidth = (usable - kGridSpacing * static_cast<float>(layout.columns - 1)) / static_cast<float>(layout.columns);
    // Keeps the nominal aspect ratio. A nominal width of zero or less makes the card square.
    layout.cardHeight = nominalWidth > 0.0f ? layout.cardWidth * (nominalHeight / nominalWidth) : layout.cardWidth;
    layout.imageHeight = layout.cardHeight * 0.75f;
    return layout;
}

// Progress moves toward 1 while the card is hovered and toward 0 otherwise, at kGridHoverSpeed per
// second, and is clamped to 0..1. A hoverStart of 0 means no hover is timed. The first hovered
// frame stamps it, and leaving the card clears it.
CardHover StepCardHover(CardHover card, bool hovered, float now, float deltaTime)
{
    card.progress = hovered ? std::min(1.0f, card.progress + deltaTime * kGridHoverSpeed)
                            : std::max(0.0f, card.progress - deltaTime * kGridHoverSpeed);
    bool infoDue = false;
    if (hovered)
    {
        if (card.hoverStart == 0.0f)
            card.hoverStart = now;
        // The info fades in only after the delay has passed and the hover animation is past its
        // threshold.
        infoDue = now - card.hoverStart >= kGridInfoDelay && card.progress > kGridInfoThreshold;
    }
    else
    {
        card.hoverStart = 0.0f;
    }
    card.infoFade = infoDue ? std::min(1.0f, card.infoFade + deltaTime * kGridInfoFadeSpeed)
                            : std::max(0.0f, card.infoFade - deltaTime * kGridInfoFadeSpeed);
    return card;
}

// Reports motion whenever either value changed. It also reports motion while a hovered card is
// still waiting for its info to finish fading in, even on a frame where neither value changed yet.
bool CardHoverMoving(const CardHover& before, const CardHover& after, bool hovered)
{
    if (after.progress != before.progress || after.infoFade != before.infoFade)
        return true;
    return hovered && after.infoFade < 1.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Logo
//-----------------------------------------------------------------------------

namespace {

bool Finite(const LogoPlacement& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.scaleX) && std::isfinite(p.scaleY);
}

// Rejects a zero, negative or non-finite size, because the logo code divides by the image's width
// and height.
bool Usable(const Rect& image)
{
    return std::isfinite(image.Width()) && std::isfinite(image.Height()) && image.Width() > 0.0f && image.Height() > 0.0f;
}

// When low is above high, low wins.
float Clamp(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

// Scales inside 0.1..largest, then the position inside the room the logo leaves.
LogoPlacement ClampToImage(LogoPlacement p, const LogoBase& base, const Rect& image)
{
    // For example, with an image 300 wide, a base width of 100 and scaleX 2, x is kept within
    // 0..1/3.
    p.scaleX = std::max(kLogoMinScale, std::min(p.scaleX, base.maxScaleX));
    p.scaleY = std::max(kLogoMinScale, std::min(p.scaleY, base.maxScaleY));
    p.x = std::max(0.0f, std::min(p.x, 1.0f - base.width * p.scaleX / image.Width()));
    p.y = std::max(0.0f, std::min(p.y, 1.0f - base.height * p.scaleY / image.Height()));
    return p;
}

} // namespace

// The base logo is a third of the image's width, with a height a quarter of that. The maximum
// scales make the logo fill the image on each axis. For example, an image of 600 by 300 gives a
// base of 200 by 50, maxScaleX 3 and maxScaleY 6. An image with no width falls back to
// kLogoMinScale.
LogoBase ComputeLogoBase(const Rect& image)
{
    LogoBase base;
    base.width = image.Width() * 0.33333334f;
    base.height = base.width * 0.25f;
    base.maxScaleX = base.width > 0.0f ? image.Width() / base.width : kLogoMinScale;
    base.maxScaleY = base.height > 0.0f ? image.Height() / base.height : kLogoMinScale;
    return base;
}

Rect PlaceLogo(const Rect& image, const LogoPlacement& stored)
{
    const LogoBase base = ComputeLogoBase(image);
    // A stored placement with any non-finite field is replaced by the default LogoPlacement.
    const LogoPlacement p = Finite(stored) ? stored : LogoPlacement{};
    const float scaleX = std::max(kLogoMinScale, std::min(p.scaleX, base.maxScaleX));
    const float scaleY = std::max(kLogoMinScale, std::min(p.scaleY, base.maxScaleY));
    const float w = base.width * scaleX;
    const float h = base.height * scaleY;
    // x and y place the logo within the room it leaves free. On an image spanning 0..600 wide, a
    // logo 200 wide with x 0.5 gets left = 0.5 * 400 = 200, which centres it. The clamps that
    // follow keep the rectangle inside the image even when x or y lies outside 0..1.
    float left = image.minX + p.x * (image.Width() - w);
    float top = image.minY + p.y * (image.Height() - h);
    left = std::max(image.minX, std::min(left, image.maxX - w));
    top = std::max(image.minY, std::min(top, image.maxY - h));
    return Rect{left, top, left + w, top + h};
}

// Handles are numbered clockwise from the top-left corner, 0 to 7, matching the anchors of
// HoveredLogoHandle. Each call works from start, so dx and dy must be the whole drag since it
// began. Dragging the right edge by 100 with a base width of 200 adds 0.5 to the starting scaleX.
// Bad input returns current unchanged.
LogoPlacement ResizeLogo(const LogoPlacement& start, const LogoPlacement& current, int handle, float dx, float dy,
                         const Rect& image)
{
    if (!Usable(image) || !Finite(start) || !std::isfinite(dx) || !std::isfinite(dy) || handle < 0 || handle > 7)
        return current;
    const LogoBase base = ComputeLogoBase(image);
    const float rw = image.Width();
    const float rh = image.Height();
    LogoPlacement next = current;
    // Corner handles set both a horizontal and a vertical side; edge handles set just one.
    const bool left = handle == 0 || handle == 6 || handle == 7;
    const bool right = handle == 2 || handle == 3 || handle == 4;
    const bool top = handle == 0 || handle == 1 || handle == 2;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    if (left)
        next.scaleX = start.scaleX - dx / base.width;
    if (right)
        next.scaleX = start.scaleX + dx / base.width;
    if (top)
        next.scaleY = start.scaleY - dy / base.height;
    if (bottom)
        next.scaleY = start.scaleY + dy / base.height;
    // (a left or top edge moves the position with it; the ratio uses the new scale before clamping,
    // which is never 0 at the edge it divides by: a scale that reached 0 keeps the position)
    if (left && next.scaleX != 0.0f)
        next.x = start.x + dx / rw * (start.scaleX / next.scaleX);
    if (top && next.scaleY != 0.0f)
        next.y = start.y + dy / rh * (start.scaleY / next.scaleY);
    // The final check keeps current if the clamp produced anything non-finite.
    next = ClampToImage(next, base, image);
    return Finite(next) ? next : current;
}

// Like ResizeLogo, works from start with the whole drag. The drag is taken as a share of the free
// room: with roomX 400, dx 100 moves x by 0.25. The result is clamped to 0..1.
LogoPlacement MoveLogo(const LogoPlacement& start, const LogoPlacement& current, float dx, float dy, const Rect& image)
{
    if (!Usable(image) || !Finite(start) || !std::isfinite(dx) || !std::isfinite(dy))
        return current;
    const LogoBase base = ComputeLogoBase(image);
    LogoPlacement next = current;
    const float roomX = image.Width() - base.width * current.scaleX;
    const float roomY = image.Height() - base.height * current.scaleY;
    // (a logo as wide or as high as the image has no room to move in on that axis)
    if (roomX > 0.0f)
        next.x = Clamp(start.x + dx / roomX, 0.0f, 1.0f);
    if (roomY > 0.0f)
        next.y = Clamp(start.y + dy / roomY, 0.0f, 1.0f);
    return Finite(next) ? next : current;
}

// Each of the 8 anchors is hit within 6 on both axes. The lowest index wins where anchors overlap,
// which happens on a tiny logo. Returns -1 when no anchor is hit.
int HoveredLogoHandle(const Rect& logo, float pointX, float pointY)
{
    const float midX = (logo.minX + logo.maxX) * 0.5f;
    const float midY = (logo.minY + logo.maxY) * 0.5f;
    const float anchors[8][2] = {{logo.minX, logo.minY}, {midX, logo.minY}, {logo.maxX, logo.minY}, {logo.maxX, midY},
                                 {logo.maxX, logo.maxY}, {midX, logo.maxY}, {logo.minX, logo.maxY}, {logo.minX, midY}};
    for (int i = 0; i < 8; ++i)
        if (std::fabs(pointX - anchors[i][0]) <= 6.0f && std::fabs(pointY - anchors[i][1]) <= 6.0f)
            return i;
    return -1;
}

//-----------------------------------------------------------------------------
// [SECTION] Install dialog
//-----------------------------------------------------------------------------

bool IsDlcInstallMode(int contextDlcAppid, const std::optional<GameInfo>& held)
{
    // A DLC context of 0 never means DLC mode. Any other value does, unless a held game record
    // exists whose own contextdlc is 0.
    if (contextDlcAppid == 0)
        return false;
    return !(held && held->contextdlc == 0);
}

// The default folder comes first, and only when it exists and is not empty. Drive paths follow in
// their order, leaving out empty ones, repeats and the default folder even when it is missing. For
// example, ("/d", false, ["/e", "/d", "/e"]) gives ["/e"].
std::vector<std::string> BuildInstallFolderList(const std::string& defaultFolder, bool defaultExists,
                                                const std::vector<std::string>& driveLibraryPaths)
{
    std::vector<std::string> paths;
    if (defaultExists && !defaultFolder.empty())
        paths.push_back(defaultFolder);
    for (const std::string& path : driveLibraryPaths)
        if (!path.empty() && path != defaultFolder && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    return paths;
}

//-----------------------------------------------------------------------------
// [SECTION] Small texts
//-----------------------------------------------------------------------------

std::string GroupHeaderLabel(std::string_view text, std::size_t count)
{
    // Produces, for example, "Favorites (3)". The label is then cut to Utf8PrefixLength(label,
    // 63), so a very long text can lose its count.
    std::string label(text);
    label += " (" + std::to_string(count) + ")";
    label.resize(Utf8PrefixLength(label, 63));
    return label;
}

namespace {

// What a list row adds after the title: its copy's hint in brackets, and its mark after a dash.
std::string RowHintText(const std::string& copyHint)
{
    // An empty hint or mark adds nothing, so such a row is the title alone.
    return copyHint.empty() ? std::string() : " (" + copyHint + ")";
}

std::string RowMarkText(const std::string& mark)
{
    return mark.empty() ? std::string() : " \xE2\x80\x93 " + mark;
}

} // namespace

// Tries ever shorter forms until one fits the room: the whole text, then the title cut to leave
// room for the hint and mark, then also the hint cut, and finally the mark cut. Every width is
// measured with the width function given.
std::string ListRowText(const std::string& title, const std::string& mark, float room,
                        const std::function<float(const std::string&)>& width, const std::string& copyHint)
{
    // (the copy's hint is what tells two rows of one game apart: it gives way after the title, before the mark)
    const std::string hint = RowHintText(copyHint);
    const std::string tail = RowMarkText(mark);
    if (width(title + hint + tail) <= room)
        return title + hint + tail;
    // (a cut title keeps a letter or two before its "...", and no blank)
    std::string cut = FitWithEllipsis(title, room - width(hint + tail), 4, width);
    // A title that FitWithEllipsis returns whole is used as it is, with the hint and mark.
    if (cut == title)
        return cut + hint + tail;
    // The three characters at the end of cut are treated as the dots. Any blanks before them are
    // removed, so "Half ..." becomes "Half...".
    const std::size_t dots = cut.size() - 3;
    std::size_t end = dots;
    while (end > 0 && cut[end - 1] == ' ')
        --end;
    std::string head = cut.erase(end, dots - end);
    if (width(head + hint + tail) <= room)
        return head + hint + tail;
    // (then the hint, down to its first letters)
    if (!hint.empty())
    {
        head += FitWithEllipsis(hint, room - width(head + tail), 4, width);
        if (width(head + tail) <= room)
            return head + tail;
    }
    // (in the narrowest list a long mark gives way too, with "...", rather than run past the row's edge;
    // its dash and first letter stay)
    return head + FitWithEllipsis(tail, room - width(head), 7, width);
}

// Returns nothing when the row shows its full text, meaning nothing was cut. Otherwise it returns
// the title and the mark, and for a row with a copy hint, the copy's full library folder on a
// second line in place of the hint.
std::string ListRowTooltip(const std::string& shown, const std::string& title, const std::string& mark,
                           const std::string& copyHint, const std::string& folder)
{
    if (shown == title + RowHintText(copyHint) + RowMarkText(mark))
        return std::string();
    return title + RowMarkText(mark) + (copyHint.empty() ? std::string() : "\n" + folder);
}

// Splits each folder at "/" and "\" and ignores empty names. Then it drops the names that all
// folders share at the start and at the end. For example, "/mnt/a/Games" and "/mnt/b/Games" become
// "a" and "b".
std::vector<std::string> CopyHints(const std::vector<std::string>& folders)
{
    std::vector<std::vector<std::string>> parts;
    std::size_t shortest = std::string::npos;
    for (const std::string& folder : folders)
    {
        std::vector<std::string> names;
        std::size_t at = 0;
        // Each pass takes the text up to the next separator, or up to the end. Moving past the
        // separator eventually pushes at beyond the size, which ends the loop.
        while (at <= folder.size())
        {
            const std::size_t next = std::min(folder.find_first_of("/\\", at), folder.size());
            if (next > at)
                names.push_back(folder.substr(at, next - at));
            at = next + 1;
        }
        shortest = std::min(shortest, names.size());
        parts.push_back(std::move(names));
    }
    // With no folders, or a folder with no names such as "" or "/", the folders are returned
    // unchanged.
    if (folders.empty() || shortest == 0)
        return folders;
    // The names every folder begins with, then those every one ends with, are left out, as long as one name
    // of the shortest folder stays.
    const auto allEqual = [&](const auto& nameAt) {
        for (const std::vector<std::string>& names : parts)
            if (nameAt(names) != nameAt(parts.front()))
                return false;
        return true;
    };
    std::size_t lead = 0;
    // The "+ 1" keeps at least one name of the shortest folder. Two identical folders "/a/b" and
    // "/a/b" both become "b".
    while (lead + 1 < shortest && allEqual([&](const std::vector<std::string>& names) { return names[lead]; }))
        ++lead;
    std::size_t trail = 0;
    while (lead + trail + 1 < shortest &&
           allEqual([&](const std::vector<std::string>& names) { return names[names.size() - 1 - trail]; }))
        ++trail;
    std::vector<std::string> hints;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        // (a folder kept from its start keeps its leading '/')
        std::string hint = lead == 0 && folders[i].starts_with('/') ? "/" : "";
        for (std::size_t n = lead; n + trail < parts[i].size(); ++n)
            hint += (n > lead ? "/" : "") + parts[i][n];
        hints.push_back(std::move(hint));
    }
    return hints;
}

// Returns everything before the last separator, or the whole path when there is none. "/game.exe"
// gives an empty folder.
std::string FolderOfPath(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(0, cut);
}

// An unknown value selects the first item.
int LanguageItemIndex(const std::string& value, const std::vector<std::string>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == value)
            return static_cast<int>(i);
    return 0;
}

// Names what the uninstall is waiting for. A copy not in use returns nullptr.
const char* UninstallWaitsKey(CopyUse use)
{
    switch (use)
    {
    case CopyUse::Updating: return "uninstall_waits_update";
    case CopyUse::Starting: return "uninstall_waits_start";
    case CopyUse::Running: return "uninstall_waits_run";
    case CopyUse::None: break;
    }
    return nullptr;
}
