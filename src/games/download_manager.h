// The download queue: installs games and downloadable content, one at a time.
//
// The game library hands over one DownloadTask per installation (GameManager::InstallGame through its
// install queue). Tasks run strictly in the order they arrived, each on its own asynchronous worker: the
// package is downloaded as "game.zip" into the staging folder "<library>/downloading/<appid>" (resumed
// when a former attempt left part of it there and the server still serves the same file), the manifest
// text is fetched and checked, the package is unpacked into the staging folder's "extract" and moved into
// "<library>/common/<apppath>" (downloadable content: merged into its base game's folder), the installed
// version is recorded, the data is flushed to disk, the manifest file is written as served (the commit
// point: a game without it is not installed), the staging folder goes (only what the launcher made: see
// staging_folder.h), the library is asked to rescan and the shortcuts are made. A kill or a failure at any moment leaves either no game or a complete one.
// A library that another user could change (it, a folder above it, "common" or the game's own folder) is
// refused before anything is fetched (the game's folder once the manifest names it), and nothing in it is
// touched: the task fails with platform::UntrustedFolderReason's words, which name the folder. A staging
// folder that cannot be made fails it with "Cannot create download folder: <the folder>".
//
// Threads. AddTask, Update, CancelDownload and the getters belong to the UI thread. The worker writes a
// task's numbers through atomics and its error text under the manager's mutex, and the speed histories
// under the task's speedMutex (lock order: manager mutex, then speedMutex). The worker never rescans the
// library itself: it calls GameManager::RequestRescan and the frame rescans. Shutdown (or the destructor)
// waits for the running worker; the caller cancels the REST client's transfers first so that it ends at
// once. Completed and Failed are the worker's last touch of its task: whoever reads either may forget,
// retry, dismiss or replace the task at once, and the worker's last steps (it only returns and looks at the
// queue) wait for nobody.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "games/library_removals.h"
#include "platform/paths.h"
#include "platform/trusted_folder.h"

class GameManager;
class NetworkClient;

enum class DownloadState : int
{
    None = 0,        // what the getters answer for an appid without a task
    Downloading = 1, // queued, and the whole download
    Installing = 2,  // from the start of unpacking until the task completes
    Completed = 3,
    Failed = 4,      // the error text says why (empty when the task was cancelled)
    Cancelled = 5,   // set only by CancelDownload
};

// Completed, Failed or Cancelled: the task will not change any more by itself.
bool IsFinalState(DownloadState state);

// The folders an installation into `targetFolder` (as DownloadTask::targetFolder, not empty) goes
// through: the library folder, and below it the folder the files go into or through -- a game's
// "common" (its own folder is known once the manifest is), or content's base game folder relative to
// its library.
struct InstallFolders
{
    std::filesystem::path library;
    std::filesystem::path below;
};
InstallFolders InstallFoldersOf(const std::string& targetFolder, bool isDlc);

// Whether another user could change a folder an installation into `targetFolder` goes through (see
// platform::CheckTrustedFolder). Asked before anything is fetched; the install dialog asks it too.
platform::FolderResult CheckInstallFolders(const std::string& targetFolder, bool isDlc);

// Download and extraction speeds are sampled at most this often ...
inline constexpr std::chrono::milliseconds kSpeedSampleInterval{500};
// ... and each history keeps this many samples, oldest first.
inline constexpr std::size_t kSpeedHistoryLimit = 60;

// One installation job, shared by the queue, the task map and the worker.
struct DownloadTask
{
    using Clock = std::chrono::steady_clock;

    std::int32_t appid = 0;
    std::string name;                       // the game's title, for log lines and shortcuts
    std::string downloadUrl;                // full URL of the package
    std::string manifestUrl;                // request path of the manifest, for the REST client's address
    std::filesystem::path downloadDir;      // staging folder "<library>/downloading/<appid>" (set by the worker)
    std::filesystem::path installPath;      // the game's folder (set by the worker)
    std::filesystem::path manifestPath;     // where the manifest file goes (set by the worker)
    std::string targetFolder;               // game: library folder, empty for the default; content: base game's folder
    std::filesystem::path library;          // the library folder it installs into (set by AddTask)
    bool createDesktopShortcut = true;
    bool createStartMenuShortcut = false;
    std::atomic<DownloadState> state{DownloadState::Downloading};
    std::atomic<std::uint64_t> downloadedBytes{0};  // of the last progress report of the download
    std::atomic<std::uint64_t> totalBytes{0};
    std::string error;                      // why the task failed; under the manager's mutex
    std::future<void> future;               // the worker; valid once the task has been started

    // Download speed (worker only, except the atomics and the history).
    Clock::time_point downloadStart{};      // zero until the first progress report
    Clock::time_point lastSampleTime{};
    std::uint64_t lastSampleBytes = 0;
    std::atomic<float> speed{0.0f};         // bytes per second
    std::vector<float> speedHistory;        // under speedMutex
    std::mutex speedMutex;                  // guards both histories

