// Start-up cost of the launcher against the bare SDL3 + OpenGL 3.3 + Dear ImGui program (window_smoke),
// both measured in the same run on the same X display:
//   - time from starting the process to its first presented frame (its window shows drawn pixels);
//   - resident memory 5 s after the start;
// and the launcher's CPU use over 10 s while idle: in low-power mode (window in the tray), and with the
// window shown and still against the same window redrawing freely (every frame asking for full-rate
// frames, as before a still window learnt to wait); then, with the window shown and left alone, the CPU use
// on the library, on the library after a grid card was hovered and the pointer left the window, on the
// store, a game's page, the profile page, and hidden in the tray; and the profile page's frames per second
// (its ring of dots moves) with the keyboard focus and without; and, with an installation downloading
// (the back end sends the package slowly), a game's page that shows its progress and the store that does
// not. Hidden in the tray is read on two roads: hidden and put in low-power mode as the close button does,
// and the same followed by a late focus event (which ends low-power mode). Every CPU figure has the
// presents per second of the same 10 s beside it: a page whose picture changes presents, a still one not.
// Two readings of their own, each chosen by its option alone: --slow-disk ticks and unticks "autostart" in
// the settings window while every fsync of the launcher takes 800 ms, and gives the longest frame after
// each click (aim: no frame waits for the disk, under 100 ms); --frozen-backend times ten starts to the
// first frame while the back end (the standalone fake back end) is stopped with SIGSTOP, so every request
// hangs unanswered, on the signed-in road and on the menu entry's (aim: under 3 s each); --partial-failure
// counts the requests the signed-in launcher makes in its first minute (or S seconds) of a back end that
// answers everything but the catalogue (503) and the pictures (404), with the catalogue's among them and the
// most in any second (aim: within the back-offs: the catalogue once a ping, each picture at 0, 5, 15 and
// 35 s, no burst).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" app_startup_bench [--runs N] [--idle-only] [--screens-only]
//                                                            [--only TEXT] [--slow-disk] [--frozen-backend]
//                                                            [--partial-failure [S]]
//
// Prints each measurement (median of the runs) and the ratios; aims: at most 1.3x the bare program's time
// and memory, under 0.5 % of one core while in the tray and under 1 % with the still window shown; the
// profile page at most 30 frames a second with the focus and 5 without; during a download at most 10 % on
// the game's page and 1 % on the store; under 0.3 % hidden in the tray. --idle-only skips the start-up
// time and memory, --screens-only everything but the screens, --only TEXT reads only the screens whose row
// contains TEXT. Each screen is read --runs times (the median is shown, with the spread). With
// $HALVANE_BENCH_SHOTS naming a folder, a picture of each shown screen is saved there.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"
#include "x11_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Program
{
    const char* name;
    fs::path path;
    std::vector<std::string> arguments;
    std::string windowTitle;
};

struct Sandbox
{
    testing_support::TempDir root;
    testing_support::FakeBackend backend;
    fs::path launcherFolder;
    testing_support::DemoCatalogue catalogue;
};

// The sandbox's folder that the programs see as "/tmp/halvane-<uid>" (halvane-private-runtime): their
// instance lock stays apart from a launcher the developer runs.
fs::path g_userTemp;

void Setenv(const char* name, const fs::path& value)
{
    setenv(name, value.c_str(), 1);
}

// Packages go out at the demo's rate: a few pieces between two of the progress's redraws (4 a second), so
// the figures on a downloading game's page change at each one.
constexpr std::size_t kPackageBytesPerSecond = 48 * 1024;

