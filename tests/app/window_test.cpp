// The launcher with its window, on the X server the tests run on (Xvfb): the signed-in start as a real
// process (start, second start, launch link, SIGTERM), and the application object in this process for
// what the frame does with events, show requests and the connection dialog.
#include "launcher_process.h"
#include "x11_window.h"

#include "app/app_core.h"
#include "app/app_launch_link.h"
#include "core/background_writer.h"
#include "core/config_manager.h"
#include "app/connection_dialog.h"
#include "core/logger.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "imgui_internal.h"
#include "item_hooks.h"
#include "online/account_service.h"
#include "online/connection_check.h"
#include "online/network_client.h"
#include "online/ruzod_service.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"
#include "support/held_writes.h"
#include "support/session_bus.h"
#include "ui/tray_menu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

const fs::path kScreenshots = HALVANE_SCREENSHOT_DIR;

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

bool WaitForLogLine(const fs::path& log, const std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do
    {
        if (fs::exists(log) && ReadFile(log).find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// ---- The signed-in launcher as a process

class SignedInLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x11.IsOpen())
            GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
        InstallLauncher(sandbox);
        InstallStub(sandbox.Launcher() / platform::ProgramFileName(platform::kWebHelperProgram));
        ASSERT_TRUE(backend.Start());
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        WriteFile(sandbox.Launcher() / "userdata/demo/user.json",
                  R"({"isLoggedIn":true,"token":"demo-token","username":"demo"})");
    }
    void TearDown() override
    {
        if (pid > 0)
        {
            kill(static_cast<pid_t>(pid), SIGKILL);
            WaitLauncher(pid, 5s);
        }
    }

    // Starts the signed-in launcher and waits until it has finished its start-up and shows its window.
    unsigned long Start()
    {
        const platform::ProcessStartResult started = StartLauncher(sandbox, kSignedIn, kWindowEnvironment);
        EXPECT_TRUE(started.ok) << started.error;
        pid = started.pid;
        EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "Initialization complete, 0 games found", 30s));
        return x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 10s);
    }
    // Ends it with SIGTERM, as a desktop session does; the exit code.
    int Terminate()
    {
        kill(static_cast<pid_t>(pid), SIGTERM);
        const int code = WaitLauncher(pid, 20s);
        pid = 0;
        return code;
    }

    // (ASan's leak report is off for window programs: the GL driver keeps a few allocations until exit)
    // (no session bus: the launcher must neither start one nor hide its window to a tray nobody shows)
    const std::vector<std::pair<std::string, std::string>> kWindowEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"},
                                                                                 {"DBUS_SESSION_BUS_ADDRESS", ""}};
    const std::vector<std::string> kSignedIn = {"--skip-update", "--loginsuccessfull", "--username=demo"};
    Sandbox sandbox;
    X11Connection x11;
    testing_support::FakeBackend backend;
    platform::ProcessId pid = 0;
};

TEST_F(SignedInLauncherTest, StartsShowsItsWindowAndEndsCleanlyOnSigterm)
{
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    const std::string log = ReadFile(sandbox.Log());
    EXPECT_NE(log.find("[INFO]  Application started\n"), std::string::npos);
    EXPECT_NE(log.find("[INFO]  Loading Custom Font-> " + sandbox.Data("OpenFontIcons.ttf").string()), std::string::npos);
    // The command line is in the log (and not on the terminal: the demo script's test checks that).
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "[DEBUG] Username from argv: demo\n", 5s));
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "[DEBUG] Arg[1]: --skip-update\n", 5s));

    // Look at the window once the connection check has ended: 1024 x 768, filled with the dark theme's
    // window colour. (The window shows at once, with the check's dialog at its centre while the check runs
    // beside it; its end, which the back end sees as the catalogue's request, closes the dialog, and a
    // frame drawn after that has the window's colour at its centre and all around. Before the first frame
    // the window is black.)
    x11.Raise(window);
    std::optional<Screenshot> shot;
    bool checkEnded = false;
    const auto settled = [&] {
        return checkEnded && shot && shot->Pixel(512, 384) != 0x000000u &&
               shot->Count(shot->Pixel(512, 384)) > static_cast<size_t>(1024 * 768 * 9 / 10);
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!settled() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(20ms);
        checkEnded = !backend.RequestsTo("GET", "/api/games").empty();
        shot = x11.Capture(window);
    }
    ASSERT_TRUE(checkEnded) << "the connection check ends (its catalogue request)";
    ASSERT_TRUE(shot);
    EXPECT_TRUE(SavePng(*shot, kScreenshots / "app_window.png"));
    EXPECT_EQ(shot->width, 1024);
    EXPECT_EQ(shot->height, 768);
    const std::uint32_t background = shot->Pixel(512, 384);
    EXPECT_GT(shot->Count(background), static_cast<size_t>(1024 * 768 * 9 / 10));
    EXPECT_NE(background, 0x000000u); // drawn, not only cleared

    EXPECT_EQ(Terminate(), 0);
    const std::string finished = ReadFile(sandbox.Log());
    EXPECT_NE(finished.find("[INFO]  Application quitting\n"), std::string::npos);
    EXPECT_EQ(finished.substr(finished.rfind('\n', finished.size() - 2) + 1).substr(20),
              "[INFO]  Cleanup complete, calling SDL_Quit\n");
    EXPECT_TRUE(fs::exists(sandbox.Data("config.json")));
    EXPECT_TRUE(fs::exists(sandbox.Launcher() / "userdata/demo/data.cst"));
    EXPECT_EQ(ReadFile(sandbox.Launcher() / "norvolibary/lib.qdf"), "qdf::true");
    // Nothing was started besides: the web helper is not part of the signed-in road.
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / (platform::ProgramFileName(platform::kWebHelperProgram) + ".started")));
}

// A first start under umask 000 leaves nothing another user may write: the launcher's folders and files
// (its data and cache folders, the user's folder, the default library, the log) and the launch-link
// handler and defaults among the user's desktop files.
TEST_F(SignedInLauncherTest, UnderUmask000NothingTheStartMakesIsWritableByOthers)
{
    {
        const testing_support::ScopedUmask mask(0);
        const platform::ProcessStartResult started = StartLauncher(sandbox, kSignedIn, kWindowEnvironment);
        ASSERT_TRUE(started.ok) << started.error;
        pid = started.pid;
    }
    ASSERT_TRUE(WaitForLogLine(sandbox.Log(), "Initialization complete, 0 games found", 30s));
    EXPECT_EQ(Terminate(), 0);
    ASSERT_TRUE(fs::exists(sandbox.Launcher() / "norvolibary/lib.qdf"));
    ASSERT_TRUE(fs::exists(sandbox.root / "data/applications/halvane-launcher-links.desktop"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(sandbox.root.Path()), std::vector<std::string>{});
}

TEST_F(SignedInLauncherTest, ASecondStartOnAnyRoadRaisesTheFirstAndEnds)
{
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    InstallStub(sandbox.Launcher() / platform::ProgramFileName(platform::kUpdaterProgram));
    const std::string logBefore = ReadFile(sandbox.Log());

    // The signed-in start, a menu entry's start and a plain start: each shows the hidden window and ends
    // with success, without starting the update program or the web helper.
    const std::vector<std::vector<std::string>> roads = {kSignedIn, {"--skip-update"}, {}};
    for (const std::vector<std::string>& road : roads)
    {
        SCOPED_TRACE(testing::PrintToString(road));
        ASSERT_TRUE(x11.Unmap(window, 5s)); // hidden, as in the tray
        EXPECT_EQ(RunLauncher(sandbox, road, 10s), 0);
        EXPECT_NE(x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 3s), 0u);
    }
    for (std::string_view program : {platform::kUpdaterProgram, platform::kWebHelperProgram})
        EXPECT_FALSE(fs::exists(sandbox.Launcher() / (platform::ProgramFileName(program) + ".started"))) << program;
    // The second launcher neither truncated the log nor wrote into it (the first one's background work,
    // such as its connection check, may still add lines).
    const std::string logAfter = ReadFile(sandbox.Log());
    EXPECT_EQ(logAfter.substr(0, logBefore.size()), logBefore);
    EXPECT_EQ(Occurrences(logAfter, "=== Log started ==="), 1u);
    EXPECT_EQ(Occurrences(logAfter, "Application started"), 1u);
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(SignedInLauncherTest, WithoutATrayHostTheCloseMinimisesAndNoSessionBusIsStarted)
{
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForLogLine(sandbox.Log(), "[INFO]  Tray icon not shown: no session bus", 10s));

    // The window manager's close: the window is minimised, not hidden, and the launcher runs on.
    x11.WatchIconifyRequests();
    x11.SendCloseRequest(window);
    EXPECT_TRUE(x11.WaitForIconifyRequest(window, 5s));
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "[INFO]  Window minimised: no tray icon would bring it back", 5s));
    EXPECT_TRUE(x11.IsWindowViewable(window));
    EXPECT_EQ(ReadFile(sandbox.Log()).find("Application quitting"), std::string::npos);

    EXPECT_EQ(Terminate(), 0);
    // Nothing asked for a session bus to be started on the launcher's behalf.
    EXPECT_FALSE(fs::exists(sandbox.root / "home/.dbus"));
}

