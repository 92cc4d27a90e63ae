// The connection check against the fake back end: the start-up outcomes and their dialog state, what a
// successful check starts, the pings and their interval, and stopping at any point.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "online/account_service.h"
#include "online/connection_check.h"
#include "online/ruzod_service.h"
#include "online_fixtures.h"

namespace {

using namespace online_test;

// The start-up check's wait: it only bounds a failure, so it is long enough for any reply on a loaded
// machine; a test that wants it to run out holds the reply and makes the wait short.
constexpr auto kStartupWait = 30s;

class ConnectionCheckTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        timings.startupWait = kStartupWait;
        timings.interval = 30ms;
        timings.offlineInterval = 600s;
    }

    // Builds the account, the store and the check on `network` for a user whose token is `token`.
    void Build(NetworkClient* network, const std::string& token)
    {
        DropServices();
        config = MakeConfig(token);
        account = std::make_unique<AccountService>(network, config.get());
        store = std::make_unique<RuzodService>(network, account.get());
        check = std::make_unique<ConnectionCheck>(network, store.get(), account.get(), timings);
    }

    void TearDown() override
    {
        DropServices();
        OnlineTest::TearDown();
    }

    // Stops and destroys the services, newest first (their workers end before what they use goes).
    void DropServices()
    {
        check.reset();
        store.reset();
        account.reset();
        config.reset();
    }

    // Answers the start-up check's request; a held reply waits for backend.ReleaseHeldReplies.
    void ServeVersion(const std::string& body, int status = 200, bool held = false)
    {
        testing_support::FakeRoute route;
        route.path = "/api/launcher/version";
        route.reply = testing_support::JsonReply(body, status);
        route.held = held;
        backend.SetRoute(route);
    }

    // A wait the checker chose after a ping, with the pings answered and refused by then.
    struct Choice
    {
        std::chrono::milliseconds interval;
        int answered;
        int refused;
    };

    // Pings are answered until `pingsDown` is set, then get an empty answer; both are counted, and each
    // wait the checker chooses after a ping is noted with the counts at that moment (for the services
    // built from now on).
    void ServeCountedPings()
    {
        testing_support::FakeRoute ping;
        ping.path = "/api/ping";
        ping.handler = [this](const testing_support::RecordedRequest&) {
            if (pingsDown.load())
            {
                ++refused;
                return testing_support::JsonReply("");
            }
            ++answered;
            return testing_support::JsonReply(R"({"status":"ok"})");
        };
        backend.SetRoute(ping);
        timings.onIntervalChosen = [this](std::chrono::milliseconds interval) {
            std::lock_guard lock(choicesMutex);
            choices.push_back({interval, answered.load(), refused.load()});
        };
    }

    // The first wait chosen after a ping for which `counts` held, once there is one.
    std::optional<Choice> WaitForChoice(const std::function<bool(const Choice&)>& counts)
    {
        std::optional<Choice> found;
        WaitUntil([&] {
            std::lock_guard lock(choicesMutex);
            const auto choice = std::find_if(choices.begin(), choices.end(), counts);
            if (choice != choices.end())
                found = *choice;
            return found.has_value();
        });
        return found;
    }

    // Zero counts and no choices noted.
    void ForgetPings()
    {
        answered = 0;
        refused = 0;
        std::lock_guard lock(choicesMutex);
        choices.clear();
    }

    ConnectionTimings timings;
    std::atomic<bool> pingsDown{false};
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::mutex choicesMutex;
    std::vector<Choice> choices;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<RuzodService> store;
    std::unique_ptr<ConnectionCheck> check;
};

