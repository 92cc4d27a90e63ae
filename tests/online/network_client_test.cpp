// The REST client's five transfers against the fake back end: what goes on the wire, the token rule, the
// failure rule, the resumable download and the log lines.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <random>
#include <thread>

#include "online/secret_masking.h"
#include "online_fixtures.h"
#include "platform/transfer_failure.h"
#include "support/test_certificates.h"

namespace {

using namespace online_test;
using testing_support::FakeReply;
using testing_support::FakeRoute;
using testing_support::RecordedRequest;

// Fixture for the client tests: from its use here, OnlineTest supplies the fake back end
// `backend`, a ready `client` aimed at it, a scratch folder `temp`, `LogText()` with the log so
// far and `ClosedPort()`.
class NetworkClientTest : public OnlineTest
{
protected:
    // Joins the back end's base URL and a path into an absolute URL. GetBytes and DownloadFile are
    // always handed such full URLs here, while Get, PostJson and PostMultipart get bare paths.
    std::string Url(const std::string& path) const { return backend.BaseUrl() + path; }
    // One fixed destination file. Tests that loop remove it between cases, because DownloadFile
    // resumes from whatever file it finds there.
    std::string Destination() const { return (temp / "download.bin").string(); }

    // Expects exactly one recorded request and returns it. With none it returns an empty
    // RecordedRequest, so the header checks that follow fail readably instead of reading past an
    // empty vector.
    RecordedRequest OnlyRequest() const
    {
        const auto requests = backend.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }
};

// The fixed seed 42 makes every call with the same size return the same bytes. The download tests
// rely on this to compare the written file with the package. The cast keeps only the low byte of
// each engine value.
std::string RandomBytes(size_t size)
{
    std::mt19937 engine(42);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine());
    return bytes;
}

//-----------------------------------------------------------------------------------------------------------
// URLs
//-----------------------------------------------------------------------------------------------------------

