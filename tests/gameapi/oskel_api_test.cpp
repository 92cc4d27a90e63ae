// The real libOskelAPI.so, loaded as a game loads it, against a recording listener in the runtime folder
// (the test program's own): the exact bytes of each message, the calling rules, the busy and absent launcher, and the whole
// road to the launcher's pipe server.
#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "core/logger.h"
#include "games/pipe_server.h"
#include "gameapi/pipe_test_support.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MessagePipe;
using platform::PipeAcceptStatus;

namespace {

// The four exports, looked up by name as a game would.
struct GameApi
{
    // Null when dlopen failed; every function pointer then stays null, and SetUp fails with the
    // dlerror text.
    void* handle = nullptr;
    // These signatures must match the library's exports exactly, because the cast in Bind checks
    // no types; a mismatch would only show up as undefined behaviour at call time.
    bool (*Initialize)(std::int32_t) = nullptr;
    void (*SetPresence)(const char*) = nullptr;
    void (*Shutdown)() = nullptr;
    void (*UpdateStat)(const char*, std::int32_t) = nullptr;
};

template <typename Function>
void Bind(void* handle, const char* name, Function& function)
{
    // dlsym yields a void*, and POSIX allows the cast to a function pointer; an absent export
    // leaves the pointer null for SetUp to catch.
    function = reinterpret_cast<Function>(dlsym(handle, name));
}

const GameApi& Api()
{
    // The function-local static loads the library once per process and never closes it, so its
    // connection state carries from test to test; TearDown's Shutdown exists for exactly that
    // reason.
    static const GameApi api = [] {
        GameApi loaded;
        // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here and not in
        // the middle of a test; RTLD_LOCAL keeps the library's symbols out of the global
        // namespace.
        loaded.handle = dlopen(HALVANE_OSKEL_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!loaded.handle)
            return loaded;
        Bind(loaded.handle, "KZL_Initialize", loaded.Initialize);
        Bind(loaded.handle, "KZL_SetPresence", loaded.SetPresence);
        Bind(loaded.handle, "KZL_Shutdown", loaded.Shutdown);
        Bind(loaded.handle, "KZL_UpdateStat", loaded.UpdateStat);
        return loaded;
    }();
    return api;
}

std::string InitMessage(std::int64_t appid)
{
    // The key order is part of the expected bytes; for appid 730 this is 9 + 3 + 15 = 27 bytes,
    // which the first bytes test checks.
    return "{\"appid\":" + std::to_string(appid) + ",\"type\":\"init\"}";
}
// Nineteen bytes, also checked in the first bytes test.
const std::string kShutdownMessage = "{\"type\":\"shutdown\"}";

class GameApiTest : public ::testing::Test
{
protected:
    // Only the pipe-server test writes into it.
    testing_support::TempDir scratch; // (the launcher's log)
    fs::path path;
    // Stands in for the launcher; it is bound in SetUp and accepts nothing unless a test calls
    // AcceptWithin.
    platform::MessagePipeListener launcher;
    // The same loaded instance in every test.
    const GameApi& api = Api();

    void SetUp() override
    {
        ASSERT_NE(api.handle, nullptr) << dlerror();
        ASSERT_TRUE(api.Initialize && api.SetPresence && api.Shutdown && api.UpdateStat);
        std::string error;
        const fs::path folder = pipe_test::OwnRuntimeFolder(error);
        ASSERT_FALSE(folder.empty()) << error;
        // The library reaches this listener only because it is bound to this folder and this name.
        path = folder / "KZLAPI";
        // A leftover socket at this path from another process would make Listen fail here.
        ASSERT_TRUE(launcher.Listen(path, &error)) << error;
    }
    // The library's state is process-wide: every test leaves it disconnected.
    void TearDown() override
    {
        // Guarded because SetUp may have failed before any export was found.
        if (api.Shutdown)
            api.Shutdown();
    }

