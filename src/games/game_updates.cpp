// Game updates: installed-version records, the background check against the back end and the offers it
// leaves. The update job itself is in game_update_job.cpp.
//
// Index
// [SECTION] Installed-version records
// [SECTION] Checking for updates

#include "games/game_update_job.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/game_helpers.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "platform/atomic_file.h"
#include "platform/zip.h"

namespace {

// The version of a game without a record.
constexpr const char* kNoRecordedVersion = "0.0.0";

// An installed-version record. Its first line is the version of every copy of the game that has no line
// of its own; while all copies agree it is the whole record, as it always was, and a record of that one
// line gives every copy its version. A copy whose version differs from the first line (one of two copies
// updated, or a second copy installed at a newer version) has a line "<version>\t<library folder>" below
// it, both fields with backslash escapes for a backslash, tab, line feed and carriage return. A reader
// that knows only the first line reads the version written last.
struct VersionRecord
{
    std::string version;
    std::vector<std::pair<std::string, std::string>> copies;  // library folder, version

    const std::string& VersionOf(const std::string& libraryFolder) const
    {
        for (const auto& [folder, copyVersion] : copies)
            if (IsSameFolder(folder, libraryFolder))
                return copyVersion;
        return version;
    }
};

std::string WithoutLineEnd(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string EscapeField(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        switch (c)
        {
        case '\\': escaped += "\\\\"; break;
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c; break;
        }
    return escaped;
}

std::string UnescapeField(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

VersionRecord ParseVersionRecord(const std::string& text)
{
    VersionRecord record;
    std::size_t start = text.find('\n');
    record.version = WithoutLineEnd(text.substr(0, start));
    while (start != std::string::npos)
    {
        const std::size_t end = text.find('\n', start + 1);
        const std::string line = WithoutLineEnd(text.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        start = end;
        // (a line without a tab is no copy's: written by hand, or by something else)
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            record.copies.emplace_back(UnescapeField(std::string_view(line).substr(tab + 1)),
                                       UnescapeField(std::string_view(line).substr(0, tab)));
    }
    return record;
}

std::string FormatVersionRecord(const VersionRecord& record)
{
    std::string text = record.version;
    for (const auto& [folder, version] : record.copies)
        text += "\n" + EscapeField(version) + "\t" + EscapeField(folder);
    return text;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Installed-version records
//-----------------------------------------------------------------------------------------------------------

bool GameUpdateJob::WriteVersionRecord(const std::string& path, const std::string& content)
{
    std::error_code ec;
    platform::CreateFolders(std::filesystem::path(path).parent_path(), ec);
    return platform::WriteFileAtomically(path, std::string_view(content)).ok;
}

std::string GameUpdateJob::GetVersionFilePath(int appid) const
{
    const std::string root = m_config ? m_config->GetRootDir() : std::string();
    return root + "/game_versions/" + std::to_string(appid) + ".tsv";
}

namespace {

// The record of a game; "0.0.0" for every copy when there is none or it cannot be read.
VersionRecord ReadVersionRecord(const std::string& path)
{
    const platform::FileReadResult file = platform::ReadWholeFile(path, kVersionRecordLimit);
    return file.ok ? ParseVersionRecord(file.bytes) : VersionRecord{kNoRecordedVersion, {}};
}

} // namespace

std::string GameUpdateJob::ReadInstalledVersion(int appid) const
{
    return ReadVersionRecord(GetVersionFilePath(appid)).version;
}

std::string GameUpdateJob::ReadInstalledVersion(int appid, const std::string& libraryFolder) const
{
    return ReadVersionRecord(GetVersionFilePath(appid)).VersionOf(libraryFolder);
}

bool GameUpdateJob::WriteCopyVersion(int appid, const std::string& version, const std::string& libraryFolder)
{
    // The copy written becomes the first line; every other listed copy keeps what it read before, in a
    // line of its own where that differs.
    const std::string path = GetVersionFilePath(appid);
    VersionRecord record{version, {}};
    if (!libraryFolder.empty() && m_library.copies)
    {
        const VersionRecord before = ReadVersionRecord(path);
        for (const std::string& folder : m_library.copies(appid))
        {
            const std::string& kept = before.VersionOf(folder);
            if (!IsSameFolder(folder, libraryFolder) && kept != version)
                record.copies.emplace_back(folder, kept);
        }
    }
    const bool written = WriteVersionRecord(path, FormatVersionRecord(record));
    // (after the write: a check that sees the new count reads the new record)
    std::lock_guard lock(m_offersMutex);
    ++m_recordGenerations[appid];
    return written;
}

std::uint64_t GameUpdateJob::RecordGeneration(int appid) const
{
    std::lock_guard lock(m_offersMutex);
    return RecordGenerationLocked(appid);
}

std::uint64_t GameUpdateJob::RecordGenerationLocked(int appid) const
{
    const auto found = m_recordGenerations.find(appid);
    return found == m_recordGenerations.end() ? 0 : found->second;
}

bool GameUpdateJob::SaveVersion(int appid, const std::string& version, const std::string& libraryFolder)
{
    if (version.empty())
    {
        LogMessage(LogLevel::Error, "Attempt to save empty version for appid=%d", appid);
        return false;
    }
    if (!WriteCopyVersion(appid, version, libraryFolder))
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

namespace {

std::vector<int> SortedAppids(const std::vector<ProfileLibraryGame>& games)
{
    std::vector<int> appids;
    for (const ProfileLibraryGame& game : games)
        appids.push_back(game.appid);
    std::sort(appids.begin(), appids.end());
    appids.erase(std::unique(appids.begin(), appids.end()), appids.end());
    return appids;
}

} // namespace

void GameUpdateJob::CheckForUpdatesAsync(std::vector<ProfileLibraryGame> games)
{
    {
        std::lock_guard lock(m_offersMutex);
        if (m_check.running)
        {
            // (the running check answers for the same games; the latest other list waits for it)
            if (SortedAppids(games) == m_check.appids)
                m_check.next.reset();
            else
                m_check.next = std::move(games);
            return;
        }
        m_check.running = true;
        m_check.appids = SortedAppids(games);
    }
    const bool started = m_workers.Start([this, games = std::move(games)] {
        std::optional<std::vector<ProfileLibraryGame>> round = RunCheckRound(games);
        while (round)
            round = RunCheckRound(*round);
    });
    if (!started)
    {
        std::lock_guard lock(m_offersMutex);  // (shutting down)
        m_check = CheckRounds{};
    }
}

std::optional<std::vector<ProfileLibraryGame>> GameUpdateJob::RunCheckRound(const std::vector<ProfileLibraryGame>& games)
{
    // Only an answer changes a game's offer: a game the back end gives no answer for (it is away, or its
    // reply is of no use) keeps the offer it had, and the failure of that offer's last attempt stays
    // shown with it.
    std::map<int, Answer> answered;
    for (const ProfileLibraryGame& game : games)
    {
        if (m_workers.IsStopping())
        {
            std::lock_guard lock(m_offersMutex);
            m_check = CheckRounds{};
            return std::nullopt;
        }
        const std::uint64_t recorded = RecordGeneration(game.appid);
        if (const std::optional<std::string> serverVersion = AskServerVersion(game.appid))
            answered[game.appid] = {*serverVersion, OfferFor(game.appid, *serverVersion), recorded};
    }
    // A copy updated (or installed) while the check waited for its other games has a newer record than the
    // one its answer was worked out from, and its update has dropped its offer: that answer is worked out
    // again from the record as it is now, so the check does not bring the offer back. (Looked at under the
    // lock the answers are stored under: a record written later drops its offer after they are in.)
    std::optional<std::vector<ProfileLibraryGame>> next;
    for (std::vector<int> stale;; stale.clear())
    {
        {
            std::lock_guard lock(m_offersMutex);
            for (const auto& [appid, answer] : answered)
                if (RecordGenerationLocked(appid) != answer.recorded)
                    stale.push_back(appid);
            if (stale.empty())
            {
                // (the check ends with its answers in place: a call that sees them starts a check of its own)
                for (auto& [appid, answer] : answered)
                {
                    if (answer.offer)
                        m_availableUpdates[appid] = std::move(*answer.offer);
                    else
                        m_availableUpdates.erase(appid);
                }
                next = std::exchange(m_check.next, std::nullopt);
                if (next)
                    m_check.appids = SortedAppids(*next);
                else
                    m_check = CheckRounds{};
                break;
            }
        }
        for (const int appid : stale)
        {
            Answer& answer = answered[appid];
            answer.recorded = RecordGeneration(appid);
            answer.offer = OfferFor(appid, answer.serverVersion);
        }
    }
    LogMessage(LogLevel::Info, "Update check: the back end answered for %zu of %zu games", answered.size(), games.size());
    return next;
}

std::optional<std::string> GameUpdateJob::AskServerVersion(int appid)
{
    if (!m_network || !m_config)
        return std::nullopt;
    const std::string url = HostBaseUrl(m_config->GetHostConfig()) + "/api/games/" + std::to_string(appid) + "/update/info";
    LogMessage(LogLevel::Info, "Checking update for appid=%d", appid);
    const std::string reply = m_network->Get(url, "");
    if (reply.empty())
        return std::nullopt;
    const nlohmann::json info = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (!info.is_object())
        return std::nullopt;
    const auto version = info.find("version");
    if (version == info.end() || !version->is_string())
        return std::nullopt;
    return version->get<std::string>();
}

std::optional<GameUpdateJob::Offer> GameUpdateJob::OfferFor(int appid, const std::string& serverVersion) const
{
    const VersionRecord record = ReadVersionRecord(GetVersionFilePath(appid));
    const std::vector<std::string> copies = m_library.copies ? m_library.copies(appid) : std::vector<std::string>{};
    Offer offer{serverVersion, {}};
    if (copies.empty())
    {
        LogMessage(LogLevel::Info, "Local version: %s, server version: %s", record.version.c_str(), serverVersion.c_str());
        return record.version != serverVersion ? std::optional<Offer>(offer) : std::nullopt;
    }
    for (const std::string& folder : copies)
    {
        const std::string& local = record.VersionOf(folder);
        LogMessage(LogLevel::Info, "Local version: %s, server version: %s", local.c_str(), serverVersion.c_str());
        if (local != serverVersion)
            offer.copies.push_back(folder);
    }
    return offer.copies.empty() ? std::nullopt : std::optional<Offer>(offer);
}

bool GameUpdateJob::CheckForUpdate(int appid, std::string& serverVersion)
{
    const std::optional<std::string> answer = AskServerVersion(appid);
    if (!answer)
        return false;
    serverVersion = *answer;
    const std::string localVersion = ReadInstalledVersion(appid);
    LogMessage(LogLevel::Info, "Local version: %s, server version: %s", localVersion.c_str(), serverVersion.c_str());
    return localVersion != serverVersion;
}

bool GameUpdateJob::HasUpdate(int appid) const
{
    std::lock_guard lock(m_offersMutex);
    return m_availableUpdates.count(appid) != 0;
}

bool GameUpdateJob::HasUpdate(int appid, const std::string& libraryFolder) const
{
    std::lock_guard lock(m_offersMutex);
    const auto offer = m_availableUpdates.find(appid);
    if (offer == m_availableUpdates.end())
        return false;
    const std::vector<std::string>& copies = offer->second.copies;
    return std::find(copies.begin(), copies.end(), libraryFolder) != copies.end();
}

std::string GameUpdateJob::GetAvailableUpdateVersion(int appid) const
{
    std::lock_guard lock(m_offersMutex);
    const auto offer = m_availableUpdates.find(appid);
    return offer == m_availableUpdates.end() ? std::string() : offer->second.version;
}

void GameUpdateJob::ClearAvailableUpdate(int appid)
{
    std::lock_guard lock(m_offersMutex);
    m_availableUpdates.erase(appid);
}

void GameUpdateJob::ClearAvailableUpdate(int appid, const std::string& libraryFolder)
{
    // (the folders are compared on disk outside the lock, which the screens take every frame)
    std::vector<std::string> thisCopy;
    {
        std::lock_guard lock(m_offersMutex);
        const auto offer = m_availableUpdates.find(appid);
        if (offer == m_availableUpdates.end())
            return;
        thisCopy = offer->second.copies;
    }
    std::erase_if(thisCopy, [&](const std::string& folder) { return !IsSameFolder(folder, libraryFolder); });
    std::lock_guard lock(m_offersMutex);
    const auto offer = m_availableUpdates.find(appid);
    if (offer == m_availableUpdates.end())
        return;
    std::erase_if(offer->second.copies, [&](const std::string& folder) {
        return std::find(thisCopy.begin(), thisCopy.end(), folder) != thisCopy.end();
    });
    if (offer->second.copies.empty())
        m_availableUpdates.erase(offer);
}
