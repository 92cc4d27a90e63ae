// The per-user statistics file "data.cst": play time and last-played time per game.
//
// The file is a bare run of 13-byte records (kind 1 play seconds, kind 2 last-played Unix time; then the
// appid as signed 32-bit and the value as unsigned 64-bit, little-endian), with no header, scrambled as a
// whole with the repeating key of scramble.h. Other readers (the cloud-save service) rely on this layout.

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/input_file.h"
#include "core/little_endian.h"
#include "core/logger.h"
#include "core/scramble.h"
#include "platform/atomic_file.h"

namespace {

constexpr size_t kRecordSize = 13;
constexpr std::uint8_t kKindPlayTime = 1;
constexpr std::uint8_t kKindLastPlayed = 2;

// A real file holds a few records per game; anything near this is not a statistics file.
constexpr std::uint64_t kStatsFileLimit = 16ull * 1024 * 1024;

void AppendRecord(std::string& buffer, std::uint8_t kind, int appid, std::uint64_t value)
{
    AppendLittleEndian(buffer, kind, 1);
    AppendLittleEndian(buffer, static_cast<std::uint32_t>(appid), 4);
    AppendLittleEndian(buffer, value, 8);
}

} // namespace

void ConfigManager::ScrambleData(std::uint8_t* buffer, std::size_t length)
{
    ScrambleBytes(buffer, length);
}

bool ConfigManager::LoadAllData(std::map<int, std::uint64_t>& playTime, std::map<int, std::uint64_t>& lastPlayed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string file;
    if (!ReadInputFile(m_dataCstPath, kStatsFileLimit, "LoadAllData", "a statistics file", file))
        return false;

    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(file.data());
    const size_t length = file.size();
    ScrambleBytes(bytes, length);
    playTime.clear();
    lastPlayed.clear();
    // A trailing part shorter than a record is ignored, as the format has always been read; it is only
    // noted, since a file written by this program never has one.
    if (length % kRecordSize != 0)
        LogMessage(LogLevel::Warn, "LoadAllData: %s ends with %zu bytes of an incomplete record", m_dataCstPath.c_str(),
                   length % kRecordSize);
    for (size_t offset = 0; offset + kRecordSize <= length; offset += kRecordSize)
    {
        const std::uint8_t kind = bytes[offset];
        const int appid = static_cast<int>(static_cast<std::uint32_t>(ReadLittleEndian(bytes + offset + 1, 4)));
        const std::uint64_t value = ReadLittleEndian(bytes + offset + 5, 8);
        if (kind == kKindPlayTime)
            playTime[appid] = value;
        else if (kind == kKindLastPlayed)
            lastPlayed[appid] = value;
    }
    return true;
}

void ConfigManager::SaveAllData(const std::map<int, std::uint64_t>& playTime, const std::map<int, std::uint64_t>& lastPlayed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dataCstPath.empty())
        return; // (the user's folder is refused: nothing is written there)
    LogMessage(LogLevel::Debug, "SaveAllData: writing to %s, stats size=%zu, lastPlayed size=%zu", m_dataCstPath.c_str(),
               playTime.size(), lastPlayed.size());
    std::string buffer;
    buffer.reserve((playTime.size() + lastPlayed.size()) * kRecordSize);
    for (const auto& [appid, seconds] : playTime)
        AppendRecord(buffer, kKindPlayTime, appid, seconds);
    for (const auto& [appid, time] : lastPlayed)
        AppendRecord(buffer, kKindLastPlayed, appid, time);
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());

    BackgroundWriter* writer = m_writer;
    QueueOrRun(writer, m_dataCstPath, [writer, path = m_dataCstPath, buffer = std::move(buffer)] {
        const platform::FileWriteResult result = WriteFileNow(writer, path, buffer, platform::kDefaultFileMode);
        if (!result.ok)
        {
            if (result.created)
                LogMessage(LogLevel::Error, "SaveAllData: write error to %s", path.c_str());
            else
                LogMessage(LogLevel::Error, "SaveAllData: failed to open file %s for writing", path.c_str());
            LogMessage(LogLevel::Error, "SaveAllData: %s", result.error.c_str());
            return;
        }
        LogMessage(LogLevel::Debug, "SaveAllData: successfully wrote %zu bytes", buffer.size());
    });
}
