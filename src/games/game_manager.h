// The installed-game library: the list of installed games rebuilt from the manifest files of every library
// folder, their per-game settings, the favourites taken over from the account, the hand-over of new
// installations to the download queue, and game updates.
//
// Three parts keep their own state under their own lock: the play-time book (play_time_book.h) and the
// watcher of the launched game (running_game_watcher.h), to which the library forwards its calls, and the
// game updates with their offers and installed-version records (game_update_job.h), which callers reach
// through Updates().
//
// Threads. The list of games is changed only on the UI thread: ScanGames, MergeFavorites, GetGames, GetGame
// and ReleaseTextures are UI-thread calls, and so are the references and pointers they hand out. Worker
// threads read through the locked copies (GetGamesCopy, FindGameCopy, IsGameInstalled, GetGameCount) and
// never rescan themselves: they call RequestRescan, and the frame rescans on the UI thread. The update
// check, the update job, the uninstall, the play-time syncs and the cloud-save restore before a start run
// on workers of this object; Shutdown drops a start that waits for its restore (as a sign-out does), ends
// the watcher, then ends and joins them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config_manager.h"
#include "games/game_launch.h"
#include "games/game_update_job.h"
#include "games/manifest.h"
#include "games/play_time_book.h"
#include "games/running_game_watcher.h"
#include "online/account_service.h"
#include "online/worker_group.h"

class CloudSaveService;
class ImageCache;
class LibraryManager;
class NetworkClient;

// What keeps a copy of a game in use (GameManager::CopyInUse): its files are not removed under it.
enum class CopyUse
{
    None,
    Updating,  // the copy is being updated
    Starting,  // its cloud save is being brought in before its program runs
    Running,   // the game runs (or reports itself running over the pipe)
};

// One installation for the download queue.
struct InstallRequest
{
    int appid = 0;
    std::string name;
    std::string downloadUrl;      // "<scheme>://<address>:<port>/api/games/<appid>/download"
    std::string manifestUrl;      // "/api/games/<appid>/manifest", for the REST client's own address
    std::string targetFolder;     // library folder; empty: the default library folder
    bool desktopShortcut = false;
    bool startMenuShortcut = false;
    int isDlc = 0;                // the base game's appid for downloadable content, else 0
};

// Takes an installation into the download queue (DownloadManager::AddTask).
using InstallQueueFunction = std::function<void(const InstallRequest&)>;

// The account's favourites, as far as the library takes them over.
struct FavoritesLink
{
    std::function<bool(int appid)> isFavorite;
    std::function<void(int appid)> removeFavorite;
};

// The sum of the sizes of all regular files below `path` (symlinks not followed); an error ends the walk
// with the sum so far.
std::uint64_t GetFolderSize(const std::string& path);

class GameManager
{
public:
    GameManager(ConfigManager* config, NetworkClient* network);
    // Ends the workers, then deletes the icon textures that are still set.
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // ---- Wiring (AppCore::Init)

    void SetLibraryManager(LibraryManager* libraries);
    // Stored for the screens' sake; nothing here reads it.
    void SetImageCache(ImageCache* cache);
    // The download queue's entry; InstallGame logs "DownloadManager not set" without one.
    void SetInstallQueue(InstallQueueFunction queue);
    void SetFavorites(FavoritesLink favorites);
    // Stored only: workers raise the library-changed flag instead of calling it (when it is set).
    void SetOnLibraryChanged(std::function<void()> callback);
    // How icon textures are deleted (glDeleteTextures unless a test gives another).
    void SetTextureDeleter(std::function<void(std::uint32_t)> deleter);

    // Drops a start that waits for its cloud save (its program never runs), ends the update check, the
    // update job and the restore (their transfers end when the REST client is cancelled first) and joins
    // them. No worker or game starts afterwards. AppCore::Shutdown, before services go away.
    void Shutdown();

    // ---- Library (UI thread unless stated)

