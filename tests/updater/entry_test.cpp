// The process side: rights, former names, the replacement mode of a temporary copy, the hand-back of
// program starts from an elevated run, and the normal mode's set-up.
#include "updater/elevation.h"
#include "updater/updater_entry.h"
#include "updater_fixture.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Args = std::vector<std::string>;

namespace {

// Entry services that record what the entry does.
struct EntryRecorder
{
    // The answer every rights check gets; true lets a run go on to its normal or replacement mode,
    // and false sends it to the relaunch.
    bool admin = true;
    // Each folder the entry asked about, in order, so a test can see which folder the rights are
    // judged on.
    std::vector<fs::path> adminChecks;
    std::vector<Args> relaunches;
    std::vector<platform::ProcessStartOptions> starts;
    // Requested waits are only recorded, so a replacement run takes no real time.
    std::vector<std::chrono::milliseconds> sleeps;
    // Counts the windows opened; server and skipSelfUpdate hold what the last window was given.
    int windows = 0;
    updater::ServerAddress server;
    bool skipSelfUpdate = false;

    // The lambdas capture this, so the recorder must outlive every call that uses the returned
    // services; one recorder reused for several runs keeps adding to its lists and overwrites the
    // window fields.
    updater::EntryServices Make()
    {
        updater::EntryServices services;
        services.isRunningAsAdmin = [this](const fs::path& folder) {
            adminChecks.push_back(folder);
            return admin;
        };
        services.relaunchAsAdmin = [this](const fs::path&, const Args& args) { relaunches.push_back(args); };
        services.startProgram = [this](const platform::ProcessStartOptions& options) {
            starts.push_back(options);
            // Every start is reported as a success, so the tests check only what was asked to
            // start.
            return platform::ProcessStartResult{ true, 1, {} };
        };
        services.sleep = [this](std::chrono::milliseconds duration) { sleeps.push_back(duration); };
        services.runWindow = [this](updater::UpdaterContext& context) {
            windows++;
            server = context.server;
            skipSelfUpdate = context.skipSelfUpdate;
            // The window's result 0 is what RunUpdater hands back in the normal mode, as the
            // EXPECT_EQ against 0 shows.
            return 0;
        };
        return services;
    }
};

// A temporary copy without rights opens no window and starts nothing: it asks for one relaunch
// with its arguments unchanged.
TEST(EntryTest, WithoutRightsItOnlyRestartsItselfWithItsArguments)
{
    TempDir dir;
    EntryRecorder recorder;
    recorder.admin = false;
    const Args args{ "--replace-me", (dir / "inst" / "RVO-UpdateService").string(), "--cleanup", "z", "d" };
    EXPECT_EQ(updater::RunUpdater(dir / "tmp" / "RVO-UpdateService", args, recorder.Make()), 0);
    ASSERT_EQ(recorder.relaunches.size(), 1u);
    EXPECT_EQ(recorder.relaunches[0], args);
    // (a temporary copy needs rights over the installation it replaces)
    EXPECT_EQ(recorder.adminChecks, std::vector<fs::path>{ dir / "inst" });
    EXPECT_EQ(recorder.windows, 0);
    EXPECT_TRUE(recorder.starts.empty());
}

TEST(EntryTest, NormalModeReadsTheServerAddressAndOptions)
{
    TempDir dir;
    WriteFile(dir / "kzlsystem" / "host.json", R"({"address":"10.1.2.3","port":8091})");
    EntryRecorder recorder;
    // A trailing --replace-me with no target after it leaves the run in the normal mode, and the
    // rights are judged on the program's own folder.
    EXPECT_EQ(updater::RunUpdater(dir / "RVO-UpdateService", Args{ "x", "--skip-update-self", "--replace-me" }, recorder.Make()), 0);
    EXPECT_EQ(recorder.adminChecks, std::vector<fs::path>{ dir.Path() });
    EXPECT_EQ(recorder.windows, 1);
    EXPECT_EQ(recorder.server.address, "10.1.2.3");
    EXPECT_EQ(recorder.server.port, 8091);
    EXPECT_TRUE(recorder.skipSelfUpdate);

    fs::remove(dir / "kzlsystem" / "host.json");
    EXPECT_EQ(updater::RunUpdater(dir / "RVO-UpdateService", {}, recorder.Make()), 0);
    EXPECT_EQ(recorder.server.address, "127.0.0.1");
    EXPECT_EQ(recorder.server.port, 8090);
    EXPECT_FALSE(recorder.skipSelfUpdate);
}

// A run under the former name copies its own bytes over any file at the current name, with the
// owner's execute bit set, keeps the former file and starts the copy with the same arguments.
TEST(EntryTest, FormerNameCopiesItselfToTheCurrentNameAndStartsThat)
{
    TempDir dir;
    WriteFile(dir / "KZL-UpdateService", "updater program");
    WriteFile(dir / "RVO-UpdateService", "an older file");
    EntryRecorder recorder;
    const Args args{ "--skip-update-self", "with space" };
    EXPECT_EQ(updater::RunUpdater(dir / "KZL-UpdateService", args, recorder.Make()), 0);
    EXPECT_EQ(ReadFile(dir / "RVO-UpdateService"), "updater program");
    EXPECT_EQ(fs::status(dir / "RVO-UpdateService").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_TRUE(fs::exists(dir / "KZL-UpdateService"));
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, dir / "RVO-UpdateService");
    EXPECT_EQ(recorder.starts[0].arguments, args);
    EXPECT_EQ(recorder.windows, 0);
}

// The copy overwrites the installed program, restarts it with only --skip-update-self, and then
// removes itself, the package and the unpacked folder named after --cleanup.
TEST(EntryTest, ReplacementModePutsTheCopyInPlace)
{
    TempDir dir;
    const fs::path install = dir / "install";
    const fs::path copy = dir / "private" / "KZLUpdaterTemp" / "RVO-UpdateService";
    WriteFile(install / "RVO-UpdateService", "old updater");
    WriteFile(install / "updater_update.zip", "zip");
    WriteFile(install / "_updater_update" / "RVO-UpdateService", "unpacked");
    WriteFile(copy, "new updater");
    EntryRecorder recorder;
    EXPECT_EQ(updater::RunUpdater(copy,
                                  Args{ "--replace-me", (install / "RVO-UpdateService").string(), "--cleanup",
                                        (install / "updater_update.zip").string(), (install / "_updater_update").string() },
                                  recorder.Make()),
              0);
    // Exactly one wait, of 1000 ms, is asked for during a replacement.
    EXPECT_EQ(recorder.sleeps, std::vector<std::chrono::milliseconds>{ 1000ms });
    EXPECT_EQ(ReadFile(install / "RVO-UpdateService"), "new updater");
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].program, install / "RVO-UpdateService");
    EXPECT_EQ(recorder.starts[0].arguments, Args{ "--skip-update-self" });
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(install / "updater_update.zip"));
    EXPECT_FALSE(fs::exists(install / "_updater_update"));
    EXPECT_EQ(recorder.windows, 0);
}

