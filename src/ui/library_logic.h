// The decisions of the library screens, as pure functions the draw code asks and the tests call without
// a frame: the rows of the list and the grid with their sort and grouping, the selection rules, which
// action row a game page gets, the grid's columns and hover timings, the logo's placement and its drags,
// the install dialog's mode and folder list, and the properties window's language item.
//
// [SECTION] Rows, sort and groups
// [SECTION] Selection
// [SECTION] Action row
// [SECTION] Grid
// [SECTION] Logo
// [SECTION] Install dialog
// [SECTION] Small texts
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "games/download_manager.h"
#include "games/game_launch.h"
#include "games/game_manager.h"
#include "games/manifest.h"
#include "online/account_service.h"

//-----------------------------------------------------------------------------
// [SECTION] Rows, sort and groups
//-----------------------------------------------------------------------------

// One row of the library list and one card of the grid; built anew every frame.
struct LibraryEntry
{
    int appid = 0;
    // What the row's or card's widgets and hover are kept under, one of its own for every row: the appid
    // with the installed copy's library folder ("<appid>:<folder>"; a game copied into a second library
    // folder is a card per copy) or "<appid>:owned"; a repeat of one of these gets "#2", "#3", ... in list
    // order. Re-sorting leaves it as it is.
    std::string key;
    std::string title;
    bool installed = false;
    bool favorite = false;
    GameInfo* game = nullptr;                       // installed rows: the record in the game library's list
    const ProfileLibraryGame* ownedGame = nullptr;  // owned rows: the record in the caller's owned copy
    int contextDlc = 0;                             // the base game's appid of an add-on, 0 none
    // List rows of a game installed in more than one library folder: what tells its copies apart (see
    // CopyHints); empty for every other row.
    std::string copyHint;
};

enum LibrarySort : int
{
    LibrarySort_TitleAscending = 0,
    LibrarySort_TitleDescending = 1,
    LibrarySort_LastPlayed = 2,
    LibrarySort_PlayTime = 3,
};

// The list's rows: one installed row per record of `installed` (a game in two library folders is a row per
// copy, as in the grid) in ascending appid order, the copies of a game in list order and each with its
// copy's hint; then one owned row per record of `owned` not installed, in its order.
std::vector<LibraryEntry> BuildListEntries(std::vector<GameInfo>& installed, const std::vector<ProfileLibraryGame>& owned,
                                           const std::function<bool(int appid)>& ownedFavorite);
// The grid's rows: installed rows in list order, then owned rows not installed; favourites only when asked.
std::vector<LibraryEntry> BuildGridEntries(std::vector<GameInfo>& installed, const std::vector<ProfileLibraryGame>& owned,
                                           const std::function<bool(int appid)>& ownedFavorite, bool favoritesOnly);

// Sorts by `sortMode` (any other value sorts as A to Z). Titles compare byte-wise; last played and play
// time put the largest first (absent = 0). Rows with equal keys keep their order.
void SortLibraryEntries(std::vector<LibraryEntry>& entries, int sortMode, const std::map<int, std::uint64_t>& lastPlayed,
                        const std::map<int, std::uint64_t>& playTime);

// Whether a row passes the filter: every row for an empty filter, else the title contains the filter,
// letters compared without case (Latin and Cyrillic).
bool MatchesFilter(std::string_view title, std::string_view filter);

struct LibraryGroups
{
    std::vector<const LibraryEntry*> favorites;
    std::vector<const LibraryEntry*> others;
};
// Splits the rows by their favourite flag, keeping their order.
LibraryGroups SplitFavorites(const std::vector<LibraryEntry>& entries);

// What a list row and a grid card say about their game besides its title.
enum class EntryStatus
{
    Starting,       // the copy is starting: its cloud save is brought in before its program runs
    Running,        // the installed game runs
    Update,         // installed, an update is offered
    Updating,       // installed, and the running update is this copy's
    UpdateFailed,   // installed, an update is offered and its last attempt failed (its page says why)
    Installed,
    InstallFailed,  // not installed, and its installation failed (its page says why and offers a retry)
    NotInstalled,
};
// `hasUpdate`, `updating`, `updateFailed` and `starting` are the row's or card's own copy's.
EntryStatus ChooseEntryStatus(bool installed, bool running, bool hasUpdate, bool updating, bool updateFailed,
                              DownloadState downloadState, bool starting);
