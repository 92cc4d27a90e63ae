// The launcher's client of its back end's REST interface.
//
// One NetworkClient knows the server's host and port and carries out every HTTP transfer with it through
// libcurl: five blocking transfers (text GET, byte GET, JSON POST, multipart POST, file download with
// resume) and, built on them, the named REST operations of the back end (rest_operations.cpp) with their
// asynchronous forms, which run on a task of their own and hand back a std::future.
//
// Rules every transfer follows:
// - Paths: a path that starts with "http://" or "https://" is used as the URL; any other path gets
//   "<scheme>://<host>:<port>" in front, the scheme being "http" unless the back end is configured for
//   "https". Nothing is percent-encoded, except the user-search query.
// - Login token: sent as "Authorization: Bearer <token>" when it is not empty and the URL points at the
//   configured back end (same scheme, host and port), so over https it only ever travels encrypted. A server-given absolute URL to any other place
//   never sees the token; the file download never sends one.
// - Failure: the HTTP status of a text or byte reply decides nothing (an error page is a reply); only a
//   failed transfer is a failure ("", an empty vector, false), and a cut reply is never handed on. File
//   downloads differ: a status of 400 or above fails them. Every failed transfer is logged with the host
//   it failed on and libcurl's detailed reason (never the whole URL, which may carry a secret).
// - TLS certificates and host names are verified (libcurl's defaults, against the system's authorities
//   unless the client was given its own). Only http and https are spoken,
//   redirects included.
// - Request bodies and replies that reach the log have their "password" and "token" values masked.
//
// Threads: every member may be called from any thread at the same time; each transfer has its own handle
// and buffers. The client must outlive every transfer and every asynchronous task it started (their
// futures wait for them). SIGPIPE is ignored once the first client is built, and libcurl is told not to
// use signals, so a peer that goes away never ends the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// What a text transfer brought back, for callers that must tell "the server answered" from "no answer".
struct HttpReply
{
    int curlCode = 0;     // libcurl's result (0: the transfer completed)
    long httpStatus = 0;  // 0 when no HTTP reply came
    std::string body;     // empty unless the transfer completed

    // Whether an HTTP reply came back whole (whatever its status and body).
    bool Received() const { return curlCode == 0; }
};

// Limits that end a transfer that has stalled (0: no limit).
struct StallLimits
{
    long connectTimeoutSeconds = 0;
    long lowSpeedBytesPerSecond = 0; // below this rate ...
    long lowSpeedSeconds = 0;        // ... for this long
};

// A download whose data flow stays below 1 KB/s for a minute counts as cut and is resumed.
inline constexpr StallLimits kDownloadStallLimits{0, 1024, 60};
// A game image download gives up on a stalled back end within seconds, so a loader thread of the image
// cache goes on to the next image; a reply that takes a few seconds to start still arrives.
inline constexpr StallLimits kImageStallLimits{5, 1, 10};

// What the copies of one client share.
struct TransferShared
{
    std::atomic<bool> cancelled{false};   // CancelTransfers was called
    // A client made by WithOwnCancel: what the client it was made from shares. Its transfers end when
    // either is cancelled, and the back end's silences and return are counted there.
    std::shared_ptr<TransferShared> parent;
    std::string trustedCertificates;      // see the constructor
    // The back end's silences, counted: odd while one lasts. It goes up when a request gets no answer at
    // all (no connection, a gateway's 5xx, or no reply before its limit) after answers, and again when the
    // silence ends. Each request takes the count as it is sent, and only an answer to a request sent while
    // the silence it ends had already been noted ends it: a reply that was on its way when the back end
    // went tells nothing of its return.
    mutable std::atomic<std::uint64_t> silences{0};
    // Runs when an answer ends a silence (SetReturnHandler); called with the mutex held.
    mutable std::mutex returnMutex;
    std::function<void()> onReturn;

    bool IsCancelled() const { return cancelled.load() || (parent && parent->IsCancelled()); }
    // Where the silences and the return handler are kept.
    TransferShared& Root() { return parent ? parent->Root() : *this; }
    const TransferShared& Root() const { return parent ? parent->Root() : *this; }
};

class NetworkClient
{
public:
    // Reports bytes done and bytes in total of the running download attempt (total > 0 only).
    using ProgressFunction = std::function<void(std::uint64_t done, std::uint64_t total)>;