    // Every message of the next game connection, up to its end.
    std::vector<std::string> NextConnection()
    {
        MessagePipe pipe;
        // On a timeout nothing is returned, so the caller's comparison fails with a readable diff
        // and does not hang.
        EXPECT_EQ(pipe_test::AcceptWithin(launcher, pipe), PipeAcceptStatus::Accepted);
        if (!pipe.IsOpen())
            return {};
        // This returns only once the library closes its end, so callers must call Shutdown first.
        std::vector<std::string> messages = pipe_test::ReceiveUntilClosed(pipe);
        platform::CloseMessagePipe(pipe);
        return messages;
    }
    // Whether a game connection waits (without taking it when none does).
    bool ConnectionWaits()
    {
        MessagePipe pipe;
        // The 200 ms bound makes a "no" answer cheap; a connection that is taken is closed at
        // once.
        const bool waits = pipe_test::AcceptWithin(launcher, pipe, 200) == PipeAcceptStatus::Accepted;
        platform::CloseMessagePipe(pipe);
        return waits;
    }
};

TEST_F(GameApiTest, ExportsExactlyTheFourFunctions)
{
    // (the platform code linked into the library must stay hidden from games)
    EXPECT_EQ(dlsym(api.handle, "_ZN8platform13RuntimeFolderEv"), nullptr);
    EXPECT_EQ(dlsym(api.handle, "_ZN8platform15SendPipeMessageENS_11MessagePipeESt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr);
}

TEST_F(GameApiTest, InitAndShutdownMessagesAreExactBytes)
{
    // The cases cover both signs, zero and both int32 extremes; INT32_MIN checks that formatting
    // does not negate and overflow.
    const std::pair<std::int32_t, std::string> cases[] = {
        {730, "730"}, {-5, "-5"}, {0, "0"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [appid, text] : cases)
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(api.Initialize(appid));
        // Shutdown closes the connection, so NextConnection can read up to its end.
        api.Shutdown();
        EXPECT_EQ(NextConnection(), (std::vector<std::string>{"{\"appid\":" + text + ",\"type\":\"init\"}", kShutdownMessage}));
    }
    // The length is 9 for the prefix, 3 for the digits and 15 for the suffix.
    EXPECT_EQ(InitMessage(730).size(), 27u);
    EXPECT_EQ(kShutdownMessage.size(), 19u);
}

TEST_F(GameApiTest, PresenceAndStatMessagesAreExactBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(const GameApi&)> calls; // between KZL_Initialize(1) and KZL_Shutdown
        std::vector<std::string> messages;          // what arrives between init and shutdown
    };
    // The length is 12 for the prefix, 4064 for the text and 20 for the suffix, which is 4096.
    const std::string fits(4064, 'f'); // the presence message is then exactly 4096 bytes
    // A null pointer is treated like an empty string, the invalid byte 0xff arrives as the
    // three-byte UTF-8 replacement character, and a message one byte over the limit is dropped
    // without closing the connection.
    const Case cases[] = {
        {"empty presence", [](const GameApi& a) { a.SetPresence(""); }, {R"({"details":"","type":"presence"})"}},
        {"null presence", [](const GameApi& a) { a.SetPresence(nullptr); }, {R"({"details":"","type":"presence"})"}},
        {"quote and backslash", [](const GameApi& a) { a.SetPresence("say \"hi\" \\ bye"); },
         {R"({"details":"say \"hi\" \\ bye","type":"presence"})"}},
        {"control characters", [](const GameApi& a) { a.SetPresence("a\nb\tc\r\b\f\x01\x1f"); },
         {R"({"details":"a\nb\tc\r\b\f\u0001\u001f","type":"presence"})"}},
        {"Cyrillic and slash unchanged", [](const GameApi& a) { a.SetPresence("В меню/Карта"); },
         {"{\"details\":\"В меню/Карта\",\"type\":\"presence\"}"}},
        {"invalid UTF-8 is repaired", [](const GameApi& a) { a.SetPresence("a\xff" "b"); },
         {"{\"details\":\"a\xef\xbf\xbd" "b\",\"type\":\"presence\"}"}},
        {"stat with a negative value", [](const GameApi& a) { a.UpdateStat("kills", -3); },
         {R"({"name":"kills","type":"stat","value":-3})"}},
        {"stat value 0 is the last key", [](const GameApi& a) { a.UpdateStat("score", 0); },
         {R"({"name":"score","type":"stat","value":0})"}},
        {"stat extremes and null name",
         [](const GameApi& a) {
             // A null stat name becomes an empty name, as a null presence does.
             a.UpdateStat(nullptr, INT32_MIN);
             a.UpdateStat("max", INT32_MAX);
         },
         {R"({"name":"","type":"stat","value":-2147483648})", R"({"name":"max","type":"stat","value":2147483647})"}},
        {"a message of exactly 4096 bytes is sent", [&](const GameApi& a) { a.SetPresence(fits.c_str()); },
         {"{\"details\":\"" + fits + "\",\"type\":\"presence\"}"}},
        {"a longer one is dropped and the connection stays",
         [&](const GameApi& a) {
             // 4097 bytes, one over the limit, so only "after" arrives.
             a.SetPresence((fits + "f").c_str());
             a.SetPresence("after");
         },
         {R"({"details":"after","type":"presence"})"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case opens its own connection, because the previous case ended with Shutdown.
        ASSERT_TRUE(api.Initialize(1));
        c.calls(api);
        api.Shutdown();
        // The expected messages are the init, then the case's messages, then the shutdown.
        std::vector<std::string> expected = {InitMessage(1)};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        expected.push_back(kShutdownMessage);
        EXPECT_EQ(NextConnection(), expected);
    }
}

TEST_F(GameApiTest, CallsOutsideAConnectionWriteNothing)
{
    // With no Initialize yet, these calls write nothing, and Shutdown opens no connection either.
    api.SetPresence("before");
    api.UpdateStat("before", 1);
    api.Shutdown();
    EXPECT_FALSE(ConnectionWaits());

    ASSERT_TRUE(api.Initialize(7));
    EXPECT_TRUE(api.Initialize(8)); // connected already: true, and nothing is written
    api.SetPresence("p");
    api.Shutdown();
    // After Shutdown, presence is ignored and a second Shutdown does nothing.
    api.SetPresence("after");
    api.Shutdown();
    EXPECT_EQ(NextConnection(), (std::vector<std::string>{InitMessage(7), R"({"details":"p","type":"presence"})", kShutdownMessage}));
    EXPECT_FALSE(ConnectionWaits());

    // After KZL_Shutdown a new KZL_Initialize opens a new connection.
    ASSERT_TRUE(api.Initialize(9));
    api.Shutdown();
    EXPECT_EQ(NextConnection(), (std::vector<std::string>{InitMessage(9), kShutdownMessage}));
}

TEST_F(GameApiTest, NoLauncherFailsWithoutWaiting)
{
    // With no listener, the connect attempt fails at once instead of entering the busy-launcher
    // wait.
    launcher.Close();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(api.Initialize(1));
    // (well below the wait for a busy launcher: nothing was waited for)
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    // A call after a failed Initialize must neither write nor crash.
    api.SetPresence("ignored");

    // A later call tries again from the start.
    ASSERT_TRUE(launcher.Listen(path));
    ASSERT_TRUE(api.Initialize(2));
    api.Shutdown();
    EXPECT_EQ(NextConnection(), (std::vector<std::string>{InitMessage(2), kShutdownMessage}));
}

TEST_F(GameApiTest, BusyLauncherIsWaitedForAboutFiveSeconds)
{
    // Another game fills the launcher's queue and is not taken in.
    platform::PipeConnectResult other = platform::ConnectMessagePipe(path, 1000ms);
    // This connection is never accepted until the end, so it keeps the listener's queue occupied
    // and the library's connect finds the pipe busy.
    ASSERT_EQ(other.status, platform::PipeConnectStatus::Connected);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(api.Initialize(1));
    // The lower bound of 4500 ms leaves slack below the roughly five seconds of retrying.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 4500ms);
    platform::CloseMessagePipe(other.pipe);
    // The library's attempts left nothing in the queue.
    EXPECT_EQ(NextConnection(), std::vector<std::string>{}); // (only the other game's, which sent nothing)
}

TEST_F(GameApiTest, BusyLauncherThatBecomesFreeIsJoined)
{
    platform::PipeConnectResult other = platform::ConnectMessagePipe(path, 1000ms);
    ASSERT_EQ(other.status, platform::PipeConnectStatus::Connected);
    MessagePipe otherEnd;
    // After 300 ms this thread takes the other game, which frees the queue slot, so one of the
    // library's retries succeeds well within its wait.
    std::thread launcherThread([&] {
        std::this_thread::sleep_for(300ms);
        pipe_test::AcceptWithin(launcher, otherEnd);
    });
    EXPECT_TRUE(api.Initialize(3));
    // The join happens before Shutdown, so otherEnd is set before it is closed below.
    launcherThread.join();
    api.Shutdown();
    EXPECT_EQ(NextConnection(), (std::vector<std::string>{InitMessage(3), kShutdownMessage}));
    platform::CloseMessagePipe(otherEnd);
    platform::CloseMessagePipe(other.pipe);
}

TEST_F(GameApiTest, LauncherGoneKeepsTheGameConnectedAndUnharmed)
{
    ASSERT_TRUE(api.Initialize(4));
    MessagePipe launcherEnd;
    ASSERT_EQ(pipe_test::AcceptWithin(launcher, launcherEnd), PipeAcceptStatus::Accepted);
    // The launcher side is gone while the library still believes it is connected.
    platform::CloseMessagePipe(launcherEnd);

    // (a write to a closed connection must not raise SIGPIPE in the game)
    api.SetPresence("nobody reads this");
    // These writes fail on the closed connection; the library must treat that as harmless.
    api.UpdateStat("lost", 1);
    // The library still counts itself connected, so it reports true and opens no new connection.
    EXPECT_TRUE(api.Initialize(5));
    EXPECT_FALSE(ConnectionWaits());
    // Shutdown on the broken connection still resets the state, so the next Initialize connects
    // afresh.
    api.Shutdown();

    ASSERT_TRUE(api.Initialize(6));
    api.Shutdown();
    EXPECT_EQ(NextConnection(), (std::vector<std::string>{InitMessage(6), kShutdownMessage}));
}

TEST_F(GameApiTest, ShutdownBesideCallsFromOtherThreadsEndsTheConnectionCleanly)
{
    ASSERT_TRUE(api.Initialize(1));
    auto reporter = [&] {
        for (int i = 0; i < 20; ++i)
        {
            api.SetPresence("busy");
            api.UpdateStat("n", i);
        }
    };
    std::thread first(reporter);
    std::thread second(reporter);
    // Shutdown runs while both threads are still writing; any message after it would show that a
    // closed connection was written.
    api.Shutdown();
    first.join();
    second.join();

    // The shutdown is the last message: nothing was written on a connection that was closed.
    const std::vector<std::string> messages = NextConnection();
    // At least init and shutdown; how many "busy" messages land in between depends on timing.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), InitMessage(1));
    EXPECT_EQ(messages.back(), kShutdownMessage);
    for (size_t i = 1; i + 1 < messages.size(); ++i)
        EXPECT_NE(messages[i], kShutdownMessage);
}

TEST_F(GameApiTest, GameReportsReachTheLaunchersPipeServer)
{
    // The test's own listener is released so the PipeServer can bind the same default path.
    launcher.Close();
    // Debug level is needed for the presence and stat lines checked at the end.
    ASSERT_TRUE(LogOpen((scratch / "launcher.log").string(), LogLevel::Debug, false));
    pipe_test::ReportSink sink;
    PipeServer server(sink.Function());
    server.Start();
    bool connected = false;
    // Up to 500 tries of 10 ms each, about five seconds; Initialize fails fast while nothing
    // listens.
    for (int i = 0; i < 500 && !(connected = api.Initialize(730)); ++i)
        std::this_thread::sleep_for(10ms); // (until the server thread listens)
    ASSERT_TRUE(connected);
    api.SetPresence("В меню");
    api.UpdateStat("kills", 3);
    api.Shutdown();
    // WaitFor returns every report so far once the given one arrives; true marks a game's start
    // and false its end.
    EXPECT_EQ(sink.WaitFor({730, false}), (std::vector<pipe_test::Report>{{730, true}, {730, false}}));

    // The next game is served, and ends when its connection ends.
    ASSERT_TRUE(api.Initialize(731));
    // Game 731 is still connected when Stop runs below.
    EXPECT_EQ(sink.WaitFor({731, true}).back(), (pipe_test::Report{731, true}));
    server.Stop();
    // Stop itself reports the served game as ended.
    EXPECT_EQ(sink.Reports().back(), (pipe_test::Report{731, false}));
    // This writes to a connection the server has already closed.
    api.Shutdown();
    // The log is closed before its file is read.
    LogClose();

    const std::string log = testing_support::ReadFile(scratch / "launcher.log");
    // The Cyrillic text reaches the log unchanged.
    EXPECT_NE(log.find("[DEBUG] Game 730 presence: В меню\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[DEBUG] Game 730 stat kills = 3\n"), std::string::npos) << log;
}

} // namespace
