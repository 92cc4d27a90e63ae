// The named REST operations against the demo back end: verb, target, token and exact body of each, the
// multipart framing of the save upload, and the asynchronous forms' lifetime rule.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include <nlohmann/json.hpp>

#include "online_fixtures.h"
#include "support/demo_catalogue.h"

namespace {

using namespace online_test;
using testing_support::RecordedRequest;

// The demo routes give every operation in the table below a non-empty reply, which the loop
// requires.
class RestOperationsTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        testing_support::AddDemoRoutes(backend, testing_support::BuildDemoCatalogue(temp / "demo"));
    }

    // This builds an absolute URL for the download calls that take a full URL instead of an API
    // path.
    std::string Url(const std::string& path) const { return backend.BaseUrl() + path; }
};

// The bytes are copied one-for-one into a string, so binary replies can be compared with text and
// tested for emptiness.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The token appears on the wire as "Bearer T-9".
constexpr const char* kToken = "T-9";
// A null body marks a request that is expected to send an empty body (see the comparison in the
// loop).
constexpr const char* kNoBody = nullptr;

// Each case runs one client call and expects exactly one recorded request with the given verb,
// target, token presence and body. Asynchronous forms are resolved with get() inside the case, so
// the request has finished before the recorder is read. Paired synchronous and asynchronous
// entries check that both forms send the same request.
TEST_F(RestOperationsTest, EveryOperationSendsItsRequest)
{
    // The run callback returns the reply as text, and it must be non-empty. A download that fails
    // returns an empty string, so a failure shows up in that check.
    struct Case
    {
        const char* method;
        std::string target;
        bool sendsToken;
        const char* body;  // exact body of a POST
        std::function<std::string(const NetworkClient&)> run;
    };
    const std::string image = (temp / "icon.png").string();
    const std::string t = kToken;
    // JSON keys come out in alphabetical order, not argument order. For example,
    // CreateDiscussionAsync(1001, "T", "C") gives {"content":"C","title":"T"}, and
    // VoteAsync("review", 3, 1) puts target_id first. The id -5 is placed in the path as given.
    // For the search, "a l&e#?и" is encoded byte by byte: space→%20, &→%26, #→%23, ?→%3F, and the
    // two UTF-8 bytes of и→%D0%B8. The lambdas capture t, image and the fixture by reference, and
    // they are only called inside the loop below.
    const Case cases[] = {
        {"GET", "/api/ping", true, kNoBody, [&](auto& c) { return c.GetAsync("/api/ping", t).get(); }},
        {"POST", "/api/user/stats", true, R"({"stats":{"1001":5}})",
         [&](auto& c) { return c.PostJsonAsync("/api/user/stats", R"({"stats":{"1001":5}})", t).get(); }},
        {"POST", "/api/profile/avatar", true, "--BB\r\n--BB--\r\n",
         [&](auto& c) { return c.PostMultipartAsync("/api/profile/avatar", "--BB\r\n--BB--\r\n", "BB", t).get(); }},
        {"GET", "/api/user/data/settings", true, kNoBody, [&](auto& c) { return c.GetUserSettingsAsync(t).get(); }},
        {"POST", "/api/user/data/settings", true, R"({"theme":3})",
         [&](auto& c) { return c.PostUserSettingsAsync(R"({"theme":3})", t).get(); }},
        {"GET", "/api/games/1001/reviews", false, kNoBody, [&](auto& c) { return c.GetGameReviewsAsync(1001).get(); }},
        {"GET", "/api/games/-5/reviews", false, kNoBody, [&](auto& c) { return c.GetGameReviewsAsync(-5).get(); }},
        {"POST", "/api/games/1001/reviews", true, R"({"rating":5,"text":"Класс"})",
         [&](auto& c) { return c.PostGameReviewAsync(1001, 5, "Класс", t).get(); }},
        {"GET", "/api/games/1001/discussions", false, kNoBody, [&](auto& c) { return c.GetDiscussionsAsync(1001).get(); }},
        {"POST", "/api/games/1001/discussions", true, R"({"content":"C","title":"T"})",
         [&](auto& c) { return c.CreateDiscussionAsync(1001, "T", "C", t).get(); }},
        {"GET", "/api/discussions/10011", false, kNoBody, [&](auto& c) { return c.GetDiscussionAsync(10011).get(); }},
        {"POST", "/api/discussions/10011/comments", true, R"({"content":"hi"})",
         [&](auto& c) { return c.AddCommentAsync(10011, "hi", t).get(); }},
        {"POST", "/api/vote", true, R"({"target_id":3,"target_type":"review","value":1})",
         [&](auto& c) { return c.VoteAsync("review", 3, 1, t).get(); }},
        {"GET", "/api/games/1001/info", false, kNoBody, [&](auto& c) { return c.GetGameInfoAsync(1001).get(); }},
        {"GET", "/api/games/1001/community", false, kNoBody, [&](auto& c) { return c.GetGameCommunityAsync(1001).get(); }},
        {"GET", "/api/games/1001/sync_rules", true, kNoBody, [&](auto& c) { return c.GetSyncRulesAsync(1001, t).get(); }},
        {"GET", "/api/games/1001/sync_rules", true, kNoBody, [&](auto& c) { return c.GetSyncRules(1001, t); }},
        {"GET", "/api/friends", true, kNoBody, [&](auto& c) { return c.GetFriendsAsync(t).get(); }},
        {"GET", "/api/friends", true, kNoBody, [&](auto& c) { return c.GetFriends(t); }},
        {"GET", "/api/friends/requests", true, kNoBody, [&](auto& c) { return c.GetFriendRequestsAsync(t).get(); }},
        {"GET", "/api/friends/requests", true, kNoBody, [&](auto& c) { return c.GetFriendRequests(t); }},
        {"POST", "/api/friends/request", true, R"({"friend_id":2})", [&](auto& c) { return c.SendFriendRequestAsync(2, t).get(); }},
        {"POST", "/api/friends/request", true, R"({"friend_id":2})", [&](auto& c) { return c.SendFriendRequest(2, t); }},
        {"POST", "/api/friends/accept", true, R"({"friend_id":4})", [&](auto& c) { return c.AcceptFriendRequestAsync(4, t).get(); }},
        {"POST", "/api/friends/accept", true, R"({"friend_id":4})", [&](auto& c) { return c.AcceptFriendRequest(4, t); }},
        {"POST", "/api/friends/reject", true, R"({"friend_id":4})", [&](auto& c) { return c.RejectFriendRequestAsync(4, t).get(); }},
        {"POST", "/api/friends/remove", true, R"({"friend_id":3})", [&](auto& c) { return c.RemoveFriendAsync(3, t).get(); }},
        {"GET", "/api/users/search?q=ale", true, kNoBody, [&](auto& c) { return c.SearchUsersAsync("ale", t).get(); }},
        {"GET", "/api/users/search?q=a%20l%26e%23%3F%D0%B8", true, kNoBody, [&](auto& c) { return c.SearchUsers("a l&e#?и", t); }},
        {"GET", "/api/users/2/profile", true, kNoBody, [&](auto& c) { return c.GetUserProfileAsync(2, t).get(); }},
        {"GET", "/api/users/2/profile", true, kNoBody, [&](auto& c) { return c.GetUserProfile(2, t); }},
        {"GET", "/api/users/2/comments", true, kNoBody, [&](auto& c) { return c.GetUserCommentsAsync(2, t).get(); }},
        {"GET", "/api/users/2/comments", true, kNoBody, [&](auto& c) { return c.GetUserComments(2, t); }},
        {"POST", "/api/users/2/comments", true, R"({"content":"Привет"})",
         [&](auto& c) { return c.PostProfileCommentAsync(2, "Привет", t).get(); }},
        {"POST", "/api/users/2/comments", true, R"({"content":"Привет"})",
         [&](auto& c) { return c.PostProfileComment(2, "Привет", t); }},
        {"GET", "/api/messages/conversation/2", true, kNoBody, [&](auto& c) { return c.GetConversationAsync(2, t).get(); }},
        {"GET", "/api/messages/conversation/2", true, kNoBody, [&](auto& c) { return c.GetConversation(2, t); }},
        {"POST", "/api/messages/send", true, R"({"content":"hi","to_user_id":7})",
         [&](auto& c) { return c.SendMessageAsync(7, "hi", t).get(); }},
        {"POST", "/api/messages/send", true, R"({"content":"hi","to_user_id":7})",
         [&](auto& c) { return c.SendMessage(7, "hi", t); }},
        {"GET", "/api/messages/dialogs", true, kNoBody, [&](auto& c) { return c.GetDialogsAsync(t).get(); }},
        {"GET", "/api/messages/dialogs", true, kNoBody, [&](auto& c) { return c.GetDialogs(t); }},
        {"GET", "/api/games/1001/screenshots/s1.png", false, kNoBody,
         [&](auto& c) { return Text(c.GetGameScreenshotAsync(1001, "s1.png").get()); }},
        {"GET", "/api/games/1001/icons/icon", false, kNoBody,
         [&](auto& c) { return Text(c.DownloadFileAsync(Url("/api/games/1001/icons/icon")).get()); }},
        {"GET", "/api/games/1001/icons/header", false, kNoBody,
         [&](auto& c) {
             // DownloadBytes reports success through its return value and fills the out-parameter.
             // On failure the case yields an empty string.
             std::vector<std::uint8_t> bytes;
             return c.DownloadBytes(Url("/api/games/1001/icons/header"), bytes) ? Text(bytes) : std::string();
         }},
        {"GET", "/api/games/1001/icons/icon", false, kNoBody,
         [&](auto& c) {
             // Both image cases write to the same icon.png. Removing the file first ensures
             // ReadFile sees what this call wrote, not a file left over from an earlier case.
             std::filesystem::remove(image);
             return c.DownloadGameImage(1001, "icon", image) ? testing_support::ReadFile(image) : std::string();
         }},
        {"GET", "/api/games/1002/icons/logo", false, kNoBody,
         [&](auto& c) {
             // The asynchronous form's future yields the success flag, which decides whether the
             // file is read.
             std::filesystem::remove(image);
             return c.DownloadGameImageAsync(1002, "logo", image).get() ? testing_support::ReadFile(image) : std::string();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + std::string(" ") + c.target);
        // The recorder is cleared before each case, so the size check of one counts only this
        // case's request.
        backend.ClearRequests();
        EXPECT_FALSE(c.run(*client).empty());
        const auto requests = backend.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& request = requests[0];
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        if (c.sendsToken)
        {
            EXPECT_EQ(request.Header("Authorization"), "Bearer T-9");
        }
        else
        {
            EXPECT_FALSE(request.HasHeader("Authorization"));
        }
        // A null body is compared as the empty string.
        EXPECT_EQ(request.body, c.body ? c.body : "");
        // The JSON Content-Type is only required for bodies that start with "{". The multipart
        // avatar case, whose body starts with "--BB", is skipped.
        if (c.body && std::string(c.body).starts_with("{"))
        {
            EXPECT_EQ(request.Header("Content-Type"), "application/json");
        }
    }
}

// The literal is split as "a\xff" "b" because a hex escape would otherwise swallow the following
// b. The invalid byte 0xFF must come out as the UTF-8 replacement character EF BF BD, which keeps
// the body valid JSON.
TEST_F(RestOperationsTest, JsonBodiesStayValidWithBrokenText)
{
    client->SendMessage(7, "a\xff" "b", kToken);
    const auto requests = backend.RequestsTo("POST", "/api/messages/send");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "{\"content\":\"a\xEF\xBF\xBD" "b\",\"to_user_id\":7}");
    EXPECT_TRUE(nlohmann::json::accept(requests[0].body));
}