// The text key of the mark a list row shows after its title, or nullptr for none.
const char* ListRowMarkKey(EntryStatus status);
// The text key of the status line under a grid card's title.
const char* GridCardStatusKey(EntryStatus status);

//-----------------------------------------------------------------------------
// [SECTION] Selection
//-----------------------------------------------------------------------------

// What the library shows on its right: one game's page, or the grid of all games or of favourites.
enum class LibraryView
{
    Game,
    AllGames,
    Favorites,
};

struct LibrarySelection
{
    int selectedIndex = -1;       // index in the installed list
    int selectedRuzodAppid = -1;  // appid of an owned game that is not installed
    int selectedAppid = -1;       // the game whose page was shown last
    LibraryView libraryView = LibraryView::AllGames;
};

// The selection after the library changed: unchanged while it still holds; else the installed game with
// the appid, else the owned record that is not installed, else no game (the all-games grid).
LibrarySelection RefreshLibrarySelection(LibrarySelection selection, const std::vector<int>& installedAppids,
                                         const std::vector<int>& ownedNotInstalledAppids);

// The selection once the game `appid` goes away, when it is the selected one (the game at `selectedIndex`
// or `selectedRuzodAppid`): its owned record when the account owns it, else the first installed game with
// another appid, else the first owned game that is not installed, else no game (the all-games grid).
// Another selection stays as it is.
LibrarySelection SelectAfterRemoval(LibrarySelection selection, int appid, const std::vector<int>& installedAppids,
                                    const std::vector<int>& ownedAppids, const std::vector<int>& ownedNotInstalledAppids);

// The index of the first record with this appid, or -1.
int IndexOfAppid(const std::vector<GameInfo>& games, int appid);

// One installed copy of a game: what tells the records of a game copied into two library folders apart.
struct GameCopy
{
    int appid = 0;
    std::string libraryFolder;
    std::string exePath;
    bool operator==(const GameCopy&) const = default;
};
GameCopy CopyOf(const GameInfo& game);
// The index of the record of this copy, or -1.
int IndexOfCopy(const std::vector<GameInfo>& games, const GameCopy& copy);

// The per-game settings (favourite, command line, language, run as administrator, compatibility mode)
// belong to the appid, and the settings file keeps one entry per appid: the other records of `edited`'s
// appid take its settings, so that saving the list keeps what was edited on any copy.
void ShareSettingsWithCopies(std::vector<GameInfo>& games, const GameInfo& edited);

//-----------------------------------------------------------------------------
// [SECTION] Action row
//-----------------------------------------------------------------------------

// What the game page offers under its header, one row per game state.
enum class ActionRow
{
    Uninstalling,  // an uninstall runs (for any game): its progress
    Starting,      // the copy is starting: its cloud save is brought in first (no Play meanwhile)
    Stop,          // the installed game runs
    Play,          // installed, no update (also an owned game that has just been installed)
    Updating,      // this copy's update runs: its progress
    Update,        // an update is offered (to start once no other update runs)
    UpdateFailed,  // the copy's last update failed: the reason, a retry and a close
    Downloading,   // the download task runs (queued, or transferring): progress and speed
    Unpacking,     // the package is being unpacked
    Failed,        // the download task failed: the error and a retry
    Install,       // owned, not installed, no task (or it ended or was cancelled)
};

struct GameStateInputs
{
    bool deleting = false;       // the game library runs an uninstall
    bool installedRecord = false;// the page shows an installed record
    bool running = false;
    bool hasUpdate = false;      // an update is offered for the page's copy
    bool updating = false;       // the running update is the page's copy's
    bool updateFailed = false;   // the copy's last update failed, and the failure was not dismissed
    bool installedNow = false;   // owned page, but the game library already holds the appid
    DownloadState downloadState = DownloadState::None;
    // An update of another game or copy runs: the job takes one at a time, so this copy's Update and Retry
    // wait (disabled, with a line that says why) until it ends.
    bool anotherUpdateRuns = false;
    bool starting = false;       // the page's copy is starting (its cloud save is being restored)
};

