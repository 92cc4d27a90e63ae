/*
 * Tests the file logger through its free functions. LogOpen starts a file and writes an Info line
 * "=== Log started ===". LogMessage formats printf-style text into one dated, tagged line per
 * call, and LogClose writes "=== Log ended ===". The fixture closes the logger after every test,
 * and each test reads its file back with ReadFile and splits it into lines. The checks cover the
 * line layout, cutting long messages at a character boundary, level filtering, silence when no
 * file is open, truncating versus appending on open, and lines from concurrent writers staying
 * whole.
 */
#include "core/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// std::getline drops each newline. A last line without a trailing newline is still kept, and text
// that ends in a newline gives no empty last entry.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The message part of a line: everything after "<date> <time> <7-wide tag> ".
std::string MessageOf(const std::string& line)
{
    // 28 is the prefix width: 10 for the date, a blank, 8 for the time, a blank, 7 for the padded
    // tag and a blank. A line of 28 bytes or fewer gives an empty message. A tag wider than 7,
    // such as [UNKNOWN], shifts the message, so such lines are checked with substr instead.
    return line.size() > 28 ? line.substr(28) : std::string();
}

class LoggerTest : public ::testing::Test
{
protected:
    // The logger state is global, so closing it here keeps one test's open file from reaching the
    // next. TearDown runs before the dir member is destroyed, so the file is closed before its
    // folder goes.
    void TearDown() override { LogClose(); }
    TempDir dir;
};

TEST_F(LoggerTest, LineFormatAndTags)
{
    const std::string path = (dir / "halvane_debug.cstlog").string();
    // The third argument false truncates the file; true appends to it, as
    // OpenTruncatesUnlessAppending shows.
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    LogMessage(LogLevel::Debug, "ScanGames: scanning %zu library folders", size_t{2});
    LogMessage(LogLevel::Info, "Initialization complete, %zu games found", size_t{0});
    LogMessage(LogLevel::Warn, "w %d", 1);
    LogMessage(LogLevel::Error, "e %s", "Ошибка");
    // A number outside the four named levels is still written, tagged [UNKNOWN], when the minimum
    // is Debug.
    LogMessage(static_cast<LogLevel>(7), "odd level");
    const auto lines = Lines(ReadFile(path));
    // Six lines: the opening line written by LogOpen plus the five messages.
    ASSERT_EQ(lines.size(), 6u);

    // The blank after the tag is optional in the pattern, so the [UNKNOWN] line matches as well.
    const std::regex shape(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[[A-Z]+\] ?.*$)");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    // The tag is followed by one blank, so Info and Warn lines show two blanks before the message.
    EXPECT_EQ(lines[0].substr(20), "[INFO]  === Log started ===");
    // substr(20) skips the 10-character date, a blank, the 8-character time and a blank, so it
    // starts exactly at the tag.
    EXPECT_EQ(lines[1].substr(20), "[DEBUG] ScanGames: scanning 2 library folders");
    EXPECT_EQ(lines[2].substr(20), "[INFO]  Initialization complete, 0 games found");
    EXPECT_EQ(lines[3].substr(20), "[WARN]  w 1");
    // The non-ASCII argument passes through byte for byte.
    EXPECT_EQ(lines[4].substr(20), "[ERROR] e Ошибка");
    EXPECT_EQ(lines[5].substr(20), "[UNKNOWN] odd level");
}

TEST_F(LoggerTest, LongMessageIsCutTo4095Bytes)
{
    const std::string path = (dir / "log").string();
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    // The letters cycle from a to z, so a cut at the wrong place shows as a different tail, not
    // only a different length.
    std::string message(5000, 'x');
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>('a' + i % 26);
    LogMessage(LogLevel::Error, "%s", message.c_str());
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 2u);
    // The 4095-byte limit applies to the message alone; the date, time and tag prefix is not
    // counted in it.
    EXPECT_EQ(MessageOf(lines[1]), message.substr(0, 4095));

    // A cut never splits a character: a partial "я" (2 bytes) or "€" (3 bytes) at the end is dropped.
    const std::string cases[][2] = {
        {std::string(4093, 'a') + "яя", std::string(4093, 'a') + "я"},
        {std::string(4094, 'a') + "яя", std::string(4094, 'a')},
        {std::string(4093, 'a') + "€€", std::string(4093, 'a')},
        {std::string(4092, 'a') + "x€€", std::string(4092, 'a') + "x"},
    };
    // Worked numbers: 4093 a plus one 2-byte я is exactly 4095 and fits, while 4094 a plus я would
    // need 4096 bytes. 4093 a plus a 3-byte € also needs 4096, and 4092 a plus x plus € would too,
    // so in each case the whole character goes.
    for (const auto& c : cases)
        LogMessage(LogLevel::Error, "%s", c[0].c_str());
    const auto cut = Lines(ReadFile(path));
    // One opening line, the 5000-byte message and the four cases.
    ASSERT_EQ(cut.size(), 6u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(MessageOf(cut[2 + i]), cases[i][1]) << i;
}