//-----------------------------------------------------------------------------------------------------------
// Cloud-save archives
//-----------------------------------------------------------------------------------------------------------

TEST_F(RestOperationsTest, SaveUploadFramesTheArchiveByteForByte)
{
    // There are two archives: an empty one and a 15-byte one containing an embedded NUL, a CR LF,
    // a "--" and byte 0xFF. The explicit length keeps the bytes after the NUL. The delimiter-like
    // bytes must pass through unescaped.
    const std::string archives[] = {std::string(), std::string("PK\x03\x04\r\n--\0\xff tail", 15)};
    for (const std::string& archive : archives)
    {
        SCOPED_TRACE(archive.size());
        backend.ClearRequests();
        const auto path = temp / "save.zip";
        testing_support::WriteFile(path, archive);
        ASSERT_TRUE(client->UploadGameSave(1002, path.string(), kToken));

        const auto requests = backend.RequestsTo("POST", "/api/user/saves/1002");
        ASSERT_EQ(requests.size(), 1u);
        const std::string type = requests[0].Header("Content-Type");
        std::smatch match;
        // The boundary is "----NorvoGameBoundary" followed by 2 to 10 digits. The captured value
        // is reused to rebuild the exact expected body.
        ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(----NorvoGameBoundary[0-9]{2,10})")))
            << type;
        const std::string boundary = match[1];
        // The part's filename is the bare "save.zip" even though the full temp path was passed.
        // The archive bytes sit between the blank line and the closing CR LF with no
        // transformation.
        EXPECT_EQ(requests[0].body, "--" + boundary +
                                        "\r\nContent-Disposition: form-data; name=\"save\"; filename=\"save.zip\"\r\n"
                                        "Content-Type: application/zip\r\n\r\n" +
                                        archive + "\r\n--" + boundary + "--\r\n");
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer T-9");
        EXPECT_EQ(requests[0].Header("User-Agent"), "NorvoGameLauncher/1.0");
        // The demo back end keeps what it got.
        EXPECT_EQ(Text(client->DownloadGameSave(1002, kToken)), archive);
    }
}

