// Downloading, unpacking and installing packages, ending the launcher, and the deletion list.
#include "updater/package_install.h"
#include "platform/sha256.h"
#include "updater/transfer.h"

#include "platform/process.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::BuildZip;
using testing_support::FakeBackend;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using updater::DownloadResult;

namespace {

// Computes the hex digest of in-memory bytes, used as the expected checksum passed to
// DownloadToFile.
std::string Sha256Of(const std::string& bytes)
{
    platform::Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex();
}

// Returns only the permission bits, with the file type masked off. The stat result is not checked,
// so a path that cannot be read gives 0.
unsigned ModeOf(const fs::path& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Polls `condition` for up to ten seconds; its last value.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition())
    {
        // At the deadline the condition is checked once more, so a change that lands during the
        // last sleep still counts as success.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Where /proc's link `entry` of process `pid` ("exe", "fd/3") points; empty when it cannot be read.
fs::path ProcLink(platform::ProcessId pid, const std::string& entry)
{
    std::error_code ec;
    // The error_code overload keeps a vanished process or an unreadable link from throwing; in
    // those cases the result is an empty path.
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/" + entry, ec);
}

//-----------------------------------------------------------------------------------------------------------
// Download

class DownloadTest : public ::testing::Test
{
protected:
    // Every test builds its URLs from the fake server's port, so the server must be listening
    // before any route is set.
    void SetUp() override { ASSERT_TRUE(m_backend.Start()); }

    FakeBackend m_backend;
    TempDir m_dir;
    // The view receives the detail text and bar position that the transfer writes, and it also
    // carries the cancel request.
    updater::ProgressView m_view;
};

TEST_F(DownloadTest, SucceedsOnlyWithStatus200AndABody)
{
    // The size is 3 MiB plus 5 bytes; the detail rounds to one decimal, so both the received and
    // total amounts show as 3.0 МБ.
    const std::string package(3 * 1048576 + 5, 'p');
    m_backend.SetRoute("GET", "/ok.zip", testing_support::FileReply(package));
    m_backend.SetRoute("GET", "/missing.zip", testing_support::TextReply("not here", 404));
    m_backend.SetRoute("GET", "/empty.zip", testing_support::FileReply(""));
    testing_support::FakeReply cut = testing_support::FileReply(package);
    // The reply stops after 1000 bytes of the announced body, so the transfer ends short of its
    // declared length.
    cut.cutAfter = 1000;
    m_backend.SetRoute("GET", "/cut.zip", cut);
    // This redirect points to a file: URL, which the download must not follow to a local file.
    m_backend.SetRedirect("/to-file.zip", "file:///etc/hostname");

    const fs::path target = m_dir / "launcher_update.zip";
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/ok.zip", target, m_view), DownloadResult::Ok);
    EXPECT_EQ(ReadFile(target), package);
    EXPECT_EQ(m_view.Snapshot().detail, "Загружено: 3.0 МБ из 3.0 МБ");
    EXPECT_EQ(m_view.Snapshot().barPosition, 100);

    // Each failing case starts with a stale file at the target; the assertion below requires a
    // failed download to remove it, not leave it in place.
    for (const char* path : { "/missing.zip", "/empty.zip", "/cut.zip", "/to-file.zip" })
    {
        WriteFile(target, "an older package");
        EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + path, target, m_view), DownloadResult::Failed) << path;
        EXPECT_FALSE(fs::exists(target)) << path;
    }
    // Nothing listens on port 1 of loopback, so the connection is refused before any HTTP reply
    // exists.
    EXPECT_EQ(updater::DownloadToFile("http://127.0.0.1:1/x.zip", target, m_view), DownloadResult::Failed);
}

