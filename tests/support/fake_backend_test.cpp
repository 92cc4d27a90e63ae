/*
 * Exercises FakeBackend over real loopback connections using a small blocking libcurl client
 * (Fetch and its option builders), with raw sockets where the exact bytes on the wire matter. Each
 * FakeBackendTest starts a fresh server on a free port. The test declares routes, fetches URLs and
 * compares the replies with the server's request log. Later groups check the demo catalogue on
 * disk (zip entries through minizip, PNG chunks and image data through zlib) and the demo routes
 * that serve it. The last group runs the standalone program as a child process, talks to it
 * through the port file and stops it with SIGTERM.
 */
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/demo_catalogue.h"
#include "support/temp_dir.h"

using namespace testing_support;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Each test may run in a process of its own; libcurl's global set-up must not race between client threads.
const bool kCurlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

// ---------------------------------------------------------------------------------------------------------
// A small libcurl client
// ---------------------------------------------------------------------------------------------------------

struct FetchOptions
{
    // "POST" sends `body` as the request body. Any other method except "GET" is sent as a custom
    // request without a body, so `body` is used only for POST.
    std::string method = "GET";
    std::string body;
    std::vector<std::string> headers;
    // Passed as CURLOPT_RANGE, so curl sends "Range: bytes=" followed by this text. For example,
    // "4-" asks for everything from offset 4.
    std::string range;        // CURLOPT_RANGE, e.g. "4-"
    bool follow = false;
};

struct FetchResult
{
    // `code` is the transfer's outcome and `status` the HTTP status of the last reply. The status
    // stays 0 when no reply arrived at all, as with a refused connection.
    CURLcode code = CURLE_OK;
    long status = 0;
    // A std::map, so a header repeated within one reply keeps only its last value.
    std::map<std::string, std::string> headers;  // lower-case names of the last reply
    std::string body;
};

size_t CollectBody(char* data, size_t size, size_t count, void* out)
{
    // Returning the full byte count tells libcurl every byte was taken. A smaller return value
    // would abort the transfer.
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* out)
{
    auto& headers = *static_cast<std::map<std::string, std::string>*>(out);
    std::string line(data, size * count);
    // Each reply starts with a status line. Clearing here leaves only the final reply's headers,
    // for example the 200 after an interim "100 Continue" or the target's headers after a followed
    // redirect.
    if (line.starts_with("HTTP/"))
        headers.clear();  // a new reply (after 100 Continue or a redirect)
    const size_t colon = line.find(':');
    // Lines without a colon, such as the status line and the closing blank line, are skipped.
    if (colon != std::string::npos)
    {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        // Leading blanks and the trailing CR LF are trimmed. For example, "Content-Length: 10\r\n"
        // is stored as "content-length" -> "10".
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        headers[name] = value;
    }
    return size * count;
}

FetchResult Fetch(const std::string& url, const FetchOptions& options = {})
{
    FetchResult result;
    // When the global set-up failed, no request is made and CURLE_FAILED_INIT is reported, so the
    // test fails on `code` rather than crashing.
    if (!kCurlReady)
    {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& h : options.headers)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // CURLOPT_NOSIGNAL keeps libcurl from using signals for its timeouts, which matters because
    // several tests fetch from more than one thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A 60-second cap on the whole transfer: a server that never answers fails the test instead of
    // hanging it.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.follow ? 1L : 0L);
    // A server that never says "100 Continue" would make curl wait this long before sending anyway.
    curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 60000L);
    if (!options.range.empty())
        curl_easy_setopt(curl, CURLOPT_RANGE, options.range.c_str());
    if (options.method == "POST")
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // Giving the size explicitly means a binary body containing zero bytes is sent whole, not
        // cut at its first '\0'. The 3 MiB upload below depends on this.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
    }
    else if (options.method != "GET")
    {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }
    result.code = curl_easy_perform(curl);
    // The status is read even when the transfer failed. A cut body still reports the status of the
    // reply it came from.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The header list is freed only after the transfer, because libcurl reads it during
    // curl_easy_perform.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

FetchOptions WithMethod(std::string method)
{
    FetchOptions options;
    options.method = std::move(method);
    return options;
}

FetchOptions Posting(std::string body, std::vector<std::string> headers = {})
{
    FetchOptions options = WithMethod("POST");
    options.body = std::move(body);
    options.headers = std::move(headers);
    return options;
}

FetchOptions WithHeaders(std::vector<std::string> headers)
{
    FetchOptions options;
    options.headers = std::move(headers);
    return options;
}

FetchOptions Ranged(std::string range)
{
    FetchOptions options;
    options.range = std::move(range);
    return options;
}

FetchOptions Following()
{
    FetchOptions options;
    options.follow = true;
    return options;
}

// Builds a route with the given fields. An empty `method` makes the route answer every method.
// Without a handler, the route answers with `reply`.
FakeRoute MakeRoute(std::string method, std::string path, PathMatch match = PathMatch::Exact, FakeReply reply = {})
{
    FakeRoute route;
    route.method = std::move(method);
    route.path = std::move(path);
    route.match = match;
    route.reply = std::move(reply);
    return route;
}