// Only a JSON object whose "status" is exactly "ok" counts as success. An uppercase "OK", plain
// text, an array, an error object and an empty reply all fail. The synchronous and asynchronous
// forms must agree on every case.
TEST_F(RestOperationsTest, SaveUploadSucceedsOnlyWhenTheServerSaysOk)
{
    const auto path = temp / "save.zip";
    testing_support::WriteFile(path, "zip");
    struct Case
    {
        std::string reply;
        bool ok;
    };
    const Case cases[] = {
        {R"({"status":"ok"})", true},        {R"({"error":"bad token"})", false}, {"ok", false},
        {R"({"status":"OK"})", false},       {"", false},                         {R"(["ok"])", false},
    };
    for (const Case& c : cases)
    {
        // The route for the next reply is set before both calls.
        backend.SetRoute("POST", "/api/user/saves/5", testing_support::JsonReply(c.reply));
        EXPECT_EQ(client->UploadGameSave(5, path.string(), kToken), c.ok) << c.reply;
        EXPECT_EQ(client->UploadGameSaveAsync(5, path.string(), kToken).get(), c.ok) << c.reply;
    }

    // A missing archive file fails before anything is sent: the recorder is cleared and must stay
    // at zero requests.
    backend.ClearRequests();
    EXPECT_FALSE(client->UploadGameSave(5, (temp / "missing.zip").string(), kToken));
    EXPECT_EQ(backend.RequestCount(), 0u);
}