// The processes running now whose environment holds `entry` and whose program name starts with "dbus".
std::vector<std::string> BusProcessesWith(const std::string& entry)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", ec))
    {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string command;
        std::getline(std::ifstream(process.path() / "comm"), command);
        if (command.rfind("dbus", 0) != 0)
            continue;
        std::ifstream file(process.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(file, variable, '\0');)
            if (variable == entry)
                found.push_back(name + " " + command);
    }
    return found;
}

// A start where no session bus is named (an ssh, su or container shell): SDL's start-up and the tray
// question launch none (no dbus-launch or bus daemon of ours, nothing written into the home folder).
TEST_F(SignedInLauncherTest, WithNoSessionBusNamedNoneIsLaunched)
{
    ScopedEnvironment noBus({});
    noBus.Unset("DBUS_SESSION_BUS_ADDRESS");
    const platform::ProcessStartResult started = StartLauncher(sandbox, kSignedIn, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(started.ok) << started.error;
    pid = started.pid;
    ASSERT_TRUE(WaitForLogLine(sandbox.Log(), "[INFO]  Tray icon not shown: no session bus", 30s));
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(testing_support::ListTree(sandbox.root / "home"), std::vector<std::string>{});
    EXPECT_EQ(BusProcessesWith("HOME=" + (sandbox.root / "home").string()), std::vector<std::string>{});
}

// Two starts of the same user whose environments differ in everything that names a folder (the desktop's
// start, and one from an ssh, su or container shell): the second brings the first one's window back and
// ends, writing nothing.
TEST_F(SignedInLauncherTest, AStartWithOtherTmpdirXdgFoldersAndHomeFindsTheFirst)
{
    const auto shell = [&](const std::string& name, const std::string& runtimeDir) {
        fs::create_directories(sandbox.root / name / "tmp");
        return std::vector<std::pair<std::string, std::string>>{
            {"ASAN_OPTIONS", "detect_leaks=0"}, {"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtimeDir},
            {"TMPDIR", (sandbox.root / name / "tmp").string()}, {"XDG_CACHE_HOME", (sandbox.root / name / "cache").string()},
            {"HOME", (sandbox.root / name / "home").string()}};
    };
    const platform::ProcessStartResult first =
        StartLauncher(sandbox, kSignedIn, shell("desktop", (sandbox.root / "xdg-runtime").string()));
    ASSERT_TRUE(first.ok) << first.error;
    pid = first.pid;
    ASSERT_TRUE(WaitForLogLine(sandbox.Log(), "Initialization complete", 30s));
    const unsigned long window = x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 10s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x11.Unmap(window, 5s));
    const std::string log = ReadFile(sandbox.Log());

    const platform::ProcessStartResult second = StartLauncher(sandbox, {"--skip-update"}, shell("shell", ""));
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(WaitLauncher(second.pid, 10s), 0);
    EXPECT_NE(x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 3s), 0u);
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / (platform::ProgramFileName(platform::kWebHelperProgram) + ".started")));
    // (the running launcher's log goes on from where it was: the second start did not replace it)
    EXPECT_EQ(ReadFile(sandbox.Log()).substr(0, log.size()), log);
    EXPECT_EQ(Terminate(), 0);
    // (the lock lies in the fixed runtime folder, in neither start's folders; the second start wrote
    // nothing at all)
    EXPECT_TRUE(fs::exists(sandbox.Runtime() / (std::string(kInstanceLockName) + ".lock")));
    EXPECT_EQ(testing_support::ListTree(sandbox.root / "shell"), std::vector<std::string>{"tmp"});
}

// A menu entry's start ("--skip-update") with nothing to update and no web helper to sign the user in:
// the launcher opens itself, with its own sign-in popup for the signed-out user.
TEST_F(SignedInLauncherTest, WithoutTheWebHelperAMenuStartOpensTheLauncherToSignIn)
{
    fs::remove(sandbox.Launcher() / platform::ProgramFileName(platform::kWebHelperProgram));
    const platform::ProcessStartResult started = StartLauncher(sandbox, {"--skip-update"}, kWindowEnvironment);
    ASSERT_TRUE(started.ok) << started.error;
    pid = started.pid;
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "Initialization complete", 30s));
    EXPECT_NE(x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 10s), 0u);
    // (the user folder "default" holds no login token)
    EXPECT_NE(ReadFile(sandbox.Log()).find("[INFO]  No login token and no web helper: the sign-in popup opens"),
              std::string::npos);
    EXPECT_EQ(Terminate(), 0);
}

