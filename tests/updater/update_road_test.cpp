// The update road end to end inside the test process: the real worker, transfers, unpacking and copy
// against the fake back end, with program starts, message boxes and waits recorded instead of done.
#include "updater/package_install.h"
#include "platform/sha256.h"
#include "updater/update_worker.h"
#include "updater_fixture.h"

#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::BuildZip;
using testing_support::FakeBackend;
using testing_support::JsonReply;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using updater::RoadEnd;

namespace {

// Writes the zip to the scratch path and returns its bytes, so a test can both serve the package
// and hash it.
std::string ZipBytes(const fs::path& scratch, const std::vector<testing_support::ZipFixtureEntry>& entries)
{
    BuildZip(scratch, entries);
    return ReadFile(scratch);
}

// Hex SHA-256 of the bytes, in the form the version replies carry in their sha256 field.
std::string Sha256Of(const std::string& bytes)
{
    platform::Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex();
}

// Each test gets a running fake back end and a temporary install folder. The folder holds an
// updater file and a launcher script carrying the 1.9.0 version marker. The default replies match
// what is installed, so the road finds nothing to update, and each test changes only what its case
// needs.
class UpdateRoadTest : public ::testing::Test
{
public: // (the case tables below arrange through a reference to the fixture)
    void SetUp() override
    {
        // A back end that failed to start would make every request fail, so the test stops here.
        ASSERT_TRUE(m_backend.Start());
        m_install = m_dir / "install";
        fs::create_directories(m_install);
        m_ownPath = m_install / "RVO-UpdateService";
        WriteFile(m_ownPath, "installed updater");
        WriteFile(m_install / "HalvaneLauncher", "#!/bin/sh\n# HalvaneFileVersion=1.9.0\n");
        // The recorder's temp folder is the working folder of recorded launcher starts and the
        // place the temporary updater copy goes.
        m_recorder.tempFolder = m_dir / "private-tmp";
        UpdaterAnswers("1.3.9", "/files/updater.zip");
        LauncherAnswers("1.9.0", "/files/launcher.zip");
    }

    void UpdaterAnswers(const std::string& version, const std::string& url)
    {
        m_backend.SetRoute("GET", "/api/updater/version", JsonReply(R"({"version":")" + version + R"(","url":")" + url + "\"}"));
    }
    void LauncherAnswers(const std::string& version, const std::string& url, const std::string& extra = {})
    {
        m_backend.SetRoute("GET", "/api/launcher/version",
                           JsonReply(R"({"version":")" + version + R"(","url":")" + url + "\"" + extra + "}"));
    }

    // The back end offers update program `version` as a package holding `entries`.
    void OfferUpdateProgram(const std::string& version, const std::vector<testing_support::ZipFixtureEntry>& entries)
    {
        UpdaterAnswers(version, "/files/updater.zip");
        m_backend.SetRoute("GET", "/files/updater.zip", testing_support::FileReply(ZipBytes(m_dir / "u.zip", entries)));
    }

    // Every context field is set anew on each call, so a Reset between runs only needs a new view
    // and recorder. The services come from the recorder, which records program starts and message
    // boxes instead of carrying them out.
    RoadEnd Run(bool skipSelfUpdate = false)
    {
        m_context.ownPath = m_ownPath;
        m_context.launcherFolder = m_install;
        m_context.server = { "127.0.0.1", m_backend.Port() };
        m_context.skipSelfUpdate = skipSelfUpdate;
        m_context.view = m_view.get();
        m_context.services = m_recorder.Make(*m_view);
        // When a test sets m_beforeCopy, the launcher-kill service is replaced. The new one still
        // counts the kill, then runs the hook at the point where the road has unpacked and is
        // about to copy.
        if (m_beforeCopy)
            m_context.services.killLauncher = [this](const fs::path&) {
                m_recorder.launcherKills++;
                m_beforeCopy();
            };
        return updater::UpdateThread(m_context);
    }

    // A fresh window view and recorder for another run in the same test.
    void Reset()
    {
        // The view keeps cancel and close state between runs, so table-driven tests need a new
        // one. The recorder is cleared, and its temp folder is set again because a cleared
        // recorder has none.
        m_view = std::make_unique<updater::ProgressView>();
        m_recorder = {};
        m_recorder.tempFolder = m_dir / "private-tmp";
    }

    std::string Label() const { return m_view->Snapshot().label; }
    // True only if neither the temporary updater copy nor the launcher or helper was started.
    bool NothingStarted() const { return m_recorder.starts.empty() && m_recorder.userStarts.empty(); }

    FakeBackend m_backend;
    TempDir m_dir;
    fs::path m_install;
    fs::path m_ownPath;
    std::unique_ptr<updater::ProgressView> m_view = std::make_unique<updater::ProgressView>();
    updater::UpdaterContext m_context;
    updater_testing::RecordingServices m_recorder;
    std::function<void()> m_beforeCopy; // runs between the unpacking and the copy, where the launcher is ended
};

