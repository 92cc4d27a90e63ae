// Watching a started game: waiting for its end in a way that another thread can interrupt, ending it,
// and finding the processes that run a given program.
//
// The watch holds a pidfd of the process, so a signal sent through it can only ever reach that process,
// even when it has ended and its id has been taken by another one. A process started in a session of its
// own leads a process group: Stop ends that whole group (a launcher script and the game it started), and
// nothing outside it. The group's id is the watched process's own, which cannot be taken by another
// process until the watched one is reaped, so the watch signals the group only before Reap.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    // After a Stop it also carries the stop out: the group is killed (SIGKILL) once the grace time has
    // run out, and when the process has ended the wait goes on until no other member of its group is
    // left, or the grace time has run out and they are killed.
    bool WaitForEnd();
    // Makes a running or later WaitForEnd return false. Any thread.
    void Wake();
    // Asks the process to end: SIGTERM to its process group when it leads one (else to it alone), and
    // SIGKILL to the same once `grace` has passed, sent by the thread in WaitForEnd. Any thread, but not
    // after Reap. False when nothing could be signalled (the process has ended and is alone).
    bool Stop(std::chrono::milliseconds grace);
    // Collects the ended child and returns its wait result; only after WaitForEnd returned true.
    ProcessWaitResult Reap();

private:
    // Whether the process leads its own group (checked once, while it cannot have been reaped).
    bool LeadsGroup() const;
    bool Signal(int signal);

    ProcessId m_pid;
    int m_pidfd = -1;
    int m_wakefd = -1;
    std::atomic<bool> m_woken{false};
    // Steady-clock milliseconds at which a Stop turns into SIGKILL; 0 while no Stop was asked for.
    std::atomic<std::int64_t> m_killAt{0};
};

// Whether any process other than `except` whose process group is `group` is alive (zombies do not count).
bool ProcessGroupHasOthers(ProcessId group, ProcessId except);

// The program file that process `pid` runs, as /proc shows it; empty when it cannot be read (the process
// has ended, or belongs to another user, for instance an elevated one).
std::filesystem::path ProcessExecutable(ProcessId pid);

// How ending a process went.
struct EndProcessResult
{
    bool found = false;   // a process matched, and still matched once pinned
    bool ended = false;   // it has ended
    bool forced = false;  // it took SIGKILL
};

// Ends the first process, in ascending id order and never this one, that `matches` accepts: SIGTERM, then
// SIGKILL when it has not ended within `grace`, then waits up to `killWait` for it to go. `matches` is
// asked again once a pidfd pins the process, so a process that took over a recycled id is never
// signalled; whose processes may be ended is the matcher's to decide. Further matching processes are
// left running.
EndProcessResult EndFirstProcess(const std::function<bool(ProcessId)>& matches, std::chrono::milliseconds grace,
                                 std::chrono::milliseconds killWait = std::chrono::milliseconds::zero());

// The process ids in /proc, ascending.
std::vector<ProcessId> ProcessIds();

// Ends (SIGTERM, then SIGKILL after a second) the first process of this user, in ascending id order, that
// runs `program`: its program file is that file, or, for a script, its interpreter was started with that
// file as the script. Processes whose file merely has the same name are never touched. True when one was
// found and signalled.
bool KillProcessRunning(const std::filesystem::path& program);

} // namespace platform