// A back end that takes connections and never answers, as a frozen one does: the kernel completes them
// and keeps what the launcher sends.
class SilentBackEnd
{
public:
    SilentBackEnd()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_socket, 64) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentBackEnd()
    {
        for (const auto& connection : m_connections)
            close(connection.first);
        close(m_socket);
    }
    int Port() const { return m_port; }
    // Takes the connections made so far; true when one of them sent `request` and is still open, waiting.
    bool HoldsAnOpenRequest(const std::string& request)
    {
        for (int connection; (connection = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            m_connections.push_back({connection, {}});
        for (auto& [connection, received] : m_connections)
        {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = recv(connection, buffer, sizeof(buffer), 0)) > 0)
                received.append(buffer, static_cast<std::size_t>(got));
            const bool open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            if (open && received.find(request) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<std::pair<int, std::string>> m_connections;  // (each with what it sent)
};

// A menu entry's start with no web helper opens the window at once: the update program's check runs beside
// it, its request still unanswered when the window shows, and the quit does not wait for it.
TEST_F(SignedInLauncherTest, WithoutTheWebHelperAFrozenBackEndDoesNotHoldBackTheMenuStartsWindow)
{
    fs::remove(sandbox.Launcher() / platform::ProgramFileName(platform::kWebHelperProgram));
    SilentBackEnd frozen;
    ASSERT_NE(frozen.Port(), 0);
    WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(frozen.Port()) + "}");
    const platform::ProcessStartResult started = StartLauncher(sandbox, {"--skip-update"}, kWindowEnvironment);
    ASSERT_TRUE(started.ok) << started.error;
    pid = started.pid;
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "Initialization complete", 30s));
    EXPECT_NE(x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(pid), 10s), 0u);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool waiting = false;
    while (!(waiting = frozen.HoldsAnOpenRequest("GET /api/updater/version")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(waiting) << "the check's request, unanswered and still open, while the window shows";
    EXPECT_EQ(Terminate(), 0);
}

// The application name's rainbow rests with a still window (each step would present a whole picture
// again) and goes on when something moves.
TEST_F(SignedInLauncherTest, TheNamesRainbowRestsWhileTheWindowIsStillAndMovesWithIt)
{
    // (the language packs hold the name)
    fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const unsigned long window = Start();
    ASSERT_NE(window, 0u);
    x11.Raise(window);
    // The pixels of the title bar's middle, where the name is drawn.
    const auto nameArea = [&]() {
        std::vector<std::uint32_t> pixels;
        if (const std::optional<Screenshot> shot = x11.Capture(window))
            for (int y = 6; y < 40; ++y)
                for (int x = 380; x < 644; ++x)
                    pixels.push_back(shot->Pixel(x, y));
        return pixels;
    };
    // Once the start-up has settled, a second and a half without input changes nothing.
    std::vector<std::uint32_t> still;
    bool rested = false;
    for (auto deadline = std::chrono::steady_clock::now() + 15s; !rested && std::chrono::steady_clock::now() < deadline;)
    {
        still = nameArea();
        std::this_thread::sleep_for(1500ms);
        rested = !still.empty() && nameArea() == still;
    }
    ASSERT_TRUE(rested) << "the name's colour kept changing in a still window";
    // The pointer moves over the window: the rainbow turns on.
    bool moved = false;
    for (auto deadline = std::chrono::steady_clock::now() + 5s; !moved && std::chrono::steady_clock::now() < deadline;)
    {
        x11.MovePointer(window, 200 + static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 400), 400);
        std::this_thread::sleep_for(100ms);
        const std::vector<std::uint32_t> now = nameArea();
        moved = !now.empty() && now != still;
    }
    EXPECT_TRUE(moved) << "the name's colour did not move with the window";
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(SignedInLauncherTest, ALaunchLinkReachesTheRunningLauncherWithinAFrame)
{
    ASSERT_NE(Start(), 0u);
    EXPECT_EQ(RunLauncher(sandbox, {"kzl://launch/999"}, 10s), 0);
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "[WARN]  DEBUG: appid 999 not installed", 10s));
    const std::string log = ReadFile(sandbox.Log());
    EXPECT_NE(log.find("[INFO]  DEBUG: read appid=999 from pending file"), std::string::npos);
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "appcache/pending_launch.txt"));
    // The running launcher took the link: the web helper was not needed.
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / (platform::ProgramFileName(platform::kWebHelperProgram) + ".started")));

    // A file that holds no number stays and is reported once, not every frame.
    WriteFile(sandbox.Launcher() / "appcache/pending_launch.txt", "not a number");
    EXPECT_TRUE(WaitForLogLine(sandbox.Log(), "[WARN]  DEBUG: failed to read appid from pending file", 5s));
    // A second start is answered in a later frame, which reads the file again.
    EXPECT_EQ(RunLauncher(sandbox, kSignedIn, 10s), 0);
    const std::string later = ReadFile(sandbox.Log());
    EXPECT_EQ(Occurrences(later, "DEBUG: failed to read appid from pending file"), 1u);
    EXPECT_TRUE(fs::exists(sandbox.Launcher() / "appcache/pending_launch.txt"));
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(SignedInLauncherTest, TalksToTheBackEndAndKeepsTheTokenToItself)
{
    const testing_support::DemoCatalogue catalogue =
        testing_support::BuildDemoCatalogue(sandbox.Launcher().parent_path() / "backend");
    testing_support::AddDemoRoutes(backend, catalogue);
    ASSERT_NE(Start(), 0u);
    // The connection check, then the store and the profile it starts.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           (backend.RequestsTo("GET", "/api/profile").empty() || backend.RequestsTo("GET", "/api/games").empty()))
        std::this_thread::sleep_for(20ms);

    const auto version = backend.RequestsTo("GET", "/api/launcher/version");
    const auto profile = backend.RequestsTo("GET", "/api/profile");
    const auto store = backend.RequestsTo("GET", "/api/games");
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(profile.empty());
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(profile.front().Header("Authorization"), "Bearer demo-token");
    EXPECT_FALSE(version.front().HasHeader("Authorization"));
    EXPECT_FALSE(store.front().HasHeader("Authorization"));

    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(ReadFile(sandbox.Log()).find("demo-token"), std::string::npos);
}

// ---- The demo, as `make run` starts it in a terminal

// Runs scripts/run-demo on a throw-away build folder (the real one's programs linked in) in a throw-away
// HOME, without XDG folders, runtime folder or Wayland display of its own, as its own process group as a
// terminal would; ends it with Ctrl+C (SIGINT to the group) once the launcher is up.
TEST(DemoScriptTest, LeavesTheHomeAsItWasAndEndsNormallyOnCtrlC)
{
    X11Connection x11;
    if (!x11.IsOpen())
        GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
    testing_support::TempDir root;
    const fs::path build = root / "build", home = root / "home", tmp = root / "tmp";
    const fs::path realBuild = fs::path(HALVANE_LAUNCHER_PROGRAM).parent_path().parent_path();
    fs::create_directories(build / "tests/support");
    fs::create_directories(home);
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    fs::create_directory_symlink(realBuild / "stage", build / "stage");
    fs::create_symlink(realBuild / "tests/support/halvane-fake-backend", build / "tests/support/halvane-fake-backend");

    std::vector<std::string> environment = {"HOME=" + home.string(), "TMPDIR=" + tmp.string(), "ASAN_OPTIONS=detect_leaks=0"};
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name != "TMPDIR" && name != "ASAN_OPTIONS" && name != "SDL_VIDEO_DRIVER" &&
            name != "WAYLAND_DISPLAY" && name.rfind("XDG_", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // (the demo's launcher takes its instance lock in the test's own /tmp/halvane-<uid>)
    std::string wrapper = HALVANE_PRIVATE_RUNTIME_PROGRAM, bind = "--bind",
                userTemp = (root / ("shared-tmp/halvane-" + std::to_string(geteuid()))).string();
    fs::create_directories(userTemp);
    std::string script = (fs::path(HALVANE_SOURCE_DIR) / "scripts/run-demo").string(), folder = build.string();
    char bash[] = "/bin/bash";
    char* argv[] = {wrapper.data(), bind.data(), userTemp.data(), bash, script.data(), folder.data(), nullptr};
    const std::string terminalFile = (root / "terminal.txt").string();

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        setpgid(0, 0);
        const int terminal = open(terminalFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(terminal, STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        execve(wrapper.c_str(), argv, envp.data());
        _exit(127);
    }
    setpgid(pid, pid);  // (whichever runs first)
    const bool started = WaitForLogLine(build / "demo/kzlsystem/halvane_debug.cstlog", "Initialization complete", 60s);
    // (the end comes once the launcher runs its frames and has talked to the back end)
    const bool talked = started && WaitForLogLine(build / "demo-backend.log", "GET /api/profile -> 200", 30s);
    kill(-pid, SIGINT);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    const bool groupLeft = kill(-pid, 0) == 0;
    if (groupLeft)
    {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string terminal = ReadFile(terminalFile);
    ASSERT_TRUE(started) << terminal;
    EXPECT_TRUE(talked) << ReadFile(build / "demo-backend.log");

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << terminal;
    EXPECT_FALSE(groupLeft) << "a process of the demo outlived it";
    EXPECT_EQ(testing_support::ListTree(home), std::vector<std::string>{}) << "the demo wrote into HOME";
    // The demo's own desktop holds what the launcher registered.
    EXPECT_TRUE(fs::exists(build / "demo-desktop/data/applications/halvane-launcher-links.desktop"));
    // The terminal tells where things are and how to end, and nothing else of ours or of libraries.
    EXPECT_NE(terminal.find("press Ctrl+C to end the demo"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("run-demo: fake back end on http://127.0.0.1:"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("XDG_RUNTIME_DIR"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("Username from argv"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("Arg["), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("GET /"), std::string::npos) << terminal;
    std::istringstream lines(terminal);
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty())
        {
            EXPECT_NE(line.find_first_not_of("0123456789"), std::string::npos) << "a bare number: " << line;
        }
    }
}

// ---- The application object in this process

class AppCoreWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x11.IsOpen())
            GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
        // A back end that is down: a port that was free a moment ago.
        testing_support::FakeBackend closed;
        ASSERT_TRUE(closed.Start());
        port = closed.Port();
        closed.Stop();
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(port) + "}");
        WriteFile(sandbox.Launcher() / "userdata" / user / "user.json", kUserFile);
        AppCoreEnvironment environment = sandbox.Environment();
        Adjust(environment);
        app = std::make_unique<AppCore>(environment);
        ASSERT_TRUE(app->Init(0, nullptr, user, PendingAppid()));
    }
    void TearDown() override
    {
        if (app)
            app->Shutdown();
        LogClose();
    }
    // Changes the application object's surroundings before it starts.
    virtual void Adjust(AppCoreEnvironment&) {}
    // The game a launch link asks the start to run (-1: none).
    virtual int PendingAppid() const { return -1; }
    void Frames(int count) { RunFrames(*app, count); }
    // Frames until `condition` holds (15 s at most, a limit no passing run comes near).
    bool FramesUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            Frames(1);
        return condition();
    }

    static constexpr const char* kUserFile = R"({"isLoggedIn":true,"token":"t0k","username":"tester"})";
    Sandbox sandbox;
    X11Connection x11;
    std::string user = "tester";
    int port = 0;  // the back end's, down at the start
    std::unique_ptr<AppCore> app;
};