TEST(NetworkClientUrls, PathRuleTable)
{
    struct Case
    {
        const char* path;
        bool absolute;
    };
    const Case cases[] = {
        {"http://example.org/x", true},   {"https://example.org/x", true}, {"HTTP://example.org/x", false},
        {"Https://example.org/x", false}, {"/api/ping", false},            {"http:/x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkClient::IsAbsoluteUrl(c.path), c.absolute) << c.path;

    EXPECT_EQ(NetworkClient::BuildUrl("srv", 8080, "/api/ping"), "http://srv:8080/api/ping");
    // The port is not range-checked: -1 is written into the URL as it stands.
    EXPECT_EQ(NetworkClient::BuildUrl("srv", -1, "/x"), "http://srv:-1/x");
    EXPECT_EQ(NetworkClient::BuildUrl("srv", 80, "a b"), "http://srv:80a b");  // (nothing is encoded)
    // The constructor keeps host and port, and the getters return them unchanged.
    NetworkClient client("host.example", 9000);
    EXPECT_EQ(client.GetHost(), "host.example");
    EXPECT_EQ(client.GetPort(), 9000);
}

//-----------------------------------------------------------------------------------------------------------
// What each transfer sends
//-----------------------------------------------------------------------------------------------------------

TEST_F(NetworkClientTest, EachTransferSendsItsMethodHeadersAndBody)
{
    // The cases send both GET and POST to /echo, so this route's empty method has to match either
    // one.
    FakeRoute echo;
    echo.method = "";
    echo.path = "/echo";
    echo.reply = testing_support::TextReply("pong");
    backend.SetRoute(echo);

    // One row per transfer, holding the headers and body the back end must record for it. Only
    // PostJson omits User-Agent, and only DownloadFile never carries the token.
    struct Case
    {
        const char* name;
        const char* method;
        bool userAgent;
        const char* contentType;  // "" = no Content-Type header
        bool sendsToken;
        const char* body;
        // Runs the transfer with the given token and checks the transfer's own result.
        std::function<void(NetworkClient&, const std::string& token)> run;
    };
    const std::string url = Url("/echo");
    const std::string destination = Destination();
    const Case cases[] = {
        {"Get", "GET", true, "", true, "", [](NetworkClient& c, const std::string& t) { EXPECT_EQ(c.Get("/echo", t), "pong"); }},
        {"GetBytes", "GET", true, "", true, "",
         [&](NetworkClient& c, const std::string& t) {
             std::vector<std::uint8_t> out;
             EXPECT_TRUE(c.GetBytes(url, out, t));
             EXPECT_EQ(std::string(out.begin(), out.end()), "pong");
         }},
        {"PostJson", "POST", false, "application/json", true, R"({"a":1})",
         [](NetworkClient& c, const std::string& t) { EXPECT_EQ(c.PostJson("/echo", R"({"a":1})", t), "pong"); }},
        {"PostJson empty", "POST", false, "application/json", true, "",
         [](NetworkClient& c, const std::string& t) { EXPECT_EQ(c.PostJson("/echo", "", t), "pong"); }},
        {"PostMultipart", "POST", true, "multipart/form-data; boundary=BND", true, "--BND\r\nx\r\n--BND--\r\n",
         [](NetworkClient& c, const std::string& t) {
             EXPECT_EQ(c.PostMultipart("/echo", "--BND\r\nx\r\n--BND--\r\n", "BND", t), "pong");
         }},
        {"DownloadFile", "GET", true, "", false, "",
         [&](NetworkClient& c, const std::string&) {
             // Removes the file first, so each run downloads afresh instead of resuming the file
             // the previous token's run left behind.
             std::filesystem::remove(destination);
             EXPECT_TRUE(c.DownloadFile(url, destination, {}));
         }},
    };
    for (const Case& c : cases)
    {
        // Each transfer runs twice, with no token and with "T-1". An empty token must add no
        // Authorization header at all.
        for (const std::string token : {"", "T-1"})
        {
            SCOPED_TRACE(std::string(c.name) + " token='" + token + "'");
            // Clearing the record first lets OnlyRequest see just this run's request.
            backend.ClearRequests();
            c.run(*client, token);
            const RecordedRequest request = OnlyRequest();
            EXPECT_EQ(request.method, c.method);
            EXPECT_EQ(request.target, "/echo");
            EXPECT_EQ(request.HasHeader("User-Agent"), c.userAgent);
            if (c.userAgent)
            {
                EXPECT_EQ(request.Header("User-Agent"), "NorvoGameLauncher/1.0");
            }
            EXPECT_EQ(request.Header("Content-Type"), c.contentType);
            if (!token.empty() && c.sendsToken)
                EXPECT_EQ(request.Header("Authorization"), "Bearer T-1");
            else
                EXPECT_FALSE(request.HasHeader("Authorization"));
            EXPECT_EQ(request.body, c.body);
            // Content-Length is checked only for POST. For example, the multipart body
            // "--BND\r\nx\r\n--BND--\r\n" counts 5+2+1+2+7+2 = 19 bytes, and the empty JSON body
            // gives "0".
            if (std::string(c.method) == "POST")
            {
                EXPECT_EQ(request.Header("Content-Length"), std::to_string(std::string(c.body).size()));
            }
        }
    }
}

TEST_F(NetworkClientTest, TokenGoesOnlyToTheConfiguredBackEnd)
{
    backend.SetRoute("GET", "/who", testing_support::TextReply("me"));
    testing_support::FakeBackend other;
    ASSERT_TRUE(other.Start());
    other.SetRoute("GET", "/who", testing_support::TextReply("other"));

    struct Case
    {
        std::string url;
        bool sendsToken;
    };
    const Case cases[] = {
        {"/who", true},                                                   // a path: our server
        {Url("/who"), true},                                              // absolute, same host and port
        {"http://localhost:" + std::to_string(backend.Port()) + "/who", false},  // another host name
        {other.BaseUrl() + "/who", false},                                // another port
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        backend.ClearRequests();
        other.ClearRequests();
        // Get takes either a path (joined to the back end) or an absolute URL.
        EXPECT_FALSE(client->Get(c.url, "T-7").empty());
        std::vector<std::uint8_t> bytes;
        // GetBytes is exercised only with absolute URLs, so the bare path case skips it.
        if (NetworkClient::IsAbsoluteUrl(c.url))
        {
            EXPECT_TRUE(client->GetBytes(c.url, bytes, "T-7"));
        }
        // Requests from both servers are merged, so the header check covers the request wherever
        // it landed.
        auto requests = backend.Requests();
        for (const RecordedRequest& r : other.Requests())
            requests.push_back(r);
        // Asserting that something was recorded keeps the loop below from passing with nothing to
        // check.
        ASSERT_FALSE(requests.empty());
        for (const RecordedRequest& r : requests)
            EXPECT_EQ(r.HasHeader("Authorization"), c.sendsToken);
    }

    // A URL without a scheme: libcurl would take it anywhere, so it never carries the token.
    backend.ClearRequests();
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(client->GetBytes("127.0.0.1:" + std::to_string(backend.Port()) + "/who", bytes, "T-7"));
    // Exactly one request reaching the back end shows the scheme-less URL did resolve to it. The
    // missing header therefore comes from the token rule, not from the request going elsewhere.
    ASSERT_EQ(backend.RequestCount(), 1u);
    EXPECT_FALSE(backend.Requests()[0].HasHeader("Authorization"));
}

TEST_F(NetworkClientTest, HttpsBackEndGetsEveryRequestOverTls)
{
    // The fake back end speaks plain http: a client configured for https must fail the handshake rather
    // than send anything (the token least of all) in the clear.
    NetworkClient secure("127.0.0.1", backend.Port(), "https");
    // BaseUrl is scheme, host and port with no trailing slash.
    EXPECT_EQ(secure.BaseUrl(), "https://127.0.0.1:" + std::to_string(backend.Port()));
    backend.SetRoute("GET", "/api/x", testing_support::TextReply("plain"));
    // A failed handshake makes Get return the empty string, the same as any other failed transfer.
    EXPECT_EQ(secure.Get("/api/x", "secret-token"), "");
    EXPECT_FALSE(secure.DownloadFile(secure.BaseUrl() + "/api/x", Destination(), {}));
    // Zero recorded requests means nothing the client sent was taken as HTTP by the plain back
    // end.
    EXPECT_EQ(backend.RequestCount(), 0u);
    // A scheme other than http or https falls back to "http".
    EXPECT_EQ(NetworkClient("h", 1, "ftp").GetScheme(), "http");
}

// The client follows a redirect to another port. The first hop carries the token and the hop to
// the other server does not.
TEST_F(NetworkClientTest, RedirectToAnotherHostDropsTheToken)
{
    testing_support::FakeBackend other;
    ASSERT_TRUE(other.Start());
    other.SetRoute("GET", "/landing", testing_support::TextReply("landed"));
    backend.SetRedirect("/jump", other.BaseUrl() + "/landing");

    EXPECT_EQ(client->Get("/jump", "T-7"), "landed");
    ASSERT_EQ(backend.RequestsTo("GET", "/jump").size(), 1u);
    EXPECT_TRUE(backend.RequestsTo("GET", "/jump")[0].HasHeader("Authorization"));
    ASSERT_EQ(other.RequestsTo("GET", "/landing").size(), 1u);
    EXPECT_FALSE(other.RequestsTo("GET", "/landing")[0].HasHeader("Authorization"));
}

//-----------------------------------------------------------------------------------------------------------
// Replies and failures
//-----------------------------------------------------------------------------------------------------------

TEST_F(NetworkClientTest, StatusDecidesNothingForTextAndBytes)
{
    // Get and PostJson return the body whatever the status is. Only GetReply exposes the status,
    // and GetBytes judges success by whether any bytes came back.
    backend.SetRoute("GET", "/err", testing_support::JsonReply(R"({"error":"nope"})", 404));
    backend.SetRoute("GET", "/empty404", testing_support::TextReply("", 404));
    backend.SetRoute("GET", "/empty200", testing_support::TextReply(""));
    backend.SetRoute("POST", "/err", testing_support::JsonReply(R"({"error":"bad"})", 500));

    EXPECT_EQ(client->Get("/err", ""), R"({"error":"nope"})");
    EXPECT_EQ(client->Get("/empty404", ""), "");
    // Received() tells an empty 404 reply, which is an answer with status 404, apart from no
    // answer at all. Get alone returns "" for both.
    const HttpReply reply = client->GetReply("/empty404", "");
    EXPECT_TRUE(reply.Received());
    EXPECT_EQ(reply.httpStatus, 404);
    EXPECT_EQ(client->PostJson("/err", "{}", ""), R"({"error":"bad"})");
    // Pre-filled so the next check shows GetBytes empties the vector even when it returns false on
    // an empty body.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(client->GetBytes(Url("/empty200"), bytes, ""));
    EXPECT_TRUE(bytes.empty());
    // A non-empty error body still counts as bytes received, so a 404 returns true.
    EXPECT_TRUE(client->GetBytes(Url("/err"), bytes, ""));
}

TEST_F(NetworkClientTest, FailedTransfersYieldNothingAndLogTheError)
{
    // Of the 100000-byte reply only 5000 bytes are sent before the connection is cut. A partial
    // transfer is a failure, so the partial text is never returned.
    FakeReply cut = testing_support::TextReply(std::string(100000, 'x'));
    cut.cutAfter = 5000;
    backend.SetRoute("GET", "/cut", cut);

    EXPECT_EQ(client->Get("/cut", ""), "");  // (never the cut reply)
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(client->GetBytes(Url("/cut"), bytes, ""));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(client->Get("/api/users/search?q=a b", ""), "");  // (libcurl refuses a blank in a URL)

    // A port nothing listens on, so every transfer on `down` fails to connect.
    const int closed = ClosedPort();
    NetworkClient down("127.0.0.1", closed);
    const HttpReply reply = down.GetReply("/api/ping", "");
    EXPECT_FALSE(reply.Received());
    EXPECT_EQ(reply.httpStatus, 0);
    EXPECT_EQ(down.PostJson("/x", "{}", ""), "");
    EXPECT_EQ(down.PostMultipart("/x", "b", "B", ""), "");
    EXPECT_FALSE(down.GetBytes(down.BaseUrl() + "/x", bytes, ""));
    const std::string log = LogText();
    EXPECT_NE(log.find("CURL error: Transferred a partial file (host 127.0.0.1:" + std::to_string(backend.Port()) + ": "),
              std::string::npos);
    // Every kind of request names the host and libcurl's own reason (here: the port it could not reach).
    const std::string refused = "CURL error: Couldn't connect to server (host 127.0.0.1:" + std::to_string(closed) +
                                ": Failed to connect to 127.0.0.1 port " + std::to_string(closed);
    // Counts each occurrence of the refusal line. GetReply, PostJson, PostMultipart and GetBytes
    // on `down` each log it once, hence 4.
    size_t refusals = 0;
    for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 4u) << log;
    // A PostJson that received nothing logs status 0 and a response size of 0.
    EXPECT_NE(log.find("PostJson: HTTP code=0, response size=0"), std::string::npos);
}

// The handler runs once on the first answer that follows silence. A 503 counts as silence, while a
// 404 counts as an answer.
TEST_F(NetworkClientTest, TheFirstAnswerAfterSilenceRunsTheReturnHandlerOnce)
{
    backend.SetRoute("GET", "/down", testing_support::TextReply("<html>down</html>", 503));
    backend.SetRoute("GET", "/ok", testing_support::JsonReply(R"({"status":"ok"})"));
    backend.SetRoute("GET", "/missing", testing_support::TextReply("", 404));
    std::atomic<int> returns{0};
    client->SetReturnHandler([&] { ++returns; });
    // The copy's 404 in the third step is what raises the count to 1. The copy therefore shares
    // both the silence state and the handler with `client`.
    const NetworkClient copy(*client);  // (a copy shares what its original heard)

    struct Step
    {
        const char* what;
        std::function<void()> request;
        int returnsAfter;
    };
    // Trace: /ok gives 0 (no silence before it), the 503 starts silence, the copy's 404 makes 1,
    // the following /ok answers leave it at 1, the next 503 is silence again, and GetBytes on /ok
    // makes 2.
    const Step steps[] = {
        {"an answer with no silence before", [&] { client->Get("/ok", ""); }, 0},
        {"a gateway's 503", [&] { client->Get("/down", ""); }, 0},
        {"a 404 is an answer", [&] { copy.Get("/missing", ""); }, 1},
        {"answers go on", [&] { client->Get("/ok", ""); }, 1},
        {"a cut reply then an answer: no silence, no return", [&] { client->Get("/ok", ""); }, 1},
        {"silence again", [&] { client->Get("/down", ""); }, 1},
        {"an image's answer", [&] {
             std::vector<std::uint8_t> bytes;
             client->GetBytes(Url("/ok"), bytes, "");
         }, 2},
    };
    for (const Step& step : steps)
    {
        step.request();
        EXPECT_EQ(returns.load(), step.returnsAfter) << step.what;
    }

    // Removed: silence and an answer run nothing.
    client->SetReturnHandler(nullptr);
    client->Get("/down", "");
    client->Get("/ok", "");
    EXPECT_EQ(returns.load(), 2);
}

TEST_F(NetworkClientTest, ARefusedCertificateLogsTheHostAndTheReasonButNoSecret)
{
    // A back end whose certificate comes from an authority this client does not know.
    const testing_support::TestCertificates certificates = testing_support::MakeTestCertificates(temp / "tls");
    testing_support::FakeBackend secure;
    ASSERT_TRUE(secure.StartTls(certificates.certificate.string(), certificates.key.string()));
    secure.SetRoute("GET", "/api/x", testing_support::TextReply("secret reply"));
    // This client's trust store does not know the authority the test certificates come from, so
    // the handshake must be refused.
    const NetworkClient untrusting("127.0.0.1", secure.Port(), "https");

    EXPECT_EQ(untrusting.Get("/api/x?session=s3cr3t", "T-7"), "");
    EXPECT_FALSE(untrusting.DownloadFile(untrusting.BaseUrl() + "/api/x?session=s3cr3t", Destination(), {}));
    EXPECT_EQ(secure.RequestCount(), 0u);
    const std::string log = LogText();
    // Both messages name the host and port and libcurl's detailed reason. Get logs "CURL error",
    // while DownloadFile logs "CURL download error" together with the numeric code.
    const std::string host = "host 127.0.0.1:" + std::to_string(secure.Port()) + ": SSL certificate problem: ";
    EXPECT_NE(log.find("CURL error: SSL peer certificate or SSH remote key was not OK (" + host), std::string::npos) << log;
    EXPECT_NE(log.find("CURL download error: SSL peer certificate or SSH remote key was not OK (code 60, " + host),
              std::string::npos)
        << log;
    // The query value and the token never reach the log: only the host part of the URL is logged.
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(log.find("T-7"), std::string::npos);
}

// DescribeTransferFailure gives "host <host[:port]>: <detail>". It drops user info up to the last
// '@', path, query and fragment, keeps IPv6 brackets, uses the short text when the detail is
// empty, trims a trailing line end, and with no host returns the detail alone.
TEST(TransferFailureText, NamesTheHostWithoutWhatTheAddressMayHide)
{
    struct Case
    {
        const char* url;
        const char* detail;
        const char* expected;
    };
    const Case cases[] = {
        {"https://example.org:8443/api/x?token=t", "SSL certificate problem: self-signed certificate",
         "host example.org:8443: SSL certificate problem: self-signed certificate"},
        {"https://user:pa@ss@example.org/x#frag", "reason", "host example.org: reason"},
        {"http://[::1]:80?q=secret", "reason", "host [::1]:80: reason"},
        {"127.0.0.1:9000/who", "reason", "host 127.0.0.1:9000: reason"},         // (no scheme: libcurl guesses one)
        {"http://h/x", "", "host h: Short text"},                                 // (no detailed reason)
        {"http://h/x", "reason with a line end\n", "host h: reason with a line end"},
        {"", "reason", "reason"},
        {"/path/only?x=1", "reason", "reason"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DescribeTransferFailure(c.url, c.detail, "Short text"), c.expected) << c.url;
}

TEST_F(NetworkClientTest, PostJsonLogsTheBodyWithSecretsMasked)
{
    backend.SetRoute("POST", "/api/auth/login", testing_support::JsonReply(R"({"token":"tok-123"})"));
    EXPECT_EQ(client->PostJson("/api/auth/login", R"({"password":"hunter2","username":"ann"})", ""),
              R"({"token":"tok-123"})");
    const std::string log = LogText();
    EXPECT_NE(log.find("PostJson: url=" + Url("/api/auth/login") + R"(, body={"password":"***","username":"ann"})"),
              std::string::npos);
    EXPECT_NE(log.find("PostJson: HTTP code=200, response size=19"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

// Only the keys "password" and "token" are masked, matched in any letter case but never as a
// prefix ("tokens") or as a value ("name":"token"). The whole value, whether number, object or
// escaped string, becomes "***". A value cut off at the end is masked and closed with a quote.
TEST(SecretMasking, MasksPasswordAndTokenValuesOnly)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"password":"p","username":"u"})", R"({"password":"***","username":"u"})"},
        {R"({ "Token" : 12345 , "x":1})", R"({ "Token" : "***" , "x":1})"},
        {R"({"a":{"token":{"x":"}"}},"b":[1]})", R"({"a":{"token":"***"},"b":[1]})"},
        {R"({"token":"ab\"c","x":1})", R"({"token":"***","x":1})"},
        {R"({"token":"cut off)", R"({"token":"***")"},
        {R"({"name":"token","tokens":"t"})", R"({"name":"token","tokens":"t"})"},
        {"plain text with token: abc", "plain text with token: abc"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(online::MaskSecretValues(c.in), c.out) << c.in;
}

// BodyForLog keeps valid UTF-8 such as Cyrillic. Line ends and tabs become \r, \n and \t, and NUL,
// other control bytes and invalid UTF-8 become \xNN, so a body can never start a log line of its
// own.
TEST(SecretMasking, BodiesGoIntoTheLogAsOneLineOfTextWithSecretsMasked)
{
    struct Case
    {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"token":"t","name":"Алиса"})", R"({"token":"***","name":"Алиса"})"},
        {std::string("\x89PNG\r\n\x1a\n\0\xff", 10), R"(\x89PNG\r\n\x1a\n\x00\xff)"},
        {"{\"a\":1}\n2024-01-01 00:00:00 [ERROR] forged", R"({"a":1}\n2024-01-01 00:00:00 [ERROR] forged)"},
        {"cut \xd0", R"(cut \xd0)"},            // a character cut in two
        {"\xed\xa0\x80", R"(\xed\xa0\x80)"},  // a surrogate is no character
        {"tab\there", R"(tab\there)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(online::BodyForLog(c.in), c.out) << c.out;
}

TEST_F(NetworkClientTest, CancelEndsRunningTransfersAndRefusesNewOnes)
{
    // The reply is held for 20 seconds, long enough that only CancelTransfers can end the Get in
    // time.
    FakeRoute slow;
    slow.path = "/slow";
    slow.reply = testing_support::TextReply("late");
    slow.delay = 20s;
    backend.SetRoute(slow);

    std::string reply = "unset";
    std::thread request([&] { reply = client->Get("/slow", ""); });
    // Cancelling only after the request has arrived proves a running transfer is interrupted, not
    // just one that has not started yet.
    ASSERT_TRUE(backend.WaitForRequests(1, 10s));
    client->CancelTransfers();
    request.join();
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(client->IsCancelled());

    // Once cancelled, the client refuses new transfers without connecting: the recorded count
    // stays at the single /slow request.
    EXPECT_EQ(client->Get("/api/ping", ""), "");
    EXPECT_FALSE(client->DownloadFile(Url("/slow"), Destination(), {}));
    EXPECT_EQ(backend.RequestCount(), 1u);
    backend.Stop();  // (ends the held reply)
}

TEST_F(NetworkClientTest, PeerClosingMidUploadCostsOnlyTheTransfer)
{
    // Writing to a connection the peer has reset raises SIGPIPE, which ends the process unless
    // ignored. The test first checks it is already ignored before the upload.
    struct sigaction current{};
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);

    // A server that reads a little and then resets the connection while the client still writes.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Reads at most 4096 bytes, then closes with a linger time of zero, which sends a reset
    // instead of an orderly close.
    std::thread rude([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        char buffer[4096];
        (void)!read(peer, buffer, sizeof buffer);
        linger hard{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(peer);
    });
    NetworkClient rudeClient("127.0.0.1", ntohs(address.sin_port));
    // 32 << 20 is 33554432 bytes, far more than the socket buffers hold, so the client is still
    // writing when the reset arrives. The upload just fails with "".
    EXPECT_EQ(rudeClient.PostMultipart("/upload", std::string(32 << 20, 'z'), "B", "T"), "");
    rude.join();
    close(listener);
}

//-----------------------------------------------------------------------------------------------------------
// File download
//-----------------------------------------------------------------------------------------------------------

// Serves `package`, cutting the first `cuts` replies after `cutBytes` bytes of what they send.
void ServeCutPackage(testing_support::FakeBackend& backend, const std::string& package, int cuts, size_t cutBytes)
{
    // The counter lives behind a shared_ptr, so every copy of the handler counts the same replies.
    // For example, with cuts 2, replies 0 and 1 are cut and reply 2 is sent whole.
    auto served = std::make_shared<std::atomic<int>>(0);
    FakeRoute route;
    route.path = "/pkg";
    route.handler = [=](const RecordedRequest&) {
        FakeReply reply = testing_support::FileReply(package);
        if (served->fetch_add(1) < cuts)
            reply.cutAfter = cutBytes;
        return reply;
    };
    backend.SetRoute(route);
}

TEST_F(NetworkClientTest, DownloadCutTwiceResumesAndEndsByteIdentical)
{
    // A 1048576-byte package cut after 300000 bytes twice. The first resume asks from 300000 and
    // the second from 600000.
    const std::string package = RandomBytes(1 << 20);
    ServeCutPackage(backend, package, 2, 300000);
    std::uint64_t lastDone = 0, lastTotal = 0;
    ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), [&](std::uint64_t done, std::uint64_t total) {
        lastDone = done;
        lastTotal = total;
    }));
    EXPECT_EQ(testing_support::ReadFile(Destination()), package);

    const auto requests = backend.RequestsTo("GET", "/pkg");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].HasHeader("Range"));
    EXPECT_EQ(requests[1].Header("Range"), "bytes=300000-");
    EXPECT_EQ(requests[2].Header("Range"), "bytes=600000-");
    // (the counts are those of the last attempt)
    EXPECT_EQ(lastTotal, package.size() - 600000);
    EXPECT_EQ(lastDone, lastTotal);
    const std::string log = LogText();
    EXPECT_NE(log.find("Partial download (retry 1/3), resuming from 300000 bytes"), std::string::npos);
    EXPECT_NE(log.find("Partial download (retry 2/3), resuming from 600000 bytes"), std::string::npos);
}

