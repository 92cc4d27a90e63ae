// The update job on its own, against a fake library: it asks the library where the game is once the
// package is downloaded, owns the offers and the installed-version records, and tells the library either
// that the update is in place (once) or that something may have changed (on a failure after the download).
// Also its version records, the offers a check leaves, one job at a time, and the update package's folder
// rules. (The job inside the game library, with its real scans, is tested in game_updates_test.cpp.)

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config_manager.h"
#include "games/game_update_job.h"
#include "games_fixtures.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "support/access_list.h"
#include "support/fake_backend.h"
#include "support/zip_fixture.h"

namespace {

using games_test::GamesTest;
using games_test::Owned;
using games_test::WaitUntil;
using testing_support::FakeBackend;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

constexpr int kAppid = 42;
const std::string kPackagePath = "/api/games/42/update/download";
const std::string kCopy = "/games/library";  // the library folder of the game's copy the job updates

// The library as the job sees it: fixed answers, and a record of what it was asked and told. (Written on
// the job's worker; the test reads it once the job's flag is down.)
struct FakeLibrary
{
    GameUpdateJob::Target target;
    std::vector<std::string> copies;  // the library folders of the listed copies, for every game
    std::vector<std::pair<int, std::string>> located;
    int changes = 0;
    std::vector<int> updated;
    std::string removed;  // the library folder of the copy being uninstalled; empty: none

    GameUpdateJob::Library Link()
    {
        return {.locate = [this](int appid, const std::string& folder) {
                    located.emplace_back(appid, folder);
                    return target;
                },
                .copies = [this](int) { return copies; },
                .reportChange = [this] { ++changes; },
                .removing = [this](int, const std::string& folder) { return !removed.empty() && folder == removed; }};
    }
};

class GameUpdateJobTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        ASSERT_TRUE(backend.Start());
        WriteFile(temp / "kzlsystem/host.json", "{\"address\": \"127.0.0.1\", \"port\": " + std::to_string(backend.Port()) + "}");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        ASSERT_TRUE(config->LoadHostConfig());
        client = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());

        gameFolder = temp / "library/common/Game";
        fs::create_directories(gameFolder);
        WriteFile(gameFolder / "game.sh", "old");
        library.target = {.apppath = "Game", .gameFolder = gameFolder.string()};
        testing_support::BuildZip(temp / "update.zip", {{.name = "game.sh", .data = "new"}});
        backend.SetRoute("GET", kPackagePath, testing_support::FileReply(ReadFile(temp / "update.zip")));
        backend.SetRoute("GET", "/api/games/42/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));

        fs::create_directories(temp / "tmp");
        job = std::make_unique<GameUpdateJob>(config.get(), client.get(), workers, library.Link(),
                                              [this](int appid) { library.updated.push_back(appid); });
        job->SetUpdateTempFolder((temp / "tmp").string());
    }

    void TearDown() override
    {
        workers.Stop();
        GamesTest::TearDown();
    }

    // The offer of 2.0 from a check, as the screens see it before they start the job.
    void OfferUpdate()
    {
        job->CheckForUpdatesAsync({Owned(kAppid)});
        ASSERT_TRUE(WaitUntil([&] { return job->HasUpdate(kAppid); }));
    }

    // The package's route held until the test releases it; true once the job has asked for it.
    bool HoldThePackage(const std::string& copy)
    {
        testing_support::FakeRoute held;
        held.path = kPackagePath;
        held.reply = testing_support::FileReply(ReadFile(temp / "update.zip"));
        held.held = true;
        backend.SetRoute(held);
        job->StartUpdate(kAppid, copy, kPackagePath, "2.0");
        return WaitUntil([&] { return backend.RequestsTo("GET", kPackagePath).size() == 1; });
    }

    void RunJob(GameUpdateJob& which)
    {
        which.StartUpdate(kAppid, kCopy, kPackagePath, "2.0");
        ASSERT_TRUE(WaitUntil([&] { return !which.IsUpdateInProgress(); }));
    }

    FakeBackend backend;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<NetworkClient> client;
    fs::path gameFolder;
    FakeLibrary library;
    online::WorkerGroup workers;
    std::unique_ptr<GameUpdateJob> job;
};

