// The launcher's pipe server against raw clients: what each message sequence reports to the game library,
// what it logs, and how the server starts and stops.
#include "games/pipe_server.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/logger.h"
#include "gameapi/pipe_test_support.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MessagePipe;
using platform::PipeReceiveStatus;

namespace {

using pipe_test::Report;

size_t ThreadCount()
{
    // Converts the helper's count to size_t so it can be compared with the test's sizes.
    return static_cast<size_t>(testing_support::ThreadCount());
}

// A thread that was joined may stay listed for a moment, so counts are read once they settle.
size_t SettledThreadCount(std::optional<size_t> expected = std::nullopt)
{
    // The loop returns when the count equals expected or, with no expected value, when two reads
    // 10 ms apart agree; after 200 rounds (about 2 s) it returns the last read.
    size_t count = ThreadCount();
    for (int i = 0; i < 200; ++i)
    {
        std::this_thread::sleep_for(10ms);
        const size_t next = ThreadCount();
        if (expected ? next == *expected : next == count)
            return next;
        count = next;
    }
    return count;
}

std::string Init(int appid)
{
    // The same text the game library sends for init.
    return "{\"appid\":" + std::to_string(appid) + ",\"type\":\"init\"}";
}
const std::string kShutdown = "{\"type\":\"shutdown\"}";

class PipeServerTest : public ::testing::Test
{
protected:
    testing_support::TempDir temp;
    // The temporary folder keeps this socket away from the default runtime path.
    fs::path path = temp / "KZLAPI";
    pipe_test::ReportSink sink;
    // The server is not started here; tests call Start, and TearDown stops it in every case.
    PipeServer server{sink.Function(), path};

    // Debug level is required for the presence and stat lines the cases check.
    void SetUp() override { ASSERT_TRUE(LogOpen(LogPath(), LogLevel::Debug, false)); }
    void TearDown() override
    {
        server.Stop();
        LogClose();
    }

    std::string LogPath() const { return (temp / "test.log").string(); }
    std::string LogText() const { return testing_support::ReadFile(LogPath()); }

