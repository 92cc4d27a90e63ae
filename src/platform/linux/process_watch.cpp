// pidfd_open and pidfd_send_signal are called through syscall(): glibc 2.36's <sys/pidfd.h> lacks the C
// linkage block. An eventfd beside the pidfd lets another thread end a wait, or hand it a Stop's deadline.
#include "platform/process_watch.h"
#include "platform/atomic_file.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int kTerminateGraceMs = 1000;
// How often the rest of a stopped group is looked for once its leader has ended.
constexpr std::int64_t kGroupPollMs = 20;
// More than any /proc/<pid>/cmdline or stat we look at holds.
constexpr std::uint64_t kProcFileLimit = 1024 * 1024;

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int OpenPidfd(ProcessId pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

int SendSignal(int pidfd, int signal)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// (a process that ends while we read makes the read fail, which counts as an empty file, never throws)
std::string ReadSmall(const fs::path& path)
{
    return ReadWholeFile(path, kProcFileLimit).bytes;
}

// Waits until the process behind `pidfd` has ended; false when `timeout` ran out first.
bool WaitForExit(int pidfd, std::chrono::milliseconds timeout)
{
    pollfd entry{pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void NotifyEventfd(int fd)
{
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void DrainEventfd(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

uid_t OwnerOf(ProcessId pid)
{
    struct stat info{};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0)
        return static_cast<uid_t>(-1);
    return info.st_uid;
}

// Whether process `pid` of ours runs `program` (canonical): as its program file, or as the script its
// interpreter was started with (the first argument after the interpreter that is not an option).
bool RunsProgram(ProcessId pid, const fs::path& program)
{
    std::error_code ec;
    const fs::path base = "/proc/" + std::to_string(pid);
    if (fs::read_symlink(base / "exe", ec) == program)
        return true;
    const std::string cmdline = ReadSmall(base / "cmdline");
    std::vector<std::string> args;
    for (size_t start = 0; start < cmdline.size() && args.size() < 3;)
    {
        size_t end = cmdline.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.size();
        args.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i].empty() || args[i][0] == '-')
            continue;
        fs::path script = args[i];
        if (script.is_relative())
            script = fs::read_symlink(base / "cwd", ec) / script;
        return fs::weakly_canonical(script, ec) == program;
    }
    return false;
}

} // namespace

ProcessWatch::ProcessWatch(ProcessId pid)
    : m_pid(pid)
{
    m_pidfd = pid > 0 ? OpenPidfd(pid) : -1;
    m_wakefd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ProcessWatch::~ProcessWatch()
{
    if (m_pidfd >= 0)
        close(m_pidfd);
    if (m_wakefd >= 0)
        close(m_wakefd);
}

bool ProcessWatch::WaitForEnd()
{
    if (m_pidfd < 0)
        return true;
    bool ended = false;
    bool killed = false;
    for (;;)
    {
        if (m_woken.load())
            return false;
        int timeout = -1;
        const std::int64_t killAt = m_killAt.load();
        if (killAt != 0 && !killed)
        {
            const std::int64_t left = killAt - SteadyMilliseconds();
            if (left <= 0)
            {
                Signal(SIGKILL);
                killed = true;
                continue;
            }
            timeout = static_cast<int>(std::min<std::int64_t>(left, 60 * 60 * 1000));
        }
        if (ended)
        {
            // A stopped group's other members get the rest of the grace time too.
            if (killAt == 0 || killed || !LeadsGroup() || !ProcessGroupHasOthers(m_pid, m_pid))
                return true;
            timeout = static_cast<int>(std::min<std::int64_t>(timeout, kGroupPollMs));
        }
        pollfd entries[2] = {{ended ? -1 : m_pidfd, POLLIN, 0}, {m_wakefd, POLLIN, 0}};
        const int count = m_wakefd >= 0 ? 2 : 1;
        const int ready = poll(entries, count, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;  // (cannot wait: count the game as ended rather than hang)
        if (entries[0].revents != 0)
            ended = true;
        if (count == 2 && entries[1].revents != 0)
            DrainEventfd(m_wakefd);  // (a Wake, or a Stop's deadline: both are read above)
    }
}

void ProcessWatch::Wake()
{
    m_woken.store(true);
    NotifyEventfd(m_wakefd);
}

bool ProcessWatch::LeadsGroup() const
{
    return m_pid > 0 && getpgid(static_cast<pid_t>(m_pid)) == static_cast<pid_t>(m_pid);
}

bool ProcessWatch::Signal(int signal)
{
    // (the group's id stays ours while the watched process is not reaped: see the header)
    if (LeadsGroup() && kill(-static_cast<pid_t>(m_pid), signal) == 0)
        return true;
    return m_pidfd >= 0 && SendSignal(m_pidfd, signal) == 0;
}

bool ProcessWatch::Stop(std::chrono::milliseconds grace)
{
    std::int64_t none = 0;
    // (a second Stop keeps the first deadline)
    m_killAt.compare_exchange_strong(none, SteadyMilliseconds() + std::max<std::int64_t>(grace.count(), 0));
    const bool sent = Signal(SIGTERM);
    NotifyEventfd(m_wakefd);
    return sent;
}

ProcessWaitResult ProcessWatch::Reap()
{
    return WaitProcess(m_pid, std::chrono::milliseconds::zero());
}

bool ProcessGroupHasOthers(ProcessId group, ProcessId except)
{
    for (const ProcessId pid : ProcessIds())
    {
        if (pid == except)
            continue;
        // "<pid> (<name>) <state> <ppid> <pgrp> ...", the name possibly holding spaces and parentheses
        const std::string stat = ReadSmall("/proc/" + std::to_string(pid) + "/stat");
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size())
            continue;
        const char state = stat[nameEnd + 2];
        long long parent = 0;
        long long processGroup = 0;
        if (std::sscanf(stat.c_str() + nameEnd + 3, "%lld %lld", &parent, &processGroup) == 2 &&
            processGroup == group && state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

fs::path ProcessExecutable(ProcessId pid)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

std::vector<ProcessId> ProcessIds()
{
    std::vector<ProcessId> pids;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.size() < 10 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(std::stoll(name));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

EndProcessResult EndFirstProcess(const std::function<bool(ProcessId)>& matches, std::chrono::milliseconds grace,
                                 std::chrono::milliseconds killWait)
{
    EndProcessResult result;
    const ProcessId self = getpid();
    for (const ProcessId pid : ProcessIds())
    {
        if (pid == self || !matches(pid))
            continue;
        // The descriptor pins the process: checked again once it is open, the signals cannot reach a new
        // process that took over the id.
        const int pidfd = OpenPidfd(pid);
        if (pidfd < 0)
            continue;
        if (!matches(pid))
        {
            close(pidfd);
            continue;
        }
        result.found = true;
        if (SendSignal(pidfd, SIGTERM) == 0)
            result.ended = WaitForExit(pidfd, grace);
        if (!result.ended && SendSignal(pidfd, SIGKILL) == 0)
        {
            result.forced = true;
            result.ended = WaitForExit(pidfd, killWait);
        }
        close(pidfd);
        break;
    }
    return result;
}

bool KillProcessRunning(const fs::path& programPath)
{
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(programPath, ec);
    if (ec || program.empty())
        return false;
    const uid_t uid = getuid();
    const EndProcessResult ended =
        EndFirstProcess([&](ProcessId pid) { return OwnerOf(pid) == uid && RunsProgram(pid, program); },
                                            std::chrono::milliseconds(kTerminateGraceMs));
    return ended.found && (ended.ended || ended.forced);
}

} // namespace platform