// A target other than the installed program, or the running copy itself, is refused: nothing is
// started, no window opens, the files stay as they were, and the result is still 0.
TEST(EntryTest, ReplacementModeRefusesOtherTargetsAndCleanups)
{
    TempDir dir;
    WriteFile(dir / "copy" / "RVO-UpdateService", "copy");
    WriteFile(dir / "home" / "notes.txt", "precious");
    WriteFile(dir / "inst" / "RVO-UpdateService", "installed");
    struct Case
    {
        const char* name;
        Args args;
    } cases[] = {
        { "another file", { "--replace-me", (dir / "home" / "notes.txt").string() } },
        { "itself", { "--replace-me", (dir / "copy" / "RVO-UpdateService").string() } },
    };
    for (const Case& c : cases)
    {
        EntryRecorder recorder;
        EXPECT_EQ(updater::RunUpdater(dir / "copy" / "RVO-UpdateService", c.args, recorder.Make()), 0) << c.name;
        EXPECT_TRUE(recorder.starts.empty()) << c.name;
        EXPECT_EQ(recorder.windows, 0) << c.name;
    }
    EXPECT_EQ(ReadFile(dir / "home" / "notes.txt"), "precious");
    EXPECT_EQ(ReadFile(dir / "copy" / "RVO-UpdateService"), "copy");

    // a cleanup that names anything but the update package beside the target is not done
    EntryRecorder recorder;
    updater::RunUpdater(dir / "copy" / "RVO-UpdateService",
                        Args{ "--replace-me", (dir / "inst" / "RVO-UpdateService").string(), "--cleanup",
                              (dir / "home" / "notes.txt").string(), (dir / "home").string() },
                        recorder.Make());
    // The replacement itself still goes ahead; only the cleanup paths that are not the package
    // beside the target are left alone.
    EXPECT_EQ(ReadFile(dir / "inst" / "RVO-UpdateService"), "copy");
    EXPECT_EQ(ReadFile(dir / "home" / "notes.txt"), "precious");
}

// A request is one tab-separated line: the HALVANE-START tag, an absolute path to one of the four
// programs accepted here, and at most one --skip-update. A shell, the updater itself, a relative
// path, another argument, a repeated flag, another tag or an empty line are refused.
TEST(ElevationTest, StartRequestsNameOnlyOurProgramsWithTheirArguments)
{
    const fs::path cwd = "/tmp/private";
    struct Case
    {
        std::string line;
        bool accepted;
    } cases[] = {
        { "HALVANE-START\t/opt/halvane/HalvaneLauncher\t--skip-update", true },
        { "HALVANE-START\t/opt/halvane/RVO-ClientWebHelper", true },
        { "HALVANE-START\t/opt/halvane/NorvoGameLauncher\t--skip-update", true },
        { "HALVANE-START\t/opt/halvane/KZL-ClientWebHelper", true },
        { "HALVANE-START\t/bin/sh\t-c\tid", false },
        { "HALVANE-START\t/opt/halvane/RVO-UpdateService", false },
        { "HALVANE-START\trelative/HalvaneLauncher", false },
        { "HALVANE-START\t/opt/halvane/HalvaneLauncher\t--other", false },
        { "HALVANE-START\t/opt/halvane/HalvaneLauncher\t--skip-update\t--skip-update", false },
        { "START\t/opt/halvane/HalvaneLauncher", false },
        { "", false },
    };
    for (const Case& c : cases)
    {
        const std::optional<platform::ProcessStartOptions> start = updater::ParseStartRequest(c.line, cwd);
        EXPECT_EQ(start.has_value(), c.accepted) << c.line;
        if (start)
        {
            // The start runs in the working directory the reader passes in, not one named in the
            // line.
            EXPECT_EQ(start->workingDirectory, cwd);
        }
    }
}