class FakeBackendTest : public ::testing::Test
{
protected:
    // ASSERT_TRUE in SetUp skips the test body when no port could be bound, so tests never fetch
    // from a server that is not running.
    void SetUp() override { ASSERT_TRUE(backend.Start()); }
    std::string Url(const std::string& target) const { return backend.BaseUrl() + target; }
    FakeBackend backend;
};

// ---------------------------------------------------------------------------------------------------------
// Routes, replies and the log
// ---------------------------------------------------------------------------------------------------------

TEST_F(FakeBackendTest, ReplyCarriesStatusHeadersAndBodyAndTheLogHoldsTheRequest)
{
    // JsonReply sets the content type to application/json. The checks on the reply below rely on
    // that, alongside the extra header.
    FakeReply reply = JsonReply(R"({"created":true})", 201);
    reply.headers.emplace_back("X-Fake", "yes");
    backend.SetRoute("POST", "/api/things", reply);

    const FetchResult result = Fetch(
        Url("/api/things?x=1&y=2"),
        Posting(R"({"name":"Ёж"})", {"Authorization: Bearer T-1", "Content-Type: application/json"}));
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, R"({"created":true})");
    EXPECT_EQ(result.headers.at("x-fake"), "yes");
    EXPECT_EQ(result.headers.at("content-type"), "application/json");

    const std::vector<RecordedRequest> log = backend.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/api/things?x=1&y=2");
    EXPECT_EQ(log[0].path, "/api/things");
    EXPECT_EQ(log[0].query, "x=1&y=2");
    EXPECT_EQ(log[0].Header("authorization"), "Bearer T-1");
    EXPECT_EQ(log[0].Header("CONTENT-TYPE"), "application/json");
    // Checks that only headers the client actually sent reach the log, not names httplib adds on
    // its own.
    EXPECT_FALSE(log[0].HasHeader("User-Agent"));
    EXPECT_FALSE(log[0].HasHeader("REMOTE_ADDR"));  // httplib's own additions are not in the log
    // The UTF-8 body arrives in the log byte for byte.
    EXPECT_EQ(log[0].body, R"({"name":"Ёж"})");
    // RequestsTo compares the path without its query, so the request sent with "?x=1&y=2" still
    // counts.
    EXPECT_EQ(backend.RequestsTo("POST", "/api/things").size(), 1u);
    EXPECT_TRUE(backend.RequestsTo("GET", "/api/things").empty());
}

TEST_F(FakeBackendTest, RouteMatchingTable)
{
    backend.SetRoute("GET", "/a", TextReply("exact"));
    backend.SetRoute(MakeRoute("GET", "/files/", PathMatch::Prefix, TextReply("prefix")));
    // The exact route is added after the prefix route that also covers it, yet it must still win.
    // This shows precedence does not follow insertion order between kinds.
    backend.SetRoute(MakeRoute("GET", "/files/special", PathMatch::Exact, TextReply("exact wins")));
    backend.SetRoute(MakeRoute("GET", "/api/games/[0-9]+/info", PathMatch::Regex, TextReply("regex")));
    backend.SetRoute(MakeRoute("", "/any", PathMatch::Exact, TextReply("any method")));
    FakeRoute echo = MakeRoute("GET", "/echo");
    echo.handler = [](const RecordedRequest& r) { return TextReply("echo " + r.query); };
    backend.SetRoute(echo);
    // A bad expression is rejected when the route is set, not when a request arrives. The routes
    // above stay in place.
    EXPECT_THROW(backend.SetRoute(MakeRoute("GET", "/bad(", PathMatch::Regex)), std::invalid_argument);

    struct Case
    {
        std::string method, target;
        long status;
        std::string body;  // empty: only the status is checked
    };
    // Each case is a separate connection. Requests that match nothing get the default not-found
    // reply, so only their status is compared.
    const Case cases[] = {
        {"GET", "/a", 200, "exact"},
        {"GET", "/a?q=1", 200, "exact"},           // the query is not part of the path
        {"POST", "/a", 404, ""},                   // wrong method
        {"GET", "/a/b", 404, ""},
        {"GET", "/files/x/y.bin", 200, "prefix"},
        {"GET", "/files/special", 200, "exact wins"},
        {"GET", "/api/games/42/info", 200, "regex"},
        {"GET", "/api/games/4x/info", 404, ""},
        {"DELETE", "/any", 200, "any method"},
        {"GET", "/echo?hello", 200, "echo hello"},
    };
    for (const Case& c : cases)
    {
        const FetchResult result = Fetch(Url(c.target), WithMethod(c.method));
        EXPECT_EQ(result.status, c.status) << c.method << " " << c.target;
        if (!c.body.empty())
        {
            EXPECT_EQ(result.body, c.body) << c.method << " " << c.target;
        }
    }
}

