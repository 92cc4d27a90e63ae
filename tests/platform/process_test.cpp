/*
 * Runs the platform layer's start, wait and stop calls against small shell stubs that are copied
 * into a temporary folder, and checks the results through /proc, session ids and files the
 * children write. The record_start stub is expected to write lines starting argv0=, cwd= and arg=,
 * then a "fds:" line followed by a long listing of its descriptors; ReadRecord turns that back
 * into a StartRecord for comparison. WaitProcess results are checked for state, exit code and
 * signal. Tests that change the process-wide creation mask run in a forked child. The ProcessWatch
 * tests stop a program that leads its own process group.
 */
#include "platform/process.h"
#include "platform/process_watch.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// HALVANE_SOURCE_DIR anchors the stubs to the source tree, so they are found wherever the test
// binary runs.
const fs::path kStubs = fs::path(HALVANE_SOURCE_DIR) / "tests/platform/stubs";

// Copies a stub into `folder` as `name`, executable, so the tests do not depend on the checkout's file modes.
fs::path InstallStub(const fs::path& folder, const std::string& stub, const std::string& name)
{
    fs::create_directories(folder);
    const fs::path to = folder / name;
    fs::copy_file(kStubs / stub, to, fs::copy_options::overwrite_existing);
    // The default replace mode sets exactly owner rwx and group r-x, so the mode is 0750 whatever
    // the source file had.
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return to;
}

// One parsed stub record: its argv[0], its working directory, the arguments it recorded, and each
// descriptor listing line cut down to "fd -> target".
struct StartRecord
{
    std::string argv0;
    std::string cwd;
    std::vector<std::string> args;
    std::vector<std::string> fdLines; // "N -> target"
};

StartRecord ReadRecord(const fs::path& file)
{
    StartRecord record;
    std::istringstream in(ReadFile(file));
    std::string line;
    // Once "fds:" has been seen, every later line is read as a listing line and the key prefixes
    // are no longer matched.
    bool inFds = false;
    while (std::getline(in, line))
    {
        if (inFds)
        {
            // "lr-x------ 1 root root 64 Dec 12 13:43 3 -> /proc/14005/fd": keep "3 -> /proc/14005/fd".
            const size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos)
                continue;
            // The search runs back from just before the arrow, so it finds the space in front of
            // the descriptor number. If the line has no earlier space, npos + 1 wraps to 0 and the
            // whole line is kept.
            const size_t fdStart = line.rfind(' ', arrow - 1) + 1;
            record.fdLines.push_back(line.substr(fdStart));
        }
        else if (line.rfind("argv0=", 0) == 0)
            record.argv0 = line.substr(6);
        else if (line.rfind("cwd=", 0) == 0)
            record.cwd = line.substr(4);
        else if (line.rfind("arg=", 0) == 0)
            record.args.push_back(line.substr(4));
        else if (line == "fds:")
            inFds = true;
    }
    return record;
}

// The 20 s bound makes a hung child fail the test instead of blocking it forever.
platform::ProcessWaitResult WaitLong(platform::ProcessId pid)
{
    return platform::WaitProcess(pid, 20s);
}

char ProcessState(platform::ProcessId pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in /proc/<pid>/stat is in parentheses and may itself contain ')' or spaces.
    // The state letter therefore sits one space after the last ')', which is end + 2. A missing or
    // short file gives '\0'.
    const size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '\0' : text[end + 2];
}

} // namespace

