// The real RVO-UpdateService program, run from an installation folder against the fake back end, with
// stub launcher and web-helper programs that record how they were started. The window opens on SDL's
// dummy video driver, so no display is needed.
#include "updater_fixture.h"

#include "platform/process.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::BuildZip;
using testing_support::FakeBackend;
using testing_support::JsonReply;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using updater_testing::WaitForRecord;
using updater_testing::WriteStubProgram;

namespace {

// Each test gets a fresh folder holding an install folder with a copy of the built update program,
// a host file for the fake back end and a launcher stub.
class UpdaterProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_backend.Start());
        m_install = m_dir / "install";
        fs::create_directories(m_dir / "tmp");
        fs::create_directories(m_install);
        fs::copy_file(HALVANE_UPDATER_PROGRAM, m_install / "RVO-UpdateService");
        WriteHost(m_backend.Port());
        // The stub's marker equals the version the launcher route answers below, so by default the
        // launcher is current and a test sees an update only where it changes an answer.
        WriteStubProgram(m_install / "HalvaneLauncher", m_dir / "launcher.started", updater_testing::LauncherVersion());
        Answer("/api/updater/version", HALVANE_UPDATER_VERSION, "/files/updater.zip");
        Answer("/api/launcher/version", updater_testing::LauncherVersion(), "/files/launcher.zip");
    }

    void WriteHost(int port)
    {
        WriteFile(m_install / "kzlsystem" / "host.json", R"({"address":"127.0.0.1","port":)" + std::to_string(port) + "}");
    }
    void Answer(const std::string& path, const std::string& version, const std::string& url)
    {
        // Routes GET on path to a JSON body with version and url, e.g.
        // {"version":"9.9.9","url":"/files/launcher.zip"}.
        m_backend.SetRoute("GET", path, JsonReply(R"({"version":")" + version + R"(","url":")" + url + "\"}"));
    }

    // Runs the installed program to its end; its exit code.
    int RunProgram()
    {
        platform::ProcessStartOptions options;
        options.program = "/usr/bin/env";
        // /usr/bin/env sets two variables before running the program: the dummy SDL video driver,
        // and TMPDIR inside the test folder, so the program's private temporary folder lands where
        // the test can inspect it.
        options.arguments = { "SDL_VIDEO_DRIVER=dummy", "TMPDIR=" + (m_dir / "tmp").string(), (m_install / "RVO-UpdateService").string() };
        const platform::ProcessStartResult started = platform::StartProcess(options);
        EXPECT_TRUE(started.ok) << started.error;
        // Waits up to 60 s; EXPECT rather than ASSERT lets the exit code still reach the caller
        // after a failure.
        const platform::ProcessWaitResult ended = platform::WaitProcess(started.pid, 60s);
        EXPECT_EQ(ended.state, platform::ProcessWaitState::Exited);
        return ended.exitCode;
    }

    // The private temporary folder the tests expect under TMPDIR, e.g. tmp/halvane-1000 for user
    // id 1000; it is also the working folder each started stub records.
    fs::path PrivateTemp() const { return m_dir / "tmp" / ("halvane-" + std::to_string(getuid())); }

    // Whether some process still runs a program from the test's folder (the update program's copies go on
    // for a moment after their last start, and end on their own).
    bool ProgramsRunFromTheTestFolder() const
    {
        std::error_code error;
        // weakly_canonical resolves links in the temporary path so it compares with resolved exe
        // links; the trailing slash keeps a sibling folder with the same prefix from matching.
        const std::string folder = fs::weakly_canonical(m_dir.Path(), error).string() + "/";
        for (const fs::directory_entry& process : fs::directory_iterator("/proc", error))
        {
            std::error_code unreadable;
            const fs::path program = fs::read_symlink(process.path() / "exe", unreadable);
            // Processes whose exe link cannot be read, such as other users', are skipped; if /proc
            // cannot be listed the loop is empty and the answer is false.
            if (!unreadable && program.string().starts_with(folder))
                return true;
        }
        return false;
    }

    FakeBackend m_backend;
    TempDir m_dir;
    fs::path m_install;
};

