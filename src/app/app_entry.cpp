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

// Starts one of our programs from the launcher's folder, when its file is there.
void StartProgramBeside(const fs::path& launcherFolder, std::string_view program, std::vector<std::string> arguments)
{
    const fs::path file = launcherFolder / platform::ProgramFileName(program);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return;
    platform::ProcessStartOptions options;
    options.program = file;
    options.arguments = std::move(arguments);
    options.workingDirectory = launcherFolder;
    platform::StartDetachedProcess(options);
}

void HandOverLaunchLink(int appid, const fs::path& launcherFolder)
{
    const fs::path cache = launcherFolder / "appcache";
    std::string error;
    // (no log file is open in this process: both lines are dropped, as on every short road)
    if (WritePendingLaunchFile(cache, appid, &error))
        LogMessage(LogLevel::Info, "Written pending launch file: %s", (cache / kPendingLaunchFileName).c_str());
    else
        LogMessage(LogLevel::Error, "Failed to write pending launch file: %s", (cache / kPendingLaunchFileName).c_str());

    const platform::FolderResult runtime = platform::RuntimeFolder();
    platform::InstanceContact contact = platform::InstanceContact::NotRunning;
    if (runtime.Ok())
        contact = platform::ContactRunningInstance(runtime.path, kInstanceLockName, platform::InstanceRequest::Show,
                                                   kInstanceAnswerTimeout);
    if (contact == platform::InstanceContact::NotRunning)
        StartProgramBeside(launcherFolder, platform::kWebHelperProgram, {"--force"});
}

void WriteStartLines(const std::string& userName, int argc, char** argv)
{
    std::fprintf(stderr, "Username from argv: %s\n", userName.c_str());
    for (int i = 0; i < argc; ++i)
        std::fprintf(stderr, "Arg[%d]: %s\n", i, argv[i]);
}

void RunUpdateCheck(const fs::path& launcherFolder)
{
    const HostConfig host = ReadUpdateCheckHost(launcherFolder / "kzlsystem");
    if (CheckUpdaterUpdate(host, launcherFolder, DefaultUpdateCheckEnvironment()))
    {
        SDL_Delay(1000);
        return;
    }
    StartProgramBeside(launcherFolder, platform::kWebHelperProgram, {});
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

    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    LauncherCommandLine commandLine = ParseLauncherCommandLine(arguments);
    g_launchAppid = commandLine.launchAppid;
    const fs::path launcherFolder = platform::ExecutableFolder();

    switch (ChooseLaunchRoad(commandLine))
    {
    case LaunchRoad::LaunchLink:
        HandOverLaunchLink(g_launchAppid, launcherFolder);
        return SDL_APP_FAILURE;
    case LaunchRoad::InvalidLaunchLink:
        std::fprintf(stderr, "HalvaneLauncher: the launch link does not hold a game number; nothing to do\n");
        return SDL_APP_FAILURE;
    case LaunchRoad::PlainStart:
        WriteStartLines(commandLine.userName, argc, argv);
        StartProgramBeside(launcherFolder, platform::kUpdaterProgram, {});
        return SDL_APP_FAILURE;
    case LaunchRoad::SignedIn:
    {
        WriteStartLines(commandLine.userName, argc, argv);
        auto* app = new AppCore();
        *appstate = app;
        return app->Init(argc, argv, commandLine.userName, g_launchAppid) ? SDL_APP_CONTINUE : SDL_APP_FAILURE;
    }
    case LaunchRoad::UpdateCheck:
        WriteStartLines(commandLine.userName, argc, argv);
        RunUpdateCheck(launcherFolder);
        return SDL_APP_FAILURE;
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