// With the same launcher version on offer, the road still clears leftovers of earlier runs and
// applies and removes the deletion list. It then starts the launcher with --skip-update from the
// temp folder, and only the two version requests reach the back end.
TEST_F(UpdateRoadTest, SameVersionAppliesTheDeletionListAndStartsTheLauncher)
{
    WriteFile(m_install / "old.txt", "old");
    WriteFile(m_install / updater::kDeleteListName, "old.txt\n");
    // (what an update killed after its copy, or a failed unpacking, left behind)
    WriteFile(m_install / updater::kLauncherUnpackFolderName / "x.txt", "x");
    WriteFile(m_install / updater::kLauncherPackageName, "PK");
    WriteFile(m_install / (std::string(updater::kLauncherPackageName) + ".part"), "PK");
    EXPECT_EQ(Run(), RoadEnd::Closed);
    // The exact tree proves that the unpack folder, the kept package and its partial download are
    // all gone, not only the listed file.
    EXPECT_EQ(testing_support::ListTree(m_install), (std::vector<std::string>{ "HalvaneLauncher", "RVO-UpdateService" }));
    EXPECT_EQ(Label(), "Обновлений не найдено");
    EXPECT_TRUE(m_view->Snapshot().closeRequested);
    EXPECT_FALSE(fs::exists(m_install / "old.txt"));
    EXPECT_FALSE(fs::exists(m_install / updater::kDeleteListName));
    ASSERT_EQ(m_recorder.userStarts.size(), 1u);
    EXPECT_EQ(m_recorder.userStarts[0].program, m_install / "HalvaneLauncher");
    EXPECT_EQ(m_recorder.userStarts[0].arguments, std::vector<std::string>{ "--skip-update" });
    EXPECT_EQ(m_recorder.userStarts[0].workingDirectory, m_recorder.tempFolder);
    EXPECT_TRUE(m_recorder.starts.empty());
    const auto requests = m_backend.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/updater/version");
    EXPECT_EQ(requests[1].path, "/api/launcher/version");
}

TEST_F(UpdateRoadTest, WebHelperIsPreferredAndGetsNoArguments)
{
    // When the helper program exists, it is started instead of the launcher, with no arguments.
    WriteFile(m_install / "KZL-ClientWebHelper", "#!/bin/sh\n");
    EXPECT_EQ(Run(), RoadEnd::Closed);
    ASSERT_EQ(m_recorder.userStarts.size(), 1u);
    EXPECT_EQ(m_recorder.userStarts[0].program, m_install / "KZL-ClientWebHelper");
    EXPECT_TRUE(m_recorder.userStarts[0].arguments.empty());
}

TEST_F(UpdateRoadTest, SkipUpdateSelfAsksOnlyForTheLauncherVersion)
{
    // Passing true sets skipSelfUpdate, so the updater version is never requested.
    EXPECT_EQ(Run(true), RoadEnd::Closed);
    ASSERT_EQ(m_backend.Requests().size(), 1u);
    EXPECT_EQ(m_backend.Requests()[0].path, "/api/launcher/version");
}

