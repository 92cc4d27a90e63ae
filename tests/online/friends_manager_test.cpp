// The friends and chat model against the fake back end: what each operation sends, how every kind of
// list reply is read, the reloads after an action, the texts the requests take, and the jobs at shut-down.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "social_fixture.h"

namespace {

using namespace online_test;
using nlohmann::json;

// "GET /api/friends" for each request of the log, in order.
std::vector<std::string> RequestLines(const std::vector<testing_support::RecordedRequest>& requests)
{
    std::vector<std::string> lines;
    for (const auto& request : requests)
        lines.push_back(request.method + " " + request.target);
    return lines;
}

// Holds back the first reply of a route until Release (or 10 s at most), so that it comes after later ones.
class FirstReplyGate
{
public:
    ~FirstReplyGate() { Release(); }

    // A route handler: the first request waits at the gate and gets `late`; later ones get `fresh`.
    testing_support::FakeHandler Handler(std::string late, testing_support::FakeHandler fresh)
    {
        return [state = m_state, late = std::move(late), fresh = std::move(fresh)](const auto& request) {
            std::unique_lock lock(state->mutex);
            if (state->arrived)
                return fresh(request);
            state->arrived = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, 10s, [&] { return state->released; });
            return testing_support::JsonReply(late);
        };
    }

    // Waits until the first request has reached the gate.
    bool WaitForFirst()
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, 10s, [&] { return m_state->arrived; });
    }

    void Release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

