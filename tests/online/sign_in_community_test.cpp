// The account's sign-in, registration and game community requests against the fake back end: what each
// request sends, what every kind of reply leaves behind (login message, "user.json", the lists), and that
// passwords and tokens never reach the log.

#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include "online/account_service.h"
#include "online_fixtures.h"

namespace {

using namespace online_test;
using nlohmann::json;
using testing_support::FakeRoute;
using testing_support::JsonReply;
using testing_support::RecordedRequest;
using testing_support::TextReply;

// The sign-in wait: long enough for any reply on a loaded machine (it only bounds a failure), except
// where the reply is to come too late; that one comes seconds after a wait of a few milliseconds.
constexpr auto kSignInWait = 30s;
// The late reply comes 2 s after the sign-in started, while this wait gives up after 10 ms. The
// reply therefore always lands after the sign-in has stopped waiting, even on a slow machine.
constexpr auto kShortSignInWait = 10ms;
constexpr auto kLate = 2s;

// Every test starts from a config with no token and a profile route that names a user. Accounts
// are built per test or per case through MakeAccount, so each can choose its own sign-in wait.
class SignInTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("");
        // A successful sign-in goes on to load the profile, so this route gives that follow-up
        // request a reply.
        ServeJson("/api/profile", R"({"username":"alice"})");
    }

    std::unique_ptr<AccountService> MakeAccount(std::chrono::milliseconds signInWait = kSignInWait)
    {
        AccountTimings timings;
        // Only the sign-in wait is set here; every other timing keeps its AccountTimings default.
        timings.signInWait = signInWait;
        // The account is built on whatever `config` holds at this moment. Tests that call
        // MakeConfig again must do so before calling this.
        return std::make_unique<AccountService>(client.get(), config.get(), AvatarTextureLink{}, timings);
    }

    // Answers POST `path`, after `delay`; a held reply also waits for backend.ReleaseHeldReplies.
    void Serve(const std::string& path, const std::string& body, int status, std::chrono::milliseconds delay = 0ms,
               bool held = false)
    {
        FakeRoute route;
        route.method = "POST";
        route.path = path;
        // Bodies that start with "{", and empty bodies, go out as JSON replies; anything else goes
        // out as text. So "[1,2]" and "<html>Bad gateway</html>" are both served as text.
        route.reply = body.starts_with("{") || body.empty() ? JsonReply(body, status) : TextReply(body, status);
        route.delay = delay;
        route.held = held;
        backend.SetRoute(route);
    }

    // Waits until no sign-in or registration runs.
    static void WaitForIdle(const AccountService& account)
    {
        // An ASSERT inside a helper only returns from the helper. The calling test goes on after a
        // failed wait and fails at its next check instead.
        ASSERT_TRUE(WaitUntil([&] { return !account.IsLoginInProgress(); }));
    }

    // The body is compared as exact text, so key order and spacing must match what the account
    // sends.
    static void ExpectCredentialsPost(const RecordedRequest& request, const std::string& body)
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_FALSE(request.HasHeader("Authorization"));
        EXPECT_EQ(request.body, body);
    }

    std::unique_ptr<ConfigManager> config;
};

//-----------------------------------------------------------------------------------------------------------
// Sign-in and registration
//-----------------------------------------------------------------------------------------------------------