TEST_F(GameUpdateJobTest, AnUpdateGoesWhereTheLibrarySaysAndIsReportedOnce)
{
    OfferUpdate();
    ASSERT_EQ(job->GetAvailableUpdateVersion(kAppid), "2.0");
    RunJob(*job);

    EXPECT_EQ(job->GetUpdateError(), "");
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "new");
    EXPECT_EQ(job->ReadInstalledVersion(kAppid), "2.0");
    EXPECT_EQ(job->GetVersionFilePath(kAppid), config->GetRootDir() + "/game_versions/42.tsv");
    EXPECT_FALSE(job->HasUpdate(kAppid));
    // (asked before the download, for the folders to check, and once the package is in)
    EXPECT_EQ(library.located, (std::vector<std::pair<int, std::string>>{{kAppid, kCopy}, {kAppid, kCopy}}));
    EXPECT_EQ(library.updated, std::vector<int>{kAppid});
    EXPECT_EQ(library.changes, 0);
    EXPECT_FALSE(fs::exists(temp / "library/downloading"));
}

TEST_F(GameUpdateJobTest, FailuresAfterTheDownloadKeepTheOfferAndReportAChange)
{
    const struct
    {
        const char* name;
        GameUpdateJob::Target target;
        bool blockRecords;
        const char* error;
    } cases[] = {
        {"not listed", {}, false, "Game not found during update"},
        {"no folder", {.apppath = "Game", .gameFolder = ""}, false, "Game folder not found"},
        {"record cannot be written", {.apppath = "Game", .gameFolder = gameFolder.string()}, true, "Cannot save version file"},
    };
    OfferUpdate();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        library.target = c.target;
        library.located.clear();
        library.changes = 0;
        library.updated.clear();
        if (c.blockRecords)
            WriteFile(config->GetRootDir() + "/game_versions", "blocking");
        RunJob(*job);
        EXPECT_EQ(job->GetUpdateError(), c.error);
        EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), c.error);
        EXPECT_EQ(library.changes, 1);
        EXPECT_TRUE(library.updated.empty());
        EXPECT_TRUE(job->HasUpdate(kAppid));
        EXPECT_EQ(job->ReadInstalledVersion(kAppid), "0.0.0");
    }
}

TEST_F(GameUpdateJobTest, WithoutANetworkTheJobFailsBeforeAskingTheLibrary)
{
    GameUpdateJob offline(config.get(), nullptr, workers, library.Link(), [](int) {});
    RunJob(offline);
    EXPECT_EQ(offline.GetUpdateError(), "Download failed");
    EXPECT_TRUE(library.located.empty());
    EXPECT_EQ(library.changes, 0);
    std::string version;
    EXPECT_FALSE(offline.CheckForUpdate(kAppid, version));
}

// A copy whose library, a folder above it or its game folder another user could change is refused before
// the package is fetched, with the folder named in the failure, and the game's files stay as they are.
TEST_F(GameUpdateJobTest, AnUpdateWhereOthersCouldChangeAFolderIsRefusedBeforeTheDownload)
{
    struct Case
    {
        const char* name;
        const char* changed;  // below temp: the folder given `mode` (and to another user)
        unsigned mode;
        bool anotherUsers;
        std::string reason;
    };
    const Case cases[] = {
        {"the library open to others", "library", 0777, false, "Folder open to other users: "},
        {"a folder above it open to others", "", 0777, false, "Folder open to other users: "},
        {"the game's folder open to others", "library/common/Game", 0777, false, "Folder open to other users: "},
        {"the game's folder another user's", "library/common/Game", 0755, true, "Folder of another user: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.anotherUsers && geteuid() != 0)
            continue;  // (needs root to hand a folder to another user)
        const fs::path changed = *c.changed ? temp / c.changed : temp.Path();
        struct stat before{};
        ASSERT_EQ(stat(changed.c_str(), &before), 0);
        ASSERT_EQ(chmod(changed.c_str(), c.mode), 0);
        if (c.anotherUsers)
        {
            ASSERT_EQ(chown(changed.c_str(), 65534, 65534), 0);
        }

        job->StartUpdate(kAppid, (temp / "library").string(), kPackagePath, "2.0");
        ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
        EXPECT_EQ(job->GetUpdateFailure(kAppid, (temp / "library").string()), c.reason + changed.string());
        EXPECT_TRUE(backend.RequestsTo("GET", kPackagePath).empty());
        EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "old");
        EXPECT_FALSE(fs::exists(temp / "library/downloading"));
        EXPECT_TRUE(library.updated.empty());
        ASSERT_EQ(chmod(changed.c_str(), before.st_mode & 07777), 0);
        ASSERT_EQ(chown(changed.c_str(), before.st_uid, before.st_gid), 0);
    }
}

