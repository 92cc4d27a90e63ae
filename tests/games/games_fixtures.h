// Shared pieces of the game library's tests: the log in a file the test reads, library folders with
// manifests and game folders on a temporary folder, the demo back end, owned games for an update check
// and a check waited for, and the online tests' poll helper.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/logger.h"
#include "games/game_update_job.h"
#include "online/account_service.h"
#include "online/network_client.h"
#include "online/online_fixtures.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace games_test {

namespace fs = std::filesystem;

using online_test::WaitUntil;

// The demo catalogue of this test program: built by its first test and found by the others (they only
// read its files).
inline const testing_support::DemoCatalogue& SharedDemoCatalogue()
{
    static const testing_support::DemoCatalogue catalogue = testing_support::BuildSharedDemoCatalogue();
    return catalogue;
}

// A game of the account's library, as an update check takes it.
inline ProfileLibraryGame Owned(int appid)
{
    ProfileLibraryGame game;
    game.appid = appid;
    return game;
}

// The fake back end serving the demo catalogue, with a REST client pointed at it.
struct DemoBackend
{
    void Start()
    {
        ASSERT_TRUE(backend.Start());
        catalogue = SharedDemoCatalogue();
        testing_support::AddDemoRoutes(backend, catalogue);
        client = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
    }

    testing_support::FakeBackend backend;
    testing_support::DemoCatalogue catalogue;
    std::unique_ptr<NetworkClient> client;
};

// Each test gets a temporary folder and the log in "<temp>/test.log" at Debug.
class GamesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(LogOpen(LogPath(), LogLevel::Debug, false)); }
    void TearDown() override { LogClose(); }

    std::string LogPath() const { return (temp / "test.log").string(); }
    std::string LogText() const { return testing_support::ReadFile(LogPath()); }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    // A library folder "<temp>/<name>" with its marker.
    std::string MakeLibrary(const std::string& name)
    {
        const fs::path folder = temp / name;
        fs::create_directories(folder / "common");
        testing_support::WriteFile(folder / "lib.qdf", "qdf::true");
        return folder.string();
    }

    // "appmanifest_<appid>.acf" (or the given file name) with `body` in the library folder.
    static void WriteManifest(const std::string& library, const std::string& fileName, const std::string& body)
    {
        testing_support::WriteFile(fs::path(library) / fileName, body);
    }

    // A game folder "common/<apppath>" holding the given files.
    static void MakeGameFiles(const std::string& library, const std::string& apppath,
                              std::initializer_list<std::string> files)
    {
        const fs::path folder = fs::path(library) / "common" / apppath;
        fs::create_directories(folder);
        for (const std::string& file : files)
        {
            fs::create_directories((folder / file).parent_path());
            testing_support::WriteFile(folder / file, "x");
        }
    }

    // Runs an update check of these games and waits until it has ended (its last log line).
    void CheckForUpdatesAndWait(GameUpdateJob& updates, const std::vector<ProfileLibraryGame>& games) const
    {
        const size_t logged = LogText().size();
        updates.CheckForUpdatesAsync(games);
        ASSERT_TRUE(WaitUntil([&] { return LogText().find("Update check: the back end answered", logged) != std::string::npos; }));
    }

    testing_support::TempDir temp;
};

} // namespace games_test