//-----------------------------------------------------------------------------------------------------------
// Requests
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialTest, EveryOperationSendsItsRequests)
{
    ServeJson("/api/users/3/profile", R"({"id":3,"username":"marta"})");
    ServeJson("/api/users/3/comments", "[]");
    ServeJson("/api/users/search", "[]");
    struct Case
    {
        const char* name;
        std::function<void(FriendsManager&)> run;
        std::vector<std::string> lines;  // the requests, sorted
        std::map<std::string, std::string> bodies;  // POST target -> exact body
    };
    const Case cases[] = {
        {"friends", [](auto& f) { f.LoadFriends(); }, {"GET /api/friends"}, {}},
        {"requests", [](auto& f) { f.LoadFriendRequests(); }, {"GET /api/friends/requests"}, {}},
        {"search, query encoded", [](auto& f) { f.SearchUsers("a b&c=ё"); },
         {"GET /api/users/search?q=a%20b%26c%3D%D1%91"}, {}},
        {"chat", [](auto& f) { f.OpenChat(2, "aleksei"); }, {"GET /api/messages/conversation/2"}, {}},
        {"message", [](auto& f) { f.OpenChat(2, "aleksei"); f.SendChatMessage("Привет \"всем\""); },
         {"GET /api/messages/conversation/2", "GET /api/messages/conversation/2", "POST /api/messages/send"},
         {{"/api/messages/send", R"({"content":"Привет \"всем\"","to_user_id":2})"}}},
        {"profile", [](auto& f) { f.OpenProfile(3); }, {"GET /api/users/3/comments", "GET /api/users/3/profile"}, {}},
        {"comment", [](auto& f) { f.OpenProfile(3); f.PostProfileComment("Hi"); },
         {"GET /api/users/3/comments", "GET /api/users/3/comments", "GET /api/users/3/profile", "GET /api/users/3/profile",
          "POST /api/users/3/comments"},
         {{"/api/users/3/comments", R"({"content":"Hi"})"}}},
        {"accept", [](auto& f) { f.AcceptFriend(4); }, {"GET /api/friends", "GET /api/friends/requests", "POST /api/friends/accept"},
         {{"/api/friends/accept", R"({"friend_id":4})"}}},
        {"reject", [](auto& f) { f.RejectFriend(4); }, {"GET /api/friends/requests", "POST /api/friends/reject"},
         {{"/api/friends/reject", R"({"friend_id":4})"}}},
        {"remove", [](auto& f) { f.RemoveFriend(2); }, {"GET /api/friends", "POST /api/friends/remove"},
         {{"/api/friends/remove", R"({"friend_id":2})"}}},
        {"send request", [](auto& f) { f.SendFriendRequest(5); },
         {"GET /api/friends", "GET /api/friends/requests", "POST /api/friends/request"},
         {{"/api/friends/request", R"({"friend_id":5})"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FriendsManager manager(client.get(), config.get());
        backend.ClearRequests();
        c.run(manager);
        ASSERT_TRUE(backend.WaitForRequests(c.lines.size(), 5s));
        manager.Shutdown();  // (joins every job: nothing more is sent)
        const auto requests = backend.Requests();
        std::vector<std::string> lines = RequestLines(requests);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, c.lines);
        for (const auto& request : requests)
        {
            EXPECT_EQ(request.Header("Authorization"), "Bearer T-123") << request.target;
            if (request.method == "POST")
            {
                EXPECT_EQ(request.body, c.bodies.at(request.target));
            }
        }
    }
}

TEST_F(SocialTest, ActionsReloadWhatTheyChangedForReal)
{
    {
        std::lock_guard lock(stateMutex);
        state.friends = {Friend(2, "aleksei"), Friend(3, "marta")};
        state.requests = {Friend(4, "игорь"), Friend(6, "oleg")};
        state.names = {{4, "игорь"}, {6, "oleg"}};
    }
    friends->LoadFriendRequests();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    friends->LoadFriends();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    ASSERT_EQ(UserIds(friends->GetFriendRequests()), (std::vector<int>{4, 6}));

    // Accepting reloads the friends, then the requests, under the one loading flag.
    backend.ClearRequests();
    friends->AcceptFriend(4);
    ASSERT_TRUE(WaitUntil([&] { return UserIds(friends->GetFriendRequests()) == std::vector<int>{6}; }));
    EXPECT_EQ(UserIds(friends->GetFriends()), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(friends->GetFriends()[2].username, "игорь");
    EXPECT_EQ(RequestLines(backend.Requests()),
              (std::vector<std::string>{"POST /api/friends/accept", "GET /api/friends", "GET /api/friends/requests"}));

    // A reload after an action that meets a running load waits for it instead of being refused.
    ServeSocialState(300ms);
    friends->LoadFriends();
    friends->RemoveFriend(3);
    friends->RejectFriend(6);
    ASSERT_TRUE(WaitUntil([&] {
        return UserIds(friends->GetFriends()) == std::vector<int>{2, 4} && friends->GetFriendRequests().empty() &&
               !friends->IsFriendsLoading();
    }));
}

//-----------------------------------------------------------------------------------------------------------
// List replies
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialTest, FriendListReplyTable)
{
    struct Case
    {
        const char* name;
        std::string reply;
        int status;
        bool serverDown;
        std::vector<int> ids;  // the list afterwards; it held friend 9 before
        std::string error;     // the error text, or a part of the JSON library's message
    };
    const Case cases[] = {
        {"array", R"([{"user_id":2,"username":"a"},{"user_id":3,"username":"b","avatar_url":"/x.png","status":"pending"}])",
         200, false, {2, 3}, ""},
        {"object's member values", R"({"one":{"user_id":5,"username":"c"}})", 200, false, {5}, ""},
        {"null", "null", 200, false, {}, ""},
        {"element not an object", "[7]", 200, false, {9}, "json.exception.type_error"},
        {"error reply", R"({"error":"Unauthorized"})", 401, false, {9}, "json.exception.type_error"},
        {"missing required key", R"([{"user_id":2}])", 200, false, {9}, "json.exception.out_of_range"},
        {"id of the wrong type", R"([{"user_id":"2","username":"a"}])", 200, false, {9}, "json.exception.type_error"},
        {"avatar null", R"([{"user_id":2,"username":"a","avatar_url":null}])", 200, false, {9}, "json.exception.type_error"},
        {"not JSON", "<html>502</html>", 502, false, {9}, "json.exception.parse_error"},
        {"empty reply", "", 200, false, {9}, "No response from server"},
        {"no server", "", 200, true, {9}, "No response from server"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FriendsManager manager(client.get(), config.get());
        ServeJson("/api/friends", R"([{"user_id":9,"username":"old"}])");
        manager.LoadFriends();
        ASSERT_TRUE(WaitUntil([&] { return !manager.IsFriendsLoading(); }));
        ServeJson("/api/friends", c.reply, c.status);
        const int port = backend.Port();
        if (c.serverDown)
            backend.Stop();
        manager.LoadFriends();
        ASSERT_TRUE(WaitUntil([&] { return !manager.IsFriendsLoading(); }));
        EXPECT_EQ(UserIds(manager.GetFriends()), c.ids);
        if (c.error.empty())
        {
            EXPECT_EQ(manager.GetFriendsError(), "");
        }
        else
        {
            EXPECT_NE(manager.GetFriendsError().find(c.error), std::string::npos) << manager.GetFriendsError();
        }
        if (c.serverDown)
        {
            ASSERT_TRUE(backend.Start(port));
        }
    }
}

TEST_F(SocialTest, RecordsAndTheirDefaults)
{
    ServeJson("/api/friends", R"([{"user_id":2,"username":"a"},{"user_id":3,"username":"b","status":"pending"}])");
    ServeJson("/api/friends/requests", R"([{"user_id":4,"username":"c","avatar_url":"/c.png","status":"pending"}])");
    ServeJson("/api/users/search", R"([{"id":5,"username":"d","avatar_url":"/d.png","bio":"not read"}])");
    friends->LoadFriends();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    friends->LoadFriendRequests();
    friends->SearchUsers("d");
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading() && !friends->IsSearching(); }));

    const auto list = friends->GetFriends();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].status, "accepted");  // (no "status": accepted)
    EXPECT_EQ(list[1].status, "pending");
    const auto requests = friends->GetFriendRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].avatar_url, "/c.png");
    EXPECT_EQ(requests[0].status, "");  // (not read for requests)
    const auto results = friends->GetSearchResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].id, 5);
    EXPECT_EQ(results[0].username, "d");
    EXPECT_EQ(results[0].bio, "");
    EXPECT_EQ(backend.RequestsTo("GET", "/api/users/search")[0].target, "/api/users/search?q=d");
}