// The game's folders are asked about again once the package is in, before anything is replaced: a folder
// opened to others while the package came is refused then, and the game's files stay as they are.
TEST_F(GameUpdateJobTest, AGameFolderOpenedToOthersDuringTheDownloadIsRefusedBeforeAnythingIsReplaced)
{
    const std::string copy = (temp / "library").string();
    ASSERT_TRUE(HoldThePackage(copy));
    struct stat before{};
    ASSERT_EQ(stat(gameFolder.c_str(), &before), 0);
    ASSERT_EQ(chmod(gameFolder.c_str(), 0757), 0);
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    ASSERT_EQ(chmod(gameFolder.c_str(), before.st_mode & 07777), 0);

    EXPECT_EQ(job->GetUpdateFailure(kAppid, copy), "Folder open to other users: " + gameFolder.string());
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "old");
    EXPECT_FALSE(fs::exists(temp / "library/downloading"));
    EXPECT_EQ(job->ReadInstalledVersion(kAppid), "0.0.0");
    EXPECT_TRUE(library.updated.empty());
}

// The library's link turned while the package downloads (as the owner of a link on the way could turn
// it) changes nothing: the update goes into the game folder its library was resolved to and checked at,
// and the folder the link leads to now is left as it is.
TEST_F(GameUpdateJobTest, ALinkTurnedDuringTheUpdateDoesNotMoveIt)
{
    const fs::path real = temp / "turned/real";
    const fs::path elsewhere = temp / "turned/elsewhere";
    for (const fs::path& library : {real, elsewhere})
        WriteFile(library / "common/Game/game.sh", "old");
    fs::create_directory_symlink(real, temp / "turned/hop");
    fs::create_directory_symlink(temp / "turned/hop", temp / "turned/lib");
    const std::string copy = (temp / "turned/lib").string();
    library.target = {.apppath = "Game", .gameFolder = copy + "/common/Game"};
    const std::vector<std::string> elsewhereBefore = testing_support::ListTree(elsewhere);

    ASSERT_TRUE(HoldThePackage(copy));
    fs::remove(temp / "turned/hop");
    fs::create_directory_symlink(elsewhere, temp / "turned/hop");
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));

    EXPECT_EQ(job->GetUpdateFailure(kAppid, copy), "");
    EXPECT_EQ(ReadFile(real / "common/Game/game.sh"), "new");
    EXPECT_EQ(ReadFile(elsewhere / "common/Game/game.sh"), "old");
    EXPECT_EQ(testing_support::ListTree(elsewhere), elsewhereBefore);
    EXPECT_EQ(library.updated, std::vector<int>{kAppid});
}

// A library's "downloading" may be the user's link to a folder of theirs (an empty one, named
// "downloading" too, here): the update unpacks there and removes only its own staging folder, never that
// folder nor the link.
TEST_F(GameUpdateJobTest, AnUpdateThroughALinkedDownloadingFolderLeavesTheUsersFolder)
{
    const fs::path users = temp / "users/downloading";
    fs::create_directories(users);
    fs::create_directory_symlink(users, temp / "library/downloading");
    RunJob(*job);
    EXPECT_EQ(job->GetUpdateError(), "");
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "new");
    EXPECT_TRUE(fs::is_directory(users));
    EXPECT_TRUE(fs::is_empty(users));
    EXPECT_TRUE(fs::is_symlink(temp / "library/downloading"));
}