TEST_F(ConnectionCheckTest, StartupOutcomeTable)
{
    struct Case
    {
        const char* name;
        std::string versionReply;  // "-": the server is down
        bool late;                 // the reply is held until the check has stopped waiting for it
        const char* status;
        bool failed;
        int httpStatus = 200;
    };
    const Case cases[] = {
        {"answer", R"({"url":"/pkg/l.zip","version":"1.9.0"})", false, kConnectionStatusConnected, false},
        {"a page of the back end still counts as an answer", "<html>not found</html>", false,
         kConnectionStatusConnected, false, 404},
        {"a gateway's error page is no answer", "<html>502 Bad Gateway</html>", false, kConnectionStatusNetworkError,
         true, 502},
        {"an overloaded server's reply is no answer", R"({"error":"busy"})", false, kConnectionStatusNetworkError,
         true, 503},
        {"empty answer", "", false, kConnectionStatusNetworkError, true},
        {"server down", "-", false, kConnectionStatusNetworkError, true},
        {"answer after the wait", R"({"version":"1.9.0"})", true, kConnectionStatusNoReply, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend.ClearRequests();
        // (every reply is held: the check is seen connecting until the test lets it go)
        ServeVersion(c.versionReply, c.httpStatus, /*held=*/true);
        NetworkClient down("127.0.0.1", ClosedPort());
        timings.startupWait = c.late ? 50ms : kStartupWait;
        Build(c.versionReply == "-" ? &down : client.get(), "");

        check->StartServerConnection();
        // (a refused connection or a short wait may have ended the check already)
        if (c.versionReply != "-" && !c.late)
        {
            EXPECT_TRUE(check->IsConnecting());
            EXPECT_TRUE(check->IsDialogShown());
            EXPECT_EQ(check->GetStatus(), kConnectionStatusConnecting);
            backend.ReleaseHeldReplies();
        }
        ASSERT_TRUE(WaitUntil([&] { return !check->IsConnecting(); }));
        EXPECT_EQ(check->GetStatus(), c.status);
        EXPECT_EQ(check->IsConnectionFailed(), c.failed);
        EXPECT_FALSE(check->IsOffline());
        EXPECT_EQ(check->IsDialogShown(), c.failed);
        if (c.failed)
        {
            check->GoOffline();  // (the dialog's button)
            EXPECT_FALSE(check->IsDialogShown());
            EXPECT_TRUE(check->IsOffline());
        }
        backend.ReleaseHeldReplies();  // (the late answer, which the check drops)
        DropServices();
    }
}

TEST_F(ConnectionCheckTest, SuccessStartsTheStoreAndTheProfileOnlyWithAToken)
{
    ServeVersion(R"({"version":"1.9.0"})");
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply("[]"));
    backend.SetRoute("GET", "/api/profile", testing_support::JsonReply(R"({"username":"u"})"));
    for (const std::string token : {"", "T-1"})
    {
        SCOPED_TRACE(token);
        backend.ClearRequests();
        Build(client.get(), token);
        check->StartServerConnection();
        ASSERT_TRUE(WaitUntil([&] { return store->IsLoaded() && (token.empty() || account->IsProfileLoaded()); }));
        EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), token.empty() ? 0u : 1u);
        const auto version = backend.RequestsTo("GET", "/api/launcher/version");
        ASSERT_EQ(version.size(), 1u);
        EXPECT_FALSE(version[0].HasHeader("Authorization"));
        check->StopPeriodicConnectionCheck();
    }
}

TEST_F(ConnectionCheckTest, PingTable)
{
    Build(client.get(), "");
    struct Case
    {
        const char* name;
        bool route;
        std::string body;
        const char* status;
        bool online;
        int httpStatus = 200;
    };
    const Case cases[] = {
        {"answer", true, R"({"status":"ok"})", kPingStatusConnected, true},
        {"empty answer", true, "", kPingStatusNoConnection, false},
        {"404 page is an answer", false, "", kPingStatusConnected, true},
        {"a gateway's error page is no answer", true, "<html>504 Gateway Time-out</html>", kPingStatusNoConnection,
         false, 504},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.route)
            backend.SetRoute("GET", "/api/ping", testing_support::JsonReply(c.body, c.httpStatus));
        else
            backend.RemoveRoute("GET", "/api/ping");
        check->PingServer();
        EXPECT_EQ(check->GetStatus(), c.status);
        EXPECT_EQ(check->IsConnectionFailed(), !c.online);
        EXPECT_EQ(check->IsOffline(), !c.online);
        EXPECT_FALSE(backend.RequestsTo("GET", "/api/ping").back().HasHeader("Authorization"));
    }
    check->StopPeriodicConnectionCheck();
    const size_t pings = backend.RequestsTo("GET", "/api/ping").size();
    check->PingServer();  // (stopped: nothing)
    EXPECT_EQ(backend.RequestsTo("GET", "/api/ping").size(), pings);
}