TEST_F(UpdateRoadTest, FailuresOfTheLauncherCheckStartNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(UpdateRoadTest&)> arrange;
        const char* label;
        const char* detail;
    } cases[] = {
        { "server down", [](UpdateRoadTest& t) { t.m_backend.Stop(); }, "Нет соединения с сетью KZN", "" },
        { "incomplete reply", [](UpdateRoadTest& t) { t.LauncherAnswers("2.0.0", ""); }, "Не удалось получить ответ", "" },
        { "blank after the colon",
          [](UpdateRoadTest& t) {
              t.m_backend.SetRoute("GET", "/api/launcher/version", JsonReply(R"({"version": "2.0.0","url": "/l.zip"})"));
          },
          "Не удалось получить ответ", "" },
        { "package missing", [](UpdateRoadTest& t) { t.LauncherAnswers("2.0.0", "/files/none.zip"); }, "Ошибка загрузки обновления",
          "Загружено: 0.0 МБ" }, // (the amount of the error page received; "из ..." follows when its size was seen)
        { "bad package",
          [](UpdateRoadTest& t) {
              t.LauncherAnswers("2.0.0", "/files/bad.zip");
              t.m_backend.SetRoute("GET", "/files/bad.zip", testing_support::FileReply("not a zip at all"));
          },
          "Ошибка распаковки обновления", "Идёт распаковка..." },
        { "checksum mismatch",
          [](UpdateRoadTest& t) {
              // The reply names the digest of other bytes, so the downloaded package is rejected
              // and reported as a download error.
              t.LauncherAnswers("2.0.0", "/files/l.zip", R"(,"sha256":")" + Sha256Of("another package") + "\"");
              t.m_backend.SetRoute("GET", "/files/l.zip",
                                   testing_support::FileReply(ZipBytes(t.m_dir / "l.zip", { { .name = "HalvaneLauncher", .data = "x" } })));
          },
          "Ошибка загрузки обновления", "Контрольная сумма пакета не совпадает" },
    };
    // Cases share the fixture, so each one restores it first: a fresh view and recorder, a back
    // end restarted after the server-down case, and the default launcher reply. A new deletion
    // list is written too, and its survival shows that no failure went on to apply it.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        if (!m_backend.IsRunning())
        {
            ASSERT_TRUE(m_backend.Start());
        }
        LauncherAnswers("1.9.0", "/files/launcher.zip");
        WriteFile(m_install / updater::kDeleteListName, "old.txt\n");
        c.arrange(*this);
        EXPECT_EQ(Run(), RoadEnd::Closed);
        EXPECT_EQ(Label(), c.label);
        const std::string detail = m_view->Snapshot().detail;
        // An empty expected detail demands an empty detail. Otherwise only the start is compared,
        // because the rest, such as a size, varies.
        if (*c.detail == '\0')
            EXPECT_EQ(detail, "");
        else
            EXPECT_TRUE(detail.starts_with(c.detail)) << detail;
        EXPECT_TRUE(m_view->Snapshot().closeRequested);
        EXPECT_TRUE(NothingStarted());
        EXPECT_TRUE(m_recorder.messages.empty());
        // After every failure, the kept deletion list, the unchanged launcher and the absence of a
        // kept package show that the installation was not touched.
        EXPECT_TRUE(fs::exists(m_install / updater::kDeleteListName));
        EXPECT_FALSE(fs::exists(m_install / updater::kLauncherPackageName));
        EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), "#!/bin/sh\n# HalvaneFileVersion=1.9.0\n");
    }
}

// Reply version 1.8.0 is older than the installed 1.9.0 yet still installs, since only equality
// counts, and the absolute URL is used as given. The package's updater file must not replace the
// installed one, and its climbing entry must land nowhere. Its deletion list, with CRLF line ends
// and a comment line, must still remove old.txt. A stale unpack folder from an earlier run must
// not leak into the installation.
TEST_F(UpdateRoadTest, NewLauncherIsInstalledAndStarted)
{
    const std::string package = ZipBytes(m_dir / "l.zip", {
                                                              { .name = "HalvaneLauncher", .data = "new launcher" },
                                                              { .name = "RVO-UpdateService", .data = "packaged updater" },
                                                              { .name = "sub/new.txt", .data = "new" },
                                                              { .name = "../evil.txt", .data = "evil" },
                                                              { .name = "delete_list.txt", .data = "old.txt\r\n# keep\r\n" },
                                                          });
    // (an older back-end version is installed as well: only equality counts)
    LauncherAnswers("1.8.0", "http://127.0.0.1:" + std::to_string(m_backend.Port()) + "/files/l.zip",
                    R"(,"sha256":")" + Sha256Of(package) + "\"");
    m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(package));
    WriteFile(m_install / "old.txt", "old");
    fs::create_directories(m_install / "_update" / "stale");
    WriteFile(m_install / "_update" / "stale" / "left.txt", "from a failed run");

    EXPECT_EQ(Run(), RoadEnd::Closed);
    EXPECT_EQ(Label(), "Запускаем...");
    EXPECT_EQ(m_view->Snapshot().detail, "");
    EXPECT_EQ(m_view->Snapshot().barPosition, 100);
    EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), "new launcher");
    EXPECT_EQ(ReadFile(m_install / "sub" / "new.txt"), "new");
    // The updater file in the package is skipped, keeping the installed one.
    EXPECT_EQ(ReadFile(m_ownPath), "installed updater");
    EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(m_install / "stale"));
    EXPECT_FALSE(fs::exists(m_install / "old.txt"));
    EXPECT_FALSE(fs::exists(m_install / updater::kDeleteListName));
    EXPECT_FALSE(fs::exists(m_install / updater::kLauncherPackageName));
    EXPECT_FALSE(fs::exists(m_install / updater::kLauncherUnpackFolderName));
    // Exactly one launcher kill happens, before the copy.
    EXPECT_EQ(m_recorder.launcherKills, 1);
    ASSERT_EQ(m_recorder.userStarts.size(), 1u);
    EXPECT_EQ(m_recorder.userStarts[0].arguments, std::vector<std::string>{ "--skip-update" });
}

