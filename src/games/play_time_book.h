// The play-time book: seconds played and last-played times per game, kept in the per-user statistics
// file and in step with the back end's table (a fetch after the profile has loaded, an upload after each
// game run). The game library holds one and forwards its play-time calls to it.
//
// Threads. Every call may come from any thread; one mutex guards the three maps, the error text and the
// statistics file's writes. The fetch and the upload run on workers of the group handed to the
// constructor, whose Stop ends them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class ConfigManager;
class NetworkClient;

namespace online {
class WorkerGroup;
}

class PlayTimeBook
{
public:
    // `config` holds the statistics file and the token, `network` reaches the back end (either may be
    // null: nothing is read, written or sent then). `workers` must outlive every sync it starts.
    PlayTimeBook(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers);
    PlayTimeBook(const PlayTimeBook&) = delete;
    PlayTimeBook& operator=(const PlayTimeBook&) = delete;

    // Seconds played, 0 for an appid never played.
    std::uint64_t GetPlayTime(int appid) const;
    // Copies of the maps.
    std::map<int, std::uint64_t> GetPlayTimeMap() const;
    std::map<int, std::uint64_t> GetLastPlayedMap() const;
    void SetLastPlayed(int appid, std::uint64_t time);
    // The seconds the back end is taken to hold: the base of the upload's deltas.
    void SetSyncedStats(const std::map<int, std::uint64_t>& stats);
    // Reads the statistics file into the maps and takes its play times as acknowledged. When the file
    // exists but cannot be read, no later write replaces it.
    void LoadStats();
    // Writes both maps to the statistics file (one writer at a time; the file is replaced atomically), once
    // LoadStats has run.
    void SaveStats();
    // Adds a game run's seconds and writes the file.
    void BookPlayTime(int appid, std::uint64_t seconds);
    // Start a fetch or an upload on a worker unless one runs (then the request is dropped).
    void FetchUserStatsAsync();
    void UploadUserStatsAsync();
    // The same work on the calling thread.
    void FetchUserStats();
    void UploadUserStats();
    // Posts one game's seconds to "/api/games/stats" on a client of its own, a copy of the configured one
    // (nothing calls it).
    bool PostGameStats(int appid, std::uint64_t seconds);
    bool IsStatsSyncing() const { return m_statsSyncing.load(); }
    bool IsStatsSynced() const { return m_statsSynced.load(); }
    std::string GetStatsError() const;

private:
    // Starts `work` (a fetch or an upload) on a worker unless a sync runs.
    void StartStatsSync(void (PlayTimeBook::*work)());
    void SetStatsError(const std::string& text);

    ConfigManager* m_config;
    NetworkClient* m_network;
    online::WorkerGroup& m_workers;
    std::map<int, std::uint64_t> m_playTime;
    std::map<int, std::uint64_t> m_lastPlayed;
    std::map<int, std::uint64_t> m_syncedStats;
    std::string m_statsError;
    mutable std::mutex m_statsMutex;
    bool m_statsWritable = false;  // LoadStats read the file or found none
    std::atomic<bool> m_statsSyncing{false};
    std::atomic<bool> m_statsSynced{false};
};