TEST_F(ConnectionCheckTest, TheReturnHandlerRunsOnTheFirstAnswerAfterNone)
{
    Build(client.get(), "");
    std::atomic<int> returns{0};
    check->SetReturnHandler([&] { ++returns; });
    const struct
    {
        const char* name;
        int status;  // of the ping's answer; 503 is no answer
        int returns; // handler runs so far
    } steps[] = {
        {"first answer", 200, 1},
        {"still there", 200, 1},
        {"lost", 503, 1},
        {"still lost", 503, 1},
        {"back", 200, 2},
        {"still back", 200, 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        backend.SetRoute("GET", "/api/ping", testing_support::JsonReply(R"({"status":"ok"})", step.status));
        check->PingServer();
        EXPECT_EQ(returns.load(), step.returns);
    }
    check->StopPeriodicConnectionCheck();
}

// The client's first answer after silence, whatever the request, counts as a successful check: the
// offline state ends, the return handler runs and the catalogue that failed to load is fetched again, long
// before the next ping (ten minutes away here) and without the store's screen asking.
TEST_F(ConnectionCheckTest, TheClientsFirstAnswerAfterSilenceEndsTheOfflineState)
{
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply("<html>busy</html>", 503));
    ServeCountedPings();
    Build(client.get(), "");
    std::atomic<int> returns{0};
    check->SetReturnHandler([&] { ++returns; });
    client->SetReturnHandler([this] { check->NoteBackEndAnswered(); });  // (as the application wires them)
    check->StartPeriodicConnectionCheck();
    ASSERT_TRUE(WaitUntil([&] { return answered.load() >= 1; }));
    store->FetchGames();
    ASSERT_TRUE(WaitUntil([&] { return !backend.RequestsTo("GET", "/api/games").empty() && !store->IsLoading(); }));
    ASSERT_FALSE(store->IsLoaded());

    // The back end goes: the ping that finds nothing is followed by one ten minutes later.
    const int port = backend.Port();
    backend.Stop();
    ASSERT_TRUE(WaitForChoice([](const Choice& choice) { return choice.interval == 600s; }));
    ASSERT_TRUE(check->IsOffline());
    ASSERT_TRUE(check->IsConnectionFailed());
    EXPECT_EQ(returns.load(), 1);

    // It comes back, and a request that is no ping gets an answer (a page of the back end is one), on a
    // thread of its own as the application's requests run.
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply("[]"));
    const size_t pings = backend.RequestsTo("GET", "/api/ping").size();
    if (!backend.Start(port))
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    std::thread([this] { client->Get("/api/news", ""); }).join();
    EXPECT_FALSE(check->IsOffline());
    EXPECT_FALSE(check->IsConnectionFailed());
    EXPECT_FALSE(check->IsDialogShown());
    EXPECT_EQ(check->GetStatus(), kPingStatusConnected);
    EXPECT_EQ(returns.load(), 2);
    EXPECT_TRUE(WaitUntil([&] { return store->IsLoaded(); }));
    EXPECT_EQ(backend.RequestsTo("GET", "/api/ping").size(), pings);
    EXPECT_NE(LogText().find("[INFO]  Connection to the server restored\n"), std::string::npos);
    client->SetReturnHandler(nullptr);
    check->StopPeriodicConnectionCheck();
}

// A reply that was on its way when the back end went is no return: the back end stops while it holds the
// answer to a request, a ping finds it gone, and the answer that arrives after that leaves the launcher
// offline with nothing logged as restored. Only an answer to a request sent after that counts.
TEST_F(ConnectionCheckTest, AReplyOnItsWayWhenTheBackEndWentIsNoReturn)
{
    std::mutex holdMutex;
    std::condition_variable holdEnded;
    bool released = false;
    testing_support::FakeRoute news;
    news.path = "/api/news";
    news.handler = [&](const testing_support::RecordedRequest&) {
        // (a hold of our own: the back end's Stop ends its holds, and this one must outlast the ping)
        std::unique_lock lock(holdMutex);
        holdEnded.wait_for(lock, 60s, [&] { return released; });
        return testing_support::JsonReply("[]");
    };
    backend.SetRoute(news);
    backend.SetRoute("GET", "/api/ping", testing_support::JsonReply(R"({"status":"ok"})"));
    Build(client.get(), "");
    std::atomic<int> returns{0};
    check->SetReturnHandler([&] { ++returns; });
    client->SetReturnHandler([this] { check->NoteBackEndAnswered(); });  // (as the application wires them)
    check->PingServer();
    ASSERT_FALSE(check->IsOffline());
    ASSERT_EQ(returns.load(), 1);

    HttpReply late;
    std::thread request([&] { late = client->GetReply("/api/news", ""); });
    ASSERT_TRUE(WaitUntil([&] { return !backend.RequestsTo("GET", "/api/news").empty(); }));
    const int port = backend.Port();
    std::thread stop([this] { backend.Stop(); });  // (it ends once the held request is answered)
    const bool offline = WaitUntil([&] {
        check->PingServer();
        return check->IsOffline();
    });
    {
        std::lock_guard lock(holdMutex);
        released = true;
    }
    holdEnded.notify_all();
    request.join();
    stop.join();
    ASSERT_TRUE(offline);
    ASSERT_TRUE(late.Received()) << "the held request got its answer after the ping found the back end gone";
    ASSERT_EQ(late.httpStatus, 200);
    EXPECT_TRUE(check->IsOffline());
    EXPECT_TRUE(check->IsConnectionFailed());
    EXPECT_EQ(check->GetStatus(), kPingStatusNoConnection);
    EXPECT_EQ(returns.load(), 1);
    EXPECT_NE(LogText().find("[INFO]  Connection to the server lost\n"), std::string::npos);
    EXPECT_EQ(LogText().find("Connection to the server restored"), std::string::npos);

    // Back, and a request sent now gets an answer: that is the return.
    backend.SetRoute("GET", "/api/news", testing_support::JsonReply("[]"));
    if (!backend.Start(port))
        GTEST_SKIP() << "the back end's port was taken meanwhile";
    std::thread([this] { client->Get("/api/news", ""); }).join();
    EXPECT_FALSE(check->IsOffline());
    EXPECT_EQ(returns.load(), 2);
    EXPECT_NE(LogText().find("[INFO]  Connection to the server restored\n"), std::string::npos);
    client->SetReturnHandler(nullptr);
}

