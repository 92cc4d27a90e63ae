// Game uninstall: what goes (manifest, folders, shortcuts, version record), what stays (the favourite with
// the account, folders other manifests use, anything outside the library's "common" folder or behind a
// symbolic link, and what the copies of a game in two library folders share while one copy remains).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/config_manager.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games/shortcuts.h"
#include "games_fixtures.h"

namespace {

using games_test::GamesTest;
using games_test::WaitUntil;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Sets an environment variable for the test's lifetime.
class ScopedEnv
{
public:
    // Saves any previous value before overwriting it (the third argument of setenv allows
    // replacement), so the destructor can put the environment back the way it found it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // getenv gives null for an unset variable; m_old then stays empty, and the destructor
        // removes the variable instead of restoring a value.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; SetUp passes string
    // literals.
    const char* m_name;
    // Empty means the variable did not exist before this object set it.
    std::optional<std::string> m_old;
};

// Each test gets its own home, config and data folders under temp, a GameManager without a network
// client, and one library folder named "lib".
class GameUninstallTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        // The environment is redirected before the managers are built, so the Desktop and
        // applications paths the tests build below match where the shortcuts are written.
        home = std::make_unique<ScopedEnv>("HOME", (temp / "home").string());
        configHome = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (temp / "home/.config").string());
        dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (temp / "home/.local/share").string());
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        libraries = std::make_unique<LibraryManager>((temp / "norvolibary").string());
        // No network client is passed here; the shared-copies test builds a separate manager with
        // the demo back end's client for its update check.
        games = std::make_unique<GameManager>(config.get(), nullptr);
        games->SetLibraryManager(libraries.get());
        // Records each appid whose favourite is handed back to the account, so tests can see
        // whether and when that happens.
        games->SetFavoriteKeeper([this](int appid) { keptFavorites.push_back(appid); });
        library = MakeLibrary("lib");
        // Only one library folder is registered; the shared-copies test replaces this list with
        // two folders.
        libraries->SetFolders({{library, true, 0, 0}});
    }

    // The manager goes first, while the library, config and temp folders it points at still exist,
    // and before the base fixture tears down.
    void TearDown() override
    {
        games.reset();
        GamesTest::TearDown();
    }

    // Starts the uninstall and waits for its worker.
    void Uninstall(int appid)
    {
        // DeleteGameAsync returns at once; the helper polls IsDeleting until the worker ends. A
        // timed-out ASSERT ends only this helper, not the calling test.
        games->DeleteGameAsync(appid);
        ASSERT_TRUE(WaitUntil([&] { return !games->IsDeleting(); }));
    }

    fs::path Common() const { return fs::path(library) / "common"; }

    std::unique_ptr<ScopedEnv> home, configHome, dataHome;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
    std::string library;
    std::vector<int> keptFavorites;
};

