// The account service against the fake back end: what a profile reply does to the sign-in state, the
// owned games and "user.json"; the hand-over to the game library and the avatar textures through fakes;
// the load's refusal, retry and shut-down rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <future>
#include <set>

#include <nlohmann/json.hpp>

#include "online/account_service.h"
#include "platform/utf8.h"
#include "online_fixtures.h"

namespace {

using namespace online_test;
using nlohmann::json;

class AccountServiceTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("T-123");
    }

    void ServeProfile(const std::string& body, int status = 200, std::chrono::milliseconds delay = 0ms)
    {
        ServeJson("/api/profile", body, status, delay);
    }

    // Starts a load and waits for its completion callback.
    static void LoadAndWait(AccountService& account)
    {
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        account.LoadProfile([&done] { done.set_value(); });
        ASSERT_EQ(finished.wait_for(20s), std::future_status::ready);
    }

    json UserFile() const { return json::parse(testing_support::ReadFile(UserFilePath())); }

    std::unique_ptr<ConfigManager> config;
};

std::vector<int> Appids(const std::vector<ProfileLibraryGame>& games)
{
    std::vector<int> appids;
    for (const ProfileLibraryGame& game : games)
        appids.push_back(game.appid);
    return appids;
}

//-----------------------------------------------------------------------------------------------------------
// Profile replies
//-----------------------------------------------------------------------------------------------------------

TEST_F(AccountServiceTest, ProfileReplyTable)
{
    // Loaded: the profile is stored. Outage: no back end answered; still signed in, "user.json" untouched.
    // SignedOut: the back end refused the login or answered with JSON that is not a profile.
    enum Outcome
    {
        Loaded,
        Outage,
        SignedOut,
    };
    struct Case
    {
        const char* name;
        std::string reply;
        int status;
        Outcome outcome;
        std::vector<int> games;  // the library games afterwards
    };
    const Case cases[] = {
        {"full profile", R"({"username":"Алиса","avatar_url":"/a.png","library":[{"appid":1001,"title":"Рубеж",
            "image_url":"/i.png","playtime":5400,"last":"2024-03-05 10:20:30","contextdlc":0},{"appid":2001,"contextdlc":1001}]})",
         200, Loaded, {1001, 2001}},
        {"empty library", R"({"username":"u","library":[]})", 200, Loaded, {}},
        {"duplicates stay", R"({"username":"u","library":[{"appid":7},{"appid":7}]})", 200, Loaded, {7, 7}},
        {"entry without appid is skipped", R"({"username":"u","library":[{"title":"x"},{"appid":8}]})", 200, Loaded, {8}},
        {"wrong type mid-list keeps the entries before it", R"({"username":"u","library":[{"appid":1},{"appid":"x"},{"appid":3}]})",
         200, SignedOut, {1}},
        {"title of the wrong type", R"({"username":"u","library":[{"appid":1,"title":null}]})", 200, SignedOut, {}},
        {"no username", R"({"library":[{"appid":1}]})", 200, SignedOut, {}},
        {"username not a string", R"({"username":5})", 200, SignedOut, {}},
        {"avatar_url not a string", R"({"username":"u","avatar_url":1})", 200, SignedOut, {}},
        {"JSON that is not a profile", R"({"error":"invalid token"})", 200, SignedOut, {}},
        {"401", R"({"error":"Unauthorized"})", 401, SignedOut, {}},
        {"401 empty", "", 401, SignedOut, {}},
        {"403 with a page", "<html>Forbidden</html>", 403, SignedOut, {}},
        {"502 with a gateway's page", "<html>Bad gateway</html>", 502, Outage, {}},
        {"503 empty", "", 503, Outage, {}},
        {"500 with a JSON error", R"({"error":"internal"})", 500, Outage, {}},
        {"500 even with a profile", R"({"username":"u","library":[{"appid":9}]})", 500, Outage, {}},
        {"429", R"({"error":"slow down"})", 429, Outage, {}},
        {"408", "", 408, Outage, {}},
        {"200 with a portal's page", "<html>Sign in to the Wi-Fi</html>", 200, Outage, {}},
        {"200 empty", "", 200, Outage, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        config = MakeConfig("T-123");
        const std::string userFileBefore = testing_support::ReadFile(UserFilePath());
        ServeProfile(c.reply, c.status);
        AccountService account(client.get(), config.get());
        LoadAndWait(account);

        EXPECT_FALSE(account.IsProfileLoading());
        EXPECT_EQ(account.HasProfileError(), c.outcome == Outage);  // (a sign-out clears it)
        EXPECT_EQ(account.IsProfileLoaded(), c.outcome == Loaded);
        EXPECT_EQ(account.HasToken(), c.outcome != SignedOut);
        EXPECT_EQ(Appids(account.GetLibraryGames()), c.games);
        for (const int appid : c.games)
            EXPECT_TRUE(account.OwnsGame(appid));
        const json user = UserFile();
        if (c.outcome == SignedOut)
        {
            EXPECT_EQ(user["token"], "");
            EXPECT_EQ(user["username"], "");
            EXPECT_EQ(user["isLoggedIn"], false);
            EXPECT_EQ(config->GetToken(), "");
            EXPECT_TRUE(std::filesystem::exists(temp / "kzlsystem" / "config.json"));
        }
        else if (c.outcome == Outage)
        {
            EXPECT_EQ(testing_support::ReadFile(UserFilePath()), userFileBefore);
            EXPECT_EQ(config->GetToken(), "T-123");
        }
        else
        {
            EXPECT_EQ(user["token"], "T-123");
            EXPECT_EQ(user["username"], account.GetUsername());
        }
    }
}