    // Extraction speed, in bytes of unpacked data per second.
    Clock::time_point extractLastSampleTime{};
    std::uint64_t lastExtractBytes = 0;
    std::atomic<float> extractSpeed{0.0f};
    std::vector<float> extractSpeedHistory; // under speedMutex

    std::int32_t isDlc = 0;                 // non-zero for downloadable content
};

// What the download reports for a task (done and total of the running attempt) at time `now`: stores the
// byte counts; the first report only starts the clock; later ones take a speed sample once
// kSpeedSampleInterval has passed since the last sample. A report below the last sample (a retried
// attempt counts from its own start) starts sampling afresh instead of giving a speed.
void RecordDownloadProgress(DownloadTask& task, std::uint64_t done, std::uint64_t total,
                            DownloadTask::Clock::time_point now);
// Sets the extraction clock (at the start of unpacking): `now`, no bytes, an empty history.
void StartExtractSampling(DownloadTask& task, DownloadTask::Clock::time_point now);
// What unpacking reports (bytes done) at time `now`: a sample once kSpeedSampleInterval has passed.
void RecordExtractProgress(DownloadTask& task, std::uint64_t done, DownloadTask::Clock::time_point now);

class DownloadManager
{
public:
    // Reports bytes unpacked so far and bytes to unpack in all.
    using UnzipProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    // Both pointers are kept (not owned); either may be null (a task then fails).
    DownloadManager(NetworkClient* network, GameManager* gameManager);
    // Shutdown.
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Queues an installation (UI thread). Refused with a Warn when the game is installed already, or
    // when a task for the appid is queued or running; a finished task of the appid (a kept failed one
    // included) is replaced. Into a library folder being removed (BeginLibraryRemoval) the task is not
    // queued: it ends Failed at once with "Library folder is being removed".
    void AddTask(int appid, const std::string& name, const std::string& downloadUrl, const std::string& manifestUrl,
                 const std::string& targetFolder, bool createDesktopShortcut, bool createStartMenuShortcut, int isDlc);
    // The per-frame pump (UI thread): forgets completed and cancelled tasks, keeps a failed one (with its
    // error text) until Retry, DismissFailed or a new AddTask of its appid, then starts the next task.
    // (a user who was away must still see why the game is not installed)
    void Update();
    // Starts the next queued task when no worker runs and the pump has let go of the last started task,
    // so tasks run one after another in their order of arrival. Any thread; a worker calls it on its way
    // out, for the pump may have let go of its task before it returned.
    void ProcessQueue();
    // Queues a failed task's installation again with the same game, addresses, folder and shortcuts (UI
    // thread): the staging folder is the same, so the package the failed attempt left is resumed. False
    // when the appid has no failed task.
    bool Retry(int appid);
    // Forgets a failed task (UI thread); the game page then offers a new install.
    void DismissFailed(int appid);
    // Whether a transfer or an unpacking is under way (the window then keeps redrawing its progress).
    bool IsBusy() const { return m_busy.load(); }
    // Marks the task Cancelled. A queued task leaves the queue and never starts; a running download goes
    // on, and when it ends the task ends Failed with an empty error text.
    void CancelDownload(int appid);
    // Starts nothing more, drops queued tasks and waits for the running worker. Cancel the REST client's
    // transfers first, or the wait lasts until the download ends. Safe to call more than once.
    void Shutdown();

    // ---- Removing a library folder (UI thread)
    //
    // A library folder is not removed while an installation into it runs or waits in the queue (its
    // folders would go from under the installation, which would then make them again for a library no
    // longer listed), and no installation is queued into it while it is being removed. Each side claims
    // first (AddTask puts its task in the map, BeginLibraryRemoval its folder in the list) and then looks
    // at the other (library_removals.h).

    // Takes `libraryFolder` as being removed until EndLibraryRemoval; false (nothing taken, a Warn) while
    // an installation into it, or into a folder below it, runs or waits.
    bool BeginLibraryRemoval(const std::string& libraryFolder);
    void EndLibraryRemoval(const std::string& libraryFolder);
    // Whether an installation into `libraryFolder` (or a folder below it) runs or waits in the queue.
    bool IsInstallingIn(const std::string& libraryFolder) const;

    // Getters (UI thread, under the manager's mutex); an appid without a task gives None, 0 or empty.
    DownloadState GetState(int appid) const;
    // downloadedBytes / totalBytes; 0 while the total is unknown.
    float GetProgress(int appid) const;
    float GetDownloadSpeed(int appid) const;
    float GetExtractSpeed(int appid) const;
    std::string GetError(int appid) const;
    std::vector<float> GetDownloadSpeedHistory(int appid) const;
    std::vector<float> GetExtractSpeedHistory(int appid) const;