TEST_F(SignInTest, SignInReplyTable)
{
    struct Case
    {
        const char* name;
        std::string reply;
        int status;
        // Late rows are served after kLate and use kShortSignInWait.
        bool late;  // the reply comes only once the sign-in has stopped waiting for it
        // The back end is stopped before the sign-in and started again on the same port once the
        // row's checks are done.
        bool serverDown;
        std::string message;
        bool signedIn;
    };
    // Only a text "token" signs in. A text "error" becomes the message, even with status 401. A
    // JSON object without either key, or a non-object such as "[1,2]", gives "Unknown error". If
    // the key is there but is not text, as in {"token":5} or {"error":null}, the result is "Parse
    // error".
    const Case cases[] = {
        {"token", R"({"token":"T-new","user":"x"})", 200, false, false, "", true},
        {"error", R"({"error":"Invalid username or password"})", 401, false, false, "Invalid username or password", false},
        {"neither", R"({"status":"ok"})", 200, false, false, "Unknown error", false},
        {"array", "[1,2]", 200, false, false, "Unknown error", false},
        {"not JSON", "<html>Bad gateway</html>", 502, false, false, "Parse error", false},
        {"token not a text", R"({"token":5})", 200, false, false, "Parse error", false},
        {"error not a text", R"({"error":null})", 400, false, false, "Parse error", false},
        {"empty reply", "", 200, false, false, "No response from server", false},
        {"no server", "", 200, false, true, "No response from server", false},
        {"too late", R"({"token":"T-late"})", 200, true, false, "Connection timeout", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh config without a token, so a token saved by an earlier row cannot
        // make a failing row look signed in.
        config = MakeConfig("");
        backend.ClearRequests();
        // (a held reply keeps the sign-in running until the test has seen it run)
        Serve("/api/auth/login", c.reply, c.status, c.late ? kLate : 0ms, /*held=*/!c.late);
        // The port is saved before Stop so that Start below reuses it; the client keeps talking to
        // that port.
        const int port = backend.Port();
        if (c.serverDown)
            backend.Stop();
        auto account = MakeAccount(c.late ? kShortSignInWait : kSignInWait);
        account->Login("alice", "pw-1");
        // (a refused connection may have ended the sign-in already)
        if (!c.serverDown && !c.late)
        {
            EXPECT_TRUE(account->IsLoginInProgress());
            backend.ReleaseHeldReplies();
        }
        WaitForIdle(*account);

        EXPECT_EQ(account->GetLoginMessage(), c.message);
        EXPECT_EQ(account->IsLoginSucceeded(), c.signedIn);
        // A token exists exactly when the sign-in succeeded, never after a failed reply.
        EXPECT_EQ(account->HasToken(), c.signedIn);
        if (c.signedIn)
        {
            EXPECT_EQ(account->GetToken(), "T-new");
            // The user name comes from the Login call, not from the reply. The "token" row's reply
            // carries "user":"x", yet the expected name is the one that was signed in with.
            EXPECT_EQ(account->GetUsername(), "alice");
            const json user = json::parse(testing_support::ReadFile(UserFilePath()));
            EXPECT_EQ(user["token"], "T-new");
            EXPECT_EQ(user["username"], "alice");
            EXPECT_EQ(user["isLoggedIn"], true);
            // The profile of the new user follows with the new token.
            ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", "/api/profile").size() == 1; }));
            EXPECT_EQ(backend.RequestsTo("GET", "/api/profile")[0].Header("Authorization"), "Bearer T-new");
        }
        else
            EXPECT_EQ(config->GetToken(), "");
        if (c.serverDown)
        {
            ASSERT_TRUE(backend.Start(port));
            // No request reached the back end, so the request checks below are skipped for this
            // row.
            continue;
        }
        const auto requests = backend.RequestsTo("POST", "/api/auth/login");
        ASSERT_EQ(requests.size(), 1u);
        ExpectCredentialsPost(requests[0], R"({"password":"pw-1","username":"alice"})");
    }
}

TEST_F(SignInTest, RegistrationReplyTable)
{
    // Each row registers, and only a row whose reply is exactly {"message":"User registered"} goes
    // on to a sign-in with the same credentials.
    struct Case
    {
        const char* name;
        std::string user;
        std::string reply;
        bool late;  // the reply comes only once the registration has stopped waiting for it
        std::string message;
        // This is false only for the empty user name, which is refused before anything is sent.
        bool requestSent;
        bool signInFollows;
    };
    const Case cases[] = {
        {"registered", "Алиса", R"({"message":"User registered"})", false, "", true, true},
        {"another message", "Алиса", R"({"message":"Welcome"})", false, "Unknown error", true, false},
        {"error", "Алиса", R"({"error":"Username taken"})", false, "Username taken", true, false},
        {"not JSON", "Алиса", "Internal Server Error", false, "Parse error", true, false},
        {"error not a text", "Алиса", R"({"error":["x"]})", false, "Parse error", true, false},
        {"empty reply", "Алиса", "", false, "No response", true, false},
        {"too late", "Алиса", R"({"message":"User registered"})", true, "Registration timeout", true, false},
        {"empty user name", "", R"({"message":"User registered"})", false, "Username and password cannot be empty",
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend.ClearRequests();
        // The status is always 200, so each outcome here comes from the reply body alone.
        Serve("/api/auth/register", c.reply, 200, c.late ? kLate : 0ms);
        // Any sign-in that follows is refused with its own message. A following sign-in therefore
        // shows "Wrong password", which is distinct from every registration message.
        Serve("/api/auth/login", R"({"error":"Wrong password"})", 401);
        // The short wait also bounds the registration, which is how the "too late" row ends with
        // "Registration timeout".
        auto account = MakeAccount(c.late ? kShortSignInWait : kSignInWait);
        account->Register(c.user, "pw-2");
        if (c.signInFollows)
        {
            // The test first waits for the follow-up sign-in's request, so the idle wait below
            // covers the sign-in and does not stop in the gap after the registration.
            ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("POST", "/api/auth/login").size() == 1; }));
        }
        WaitForIdle(*account);

        // When a sign-in follows, its message replaces the registration's, so these rows expect
        // "Wrong password".
        EXPECT_EQ(account->GetLoginMessage(), c.signInFollows ? "Wrong password" : c.message);
        const auto registrations = backend.RequestsTo("POST", "/api/auth/register");
        ASSERT_EQ(registrations.size(), c.requestSent ? 1u : 0u);
        if (c.requestSent)
            ExpectCredentialsPost(registrations[0], R"({"password":"pw-2","username":"Алиса"})");
        const auto signIns = backend.RequestsTo("POST", "/api/auth/login");
        ASSERT_EQ(signIns.size(), c.signInFollows ? 1u : 0u);
        if (c.signInFollows)
            ExpectCredentialsPost(signIns[0], R"({"password":"pw-2","username":"Алиса"})");
    }
}