// The program lives in a folder with a space in its name and has a quote in its own name. The
// arguments hold quotes, shell metacharacters, Unicode and an empty string. The test passes only
// if each one arrives as exactly one unaltered argv entry.
TEST(Process, ArgumentsReachTheProgramExactly)
{
    TempDir dir;
    const fs::path program = InstallStub(dir / "папка с пробелом", "record_start.sh", "запуск 'stub'.sh");
    const fs::path out = dir / "record.txt";
    const std::vector<std::string> args = {
        "plain", "with space", "  leading and trailing  ", "double\"quote", "single'quote", "back\\slash",
        "$HOME", "*", "; echo injected", "`id`", "Привет, мир", "日本語 ✓", "", "--flag=a b",
    };
    platform::ProcessStartOptions options;
    options.program = program;
    // The output path goes first. Only the remaining arguments are compared with `args`, so the
    // stub is expected not to record its first argument.
    options.arguments = {out.string()};
    options.arguments.insert(options.arguments.end(), args.begin(), args.end());

    const platform::ProcessStartResult started = platform::StartProcess(options);
    ASSERT_TRUE(started.ok) << started.error;
    EXPECT_GT(started.pid, 0);
    const platform::ProcessWaitResult waited = WaitLong(started.pid);
    ASSERT_EQ(waited.state, platform::ProcessWaitState::Exited) << waited.error;
    EXPECT_EQ(waited.exitCode, 0);

    const StartRecord record = ReadRecord(out);
    EXPECT_EQ(record.argv0, program.string());
    EXPECT_EQ(record.args, args);
}

TEST(Process, WorkingDirectoryIsHonouredOrInherited)
{
    TempDir dir;
    const fs::path program = InstallStub(dir.Path(), "record_start.sh", "record.sh");
    const fs::path work = dir / "рабочая папка";
    fs::create_directories(work);

    platform::ProcessStartOptions options;
    options.program = program;
    options.arguments = {(dir / "in_work.txt").string()};
    options.workingDirectory = work;
    platform::ProcessStartResult started = platform::StartProcess(options);
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_EQ(WaitLong(started.pid).exitCode, 0);
    // The expected path is canonicalised, so a symlink in the temporary path does not make the
    // strings differ.
    EXPECT_EQ(ReadRecord(dir / "in_work.txt").cwd, fs::canonical(work).string());

    options.arguments = {(dir / "inherited.txt").string()};
    // An empty workingDirectory means the child inherits the test's own current directory.
    options.workingDirectory.clear();
    started = platform::StartProcess(options);
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_EQ(WaitLong(started.pid).exitCode, 0);
    EXPECT_EQ(ReadRecord(dir / "inherited.txt").cwd, fs::canonical(fs::current_path()).string());
}

TEST(Process, RelativeProgramIsFoundFromOurWorkingDirectory)
{
    TempDir dir;
    InstallStub(dir / "bin", "record_start.sh", "record.sh");
    fs::create_directories(dir / "elsewhere");
    const fs::path before = fs::current_path();
    // The relative program must be resolved against this directory, not against the child's
    // workingDirectory "elsewhere".
    fs::current_path(dir.Path());

    platform::ProcessStartOptions options;
    options.program = fs::path("bin") / "record.sh";
    options.arguments = {(dir / "out.txt").string()};
    options.workingDirectory = dir / "elsewhere";
    const platform::ProcessStartResult started = platform::StartProcess(options);
    // The directory is restored before any ASSERT can return early; otherwise a failure would
    // leave later tests running inside the deleted temporary folder.
    fs::current_path(before);
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_EQ(WaitLong(started.pid).exitCode, 0);
    // argv0 is expected to be absolute, so the relative program path is resolved before it is run.
    EXPECT_EQ(ReadRecord(dir / "out.txt").argv0, (dir / "bin" / "record.sh").string());
}