TEST_F(NetworkClientTest, DownloadCutThreeTimesFailsAndKeepsThePartForLater)
{
    const std::string package = RandomBytes(1 << 20);
    // Three cuts of 100000 bytes each: a call makes at most three attempts, so the third cut fails
    // it with 300000 bytes on disk.
    ServeCutPackage(backend, package, 3, 100000);
    EXPECT_FALSE(client->DownloadFile(Url("/pkg"), Destination(), {}));
    EXPECT_EQ(testing_support::ReadFile(Destination()), package.substr(0, 300000));
    const std::string log = LogText();
    EXPECT_NE(log.find("Partial download (retry 2/3)"), std::string::npos);
    EXPECT_EQ(log.find("retry 3/3"), std::string::npos);
    EXPECT_NE(log.find("CURL download error: Transferred a partial file (code 18, host 127.0.0.1:" +
                       std::to_string(backend.Port()) + ": "),
              std::string::npos);

    // The next call resumes the kept part.
    ServeCutPackage(backend, package, 0, 0);
    ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), {}));
    EXPECT_EQ(testing_support::ReadFile(Destination()), package);
    EXPECT_NE(LogText().find("Resuming download from 300000 bytes"), std::string::npos);
}

TEST_F(NetworkClientTest, DownloadThatWroteNothingLeavesNoFile)
{
    // Every reply is cut after 0 bytes. With nothing written, the call must not leave an empty
    // file behind.
    ServeCutPackage(backend, RandomBytes(5000), 3, 0);
    EXPECT_FALSE(client->DownloadFile(Url("/pkg"), Destination(), {}));
    EXPECT_FALSE(std::filesystem::exists(Destination()));

    backend.SetRoute("GET", "/missing", testing_support::TextReply("<html>no such file</html>", 404));
    // The 404 fails the download (libcurl code 22) and its error page is not written to the
    // destination.
    EXPECT_FALSE(client->DownloadFile(Url("/missing"), Destination(), {}));
    EXPECT_FALSE(std::filesystem::exists(Destination()));
    EXPECT_NE(LogText().find("(code 22, host 127.0.0.1:" + std::to_string(backend.Port()) +
                             ": The requested URL returned error: 404)"),
              std::string::npos)
        << LogText();

    // A destination in a folder that does not exist makes the call fail rather than create the
    // folder.
    EXPECT_FALSE(client->DownloadFile(Url("/pkg"), (temp / "no-such-folder" / "f").string(), {}));
}