TEST_F(DownloadTest, AFailedTransferTellsTheTerminalItsHostAndReasonButNoSecret)
{
    m_backend.SetRoute("GET", "/missing.zip", testing_support::TextReply("not here", 404));
    const fs::path target = m_dir / "launcher_update.zip";
    const std::string host = "127.0.0.1:" + std::to_string(m_backend.Port());
    // Standard error is captured so the logged failure lines can be searched afterwards.
    testing::internal::CaptureStderr();
    // The URL carries a user name, a password and a query string; of these, the log may show only
    // the host and port.
    EXPECT_EQ(updater::DownloadToFile("http://user:pw@127.0.0.1:1/x.zip?key=s3cr3t", target, m_view), DownloadResult::Failed);
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/missing.zip?key=s3cr3t", target, m_view), DownloadResult::Failed);
    EXPECT_EQ(updater::HttpGet(updater::ParseServerAddress(R"({"address":"127.0.0.1","port":1})"), "/api/v", m_view), "");
    const std::string terminal = testing::internal::GetCapturedStderr();
    // The connect lines are matched as prefixes because the transport's own message follows them.
    // The 404 line is matched up to its newline, so nothing may follow the host.
    for (const std::string& line :
         {std::string("RVO-UpdateService: DownloadToFile failed: Couldn't connect to server (host 127.0.0.1:1: Failed to connect to 127.0.0.1 port 1"),
          "RVO-UpdateService: DownloadToFile failed: HTTP status 404 (host " + host + ")\n",
          std::string("RVO-UpdateService: HttpGet failed: Couldn't connect to server (host 127.0.0.1:1: Failed to connect")})
        EXPECT_NE(terminal.find(line), std::string::npos) << terminal;
    // Neither the query value nor the password may appear anywhere in the captured text.
    EXPECT_EQ(terminal.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(terminal.find("pw"), std::string::npos);
}

TEST_F(DownloadTest, BytesArriveUnderATemporaryNameUntilComplete)
{
    const std::string package(256 * 1024, 'p');
    testing_support::FakeReply slow = testing_support::FileReply(package);
    slow.bytesPerSecond = 4096;  // (a minute for the package: it cannot end while the test looks midway)
    m_backend.SetRoute("GET", "/slow.zip", slow);
    m_backend.SetRoute("GET", "/ok.zip", testing_support::FileReply(package));
    const fs::path target = m_dir / "launcher_update.zip";
    // The temporary path is the target name with ".part" appended, in the same folder.
    const fs::path partial = updater::DownloadTemporaryPath(target);
    EXPECT_EQ(partial, m_dir / "launcher_update.zip.part");

    // Midway (as when the program is killed) only the temporary name exists.
    bool seenMidway = false;
    // The first progress detail shows that bytes have arrived. Only then does the watcher check
    // which names exist and cancel.
    std::thread watcher([&] {
        while (m_view.Snapshot().detail.empty())
            std::this_thread::sleep_for(5ms);
        seenMidway = fs::exists(partial) && !fs::exists(target);
        m_view.RequestCancel();
    });
    // Cancelling yields Cancelled, and the partial file is gone afterwards.
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/slow.zip", target, m_view), DownloadResult::Cancelled);
    watcher.join();
    EXPECT_TRUE(seenMidway);
    EXPECT_FALSE(fs::exists(partial));

    // What a killed download left is replaced, and the complete file takes the package's name.
    updater::ProgressView view;
    // The stale partial file must be overwritten, not appended to, because the result has to equal
    // the package exactly.
    WriteFile(partial, "left by a killed run");
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/ok.zip", target, view), DownloadResult::Ok);
    EXPECT_EQ(ReadFile(target), package);
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(DownloadTest, UnknownSizeShowsTheAmountOnlyAndLeavesTheBar)
{
    // 1572864 bytes is 1.5 MiB. A chunked reply sends no Content-Length, so the total size is
    // unknown.
    testing_support::FakeReply reply = testing_support::FileReply(std::string(1572864, 'c'));
    reply.chunked = true;
    m_backend.SetRoute("GET", "/chunked.zip", reply);
    // The bar position set beforehand must survive, because with no total there is no percentage
    // to show.
    m_view.SetBarPosition(7);
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/chunked.zip", m_dir / "p.zip", m_view), DownloadResult::Ok);
    EXPECT_EQ(m_view.Snapshot().detail, "Загружено: 1.5 МБ");
    EXPECT_EQ(m_view.Snapshot().barPosition, 7);
}

TEST_F(DownloadTest, ChecksumMustMatchWhenGiven)
{
    const std::string package = "PK package bytes";
    m_backend.SetRoute("GET", "/p.zip", testing_support::FileReply(package));
    const fs::path target = m_dir / "p.zip";
    // Uppercasing the expected hex checks that the comparison ignores case.
    std::string upper = Sha256Of(package);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/p.zip", target, m_view, upper), DownloadResult::Ok);
    // A wrong checksum is reported as ChecksumMismatch, and the downloaded file is deleted.
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/p.zip", target, m_view, Sha256Of("other")),
              DownloadResult::ChecksumMismatch);
    EXPECT_FALSE(fs::exists(target));
    // A value that is not hex at all is reported as a mismatch, not as a transfer failure.
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/p.zip", target, m_view, "not-hex"), DownloadResult::ChecksumMismatch);
}

TEST_F(DownloadTest, ClosingTheWindowStopsATransfer)
{
    testing_support::FakeRoute slow;
    slow.path = "/slow.zip";
    slow.reply = testing_support::FileReply("late");
    // The server holds this reply for a minute, so only the cancel can end the call early.
    slow.delay = 60s;
    m_backend.SetRoute(slow);
    std::thread closer([this] {
        // (the window closes while the transfer waits for the server)
        WaitUntil([this] { return !m_backend.RequestsTo("GET", "/slow.zip").empty(); });
        m_view.RequestCancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(updater::DownloadToFile(m_backend.BaseUrl() + "/slow.zip", m_dir / "p.zip", m_view), DownloadResult::Cancelled);
    // This HttpGet uses the same, already cancelled view and must also return empty within the
    // time bound below, so the cancel request stays in force after the first call.
    EXPECT_EQ(updater::HttpGet({ "127.0.0.1", m_backend.Port() }, "/slow.zip", m_view), "");
    closer.join();
    // (a bound for a transfer that waits for the server's minute, however loaded the machine)
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(fs::exists(m_dir / "p.zip"));
    m_backend.Stop();
}

TEST_F(DownloadTest, VersionRequestReturnsAnyBodyAndSendsNoUserAgent)
{
    // The body comes back even though the status is 500, so HttpGet returns whatever body it
    // receives.
    m_backend.SetRoute("GET", "/api/launcher/version", testing_support::JsonReply(R"({"version":"1"})", 500));
    const updater::ServerAddress server{ "127.0.0.1", m_backend.Port() };
    EXPECT_EQ(updater::HttpGet(server, "/api/launcher/version", m_view), R"({"version":"1"})");
    ASSERT_EQ(m_backend.Requests().size(), 1u);
    EXPECT_FALSE(m_backend.Requests()[0].HasHeader("User-Agent"));
    // Once the server is stopped the connection fails, and HttpGet gives an empty string.
    m_backend.Stop();
    EXPECT_EQ(updater::HttpGet(server, "/api/launcher/version", m_view), "");
}

//-----------------------------------------------------------------------------------------------------------
// Unpacking

TEST(ExtractPackageTest, FolderRulesAndSafeNames)
{
    TempDir dir;
    // The entry names cover a DOS directory flag, a trailing backslash, a leading slash, backslash
    // separators, a parent climb and a Unix mode.
    BuildZip(dir / "p.zip", {
                                { .name = "bin/", .dosDirectory = true },
                                { .name = "data\\" },
                                { .name = "LICENSE" },
                                { .name = "empty.txt" },
                                { .name = "/lead/abs.txt", .data = "lead" },
                                { .name = "sub\\win.txt", .data = "win" },
                                { .name = "../evil.txt", .data = "evil" },
                                { .name = "HalvaneLauncher", .data = "#!", .unixMode = 0100755 },
                            });
    const fs::path out = dir / "install" / "_update";
    updater::ProgressView view;
    EXPECT_TRUE(updater::ExtractPackage(dir / "p.zip", out, view));
    // The leading slash is dropped, backslashes become folder separators, and ../evil.txt is
    // refused. Per the assertions, LICENSE comes out as a folder while empty.txt, which also has
    // no data, stays a regular file.
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{ "HalvaneLauncher", "LICENSE", "bin", "data", "empty.txt", "lead",
                                                        "lead/abs.txt", "sub", "sub/win.txt" }));
    EXPECT_TRUE(fs::is_directory(out / "LICENSE"));
    EXPECT_TRUE(fs::is_regular_file(out / "empty.txt"));
    // The 0100755 mode in the entry's Unix attributes is carried over to the unpacked file.
    EXPECT_EQ(ModeOf(out / "HalvaneLauncher"), 0755u);
    EXPECT_FALSE(fs::exists(dir / "install" / "evil.txt"));
}

TEST(ExtractPackageTest, FailsOnBadArchives)
{
    TempDir dir;
    updater::ProgressView view;
    WriteFile(dir / "not.zip", "this is no zip");
    // corruptCrc stores a checksum that does not match the data, so unpacking that entry must
    // fail.
    BuildZip(dir / "crc.zip", { { .name = "a.txt", .data = "data", .corruptCrc = true } });
    // every entry refused: nothing to install is a failure, not an empty package
    BuildZip(dir / "refused.zip", { { .name = "a/b/../../../evil.txt", .data = "evil" }, { .name = "../../x.txt", .data = "x" } });
    EXPECT_FALSE(updater::ExtractPackage(dir / "not.zip", dir / "out1", view));
    EXPECT_FALSE(updater::ExtractPackage(dir / "missing.zip", dir / "out2", view));
    EXPECT_FALSE(updater::ExtractPackage(dir / "crc.zip", dir / "out3", view));
    EXPECT_FALSE(updater::ExtractPackage(dir / "refused.zip", dir / "a" / "out4", view));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

//-----------------------------------------------------------------------------------------------------------
// Copy over the installation

TEST(CopyPackageFilesTest, InstallsEverythingButTheUpdateProgram)
{
    TempDir dir;
    const fs::path unpack = dir / "install" / "_update";
    const fs::path install = dir / "install";
    // The package holds an RVO-UpdateService at the top level and another inside tools; neither is
    // copied, and the installed one keeps its contents.
    WriteFile(unpack / "HalvaneLauncher", "new launcher");
    WriteFile(unpack / "RVO-UpdateService", "new updater");
    WriteFile(unpack / "tools" / "RVO-UpdateService", "nested updater");
    WriteFile(unpack / "kzlsystem" / "lang_ru.json", "{}");
    WriteFile(unpack / "readme.txt", "text");
    WriteFile(install / "RVO-UpdateService", "running updater");
    WriteFile(install / "HalvaneLauncher", "old launcher");
    WriteFile(install / "game.sh", "old script");
    WriteFile(unpack / "game.sh", "new script");
    fs::permissions(install / "game.sh", fs::perms::owner_all);
    fs::permissions(unpack / "HalvaneLauncher", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    updater::ProgressView view;
    updater::CopyCounters counters;
    ASSERT_TRUE(updater::CopyPackageFiles(unpack, install, view, &counters));
    // Four of the six unpacked files are counted. Both update programs are left out of the total
    // entirely rather than counted as skipped.
    EXPECT_EQ(counters.total, 4u);
    EXPECT_EQ(counters.copied, 4u);
    EXPECT_EQ(counters.skipped, 0u);
    EXPECT_EQ(view.Snapshot().detail, "Копирование файлов: 4 из 4 (пропущено: 0)");
    EXPECT_EQ(view.Snapshot().barPosition, 100);
    EXPECT_EQ(ReadFile(install / "RVO-UpdateService"), "running updater");
    EXPECT_FALSE(fs::exists(install / "tools" / "RVO-UpdateService"));
    EXPECT_EQ(ReadFile(install / "HalvaneLauncher"), "new launcher");
    EXPECT_EQ(ReadFile(install / "kzlsystem" / "lang_ru.json"), "{}");
    // execute bits: our program always, a replaced file keeps its own
    EXPECT_EQ(ModeOf(install / "HalvaneLauncher"), 0750u);
    // The installed game.sh was 0700, and its owner execute bit is still there after the new
    // script replaces it.
    EXPECT_EQ(ModeOf(install / "game.sh") & 0100, 0100u);
    // no temporary file is left beside the installed ones
    for (const std::string& entry : ListTree(install))
        EXPECT_NE(fs::path(entry).filename().string().front(), '.') << entry;
}

// Whatever modes a package's entries carry, neither the unpacked files nor the installed copies are writable
// by group or others (an installation updated as root is shared); owner and execute bits stay. The copy
// keeps to that on its own, from an unpack folder whose files were left writable by anyone.
TEST(CopyPackageFilesTest, NoInstalledFileIsWritableByOthers)
{
    struct Row
    {
        const char* name;
        std::uint32_t archiveMode;
        unsigned expected;
    };
    // The expected mode is the archive mode with group and other write removed: 0777 gives 0755,
    // and 0664 gives 0644.
    const Row rows[] = {
        {"open.sh", 0100777, 0755},
        {"anyone.txt", 0100666, 0644},
        {"team.sh", 0100770, 0750},
        {"shared", 040777, 0755},
        {"shared/group.txt", 0100664, 0644},
    };
    TempDir dir;
    std::vector<testing_support::ZipFixtureEntry> entries;
    for (const Row& row : rows)
    {
        // The S_IFMT bits of the archive mode mark a folder; a zip entry for a folder also gets a
        // trailing slash.
        const bool folder = (row.archiveMode & S_IFMT) == S_IFDIR;
        entries.push_back({.name = std::string(row.name) + (folder ? "/" : ""), .data = folder ? "" : "data",
                           .unixMode = row.archiveMode});
    }
    BuildZip(dir / "p.zip", entries);
    const fs::path install = dir / "install";
    const fs::path unpack = install / "_update";
    updater::ProgressView view;
    ASSERT_TRUE(updater::ExtractPackage(dir / "p.zip", unpack, view));
    for (const Row& row : rows)
    {
        EXPECT_EQ(ModeOf(unpack / row.name), row.expected) << "unpacked " << row.name;
        // After checking, the unpacked entries are reset to their archive modes, so the copy has
        // to clear those write bits on its own.
        fs::permissions(unpack / row.name, static_cast<fs::perms>(row.archiveMode & 0777));
    }
    ASSERT_TRUE(updater::CopyPackageFiles(unpack, install, view));
    for (const Row& row : rows)
        EXPECT_EQ(ModeOf(install / row.name), row.expected) << "installed " << row.name;
}

// A program of the installation that is running cannot be opened for writing, but a rename still gives
// its name to the new file: it is replaced, and the running program goes on from its old file.
TEST(CopyPackageFilesTest, ARunningProgramIsReplaced)
{
    TempDir dir;
    const fs::path unpack = dir / "_update";
    const fs::path install = dir / "install";
    fs::create_directories(install / "bin");
    // A real executable is copied in so it can be started and kept running for 30 seconds during
    // the copy.
    fs::copy_file("/bin/sleep", install / "bin" / "helper");
    WriteFile(unpack / "bin" / "helper", "new helper");
    WriteFile(unpack / "a.txt", "a");
    const platform::ProcessStartResult busy = platform::StartProcess({ install / "bin" / "helper", { "30" }, {} });
    ASSERT_TRUE(busy.ok) << busy.error;
    // While the program runs, its file counts as locked; a file that does not exist does not.
    EXPECT_TRUE(updater::IsFileLocked(install / "bin" / "helper"));
    EXPECT_FALSE(updater::IsFileLocked(install / "missing"));

    updater::ProgressView view;
    updater::CopyCounters counters;
    EXPECT_TRUE(updater::CopyPackageFiles(unpack, install, view, &counters));
    // Both files count as copied, including the one whose program was running.
    EXPECT_EQ(counters.copied, 2u);
    EXPECT_EQ(counters.skipped, 0u);
    EXPECT_EQ(view.Snapshot().detail, "Копирование файлов: 2 из 2 (пропущено: 0)");
    EXPECT_EQ(ReadFile(install / "bin" / "helper"), "new helper");
    EXPECT_EQ(ModeOf(install / "bin" / "helper") & 0100, 0100u);
    EXPECT_EQ(ListTree(install), (std::vector<std::string>{ "a.txt", "bin", "bin/helper" }));
    // Signal 0 only checks that the process still exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(busy.pid), 0), 0) << "the program still runs";
    const std::string runningFrom = fs::read_symlink("/proc/" + std::to_string(busy.pid) + "/exe").string();
    // The exe link of a process whose file was unlinked ends with " (deleted)". This shows the
    // process still runs from the old file, which the rename replaced.
    EXPECT_TRUE(runningFrom.ends_with(" (deleted)")) << runningFrom;
    // The process is killed and reaped so it does not outlive the test.
    kill(static_cast<pid_t>(busy.pid), SIGKILL);
    platform::WaitProcess(busy.pid, platform::kWaitForever);
}

// Only what a rename cannot replace stays as it is, skipped and counted: a folder where the package has
// a file, and an immutable file, which cannot be written either and so is reported as in use.
TEST(CopyPackageFilesTest, OnlyWhatCannotBeReplacedIsSkipped)
{
    TempDir dir;
    const fs::path unpack = dir / "_update";
    const fs::path install = dir / "install";
    // The package has a file named docs where the installation has a folder with content; that
    // folder is kept and counted as skipped.
    WriteFile(unpack / "docs", "a file where the installation has a folder");
    WriteFile(install / "docs" / "readme.txt", "kept");
    WriteFile(unpack / "z.txt", "z");
    updater::ProgressView view;
    updater::CopyCounters counters;
    EXPECT_TRUE(updater::CopyPackageFiles(unpack, install, view, &counters));
    EXPECT_EQ(counters.copied, 1u);
    EXPECT_EQ(counters.skipped, 1u);
    EXPECT_EQ(view.Snapshot().detail, "Копирование файлов: 1 из 2 (пропущено: 1)");
    EXPECT_EQ(ReadFile(install / "docs" / "readme.txt"), "kept");

    // (making a file immutable takes a privilege the test may not have)
    WriteFile(install / "locked.dat", "old");
    WriteFile(dir / "_update2" / "locked.dat", "new");
    // The descriptor is opened only for the flag ioctls and stays open until the flag is cleared
    // again.
    const int fd = open((install / "locked.dat").c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    // The comma operator adds the immutable flag to the flags just read before the set call. If
    // either ioctl fails, for example without the needed privilege, the whole block is skipped.
    const bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (immutable)
    {
        updater::ProgressView second;
        EXPECT_TRUE(updater::CopyPackageFiles(dir / "_update2", install, second, &counters));
        // The counters are reused from the first call, yet skipped reads 1, not 2, so each call
        // sets them afresh.
        EXPECT_EQ(counters.skipped, 1u);
        EXPECT_EQ(second.Snapshot().detail, "Файл используется, пропущено: 1");
        EXPECT_EQ(ReadFile(install / "locked.dat"), "old");
        // The replacement's temporary file does not remain when the rename could not take place.
        EXPECT_FALSE(fs::exists(install / updater::ReplacementTemporaryName("locked.dat")));
        // The flag is cleared so the temporary folder can be deleted afterwards.
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        close(fd);
}

TEST(CopyPackageFilesTest, NeverWritesThroughASymlinkInTheInstallation)
{
    // A Wine prefix beside the launcher links "dosdevices/z:" to a folder outside the installation.
    TempDir dir;
    const fs::path unpack = dir / "_update";
    const fs::path install = dir / "install";
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    fs::create_directories(install / "prefix/dosdevices");
    // The package path runs through the z: link. That file must be skipped rather than written
    // into the outside folder.
    fs::create_symlink(outside, install / "prefix/dosdevices/z:");
    WriteFile(unpack / "prefix/dosdevices/z:/escape.txt", "x");
    WriteFile(unpack / "readme.txt", "text");

    updater::ProgressView view;
    updater::CopyCounters counters;
    EXPECT_TRUE(updater::CopyPackageFiles(unpack, install, view, &counters));
    // The skipped file is counted, and the rest of the copy still goes on.
    EXPECT_EQ(counters.copied, 1u);
    EXPECT_EQ(counters.skipped, 1u);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ReadFile(install / "readme.txt"), "text");
}

TEST(CopyPackageFilesTest, FileThatCannotBeWrittenFailsTheCopyBeforeTheLauncher)
{
    // "HalvaneLauncher" sorts before "a/file.txt", yet the launcher, whose version says whether the
    // installation is up to date, is copied last: a copy stopped midway leaves it old (one in a folder
    // keeps its place).
    TempDir dir;
    const fs::path unpack = dir / "_update";
    WriteFile(unpack / "HalvaneLauncher", "new launcher");
    WriteFile(unpack / "a" / "file.txt", "x");
    WriteFile(unpack / "Tools" / "HalvaneLauncher", "not the deciding one");
    // A file named a blocks creating the folder a, so a/file.txt cannot be written and the call
    // fails.
    WriteFile(dir / "install" / "a", "a file where a folder belongs");
    WriteFile(dir / "install" / "HalvaneLauncher", "old launcher");
    updater::ProgressView view;
    EXPECT_FALSE(updater::CopyPackageFiles(unpack, dir / "install", view));
    EXPECT_EQ(ReadFile(dir / "install" / "HalvaneLauncher"), "old launcher");
    // The nested launcher sorts before a/file.txt, since 'T' comes before 'a' in byte order, so it
    // is copied before the failure happens.
    EXPECT_EQ(ReadFile(dir / "install" / "Tools" / "HalvaneLauncher"), "not the deciding one");
}

TEST(CopyPackageFilesTest, TemporaryFilesOfAKilledCopyAreReplaced)
{
    TempDir dir;
    const fs::path unpack = dir / "_update";
    const fs::path install = dir / "install";
    WriteFile(unpack / "data" / "level.bin", "new level");
    // This leftover is under the same temporary name a replacement of level.bin uses; after the
    // copy, only the final name may remain.
    WriteFile(install / "data" / updater::ReplacementTemporaryName("level.bin"), "half of a level");
    updater::ProgressView view;
    EXPECT_TRUE(updater::CopyPackageFiles(unpack, install, view));
    EXPECT_EQ(ListTree(install), (std::vector<std::string>{ "data", "data/level.bin" }));
}

//-----------------------------------------------------------------------------------------------------------
// Deletion list

TEST(DeleteListTest, RemovesFilesAndEmptyFoldersInsideOnly)
{
    TempDir dir;
    const fs::path install = dir / "install";
    WriteFile(install / "old.txt", "old");
    WriteFile(install / "sub" / "old.dll", "old");
    fs::create_directories(install / "emptydir");
    WriteFile(install / "full" / "keep.txt", "keep");
    WriteFile(install / "kept1.txt", "kept");
    WriteFile(install / "kept2.txt", "kept");
    WriteFile(install / "a..b.txt", "dots in a name are no climb");
    WriteFile(dir / "outside.txt", "outside");
    WriteFile(dir / "elsewhere" / "victim.txt", "victim");
    fs::create_symlink(dir / "elsewhere", install / "link");
    // The list lines cover a comment, CRLF endings, a blank line, backslash separators, folders,
    // parent climbs, an absolute path, a path through a symlink and a missing name.
    WriteFile(install / updater::kDeleteListName,
              "# comment\r\n"
              "old.txt\r\n"
              "\n"
              "sub\\old.dll\n"
              "emptydir\n"
              "full\n"
              "../outside.txt\n" +
                  (dir / "outside.txt").string() +
                  "\n"
                  "link/victim.txt\n"
                  "sub/../kept1.txt\n"    // (".." anywhere is ignored, even when it stays inside)
                  "sub\\..\\kept2.txt\n"
                  "a..b.txt\n"
                  "missing.txt");

    updater::ProcessDeleteList(install);
    EXPECT_FALSE(fs::exists(install / "old.txt"));
    EXPECT_FALSE(fs::exists(install / "sub" / "old.dll"));
    EXPECT_FALSE(fs::exists(install / "emptydir"));
    // A folder that still holds files stays; only empty folders are removed.
    EXPECT_TRUE(fs::exists(install / "full" / "keep.txt"));
    EXPECT_TRUE(fs::exists(install / "kept1.txt"));
    EXPECT_TRUE(fs::exists(install / "kept2.txt"));
    // Two dots inside a name are not a ".." path part, so this file is deleted.
    EXPECT_FALSE(fs::exists(install / "a..b.txt"));
    EXPECT_TRUE(fs::exists(dir / "outside.txt"));
    // The symlink is not followed, so the file it leads to stays.
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "victim.txt"));
    // The list file itself is removed once it has been processed.
    EXPECT_FALSE(fs::exists(install / updater::kDeleteListName));
    updater::ProcessDeleteList(install); // (no list: nothing happens)
}

//-----------------------------------------------------------------------------------------------------------
// Ending the launcher

TEST(KillLauncherTest, EndsOnlyTheLauncherOfThisInstallation)
{
    TempDir dir;
    fs::create_directories(dir / "install");
    fs::create_directories(dir / "other");
    // Two copies of sleep share the launcher's file name in different folders; only the one in the
    // given installation may be ended.
    fs::copy_file("/bin/sleep", dir / "install" / "HalvaneLauncher");
    fs::copy_file("/bin/sleep", dir / "other" / "HalvaneLauncher");
    const platform::ProcessStartResult ours = platform::StartProcess({ dir / "install" / "HalvaneLauncher", { "30" }, {} });
    const platform::ProcessStartResult theirs = platform::StartProcess({ dir / "other" / "HalvaneLauncher", { "30" }, {} });
    ASSERT_TRUE(ours.ok && theirs.ok);
    // (a just-started process may not have replaced its image yet)
    ASSERT_TRUE(WaitUntil([&] {
        return ProcLink(ours.pid, "exe") == fs::canonical(dir / "install" / "HalvaneLauncher") &&
               ProcLink(theirs.pid, "exe") == fs::canonical(dir / "other" / "HalvaneLauncher");
    }));

    // A different user id finds nothing, so a match needs the process owner as well as the
    // executable path.
    EXPECT_FALSE(updater::KillLauncher(dir / "install", getuid() + 1).found);
    const updater::KillLauncherResult result = updater::KillLauncher(dir / "install", getuid());
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(result.ended);
    // sleep ends on SIGTERM, so no forced kill is needed.
    EXPECT_FALSE(result.forced);
    const platform::ProcessWaitResult ended = platform::WaitProcess(ours.pid, 2s);
    EXPECT_EQ(ended.state, platform::ProcessWaitState::Exited);
    // The wait reports the exit state together with the signal that ended the process.
    EXPECT_EQ(ended.signal, SIGTERM);
    // A zero timeout only polls, and the launcher in the other folder is still running.
    EXPECT_EQ(platform::WaitProcess(theirs.pid, 0ms).state, platform::ProcessWaitState::Running);
    kill(static_cast<pid_t>(theirs.pid), SIGKILL);
    platform::WaitProcess(theirs.pid, platform::kWaitForever);
}

TEST(KillLauncherTest, KillsALauncherThatIgnoresTheRequest)
{
    TempDir dir;
    fs::create_directories(dir / "install");
    fs::copy_file("/bin/bash", dir / "install" / "HalvaneLauncher");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The shell ignores TERM and then blocks reading a FIFO it opened for reading and writing,
    // which never receives data.
    const std::string script = "trap '' TERM; exec 3<>'" + (dir / "fifo").string() + "'; read -u 3";
    const platform::ProcessStartResult stubborn = platform::StartProcess({ dir / "install" / "HalvaneLauncher", { "-c", script }, {} });
    ASSERT_TRUE(stubborn.ok);
    // (the script opens the pipe only once its signal is ignored)
    ASSERT_TRUE(WaitUntil([&] { return ProcLink(stubborn.pid, "fd/3") == fs::canonical(dir / "fifo"); }));
    // The last argument gives the launcher 300 ms after the request before it is killed by force.
    const updater::KillLauncherResult result = updater::KillLauncher(dir / "install", getuid(), 300ms);
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.forced);
    // The process ended by SIGKILL, which matches the forced flag.
    EXPECT_EQ(platform::WaitProcess(stubborn.pid, 2s).signal, SIGKILL);
}

} // namespace