TEST_F(AccountServiceTest, AGarbageProfileReplyIsLoggedAsText)
{
    // Binary bytes from a broken reply, with a line break that would start a forged log line.
    ServeProfile(std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe{\"token\":\"T-123\"}\n[ERROR] forged", 44));
    AccountService account(client.get(), config.get());
    LoadAndWait(account);
    const std::string log = LogText();
    EXPECT_NE(log.find(R"(Profile response (raw): \x89PNG\r\n\x1a\n\x00\x00\xff\xfe{"token":"***"}\n[ERROR] forged)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(platform::IsValidUtf8(log));
    EXPECT_EQ(log.find("\n[ERROR] forged"), std::string::npos);
    EXPECT_EQ(log.find("T-123"), std::string::npos);
}

TEST_F(AccountServiceTest, ProfileFieldsAndDefaults)
{
    ServeProfile(R"({"username":"Алиса","avatar_url":"/media/a.png","library":[
        {"appid":1001,"title":"Рубеж","image_url":"/i.png","playtime":5400,"last":"2024-03-05 10:20:30","contextdlc":0},
        {"appid":2001,"contextdlc":4294967297},
        {"appid":7}]})");
    AccountService account(client.get(), config.get());
    LoadAndWait(account);

    EXPECT_EQ(account.GetUsername(), "Алиса");
    EXPECT_EQ(config->GetUsername(), "Алиса");
    EXPECT_EQ(account.GetAvatarUrl(), "/media/a.png");
    const auto games = account.GetLibraryGames();
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].title, "Рубеж");
    EXPECT_EQ(games[0].image_url, "/i.png");
    EXPECT_EQ(games[0].playtime, 5400u);
    EXPECT_EQ(games[0].last, "2024-03-05 10:20:30");
    EXPECT_EQ(games[1].contextdlc, 1);  // (read as 64 bits, kept in 32)
    EXPECT_EQ(games[2].title, "");
    EXPECT_EQ(games[2].playtime, 0u);
    EXPECT_EQ(games[2].contextdlc, 0);
    EXPECT_FALSE(account.OwnsGame(5));

    const auto request = backend.RequestsTo("GET", "/api/profile");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].Header("Authorization"), "Bearer T-123");
}

TEST_F(AccountServiceTest, ProfileHandsLastPlayedTimesToTheGameLibrary)
{
    setenv("TZ", "UTC", 1);
    tzset();
    ServeProfile(R"({"username":"u","library":[{"appid":1,"last":"2024-03-05T10:20:30Z"},{"appid":2,"last":""},
        {"appid":3,"last":"soon"},{"appid":4,"last":"1970-01-01 00:00:00"},{"appid":5,"last":"2024-03-05 10:20:31"}]})");
    AccountService account(client.get(), config.get());
    // (appid, time) of each hand-over; (0, 0) where the library was asked to write its statistics file
    std::vector<std::pair<int, std::uint64_t>> handed;
    account.SetGameLibrary({[&](int appid, std::uint64_t time) { handed.emplace_back(appid, time); },
                            [&] { handed.emplace_back(0, 0); }});
    LoadAndWait(account);

    const std::vector<std::pair<int, std::uint64_t>> expected = {{1, 1709634030}, {5, 1709634031}, {0, 0}};
    EXPECT_EQ(handed, expected);
    // The statistics file is the game library's: the account never writes it itself.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config->GetUserDataPath()) / "data.cst"));
    const std::string log = LogText();
    EXPECT_NE(log.find("Failed to parse lastPlayed for appid 2: ''"), std::string::npos);
    EXPECT_NE(log.find("Failed to parse lastPlayed for appid 3: 'soon'"), std::string::npos);
    EXPECT_NE(log.find("SetLastPlayed: appid=1, time=1709634030"), std::string::npos);
    EXPECT_EQ(log.find("appid 4"), std::string::npos);  // (a time of 0 is dropped without a word)
    unsetenv("TZ");
    tzset();
}