// The staging folder is settled in the library before the package is fetched, and only a leftover of ours
// by its name is made anew: a file or a link of the user's by that name, another user's folder, or a
// "downloading" that cannot be used refuses the update with the folder named (and why, where another user
// could change it), nothing fetched and everything there left as it was. (Where the library could not be
// resolved before the download, the staging folder is settled once the package is in, by the same rules.)
TEST_F(GameUpdateJobTest, AStagingFolderThatCannotBeMadeRefusesTheUpdateBeforeTheDownload)
{
    const fs::path lib = temp / "library";
    const fs::path staging = lib / "downloading/42-update";
    const fs::path users = temp / "users";  // (where the links lead)
    struct Case
    {
        const char* name;
        std::function<void()> plant;
        std::string reason;           // empty: updated
        bool anotherUsers = false;
        bool accessLists = false;     // plants an access list
        bool resolvedLate = false;    // the copy named by a library folder that cannot be resolved (kCopy)
    };
    const std::vector<Case> cases = {
        {"a leftover of ours", [&] { WriteFile(staging / "extract/old.txt", "old"); }, ""},
        {"a file of the user's by its name", [&] { WriteFile(staging, "mine"); }, "Staging name taken: " + staging.string()},
        {"a link by its name to a folder of the user's",
         [&] {
             WriteFile(users / "stash/photo.jpg", "mine");
             fs::create_directories(staging.parent_path());
             fs::create_directory_symlink(users / "stash", staging);
         },
         "Staging name taken: " + staging.string()},
        {"another user's folder by its name",
         [&] {
             WriteFile(staging / "extract/game.sh", "theirs");
             ASSERT_EQ(chown(staging.c_str(), 65534, 65534), 0);
         },
         "Folder of another user: " + staging.string(), true},
        {"downloading, a link that leads nowhere",
         [&] { fs::create_directory_symlink(users / "gone", lib / "downloading"); },
         "Download folder link leads nowhere: " + (lib / "downloading").string()},
        {"downloading, a link to a folder others can write",
         [&] {
             fs::create_directories(users / "open");
             ASSERT_EQ(chmod((users / "open").c_str(), 0777), 0);
             fs::create_directory_symlink(users / "open", lib / "downloading");
         },
         "Folder open to other users: " + (users / "open").string()},
        {"downloading, a link to another user's folder",
         [&] {
             fs::create_directories(users / "theirs");
             ASSERT_EQ(chown((users / "theirs").c_str(), 65534, 65534), 0);
             fs::create_directory_symlink(users / "theirs", lib / "downloading");
         },
         "Folder of another user: " + (users / "theirs").string(), true},
        {"downloading with a default access list that lets others write",
         [&] {
             fs::create_directories(lib / "downloading");
             ASSERT_EQ(testing_support::WriteAccessList(lib / "downloading", "u::rwx,g::r-x,o::rwx", true), 0);
         },
         "Folder open by its default access list: " + (lib / "downloading").string(), false, true},
        {"downloading, linked into a folder others can write",
         [&] {
             fs::create_directories(users / "open/real");
             ASSERT_EQ(chmod((users / "open").c_str(), 0777), 0);
             fs::create_directory_symlink(users / "open/real", lib / "downloading");
         },
         "Folder open to other users: " + (users / "open").string()},
        {"a file by its name, the library resolved only from the game's folder", [&] { WriteFile(staging, "mine"); },
         "Staging name taken: " + staging.string(), false, false, true},
    };
    fs::create_directories(users);
    const bool accessLists = testing_support::WriteAccessList(users, "u::rwx,g::r-x,o::r-x") != EOPNOTSUPP;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if ((c.anotherUsers && geteuid() != 0) || (c.accessLists && !accessLists))
            continue;  // (needs root to hand a folder to another user; a file system that keeps access lists)
        const std::string copy = c.resolvedLate ? kCopy : lib.string();
        fs::create_directories(users);
        c.plant();
        const std::vector<std::string> before = testing_support::ListTree(lib);
        const std::vector<std::string> usersBefore = testing_support::ListTree(users);
        backend.ClearRequests();

        job->StartUpdate(kAppid, copy, kPackagePath, "2.0");
        ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
        EXPECT_EQ(job->GetUpdateFailure(kAppid, copy), c.reason);
        if (c.reason.empty())
        {
            EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "new");
            EXPECT_FALSE(fs::exists(lib / "downloading"));
        }
        else
        {
            EXPECT_EQ(backend.RequestsTo("GET", kPackagePath).size(), c.resolvedLate ? 1u : 0u);
            EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "old");
            EXPECT_EQ(testing_support::ListTree(lib), before);
            EXPECT_EQ(testing_support::ListTree(users), usersBefore);
        }
        if (fs::is_regular_file(fs::symlink_status(staging)))
        {
            EXPECT_EQ(ReadFile(staging), "mine");
        }
        if (fs::is_symlink(staging))
        {
            EXPECT_EQ(fs::read_symlink(staging), users / "stash");
        }
        WriteFile(gameFolder / "game.sh", "old");
        fs::remove_all(lib / "downloading");
        fs::remove_all(users);
    }
}

TEST_F(GameUpdateJobTest, ASecondStartWhileOneRunsIsRefused)
{
    // (the package comes once the second start has been refused)
    ASSERT_TRUE(HoldThePackage(kCopy));
    EXPECT_TRUE(job->IsUpdateInProgress());
    job->StartUpdate(kAppid, kCopy, kPackagePath, "2.0");
    EXPECT_TRUE(Logged("Update already in progress for appid=42"));
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    EXPECT_EQ(backend.RequestsTo("GET", kPackagePath).size(), 1u);
    EXPECT_EQ(library.updated, std::vector<int>{kAppid});
}

// An update of a copy that is being uninstalled does not start: it would fail half-way or write its files
// back into the folder being removed. The game's other copy is updated as ever.
TEST_F(GameUpdateJobTest, AnUpdateOfACopyBeingUninstalledDoesNotStart)
{
    library.removed = kCopy;
    job->StartUpdate(kAppid, kCopy, kPackagePath, "2.0");
    EXPECT_FALSE(job->IsUpdateInProgress());
    EXPECT_FALSE(job->IsUpdating(kAppid, kCopy));
    EXPECT_TRUE(Logged("Update refused for appid=42: its copy in /games/library is being uninstalled"));
    EXPECT_TRUE(backend.RequestsTo("GET", kPackagePath).empty());
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "old");

    job->StartUpdate(kAppid, "/games/other", kPackagePath, "2.0");
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    // (asked before the download and again before the files go into place: the other copy each time)
    EXPECT_EQ(library.located, (std::vector<std::pair<int, std::string>>{{kAppid, "/games/other"}, {kAppid, "/games/other"}}));
    EXPECT_EQ(library.updated, std::vector<int>{kAppid});
}