TEST_F(AppCoreWindowTest, TheConnectionDialogWhenTheBackEndIsDown)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!app->IsConnectionFailed() && std::chrono::steady_clock::now() < deadline)
        Frames(1);
    ASSERT_TRUE(app->IsConnectionFailed());
    EXPECT_FALSE(app->IsOffline());

    const unsigned long window = x11.WaitForViewableWindow(kLauncherWindowTitle, getpid(), 5s);
    ASSERT_NE(window, 0u);
    x11.Raise(window);
    Frames(10);
    // The dialog shows the check's status and the button to go on offline.
    ImGuiWindow* dialog = ImGui::FindWindowByName(kConnectionDialogTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Active);
    const std::optional<Screenshot> shot = x11.Capture(window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(SavePng(*shot, kScreenshots / "app_connection_dialog.png"));
    // The modal dims the window behind it: the centre (the dialog) differs from a corner (dimmed).
    EXPECT_NE(shot->Pixel(512, 384), shot->Pixel(5, 5));

    // A back end that does not answer signs nobody out.
    EXPECT_EQ(app->GetConfig()->GetToken(), "t0k");
    EXPECT_EQ(ReadFile(sandbox.Launcher() / "userdata" / user / "user.json"), kUserFile);
}

// A launcher started during an outage, with the connection check's and the profile load's waits shortened.
class AppCoreOutageTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment& environment) override
    {
        environment.connectionTimings.interval = 100ms;
        environment.connectionTimings.offlineInterval = 100ms;
        environment.accountTimings.retryGap = 100ms;
    }
    testing_support::FakeBackend backend;  // (outlives the application object: TearDown shuts it down first)
};

TEST_F(AppCoreOutageTest, TheBackEndsReturnLoadsTheProfileAndTheStoreWithoutARestart)
{
    const auto waitFrames = [this](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            Frames(1);
        return condition();
    };
    ASSERT_TRUE(waitFrames([&] { return app->IsConnectionFailed(); }));
    EXPECT_FALSE(app->GetAccountService()->IsProfileLoaded());
    EXPECT_FALSE(app->GetRuzodService()->IsLoaded());

    testing_support::AddDemoRoutes(backend, testing_support::BuildDemoCatalogue(sandbox.root / "backend"));
    if (!backend.Start(port))
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    ASSERT_TRUE(waitFrames([&] {
        return app->GetAccountService()->IsProfileLoaded() && app->GetRuzodService()->IsLoaded() &&
               !app->IsConnectionFailed();
    }));
    EXPECT_EQ(app->GetRuzodService()->GetGames().size(), 4u);
    EXPECT_FALSE(app->GetAccountService()->GetLibraryGames().empty());
    EXPECT_EQ(app->GetAccountService()->GetUsername(), "demo");
    EXPECT_EQ(app->GetConfig()->GetToken(), "t0k");

    // One line when the back end was lost, one when it came back.
    const std::string log = ReadFile(sandbox.Log());
    EXPECT_EQ(Occurrences(log, "[INFO]  Connection to the server lost\n"), 1u);
    EXPECT_EQ(Occurrences(log, "[INFO]  Connection to the server restored\n"), 1u);
    EXPECT_LT(log.find("Connection to the server lost"), log.find("Connection to the server restored"));
}

// A launcher that loses its back end mid-session: pings come often while online, so the loss is seen at
// once, and an hour apart while offline, so no ping can be what notices the return.
class AppCoreReturnTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment& environment) override
    {
        environment.connectionTimings.interval = 50ms;
        environment.connectionTimings.offlineInterval = 1h;
        catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);
        // (the catalogue fails at first: its later load must come from the return, not from a start)
        backend.SetRoute("GET", "/api/games", testing_support::TextReply("<html>busy</html>", 503));
        started = backend.Start(port);
    }
    // Frames until the start's profile load and its (failing) catalogue load have ended.
    bool FirstLoadsEnded()
    {
        return FramesUntil([&] {
            return app->GetAccountService()->IsProfileLoaded() && !app->GetRuzodService()->IsLoading() &&
                   !backend.RequestsTo("GET", "/api/games").empty();
        });
    }
    // The labels of the items the next frame lays out.
    std::vector<std::string> ItemsOfAFrame()
    {
        struct Sink : ImGuiItemHookSink
        {
            std::vector<std::string> labels;
        } sink;
        sink.User = &sink;
        sink.ItemInfo = [](void* user, ImGuiID, const char* label, ImGuiItemStatusFlags) {
            static_cast<Sink*>(user)->labels.emplace_back(label ? label : "");
        };
        ImGuiContext& context = *ImGui::GetCurrentContext();
        context.TestEngine = &sink;
        context.TestEngineHookItems = true;
        Frames(1);
        context.TestEngine = nullptr;
        context.TestEngineHookItems = false;
        return sink.labels;
    }
    // How many cards of the catalogue the store shows (its search field stands above them).
    int StoreCards()
    {
        app->GetUIController()->SetActiveSection(NavSection_Ruzod);
        Frames(2);
        const std::vector<std::string> labels = ItemsOfAFrame();
        if (std::find(labels.begin(), labels.end(), "##ruzod_search") == labels.end())
            return -1;
        return static_cast<int>(std::count(labels.begin(), labels.end(), "##ruzod_click"));
    }

    testing_support::FakeBackend backend;  // (outlives the application object: TearDown shuts it down first)
    testing_support::DemoCatalogue catalogue;
    bool started = false;
};