TEST_F(AccountServiceTest, EmptyLibraryStillHasTheStatisticsFileWritten)
{
    ServeProfile(R"({"username":"u","library":[]})");
    AccountService account(client.get(), config.get());
    int saves = 0;
    account.SetGameLibrary({[](int, std::uint64_t) {}, [&] { ++saves; }});
    LoadAndWait(account);
    EXPECT_EQ(saves, 1);
}

TEST(AccountLastPlayed, ConversionTable)
{
    struct Case
    {
        const char* zone;
        const char* text;
        bool ok;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"UTC", "2024-03-05 10:20:30", true, 1709634030},
        {"UTC", "2024-03-05T10:20:30", true, 1709634030},
        {"UTC", "2024-03-05T10:20:30Z", true, 1709634030},
        {"Europe/Moscow", "2024-03-05 10:20:30", true, 1709634030 - 3 * 3600},
        {"Europe/Moscow", "2024-03-05T10:20:30Z", true, 1709634030},  // (Z: UTC whatever the zone)
        {"Europe/Berlin", "2024-07-01 12:00:00", true, 1719828000},   // summer time: UTC+2
        {"Europe/Berlin", "2024-01-15 12:00:00", true, 1705316400},   // winter time: UTC+1
        {"UTC", "", false, 0},
        {"UTC", "2024-03-05", false, 0},
        {"UTC", "Z", false, 0},
        {"UTC", "yesterday", false, 0},
    };
    for (const Case& c : cases)
    {
        setenv("TZ", c.zone, 1);
        tzset();
        std::int64_t seconds = -7;
        EXPECT_EQ(AccountService::ParseLastPlayed(c.text, seconds), c.ok) << c.zone << " " << c.text;
        if (c.ok)
        {
            EXPECT_EQ(seconds, c.seconds) << c.zone << " " << c.text;
        }
    }
    unsetenv("TZ");
    tzset();
}

//-----------------------------------------------------------------------------------------------------------
// No answer: still signed in
//-----------------------------------------------------------------------------------------------------------

TEST_F(AccountServiceTest, ServerDownKeepsTheUserSignedIn)
{
    const std::string before = testing_support::ReadFile(UserFilePath());
    NetworkClient down("127.0.0.1", ClosedPort());
    AccountService account(&down, config.get());
    LoadAndWait(account);

    EXPECT_TRUE(account.HasProfileError());
    EXPECT_FALSE(account.IsProfileLoaded());
    EXPECT_TRUE(account.HasToken());
    EXPECT_EQ(testing_support::ReadFile(UserFilePath()), before);
    EXPECT_NE(LogText().find("Profile not loaded: the server did not answer; still signed in"), std::string::npos);
}

TEST_F(AccountServiceTest, LateReplyKeepsTheUserSignedInAndWaitsBeforeTheNextTry)
{
    // (held: the first reply comes only after the service has given up on it, however slow the machine)
    testing_support::FakeRoute late;
    late.path = "/api/profile";
    late.reply = testing_support::JsonReply(R"({"username":"u"})");
    late.held = true;
    backend.SetRoute(late);
    std::atomic<std::int64_t> nowMs{0};  // (the retry gap's clock, moved by the test)
    AccountTimings timings;
    timings.profileWait = 3s;  // (the retry's reply must come within it)
    timings.retryGap = 1500ms;
    timings.clock = [&nowMs] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); };
    AccountService account(client.get(), config.get(), {}, timings);
    LoadAndWait(account);
    EXPECT_TRUE(account.HasProfileError());
    EXPECT_TRUE(account.HasToken());
    EXPECT_EQ(UserFile()["token"], "T-123");
    // (the service may give up before its request has even reached the back end)
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));

    // Within the gap, to its last millisecond, a load is refused at once, on the caller's thread.
    for (const std::int64_t at : {0, 1499})
    {
        nowMs = at;
        std::thread::id ranOn;
        account.LoadProfile([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << at;
        EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), 1u) << at;
    }

    ServeProfile(R"({"username":"u"})");
    nowMs = 1500;
    LoadAndWait(account);
    EXPECT_TRUE(account.IsProfileLoaded());
    EXPECT_FALSE(account.HasProfileError());
    backend.ReleaseHeldReplies();  // (the first request, which the service waits for when it goes)
}

