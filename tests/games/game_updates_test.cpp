// Game updates through the game library against the fake back end: the update job end to end with the
// library's scans, its failures, hostile packages and packages that yield nothing. (The job on its own,
// with its records, offers and folder rules, is tested in game_update_job_test.cpp.)

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/config_manager.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games_fixtures.h"
#include "online/network_client.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/zip_fixture.h"

namespace {

using games_test::GamesTest;
using games_test::Owned;
using games_test::WaitUntil;
using testing_support::FakeBackend;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

constexpr int kDemoAppid = 1001;  // "NorthernFrontier", version 1.0.0 on the back end

class GameUpdatesTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        demo.Start();

        WriteFile(temp / "kzlsystem/host.json",
                  "{\"address\": \"127.0.0.1\", \"port\": " + std::to_string(backend.Port()) + "}");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        ASSERT_TRUE(config->LoadHostConfig());
        library = MakeLibrary("library");
        libraries = std::make_unique<LibraryManager>(library);
        libraries->AddFolder(library, true);
        games = std::make_unique<GameManager>(config.get(), demo.client.get());
        games->SetLibraryManager(libraries.get());
        games->SetOnLibraryChanged([] {});
        fs::create_directories(temp / "tmp");
        fs::permissions(temp / "tmp", fs::perms::owner_all);
        games->Updates().SetUpdateTempFolder((temp / "tmp").string());
    }

    void TearDown() override
    {
        games->Shutdown();
        GamesTest::TearDown();
    }

    // The demo game as if installed: its package unpacked, its manifest written, then scanned.
    std::string InstallDemoGame()
    {
        const std::string folder = library + "/common/NorthernFrontier";
        EXPECT_TRUE(games->Updates().UnzipArchive(testing_support::DemoPackagePath(catalogue, kDemoAppid).string(), folder));
        WriteFile(fs::path(library) / ManifestFileName(kDemoAppid),
                  ReadFile(testing_support::DemoManifestPath(catalogue, kDemoAppid)));
        games->ScanGames();
        EXPECT_TRUE(games->IsGameInstalled(kDemoAppid));
        return folder;
    }

    // Updates the game's copy in `folder` (by default the copy in the first library folder).
    void RunUpdate(int appid, const std::string& version, const std::string& folder = {})
    {
        games->Updates().StartUpdate(appid, folder.empty() ? library : folder,
                                     "/api/games/" + std::to_string(appid) + "/update/download", version);
        ASSERT_TRUE(WaitUntil([&] { return !games->Updates().IsUpdateInProgress(); }));
    }

    fs::path UpdateFolder(int appid) const { return temp / "tmp" / ("KZLUpdate_" + std::to_string(appid)); }

    // Runs an update check of the demo game and waits until it has ended.
    void CheckAndWait() { CheckForUpdatesAndWait(games->Updates(), {Owned(kDemoAppid)}); }

    // The demo game in `lib` at an old version: its package unpacked with its readme as that version left it.
    void PlaceOldCopy(const std::string& lib)
    {
        const fs::path folder = fs::path(lib) / "common/NorthernFrontier";
        ASSERT_TRUE(games->Updates().UnzipArchive(testing_support::DemoPackagePath(catalogue, kDemoAppid).string(), folder.string()));
        WriteFile(folder / "readme.txt", "0.9");
        WriteFile(fs::path(lib) / ManifestFileName(kDemoAppid), ReadFile(testing_support::DemoManifestPath(catalogue, kDemoAppid)));
    }

    games_test::DemoBackend demo;
    FakeBackend& backend = demo.backend;
    const testing_support::DemoCatalogue& catalogue = demo.catalogue;
    std::unique_ptr<ConfigManager> config;
    std::string library;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
};

