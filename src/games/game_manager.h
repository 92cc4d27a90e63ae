// The installed-game library: the list of installed games rebuilt from the manifest files of every library
// folder, their per-game settings, the favourites taken over from the account, the hand-over of new
// installations to the download queue, and game updates (game_updates.cpp).
//
// Threads. The list of games is changed only on the UI thread: ScanGames, MergeFavorites, GetGames, GetGame
// and ReleaseTextures are UI-thread calls, and so are the references and pointers they hand out. Worker
// threads read through the locked copies (GetGamesCopy, FindGameCopy, IsGameInstalled, GetGameCount) and
// never rescan themselves: they call RequestRescan, and the frame rescans on the UI thread. The update
// check and the update job run on workers of this object; Shutdown ends and joins them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/config_manager.h"
#include "games/manifest.h"
#include "online/account_service.h"
#include "online/worker_group.h"

class ImageCache;
class LibraryManager;
class NetworkClient;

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
    // The folder that holds the update job's "KZLUpdate_<appid>" folders (the private temporary folder
    // unless a test gives another).
    void SetUpdateTempFolder(std::string folder);

    // Ends the update check and the update job (their transfers end when the REST client is cancelled
    // first) and joins them. No worker starts afterwards. AppCore::Shutdown, before services go away.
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

    // ---- Running games (running_games.cpp; any thread)
    //
    // Games report themselves over the game API's pipe, whether the launcher started them or not. (Games
    // the launcher starts itself are tracked here too once launching joins; until then none runs.)

    // The pipe server's report: a game said "init" (true), or "shutdown" or went away (false).
    void SetGameRunning(int appid, bool running);
    // The game with this appid runs (reported over the pipe).
    bool IsGameRunning(int appid) const;
    // Any game runs.
    bool IsAnyGameRunning() const;
    // Titles of the running games that are installed, in ascending appid order.
    std::vector<std::string> GetRunningGameTitles() const;

    // ---- Uninstall (game_uninstall.cpp)

    // UI thread. Removes an installed game: its favourite mark goes back to the account, its shortcuts and
    // installed-version record go at once, its manifest and folders on a worker (only folders inside the
    // library's "common" folder that no other manifest there uses). Nothing happens while one runs.
    void DeleteGameAsync(int appid);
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
    std::atomic<bool> m_deleting{false};
    std::atomic<int> m_deleteProgress{0};
    std::function<void(int)> m_addFavorite;

public:
    // ---- Game updates (game_updates.cpp; any thread)

    // Checks these games for updates on a worker and replaces the offers with the result.
    void CheckForUpdatesAsync(std::vector<ProfileLibraryGame> games);
    // Asks the back end; true (with its version) when that differs from the recorded one.
    bool CheckForUpdate(int appid, std::string& serverVersion);
    bool HasUpdate(int appid) const;
    // The offered version, empty when none.
    std::string GetAvailableUpdateVersion(int appid) const;
    void ClearAvailableUpdate(int appid);
    // "<data folder>/game_versions/<appid>.tsv".
    std::string GetVersionFilePath(int appid) const;
    // Writes the installed-version record (nothing for an empty version); false when it cannot be written.
    bool SaveVersion(int appid, const std::string& version);
    // The recorded version: the record's first line, "0.0.0" when there is no record.
    std::string ReadInstalledVersion(int appid) const;
    // Starts the update job unless one runs (silently).
    void RequestUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    // Starts the update job unless one runs (logged).
    void StartUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    bool IsUpdateInProgress() const { return m_updateInProgress.load(); }
    bool IsUpdating() const { return IsUpdateInProgress(); }
    float GetUpdateProgress() const { return m_updateProgress.load(); }
    std::string GetUpdateError() const;
    // Unpacks an update package over `targetFolder` (existing files replaced, others kept). False when
    // the archive is missing, empty or corrupt, or holds an entry that would land outside the folder.
    bool UnzipArchive(const std::string& zipPath, const std::string& targetFolder);

private:
    // Scans one library folder into m_games (m_gamesMutex held); the number of games added.
    int ScanLibraryFolder(const std::string& folder);
    // The update job, on its worker.
    void PerformUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    void SetUpdateError(const std::string& text);
    // Raises the library-changed flag when a library-changed callback is set.
    void ReportLibraryChange();
    std::string UpdateTempRoot() const;

    // ---- Updates
    std::map<int, std::string> m_availableUpdates;
    mutable std::mutex m_updateMutex;
    std::atomic<bool> m_updateInProgress{false};
    std::atomic<float> m_updateProgress{0.0f};
    mutable std::mutex m_updateErrorMutex;
    std::string m_updateError;
    std::function<void()> m_onLibraryChanged;
    std::atomic<bool> m_hasLibraryChangedCallback{false};

    ConfigManager* m_config;
    std::vector<GameInfo> m_games;
    mutable std::mutex m_gamesMutex;
    // Games reported running over the pipe (an entry exists only while its game runs).
    mutable std::mutex m_runningMutex;
    std::map<int, bool> m_externalRunning;
    std::atomic<bool> m_rescanRequested{false};
    NetworkClient* m_network;
    std::atomic<bool> m_libraryChanged{false};
    std::atomic<int> m_selectedAppid{-1};
    LibraryManager* m_libraryManager = nullptr;
    ImageCache* m_imageCache = nullptr;
    InstallQueueFunction m_installQueue;
    FavoritesLink m_favorites;
    std::function<void(std::uint32_t)> m_deleteTexture;
    std::string m_updateTempFolder;

    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
