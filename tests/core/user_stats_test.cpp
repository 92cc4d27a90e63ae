/*
 * Checks the statistics file that ConfigManager writes with SaveAllData and reads with
 * LoadAllData. The file holds 13-byte records of a kind byte, a 32-bit appid and a 64-bit value,
 * stored scrambled. Record builds plain records, and Scrambled turns them into file bytes or turns
 * file bytes back into plain ones. Kind 1 fills the play-time map and kind 2 the last-played map,
 * and other kinds are skipped. A short tail is logged and dropped, and a load that cannot read the
 * file keeps both maps as they were.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/config_manager.h"
#include "core/little_endian.h"
#include "core_fixtures.h"

using core_testing::Bytes;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

using StatsMap = std::map<int, std::uint64_t>;

// One plain record: kind, appid (little-endian 32-bit), value (little-endian 64-bit).
std::string Record(int kind, std::int32_t appid, std::uint64_t value)
{
    std::string bytes;
    AppendLittleEndian(bytes, static_cast<std::uint8_t>(kind), 1);
    AppendLittleEndian(bytes, static_cast<std::uint32_t>(appid), 4);
    AppendLittleEndian(bytes, value, 8);
    return bytes;
}

// Scrambles its own by-value copy, so the tests use it both ways: to make input files and to read
// back what a save wrote.
std::string Scrambled(std::string bytes)
{
    ConfigManager::ScrambleData(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

class UserStatsTest : public core_testing::StoreTest
{
protected:
    fs::path StatsFile() const { return UserFolder() / "data.cst"; }
};

TEST_F(UserStatsTest, GoldenVector)
{
    config.SaveAllData({ { 730, 3600 } }, {});
    EXPECT_EQ(ReadFile(StatsFile()), Bytes({ 0x5f, 0xc3, 0xd1, 0xa7, 0xc0, 0xa2, 0x48, 0x8f, 0x5e, 0x19, 0xd3, 0xa7, 0xc0 }));
    // Scrambling the saved bytes gives the plain record, so this check pins the record layout
    // apart from the scramble.
    EXPECT_EQ(Scrambled(ReadFile(StatsFile())), Bytes({ 0x01, 0xda, 0x02, 0x00, 0x00, 0x10, 0x0e, 0, 0, 0, 0, 0, 0 }));
    EXPECT_TRUE(log.Contains("SaveAllData: writing to " + StatsFile().string() + ", stats size=1, lastPlayed size=0"));
    EXPECT_TRUE(log.Contains("SaveAllData: successfully wrote 13 bytes"));
}

TEST_F(UserStatsTest, SaveOrdersRecordsAndRoundTrips)
{
    const StatsMap playTime = { { 9, 1 }, { -1, 7 }, { 2147483647, 0xFFFFFFFFFFFFFFFFull } };
    const StatsMap lastPlayed = { { 5, 1700000000 }, { -2147483647 - 1, 2 } };
    config.SaveAllData(playTime, lastPlayed);
    const std::string plain = Scrambled(ReadFile(StatsFile()));
    // Play-time records all come before last-played ones, and each kind follows the map's key
    // order. So -1 comes before 9, and INT32_MIN comes before 5.
    EXPECT_EQ(plain, Record(1, -1, 7) + Record(1, 9, 1) + Record(1, 2147483647, 0xFFFFFFFFFFFFFFFFull) +
                         Record(2, -2147483647 - 1, 2) + Record(2, 5, 1700000000));
    // A negative appid is stored as its 32-bit two's-complement pattern, straight after the kind
    // byte.
    EXPECT_EQ(plain.substr(1, 4), Bytes({ 0xff, 0xff, 0xff, 0xff })) << "appid -1";

    // readPlay starts with an entry that is not in the file, so equality below shows that a
    // successful load replaces the maps rather than merging into them.
    StatsMap readPlay = { { 1, 1 } };
    StatsMap readLast;
    ASSERT_TRUE(config.LoadAllData(readPlay, readLast));
    EXPECT_EQ(readPlay, playTime);
    EXPECT_EQ(readLast, lastPlayed);
}

TEST_F(UserStatsTest, EmptyMapsWriteAnEmptyFile)
{
    config.SaveAllData({}, {});
    EXPECT_TRUE(fs::exists(StatsFile()));
    EXPECT_EQ(fs::file_size(StatsFile()), 0u);
    EXPECT_TRUE(log.Contains("SaveAllData: successfully wrote 0 bytes"));
}

TEST_F(UserStatsTest, LoadingRecordsByTheRules)
{
    struct Case
    {
        const char* what;
        std::string plain;
        StatsMap playTime;
        StatsMap lastPlayed;
    };
    // The leftover after whole records is size % 13. For example, 27 bytes is two records plus 1
    // byte, which must be logged as an incomplete record, while 26 bytes would not be.
    const Case cases[] = {
        { "empty file", "", {}, {} },
        { "12 bytes make no record", Record(1, 5, 9).substr(0, 12), {}, {} },
        { "27 bytes make two records", Record(1, 5, 9) + Record(2, 5, 10) + "x", { { 5, 9 } }, { { 5, 10 } } },
        { "a later record of an appid wins", Record(1, 5, 9) + Record(1, 5, 11), { { 5, 11 } }, {} },
        { "kind 3 is skipped", Record(3, 5, 9) + Record(1, 6, 12), { { 6, 12 } }, {} },
        { "kind 0 and 255 are skipped", Record(0, 1, 1) + Record(255, 2, 2) + Record(2, 3, 3), {}, { { 3, 3 } } },
        { "appid -1", Record(2, -1, 42), {}, { { -1, 42 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(StatsFile(), Scrambled(c.plain));
        // Non-empty starting maps show that each successful load drops the old {100, 100} entry.
        StatsMap playTime = { { 100, 100 } };
        StatsMap lastPlayed = { { 100, 100 } };
        // Only log text added after this point counts, so a note from an earlier case cannot
        // satisfy a later one.
        const size_t logBefore = log.Text().size();
        EXPECT_TRUE(config.LoadAllData(playTime, lastPlayed));
        EXPECT_EQ(playTime, c.playTime);
        EXPECT_EQ(lastPlayed, c.lastPlayed);
        const bool noted = log.Text().find("bytes of an incomplete record", logBefore) != std::string::npos;
        EXPECT_EQ(noted, c.plain.size() % 13 != 0);
    }
}

TEST_F(UserStatsTest, UnreadableFilesKeepTheMaps)
{
    const StatsMap before = { { 1, 2 } };
    StatsMap playTime = before;
    StatsMap lastPlayed = before;
    EXPECT_FALSE(config.LoadAllData(playTime, lastPlayed)) << "no file";
    fs::create_directories(StatsFile());
    EXPECT_FALSE(config.LoadAllData(playTime, lastPlayed)) << "a folder in its place";
    fs::remove(StatsFile());
    // A huge file is refused before it is read (sparse, so the test stays cheap).
    WriteFile(StatsFile(), "");
    fs::resize_file(StatsFile(), 64ull * 1024 * 1024);
    EXPECT_FALSE(config.LoadAllData(playTime, lastPlayed));
    EXPECT_TRUE(log.Contains("too large for a statistics file"));
    EXPECT_EQ(playTime, before);
    EXPECT_EQ(lastPlayed, before);
}

TEST_F(UserStatsTest, HostileBytesNeverCrash)
{
    std::mt19937 random(1234);
    for (size_t length : { 1u, 12u, 13u, 14u, 25u, 26u, 130u, 1000u, 4099u })
    {
        std::string bytes(length, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        WriteFile(StatsFile(), bytes);
        StatsMap playTime;
        StatsMap lastPlayed;
        EXPECT_TRUE(config.LoadAllData(playTime, lastPlayed)) << length;
        // Each entry needs a whole 13-byte record, so 25 random bytes can give at most one entry
        // and 26 at most two, however they decode.
        EXPECT_LE(playTime.size() + lastPlayed.size(), length / 13) << length;
    }
}

TEST_F(UserStatsTest, FailedSaveIsLogged)
{
    // A file that cannot be made at all ...
    fs::remove_all(StatsFile().parent_path());
    // With the parent folder gone, opening fails. The save must only log that, must not also
    // report a write error, and must not create the folder.
    config.SaveAllData({ { 2, 2 } }, {});
    EXPECT_TRUE(log.Contains("SaveAllData: failed to open file " + StatsFile().string() + " for writing"));
    EXPECT_FALSE(log.Contains("write error"));
    EXPECT_FALSE(fs::exists(StatsFile().parent_path()));

    // ... and one whose bytes cannot take the file's place (a folder stands there).
    fs::create_directories(StatsFile() / "in the way");
    // With a non-empty folder standing at the file's path, the save logs a write error, reports no
    // success and leaves the folder in place.
    config.SaveAllData({ { 2, 2 } }, {});
    EXPECT_TRUE(log.Contains("SaveAllData: write error to " + StatsFile().string()));
    EXPECT_FALSE(log.Contains("successfully wrote"));
    EXPECT_TRUE(fs::is_directory(StatsFile()));
}

} // namespace
