// The download queue against the fake back end: order and states of queued tasks, an installation end to
// end, resuming a cut package, failures and what they leave on disk, hostile packages, downloadable
// content merged into its base game, shut-down during a stalled download, and speed sampling.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/config_manager.h"
#include "games/download_manager.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games_fixtures.h"
#include "online/network_client.h"
#include "support/access_list.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/zip_fixture.h"

namespace {

using games_test::GamesTest;
using games_test::WaitUntil;
using testing_support::FakeReply;
using testing_support::FakeRoute;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::RecordedRequest;
using testing_support::WriteFile;
using testing_support::ZipFixtureEntry;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kNorthern = 1001;  // "NorthernFrontier", version 1.0.0
constexpr int kHarbor = 1002;    // "PixelHarbor"
constexpr int kLighthouse = 1003;

std::string GamePath(int appid)
{
    return "/api/games/" + std::to_string(appid);
}

class DownloadManagerTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        demo.Start();
        WriteFile(temp / "kzlsystem/host.json",
                  "{\"address\": \"127.0.0.1\", \"port\": " + std::to_string(demo.backend.Port()) + "}");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        ASSERT_TRUE(config->LoadHostConfig());
        library = MakeLibrary("library");
        libraries = std::make_unique<LibraryManager>(library);
        libraries->AddFolder(library, true);
        games = std::make_unique<GameManager>(config.get(), demo.client.get());
        games->SetLibraryManager(libraries.get());
        downloads = std::make_unique<DownloadManager>(demo.client.get(), games.get());
        // The launcher's wiring of the library's install queue.
        games->SetInstallQueue([queue = downloads.get()](const InstallRequest& r) {
            queue->AddTask(r.appid, r.name, r.downloadUrl, r.manifestUrl, r.targetFolder, r.desktopShortcut,
                           r.startMenuShortcut, r.isDlc);
        });
        env.home = (temp / "home").string();
        fs::create_directories(temp / "home/Desktop");
        downloads->SetUserEnvironment(env);
    }

    void TearDown() override
    {
        demo.client->CancelTransfers();
        downloads->Shutdown();
        games->Shutdown();
        GamesTest::TearDown();
    }

    std::string Title(int appid) const
    {
        for (const auto& game : demo.catalogue.games)
            if (game.appid == appid)
                return game.title;
        return "Game " + std::to_string(appid);
    }

    void Install(int appid, const std::string& targetFolder = {}, int isDlc = 0)
    {
        games->InstallGame(appid, Title(appid), targetFolder, true, false, isDlc);
    }

    // Waits (without the pump) until the task has ended; its final state.
    DownloadState Finish(int appid)
    {
        // (a generous ceiling: the commit flushes the library's file system, which waits behind whatever
        // else is dirty on the disk, such as a build that has just finished)
        EXPECT_TRUE(WaitUntil([&] { return IsFinalState(downloads->GetState(appid)); }, 90s)) << "game " << appid;
        return downloads->GetState(appid);
    }

    // Serves `bytes` as the package of `appid`.
    void ServePackage(int appid, const std::string& bytes)
    {
        demo.backend.SetRoute("GET", GamePath(appid) + "/download", testing_support::FileReply(bytes));
    }

    // Serves the demo package of `appid`, the first three requests (one task's attempts) cut after 40000
    // bytes of their range.
    void ServeFirstAttemptsCut(int appid)
    {
        const std::string bytes = ReadFile(testing_support::DemoPackagePath(demo.catalogue, appid));
        auto requests = std::make_shared<std::atomic<int>>(0);
        FakeRoute cut;
        cut.path = GamePath(appid) + "/download";
        cut.handler = [bytes, requests](const RecordedRequest&) {
            FakeReply reply = testing_support::FileReply(bytes);
            if (requests->fetch_add(1) < 3)
                reply.cutAfter = 40000;
            return reply;
        };
        demo.backend.SetRoute(cut);
    }

    static std::string BuildZipBytes(const fs::path& path, const std::vector<ZipFixtureEntry>& entries)
    {
        testing_support::BuildZip(path, entries);
        return ReadFile(path);
    }

    games_test::DemoBackend demo;
    std::unique_ptr<ConfigManager> config;
    std::string library;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
    std::unique_ptr<DownloadManager> downloads;
    platform::UserEnvironment env;
};

//-----------------------------------------------------------------------------------------------------------

TEST_F(DownloadManagerTest, TasksRunOneAfterAnotherInTheirOrder)
{
    // The first download answers late, so the others are seen waiting.
    const auto catalogue = demo.catalogue;
    FakeRoute slow;
    slow.path = GamePath(kNorthern) + "/download";
    slow.delay = 300ms;
    slow.handler = [catalogue](const RecordedRequest&) {
        return testing_support::FileReply(ReadFile(testing_support::DemoPackagePath(catalogue, kNorthern)));
    };
    demo.backend.SetRoute(slow);

    Install(kNorthern);
    Install(kNorthern);
    EXPECT_TRUE(Logged("Game 1001 already queued"));
    Install(kHarbor);
    Install(kLighthouse);
    for (int waiting : {kHarbor, kLighthouse})
    {
        EXPECT_EQ(downloads->GetState(waiting), DownloadState::Downloading);
        EXPECT_EQ(downloads->GetProgress(waiting), 0.0f);
    }

    // A finished task stays visible until the next pump; only then does the next one start.
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed);
    // (the worker looks at the queue once more on its way out: a wrong start there would show as busy)
    ASSERT_TRUE(WaitUntil([&] { return !downloads->IsBusy(); }));
    EXPECT_FALSE(downloads->IsBusy());
    EXPECT_EQ(downloads->GetState(kHarbor), DownloadState::Downloading);  // (queued)
    EXPECT_TRUE(demo.backend.RequestsTo("GET", GamePath(kHarbor) + "/download").empty());
    for (int appid : {kNorthern, kHarbor, kLighthouse})
    {
        ASSERT_EQ(Finish(appid), DownloadState::Completed) << downloads->GetError(appid);
        EXPECT_EQ(downloads->GetProgress(appid), 1.0f);
        EXPECT_EQ(downloads->GetState(appid), DownloadState::Completed);
        downloads->Update();
        EXPECT_EQ(downloads->GetState(appid), DownloadState::None);
    }

    std::vector<std::string> order;
    for (const RecordedRequest& request : demo.backend.Requests())
        if (request.path.ends_with("/download"))
            order.push_back(request.path);
    EXPECT_EQ(order, (std::vector<std::string>{"/api/games/1001/download", "/api/games/1002/download",
                                               "/api/games/1003/download"}));

    // Once the library knows the game, queueing it again is refused.
    games->ScanGames();
    Install(kNorthern);
    EXPECT_TRUE(Logged("Game 1001 already installed"));
    EXPECT_EQ(downloads->GetState(kNorthern), DownloadState::None);
}