    // Rebuilds the list from the manifests of every library folder (in folder order, each folder's
    // manifests in sorted name order), then applies the per-game settings.
    void ScanGames();
    // Takes favourites the account keeps for installed games into their settings and out of the account.
    void MergeFavorites();
    void SaveGameConfigs();
    // Any thread.
    std::vector<GameInfo> GetGamesCopy() const;
    std::vector<GameInfo>& GetGames() { return m_games; }
    // The index must be valid.
    GameInfo& GetGame(int index) { return m_games[static_cast<size_t>(index)]; }
    // Any thread.
    size_t GetGameCount() const;
    // The first record with this appid (searched under the lock), or null.
    GameInfo* FindGame(int appid);
    // Any thread: a copy of the first record with this appid.
    std::optional<GameInfo> FindGameCopy(int appid) const;
    // Any thread.
    bool IsGameInstalled(int appid) const;
    // Any thread. The game's folder from the first library folder holding "appmanifest_<appid>.acf" (read
    // afresh each time); empty when none does or its paths fail the checks.
    std::string GetInstallPathForAppid(int appid) const;
    // Any thread. The same from the manifest in `libraryFolder` only: the folder of the game's copy there
    // (a record's libraryFolder). An empty `libraryFolder` is GetInstallPathForAppid.
    std::string GetInstallPathIn(const std::string& libraryFolder, int appid) const;
    // The game folder "<libraryFolder>/common/<apppath>" that the manifest file at `manifestPath` (the copy's
    // in `libraryFolder`, or its real path) names; empty when it cannot be read or its paths fail the checks.
    static std::string GameFolderFromManifest(const std::string& libraryFolder, const std::string& manifestPath);
    // The library manager's live list (UI thread), or an empty list without one.
    const std::vector<LibraryFolder>& GetLibraryFolders() const;
    std::string GetDefaultLibraryPath() const;
    std::string GetCacheDir() const;
    // Hands the installation to the download queue with the package and manifest addresses.
    void InstallGame(int appid, const std::string& name, const std::string& targetFolder, bool desktopShortcut,
                     bool startMenuShortcut, int isDlc);
    // Deletes every icon texture and marks the icons as not tried (AppCore::Shutdown, with the context).
    void ReleaseTextures();

    // Reads one manifest file ("contextdlc" included); appid 0 when it cannot be read.
    static GameInfo ReadManifestFile(const std::string& path);
    // Reads manifest text from the back end ("contextdlc" ignored).
    static GameInfo ParseManifest(const std::string& text);

    // ---- Flags the frame polls (any thread)

    bool IsRescanRequested() const { return m_rescanRequested.load(); }
    void ClearRescanRequested() { m_rescanRequested.store(false); }
    // Asks the frame to rescan and merge favourites on the UI thread (what workers do after a change).
    void RequestRescan() { m_rescanRequested.store(true); }
    bool IsLibraryChanged() const { return m_libraryChanged.load(); }
    void ClearLibraryChanged() { m_libraryChanged.store(false); }
    void MarkLibraryChanged() { m_libraryChanged.store(true); }
    int GetSelectedAppid() const { return m_selectedAppid.load(); }
    void SetSelectedAppid(int appid) { m_selectedAppid.store(appid); }
    void ClearSelectedAppid() { m_selectedAppid.store(-1); }

    // ---- Launch and running games (game_launch.cpp, running_games.cpp)
    //
    // The launcher starts one game at a time itself and watches it on a thread of this object until it
    // ends; games that load the game API library also report themselves over the pipe, whether the
    // launcher started them or not.