TEST_F(GameUninstallTest, RemovesManifestFolderShortcutsAndRecordAndKeepsTheFavouriteWithTheAccount)
{
    // The title holds ':' and '?', so its safe name is "ABD" (see SafeFileName); the "ABD.desktop"
    // files written below belong to others and must survive.
    WriteManifest(library, "appmanifest_10.acf", "appid=10\ntitle=A:B?D\napppath=Ten");
    MakeGameFiles(library, "Ten", {"ten.exe", "data/level.bin"});
    WriteManifest(library, "appmanifest_20.acf", "appid=20\ntitle=Other\napppath=Twenty");
    MakeGameFiles(library, "Twenty", {"twenty.exe"});
    // The game's own shortcuts, and files of others that bear its safe title's name.
    fs::create_directories(temp / "home/Desktop");
    ASSERT_TRUE(CreateDesktopShortcut(10, "A:B?D", games.get()));
    ASSERT_TRUE(CreateStartMenuShortcut(10, "A:B?D", games.get()));
    // Shortcuts are named by appid, not title, which is why the "ABD" files are not this game's.
    const fs::path desktopShortcut = temp / "home/Desktop/halvane-launcher-game-10.desktop";
    const fs::path menuShortcut = temp / "home/.local/share/applications/halvane-launcher-game-10.desktop";
    const fs::path othersDesktopFile = temp / "home/Desktop/ABD.desktop";
    const fs::path othersMenuFile = temp / "home/.local/share/applications/ABD.desktop";
    const std::string othersEntry = "[Desktop Entry]\nType=Application\nName=ABD\nExec=abd\n";
    WriteFile(othersDesktopFile, othersEntry);
    WriteFile(othersMenuFile, othersEntry);
    // A version record is written so the test can check that the uninstall removes it.
    ASSERT_TRUE(games->Updates().SaveVersion(10, "1.2.0"));
    games->ScanGames();
    // The flag is set on the scanned entry in memory; the uninstall must pass appid 10 to the
    // favourite keeper exactly once.
    games->FindGame(10)->favorite = true;

    Uninstall(10);
    EXPECT_FALSE(fs::exists(fs::path(library) / "appmanifest_10.acf"));
    EXPECT_FALSE(fs::exists(Common() / "Ten"));
    EXPECT_TRUE(fs::exists(Common() / "Twenty/twenty.exe"));
    EXPECT_TRUE(fs::exists(Common()));
    EXPECT_FALSE(fs::exists(desktopShortcut));
    EXPECT_FALSE(fs::exists(menuShortcut));
    EXPECT_EQ(testing_support::ReadFile(othersDesktopFile), othersEntry);
    EXPECT_EQ(testing_support::ReadFile(othersMenuFile), othersEntry);
    EXPECT_FALSE(fs::exists(games->Updates().GetVersionFilePath(10)));
    EXPECT_EQ(keptFavorites, std::vector<int>{10});
    EXPECT_EQ(games->GetDeleteProgress(), 100);
    // The selection stays on the removed appid. The rescan request below is what makes the list
    // drop it.
    EXPECT_EQ(games->GetSelectedAppid(), 10);
    EXPECT_TRUE(games->IsRescanRequested());
    EXPECT_TRUE(Logged("Deleted manifest: " + library + "/appmanifest_10.acf"));
    // Without a contextpath the whole apppath folder is the unit removed.
    EXPECT_TRUE(Logged("No contextpath, deleting main game folder: " + library + "/common/Ten"));
    EXPECT_TRUE(Logged("Deleted desktop shortcut: " + desktopShortcut.string()));

    // A fresh scan confirms that only game 10's manifest went: 20 is still listed.
    games->ScanGames();
    EXPECT_EQ(games->FindGame(10), nullptr);
    EXPECT_NE(games->FindGame(20), nullptr);
}

