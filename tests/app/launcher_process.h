// Running the real HalvaneLauncher program inside a sandbox: a copy of the program in the sandbox's
// launcher folder (it finds its data beside itself), stub programs beside it, the environment pointed at
// the sandbox's own folders, and the sandbox's shared temporary folder in place of /tmp/halvane-<uid>
// (halvane-private-runtime), where the instance lock and the game socket live.
#pragma once

#include "app_sandbox.h"
#include "platform/process.h"
#include "platform/program_name.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace app_testing {

inline const std::filesystem::path kStubFolder = std::filesystem::path(HALVANE_SOURCE_DIR) / "tests/app/stubs";

// Copies the launcher into the sandbox (a copy, not a link: the program finds its folder through
// /proc/self/exe, which resolves links).
inline std::filesystem::path InstallLauncher(const Sandbox& sandbox)
{
    const std::filesystem::path target = sandbox.Launcher() / platform::ProgramFileName(platform::kLauncherProgram);
    std::filesystem::copy_file(HALVANE_LAUNCHER_PROGRAM, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Puts the recording stub at `path`, executable.
inline void InstallStub(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(kStubFolder / "record_start.sh", path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// How a stub was started: "cwd=<folder>" and one "arg=<argument>" per argument; nothing when it was
// not started within `timeout`.
inline std::optional<std::vector<std::string>> WaitForStubStart(const std::filesystem::path& stub,
                                                                std::chrono::milliseconds timeout)
{
    const std::filesystem::path record = stub.string() + ".started";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(record))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> lines;
    std::istringstream in(testing_support::ReadFile(record));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Starts the sandbox's launcher with `arguments` in `workingDirectory` (the launcher's folder when
// empty), with the sandbox's environment plus `extra`.
inline platform::ProcessStartResult StartLauncher(const Sandbox& sandbox, const std::vector<std::string>& arguments,
                                                  const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    std::vector<std::pair<std::string, std::string>> values = sandbox.ProcessEnvironment();
    values.insert(values.end(), extra.begin(), extra.end());
    ScopedEnvironment environment(values);
    platform::ProcessStartOptions options;
    options.program = HALVANE_PRIVATE_RUNTIME_PROGRAM;
    options.arguments = {"--bind", sandbox.UserTemp().string(),
                         (sandbox.Launcher() / platform::ProgramFileName(platform::kLauncherProgram)).string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = sandbox.Launcher();
    return platform::StartProcess(options);
}

// Waits for a started launcher; a launcher still running after `timeout` is killed and the result is -1.
inline int WaitLauncher(platform::ProcessId pid, std::chrono::milliseconds timeout)
{
    platform::ProcessWaitResult result = platform::WaitProcess(pid, timeout);
    if (result.state == platform::ProcessWaitState::Running)
    {
        kill(static_cast<pid_t>(pid), SIGKILL);
        platform::WaitProcess(pid, platform::kWaitForever);
        return -1;
    }
    return result.state == platform::ProcessWaitState::Exited ? result.exitCode : -1;
}

// Starts the launcher (with the sandbox's environment plus `extra`) and waits for it to end; the exit
// code, or -1 when it had to be killed.
inline int RunLauncher(const Sandbox& sandbox, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20),
                       const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    const platform::ProcessStartResult started = StartLauncher(sandbox, arguments, extra);
    EXPECT_TRUE(started.ok) << started.error;
    if (!started.ok)
        return -1;
    return WaitLauncher(started.pid, timeout);
}

} // namespace app_testing
