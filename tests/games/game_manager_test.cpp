// The installed-game library: the scan over library folders, its queries, favourites, per-game settings,
// the hand-over of installations and the flags the frame polls.

#include <gtest/gtest.h>

#include <set>

#include "core/config_manager.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games_fixtures.h"

namespace {

using games_test::GamesTest;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Each test builds its own config manager rooted at temp/"kzlsystem" with user "u", a library
// manager keeping its state under temp/"norvolibary", and a game manager wired to both, so no test
// sees another's files.
class GameManagerTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        libraries = std::make_unique<LibraryManager>((temp / "norvolibary").string());
        games = std::make_unique<GameManager>(config.get(), nullptr);
        // The library manager is passed in after construction; a manager left without one logs
        // "LibraryManager is null" on ScanGames and returns empty results, as the second test
        // shows.
        games->SetLibraryManager(libraries.get());
    }

    // Renders each listed game as "appid:executable file name" in the manager's own order, so one
    // comparison checks the order, the duplicates and the executable chosen, for example
    // "10:a.EXE".
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        for (const GameInfo& game : games->GetGames())
            listed.push_back(std::to_string(game.appid) + ":" + fs::path(game.exePath).filename().string());
        return listed;
    }

    // The members are destroyed in reverse order, so the game manager, which holds raw pointers to
    // the other two, goes first.
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
};

TEST_F(GameManagerTest, ScanListsGamesInFolderAndNameOrderWithTheirExecutables)
{
    const std::string first = MakeLibrary("lib1");
    const std::string second = MakeLibrary("lib2");
    // The first folder is marked as the default, as GetDefaultLibraryPath shows in the next test.
    // The missing middle folder is still counted in "scanning 3", then logged and skipped.
    libraries->SetFolders({{first, true, 0, 0}, {(temp / "missing").string(), false, 0, 0}, {second, false, 0, 0}});

    // executelaunch found, in a sub-folder with Windows separators
    WriteManifest(first, "appmanifest_20.acf", "appid=20\ntitle=Twenty\napppath=Twenty\nexecutelaunch=bin\\run.exe");
    // The manifest's "bin\run.exe" resolves to bin/run.exe below the game folder, so the other
    // .exe is never considered.
    MakeGameFiles(first, "Twenty", {"bin/run.exe", "other.exe"});
    // executelaunch missing: the first "*.exe" in sorted order, case ignored
    WriteManifest(first, "APPMANIFEST_10.ACF", "appid=10\napppath=Ten\nexecutelaunch=gone.exe");
    // gone.exe does not exist, so the scan logs that and falls back. Ignoring case, a.EXE sorts
    // before b.exe and Setup.EXE, and readme.txt is not an executable.
    MakeGameFiles(first, "Ten", {"b.exe", "Setup.EXE", "a.EXE", "readme.txt"});
    // any extension is scanned
    WriteManifest(first, "appmanifest_7.txt", "appid=7\napppath=Seven");
    MakeGameFiles(first, "Seven", {"seven.exe"});
    // skipped: invalid appid, unsafe apppath, no executable, no game folder
    WriteManifest(first, "appmanifest_bad.acf", "appid=abc\napppath=Bad");
    // ".." would leave the library's common folder, so a manifest whose apppath is not a single
    // folder name is rejected outright.
    WriteManifest(first, "appmanifest_30.acf", "appid=30\napppath=..\nexecutelaunch=x.exe");
    WriteManifest(first, "appmanifest_31.acf", "appid=31\napppath=NoExe");
    MakeGameFiles(first, "NoExe", {"data.bin"});
    // No folder is created for Ghost, so both "game folder not found" and "no executable found"
    // are logged for it.
    WriteManifest(first, "appmanifest_32.acf", "appid=32\ntitle=Ghost\napppath=Ghost");
    // A directory with a manifest-like name is passed over without any log line being checked.
    fs::create_directories(fs::path(first) / "appmanifest_99.acf");  // a folder is no manifest
    // the same appid in the second library is listed again
    WriteManifest(second, "appmanifest_20.acf", "appid=20\napppath=Twenty\n");
    MakeGameFiles(second, "Twenty", {"twenty.exe"});

    games->ScanGames();
    // The first library's games come before the second's. Within a folder the expected order 10,
    // 20, 7 is textual, not numeric.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"10:a.EXE", "20:run.exe", "7:seven.exe", "20:twenty.exe"}));
    EXPECT_EQ(games->GetGameCount(), 4u);
    // The path is joined with "/" even though the manifest used a backslash.
    EXPECT_EQ(games->FindGame(20)->exePath, first + "/common/Twenty/bin/run.exe");
    EXPECT_EQ(games->FindGame(10)->title, "Ten");

    EXPECT_TRUE(Logged("ScanGames: scanning 3 library folders"));
    EXPECT_TRUE(Logged("ScanGames: folder does not exist: " + (temp / "missing").string()));
    EXPECT_TRUE(Logged("ScanGames: executelaunch not found: " + first + "/common/Ten/gone.exe"));
    EXPECT_TRUE(Logged("ScanGames: invalid manifest (appid=0): " + first + "/appmanifest_bad.acf"));
    EXPECT_TRUE(Logged("ScanGames: rejected manifest (apppath is not one folder name): " + first + "/appmanifest_30.acf"));
    EXPECT_TRUE(Logged("ScanGames: no executable found for game 31 (NoExe)"));
    EXPECT_TRUE(Logged("ScanGames: game folder not found: " + first + "/common/Ghost"));
    EXPECT_TRUE(Logged("ScanGames: no executable found for game 32 (Ghost)"));
    // Only the three accepted manifests (10, 20, 7) count. The five skipped entries do not.
    EXPECT_TRUE(Logged("ScanGames: found 3 games in " + first));
    EXPECT_TRUE(Logged("ScanGames: found 1 games in " + second));
    EXPECT_TRUE(Logged("ScanGames: total games found: 4"));

    // The install path comes from the ".acf" file of the first library that has one; a copy's own from
    // the library folder its record was found in.
    EXPECT_EQ(games->GetInstallPathForAppid(20), first + "/common/Twenty");
    // Index 3 is the second library's copy of appid 20, the last listed entry.
    EXPECT_EQ(games->GetGame(3).libraryFolder, second);
    EXPECT_EQ(games->GetInstallPathIn(games->GetGame(3).libraryFolder, 20), second + "/common/Twenty");
    // The second library holds no manifest for 7, so the lookup confined to that folder finds
    // nothing.
    EXPECT_EQ(games->GetInstallPathIn(second, 7), "");
    // The scan accepted appid 7 from a ".txt" manifest, but the install-path lookup reads only
    // ".acf" files, so it returns "".
    EXPECT_EQ(games->GetInstallPathForAppid(7), "");
    EXPECT_EQ(games->GetInstallPathForAppid(30), "");
    EXPECT_TRUE(Logged("GetInstallPathForAppid: rejected manifest"));
}