// Under umask 000 the unpacked package stays closed to other users from its unpacking to its copy (another
// user who swapped the unpacked launcher would have their program installed and started), an unpack folder
// that an earlier run left open to them included; what is installed is closed too.
TEST_F(UpdateRoadTest, UnderUmask000WhatIsUnpackedStaysClosedToOthersUntilItIsCopied)
{
    // The entries ask for modes open to everyone, and the earlier unpack folder is made open to
    // all. The test passes only if the road closes both while the process umask is 0.
    const std::string package = ZipBytes(m_dir / "l.zip", {
                                                              { .name = "HalvaneLauncher", .data = "new launcher", .unixMode = 0100777 },
                                                              { .name = "sub/", .unixMode = 040777 },
                                                              { .name = "sub/new.txt", .data = "new", .unixMode = 0100666 },
                                                          });
    LauncherAnswers("2.0.0", "/files/l.zip");
    m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(package));
    WriteFile(m_install / "_update/HalvaneLauncher", "left by an earlier run");
    fs::permissions(m_install / "_update", fs::perms::all);
    // The placeholder stays if the hook never runs, which makes the later check fail instead of
    // passing on an empty list.
    std::vector<std::string> openAtCopy{"not looked at"};
    m_beforeCopy = [&] { openAtCopy = testing_support::EntriesWritableByOthers(m_install / "_update"); };
    {
        // ScopedUmask restores the previous mask when the block ends, so only the run sees umask
        // 0.
        const testing_support::ScopedUmask mask(0);
        EXPECT_EQ(Run(), RoadEnd::Closed);
    }
    EXPECT_EQ(openAtCopy, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), "new launcher");
    EXPECT_EQ(testing_support::EntriesWritableByOthers(m_install), std::vector<std::string>{});
}

