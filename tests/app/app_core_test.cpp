// The application object's start-up failures, which need no display: another launcher holding the lock,
// and a window that cannot be made (SDL's dummy video driver has no OpenGL).
#include "app/already_running.h"
#include "app/app_core.h"

#include "app_sandbox.h"
#include "core/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app_testing::Sandbox;
using testing_support::ReadFile;
using testing_support::WriteFile;

// SDL's video start-up brings up D-Bus, whose library keeps one buffer until the process ends; the leak
// checker of sanitizer builds is told so (the symbol is only read by the sanitizer runtime).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

// The golden statistics file of {730: 3600 s played}.
const std::string kGoldenStatistics("\x5f\xc3\xd1\xa7\xc0\xa2\x48\x8f\x5e\x19\xd3\xa7\xc0", 13);

class AppCoreStartTest : public ::testing::Test
{
protected:
    void TearDown() override { LogClose(); }

    // The sandbox's surroundings for a start that meets a lock holder which never answers: the wait for
    // its answer is shortened (how long it lasts is no part of what these tests check).
    AppCoreEnvironment NoAnswerEnvironment()
    {
        AppCoreEnvironment environment = sandbox.Environment();
        environment.instanceAnswerTimeout = 200ms;
        return environment;
    }

    Sandbox sandbox;
};

TEST_F(AppCoreStartTest, ASecondLauncherWithNoAnswerShowsTheMessageAndLogsNothing)
{
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);

    AppCoreEnvironment environment = NoAnswerEnvironment();
    environment.messagesLocale = "ru_RU.UTF-8";
    AppCore app(environment);
    std::string user = "ann";
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();

    ASSERT_EQ(sandbox.messages.size(), 1u);
    EXPECT_EQ(sandbox.messages[0].first, "Halvane Launcher");
    EXPECT_EQ(sandbox.messages[0].second, "Лаунчер уже запущен. Он не ответил на просьбу показать своё окно.");
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem")); // no log, no configuration
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "userdata"));
    // The first launcher still holds its lock.
    EXPECT_TRUE(first.IsHeld());
    platform::InstanceLock third;
    EXPECT_EQ(third.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::HeldElsewhere);
}

// The notice is in one language: Russian under a Russian locale, English under any other.
TEST(AlreadyRunningNotice, OneLanguageByTheLocale)
{
    const std::string russian = "Лаунчер уже запущен. Он не ответил на просьбу показать своё окно.";
    const std::string english = "The launcher is already running. It did not answer the request to show its window.";
    const std::pair<const char*, const std::string*> cases[] = {
        {"ru_RU.UTF-8", &russian}, {"ru", &russian},          {"ru_UA", &russian},    {"ru.KOI8-R", &russian},
        {"ru@latin", &russian},    {"en_US.UTF-8", &english}, {"C", &english},        {"POSIX", &english},
        {"", &english},            {"rus", &english},         {"de_DE.UTF-8", &english},
    };
    for (const auto& [locale, notice] : cases)
        EXPECT_EQ(AlreadyRunningNotice(locale), *notice) << locale;
}

TEST_F(AppCoreStartTest, ASecondLauncherThatReachesTheFirstEndsQuietly)
{
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    std::atomic<bool> stop{false};
    std::vector<platform::InstanceRequest> requests;
    std::thread server([&] {
        while (!stop)
        {
            first.ServeRequests([&](platform::InstanceRequest request) {
                requests.push_back(request);
                return true;
            });
            std::this_thread::sleep_for(5ms);
        }
    });
    AppCore app(sandbox.Environment());
    std::string user;
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();
    stop = true;
    server.join();
    EXPECT_TRUE(sandbox.messages.empty());
    EXPECT_EQ(requests, std::vector<platform::InstanceRequest>{platform::InstanceRequest::Activate});
}

TEST_F(AppCoreStartTest, EveryStartRegistersTheLaunchLinks)
{
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    AppCore app(NoAnswerEnvironment());
    std::string user;
    app.Init(0, nullptr, user, -1);
    app.Shutdown();
    const std::string entry = ReadFile(sandbox.root / "data/applications/halvane-launcher-links.desktop");
    EXPECT_NE(entry.find("Exec=" + (sandbox.Launcher() / "HalvaneLauncher").string() + " --skip-update %u\n"),
              std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/kzl;x-scheme-handler/rvo;\n"), std::string::npos);
    const std::string defaults = ReadFile(sandbox.root / "config/mimeapps.list");
    EXPECT_NE(defaults.find("x-scheme-handler/rvo=halvane-launcher-links.desktop"), std::string::npos);
}

TEST_F(AppCoreStartTest, AWindowThatCannotBeMadeShutsDownOnlyWhatExists)
{
    // The dummy video driver refuses OpenGL windows.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    fs::create_directories(sandbox.Launcher() / "userdata/default");
    WriteFile(sandbox.Launcher() / "userdata/default/data.cst", kGoldenStatistics);

    AppCore app(sandbox.Environment());
    std::string user; // empty: the folder "default"
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    LogClose();

    const std::string log = ReadFile(sandbox.Log());
    EXPECT_NE(log.substr(0, log.find('\n')).find("[INFO]  === Log started ==="), std::string::npos);
    for (const char* line : {"[INFO]  Application started", "[ERROR] SDL_CreateWindow error: ",
                             "[INFO]  Application quitting", "[INFO]  Cleanup complete, calling SDL_Quit"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("Initialization complete"), std::string::npos);
    // The statistics were never read, so they are not overwritten; the configuration is written.
    EXPECT_EQ(ReadFile(sandbox.Launcher() / "userdata/default/data.cst"), kGoldenStatistics);
    EXPECT_TRUE(fs::exists(sandbox.Data("config.json")));
    EXPECT_TRUE(fs::is_directory(sandbox.Data("game_versions")));
    EXPECT_TRUE(sandbox.messages.empty());
    // The lock is free again.
    platform::InstanceLock next;
    EXPECT_EQ(next.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
}

} // namespace