TEST_F(AppCoreReturnTest, TheFirstAnswerAfterAnOutageBringsBackTheStoreAndTheConnection)
{
    if (!started)
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    ASSERT_TRUE(FirstLoadsEnded());
    ASSERT_FALSE(app->GetRuzodService()->IsLoaded());
    ASSERT_FALSE(app->IsConnectionFailed());

    // The back end goes away; the store shows no catalogue and the launcher is offline.
    backend.Stop();
    ASSERT_TRUE(FramesUntil([&] { return app->IsOffline(); }));
    EXPECT_TRUE(app->IsConnectionFailed());
    EXPECT_EQ(StoreCards(), -1);
    // (the library is shown while the back end returns: the store's screen asks for nothing meanwhile)
    app->GetUIController()->SetActiveSection(NavSection_Library);
    Frames(2);

    // It comes back with its catalogue, and one request of the application gets an answer.
    testing_support::AddDemoRoutes(backend, catalogue);
    if (!backend.Start(port))
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    const size_t pings = backend.RequestsTo("GET", "/api/ping").size();
    std::thread([client = app->GetNetworkClient()] { client->Get("/api/launcher/version", ""); }).join();
    ASSERT_TRUE(FramesUntil([&] {
        return !app->IsOffline() && !app->IsConnectionFailed() && app->GetRuzodService()->IsLoaded();
    }));
    EXPECT_EQ(StoreCards(), 4);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/ping").size(), pings);  // (no ping saw it)
    const std::string log = ReadFile(sandbox.Log());
    EXPECT_EQ(Occurrences(log, "[INFO]  Connection to the server lost\n"), 1u);
    EXPECT_EQ(Occurrences(log, "[INFO]  Connection to the server restored\n"), 1u);
}

// The store a user looks at while the back end is away asks whether it is back, a few seconds apart: the
// catalogue comes with its return, though the next ping of the offline interval is an hour away and no
// other request of the application gets an answer meanwhile.
TEST_F(AppCoreReturnTest, TheStoreShownWhileTheBackEndIsAwayBringsTheCatalogueAtItsReturn)
{
    if (!started)
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    ASSERT_TRUE(FirstLoadsEnded());
    backend.Stop();
    ASSERT_TRUE(FramesUntil([&] { return app->IsOffline(); }));
    EXPECT_EQ(StoreCards(), -1);
    const std::vector<std::string> labels = ItemsOfAFrame();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const std::string& label) {
        return label.ends_with("##ruzod_retry");
    }));

    testing_support::AddDemoRoutes(backend, catalogue);
    backend.ClearRequests();
    if (!backend.Start(port))
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(FramesUntil([&] { return !app->IsOffline() && app->GetRuzodService()->IsLoaded(); }));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();
    EXPECT_EQ(StoreCards(), 4);
    // (one check a gap, not one a frame; the checker's next ping is an hour away)
    const size_t pings = backend.RequestsTo("GET", "/api/ping").size();
    EXPECT_GE(pings, 1u);
    EXPECT_LE(pings, 1u + static_cast<size_t>(seconds / 3.0));
}

// A back end in partial failure: everything answers but the catalogue (503) and the pictures (404). An
// answer after the catalogue's 503 is no return while the pings get through, so no picture is asked for
// faster than its back-off allows and the catalogue is not fetched again at each answer. The image cache's
// clock is driven through a minute in steps of a second, each step's loads waited for. The start-up check
// gets its answer at once, or (the parameter) only once the pictures the profile's library asks for have
// failed: then its answer is a return, which forgets their failures.
class AppCorePartialFailureTest : public AppCoreWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool StartUpAnswersLast() const { return GetParam(); }
    void Adjust(AppCoreEnvironment& environment) override
    {
        environment.connectionTimings.interval = 1h;
        environment.connectionTimings.offlineInterval = 1h;
        environment.connectionTimings.startupWait = 1min;  // (the held answer is no silence)
        const testing_support::DemoCatalogue catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);
        if (StartUpAnswersLast())
        {
            testing_support::FakeRoute version;
            version.path = "/api/launcher/version";
            version.reply = testing_support::JsonReply(R"({"url":"/pkg/launcher.zip","version":")" + catalogue.launcherVersion + "\"}");
            version.held = true;
            backend.SetRoute(version);
        }
        backend.SetRoute("GET", "/api/games", testing_support::TextReply("<html>busy</html>", 503));
        for (const testing_support::DemoGame& game : catalogue.games)
            for (const testing_support::DemoImageSize& image : testing_support::kDemoImages)
                backend.SetRoute("GET", "/api/games/" + std::to_string(game.appid) + "/icons/" + image.name,
                                 testing_support::TextReply("<html>not found</html>", 404));
        started = backend.Start(port);
    }
    testing_support::FakeBackend backend;  // (outlives the application object: TearDown shuts it down first)
    bool started = false;
};

TEST_P(AppCorePartialFailureTest, RequestsInAMinuteStayWithinTheBackOffs)
{
    if (!started)
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    std::atomic<std::int64_t> elapsed{0};  // the image cache's time, in seconds after the start
    const ImageCache::Clock::time_point start = ImageCache::Clock::now();
    app->GetImageCache()->SetClock([&] { return start + std::chrono::seconds(elapsed.load()); });
    struct PictureRequests
    {
        int count = 0;
        bool firstBeforeCatalogue = false;  // its first request reached the back end before the catalogue's
    };
    const auto pictureRequests = [&] {
        std::map<std::string, PictureRequests> pictures;
        bool catalogueAsked = false;
        for (const testing_support::RecordedRequest& request : backend.Requests())
        {
            catalogueAsked = catalogueAsked || request.path == "/api/games";
            if (request.path.find("/icons/") == std::string::npos)
                continue;
            PictureRequests& picture = pictures[request.path];
            if (picture.count++ == 0)
                picture.firstBeforeCatalogue = !catalogueAsked;
        }
        return pictures;
    };
    if (StartUpAnswersLast())
    {
        ASSERT_TRUE(FramesUntil([&] { return app->GetAccountService()->IsProfileLoaded() && !pictureRequests().empty(); }));
        ASSERT_TRUE(app->GetImageCache()->WaitForImageLoads(30s));
        backend.ReleaseHeldReplies();
    }
    ASSERT_TRUE(FramesUntil([&] {
        return app->GetAccountService()->IsProfileLoaded() && !backend.RequestsTo("GET", "/api/games").empty() &&
               !pictureRequests().empty();
    }));
    for (elapsed = 1; elapsed.load() <= 60; ++elapsed)
    {
        Frames(2);
        ASSERT_TRUE(app->GetImageCache()->WaitForImageLoads(30s));
        ASSERT_TRUE(FramesUntil([&] { return !app->GetRuzodService()->IsLoading(); }));
    }
    // Each picture at 0, 5, 15 and 35 s (its delays 5, 10, 20 and 40 s); the catalogue once, at the start.
    // The start-up check's answer is the back end's first, a return, which forgets the pictures' failures
    // before the catalogue is asked for: a picture that failed before that (the profile's library asks for
    // them at once) starts its delays afresh, once. A picture first asked for after the catalogue failed
    // after the return and is held to its delays alone.
    const std::map<std::string, PictureRequests> pictures = pictureRequests();
    EXPECT_FALSE(pictures.empty());
    for (const auto& [path, picture] : pictures)
        EXPECT_LE(picture.count, picture.firstBeforeCatalogue ? 5 : 4) << path;
    if (StartUpAnswersLast())
    {
        EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [](const auto& picture) { return picture.second.count == 5; }))
            << "the returned back end was not asked again for what had failed";
    }
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 1u);
    EXPECT_FALSE(app->IsOffline());
}

INSTANTIATE_TEST_SUITE_P(StartUpCheck, AppCorePartialFailureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "AnswersLast" : "AnswersAtOnce"; });

