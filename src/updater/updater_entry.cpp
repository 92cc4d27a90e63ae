// [SECTION] Command line and server address
// [SECTION] Former names
// [SECTION] Replacement mode
// [SECTION] Entry
#include "updater/updater_entry.h"

#include "platform/atomic_file.h"
#include "platform/program_name.h"
#include "platform/temp_folder.h"
#include "updater/elevation.h"
#include "updater/former_names.h"
#include "updater/package_install.h"
#include "updater/progress_window.h"

#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace updater {

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Command line and server address
//-----------------------------------------------------------------------------------------------------------

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); i++)
    {
        const std::string& arg = arguments[i];
        if (arg == "--replace-me" && i + 1 < arguments.size())
        {
            line.replaceTarget = arguments[++i];
        }
        else if (arg == "--cleanup" && i + 2 < arguments.size())
        {
            line.cleanupZip = arguments[++i];
            line.cleanupDir = arguments[++i];
        }
        else if (arg == "--skip-update-self")
        {
            line.skipUpdateSelf = true;
        }
    }
    return line;
}

ServerAddress ReadServerAddressFile(const fs::path& hostJson)
{
    const platform::FileReadResult read = platform::ReadWholeFile(hostJson, 1024 * 1024);
    return ParseServerAddress(read.ok ? std::string_view(read.bytes) : std::string_view());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Former names
//-----------------------------------------------------------------------------------------------------------

namespace {

// Started under a former name: copies itself to the current name beside it and starts that copy with
// the same arguments. True when the copy runs and this process should end; the file under the former
// name stays.
bool MoveFromFormerName(const fs::path& ownPath, const std::vector<std::string>& arguments, const EntryServices& services)
{
    const std::string ownName = ownPath.filename().string();
    for (const ProgramRename& rename : kFormerProgramNames)
    {
        if (ownName != platform::ProgramFileName(rename.former))
            continue;
        const fs::path newPath = ownPath.parent_path() / platform::ProgramFileName(rename.current);
        if (!CopyFileReplacing(ownPath, newPath))
            return false;
        platform::ProcessStartOptions options;
        options.program = newPath;
        options.arguments = arguments;
        return services.startProgram(options).ok;
    }
    return false;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Replacement mode
//-----------------------------------------------------------------------------------------------------------

// A temporary copy puts itself in place of the installed update program `target`. Only an installed
// update program may be the target, never this copy itself, and only the update package and its unpack
// folder beside the target may be cleaned up: the options come from a command line that an elevated
// run obeys.
void RunReplacementMode(const fs::path& ownPath, const CommandLine& line, const EntryServices& services)
{
    std::error_code ec;
    const fs::path target = fs::absolute(line.replaceTarget, ec).lexically_normal();
    if (ec || target.filename() != platform::ProgramFileName(platform::kUpdaterProgram) ||
        fs::weakly_canonical(target, ec) == fs::weakly_canonical(ownPath, ec))
    {
        std::fprintf(stderr, "RVO-UpdateService: refusing to replace %s\n", line.replaceTarget.c_str());
        return;
    }
    services.sleep(1000ms); // (the program that started us ends and lets go of the target)
    CopyFileReplacing(ownPath, target);
    platform::ProcessStartOptions options;
    options.program = target;
    options.arguments = { "--skip-update-self" };
    services.startProgram(options);
    fs::remove(ownPath, ec);

    const fs::path folder = target.parent_path();
    if (!line.cleanupZip.empty())
    {
        const fs::path zip = fs::absolute(line.cleanupZip, ec).lexically_normal();
        const fs::path dir = fs::absolute(line.cleanupDir, ec).lexically_normal();
        if (zip == folder / kUpdaterPackageName && dir == folder / kUpdaterUnpackFolderName)
        {
            fs::remove(zip, ec);
            fs::remove_all(dir, ec);
        }
    }
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Entry
//-----------------------------------------------------------------------------------------------------------

int RunUpdater(const fs::path& ownPath, const std::vector<std::string>& arguments, const EntryServices& services)
{
    if (ownPath.empty())
        return 0;
    const CommandLine line = ParseCommandLine(arguments);
    // (a temporary copy needs rights over the installation it replaces, not over its own folder)
    std::error_code ec;
    const fs::path installation = line.ReplacementMode() ? fs::absolute(line.replaceTarget, ec).parent_path() : ownPath.parent_path();
    if (!services.isRunningAsAdmin(installation))
    {
        services.relaunchAsAdmin(ownPath, arguments);
        return 0;
    }
    if (MoveFromFormerName(ownPath, arguments, services))
        return 0;
    if (line.ReplacementMode())
    {
        RunReplacementMode(ownPath, line, services);
        return 0;
    }

    ProgressView view;
    UpdaterContext context;
    context.ownPath = ownPath;
    context.launcherFolder = ownPath.parent_path();
    context.server = ReadServerAddressFile(context.launcherFolder / "kzlsystem" / "host.json");
    context.skipSelfUpdate = line.skipUpdateSelf;
    context.view = &view;
    context.services = DefaultServices(view);
    context.services.startUserProgram = StartUserProgram;
    return services.runWindow(context);
}

EntryServices DefaultEntryServices()
{
    EntryServices services;
    services.isRunningAsAdmin = IsRunningAsAdmin;
    services.relaunchAsAdmin = [](const fs::path& ownPath, const std::vector<std::string>& arguments) {
        if (!MayRelaunch())
            return;
        RelaunchOptions options;
        const platform::FolderResult temp = platform::PrivateTempFolder();
        if (temp.Ok())
            options.workingDirectory = temp.path;
        RelaunchAsAdmin(ownPath, arguments, options);
    };
    services.startProgram = platform::StartDetachedProcess;
    services.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    services.runWindow = RunProgressWindow;
    return services;
}

} // namespace updater
