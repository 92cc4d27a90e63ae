// A real HTTP server on 127.0.0.1 that stands in for the launcher's back end in tests.
//
// Tests declare routes (method + path, or a prefix or a regular expression) with a fixed reply or a
// handler that builds one per request, and read back a log of every request the server saw. Replies can
// be delayed or held until the test lets them go, answer "Range: bytes=N-" like a file server (or ignore
// it), stop after K body bytes while announcing the full length (the client sees a partial transfer), or
// stream without a length. Unknown paths get a 404 page with a body. "Expect: 100-continue" uploads are
// answered with "100 Continue".
//
// Every member function is thread-safe; handlers run on the server's worker threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct RecordedRequest
{
    std::string method;
    std::string target;  // path and query exactly as sent ("/api/users/search?q=a")
    std::string path;    // the target without its query
    std::string query;   // the text after the first '?', empty without one
    HeaderList headers;  // every header (names as sent; sorted by name, case-insensitively)
    std::string body;
    int remotePort = 0;  // the client's end of the connection
    int localPort = 0;   // the server's end

    // Value of the first header called `name` (case-insensitive); empty when there is none.
    std::string Header(std::string_view name) const;
    // Whether a header called `name` (case-insensitive) was sent, even with an empty value.
    bool HasHeader(std::string_view name) const;
};

struct FakeReply
{
    int status = 200;
    std::string contentType;       // empty: none given (the server then says text/plain for a body)
    HeaderList headers;            // extra headers, sent as given
    std::string body;
    // A 200 reply answers "Range: bytes=N-" or "bytes=N-M" like a file server: 206 with
    // "Content-Range: bytes N-M/len", or 416 with "Content-Range: bytes */len" when N >= len. Other
    // range forms are ignored (200 with the whole body). Set to always answer 200 with the whole body.
    // (A Range header that does not parse at all, such as "bytes=5-2", gets httplib's own 416 before any
    // route is asked.)
    bool ignoreRange = false;
    // Sends only this many bytes of the (ranged) body, announcing its full Content-Length, then closes
    // the connection.
    std::optional<std::size_t> cutAfter;
    // Sends the body with chunked transfer coding and no Content-Length.
    bool chunked = false;
    // Sends the body (with its Content-Length) at about this many bytes per second, in small pieces;
    // 0: at once.
    std::size_t bytesPerSecond = 0;
    // Like cutAfter, but the connection is reset (RST) instead of closed, as a dropped router does.
    std::optional<std::size_t> resetAfter;
    // Sends this many bytes of the (ranged) body, then nothing for `stallFor` (Stop cuts it short), then
    // closes the connection.
    std::optional<std::size_t> stallAfter;
    std::chrono::milliseconds stallFor{0};
};

// Reply helpers for the usual shapes.
FakeReply JsonReply(std::string body, int status = 200);
FakeReply TextReply(std::string body, int status = 200);
// A file as a file server sends it: with an ETag made from its bytes and a Last-Modified date, and
// "If-Range" honoured (a range is served only while the validator sent matches; else the whole file).
FakeReply FileReply(std::string bytes, std::string contentType = "application/octet-stream");
FakeReply RedirectReply(std::string location, int status = 302);

enum class PathMatch
{
    Exact,   // the request path equals `path`
    Prefix,  // the request path starts with `path`
    Regex,   // `path` is a POSIX extended expression that must match the whole request path
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

struct FakeRoute
{
    std::string method = "GET";  // compared exactly; empty matches every method
    std::string path;
    PathMatch match = PathMatch::Exact;
    FakeReply reply;             // the answer when `handler` is empty
    FakeHandler handler;         // builds the answer per request (may throw: the client then gets a 500)
    std::chrono::milliseconds delay{0};  // wait before answering; Stop cuts the wait short
    // Holds each reply (after `delay`) until the first FakeBackend::ReleaseHeldReplies after SetRoute, or
    // Stop, so a test can look at the client while it waits for the answer, however slow the machine. The
    // request is in the log before it is held. (A minute at most: a test that fails before its release
    // does not hang.)
    bool held = false;
};

class FakeBackend
{
public:
    FakeBackend();
    ~FakeBackend();  // stops the server
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // Listens on 127.0.0.1 at `port` (0: a free port the system picks) and serves on a thread of its own
    // until Stop. Returns false when the port cannot be bound or the server already runs. Routes and the
    // log survive a Stop, and the server can be started again.
    bool Start(int port = 0);
    // The same over TLS (https), with the server's certificate chain and private key from PEM files
    // (support/test_certificates.h makes them). False also when they cannot be loaded.
    bool StartTls(const std::string& certificateFile, const std::string& keyFile, int port = 0);
    // Stops listening, ends pending delays and joins the server's threads. Harmless when not running.
    // Not to be called from inside a handler (it would wait for itself).
    void Stop();
    bool IsRunning() const;
    int Port() const;             // 0 while not started
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>" ("https://" when started with StartTls)

    // Adds a route, replacing one with the same method, match kind and path. An exact route wins over
    // prefix and regex routes; among those the one added first wins. Throws std::invalid_argument for a
    // bad expression.
    void SetRoute(FakeRoute route);
    // Shorthands for an exact route with a fixed reply.
    void SetRoute(std::string method, std::string path, FakeReply reply);
    void SetRedirect(std::string path, std::string location, int status = 302);
    // Removes the route with that method, match kind and path; false when there was none.
    bool RemoveRoute(const std::string& method, const std::string& path, PathMatch match = PathMatch::Exact);
    void ClearRoutes();
    // The answer for a request that no route matches (default: 404 with a small HTML page).
    void SetNotFoundReply(FakeReply reply);

    // A copy of the log, oldest first. A request is logged when its body has arrived, before any delay.
    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // Requests with that method and path (query ignored), oldest first.
    std::vector<RecordedRequest> RequestsTo(const std::string& method, const std::string& path) const;
    void ClearRequests();
    // Waits until the log holds at least `count` requests; false when `timeout` passed first.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // Ends the hold of every held route set so far, for the requests that came and those still to come;
    // a route set again with `held` holds until the next release.
    void ReleaseHeldReplies();

    // Called on the server's thread after each reply is chosen, with the request and the status sent.
    // For the standalone program's console; tests read the log instead.
    void SetAccessLog(std::function<void(const RecordedRequest&, int status)> sink);

private:
    bool Serve(int port, const std::string* certificateFile, const std::string* keyFile);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testing_support