// A launcher whose data folder is laid out as the build lays it out, so start-up makes textures through
// the image cache (the default avatar among them).
class AppCoreWithDataTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment&) override
    {
        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// The end releases the textures while the image cache and the OpenGL context still exist; deleting the
// application afterwards reaches neither (an address-sanitizer build stops here when it does).
TEST_F(AppCoreWithDataTest, EndsAfterReleasingItsTexturesAndIsDeletedCleanly)
{
    Frames(3);
    AccountService* account = app->GetAccountService();
    ASSERT_NE(account->GetAvatarTexture(), 0u);
    app->Shutdown();
    EXPECT_EQ(account->GetAvatarTexture(), 0u);
    app.reset();
}

// A launcher started by a launch link for an installed game, signed in to a back end that answers, with a
// statistics file it cannot read and the leftover of an interrupted write in its library folder.
class AppCoreLinkStartTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment&) override
    {
        testing_support::AddDemoRoutes(backend, testing_support::BuildDemoCatalogue(sandbox.root / "backend"));
        ASSERT_TRUE(backend.Start());
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        // Larger than any statistics file the launcher reads; its head is a real record.
        fs::create_directories(StatsFile().parent_path());
        WriteFile(StatsFile(), std::string("\x5f\xc3\xd1\xa7\xc0\xa2\x48\x8f\x5e\x19\xd3\xa7\xc0", 13));
        fs::resize_file(StatsFile(), 20ull * 1024 * 1024);
        statistics = ReadFile(StatsFile());
        const fs::path library = sandbox.Launcher() / "norvolibary";
        WriteFile(library / "appmanifest_77.acf", "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh");
        WriteFile(library / "common/Wind/wind.sh", "#!/bin/sh\n");
        fs::permissions(library / "common/Wind/wind.sh", fs::perms::owner_all);
        WriteFile(leftover, "half");
    }
    int PendingAppid() const override { return 77; }
    fs::path StatsFile() const { return sandbox.Launcher() / "userdata" / user / "data.cst"; }

    testing_support::FakeBackend backend;  // (outlives the application object)
    std::string statistics;                // the statistics file as planted
    const fs::path leftover = sandbox.Launcher() / "norvolibary/.appmanifest_77.acf.0123456789abcdef.tmp";
};

// The profile load hands its last-played times to the game library, whose guard keeps a statistics file it
// could not read: after the load, the play-time fetch and the end, the file is exactly as it was.
TEST_F(AppCoreLinkStartTest, AStatisticsFileThatCouldNotBeReadOutlivesTheProfileLoad)
{
    GameManager* games = app->GetGameManager();
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    const auto synced = [&] {
        return app->GetAccountService()->IsProfileLoaded() && !backend.RequestsTo("GET", "/api/user/stats").empty() &&
               !games->IsStatsSyncing();
    };
    while (!synced() && std::chrono::steady_clock::now() < deadline)
        Frames(1);
    ASSERT_TRUE(synced());
    EXPECT_EQ(games->GetLastPlayedMap().count(1001), 1u);  // (the profile's times did arrive)
    EXPECT_EQ(fs::file_size(StatsFile()), statistics.size());
    EXPECT_TRUE(ReadFile(StatsFile()) == statistics);
    app->Shutdown();
    app.reset();
    EXPECT_EQ(fs::file_size(StatsFile()), statistics.size());
    EXPECT_TRUE(ReadFile(StatsFile()) == statistics);
}

// What interrupted writes left is removed before the launch link's game starts.
TEST_F(AppCoreLinkStartTest, LeftoversOfInterruptedWritesGoBeforeTheLinksGameStarts)
{
    EXPECT_FALSE(fs::exists(leftover));
    // (the game starts in a frame, once its cloud save has been looked for)
    ASSERT_TRUE(FramesUntil([&] { return ReadFile(sandbox.Log()).find("Final command line: ") != std::string::npos; }));
    const std::string log = ReadFile(sandbox.Log());
    const size_t removed = log.find("Removed the leftover of an interrupted write: " + leftover.string());
    const size_t launched = log.find("Final command line: ");
    ASSERT_NE(removed, std::string::npos) << log;
    ASSERT_NE(launched, std::string::npos) << log;
    EXPECT_LT(removed, launched);
}

// A launcher with game 77 installed, whose program notes each of its starts, signed in to a back end that
// holds the game's save rules until the test lets them go.
class AppCoreHeldRestoreTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment&) override
    {
        testing_support::AddDemoRoutes(backend, testing_support::BuildDemoCatalogue(sandbox.root / "backend"));
        backend.SetRoute(testing_support::HeldSyncRules(77));
        ASSERT_TRUE(backend.Start());
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        const fs::path library = sandbox.Launcher() / "norvolibary";
        WriteFile(library / "appmanifest_77.acf", "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh");
        WriteFile(library / "common/Wind/wind.sh", "#!/bin/sh\necho started >> '" + starts.string() + "'\n");
        fs::permissions(library / "common/Wind/wind.sh", fs::perms::owner_all);
    }
    // A launch link of game 77 handed over as a second start hands it over, taken by the frames.
    void HandOverLink()
    {
        const fs::path cache = app->GetConfig()->GetAppCacheDir();
        ASSERT_TRUE(WritePendingLaunchFile(cache, 77).ok);
        ASSERT_TRUE(FramesUntil([&] { return !fs::exists(cache / kPendingLaunchFileName); }));
    }
    std::size_t RulesAsked() const { return backend.RequestsTo("GET", "/api/games/77/sync_rules").size(); }
    std::size_t LaunchesLogged() const
    {
        const std::string log = ReadFile(sandbox.Log());
        std::size_t count = 0;
        for (std::size_t at = log.find("DEBUG: launching game index"); at != std::string::npos;
             at = log.find("DEBUG: launching game index", at + 1))
            ++count;
        return count;
    }

    testing_support::FakeBackend backend;  // (outlives the application object)
    const fs::path starts = sandbox.root / "starts.txt";
};

// While the back end holds the save's rules the frames go on and the game is starting; a second launch link
// and a start from the tray's menu meanwhile start nothing more. Once the rules come, the game starts once.
TEST_F(AppCoreHeldRestoreTest, ALinksStartWaitsForTheCloudSaveInTheBackgroundAndStartsTheGameOnce)
{
    GameManager& games = *app->GetGameManager();
    HandOverLink();
    ASSERT_TRUE(FramesUntil([&] { return RulesAsked() == 1; }));
    EXPECT_TRUE(games.IsGameStarting(77));

    HandOverLink();
    // (the tray's menu sends its own event type: each type is tried, and only the tray's starts anything)
    const std::size_t launches = LaunchesLogged();
    for (Uint32 type = SDL_EVENT_USER; type < SDL_EVENT_LAST; ++type)
        app->HandleEvent(MakeTrayEvent(type, {TrayEvent_LaunchGame, 77}));
    EXPECT_EQ(LaunchesLogged(), launches + 1);
    Frames(3);
    EXPECT_TRUE(games.IsGameStarting(77));
    EXPECT_FALSE(fs::exists(starts));

    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return fs::exists(starts) && !games.IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(starts), "started\n");
    EXPECT_EQ(RulesAsked(), 2u);  // (the restore's, and the upload's after the end)
    EXPECT_TRUE(sandbox.errors.empty());
}

