// End to end: the real launcher, the real game API library and the demo back end. The native demo game
// is installed, a kzl://launch link hands it to the running launcher, and the back end sees its cloud save
// and play time come and go in order.
#include "launcher_process.h"
#include "x11_window.h"

#include "core/config_manager.h"
#include "platform/zip.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Game 1004 is used throughout: in the link, the manifest name appmanifest_1004.acf and the
// back-end paths expected.
constexpr int kNativeGame = 1004;

// Polls every 20 ms until the condition holds or the deadline passes. The condition is always
// tried at least once, so a zero timeout still succeeds when it already holds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(PlayEndToEnd, ALaunchLinkStartsTheGameWhoseSaveAndPlayTimeReachTheBackEnd)
{
    // The launcher opens a window on this road, so the test is skipped when no X display can be
    // reached.
    X11Connection x11;
    if (!x11.IsOpen())
        GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
    Sandbox sandbox;
    InstallLauncher(sandbox);
    // The web helper is a recording stub, so any start of it is written down rather than run.
    InstallStub(sandbox.Launcher() / platform::ProgramFileName(platform::kWebHelperProgram));
    testing_support::FakeBackend backend;
    const testing_support::DemoCatalogue catalogue =
        testing_support::BuildDemoCatalogue(sandbox.Launcher().parent_path() / "backend");
    testing_support::AddDemoRoutes(backend, catalogue);
    ASSERT_TRUE(backend.Start());
    // host.json points the launcher at the fake back end's port, and user.json marks the user demo
    // as signed in.
    WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
    WriteFile(sandbox.Launcher() / "userdata/demo/user.json", R"({"isLoggedIn":true,"token":"demo-token","username":"demo"})");

    // Installed as the download queue leaves a game: its package unpacked, its manifest beside it.
    const fs::path library = sandbox.Launcher() / "norvolibary";
    ASSERT_TRUE(platform::ExtractZip(testing_support::DemoPackagePath(catalogue, kNativeGame),
                                     library / "common" / "NightExpress")
                    .ok);
    fs::copy_file(testing_support::DemoManifestPath(catalogue, kNativeGame), library / "appmanifest_1004.acf");

    // Leak detection is turned off for this launcher: leaks found at exit would make a sanitizer
    // build end with a non-zero code and fail the final exit check.
    const platform::ProcessStartResult launcher = StartLauncher(
        sandbox, {"--skip-update", "--loginsuccessfull", "--username=demo"}, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(launcher.ok) << launcher.error;
    const auto logHas = [&](const std::string& line) {
        return fs::exists(sandbox.Log()) && ReadFile(sandbox.Log()).find(line) != std::string::npos;
    };
    // The log line shows the launcher has finished starting and found the one installed game.
    ASSERT_TRUE(WaitFor([&] { return logHas("Initialization complete, 1 games found"); }, 30s));
    // The play-time fetch after the profile, before the game runs.
    ASSERT_TRUE(WaitFor([&] { return !backend.RequestsTo("GET", "/api/user/stats").empty(); }, 10s));

    // The second launcher only hands the link to the running one and ends; its exit code is not
    // checked. The play-time POST is sent once the game has ended.
    RunLauncher(sandbox, {"kzl://launch/1004"}, 10s);
    ASSERT_TRUE(WaitFor([&] { return !backend.RequestsTo("POST", "/api/user/stats").empty(); }, 30s));

    // Only the sync rules, the saves and the play-time POST are kept. The order expected: rules
    // and save fetched before the game runs, then rules again, the save uploaded, and play time
    // last.
    std::vector<std::string> sequence;
    for (const testing_support::RecordedRequest& request : backend.Requests())
        if (request.path.find("/sync_rules") != std::string::npos || request.path.find("/api/user/saves/") == 0 ||
            (request.method == "POST" && request.path == "/api/user/stats"))
            sequence.push_back(request.method + " " + request.path);
    EXPECT_EQ(sequence, (std::vector<std::string>{"GET /api/games/1004/sync_rules", "GET /api/user/saves/1004",
                                                  "GET /api/games/1004/sync_rules", "POST /api/user/saves/1004",
                                                  "POST /api/user/stats"}));
    const std::string save = backend.RequestsTo("POST", "/api/user/saves/1004").front().body;
    EXPECT_NE(save.find("saves/progress.txt"), std::string::npos);
    const std::string stats = backend.RequestsTo("POST", "/api/user/stats").front().body;
    // The play time counted can differ by one between runs, so both 3 and 4 are accepted.
    EXPECT_TRUE(stats == R"({"stats":{"1004":3}})" || stats == R"({"stats":{"1004":4}})") << stats;

    const std::string log = ReadFile(sandbox.Log());
    for (const char* line : {"DEBUG: launching game index 0", "Final command line: ", "Game 1004 reports itself running",
                             "Game 1004 presence: Exploring the demo level", "Game 1004 stat sessions = 1",
                             "Game 1004 reports its end"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // SIGTERM must end the running launcher with code 0. Its stored play data is then read back
    // for user demo, expecting at least 3 for the game and a non-zero last-played value.
    kill(static_cast<pid_t>(launcher.pid), SIGTERM);
    EXPECT_EQ(WaitLauncher(launcher.pid, 20s), 0);
    ConfigManager reader(sandbox.Data("").string(), "demo");
    reader.SetUserDataPath("demo");
    std::map<int, std::uint64_t> playTime;
    std::map<int, std::uint64_t> lastPlayed;
    ASSERT_TRUE(reader.LoadAllData(playTime, lastPlayed));
    EXPECT_GE(playTime[kNativeGame], 3u);
    EXPECT_GT(lastPlayed[kNativeGame], 0u);
}

} // namespace