TEST_F(SignInTest, SigningInAgainLoadsTheNewUsersProfile)
{
    // The account starts already signed in with an old token, so the first profile load uses that
    // token.
    config = MakeConfig("T-old");
    auto account = MakeAccount();
    std::promise<void> loaded;
    account->LoadProfile([&loaded] { loaded.set_value(); });
    ASSERT_EQ(loaded.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(account->IsProfileLoaded());

    Serve("/api/auth/login", R"({"token":"T-new"})", 200);
    account->Login("bob", "pw");
    // There are two profile requests: the first from LoadProfile, the second sent after the new
    // sign-in.
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("GET", "/api/profile").size() == 2; }));
    // The second profile request must carry the token from the new sign-in reply, not the old one.
    EXPECT_EQ(backend.RequestsTo("GET", "/api/profile")[1].Header("Authorization"), "Bearer T-new");
}

TEST_F(SignInTest, SignInWhileOneRunsChangesNothing)
{
    // Holding the registration reply keeps it running while the Login call below is made.
    Serve("/api/auth/register", R"({"error":"Username taken"})", 200, 0ms, /*held=*/true);
    auto account = MakeAccount();
    account->Register("bob", "pw");
    account->SetLoginMessage("kept");
    // This sign-in starts while the registration still runs. It neither changes the message nor
    // sends a request.
    account->Login("carol", "pw");
    EXPECT_EQ(account->GetLoginMessage(), "kept");
    backend.ReleaseHeldReplies();
    WaitForIdle(*account);
    // Once released, the registration's own error replaces the "kept" message.
    EXPECT_EQ(account->GetLoginMessage(), "Username taken");
    EXPECT_TRUE(backend.RequestsTo("POST", "/api/auth/login").empty());

    // The reset brings the message, the in-progress flag and the success flag back to their
    // starting values.
    account->ResetLoginState();
    EXPECT_EQ(account->GetLoginMessage(), "");
    EXPECT_FALSE(account->IsLoginInProgress());
    EXPECT_FALSE(account->IsLoginSucceeded());
}