    // The cloud saves that are brought in before a start and sent after the end; null: none.
    void SetCloudSaveService(CloudSaveService* cloudSaves) { m_cloudSaves = cloudSaves; }
    // The program that asks for administrator rights for a game set to run as administrator ("pkexec"
    // unless a test gives another): started as `elevator /usr/bin/env --chdir=<folder> <program> <args>`.
    void SetElevator(std::string elevator) { m_elevator = std::move(elevator); }
    // The steady clock, in milliseconds, that times a launched game's play (tests give one they move).
    // Set before a launch.
    void SetPlayClock(std::function<std::int64_t()> clock) { m_runningGame.SetPlayClock(std::move(clock)); }
    // UI thread. Starts the copy of a game at `index` of the list, in its own library folder: its cloud
    // save is brought into that copy's folder first, then the program runs from its folder with the
    // manifest's and the user's arguments. Only a copy no other user can change starts: its manifest, its
    // folder with every folder above it and its program must belong to this user or root, closed to the
    // writes of others; the program is started by the real paths found so.
    // With a cloud-save service the restore waits on the back end and the disk, so it runs on a worker and
    // the start goes on in the frame once it has ended, whatever it did (FinishRestoredStart). Meanwhile
    // the copy is starting (IsStartingCopy): a further start of the same game does nothing more, and one
    // of another game is refused as while a launched game runs.
    // True when the program was started, or its start is under way (a refusal after the restore is kept
    // and told as any other). False for a bad index, a program that is missing or not a file inside the
    // copy's folder, a copy another user could change (Untrusted), a launched game that still runs or
    // another being started, a declined elevation or a start that failed: each logged, and (but for the
    // bad index) kept as the refused launch until the next start of a game or DismissRefusedLaunch. (The
    // scan still lists a copy another user could change: its page tells why it does not start.)
    bool LaunchGame(int index);
    // UI thread, once a frame. When the restore of the starting copy has ended, the copy starts as
    // LaunchGame would have started it, or is refused (logged and kept as the refused launch); what became
    // of it, once. A start whose user has signed out meanwhile is dropped at once, restore or not (what
    // became of it: `dropped`). Nothing while the restore runs or no start waits.
    std::optional<FinishedStart> FinishRestoredStart();
    // UI thread. A copy of the game, or the copy in `libraryFolder`, is starting: its cloud save is being
    // restored before its program runs.
    bool IsGameStarting(int appid) const;
    bool IsStartingCopy(int appid, const std::string& libraryFolder) const;
    // UI thread. The user has confirmed a sign-out: the start that waits for its cloud save, if any, is
    // dropped now, before the hand-over's wait (logged; FinishRestoredStart tells it once, as `dropped`).
    void DropStartForSignOut();
    // How many times the user has signed out (the account's count, AccountService::GetSignOutCount). A
    // start waiting for its cloud save belongs to the user who asked for it: once the count has moved,
    // FinishRestoredStart drops it (its transfer ends and its program never runs). Set before a launch.
    void SetSignOutCount(std::function<std::uint64_t()> count) { m_signOutCount = std::move(count); }
    // UI thread. The last refused start, if any (what the game's page tells the user).
    const std::optional<RefusedLaunch>& GetRefusedLaunch() const { return m_refusedLaunch; }
    void DismissRefusedLaunch() { m_refusedLaunch.reset(); }
    // UI thread. The last start whose cloud save a refused cache folder kept from being restored, until
    // the next start of a game or DismissRefusedRestore.
    const std::optional<RefusedRestore>& GetRefusedRestore() const { return m_refusedRestore; }
    void DismissRefusedRestore() { m_refusedRestore.reset(); }
    // The pipe server's report: a game said "init" (true), or "shutdown" or went away (false). Any thread.
    void SetGameRunning(int appid, bool running);
    // The launched game with this appid runs, or the pipe reports it running. Any thread.
    bool IsGameRunning(int appid) const;
    // A launched game runs or any game is reported over the pipe. Any thread.
    bool IsAnyGameRunning() const;
    // The launched game's title first, then the installed games reported over the pipe in ascending appid
    // order. Any thread.
    std::vector<std::string> GetRunningGameTitles() const;
    // UI thread. Ends the launched game with this appid (its watcher then books the seconds), or else the
    // process of this user that runs the reported game's program. Nothing for a game that does not run.
    void StopGame(int appid);

    // ---- Copies in use (running_games.cpp)
    //
    // A copy that is being updated, started (its cloud save on its way) or run keeps its files: it is not
    // uninstalled, and its library folder not removed, until that has ended. A game that reports itself
    // over the pipe does not say which copy runs, so every copy of it counts as running.

    // UI thread. What keeps the copy of `appid` in `libraryFolder` in use now.
    CopyUse CopyInUse(int appid, const std::string& libraryFolder) const;
    // UI thread. What keeps a copy in `libraryFolder` (or in a folder below it) in use now.
    CopyUse LibraryInUse(const std::string& libraryFolder) const;
    // UI thread. Takes `libraryFolder` as being removed until EndLibraryRemoval: no update and no start of a
    // copy in it begins meanwhile. False (nothing taken, a Warn) while a copy in it is in use.
    bool BeginLibraryRemoval(const std::string& libraryFolder);
    // The removal of the folder (given as to BeginLibraryRemoval) has ended, done or not.
    void EndLibraryRemoval(const std::string& libraryFolder);

    // ---- Play time (the play-time book, play_time_book.h; any thread)