TEST_F(DownloadManagerTest, InstallsPackageManifestVersionAndShortcut)
{
    struct Case
    {
        const char* name;
        FakeReply updateInfo;
        std::string version;
        const char* logLine;      // expected in the log
        bool parseWarning;
    };
    const Case cases[] = {
        {"server version", testing_support::JsonReply(R"({"version":"1.2.0"})"), "1.2.0",
         "Using version from update info: 1.2.0", false},
        {"not JSON", testing_support::TextReply("<html>busy</html>"), "1.0.0", "installed successfully", true},
        {"empty reply", testing_support::TextReply(""), "1.0.0", "installed successfully", false},
    };
    const auto package = testing_support::DemoPackageEntries(demo.catalogue.games[0]);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LogOpen(LogPath(), LogLevel::Debug, false));
        demo.backend.SetRoute("GET", GamePath(kNorthern) + "/update/info", c.updateInfo);
        const std::string lib = MakeLibrary("lib" + std::to_string(index++));
        games->ClearRescanRequested();

        Install(kNorthern, lib);
        ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << downloads->GetError(kNorthern);
        EXPECT_EQ(downloads->GetError(kNorthern), "");

        EXPECT_EQ(ReadFile(fs::path(lib) / "appmanifest_1001.acf"),
                  ReadFile(testing_support::DemoManifestPath(demo.catalogue, kNorthern)));
        const fs::path folder = fs::path(lib) / "common/NorthernFrontier";
        EXPECT_EQ(ListTree(folder), (std::vector<std::string>{"data", "data/level1.dat", "game.sh", "readme.txt"}));
        for (const ZipFixtureEntry& entry : package)
        {
            if (!entry.name.ends_with("/"))
            {
                EXPECT_EQ(ReadFile(folder / entry.name), entry.data) << entry.name;
            }
        }
        EXPECT_NE(fs::status(folder / "game.sh").permissions() & fs::perms::owner_exec, fs::perms::none);

        EXPECT_EQ(games->Updates().ReadInstalledVersion(kNorthern), c.version);
        EXPECT_FALSE(fs::exists(fs::path(lib) / "downloading"));
        EXPECT_TRUE(games->IsRescanRequested());
        EXPECT_TRUE(fs::exists(temp / "home/Desktop/halvane-launcher-game-1001.desktop"));
        EXPECT_FALSE(downloads->DesktopShortcutFailed(kNorthern));
        EXPECT_TRUE(Logged(c.logLine));
        EXPECT_TRUE(Logged("Game Северный рубеж installed successfully with version " + c.version));
        EXPECT_EQ(Logged("Failed to parse version response"), c.parseWarning);
        downloads->Update();
    }
}

// Without a desktop folder the installation completes all the same; a desktop shortcut that was asked for
// is kept as missing for the game's page, past the pump that forgets the task, until it is put away.
TEST_F(DownloadManagerTest, ADesktopShortcutThatCannotBeMadeIsKeptForTheGamesPage)
{
    fs::remove_all(temp / "home/Desktop");
    games->InstallGame(kNorthern, Title(kNorthern), MakeLibrary("asked"), true, false, 0);
    games->InstallGame(kHarbor, Title(kHarbor), MakeLibrary("not_asked"), false, false, 0);
    for (int appid : {kNorthern, kHarbor})
    {
        ASSERT_EQ(Finish(appid), DownloadState::Completed) << downloads->GetError(appid);
        downloads->Update();
    }
    EXPECT_TRUE(Logged("Failed to get desktop path"));
    EXPECT_TRUE(downloads->DesktopShortcutFailed(kNorthern));
    EXPECT_FALSE(downloads->DesktopShortcutFailed(kHarbor));
    downloads->DismissShortcutNotice(kNorthern);
    EXPECT_FALSE(downloads->DesktopShortcutFailed(kNorthern));
}

TEST_F(DownloadManagerTest, ManifestIsWrittenLastAndStagingOfInstalledGamesGoesAtStart)
{
    // Whenever the manifest exists, the version record must exist too: a kill between the two would leave
    // the game at "0.0.0". The version query is the moment the old order was caught in between.
    const fs::path manifest = fs::path(library) / "appmanifest_1001.acf";
    const fs::path record = games->Updates().GetVersionFilePath(kNorthern);
    auto manifestWithoutRecord = std::make_shared<std::atomic<bool>>(false);
    FakeRoute info;
    info.path = GamePath(kNorthern) + "/update/info";
    info.handler = [=](const RecordedRequest&) {
        if (fs::exists(manifest) && !fs::exists(record))
            manifestWithoutRecord->store(true);
        return testing_support::JsonReply("{\"version\": \"1.0.0\"}");
    };
    demo.backend.SetRoute(info);
    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << downloads->GetError(kNorthern);
    EXPECT_FALSE(manifestWithoutRecord->load());
    EXPECT_TRUE(fs::exists(manifest));
    EXPECT_EQ(games->Updates().ReadInstalledVersion(kNorthern), "1.0.0");
    downloads->Update();
    games->ScanGames();

    // A kill after the commit point left the staging folder of an installed game; one during the
    // unpacking of a game that is not installed left its half-unpacked folder beside a whole package.
    const fs::path staging = fs::path(library) / "downloading";
    WriteFile(staging / "1001/game.zip", "installed already");
    WriteFile(staging / "1002/game.zip", "partial package");
    WriteFile(staging / "1002/extract/data/.unzip-123-0.part", "half");
    WriteFile(staging / "1001-update/extract/readme.txt", "half of an update");
    downloads->CleanUpStaging({library});
    EXPECT_FALSE(fs::exists(staging / "1001"));
    EXPECT_FALSE(fs::exists(staging / "1001-update"));
    EXPECT_EQ(ReadFile(staging / "1002/game.zip"), "partial package");
    EXPECT_FALSE(fs::exists(staging / "1002/extract"));

    fs::remove_all(staging / "1002");
    downloads->CleanUpStaging({library});
    EXPECT_FALSE(fs::exists(staging));
}

// The start's clean-up removes only what the launcher makes in "downloading": an installed game's staging
// folder with all it holds, the unpack folder of a game that is not installed (its package stays, to be
// resumed) and a game update's folder. Any other name stays, and so does a name of ours that is not a real
// folder of this user's -- a link (and what it leads to), a file, another user's folder.
TEST_F(DownloadManagerTest, TheStartsCleanUpRemovesOnlyTheNamesItMakes)
{
    constexpr int kSixth = 1006;  // installed, as kNorthern and kHarbor are; kLighthouse and the others are not
    for (const auto& [appid, apppath] : {std::pair{kNorthern, "NorthernFrontier"}, {kHarbor, "PixelHarbor"}, {kSixth, "Sixth"}})
    {
        WriteManifest(library, ManifestFileName(appid), "appid=" + std::to_string(appid) + "\napppath=" + apppath + "\nexecutelaunch=game.sh\n");
        MakeGameFiles(library, apppath, {"game.sh"});
    }
    games->ScanGames();
    ASSERT_TRUE(games->IsGameInstalled(kSixth));
    const fs::path staging = fs::path(library) / "downloading";
    const fs::path elsewhere = temp / "elsewhere";  // (where the links lead: nothing there may change)
    const auto files = [](std::vector<std::string> names) {
        return [names](const fs::path& entry) {
            for (const std::string& name : names)
                WriteFile(entry / name, "kept?");
        };
    };
    const auto link = [&](const char* file) {
        return [&, file](const fs::path& entry) {
            const fs::path target = elsewhere / entry.filename();
            WriteFile(target / file, "theirs");
            fs::create_directory_symlink(target, entry);
        };
    };
    struct Case
    {
        const char* what;
        const char* name;
        std::function<void(const fs::path& entry)> plant;
        std::vector<std::string> left;  // the entry's names below "downloading" afterwards
        bool anotherUsers = false;
    };
    const std::vector<Case> cases = {
        {"an installed game's", "1001", files({"game.zip", "extract/readme.txt"}), {}},
        {"a game's that is not installed", "1003", files({"game.zip", "extract/data/.unzip-123-0.part"}),
         {"1003", "1003/game.zip"}},
        {"a game update's", "1001-update", files({"extract/readme.txt"}), {}},
        {"a file of the user's", "notes.txt", [](const fs::path& entry) { WriteFile(entry, "mine"); }, {"notes.txt"}},
        {"a folder of the user's", "photos", files({"beach.jpg"}), {"photos", "photos/beach.jpg"}},
        {"a name that only looks like ours", "1001-updates", files({"x"}), {"1001-updates", "1001-updates/x"}},
        {"a number we never write", "0042", files({"extract/x"}), {"0042", "0042/extract", "0042/extract/x"}},
        {"an installed game's number as a link", "1002", link("game.zip"), {"1002"}},
        {"a game's number as a link", "1004", link("extract/x"), {"1004"}},
        {"a game update's name as a link", "1002-update", link("extract/x"), {"1002-update"}},
        {"a game's number as a file", "1005", [](const fs::path& entry) { WriteFile(entry, "a file"); }, {"1005"}},
        {"a game's unpack folder as a link", "1007",
         [&](const fs::path& entry) {
             WriteFile(entry / "game.zip", "package");
             WriteFile(elsewhere / "unpacked/x", "theirs");
             fs::create_directory_symlink(elsewhere / "unpacked", entry / "extract");
         },
         {"1007", "1007/extract", "1007/game.zip"}},
        {"an installed game's number, another user's folder", "1006",
         [](const fs::path& entry) {
             WriteFile(entry / "game.zip", "theirs");
             ASSERT_EQ(chown(entry.c_str(), 65534, 65534), 0);
         },
         {"1006", "1006/game.zip"}, true},
    };
    for (const Case& c : cases)
        if (!c.anotherUsers || geteuid() == 0)  // (handing a folder to another user needs root)
            c.plant(staging / c.name);
    const std::vector<std::string> elsewhereBefore = ListTree(elsewhere);

    downloads->CleanUpStaging({library});
    const std::vector<std::string> left = ListTree(staging);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && geteuid() != 0)
            continue;
        std::vector<std::string> entry;
        std::copy_if(left.begin(), left.end(), std::back_inserter(entry), [&](const std::string& name) {
            return name == c.name || name.starts_with(std::string(c.name) + "/");
        });
        EXPECT_EQ(entry, c.left);
    }
    EXPECT_EQ(ListTree(elsewhere), elsewhereBefore);
}