// Empty or unwired setups must produce empty results and log lines rather than fail.
TEST_F(GameManagerTest, ScanWithoutLibrariesOrManagerAndAppliedSettings)
{
    games->ScanGames();
    EXPECT_TRUE(games->GetGames().empty());
    EXPECT_TRUE(Logged("ScanGames: scanning 0 library folders"));

    GameManager unwired(config.get(), nullptr);
    unwired.ScanGames();
    EXPECT_TRUE(Logged("ScanGames: LibraryManager is null"));
    EXPECT_EQ(unwired.GetInstallPathForAppid(1), "");
    EXPECT_TRUE(Logged("GetInstallPathForAppid: m_libraryManager is null"));
    EXPECT_TRUE(unwired.GetLibraryFolders().empty());
    EXPECT_EQ(unwired.GetDefaultLibraryPath(), "");

    const std::string library = MakeLibrary("lib");
    libraries->AddFolder(library, true);
    WriteManifest(library, "appmanifest_5.acf", "appid=5\napppath=Five");
    MakeGameFiles(library, "Five", {"five.exe"});
    // Per-game settings are keyed by the appid as a string and applied to the matching entry
    // during the scan.
    WriteFile(temp / "kzlsystem/games_config.json",
              R"({"5": {"commandLine": "-fast", "favorite": true, "runAsAdmin": true}})");
    games->ScanGames();
    ASSERT_EQ(games->GetGames().size(), 1u);
    EXPECT_TRUE(games->GetGame(0).favorite);
    EXPECT_EQ(games->GetGame(0).commandLine, "-fast");
    EXPECT_TRUE(Logged("ScanGames: loaded game configs"));
    EXPECT_EQ(games->GetDefaultLibraryPath(), library);
    EXPECT_EQ(games->GetCacheDir(), config->GetAppCacheDir());
}