TEST_F(LoggerTest, MinimumLevelFilters)
{
    const std::string path = (dir / "log").string();
    // With Warn as the minimum, Debug and Info are dropped.
    ASSERT_TRUE(LogOpen(path, LogLevel::Warn, false));
    LogMessage(LogLevel::Debug, "debug");
    LogMessage(LogLevel::Info, "info");
    LogMessage(LogLevel::Warn, "warn");
    LogMessage(LogLevel::Error, "error");
    const auto lines = Lines(ReadFile(path));
    // The opening line is itself an Info line, so it is filtered too.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), "warn");
    EXPECT_EQ(MessageOf(lines[1]), "error");
}

TEST_F(LoggerTest, SilentBeforeOpenAndAfterFailedOpen)
{
    // With no file open, a message is dropped without any error.
    LogMessage(LogLevel::Error, "dropped before open");
    // A folder that does not exist yet (first start of a fresh installation).
    EXPECT_FALSE(LogOpen((dir / "missing" / "log").string(), LogLevel::Debug, false));
    LogMessage(LogLevel::Error, "dropped after failed open");
    // The failed open creates nothing inside dir, neither the missing folder nor a file.
    EXPECT_TRUE(testing_support::ListTree(dir.Path()).empty());

    // A failed reopen closes the first file; its lines so far stay on disk.
    const std::string path = (dir / "log").string();
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    LogMessage(LogLevel::Info, "kept");
    EXPECT_FALSE(LogOpen((dir / "missing" / "log").string(), LogLevel::Debug, false));
    LogMessage(LogLevel::Info, "dropped");
    const auto lines = Lines(ReadFile(path));
    // Only the opening line and "kept" are there: the failed reopen adds no closing line to the
    // first file, and later messages go nowhere.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[1]), "kept");
}

TEST_F(LoggerTest, OpenTruncatesUnlessAppending)
{
    const std::string path = (dir / "log").string();
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    LogMessage(LogLevel::Info, "first run");
    // Reopening with truncation leaves only the new opening line, so "first run" is gone.
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "=== Log started ===");

    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, true));
    LogClose();
    lines = Lines(ReadFile(path));
    // Three lines: the opening line from the truncating open, the opening line from the appending
    // open, and the closing line from LogClose.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(MessageOf(lines[2]), "=== Log ended ===");
}

TEST_F(LoggerTest, LinesFromManyThreadsNeverMix)
{
    const std::string path = (dir / "log").string();
    ASSERT_TRUE(LogOpen(path, LogLevel::Debug, false));
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread's payload is 300 copies of its own letter, so a line mixing two writers
            // would show a foreign letter or a wrong length.
            const std::string payload(300, static_cast<char>('A' + t));
            for (int i = 0; i < kLines; ++i)
                LogMessage(LogLevel::Info, "t%d %s", t, payload.c_str());
        });
    for (auto& th : threads)
        th.join();
    const auto lines = Lines(ReadFile(path));
    // Every call gives exactly one line, plus the opening line.
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string message = MessageOf(lines[i]);
        // 303 is "t", one digit (threads 0 to 7), a blank and the 300 payload bytes.
        ASSERT_EQ(message.size(), 303u) << lines[i];
        // The thread number is read back from the digit, and the whole expected message is rebuilt
        // from it.
        const int t = message[1] - '0';
        EXPECT_EQ(message, "t" + std::to_string(t) + " " + std::string(300, static_cast<char>('A' + t)));
    }
}

} // namespace