// A library is not removed while a copy in it updates (its files would go from under the update, or be
// moved back into a folder being removed), and no update starts in a library while it is being removed.
// Other libraries are removed and updated as ever.
TEST_F(GameUpdateJobTest, ALibraryIsNotRemovedWhileACopyInItUpdatesNorUpdatedWhileRemoved)
{
    const std::string other = "/games/other";
    ASSERT_TRUE(HoldThePackage(kCopy));
    EXPECT_TRUE(job->IsUpdatingIn(kCopy));
    EXPECT_TRUE(job->IsUpdatingIn("/games"));  // (a folder that holds the library)
    EXPECT_FALSE(job->IsUpdatingIn(other));
    EXPECT_FALSE(job->BeginLibraryRemoval(kCopy));
    EXPECT_TRUE(Logged("Library /games/library is not removed: a game in it is being updated"));
    EXPECT_FALSE(job->BeginLibraryRemoval("/games/"));
    EXPECT_TRUE(job->BeginLibraryRemoval(other));
    job->EndLibraryRemoval(other);
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "new");
    EXPECT_FALSE(job->IsUpdatingIn(kCopy));

    ASSERT_TRUE(job->BeginLibraryRemoval(kCopy));
    job->StartUpdate(kAppid, kCopy, kPackagePath, "2.0");
    EXPECT_FALSE(job->IsUpdateInProgress());
    EXPECT_TRUE(Logged("Update refused for appid=42: its library /games/library is being removed"));
    EXPECT_EQ(backend.RequestsTo("GET", kPackagePath).size(), 1u);
    job->StartUpdate(kAppid, other, kPackagePath, "2.0");
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    EXPECT_EQ(backend.RequestsTo("GET", kPackagePath).size(), 2u);

    // The removal ended (done or not): the library's copies are updated again.
    job->EndLibraryRemoval(kCopy);
    RunJob(*job);
    EXPECT_EQ(backend.RequestsTo("GET", kPackagePath).size(), 3u);
    EXPECT_EQ(library.updated, (std::vector<int>{kAppid, kAppid, kAppid}));
}

// A check answers for its games one after another and puts the answers in place when it ends. A copy
// updated while it waited for a later game is judged by the version its update recorded: the check does
// not offer it again. The game's other copy, still old, keeps its offer, and the other game gets its own.
TEST_F(GameUpdateJobTest, ACheckDoesNotOfferAgainACopyUpdatedWhileItWaited)
{
    const std::string other = "/games/other";
    library.copies = {kCopy, other};
    OfferUpdate();
    ASSERT_TRUE(job->HasUpdate(kAppid, kCopy) && job->HasUpdate(kAppid, other));
    testing_support::FakeRoute held;
    held.path = "/api/games/43/update/info";
    held.reply = testing_support::JsonReply(R"({"version":"2.0"})");
    held.held = true;
    backend.SetRoute(held);
    const std::size_t logged = LogText().size();
    job->CheckForUpdatesAsync({Owned(kAppid), Owned(43)});
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", held.path).size() == 1; }));

    RunJob(*job);
    ASSERT_EQ(job->GetUpdateError(), "");
    ASSERT_FALSE(job->HasUpdate(kAppid, kCopy));
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return LogText().find("Update check: the back end answered for 2 of 2 games", logged) != std::string::npos; }));
    EXPECT_FALSE(job->HasUpdate(kAppid, kCopy));
    EXPECT_TRUE(job->HasUpdate(kAppid, other));
    EXPECT_EQ(job->GetAvailableUpdateVersion(kAppid), "2.0");
    EXPECT_TRUE(job->HasUpdate(43));
}