TEST_F(SignInTest, PasswordsAndTokensNeverReachTheLog)
{
    Serve("/api/auth/login", R"({"token":"T-secret-9"})", 200);
    // The registration fails, so no sign-in follows it; only the later Login sends the winning
    // password.
    Serve("/api/auth/register", R"({"error":"Username taken"})", 200);
    auto account = MakeAccount();
    account->Register("bob", "Other-pw-7");
    WaitForIdle(*account);
    account->Login("alice", "S3cret-pw");
    WaitForIdle(*account);
    ASSERT_TRUE(account->IsLoginSucceeded());
    // The test waits for the profile request because it carries the token in its header, and a
    // logged copy of it could leak the token.
    ASSERT_TRUE(WaitUntil([&] { return !backend.RequestsTo("GET", "/api/profile").empty(); }));
    // Destroying the account before reading the log means the check also covers anything written
    // while the account shuts down.
    account.reset();

    const std::string log = LogText();
    // These paths show that the requests were logged at all, so finding no secret is not just the
    // result of an empty log.
    EXPECT_NE(log.find("/api/auth/login"), std::string::npos);  // (the request was logged, masked)
    EXPECT_NE(log.find("/api/auth/register"), std::string::npos);
    for (const char* secret : {"S3cret-pw", "Other-pw-7", "T-secret-9"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

//-----------------------------------------------------------------------------------------------------------
// Reviews and discussions
//-----------------------------------------------------------------------------------------------------------

class CommunityTest : public SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // (one reply first: the back end's own threads are all there before any thread count is taken)
        ASSERT_FALSE(client->GetAsync("/api/profile", "").get().empty());
    }

    static constexpr const char* kReviewA =
        R"({"id":11,"user_id":2,"username":"aleksei","rating":5,"text":"Отлично","created_at":"2024-11-01","likes":3,"dislikes":1})";
    static constexpr const char* kReviewB =
        R"({"id":12,"user_id":3,"username":"marta","rating":2,"text":"Meh","created_at":"2024-11-02","likes":0,"dislikes":4})";
    static constexpr const char* kDiscussion =
        R"({"id":7,"appid":1001,"user_id":3,"username":"marta","title":"Советы","content":"C","pinned":true,"created_at":"2024-10-20","comment_count":2})";

    // The ids come back in the order of the account's review list.
    static std::vector<int> ReviewIds(const AccountService& account)
    {
        std::vector<int> ids;
        for (const GameReview& review : account.GetReviews())
            ids.push_back(review.id);
        return ids;
    }
};

TEST_F(CommunityTest, ReviewListReplyTable)
{
    struct Case
    {
        const char* name;
        std::string reply;
        int status;
        bool serverDown;
        // Every row first loads a list that holds only review 12.
        std::vector<int> ids;  // the list afterwards (it held review 12 before)
    };
    const std::string a = kReviewA;
    const std::string b = kReviewB;
    // Only replies that parse as JSON replace the list. A JSON object's member values are read as
    // reviews, giving {11}. Reading stops at the first entry with a wrong type or a missing key,
    // keeping the reviews before it, so b is lost. An error object holds no review and clears the
    // list. Non-JSON, empty or absent replies leave {12} as it was.
    const Case cases[] = {
        {"two reviews", "[" + a + "," + b + "]", 200, false, {11, 12}},
        {"an object's values", R"({"x":)" + a + "}", 200, false, {11}},
        {"empty array", "[]", 200, false, {}},
        {"rating of the wrong type ends the list", "[" + a + R"(,{"id":13,"user_id":1,"username":"u","rating":"5",
            "text":"t","created_at":"c","likes":0,"dislikes":0},)" + b + "]", 200, false, {11}},
        {"a missing key ends the list", "[" + a + R"(,{"id":14},)" + b + "]", 200, false, {11}},
        {"error reply (JSON that holds no review)", R"({"error":"Game not found"})", 404, false, {}},
        {"not JSON", "<html>oops</html>", 500, false, {12}},
        {"empty reply", "", 200, false, {12}},
        {"no server", "", 200, true, {12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto account = MakeAccount();
        ServeJson("/api/games/1001/reviews", "[" + b + "]");
        // The baseline is taken before the first load, so the wait below ends only after that
        // load's worker has gone.
        const auto idle = ThreadCount();
        account->LoadReviews(1001);
        ASSERT_TRUE(WaitUntil([&] { return ReviewIds(*account) == std::vector<int>{12}; }));
        ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= idle; }));

        backend.ClearRequests();
        // This route replaces the one set above for the same path, so the second load gets the
        // row's reply.
        ServeJson("/api/games/1001/reviews", c.reply, c.status);
        const int port = backend.Port();
        if (c.serverDown)
            backend.Stop();
        const auto threadsBefore = ThreadCount();
        account->LoadReviews(1001);
        if (!c.serverDown)
        {
            // Without this wait, the thread count could be checked before the load's worker starts
            // and pass at once. A stopped server records no request, so there is nothing to wait
            // for in that case.
            ASSERT_TRUE(backend.WaitForRequests(1, 10s));
        }
        // Once the load's request and worker have ended, its reply has been read (or left the list alone).
        ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= threadsBefore; }));
        EXPECT_EQ(ReviewIds(*account), c.ids);
        if (c.serverDown)
        {
            ASSERT_TRUE(backend.Start(port));
            continue;
        }
        const auto requests = backend.RequestsTo("GET", "/api/games/1001/reviews");
        ASSERT_EQ(requests.size(), 1u);
        // Review lists are fetched without an Authorization header.
        EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    }
}