TEST_F(SocialTest, ConversationWithOneUnreadableMessageKeepsThePreviousOne)
{
    {
        std::lock_guard lock(stateMutex);
        state.messages = {{{"id", 1}, {"from_user", "a"}, {"to_user", "b"}, {"content", "Привет"}, {"created_at", "t1"}}};
    }
    friends->OpenChat(2, "a");
    ASSERT_TRUE(WaitUntil([&] { return friends->GetConversation().size() == 1 && !friends->IsConversationLoading(); }));
    EXPECT_EQ(friends->GetConversation()[0].read_at, "");

    {
        std::lock_guard lock(stateMutex);
        state.messages.push_back({{"id", 2}, {"from_user", "b"}, {"to_user", "a"}, {"content", "x"}, {"created_at", "t2"},
                                  {"read_at", nullptr}});
    }
    friends->LoadConversation();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsConversationLoading(); }));
    EXPECT_NE(friends->GetChatError().find("type_error"), std::string::npos);
    EXPECT_EQ(friends->GetConversation().size(), 1u);
}

TEST_F(SocialTest, ProfileIsWrittenFieldByField)
{
    ServeJson("/api/users/3/profile", R"({"id":3,"username":"marta","bio":"Pixel art","website":"w"})");
    ServeJson("/api/users/3/comments", R"([{"id":1,"from_user":"a","content":"Hi","created_at":"t"}])");
    friends->OpenProfile(3);
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsProfileLoading(); }));
    EXPECT_EQ(friends->GetProfile().bio, "Pixel art");
    ASSERT_EQ(friends->GetProfileComments().size(), 1u);

    // A value that cannot be read stops the writing; what came before it is written, the rest stays.
    ServeJson("/api/users/4/profile", R"({"id":4,"username":"igor","avatar_url":"/i.png","bio":7})");
    ServeJson("/api/users/4/comments", "not JSON");
    friends->OpenProfile(4);
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsProfileLoading(); }));
    const UserProfile profile = friends->GetProfile();
    EXPECT_EQ(profile.id, 4);
    EXPECT_EQ(profile.username, "igor");
    EXPECT_EQ(profile.avatar_url, "/i.png");
    EXPECT_EQ(profile.bio, "Pixel art");
    EXPECT_EQ(profile.website, "w");
    EXPECT_EQ(friends->GetProfileComments().size(), 1u);
    EXPECT_EQ(friends->GetProfileUserId(), 4);
}

//-----------------------------------------------------------------------------------------------------------
// Overlapping loads
//-----------------------------------------------------------------------------------------------------------

