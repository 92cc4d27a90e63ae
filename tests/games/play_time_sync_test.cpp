// Play-time synchronisation with the back end: the merge of a fetch, the deltas of an upload over what
// the back end holds, the error texts, and one sync at a time.

#include <gtest/gtest.h>

#include "core/config_manager.h"
#include "games/game_manager.h"
#include "games_fixtures.h"

namespace {

using games_test::GamesTest;
using games_test::WaitUntil;
using testing_support::FakeRoute;
using testing_support::JsonReply;
using testing_support::TextReply;
using namespace std::chrono_literals;
using Stats = std::map<int, std::uint64_t>;

class PlayTimeSyncTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        // The assertion stops the test when the fake back end cannot start, so nothing below is
        // built against a port that has no server.
        ASSERT_TRUE(backend.Start());
        client = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        config->SetUserDataPath("u");
        // A non-empty token lets fetch and upload reach the network; the failure test clears it
        // later to reach the "Not logged in" path.
        config->SetToken("tok");
        games = std::make_unique<GameManager>(config.get(), client.get());
    }

    // The statistics file holds `playTime`; the game library reads it as at start-up.
    void Start(const Stats& playTime)
    {
        // The file gets play time and an empty last-played map, and LoadStats reads it back; as
        // the upload test shows, what is loaded this way counts as already acknowledged, so an
        // upload straight after sends nothing.
        config->SaveAllData(playTime, {});
        games->LoadStats();
    }

    Stats FilePlayTime() const
    {
        Stats playTime;
        Stats lastPlayed;
        // LoadAllData fills both maps but only play time is returned, so checks see what the
        // library saved to disk rather than its in-memory map.
        config->LoadAllData(playTime, lastPlayed);
        return playTime;
    }

    std::vector<std::string> UploadBodies() const
    {
        std::vector<std::string> bodies;
        for (const auto& request : backend.RequestsTo("POST", "/api/user/stats"))
            bodies.push_back(request.body);
        return bodies;
    }

    testing_support::FakeBackend backend;
    std::unique_ptr<NetworkClient> client;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<GameManager> games;
};

TEST_F(PlayTimeSyncTest, FetchKeepsTheLargerValueAndTheSurplusGoesOutWithTheNextUpload)
{
    Start({{1, 500}, {2, 100}});
    // Local {1:500, 2:100} meets the back end's {1:300, 2:300, "30abc":50}: the larger value wins
    // per game (1 stays 500, 2 becomes 300), and the key "30abc" is read as game 30 with 50 s.
    backend.SetRoute("GET", "/api/user/stats", JsonReply(R"({"stats":{"1":300,"2":300,"30abc":50}})"));
    backend.SetRoute("POST", "/api/user/stats", JsonReply(R"({"status":"ok"})"));
    games->FetchUserStats();
    EXPECT_TRUE(games->IsStatsSynced());
    EXPECT_EQ(games->GetStatsError(), "");
    EXPECT_EQ(games->GetPlayTimeMap(), (Stats{{1, 500}, {2, 300}, {30, 50}}));
    EXPECT_EQ(FilePlayTime(), (Stats{{1, 500}, {2, 300}, {30, 50}}));
    EXPECT_EQ(games->GetStatsError(), "");

    // The back end lacks 200 s of game 1 (played offline in an earlier run): they go with the next upload.
    games->UploadUserStats();
    // Game 1 holds 500 s locally but only 300 s are acknowledged, so the delta is 200; games 2 and
    // 30 already match the back end after the merge and are left out of the body.
    EXPECT_EQ(UploadBodies(), (std::vector<std::string>{R"({"stats":{"1":200}})"}));
    // Acknowledged: a second upload without new play sends nothing and succeeds.
    games->UploadUserStats();
    EXPECT_EQ(UploadBodies().size(), 1u);
    EXPECT_TRUE(games->IsStatsSynced());
}

