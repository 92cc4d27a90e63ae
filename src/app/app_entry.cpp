// [SECTION] Roads
// [SECTION] SDL callbacks
#include "app/app_entry.h"

#include "app/app_core.h"
#include "app/app_launch_link.h"
#include "core/json_file.h"
#include "core/logger.h"
#include "app/startup_update_check.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/program_name.h"
#include "platform/single_instance.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The launch link's appid, held for the whole process; -1: none.
int g_launchAppid = -1;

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

// How a road that ends the process reports: success when it did its job, so that whoever started us
// (xdg-open, the desktop's autostart) does not report a failure for a link that was delivered.
SDL_AppResult RoadResult(bool didItsJob)
{
    return didItsJob ? SDL_APP_SUCCESS : SDL_APP_FAILURE;
}

// True when the link was handed over: the running launcher, or the next one to start, finds it in the
// hand-over file.
bool HandOverLaunchLink(int appid, const fs::path& launcherFolder)
{
    const fs::path cache = launcherFolder / "appcache";
    std::string error;
    // (no log file is open in this process: both lines are dropped, as on every short road)
    const bool written = WritePendingLaunchFile(cache, appid, &error);
    if (written)
        LogMessage(LogLevel::Info, "Written pending launch file: %s", (cache / kPendingLaunchFileName).c_str());
    else
    {
        LogMessage(LogLevel::Error, "Failed to write pending launch file: %s", (cache / kPendingLaunchFileName).c_str());
        std::fprintf(stderr, "HalvaneLauncher: the launch link could not be handed over: %s\n", error.c_str());
    }

    const platform::FolderResult runtime = platform::RuntimeFolder();
    platform::InstanceContact contact = platform::InstanceContact::NotRunning;
    if (runtime.Ok())
        contact = platform::ContactRunningInstance(runtime.path, kInstanceLockName, platform::InstanceRequest::Show,
                                                   kInstanceAnswerTimeout);
    if (contact == platform::InstanceContact::NotRunning)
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

void WriteStartLines(const std::string& userName, int argc, char** argv)
{
    std::fprintf(stderr, "Username from argv: %s\n", userName.c_str());
    for (int i = 0; i < argc; ++i)
        std::fprintf(stderr, "Arg[%d]: %s\n", i, argv[i]);
}

// True when the new update program or the web helper was started.
bool RunUpdateCheck(const fs::path& launcherFolder)
{
    const HostConfig host = ReadUpdateCheckHost(launcherFolder / "kzlsystem");
    UpdateCheckEnvironment environment = DefaultUpdateCheckEnvironment();
    bool updaterStarted = false;
    environment.startProcess = [start = environment.startProcess, &updaterStarted](const platform::ProcessStartOptions& options) {
        platform::ProcessStartResult result = start(options);
        updaterStarted = result.ok;
        return result;
    };
    if (CheckUpdaterUpdate(host, launcherFolder, environment))
    {
        SDL_Delay(1000);
        return updaterStarted;
    }
    return StartProgramBeside(launcherFolder, platform::kWebHelperProgram, {});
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
    curl_global_init(CURL_GLOBAL_ALL);
    PreferX11WithoutWaylandDisplay();

    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    LauncherCommandLine commandLine = ParseLauncherCommandLine(arguments);
    g_launchAppid = commandLine.launchAppid;
    const fs::path launcherFolder = platform::ExecutableFolder();

    switch (ChooseLaunchRoad(commandLine))
    {
    case LaunchRoad::LaunchLink:
        return RoadResult(HandOverLaunchLink(g_launchAppid, launcherFolder));
    case LaunchRoad::InvalidLaunchLink:
        std::fprintf(stderr, "HalvaneLauncher: the launch link does not hold a game number; nothing to do\n");
        return SDL_APP_FAILURE;
    case LaunchRoad::PlainStart:
        WriteStartLines(commandLine.userName, argc, argv);
        return RoadResult(StartProgramBeside(launcherFolder, platform::kUpdaterProgram, {}));
    case LaunchRoad::SignedIn:
    {
        WriteStartLines(commandLine.userName, argc, argv);
        auto* app = new AppCore();
        *appstate = app;
        if (app->Init(argc, argv, commandLine.userName, g_launchAppid))
            return SDL_APP_CONTINUE;
        // (a launcher already runs and showed its window: this start did its job)
        return RoadResult(app->HandedOverToRunningLauncher());
    }
    case LaunchRoad::UpdateCheck:
        WriteStartLines(commandLine.userName, argc, argv);
        return RoadResult(RunUpdateCheck(launcherFolder));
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
    curl_global_cleanup();
}