ActionRow ChooseActionRow(const GameStateInputs& state);

// The owned game's play details (last played, play time, heart) are hidden while a task downloads,
// unpacks or has failed.
bool ShowOwnedDetails(DownloadState downloadState);

// The add-on base appid the install button passes on: values outside 0..1000000 become 0.
int SanitizeContextDlc(int contextDlc);

// The notice that tells, on the page of `copy`, why its start was refused, in the user's language (`text`
// gives a key's text): the reason of `refused` when that concerns this copy (its appid and library
// folder), else empty. A copy another user could change names the folder or file and what to do
// (UntrustedLaunchText).
std::string RefusedLaunchNotice(const std::optional<RefusedLaunch>& refused, const GameInfo& copy,
                                const std::function<std::string(std::string_view key)>& text);

// Why a game was not started because another user could change it, naming the refused folder or file
// (its owner's group, where only a group with other members can write it), and on a line of its own
// what to do: a folder or file others can write is closed with "chmod go-w <path>", one of another user
// asks for a library folder of the user's own.
std::string UntrustedLaunchText(const platform::FolderProblem& problem,
                                const std::function<std::string(std::string_view key)>& text);

// `text` as one word of a shell command line: as it is when it holds nothing the shell reads otherwise,
// else in single quotes.
std::string ShellWord(const std::string& text);

// The notice on the page of `copy` that its cloud save was not restored before its start because a folder
// of the launcher's cache was refused: the folder and why, in the user's language (`text` gives a key's
// text). Empty when `refused` does not concern this copy (its appid and library folder).
std::string RefusedRestoreNotice(const std::optional<RefusedRestore>& refused, const GameInfo& copy,
                                 const std::function<std::string(std::string_view key)>& text);
// A folder that was refused (not for another user's write: UntrustedFolderText says that), as
// "<path>: <why>[ <owner>][ (<the system's words>)]." in the user's language.
std::string RefusedFolderLine(const platform::FolderProblem& folder, const std::function<std::string(std::string_view key)>& text);

//-----------------------------------------------------------------------------
// [SECTION] Grid
//-----------------------------------------------------------------------------

inline constexpr float kGridSpacing = 20.0f;
inline constexpr float kGridHoverSpeed = 8.0f;    // hover progress per second
inline constexpr float kGridInfoDelay = 1.5f;     // seconds of hover before the play-time lines
inline constexpr float kGridInfoThreshold = 0.9f; // hover progress the lines wait for
inline constexpr float kGridInfoFadeSpeed = 3.0f; // opacity per second
inline constexpr float kGridImageGrowth = 0.06f;
inline constexpr float kGridFontGrowth = 0.04f;

struct GridLayout
{
    int columns = 1;
    float cardWidth = 0.0f;
    float cardHeight = 0.0f;
    float imageHeight = 0.0f;  // the cover: three quarters of the card
};
GridLayout ComputeGridLayout(float availableWidth, float nominalWidth, float nominalHeight);

struct CardHover
{
    float progress = 0.0f;   // 0..1
    float hoverStart = 0.0f; // ImGui time the hover began, 0 when not hovered
    float infoFade = 0.0f;   // opacity of the play-time lines
};
// One frame of a card's hover: progress, start time and the play-time lines' opacity.
CardHover StepCardHover(CardHover card, bool hovered, float now, float deltaTime);
// Whether a card's hover still moves after a step from `before` to `after`: it grows or shrinks, its
// play-time lines fade, or a resting hover waits for those lines to appear. A hover that has reached its
// end asks for no more frames.
bool CardHoverMoving(const CardHover& before, const CardHover& after, bool hovered);

//-----------------------------------------------------------------------------
// [SECTION] Logo
//-----------------------------------------------------------------------------

inline constexpr float kLogoMinScale = 0.1f;
inline constexpr float kHeroAspect = 0.32291666f;  // header image height / width (31/96)

