// The update program's process side: its command line, the move from a former file name, the restart
// with administrator rights, the replacement mode of a temporary copy, and the normal mode that opens the
// progress window.
#pragma once

#include "platform/process.h"
#include "updater/update_worker.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace updater {

struct CommandLine
{
    std::filesystem::path replaceTarget;  // "--replace-me <target>"; empty when not given
    std::filesystem::path cleanupZip;     // "--cleanup <zip> <folder>"
    std::filesystem::path cleanupDir;
    bool skipUpdateSelf = false;          // "--skip-update-self"

    bool ReplacementMode() const { return !replaceTarget.empty(); }
};

// Reads the options from the arguments after the program name. Options are compared exactly; an option
// without all of its values is ignored; a later "--replace-me" or "--cleanup" replaces an earlier one;
// anything else is ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The server address from the file `hostJson` ("kzlsystem/host.json" of the launcher folder), with the
// defaults when it is missing or unreadable.
ServerAddress ReadServerAddressFile(const std::filesystem::path& hostJson);

// Everything the entry does to the outside world, replaceable by tests.
struct EntryServices
{
    std::function<bool(const std::filesystem::path& folder)> isRunningAsAdmin;
    std::function<void(const std::filesystem::path& ownPath, const std::vector<std::string>& arguments)> relaunchAsAdmin;
    std::function<platform::ProcessStartResult(const platform::ProcessStartOptions&)> startProgram;
    std::function<void(std::chrono::milliseconds)> sleep;
    // The normal mode: opens the progress window, runs the worker and returns the exit code.
    std::function<int(UpdaterContext& context)> runWindow;
};

// The whole program for the executable at `ownPath` started with `arguments` (after the program name).
// Returns the exit code (always 0).
int RunUpdater(const std::filesystem::path& ownPath, const std::vector<std::string>& arguments, const EntryServices& services);

// Services for a real run.
EntryServices DefaultEntryServices();

} // namespace updater