TEST(Process, NoDescriptorBeyondTheStandardThreeIsInherited)
{
    TempDir dir;
    const fs::path program = InstallStub(dir.Path(), "record_start.sh", "record.sh");
    testing_support::WriteFile(dir / "leak-marker", "x");
    // Opened without O_CLOEXEC on purpose, and moved high, where a careless close loop would miss it.
    const int leaked = open((dir / "leak-marker").c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    // F_DUPFD returns the lowest free descriptor at or above 900.
    const int high = fcntl(leaked, F_DUPFD, 900);
    ASSERT_GE(high, 900);
    int pipeFds[2];
    // Pipe ends are opened without close-on-exec too, so they must not reach the child either.
    ASSERT_EQ(pipe(pipeFds), 0);

    platform::ProcessStartOptions options;
    options.program = program;
    options.arguments = {(dir / "fds.txt").string()};
    const platform::ProcessStartResult started = platform::StartProcess(options);
    // The descriptors are closed before the ASSERTs, so an early return does not leave them open
    // for later tests.
    close(leaked);
    close(high);
    close(pipeFds[0]);
    close(pipeFds[1]);
    ASSERT_TRUE(started.ok) << started.error;
    ASSERT_EQ(WaitLong(started.pid).exitCode, 0);

    const StartRecord record = ReadRecord(dir / "fds.txt");
    ASSERT_FALSE(record.fdLines.empty());
    for (const std::string& line : record.fdLines)
    {
        // stoi reads the leading digits, for example 3 from "3 -> /proc/...".
        const int fd = std::stoi(line);
        const std::string target = line.substr(line.find(" -> ") + 4);
        // Besides 0, 1 and 2 the listing program holds only the /proc folder it lists.
        if (fd > 2)
        {
            EXPECT_EQ(target.rfind("/proc/", 0), 0u) << "inherited descriptor " << line;
        }
    }
    // A second check on the raw file text catches the marker even on a line the arrow parsing
    // skipped.
    EXPECT_EQ(ReadFile(dir / "fds.txt").find("leak-marker"), std::string::npos);
}

TEST(Process, ProgramThatCannotRunIsAFailedStart)
{
    TempDir dir;
    testing_support::WriteFile(dir / "not_executable.sh", "#!/bin/sh\nexit 0\n");
    chmod((dir / "not_executable.sh").c_str(), 0644);
    testing_support::WriteFile(dir / "no_interpreter_line", "exit 0\n");
    chmod((dir / "no_interpreter_line").c_str(), 0755);
    const fs::path good = InstallStub(dir.Path(), "exit_after.sh", "exit_after.sh");

    // Each case must fail with pid 0 and a non-empty error. When a program is named, the error
    // must also contain its file name; the empty "no program" case skips that check.
    const struct
    {
        const char* name;
        fs::path program;
        fs::path workingDirectory;
    } cases[] = {
        {"missing program", dir / "missing-program", {}},
        {"not executable", dir / "not_executable.sh", {}},
        {"no interpreter line (never run through a shell)", dir / "no_interpreter_line", {}},
        {"a folder", dir.Path(), {}},
        {"no program", {}, {}},
        {"missing working directory", good, dir / "no-such-folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::ProcessStartOptions options;
        options.program = c.program;
        options.arguments = {"0", "0"};
        options.workingDirectory = c.workingDirectory;
        const platform::ProcessStartResult started = platform::StartProcess(options);
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.pid, 0);
        EXPECT_FALSE(started.error.empty());
        if (!c.program.empty())
        {
            EXPECT_NE(started.error.find(c.program.filename().string()), std::string::npos) << started.error;
        }
    }

    platform::ProcessStartOptions nul;
    nul.program = good;
    // A NUL byte cannot be carried inside a C argv string, so starting with such an argument is
    // expected to fail.
    nul.arguments = {std::string("a\0b", 3), "0"};
    EXPECT_FALSE(platform::StartProcess(nul).ok);
}

TEST(Process, ExitCodeAndRunningStateAreReadBack)
{
    TempDir dir;
    const fs::path program = InstallStub(dir.Path(), "exit_after.sh", "exit_after.sh");
    // These codes cover both ends of the 8-bit exit range and two values in between.
    for (const int code : {0, 1, 7, 255})
    {
        // The options are given in aggregate order: program, arguments, working directory.
        const platform::ProcessStartResult started = platform::StartProcess({program, {"0", std::to_string(code)}, {}});
        ASSERT_TRUE(started.ok) << started.error;
        const platform::ProcessWaitResult waited = platform::WaitProcess(started.pid, platform::kWaitForever);
        ASSERT_EQ(waited.state, platform::ProcessWaitState::Exited) << waited.error;
        EXPECT_EQ(waited.exitCode, code);
        EXPECT_EQ(waited.signal, 0);
    }

    const fs::path sleep = InstallStub(dir.Path(), "sleep_for.sh", "sleep_for.sh");
    const platform::ProcessStartResult sleeper = platform::StartProcess({sleep, {"30"}, {}});
    ASSERT_TRUE(sleeper.ok) << sleeper.error;
    // A 0 ms wait polls once and reports Running without blocking.
    EXPECT_EQ(platform::WaitProcess(sleeper.pid, 0ms).state, platform::ProcessWaitState::Running);
    EXPECT_EQ(platform::WaitProcess(sleeper.pid, 50ms).state, platform::ProcessWaitState::Running);
    EXPECT_TRUE(platform::IsProcessRunning(sleeper.pid));
    ASSERT_EQ(kill(static_cast<pid_t>(sleeper.pid), SIGTERM), 0);
    const platform::ProcessWaitResult killed = WaitLong(sleeper.pid);
    ASSERT_EQ(killed.state, platform::ProcessWaitState::Exited);
    EXPECT_EQ(killed.signal, SIGTERM);
    // An end by signal is also reported with the shell's 128 + signal exit code, 143 for SIGTERM
    // (15).
    EXPECT_EQ(killed.exitCode, 128 + SIGTERM);
    EXPECT_FALSE(platform::IsProcessRunning(sleeper.pid));

    // Reaped once, the id is no longer ours to wait for.
    const platform::ProcessWaitResult again = platform::WaitProcess(sleeper.pid, 0ms);
    EXPECT_EQ(again.state, platform::ProcessWaitState::Failed);
    EXPECT_FALSE(again.error.empty());
}

TEST(Process, DetachedProgramLeavesNoZombie)
{
    TempDir dir;
    const fs::path program = InstallStub(dir.Path(), "exit_after.sh", "exit_after.sh");

    // For contrast: a waited-for child that nobody waits for stays a zombie.
    const platform::ProcessStartResult owned = platform::StartProcess({program, {"0", "0"}, {}});
    ASSERT_TRUE(owned.ok) << owned.error;
    const auto zombieDeadline = std::chrono::steady_clock::now() + 10s;
    // The owned child stays a zombie ('Z') until it is waited for, and IsProcessRunning does not
    // count it as running.
    while (ProcessState(owned.pid) != 'Z' && std::chrono::steady_clock::now() < zombieDeadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ProcessState(owned.pid), 'Z');
    EXPECT_FALSE(platform::IsProcessRunning(owned.pid));
    // The wait reaps the zombie, so nothing is left behind.
    EXPECT_EQ(WaitLong(owned.pid).state, platform::ProcessWaitState::Exited);

    const platform::ProcessStartResult detached = platform::StartDetachedProcess({program, {"0", "0"}, {}});
    ASSERT_TRUE(detached.ok) << detached.error;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The /proc entry vanishing shows the detached child was reaped without any wait from this
    // process.
    while (fs::exists("/proc/" + std::to_string(detached.pid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(detached.pid))) << "state " << ProcessState(detached.pid);
}

TEST(Process, DetachedProgramRunsInASessionOfItsOwn)
{
    TempDir dir;
    const fs::path program = InstallStub(dir.Path(), "sleep_for.sh", "sleep_for.sh");
    const platform::ProcessStartResult detached = platform::StartDetachedProcess({program, {"30"}, {}});
    ASSERT_TRUE(detached.ok) << detached.error;
    const pid_t pid = static_cast<pid_t>(detached.pid);
    // getsid(pid) == pid means the child leads a session, and that session differs from the test's
    // own.
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_NE(getsid(pid), getsid(0));
    EXPECT_TRUE(platform::IsProcessRunning(detached.pid));
    // SIGKILL cleans up the sleeper; being detached, it is not waited for here.
    kill(pid, SIGKILL);

    platform::ProcessStartOptions missing;
    missing.program = dir / "missing";
    const platform::ProcessStartResult failed = platform::StartDetachedProcess(missing);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
}

namespace {

// Waits (10 s at most) until `condition` holds.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 5 ms. The condition is evaluated once more at the end, so it still counts if it
    // becomes true right at the deadline.
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return condition();
}

platform::ProcessId ReadPid(const fs::path& file)
{
    // stoll stops at the trailing newline that echo wrote.
    return std::stoll(ReadFile(file));
}

} // namespace

namespace {

// Run in a child process of the test (the narrowed mask stays the process's): started with `mask`, the
// program creates nothing that group or others may write, while every program it starts, detached or not,
// gets `mask` itself. A thread of ours keeps creating files meanwhile: none of them may ever be born with
// the children's wider mask. Exit codes: 0 as described, 2 a mode of ours, 3 a child's mask, 4 a file of
// the busy thread open to others.
void NarrowInAChild(mode_t mask, const fs::path& folder)
{
    // The user's mask is set first, so NarrowCreationMask narrows from a known value.
    umask(mask);
    platform::NarrowCreationMask();
    // With mask 002 this gives 022: files are expected as 0644 and folders as 0755. With 077 it
    // gives 077: 0600 and 0700.
    const mode_t narrowed = mask | 022;
    const fs::path ours = folder / "ours";
    const int fd = open((folder / "ours.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    struct stat file{};
    struct stat made{};
    if (mkdir(ours.c_str(), 0777) != 0 || fd < 0 || fstat(fd, &file) != 0 || stat(ours.c_str(), &made) != 0 ||
        (file.st_mode & 07777) != (0666 & ~narrowed) || (made.st_mode & 07777) != (0777 & ~narrowed))
        std::_Exit(2);
    close(fd);

    std::atomic<bool> stop{false};
    std::atomic<bool> wide{false};
    // This thread creates and unlinks a file in a tight loop while children are started. Any
    // moment where the process mask is widened for a child shows up as a file with group or other
    // write.
    std::thread busy([&] {
        const fs::path name = folder / "busy";
        while (!stop.load())
        {
            const int made = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat st{};
            if (made >= 0 && fstat(made, &st) == 0 && (st.st_mode & 022) != 0)
                wide.store(true);
            if (made >= 0)
                close(made);
            unlink(name.c_str());
        }
    });
    char expected[8];
    // With mask 002 the expected shell output is "0002".
    std::snprintf(expected, sizeof(expected), "%04o", static_cast<unsigned>(mask));
    bool childrenRight = true;
    for (int i = 0; i < 20 && childrenRight; ++i)
    {
        const fs::path record = folder / ("child" + std::to_string(i));
        platform::ProcessStartOptions options;
        options.program = "/bin/sh";
        // The shell writes to a ".part" name and then moves it, so the parent never reads a
        // half-written record.
        options.arguments = {"-c", "umask > \"$1.part\" && mv \"$1.part\" \"$1\"", "sh", record.string()};
        // Odd rounds start detached, so both start paths are checked for handing over the mask.
        const bool detached = i % 2 == 1;
        const platform::ProcessStartResult started =
            detached ? platform::StartDetachedProcess(options) : platform::StartProcess(options);
        if (!started.ok)
            childrenRight = false;
        else if (!detached)
            platform::WaitProcess(started.pid, 10s);
        // This polls up to 1000 × 10 ms = 10 s; detached children are not waited for, so the file
        // is the only sign they finished.
        for (int wait = 0; wait < 1000 && !fs::exists(record); ++wait)
            std::this_thread::sleep_for(10ms);
        childrenRight = childrenRight && fs::exists(record) && ReadFile(record) == std::string(expected) + "\n";
    }
    stop.store(true);
    busy.join();
    if (!childrenRight)
        std::_Exit(3);
    // _Exit ends the child at once without running exit handlers, and its code is what EXPECT_EXIT
    // checks.
    std::_Exit(wide.load() ? 4 : 0);
}

} // namespace

TEST(Process, ANarrowedCreationMaskClosesOurFilesAndChildrenGetTheUsersOwn)
{
    for (const mode_t mask : {mode_t{0}, mode_t{002}, mode_t{077}})
    {
        SCOPED_TRACE(mask);
        TempDir folder;
        // EXPECT_EXIT forks, so each mask is tried in a fresh child and the test process's own
        // mask stays unchanged.
        EXPECT_EXIT(NarrowInAChild(mask, folder.Path()), testing::ExitedWithCode(0), "");
    }
}

TEST(ProcessWatch, StopEndsTheWholeGroupOfAProgramInItsOwnSessionAndNothingElse)
{
    TempDir dir;
    // A launcher script that starts the real program, and a second one that ignores SIGTERM.
    const fs::path script = dir / "start.sh";
    // PIDs are written to a temporary name and then renamed, so WaitFor never reads a partial
    // number.
    testing_support::WriteFile(script, "#!/bin/sh\n"
                                       "sleep 30 &\n"
                                       "echo $! > child.tmp && mv child.tmp child.pid\n"
                                       "(trap '' TERM; exec sleep 30) &\n"
                                       "echo $! > stubborn.tmp && mv stubborn.tmp stubborn.pid\n"
                                       "wait\n");
    fs::permissions(script, fs::perms::owner_all);
    const fs::path sleep = InstallStub(dir.Path(), "sleep_for.sh", "sleep_for.sh");
    // The fourth option set to true makes each program lead its own process group, as checked just
    // below. The outsider lives in a group of its own and must survive the stop.
    const platform::ProcessStartResult outsider = platform::StartProcess({sleep, {"30"}, {}, true});
    platform::ProcessStartOptions options{script, {}, dir.Path(), true};
    const platform::ProcessStartResult started = platform::StartProcess(options);
    ASSERT_TRUE(started.ok && outsider.ok) << started.error << outsider.error;
    EXPECT_EQ(getpgid(static_cast<pid_t>(started.pid)), static_cast<pid_t>(started.pid));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "child.pid") && fs::exists(dir / "stubborn.pid"); }));
    const platform::ProcessId child = ReadPid(dir / "child.pid");
    const platform::ProcessId stubborn = ReadPid(dir / "stubborn.pid");
    // The group holds more members than its leader while the two background sleeps are alive.
    EXPECT_TRUE(platform::ProcessGroupHasOthers(started.pid, started.pid));

    platform::ProcessWatch watch(started.pid);
    bool ended = false;
    // WaitForEnd blocks on a second thread while Stop runs on this one, with a 100 ms grace time.
    std::thread waiter([&] { ended = watch.WaitForEnd(); });
    EXPECT_TRUE(watch.Stop(100ms));
    waiter.join();
    EXPECT_TRUE(ended);
    // Reap reports how the leader ended; it got SIGTERM first.
    EXPECT_EQ(watch.Reap().signal, SIGTERM);
    // The stubborn one got SIGKILL after the grace time; nothing of the group is left.
    EXPECT_TRUE(WaitFor([&] { return !platform::IsProcessRunning(child) && !platform::IsProcessRunning(stubborn); }));
    EXPECT_FALSE(platform::ProcessGroupHasOthers(started.pid, started.pid));
    EXPECT_TRUE(platform::IsProcessRunning(outsider.pid));
    // The outsider is killed and reaped so that no process outlives the test.
    kill(static_cast<pid_t>(outsider.pid), SIGKILL);
    WaitLong(outsider.pid);
}

TEST(ProcessWatch, WakeEndsTheWaitAndAStopWithNothingLeftEndsAtOnce)
{
    TempDir dir;
    const fs::path sleep = InstallStub(dir.Path(), "sleep_for.sh", "sleep_for.sh");
    const platform::ProcessStartResult started = platform::StartProcess({sleep, {"30"}, {}, true});
    ASSERT_TRUE(started.ok) << started.error;
    {
        platform::ProcessWatch watch(started.pid);
        // A Wake issued before WaitForEnd is not lost: the wait returns false at once.
        watch.Wake();  // (before the wait: it counts)
        EXPECT_FALSE(watch.WaitForEnd());
    }
    platform::ProcessWatch watch(started.pid);
    EXPECT_TRUE(watch.Stop(10s));  // (ends on SIGTERM: the grace time is not waited out)
    EXPECT_TRUE(watch.WaitForEnd());
    // After WaitForEnd the leader is reaped, and its end by SIGTERM is read back.
    EXPECT_EQ(watch.Reap().signal, SIGTERM);
}