// A quit while the back end holds the save's rules ends at once, and the game never starts.
TEST_F(AppCoreHeldRestoreTest, AQuitWhileTheCloudSaveIsHeldEndsAtOnceAndStartsNothing)
{
    HandOverLink();
    ASSERT_TRUE(FramesUntil([&] { return RulesAsked() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    app->Shutdown();
    // (only a bound for a quit that waits out the held reply: that one takes the client's 30 s)
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_NE(ReadFile(sandbox.Log()).find("Start of game 77 dropped: the launcher is ending"), std::string::npos);
    std::this_thread::sleep_for(200ms);  // (a program started by mistake would have written by now)
    EXPECT_FALSE(fs::exists(starts));
}

// A sign-out while the back end holds the save's rules drops the start: the page no longer shows it
// starting, no box is shown, and once the rules come nothing starts.
TEST_F(AppCoreHeldRestoreTest, ASignOutWhileTheCloudSaveIsHeldDropsTheStartAndStartsNothing)
{
    GameManager& games = *app->GetGameManager();
    HandOverLink();
    ASSERT_TRUE(FramesUntil([&] { return RulesAsked() == 1; }));
    ASSERT_TRUE(games.IsGameStarting(77));
    // (every road out of the account goes through this: the profile menu, another account, a refused token)
    app->GetAccountService()->Logout();
    ASSERT_TRUE(FramesUntil([&] { return !games.IsGameStarting(77); }));
    EXPECT_NE(ReadFile(sandbox.Log()).find("Start of game 77 dropped: the user signed out"), std::string::npos);
    backend.ReleaseHeldReplies();
    Frames(5);
    std::this_thread::sleep_for(200ms);  // (a program started by mistake would have written by now)
    Frames(2);
    EXPECT_FALSE(fs::exists(starts));
    EXPECT_FALSE(games.IsAnyGameRunning());
    EXPECT_TRUE(sandbox.errors.empty());
}

// A launcher with its language packs and game 77 installed, whose folder other users can write; its
// program would note its start.
class AppCoreRefusedLinkTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment&) override
    {
        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path library = sandbox.Launcher() / "norvolibary";
        WriteFile(library / "appmanifest_77.acf", "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh");
        WriteFile(library / "common/Wind/wind.sh", "#!/bin/sh\ntouch '" + started.string() + "'\n");
        fs::permissions(library / "common/Wind/wind.sh", fs::perms::owner_all);
        ASSERT_EQ(chmod((library / "common/Wind").c_str(), 0777), 0);
    }
    const fs::path started = sandbox.root / "started";
};

// A launch link to a game that another user could change ends in the message box, which names the folder
// and how to close it; the game does not start.
TEST_F(AppCoreRefusedLinkTest, ALaunchLinkToAGameOthersCouldChangeEndsInTheMessageBoxAndStartsNothing)
{
    const fs::path cache = app->GetConfig()->GetAppCacheDir();
    ASSERT_TRUE(WritePendingLaunchFile(cache, 77).ok);
    ASSERT_TRUE(FramesUntil([&] { return !sandbox.errors.empty(); }));
    ASSERT_EQ(sandbox.errors.size(), 1u);
    const std::string folder = fs::canonical(sandbox.Launcher() / "norvolibary/common/Wind").string();
    EXPECT_EQ(sandbox.errors[0].first, kLauncherWindowTitle);
    EXPECT_NE(sandbox.errors[0].second.find("other users can write to the folder " + folder + "."), std::string::npos)
        << sandbox.errors[0].second;
    EXPECT_NE(sandbox.errors[0].second.find("chmod go-w " + folder), std::string::npos) << sandbox.errors[0].second;
    Frames(3);
    EXPECT_EQ(sandbox.errors.size(), 1u);
    std::this_thread::sleep_for(200ms);  // (a program started by mistake would have written by now)
    EXPECT_FALSE(fs::exists(started));
    EXPECT_FALSE(app->GetGameManager()->IsAnyGameRunning());
}

TEST_F(AppCoreWindowTest, WheelEventsAreSmoothedIntoTheFrames)
{
    // What Dear ImGui received as this frame's wheel movement, read right after NewFrame.
    static ImVec2 frameWheel;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = [](ImGuiContext* context, ImGuiContextHook*) {
        frameWheel = ImVec2(context->IO.MouseWheelH, context->IO.MouseWheel);
    };
    ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    // (a frame whose mouse moved hands its wheel input to the next frame: the mouse settles first)
    Frames(3);

    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(app->GetWindow());
    wheel.wheel.x = 1.0f;
    wheel.wheel.y = 1.0f;
    EXPECT_TRUE(app->HandleEvent(wheel));
    app->RunFrame();
    EXPECT_FLOAT_EQ(frameWheel.y, 0.7f * 0.03f);
    EXPECT_FLOAT_EQ(frameWheel.x, -0.7f * 0.03f); // the SDL3 backend's direction
    app->RunFrame();
    EXPECT_FLOAT_EQ(frameWheel.y, 0.7f * 0.97f * 0.03f);
}

TEST_F(AppCoreWindowTest, ShowRequestsOfOtherProcessesAreServedByTheFrame)
{
    SDL_HideWindow(app->GetWindow());
    app->SetLowPowerMode(true);
    Frames(2);
    auto contact = std::async(std::launch::async, [this] {
        // (a failure bound: the frames below answer at once, however slowly a loaded machine draws them)
        return platform::ContactRunningInstance(sandbox.Runtime(), kInstanceLockName, platform::InstanceRequest::Show, 20s);
    });
    while (contact.wait_for(0ms) != std::future_status::ready)
        Frames(1);
    EXPECT_EQ(contact.get(), platform::InstanceContact::Done);
    Frames(3);
    EXPECT_FALSE(SDL_GetWindowFlags(app->GetWindow()) & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(app->IsLowPowerMode()); // showing the window ends low-power mode
}

// Hidden in the tray, the window builds and draws nothing, whatever the order of the events that brought it
// there (a focus event after the hide ends low-power mode); shown again, its frames come back.
TEST_F(AppCoreWindowTest, AHiddenWindowBuildsNothingOnEveryRoadIntoTheTray)
{
    Frames(3);
    for (const bool focusEventAfterTheHide : {false, true})
    {
        SCOPED_TRACE(focusEventAfterTheHide);
        SDL_HideWindow(app->GetWindow());
        app->SetLowPowerMode(true);
        if (focusEventAfterTheHide)
        {
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
            event.window.windowID = SDL_GetWindowID(app->GetWindow());
            app->HandleEvent(event);
            EXPECT_FALSE(app->IsLowPowerMode());
        }
        const int before = ImGui::GetFrameCount();
        Frames(5);
        EXPECT_EQ(ImGui::GetFrameCount(), before);
        SDL_ShowWindow(app->GetWindow());
        Frames(2);
        EXPECT_GT(ImGui::GetFrameCount(), before);
    }
}

// A session bus that takes its time: the tray-host question (at the tenth frame, and again at each close
// of the window) waits for it on a worker, and the frames go on meanwhile.
class AppCoreSlowBusTest : public AppCoreWindowTest
{
protected:
    struct Bus
    {
        std::mutex mutex;
        std::condition_variable changed;
        int asked = 0;
        int answered = 0;  // questions let through
        platform::TrayHostState host = platform::TrayHostState::HostPresent;
    };

    void Adjust(AppCoreEnvironment& environment) override
    {
        // (the tray icon itself talks to a bus of the test's own)
        if (sessionBus.Address().empty())
            return;
        setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.Address().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        environment.queryTrayHost = [bus = bus] {
            std::unique_lock lock(bus->mutex);
            const int question = ++bus->asked;
            bus->changed.notify_all();
            bus->changed.wait(lock, [&] { return bus->answered >= question; });
            return bus->host;
        };
    }
    void TearDown() override
    {
        Answer(100);  // (no question stays out at the end)
        AppCoreWindowTest::TearDown();
    }
    void Answer(int questions)
    {
        std::lock_guard lock(bus->mutex);
        bus->answered = questions;
        bus->changed.notify_all();
    }
    int Asked()
    {
        std::lock_guard lock(bus->mutex);
        return bus->asked;
    }
    bool FramesUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            Frames(1);
        return condition();
    }

    testing_support::PrivateSessionBus sessionBus;
    std::shared_ptr<Bus> bus = std::make_shared<Bus>();
};

TEST_F(AppCoreSlowBusTest, TheTrayHostQuestionNeverHoldsUpAFrame)
{
    if (sessionBus.Address().empty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // The start's question hangs: frames go on, and the icon waits for the answer.
    ASSERT_TRUE(FramesUntil([&] { return Asked() == 1; }));
    Frames(50);
    EXPECT_EQ(ReadFile(sandbox.Log()).find("Tray icon shown"), std::string::npos);
    Answer(1);
    ASSERT_TRUE(FramesUntil([&] { return ReadFile(sandbox.Log()).find("Tray icon shown") != std::string::npos; }));

    // The close asks again, and the window stays until the answer comes; frames go on meanwhile.
    app->CloseWindow();
    ASSERT_TRUE(FramesUntil([&] { return Asked() == 2; }));
    Frames(50);
    EXPECT_FALSE(SDL_GetWindowFlags(app->GetWindow()) & SDL_WINDOW_HIDDEN);
    Answer(2);
    ASSERT_TRUE(FramesUntil([&] { return (SDL_GetWindowFlags(app->GetWindow()) & SDL_WINDOW_HIDDEN) != 0; }));
    EXPECT_TRUE(app->IsLowPowerMode());
    EXPECT_NE(ReadFile(sandbox.Log()).find("Window closed to the tray"), std::string::npos);

    // Shown again, then closed while the panel has gone: minimised, not hidden.
    SDL_ShowWindow(app->GetWindow());
    Frames(2);
    {
        std::lock_guard lock(bus->mutex);
        bus->host = platform::TrayHostState::NoHost;
    }
    app->CloseWindow();
    ASSERT_TRUE(FramesUntil([&] { return Asked() == 3; }));
    Answer(3);
    ASSERT_TRUE(FramesUntil([&] {
        return ReadFile(sandbox.Log()).find("Window minimised: no tray icon would bring it back") != std::string::npos;
    }));
    EXPECT_FALSE(SDL_GetWindowFlags(app->GetWindow()) & SDL_WINDOW_HIDDEN);
}

// The files the frames save go through the background writer: while the disk holds a write the frames go
// on, and the end writes what is still queued before it returns (the next start finds it).
TEST_F(AppCoreWindowTest, FramesGoOnWhileTheDiskHoldsAWriteAndTheEndWritesWhatIsQueued)
{
    testing_support::HeldWrites held;
    app->GetBackgroundWriter()->WaitUntilIdle();  // (what the start saved)
    app->GetBackgroundWriter()->SetFileWriter(held.Writer());
    ConfigManager& config = *app->GetConfig();
    config.SetLogoPosition(5, 0.1f, 0.1f, 0.3f, 0.3f);
    ASSERT_TRUE(held.WaitForWrites(1));
    config.SetLogoPosition(5, 0.25f, 0.75f, 0.3f, 0.3f);
    Frames(50);
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "appcache/logo_positions.json"));

    // (the disk lets go once the end has begun; the end's own saves queue behind the held write)
    std::thread disk([&] {
        WaitForLogLine(sandbox.Log(), "Application quitting", 10s);
        held.Release();
    });
    app->Shutdown();
    disk.join();
    const std::string saved = ReadFile(sandbox.Launcher() / "appcache/logo_positions.json");
    EXPECT_NE(saved.find("0.75"), std::string::npos) << saved;
    EXPECT_NE(held.Thread(), std::this_thread::get_id());
}