// A game copied into a second library folder: the copies share the favourite, the shortcuts (they start
// the game by its appid) and the installed-version record. Whichever copy goes first, these stay with the
// other, which the back end's check then finds up to date; the last copy takes them with it.
TEST_F(GameUninstallTest, WhatTheCopiesOfAGameShareStaysUntilTheLastCopyGoes)
{
    games_test::DemoBackend demo;  // (its game 1001 is at version 1.0.0)
    demo.Start();
    // Points the config at the demo back end's port so the checker's update check reaches it.
    WriteFile(temp / "kzlsystem/host.json", "{\"address\": \"127.0.0.1\", \"port\": " + std::to_string(demo.backend.Port()) + "}");
    ASSERT_TRUE(config->LoadHostConfig());
    GameManager checker(config.get(), demo.client.get());
    const std::string second = MakeLibrary("second");
    // Two folders now hold copies; both iterations use the same pair.
    libraries->SetFolders({{library, true, 0, 0}, {second, false, 0, 0}});
    fs::create_directories(temp / "home/Desktop");
    const fs::path desktopShortcut = temp / "home/Desktop/halvane-launcher-game-1001.desktop";
    const fs::path menuShortcut = temp / "home/.local/share/applications/halvane-launcher-game-1001.desktop";

    // Runs twice, once removing each copy first. Each round rebuilds the manifests, folders,
    // shortcuts and record that the previous round's last uninstall removed.
    for (const bool firstCopyGoesFirst : {true, false})
    {
        SCOPED_TRACE(firstCopyGoesFirst);
        for (const std::string& folder : {library, second})
        {
            WriteManifest(folder, "appmanifest_1001.acf", "appid=1001\ntitle=North\napppath=North");
            MakeGameFiles(folder, "North", {"north.exe"});
        }
        ASSERT_TRUE(CreateDesktopShortcut(1001, "North", games.get()));
        ASSERT_TRUE(CreateStartMenuShortcut(1001, "North", games.get()));
        ASSERT_TRUE(games->Updates().SaveVersion(1001, "1.0.0"));
        games->ScanGames();
        // One entry per library folder, both with appid 1001.
        ASSERT_EQ(games->GetGames().size(), 2u);
        for (GameInfo& game : games->GetGames())
            game.favorite = true;
        // Saved so the favourite survives the rescan at the end of the first removal and stays on
        // the remaining copy.
        games->SaveGameConfigs();
        keptFavorites.clear();

        const std::string gone = firstCopyGoesFirst ? library : second;
        const std::string kept = firstCopyGoesFirst ? second : library;
        // The folder argument chooses which copy goes; the shared items must all stay.
        games->DeleteGameAsync(1001, gone);
        ASSERT_TRUE(WaitUntil([&] { return !games->IsDeleting(); }));
        EXPECT_FALSE(fs::exists(fs::path(gone) / "common/North"));
        EXPECT_TRUE(fs::exists(fs::path(kept) / "common/North/north.exe"));
        EXPECT_TRUE(fs::exists(desktopShortcut));
        EXPECT_TRUE(fs::exists(menuShortcut));
        EXPECT_EQ(games->Updates().ReadInstalledVersion(1001), "1.0.0");
        EXPECT_TRUE(keptFavorites.empty());
        games->ScanGames();
        ASSERT_EQ(games->GetGames().size(), 1u);
        EXPECT_EQ(games->GetGame(0).libraryFolder, kept);
        EXPECT_TRUE(games->GetGame(0).favorite);
        std::string version;
        // The record still says 1.0.0, the same as the demo game's version, so no update is
        // offered, yet the server's version is still written to `version`.
        EXPECT_FALSE(checker.Updates().CheckForUpdate(1001, version));
        EXPECT_EQ(version, "1.0.0");

        // Removing the last copy takes the shortcuts and the record, and hands the favourite to
        // the keeper.
        games->DeleteGameAsync(1001, kept);
        ASSERT_TRUE(WaitUntil([&] { return !games->IsDeleting(); }));
        EXPECT_FALSE(fs::exists(desktopShortcut));
        EXPECT_FALSE(fs::exists(menuShortcut));
        EXPECT_FALSE(fs::exists(games->Updates().GetVersionFilePath(1001)));
        EXPECT_EQ(keptFavorites, std::vector<int>{1001});
        games->ScanGames();
        EXPECT_FALSE(games->IsGameInstalled(1001));
    }
}

TEST_F(GameUninstallTest, NoGameFolderOrUnsafeManifestDeletesNothing)
{
    const fs::path outside = temp / "outside";
    MakeGameFiles(library, "Kept", {"kept.exe"});
    WriteFile(outside / "precious.txt", "x");
    struct Case
    {
        const char* body;
    };
    // Each manifest would aim the removal at the library itself, at a path outside it, or at
    // nothing; every case must leave the library, other games and outside files alone.
    const Case cases[] = {
        {"appid=30\napppath=.."},
        {"appid=30\napppath=common"},  // allowed as a name, but nothing of the library goes with it
        {"appid=30\napppath=/tmp"},
        {"appid=30\napppath="},
        {"appid=30\napppath=Kept\ncontextpath=../../outside"},
        {"appid=30\napppath=Kept\ncontextpath=/tmp"},
    };
    // Every case rewrites the same manifest file before uninstalling appid 30.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        WriteManifest(library, "appmanifest_30.acf", c.body);
        Uninstall(30);
        EXPECT_TRUE(fs::exists(outside / "precious.txt"));
        EXPECT_TRUE(fs::exists(Common() / "Kept/kept.exe"));
        EXPECT_TRUE(fs::exists(fs::path(library) / "lib.qdf"));
        // A refused removal must still end the deleting state.
        EXPECT_FALSE(games->IsDeleting());
    }
    // Without any manifest for the appid, the game folder cannot be found and only a log line
    // results.
    Uninstall(31);  // no manifest at all
    EXPECT_TRUE(Logged("DeleteGameAsync: cannot find game folder for appid 31"));
}