    // Seconds played, 0 for an appid never played.
    std::uint64_t GetPlayTime(int appid) const { return m_playTimeBook.GetPlayTime(appid); }
    // Copies of the maps.
    std::map<int, std::uint64_t> GetPlayTimeMap() const { return m_playTimeBook.GetPlayTimeMap(); }
    std::map<int, std::uint64_t> GetLastPlayedMap() const { return m_playTimeBook.GetLastPlayedMap(); }
    void SetLastPlayed(int appid, std::uint64_t time) { m_playTimeBook.SetLastPlayed(appid, time); }
    // The seconds the back end is taken to hold: the base of the upload's deltas.
    void SetSyncedStats(const std::map<int, std::uint64_t>& stats) { m_playTimeBook.SetSyncedStats(stats); }
    // Reads the statistics file into the maps (AppCore::Init) and takes its play times as acknowledged.
    // When the file exists but cannot be read, no later write replaces it.
    void LoadStats() { m_playTimeBook.LoadStats(); }
    // Writes both maps to the statistics file (one writer at a time; the file is replaced atomically), once
    // LoadStats has run.
    void SaveStats() { m_playTimeBook.SaveStats(); }
    // Start a fetch or an upload on a worker unless one runs (then the request is dropped).
    void FetchUserStatsAsync() { m_playTimeBook.FetchUserStatsAsync(); }
    void UploadUserStatsAsync() { m_playTimeBook.UploadUserStatsAsync(); }
    // The same work on the calling thread.
    void FetchUserStats() { m_playTimeBook.FetchUserStats(); }
    void UploadUserStats() { m_playTimeBook.UploadUserStats(); }
    // Posts one game's seconds to "/api/games/stats" on a client of its own (nothing calls it).
    bool PostGameStats(int appid, std::uint64_t seconds) { return m_playTimeBook.PostGameStats(appid, seconds); }
    bool IsStatsSyncing() const { return m_playTimeBook.IsStatsSyncing(); }
    bool IsStatsSynced() const { return m_playTimeBook.IsStatsSynced(); }
    std::string GetStatsError() const { return m_playTimeBook.GetStatsError(); }

private:
    // The after-exit work of the launched game, on its watcher's thread: the cloud save goes up from the
    // launched copy's folder when the game ended, the seconds are booked, and an upload starts when it
    // ended (not at shut-down).
    void FinishLaunchedGame(int appid, const std::string& libraryFolder, std::int64_t seconds, bool ended);
    // Logs why `game` does not start and keeps it as the refused launch (with the refused folder or file of
    // an Untrusted one); false.
    bool RefuseLaunch(const GameInfo& game, LaunchRefusal reason, const std::string& detail,
                      std::optional<platform::FolderProblem> folder = std::nullopt);
    // The start of a checked copy after its restore: the program (by its real path, in its real working
    // folder) starts and is watched, and the start is booked; false when refused.
    bool StartCheckedCopy(const GameInfo& game, const std::string& program, const std::string& workingFolder);
    // Drops the start that waits for its cloud save, if any (logged with `why`): its transfer is cancelled,
    // and its program never runs. Its copy stays in use (IsRestoringCopy) until its worker has ended, for
    // the restore stops writing only at its next file. The appid of the dropped start, 0 when none waited.
    int DropStartingGame(const char* why);
    // UI thread. The copy's cloud save may still be written into its folder: its start waits for it, or a
    // dropped start's worker has not ended yet.
    bool IsRestoringCopy(int appid, const std::string& libraryFolder) const;
    // Any thread: the launched game runs from the copy in `libraryFolder`, or a game reported over the pipe
    // has that appid.
    bool IsRunningCopy(int appid, const std::string& libraryFolder) const;

    // A start that waits for its copy's cloud save: the copy, the real paths it starts by, and what the
    // restore's worker hands back (its end, and a cache folder that kept the save from being restored,
    // written before the end is raised).
    struct StartingGame
    {
        struct Restore
        {
            std::atomic<bool> done{false};
            std::optional<platform::FolderProblem> refusedFolder;
        };
        GameInfo game;
        std::string program;
        std::string workingFolder;
        std::shared_ptr<Restore> restore;  // (shared with the worker)
        // The restore's own client (cancelled when the start is dropped), and the sign-out count when the
        // start was asked for.
        std::shared_ptr<NetworkClient> network;
        std::uint64_t signOuts = 0;
    };

    // ---- Launched game
    CloudSaveService* m_cloudSaves = nullptr;
    std::optional<StartingGame> m_starting;  // (UI thread; its restore runs on m_workers)
    // The last start's restore: one that was dropped may still be ending, and the next waits for it (two
    // restores of a save never write at once).
    std::shared_ptr<StartingGame::Restore> m_lastRestore;  // (UI thread)
    // The copies of dropped starts whose workers have not ended yet, and a drop made outside the frame's
    // own look (DropStartForSignOut) that FinishRestoredStart has not told yet.
    struct DroppedRestore
    {
        int appid = 0;
        std::string libraryFolder;
        std::shared_ptr<StartingGame::Restore> restore;
    };
    std::vector<DroppedRestore> m_droppedRestores;  // (UI thread)
    std::optional<FinishedStart> m_untoldDrop;  // (UI thread)
    std::function<std::uint64_t()> m_signOutCount;
    std::optional<RefusedLaunch> m_refusedLaunch;  // (UI thread)
    std::optional<RefusedRestore> m_refusedRestore;  // (UI thread)
    std::string m_elevator = "/usr/bin/pkexec";
    RunningGameWatcher m_runningGame;

