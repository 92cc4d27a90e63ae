// [SECTION] Roads
// [SECTION] SDL callbacks
#include "app/app_entry.h"

#include "app/already_running.h"
#include "app/app_core.h"
#include "app/app_launch_link.h"
#include "core/json_file.h"
#include "core/logger.h"
#include "app/startup_update_check.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/program_name.h"
#include "platform/session_bus.h"
#include "platform/single_instance.h"

#include <curl/curl.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The launch link's appid, held for the whole process; -1: none.
int g_launchAppid = -1;

// The update check that runs beside a launcher which opened its own window (no web helper), and what
// ends its transfers when the launcher quits.
std::thread g_updateCheckBeside;
std::atomic<bool> g_quitting{false};

// Test tooling, not a setting: the tests that run this program against a launcher which holds the lock
// and never answers set HALVANE_TEST_INSTANCE_ANSWER_MS (whole milliseconds, 1 up to the normal wait) so
// that they need not sit out the whole wait. Read here alone, once at start-up; unset or anything else
// keeps the normal wait.
std::chrono::milliseconds InstanceAnswerTimeout()
{
    const char* text = std::getenv("HALVANE_TEST_INSTANCE_ANSWER_MS");
    if (!text)
        return kInstanceAnswerTimeout;
    const std::string_view digits(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > kInstanceAnswerTimeout.count())
        return kInstanceAnswerTimeout;
    return std::chrono::milliseconds(value);
}

//-----------------------------------------------------------------------------
// [SECTION] Roads
//-----------------------------------------------------------------------------

// Starts one of our programs from the launcher's folder, when its file is there. True when it runs.
bool StartProgramBeside(const fs::path& launcherFolder, std::string_view program, std::vector<std::string> arguments)
{
    const fs::path file = launcherFolder / platform::ProgramFileName(program);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return false;
    platform::ProcessStartOptions options;
    options.program = file;
    options.arguments = std::move(arguments);
    options.workingDirectory = launcherFolder;
    return platform::StartDetachedProcess(options).ok;
}

// Asks a running launcher to show its window, whether hidden, minimised or behind others, and to bring
// it to the front. Whoever starts the launcher again (a menu entry, a link, the update program) wants
// that window; one on its way out is waited for (the road then goes on as with none running); a launcher
// that holds the lock but does not answer is reported on the terminal (a message box would wait for a
// click, and cannot show Cyrillic under every locale).
platform::InstanceContact ShowRunningLauncher(std::chrono::milliseconds answerTimeout)
{
    // (without a runtime folder no launcher can run: the start that would become one says why)
    const platform::UserEnvironment user = platform::ReadUserEnvironment();
    const platform::FolderResult runtime = platform::RuntimeFolder(user);
    if (!runtime.Ok())
        return platform::InstanceContact::NotRunning;
    const platform::InstanceContact contact =
        ContactRunningLauncher(user, runtime.path, platform::InstanceRequest::Activate, answerTimeout);
    if (contact == platform::InstanceContact::NoAnswer)
        std::fprintf(stderr, "HalvaneLauncher: %s\n", AlreadyRunningNotice(MessagesLocale()).c_str());
    else if (contact == platform::InstanceContact::Ending)
        std::fprintf(stderr, "HalvaneLauncher: %s\n", StillEndingNotice(MessagesLocale()).c_str());
    return contact;
}

// How a road that ends the process reports: success when it did its job, so that whoever started us
// (xdg-open, the desktop's autostart) does not report a failure for a link that was delivered.
SDL_AppResult RoadResult(bool didItsJob)
{
    return didItsJob ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
}

// True when the link was handed over: the running launcher, or the next one to start, finds it in the
// hand-over file.
bool HandOverLaunchLink(int appid, const fs::path& launcherFolder, std::chrono::milliseconds answerTimeout)
{
    // (a cache folder that is refused is told in a box: whoever clicked the link reads no terminal; the
    // box needs no window, and without a display only the terminal line remains)
    const bool written = HandOverLaunchLinkFile(launcherFolder / "appcache", appid, MessagesLocale(), [](const std::string& text) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kLauncherWindowTitle, WrapForMessageBox(text).c_str(), nullptr);
    });

    if (ShowRunningLauncher(answerTimeout) == platform::InstanceContact::NotRunning)
        StartProgramBeside(launcherFolder, platform::kWebHelperProgram, {"--force"});
    return written;
}

