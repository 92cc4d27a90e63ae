// A signed-in start of the online services wired the way the application object wires them: the
// requests it sends, the log it leaves, the server-down start, and quitting while requests hang.

#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "online/account_service.h"
#include "online/connection_check.h"
#include "online/ruzod_service.h"
#include "online_fixtures.h"
#include "support/demo_catalogue.h"

namespace {

using namespace online_test;
using testing_support::FakeRoute;
using testing_support::RecordedRequest;

// The online members of the application object, in its member order, with its start-up and shut-down
// steps.
struct OnlineServices
{
    // Members are initialised in declaration order, and each later one receives the addresses of
    // the earlier ones: the account gets the client and config, the store gets the client and
    // account, and the connection check gets all three. Reordering the declarations below would
    // hand a service the address of a member not yet constructed. The client uses the configured
    // host address, but its port comes from the test, so it can be aimed at the fake back end or
    // at a closed port.
    OnlineServices(ConfigManager& config, int port)
        : network(config.GetHostConfig().address, port)
        , account(&network, &config)
        , store(&network, &account)
        , connection(&network, &store, &account)
    {
    }

    // The profile-loaded callback is installed before any load starts, so the first completed load
    // is counted. A profile load is started only when the stored token is non-empty. After that,
    // the server connection and the periodic check start.
    void Init(ConfigManager& config)
    {
        account.SetProfileLoadedCallback([this] { ++profileLoadedCalls; });
        if (!config.GetToken().empty())
            account.LoadProfile([this] { ++profileDoneCalls; });
        connection.StartServerConnection();
        connection.StartPeriodicConnectionCheck();
    }

    // Transfers are cancelled first and the services are stopped after. The hang test calls this
    // while every reply is delayed by 60s, and it expects the enclosing scope to finish.
    void Shutdown()
    {
        network.CancelTransfers();
        connection.StopPeriodicConnectionCheck();
        store.Stop();
        account.Stop();
    }

    NetworkClient network;
    AccountService account;
    RuzodService store;
    ConnectionCheck connection;
    // These counters are polled from the test thread through WaitUntil while the callbacks update
    // them, so they are atomic.
    std::atomic<int> profileLoadedCalls{0};
    std::atomic<int> profileDoneCalls{0};
};

class OnlineStartTest : public OnlineTest
{
protected:
    // Config user "demo" holds token T-123. The custom /api/profile route is registered after the
    // demo routes.
    void SetUp() override
    {
        OnlineTest::SetUp();
        testing_support::AddDemoRoutes(backend, testing_support::BuildDemoCatalogue(temp / "demo"));
        config = MakeConfig("T-123", "demo");
        // A profile that also carries the token, so that the raw profile line has one to hide.
        FakeRoute profile;
        profile.path = "/api/profile";
        // Without exactly "Bearer T-123" the route answers 401. With it, the reply echoes the
        // token inside "session" and lists appid 1001, which OwnsGame(1001) checks below.
        profile.handler = [](const RecordedRequest& request) {
            if (request.Header("Authorization") != "Bearer T-123")
                return testing_support::JsonReply(R"({"error":"Unauthorized"})", 401);
            return testing_support::JsonReply(
                R"({"username":"demo","avatar_url":"","session":{"token":"T-123"},"library":[{"appid":1001,"playtime":60}]})");
        };
        backend.SetRoute(profile);
    }