TEST_F(GameUpdatesTest, AnUpdateIsAppliedEndToEnd)
{
    const std::string folder = InstallDemoGame();
    WriteFile(fs::path(folder) / "readme.txt", "stale");
    WriteFile(fs::path(folder) / "saves/mine.sav", "keep me");
    games->Updates().SaveVersion(kDemoAppid, "0.9");
    games->Updates().CheckForUpdatesAsync({Owned(kDemoAppid)});
    ASSERT_TRUE(WaitUntil([&] { return games->Updates().HasUpdate(kDemoAppid); }));
    ASSERT_EQ(games->Updates().GetAvailableUpdateVersion(kDemoAppid), "1.0.0");
    games->ClearRescanRequested();

    RunUpdate(kDemoAppid, games->Updates().GetAvailableUpdateVersion(kDemoAppid));
    EXPECT_EQ(games->Updates().GetUpdateError(), "");
    EXPECT_GT(games->Updates().GetUpdateProgress(), 0.0f);
    EXPECT_EQ(ReadFile(games->Updates().GetVersionFilePath(kDemoAppid)), "1.0.0");
    EXPECT_NE(ReadFile(fs::path(folder) / "readme.txt"), "stale");           // replaced
    EXPECT_EQ(ReadFile(fs::path(folder) / "saves/mine.sav"), "keep me");     // kept
    struct stat info{};
    ASSERT_EQ(::stat((fs::path(folder) / "game.sh").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    EXPECT_FALSE(fs::exists(UpdateFolder(kDemoAppid)));
    EXPECT_FALSE(games->Updates().HasUpdate(kDemoAppid));
    EXPECT_TRUE(games->IsRescanRequested());
    EXPECT_TRUE(games->IsLibraryChanged());
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/1001/update/download").size(), 1u);
    EXPECT_TRUE(Logged("Saved new version 1.0.0 for game 1001"));
    EXPECT_TRUE(Logged("Temporary folder cleaned"));
    EXPECT_TRUE(Logged("Zip contains "));
    // The frame's rescan is the one the update asked for; a later scan says nothing of updates.
    EXPECT_FALSE(Logged("Game rescanned after update"));
    games->ScanGames();
    EXPECT_TRUE(Logged("Game rescanned after update"));
    const size_t lines = LogText().size();
    games->ScanGames();
    EXPECT_EQ(LogText().find("Game rescanned after update", lines), std::string::npos);
}

// A game in two library folders is updated copy by copy: the update of either copy puts the new files in
// that copy alone and records its version alone, and the other copy, as old as it was, stays offered the
// update, by the checks that follow too. Once both are updated the record is one line again, as a record
// of copies that agree always is. (The second library's name has a tab, a line feed and a backslash in it,
// which its line in the record keeps.)
TEST_F(GameUpdatesTest, EachCopyIsUpdatedByItselfAndTheOtherStaysOffered)
{
    const std::string second = MakeLibrary("second \t\n\\ copy");
    ASSERT_TRUE(libraries->AddFolder(second, false));
    const std::string record = games->Updates().GetVersionFilePath(kDemoAppid);
    const struct
    {
        std::string updated, other, recordAfter;
    } cases[] = {
        {library, second, "1.0.0\n0.9\t" + (temp / "second \\t\\n\\\\ copy").string()},
        {second, library, "1.0.0\n0.9\t" + library},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.updated);
        PlaceOldCopy(library);
        PlaceOldCopy(second);
        games->ScanGames();
        ASSERT_EQ(games->GetGames().size(), 2u);
        ASSERT_TRUE(games->Updates().SaveVersion(kDemoAppid, "0.9"));
        CheckAndWait();
        ASSERT_TRUE(games->Updates().HasUpdate(kDemoAppid, library));
        ASSERT_TRUE(games->Updates().HasUpdate(kDemoAppid, second));

        RunUpdate(kDemoAppid, "1.0.0", c.updated);
        EXPECT_EQ(games->Updates().GetUpdateError(), "");
        EXPECT_NE(ReadFile(fs::path(c.updated) / "common/NorthernFrontier/readme.txt"), "0.9");
        EXPECT_EQ(ReadFile(fs::path(c.other) / "common/NorthernFrontier/readme.txt"), "0.9");
        EXPECT_EQ(ReadFile(record), c.recordAfter);
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kDemoAppid, c.updated), "1.0.0");
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kDemoAppid, c.other), "0.9");
        for (const bool again : {false, true})
        {
            SCOPED_TRACE(again ? "after the next check" : "after the update");
            if (again)
                CheckAndWait();
            EXPECT_FALSE(games->Updates().HasUpdate(kDemoAppid, c.updated));
            EXPECT_TRUE(games->Updates().HasUpdate(kDemoAppid, c.other));
            EXPECT_EQ(games->Updates().GetAvailableUpdateVersion(kDemoAppid), "1.0.0");
        }

        RunUpdate(kDemoAppid, "1.0.0", c.other);
        EXPECT_NE(ReadFile(fs::path(c.other) / "common/NorthernFrontier/readme.txt"), "0.9");
        EXPECT_EQ(ReadFile(record), "1.0.0");
        EXPECT_FALSE(games->Updates().HasUpdate(kDemoAppid));
        CheckAndWait();
        EXPECT_FALSE(games->Updates().HasUpdate(kDemoAppid));
    }
}