// SDL probes Wayland before X11, and the Wayland library complains on the terminal where there is none.
// Without a named Wayland display, X11's is the one to use (an SDL_VIDEO_DRIVER in the environment still
// decides).
void PreferX11WithoutWaylandDisplay()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((!wayland || !*wayland) && x11 && *x11)
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
}

// The command line as the launcher saw it, for whoever reads the log (never on the terminal: a user
// starting the launcher from one has no use for it).
void LogStartLines(const std::string& userName, int argc, char** argv)
{
    LogMessage(LogLevel::Debug, "Username from argv: %s", userName.c_str());
    for (int i = 0; i < argc; ++i)
        LogMessage(LogLevel::Debug, "Arg[%d]: %s", i, argv[i]);
}

// What the start-up update check led to.
enum class UpdateCheckOutcome
{
    Started,      // the new update program or the web helper runs
    NotStarted,   // a program to start was there, but did not start
};

bool HasWebHelperBeside(const fs::path& launcherFolder)
{
    std::error_code ec;
    return fs::exists(launcherFolder / platform::ProgramFileName(platform::kWebHelperProgram), ec);
}

// The check before the web helper: this process ends after it.
UpdateCheckOutcome RunUpdateCheck(const fs::path& launcherFolder)
{
    // (with its data folder refused there is no check: the web helper starts the launcher, which says why)
    const std::optional<fs::path> dataFolder = UpdateCheckDataFolder(launcherFolder);
    UpdateCheckEnvironment environment = DefaultUpdateCheckEnvironment();
    bool updaterStarted = false;
    environment.startProcess = [start = environment.startProcess, &updaterStarted](const platform::ProcessStartOptions& options) {
        platform::ProcessStartResult result = start(options);
        updaterStarted = result.ok;
        return result;
    };
    if (dataFolder && CheckUpdaterUpdate(ReadUpdateCheckHost(*dataFolder), launcherFolder, *dataFolder, environment))
    {
        SDL_Delay(1000);
        return updaterStarted ? UpdateCheckOutcome::Started : UpdateCheckOutcome::NotStarted;
    }
    return StartProgramBeside(launcherFolder, platform::kWebHelperProgram, {}) ? UpdateCheckOutcome::Started
                                                                               : UpdateCheckOutcome::NotStarted;
}

// The check beside the launcher's own window (its data folder's real path `dataFolder`), on a thread of its own (LauncherAppQuit ends and joins it).
// A new update program's copy is started as before; the launcher goes on (the update program ends a
// running launcher itself when it replaces it). A message box may be shown on the UI thread only: its
// failures go to the log and the terminal instead.
void StartUpdateCheckBeside(const fs::path& launcherFolder, const fs::path& dataFolder)
{
    UpdateCheckEnvironment environment = DefaultUpdateCheckEnvironment();
    environment.cancelled = &g_quitting;
    environment.showError = [](const char*, const char* text) {
        LogMessage(LogLevel::Error, "Update check: %s", text);
        std::fprintf(stderr, "HalvaneLauncher: %s\n", text);
    };
    g_updateCheckBeside = std::thread([launcherFolder, dataFolder, environment = std::move(environment)] {
        CheckUpdaterUpdate(ReadUpdateCheckHost(dataFolder), launcherFolder, dataFolder, environment);
    });
}

// The signed-in start: the application object runs the launcher until SDL's quit event.
SDL_AppResult StartSignedIn(void** appstate, int argc, char** argv, std::string& userName,
                            std::chrono::milliseconds answerTimeout)
{
    AppCoreEnvironment environment = DefaultAppCoreEnvironment();
    environment.instanceAnswerTimeout = answerTimeout;
    auto* app = new AppCore(std::move(environment));
    *appstate = app;
    if (app->Init(argc, argv, userName, g_launchAppid))
    {
        LogStartLines(userName, argc, argv);
        return SDL_APP_CONTINUE;
    }
    // (a launcher already runs and showed its window: this start did its job)
    return RoadResult(app->HandedOverToRunningLauncher());
}

} // namespace