// A load's reply that comes after a newer load's is dropped: the newer list stays, and the loading flag
// belongs to the newest load.
TEST_F(SocialTest, OlderRepliesThatComeLateAreDropped)
{
    using testing_support::FakeRoute;
    using testing_support::JsonReply;
    using testing_support::PathMatch;
    const auto fixed = [](std::string body) { return [body](const auto&) { return JsonReply(body); }; };
    const auto messages = [this](const auto&) {
        std::lock_guard lock(stateMutex);
        return JsonReply(json(state.messages).dump());
    };
    const auto profileOf = [](const auto& request) {
        const std::string id = request.path.substr(std::string("/api/users/").size(), 1);
        return JsonReply(json{{"id", std::stoi(id)}, {"username", "user " + id}, {"bio", "новое"}}.dump());
    };
    const auto texts = [](const auto& records, auto field) {
        std::string text;
        for (const auto& record : records)
            text += record.*field + "|";
        return text;
    };
    const auto conversation = [&](const FriendsManager& f) { return texts(f.GetConversation(), &ChatMessage::content); };
    const auto search = [&](const FriendsManager& f) { return texts(f.GetSearchResults(), &UserProfile::username); };
    const auto profile = [](const FriendsManager& f) { return f.GetProfile().username + " " + f.GetProfile().bio; };
    const std::string oldMessage = R"([{"id":1,"from_user":"a","to_user":"b","content":"старое","created_at":"t"}])";
    struct Case
    {
        const char* name;
        PathMatch match;
        const char* path;  // the route whose first reply comes late
        std::string late;
        testing_support::FakeHandler fresh;
        std::function<void(FriendsManager&)> first, second;
        std::function<std::string(const FriendsManager&)> shown;
        std::string expected;
        bool (FriendsManager::*loading)() const;
    };
    const Case cases[] = {
        {"message sent while the chat's load runs", PathMatch::Regex, "/api/messages/conversation/[0-9]+", "[]", messages,
         [](auto& f) { f.OpenChat(2, "a"); }, [](auto& f) { EXPECT_TRUE(f.SendChatMessage("Сыграем?")); }, conversation,
         "Сыграем?|", &FriendsManager::IsConversationLoading},
        {"another partner opened", PathMatch::Regex, "/api/messages/conversation/[0-9]+", oldMessage,
         fixed(R"([{"id":2,"from_user":"c","to_user":"b","content":"новое","created_at":"t"}])"),
         [](auto& f) { f.OpenChat(2, "a"); }, [](auto& f) { f.OpenChat(3, "c"); }, conversation, "новое|",
         &FriendsManager::IsConversationLoading},
        {"search typed again", PathMatch::Exact, "/api/users/search", R"([{"id":1,"username":"anna"}])",
         fixed(R"([{"id":2,"username":"boris"}])"), [](auto& f) { f.SearchUsers("a"); }, [](auto& f) { f.SearchUsers("b"); },
         search, "boris|", &FriendsManager::IsSearching},
        {"comment posted while the profile's load runs", PathMatch::Regex, "/api/users/[0-9]+/profile",
         R"({"id":3,"username":"user 3","bio":"старое"})", profileOf, [](auto& f) { f.OpenProfile(3); },
         [](auto& f) { EXPECT_TRUE(f.PostProfileComment("Привет")); }, profile, "user 3 новое", &FriendsManager::IsProfileLoading},
        {"another profile opened", PathMatch::Regex, "/api/users/[0-9]+/profile", R"({"id":3,"username":"user 3","bio":"старое"})",
         profileOf, [](auto& f) { f.OpenProfile(3); }, [](auto& f) { f.OpenProfile(4); }, profile, "user 4 новое",
         &FriendsManager::IsProfileLoading},
    };
    ServeJson("/api/users/3/comments", "[]");
    ServeJson("/api/users/4/comments", "[]");
    backend.SetRoute("POST", "/api/users/3/comments", JsonReply(R"({"status":"ok"})"));
    // (the back end's worker threads start with its first connection: they are there before any count)
    friends->LoadFriends();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        friends = std::make_unique<FriendsManager>(client.get(), config.get());
        {
            std::lock_guard lock(stateMutex);
            state.messages.clear();
        }
        const auto threadsBefore = ThreadCount();
        FirstReplyGate gate;
        FakeRoute route;
        route.path = c.path;
        route.match = c.match;
        route.handler = gate.Handler(c.late, c.fresh);
        backend.SetRoute(route);

        c.first(*friends);
        ASSERT_TRUE(gate.WaitForFirst());
        c.second(*friends);
        ASSERT_TRUE(WaitUntil([&] { return c.shown(*friends) == c.expected && !((*friends).*c.loading)(); }));

        // The older reply comes now; once every thread started meanwhile has ended, its job has dealt with it.
        gate.Release();
        ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= threadsBefore; }));
        EXPECT_EQ(c.shown(*friends), c.expected);
        EXPECT_FALSE(((*friends).*c.loading)());
    }
}

//-----------------------------------------------------------------------------------------------------------
// Texts the requests take
//-----------------------------------------------------------------------------------------------------------