// Gives the game's package the weight of `bytes` (its files and one stored file of noise), so that a
// download started by a screen probe keeps moving through every reading of the run: a light package at
// this rate would be done, or a slow rate would bring a piece only every few seconds, and the page would
// be still while it is read. (Not much heavier than that: the back end reads the whole file at each
// request, the download's resumptions included.)
void WriteLongPackage(const testing_support::DemoCatalogue& catalogue, int appid, std::size_t bytes)
{
    const auto game = std::find_if(catalogue.games.begin(), catalogue.games.end(),
                                   [appid](const testing_support::DemoGame& g) { return g.appid == appid; });
    std::vector<testing_support::ZipFixtureEntry> entries = testing_support::DemoPackageEntries(*game);
    std::string noise(bytes, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (char& byte : noise)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
    entries.push_back({.name = "data/weight.dat", .data = std::move(noise), .unixMode = 0100644, .store = true});
    testing_support::BuildZip(testing_support::DemoPackagePath(catalogue, appid), entries);
}

// A launcher installation with its data folder, a signed-in user and the fake back end, whose game
// package lasts `downloadSeconds` of downloading; the environment points every per-user folder into the
// sandbox.
bool PrepareSandbox(Sandbox& sandbox, std::size_t downloadSeconds)
{
    sandbox.launcherFolder = sandbox.root / "launcher";
    g_userTemp = sandbox.root / "shared-tmp" / ("halvane-" + std::to_string(geteuid()));
    for (const char* folder : {"launcher/kzlsystem", "launcher/userdata/bench", "runtime", "data", "config", "tmp"})
        fs::create_directories(sandbox.root / folder);
    fs::create_directories(g_userTemp);
    fs::permissions(sandbox.root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(g_userTemp, fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(HALVANE_LAUNCHER_PROGRAM, sandbox.launcherFolder / "HalvaneLauncher");
    fs::copy_file(HALVANE_PROBE_PROGRAM, sandbox.launcherFolder / "app_startup_probe");
    fs::copy_file(HALVANE_REDRAW_PROBE_PROGRAM, sandbox.launcherFolder / "app_redraw_probe");
    fs::copy_file(HALVANE_STILL_PROBE_PROGRAM, sandbox.launcherFolder / "app_still_probe");
    fs::copy_file(HALVANE_SCREEN_PROBE_PROGRAM, sandbox.launcherFolder / "app_screen_probe");
    // The data folder as the build lays it out (language packs, icon font, default avatar).
    fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.launcherFolder / "kzlsystem", fs::copy_options::recursive);
    if (!sandbox.backend.Start())
        return false;
    // The demo catalogue: the launcher is online, loads the profile and the store as a user sees it.
    sandbox.catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
    WriteLongPackage(sandbox.catalogue, 1001, kPackageBytesPerSecond * downloadSeconds);
    testing_support::AddDemoRoutes(sandbox.backend, sandbox.catalogue, kPackageBytesPerSecond);
    testing_support::WriteFile(sandbox.launcherFolder / "kzlsystem/host.json",
                               R"({"address":"127.0.0.1","port":)" + std::to_string(sandbox.backend.Port()) + "}");
    testing_support::WriteFile(sandbox.launcherFolder / "userdata/bench/user.json",
                               R"({"isLoggedIn":true,"token":"bench-token","username":"bench"})");
    Setenv("XDG_RUNTIME_DIR", sandbox.root / "runtime");
    Setenv("XDG_DATA_HOME", sandbox.root / "data");
    Setenv("XDG_CONFIG_HOME", sandbox.root / "config");
    Setenv("TMPDIR", sandbox.root / "tmp");
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    return true;
}

platform::ProcessId Start(const Program& program, const fs::path& workingDirectory)
{
    platform::ProcessStartOptions options;
    options.program = HALVANE_PRIVATE_RUNTIME_PROGRAM;
    options.arguments = {"--bind", g_userTemp.string(), program.path.string()};
    options.arguments.insert(options.arguments.end(), program.arguments.begin(), program.arguments.end());
    options.workingDirectory = workingDirectory;
    const platform::ProcessStartResult started = platform::StartProcess(options);
    if (!started.ok)
        std::fprintf(stderr, "app_startup_bench: %s\n", started.error.c_str());
    return started.ok ? started.pid : 0;
}

void Stop(platform::ProcessId pid)
{
    kill(static_cast<pid_t>(pid), SIGTERM);
    if (platform::WaitProcess(pid, 10s).state == platform::ProcessWaitState::Running)
    {
        kill(static_cast<pid_t>(pid), SIGKILL);
        platform::WaitProcess(pid, platform::kWaitForever);
    }
}

// Milliseconds from the start until the program's window shows a drawn (not black) pixel at its centre;
// negative when that did not happen within 30 s.
double TimeToFirstFrame(const app_testing::X11Connection& x11, const Program& program, const fs::path& folder)
{
    const Clock::time_point start = Clock::now();
    const platform::ProcessId pid = Start(program, folder);
    if (pid == 0)
        return -1.0;
    double result = -1.0;
    unsigned long window = 0;
    int width = 0;
    int height = 0;
    while (Clock::now() - start < 30s)
    {
        if (!window)
        {
            window = x11.FindWindow(program.windowTitle, static_cast<long>(pid));
            if (window)
            {
                const std::optional<app_testing::Screenshot> probe = x11.Capture(window);
                if (!probe)
                    window = 0;
                else
                {
                    width = probe->width;
                    height = probe->height;
                }
            }
        }
        if (window)
        {
            const std::optional<std::uint32_t> pixel = x11.CapturePixel(window, width / 2, height / 2);
            if (pixel && *pixel != 0)
            {
                result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    Stop(pid);
    return result;
}

long ResidentKilobytes(platform::ProcessId pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long ResidentAfterFiveSeconds(const Program& program, const fs::path& folder)
{
    const platform::ProcessId pid = Start(program, folder);
    if (pid == 0)
        return -1;
    std::this_thread::sleep_for(5s);
    const long kilobytes = ResidentKilobytes(pid);
    Stop(pid);
    return kilobytes;
}

// User plus system CPU time of the process, in seconds.
double CpuSeconds(platform::ProcessId pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // After the name: state is field 3, utime field 14 and stime field 15 of the whole line.
    if (values.size() < 13)
        return -1.0;
    const double ticks = std::stod(values[11]) + std::stod(values[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's CPU use over the next 10 s, in percent of one core; then it is stopped.
double CpuPercentThenStop(platform::ProcessId pid)
{
    const double before = CpuSeconds(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(10s);
    const double after = CpuSeconds(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Stop(pid);
    return (after - before) / seconds * 100.0;
}

// What a probe did while it was read: CPU use in percent of one core, and its frames and presents per
// second (-1 when it could not be read).
struct ScreenReading
{
    double cpuPercent = -1.0;
    double framesPerSecond = -1.0;
    double presentsPerSecond = -1.0;
};

// Tells the next screen probe its screen, and where to write its frames (a file removed first).
fs::path PrepareScreenProbe(const fs::path& folder, const char* screen)
{
    setenv("HALVANE_PROBE_SCREEN", screen, 1);
    const fs::path framesFile = folder / "probe_frames.txt";
    std::error_code ignored;
    fs::remove(framesFile, ignored);
    Setenv("HALVANE_PROBE_FRAMES", framesFile);
    return framesFile;
}

// Starts a probe that counts its frames and presents into a file of `folder` once told (SIGUSR1).
platform::ProcessId StartCountingProbe(const Program& probe, const fs::path& folder)
{
    std::error_code ignored;
    fs::remove(folder / "probe_frames.txt", ignored);
    Setenv("HALVANE_PROBE_FRAMES", folder / "probe_frames.txt");
    return Start(probe, folder);
}

// Tells the probe to count, reads its CPU use over 10 s, stops it and reads what it counted.
ScreenReading ReadCountingProbe(platform::ProcessId pid, const fs::path& folder)
{
    ScreenReading reading;
    kill(static_cast<pid_t>(pid), SIGUSR1);
    reading.cpuPercent = CpuPercentThenStop(pid);
    std::ifstream frames(folder / "probe_frames.txt");
    long count = 0;
    double counted = 0.0;
    long presents = 0;
    if (frames >> count >> counted >> presents && counted > 0.0)
    {
        reading.framesPerSecond = static_cast<double>(count) / counted;
        reading.presentsPerSecond = static_cast<double>(presents) / counted;
    }
    return reading;
}

// The probe's use over 10 s once its start is over: its window has shown (and, with `hides`, gone to the
// tray again) and 3 s have passed for its first loads, as for the screens. (A time counted from the start
// would read the end of the start-up where the machine is busy.)
ScreenReading IdleReading(const app_testing::X11Connection& x11, const Program& probe, const fs::path& folder,
                          bool hides)
{
    const platform::ProcessId pid = StartCountingProbe(probe, folder);
    if (pid == 0)
        return {};
    // (the tray probe shows its window for ten frames only: when that was missed, the wait's end is late
    // enough)
    const unsigned long window = x11.WaitForViewableWindow(probe.windowTitle, static_cast<long>(pid), 20s);
    const Clock::time_point deadline = Clock::now() + 20s;
    while (hides && window && x11.IsWindowViewable(window) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(3s);
    return ReadCountingProbe(pid, folder);
}

// A probe showing one screen, left alone, as a user would after looking at it: the window is found (and,
// with `focus`, given the keyboard focus, else no window has it), `touch` does what the user did, then the
// CPU use, frames and presents over 10 s.
ScreenReading ReadScreen(const app_testing::X11Connection& x11, const Program& probe, const fs::path& folder,
                         const char* screen, bool focus, const std::function<void(unsigned long)>& touch = {})
{
    setenv("HALVANE_PROBE_SCREEN", screen, 1);
    const platform::ProcessId pid = StartCountingProbe(probe, folder);
    if (pid == 0)
        return {};
    const unsigned long window = x11.WaitForViewableWindow(probe.windowTitle, static_cast<long>(pid), 20s);
    std::this_thread::sleep_for(2s); // start-up, the screen's first frames and its loads
    if (window)
    {
        x11.Raise(window);
        x11.Focus(focus && std::string(screen) != "hidden" ? window : 0);
        if (touch)
            touch(window);
    }
    std::this_thread::sleep_for(1s); // (what the touch started settles)
    if (window) // (again: the first may come before the window can take it)
        x11.Focus(focus && std::string(screen) != "hidden" ? window : 0);
    // (with $HALVANE_BENCH_SHOTS set, a picture of each shown screen goes there, for a person to look at)
    const char* shots = std::getenv("HALVANE_BENCH_SHOTS");
    if (window && shots && std::string(screen).rfind("hidden", 0) != 0)
        if (const std::optional<app_testing::Screenshot> shot = x11.Capture(window))
            app_testing::SavePng(*shot, fs::path(shots) / (std::string(screen) + ".png"));
    return ReadCountingProbe(pid, folder);
}

// The pointer sweeps over the right-hand part of the library (the grid's cards), rests on a card, and
// leaves the window.
void HoverGridCardThenLeave(const app_testing::X11Connection& x11, unsigned long window)
{
    for (int y = 160; y <= 400; y += 40)
        for (int x = 420; x <= 960; x += 60)
        {
            x11.MovePointer(window, x, y);
            std::this_thread::sleep_for(10ms);
        }
    x11.MovePointer(window, 500, 250);
    std::this_thread::sleep_for(2s); // (the card grows, and the play-time lines fade in)
    x11.MovePointer(0, 1279, 799);   // out of the 1024 x 768 window
}

// The longest frames of one start of the settings probe: before the first click on "autostart", after it
// (ticked) and after the second (unticked), in milliseconds; `clicks` says how many clicks were made.
struct AutostartReading
{
    double before = -1.0;
    double ticked = -1.0;
    double unticked = -1.0;
    int clicks = 0;
};

constexpr long kSlowFsyncMs = 800;

AutostartReading ReadAutostartClicks(const app_testing::X11Connection& x11, const Program& probe, const fs::path& folder)
{
    const fs::path framesFile = PrepareScreenProbe(folder, "settings-autostart");
    setenv("HALVANE_PROBE_FSYNC_DELAY_MS", std::to_string(kSlowFsyncMs).c_str(), 1);
    AutostartReading reading;
    const platform::ProcessId pid = Start(probe, folder);
    unsetenv("HALVANE_PROBE_FSYNC_DELAY_MS");
    if (pid == 0)
        return reading;
    const unsigned long window = x11.WaitForViewableWindow(probe.windowTitle, static_cast<long>(pid), 30s);
    if (window)
    {
        x11.Raise(window);
        x11.Focus(window);
        x11.MovePointer(window, 512, 600);  // (in the window, away from the settings window's controls)
    }
    // The window opens the settings at its tenth frame, clicks 2 s and 6 s later; the writes of both clicks
    // (four fsyncs each) have time to end before the quit.
    std::this_thread::sleep_for(16s);
    Stop(pid);
    std::ifstream frames(framesFile);
    frames >> reading.before >> reading.ticked >> reading.unticked >> reading.clicks;
    return reading;
}

// Starts to the first frame with the back end frozen: the standalone fake back end is started, given the
// launcher's host.json, and stopped with SIGSTOP, so connections are made but nothing is ever answered.
std::vector<double> FrozenBackendStartTimes(const app_testing::X11Connection& x11, Sandbox& sandbox, const Program& launcher,
                                            const char* road, int runs)
{
    std::vector<double> times;
    const fs::path portFile = sandbox.root / "frozen-port";
    platform::ProcessStartOptions options;
    options.program = HALVANE_FAKE_BACKEND_PROGRAM;
    options.arguments = {"--port", "0", "--root", (sandbox.root / "frozen-backend").string(), "--port-file", portFile.string()};
    const platform::ProcessStartResult backend = platform::StartProcess(options);
    if (!backend.ok)
    {
        std::fprintf(stderr, "app_startup_bench: %s\n", backend.error.c_str());
        return times;
    }
    std::string port;
    for (const Clock::time_point start = Clock::now(); port.empty() && Clock::now() - start < 30s;)
    {
        std::this_thread::sleep_for(50ms);
        std::ifstream file(portFile);
        std::getline(file, port);
    }
    const fs::path hostFile = sandbox.launcherFolder / "kzlsystem/host.json";
    const std::string hostBefore = testing_support::ReadFile(hostFile);
    if (!port.empty())
    {
        kill(static_cast<pid_t>(backend.pid), SIGSTOP);
        testing_support::WriteFile(hostFile, R"({"address":"127.0.0.1","port":)" + port + "}");
        for (int run = 0; run < runs; ++run)
        {
            times.push_back(TimeToFirstFrame(x11, launcher, sandbox.launcherFolder));
            std::printf("frozen back end, %s, start %2d: first frame %8.1f ms\n", road, run + 1, times.back());
            std::fflush(stdout);
        }
        testing_support::WriteFile(hostFile, hostBefore);
        kill(static_cast<pid_t>(backend.pid), SIGCONT);
    }
    Stop(backend.pid);
    return times;
}

// What the launcher asked of a back end in partial failure over a span of time.
struct PartialFailureReading
{
    std::size_t requests = 0;
    std::size_t catalogueRequests = 0;
    std::size_t busiestSecond = 0;  // the most requests in any second of the span
    double seconds = 0.0;
};

// The sandbox's back end turns into one in partial failure (the catalogue answers 503, every picture 404,
// the rest as before), and the signed-in launcher runs against it for `seconds` from its start; the log's
// request count is sampled every 100 ms.
PartialFailureReading ReadPartialFailure(Sandbox& sandbox, const Program& launcher, int seconds)
{
    sandbox.backend.SetRoute("GET", "/api/games", testing_support::TextReply("<html>503 Service Unavailable</html>", 503));
    for (const testing_support::DemoGame& game : sandbox.catalogue.games)
        for (const testing_support::DemoImageSize& image : testing_support::kDemoImages)
            sandbox.backend.SetRoute("GET", "/api/games/" + std::to_string(game.appid) + "/icons/" + image.name,
                                     testing_support::TextReply("<html>404 Not Found</html>", 404));
    sandbox.backend.ClearRequests();
    PartialFailureReading reading;
    const platform::ProcessId pid = Start(launcher, sandbox.launcherFolder);
    if (pid == 0)
        return reading;
    const Clock::time_point start = Clock::now();
    std::vector<std::size_t> samples{0};  // the count at each tenth of a second
    for (int tenth = 1; tenth <= seconds * 10; ++tenth)
    {
        std::this_thread::sleep_until(start + tenth * 100ms);
        samples.push_back(sandbox.backend.RequestCount());
    }
    reading.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Stop(pid);
    for (std::size_t i = 0; i + 10 < samples.size(); ++i)
        reading.busiestSecond = std::max(reading.busiestSecond, samples[i + 10] - samples[i]);
    reading.requests = samples.back();
    reading.catalogueRequests = sandbox.backend.RequestsTo("GET", "/api/games").size();
    testing_support::AddDemoRoutes(sandbox.backend, sandbox.catalogue, kPackageBytesPerSecond);
    return reading;
}

template <class T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A screen read `runs` times: the median of each figure, and the lowest and highest CPU use.
struct ScreenRow
{
    ScreenReading median;
    double lowestCpu = -1.0;
    double highestCpu = -1.0;
};

ScreenRow ReadScreenRuns(int runs, const std::function<ScreenReading()>& read)
{
    std::vector<double> cpu;
    std::vector<double> frames;
    std::vector<double> presents;
    for (int run = 0; run < runs; ++run)
    {
        const ScreenReading reading = read();
        cpu.push_back(reading.cpuPercent);
        frames.push_back(reading.framesPerSecond);
        presents.push_back(reading.presentsPerSecond);
    }
    ScreenRow row;
    row.median = {Median(cpu), Median(frames), Median(presents)};
    row.lowestCpu = *std::min_element(cpu.begin(), cpu.end());
    row.highestCpu = *std::max_element(cpu.begin(), cpu.end());
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool idleOnly = false;
    bool screensOnly = false;
    bool slowDisk = false;
    bool frozenBackend = false;
    int partialFailureSeconds = 0;
    bool runsGiven = false;
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--screens-only")
            screensOnly = idleOnly = true;
        if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = argv[i + 1];
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
        {
            runs = std::max(1, std::atoi(argv[i + 1]));
            runsGiven = true;
        }
        if (std::string(argv[i]) == "--slow-disk")
            slowDisk = true;
        if (std::string(argv[i]) == "--frozen-backend")
            frozenBackend = true;
        if (std::string(argv[i]) == "--partial-failure")
            partialFailureSeconds = i + 1 < argc && std::atoi(argv[i + 1]) > 0 ? std::atoi(argv[i + 1]) : 60;
        if (std::string(argv[i]) == "--idle-only")
            idleOnly = true;
    }

    app_testing::X11Connection x11;
    if (!x11.IsOpen())
    {
        std::fprintf(stderr, "app_startup_bench: no X display (run it under xvfb-run)\n");
        return 1;
    }
    Sandbox sandbox;
    // (each run of the two download rows downloads for about 15 s, resuming where the last one stopped;
    // $HALVANE_BENCH_PACKAGE_SECONDS gives another length)
    const char* packageSeconds = std::getenv("HALVANE_BENCH_PACKAGE_SECONDS");
    const std::size_t downloadSeconds =
        packageSeconds ? static_cast<std::size_t>(std::max(1L, std::atol(packageSeconds))) : 40 * static_cast<std::size_t>(runs) + 60;
    if (!PrepareSandbox(sandbox, downloadSeconds))
    {
        std::fprintf(stderr, "app_startup_bench: the fake back end did not start\n");
        return 1;
    }
    const std::vector<std::string> signedIn = {"--skip-update", "--loginsuccessfull", "--username=bench"};
    const Program smoke{"window_smoke", HALVANE_SMOKE_PROGRAM, {"--icon-font", HALVANE_ICON_FONT, "--frames", "100000"}, "window_smoke"};
    const Program launcher{"HalvaneLauncher", sandbox.launcherFolder / "HalvaneLauncher", signedIn, "Halvane Launcher"};
    const Program probe{"app_startup_probe", sandbox.launcherFolder / "app_startup_probe", signedIn, "Halvane Launcher"};
    const Program redraw{"app_redraw_probe", sandbox.launcherFolder / "app_redraw_probe", signedIn, "Halvane Launcher"};
    const Program still{"app_still_probe", sandbox.launcherFolder / "app_still_probe", signedIn, "Halvane Launcher"};
    const Program screens{"app_screen_probe", sandbox.launcherFolder / "app_screen_probe", signedIn, "Halvane Launcher"};

    if (slowDisk || frozenBackend || partialFailureSeconds > 0)
    {
        if (partialFailureSeconds > 0)
        {
            std::printf("back end in partial failure (catalogue 503, pictures 404), signed-in launcher, %d s from "
                        "its start\n", partialFailureSeconds);
            for (int run = 0; run < (runsGiven ? runs : 1); ++run)
            {
                const PartialFailureReading reading = ReadPartialFailure(sandbox, launcher, partialFailureSeconds);
                std::printf("run %d: %5zu requests (%.1f a minute), %zu of the catalogue, at most %zu in one second\n",
                            run + 1, reading.requests,
                            reading.seconds > 0.0 ? static_cast<double>(reading.requests) * 60.0 / reading.seconds : 0.0,
                            reading.catalogueRequests, reading.busiestSecond);
                std::fflush(stdout);
            }
        }
        if (slowDisk)
        {
            std::printf("settings window, \"autostart\" ticked then unticked, every fsync %ld ms: longest frame\n",
                        kSlowFsyncMs);
            std::vector<double> ticked;
            std::vector<double> unticked;
            for (int run = 0; run < (runsGiven ? runs : 3); ++run)
            {
                const AutostartReading reading = ReadAutostartClicks(x11, screens, sandbox.launcherFolder);
                std::printf("run %d: before %7.1f ms   ticking %7.1f ms   unticking %7.1f ms   (%d clicks)\n", run + 1,
                            reading.before, reading.ticked, reading.unticked, reading.clicks);
                std::fflush(stdout);
                ticked.push_back(reading.ticked);
                unticked.push_back(reading.unticked);
            }
            std::printf("%-40s ticking %7.1f ms   unticking %7.1f ms   (aim < 100 ms)\n", "longest frame (median)",
                        Median(ticked), Median(unticked));
        }
        if (frozenBackend)
        {
            // One unmeasured start, so the libraries and fonts are in the page cache. Then the signed-in start
            // and the menu entry's ("--skip-update" alone, with no web helper: the launcher opens itself).
            TimeToFirstFrame(x11, launcher, sandbox.launcherFolder);
            const Program menu{"HalvaneLauncher", sandbox.launcherFolder / "HalvaneLauncher", {"--skip-update"}, "Halvane Launcher"};
            for (const auto& [road, program] : {std::pair<const char*, const Program*>{"signed-in start", &launcher},
                                                std::pair<const char*, const Program*>{"menu start", &menu}})
            {
                const std::vector<double> times = FrozenBackendStartTimes(x11, sandbox, *program, road, runsGiven ? runs : 10);
                if (!times.empty())
                    std::printf("frozen back end, %-24s median %7.1f ms   longest %7.1f ms   (aim < 3000 ms)\n", road,
                                Median(times), *std::max_element(times.begin(), times.end()));
                std::fflush(stdout);
            }
        }
        return 0;
    }

    if (!idleOnly)
    {
        // One unmeasured start of each, so both find the libraries and fonts in the page cache.
        TimeToFirstFrame(x11, smoke, sandbox.launcherFolder);
        TimeToFirstFrame(x11, launcher, sandbox.launcherFolder);

        std::vector<double> smokeTimes;
        std::vector<double> launcherTimes;
        for (int run = 0; run < runs; ++run)
        {
            smokeTimes.push_back(TimeToFirstFrame(x11, smoke, sandbox.launcherFolder));
            launcherTimes.push_back(TimeToFirstFrame(x11, launcher, sandbox.launcherFolder));
            std::printf("run %d: first frame  window_smoke %7.1f ms   HalvaneLauncher %7.1f ms\n", run + 1,
                        smokeTimes.back(), launcherTimes.back());
        }
        std::vector<long> smokeMemory;
        std::vector<long> launcherMemory;
        for (int run = 0; run < std::min(runs, 3); ++run)
        {
            smokeMemory.push_back(ResidentAfterFiveSeconds(smoke, sandbox.launcherFolder));
            launcherMemory.push_back(ResidentAfterFiveSeconds(launcher, sandbox.launcherFolder));
            std::printf("run %d: RSS after 5 s  window_smoke %ld kB   HalvaneLauncher %ld kB\n", run + 1,
                        smokeMemory.back(), launcherMemory.back());
        }
        const double smokeTime = Median(smokeTimes);
        const double launcherTime = Median(launcherTimes);
        const long smokeRss = Median(smokeMemory);
        const long launcherRss = Median(launcherMemory);
        std::printf("\n%-40s %12s %12s %8s\n", "", "window_smoke", "launcher", "ratio");
        std::printf("%-40s %9.1f ms %9.1f ms %7.2fx   (aim <= 1.30x)\n", "start to first presented frame (median)",
                    smokeTime, launcherTime, launcherTime / smokeTime);
        std::printf("%-40s %9ld kB %9ld kB %7.2fx   (aim <= 1.30x)\n", "resident memory after 5 s (median)", smokeRss,
                    launcherRss, static_cast<double>(launcherRss) / static_cast<double>(smokeRss));
    }
    if (!screensOnly)
    {
        const ScreenReading idle = IdleReading(x11, probe, sandbox.launcherFolder, true);
        const ScreenReading redrawing = IdleReading(x11, redraw, sandbox.launcherFolder, false);
        const ScreenReading shownStill = IdleReading(x11, still, sandbox.launcherFolder, false);
        std::printf("\n%-40s %14s %12s\n", "over 10 s", "% of one core", "presents/s");
        std::printf("%-40s %12.2f %% %12.1f   (aim < 0.5 %%)\n", "idle in low-power mode", idle.cpuPercent,
                    idle.presentsPerSecond);
        std::printf("%-40s %12.2f %% %12.1f\n", "shown, redrawing freely", redrawing.cpuPercent,
                    redrawing.presentsPerSecond);
        std::printf("%-40s %12.2f %% %12.1f   (aim < 1 %%; %.1fx less)\n", "shown and still", shownStill.cpuPercent,
                    shownStill.presentsPerSecond,
                    shownStill.cpuPercent > 0.0 ? redrawing.cpuPercent / shownStill.cpuPercent : 0.0);
    }

    // Each screen left alone with the focus (the user looks at it), over 10 s.
    const fs::path& folder = sandbox.launcherFolder;
    const auto hovered = [&](unsigned long window) { HoverGridCardThenLeave(x11, window); };
    const struct
    {
        const char* what;
        const char* screen;
        bool focus;
        std::function<void(unsigned long)> touch;
        const char* aim;
    } idleScreens[] = {
        {"library, still", "library", true, {}, "< 1 %"},
        {"library grid, card hovered, pointer out", "library", true, hovered, "< 1 %"},
        {"store, still", "store", true, {}, "< 1 %"},
        {"a game's page, still", "game", true, {}, "< 1 %"},
        {"profile page (its ring moves), focused", "profile", true, {}, "calm rate"},
        {"profile page, not focused", "profile", false, {}, "calm rate"},
        {"downloading, on the game's page, focused", "download-game", true, {}, "<= 10 %"},
        {"downloading, on the store, focused", "download-store", true, {}, "<= 1 %"},
        {"hidden in the tray", "hidden", false, {}, "< 0.3 %"},
        {"hidden in the tray, then a focus event", "hidden-refocused", false, {}, "< 0.3 %"},
    };
    std::printf("\n%-44s %14s %12s %12s %16s\n", "left alone over 10 s (median)", "% of one core", "frames/s",
                "presents/s", "cpu lowest-highest");
    for (const auto& row : idleScreens)
    {
        if (!only.empty() && std::string(row.what).find(only) == std::string::npos)
            continue;
        const ScreenRow reading = ReadScreenRuns(runs, [&] {
            return ReadScreen(x11, screens, folder, row.screen, row.focus, row.touch);
        });
        std::printf("%-44s %12.2f %% %12.1f %12.1f %8.2f-%-7.2f (aim %s)\n", row.what, reading.median.cpuPercent,
                    reading.median.framesPerSecond, reading.median.presentsPerSecond, reading.lowestCpu,
                    reading.highestCpu, row.aim);
        std::fflush(stdout);
    }
    std::printf("(aims: the profile page at most 30 frames/s with the focus and at most 5 without)\n");
    return 0;
}
