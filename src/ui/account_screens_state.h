// What the store, profile, community windows, settings window and storage manager keep between frames,
// one member of UIController (accountScreens), and the seams through which they reach things that answer
// later or on another thread: the system's file and folder dialogs, the community requests and the
// folder-size walks and the library folders the storage manager makes and deletes.
#pragma once

#include <SDL3/SDL.h>

#include "games/library_manager.h"
#include "platform/paths.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Glyphs of the icon font used by these screens (UTF-8 of private-use code points).
inline constexpr const char* kIconNoConnection = "\xEE\x81\xAF"; // U+E06F
inline constexpr const char* kIconDrive = "\xEE\x81\xB4";        // U+E074
inline constexpr const char* kIconDriveSpace = "\xEE\x83\x82";   // U+E0C2
inline constexpr const char* kIconMenu = "\xEE\x82\x88";         // U+E088
inline constexpr const char* kIconTrash = "\xEE\x83\x8F";        // U+E0CF

// A path chosen in a dialog of the system, handed from whatever thread the dialog answers on to the UI
// thread, which takes it on its next frame.
// What a dialog answered: the chosen path; nothing when cancelled; or why the dialog could not open (the
// desktop has no dialog provider), which the screen logs and tells the user.
struct PathAnswer
{
    std::optional<std::string> path;
    std::string failure;
};

class PathMailbox
{
public:
    // Dialog side: the chosen path, or nothing when the dialog was cancelled.
    void Post(std::optional<std::string> path) { Answer({std::move(path), {}}); }
    // Dialog side: the dialog could not open; `reason` is never empty.
    void PostFailure(std::string reason) { Answer({std::nullopt, reason.empty() ? "unknown error" : std::move(reason)}); }
    // UI side: true once the dialog answered, with the answer in `answer`. Answers once.
    bool Take(PathAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_answered)
            return false;
        m_answered = false;
        answer = std::move(m_answer);
        m_answer = {};
        return true;
    }

private:
    void Answer(PathAnswer answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = true;
        m_answer = std::move(answer);
    }

    std::mutex m_mutex;
    bool m_answered = false;
    PathAnswer m_answer;
};

// Shows a dialog for `window` whose answer goes to the mailbox (the mailbox outlives the dialog).
using PathDialog = std::function<void(SDL_Window* window, std::shared_ptr<PathMailbox> mailbox)>;
// SDL's file dialog for one existing picture (png, bmp, jpg, jpeg) and its folder dialog.
PathDialog SystemImageFileDialog();
PathDialog SystemFolderDialog();
// The dialogs' SDL callback: posts the answer to the mailbox held by `userdata`, a
// `new std::shared_ptr<PathMailbox>` that it deletes. Null `files` is a failure (SDL's error on the calling
// thread says why); an empty list, or one whose first path is empty, is a cancel: where the desktop's
// dialog runs through zenity, SDL answers a cancel with one empty string. Otherwise the first path.
void SDLCALL PostDialogAnswer(void* userdata, const char* const* files, int filter);

// The community windows' records as these screens show them.
struct CommunityReview
{
    std::string username;
    int rating = 0;
    std::string text;
    std::string created_at;
};
struct CommunityDiscussion
{
    int id = 0;
    std::string username;
    std::string title;
    std::string content;
    std::string created_at;
};

// The account's review and discussion requests. Each may be empty; a missing one does nothing. The lists
// come back as copies taken under the account's community lock.
struct CommunityRequests
{
    std::function<void(int appid)> loadReviews;
    std::function<void(int appid)> loadDiscussions;
    std::function<std::vector<CommunityReview>()> getReviews;
    std::function<std::vector<CommunityDiscussion>()> getDiscussions;
    std::function<void(int appid, int rating, const std::string& text)> postReview;
    std::function<void(int appid, const std::string& title, const std::string& content)> createDiscussion;
    std::function<void(int discussionId, const std::string& content)> addComment;
    // Asks for one discussion; the reply is waited for and dropped (nothing shows it).
    std::function<void(int discussionId)> fetchDiscussion;
};

