// The fake back end: cpp-httplib serves, this file decides every answer.
//
// Index
// [SECTION] Requests and reply helpers
// [SECTION] Route table
// [SECTION] Answering a request
// [SECTION] Server life cycle
// [SECTION] Request log

#include "support/fake_backend.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex.h>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Workers answering at once; delayed routes hold one each while they wait.
constexpr std::size_t kWorkerThreads = 16;
// Largest piece of a chunked reply.
constexpr std::size_t kChunkSize = 16 * 1024;

// Compares header names the way HTTP wants them, without regard to case, through std::tolower on
// unsigned char so bytes above 127 never reach it as negative values; strings of different length
// are told apart by the size check before any character is looked at.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Requests and reply helpers
//-----------------------------------------------------------------------------------------------------------

std::string RecordedRequest::Header(std::string_view name) const
{
    // Returns the value of the first header whose name matches; an absent header and one sent
    // empty both give an empty string, so callers that must tell them apart ask HasHeader first,
    // as IfRangeHolds does.
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringCase(key, name))
            return value;
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return EqualsIgnoringCase(header.first, name); });
}

namespace {

// Shared by every reply helper below, so each reply starts with no extra headers and the given
// status, type and body.
FakeReply MakeReply(int status, std::string contentType, std::string body)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

} // namespace

FakeReply JsonReply(std::string body, int status)
{
    return MakeReply(status, "application/json", std::move(body));
}

FakeReply TextReply(std::string body, int status)
{
    return MakeReply(status, "text/plain; charset=utf-8", std::move(body));
}

// The ETag depends only on the bytes: a 64-bit FNV-1a hash plus the length in hex, so the same
// file served twice gets the same tag and a client's If-Range check keeps matching until the file
// changes.
FakeReply FileReply(std::string bytes, std::string contentType)
{
    // (FNV-1a of the bytes with their length: another file gets another ETag)
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash), bytes.size());
    FakeReply reply = MakeReply(200, std::move(contentType), std::move(bytes));
    reply.headers.emplace_back("ETag", etag);
    // Every file reply carries this same Last-Modified value, and IfRangeHolds accepts it as well
    // as the ETag.
    reply.headers.emplace_back("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
    return reply;
}