// A back end in partial failure: the pings get through while the catalogue answers 503. An answer to
// another request after that 503 is no return, so it neither runs the return handler nor fetches the
// catalogue again (each such fetch would answer 503 and arm the next); only the ping, at its own pace,
// tries the catalogue again.
TEST_F(ConnectionCheckTest, AnAnswerAfterOnePathsFailureIsNoReturnWhileThePingsGetThrough)
{
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply("<html>busy</html>", 503));
    ServeCountedPings();
    timings.interval = 600s;
    Build(client.get(), "");
    std::atomic<int> returns{0};
    check->SetReturnHandler([&] { ++returns; });
    client->SetReturnHandler([this] { check->NoteBackEndAnswered(); });  // (as the application wires them)
    check->PingServer();
    ASSERT_TRUE(WaitUntil([&] { return !backend.RequestsTo("GET", "/api/games").empty() && !store->IsLoading(); }));
    EXPECT_EQ(returns.load(), 1);

    // Pictures the back end does not have: each answer comes after the catalogue's 503.
    for (int picture = 0; picture < 10; ++picture)
    {
        std::thread([this, picture] { client->Get("/api/games/100" + std::to_string(picture) + "/icons/header", ""); }).join();
        ASSERT_TRUE(WaitUntil([&] { return !store->IsLoading(); }));
    }
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 1u);
    EXPECT_EQ(returns.load(), 1);
    EXPECT_FALSE(check->IsOffline());

    check->PingServer();
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", "/api/games").size() == 2u && !store->IsLoading(); }));
    EXPECT_EQ(returns.load(), 1);
    client->SetReturnHandler(nullptr);
    check->StopPeriodicConnectionCheck();
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 2u);
}

// A screen that waits for the back end (the store while it is unavailable) asks on every frame; one ping
// goes out per gap, and the one that finds the back end back brings the catalogue at once, with the next
// ping of the offline interval ten minutes away.
TEST_F(ConnectionCheckTest, AScreensChecksPingOnceAGapAndTheReturnBringsTheCatalogue)
{
    // (the start-up check's request is held until the test lets it go)
    std::atomic<bool> released{false};
    testing_support::FakeRoute version;
    version.path = "/api/launcher/version";
    version.handler = [&](const testing_support::RecordedRequest&) {
        WaitUntil([&] { return released.load(); });
        return testing_support::JsonReply(R"({"error":"busy"})", 503);
    };
    backend.SetRoute(version);
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply("[]"));
    ServeCountedPings();
    timings.recheckGap = 600s;
    Build(client.get(), "");
    check->StartServerConnection();
    check->CheckSoon();  // (the start-up check's outcome comes first)
    released = true;
    ASSERT_TRUE(WaitUntil([&] { return !check->IsConnecting(); }));
    ASSERT_TRUE(check->IsConnectionFailed());
    EXPECT_TRUE(backend.RequestsTo("GET", "/api/ping").empty());

    for (int frame = 0; frame < 50; ++frame)
        check->CheckSoon();
    ASSERT_TRUE(WaitUntil([&] { return store->IsLoaded(); }));
    EXPECT_FALSE(check->IsConnectionFailed());
    EXPECT_EQ(check->GetStatus(), kPingStatusConnected);
    for (int frame = 0; frame < 50; ++frame)
        check->CheckSoon();
    check->StopPeriodicConnectionCheck();  // (joins a ping that was started)
    EXPECT_EQ(backend.RequestsTo("GET", "/api/ping").size(), 1u);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 1u);
    check->CheckSoon();  // (stopped: nothing)
    EXPECT_EQ(backend.RequestsTo("GET", "/api/ping").size(), 1u);
}