TEST_F(PlayTimeSyncTest, UploadSendsOnlyWhatTheBackEndHasNotAcknowledged)
{
    Start({{730, 1000}});  // everything on disk counts as acknowledged
    games->UploadUserStats();
    EXPECT_TRUE(backend.RequestsTo("POST", "/api/user/stats").empty());
    EXPECT_TRUE(games->IsStatsSynced());

    // The back end is told to hold 910 of game 730's 1000 s, so every upload from here carries a
    // delta of 90.
    games->SetSyncedStats({{730, 910}});
    backend.SetRoute("POST", "/api/user/stats", JsonReply(R"({"error":"busy"})"));
    games->UploadUserStats();
    EXPECT_EQ(games->GetStatsError(), "busy");
    // A failed upload's seconds are part of the next one.
    backend.SetRoute("POST", "/api/user/stats", JsonReply(R"({"status":"ok"})"));
    games->UploadUserStats();
    // Both the refused upload and the retry carry 90: a reply with an "error" field does not
    // advance what counts as acknowledged.
    EXPECT_EQ(UploadBodies(), (std::vector<std::string>{R"({"stats":{"730":90}})", R"({"stats":{"730":90}})"}));
    const auto request = backend.RequestsTo("POST", "/api/user/stats").back();
    EXPECT_EQ(request.Header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
}

TEST_F(PlayTimeSyncTest, FailuresLeaveTheirTextAndChangeNothing)
{
    struct Case
    {
        const char* method;
        std::string reply;
        const char* error;
    };
    // Each case pairs a method with a raw reply body and the error text it must leave; numeric
    // keys and non-negative integer values are the only stats the fetch accepts, and a POST reply
    // without "error" falls back to "Unknown error".
    const Case cases[] = {
        {"GET", "", "No response from server"},
        {"GET", "not json", "JSON parse error"},
        {"GET", R"({"other":1})", "Invalid server response"},
        {"GET", R"({"stats":[1,2]})", "Invalid server response"},
        {"GET", R"({"stats":{"abc":10}})", "JSON parse error"},
        {"GET", R"({"stats":{"1":-5}})", "JSON parse error"},
        {"GET", R"({"stats":{"1":1.5}})", "JSON parse error"},
        {"GET", R"({"stats":{"1":"10"}})", "JSON parse error"},
        {"POST", "", "No response from server"},
        {"POST", "oops", "JSON parse error"},
        {"POST", R"({"status":"fail"})", "Unknown error"},
        {"POST", R"({"error":42})", "JSON parse error"},
        {"POST", R"({"status":"fail","error":"quota"})", "quota"},
    };
    for (const Case& c : cases)
    {
        // Every case starts from the same file and an empty acknowledged map, so an upload would
        // send all 100 s of game 1 and a fetch has local data it could merge into.
        Start({{1, 100}});
        games->SetSyncedStats({});
        // (an empty 200 reply is the same as none: the body decides)
        backend.SetRoute(c.method, "/api/user/stats", TextReply(c.reply));
        if (std::string(c.method) == "GET")
            games->FetchUserStats();
        else
            games->UploadUserStats();
        EXPECT_EQ(games->GetStatsError(), c.error) << c.method << " " << c.reply;
        // A failure must leave both the in-memory map and the file exactly as they were.
        EXPECT_EQ(games->GetPlayTimeMap(), (Stats{{1, 100}})) << c.reply;
        EXPECT_EQ(FilePlayTime(), (Stats{{1, 100}})) << c.reply;
    }

    config->SetToken("");
    // Comparing the request count before and after proves that without a token neither call sends
    // anything.
    const size_t before = backend.RequestCount();
    games->FetchUserStats();
    EXPECT_EQ(games->GetStatsError(), "Not logged in");
    games->UploadUserStats();
    EXPECT_EQ(games->GetStatsError(), "Not logged in");
    EXPECT_EQ(backend.RequestCount(), before);
}

TEST_F(PlayTimeSyncTest, ASyncStartedWhileOneRunsIsDropped)
{
    Start({{1, 100}});
    // The held reply keeps the first fetch in flight, so the second fetch and the upload start
    // while a sync is running.
    FakeRoute held;  // (the reply comes once the later syncs have been dropped)
    held.path = "/api/user/stats";
    held.reply = JsonReply(R"({"stats":{"1":300}})");
    held.held = true;
    backend.SetRoute(held);
    games->FetchUserStatsAsync();
    EXPECT_TRUE(games->IsStatsSyncing());
    EXPECT_FALSE(games->IsStatsSynced());
    games->FetchUserStatsAsync();
    games->UploadUserStatsAsync();
    backend.ReleaseHeldReplies();
    // The assertion stops the test when the sync never finishes, so the checks below never read
    // state from the middle of a sync.
    ASSERT_TRUE(WaitUntil([&] { return !games->IsStatsSyncing(); }));
    EXPECT_TRUE(games->IsStatsSynced());
    // One request in all: the dropped fetch and upload never reached the back end.
    EXPECT_EQ(backend.RequestCount(), 1u);
    // The fetched 300 s beats the local 100 s, so the merge of the only sync that ran is visible.
    EXPECT_EQ(games->GetPlayTime(1), 300u);
}

} // namespace