// The start's own files (the launch-link registration, the default library's marker) are written by the
// background writer once the lock is held: a disk that holds every write holds back neither the start nor
// its frames, and the files are there once it lets go.
class AppCoreSlowDiskStartTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment& environment) override { environment.fileWriter = held.Writer(); }
    void TearDown() override
    {
        held.Release();
        AppCoreWindowTest::TearDown();
    }
    testing_support::HeldWrites held;
};

TEST_F(AppCoreSlowDiskStartTest, TheStartsOwnWritesHoldBackNoFrame)
{
    // (the fixture's start has returned while the disk holds its first write)
    ASSERT_TRUE(held.WaitForWrites(1));
    Frames(3);
    const fs::path entry = sandbox.root / "data/applications/halvane-launcher-links.desktop";
    const fs::path defaults = sandbox.root / "config/mimeapps.list";
    const fs::path marker = sandbox.Launcher() / "norvolibary/lib.qdf";
    for (const fs::path& file : {entry, defaults, marker})
        EXPECT_FALSE(fs::exists(file)) << file;

    held.Release();
    app->GetBackgroundWriter()->WaitUntilIdle();
    const std::vector<fs::path> begun = held.Begun();
    for (const fs::path& file : {entry, defaults, marker})
        EXPECT_NE(std::find(begun.begin(), begun.end(), file), begun.end()) << file;
    EXPECT_NE(held.Thread(), std::this_thread::get_id());
    EXPECT_NE(ReadFile(entry).find("MimeType=x-scheme-handler/kzl;x-scheme-handler/rvo;\n"), std::string::npos);
    EXPECT_NE(ReadFile(defaults).find("x-scheme-handler/kzl=halvane-launcher-links.desktop"), std::string::npos);
    EXPECT_EQ(ReadFile(marker), "qdf::true");
}

// Quit, and start again at once, while the quitting launcher still writes what it queued (a slow disk):
// the new start learns that the first one is ending, waits for it, and opens its own window once the
// first has ended.
class AppCoreQuitTest : public AppCoreWindowTest
{
protected:
    void Adjust(AppCoreEnvironment& environment) override
    {
        environment.instanceEndingAnswered = [this] {
            std::lock_guard lock(mutex);
            ++endingAnswers;
            answered.notify_all();
        };
    }
    bool WaitForAnEndingAnswer()
    {
        std::unique_lock lock(mutex);
        return answered.wait_for(lock, 20s, [this] { return endingAnswers > 0; });
    }

    std::mutex mutex;
    std::condition_variable answered;
    int endingAnswers = 0;
};

TEST_F(AppCoreQuitTest, AStartDuringTheQuitsWritesOpensItsWindowOnceTheFirstHasEnded)
{
    InstallLauncher(sandbox);
    testing_support::HeldWrites held;
    app->GetBackgroundWriter()->WaitUntilIdle();
    app->GetBackgroundWriter()->SetFileWriter(held.Writer());
    app->GetConfig()->SetLogoPosition(5, 0.25f, 0.75f, 0.3f, 0.3f); // (a write the disk holds)
    ASSERT_TRUE(held.WaitForWrites(1));

    // The second start comes once the first has begun to end; the disk lets go once that start was told.
    platform::ProcessStartResult second;
    bool told = false;
    std::thread reopen([&] {
        WaitForLogLine(sandbox.Log(), "Application quitting", 10s);
        second = StartLauncher(sandbox, {"--skip-update", "--loginsuccessfull", "--username=" + user},
                               {{"ASAN_OPTIONS", "detect_leaks=0"}, {"DBUS_SESSION_BUS_ADDRESS", ""}});
        told = WaitForAnEndingAnswer();
        held.Release();
    });
    app->Shutdown();
    reopen.join();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(told);
    EXPECT_NE(x11.WaitForViewableWindow(kLauncherWindowTitle, static_cast<long>(second.pid), 30s), 0u);
    // (what the first one wrote on its way out is there)
    EXPECT_NE(ReadFile(sandbox.Launcher() / "appcache/logo_positions.json").find("0.75"), std::string::npos);
    kill(static_cast<pid_t>(second.pid), SIGTERM);
    EXPECT_EQ(WaitLauncher(second.pid, 20s), 0);
}

TEST_F(AppCoreWindowTest, InterfaceScaleIsClampedKeepsTheColoursAndIsSaved)
{
    Frames(1);
    const ImVec4 text = ImGui::GetStyle().Colors[ImGuiCol_Text];
    const float padding = ImGui::GetStyle().WindowPadding.x;
    app->SetUIScale(3.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(style.FontScaleMain, 2.0f);
    EXPECT_FLOAT_EQ(style.WindowPadding.x, std::trunc(padding * 2.0f));
    EXPECT_EQ(style.Colors[ImGuiCol_Text].x, text.x);
    EXPECT_GE(style.FrameBorderSize, 0.5f);
    EXPECT_FLOAT_EQ(app->GetConfig()->GetUISettings().window_scale_ui, 2.0f);
    app->GetBackgroundWriter()->WaitUntilIdle();
    EXPECT_NE(ReadFile(sandbox.Data("config.json")).find("\"window_scale_ui\": 2.0"), std::string::npos);
    app->SetUIScale(0.1f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontScaleMain, 0.5f);
    Frames(1);
}

} // namespace