TEST_F(GameUninstallTest, ContentRemovesOnlyItsFoldersAndKeepsAFolderOtherManifestsUse)
{
    // Apps 10 and 11 both name "Shared" too, so removing 12 must keep the folder although 12 has
    // no contextpath.
    WriteManifest(library, "APPMANIFEST_10.ACF", "appid=10\napppath=Shared");
    // contextpath lists two folders, separated by a comma and a space; only these two go when 11
    // is uninstalled.
    WriteManifest(library, "appmanifest_11.acf", "appid=11\napppath=Shared\ncontextdlc=10\ncontextpath=dlc1, dlc2");
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Shared\ncontextdlc=10");
    MakeGameFiles(library, "Shared", {"game.exe", "dlc1/a.pak", "dlc2/b.pak", "dlc3/c.pak"});

    // without contextpath the whole folder would go, but the base game still uses it
    Uninstall(12);
    EXPECT_FALSE(fs::exists(fs::path(library) / "appmanifest_12.acf"));
    EXPECT_TRUE(fs::exists(Common() / "Shared/dlc3/c.pak"));
    EXPECT_TRUE(Logged("Game folder used by another game, keeping: " + library + "/common/Shared"));

    // dlc3 and game.exe remain afterwards, so the now partly emptied folder is kept.
    Uninstall(11);
    EXPECT_FALSE(fs::exists(Common() / "Shared/dlc1"));
    EXPECT_FALSE(fs::exists(Common() / "Shared/dlc2"));
    EXPECT_TRUE(fs::exists(Common() / "Shared/game.exe"));
    EXPECT_TRUE(Logged("Game folder not empty, keeping: " + library + "/common/Shared"));
}

TEST_F(GameUninstallTest, LastContentInAnOtherwiseEmptyFolderRemovesTheFolder)
{
    // dlc1 is the only thing in Base, so once it goes the empty Base goes too; common itself is
    // kept.
    WriteManifest(library, "appmanifest_11.acf", "appid=11\napppath=Base\ncontextpath=dlc1");
    MakeGameFiles(library, "Base", {"dlc1/a.pak"});
    Uninstall(11);
    EXPECT_FALSE(fs::exists(Common() / "Base"));
    EXPECT_TRUE(fs::exists(Common()));
    EXPECT_TRUE(Logged("Deleted empty folder: " + library + "/common/Base"));
}

TEST_F(GameUninstallTest, SymbolicLinksAreNotFollowed)
{
    const fs::path outside = temp / "outside";
    WriteFile(outside / "data/precious.txt", "x");

    // the game folder itself is a link
    fs::create_directory_symlink(outside, Common() / "Linked");
    WriteManifest(library, "appmanifest_40.acf", "appid=40\napppath=Linked");
    Uninstall(40);
    EXPECT_TRUE(fs::exists(outside / "data/precious.txt"));
    EXPECT_TRUE(Logged("Refusing to delete game folder: " + library + "/common/Linked"));

    // a content folder reached through a link inside the game folder
    MakeGameFiles(library, "Real", {"real.exe"});
    // The contextpath reaches outside through a link inside a real game folder; neither the target
    // nor the game's own files may be removed.
    fs::create_directory_symlink(outside, Common() / "Real/link");
    WriteManifest(library, "appmanifest_41.acf", "appid=41\napppath=Real\ncontextpath=link/data");
    Uninstall(41);
    EXPECT_TRUE(fs::exists(outside / "data/precious.txt"));
    EXPECT_TRUE(fs::exists(Common() / "Real/real.exe"));
}

TEST(GameUninstallNames, SafeFileName)
{
    // Characters that are not allowed in file names are dropped.
    EXPECT_EQ(GameManager::MakeSafeFileName("A:B?D"), "ABD");
    // When every character is dropped, the fallback name "Game" is used.
    EXPECT_EQ(GameManager::MakeSafeFileName("\\/:*?\"<>|"), "Game");
}

} // namespace