FakeReply RedirectReply(std::string location, int status)
{
    // The body is a short human-readable note; clients are expected to follow the Location header
    // added below.
    FakeReply reply = TextReply("Redirecting to " + location, status);
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

namespace {

// The reply for paths no route matches, until SetNotFoundReply replaces it.
FakeReply DefaultNotFoundReply()
{
    return MakeReply(404, "text/html; charset=utf-8",
                     "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
                     "<body><h1>404 Not Found</h1><p>No such resource on this server.</p></body></html>\n");
}

// httplib parses multipart and form bodies itself (and refuses form bodies above 8 KiB), leaving tests
// without the bytes that were sent. Before it reads a body, every Content-Type gets this mark in front, so
// httplib sees an opaque type; the log shows the header as sent.
constexpr std::string_view kOpaqueTypeMark = "x-fake-backend-opaque/";

// Returning Unhandled lets httplib go on to its normal routing, which sends every request to
// Answer; the mark only changes how httplib itself treats the body.
httplib::Server::HandlerResponse MakeBodyOpaque(const httplib::Request& req, httplib::Response&)
{
    // Runs before httplib reads the body; the request object itself is not const in httplib.
    auto range = const_cast<httplib::Request&>(req).headers.equal_range("Content-Type");
    for (auto it = range.first; it != range.second; ++it)
        it->second.insert(0, kOpaqueTypeMark);
    return httplib::Server::HandlerResponse::Unhandled;
}

// httplib adds the peer's and its own address to the request headers; they were never sent.
bool IsAddedByServer(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Turns httplib's request into the copy kept in the log and handed to route handlers, so handlers
// and tests see the same data.
RecordedRequest Record(const httplib::Request& req)
{
    RecordedRequest rec;
    rec.method = req.method;
    rec.target = req.target;
    // The raw target, not httplib's decoded path: tests check what the client put on the wire.
    const std::size_t question = rec.target.find('?');
    // For "/games/1001?x=1" the path is "/games/1001" and the query "x=1"; with no '?' the substr
    // takes the whole target and the query stays empty.
    rec.path = rec.target.substr(0, question);
    if (question != std::string::npos)
        rec.query = rec.target.substr(question + 1);
    for (const auto& [name, value] : req.headers)
    {
        if (IsAddedByServer(name))
            continue;
        // Takes the opaque mark back off so the log holds the Content-Type exactly as the client
        // sent it.
        if (EqualsIgnoringCase(name, "Content-Type") && value.starts_with(kOpaqueTypeMark))
            rec.headers.emplace_back(name, value.substr(kOpaqueTypeMark.size()));
        else
            rec.headers.emplace_back(name, value);
    }
    rec.body = req.body;
    // Both ports are kept so a reset reply can later find this connection's socket in
    // ResetConnection.
    rec.remotePort = req.remote_port;
    rec.localPort = req.local_port;
    return rec;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Route table
//-----------------------------------------------------------------------------------------------------------

struct FakeBackend::State
{
    // A route as stored in the table, with what is needed to match and hold it besides the route
    // the test gave.
    struct StoredRoute
    {
        FakeRoute route;
        std::shared_ptr<const regex_t> expression;  // compiled once for PathMatch::Regex
        std::uint64_t releasesAtSet = 0;  // a held route holds its replies until the next release
    };

    // Serve and Stop take stopMutex while holding lifeMutex; elsewhere each method here holds only
    // one of these mutexes at a time, which SetRoute keeps by reading Releases before it locks
    // routesMutex.
    mutable std::mutex routesMutex;  // routes, notFound, accessLog
    std::vector<StoredRoute> routes;
    FakeReply notFound = DefaultNotFoundReply();
    std::function<void(const RecordedRequest&, int)> accessLog;

    mutable std::mutex logMutex;
    mutable std::condition_variable logChanged;
    std::vector<RecordedRequest> log;

    std::mutex stopMutex;  // stopping, releases
    std::condition_variable stopSignal;
    bool stopping = false;
    // Compared with StoredRoute::releasesAtSet: a held reply goes out once this count moves past
    // the value it had when its route was set.
    std::uint64_t releases = 0;  // calls of ReleaseHeldReplies so far

    std::mutex lifeMutex;  // Start and Stop
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // Zero whenever no server runs; IsRunning and Port read it without taking lifeMutex.
    std::atomic<int> port{0};
    std::atomic<bool> tls{false};

    static bool PathMatches(const StoredRoute& stored, const std::string& path);
    std::optional<StoredRoute> FindRoute(const RecordedRequest& rec) const;
    void Answer(const httplib::Request& req, httplib::Response& res);
    void WaitUnlessStopping(std::chrono::milliseconds delay);
    std::uint64_t Releases();
    void HoldUntilReleased(std::uint64_t releasesAtSet);
};

namespace {

// POSIX rather than std::regex: libstdc++'s <regex> sets off GCC 12's -Wmaybe-uninitialized in the
// sanitizer builds. Anchored, so the expression has to match the whole path.
std::shared_ptr<const regex_t> CompileWholePathExpression(const std::string& pattern)
{
    // The pattern is wrapped as "^(...)$", so "/games/[0-9]+" matches "/games/12" but not
    // "/games/12/x"; REG_NOSUB because only match or no match is needed. On failure the regex_t is
    // deleted and an invalid_argument carries regerror's text; on success the shared_ptr's deleter
    // runs regfree before delete.
    auto* expression = new regex_t;
    const int rc = regcomp(expression, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB);
    if (rc != 0)
    {
        char message[256];
        regerror(rc, expression, message, sizeof message);
        delete expression;
        throw std::invalid_argument("fake back end: bad route expression \"" + pattern + "\": " + message);
    }
    return std::shared_ptr<const regex_t>(expression, [](const regex_t* e) {
        regfree(const_cast<regex_t*>(e));
        delete e;
    });
}

// A route's identity is its method, path and match kind together, so "/a" as Exact and "/a" as
// Prefix are two routes that can coexist.
bool SameRoute(const FakeRoute& a, const std::string& method, const std::string& path, PathMatch match)
{
    return a.method == method && a.path == path && a.match == match;
}

} // namespace

// For Prefix, "/games/" matches "/games/1001/package.zip"; expression is set only for Regex
// routes, which SetRoute compiles before storing them.
bool FakeBackend::State::PathMatches(const StoredRoute& stored, const std::string& path)
{
    switch (stored.route.match)
    {
    case PathMatch::Exact: return path == stored.route.path;
    case PathMatch::Prefix: return path.starts_with(stored.route.path);
    case PathMatch::Regex: return regexec(stored.expression.get(), path.c_str(), 0, nullptr, 0) == 0;
    }
    return false;
}

// An empty method matches any method. An Exact match is returned at once, wherever it sits in the
// table; otherwise the first Prefix or Regex route in table order wins. The route is copied out so
// the caller can use it after the lock is released.
std::optional<FakeBackend::State::StoredRoute> FakeBackend::State::FindRoute(const RecordedRequest& rec) const
{
    std::lock_guard lock(routesMutex);
    const StoredRoute* best = nullptr;
    for (const StoredRoute& stored : routes)
    {
        if (!stored.route.method.empty() && stored.route.method != rec.method)
            continue;
        if (!PathMatches(stored, rec.path))
            continue;
        if (stored.route.match == PathMatch::Exact)
            return stored;
        if (!best)
            best = &stored;
    }
    if (best)
        return *best;
    return std::nullopt;
}

// The expression is compiled before the lock is taken, so a bad pattern throws
// std::invalid_argument and leaves the table as it was. releasesAtSet records the release count at
// this moment, so a held route waits for a release made after it was set, not an earlier one.
void FakeBackend::SetRoute(FakeRoute route)
{
    State::StoredRoute stored;
    if (route.match == PathMatch::Regex)
        stored.expression = CompileWholePathExpression(route.path);
    stored.route = std::move(route);
    stored.releasesAtSet = m_state->Releases();
    std::lock_guard lock(m_state->routesMutex);
    auto& routes = m_state->routes;
    const FakeRoute& r = stored.route;
    auto old = std::find_if(routes.begin(), routes.end(),
                            [&](const State::StoredRoute& s) { return SameRoute(s.route, r.method, r.path, r.match); });
    // A route with the same identity is replaced in place, keeping its position, which decides
    // which of several Prefix or Regex routes matches first.
    if (old != routes.end())
        *old = std::move(stored);
    else
        routes.push_back(std::move(stored));
}

void FakeBackend::SetRoute(std::string method, std::string path, FakeReply reply)
{
    FakeRoute route;
    route.method = std::move(method);
    route.path = std::move(path);
    route.reply = std::move(reply);
    SetRoute(std::move(route));
}

// Redirects answer GET requests only; the status is whatever the caller passes.
void FakeBackend::SetRedirect(std::string path, std::string location, int status)
{
    SetRoute("GET", std::move(path), RedirectReply(std::move(location), status));
}

// Returns true when a route with that exact identity was removed; requests already being answered
// keep the copy FindRoute gave them.
bool FakeBackend::RemoveRoute(const std::string& method, const std::string& path, PathMatch match)
{
    std::lock_guard lock(m_state->routesMutex);
    return std::erase_if(m_state->routes, [&](const State::StoredRoute& s) {
               return SameRoute(s.route, method, path, match);
           }) > 0;
}

// Only the routes go; the not-found reply and the access log sink stay.
void FakeBackend::ClearRoutes()
{
    std::lock_guard lock(m_state->routesMutex);
    m_state->routes.clear();
}

void FakeBackend::SetNotFoundReply(FakeReply reply)
{
    std::lock_guard lock(m_state->routesMutex);
    m_state->notFound = std::move(reply);
}

// The sink is copied out and called outside the lock in Answer, once per answered request, with
// the final status.
void FakeBackend::SetAccessLog(std::function<void(const RecordedRequest&, int status)> sink)
{
    std::lock_guard lock(m_state->routesMutex);
    m_state->accessLog = std::move(sink);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Answering a request
//-----------------------------------------------------------------------------------------------------------

namespace {

// last stays empty for an open-ended range such as "bytes=500-".
struct ByteRange
{
    std::size_t first = 0;
    std::optional<std::size_t> last;
};

bool ParseSize(std::string_view text, std::size_t& value)
{
    // Digits only and at most 18 of them, so the value is below 10^18 and std::stoull can neither
    // overflow nor throw; signs, spaces and empty text are refused.
    if (text.empty() || text.size() > 18 || 
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoull(std::string(text));
    return true;
}

// "bytes=N-" or "bytes=N-M" (M >= N); any other form (suffix, several ranges) is not understood.
std::optional<ByteRange> ParseByteRange(const std::string& header)
{
    // "bytes=0-499" gives first 0 and last 499; "bytes=-500" fails because the text before the
    // dash is empty; "bytes=0-1,5-6" fails because "1,5-6" is not all digits. A failed parse makes
    // Send ignore the header and send the whole body.
    constexpr std::string_view prefix = "bytes=";
    if (!header.starts_with(prefix))
        return std::nullopt;
    const std::string_view spec = std::string_view(header).substr(prefix.size());
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    ByteRange range;
    if (!ParseSize(spec.substr(0, dash), range.first))
        return std::nullopt;
    const std::string_view lastText = spec.substr(dash + 1);
    if (!lastText.empty())
    {
        std::size_t last = 0;
        if (!ParseSize(lastText, last) || last < range.first)
            return std::nullopt;
        range.last = last;
    }
    return range;
}

// Narrows `body` to the asked range and sets status and Content-Range the way a file server does.
void ApplyRange(const ByteRange& range, std::string& body, httplib::Response& res)
{
    const std::size_t length = body.size();
    if (range.first >= length)
    {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(length));
        body.clear();
        return;
    }
    const std::size_t last = std::min(range.last.value_or(length - 1), length - 1);
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(last) + "/" +
                                        std::to_string(length));
    body = body.substr(range.first, last - range.first + 1);
}

// "If-Range" (when sent) must name the reply's ETag or Last-Modified for the range to be served.
bool IfRangeHolds(const RecordedRequest& rec, const FakeReply& reply)
{
    // With no If-Range the range is always served; otherwise the header must equal, character for
    // character including quotes, the reply's ETag or Last-Modified value, or Send sends the whole
    // body with 200.
    if (!rec.HasHeader("If-Range"))
        return true;
    const std::string wanted = rec.Header("If-Range");
    for (const auto& [name, value] : reply.headers)
        if ((EqualsIgnoringCase(name, "ETag") || EqualsIgnoringCase(name, "Last-Modified")) && value == wanted)
            return true;
    return false;
}

// Makes the server's socket of the connection between `localPort` and `remotePort` end with a reset
// (RST) when httplib closes it.
void ResetConnection(int localPort, int remotePort)
{
    // Walks the process's open descriptors; those that are not connected sockets fail getsockname
    // or getpeername and are skipped, as are non-IPv4 ones. When none matches, nothing changes and
    // the connection closes the usual way.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort)
        {
            // Lingering switched on with a zero timeout makes close discard unsent data and send
            // RST instead of a normal FIN.
            const linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            return;
        }
    }
}

using StallWait = std::function<void(std::chrono::milliseconds)>;

// A range is applied first, and only to status 200 replies without ignoreRange, so the delivery
// modes below act on the narrowed body. The modes are tried in order (chunked, paced, stall,
// reset, cut, whole body) and only the first that applies is used; a stall, reset or cut point at
// or past the body's end falls through to the next.
void Send(const RecordedRequest& rec, FakeReply reply, httplib::Response& res, const StallWait& stallWait)
{
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    // Held by shared_ptr because the content providers are called by httplib after Send has
    // returned and must keep the bytes alive.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    if (reply.status == 200 && !reply.ignoreRange && rec.HasHeader("Range") && IfRangeHolds(rec, reply))
        if (const auto range = ParseByteRange(rec.Header("Range")))
            ApplyRange(*range, *body, res);

    // httplib writes the Content-Type it is handed even when empty, so give it one for streamed bodies.
    const std::string streamedType = reply.contentType.empty() ? "text/plain" : reply.contentType;
    if (reply.chunked)
    {
        // A 40 KiB body goes out as pieces of 16, 16 and 8 KiB at offsets 0, 16384 and 32768; the
        // call at offset 40960 ends the chunked stream.
        res.set_chunked_content_provider(streamedType, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size())
            {
                sink.done();
                return true;
            }
            return sink.write(body->data() + offset, std::min(kChunkSize, body->size() - offset));
        });
    }
    else if (reply.bytesPerSecond > 0)
    {
        constexpr std::size_t kPacedPiece = 4096;
        // At 8192 bytes per second each 4096-byte piece is preceded by a 500 ms pause; the
        // division rounds down, so above 4,096,000 bytes per second the pause is 0.
        const auto pause = std::chrono::milliseconds(kPacedPiece * 1000 / reply.bytesPerSecond);
        res.set_content_provider(body->size(), streamedType,
                                 [stallWait, body, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // The pause goes through WaitUnlessStopping, so Stop cuts it
                                     // short instead of waiting out a slow download.
                                     stallWait(pause);
                                     return sink.write(body->data() + offset,
                                                       std::min({length, kPacedPiece, body->size() - offset}));
                                 });
    }
    else if (reply.stallAfter && *reply.stallAfter < body->size())
    {
        // Sends the first stallAt bytes, then on the next call waits stallFor and returns false,
        // so the client sees the connection dropped with the body short of its announced length.
        const std::size_t stallAt = *reply.stallAfter;
        res.set_content_provider(body->size(), streamedType,
                                 [stallWait, body, stallAt, stallFor = reply.stallFor](
                                     std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= stallAt)
                                     {
                                         stallWait(stallFor);
                                         return false;
                                     }
                                     return sink.write(body->data() + offset, std::min(length, stallAt - offset));
                                 });
    }
    else if (reply.resetAfter && *reply.resetAfter < body->size())
    {
        // Like the cut below, but the socket is first set to reset, so the client sees a
        // connection reset rather than a plain close.
        const std::size_t cut = *reply.resetAfter;
        res.set_content_provider(body->size(), streamedType,
                                 [body, cut, rec](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= cut)
                                     {
                                         ResetConnection(rec.localPort, rec.remotePort);
                                         return false;
                                     }
                                     return sink.write(body->data() + offset, std::min(length, cut - offset));
                                 });
    }
    else if (reply.cutAfter && *reply.cutAfter < body->size())
    {
        const std::size_t cut = *reply.cutAfter;
        // The full length goes out in the header; returning false after `cut` bytes makes httplib drop
        // the connection, so the client sees a short body.
        res.set_content_provider(body->size(), streamedType,
                                 [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= cut)
                                         return false;
                                     return sink.write(body->data() + offset, std::min(length, cut - offset));
                                 });
    }
    else
    {
        // Only the whole-body path sends no Content-Type when the reply has none.
        if (!reply.contentType.empty())
            res.set_header("Content-Type", reply.contentType);
        res.body = std::move(*body);
    }
}

} // namespace