TEST_F(FakeBackendTest, UnknownPathGetsA404PageAndRoutesChangeAtRunTime)
{
    // With no routes yet, the default not-found reply is an HTML page with a body.
    FetchResult result = Fetch(Url("/nothing/here"));
    EXPECT_EQ(result.status, 404);
    EXPECT_NE(result.body.find("404 Not Found"), std::string::npos);
    EXPECT_EQ(result.headers.at("content-type"), "text/html; charset=utf-8");

    backend.SetRoute("GET", "/v", TextReply("one"));
    EXPECT_EQ(Fetch(Url("/v")).body, "one");
    // The same method, match kind and path replaces the earlier route instead of adding a second
    // one.
    backend.SetRoute("GET", "/v", TextReply("two"));  // same method and path: replaced
    EXPECT_EQ(Fetch(Url("/v")).body, "two");
    EXPECT_TRUE(backend.RemoveRoute("GET", "/v"));
    EXPECT_FALSE(backend.RemoveRoute("GET", "/v"));
    EXPECT_EQ(Fetch(Url("/v")).status, 404);

    backend.SetNotFoundReply(JsonReply(R"({"error":"nope"})", 404));
    backend.SetRoute("GET", "/w", TextReply("w"));
    // ClearRoutes removes routes but keeps the custom not-found reply, which answers the next
    // fetch.
    backend.ClearRoutes();
    result = Fetch(Url("/w"));
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(result.body, R"({"error":"nope"})");
    // Five requests reached the server: /nothing/here, /v twice, /v after its removal, and /w.
    // Replies of every status are logged.
    EXPECT_EQ(backend.RequestCount(), 5u);
    backend.ClearRequests();
    EXPECT_EQ(backend.RequestCount(), 0u);
}

TEST_F(FakeBackendTest, HandlerThatThrowsGives500)
{
    FakeRoute boom = MakeRoute("GET", "/boom");
    // The exception's message travels into the 500 body, so a test can see why its handler failed.
    boom.handler = [](const RecordedRequest&) -> FakeReply { throw std::runtime_error("kaput"); };
    backend.SetRoute(boom);
    const FetchResult result = Fetch(Url("/boom"));
    EXPECT_EQ(result.status, 500);
    EXPECT_NE(result.body.find("kaput"), std::string::npos);
}

TEST_F(FakeBackendTest, RedirectIsFollowed)
{
    // SetRedirect defaults to 302. With Following, curl sends a second GET to the Location, so the
    // log shows both requests in order.
    backend.SetRedirect("/old", "/new");
    backend.SetRoute("GET", "/new", TextReply("arrived"));
    const FetchResult result = Fetch(Url("/old"), Following());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "arrived");
    const auto log = backend.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/old");
    EXPECT_EQ(log[1].path, "/new");

    // Without following, the redirect itself is the final reply, so the status and Location header
    // are visible.
    const FetchResult unfollowed = Fetch(Url("/old"));
    EXPECT_EQ(unfollowed.status, 302);
    EXPECT_EQ(unfollowed.headers.at("location"), "/new");
}

// ---------------------------------------------------------------------------------------------------------
// Delays
// ---------------------------------------------------------------------------------------------------------

TEST_F(FakeBackendTest, DelayHoldsTheReplyButTheRequestIsLoggedAtOnce)
{
    FakeRoute slow = MakeRoute("GET", "/slow", PathMatch::Exact, TextReply("late"));
    slow.delay = 300ms;
    backend.SetRoute(slow);
    const auto start = std::chrono::steady_clock::now();
    auto reply = std::async(std::launch::async, [&] { return Fetch(Url("/slow")); });
    // WaitForRequests returns while the reply is still being delayed. This shows the request is
    // logged before the delay starts.
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    const FetchResult result = reply.get();
    // The elapsed time includes the whole 300 ms delay, so the reply could not have arrived early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(result.body, "late");
    // No second request appears, for example a retry by the client.
    EXPECT_FALSE(backend.WaitForRequests(2, 10ms));
}

TEST_F(FakeBackendTest, StopEndsAPendingDelay)
{
    FakeRoute forever = MakeRoute("GET", "/forever", PathMatch::Exact, TextReply("x"));
    forever.delay = 1h;
    backend.SetRoute(forever);
    auto reply = std::async(std::launch::async, [&] { return Fetch(Url("/forever")); });
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    // Stop is called while a worker thread sits in the hour-long delay. It must cut that wait
    // short to be able to join the thread.
    backend.Stop();
    // Without the cut the request would hang for an hour; a bound this loose only catches that.
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(backend.IsRunning());
    // After Stop, Port reports 0 again.
    EXPECT_EQ(backend.Port(), 0);
}

// A held route's replies wait for the next release, which may come before its request does; after it
// the route answers at once, until it is set again with the hold. Stop lets every held reply go.
TEST_F(FakeBackendTest, HeldRepliesWaitForTheNextRelease)
{
    FakeRoute held = MakeRoute("GET", "/held", PathMatch::Exact, TextReply("now"));
    held.held = true;
    backend.SetRoute(held);
    auto first = std::async(std::launch::async, [&] { return Fetch(Url("/held")); });
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    // The hold has no time limit short of a minute, so 300 ms without a reply shows it is really
    // held.
    EXPECT_EQ(first.wait_for(300ms), std::future_status::timeout);  // (only a release or a stop ends it)
    backend.ReleaseHeldReplies();
    EXPECT_EQ(first.get().body, "now");
    // After the release, later requests to the same route are answered at once.
    EXPECT_EQ(Fetch(Url("/held")).body, "now");

    // Setting the route again with `held` starts a new hold. The release comes before any request,
    // and the next request is still answered at once.
    backend.SetRoute(held);
    backend.ReleaseHeldReplies();
    EXPECT_EQ(Fetch(Url("/held")).body, "now");

    backend.SetRoute(held);
    auto last = std::async(std::launch::async, [&] { return Fetch(Url("/held")); });
    // Four requests so far: the first, the two answered at once, and this held one.
    ASSERT_TRUE(backend.WaitForRequests(4, 10s));
    EXPECT_EQ(last.wait_for(300ms), std::future_status::timeout);
    backend.Stop();
    ASSERT_EQ(last.wait_for(30s), std::future_status::ready);
}

