// The watcher on its own: the after-exit work gets the run's seconds from the play clock and whether the
// game ended, and runs while the game still counts as running; a shut-down watcher reports the game as not
// ended (it keeps running) and accepts no game. (Launching and stopping through the game library are in
// game_launch_test.cpp.)

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "games/running_game_watcher.h"
#include "online/online_fixtures.h"
#include "platform/process.h"

namespace {

using online_test::WaitUntil;

struct EndReport
{
    int appid = 0;
    std::string libraryFolder;  // the launched copy's, as handed to Watch
    std::int64_t seconds = 0;
    bool ended = false;
    bool stillRunning = false;  // the watcher still counted the game as running during the work
};

class RunningGameWatcherTest : public ::testing::Test
{
protected:
    RunningGameWatcherTest()
        : watcher([this](int appid, const std::string& libraryFolder, std::int64_t seconds, bool ended) {
            std::lock_guard lock(mutex);
            report = EndReport{appid, libraryFolder, seconds, ended, watcher.IsRunning(appid)};
        })
    {
        watcher.SetPlayClock([this] { return clock.load(); });
    }

    // Starts `/bin/sleep <seconds>`.
    static platform::ProcessId StartSleep(const char* seconds)
    {
        const platform::ProcessStartResult started = platform::StartProcess({"/bin/sleep", {seconds}, {}, true});
        EXPECT_TRUE(started.ok) << started.error;
        return started.pid;
    }
    // Starts `/bin/sleep <seconds>` and hands it to the watcher as game `appid`.
    platform::ProcessId Launch(int appid, const char* seconds)
    {
        const platform::ProcessId pid = StartSleep(seconds);
        EXPECT_TRUE(watcher.Watch(appid, "/library/" + std::to_string(appid), std::make_unique<platform::ProcessWatch>(pid)));
        return pid;
    }
    // Ends and collects a process the watcher does not wait for.
    static void End(platform::ProcessId pid)
    {
        platform::ProcessWatch end(pid);
        end.Stop(std::chrono::milliseconds(0));
        EXPECT_TRUE(end.WaitForEnd());
        end.Reap();
    }

    std::optional<EndReport> Report()
    {
        std::lock_guard lock(mutex);
        return report;
    }

    std::atomic<std::int64_t> clock{5'000};
    std::mutex mutex;
    std::optional<EndReport> report;
    RunningGameWatcher watcher;
};

TEST_F(RunningGameWatcherTest, TheAfterExitWorkKnowsTheSecondsAndThatTheGameEnded)
{
    clock = 10'000;
    Launch(4, "30");
    EXPECT_TRUE(watcher.IsRunning(4));
    EXPECT_FALSE(watcher.IsRunning(5));
    EXPECT_FALSE(watcher.Stop(5));
    clock += 2'500;
    ASSERT_TRUE(watcher.Stop(4));
    ASSERT_TRUE(WaitUntil([&] { return !watcher.IsRunning(); }));
    ASSERT_TRUE(Report().has_value());
    EXPECT_EQ(Report()->appid, 4);
    EXPECT_EQ(Report()->libraryFolder, "/library/4");
    EXPECT_EQ(Report()->seconds, 2);
    EXPECT_TRUE(Report()->ended);
    EXPECT_TRUE(Report()->stillRunning);
    EXPECT_EQ(watcher.GetRunningAppid(), 4);  // (kept after the end)
}

TEST_F(RunningGameWatcherTest, AtShutDownTheGameIsNotEndedAndNoOtherIsWatched)
{
    const platform::ProcessId pid = Launch(6, "30");
    clock += 1'000;
    watcher.Shutdown();
    ASSERT_TRUE(Report().has_value());
    EXPECT_FALSE(Report()->ended);
    EXPECT_EQ(Report()->seconds, 1);
    EXPECT_FALSE(watcher.IsRunning());
    EXPECT_TRUE(watcher.IsShuttingDown());
    EXPECT_TRUE(platform::IsProcessRunning(pid));

    // A second game is refused: nothing watches it, and it gets no after-exit work.
    const platform::ProcessId second = StartSleep("30");
    EXPECT_FALSE(watcher.Watch(7, "/library/7", std::make_unique<platform::ProcessWatch>(second)));
    EXPECT_FALSE(watcher.IsRunning());
    EXPECT_FALSE(watcher.IsRunning(7));
    EXPECT_EQ(watcher.GetRunningAppid(), 6);
    EXPECT_EQ(Report()->appid, 6);
    EXPECT_TRUE(platform::IsProcessRunning(second));
    End(pid);
    End(second);
}

} // namespace