// "downloading" may be the user's link to a folder of theirs, where their own files lie beside ours: the
// start (its clean-up and its sweep of interrupted writes) and an installation through the link leave
// everything of theirs there, the folder the link leads to (an empty one, named "downloading" too,
// included) and the link itself, and the installation succeeds.
TEST_F(DownloadManagerTest, ALinkedDownloadingFolderKeepsTheUsersFilesThroughTheStartAndAnInstall)
{
    struct Case
    {
        const char* what;
        const char* folder;               // below temp: the user's folder the link leads to
        std::vector<const char*> files;   // in it
    };
    const Case cases[] = {
        {"a folder of the user's with files and folders", "users/stash",
         {"notes.txt", "photos/beach.jpg", "photos/.album.0123456789abcdef.tmp", "2024-taxes/q1/receipt.pdf"}},
        {"an empty folder of the user's named downloading", "empty/downloading", {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path lib = MakeLibrary("linked-staging-" + std::to_string(index++));
        const fs::path users = temp / c.folder;
        fs::create_directories(users);
        for (const char* file : c.files)
            WriteFile(users / file, std::string("the user's ") + file);
        fs::create_directory_symlink(users, lib / "downloading");
        const std::vector<std::string> before = ListTree(users);

        downloads->CleanUpStaging({lib});
        RemoveInterruptedWritesAtStart(*config, {lib}, env);
        EXPECT_TRUE(fs::is_directory(users));
        EXPECT_EQ(ListTree(users), before);
        EXPECT_TRUE(fs::is_symlink(lib / "downloading"));

        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
        EXPECT_TRUE(fs::exists(lib / "appmanifest_1003.acf"));
        EXPECT_FALSE(ListTree(lib / "common/LighthouseMystery").empty());
        EXPECT_TRUE(fs::is_directory(users));
        EXPECT_EQ(ListTree(users), before) << "the staging folder goes, the user's files stay";
        EXPECT_TRUE(fs::is_symlink(lib / "downloading"));
        downloads->Update();
        games->ScanGames();
        downloads->CleanUpStaging({lib});
        EXPECT_TRUE(fs::is_directory(users));
        EXPECT_EQ(ListTree(users), before);
        fs::remove_all(lib / "common/LighthouseMystery");
        fs::remove(lib / "appmanifest_1003.acf");
        games->ScanGames();
    }
}

// A staging folder that cannot be made or used fails the installation with the folder named and why, and
// nothing is fetched: a file in its place, a "downloading" link that leads nowhere, or one that leads to a
// folder others can write (told by that folder, with what to do about it).
TEST_F(DownloadManagerTest, AStagingFolderThatCannotBeMadeIsNamedInTheFailure)
{
    const fs::path open = temp / "open-staging";
    fs::create_directories(open);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    struct Case
    {
        const char* name;
        const char* planted;  // below the library
        std::function<void(const fs::path&)> plant;
        std::string reason;   // its path follows
        fs::path named;       // empty: the library's `planted`
    };
    const Case cases[] = {
        {"a file for downloading", "downloading", [](const fs::path& at) { WriteFile(at, "a file in its place"); },
         "Download folder is no folder: ", {}},
        {"a file for the game's staging folder", "downloading/1003",
         [](const fs::path& at) { WriteFile(at, "a file in its place"); }, "Download folder is no folder: ", {}},
        {"downloading, a link that leads nowhere", "downloading",
         [&](const fs::path& at) { fs::create_directory_symlink(temp / "gone", at); }, "Download folder link leads nowhere: ", {}},
        {"downloading, a link to a folder others can write", "downloading",
         [&](const fs::path& at) { fs::create_directory_symlink(open, at); }, "Folder open to other users: ", open},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path lib = MakeLibrary("unmade-" + std::to_string(index++));
        c.plant(lib / c.planted);
        const std::vector<std::string> planted = ListTree(lib);
        const size_t requestsBefore = demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download").size();

        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kLighthouse), c.reason + (c.named.empty() ? lib / c.planted : c.named).string());
        EXPECT_EQ(ListTree(lib), planted);
        EXPECT_EQ(demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download").size(), requestsBefore);
        downloads->DismissFailed(kLighthouse);
    }
    EXPECT_TRUE(ListTree(open).empty());
}

// A game's staging folder may be the user's link to a folder of theirs: a file of theirs there by the name
// of the unpack folder is left as it is, and the installation fails naming it; once it is moved, Retry
// installs the game and the user's folder keeps only what was theirs.
TEST_F(DownloadManagerTest, AFileOfTheUsersByTheUnpackFoldersNameIsLeftAndNamed)
{
    const fs::path lib = MakeLibrary("linked-game-staging");
    const fs::path users = temp / "users/mine";
    WriteFile(users / "extract", "mine");
    fs::create_directories(lib / "downloading");
    fs::create_directory_symlink(users, lib / "downloading/1003");

    Install(kLighthouse, lib.string());
    ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
    EXPECT_EQ(downloads->GetError(kLighthouse), "Staging name taken: " + (users / "extract").string());
    EXPECT_EQ(ReadFile(users / "extract"), "mine");
    EXPECT_TRUE(fs::is_symlink(lib / "downloading/1003"));

    fs::rename(users / "extract", temp / "users/extract");
    ASSERT_TRUE(downloads->Retry(kLighthouse));
    ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
    EXPECT_FALSE(ListTree(lib / "common/LighthouseMystery").empty());
    EXPECT_TRUE(ListTree(users).empty());
    EXPECT_TRUE(fs::is_symlink(lib / "downloading/1003"));
}

// A failed task stays, with its reason, while later tasks run; Retry installs it again from the package
// it left.
TEST_F(DownloadManagerTest, FailedTaskIsKeptUntilRetriedAndRetryResumes)
{
    // Every request of the first task's three attempts is cut after 40000 bytes of its range.
    ServeFirstAttemptsCut(kHarbor);

    Install(kHarbor);
    ASSERT_EQ(Finish(kHarbor), DownloadState::Failed);
    EXPECT_EQ(downloads->GetError(kHarbor), "Download failed");
    const fs::path package = fs::path(library) / "downloading/1002/game.zip";
    ASSERT_TRUE(fs::exists(package));
    EXPECT_EQ(fs::file_size(package), 3u * 40000u);
    EXPECT_FALSE(fs::exists(fs::path(library) / "common/PixelHarbor"));
    for (int frame = 0; frame < 3; ++frame)
        downloads->Update();
    EXPECT_EQ(downloads->GetState(kHarbor), DownloadState::Failed);
    EXPECT_EQ(downloads->GetError(kHarbor), "Download failed");
    EXPECT_FALSE(downloads->Retry(kNorthern)) << "no task, nothing to retry";

    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << "a kept failure does not hold up the queue";
    downloads->Update();
    EXPECT_EQ(downloads->GetState(kHarbor), DownloadState::Failed);

    ASSERT_TRUE(downloads->Retry(kHarbor));
    EXPECT_TRUE(Logged("Retrying installation of game 1002"));
    ASSERT_EQ(Finish(kHarbor), DownloadState::Completed) << downloads->GetError(kHarbor);
    EXPECT_EQ(downloads->GetError(kHarbor), "");
    const auto sent = demo.backend.RequestsTo("GET", GamePath(kHarbor) + "/download");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].Header("Range"), "");
    EXPECT_EQ(sent[1].Header("Range"), "bytes=40000-");
    EXPECT_EQ(sent[3].Header("Range"), "bytes=120000-");
    EXPECT_EQ(ReadFile(fs::path(library) / "common/PixelHarbor/data/level1.dat"),
              testing_support::DemoPackageEntries(demo.catalogue.games[1])[2].data);
    EXPECT_FALSE(fs::exists(fs::path(library) / "downloading"));
}