// One card of the storage manager.
struct InstalledGameRow
{
    int appid = 0;
    std::string title;
    std::string lastPlayed;       // display text, from the game library's map of this frame
    std::uint64_t lastPlayedTime = 0; // the time that text tells (0: never)
    std::uint64_t size = 0;       // bytes below the install folder, once known
    bool sizeKnown = false;       // the walk has finished
    // The copy was in use (updated, started, run) at the last frame; once it is no longer, or it was played
    // since, its size is walked again (`sizeStale`: the former size shows until the walk ends).
    bool inUse = false;
    bool sizeStale = false;
    std::string installPath;
    std::string libraryFolder;    // the copy's library folder (GameInfo::libraryFolder)
    std::uint32_t headerTexture = 0;
    int headerWidth = 460;
    int headerHeight = 215;
};

// The folder sizes of one rebuilt card list, walked on a worker thread. The worker holds the job alive and
// ends early when it is cancelled (a newer list replaced it).
struct FolderSizeJob
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::unordered_map<int, std::uint64_t> sizes; // appid -> bytes, filled as the walk goes
};

// A library folder made (the folder with its marker) or deleted on the background writer, in the order
// the user asked; the frame that finds it done changes the library list (UIController::PumpLibraryFolderWork).
struct LibraryFolderWork
{
    enum class Kind
    {
        Add,
        Remove,
    };
    Kind kind = Kind::Add;
    std::string path; // Add: the folder chosen in the dialog; Remove: the library
    std::atomic<bool> done{false};
    // (written before `done`) Add: the library made ready to be listed (PrepareLibraryIn), or why not;
    // Remove: `ok` alone.
    bool ok = false;
    LibraryAddResult added;
};

struct AccountScreensState
{
    // ---- Store
    char ruzodSearch[128] = {};
    std::unordered_map<int, float> ruzodHover; // store id -> hover progress
    double ruzodLastFetch = -1.0;              // UI time of the last fetch this screen started

    // ---- Profile
    double profileLastLoad = -1.0;
    std::shared_ptr<PathMailbox> avatarPick; // set while the picture dialog is open
    PathDialog pickImageFile = SystemImageFileDialog();
    bool avatarDialogFailed = false;         // "file_dialog_failed" shows until the next try

    // ---- Community windows (nothing in the launcher opens them)
    CommunityRequests community;
    int communityAppid = -1;
    bool showCommunityWindow = false;
    bool communityWindowOpening = false;
    int discussionId = -1;
    bool showDiscussionWindow = false;
    bool discussionWindowOpening = false;
    char commentText[4096] = {};
    int reviewRating = 5;
    char reviewText[1024] = {};
    char discussionTitle[256] = {};
    char discussionContent[4096] = {};

    // ---- Settings window
    int settingsTab = 0;
    int defaultSectionChoice = -1; // taken from the configuration the first time the general tab shows
    // Writes or removes the desktop's autostart entry (normally SetAutoStart of the game library, on the
    // background writer).
    std::function<void(bool enable)> setAutoStart;

    // ---- Storage manager
    int storageLibraryIndex = 0;
    std::unordered_map<int, bool> storageMarked;
    std::unordered_map<int, float> storageHover;
    std::vector<InstalledGameRow> installedGames;
    std::shared_ptr<FolderSizeJob> sizeJob;
    // (appid, library folder) of the marked copies still to hand to the game library, in order
    std::deque<std::pair<int, std::string>> pendingUninstalls;
    // The titles of marked copies the queue left because they were being updated, or ran; told until put
    // away or the next uninstall of marked games.
    std::vector<std::string> uninstallsLeftForUpdate;
    std::vector<std::string> uninstallsLeftRunning;
    std::deque<std::shared_ptr<LibraryFolderWork>> libraryFolderWork;
    std::uint64_t libraryFolderWorkCount = 0; // (names each piece of work to the writer)
    std::shared_ptr<PathMailbox> folderPick;  // set while the folder dialog is open
    PathDialog pickFolder = SystemFolderDialog();
    bool folderDialogFailed = false;          // "folder_dialog_failed" shows until the next try
    // Why the folder chosen last took no library (another user could change a folder of it, one could not
    // be used or made, the marker could not be written, the library is listed already): shown until the
    // next try.
    std::optional<LibraryAddResult> addFolderNotice;
    std::string removeLibraryPath;            // library waiting for the user's confirmation
    std::vector<std::string> removeLibraryGames;
    bool removeLibraryDeletesFolder = false;  // the whole "KZL-Ruzod" folder goes with it
    bool removeLibraryRequested = false;      // open the confirmation on the next frame
};