// An unpack folder of another user is neither unpacked into nor removed. The launcher's stops the update
// with the unpacking's failure and installs nothing; the update program's own ends its check silently and
// the road goes on with the launcher, as when its package is damaged.
TEST_F(UpdateRoadTest, AnUnpackFolderOfAnotherUserIsNeitherUsedNorRemoved)
{
    // Handing files to another owner needs root, so the test is skipped for other users.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    const std::string launcher = ZipBytes(m_dir / "l.zip", { { .name = "HalvaneLauncher", .data = "new launcher" } });
    m_backend.SetRoute("GET", "/files/launcher.zip", testing_support::FileReply(launcher));
    // The launcher's unpack folder is tested with a newer launcher on offer. The updater's own is
    // tested with the launcher up to date and update program 1.4.0 on offer, so only the
    // self-update meets the planted folder.
    for (const char* folder : { updater::kLauncherUnpackFolderName, updater::kUpdaterUnpackFolderName })
    {
        SCOPED_TRACE(folder);
        Reset();
        const bool ours = std::string(folder) == updater::kUpdaterUnpackFolderName;
        LauncherAnswers(ours ? "1.9.0" : "2.0.0", "/files/launcher.zip");
        if (ours)
            OfferUpdateProgram("1.4.0", { { .name = "RVO-UpdateService", .data = "new updater" } });
        const fs::path planted = m_install / folder;
        WriteFile(planted / "HalvaneLauncher", "theirs");
        WriteFile(planted / "RVO-UpdateService", "theirs");
        // The folder and both files are opened to all and handed to user id 65534, so they belong
        // to a user other than the running process.
        for (const fs::path& path : { planted, planted / "HalvaneLauncher", planted / "RVO-UpdateService" })
        {
            fs::permissions(path, fs::perms::all);
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }

        // The refusal is reported on standard error, naming the folder, so standard error is
        // captured to check it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), RoadEnd::Closed);
        const std::string terminal = testing::internal::GetCapturedStderr();
        EXPECT_NE(terminal.find("RVO-UpdateService: refusing " + planted.string() + ": it belongs to user "), std::string::npos)
            << terminal;
        EXPECT_EQ(ReadFile(planted / "HalvaneLauncher"), "theirs");
        EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), "#!/bin/sh\n# HalvaneFileVersion=1.9.0\n");
        EXPECT_EQ(ReadFile(m_ownPath), "installed updater");
        EXPECT_TRUE(m_recorder.starts.empty()); // (no temporary copy of the update program)
        if (ours)
            EXPECT_EQ(m_recorder.userStarts.size(), 1u); // (the installed launcher, as it is)
        else
            EXPECT_EQ(Label(), "Ошибка распаковки обновления");
        // The planted folder is removed so that the next iteration plants its own.
        fs::remove_all(planted);
    }
}

// A launcher file without the version marker counts as version 0.0.0, which equals the reply, so
// nothing is updated.
TEST_F(UpdateRoadTest, LauncherWithoutMarkerIsVersionZero)
{
    WriteFile(m_install / "HalvaneLauncher", "no marker");
    LauncherAnswers("0.0.0", "/files/l.zip");
    EXPECT_EQ(Run(), RoadEnd::Closed);
    EXPECT_EQ(Label(), "Обновлений не найдено");
}

TEST_F(UpdateRoadTest, NoLauncherAtAllIsReportedInAMessageBox)
{
    // Without any launcher file, the road reports it in a message box and starts nothing.
    fs::remove(m_install / "HalvaneLauncher");
    LauncherAnswers("0.0.0", "/files/l.zip");
    EXPECT_EQ(Run(), RoadEnd::Closed);
    EXPECT_TRUE(NothingStarted());
    ASSERT_EQ(m_recorder.messages.size(), 1u);
    EXPECT_EQ(m_recorder.messages[0].caption, "Ошибка");
    EXPECT_EQ(m_recorder.messages[0].text, "Не найден исполняемый файл лаунчера!");
}

TEST_F(UpdateRoadTest, FailedCopyStillStartsTheLauncherButKeepsTheList)
{
    const std::string package = ZipBytes(m_dir / "l.zip", { { .name = "a/file.txt", .data = "x" } });
    LauncherAnswers("2.0.0", "/files/l.zip");
    m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(package));
    WriteFile(m_install / "a", "a file where the package has a folder");
    WriteFile(m_install / updater::kDeleteListName, "old.txt\n");
    // The copy failure still ends with the launcher started. The deletion list is kept, the
    // unfinished-update marker is left for the next run, and the unpack folder is still removed.
    EXPECT_EQ(Run(), RoadEnd::Closed);
    EXPECT_EQ(Label(), "Ошибка копирования файлов.\nЗапускаем...");
    EXPECT_EQ(m_recorder.userStarts.size(), 1u);
    EXPECT_TRUE(fs::exists(m_install / updater::kDeleteListName));
    EXPECT_FALSE(fs::exists(m_install / updater::kLauncherUnpackFolderName));
    // (the installation may be mixed: the next run downloads the package again and finishes it)
    EXPECT_TRUE(fs::exists(m_install / updater::kUnfinishedUpdateName));
}