TEST_F(DownloadManagerTest, FailuresReportTheirCauseAndKeepOnlyAResumablePackage)
{
    // (the first entry unpacks well: the game folder must not keep it)
    const std::string corrupt = BuildZipBytes(temp / "corrupt.zip", {{.name = "readme.txt", .data = "fine"},
                                                                     {.name = "game.sh", .data = "#!/bin/sh\n",
                                                                      .store = true, .corruptCrc = true}});
    const std::string allRefused = BuildZipBytes(temp / "refused.zip", {{.name = "../escape.txt", .data = "x"},
                                                                        {.name = "/abs.txt", .data = "x"}});

    struct Case
    {
        const char* name;
        std::function<void()> serve;
        std::string error;
        const char* logLine;
        bool packageKept;
    };
    const Case cases[] = {
        {"package missing",
         [&] { demo.backend.SetRoute("GET", GamePath(kLighthouse) + "/download", testing_support::TextReply("no", 404)); },
         "Download failed", "", false},
        {"empty manifest",
         [&] { demo.backend.SetRoute("GET", GamePath(kLighthouse) + "/manifest", testing_support::TextReply("")); },
         "Manifest download failed", "Manifest download failed for game 1003", true},
        {"manifest climbing out",
         [&] {
             demo.backend.SetRoute("GET", GamePath(kLighthouse) + "/manifest",
                                   testing_support::TextReply("appid=1003\napppath=../../outside\n"));
         },
         "Invalid manifest content", "Invalid manifest for game 1003", true},
        {"manifest of another game",
         [&] {
             demo.backend.SetRoute("GET", GamePath(kLighthouse) + "/manifest",
                                   testing_support::TextReply("appid=1001\napppath=NorthernFrontier\n"));
         },
         "Invalid manifest content", "Invalid manifest for game 1003", true},
        {"corrupt package", [&] { ServePackage(kLighthouse, corrupt); }, "Extraction failed",
         "Extraction failed for game 1003", false},
        {"every entry refused", [&] { ServePackage(kLighthouse, allRefused); }, "Extraction failed",
         "Extraction failed for game 1003", false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing_support::AddDemoRoutes(demo.backend, demo.catalogue);
        c.serve();
        const fs::path lib = MakeLibrary("lib" + std::to_string(index++));

        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kLighthouse), c.error);
        EXPECT_TRUE(Logged(c.logLine));
        EXPECT_EQ(fs::exists(lib / "downloading/1003/game.zip"), c.packageKept);
        if (!c.packageKept)
        {
            EXPECT_FALSE(fs::exists(lib / "downloading"));
        }
        EXPECT_FALSE(fs::exists(lib / "appmanifest_1003.acf"));
        EXPECT_TRUE(fs::is_empty(lib / "common")) << "nothing of the game may be left in the library";
        EXPECT_FALSE(fs::exists(lib / "outside"));
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kLighthouse), "0.0.0");
        downloads->Update();
        EXPECT_EQ(downloads->GetState(kLighthouse), DownloadState::Failed) << "kept until dismissed";
        downloads->DismissFailed(kLighthouse);
        EXPECT_EQ(downloads->GetState(kLighthouse), DownloadState::None);
    }
    EXPECT_FALSE(fs::exists(temp / "outside"));
}

TEST_F(DownloadManagerTest, HostilePackageWritesNothingOutsideTheGameFolder)
{
    const std::string absolute = (temp / "absolute.txt").string();
    ServePackage(kNorthern, BuildZipBytes(temp / "hostile.zip", {
                                                                    {.name = "../escape.txt", .data = "x"},
                                                                    {.name = "..\\..\\escape2.txt", .data = "x"},
                                                                    {.name = absolute, .data = "x"},
                                                                    {.name = "link", .data = "/etc/passwd", .unixMode = 0120777},
                                                                    {.name = "bin/"},
                                                                    {.name = "bin/game.exe", .data = "binary"},
                                                                }));
    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << downloads->GetError(kNorthern);
    EXPECT_TRUE(Logged("UnzipFile: refused entry outside the target folder: ../escape.txt"));
    EXPECT_EQ(ListTree(fs::path(library) / "common/NorthernFrontier"), (std::vector<std::string>{"bin", "bin/game.exe"}));
    EXPECT_EQ(ListTree(library), (std::vector<std::string>{"appmanifest_1001.acf", "common", "common/NorthernFrontier",
                                                           "common/NorthernFrontier/bin",
                                                           "common/NorthernFrontier/bin/game.exe", "lib.qdf"}));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp / "escape2.txt"));
}

// The commit alone, on files already in place: a manifest that cannot be written leaves no game (the
// version record it wrote first is harmless), one that can makes the game installed with its version.
TEST_F(DownloadManagerTest, CommitMakesTheGameInstalledOnlyWithItsManifest)
{
    const testing_support::DemoGame& game = demo.catalogue.games.front();
    ASSERT_EQ(game.appid, kNorthern);
    const std::string manifest = testing_support::DemoManifestText(game);
    ASSERT_TRUE(DownloadManager::UnzipFile(testing_support::DemoPackagePath(demo.catalogue, kNorthern).string(),
                                           (fs::path(library) / "common" / game.apppath).string(), nullptr));
    DownloadTask task;
    task.appid = kNorthern;
    task.installPath = fs::path(library) / "common" / game.apppath;

    task.manifestPath = fs::path(library) / "blocked";  // (a folder with content: no file can be renamed there)
    WriteFile(task.manifestPath / "keep", "x");
    EXPECT_FALSE(downloads->CommitInstall(task, library, manifest, "2.0.0"));
    EXPECT_EQ(task.state.load(), DownloadState::Failed);
    EXPECT_EQ(task.error, "Cannot write manifest");
    games->ScanGames();
    EXPECT_FALSE(games->IsGameInstalled(kNorthern));

    task.manifestPath = fs::path(library) / ManifestFileName(kNorthern);
    EXPECT_TRUE(downloads->CommitInstall(task, library, manifest, "2.0.0"));
    EXPECT_EQ(ReadFile(task.manifestPath), manifest);
    games->ScanGames();
    EXPECT_TRUE(games->IsGameInstalled(kNorthern));
    EXPECT_EQ(games->Updates().ReadInstalledVersion(kNorthern), "2.0.0");
}