    // A game connection; the server may still be making its socket right after Start.
    MessagePipe ConnectGame()
    {
        // This deadline only bounds retries while nothing listens yet.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;)
        {
            // (a wait for the server to take it: only a bound for a failure, however loaded the machine)
            platform::PipeConnectResult result = platform::ConnectMessagePipe(path, 10s);
            if (result.status == platform::PipeConnectStatus::Connected)
                return result.pipe;
            // Busy and every other failure fail at once; only NotListening is retried, every 10
            // ms.
            if (result.status != platform::PipeConnectStatus::NotListening || std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << result.error;
                // Returns an unopened pipe, so later sends fail and the test reports more failures
                // rather than crashing.
                return {};
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // Another game that starts and ends: once it is reported, the server is done with everything before it.
    void ServeNextGame(int appid)
    {
        MessagePipe game = ConnectGame();
        EXPECT_TRUE(platform::SendPipeMessage(game, Init(appid)));
        EXPECT_TRUE(platform::SendPipeMessage(game, kShutdown));
        // The server takes one game at a time, so once this end is reported, everything from
        // earlier connections has been reported too.
        const std::vector<Report> reports = sink.WaitFor({appid, false});
        EXPECT_NE(std::find(reports.begin(), reports.end(), Report{appid, false}), reports.end());
        platform::CloseMessagePipe(game);
    }
};

TEST_F(PipeServerTest, MessageSequencesReportGamesAndLogAsExpected)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> messages; // sent unchecked, so over-long ones reach the server too
        bool serverEndsConnection;         // (messages after the one that ends it must not count)
        std::vector<Report> reports;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    // Every parse failure is logged with this prefix.
    const std::string parseError = "[ERROR] PipeServer JSON parse error: ";
    // For example, the 5000-space message is over 4096 bytes, so it ends the connection and
    // Init(10) never counts; the limit case is 12 + 4064 + 20 = 4096 bytes; 4294967297 is over the
    // 32-bit range; appid 0 marks nothing; WARN lines carry two spaces.
    const Case cases[] = {
        {"init, then the game closes", {Init(42)}, false, {{42, true}, {42, false}}, {}, {parseError}},
        {"shutdown without init only ends the connection", {kShutdown}, true, {}, {}, {}},
        {"shutdown ends the game and the connection", {Init(8), kShutdown, Init(9)}, true, {{8, true}, {8, false}}, {}, {}},
        {"a later init replaces the current game", {Init(5), Init(7)}, false, {{5, true}, {7, true}, {7, false}}, {}, {}},
        {"an over-long message ends the connection", {Init(9), std::string(5000, ' '), Init(10)}, true,
         {{9, true}, {9, false}}, {"[WARN]  PipeServer: a message over 4096 bytes ended the connection\n"}, {parseError}},
        {"a message of exactly the limit is read", {Init(12), "{\"details\":\"" + std::string(4064, 'd') + "\",\"type\":\"presence\"}"},
         false, {{12, true}, {12, false}}, {"Game 12 presence: ddd"}, {parseError}},
        {"not JSON is logged and the next message handled", {"{oops", Init(3)}, false, {{3, true}, {3, false}},
         {parseError + "[json.exception.parse_error"}, {}},
        {"presence and stat are logged for the current game",
         {Init(5), "{\"details\":\"hi\",\"type\":\"presence\"}", "{\"name\":\"kills\",\"type\":\"stat\",\"value\":-3}"}, false,
         {{5, true}, {5, false}}, {"[DEBUG] Game 5 presence: hi\n", "[DEBUG] Game 5 stat kills = -3\n"}, {parseError}},
        {"presence and stat before init are dropped unread",
         {"{\"type\":\"presence\"}", "{\"type\":\"stat\",\"value\":\"x\"}", Init(6)}, false, {{6, true}, {6, false}}, {},
         {parseError, "presence", "stat"}},
        {"a stat value of text is a parse error",
         {Init(4), "{\"name\":\"k\",\"type\":\"stat\",\"value\":\"x\"}"}, false, {{4, true}, {4, false}},
         {parseError + "[json.exception.type_error.302] type must be number, but is string"}, {"Game 4 stat"}},
        {"control characters in texts are spelled out in the log",
         {Init(2), "{\"details\":\"a\\nb\\u0001\",\"type\":\"presence\"}"}, false, {{2, true}, {2, false}},
         {"Game 2 presence: a\\nb\\x01\n"}, {}},
        {"invalid UTF-8 from a game is spelled out in the log, valid text is kept",
         {Init(3), "{\"details\":\"caf\xc3\xa9 \xff\xc3(\",\"type\":\"presence\"}", "{\"x\xe2\x82\":1}"}, false,
         {{3, true}, {3, false}}, {"last read: '\"caf\xc3\xa9 \\xff'", "last read: '\"x\\xe2\\x82\"'"}, {"\xff", "\xe2\x82"}},
        {"a fraction or an out-of-range appid is not a game",
         {"{\"appid\":1.5,\"type\":\"init\"}", "{\"appid\":4294967297,\"type\":\"init\"}"}, false, {},
         {parseError + "\"appid\" is not a 32-bit integer: 1.5", parseError + "\"appid\" is not a 32-bit integer: 4294967297"}, {}},
        {"missing or non-text keys and non-objects are parse errors",
         {"{\"appid\":1}", "{\"type\":7}", "[1]", Init(11), "{\"type\":\"presence\"}", "{\"details\":5,\"type\":\"presence\"}"},
         false, {{11, true}, {11, false}}, {parseError + "[json.exception.out_of_range.403] key 'type' not found",
                                            parseError + "[json.exception.type_error.302] type must be string, but is number",
                                            parseError + "[json.exception.type_error.304]",
                                            parseError + "[json.exception.out_of_range.403] key 'details' not found"}, {}},
        {"unknown types and extra keys are ignored",
         {"{\"type\":\"hello\"}", "{\"appid\":13,\"extra\":[1],\"type\":\"init\"}"}, false, {{13, true}, {13, false}}, {},
         {parseError}},
        {"init with appid 0 marks nothing", {Init(0), "{\"details\":\"x\",\"type\":\"presence\"}", kShutdown}, true, {}, {},
         {"presence: x"}},
        {"negative appids are games", {Init(-5), kShutdown}, true, {{-5, true}, {-5, false}}, {}, {}},
    };

    // One server serves every case in turn, so each case depends on the previous connection having
    // been handled.
    server.Start();
    // Sentinel appids start at 1000, clear of every appid used in the cases.
    int nextSentinel = 1000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogClose();
        // The log is reopened for each case so that the checks below see only this case's lines.
        ASSERT_TRUE(LogOpen(LogPath(), LogLevel::Debug, false));
        // The reports from earlier cases, removed below.
        const size_t before = sink.Reports().size();

        MessagePipe game = ConnectGame();
        for (const std::string& message : c.messages)
        {
            // (a connection the server ends may be gone before the last sends: those never count)
            const bool sent = pipe_test::SendUnchecked(game, message);
            // An unsent message is allowed only where the server ends the connection.
            ASSERT_TRUE(sent || c.serverEndsConnection);
        }
        if (c.serverEndsConnection)
        {
            std::string message;
            // Closed here means the server closed its end, not that this side did.
            EXPECT_EQ(pipe_test::ReceiveWithin(game, message), PipeReceiveStatus::Closed);
        }
        platform::CloseMessagePipe(game);
        const int sentinel = nextSentinel++;
        // The sentinel game makes sure the case's connection has been fully handled before
        // anything is checked.
        ServeNextGame(sentinel);

        std::vector<Report> reports = sink.Reports();
        // Once the earlier reports are gone, the last two must be the sentinel's and the rest must
        // equal the case's.
        reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(before));
        const std::vector<Report> sentinelReports = {{sentinel, true}, {sentinel, false}};
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(std::vector<Report>(reports.end() - 2, reports.end()), sentinelReports);
        reports.resize(reports.size() - 2);
        EXPECT_EQ(reports, c.reports);

        const std::string log = LogText();
        for (const std::string& text : c.logged)
            EXPECT_NE(log.find(text), std::string::npos) << "missing: " << text << "\nlog:\n" << log;
        for (const std::string& text : c.notLogged)
            EXPECT_EQ(log.find(text), std::string::npos) << "unexpected: " << text << "\nlog:\n" << log;
    }
}

TEST_F(PipeServerTest, StopEndsTheWaitForAGameAndRemovesTheSocket)
{
    server.Start();
    ServeNextGame(1); // (the server is listening)
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // symlink_status checks the path itself, so a leftover socket or link counts without following
    // it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(platform::ConnectMessagePipe(path, 100ms).status, platform::PipeConnectStatus::NotListening);
}

TEST_F(PipeServerTest, StopEndsTheReadOfASilentGameAndMarksItEnded)
{
    server.Start();
    MessagePipe game = ConnectGame();
    ASSERT_TRUE(platform::SendPipeMessage(game, Init(11)));
    // Waiting for the start puts the server inside its read of the silent game when Stop runs.
    sink.WaitFor({11, true});
    server.Stop();
    EXPECT_EQ(sink.Reports(), (std::vector<Report>{{11, true}, {11, false}}));
    std::string message;
    EXPECT_EQ(pipe_test::ReceiveWithin(game, message), PipeReceiveStatus::Closed);
    platform::CloseMessagePipe(game);
}

TEST_F(PipeServerTest, StartTwiceStartsOneThreadAndStopBeforeStartDoesNothing)
{
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // This keeps that helper thread out of the baseline count.
    std::thread([] {}).join(); // (a sanitizer's helper thread starts with the first thread of the process)
    const size_t threads = SettledThreadCount();
    server.Start();
    server.Start();
    EXPECT_TRUE(server.IsRunning());
    // Exactly one extra thread, even though Start was called twice.
    EXPECT_EQ(SettledThreadCount(threads + 1), threads + 1);
    ServeNextGame(2);
    server.Stop();
    server.Stop();
    // Back to the baseline; the second Stop does nothing.
    EXPECT_EQ(SettledThreadCount(threads), threads);

    // Started again, it serves again.
    server.Start();
    // The restarted server is stopped again in TearDown.
    ServeNextGame(3);
}

TEST_F(PipeServerTest, OneGameIsServedAtATimeAndTheNextWaitsItsTurn)
{
    server.Start();
    MessagePipe first = ConnectGame();
    ASSERT_TRUE(platform::SendPipeMessage(first, Init(21)));
    // The first game is now being served.
    sink.WaitFor({21, true});
    // The second game waits in the queue with its messages; the server takes it when the first ends.
    MessagePipe second = ConnectGame();
    ASSERT_TRUE(platform::SendPipeMessage(second, Init(22)));
    // A third finds the pipe busy.
    EXPECT_EQ(platform::ConnectMessagePipe(path, 200ms).status, platform::PipeConnectStatus::Busy);
    // The second game's init stays unread while the first is served.
    EXPECT_EQ(sink.Reports(), (std::vector<Report>{{21, true}}));

    platform::CloseMessagePipe(first);
    // Closing the first lets the server report its end, then take the queued second game with its
    // waiting init.
    EXPECT_EQ(sink.WaitFor({22, true}), (std::vector<Report>{{21, true}, {21, false}, {22, true}}));
    platform::CloseMessagePipe(second);
    sink.WaitFor({22, false});
}

TEST_F(PipeServerTest, SocketInTheRuntimeFolderByDefault)
{
    std::string error;
    const fs::path runtime = pipe_test::OwnRuntimeFolder(error);
    ASSERT_FALSE(runtime.empty()) << error;
    // Without a path the server uses the runtime folder; path is reassigned so ConnectGame reaches
    // it, while the unstarted member server is unaffected.
    PipeServer defaultServer(sink.Function());
    defaultServer.Start();
    path = runtime / "KZLAPI";
    ServeNextGame(31);
    defaultServer.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST_F(PipeServerTest, ForeignFileAtTheSocketPathIsKeptAndLoggedOnce)
{
    // An ordinary file occupies the socket path before the server starts.
    testing_support::WriteFile(path, "not a socket");
    const std::string line = "[WARN]  PipeServer: cannot listen: " + path.string() + " exists and is not a socket of this user";
    server.Start();
    // Polls for up to 5 s until the warning appears.
    for (int i = 0; i < 500 && LogText().find(line) == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms); // (a few more attempts, which stay quiet)
    server.Stop();
    // The server neither removed nor overwrote the file, even at Stop.
    EXPECT_EQ(testing_support::ReadFile(path), "not a socket");
    const std::string log = LogText();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and last positions match only if the line was logged exactly once, despite
    // repeated attempts.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

} // namespace
