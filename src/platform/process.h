// Starting other programs and waiting for them.
//
// A program is started from an argument vector, never through a shell, so no argument is ever split,
// expanded or quoted: each one reaches the program exactly as given. The child inherits the environment
// (less what SetEnvironmentForThisProcessOnly set) and descriptors 0, 1 and 2 only; every other descriptor is closed in it, whether or not it was opened
// close-on-exec. Signal dispositions and the signal mask are reset to their defaults in the child.
//
// A start succeeds only when the program really runs: a missing or non-executable program, or a working
// directory that cannot be entered, is reported as a failure with the reason.
//
// Children must be reaped. A child from StartProcess belongs to the caller, who collects it with
// WaitProcess. A child from StartDetachedProcess is collected by a small thread that waits for it and
// then ends, so a program that is started and forgotten never stays behind as a zombie.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

using ProcessId = std::int64_t;

struct ProcessStartOptions
{
    std::filesystem::path program;       // the executable; a relative path is taken from our working directory
    std::vector<std::string> arguments;  // passed after the program path (which the child sees as argv[0])
    std::filesystem::path workingDirectory; // the child's working directory; empty inherits ours
    // The child leads a session, and so a process group, of its own: a terminal's signals to our group do
    // not reach it, and it can be ended together with everything it starts (ProcessWatch::Stop).
    bool ownSession = false;
};

struct ProcessStartResult
{
    bool ok = false;
    ProcessId pid = 0;
    std::string error; // why the program could not be started, when !ok
};

enum class ProcessWaitState
{
    Exited,  // the process has ended and is reaped; exitCode is valid
    Running, // still running when the timeout ran out
    Failed,  // cannot be waited for (not our child, or already reaped); see error
};

struct ProcessWaitResult
{
    ProcessWaitState state = ProcessWaitState::Failed;
    int exitCode = 0;   // the exit status, or 128 + the signal number when a signal ended it
    int signal = 0;     // the signal that ended the process, 0 when it exited on its own
    std::string error;
};

// A timeout for WaitProcess that never runs out.
inline constexpr std::chrono::milliseconds kWaitForever{-1};

// Sets the environment variable `name` to `value` for this process alone: children started with
// StartProcess or StartDetachedProcess inherit the value it had before, or none when it was unset. For
// settings meant for the libraries in this process only. Call it before other threads run (it changes
// the process environment); a second call for the same name keeps the first call's former value.
void SetEnvironmentForThisProcessOnly(const std::string& name, const std::string& value);

// Narrows this process's file creation mask (umask) by the write bits of group and others, so that no
// file or folder this program or a library in it creates is writable by another user, whatever umask it
// was started with (a stricter one still narrows). The mask it was started with is kept for the programs
// it starts: StartProcess and StartDetachedProcess give games and helpers the user's own mask. Call it
// first thing, before other threads run; a second call keeps the first call's mask for the children.
void NarrowCreationMask();

// Starts a child that the caller must reap with WaitProcess.
ProcessStartResult StartProcess(const ProcessStartOptions& options);

// Starts a program to be forgotten (games, the update program, the web helper). It runs in a session of
// its own, so it outlives us and a terminal's signals to our process group do not reach it; it is reaped
// automatically. Do not call WaitProcess on its pid.
ProcessStartResult StartDetachedProcess(const ProcessStartOptions& options);

// Waits up to `timeout` (zero: only looks; kWaitForever: no limit) for the child `pid` of StartProcess to
// end and reaps it when it has.
ProcessWaitResult WaitProcess(ProcessId pid, std::chrono::milliseconds timeout);

// Whether a process with this id exists and has not ended (a zombie counts as ended). A process of
// another user counts too. A process that ends while it is looked at counts as ended.
bool IsProcessRunning(ProcessId pid);

} // namespace platform