// What a kill during the copy leaves is finished by the next run before anything starts. It finishes from
// the kept package, unpacked afresh, only when the reply names the package's checksum, the marker recorded
// that checksum and the kept file still has it; otherwise it downloads the package again. Either way the
// installation ends identical to the package on offer.
TEST_F(UpdateRoadTest, AnInterruptedCopyIsFinishedFromAKeptPackageOnlyWhenItsChecksumHolds)
{
    // Each case plants what a kill during the copy of 2.0.0 leaves, alters one piece, and counts
    // downloads: 0 means the kept package was unpacked afresh, 1 that it was fetched again. The
    // installed launcher already reports 2.0.0, so only the marker can make the road finish the
    // update.
    const std::string newLauncher = "#!/bin/sh\n# HalvaneFileVersion=2.0.0\n";
    const std::string package = ZipBytes(m_dir / "l.zip", {
                                                              { .name = "HalvaneLauncher", .data = newLauncher },
                                                              { .name = "data/a.txt", .data = "new a" },
                                                              { .name = "data/b.txt", .data = "new b" },
                                                          });
    // (the same version published again with other content)
    const std::string republished = ZipBytes(m_dir / "r.zip", {
                                                                   { .name = "HalvaneLauncher", .data = newLauncher },
                                                                   { .name = "data/a.txt", .data = "new a" },
                                                                   { .name = "data/b.txt", .data = "NEW B" },
                                                               });
    const std::string checksum = R"(,"sha256":")" + Sha256Of(package) + "\"";
    const fs::path unpack = m_install / updater::kLauncherUnpackFolderName;
    const fs::path marker = m_install / updater::kUnfinishedUpdateName;
    const fs::path kept = m_install / updater::kLauncherPackageName;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::size_t downloads;
        // The content data/b.txt must have at the end; only the republished package changes it.
        const char* b = "new b"; // data/b.txt as installed in the end
    } const cases[] = {
        { "kept package and marker agree with the reply", [] {}, 0 },
        // (never trusted: the package is unpacked afresh)
        { "an unpacked file changed at the same size", [&] { WriteFile(unpack / "data" / "b.txt", "bad b"); }, 0 },
        { "an unpacked file lost", [&] { fs::remove(unpack / "data" / "b.txt"); }, 0 },
        { "kept package changed at the same size",
          [&] {
              // Flipping one middle byte with XOR 0x5a changes the content but not the size, so
              // only the checksum can show that the kept package differs.
              std::string bytes = package;
              bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
              WriteFile(kept, bytes);
          },
          1 },
        { "package republished under the same version",
          [&] {
              LauncherAnswers("2.0.0", "/files/l.zip", R"(,"sha256":")" + Sha256Of(republished) + "\"");
              m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(republished));
          },
          1, "NEW B" },
        { "reply without a checksum", [&] { LauncherAnswers("2.0.0", "/files/l.zip"); }, 1 },
        { "marker without a checksum", [&] { updater::MarkUpdateUnfinished(m_install, "2.0.0", ""); }, 1 },
        { "kept package gone", [&] { fs::remove(kept); }, 1 },
        { "marker of another version", [&] { updater::MarkUpdateUnfinished(m_install, "1.9.5", Sha256Of(package)); }, 1 },
        { "marker cut short by the kill", [&] { WriteFile(marker, "2.0"); }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Requests are cleared so that the download count covers this run only.
        Reset();
        m_backend.ClearRequests();
        m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(package));
        LauncherAnswers("2.0.0", "/files/l.zip", checksum);
        // What a kill during the copy of 2.0.0 leaves: the package and its unpack folder, the marker, a
        // new launcher (its version already says "up to date"), one old file, and a temporary file.
        updater::ProgressView unpacking;
        // The unpack folder is filled from the served package, as the killed run had done;
        // m_dir/l.zip still holds that package, because the republished one went to r.zip.
        ASSERT_TRUE(updater::ExtractPackage(m_dir / "l.zip", unpack, unpacking));
        WriteFile(kept, package);
        // The marker records the version and the checksum. Later cases overwrite or remove each of
        // these to show it is needed.
        ASSERT_TRUE(updater::MarkUpdateUnfinished(m_install, "2.0.0", Sha256Of(package)));
        WriteFile(m_install / "HalvaneLauncher", newLauncher);
        WriteFile(m_install / "data" / "a.txt", "new a");
        WriteFile(m_install / "data" / "b.txt", "old b");
        // The half-written replacement file must be removed by the finishing run, as the final
        // tree check shows.
        WriteFile(m_install / "data" / updater::ReplacementTemporaryName("b.txt"), "half of b");
        c.change();

        EXPECT_EQ(Run(), RoadEnd::Closed);
        EXPECT_EQ(Label(), "Запускаем...");
        EXPECT_EQ(m_backend.RequestsTo("GET", "/files/l.zip").size(), c.downloads);
        EXPECT_EQ(m_recorder.launcherKills, 1);
        EXPECT_EQ(m_recorder.userStarts.size(), 1u);
        EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), newLauncher);
        EXPECT_EQ(ReadFile(m_install / "data" / "a.txt"), "new a");
        EXPECT_EQ(ReadFile(m_install / "data" / "b.txt"), c.b);
        // The exact tree shows that the marker, the kept package, the unpack folder and the
        // temporary file are all gone.
        EXPECT_EQ(testing_support::ListTree(m_install),
                  (std::vector<std::string>{ "HalvaneLauncher", "RVO-UpdateService", "data", "data/a.txt", "data/b.txt" }));
    }
}