    // Keeps the host (no scheme, port or slash) and the port. The first client in the process also
    // initialises libcurl globally (a further, counted initialisation; never cleaned up here) and
    // ignores SIGPIPE. Never fails. `trustedCertificates`, when not empty, is a PEM file of the
    // certificate authorities that https peers are verified against instead of the system's (a test's
    // own authority); verification itself is never turned off.
    NetworkClient(const std::string& host, int port, const std::string& scheme = "http",
                  const std::string& trustedCertificates = "");
    // A second client of the same back end is always a copy of the configured one, never one rebuilt
    // from its host and port: the copy keeps the scheme, the trusted authorities and the stall limits
    // (and so sends the token only where this one would), and is cancelled together with it.
    NetworkClient(const NetworkClient& other) = default;
    NetworkClient& operator=(const NetworkClient&) = delete;
    ~NetworkClient();

    // Runs `handler` on the thread of the request whose answer is the first after one or more requests
    // of this client (or its copies) got none: the back end is back, after an outage or a stall. No
    // reply, or a 5xx status (a gateway answering for a back end that is down), is no answer; any other
    // status is one. Only a request sent after the silence was noted can end it: the answer to one sent
    // before (held by a slow back end as it went away) is no return. Any thread; an empty handler removes
    // it, and once that call has returned the old handler is not running and never runs again.
    void SetReturnHandler(std::function<void()> handler);

    // The host and port as given (the download queue builds URLs of its own from them).
    std::string GetHost() const;
    int GetPort() const;

    // "http" or "https" (any other scheme given to the constructor counts as "http").
    std::string GetScheme() const;
    // scheme + "://" + host + ":" + the port in decimal: what every back-end path is appended to.
    std::string BaseUrl() const;
    // "http://" + host + ":" + the port in decimal + path.
    static std::string BuildUrl(const std::string& host, int port, const std::string& path);
    // The same with `scheme` instead of "http".
    static std::string BuildUrl(const std::string& scheme, const std::string& host, int port, const std::string& path);
    // Whether `path` starts with "http://" or "https://" (exactly these bytes).
    static bool IsAbsoluteUrl(const std::string& path);

    //-------------------------------------------------------------------------------------------------------
    // Transfers (each blocks its caller until it ends)
    //-------------------------------------------------------------------------------------------------------