    // ---- Play time (its fetches and uploads run on m_workers)
    PlayTimeBook m_playTimeBook;

public:
    // ---- Uninstall (game_uninstall.cpp)

    // UI thread. Removes an installed game: its favourite mark goes back to the account, its shortcuts and
    // installed-version record go at once, its manifest and folders on a worker (only folders inside the
    // library's "common" folder that no other manifest there uses). While a copy of the game in another
    // library folder remains, the favourite, shortcuts and record stay with it. Nothing happens while one
    // runs, and a copy that is being updated, started or run is refused (logged): the update would write
    // its files back into the folder being removed, and so would the start's cloud save; a game that runs
    // uses its files, and its save goes up from its folder at its end. True when the uninstall has started.
    // `libraryFolder` names the copy to remove (the record's libraryFolder); empty, the first library
    // folder holding the game.
    bool DeleteGameAsync(int appid, const std::string& libraryFolder = {});
    // Any thread.
    bool IsDeleting() const { return m_deleting.load(); }
    // Any thread: 0, 10, 40, 90 or 100.
    int GetDeleteProgress() const { return m_deleteProgress.load(); }
    // Where a favourite mark goes when its game is uninstalled (the account's favourites).
    void SetFavoriteKeeper(std::function<void(int appid)> addFavorite) { m_addFavorite = std::move(addFavorite); }
    // The title as a file name: SanitizeFileName.
    static std::string MakeSafeFileName(const std::string& title);

private:
    // The uninstall's file work, on its worker.
    void DeleteGameFiles(const std::string& gameFolderPath, const std::string& manifestPath,
                         const std::string& contextpath);
    // Any thread: the running uninstall removes the copy of the game in `libraryFolder` (what the update
    // job asks before it starts).
    bool IsRemovingCopy(int appid, const std::string& libraryFolder) const;
    std::atomic<bool> m_deleting{false};
    std::atomic<int> m_deleteProgress{0};
    mutable std::mutex m_removedCopyMutex;
    std::pair<int, std::string> m_removedCopy;  // the running uninstall's appid and library folder
    std::function<void(int)> m_addFavorite;

public:
    // ---- Game updates (game_update_job.h)

    // The update job with its offers and installed-version records, which the screens and the download
    // queue call directly. Any thread.
    GameUpdateJob& Updates() { return m_updateJob; }

private:
    // Scans one library folder into m_games (m_gamesMutex held); the number of games added.
    int ScanLibraryFolder(const std::string& folder);
    // Raises the library-changed flag when a library-changed callback is set (the update job's failures).
    void ReportLibraryChange();
    // Where the update job puts an update of the copy in `libraryFolder`: the listed copy's folder name and
    // its folder from the manifest there.
    GameUpdateJob::Target LocateForUpdate(int appid, const std::string& libraryFolder) const;
    // The library folders of the listed copies of a game, in list order (any thread).
    std::vector<std::string> CopyFolders(int appid) const;
    // The update job has put a new version of the game in place: rescan on the UI thread.
    void AfterGameUpdated();

    // ---- Updates
    GameUpdateJob m_updateJob;  // (runs on m_workers)
    std::function<void()> m_onLibraryChanged;
    std::atomic<bool> m_hasLibraryChangedCallback{false};

    ConfigManager* m_config;
    std::vector<GameInfo> m_games;
    mutable std::mutex m_gamesMutex;
    // Games reported running over the pipe (an entry exists only while its game runs).
    mutable std::mutex m_runningMutex;
    std::map<int, bool> m_externalRunning;
    std::atomic<bool> m_rescanRequested{false};
    std::atomic<bool> m_rescanAfterUpdate{false};   // the next scan is the one an update asked for
    NetworkClient* m_network;
    std::atomic<bool> m_libraryChanged{false};
    std::atomic<int> m_selectedAppid{-1};
    LibraryManager* m_libraryManager = nullptr;
    ImageCache* m_imageCache = nullptr;
    InstallQueueFunction m_installQueue;
    FavoritesLink m_favorites;
    std::function<void(std::uint32_t)> m_deleteTexture;

    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
