// The game updates of the library: the installed-version records, the check against the back end and the
// offers it leaves, and the update job -- one game update at a time on a worker, with its progress and its
// failure text. The job downloads the package (resumed when a kept one belongs to the same version),
// unpacks it over the game's folder, writes the installed-version record, drops the offer and tells the
// library, which rescans on the UI thread.
//
// A job that fails leaves its game's failure (the reason, in the words of GetUpdateError) until the
// game's update is started again or the failure dismissed, so a user who was away still sees why the
// game was not updated; another game's update leaves it as it is.
//
// Threads. Every call may come from any thread. The check and the job run on workers of the group handed
// to the constructor, whose Stop also ends them (an unpacking included); one mutex guards the offers,
// another the failure text and the games' failures, the flag and the progress are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "online/account_service.h"

class ConfigManager;
class NetworkClient;

namespace online {
class WorkerGroup;
}

// Installed-version records and package notes are small; anything larger is not one.
inline constexpr std::uint64_t kVersionRecordLimit = 64 * 1024;

class GameUpdateJob
{
public:
    // Where an update goes, as the library knows it.
    struct Target
    {
        // The listed game's folder name below "common"; empty when the game is not listed (or has none).
        std::string apppath;
        // The game's folder from its manifest, read afresh; empty when it has none.
        std::string gameFolder;
    };

    // What the job asks of the library it updates and tells it, on the job's worker.
    struct Library
    {
        // Asked once the package is downloaded.
        std::function<Target(int appid)> locate;
        // The job failed after the download; the library may have changed.
        std::function<void()> reportChange;
    };

    // `config` gives the back end's address and the data folder, `network` downloads and asks (without
    // either a job fails at once and no update is offered). `workers` must outlive every job it starts.
    // `updated` is called on the job's worker once an update is in place, its version recorded and its
    // offer dropped.
    GameUpdateJob(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers, Library library,
                  std::function<void(int appid)> updated);
    GameUpdateJob(const GameUpdateJob&) = delete;
    GameUpdateJob& operator=(const GameUpdateJob&) = delete;

    // ---- Installed-version records

    // "<data folder>/game_versions/<appid>.tsv".
    std::string GetVersionFilePath(int appid) const;
    // Writes the installed-version record (nothing for an empty version); false when it cannot be written.
    bool SaveVersion(int appid, const std::string& version);
    // The recorded version: the record's first line, "0.0.0" when there is no record.
    std::string ReadInstalledVersion(int appid) const;

    // ---- Checking and offers

    // Checks these games for updates on a worker and replaces the offers with the result.
    void CheckForUpdatesAsync(std::vector<ProfileLibraryGame> games);
    // Asks the back end; true (with its version) when that differs from the recorded one.
    bool CheckForUpdate(int appid, std::string& serverVersion);
    bool HasUpdate(int appid) const;
    // The offered version, empty when none.
    std::string GetAvailableUpdateVersion(int appid) const;
    void ClearAvailableUpdate(int appid);

    // ---- The job

    // The folder that holds the job's "KZLUpdate_<appid>" folders (the private temporary folder unless a
    // test gives another).
    void SetUpdateTempFolder(std::string folder);
    // Starts the update job (and forgets the game's failure); while one runs, logs that and starts nothing.
    void StartUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    // One update at a time, for all games.
    bool IsUpdateInProgress() const { return m_updateInProgress.load(); }
    float GetUpdateProgress() const { return m_updateProgress.load(); }
    // The failure text of the running or last job, empty while it has none.
    std::string GetUpdateError() const;
    // Why the last update of `appid` failed, empty when it did not or the failure was dismissed. Set as its
    // job ends, before IsUpdateInProgress turns false.
    std::string GetUpdateFailure(int appid) const;
    void DismissUpdateFailure(int appid);
    // Unpacks an update package over `targetFolder` (existing files replaced, others kept). False when
    // the archive is missing, empty or corrupt, holds an entry that would land outside the folder, or
    // yields no file; a link entry is skipped with a warning.
    bool UnzipArchive(const std::string& zipPath, const std::string& targetFolder);

private:
    // The update job, on its worker.
    void PerformUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    void SetUpdateError(const std::string& text);
    // The job's end: a failure text it left becomes the game's failure.
    void KeepFailure(int appid);
    std::string UpdateTempRoot() const;
    // Writes an installed-version record, its folder made first; false when it cannot be written.
    static bool WriteVersionRecord(const std::string& path, const std::string& version);

    ConfigManager* m_config;
    NetworkClient* m_network;
    online::WorkerGroup& m_workers;
    Library m_library;
    std::function<void(int appid)> m_updated;

    // ---- Offers
    std::map<int, std::string> m_availableUpdates;
    mutable std::mutex m_offersMutex;

    // ---- The job
    std::string m_updateTempFolder;
    std::atomic<bool> m_updateInProgress{false};
    std::atomic<float> m_updateProgress{0.0f};
    mutable std::mutex m_updateErrorMutex;
    std::string m_updateError;                // under m_updateErrorMutex
    std::map<int, std::string> m_failures;    // GetUpdateFailure; under m_updateErrorMutex
};