HostConfig ReadUpdateCheckHost(const fs::path& dataFolder)
{
    HostConfig host;
    host.port = kUpdateCheckDefaultPort;
    nlohmann::json doc;
    if (ReadJsonFile((dataFolder / "host.json").string(), doc) != JsonFileStatus::Ok || !doc.is_object())
        return host;
    // (like the store's reader: a wrongly typed address ends the reading before the port)
    if (ReadOptionalString(doc, "address", host.address))
        ReadOptionalPort(doc, "port", host.port);
    ReadHostScheme(doc, host);
    return host;
}

//-----------------------------------------------------------------------------
// [SECTION] SDL callbacks
//-----------------------------------------------------------------------------

SDL_AppResult LauncherAppInit(void** appstate, int argc, char** argv)
{
    // (before anything is created: nothing of ours may be writable by another user, whatever the umask;
    // the games and programs we start get the user's own)
    platform::NarrowCreationMask();
    // (first, while no other thread runs: SDL's video start-up connects to the session bus, and without
    // one libdbus would launch a bus that outlives the launcher; games still get the environment as it was)
    platform::KeepSessionBusFromAutolaunching();
    curl_global_init(CURL_GLOBAL_ALL);
    PreferX11WithoutWaylandDisplay();
    // The window manager's close reaches the launcher as the window's close request, which does what the
    // close button does; SDL would otherwise turn it into the quit event as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    LauncherCommandLine commandLine = ParseLauncherCommandLine(arguments);
    g_launchAppid = commandLine.launchAppid;
    const fs::path launcherFolder = platform::ExecutableFolder();
    const std::chrono::milliseconds answerTimeout = InstanceAnswerTimeout();

    const LaunchRoad road = ChooseLaunchRoad(commandLine);
    switch (road)
    {
    case LaunchRoad::LaunchLink:
        return RoadResult(HandOverLaunchLink(g_launchAppid, launcherFolder, answerTimeout));
    case LaunchRoad::InvalidLaunchLink:
        std::fprintf(stderr, "HalvaneLauncher: the launch link does not hold a game number; nothing to do\n");
        return SDL_APP_FAILURE;
    case LaunchRoad::PlainStart:
    case LaunchRoad::UpdateCheck:
    {
        // A launcher that runs already is what the user wants: its window comes to the front, and neither
        // the update program nor the web helper is started a second time.
        const platform::InstanceContact contact = ShowRunningLauncher(answerTimeout);
        if (contact != platform::InstanceContact::NotRunning)
            return RoadResult(contact == platform::InstanceContact::Done);
        if (road == LaunchRoad::PlainStart)
            return RoadResult(StartProgramBeside(launcherFolder, platform::kUpdaterProgram, {}));
        if (HasWebHelperBeside(launcherFolder))
            return RoadResult(RunUpdateCheck(launcherFolder) == UpdateCheckOutcome::Started);
        // No web helper to sign the user in: the launcher opens itself, and its window does not wait for
        // the back end's answer.
        const SDL_AppResult started = StartSignedIn(appstate, argc, argv, commandLine.userName, answerTimeout);
        // (in the data folder the launcher resolved and checked at its start)
        if (started == SDL_APP_CONTINUE)
            StartUpdateCheckBeside(launcherFolder, static_cast<AppCore*>(*appstate)->GetDataFolder());
        return started;
    }
    case LaunchRoad::SignedIn:
        return StartSignedIn(appstate, argc, argv, commandLine.userName, answerTimeout);
    }
    return SDL_APP_FAILURE;
}

SDL_AppResult LauncherAppIterate(void* appstate)
{
    return static_cast<AppCore*>(appstate)->RunFrame() ? SDL_APP_CONTINUE : SDL_APP_SUCCESS;
}

SDL_AppResult LauncherAppEvent(void* appstate, SDL_Event* event)
{
    if (event->type == SDL_EVENT_QUIT)
        return SDL_APP_SUCCESS;
    return static_cast<AppCore*>(appstate)->HandleEvent(*event) ? SDL_APP_CONTINUE : SDL_APP_SUCCESS;
}

void LauncherAppQuit(void* appstate, SDL_AppResult)
{
    if (auto* app = static_cast<AppCore*>(appstate))
    {
        app->Shutdown();
        delete app;
    }
    g_quitting.store(true);
    if (g_updateCheckBeside.joinable())
        g_updateCheckBeside.join();
    curl_global_cleanup();
}
