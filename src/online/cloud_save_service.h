// Cloud saves: each game's save files kept on the back end.
//
// For every game the back end names its save files and save folders with sync rules, relative to the
// game's folder. Before a game starts, the stored archive is downloaded and unpacked over the game's
// folder; after the game has ended, what the rules name is packed and uploaded. Both need the login token.
//
// What the rules and the archives may touch: nothing outside the game's folder. A rule that is absolute,
// climbs out with "..", or passes through a symlink is skipped with a warning, and packing follows no
// symlink; archive entries that would land outside are skipped (the unpacking then reports failure),
// and link entries, which archivers store in ordinary archives, are skipped with a warning.
// A save file that cannot be read is left out of the archive instead of being stored empty, so the next
// download cannot blank it. Unpacked files replace the old ones atomically, and every file a download
// actually changes is first kept in "<cache>/cloudsave_backup/<appid>" (one generation: the folder is
// replaced by the next download that changes something), so a stale cloud copy cannot silently destroy
// newer local play.
//
// The service also keeps a cache of the statistics file's play times and last-played times, with
// operations that would synchronise it with the back end; the launcher's play time is the game library's,
// and nothing calls them.
//
// Threads: the cloud-save operations run on their caller's thread (a worker of the game library before a
// launch, the game's watcher after it) and take no lock; the callers never run both for one game at once,
// nor two restores at once. The statistics cache is guarded by its own mutex; its pushes and pulls run on
// workers that Stop joins.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online/network_client.h"
#include "online/worker_group.h"
#include "platform/paths.h"

class ConfigManager;

struct SyncRule
{
    std::string type;  // "file" or "folder"; any other value is kept and packs nothing
    std::string path;  // relative to the game's folder, "\" or "/" separated
};

// Limits of the save download before a launch, which the player waits on.
inline constexpr StallLimits kSaveDownloadStall{10, 1024, 15};

class CloudSaveService
{
public:
    // Reads the statistics cache from the user's "data.cst" (the user's data folder must be set).
    CloudSaveService(NetworkClient* network, ConfigManager* config, std::string defaultLibraryPath);
    ~CloudSaveService();
    CloudSaveService(const CloudSaveService&) = delete;
    CloudSaveService& operator=(const CloudSaveService&) = delete;

    // Ends the statistics workers and joins them (AppCore::Shutdown).
    void Stop();
    // The client the service fetches with (null: none).
    const NetworkClient* GetNetwork() const { return m_network; }

    // Test seams: the folder of the temporary archive (the private temporary folder unless set), and the
    // download's stall limits.
    void SetTempFolder(std::string folder) { m_tempFolder = std::move(folder); }
    void SetStallLimits(StallLimits limits) { m_stall = limits; }
    // Called on the restoring thread for each file of a save once it is unpacked, before the next entry is
    // read (a test holds a restore there).
    void SetUnpackedFileHook(std::function<void(const std::filesystem::path&)> hook) { m_unpackedFileHook = std::move(hook); }

    // ---- Cloud saves (caller's thread)

    // The game's rules from the back end into `rules`; false when there is no token or reply, or the
    // reply is not an array of objects with text values. `network` as for DownloadAndExtractSave.
    bool FetchSyncRules(int appid, std::vector<SyncRule>& rules, const NetworkClient* network = nullptr);
    // Before a launch: rules, download, unpacking over `installFolder`. True only when everything unpacked.
    // When a folder of the launcher's cache it needs (staging, backup, the cache itself) is refused, the
    // restore is not made and `refusedFolder`, when given, says which and why: the player is waiting on it.
    // `network`, when given, fetches in place of the service's client: a copy its caller cancels on its own
    // (NetworkClient::WithOwnCancel) when the start is dropped. Once it is cancelled, its transfer ends,
    // nothing more is fetched or written, and the result is false.
    bool DownloadAndExtractSave(int appid, const std::string& installFolder,
                                std::optional<platform::FolderProblem>* refusedFolder = nullptr,
                                const NetworkClient* network = nullptr);
    // Unpacks `zipPath` over `targetFolder` as described above, keeping replaced files in the backup
    // folder of `appid`. True when every entry was written and there was at least one file, and for an
    // archive that holds nothing but its end record (an empty save: nothing to restore). Any other archive
    // that yields no file (links, refused names, an end record that counts no entries before data) is
    // false; neither changes anything. A refused cache folder goes to `refusedFolder` as above.
    // `stopped`, when given, is asked as each entry is unpacked and before each file is put in place: once
    // it says yes (the start the save was for was dropped) no further file is written, the unpacked ones
    // that were not placed yet go, and the result is false. Files placed before stay, with their backups.
    bool ExtractZip(const std::string& zipPath, const std::string& targetFolder, int appid = 0,
                    std::optional<platform::FolderProblem>* refusedFolder = nullptr,
                    const std::function<bool()>& stopped = {});
    // Writes the archive of what the rules name below `installFolder`; false when it cannot be written.
    bool PackSaveFiles(const std::vector<SyncRule>& rules, const std::string& installFolder, const std::string& zipPath);
    // After play: rules, packing, upload. True when the back end answered {"status":"ok"}.
    bool UploadCloudSave(int appid, const std::string& installFolder);
    // "<cache>/cloudsave_backup/<appid>".
    std::string GetBackupFolder(int appid) const;
    // The temporary archive of `appid` ("cloudsave_<appid>.zip"); empty when no temporary folder is usable.
    std::string GetTempArchivePath(int appid) const;

    // ---- Statistics cache (nothing in the launcher calls these)

    // Reads "data.cst" into the cache; false when it cannot be read (the cache is then empty).
    bool LoadStatsCache();
    // Writes the cache to "data.cst", once LoadStatsCache has read that file or found none: a file that
    // exists but could not be read is never replaced.
    void SaveStatsCache();
    // Adds seconds and sets the last-played time to now, saves, and pushes.
    void AddPlaytime(int appid, std::uint64_t seconds);
    // Replaces the cache by the back end's "stats" and "last_played", on a worker; failures are silent.
    void PullStats();
    // Posts the whole cache on a worker unless a push runs (`done` then gets false at once).
    void PushStats(std::function<void(bool)> done = {});
    // Pushes again when the last push failed.
    void RetryFailedPush();
    enum class PushState
    {
        Idle,
        Running,    // a push runs
        Succeeded,  // the last push succeeded
        Failed,     // the last push failed
    };
    PushState GetPushState() const { return m_pushState.load(); }
    std::map<int, std::uint64_t> GetPlayTimeCache() const;
    std::map<int, std::uint64_t> GetLastPlayedCache() const;

private:
    std::string Token() const;
    // Moves the unpacked files from `staging` over `target`; false when one could not be placed.
    bool PlaceFiles(const std::string& staging, const std::string& target, int appid, int& count,
                    std::optional<platform::FolderProblem>* refusedFolder, const std::function<bool()>& stopped);

    NetworkClient* m_network;
    ConfigManager* m_config;
    std::string m_defaultLibraryPath;
    std::map<int, std::uint64_t> m_playTimeCache;
    std::map<int, std::uint64_t> m_lastPlayedCache;
    bool m_statsWritable = false;  // LoadStatsCache read the file or found none (under m_cacheMutex)
    std::atomic<PushState> m_pushState{PushState::Idle};
    mutable std::mutex m_cacheMutex;
    std::string m_tempFolder;
    StallLimits m_stall = kSaveDownloadStall;
    std::function<void(const std::filesystem::path&)> m_unpackedFileHook;
    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
