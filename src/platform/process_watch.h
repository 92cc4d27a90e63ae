// Watching a started game: waiting for its end in a way that another thread can interrupt, ending it,
// and finding the processes that run a given program.
//
// The watch holds a pidfd of the process, so a signal sent through it can only ever reach that process,
// even when it has ended and its id has been taken by another one.
#pragma once

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace platform {

class ProcessWatch
{
public:
    // Watches our child `pid` (from StartProcess, not yet reaped). When the process cannot be opened the
    // watch counts it as ended.
    explicit ProcessWatch(ProcessId pid);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    ProcessId Pid() const { return m_pid; }

    // Blocks until the process has ended (true) or Wake was called (false; a Wake before the call counts).
    bool WaitForEnd();
    // Makes a running or later WaitForEnd return false. Any thread.
    void Wake();
    // Ends the process at once (SIGKILL). False when it has already ended.
    bool Kill();
    // Collects the ended child and returns its wait result; only after WaitForEnd returned true.
    ProcessWaitResult Reap();

private:
    ProcessId m_pid;
    int m_pidfd = -1;
    int m_wakefd = -1;
};

// The program file that process `pid` runs, as /proc shows it; empty when it cannot be read (the process
// has ended, or belongs to another user, for instance an elevated one).
std::filesystem::path ProcessExecutable(ProcessId pid);

// Ends (SIGTERM, then SIGKILL after a second) the first process of this user, in ascending id order, that
// runs `program`: its program file is that file, or, for a script, its interpreter was started with that
// file as the script. Processes whose file merely has the same name are never touched. True when one was
// found and signalled.
bool KillProcessRunning(const std::filesystem::path& program);

} // namespace platform