// A failed job leaves its game's failure until that game's update starts again or the failure is
// dismissed; another game's update, failed or not, leaves it as it is.
TEST_F(GameUpdateJobTest, AFailureStaysWithItsGameUntilItsUpdateStartsAgainOrIsDismissed)
{
    const std::string otherPackage = "/api/games/43/update/download";
    backend.SetRoute("GET", kPackagePath, testing_support::TextReply("unavailable", 503));
    RunJob(*job);
    EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), "Download failed");

    backend.SetRoute("GET", otherPackage, testing_support::FileReply(ReadFile(temp / "update.zip")));
    job->StartUpdate(43, kCopy, otherPackage, "2.0");
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    EXPECT_EQ(job->GetUpdateError(), "");
    EXPECT_EQ(job->GetUpdateFailure(43, kCopy), "");
    EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), "Download failed");

    job->DismissUpdateFailure(kAppid, kCopy);
    EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), "");
    RunJob(*job);
    EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), "Download failed");
    backend.SetRoute("GET", kPackagePath, testing_support::FileReply(ReadFile(temp / "update.zip")));
    RunJob(*job);
    EXPECT_EQ(job->GetUpdateFailure(kAppid, kCopy), "");
    EXPECT_EQ(ReadFile(gameFolder / "game.sh"), "new");
}

TEST_F(GameUpdateJobTest, VersionRecordsHoldTheVersionOfEachCopy)
{
    EXPECT_EQ(job->GetVersionFilePath(7), config->GetRootDir() + "/game_versions/7.tsv");
    EXPECT_EQ(job->ReadInstalledVersion(7), "0.0.0");
    EXPECT_TRUE(job->SaveVersion(7, "2.1"));
    EXPECT_EQ(ReadFile(job->GetVersionFilePath(7)), "2.1");
    EXPECT_TRUE(Logged("Saved version 2.1 for game 7"));
    EXPECT_FALSE(job->SaveVersion(7, ""));
    EXPECT_TRUE(Logged("Attempt to save empty version for appid=7"));
    EXPECT_EQ(ReadFile(job->GetVersionFilePath(7)), "2.1");
    WriteFile(job->GetVersionFilePath(7), "3.0\r\nsecond line");
    EXPECT_EQ(job->ReadInstalledVersion(7), "3.0");

    // A record of one line is the version of every copy, as records always were. The copy written takes the
    // first line, and another copy that differs keeps its version in a line of its own, until it agrees.
    library.copies = {"/a", "/b"};
    WriteFile(job->GetVersionFilePath(7), "3.0");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/a"), "3.0");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/b"), "3.0");
    EXPECT_TRUE(job->SaveVersion(7, "4.0", "/b"));
    EXPECT_EQ(ReadFile(job->GetVersionFilePath(7)), "4.0\n3.0\t/a");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/a"), "3.0");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/b"), "4.0");
    EXPECT_EQ(job->ReadInstalledVersion(7), "4.0");
    EXPECT_TRUE(job->SaveVersion(7, "4.0", "/a"));
    EXPECT_EQ(ReadFile(job->GetVersionFilePath(7)), "4.0");
    // (a line of a folder no longer listed goes with the next write; a line that is no copy's is passed over)
    WriteFile(job->GetVersionFilePath(7), "4.0\n2.0\t/gone\nnot a copy's line");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/gone"), "2.0");
    EXPECT_EQ(job->ReadInstalledVersion(7, "/a"), "4.0");
    EXPECT_TRUE(job->SaveVersion(7, "5.0", "/a"));
    EXPECT_EQ(ReadFile(job->GetVersionFilePath(7)), "5.0\n4.0\t/b");
}

TEST_F(GameUpdateJobTest, OffersComeFromTheServerVersionDifferingFromTheRecord)
{
    const struct
    {
        int appid;
        const char* record;  // nullptr: none
        testing_support::FakeReply reply;
        bool offered;
        const char* version;
    } cases[] = {
        {11, nullptr, testing_support::JsonReply(R"({"version":"1.0"})"), true, "1.0"},
        {12, "1.0", testing_support::JsonReply(R"({"version":"1.0"})"), false, ""},
        {13, "1.1", testing_support::JsonReply(R"({"version":"1.0"})"), true, "1.0"},  // older is offered too
        {14, "1.0\nnext", testing_support::JsonReply(R"({"version":"1.0"})"), false, ""},
        {15, "", testing_support::JsonReply(R"({"version":"1.0"})"), true, "1.0"},
        {16, nullptr, testing_support::JsonReply(R"({"ver":"1.0"})"), false, ""},
        {17, nullptr, testing_support::TextReply("not json"), false, ""},
        {18, nullptr, testing_support::JsonReply(R"({"version":2})"), false, ""},
        {19, nullptr, testing_support::TextReply(""), false, ""},
        {20, nullptr, testing_support::JsonReply(R"(["version"])"), false, ""},
    };
    std::vector<ProfileLibraryGame> owned;
    for (const auto& c : cases)
    {
        backend.SetRoute("GET", "/api/games/" + std::to_string(c.appid) + "/update/info", c.reply);
        if (c.record)
            WriteFile(job->GetVersionFilePath(c.appid), c.record);
        owned.push_back(Owned(c.appid));
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.appid);
        std::string version;
        EXPECT_EQ(job->CheckForUpdate(c.appid, version), c.offered);
        if (c.offered)
        {
            EXPECT_EQ(version, c.version);
        }
    }
    EXPECT_TRUE(Logged("Checking update for appid=11"));
    EXPECT_TRUE(Logged("Local version: 0.0.0, server version: 1.0"));
    const auto requests = backend.RequestsTo("GET", "/api/games/11/update/info");
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));

    job->CheckForUpdatesAsync(owned);
    ASSERT_TRUE(WaitUntil([&] { return job->HasUpdate(15); }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.appid);
        EXPECT_EQ(job->HasUpdate(c.appid), c.offered);
        EXPECT_EQ(job->GetAvailableUpdateVersion(c.appid), c.version);
    }

    // A later check changes the offers of the games it was answered for; a game it did not ask about keeps
    // its offer.
    WriteFile(job->GetVersionFilePath(11), "1.0");
    CheckForUpdatesAndWait(*job, {Owned(11), Owned(13)});
    EXPECT_FALSE(job->HasUpdate(11));
    EXPECT_TRUE(job->HasUpdate(13));
    EXPECT_TRUE(job->HasUpdate(15));
    job->ClearAvailableUpdate(13);
    EXPECT_FALSE(job->HasUpdate(13));
}