struct LogoPlacement
{
    float x = 0.5f, y = 0.5f, scaleX = 0.3f, scaleY = 0.3f;
};

struct Rect
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    float Width() const { return maxX - minX; }
    float Height() const { return maxY - minY; }
};

// The logo's base size from the header image's width: a third of it wide, a quarter of that high.
struct LogoBase
{
    float width = 0.0f, height = 0.0f;
    float maxScaleX = 0.0f, maxScaleY = 0.0f;
};
LogoBase ComputeLogoBase(const Rect& image);

// The logo's rectangle inside the image for a stored placement (scales and position clamped).
Rect PlaceLogo(const Rect& image, const LogoPlacement& stored);

// A resize with handle 0..7 (top-left, top, top-right, right, bottom-right, bottom, bottom-left, left)
// dragged by (dx, dy) from `start`; a move (handle -2) likewise. Results are clamped to the image and
// always finite: a degenerate image or a non-finite input leaves `current` as it was.
LogoPlacement ResizeLogo(const LogoPlacement& start, const LogoPlacement& current, int handle, float dx, float dy,
                         const Rect& image);
LogoPlacement MoveLogo(const LogoPlacement& start, const LogoPlacement& current, float dx, float dy, const Rect& image);

// The first handle whose 12 x 12 square around its centre holds the point, or -1.
int HoveredLogoHandle(const Rect& logo, float pointX, float pointY);

//-----------------------------------------------------------------------------
// [SECTION] Install dialog
//-----------------------------------------------------------------------------

// Downloadable-content mode for a base appid, unless the game library holds the appid itself as a game.
bool IsDlcInstallMode(int contextDlcAppid, const std::optional<GameInfo>& held);

// The folder rows: the default library folder (when it exists), then each drive's library folder that
// is not the default one, without repeats.
std::vector<std::string> BuildInstallFolderList(const std::string& defaultFolder, bool defaultExists,
                                                const std::vector<std::string>& driveLibraryPaths);

//-----------------------------------------------------------------------------
// [SECTION] Small texts
//-----------------------------------------------------------------------------

// "<text> (<count>)", cut to 63 bytes without splitting a character.
std::string GroupHeaderLabel(std::string_view text, std::size_t count);
// A list row's text: the title, then " – " (a blank, U+2013 and a blank) and the mark when there is one.
// When the whole does not fit `room` pixels as `width` measures them, the title is cut with "..." so that
// the mark still reads whole; only where even a title of a letter or two leaves too little room is the
// mark cut with "..." too. A copy's hint goes in brackets after the title, "Title (hint)"; it gives way
// (with "...") after the title and before the mark.
std::string ListRowText(const std::string& title, const std::string& mark, float room,
                        const std::function<float(const std::string&)>& width, const std::string& copyHint = {});
// The tooltip of a list row that shows `shown`, the text ListRowText made of the other three: where that
// is cut short, the whole title (with the mark as the row has it) and, for a row that names its copy, the
// copy's library `folder` whole on a line of its own; empty for a row that reads whole.
std::string ListRowTooltip(const std::string& shown, const std::string& title, const std::string& mark,
                           const std::string& copyHint, const std::string& folder);
// Short texts that tell the library folders of one game's copies apart, one per folder: each folder
// without the names at the start and at the end that all of them share (one name of each at least stays);
// "/opt/games/norvolibary" and "/media/disk/KZL-Ruzod/norvolibary" give "/opt/games" and
// "/media/disk/KZL-Ruzod".
std::vector<std::string> CopyHints(const std::vector<std::string>& folders);
// The folder of a file path: up to its last '/' or '\', or the whole path when it has neither.
std::string FolderOfPath(const std::string& path);
// The item of the properties window's language combo: the first of `items` equal to `value`, else 0.
int LanguageItemIndex(const std::string& value, const std::vector<std::string>& items);

// The language key of the line that says why a copy's uninstall waits while it is in use (updated,
// started or run); null when it is not.
const char* UninstallWaitsKey(CopyUse use);