TEST_F(GameManagerTest, ScanReleasesOldIconTexturesThroughTheDeleter)
{
    const std::string library = MakeLibrary("lib");
    libraries->AddFolder(library, true);
    WriteManifest(library, "appmanifest_5.acf", "appid=5\napppath=Five");
    MakeGameFiles(library, "Five", {"five.exe"});
    std::vector<std::uint32_t> deleted;
    // The deleter receives raw texture ids, so the test can record what was released without a
    // graphics context.
    games->SetTextureDeleter([&](std::uint32_t texture) { deleted.push_back(texture); });

    games->ScanGames();
    games->GetGame(0).iconTexture = 42;
    games->GetGame(0).iconLoaded = true;
    // Rescanning releases the old entry's texture (42) before rebuilding. The new entry starts
    // with texture 0 and iconLoaded false.
    games->ScanGames();
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{42}));
    EXPECT_EQ(games->GetGame(0).iconTexture, 0u);
    EXPECT_FALSE(games->GetGame(0).iconLoaded);

    games->GetGame(0).iconTexture = 43;
    games->GetGame(0).iconLoaded = true;
    // ReleaseTextures hands 43 to the same deleter and clears the loaded flag on the entry it
    // keeps.
    games->ReleaseTextures();
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{42, 43}));
    EXPECT_FALSE(games->GetGame(0).iconLoaded);
}

TEST_F(GameManagerTest, FavouritesOfInstalledGamesMoveFromTheAccountIntoTheSettings)
{
    const std::string library = MakeLibrary("lib");
    libraries->AddFolder(library, true);
    for (int appid : {1, 2})
    {
        WriteManifest(library, "appmanifest_" + std::to_string(appid) + ".acf",
                      "appid=" + std::to_string(appid) + "\napppath=G" + std::to_string(appid));
        MakeGameFiles(library, "G" + std::to_string(appid), {"g.exe"});
    }
    games->ScanGames();
    // With no account hooks set, MergeFavorites has nothing to read and leaves the games
    // unchanged.
    games->MergeFavorites();  // no account: nothing happens

    std::set<int> accountFavourites = {2, 9};  // 9 is not installed and stays with the account
    // The first hook asks whether the account marks an appid as a favourite; the second removes
    // that mark. Merging moves installed favourites (2) into the settings and erases them from the
    // account, while 9, which is not installed, stays with the account.
    games->SetFavorites({[&](int appid) { return accountFavourites.count(appid) != 0; },
                         [&](int appid) { accountFavourites.erase(appid); }});
    games->MergeFavorites();
    EXPECT_EQ(accountFavourites, (std::set<int>{9}));
    EXPECT_FALSE(games->FindGame(1)->favorite);
    EXPECT_TRUE(games->FindGame(2)->favorite);
    // The merge also writes the settings file, so the favourite survives a restart.
    const std::string saved = testing_support::ReadFile(temp / "kzlsystem/games_config.json");
    EXPECT_NE(saved.find("\"favorite\": true"), std::string::npos) << saved;
}

TEST_F(GameManagerTest, InstallGameHandsTheRequestToTheQueue)
{
    // With no install queue set, the request is only logged and nothing is queued.
    games->InstallGame(5, "Five", "", true, false, 0);
    EXPECT_TRUE(Logged("DownloadManager not set"));

    WriteFile(temp / "kzlsystem/host.json", R"({"address": "10.0.0.5", "port": 9000})");
    ASSERT_TRUE(config->LoadHostConfig());
    std::vector<InstallRequest> queued;
    games->SetInstallQueue([&](const InstallRequest& request) { queued.push_back(request); });
    games->InstallGame(7, "Seven", "/lib", true, true, 3);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].appid, 7);
    EXPECT_EQ(queued[0].name, "Seven");
    EXPECT_EQ(queued[0].downloadUrl, "http://10.0.0.5:9000/api/games/7/download");
    EXPECT_EQ(queued[0].manifestUrl, "/api/games/7/manifest");
    EXPECT_EQ(queued[0].targetFolder, "/lib");
    EXPECT_TRUE(queued[0].desktopShortcut);
    EXPECT_TRUE(queued[0].startMenuShortcut);
    // The last argument of InstallGame, 3, reaches isDlc unchanged.
    EXPECT_EQ(queued[0].isDlc, 3);
}