// Only an answer changes a game's offer. A game the back end gives no usable answer for keeps the offer it
// had, whether the reply is an error, not JSON or without a version, or no back end is there at all; so
// the failure of the offer's last attempt stays to be shown. An answer takes the offer away (the version
// recorded) or replaces it (a newer one).
TEST_F(GameUpdateJobTest, OnlyAnAnsweredCheckChangesAnOffer)
{
    const struct
    {
        int appid;
        testing_support::FakeReply later;
        const char* offered;  // nullptr: none
    } cases[] = {
        {51, testing_support::TextReply("unavailable", 503), "2.0"},
        {52, testing_support::TextReply("<html>busy</html>"), "2.0"},
        {53, testing_support::JsonReply(R"({"ver":"3.0"})"), "2.0"},
        {54, testing_support::JsonReply(R"({"version":"1.0"})"), nullptr},
        {55, testing_support::JsonReply(R"({"version":"3.0"})"), "3.0"},
    };
    std::vector<ProfileLibraryGame> owned;
    for (const auto& c : cases)
    {
        const std::string game = "/api/games/" + std::to_string(c.appid);
        backend.SetRoute("GET", game + "/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
        backend.SetRoute("GET", game + "/update/download", testing_support::TextReply("unavailable", 503));
        WriteFile(job->GetVersionFilePath(c.appid), "1.0");
        owned.push_back(Owned(c.appid));
    }
    CheckForUpdatesAndWait(*job, owned);
    for (const auto& c : cases)
        ASSERT_EQ(job->GetAvailableUpdateVersion(c.appid), "2.0") << c.appid;
    job->StartUpdate(51, kCopy, "/api/games/51/update/download", "2.0");
    ASSERT_TRUE(WaitUntil([&] { return !job->IsUpdateInProgress(); }));
    ASSERT_EQ(job->GetUpdateFailure(51, kCopy), "Download failed");

    for (const auto& c : cases)
        backend.SetRoute("GET", "/api/games/" + std::to_string(c.appid) + "/update/info", c.later);
    for (const bool backEndGone : {false, true})
    {
        SCOPED_TRACE(backEndGone ? "no back end" : "the back end's replies");
        if (backEndGone)
            backend.Stop();
        CheckForUpdatesAndWait(*job, owned);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.appid);
            EXPECT_EQ(job->HasUpdate(c.appid), c.offered != nullptr);
            EXPECT_EQ(job->GetAvailableUpdateVersion(c.appid), c.offered ? c.offered : "");
        }
        EXPECT_EQ(job->GetUpdateFailure(51, kCopy), "Download failed");
    }
}