// Returns after the delay or as soon as Stop sets stopping, whichever comes first.
void FakeBackend::State::WaitUnlessStopping(std::chrono::milliseconds delay)
{
    std::unique_lock lock(stopMutex);
    stopSignal.wait_for(lock, delay, [this] { return stopping; });
}

std::uint64_t FakeBackend::State::Releases()
{
    std::lock_guard lock(stopMutex);
    return releases;
}

void FakeBackend::State::HoldUntilReleased(std::uint64_t releasesAtSet)
{
    // A held reply waits until the next ReleaseHeldReplies, until Stop, or at most one minute, and
    // then goes out.
    constexpr auto kLongestHold = std::chrono::minutes(1);
    std::unique_lock lock(stopMutex);
    stopSignal.wait_for(lock, kLongestHold, [&] { return stopping || releases != releasesAtSet; });
}

void FakeBackend::State::Answer(const httplib::Request& req, httplib::Response& res)
{
    // Each request is logged before its route is looked up, delayed or held, so WaitForRequests
    // sees a request whose reply is still being held.
    RecordedRequest rec = Record(req);
    // httplib would apply Range to the reply on its own after this handler; the fake answers Range itself
    // (or ignores it), so the parsed ranges are dropped. The request object is not const in httplib.
    const_cast<httplib::Request&>(req).ranges.clear();
    {
        std::lock_guard lock(logMutex);
        log.push_back(rec);
    }
    logChanged.notify_all();

    FakeReply reply;
    // The route is a copy: the table may change or be cleared while this request is delayed or
    // held without affecting it.
    if (std::optional<StoredRoute> stored = FindRoute(rec))
    {
        FakeRoute* route = &stored->route;
        // A route's delay runs first and its hold after, so a held route with a delay waits at
        // least the delay even when released early.
        if (route->delay.count() > 0)
            WaitUnlessStopping(route->delay);
        if (route->held)
            HoldUntilReleased(stored->releasesAtSet);
        try
        {
            // Moving the stored reply only empties this request's copy, so the table still holds
            // the reply for the next request; an exception from a handler becomes a 500 text
            // reply.
            reply = route->handler ? route->handler(rec) : std::move(route->reply);
        }
        catch (const std::exception& e)
        {
            reply = TextReply(std::string("fake back end: handler failed: ") + e.what(), 500);
        }
    }
    else
    {
        std::lock_guard lock(routesMutex);
        reply = notFound;
    }

    // Kept before the reply is moved into Send; the logged status prefers res.status, which a
    // range may have turned into 206 or 416.
    const int status = reply.status;
    Send(rec, std::move(reply), res, [this](std::chrono::milliseconds wait) { WaitUnlessStopping(wait); });
    std::function<void(const RecordedRequest&, int)> sink;
    {
        std::lock_guard lock(routesMutex);
        // The sink is copied under the lock and called outside it, so it may itself call back into
        // the back end without deadlocking on routesMutex.
        sink = accessLog;
    }
    if (sink)
        sink(rec, res.status > 0 ? res.status : status);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Server life cycle
//-----------------------------------------------------------------------------------------------------------

FakeBackend::FakeBackend() : m_state(std::make_unique<State>()) {}

FakeBackend::~FakeBackend()
{
    // Stopping here ends the listener thread and its workers before State is destroyed, since they
    // call into it.
    Stop();
}

bool FakeBackend::Start(int port)
{
    return Serve(port, nullptr, nullptr);
}

bool FakeBackend::StartTls(const std::string& certificateFile, const std::string& keyFile, int port)
{
    return Serve(port, &certificateFile, &keyFile);
}

// lifeMutex keeps Start, StartTls and Stop from running at once. Returns false when a server
// already runs, the port is out of range, the TLS files do not load, binding fails or the accept
// loop does not start within ten seconds.
bool FakeBackend::Serve(int port, const std::string* certificateFile, const std::string* keyFile)
{
    std::lock_guard life(m_state->lifeMutex);
    if (m_state->server || port < 0 || port > 65535)
        return false;

    std::unique_ptr<httplib::Server> server;
    if (certificateFile)
    {
        auto tlsServer = std::make_unique<httplib::SSLServer>(certificateFile->c_str(), keyFile->c_str());
        if (!tlsServer->is_valid())
            return false;
        server = std::move(tlsServer);
    }
    else
    {
        server = std::make_unique<httplib::Server>();
    }
    // Sixteen workers: a request held or delayed keeps one busy, so at most that many can wait at
    // once.
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // Idle keep-alive connections hold a worker; let them go soon.
    server->set_keep_alive_timeout(2);
    State* state = m_state.get();
    const httplib::Server::Handler handler = [state](const httplib::Request& req, httplib::Response& res) {
        state->Answer(req, res);
    };
    // Runs before httplib reads the body, which is why the Content-Type mark takes effect.
    server->set_pre_routing_handler(MakeBodyOpaque);
    // Every method and path reaches Answer; the route table decides, so routes can change at run time.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);

    // Port 0 asks for any free port and gives its number (or -1); a fixed port gives itself when
    // it can be bound and -1 otherwise. Either way the server listens only on the loopback
    // address.
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;

    {
        // Cleared again so that after a Stop and a new Start, delays and holds do not end at once.
        std::lock_guard lock(m_state->stopMutex);
        m_state->stopping = false;
    }
    httplib::Server* raw = server.get();
    m_state->listener = std::thread([raw] { raw->listen_after_bind(); });
    // Stop only works on a running server, so Start returns once the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for up to ten seconds; on failure the thread is stopped and joined
    // before returning false.
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running())
    {
        raw->stop();
        m_state->listener.join();
        return false;
    }
    // The server and port are published only once it runs, so IsRunning and Port report a nonzero
    // port only for a listening server.
    m_state->server = std::move(server);
    m_state->tls = certificateFile != nullptr;
    m_state->port = bound;
    return true;
}

