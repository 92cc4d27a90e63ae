// What the library screens keep between frames: the game list's filter, sort and groups, the grid's
// per-card hover state, the game page's logo editing, the install dialog, the properties window and the
// folder sizes measured off the UI thread (which dialog is asked to open is in dialog_state.h).
// UIController holds one of these as its member `library`; everything here is touched on the UI thread
// only, except the inside of FolderSizeJobs, which its workers fill.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "games/library_manager.h"
#include "platform/paths.h"
#include "imgui.h"

// The install dialog's request (what OpenInstallDialog stored).
struct InstallDialogState
{
    int appid = 0;
    std::string gameName;
    std::string installPath;
    bool createDesktopShortcut = true;
    bool createStartMenuShortcut = false;
    int contextDlcAppid = 0;  // the base game's appid for downloadable content, 0 for a game
    bool isDlc = false;       // kept and logged only; the mode follows contextDlcAppid
    // The height of what the dialog drew under its folder list in the last frame (the refused folder's
    // notice, the buttons): the room the list leaves for them.
    float heightUnderFolders = 0.0f;
};

// Folder sizes measured on worker threads, by folder path. The window never waits: Poll picks up what
// has finished and the page shows the size once it is known.
class FolderSizeJobs
{
public:
    FolderSizeJobs() = default;
    ~FolderSizeJobs();  // waits for walks still running (they read only their own path)
    FolderSizeJobs(const FolderSizeJobs&) = delete;
    FolderSizeJobs& operator=(const FolderSizeJobs&) = delete;

    // Starts measuring `folder` unless a walk of it runs or finished.
    void Request(const std::string& folder);
    // The size when the walk of `folder` has ended.
    bool Result(const std::string& folder, std::uint64_t& bytes);

private:
    std::map<std::string, std::future<std::uint64_t>> m_running;
    std::map<std::string, std::uint64_t> m_done;
};

// The drives of the library folders, described on a worker (mount point, label, sizes): the install
// dialog lists its folders at once and adds the drive details when they are ready.
class DriveJob
{
public:
    DriveJob() = default;
    ~DriveJob();
    DriveJob(const DriveJob&) = delete;
    DriveJob& operator=(const DriveJob&) = delete;

    // Describes the drives of these folders unless the last request was for the same folders and is
    // running or done; `force` asks again even then.
    void Request(const std::vector<std::string>& folders, bool force = false);
    // The description of the drive holding this library folder, once known (the one before it while a new
    // description is under way).
    const DriveInfo* Find(const std::string& folder);
    // Whether a description asked for is still under way.
    bool IsDescribing();

private:
    std::vector<std::string> m_folders;
    std::future<std::vector<DriveInfo>> m_running;
    std::vector<DriveInfo> m_drives;
};

// The install dialog's question whether another user could change the folders an installation would go
// through (CheckInstallFolders): asked when the target changes, and again while the dialog stays open, so
// a folder the user has closed meanwhile is seen. UI thread.
struct InstallTargetCheck
{
    // Seconds between two questions about the same target.
    static constexpr double kRecheckSeconds = 1.0;

    std::string target;
    bool isDlc = false;
    double checkedAt = -1.0;
    platform::FolderResult result;

    // The answer for `target` at `now` (ImGui time), asked afresh when it is another target or is stale.
    const platform::FolderResult& For(const std::string& target, bool isDlc, double now);
};

struct LibraryScreensState
{
    // ---- Game list
    std::string filterText;
    int sortMode = 0;  // 0 title A-Z, 1 title Z-A, 2 last played, 3 play time
    bool favoritesExpanded = true;
    bool allGamesExpanded = true;
    std::uint32_t defaultIconTexture = 0;

    // ---- Grid
    bool gridFavoritesOnly = false;
    bool gridSortAscending = true;
    float gridCardWidth = 200.0f;
    float gridCardHeight = 300.0f;
    // (per card, by LibraryEntry::key)
    std::map<std::string, float> gridHover;       // hover progress 0..1
    std::map<std::string, float> gridHoverStart;  // ImGui time the hover began, 0 when not hovered
    std::map<std::string, float> gridInfoFade;    // opacity of the play-time lines

    // ---- Game page: logo editing (drag handle 0..7 a corner or edge, -2 the logo body, -1 none)
    bool logoEditMode = false;
    bool logoDragging = false;
    int logoDragHandle = -1;
    ImVec2 logoDragStartMouse{0.0f, 0.0f};
    float logoDragStartScaleX = 0.0f;
    float logoDragStartScaleY = 0.0f;
    float logoDragStartX = 0.0f;
    float logoDragStartY = 0.0f;
    // The placement being dragged; stored in the configuration when the drag ends.
    bool logoPending = false;
    int logoPendingAppid = -1;
    float logoPendingX = 0.5f, logoPendingY = 0.5f, logoPendingScaleX = 0.3f, logoPendingScaleY = 0.3f;
    // ---- Game page: the failure notice last brought into view with its buttons (its page, text, place on
    // the page and the panel's size), so that it is brought into view once, not against the user's scrolling
    std::string noticeInView;
    int noticeInViewFrame = -1;  // the frame that last asked (the first notice of a frame keeps the view)

    // ---- Install dialog
    InstallDialogState installDialog;
    // Settings' storage tab asks the same of the library it shows: one added (or listed) where an
    // installation would be refused says so at once, not only at the install.
    InstallTargetCheck storageLibraryCheck;
    int installLibraryIndex = 0;
    std::vector<std::string> installLibraryPaths;
    // The chosen folder's row and the height of the folder list when that row was last scrolled into view
    // (once for each: the user's own scrolling of the list is left alone)
    std::pair<int, float> installChosenInView{-1, 0.0f};
    DriveJob installDrives;
    bool installDrivesStale = true;  // set on opening: the drives are described afresh
    InstallTargetCheck installTargetCheck;

    // ---- Folder sizes for the properties window
    FolderSizeJobs folderSizes;
};