// HandStartToUser writes one newline-terminated request to the descriptor, and ParseStartRequest
// reads back the same program and arguments; the working directory is not carried over.
TEST(ElevationTest, HandedBackStartRoundTrips)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const platform::ProcessStartOptions options{ "/opt/halvane/HalvaneLauncher", { "--skip-update" }, "/ignored" };
    EXPECT_TRUE(updater::HandStartToUser(options, fds[1]).ok);
    // A tab inside the path would split the line into the wrong fields, so such a start is
    // refused; the single read below must then see only the first request.
    EXPECT_FALSE(updater::HandStartToUser({ "/opt/a\tb/HalvaneLauncher", {}, {} }, fds[1]).ok);
    close(fds[1]);
    char buffer[256] = {};
    // A single read is enough for one short line written to a pipe whose write end is already
    // closed; the spare byte keeps the buffer terminated.
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    std::string line(buffer, static_cast<std::size_t>(n));
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const std::optional<platform::ProcessStartOptions> start = updater::ParseStartRequest(line, "/tmp/p");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->program, options.program);
    EXPECT_EQ(start->arguments, options.arguments);
}

TEST(ElevationTest, RelaunchKeepsTheArgumentsAndStartsWhatTheElevatedRunHandsBack)
{
    TempDir dir;
    const fs::path install = dir / "install";
    // The stub program records its working directory and then its arguments in launcher.started
    // once it runs.
    updater_testing::WriteStubProgram(install / "HalvaneLauncher", dir / "launcher.started");
    // The elevator stub records what it was asked to run, then plays an elevated run that hands back the
    // launcher's start, and one forged start that must be refused.
    WriteFile(dir / "pkexec",
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > '" + (dir / "elevator.args").string() + "'\n"
              "printf 'HALVANE-START\\t%s\\t--skip-update\\n' '" + (install / "HalvaneLauncher").string() + "'\n"
              "printf 'HALVANE-START\\t/bin/touch\\t" + (dir / "forged").string() + "\\n'\n");
    // owner_all makes the script executable, so it can stand in for the elevator.
    fs::permissions(dir / "pkexec", fs::perms::owner_all);

    updater::RelaunchOptions options;
    options.elevator = dir / "pkexec";
    options.workingDirectory = dir / "private-tmp";
    fs::create_directories(options.workingDirectory);
    // RelaunchAsAdmin returns true once the elevator has started; what it hands back is checked
    // through the records below.
    ASSERT_TRUE(updater::RelaunchAsAdmin(install / "RVO-UpdateService", Args{ "--replace-me", "/x y/RVO-UpdateService" }, options));

    // The elevated run and the starts it hands back finish after RelaunchAsAdmin returns, so the
    // test waits up to 20 s for each record.
    const std::vector<std::string> elevator = updater_testing::WaitForRecord(dir / "elevator.args", 20s);
    ASSERT_GE(elevator.size(), 4u);
    // The elevator is asked to run /usr/bin/env, and the program and its arguments come last, the
    // argument with a blank kept whole.
    EXPECT_EQ(elevator.front(), "/usr/bin/env");
    EXPECT_EQ(std::vector<std::string>(elevator.end() - 3, elevator.end()),
              (Args{ (install / "RVO-UpdateService").string(), "--replace-me", "/x y/RVO-UpdateService" }));
    const std::vector<std::string> started = updater_testing::WaitForRecord(dir / "launcher.started", 20s);
    // The handed-back launcher start runs in options.workingDirectory with its own argument, while
    // the forged /bin/touch line is refused and never creates its file.
    EXPECT_EQ(started, (Args{ options.workingDirectory.string(), "--skip-update" }));
    EXPECT_FALSE(fs::exists(dir / "forged"));

    options.elevator = dir / "no-such-pkexec";
    // An elevator that does not exist makes the relaunch fail.
    EXPECT_FALSE(updater::RelaunchAsAdmin(install / "RVO-UpdateService", {}, options));
}

// Rights here mean write access to the folder, so a missing folder has none.
TEST(ElevationTest, RightsMeanWriteAccessToTheFolder)
{
    TempDir dir;
    EXPECT_TRUE(updater::IsRunningAsAdmin(dir.Path()));
    EXPECT_FALSE(updater::IsRunningAsAdmin(dir / "missing"));
    // Root ignores the permission bits, so the read-only case is only checked for other users.
    if (geteuid() != 0)
    {
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(updater::IsRunningAsAdmin(dir.Path()));
    }
}

} // namespace