// Sets stopping and wakes every delayed, held or paced wait first, so workers finish quickly; then
// stops the server and joins the listener, which waits for the workers.
void FakeBackend::Stop()
{
    std::lock_guard life(m_state->lifeMutex);
    if (!m_state->server)
        return;
    {
        std::lock_guard lock(m_state->stopMutex);
        m_state->stopping = true;
    }
    m_state->stopSignal.notify_all();
    m_state->server->stop();
    m_state->listener.join();  // listen returns after its workers are joined
    m_state->server.reset();
    // Resetting the port makes IsRunning false; the tls flag keeps its last value until the next
    // Start.
    m_state->port = 0;
}

bool FakeBackend::IsRunning() const
{
    // True from a successful Start until Stop.
    return m_state->port.load() != 0;
}

int FakeBackend::Port() const
{
    return m_state->port.load();
}

std::string FakeBackend::BaseUrl() const
{
    // When no server runs this still builds a URL, with port 0.
    return (m_state->tls.load() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Port());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Request log
//-----------------------------------------------------------------------------------------------------------

std::vector<RecordedRequest> FakeBackend::Requests() const
{
    // Returns a copy, so a test may read it while new requests are logged.
    std::lock_guard lock(m_state->logMutex);
    return m_state->log;
}

std::size_t FakeBackend::RequestCount() const
{
    std::lock_guard lock(m_state->logMutex);
    return m_state->log.size();
}

// Compares the path without its query, and the method with exact, case-sensitive equality.
std::vector<RecordedRequest> FakeBackend::RequestsTo(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(m_state->logMutex);
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& rec : m_state->log)
        if (rec.method == method && rec.path == path)
            matching.push_back(rec);
    return matching;
}

void FakeBackend::ClearRequests()
{
    std::lock_guard lock(m_state->logMutex);
    // Clearing also lowers the count WaitForRequests compares against.
    m_state->log.clear();
}

bool FakeBackend::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->logMutex);
    // Counts every request in the log, not only those since the call: with three logged,
    // WaitForRequests(2) returns true at once; false means the timeout passed first.
    return m_state->logChanged.wait_for(lock, timeout, [&] { return m_state->log.size() >= count; });
}

// Releases every reply held now, and every held route set before this call; a route set afterwards
// waits for the next release.
void FakeBackend::ReleaseHeldReplies()
{
    {
        std::lock_guard lock(m_state->stopMutex);
        ++m_state->releases;
    }
    m_state->stopSignal.notify_all();
}

} // namespace testing_support