// Appid 1003 has no save on the demo back end, and an unreachable server behaves the same way.
// Both give an empty result.
TEST_F(RestOperationsTest, SaveDownloadOfNoSaveIsEmpty)
{
    EXPECT_TRUE(client->DownloadGameSave(1003, kToken).empty());
    EXPECT_TRUE(client->DownloadGameSaveAsync(1003, kToken).get().empty());
    NetworkClient down("127.0.0.1", ClosedPort());
    EXPECT_TRUE(down.DownloadGameSave(1003, kToken).empty());
}

//-----------------------------------------------------------------------------------------------------------
// Building blocks and lifetime
//-----------------------------------------------------------------------------------------------------------

TEST(RequestBuildingBlocks, MultipartBodyAndEncoding)
{
    // The arguments are boundary, field name, filename, content type and data. The filename is
    // written verbatim, directories included. The raw data follows the blank line and is closed by
    // CR LF and "--B1--" CR LF.
    EXPECT_EQ(BuildMultipartBody("B1", "avatar", "/home/u/a.png", "image/png", std::string("\x89PNG", 4)),
              "--B1\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"/home/u/a.png\"\r\n"
              "Content-Type: image/png\r\n\r\n\x89PNG\r\n--B1--\r\n");

    struct Case
    {
        const char* in;
        const char* out;
    };
    // Letters, digits and -._~ are kept. Every other byte becomes % plus two uppercase hex digits,
    // including '/', '+' and '%' itself; "и" yields two escapes, one per UTF-8 byte. Empty input
    // stays empty.
    const Case cases[] = {
        {"abc-._~XYZ09", "abc-._~XYZ09"}, {"a b", "a%20b"}, {"a&b=c#d?e/f+", "a%26b%3Dc%23d%3Fe%2Ff%2B"},
        {"и", "%D0%B8"},                 {"", ""},         {"%", "%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;

    // Twenty generated boundaries must each match the same pattern that the save upload test
    // parses.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(std::regex_match(MakeSaveUploadBoundary(), std::regex("----NorvoGameBoundary[0-9]{2,10}")));
}

// The handler sets the flag after a 300ms delay. The flag is only true right after the scope if
// destroying the unread future blocked until the request finished. The shared_ptr keeps the flag
// alive for the handler's thread.
TEST_F(RestOperationsTest, DroppingAFutureWaitsForItsRequest)
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    testing_support::FakeRoute slow;
    slow.path = "/slow";
    slow.delay = 300ms;
    slow.handler = [answered](const RecordedRequest&) {
        answered->store(true);
        return testing_support::TextReply("late");
    };
    backend.SetRoute(slow);
    {
        // An empty token is passed, so no Authorization is needed for this request.
        std::future<std::string> dropped = client->GetAsync("/slow", "");
    }
    EXPECT_TRUE(answered->load());
}

} // namespace