// The frame polls these flags and clears them itself. A selected appid of -1 means that no game is
// selected.
TEST_F(GameManagerTest, FlagsForTheFrame)
{
    EXPECT_FALSE(games->IsRescanRequested());
    games->RequestRescan();
    EXPECT_TRUE(games->IsRescanRequested());
    games->ClearRescanRequested();
    EXPECT_FALSE(games->IsRescanRequested());
    games->MarkLibraryChanged();
    EXPECT_TRUE(games->IsLibraryChanged());
    games->ClearLibraryChanged();
    EXPECT_FALSE(games->IsLibraryChanged());
    EXPECT_EQ(games->GetSelectedAppid(), -1);
    games->SetSelectedAppid(4);
    EXPECT_EQ(games->GetSelectedAppid(), 4);
    games->ClearSelectedAppid();
    EXPECT_EQ(games->GetSelectedAppid(), -1);
}

// The symlink to "one" is not counted again: 100 + 23 = 123. A missing folder yields 0 instead of
// an error.
TEST(FolderSizeTest, SumsRegularFilesAndToleratesMissingFolders)
{
    testing_support::TempDir temp;
    WriteFile(temp / "a/one", std::string(100, 'x'));
    WriteFile(temp / "a/sub/two", std::string(23, 'x'));
    fs::create_symlink(temp / "a/one", temp / "a/link");
    EXPECT_EQ(GetFolderSize((temp / "a").string()), 123u);
    EXPECT_EQ(GetFolderSize((temp / "missing").string()), 0u);
}

} // namespace

TEST_F(GameManagerTest, GamesReportedOverThePipeRunUntilTheyEnd)
{
    const std::string library = MakeLibrary("lib");
    libraries->SetFolders({{library, true, 0, 0}});
    WriteManifest(library, "appmanifest_5.acf", "appid=5\ntitle=Five\napppath=Five\nexecutelaunch=five.exe");
    MakeGameFiles(library, "Five", {"five.exe"});
    games->ScanGames();

    EXPECT_FALSE(games->IsAnyGameRunning());
    games->SetGameRunning(5, true);
    // Running state is kept per appid, apart from the installed list, so an unknown appid can run.
    // Titles come only from installed games.
    games->SetGameRunning(77, true); // reported, but not installed: running, yet left out of the titles
    EXPECT_TRUE(games->IsGameRunning(5));
    EXPECT_TRUE(games->IsGameRunning(77));
    EXPECT_EQ(games->GetRunningGameTitles(), std::vector<std::string>{"Five"});

    games->SetGameRunning(5, false);
    games->SetGameRunning(77, false);
    EXPECT_FALSE(games->IsGameRunning(5));
    EXPECT_FALSE(games->IsAnyGameRunning());
    EXPECT_TRUE(games->GetRunningGameTitles().empty());
}

TEST_F(GameManagerTest, StartRemovesWhatInterruptedWritesLeftBesideRecordsManifestsAndShortcuts)
{
    // The home and tmp directories are redirected under temp, so the desktop folder searched is
    // temp/home/Desktop.
    platform::UserEnvironment env;
    env.home = (temp / "home").string();
    env.tmpDir = (temp / "tmp").string();
    const std::string library = MakeLibrary("lib");
    const fs::path root = config->GetRootDir();
    // Each leftover is a hidden copy of a real file's name followed by this suffix.
    const std::string stray = ".0123456789abcdef.tmp";
    // What kills during an install's commit, a download and a shortcut's write left.
    const std::vector<fs::path> leftovers = {
        root / "game_versions" / (".7.tsv" + stray),
        fs::path(library) / (".appmanifest_7.acf" + stray),
        fs::path(library) / "downloading/8" / (".game.zip.validator" + stray),
        fs::path(config->GetUserDataPath()) / (".user.json" + stray),
        temp / "home/Desktop" / (".halvane-launcher-game-7.desktop" + stray),
    };
    for (const fs::path& file : leftovers)
        WriteFile(file, "half");
    // Files of the same shape that are not ours to remove: another program's in the shared desktop folder,
    // and one below a game's own folder.
    const std::vector<fs::path> others = {
        temp / "home/Desktop" / (".notes.txt" + stray),
        fs::path(library) / "common/Game" / (".save.dat" + stray),
    };
    for (const fs::path& file : others)
        WriteFile(file, "theirs");

    // The return value counts the removed files, here all five leftovers. Files of the same shape
    // elsewhere are left alone.
    EXPECT_EQ(RemoveInterruptedWritesAtStart(*config, {library}, env), leftovers.size());
    for (const fs::path& file : leftovers)
    {
        // Each removal is also logged with its full path.
        EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_TRUE(Logged("Removed the leftover of an interrupted write: " + file.string())) << file;
    }
    for (const fs::path& file : others)
        EXPECT_TRUE(fs::exists(file)) << file;
}