TEST_F(NetworkClientTest, GameImageDownloadGivesUpOnAStalledBackEnd)
{
    // The back end takes the request and then says nothing: the image download (which holds a loader
    // thread of the image cache) ends as failed instead of waiting for it.
    testing_support::FakeRoute stalled;
    // The route sits at the path this call for game 7's "header" requests. The two-minute delay
    // stands for a back end that answers nothing.
    stalled.path = "/api/games/7/icons/header";
    stalled.reply = testing_support::TextReply("late");
    stalled.delay = std::chrono::minutes(2);
    backend.SetRoute(stalled);
    client->SetImageStallLimits(StallLimits{1, 1, 1});  // (a second instead of ten, for each attempt)
    EXPECT_FALSE(client->DownloadGameImage(7, "header", Destination()));
    EXPECT_FALSE(std::filesystem::exists(Destination()));
}

TEST_F(NetworkClientTest, DownloadResumeTable)
{
    const std::string package = RandomBytes(200000);
    struct Case
    {
        const char* name;
        std::string existing;  // the destination before the call (absent when "-")
        bool ignoreRange;
        std::string firstRange;  // Range header of the first request ("" none)
        size_t requests;
    };
    // Traces: 50000 bytes on disk gives Range bytes=50000-. A server ignoring the range sends the
    // whole file, so the client restarts without Range. A complete 200000-byte file gets 416 and
    // is kept. The 200004-byte file also gets 416 but is longer, so it is fetched again.
    const Case cases[] = {
        {"no file", "-", false, "", 1},
        {"empty file is truncated and fetched whole", "", false, "", 1},
        {"partial file resumes", package.substr(0, 50000), false, "bytes=50000-", 1},
        {"server ignoring the range restarts from zero", package.substr(0, 50000), true, "bytes=50000-", 2},
        {"complete file is taken as it is (416)", package, false, "bytes=200000-", 1},
        {"stale longer file restarts from zero", package + "junk", false, "bytes=200004-", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Destination());
        if (c.existing != "-")
            testing_support::WriteFile(Destination(), c.existing);
        FakeReply reply = testing_support::FileReply(package);
        reply.ignoreRange = c.ignoreRange;
        backend.SetRoute("GET", "/pkg", reply);
        backend.ClearRequests();

        ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), {}));
        // Compared with == inside EXPECT_TRUE, so a mismatch does not print two 200000-byte
        // strings.
        EXPECT_TRUE(testing_support::ReadFile(Destination()) == package);
        const auto requests = backend.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[0].Header("Range"), c.firstRange);
        if (c.requests == 2)
        {
            EXPECT_FALSE(requests[1].HasHeader("Range"));
        }
    }
    // At least one case logs a resume from 0 bytes, though no first request in the table carries a
    // bytes=0- range.
    EXPECT_NE(LogText().find("Resuming download from 0 bytes"), std::string::npos);
}

