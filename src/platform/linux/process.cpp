// Children are started with posix_spawn: glibc runs it as clone + exec and hands back the exec's own error,
// so a program that cannot run is a failed start rather than a child that exits at once. The file actions
// close every descriptor from 3 up in the child (close_range) and enter the working directory there.
//
// A child that must get a wider creation mask (umask) than ours is started from a thread of its own that
// first unshares its file-system attributes (working folder, root, umask) from the rest of the process:
// the mask that thread then sets is its own alone, and the child, cloned from that thread (posix_spawn
// clones without CLONE_FS), starts with it. Setting the process-wide mask around the start would open a
// moment in which any other thread's new file or folder is born with the user's wider mask, under umask
// 000 writable by everyone. Where the thread or the unsharing cannot be had, the child gets our narrowed
// mask: stricter than the user's, never wider.
//
// Detached children are reaped by one short thread each, blocked in waitpid until its child ends. That
// keeps a single way of starting programs (a double fork would need fork in a threaded process and a
// second channel for the grandchild's pid and exec error) and costs one idle thread per running program.
#include "platform/process.h"
#include "platform/atomic_file.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

// More than any /proc/<pid>/stat holds.
constexpr std::uint64_t kProcFileLimit = 64 * 1024;

// The variables set for this process alone, with the value each had before (none: it was unset). Written
// before other threads run, read by every start.
struct OwnVariable
{
    std::string name;
    std::optional<std::string> former;
};
std::vector<OwnVariable> g_ownVariables;

bool IsOwnVariable(std::string_view name)
{
    return std::any_of(g_ownVariables.begin(), g_ownVariables.end(), [&](const OwnVariable& set) { return set.name == name; });
}

// The environment a child gets: ours, with each variable set for this process alone put back as it was.
// Nothing when there is nothing to put back (the child then gets `environ` itself).
std::optional<std::vector<std::string>> ChildEnvironment()
{
    if (g_ownVariables.empty())
        return std::nullopt;
    std::vector<std::string> entries;
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string_view entry(*variable);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (!IsOwnVariable(name))
            entries.emplace_back(entry);
    }
    for (const OwnVariable& own : g_ownVariables)
    {
        if (own.former)
            entries.push_back(own.name + "=" + *own.former);
    }
    return entries;
}

