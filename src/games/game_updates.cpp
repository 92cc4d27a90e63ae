// Game updates: installed-version records, the background check against the back end and the offers it
// leaves. The update job itself is in game_update_job.cpp.
//
// Index
// [SECTION] Installed-version records
// [SECTION] Checking for updates

#include "games/game_update_job.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "platform/atomic_file.h"
#include "platform/zip.h"

namespace {

// The version of a game without a record.
constexpr const char* kNoRecordedVersion = "0.0.0";

std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Installed-version records
//-----------------------------------------------------------------------------------------------------------

bool GameUpdateJob::WriteVersionRecord(const std::string& path, const std::string& version)
{
    std::error_code ec;
    platform::CreateFolders(std::filesystem::path(path).parent_path(), ec);
    return platform::WriteFileAtomically(path, std::string_view(version)).ok;
}

std::string GameUpdateJob::GetVersionFilePath(int appid) const
{
    const std::string root = m_config ? m_config->GetRootDir() : std::string();
    return root + "/game_versions/" + std::to_string(appid) + ".tsv";
}

std::string GameUpdateJob::ReadInstalledVersion(int appid) const
{
    const platform::FileReadResult record = platform::ReadWholeFile(GetVersionFilePath(appid), kVersionRecordLimit);
    return record.ok ? FirstLine(record.bytes) : std::string(kNoRecordedVersion);
}

bool GameUpdateJob::SaveVersion(int appid, const std::string& version)
{
    if (version.empty())
    {
        LogMessage(LogLevel::Error, "Attempt to save empty version for appid=%d", appid);
        return false;
    }
    if (!WriteVersionRecord(GetVersionFilePath(appid), version))
    {
        LogMessage(LogLevel::Error, "Cannot save version file for game %d", appid);
        return false;
    }
    LogMessage(LogLevel::Info, "Saved version %s for game %d", version.c_str(), appid);
    return true;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Checking for updates
//-----------------------------------------------------------------------------------------------------------

void GameUpdateJob::CheckForUpdatesAsync(std::vector<ProfileLibraryGame> games)
{
    m_workers.Start([this, games = std::move(games)] {
        std::map<int, std::string> offers;
        for (const ProfileLibraryGame& game : games)
        {
            if (m_workers.IsStopping())
                return;
            std::string version;
            if (CheckForUpdate(game.appid, version))
                offers[game.appid] = version;
        }
        std::lock_guard lock(m_offersMutex);
        m_availableUpdates = std::move(offers);
    });
}

bool GameUpdateJob::CheckForUpdate(int appid, std::string& serverVersion)
{
    if (!m_network || !m_config)
        return false;
    const std::string url = HostBaseUrl(m_config->GetHostConfig()) + "/api/games/" + std::to_string(appid) + "/update/info";
    LogMessage(LogLevel::Info, "Checking update for appid=%d", appid);
    const std::string reply = m_network->Get(url, "");
    if (reply.empty())
        return false;
    const nlohmann::json info = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (!info.is_object())
        return false;
    const auto version = info.find("version");
    if (version == info.end() || !version->is_string())
        return false;

    serverVersion = version->get<std::string>();
    const std::string localVersion = ReadInstalledVersion(appid);
    LogMessage(LogLevel::Info, "Local version: %s, server version: %s", localVersion.c_str(), serverVersion.c_str());
    return localVersion != serverVersion;
}

bool GameUpdateJob::HasUpdate(int appid) const
{
    std::lock_guard lock(m_offersMutex);
    return m_availableUpdates.count(appid) != 0;
}

std::string GameUpdateJob::GetAvailableUpdateVersion(int appid) const
{
    std::lock_guard lock(m_offersMutex);
    const auto offer = m_availableUpdates.find(appid);
    return offer == m_availableUpdates.end() ? std::string() : offer->second;
}

void GameUpdateJob::ClearAvailableUpdate(int appid)
{
    std::lock_guard lock(m_offersMutex);
    m_availableUpdates.erase(appid);
}