// While the start-up check runs, its own outcome decides; once stopped, nothing changes any more.
TEST_F(ConnectionCheckTest, AnAnswerLeavesTheStartupCheckAndAStoppedCheckAlone)
{
    ServeVersion(R"({"error":"busy"})", 503, /*held=*/true);  // (held until another answer has come)
    timings.interval = 600s;
    Build(client.get(), "");
    check->StartServerConnection();
    check->NoteBackEndAnswered();
    EXPECT_TRUE(check->IsConnecting());
    EXPECT_EQ(check->GetStatus(), kConnectionStatusConnecting);
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !check->IsConnecting(); }));
    EXPECT_EQ(check->GetStatus(), kConnectionStatusNetworkError);
    check->GoOffline();

    check->StopPeriodicConnectionCheck();
    check->NoteBackEndAnswered();
    EXPECT_TRUE(check->IsConnectionFailed());
    EXPECT_TRUE(check->IsOffline());
    EXPECT_EQ(check->GetStatus(), kConnectionStatusNetworkError);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 0u);
}

TEST_F(ConnectionCheckTest, CheckerPingsAtItsIntervalAndSlowsDownOffline)
{
    ServeCountedPings();
    Build(client.get(), "");
    check->StartPeriodicConnectionCheck();
    const std::optional<Choice> third = WaitForChoice([](const Choice& choice) { return choice.answered >= 3; });
    ASSERT_TRUE(third);
    EXPECT_EQ(third->interval, 30ms);
    EXPECT_EQ(check->GetStatus(), kPingStatusConnected);

    // An empty answer goes offline; the next ping waits for the offline interval (here: ten minutes).
    pingsDown = true;
    const std::optional<Choice> offline = WaitForChoice([](const Choice& choice) { return choice.refused > 0; });
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->interval, 600s);
    EXPECT_TRUE(check->IsOffline());
    check->StopPeriodicConnectionCheck();  // (returns from the ten-minute wait at once)
    EXPECT_EQ(refused.load(), 1);
    EXPECT_TRUE(check->IsOffline());
}

TEST_F(ConnectionCheckTest, TheNextIntervalFollowsThePingThatJustEnded)
{
    ServeCountedPings();

    // Going offline: the ping that found the server gone is the last one for the offline interval.
    timings.interval = 30ms;
    timings.offlineInterval = 600s;
    Build(client.get(), "");
    check->StartPeriodicConnectionCheck();
    ASSERT_TRUE(WaitUntil([&] { return answered.load() >= 2; }));
    pingsDown = true;
    const std::optional<Choice> wentOffline = WaitForChoice([](const Choice& choice) { return choice.refused > 0; });
    ASSERT_TRUE(wentOffline);
    EXPECT_EQ(wentOffline->interval, 600s);
    check->StopPeriodicConnectionCheck();
    EXPECT_EQ(refused.load(), 1);

    // Coming back: the first ping that finds the server again is followed at the online interval.
    timings.interval = 300ms;
    timings.offlineInterval = 30ms;
    ForgetPings();
    Build(client.get(), "");
    check->StartPeriodicConnectionCheck();
    ASSERT_TRUE(WaitUntil([&] { return refused.load() >= 2; }));
    pingsDown = false;
    const std::optional<Choice> cameBack = WaitForChoice([](const Choice& choice) { return choice.answered > 0; });
    ASSERT_TRUE(cameBack);
    EXPECT_EQ(cameBack->interval, 300ms);
    EXPECT_FALSE(check->IsOffline());
    check->StopPeriodicConnectionCheck();
}

TEST_F(ConnectionCheckTest, StopDuringTheStartupWaitLeavesTheStateAlone)
{
    timings.interval = 600s;  // (no ping may change the status meanwhile)
    ServeVersion(R"({"version":"1.9.0"})", 200, /*held=*/true);
    Build(client.get(), "T-1");
    check->StartServerConnection();
    check->StartPeriodicConnectionCheck();
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    client->CancelTransfers();
    check->StopPeriodicConnectionCheck();
    EXPECT_TRUE(check->IsConnecting());
    EXPECT_EQ(check->GetStatus(), kConnectionStatusConnecting);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), 0u);
    check->StopPeriodicConnectionCheck();  // (a second stop does nothing)
    backend.Stop();
}

} // namespace