TEST_F(NetworkClientTest, DownloadOfAFileThatChangedOnTheServerStartsAfresh)
{
    const std::string oldPackage = RandomBytes(200000);
    // The same length as the old package with one byte changed, so length alone cannot reveal the
    // change.
    std::string samePackageLength = oldPackage;
    samePackageLength[150000] ^= 0x55;
    struct Case
    {
        const char* name;
        bool oldComplete;        // the old package was downloaded whole (else cut after 50000 bytes)
        std::string served;      // what the server serves now
        size_t requests;
    };
    const Case cases[] = {
        {"partial, same length", false, samePackageLength, 2},
        {"partial, another length", false, RandomBytes(250000), 2},
        {"complete, same length", true, samePackageLength, 2},
        {"complete, unchanged", true, oldPackage, 1},
        {"partial, unchanged", false, oldPackage, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Destination());
        // The validator file beside the destination is removed too, so each case starts with no
        // record of an earlier download.
        std::filesystem::remove(Destination() + ".validator");
        // Three cuts of 50000 / 3 + 1 = 16667 bytes leave 50001 bytes, and the first call fails.
        // With no cuts it completes.
        ServeCutPackage(backend, oldPackage, c.oldComplete ? 0 : 3, 50000 / 3 + 1);
        EXPECT_EQ(client->DownloadFile(Url("/pkg"), Destination(), {}), c.oldComplete);
        backend.SetRoute("GET", "/pkg", testing_support::FileReply(c.served));
        backend.ClearRequests();

        ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), {}));
        EXPECT_TRUE(testing_support::ReadFile(Destination()) == c.served);
        const auto requests = backend.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        // Every first request carries If-Range, so a server whose file changed answers with the
        // whole file. The client then restarts without Range, which makes two requests.
        EXPECT_TRUE(requests[0].HasHeader("If-Range"));
        if (c.requests == 2)
        {
            EXPECT_FALSE(requests[1].HasHeader("Range"));
        }
    }
}