TEST_F(UpdaterProgramTest, NoUpdateStartsTheWebHelperAndAppliesTheDeletionList)
{
    WriteStubProgram(m_install / "RVO-ClientWebHelper", m_dir / "helper.started");
    WriteFile(m_install / "old.txt", "old");
    fs::create_directories(m_install / "emptydir");
    WriteFile(m_dir / "outside.txt", "outside");
    // The list holds a file, an empty folder, an entry escaping the install folder and a comment
    // line; the first two go, the escaping one must stay, and the list itself is removed.
    WriteFile(m_install / "delete_list.txt", "old.txt\nemptydir\n../outside.txt\n# c\n");

    EXPECT_EQ(RunProgram(), 0);
    // The helper records only its working folder: it is started with no arguments, in the private
    // temporary folder.
    EXPECT_EQ(WaitForRecord(m_dir / "helper.started", 20s), std::vector<std::string>{ PrivateTemp().string() });
    EXPECT_FALSE(fs::exists(m_dir / "launcher.started"));
    EXPECT_FALSE(fs::exists(m_install / "old.txt"));
    EXPECT_FALSE(fs::exists(m_install / "emptydir"));
    EXPECT_TRUE(fs::exists(m_dir / "outside.txt"));
    EXPECT_FALSE(fs::exists(m_install / "delete_list.txt"));
    const auto requests = m_backend.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/updater/version");
    EXPECT_EQ(requests[1].path, "/api/launcher/version");
    // Two version requests and no download show that both versions matched; the first carries no
    // User-Agent header.
    EXPECT_FALSE(requests[0].HasHeader("User-Agent"));
}