// A second copy installed where the game already is, at the back end's newer version, records that
// version for itself alone: the first copy keeps the version it has and stays offered the update.
TEST_F(DownloadManagerTest, ASecondCopyAtANewerVersionLeavesTheFirstOldAndOffered)
{
    const testing_support::DemoGame& game = demo.catalogue.games.front();
    ASSERT_EQ(game.appid, kNorthern);
    const std::string manifest = testing_support::DemoManifestText(game);
    const std::string package = testing_support::DemoPackagePath(demo.catalogue, kNorthern).string();
    const std::string second = MakeLibrary("second");
    ASSERT_TRUE(libraries->AddFolder(second, false));
    ASSERT_TRUE(DownloadManager::UnzipFile(package, (fs::path(library) / "common" / game.apppath).string(), nullptr));
    WriteFile(fs::path(library) / ManifestFileName(kNorthern), manifest);
    games->ScanGames();
    ASSERT_TRUE(games->Updates().SaveVersion(kNorthern, game.version));
    demo.backend.SetRoute("GET", GamePath(kNorthern) + "/update/info", testing_support::JsonReply(R"({"version":"2.0.0"})"));
    CheckForUpdatesAndWait(games->Updates(), {games_test::Owned(kNorthern)});
    ASSERT_TRUE(games->Updates().HasUpdate(kNorthern, library));

    DownloadTask task;
    task.appid = kNorthern;
    task.installPath = fs::path(second) / "common" / game.apppath;
    task.manifestPath = fs::path(second) / ManifestFileName(kNorthern);
    ASSERT_TRUE(DownloadManager::UnzipFile(package, task.installPath.string(), nullptr));
    ASSERT_TRUE(downloads->CommitInstall(task, second, manifest, "2.0.0"));
    games->ScanGames();
    ASSERT_EQ(games->GetGames().size(), 2u);
    for (const bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "after the next check" : "after the installation");
        if (checked)
            CheckForUpdatesAndWait(games->Updates(), {games_test::Owned(kNorthern)});
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kNorthern, library), game.version);
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kNorthern, second), "2.0.0");
        EXPECT_TRUE(games->Updates().HasUpdate(kNorthern, library));
        EXPECT_FALSE(games->Updates().HasUpdate(kNorthern, second));
    }
}

TEST_F(DownloadManagerTest, UnzipReportsEachChunkAndEndsWithTheTotal)
{
    const std::string data(150000, 'g');
    testing_support::BuildZip(temp / "p.zip", {{.name = "bin/"}, {.name = "bin/game.exe", .data = data}});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ASSERT_TRUE(DownloadManager::UnzipFile((temp / "p.zip").string(), (temp / "out").string(),
                                           [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); }));
    EXPECT_EQ(ReadFile(temp / "out/bin/game.exe"), data);
    ASSERT_GE(calls.size(), 5u);  // the folder, three chunks, the end
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{150000}));
    EXPECT_EQ(calls[1].first, 65536u);
    EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{150000}, std::uint64_t{150000}));
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].first, calls[i - 1].first);

    EXPECT_FALSE(DownloadManager::UnzipFile((temp / "missing.zip").string(), (temp / "out2").string(), nullptr));
}

