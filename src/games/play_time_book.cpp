// The play-time book: seconds played and last-played times per game, kept in the per-user statistics file
// and in step with the back end's table.
//
// The base of an upload. What the back end holds is known only from its own table: after a fetch
// `m_syncedStats` is exactly that table (not the merged local values), so seconds played offline or
// lost to a failed upload in an earlier run, which leave the local value above the back end's, go out
// with the next upload. Until the first fetch the statistics file's values count as acknowledged.
//
// [SECTION] Construction
// [SECTION] Maps and the statistics file
// [SECTION] Sync state
// [SECTION] Fetch
// [SECTION] Upload

#include "games/play_time_book.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "games/manifest.h"
#include "online/network_client.h"
#include "online/worker_group.h"

using nlohmann::json;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------------------------------------

PlayTimeBook::PlayTimeBook(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers)
    : m_config(config)
    , m_network(network)
    , m_workers(workers)
{
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Maps and the statistics file
//-----------------------------------------------------------------------------------------------------------

std::uint64_t PlayTimeBook::GetPlayTime(int appid) const
{
    std::lock_guard lock(m_statsMutex);
    const auto it = m_playTime.find(appid);
    return it == m_playTime.end() ? 0 : it->second;
}

std::map<int, std::uint64_t> PlayTimeBook::GetPlayTimeMap() const
{
    std::lock_guard lock(m_statsMutex);
    return m_playTime;
}

std::map<int, std::uint64_t> PlayTimeBook::GetLastPlayedMap() const
{
    std::lock_guard lock(m_statsMutex);
    return m_lastPlayed;
}

void PlayTimeBook::SetLastPlayed(int appid, std::uint64_t time)
{
    std::lock_guard lock(m_statsMutex);
    m_lastPlayed[appid] = time;
}

void PlayTimeBook::SetSyncedStats(const std::map<int, std::uint64_t>& stats)
{
    std::lock_guard lock(m_statsMutex);
    m_syncedStats = stats;
}

void PlayTimeBook::LoadStats()
{
    if (!m_config)
        return;
    std::lock_guard lock(m_statsMutex);
    const std::filesystem::path file = std::filesystem::path(m_config->GetUserDataPath()) / "data.cst";
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    // A file that exists but cannot be read is not replaced by what this run knows.
    m_statsWritable = m_config->LoadAllData(m_playTime, m_lastPlayed) || !existed;
    m_syncedStats = m_playTime;
}

void PlayTimeBook::SaveStats()
{
    if (!m_config)
        return;
    // (held over the write: two writers never interleave, and the newest maps are written last)
    std::lock_guard lock(m_statsMutex);
    if (m_statsWritable)
        m_config->SaveAllData(m_playTime, m_lastPlayed);
}

void PlayTimeBook::BookPlayTime(int appid, std::uint64_t seconds)
{
    {
        std::lock_guard lock(m_statsMutex);
        m_playTime[appid] += seconds;
    }
    SaveStats();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sync state
//-----------------------------------------------------------------------------------------------------------

std::string PlayTimeBook::GetStatsError() const
{
    std::lock_guard lock(m_statsMutex);
    return m_statsError;
}

void PlayTimeBook::SetStatsError(const std::string& text)
{
    std::lock_guard lock(m_statsMutex);
    m_statsError = text;
}

void PlayTimeBook::StartStatsSync(void (PlayTimeBook::*work)())
{
    bool idle = false;
    if (!m_statsSyncing.compare_exchange_strong(idle, true))
        return;
    m_statsSynced.store(false);
    SetStatsError({});
    const bool started = m_workers.Start([this, work] {
        (this->*work)();
        m_statsSyncing.store(false);
    });
    if (!started)
        m_statsSyncing.store(false);
}

void PlayTimeBook::FetchUserStatsAsync()
{
    StartStatsSync(&PlayTimeBook::FetchUserStats);
}

void PlayTimeBook::UploadUserStatsAsync()
{
    StartStatsSync(&PlayTimeBook::UploadUserStats);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Fetch
//-----------------------------------------------------------------------------------------------------------

namespace {

// Parses a reply of the back end into `parsed`; the error text when there is none or it is not JSON.
const char* ReadReply(const std::string& reply, json& parsed)
{
    if (reply.empty())
        return "No response from server";
    parsed = json::parse(reply, nullptr, false);
    return parsed.is_discarded() ? "JSON parse error" : nullptr;
}

// The back end's table: false when a key has no leading appid or a value is not a whole number of
// seconds from 0 up (a negative one would win every comparison once read as unsigned).
bool ReadServerStats(const json& stats, std::map<int, std::uint64_t>& out)
{
    for (const auto& [key, value] : stats.items())
    {
        const int appid = ParseManifestNumber(key);
        if (appid == 0 || !value.is_number_unsigned())
            return false;
        out[appid] = value.get<std::uint64_t>();
    }
    return true;
}

} // namespace

void PlayTimeBook::FetchUserStats()
{
    const std::string token = m_config ? m_config->GetToken() : std::string();
    if (token.empty() || !m_network)
    {
        SetStatsError("Not logged in");
        return;
    }
    json parsed;
    if (const char* error = ReadReply(m_network->Get("/api/user/stats", token), parsed))
    {
        SetStatsError(error);
        return;
    }
    if (!parsed.is_object() || !parsed.contains("stats") || !parsed["stats"].is_object())
    {
        SetStatsError("Invalid server response");
        return;
    }
    std::map<int, std::uint64_t> serverStats;
    if (!ReadServerStats(parsed["stats"], serverStats))
    {
        SetStatsError("JSON parse error");
        return;
    }
    {
        std::lock_guard lock(m_statsMutex);
        for (const auto& [appid, seconds] : serverStats)
        {
            std::uint64_t& local = m_playTime[appid];
            if (seconds > local)
                local = seconds;
        }
        m_syncedStats = serverStats;
        if (m_statsWritable)
            m_config->SaveAllData(m_playTime, m_lastPlayed);
        m_statsError.clear();
    }
    m_statsSynced.store(true);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Upload
//-----------------------------------------------------------------------------------------------------------

void PlayTimeBook::UploadUserStats()
{
    const std::string token = m_config ? m_config->GetToken() : std::string();
    if (token.empty() || !m_network)
    {
        SetStatsError("Not logged in");
        return;
    }
    std::map<int, std::uint64_t> delta;
    {
        std::lock_guard lock(m_statsMutex);
        for (const auto& [appid, seconds] : m_playTime)
        {
            const auto synced = m_syncedStats.find(appid);
            const std::uint64_t base = synced == m_syncedStats.end() ? 0 : synced->second;
            if (base < seconds)
                delta[appid] = seconds - base;
        }
    }
    if (delta.empty())
    {
        SetStatsError({});
        m_statsSynced.store(true);
        return;
    }
    json stats = json::object();
    for (const auto& [appid, seconds] : delta)
        stats[std::to_string(appid)] = seconds;
    json parsed;
    if (const char* error = ReadReply(m_network->PostJson("/api/user/stats", json{{"stats", stats}}.dump(), token), parsed))
    {
        SetStatsError(error);
        return;
    }
    const bool ok = parsed.is_object() && parsed.contains("status") && parsed["status"].is_string() &&
                    parsed["status"].get<std::string>() == "ok";
    if (ok)
    {
        {
            std::lock_guard lock(m_statsMutex);
            for (const auto& [appid, seconds] : delta)
                m_syncedStats[appid] += seconds;
            m_statsError.clear();
        }
        m_statsSynced.store(true);
        return;
    }
    if (parsed.is_object() && parsed.contains("error"))
        SetStatsError(parsed["error"].is_string() ? parsed["error"].get<std::string>() : "JSON parse error");
    else
        SetStatsError("Unknown error");
}

bool PlayTimeBook::PostGameStats(int appid, std::uint64_t seconds)
{
    if (!m_network)
        return false;
    // (a copy of the configured client: same scheme, trusted authorities and limits)
    const NetworkClient client(*m_network);
    const std::string token = m_config ? m_config->GetToken() : std::string();
    const std::string reply =
        client.PostJson("/api/games/stats", json{{"appid", appid}, {"seconds", seconds}}.dump(), token);
    return !reply.empty();
}