//-----------------------------------------------------------------------------------------------------------
// Refusals, callbacks and reload
//-----------------------------------------------------------------------------------------------------------

TEST_F(AccountServiceTest, ConcurrentLoadsSendOneRequest)
{
    ServeProfile(R"({"username":"u"})", 200, 200ms);
    AccountService account(client.get(), config.get());
    std::atomic<int> done{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] { account.LoadProfile([&] { ++done; }); });
    for (std::thread& caller : callers)
        caller.join();
    ASSERT_TRUE(WaitUntil([&] { return done.load() == 8; }));
    EXPECT_TRUE(account.IsProfileLoaded());
    EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), 1u);

    // Loaded: refused at once.
    bool refused = false;
    account.LoadProfile([&] { refused = true; });
    EXPECT_TRUE(refused);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), 1u);
}

TEST_F(AccountServiceTest, NoTokenNoRequest)
{
    config = MakeConfig("");
    AccountService account(client.get(), config.get());
    EXPECT_FALSE(account.HasToken());
    bool done = false;
    account.LoadProfile([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(account.IsProfileLoading());
    EXPECT_EQ(backend.RequestCount(), 0u);
}

TEST_F(AccountServiceTest, CallbacksAndFollowUpsRunWhereTheyBelong)
{
    ServeProfile(R"({"username":"u","avatar_url":"/media/u.png"})");
    AccountService account(client.get(), config.get());
    const std::thread::id ui = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> calls;  // name, ran on this thread
    auto record = [&](const char* name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            calls.emplace_back(name, std::this_thread::get_id() == ui);
        };
    };
    account.SetProfileLoadedCallback(record("loaded"));
    account.SetFollowUps({record("favorites"), record("avatar"), record("settings")});
    LoadAndWait(account);
    {
        std::lock_guard lock(mutex);
        // (favourites run on the caller's thread while the worker may already be done: order aside)
        std::sort(calls.begin(), calls.end());
        const std::vector<std::pair<std::string, bool>> expected = {{"favorites", true}, {"loaded", false}, {"settings", false}};
        EXPECT_EQ(calls, expected);
        calls.clear();
    }
    account.ProcessPendingAvatar();  // (the frame's pump runs the parked avatar request)
    account.ProcessPendingAvatar();
    const std::vector<std::pair<std::string, bool>> expected = {{"avatar", true}};
    EXPECT_EQ(calls, expected);
}

TEST_F(AccountServiceTest, RefreshDropsOwnershipUntilTheReloadEnds)
{
    ServeProfile(R"({"username":"u","library":[{"appid":1},{"appid":2}]})");
    AccountService account(client.get(), config.get());
    LoadAndWait(account);
    ASSERT_TRUE(account.OwnsGame(1));

    testing_support::FakeRoute reload;  // (held until the test has looked at the service meanwhile)
    reload.path = "/api/profile";
    reload.reply = testing_support::JsonReply(R"({"username":"u","library":[{"appid":1},{"appid":2},{"appid":3}]})");
    reload.held = true;
    backend.SetRoute(reload);
    account.RefreshProfile();
    EXPECT_FALSE(account.OwnsGame(1));
    EXPECT_EQ(Appids(account.GetLibraryGames()), (std::vector<int>{1, 2}));
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return account.IsProfileLoaded(); }));
    EXPECT_TRUE(account.OwnsGame(3));
    EXPECT_NE(LogText().find("RefreshProfile called"), std::string::npos);
}

// A load still waiting for its reply when Stop comes ends without its callback; Stop returns once the
// request itself has ended (the shut-down cancels the transfers for that).
TEST_F(AccountServiceTest, StopEndsAWaitingLoadWithoutCallbacks)
{
    ServeProfile(R"({"username":"u"})", 200, 60s);
    AccountTimings timings;
    timings.profileWait = 60s;  // (only the stop can end the wait)
    auto account = std::make_unique<AccountService>(client.get(), config.get(), AvatarTextureLink{}, timings);
    std::atomic<int> calls{0};
    account->LoadProfile([&] { ++calls; });
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));

    std::thread stopping([&] { account->Stop(); });
    // (the worker clears the flag as it gives up; the reply cannot have come, so nothing else clears it)
    const bool gaveUp = WaitUntil([&] { return !account->IsProfileLoading(); });
    client->CancelTransfers();
    stopping.join();
    ASSERT_TRUE(gaveUp);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(account->HasToken());
    EXPECT_EQ(UserFile()["token"], "T-123");

    account->LoadProfile([&] { ++calls; });  // (stopped: refused at once)
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(backend.RequestCount(), 1u);
}