    std::unique_ptr<ConfigManager> config;
};

// The inner scope destroys the services before the recorded requests and the log are read. That
// way no request can still be in flight while they are checked.
TEST_F(OnlineStartTest, SignedInStartSendsTheTokenOnlyWhereItBelongs)
{
    {
        OnlineServices online(*config, backend.Port());
        online.Init(*config);
        ASSERT_TRUE(WaitUntil([&] {
            return !online.connection.IsConnecting() && online.store.IsLoaded() && online.account.IsProfileLoaded() &&
                   online.profileDoneCalls.load() == 1;
        }));
        EXPECT_FALSE(online.connection.IsDialogShown());
        EXPECT_EQ(online.connection.GetStatus(), kConnectionStatusConnected);
        EXPECT_EQ(online.profileLoadedCalls.load(), 1);
        EXPECT_TRUE(online.account.OwnsGame(1001));
        // The demo catalogue is expected to yield four entries.
        EXPECT_EQ(online.store.GetGames().size(), 4u);
        online.Shutdown();
    }

    // Each endpoint is hit exactly once. Only the profile request carries the bearer token, and
    // every request carries the launcher's User-Agent.
    const auto version = backend.RequestsTo("GET", "/api/launcher/version");
    const auto profile = backend.RequestsTo("GET", "/api/profile");
    const auto games = backend.RequestsTo("GET", "/api/games");
    ASSERT_EQ(version.size(), 1u);
    ASSERT_EQ(profile.size(), 1u);  // (the connection check's load finds it running or done)
    ASSERT_EQ(games.size(), 1u);
    EXPECT_FALSE(version[0].HasHeader("Authorization"));
    EXPECT_EQ(profile[0].Header("Authorization"), "Bearer T-123");
    EXPECT_FALSE(games[0].HasHeader("Authorization"));
    for (const RecordedRequest& request : backend.Requests())
        EXPECT_EQ(request.Header("User-Agent"), "NorvoGameLauncher/1.0") << request.target;

    // The raw profile line must be logged with the session token replaced by "***". The token text
    // must not appear anywhere in the log, neither from the header nor from the body.
    const std::string log = LogText();
    EXPECT_NE(log.find("Profile response (raw): "), std::string::npos);
    EXPECT_NE(log.find(R"("session":{"token":"***"})"), std::string::npos);
    EXPECT_EQ(log.find("T-123"), std::string::npos);
}

// A closed port makes every request fail. The profile load still completes once, and the
// connection check ends in the network-error state with its dialog shown.
TEST_F(OnlineStartTest, ServerDownKeepsTheUserSignedInAndShowsTheDialog)
{
    {
        OnlineServices online(*config, ClosedPort());
        online.Init(*config);
        ASSERT_TRUE(WaitUntil([&] { return !online.connection.IsConnecting() && online.profileDoneCalls.load() == 1; }));
        EXPECT_TRUE(online.connection.IsDialogShown());
        EXPECT_TRUE(online.connection.IsConnectionFailed());
        EXPECT_EQ(online.connection.GetStatus(), kConnectionStatusNetworkError);
        EXPECT_TRUE(online.account.HasToken());
        EXPECT_TRUE(online.account.HasProfileError());
        EXPECT_FALSE(online.store.IsLoaded());
        online.Shutdown();
    }
    // After the failed start, user.json still holds the token and isLoggedIn true. A server outage
    // does not sign the user out.
    const nlohmann::json user = nlohmann::json::parse(testing_support::ReadFile(UserFilePath("demo")));
    EXPECT_EQ(user["token"], "T-123");
    EXPECT_EQ(user["isLoggedIn"], true);
    EXPECT_EQ(LogText().find("T-123"), std::string::npos);
}

// The profile and version requests, and then the catalogue fetch, all hang for 60s. Shutdown runs
// while they are pending, and the completion callback may have fired at most once.
TEST_F(OnlineStartTest, QuittingWhileEveryRequestHangsIsSafe)
{
    FakeRoute hang;
    hang.method = "";
    hang.path = "/api/";
    hang.match = testing_support::PathMatch::Prefix;
    hang.reply = testing_support::JsonReply(R"({"username":"demo"})");
    hang.delay = 60s;
    // Routes are cleared first so that neither the demo routes nor the profile handler answers.
    // Only the hanging route remains.
    backend.ClearRoutes();
    backend.SetRoute(hang);
    int done = 0;
    {
        OnlineServices online(*config, backend.Port());
        online.Init(*config);
        // This waits until the start-up requests have actually reached the server before the fetch
        // and the shutdown. That way the cancel meets requests that are in flight.
        ASSERT_TRUE(backend.WaitForRequests(2, 10s));  // (the profile and the version request)
        online.store.FetchGames();
        online.Shutdown();
        done = online.profileDoneCalls.load();
    }
    EXPECT_LE(done, 1);  // (a load cut by the cancel ends as "no answer"; one stopped first ends silently)
    const nlohmann::json user = nlohmann::json::parse(testing_support::ReadFile(UserFilePath("demo")));
    EXPECT_EQ(user["token"], "T-123");
    backend.Stop();
}

} // namespace