TEST_F(CommunityTest, RecordsKeepEveryField)
{
    ServeJson("/api/games/1001/reviews", std::string("[") + kReviewA + "]");
    ServeJson("/api/games/1001/discussions", std::string("[") + kDiscussion + "]");
    auto account = MakeAccount();
    account->LoadReviews(1001);
    account->LoadDiscussions(1001);
    // Both loads run at once, and the test waits until each list has arrived.
    ASSERT_TRUE(WaitUntil([&] { return !account->GetReviews().empty() && !account->GetDiscussions().empty(); }));

    const GameReview review = account->GetReviews()[0];
    EXPECT_EQ(review.id, 11);
    EXPECT_EQ(review.user_id, 2);
    EXPECT_EQ(review.username, "aleksei");
    EXPECT_EQ(review.rating, 5);
    EXPECT_EQ(review.text, "Отлично");
    EXPECT_EQ(review.created_at, "2024-11-01");
    EXPECT_EQ(review.likes, 3);
    EXPECT_EQ(review.dislikes, 1);
    const Discussion discussion = account->GetDiscussions()[0];
    EXPECT_EQ(discussion.id, 7);
    EXPECT_EQ(discussion.appid, 1001);
    EXPECT_EQ(discussion.user_id, 3);
    EXPECT_EQ(discussion.username, "marta");
    EXPECT_EQ(discussion.title, "Советы");
    EXPECT_EQ(discussion.content, "C");
    EXPECT_TRUE(discussion.pinned);
    EXPECT_EQ(discussion.created_at, "2024-10-20");
    EXPECT_EQ(discussion.comment_count, 2);
    EXPECT_FALSE(backend.RequestsTo("GET", "/api/games/1001/discussions")[0].HasHeader("Authorization"));
}