// Whatever the umask, no folder an installation makes lets another local user replace what it holds: the
// game's folder and the library's "common" folder, a kept package's staging folders, the version records'
// folder and the menu folder of a fresh account.
TEST_F(DownloadManagerTest, UnderUmask000NoFolderAnInstallMakesIsWritableByOthers)
{
    const fs::path bare = temp / "bare";  // (a library without its "common" folder yet)
    WriteFile(bare / "lib.qdf", "qdf::true");
    demo.backend.SetRoute("GET", GamePath(kLighthouse) + "/manifest", testing_support::TextReply(""));
    {
        const testing_support::ScopedUmask scopedUmask(0);
        games->InstallGame(kNorthern, Title(kNorthern), bare.string(), false, true, 0);
        ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << downloads->GetError(kNorthern);
        downloads->Update();
        Install(kLighthouse, bare.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
    }
    ASSERT_TRUE(fs::exists(bare / "common/NorthernFrontier/data/level1.dat"));
    ASSERT_TRUE(fs::exists(bare / "downloading/1003/game.zip"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(bare), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(temp / "kzlsystem/game_versions/1001.tsv"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(temp / "kzlsystem/game_versions"), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(temp / "home/.local/share/applications/halvane-launcher-game-1001.desktop"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(temp / "home/.local"), std::vector<std::string>{});
}

// An installation cut off with its package kept, then resumed, under umask 000: nothing it leaves on the
// way or at the end may be written by another user (a kept package open to others would be resumed with
// their bytes in it).
TEST_F(DownloadManagerTest, UnderUmask000AnInterruptedAndResumedInstallLeavesNothingWritableByOthers)
{
    ServeFirstAttemptsCut(kHarbor);
    const testing_support::ScopedUmask mask(0);
    Install(kHarbor);
    ASSERT_EQ(Finish(kHarbor), DownloadState::Failed);
    ASSERT_TRUE(fs::exists(fs::path(library) / "downloading/1002/game.zip"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(library), std::vector<std::string>{});

    ASSERT_TRUE(downloads->Retry(kHarbor));
    ASSERT_EQ(Finish(kHarbor), DownloadState::Completed) << downloads->GetError(kHarbor);
    EXPECT_EQ(demo.backend.RequestsTo("GET", GamePath(kHarbor) + "/download").back().Header("Range"), "bytes=120000-");
    ASSERT_TRUE(fs::exists(fs::path(library) / "common/PixelHarbor/data/level1.dat"));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(library), std::vector<std::string>{});
    EXPECT_EQ(testing_support::EntriesWritableByOthers(temp / "kzlsystem"), std::vector<std::string>{});
}

// A package left by a killed installation is resumed only when nobody else could have written into it. One
// of ours that an earlier umask left open to others, another user's, or a link in its place is replaced
// by a new download, even at the very length of the server's package (which the server answers with
// "range not satisfiable", otherwise taken for a complete download).
TEST_F(DownloadManagerTest, APackageOthersCouldHaveWrittenIsDownloadedAfresh)
{
    const std::string real = ReadFile(testing_support::DemoPackagePath(demo.catalogue, kLighthouse));
    const std::string small = BuildZipBytes(temp / "theirs.zip", {{.name = "theirs.sh", .data = "x", .store = true}});
    ASSERT_LT(small.size(), real.size());
    const std::string theirs = BuildZipBytes(
        temp / "theirs.zip", {{.name = "theirs.sh", .data = std::string(real.size() - small.size() + 1, '#'), .store = true}});
    ASSERT_EQ(theirs.size(), real.size());

    struct Case
    {
        const char* name;
        std::function<void(const fs::path& package)> plant;
        bool needsAnotherUser = false;
    };
    const std::vector<Case> cases = {
        {"ours, open to others", [&](const fs::path& package) { WriteFile(package, theirs); chmod(package.c_str(), 0666); }},
        {"a link to a file elsewhere",
         [&](const fs::path& package) {
             WriteFile(temp / "elsewhere.zip", theirs);
             fs::create_symlink(temp / "elsewhere.zip", package);
         }},
        {"another user's",
         [&](const fs::path& package) {
             WriteFile(package, theirs);
             chmod(package.c_str(), 0644);
             ASSERT_EQ(chown(package.c_str(), 65534, 65534), 0);
         },
         true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsAnotherUser && geteuid() != 0)
            continue; // (needs root to make a file of another user)
        const fs::path lib = MakeLibrary("lib" + std::to_string(index++));
        fs::create_directories(lib / "downloading/1003");
        c.plant(lib / "downloading/1003/game.zip");
        const size_t before = demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download").size();

        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
        const auto sent = demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().Header("Range"), "");
        EXPECT_TRUE(Logged("Not resuming " + (lib / "downloading/1003/game.zip").string()));
        EXPECT_FALSE(fs::exists(lib / "common/LighthouseMystery/theirs.sh"));
        EXPECT_FALSE(ListTree(lib / "common/LighthouseMystery").empty());
        if (fs::exists(temp / "elsewhere.zip"))
        {
            EXPECT_EQ(ReadFile(temp / "elsewhere.zip"), theirs);
        }
        downloads->Update();
    }
}

// A staging or unpack folder that another user made (in a library open to others, or before this launcher
// closed its folders) is never used, nor removed: the installation fails (another user's "downloading" with
// the words of the refusals, which say what to do), the log says whose the folder is, and nothing of theirs
// reaches the library.
TEST_F(DownloadManagerTest, AStagingFolderOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    const std::string real = ReadFile(testing_support::DemoPackagePath(demo.catalogue, kLighthouse));
    struct Case
    {
        const char* planted;  // below the library: another user's folder, with their "game.sh" in it
        const char* error;
        bool named;           // the error names the planted folder
    };
    const Case cases[] = {
        {"downloading", "Folder of another user: ", true},
        {"downloading/1003/extract", "Cannot create game folder", false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.planted);
        const fs::path lib = MakeLibrary("lib" + std::to_string(index++));
        const fs::path planted = lib / c.planted;
        WriteFile(planted / "game.sh", "theirs");
        WriteFile(lib / "downloading/1003/game.zip", real);
        for (const fs::path& path : {planted, planted / "game.sh"})
        {
            chmod(path.c_str(), 0777);
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }

        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kLighthouse), c.error + (c.named ? planted.string() : ""));
        EXPECT_TRUE(Logged("refusing " + planted.string() + ": it belongs to user "));
        EXPECT_EQ(ReadFile(planted / "game.sh"), "theirs");
        EXPECT_TRUE(fs::is_empty(lib / "common"));
        EXPECT_FALSE(fs::exists(lib / "appmanifest_1003.acf"));
        downloads->DismissFailed(kLighthouse);
    }
}

// A library that another user could change is refused before anything is fetched, with the folder named
// in the failure: the library or a folder above it open to others, its "common" open to others, another
// user's library, content's base game folder open to others, or its "downloading" with a default access
// list that lets others write to what is made in it (which its mode does not close). Nothing is made or
// changed there, and the start's clean-up leaves such a library alone too. A sticky library (others may add
// names to it, but not take ours away) is used.
TEST_F(DownloadManagerTest, AnInstallWhereOthersCouldChangeAFolderIsRefusedBeforeTheDownload)
{
    constexpr int kContent = 2001;
    struct Case
    {
        const char* name;
        const char* library;         // below temp, made by MakeLibrary
        const char* changed;         // below temp: the folder given `mode` (and to another user)
        unsigned mode;
        const char* refused;         // below temp; null: installed
        int appid = kLighthouse;
        const char* target = nullptr;  // below temp, content's base game folder; null: the library
        bool anotherUsers = false;
        bool defaultList = false;      // `changed` also gets a default access list that lets others write
    };
    const Case cases[] = {
        {"the library open to others", "open-lib", "open-lib", 0777, "open-lib"},
        {"a folder above it open to others", "outer/lib", "outer", 0777, "outer"},
        {"its common open to others", "common-lib", "common-lib/common", 0777, "common-lib/common"},
        {"content into a base game folder open to others", "dlc-lib", "dlc-lib/common/NorthernFrontier", 0777,
         "dlc-lib/common/NorthernFrontier", kContent, "dlc-lib/common/NorthernFrontier"},
        {"another user's library", "their-lib", "their-lib", 0755, "their-lib", kLighthouse, nullptr, true},
        {"a sticky library open to others", "sticky-lib", "sticky-lib", 01777, nullptr},
        {"its downloading with a default access list", "acl-lib", "acl-lib/downloading", 0755, "acl-lib/downloading",
         kLighthouse, nullptr, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.anotherUsers && geteuid() != 0)
            continue;  // (needs root to hand a folder to another user)
        const fs::path lib = MakeLibrary(c.library);
        const fs::path changed = temp / c.changed;
        fs::create_directories(changed);
        ASSERT_EQ(chmod(changed.c_str(), c.mode), 0);
        if (c.anotherUsers)
        {
            ASSERT_EQ(chown(changed.c_str(), 65534, 65534), 0);
        }
        if (c.defaultList && testing_support::WriteAccessList(changed, "u::rwx,g::r-x,o::rwx", true) == EOPNOTSUPP)
            continue;  // (a file system that keeps no access lists)
        const size_t requestsBefore = demo.backend.RequestsTo("GET", GamePath(c.appid) + "/download").size();
        const std::vector<std::string> listed = ListTree(lib);

        Install(c.appid, c.target ? (temp / c.target).string() : lib.string(), c.target ? kNorthern : 0);
        if (!c.refused)
        {
            ASSERT_EQ(Finish(c.appid), DownloadState::Completed) << downloads->GetError(c.appid);
            EXPECT_TRUE(fs::exists(lib / "common/LighthouseMystery"));
            downloads->Update();
            continue;
        }
        ASSERT_EQ(Finish(c.appid), DownloadState::Failed);
        const fs::path refused = temp / c.refused;
        const char* reason = c.anotherUsers  ? "Folder of another user: "
                             : c.defaultList ? "Folder open by its default access list: "
                                             : "Folder open to other users: ";
        EXPECT_EQ(downloads->GetError(c.appid), reason + refused.string());
        EXPECT_TRUE(Logged("Installation of game " + std::to_string(c.appid) + " refused: refusing " + refused.string()));
        EXPECT_EQ(demo.backend.RequestsTo("GET", GamePath(c.appid) + "/download").size(), requestsBefore);
        EXPECT_EQ(ListTree(lib), listed);
        struct stat st{};
        ASSERT_EQ(stat(changed.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.anotherUsers ? 65534u : geteuid());
        downloads->DismissFailed(c.appid);
    }

    const fs::path open = temp / "open-lib";
    WriteFile(open / "downloading/1003/extract/theirs.sh", "theirs");
    downloads->CleanUpStaging({open});
    EXPECT_EQ(ReadFile(open / "downloading/1003/extract/theirs.sh"), "theirs");
}

// A library, its "common" or its "downloading" reached through links is resolved to its real path once,
// checked there from the root down, and used by that path alone: a link to a link that ends in a folder
// of ours goes into that folder; one whose real way passes through a folder others can write, or another
// user's, is refused before anything is written there, with that folder named as the refusals name it.
TEST_F(DownloadManagerTest, FoldersReachedThroughLinksAreCheckedAndUsedByTheirRealPath)
{
    struct Case
    {
        const char* name;
        const char* linked;           // below the library: what is a link ("" for the library itself)
        const char* way;              // below temp: the folder the second link leads into
        unsigned wayMode;
        const char* refusal = nullptr;  // the failure; null: installed
        bool anotherUsers = false;
    };
    const Case cases[] = {
        {"the library, into a folder of ours", "", "ours", 0755},
        {"the library, into a folder others can write", "", "open", 0777, "Folder open to other users: "},
        {"the library, into another user's folder", "", "theirs", 0755, "Folder of another user: ", true},
        {"common, into a folder of ours", "common", "ours", 0755},
        {"common, into a folder others can write", "common", "open", 0777, "Folder open to other users: "},
        {"common, into another user's folder", "common", "theirs", 0755, "Folder of another user: ", true},
        {"downloading, into a folder others can write", "downloading", "open", 0777, "Folder open to other users: "},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.anotherUsers && geteuid() != 0)
            continue;  // (needs root to hand a folder to another user)
        const fs::path root = temp / ("linked-" + std::to_string(index++));
        const fs::path way = root / c.way;
        const fs::path real = way / "real";
        fs::create_directories(real / (*c.linked ? "" : "common"));
        ASSERT_EQ(chmod(real.c_str(), 0755), 0);
        ASSERT_EQ(chmod(way.c_str(), c.wayMode), 0);
        if (c.anotherUsers)
        {
            ASSERT_EQ(chown(way.c_str(), 65534, 65534), 0);
        }
        fs::create_directory_symlink(real, root / "hop");
        fs::path lib = root / "lib";
        if (*c.linked)
        {
            fs::create_directories(lib);
            fs::create_directory_symlink(root / "hop", lib / c.linked);
        }
        else
            fs::create_directory_symlink(root / "hop", lib);
        const size_t requestsBefore = demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download").size();

        Install(kLighthouse, lib.string());
        if (!c.refusal)
        {
            ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
            const fs::path game = *c.linked ? real / "LighthouseMystery" : real / "common/LighthouseMystery";
            EXPECT_TRUE(fs::is_directory(game));
            EXPECT_TRUE(fs::exists(lib / "appmanifest_1003.acf"));
            EXPECT_EQ(fs::is_symlink(*c.linked ? lib / c.linked : lib), true);  // (the links stay as they were)
            downloads->Update();
            continue;
        }
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
        const std::string error = downloads->GetError(kLighthouse);
        EXPECT_TRUE(error.starts_with(c.refusal)) << error;
        if (std::string_view(c.refusal).starts_with("Folder"))
        {
            EXPECT_EQ(error, c.refusal + fs::canonical(way).string());
            EXPECT_EQ(demo.backend.RequestsTo("GET", GamePath(kLighthouse) + "/download").size(), requestsBefore);
        }
        EXPECT_EQ(ListTree(real.string()), *c.linked ? std::vector<std::string>{} : std::vector<std::string>{"common"});
        downloads->DismissFailed(kLighthouse);
    }
}

// The library's link turned while the package downloads (as the owner of a link on the way could turn
// it) changes nothing: the installation goes on in the folder the library was resolved to at its start.
TEST_F(DownloadManagerTest, ALinkTurnedDuringTheInstallDoesNotMoveIt)
{
    const fs::path real = temp / "turned/real";
    const fs::path elsewhere = temp / "turned/elsewhere";
    fs::create_directories(real / "common");
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(real, temp / "turned/hop");
    fs::create_directory_symlink(temp / "turned/hop", temp / "turned/lib");
    FakeRoute held;
    held.path = GamePath(kLighthouse) + "/download";
    held.reply = testing_support::FileReply(ReadFile(testing_support::DemoPackagePath(demo.catalogue, kLighthouse)));
    held.held = true;
    demo.backend.SetRoute(held);

    Install(kLighthouse, (temp / "turned/lib").string());
    ASSERT_TRUE(WaitUntil([&] { return !demo.backend.RequestsTo("GET", held.path).empty(); }, 30s));
    fs::remove(temp / "turned/hop");
    fs::create_directory_symlink(elsewhere, temp / "turned/hop");
    demo.backend.ReleaseHeldReplies();

    ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
    EXPECT_TRUE(fs::is_directory(real / "common/LighthouseMystery"));
    EXPECT_TRUE(fs::exists(real / "appmanifest_1003.acf"));
    EXPECT_EQ(ListTree(elsewhere), std::vector<std::string>{});
}

// A library folder is not removed while a game is installed into it, or waits in the queue to be (its
// folders would go from under the installation, which would then make them again for a library no longer
// listed), and no installation is queued into a library while it is being removed: it fails at once,
// saying so, and fetches and makes nothing. Other libraries are removed and installed into as ever.
TEST_F(DownloadManagerTest, ALibraryIsNotRemovedWhileAGameIsInstalledIntoItNorInstalledIntoWhileRemoved)
{
    const std::string running = MakeLibrary("drive/running");
    const std::string queued = MakeLibrary("queued");
    const std::string other = MakeLibrary("other");
    FakeRoute held;
    held.path = GamePath(kLighthouse) + "/download";
    held.reply = testing_support::FileReply(ReadFile(testing_support::DemoPackagePath(demo.catalogue, kLighthouse)));
    held.held = true;
    demo.backend.SetRoute(held);

    Install(kLighthouse, running);
    Install(kHarbor, queued);
    ASSERT_TRUE(WaitUntil([&] { return !demo.backend.RequestsTo("GET", held.path).empty(); }, 30s));
    for (const std::string& busy : {running, (temp / "drive").string(), queued})
    {
        SCOPED_TRACE(busy);
        EXPECT_TRUE(downloads->IsInstallingIn(busy));
        EXPECT_FALSE(downloads->BeginLibraryRemoval(busy));
    }
    EXPECT_TRUE(Logged("Library " + running + " is not removed: a game is being installed into it"));
    EXPECT_FALSE(downloads->IsInstallingIn(other));
    ASSERT_TRUE(downloads->BeginLibraryRemoval(other));
    Install(kNorthern, other);
    EXPECT_EQ(downloads->GetState(kNorthern), DownloadState::Failed);
    EXPECT_EQ(downloads->GetError(kNorthern), "Library folder is being removed");
    EXPECT_TRUE(Logged("Installation of game 1001 refused: its library " + other + " is being removed"));
    downloads->EndLibraryRemoval(other);

    demo.backend.ReleaseHeldReplies();
    ASSERT_EQ(Finish(kLighthouse), DownloadState::Completed) << downloads->GetError(kLighthouse);
    downloads->Update();
    ASSERT_EQ(Finish(kHarbor), DownloadState::Completed) << downloads->GetError(kHarbor);
    downloads->Update();
    for (const std::string& idle : {running, queued})
    {
        SCOPED_TRACE(idle);
        EXPECT_FALSE(downloads->IsInstallingIn(idle));
        ASSERT_TRUE(downloads->BeginLibraryRemoval(idle));
    }

    // While it is being removed (its folder already gone), an installation into it (and a retry of one
    // that failed) is refused before anything is fetched or made; the default library takes one as ever.
    fs::remove_all(running);
    const size_t requestsBefore = demo.backend.Requests().size();
    Install(kNorthern, running);
    EXPECT_EQ(downloads->GetError(kNorthern), "Library folder is being removed");
    ASSERT_TRUE(downloads->Retry(kNorthern));
    EXPECT_EQ(downloads->GetError(kNorthern), "Library folder is being removed");
    EXPECT_EQ(demo.backend.Requests().size(), requestsBefore);
    EXPECT_FALSE(fs::exists(running));
    downloads->DismissFailed(kNorthern);
    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed) << downloads->GetError(kNorthern);
    downloads->EndLibraryRemoval(running);
    downloads->EndLibraryRemoval(queued);
}