// The mask the program was started with, which its children get, and the narrowed one it runs with;
// -1 until NarrowCreationMask runs.
std::atomic<int> g_usersCreationMask{-1};
std::atomic<int> g_narrowedCreationMask{-1};

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// The process's creation mask. /proc tells it without changing it; umask() can only read it by setting
// it, which is safe only while no other thread creates files.
mode_t CurrentCreationMask()
{
    const std::string status = ReadWholeFile("/proc/self/status", kProcFileLimit).bytes;
    const size_t line = status.find("\nUmask:");
    if (line != std::string::npos)
    {
        const char* digits = status.c_str() + line + 7;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(digits, &end, 8);
        if (end != digits && mask <= 0777)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(kOthersWrite);
    umask(mask);
    return mask;
}

ProcessStartResult Spawn(const ProcessStartOptions& options, bool detached)
{
    ProcessStartResult result;
    if (options.program.empty())
    {
        result.error = "cannot start a program: no program given";
        return result;
    }
    std::error_code ec;
    // (the child enters its working directory before exec, so a relative program path is fixed here)
    const fs::path program = fs::absolute(options.program, ec);
    if (ec)
    {
        result.error = "cannot start " + options.program.string() + ": " + ec.message();
        return result;
    }

    std::vector<std::string> args;
    args.reserve(options.arguments.size() + 1);
    args.push_back(program.string());
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
    {
        if (arg.find('\0') != std::string::npos)
        {
            result.error = "cannot start " + program.string() + ": an argument holds a NUL character";
            return result;
        }
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    int error = 0;
    if (!options.workingDirectory.empty())
        error = posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached || options.ownSession)
        flags |= POSIX_SPAWN_SETSID;
    if (error == 0)
        error = posix_spawnattr_setsigmask(&attributes, &noSignals);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&attributes, &allSignals);
    if (error == 0)
        error = posix_spawnattr_setflags(&attributes, flags);

    std::optional<std::vector<std::string>> childEnvironment = ChildEnvironment();
    std::vector<char*> envp;
    if (childEnvironment)
    {
        for (std::string& entry : *childEnvironment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    if (error == 0)
        error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                            childEnvironment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    if (error != 0)
    {
        result.error = "cannot start " + program.string();
        if (!options.workingDirectory.empty())
            result.error += " in " + options.workingDirectory.string();
        result.error += ": " + ErrnoText(error);
        return result;
    }
    result.ok = true;
    result.pid = pid;
    return result;
}

// Starts the child with the user's creation mask where ours was narrowed (see the top of this file).
ProcessStartResult SpawnWithUsersMask(const ProcessStartOptions& options, bool detached)
{
    const int users = g_usersCreationMask.load();
    if (users < 0 || users == g_narrowedCreationMask.load())
        return Spawn(options, detached);
    ProcessStartResult result;
    try
    {
        std::thread([&] {
            if (unshare(CLONE_FS) == 0)
                umask(static_cast<mode_t>(users));
            result = Spawn(options, detached);
        }).join();
    }
    catch (const std::system_error&)
    {
        result = Spawn(options, detached);
    }
    return result;
}

} // namespace

void NarrowCreationMask()
{
    const mode_t started = CurrentCreationMask();
    int unset = -1;
    g_usersCreationMask.compare_exchange_strong(unset, static_cast<int>(started));
    const mode_t narrowed = static_cast<mode_t>(g_usersCreationMask.load()) | started | kOthersWrite;
    g_narrowedCreationMask.store(static_cast<int>(narrowed));
    umask(narrowed);
}

void SetEnvironmentForThisProcessOnly(const std::string& name, const std::string& value)
{
    if (!IsOwnVariable(name))
    {
        const char* former = std::getenv(name.c_str());
        g_ownVariables.push_back({name, former ? std::optional<std::string>(former) : std::nullopt});
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ProcessStartResult StartProcess(const ProcessStartOptions& options)
{
    return SpawnWithUsersMask(options, false);
}

ProcessStartResult StartDetachedProcess(const ProcessStartOptions& options)
{
    ProcessStartResult result = SpawnWithUsersMask(options, true);
    if (!result.ok)
        return result;
    const pid_t pid = static_cast<pid_t>(result.pid);
    try
    {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
    }
    catch (const std::system_error&)
    {
        // (no thread to spare: the program runs all the same; it stays a zombie until we exit)
    }
    return result;
}

ProcessWaitResult WaitProcess(ProcessId pid, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    ProcessWaitResult result;
    if (pid <= 0)
    {
        result.error = "cannot wait for process " + std::to_string(pid) + ": not a process id";
        return result;
    }
    const bool forever = timeout < std::chrono::milliseconds::zero();
    const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds::zero() : timeout);
    // A pidfd turns readable when the process ends, so the wait needs no polling.
    // (called through syscall(): glibc 2.36's <sys/pidfd.h> lacks the C linkage block)
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));

    for (;;)
    {
        int status = 0;
        const pid_t got = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            const int error = errno;
            result.error = "cannot wait for process " + std::to_string(pid) + ": " + ErrnoText(error);
            break;
        }
        if (got > 0)
        {
            result.state = ProcessWaitState::Exited;
            if (WIFSIGNALED(status))
            {
                result.signal = WTERMSIG(status);
                result.exitCode = 128 + result.signal;
            }
            else
            {
                result.exitCode = WEXITSTATUS(status);
            }
            break;
        }

        int waitMs = -1;
        if (!forever)
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= std::chrono::milliseconds::zero())
            {
                result.state = ProcessWaitState::Running;
                break;
            }
            waitMs = static_cast<int>(std::min<long long>(left.count(), 1000 * 60 * 60));
        }
        if (pidfd >= 0)
        {
            pollfd entry{pidfd, POLLIN, 0};
            poll(&entry, 1, waitMs);
        }
        else
        {
            // (kernels before 5.3 have no pidfd: look again every few milliseconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs < 0 ? 5 : std::min(waitMs, 5)));
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return result;
}

bool IsProcessRunning(ProcessId pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A zombie still answers kill(); its state letter in /proc tells it apart. (The read fails rather
    // than throws when the process ends meanwhile.)
    const std::string text = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", kProcFileLimit).bytes;
    if (text.empty())
        return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size())
        return true;
    const char state = text[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

} // namespace platform