    // GET of a text; the reply body, "" on any failure (logs "CURL error: %s (host %s: %s)"). 30 s limit.
    std::string Get(const std::string& path, const std::string& token) const;
    // The same request as Get, telling a missing reply apart from an empty one.
    HttpReply GetReply(const std::string& path, const std::string& token) const;
    // GET of bytes from `url` as given. True when the transfer completed with a non-empty body, which
    // then is in `out`; false with `out` empty otherwise. Logs nothing but a failed transfer.
    bool GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token) const;
    // The same with no overall time limit: `stall` ends a transfer whose connection or data flow stalls.
    bool GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token,
                  const StallLimits& stall) const;
    // POST of a JSON text (Content-Type application/json, no User-Agent); the reply body, "" on failure.
    // Logs the URL and the masked body before and the status and reply size after the transfer.
    std::string PostJson(const std::string& path, const std::string& body, const std::string& token) const;
    // POST of a complete multipart body as given, with "multipart/form-data; boundary=<boundary>"; the
    // reply body, "" on failure. Logs nothing but a failed transfer.
    std::string PostMultipart(const std::string& path, const std::string& body, const std::string& boundary,
                              const std::string& token) const;
    // Downloads `url` (as given, no token, no time limit) into `destination`, appending to what is there:
    // an existing file is resumed from its size with "Range: bytes=N-". The server's validator (ETag,
    // else Last-Modified) and length are kept in "<destination>.validator" and sent back as "If-Range",
    // so a file that changed on the server is fetched afresh instead of being joined to the old bytes;
    // a complete file is checked the same way (416 counts as complete only with the same length). Up to
    // three attempts; a transfer that is cut, reset, times out or stalls resumes from where it stopped.
    // A server that ignores the range (200) or cannot serve it (416 for a file that is not complete), or
    // whose file changed, makes the download restart from zero once. A status of 400 or above fails. True
    // when the whole resource is in the file. On failure an empty file is removed; a partial one is kept
    // (with its validator) for a later resume. `progress` (may be empty) runs on this thread. `stall` ends
    // an attempt whose connection or data flow stalls (by default below 1 KB/s for a minute, which then
    // counts as a cut), so a stalled server cannot hold the caller for ever.
    bool DownloadFile(const std::string& url, const std::string& destination, const ProgressFunction& progress,
                      const StallLimits& stall = kDownloadStallLimits) const;
    // Where DownloadFile keeps the validator of `destination`; a caller that moves or deletes a downloaded
    // file it will not resume removes this one too.
    static std::string DownloadValidatorPath(const std::string& destination);

    // Makes every running transfer of this client end at once as failed, and every later one fail before
    // it starts. For shut-down: the services' workers then finish without waiting out their time limits.
    void CancelTransfers();
    // Whether CancelTransfers was called (on this client, or on the one a WithOwnCancel client was made from).
    bool IsCancelled() const;
    // A copy that can be cancelled on its own, for work that is dropped while the rest goes on (a game's
    // start whose cloud save is on its way when the user signs out): its CancelTransfers ends only its own
    // transfers, and cancelling this client ends them too. The back end's silences and return are this
    // client's.
    NetworkClient WithOwnCancel() const;

    //-------------------------------------------------------------------------------------------------------
    // REST operations (rest_operations.cpp). Async forms run at once on a task of their own; dropping the
    // future waits for the request to end.
    //-------------------------------------------------------------------------------------------------------

    std::future<std::string> GetAsync(const std::string& path, const std::string& token) const;
    std::future<HttpReply> GetReplyAsync(const std::string& path, const std::string& token) const;
    std::future<std::string> PostJsonAsync(const std::string& path, const std::string& body,
                                           const std::string& token) const;
    std::future<std::string> PostMultipartAsync(const std::string& path, const std::string& body,
                                                const std::string& boundary, const std::string& token) const;

    // Game files. The paths always get the base URL in front, whatever the name holds.
    // "/api/games/<appid>/icons/<name>" into `destination` (DownloadFile, no progress, no token).
    bool DownloadGameImage(int appid, const std::string& name, const std::string& destination) const;
    std::future<bool> DownloadGameImageAsync(int appid, const std::string& name, const std::string& destination) const;
    // The stall limits of the game image downloads (kImageStallLimits unless a test shortens them).
    void SetImageStallLimits(const StallLimits& stall) { m_imageStall = stall; }
    // The cloud save archive of "/api/user/saves/<appid>"; empty when there is none or the transfer failed.
    std::vector<std::uint8_t> DownloadGameSave(int appid, const std::string& token) const;
    // The same, ended by `stall` instead of the 30 s limit (a large save on a slow line still arrives).
    std::vector<std::uint8_t> DownloadGameSave(int appid, const std::string& token, const StallLimits& stall) const;
    std::future<std::vector<std::uint8_t>> DownloadGameSaveAsync(int appid, const std::string& token) const;
    // Posts the archive file as the multipart field "save" ("save.zip", application/zip). False without a
    // request when the file cannot be read; true when the reply is a JSON object whose "status" is "ok".
    bool UploadGameSave(int appid, const std::string& archivePath, const std::string& token) const;
    std::future<bool> UploadGameSaveAsync(int appid, const std::string& archivePath, const std::string& token) const;
    // Bytes of `url` as given, without a token (GetBytes).
    bool DownloadBytes(const std::string& url, std::vector<std::uint8_t>& out) const;
    std::future<std::vector<std::uint8_t>> DownloadFileAsync(const std::string& url) const;
    std::future<std::vector<std::uint8_t>> GetGameScreenshotAsync(int appid, const std::string& name) const;

    // User settings.
    std::future<std::string> GetUserSettingsAsync(const std::string& token) const;
    std::future<std::string> PostUserSettingsAsync(const std::string& body, const std::string& token) const;

    // Game community (reads send no token).
    std::future<std::string> GetGameReviewsAsync(int appid) const;
    std::future<std::string> PostGameReviewAsync(int appid, int rating, const std::string& text,
                                                 const std::string& token) const;
    std::future<std::string> GetDiscussionsAsync(int appid) const;
    std::future<std::string> CreateDiscussionAsync(int appid, const std::string& title, const std::string& content,
                                                   const std::string& token) const;
    std::future<std::string> GetDiscussionAsync(int discussionId) const;
    std::future<std::string> AddCommentAsync(int discussionId, const std::string& content,
                                             const std::string& token) const;
    std::future<std::string> VoteAsync(const std::string& targetType, int targetId, int value,
                                       const std::string& token) const;
    std::future<std::string> GetGameInfoAsync(int appid) const;
    std::future<std::string> GetGameCommunityAsync(int appid) const;
    std::future<std::string> GetSyncRulesAsync(int appid, const std::string& token) const;
    std::string GetSyncRules(int appid, const std::string& token) const;

    // Friends, users and messages.
    std::future<std::string> GetFriendsAsync(const std::string& token) const;
    std::string GetFriends(const std::string& token) const;
    std::future<std::string> GetFriendRequestsAsync(const std::string& token) const;
    std::string GetFriendRequests(const std::string& token) const;
    std::future<std::string> SendFriendRequestAsync(int userId, const std::string& token) const;
    std::string SendFriendRequest(int userId, const std::string& token) const;
    std::future<std::string> AcceptFriendRequestAsync(int userId, const std::string& token) const;
    std::string AcceptFriendRequest(int userId, const std::string& token) const;
    std::future<std::string> RejectFriendRequestAsync(int userId, const std::string& token) const;
    std::future<std::string> RemoveFriendAsync(int userId, const std::string& token) const;
    // The query goes out percent-encoded ("q=a%20b").
    std::future<std::string> SearchUsersAsync(const std::string& query, const std::string& token) const;
    std::string SearchUsers(const std::string& query, const std::string& token) const;
    std::future<std::string> GetUserProfileAsync(int userId, const std::string& token) const;
    std::string GetUserProfile(int userId, const std::string& token) const;
    std::future<std::string> GetUserCommentsAsync(int userId, const std::string& token) const;
    std::string GetUserComments(int userId, const std::string& token) const;
    std::future<std::string> PostProfileCommentAsync(int userId, const std::string& content,
                                                     const std::string& token) const;
    std::string PostProfileComment(int userId, const std::string& content, const std::string& token) const;
    std::future<std::string> GetConversationAsync(int userId, const std::string& token) const;
    std::string GetConversation(int userId, const std::string& token) const;
    std::future<std::string> SendMessageAsync(int recipientId, const std::string& content,
                                              const std::string& token) const;
    std::string SendMessage(int recipientId, const std::string& content, const std::string& token) const;
    std::future<std::string> GetDialogsAsync(const std::string& token) const;
    std::string GetDialogs(const std::string& token) const;