// One check runs at a time. Calls while it waits for the back end start none: each game is asked once.
// Calls with other games make one more round once it has ended, with the games of the latest call (none
// when that call's games are the running check's).
TEST_F(GameUpdateJobTest, OneCheckRunsAtATimeAndCallsMeanwhileMakeAtMostOneMoreRound)
{
    const std::vector<ProfileLibraryGame> ab = {Owned(61), Owned(62)};
    const std::vector<ProfileLibraryGame> abc = {Owned(61), Owned(62), Owned(63)};
    const std::vector<ProfileLibraryGame> c = {Owned(63)};
    const std::vector<ProfileLibraryGame> ba = {Owned(62), Owned(61)};
    const struct
    {
        const char* name;
        std::vector<std::vector<ProfileLibraryGame>> meanwhile;  // the calls while the first check of `ab` waits
        std::vector<std::size_t> asked;                          // requests for 61, 62 and 63
        std::size_t rounds;
    } cases[] = {
        {"the same games again and again", {ab, ab, ab, ab}, {1, 1, 0}, 1},
        {"other games: the latest are checked once more", {abc, c, abc, c}, {1, 1, 1}, 2},
        {"back to the running check's games", {abc, ba}, {1, 1, 0}, 1},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        for (const int appid : {61, 62, 63})
        {
            testing_support::FakeRoute info;
            info.path = "/api/games/" + std::to_string(appid) + "/update/info";
            info.reply = testing_support::JsonReply(R"({"version":"2.0"})");
            info.held = true;
            backend.SetRoute(info);
        }
        backend.ClearRequests();
        const std::size_t logged = LogText().size();
        job->CheckForUpdatesAsync(ab);
        ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", "/api/games/61/update/info").size() == 1; }));
        for (const std::vector<ProfileLibraryGame>& games : testCase.meanwhile)
            job->CheckForUpdatesAsync(games);
        backend.ReleaseHeldReplies();
        const auto rounds = [&] {
            std::size_t count = 0;
            for (std::size_t at = LogText().find("Update check: the back end answered", logged); at != std::string::npos;
                 at = LogText().find("Update check: the back end answered", at + 1))
                ++count;
            return count;
        };
        ASSERT_TRUE(WaitUntil([&] { return rounds() == testCase.rounds; }));
        std::vector<std::size_t> asked;
        for (const int appid : {61, 62, 63})
            asked.push_back(backend.RequestsTo("GET", "/api/games/" + std::to_string(appid) + "/update/info").size());
        EXPECT_EQ(asked, testCase.asked);
        EXPECT_TRUE(job->HasUpdate(61) && job->HasUpdate(62));
        EXPECT_EQ(job->HasUpdate(63), testCase.asked[2] == 1);
        job->ClearAvailableUpdate(63);
    }
}

TEST_F(GameUpdateJobTest, UpdatePackagesFollowTheirOwnFolderRules)
{
    const fs::path zip = temp / "rules.zip";
    testing_support::BuildZip(zip, {{.name = "Data/"},
                                    {.name = "LICENSE"},
                                    {.name = "readme.txt"},
                                    {.name = "bin\\tool.exe", .data = "x"},
                                    {.name = "attr", .data = "file despite the attribute", .dosDirectory = true}});
    const fs::path target = temp / "target";
    ASSERT_TRUE(job->UnzipArchive(zip.string(), target.string()));
    EXPECT_TRUE(fs::is_directory(target / "Data"));
    EXPECT_TRUE(fs::is_directory(target / "LICENSE"));
    EXPECT_TRUE(fs::is_regular_file(target / "readme.txt"));
    EXPECT_EQ(fs::file_size(target / "readme.txt"), 0u);
    EXPECT_EQ(ReadFile(target / "bin/tool.exe"), "x");
    EXPECT_EQ(ReadFile(target / "attr"), "file despite the attribute");

    EXPECT_FALSE(job->UnzipArchive((temp / "none.zip").string(), target.string()));
    EXPECT_TRUE(Logged("Zip file does not exist: " + (temp / "none.zip").string()));
}

TEST_F(GameUpdateJobTest, UnpackingLogsItsEntriesAndTheFilesAndFoldersItCannotMake)
{
    testing_support::BuildZip(temp / "bin.zip", {{.name = "bin/"}, {.name = "bin/game.exe", .data = "new"}});
    const fs::path target = temp / "unpacked";
    ASSERT_TRUE(job->UnzipArchive(temp / "bin.zip", target));
    EXPECT_TRUE(Logged("Zip contains 2 entries"));
    EXPECT_TRUE(Logged("Extracted " + (target / "bin/game.exe").string()));
    EXPECT_TRUE(Logged("Unzip completed successfully"));

    // A file standing where the package needs a folder.
    WriteFile(temp / "blocked/bin", "a file");
    EXPECT_FALSE(job->UnzipArchive(temp / "bin.zip", temp / "blocked"));
    EXPECT_TRUE(Logged("Failed to create directory " + (temp / "blocked/bin").string() + ": Not a directory"));
    testing_support::BuildZip(temp / "files.zip", {{.name = "bin/game.exe", .data = "new"}});
    EXPECT_FALSE(job->UnzipArchive(temp / "files.zip", temp / "blocked"));
    EXPECT_TRUE(Logged("Failed to create parent directories for " + (temp / "blocked/bin/game.exe").string() +
                       ": Not a directory"));
}

} // namespace