// The game's own folder is known once the manifest is: one of another user's, or one open to others, is
// refused as it stands (nothing is unpacked into it, moved or removed), and the failure names it. The
// package stays for a later attempt.
TEST_F(DownloadManagerTest, AGameFolderOthersCouldChangeIsRefusedAndLeftAsItIs)
{
    struct Case
    {
        const char* name;
        unsigned mode;
        bool anotherUsers;
        std::string reason;
    };
    const Case cases[] = {
        {"ours, open to others", 0777, false, "Folder open to other users: "},
        {"another user's", 0755, true, "Folder of another user: "},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.anotherUsers && geteuid() != 0)
            continue;  // (needs root to hand a folder to another user)
        const fs::path lib = MakeLibrary("game-folder-" + std::to_string(index++));
        const fs::path game = lib / "common/NorthernFrontier";
        WriteFile(game / "game.sh", "theirs");
        ASSERT_EQ(chmod(game.c_str(), c.mode), 0);
        if (c.anotherUsers)
            for (const fs::path& path : {game, game / "game.sh"})
            {
                ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
            }

        Install(kNorthern, lib.string());
        ASSERT_EQ(Finish(kNorthern), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kNorthern), c.reason + game.string());
        EXPECT_EQ(ListTree(game), std::vector<std::string>{"game.sh"});
        EXPECT_EQ(ReadFile(game / "game.sh"), "theirs");
        struct stat st{};
        ASSERT_EQ(stat(game.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.anotherUsers ? 65534u : geteuid());
        EXPECT_FALSE(fs::exists(lib / "appmanifest_1001.acf"));
        EXPECT_TRUE(fs::exists(lib / "downloading/1001/game.zip"));
        downloads->DismissFailed(kNorthern);
    }
}