// A text that is not taken stays in the window's input; one that is taken is emptied from it at once.
TEST_F(SocialTest, TextsAreTakenOrLeftAndEmptyOnesSendNothing)
{
    // (one reply first: the back end's own threads are all there before the count is taken)
    ASSERT_FALSE(client->GetAsync("/api/friends", "").get().empty());
    backend.ClearRequests();
    const auto idle = ThreadCount();
    friends->SearchUsers("");                         // empty search
    EXPECT_FALSE(friends->SendChatMessage(""));       // no partner
    friends->LoadConversation();                      // no partner
    EXPECT_FALSE(friends->PostProfileComment(""));    // no profile
    EXPECT_FALSE(friends->SendChatMessage("lost?"));  // still no partner: the input stays
    // (once every thread started meanwhile has ended, whatever it would have sent is in the log)
    ASSERT_TRUE(WaitUntil([&] { return ThreadCount() <= idle; }));
    EXPECT_EQ(backend.RequestCount(), 0u);

    friends->OpenChat(2, "a");
    EXPECT_FALSE(friends->SendChatMessage(""));         // empty message
    EXPECT_TRUE(friends->SendChatMessage("Сыграем?"));  // (taken before the request is made)
    ASSERT_TRUE(WaitUntil([&] {
        const auto messages = friends->GetConversation();
        return messages.size() == 1 && messages[0].content == "Сыграем?";
    }));
    EXPECT_EQ(backend.RequestsTo("POST", "/api/messages/send").size(), 1u);

    ServeJson("/api/users/3/profile", R"({"id":3,"username":"marta"})");
    ServeJson("/api/users/3/comments", "[]");
    friends->OpenProfile(3);
    EXPECT_FALSE(friends->PostProfileComment(""));  // empty comment
    EXPECT_TRUE(friends->PostProfileComment("Привет"));
}

//-----------------------------------------------------------------------------------------------------------
// Jobs and shut-down
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialTest, ShutdownStopsWaitingJobsAndStartsNothingMore)
{
    {
        std::lock_guard lock(stateMutex);
        state.friends = {Friend(2, "a")};
    }
    friends->LoadFriends();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));

    // Jobs waiting for held replies, some of which would start reloads, when the shut-down comes. The
    // replies are let go only once the shut-down has begun, however slowly the requests came in.
    struct Hold
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    auto hold = std::make_shared<Hold>();
    testing_support::FakeRoute slow;
    slow.method = "";
    slow.path = "/api/";
    slow.match = testing_support::PathMatch::Prefix;
    slow.handler = [hold](const testing_support::RecordedRequest&) {
        std::unique_lock lock(hold->mutex);
        hold->changed.wait_for(lock, 10s, [&] { return hold->released; });
        return testing_support::JsonReply("[]");
    };
    backend.ClearRoutes();
    backend.SetRoute(slow);
    backend.ClearRequests();
    friends->LoadFriends();
    for (int id = 1; id <= 5; ++id)
        friends->AcceptFriend(id);
    friends->OpenChat(2, "a");
    ASSERT_TRUE(backend.WaitForRequests(7, 10s));
    // The shut-down's waits end at once, but each request still runs to its end before the join: so the
    // shut-down runs beside the test, which lets the replies go once a message is refused, the sign that the
    // jobs have been told to stop. (A message sent before that is one more held request whose job stops like
    // the others.)
    std::thread stopper([&] { friends->Shutdown(); });
    const bool stopping = WaitUntil([&] { return !friends->SendChatMessage("before the shut-down"); });
    {
        std::lock_guard lock(hold->mutex);
        hold->released = true;
    }
    hold->changed.notify_all();
    stopper.join();
    ASSERT_TRUE(stopping);

    EXPECT_EQ(UserIds(friends->GetFriends()), std::vector<int>{2});  // (no job touched the lists)
    EXPECT_TRUE(friends->IsFriendsLoading());                        // (the stopped load keeps its flag)
    const std::size_t sent = backend.RequestCount();
    friends->OpenProfile(3);
    friends->SendFriendRequest(3);
    friends->SearchUsers("a");
    EXPECT_FALSE(friends->SendChatMessage("x"));  // (stopping: the input stays)
    EXPECT_FALSE(friends->PostProfileComment("x"));
    friends->Shutdown();  // (a second call is harmless)
    EXPECT_EQ(backend.RequestCount(), sent);
    EXPECT_FALSE(friends->IsProfileLoading());
    EXPECT_FALSE(friends->IsSearching());
}

TEST_F(SocialTest, FinishedJobsDoNotPileUp)
{
    friends->LoadFriends();
    ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    const auto before = ThreadCount();
    for (int i = 0; i < 40; ++i)
    {
        friends->LoadFriends();
        ASSERT_TRUE(WaitUntil([&] { return !friends->IsFriendsLoading(); }));
    }
    EXPECT_LT(ThreadCount(), before + 5);
}

} // namespace