TEST_F(UpdaterProgramTest, LauncherUpdateIsInstalledAndTheNewLauncherStarted)
{
    WriteStubProgram(m_dir / "new-launcher", m_dir / "new-launcher.started", "9.9.9");
    // The archive mixes a runnable launcher, a file in a subfolder, an entry named like the update
    // program, one escaping the install folder, and a deletion list that removes old.txt.
    BuildZip(m_dir / "launcher.zip", {
                                         { .name = "HalvaneLauncher", .data = ReadFile(m_dir / "new-launcher"), .unixMode = 0100755 },
                                         { .name = "sub/new.txt", .data = "new" },
                                         { .name = "RVO-UpdateService", .data = "not this" },
                                         { .name = "../evil.txt", .data = "evil" },
                                         { .name = "delete_list.txt", .data = "old.txt\n" },
                                     });
    m_backend.SetRoute("GET", "/files/launcher.zip", testing_support::FileReply(ReadFile(m_dir / "launcher.zip")));
    Answer("/api/launcher/version", "9.9.9", "/files/launcher.zip");
    WriteFile(m_install / "old.txt", "old");
    const std::string updaterBefore = ReadFile(m_install / "RVO-UpdateService");

    EXPECT_EQ(RunProgram(), 0);
    // The new launcher starts in the private temporary folder with --skip-update as its only
    // argument.
    EXPECT_EQ(WaitForRecord(m_dir / "new-launcher.started", 20s), (std::vector<std::string>{ PrivateTemp().string(), "--skip-update" }));
    EXPECT_EQ(ReadFile(m_install / "sub" / "new.txt"), "new");
    // The archive's copy of the update program is not installed over the running one.
    EXPECT_EQ(ReadFile(m_install / "RVO-UpdateService"), updaterBefore);
    EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(m_install / "old.txt"));
    EXPECT_FALSE(fs::exists(m_install / "delete_list.txt"));
    // Neither the downloaded archive nor the extraction folder is left in the install folder.
    EXPECT_FALSE(fs::exists(m_install / "launcher_update.zip"));
    EXPECT_FALSE(fs::exists(m_install / "_update"));
    // The executable bit comes from the entry's unixMode 0100755.
    EXPECT_EQ(fs::status(m_install / "HalvaneLauncher").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

// The program started under umask 000 installs a launcher update and leaves nothing another user may
// write, while the launcher it starts gets the user's own mask.
TEST_F(UpdaterProgramTest, UnderUmask000NothingItLeavesIsWritableByOthersAndTheLauncherGetsTheUsersMask)
{
    // The launcher records its own umask, written through a .part file like the stubs.
    const std::string launcher = "#!/bin/sh\n# HalvaneFileVersion=9.9.9\numask > '" + (m_dir / "umask").string() + ".part'\nmv '" +
                                 (m_dir / "umask").string() + ".part' '" + (m_dir / "umask").string() + "'\n";
    // The archive's modes ask for a world-writable launcher, folder and file (0777, 0777, 0666).
    BuildZip(m_dir / "launcher.zip", {
                                         { .name = "HalvaneLauncher", .data = launcher, .unixMode = 0100777 },
                                         { .name = "sub/", .unixMode = 040777 },
                                         { .name = "sub/new.txt", .data = "new", .unixMode = 0100666 },
                                     });
    m_backend.SetRoute("GET", "/files/launcher.zip", testing_support::FileReply(ReadFile(m_dir / "launcher.zip")));
    Answer("/api/launcher/version", "9.9.9", "/files/launcher.zip");

    {
        // The mask is 0 only for this block and is restored when it ends.
        const testing_support::ScopedUmask mask(0);
        EXPECT_EQ(RunProgram(), 0);
    }
    // The launcher reports 0000, the mask the program itself was started with.
    EXPECT_EQ(WaitForRecord(m_dir / "umask", 5s), std::vector<std::string>{ "0000" });
    EXPECT_EQ(ReadFile(m_install / "sub/new.txt"), "new");
    // Despite the world-writable modes in the archive, nothing in the install or temporary folders
    // is writable by others.
    EXPECT_EQ(testing_support::EntriesWritableByOthers(m_install), std::vector<std::string>{});
    EXPECT_EQ(testing_support::EntriesWritableByOthers(m_dir / "tmp"), std::vector<std::string>{});
}

TEST_F(UpdaterProgramTest, NewUpdateProgramReplacesItselfThroughATemporaryCopy)
{
    // The "new version": the same program with a few bytes more, so its file differs.
    const std::string newProgram = ReadFile(HALVANE_UPDATER_PROGRAM) + "\nnewer build\n";
    // Appended bytes make the file differ from the installed one while it stays runnable.
    BuildZip(m_dir / "updater.zip", { { .name = "RVO-UpdateService", .data = newProgram } });
    m_backend.SetRoute("GET", "/files/updater.zip", testing_support::FileReply(ReadFile(m_dir / "updater.zip")));
    Answer("/api/updater/version", "1.4.0", "/files/updater.zip");

    EXPECT_EQ(RunProgram(), 0);
    // the copy replaces the installed program, which runs the launcher check and starts the launcher
    EXPECT_EQ(WaitForRecord(m_dir / "launcher.started", 20s), (std::vector<std::string>{ PrivateTemp().string(), "--skip-update" }));
    EXPECT_EQ(ReadFile(m_install / "RVO-UpdateService"), newProgram);
    EXPECT_FALSE(fs::exists(m_install / "updater_update.zip"));
    EXPECT_FALSE(fs::exists(m_install / "_updater_update"));
    EXPECT_TRUE(fs::is_directory(PrivateTemp() / "KZLUpdaterTemp"));
    // Two instances run, the temporary copy and the replaced program, yet each version is asked
    // for only once in total.
    EXPECT_EQ(m_backend.RequestsTo("GET", "/api/updater/version").size(), 1u);
    EXPECT_EQ(m_backend.RequestsTo("GET", "/api/launcher/version").size(), 1u);
    // (the replaced program closes its window after the start; the folder goes only once it has ended)
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The replaced program may still be running; waiting up to 20 s for every process run from the
    // test folder to end lets TempDir remove the folder.
    while (ProgramsRunFromTheTestFolder() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ProgramsRunFromTheTestFolder());
}

TEST_F(UpdaterProgramTest, ServerDownStartsNothing)
{
    // With the back end stopped, the version request cannot be answered.
    m_backend.Stop();
    WriteStubProgram(m_install / "RVO-ClientWebHelper", m_dir / "helper.started");
    WriteFile(m_install / "delete_list.txt", "HalvaneLauncher\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgram(), 0);
    // (it tells the user at once and ends: no wait for the request's half a minute, however loaded the machine)
    EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
    // The pause gives a stub started by mistake time to write its record before the checks.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(m_dir / "helper.started"));
    EXPECT_FALSE(fs::exists(m_dir / "launcher.started"));
    // The deletion list is not applied when the check fails: both the list and the launcher it
    // names remain.
    EXPECT_TRUE(fs::exists(m_install / "delete_list.txt"));
    EXPECT_TRUE(fs::exists(m_install / "HalvaneLauncher"));
}

} // namespace