// A package that yields no file is an unpacking failure: nothing is copied, no launcher is started as if
// updated, and no marker asks the next run to finish anything.
TEST_F(UpdateRoadTest, APackageThatYieldsNoFileChangesNothing)
{
    // Each archive yields nothing the unpacker accepts. The added one holds only an entry whose
    // path climbs out of the folder.
    std::vector<testing_support::NamedZipFixture> archives = testing_support::ZipsThatYieldNoFile("HalvaneLauncher");
    archives.push_back({ "refused entries alone", { { .name = "a/b/../../../evil.txt", .data = "evil" } } });
    const std::string launcher = ReadFile(m_install / "HalvaneLauncher");
    for (const testing_support::NamedZipFixture& archive : archives)
    {
        SCOPED_TRACE(archive.name);
        Reset();
        LauncherAnswers("2.0.0", "/files/l.zip");
        m_backend.SetRoute("GET", "/files/l.zip", testing_support::FileReply(ZipBytes(m_dir / "l.zip", archive.entries)));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), RoadEnd::Closed);
        const std::string errors = testing::internal::GetCapturedStderr();
        // The failure is named on standard error as well as in the label.
        EXPECT_NE(errors.find("holds no file that could be unpacked"), std::string::npos) << errors;
        EXPECT_EQ(Label(), "Ошибка распаковки обновления");
        EXPECT_TRUE(NothingStarted());
        // No launcher kill proves that the failure stopped the road before the copy step.
        EXPECT_EQ(m_recorder.launcherKills, 0);
        EXPECT_EQ(ReadFile(m_install / "HalvaneLauncher"), launcher);
        EXPECT_FALSE(fs::is_symlink(m_install / "HalvaneLauncher"));
        EXPECT_FALSE(fs::exists(m_install / "evil.txt"));
        EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
        EXPECT_FALSE(fs::exists(m_install / "escape.txt"));
        EXPECT_FALSE(fs::exists(m_install / "data"));
        EXPECT_FALSE(fs::exists(m_install / updater::kLauncherPackageName));
        EXPECT_FALSE(fs::exists(m_install / updater::kUnfinishedUpdateName));
    }
}

// Versions are compared as exact text, so 1.3.9 with a trailing blank differs from the installed
// program's and starts a self-update. The program is found inside bin/ in the package, copied as
// RVO-UpdateService into KZLUpdaterTemp under the temp folder, made executable, and started with
// --replace-me and the installed path. The launcher version is never asked for, and the updater
// package and its unpack folder are removed.
TEST_F(UpdateRoadTest, NewUpdateProgramHandsOverToATemporaryCopy)
{
    // (a trailing blank is another version)
    OfferUpdateProgram("1.3.9 ", { { .name = "bin/RVO-UpdateService", .data = "updater 1.4.0" } });
    EXPECT_EQ(Run(), RoadEnd::HandedOver);
    EXPECT_EQ(Label(), "Обновление апдейтера...");
    const fs::path copy = m_recorder.tempFolder / "KZLUpdaterTemp" / "RVO-UpdateService";
    EXPECT_EQ(ReadFile(copy), "updater 1.4.0");
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    ASSERT_EQ(m_recorder.starts.size(), 1u);
    EXPECT_EQ(m_recorder.starts[0].program, copy);
    EXPECT_EQ(m_recorder.starts[0].arguments, (std::vector<std::string>{ "--replace-me", m_ownPath.string() }));
    EXPECT_TRUE(m_recorder.userStarts.empty());
    EXPECT_FALSE(fs::exists(m_install / updater::kUpdaterPackageName));
    EXPECT_FALSE(fs::exists(m_install / updater::kUpdaterUnpackFolderName));
    EXPECT_EQ(m_backend.RequestsTo("GET", "/api/launcher/version").size(), 0u);
}