TEST(FakeBackendLifecycle, RestartsAndRunsBesideAnotherInstance)
{
    FakeBackend first;
    FakeBackend second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    // A second Start on a running server fails and leaves the first listener in place.
    EXPECT_FALSE(first.Start());  // already running
    EXPECT_NE(first.Port(), second.Port());
    first.SetRoute("GET", "/who", TextReply("first"));
    second.SetRoute("GET", "/who", TextReply("second"));
    EXPECT_EQ(Fetch(first.BaseUrl() + "/who").body, "first");
    EXPECT_EQ(Fetch(second.BaseUrl() + "/who").body, "second");

    const std::string stoppedBase = first.BaseUrl();
    first.Stop();
    // A stopped server no longer listens, so curl reports a refused connection, not an HTTP
    // status.
    EXPECT_EQ(Fetch(stoppedBase + "/who").code, CURLE_COULDNT_CONNECT);
    ASSERT_TRUE(first.Start());
    EXPECT_EQ(Fetch(first.BaseUrl() + "/who").body, "first");  // routes and log survive a restart
    // Two logged requests from before and after the restart. The refused connection never reached
    // the server.
    EXPECT_EQ(first.RequestCount(), 2u);

    // A fixed port: the one the second server just gave up.
    const int port = second.Port();
    second.Stop();
    // Start(port) binds the exact port the second server gave up a moment earlier.
    ASSERT_TRUE(second.Start(port));
    EXPECT_EQ(second.Port(), port);
}

// ---------------------------------------------------------------------------------------------------------
// File-like replies: Range, cut bodies, chunks
// ---------------------------------------------------------------------------------------------------------

TEST_F(FakeBackendTest, RangeTable)
{
    backend.SetRoute("GET", "/file", FileReply("0123456789"));
    FakeReply ignoring = FileReply("0123456789");
    ignoring.ignoreRange = true;
    backend.SetRoute("GET", "/ignoring", ignoring);
    backend.SetRoute("GET", "/missing", JsonReply("{}", 404));

    struct Case
    {
        std::string target, range;
        long status;
        std::string contentRange;  // empty: no such header
        std::string body;
    };
    const Case cases[] = {
        {"/file", "", 200, "", "0123456789"},
        {"/file", "0-", 206, "bytes 0-9/10", "0123456789"},
        {"/file", "4-", 206, "bytes 4-9/10", "456789"},
        {"/file", "9-", 206, "bytes 9-9/10", "9"},
        {"/file", "2-5", 206, "bytes 2-5/10", "2345"},
        {"/file", "8-20", 206, "bytes 8-9/10", "89"},
        {"/file", "10-", 416, "bytes */10", ""},
        {"/file", "-3", 200, "", "0123456789"},       // a suffix range is not understood: whole body
        {"/ignoring", "4-", 200, "", "0123456789"},
        {"/missing", "4-", 404, "", "{}"},            // only 200 replies are ranged
    };
    for (const Case& c : cases)
    {
        const FetchResult result = Fetch(Url(c.target), Ranged(c.range));
        const std::string label = c.target + " " + c.range;
        EXPECT_EQ(result.code, CURLE_OK) << label;
        EXPECT_EQ(result.status, c.status) << label;
        EXPECT_EQ(result.body, c.body) << label;
        const auto contentRange = result.headers.find("content-range");
        EXPECT_EQ(contentRange == result.headers.end() ? "" : contentRange->second, c.contentRange) << label;
        // Content-Length always equals the bytes actually sent, including 0 for the 416 answer.
        EXPECT_EQ(result.headers.at("content-length"), std::to_string(c.body.size())) << label;
    }
}