TEST_F(CommunityTest, PostsSendTheirBodiesAndReloadAsTheyShould)
{
    // The token is set before the account is built, so every post below is sent signed in.
    config = MakeConfig("T-123");
    auto account = MakeAccount();
    struct Case
    {
        const char* name;
        std::function<void()> post;
        std::string path;
        std::string body;
        std::string reply;
        const char* reloadPath;  // the list load that follows, or nullptr
    };
    // Reviews reload the list whether the post was accepted or got an empty reply. Discussions
    // reload only after a non-empty reply. Comments and votes never reload. The quotes inside the
    // review text must reach the body escaped.
    const Case cases[] = {
        {"review, accepted", [&] { account->PostReview(1001, 4, "Хорошо \"очень\""); }, "/api/games/1001/reviews",
         R"({"rating":4,"text":"Хорошо \"очень\""})", R"({"status":"ok"})", "/api/games/1001/reviews"},
        {"review, refused: reloaded all the same", [&] { account->PostReview(1001, 1, "x"); }, "/api/games/1001/reviews",
         R"({"rating":1,"text":"x"})", "", "/api/games/1001/reviews"},
        {"discussion, accepted", [&] { account->CreateDiscussion(1001, "Тема", "Текст"); }, "/api/games/1001/discussions",
         R"({"content":"Текст","title":"Тема"})", R"({"id":9})", "/api/games/1001/discussions"},
        {"discussion, empty reply: no reload", [&] { account->CreateDiscussion(1001, "T", "C"); },
         "/api/games/1001/discussions", R"({"content":"C","title":"T"})", "", nullptr},
        {"comment", [&] { account->AddComment(7, "Согласен"); }, "/api/discussions/7/comments",
         R"({"content":"Согласен"})", R"({"status":"ok"})", nullptr},
        {"vote", [&] { account->Vote("review", 11, -1); }, "/api/vote", R"({"target_id":11,"target_type":"review","value":-1})",
         R"({"status":"ok"})", nullptr},
    };
    // The baseline is taken once, and every row waits for the thread count to fall back to it.
    const auto idle = ThreadCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend.ClearRequests();
        Serve(c.path, c.reply, 200);
        c.post();
        // The test waits for two requests when a reload is expected: the post and the GET.
        ASSERT_TRUE(backend.WaitForRequests(c.reloadPath ? 2 : 1, 10s));
        // (once the post's threads have ended, no reload is still to come)
        ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= idle; }));
        if (c.reloadPath)
        {
            EXPECT_EQ(backend.RequestsTo("GET", c.reloadPath).size(), 1u);
        }
        const auto posts = backend.RequestsTo("POST", c.path);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].Header("Authorization"), "Bearer T-123");
        EXPECT_EQ(posts[0].Header("Content-Type"), "application/json");
        EXPECT_EQ(posts[0].body, c.body);
        // The total shows that nothing beyond the post and its reload was sent.
        EXPECT_EQ(backend.RequestCount(), c.reloadPath ? 2u : 1u);
    }
}

TEST_F(CommunityTest, SignedOutPostsSendNothing)
{
    // With no token, none of the four calls below may reach the back end.
    auto account = MakeAccount();  // (no token)
    backend.ClearRequests();
    const auto idle = ThreadCount();
    account->PostReview(1001, 5, "x");
    account->CreateDiscussion(1001, "t", "c");
    account->AddComment(7, "c");
    account->Vote("review", 1, 1);
    // Waiting for the threads to end first means a late request could not slip in after the count
    // is read.
    ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= idle; }));
    EXPECT_EQ(backend.RequestCount(), 0u);
}

} // namespace