// A package whose program carries the former name is accepted, and the copy still gets the current
// name.
TEST_F(UpdateRoadTest, FormerNameInTheUpdatePackageIsFoundToo)
{
    OfferUpdateProgram("1.4.0", { { .name = "KZL-UpdateService", .data = "old-named updater" } });
    EXPECT_EQ(Run(), RoadEnd::HandedOver);
    EXPECT_EQ(ReadFile(m_recorder.tempFolder / "KZLUpdaterTemp" / "RVO-UpdateService"), "old-named updater");
}

// Without the program in the package, the self-update is dropped silently and the road continues
// with the up-to-date launcher.
TEST_F(UpdateRoadTest, UpdatePackageWithoutTheProgramGoesOnWithTheLauncher)
{
    OfferUpdateProgram("1.4.0", { { .name = "Updater-Other", .data = "x" } });
    EXPECT_EQ(Run(), RoadEnd::Closed);
    EXPECT_EQ(Label(), "Обновлений не найдено");
    EXPECT_TRUE(m_recorder.starts.empty());
    EXPECT_FALSE(fs::exists(m_install / updater::kUpdaterPackageName));
    EXPECT_FALSE(fs::exists(m_install / updater::kUpdaterUnpackFolderName));
}

TEST_F(UpdateRoadTest, UpdateProgramCheckFailsSilently)
{
    // A blank after the colon, a missing package and an empty reply each end the self-update check
    // silently.
    for (const char* reply : { R"({"version": "1.4.0","url": "/u.zip"})", R"({"version":"1.4.0","url":"/files/none.zip"})", "" })
    {
        SCOPED_TRACE(reply);
        // The route is changed before Reset, which touches only the view and the recorder, not the
        // back end.
        m_backend.SetRoute("GET", "/api/updater/version", JsonReply(reply));
        Reset();
        EXPECT_EQ(Run(), RoadEnd::Closed);
        EXPECT_EQ(Label(), "Обновлений не найдено");
        EXPECT_TRUE(m_recorder.starts.empty());
    }
}

TEST_F(UpdateRoadTest, FailedTemporaryCopyLeavesTheWindowOpen)
{
    OfferUpdateProgram("1.4.0", { { .name = "RVO-UpdateService", .data = "new" } });
    // Every recorded program start now fails, so the hand-over to the temporary copy cannot
    // succeed.
    m_recorder.startsFail = true;
    EXPECT_EQ(Run(), RoadEnd::HandOverFailed);
    // On a failed hand-over the window is not asked to close, which leaves the message box
    // visible.
    EXPECT_FALSE(m_view->Snapshot().closeRequested);
    ASSERT_EQ(m_recorder.messages.size(), 1u);
    EXPECT_EQ(m_recorder.messages[0].caption, "Error");
    EXPECT_EQ(m_recorder.messages[0].text, "Failed to start temp updater");

    Reset();
    // UpdateThread is called directly because Run would build the services again and drop the
    // temp-folder override. The other context fields stay as the first run set them.
    m_context.view = m_view.get();
    m_context.services = m_recorder.Make(*m_view);
    m_context.services.tempFolder = [] { return platform::FolderResult{ {}, "unusable" }; };
    EXPECT_EQ(updater::UpdateThread(m_context), RoadEnd::HandOverFailed);
    ASSERT_EQ(m_recorder.messages.size(), 1u);
    EXPECT_EQ(m_recorder.messages[0].text, "Failed to copy updater to temp");
}

TEST_F(UpdateRoadTest, ClosingTheWindowStopsTheRoadWithoutStartingAnything)
{
    // A cancel before the road starts ends it as Cancelled before anything is launched.
    m_view->RequestCancel();
    EXPECT_EQ(Run(), RoadEnd::Cancelled);
    EXPECT_TRUE(NothingStarted());
}

} // namespace