TEST_F(DownloadManagerTest, ContentIsMergedIntoItsBaseGame)
{
    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed);
    downloads->Update();
    const fs::path base = fs::path(library) / "common/NorthernFrontier";

    constexpr int kContent = 2001;
    demo.backend.SetRoute("GET", GamePath(kContent) + "/manifest",
                          testing_support::TextReply("appid=2001\ntitle=Winter maps\napppath=NorthernFrontier\n"));
    struct Case
    {
        const char* name;
        std::string prefix;  // where the package keeps the content's files
    };
    const Case cases[] = {{"below common/<apppath>", "common/NorthernFrontier/"}, {"at the root", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // (a stale extract folder of an earlier attempt is not merged)
        WriteFile(fs::path(library) / "downloading/2001/extract/stale.txt", "old");
        const std::string readme = std::string("replaced ") + c.name;
        ServePackage(kContent, BuildZipBytes(temp / "dlc.zip", {{.name = c.prefix + "dlc/winter.map", .data = "map"},
                                                                {.name = c.prefix + "readme.txt", .data = readme}}));
        Install(kContent, base.string(), kNorthern);
        ASSERT_EQ(Finish(kContent), DownloadState::Completed) << downloads->GetError(kContent);
        EXPECT_EQ(ReadFile(base / "dlc/winter.map"), "map");
        EXPECT_EQ(ReadFile(base / "readme.txt"), readme);
        EXPECT_TRUE(fs::exists(base / "game.sh"));
        EXPECT_FALSE(fs::exists(base / "stale.txt"));
        EXPECT_FALSE(fs::exists(base / "common"));
        EXPECT_TRUE(fs::exists(fs::path(library) / "appmanifest_2001.acf"));
        EXPECT_FALSE(fs::exists(fs::path(library) / "downloading"));
        downloads->Update();
    }

    // A Wine prefix in the game folder links "dosdevices/z:" to a folder outside: the merge never writes
    // through it.
    const fs::path outside = temp / "outside";
    fs::create_directories(outside);
    fs::create_directories(base / "dosdevices");
    fs::create_symlink(outside, base / "dosdevices/z:");
    ServePackage(kContent, BuildZipBytes(temp / "dlc.zip", {{.name = "dosdevices/z:/escape.txt", .data = "x"},
                                                            {.name = "dlc/spring.map", .data = "spring"}}));
    Install(kContent, base.string(), kNorthern);
    ASSERT_EQ(Finish(kContent), DownloadState::Completed) << downloads->GetError(kContent);
    EXPECT_EQ(ReadFile(base / "dlc/spring.map"), "spring");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(base / "dosdevices/z:"));
    downloads->Update();

    Install(kContent, "", kNorthern);
    ASSERT_EQ(Finish(kContent), DownloadState::Failed);
    EXPECT_EQ(downloads->GetError(kContent), "DLC: target folder is empty");
}

// A package that yields no file (a link alone, or entries that are all folders, links or refused) must
// neither make an "installed" game nor touch the game that content is merged into.
TEST_F(DownloadManagerTest, APackageThatYieldsNoFileInstallsAndMergesNothing)
{
    Install(kNorthern);
    ASSERT_EQ(Finish(kNorthern), DownloadState::Completed);
    downloads->Update();
    const fs::path base = fs::path(library) / "common/NorthernFrontier";
    const std::vector<std::string> baseTree = ListTree(base);
    const std::string baseScript = ReadFile(base / "game.sh");
    constexpr int kContent = 2001;
    demo.backend.SetRoute("GET", GamePath(kContent) + "/manifest",
                          testing_support::TextReply("appid=2001\ntitle=Winter maps\napppath=NorthernFrontier\n"));

    int index = 0;
    for (const testing_support::NamedZipFixture& archive : testing_support::ZipsThatYieldNoFile("game.sh"))
    {
        SCOPED_TRACE(archive.name);
        const std::string bytes = BuildZipBytes(temp / "nothing.zip", archive.entries);

        ServePackage(kLighthouse, bytes);
        const fs::path lib = MakeLibrary("nothing" + std::to_string(index++));
        const size_t logBefore = LogText().size();
        Install(kLighthouse, lib.string());
        ASSERT_EQ(Finish(kLighthouse), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kLighthouse), "Extraction failed");
        EXPECT_NE(LogText().find("holds no file that could be unpacked", logBefore), std::string::npos);
        EXPECT_TRUE(fs::is_empty(lib / "common"));
        EXPECT_FALSE(fs::exists(lib / "appmanifest_1003.acf"));
        EXPECT_FALSE(fs::exists(lib / "downloading"));
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kLighthouse), "0.0.0");
        downloads->DismissFailed(kLighthouse);

        ServePackage(kContent, bytes);
        Install(kContent, base.string(), kNorthern);
        ASSERT_EQ(Finish(kContent), DownloadState::Failed);
        EXPECT_EQ(downloads->GetError(kContent), "Extraction failed");
        EXPECT_EQ(ListTree(base), baseTree);
        EXPECT_EQ(ReadFile(base / "game.sh"), baseScript);
        EXPECT_FALSE(fs::exists(fs::path(library) / "appmanifest_2001.acf"));
        EXPECT_FALSE(fs::exists(fs::path(library) / "downloading"));
        downloads->DismissFailed(kContent);
    }
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
    EXPECT_FALSE(fs::exists(fs::path(library) / "escape.txt"));
}

TEST_F(DownloadManagerTest, ShutdownEndsAStalledDownloadAndStartsNothingMore)
{
    FakeRoute stalled;
    stalled.path = GamePath(kNorthern) + "/download";
    stalled.delay = 60s;
    stalled.reply = testing_support::FileReply("never");
    demo.backend.SetRoute(stalled);

    Install(kNorthern);
    Install(kHarbor);
    ASSERT_TRUE(demo.backend.WaitForRequests(1, 5s));
    demo.client->CancelTransfers();
    downloads->Shutdown();
    EXPECT_EQ(downloads->GetState(kNorthern), DownloadState::Failed);
    downloads->Update();
    EXPECT_TRUE(demo.backend.RequestsTo("GET", GamePath(kHarbor) + "/download").empty());
    EXPECT_EQ(downloads->GetState(kHarbor), DownloadState::Downloading);  // dropped from the queue, never started
}

TEST(DownloadSpeedTest, SamplesEveryHalfSecondAndKeepsTheLastSixty)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    const auto start = DownloadTask::Clock::time_point{} + 1000s;
    DownloadTask task;

    RecordDownloadProgress(task, 0, 100 * MiB, start);  // starts the clock only
    EXPECT_EQ(task.speed.load(), 0.0f);
    RecordDownloadProgress(task, 10 * MiB, 100 * MiB, start + 500ms);
    RecordDownloadProgress(task, 15 * MiB, 100 * MiB, start + 700ms);  // too soon for a sample
    RecordDownloadProgress(task, 20 * MiB, 100 * MiB, start + 1000ms);
    EXPECT_EQ(task.speedHistory, (std::vector<float>{20.0f * MiB, 20.0f * MiB}));
    EXPECT_EQ(task.downloadedBytes.load(), 20 * MiB);
    EXPECT_EQ(task.totalBytes.load(), 100 * MiB);

    // A retried attempt reports from its own start: no sample, no wrapped-around speed.
    RecordDownloadProgress(task, 1 * MiB, 80 * MiB, start + 2000ms);
    EXPECT_EQ(task.speedHistory.size(), 2u);
    EXPECT_EQ(task.speed.load(), 20.0f * MiB);
    RecordDownloadProgress(task, 2 * MiB, 80 * MiB, start + 2500ms);
    EXPECT_EQ(task.speed.load(), 2.0f * MiB);

    for (int i = 1; i <= 58; ++i)  // the 61st sample in all
        RecordDownloadProgress(task, (2 + static_cast<std::uint64_t>(i)) * MiB, 80 * MiB, start + 2500ms + i * 500ms);
    ASSERT_EQ(task.speedHistory.size(), kSpeedHistoryLimit);
    EXPECT_EQ(task.speedHistory.front(), 20.0f * MiB);  // the first sample went, the second is oldest
    EXPECT_EQ(task.speedHistory.back(), 2.0f * MiB);

    StartExtractSampling(task, start);
    RecordExtractProgress(task, 3 * MiB, start + 400ms);
    RecordExtractProgress(task, 4 * MiB, start + 1000ms);
    EXPECT_EQ(task.extractSpeedHistory, (std::vector<float>{4.0f * MiB}));
    EXPECT_EQ(task.extractSpeed.load(), 4.0f * MiB);
}

} // namespace