// The shut-down's order: the transfers are cancelled, then the service stops. The cancelled load may end
// first (a load that got no answer: its callback runs once and the user stays signed in) or be stopped
// first (no callback); either way it is over when Stop returns.
TEST_F(AccountServiceTest, CancelThenStopEndsALoadBeforeStopReturns)
{
    ServeProfile(R"({"username":"u"})", 200, 60s);
    auto account = std::make_unique<AccountService>(client.get(), config.get());
    std::atomic<int> calls{0};
    account->LoadProfile([&] { ++calls; });
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    client->CancelTransfers();
    account->Stop();
    const int callsAtStop = calls.load();
    EXPECT_LE(callsAtStop, 1);
    EXPECT_FALSE(account->IsProfileLoading());
    EXPECT_TRUE(account->HasToken());
    EXPECT_EQ(UserFile()["token"], "T-123");
    account.reset();
    EXPECT_EQ(calls.load(), callsAtStop);
}

//-----------------------------------------------------------------------------------------------------------
// Avatar textures
//-----------------------------------------------------------------------------------------------------------

struct FakeTextures
{
    std::mutex mutex;
    std::vector<std::string> loaded;
    std::vector<std::uint32_t> deleted;
    std::uint32_t nextTexture = 41;

    AvatarTextureLink Link()
    {
        return {[this](const std::string& path) {
                    std::lock_guard lock(mutex);
                    loaded.push_back(path);
                    return nextTexture;
                },
                [this](std::uint32_t texture) {
                    std::lock_guard lock(mutex);
                    deleted.push_back(texture);
                }};
    }
};

TEST_F(AccountServiceTest, AvatarTexturesGoThroughTheUiThread)
{
    const auto defaultAvatar = temp / "kzlsystem" / "textures" / "avatar_184blank.tga";
    testing_support::WriteFile(defaultAvatar, "tga");
    FakeTextures textures;
    auto account = std::make_unique<AccountService>(client.get(), config.get(), textures.Link());
    EXPECT_EQ(textures.loaded, std::vector<std::string>{defaultAvatar.string()});
    EXPECT_EQ(account->GetAvatarTexture(), 41u);

    account->SetAvatarTexture(7);
    EXPECT_EQ(account->GetAvatarTexture(), 7u);
    account->SetAvatarTexture(8);
    EXPECT_EQ(textures.deleted, std::vector<std::uint32_t>{7});

    std::thread([&] { account->Logout(); }).join();
    EXPECT_EQ(account->GetAvatarTexture(), 41u);  // (the default avatar from now on)
    EXPECT_EQ(textures.deleted, std::vector<std::uint32_t>{7});  // (not on the worker)
    account->ProcessPendingAvatar();
    EXPECT_EQ(textures.deleted, (std::vector<std::uint32_t>{7, 8}));

    account.reset();
    EXPECT_EQ(textures.deleted, (std::vector<std::uint32_t>{7, 8, 41}));
    EXPECT_NE(LogText().find("Default avatar loaded from " + defaultAvatar.string()), std::string::npos);
}

TEST_F(AccountServiceTest, DefaultAvatarMissingOrUnreadable)
{
    FakeTextures textures;
    {
        AccountService account(client.get(), config.get(), textures.Link());
        EXPECT_EQ(account.GetAvatarTexture(), 0u);
        EXPECT_TRUE(textures.loaded.empty());
    }
    testing_support::WriteFile(temp / "kzlsystem" / "textures" / "avatar_184blank.tga", "not an image");
    textures.nextTexture = 0;
    {
        AccountService account(client.get(), config.get(), textures.Link());
        EXPECT_EQ(account.GetAvatarTexture(), 0u);
    }
    AccountService withoutTextures(client.get(), config.get());
    EXPECT_EQ(withoutTextures.GetAvatarTexture(), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Default avatar file not found: "), std::string::npos);
    EXPECT_NE(log.find("Failed to load default avatar from "), std::string::npos);
}

} // namespace
