// The update job of the game library: one game update at a time on a worker, with its progress and its
// failure text. The job downloads the package (resumed when a kept one belongs to the same version),
// unpacks it over the game's folder, writes the installed-version record and tells the library, which
// rescans on the UI thread.
//
// Threads. Every call may come from any thread. The job runs on a worker of the group handed to the
// constructor, whose Stop also ends an unpacking; one mutex guards the failure text, the flag and the
// progress are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "games/manifest.h"

class ConfigManager;
class NetworkClient;

namespace online {
class WorkerGroup;
}

// Installed-version records and package notes are small; anything larger is not one.
inline constexpr std::uint64_t kVersionRecordLimit = 64 * 1024;

// Writes an installed-version record, its folder made first; false when it cannot be written.
bool WriteVersionRecord(const std::string& path, const std::string& version);

class GameUpdateJob
{
public:
    // What the job asks of the library it updates, on the job's worker.
    struct Library
    {
        std::function<std::optional<GameInfo>(int appid)> findGame;
        // The game's folder; empty when it has none.
        std::function<std::string(int appid)> installPath;
        std::function<std::string(int appid)> versionFilePath;
        // The job failed after the download; the library may have changed.
        std::function<void()> reportChange;
        // The update is in place and its version recorded.
        std::function<void(int appid)> updated;
    };

    // `config` gives the back end's address, `network` downloads (without either a job fails at once).
    // `workers` must outlive every job it starts.
    GameUpdateJob(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers, Library library);
    GameUpdateJob(const GameUpdateJob&) = delete;
    GameUpdateJob& operator=(const GameUpdateJob&) = delete;

    // The folder that holds the job's "KZLUpdate_<appid>" folders (the private temporary folder unless a
    // test gives another).
    void SetUpdateTempFolder(std::string folder);
    // Starts the update job unless one runs (silently).
    void RequestUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    // Starts the update job unless one runs (logged).
    void StartUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    bool IsUpdateInProgress() const { return m_updateInProgress.load(); }
    float GetUpdateProgress() const { return m_updateProgress.load(); }
    std::string GetUpdateError() const;
    // Unpacks an update package over `targetFolder` (existing files replaced, others kept). False when
    // the archive is missing, empty or corrupt, holds an entry that would land outside the folder, or
    // yields no file; a link entry is skipped with a warning.
    bool UnzipArchive(const std::string& zipPath, const std::string& targetFolder);

private:
    // The update job, on its worker.
    void PerformUpdate(int appid, const std::string& downloadPath, const std::string& newVersion);
    void SetUpdateError(const std::string& text);
    std::string UpdateTempRoot() const;

    ConfigManager* m_config;
    NetworkClient* m_network;
    online::WorkerGroup& m_workers;
    Library m_library;
    std::string m_updateTempFolder;
    std::atomic<bool> m_updateInProgress{false};
    std::atomic<float> m_updateProgress{0.0f};
    mutable std::mutex m_updateErrorMutex;
    std::string m_updateError;
};