    // Whether the installation of `appid` completed without the desktop shortcut it asked for (no
    // desktop folder, or the file could not be written): the game's page tells the user until
    // DismissShortcutNotice, a shortcut made later or a new installation of the game. UI thread.
    bool DesktopShortcutFailed(int appid) const;
    void DismissShortcutNotice(int appid);
    // Makes the game's desktop shortcut where installations put theirs (the game's menu asks for one at
    // any time): a failure is told as an installation's is, through DesktopShortcutFailed, and a shortcut
    // made puts that notice away. Any thread. False when the shortcut could not be made.
    bool CreateGameDesktopShortcut(int appid, const std::string& title);

    // At start, before any task runs: removes what a killed installation left in the staging folders
    // "<library>/downloading/<appid>" of `libraries`. The whole folder of a game that is installed goes
    // (the kill came after the commit point), and so does a game update's "<appid>-update"; of any other
    // game only its half-unpacked "extract" goes, and the package stays, so installing it again resumes it.
    // Nothing else there is touched (staging_folder.h): another name, a link, a file or another user's
    // folder by one of these names, nor "downloading" itself unless it is the real folder we made and
    // nothing is left in it. A library (or its "downloading") that another user could change is left as it is.
    void CleanUpStaging(const std::vector<std::filesystem::path>& libraries);

    // Where shortcuts go; without it, the process environment's folders. (Tests point it elsewhere.)
    void SetUserEnvironment(platform::UserEnvironment environment);

    // The worker's body: installs one task and leaves it Completed or Failed.
    void RunTask(const std::shared_ptr<DownloadTask>& task);

    // The commit of an installation whose files are in place at task.installPath: records `version`,
    // flushes the library's file system, then writes `manifestText` to task.manifestPath (in one rename),
    // which makes the game installed, and clears the game's offered update. A kill at any moment leaves
    // either no manifest (no game) or a complete one. False, with the task Failed "Cannot write manifest",
    // when the manifest cannot be written. Needs the game library.
    bool CommitInstall(DownloadTask& task, const std::filesystem::path& library, const std::string& manifestText,
                       const std::string& version);

    // Unpacks `zipPath` into `destination` (created when missing). Only a name ending in "/" or "\" is a
    // folder; entries that would land outside `destination` are not written (a Warn each). False when the
    // archive cannot be opened, is empty, yields no file (only folders, links or refused entries), or an
    // entry cannot be read (corrupt data, wrong CRC) or written.
    // `progress` (may be empty) runs after each folder entry and each written chunk (at most 64 KiB), and
    // once more with (total, total) at the end, also after a failure. `cancel` (may be null) ends the
    // unpacking as failed once it is set.
    static bool UnzipFile(const std::string& zipPath, const std::string& destination, const UnzipProgress& progress,
                          const std::atomic<bool>* cancel = nullptr);

private:
    // The task of an appid, or null (m_mutex held).
    DownloadTask* FindTask(int appid) const;
    // Takes the worker out of an ended task that is let go or kept (m_mutex held). A worker that has not
    // returned yet has only its last steps left; it goes to m_endingWorkers, so that nobody waits for it
    // here and the task is never destroyed on its own worker's thread with the worker inside.
    void LetGoOfWorker(DownloadTask& task);
    // A copy of one of the task's speed histories, taken under its speedMutex.
    std::vector<float> CopyHistory(int appid, std::vector<float> DownloadTask::*history) const;
    // Sets the error text and the Failed state; `logLine` (may be empty) goes to the log as an Error.
    void Fail(DownloadTask& task, const std::string& error, const std::string& logLine = {});
    // Fails the task with the refused folder when `checked` is a trust refusal (the other problems are
    // left to the steps that meet them, in their own words); true when it did.
    bool RefuseUntrustedFolder(DownloadTask& task, const platform::FolderResult& checked);
    // The install itself (RunTask catches what it throws).
    void Install(DownloadTask& task);
    // The installed version: the back end's update information, else the manifest's version.
    std::string ResolveVersion(int appid, const std::string& manifestVersion) const;
    void CreateShortcuts(const DownloadTask& task);
    // The folders shortcuts go to as SetUserEnvironment gave them; none: the process environment's.
    std::optional<platform::UserEnvironment> ShortcutEnvironment() const;

    NetworkClient* m_network;
    GameManager* m_gameManager;
    mutable std::mutex m_mutex;                                   // the queue, the map, task starts, error texts
    std::deque<std::shared_ptr<DownloadTask>> m_queue;            // in order of arrival
    std::map<int, std::shared_ptr<DownloadTask>> m_tasks;         // until Update forgets a finished task
    std::vector<std::future<void>> m_endingWorkers;               // of tasks let go before their worker returned
    std::atomic<bool> m_busy{false};                              // a worker runs
    std::atomic<bool> m_stopping{false};
    std::optional<platform::UserEnvironment> m_environment;       // under m_mutex
    std::set<int> m_missingShortcuts;                             // DesktopShortcutFailed; under m_mutex
    LibraryRemovals m_removedLibraries;                           // BeginLibraryRemoval
};
