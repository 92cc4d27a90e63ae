// The update job on its own, against a fake library: it asks the library where the game is once the
// package is downloaded, owns the offers and the installed-version records, and tells the library either
// that the update is in place (once) or that something may have changed (on a failure after the download).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_manager.h"
#include "games/game_update_job.h"
#include "games_fixtures.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "support/fake_backend.h"
#include "support/zip_fixture.h"

namespace {

using games_test::GamesTest;
using games_test::WaitUntil;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

constexpr int kAppid = 42;
const std::string kPackagePath = "/api/games/42/update/download";

// The library as the job sees it: fixed answers, and a record of what it was asked and told. (Written on
// the job's worker; the test reads it once the job's flag is down.)
struct FakeLibrary
{
    GameUpdateJob::Target target;
    std::vector<int> located;
    int changes = 0;
    std::vector<int> updated;

    GameUpdateJob::Library Link()
    {
        return {.locate = [this](int appid) {
                    located.push_back(appid);
                    return target;
                },
                .reportChange = [this] { ++changes; }};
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
        ProfileLibraryGame owned;
        owned.appid = kAppid;
        job->CheckForUpdatesAsync({owned});
        ASSERT_TRUE(WaitUntil([&] { return job->HasUpdate(kAppid); }));
    }

    void RunJob(GameUpdateJob& which)
    {
        which.Start(kAppid, kPackagePath, "2.0");
        ASSERT_TRUE(WaitUntil([&] { return !which.IsUpdateInProgress(); }));
    }

    testing_support::FakeBackend backend;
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
    EXPECT_EQ(library.located, std::vector<int>{kAppid});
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

} // namespace