TEST_F(FakeBackendTest, CutBodyEndsAsAPartialTransfer)
{
    const std::string bytes(100000, 'z');
    FakeReply cut = FileReply(bytes);
    // Announces 100000 bytes but sends only the first 40000, then closes. curl therefore reports
    // CURLE_PARTIAL_FILE.
    cut.cutAfter = 40000;
    backend.SetRoute("GET", "/pkg.zip", cut);

    FetchResult result = Fetch(Url("/pkg.zip"));
    EXPECT_EQ(result.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(result.headers.at("content-length"), "100000");
    EXPECT_EQ(result.body.size(), 40000u);

    // The cut counts from the start of the ranged body.
    result = Fetch(Url("/pkg.zip"), Ranged("90000-"));
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 206);
    EXPECT_EQ(result.body.size(), 10000u);
    // From 10000 the ranged body is 90000 bytes, announced in full but cut after 40000.
    result = Fetch(Url("/pkg.zip"), Ranged("10000-"));
    EXPECT_EQ(result.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(result.headers.at("content-length"), "90000");
    EXPECT_EQ(result.body.size(), 40000u);

    // A cut of 0 sends the headers with their Content-Length and then closes without any body.
    cut.cutAfter = 0;
    backend.SetRoute("GET", "/pkg.zip", cut);
    result = Fetch(Url("/pkg.zip"));
    EXPECT_EQ(result.code, CURLE_PARTIAL_FILE);
    EXPECT_TRUE(result.body.empty());
}

TEST_F(FakeBackendTest, ChunkedReplyHasNoLength)
{
    // The byte pattern (i * 7 mod 256) includes zero bytes, so the comparison also shows that
    // chunking passes binary data unchanged.
    std::string bytes(50000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    FakeReply chunked = FileReply(bytes, "application/zip");
    chunked.chunked = true;
    backend.SetRoute("GET", "/chunked.zip", chunked);
    const FetchResult result = Fetch(Url("/chunked.zip"));
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, bytes);
    // A chunked reply carries no Content-Length; curl learns the end from the final empty chunk.
    EXPECT_EQ(result.headers.count("content-length"), 0u);
    EXPECT_EQ(result.headers.at("transfer-encoding"), "chunked");
}

// ---------------------------------------------------------------------------------------------------------
// Uploads with "Expect: 100-continue"
// ---------------------------------------------------------------------------------------------------------

// Reads from `fd` until `marker` has arrived or the peer closes.
std::string ReadUntil(int fd, const std::string& marker, std::string already = {})
{
    std::string data = std::move(already);
    char buffer[4096];
    // Stops at the marker, at the peer's close, or when recv fails. recv also fails when the
    // SO_RCVTIMEO timeout set by the caller runs out. What has arrived is returned either way, so
    // a missing marker shows in the test's failure message.
    while (data.find(marker) == std::string::npos)
    {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

TEST_F(FakeBackendTest, ExpectContinueIsAnsweredBeforeTheBodyIsSent)
{
    backend.SetRoute("POST", "/api/user/saves/7", JsonReply(R"({"status":"ok"})"));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    timeval timeout{10, 0};  // a server that never answers fails the test instead of hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // backend.Port() is the port picked by SetUp's Start(); the connection goes to the loopback
    // address only.
    address.sin_port = htons(static_cast<uint16_t>(backend.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"save\"; filename=\"save.zip\"\r\n"
                             "Content-Type: application/zip\r\n\r\nPK\r\n--B--\r\n";
    const std::string head = "POST /api/user/saves/7 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: multipart/form-data; boundary=B\r\nExpect: 100-continue\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // MSG_NOSIGNAL makes a closed peer give an error on send instead of raising SIGPIPE in the
    // test process.
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    // Only the request head has been sent. The server must answer with the interim status and its
    // blank line before any body bytes exist.
    const std::string interim = ReadUntil(fd, "\r\n\r\n");
    EXPECT_TRUE(interim.starts_with("HTTP/1.1 100 Continue\r\n")) << interim;

    ASSERT_EQ(send(fd, body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
    // Bytes that came in the same recv after the interim reply's blank line are passed on, so the
    // start of the final reply is not lost.
    const std::string final = ReadUntil(fd, R"({"status":"ok"})", interim.substr(interim.find("\r\n\r\n") + 4));
    close(fd);
    EXPECT_TRUE(final.starts_with("HTTP/1.1 200 OK\r\n")) << final;
    EXPECT_NE(final.find(R"({"status":"ok"})"), std::string::npos);
    const auto log = backend.Requests();
    ASSERT_EQ(log.size(), 1u);
    // The multipart body is stored raw, boundaries included, not as parsed form fields.
    EXPECT_EQ(log[0].body, body);  // multipart bodies are logged raw, as sent
    EXPECT_EQ(log[0].Header("Content-Type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(log[0].Header("Expect"), "100-continue");
}

TEST_F(FakeBackendTest, LargeUploadArrivesWhole)
{
    backend.SetRoute("POST", "/upload", JsonReply(R"({"status":"ok"})"));
    // Three MiB repeating every 251 bytes, with zero bytes in it, so a lost, repeated or reordered
    // piece shows in the comparison.
    std::string payload(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i % 251);
    // Above 1 MiB libcurl asks "Expect: 100-continue" on its own.
    // A form type as well: httplib alone would refuse such a body above 8 KiB.
    const FetchResult result =
        Fetch(Url("/upload"), Posting(payload, {"Content-Type: application/x-www-form-urlencoded"}));
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    const auto log = backend.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Header("Expect"), "100-continue");
    EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].body, payload);
}

// ---------------------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------------------

TEST_F(FakeBackendTest, ConcurrentRequestsWhileRoutesChange)
{
    // Six clients with fifteen requests each make 90 requests, while the main thread changes the
    // route under them.
    constexpr int kClients = 6;
    constexpr int kRequestsEach = 15;
    backend.SetRoute("GET", "/flip", TextReply("a"));
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            for (int n = 0; n < kRequestsEach; ++n)
            {
                const FetchResult r = Fetch(Url("/flip"));
                // Any of the three answers counts. A 404 is expected whenever a request falls
                // between a RemoveRoute and the next SetRoute.
                if (r.code == CURLE_OK && (r.body == "a" || r.body == "b" || r.status == 404))
                    ++answered;
            }
        });
    // Fifty replacements, with a removal on every tenth, while Requests copies the log
    // concurrently. This exercises the locking of routes and log against the worker threads.
    for (int n = 0; n < 50; ++n)
    {
        backend.SetRoute("GET", "/flip", TextReply(n % 2 ? "a" : "b"));
        if (n % 10 == 0)
            backend.RemoveRoute("GET", "/flip");
        (void)backend.Requests();
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients * kRequestsEach);
    // Exactly 90 log entries: no request was lost or logged twice under concurrency.
    EXPECT_EQ(backend.RequestCount(), static_cast<size_t>(kClients * kRequestsEach));
}

// ---------------------------------------------------------------------------------------------------------
// The demo catalogue
// ---------------------------------------------------------------------------------------------------------

uint32_t BigEndian(const std::string& bytes, size_t at)
{
    // Reads four bytes from `at` as a big-endian number. The caller must make sure at + 4 does not
    // pass the end.
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// Walks the chunks of a PNG, checking each CRC, and inflates the image data. Returns "" when it is
// sound, else what is wrong.
std::string CheckPng(const std::string& png, int width, int height)
{
    // The eight-byte PNG signature must open the file.
    if (!png.starts_with("\x89PNG\r\n\x1a\n"))
        return "signature";
    std::string idat;
    size_t at = 8;
    bool sawEnd = false;
    // Each chunk takes 12 + length bytes: a four-byte length, a four-byte type, the data and a
    // four-byte CRC. For example, an empty IEND chunk takes 12 bytes.
    while (at + 12 <= png.size() && !sawEnd)
    {
        const uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        // A length that points past the end of the file is caught before any data or the CRC is
        // read.
        if (at + 12 + length > png.size())
            return "truncated " + type;
        // The CRC covers the type and the data, but not the length field, hence the start at at +
        // 4.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(length + 4)));
        if (crc != BigEndian(png, at + 8 + length))
            return "crc of " + type;
        // IHDR holds the width in its first four data bytes and the height in the next four.
        if (type == "IHDR" && (BigEndian(png, at + 8) != uint32_t(width) || BigEndian(png, at + 12) != uint32_t(height)))
            return "size";
        // The image data may be split over several IDAT chunks, which are joined before inflating.
        if (type == "IDAT")
            idat += png.substr(at + 8, length);
        sawEnd = type == "IEND";
        at += 12 + length;
    }
    // The walk must stop on IEND exactly at the end of the file. A missing IEND, or bytes after
    // it, both fail.
    if (!sawEnd || at != png.size())
        return "no IEND at the end";
    // Each row has one filter byte plus four bytes per pixel. For 184 by 184 that gives 184 * (1 +
    // 736) = 135608 bytes.
    uLongf rawSize = static_cast<uLongf>(height) * (1 + 4 * static_cast<uLongf>(width));
    // One spare byte lets a stream that inflates to slightly too much show up as a size mismatch.
    std::string raw(rawSize + 1, '\0');
    uLongf got = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK || got != rawSize)
        return "image data";
    return "";
}

struct ZipEntryInfo
{
    std::string data;
    uint32_t mode = 0;
};

// Reads every entry's bytes and mode into a map keyed by name. A file that cannot be opened gives
// an empty map, so the later lookups fail.
std::map<std::string, ZipEntryInfo> ReadZip(const std::filesystem::path& path)
{
    std::map<std::string, ZipEntryInfo> entries;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return entries;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        unz_file_info64 info;
        char name[512];
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ZipEntryInfo& entry = entries[name];
        // The upper 16 bits of the external attributes hold the Unix mode. For example, 0100755 is
        // a regular file with rwxr-xr-x.
        entry.mode = static_cast<uint32_t>(info.external_fa >> 16);
        unzOpenCurrentFile(zf);
        char buffer[8192];
        // Reads until unzReadCurrentFile returns 0 at the end, or a negative error code.
        for (int n; (n = unzReadCurrentFile(zf, buffer, sizeof buffer)) > 0;)
            entry.data.append(buffer, static_cast<size_t>(n));
        unzCloseCurrentFile(zf);
    }
    unzClose(zf);
    return entries;
}

TEST(DemoCatalogue, BuildsPackagesManifestsAndImages)
{
    TempDir dir;
    const DemoCatalogue catalogue = BuildDemoCatalogue(dir.Path());
    // The catalogue must hold four games with the versions fixed below. Later tests fetch games
    // 1001 to 1004 and compare versions against these.
    ASSERT_EQ(catalogue.games.size(), 4u);
    EXPECT_EQ(catalogue.launcherVersion, "1.9.0");
    EXPECT_EQ(catalogue.updaterVersion, "1.3.9");
    for (const DemoGame& game : catalogue.games)
    {
        SCOPED_TRACE(game.appid);
        const auto entries = ReadZip(DemoPackagePath(catalogue, game.appid));
        // The native game ships built binaries, checked by their ELF start, and its manifest
        // launches demo_game instead of game.sh.
        if (game.native)
        {
            // The built demo game with the game API library beside it.
            EXPECT_EQ(entries.at("demo_game").mode, 0100755u);
            EXPECT_TRUE(entries.at("demo_game").data.starts_with("\x7f" "ELF"));
            EXPECT_TRUE(entries.at("libOskelAPI.so").data.starts_with("\x7f" "ELF"));
            EXPECT_NE(ReadFile(DemoManifestPath(catalogue, game.appid)).find("\nexecutelaunch=demo_game\n"),
                      std::string::npos);
            continue;
        }
        ASSERT_EQ(entries.count("game.sh"), 1u);
        EXPECT_EQ(entries.at("game.sh").mode, 0100755u);
        EXPECT_TRUE(entries.at("game.sh").data.starts_with("#!/bin/sh\n"));
        // The folder entry "data/" itself must be present in the zip, not only the files under it.
        EXPECT_EQ(entries.count("data/"), 1u);
        EXPECT_EQ(entries.at("data/level1.dat").data.size(), 256u * 1024);

        const std::string manifest = ReadFile(DemoManifestPath(catalogue, game.appid));
        EXPECT_EQ(manifest, DemoManifestText(game));
        // Each line is searched with a newline on both sides, so it must be a whole line. For
        // example, "appid=100" would not match inside "appid=1001".
        for (const std::string& line : {"appid=" + std::to_string(game.appid), "title=" + game.title,
                                       "apppath=" + game.apppath, "version=" + game.version,
                                       std::string("executelaunch=game.sh")})
            EXPECT_NE(manifest.find("\n" + line + "\n"), std::string::npos) << line;

        for (const DemoImageSize& image : kDemoImages)
            EXPECT_EQ(CheckPng(ReadFile(DemoImagePath(catalogue, game.appid, image.name)), image.width, image.height),
                      "")
                << image.name;
    }
    EXPECT_EQ(CheckPng(ReadFile(DemoAvatarPath(catalogue)), 184, 184), "");
    // Nothing half-written is left beside the files.
    for (const std::string& file : ListTree(dir.Path()))
        EXPECT_FALSE(file.ends_with(".tmp")) << file;
}

TEST(DemoCatalogue, ReusesFilesThatAreThere)
{
    TempDir dir;
    const DemoCatalogue first = BuildDemoCatalogue(dir.Path());
    // The edited manifest must survive a second build unchanged, while the removed logo is made
    // again.
    WriteFile(DemoManifestPath(first, 1002), "appid=1002\napppath=Edited\n");
    std::filesystem::remove(DemoImagePath(first, 1003, "logo"));
    const DemoCatalogue second = BuildDemoCatalogue(dir.Path());
    EXPECT_EQ(ReadFile(DemoManifestPath(second, 1002)), "appid=1002\napppath=Edited\n");
    EXPECT_TRUE(std::filesystem::exists(DemoImagePath(second, 1003, "logo")));
}

class DemoRoutesTest : public FakeBackendTest
{
protected:
    void SetUp() override
    {
        FakeBackendTest::SetUp();
        catalogue = BuildDemoCatalogue(dir.Path());
        // No package rate is given, so packages are sent at once.
        AddDemoRoutes(backend, catalogue);
    }
    json GetJson(const std::string& target, std::vector<std::string> headers = {})
    {
        const FetchResult result = Fetch(Url(target), WithHeaders(std::move(headers)));
        EXPECT_EQ(result.status, 200) << target;
        // json::parse throws on a body that is not JSON, which fails the test with that message.
        return json::parse(result.body);
    }
    TempDir dir;
    DemoCatalogue catalogue;
};

TEST_F(DemoRoutesTest, ConnectionAndVersionReplies)
{
    EXPECT_EQ(Fetch(Url("/api/ping")).body, R"({"status":"ok"})");
    // Read by text search, so written without blanks.
    const std::string launcher = Fetch(Url("/api/launcher/version")).body;
    EXPECT_NE(launcher.find(R"("version":"1.9.0")"), std::string::npos) << launcher;
    EXPECT_NE(launcher.find(R"("url":"/)"), std::string::npos) << launcher;
    const std::string updater = Fetch(Url("/api/updater/version")).body;
    EXPECT_NE(updater.find(R"("version":"1.3.9")"), std::string::npos) << updater;
    EXPECT_NE(updater.find(R"("url":"/)"), std::string::npos) << updater;
}

TEST_F(DemoRoutesTest, StoreProfileAndSettings)
{
    const json store = GetJson("/api/games");
    ASSERT_TRUE(store.is_array());
    ASSERT_EQ(store.size(), 4u);
    for (const json& entry : store)
    {
        EXPECT_TRUE(entry.at("id").is_number_integer());
        EXPECT_TRUE(entry.at("appid").is_number_integer());
        for (const char* key : {"title", "description", "image_url"})
            EXPECT_TRUE(entry.at(key).is_string()) << key;
        EXPECT_TRUE(entry.at("price").is_number());
    }
    EXPECT_EQ(store[0].at("title"), "Северный рубеж");

    for (const char* target : {"/api/profile", "/api/user/data/settings"})
    {
        EXPECT_EQ(Fetch(Url(target)).status, 401) << target;
        // An empty bearer token is refused the same way as a missing header.
        EXPECT_EQ(Fetch(Url(target), WithHeaders({"Authorization: Bearer "})).status, 401) << target;
    }
    const json profile = GetJson("/api/profile", {"Authorization: Bearer demo-token"});
    EXPECT_EQ(profile.at("username"), "demo");
    std::vector<int> owned;
    for (const json& game : profile.at("library"))
        owned.push_back(game.at("appid").get<int>());
    EXPECT_EQ(owned, (std::vector<int>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(profile.at("library")[0].at("last"), "2024-11-02 19:45:00");
    // The avatar URL from the profile is a path on the same server, fetched with Url.
    const FetchResult avatar = Fetch(Url(profile.at("avatar_url").get<std::string>()));
    EXPECT_EQ(avatar.headers.at("content-type"), "image/png");
    EXPECT_EQ(avatar.body, ReadFile(DemoAvatarPath(catalogue)));

    const json settings = GetJson("/api/user/data/settings", {"Authorization: Bearer demo-token"});
    EXPECT_TRUE(settings.at("theme").is_number_integer());
    EXPECT_TRUE(settings.at("language").is_string());
    EXPECT_TRUE(settings.at("auto_run").is_boolean());
}

TEST_F(DemoRoutesTest, GameFilesComeFromTheCatalogueFolder)
{
    for (const DemoGame& game : catalogue.games)
    {
        SCOPED_TRACE(game.appid);
        const std::string base = "/api/games/" + std::to_string(game.appid);
        const std::string package = ReadFile(DemoPackagePath(catalogue, game.appid));
        EXPECT_EQ(Fetch(Url(base + "/download")).body, package);
        EXPECT_EQ(Fetch(Url(base + "/manifest")).body, DemoManifestText(game));
        EXPECT_EQ(GetJson(base + "/update/info").at("version"), game.version);
        for (const DemoImageSize& image : kDemoImages)
        {
            const FetchResult png = Fetch(Url(base + "/icons/" + image.name));
            EXPECT_EQ(png.headers.at("content-type"), "image/png");
            EXPECT_EQ(png.body, ReadFile(DemoImagePath(catalogue, game.appid, image.name))) << image.name;
        }
    }
    // A resumed package download continues byte for byte.
    const std::string package = ReadFile(DemoPackagePath(catalogue, 1001));
    // Resuming from byte 1000 gives 206 and exactly the rest of the package.
    const FetchResult rest = Fetch(Url("/api/games/1001/download"), Ranged("1000-"));
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.body, package.substr(1000));
    // A file replaced on disk is served at once; a removed one is a 404.
    WriteFile(DemoManifestPath(catalogue, 1002), "appid=1002\n");
    EXPECT_EQ(Fetch(Url("/api/games/1002/manifest")).body, "appid=1002\n");
    std::filesystem::remove(DemoImagePath(catalogue, 1003, "icon"));
    EXPECT_EQ(Fetch(Url("/api/games/1003/icons/icon")).status, 404);
    EXPECT_EQ(Fetch(Url("/api/games/1003/icons/nosuch")).status, 404);
    EXPECT_EQ(Fetch(Url("/api/games/9999/download")).status, 404);
}

// ---------------------------------------------------------------------------------------------------------
// The standalone program
// ---------------------------------------------------------------------------------------------------------

// Starts the standalone program with `args`, its output going to the two files; the pid, or -1.
pid_t SpawnProgram(std::vector<std::string> args, const std::filesystem::path& out, const std::filesystem::path& err)
{
    // The program path comes from HALVANE_FAKE_BACKEND_PROGRAM. argv points into the strings of
    // `args`, which stay alive until posix_spawn has run.
    args.insert(args.begin(), HALVANE_FAKE_BACKEND_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go into these files, opened in the child before exec.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, not errno, and the pid is then not
    // valid.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(FakeBackendProgram, ServesTheDemoCatalogueUntilSigterm)
{
    TempDir dir;
    const std::filesystem::path portFile = dir / "port";
    const std::string root = (dir / "demo").string();
    const std::string portPath = portFile.string();
    pid_t pid = SpawnProgram({"--port", "0", "--root", root, "--port-file", portPath}, dir / "stdout", dir / "stderr");
    ASSERT_GT(pid, 0);

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls for up to 30 seconds. The program writes the file through a rename, so once it exists
    // it holds the whole number.
    while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(portFile)) << ReadFile(dir / "stderr");
    const std::string port = ReadFile(portFile);
    EXPECT_EQ(ReadFile(dir / "stdout"), "");  // (the port file tells the port: nothing on the terminal)

    // The file holds the port followed by a newline, which is cut off here.
    const std::string base = "http://127.0.0.1:" + port.substr(0, port.find('\n'));
    EXPECT_EQ(Fetch(base + "/api/ping").body, R"({"status":"ok"})");
    EXPECT_EQ(Fetch(base + "/api/games/1001/manifest").status, 200);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // SIGTERM must lead to a normal exit with code 0 through sigwait, not a death by signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The program removes its port file on the way out.
    EXPECT_FALSE(std::filesystem::exists(portFile));
    EXPECT_NE(ReadFile(dir / "stderr").find("GET /api/ping -> 200"), std::string::npos);
    // The catalogue was built into the root folder the program was given.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "games" / "1001" / "package.zip"));

    // Bad command lines are refused with the usage text.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000", "--root", root},
                                         std::vector<std::string>{"--root", root},
                                         std::vector<std::string>{"--port", "0"},
                                         std::vector<std::string>{"--port", "0", "--root", root, "--what", "x"}})
    {
        pid = SpawnProgram(bad, "/dev/null", "/dev/null");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << bad[2];
    }
}

} // namespace