private:
    // The URL of a path (the path rule).
    std::string UrlFor(const std::string& path) const;
    // The token to send to the final URL `url`: `token` for the configured back end, "" for anywhere else.
    std::string TokenFor(const std::string& url, const std::string& token) const;
    // A JSON body as it goes out: compact, keys in byte order, invalid UTF-8 replaced.
    static std::string WriteBody(const nlohmann::json& body);
    std::future<std::string> GetTextAsync(std::string path, std::string token) const;
    std::future<std::string> PostObjectAsync(std::string path, nlohmann::json body, std::string token) const;

    // libcurl callbacks.
    static size_t WriteStringCallback(char* data, size_t size, size_t count, void* target);
    static size_t WriteBytesCallback(char* data, size_t size, size_t count, void* target);
    static size_t WriteFileCallback(char* data, size_t size, size_t count, void* target);
    static int TransferProgressCallback(void* context, std::int64_t dltotal, std::int64_t dlnow, std::int64_t ultotal,
                                        std::int64_t ulnow);

    std::string m_host;
    int m_port = 0;
    std::string m_scheme;
    StallLimits m_imageStall = kImageStallLimits;
    // Shared so that copies of a client are cancelled together.
    std::shared_ptr<TransferShared> m_shared;
};

//-----------------------------------------------------------------------------------------------------------
// Request building blocks shared with the account and cloud-save code
//-----------------------------------------------------------------------------------------------------------

// The one-part multipart body: "--B\r\n", the Content-Disposition line with the field and file name, the
// Content-Type line, a blank line, the bytes, "\r\n--B--\r\n".
std::string BuildMultipartBody(const std::string& boundary, const std::string& fieldName, const std::string& fileName,
                               const std::string& contentType, std::string_view bytes);
// "----NorvoGameBoundary" followed by two pseudo-random numbers 0..32767 in decimal.
std::string MakeSaveUploadBoundary();
// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);