TEST_F(GameUpdatesTest, FailedUpdatesKeepTheOfferAndSayWhy)
{
    InstallDemoGame();
    games->Updates().CheckForUpdatesAsync({Owned(kDemoAppid)});  // (no record: 1.0.0 is offered)
    ASSERT_TRUE(WaitUntil([&] { return games->Updates().HasUpdate(kDemoAppid); }));

    // The package cannot be downloaded: the temporary folder goes.
    backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::TextReply("no", 404));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Download failed");
    EXPECT_FALSE(fs::exists(UpdateFolder(kDemoAppid)));
    EXPECT_TRUE(Logged("Update download failed for appid=1001, url=http://127.0.0.1:"));

    // A game that is not in the list: the package stays for later.
    const std::string package = ReadFile(testing_support::DemoPackagePath(catalogue, kDemoAppid));
    backend.SetRoute("GET", "/api/games/1002/update/download", testing_support::FileReply(package));
    RunUpdate(1002, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Game not found during update");
    EXPECT_TRUE(fs::exists(UpdateFolder(1002) / "update.zip"));
    EXPECT_TRUE(games->IsLibraryChanged());

    // The manifest vanished after the scan: the package stays and the next try resumes it.
    fs::remove(fs::path(library) / ManifestFileName(kDemoAppid));
    backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::FileReply(package));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Game folder not found");
    EXPECT_TRUE(fs::exists(UpdateFolder(kDemoAppid) / "update.zip"));
    backend.ClearRequests();
    RunUpdate(kDemoAppid, "2.0");
    const auto again = backend.RequestsTo("GET", "/api/games/1001/update/download");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Header("Range"), "bytes=" + std::to_string(package.size()) + "-");

    // ... but a package kept for another version is fetched afresh.
    backend.ClearRequests();
    RunUpdate(kDemoAppid, "3.0");
    const auto fresh = backend.RequestsTo("GET", "/api/games/1001/update/download");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_FALSE(fresh[0].HasHeader("Range"));
    EXPECT_EQ(games->Updates().GetUpdateError(), "Game folder not found");
    EXPECT_TRUE(games->Updates().HasUpdate(kDemoAppid));  // failures keep the offer
}

TEST_F(GameUpdatesTest, BrokenAndHostilePackagesFailAndWriteNothingOutsideTheGame)
{
    const std::string folder = InstallDemoGame();
    const fs::path hostile = temp / "hostile.zip";
    testing_support::BuildZip(hostile, {{.name = "fine.txt", .data = "ok"},
                                        {.name = "../../../escaped.txt", .data = "evil"},
                                        {.name = "/tmp/absolute.txt", .data = "evil"},
                                        {.name = "..\\..\\backslash.txt", .data = "evil"}});
    backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::FileReply(ReadFile(hostile)));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Extraction failed");
    EXPECT_FALSE(fs::exists(UpdateFolder(kDemoAppid)));  // not resumed next time
    EXPECT_FALSE(fs::exists(fs::path(folder) / "fine.txt")) << "every entry is checked before any file is replaced";
    for (const std::string& path : ListTree(temp.Path()))
        EXPECT_EQ(path.find("escaped"), std::string::npos) << path;
    EXPECT_FALSE(fs::exists(temp / "backslash.txt"));
    EXPECT_FALSE(fs::exists(fs::path(library) / "backslash.txt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
    EXPECT_NE(games->Updates().ReadInstalledVersion(kDemoAppid), "2.0");

    const fs::path corrupt = temp / "corrupt.zip";
    const std::string oldGame = ReadFile(fs::path(folder) / "game.sh");
    testing_support::BuildZip(corrupt, {{.name = "game.sh", .data = "#!/bin/sh\necho new\n"},
                                        {.name = "data.bin", .data = std::string(5000, 'z'), .corruptCrc = true}});
    backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::FileReply(ReadFile(corrupt)));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Extraction failed");
    EXPECT_FALSE(fs::exists(UpdateFolder(kDemoAppid)));
    EXPECT_EQ(ReadFile(fs::path(folder) / "game.sh"), oldGame);
    EXPECT_FALSE(fs::exists(fs::path(library) / "downloading"));

    backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::FileReply("this is no zip"));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Extraction failed");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "game.sh"));

    // A manifest changed since the scan to point outside its library: nothing is unpacked anywhere.
    WriteFile(fs::path(library) / ManifestFileName(kDemoAppid), "appid=1001\napppath=..\n");
    const std::vector<std::string> before = ListTree(temp.Path());
    backend.SetRoute("GET", "/api/games/1001/update/download",
                     testing_support::FileReply(ReadFile(testing_support::DemoPackagePath(catalogue, kDemoAppid))));
    RunUpdate(kDemoAppid, "2.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Game folder not found");
    std::vector<std::string> added;
    for (const std::string& path : ListTree(temp.Path()))
        if (std::find(before.begin(), before.end(), path) == before.end() && path.find("KZLUpdate_") == std::string::npos)
            added.push_back(path);
    EXPECT_TRUE(added.empty()) << added.front();
}

