// pidfd_open and pidfd_send_signal are called through syscall(): glibc 2.36's <sys/pidfd.h> lacks the C
// linkage block. An eventfd beside the pidfd lets another thread end a wait.
#include "platform/process_watch.h"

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
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int kTerminateGraceMs = 1000;

int OpenPidfd(ProcessId pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

int SendSignal(int pidfd, int signal)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

std::string ReadSmall(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    for (;;)
    {
        pollfd entries[2] = {{m_pidfd, POLLIN, 0}, {m_wakefd, POLLIN, 0}};
        const int count = m_wakefd >= 0 ? 2 : 1;
        const int ready = poll(entries, count, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;  // (cannot wait: count the game as ended rather than hang)
        if (entries[0].revents != 0)
            return true;
        if (count == 2 && entries[1].revents != 0)
            return false;
    }
}

void ProcessWatch::Wake()
{
    if (m_wakefd >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakefd, &one, sizeof one);
    }
}

bool ProcessWatch::Kill()
{
    return m_pidfd >= 0 && SendSignal(m_pidfd, SIGKILL) == 0;
}

ProcessWaitResult ProcessWatch::Reap()
{
    return WaitProcess(m_pid, std::chrono::milliseconds::zero());
}

fs::path ProcessExecutable(ProcessId pid)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

bool KillProcessRunning(const fs::path& programPath)
{
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(programPath, ec);
    if (ec || program.empty())
        return false;
    std::vector<ProcessId> pids;
    for (fs::directory_iterator it("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(std::stoll(name));
    }
    std::sort(pids.begin(), pids.end());
    const uid_t uid = getuid();
    const ProcessId self = getpid();
    for (ProcessId pid : pids)
    {
        if (pid == self || OwnerOf(pid) != uid || !RunsProgram(pid, program))
            continue;
        // The descriptor pins the process: checked again once it is open, the signal cannot reach a new
        // process that took over the id.
        const int pidfd = OpenPidfd(pid);
        if (pidfd < 0)
            continue;
        bool signalled = false;
        if (OwnerOf(pid) == uid && RunsProgram(pid, program) && SendSignal(pidfd, SIGTERM) == 0)
        {
            signalled = true;
            pollfd wait{pidfd, POLLIN, 0};
            if (poll(&wait, 1, kTerminateGraceMs) != 1)
                SendSignal(pidfd, SIGKILL);
        }
        close(pidfd);
        if (signalled)
            return true;
    }
    return false;
}

} // namespace platform