TEST_F(NetworkClientTest, DownloadResumesAfterAResetAndAStall)
{
    const std::string package = RandomBytes(1 << 20);
    auto requests = std::make_shared<std::atomic<int>>(0);
    FakeRoute route;
    route.path = "/pkg";
    route.handler = [package, requests](const RecordedRequest&) {
        FakeReply reply = testing_support::FileReply(package);
        const int n = requests->fetch_add(1);
        // The first reply is reset after 100000 bytes, and the second stalls after 200000 more.
        // The resumes therefore ask from 100000 and then from 300000.
        if (n == 0)
            reply.resetAfter = 100000;
        else if (n == 1)
        {
            reply.stallAfter = 200000;
            reply.stallFor = std::chrono::seconds(30);
        }
        return reply;
    };
    backend.SetRoute(route);
    // (a stall of one second counts here, instead of a minute; libcurl averages the rate over the last
    // seconds, so a high floor sees the stall soon after the burst before it)
    ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), {}, StallLimits{0, 256 * 1024, 1}));
    EXPECT_TRUE(testing_support::ReadFile(Destination()) == package);
    const auto sent = backend.RequestsTo("GET", "/pkg");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].Header("Range"), "bytes=100000-");
    EXPECT_EQ(sent[2].Header("Range"), "bytes=300000-");
}

TEST_F(NetworkClientTest, DownloadWithoutLengthNeverReportsProgress)
{
    FakeReply reply = testing_support::FileReply(RandomBytes(100000));
    // A chunked reply carries no Content-Length, so the total is unknown and the progress callback
    // is never called, though all 100000 bytes arrive.
    reply.chunked = true;
    backend.SetRoute("GET", "/pkg", reply);
    int calls = 0;
    ASSERT_TRUE(client->DownloadFile(Url("/pkg"), Destination(), [&](std::uint64_t, std::uint64_t) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::filesystem::file_size(Destination()), 100000u);
}

// libcurl's trace of a transfer holds its request headers: it never reaches the terminal (or a file the
// terminal is sent to), where a token could land.
TEST_F(NetworkClientTest, DownloadsLeaveNoTraceOnTheTerminal)
{
    backend.SetRoute("GET", "/pkg", testing_support::FileReply(RandomBytes(1000)));
    // Only the download runs while stderr is captured, so any libcurl trace it printed would show
    // up in `terminal`.
    testing::internal::CaptureStderr();
    const bool downloaded = client->DownloadFile(Url("/pkg"), Destination(), {});
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(terminal, "");
}

} // namespace