// A package that yields no file updated nothing: the version stays, the game's files stay, the offer stays.
TEST_F(GameUpdatesTest, APackageThatYieldsNoFileRecordsNoVersion)
{
    const std::string folder = InstallDemoGame();
    games->Updates().SaveVersion(kDemoAppid, "0.9");
    games->Updates().CheckForUpdatesAsync({Owned(kDemoAppid)});
    ASSERT_TRUE(WaitUntil([&] { return games->Updates().HasUpdate(kDemoAppid); }));
    const std::vector<std::string> tree = ListTree(folder);
    const std::string script = ReadFile(fs::path(folder) / "game.sh");
    for (const testing_support::NamedZipFixture& archive : testing_support::ZipsThatYieldNoFile("game.sh"))
    {
        SCOPED_TRACE(archive.name);
        testing_support::BuildZip(temp / "nothing.zip", archive.entries);
        backend.SetRoute("GET", "/api/games/1001/update/download", testing_support::FileReply(ReadFile(temp / "nothing.zip")));
        const size_t logBefore = LogText().size();
        RunUpdate(kDemoAppid, "2.0");
        EXPECT_EQ(games->Updates().GetUpdateError(), "Extraction failed");
        EXPECT_NE(LogText().find("holds no file that could be unpacked", logBefore), std::string::npos);
        EXPECT_EQ(games->Updates().ReadInstalledVersion(kDemoAppid), "0.9");
        EXPECT_EQ(ListTree(folder), tree);
        EXPECT_FALSE(fs::is_symlink(fs::path(folder) / "game.sh"));
        EXPECT_EQ(ReadFile(fs::path(folder) / "game.sh"), script);
        EXPECT_TRUE(games->Updates().HasUpdate(kDemoAppid));
        EXPECT_FALSE(fs::exists(fs::path(library) / "downloading"));
    }
}

// An uninstall asked while the copy updates (its package held by the back end) is refused, whichever way
// the copy is named: the game keeps its manifest and folder, and the update then puts its files in place
// as ever. Once the update has ended the copy can be uninstalled.
TEST_F(GameUpdatesTest, AnUninstallWhileTheCopyUpdatesIsRefusedAndTheUpdateCompletes)
{
    const std::string folder = InstallDemoGame();
    WriteFile(fs::path(folder) / "readme.txt", "stale");
    const std::string packagePath = "/api/games/1001/update/download";
    testing_support::FakeRoute package;
    package.path = packagePath;
    package.reply = testing_support::FileReply(ReadFile(testing_support::DemoPackagePath(catalogue, kDemoAppid)));
    package.held = true;
    backend.SetRoute(package);
    games->Updates().StartUpdate(kDemoAppid, library, packagePath, "1.0.0");
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", packagePath).size() == 1; }));

    for (const std::string& named : {library, std::string(), library + "/"})
    {
        SCOPED_TRACE("copy named '" + named + "'");
        const std::size_t logged = LogText().size();
        EXPECT_FALSE(games->DeleteGameAsync(kDemoAppid, named));
        EXPECT_FALSE(games->IsDeleting());
        EXPECT_NE(LogText().find("is being updated; it is not uninstalled", logged), std::string::npos);
    }
    EXPECT_TRUE(Logged("DeleteGameAsync: game 1001 in " + library + " is being updated; it is not uninstalled"));
    EXPECT_TRUE(fs::exists(fs::path(library) / ManifestFileName(kDemoAppid)));

    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !games->Updates().IsUpdateInProgress(); }));
    EXPECT_EQ(games->Updates().GetUpdateError(), "");
    EXPECT_NE(ReadFile(fs::path(folder) / "readme.txt"), "stale");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "game.sh"));
    EXPECT_EQ(games->Updates().ReadInstalledVersion(kDemoAppid), "1.0.0");
    EXPECT_TRUE(fs::exists(fs::path(library) / ManifestFileName(kDemoAppid)));

    EXPECT_TRUE(games->DeleteGameAsync(kDemoAppid, library));
    ASSERT_TRUE(WaitUntil([&] { return !games->IsDeleting(); }));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(GameUpdatesTest, AnUnwritableVersionRecordFailsTheUpdateAndKeepsThePackage)
{
    InstallDemoGame();
    // "game_versions" is a file: the record cannot be written.
    fs::remove_all(config->GetRootDir() + "/game_versions");
    WriteFile(config->GetRootDir() + "/game_versions", "blocking");
    RunUpdate(kDemoAppid, "1.0.0");
    EXPECT_EQ(games->Updates().GetUpdateError(), "Cannot save version file");
    EXPECT_TRUE(fs::exists(UpdateFolder(kDemoAppid)));
}

} // namespace
