// The REST client's transfers on libcurl's easy interface. The named operations are in rest_operations.cpp.
//
// Index
// [SECTION] Process set-up and small helpers
// [SECTION] Construction, URLs and the token rule
// [SECTION] Shared transfer settings
// [SECTION] Text, byte and multipart transfers
// [SECTION] File download
// [SECTION] Callbacks

#include "online/network_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/logger.h"
#include "online/secret_masking.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/transfer_failure.h"

namespace fs = std::filesystem;

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "the progress callback's declaration assumes 64-bit counts");

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Process set-up and small helpers
//-----------------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kUserAgent = "NorvoGameLauncher/1.0";
constexpr long kRequestTimeoutSeconds = 30;
constexpr int kDownloadAttempts = 3;
// Receive buffer of a download (libcurl's default is 16 KiB); fewer, larger writes into the file.
constexpr long kDownloadBufferSize = 256 * 1024;
// Only the web protocols, also after a redirect: a server-given URL must not reach local files.
constexpr const char* kAllowedProtocols = "http,https";

std::once_flag g_processSetUp;

void SetUpProcessOnce()
{
    std::call_once(g_processSetUp, [] {
        // A peer that closes its socket while we write must cost a failed transfer, not the process.
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_ALL);  // (counted by libcurl; the entry point also initialises it)
    });
}

struct HandleDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, HandleDeleter>;

class HeaderList
{
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(m_list); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    void Add(const std::string& line) { m_list = curl_slist_append(m_list, line.c_str()); }
    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Scheme, host and port of an absolute URL, as libcurl reads it.
struct UrlOrigin
{
    std::string scheme;
    std::string host;
    long port = -1;
};

bool ReadOrigin(const std::string& url, UrlOrigin& origin)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto take = [&](CURLUPart part, unsigned flags, std::string& into) {
        char* text = nullptr;
        if (ok && curl_url_get(parsed, part, &text, flags) == CURLUE_OK && text)
            into = text;
        else
            ok = false;
        curl_free(text);
    };
    std::string port;
    take(CURLUPART_SCHEME, 0, origin.scheme);
    take(CURLUPART_HOST, 0, origin.host);
    take(CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
    curl_url_cleanup(parsed);
    if (!ok)
        return false;
    origin.port = std::strtol(port.c_str(), nullptr, 10);
    return true;
}

std::string BearerLine(const std::string& token)
{
    return "Authorization: Bearer " + token;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction, URLs and the token rule
//-----------------------------------------------------------------------------------------------------------

NetworkClient::NetworkClient(const std::string& host, int port, const std::string& scheme,
                             const std::string& trustedCertificates)
    : m_host(host)
    , m_port(port)
    , m_scheme(scheme == "https" ? "https" : "http")
    , m_shared(std::make_shared<TransferShared>())
{
    m_shared->trustedCertificates = trustedCertificates;
    SetUpProcessOnce();
}

NetworkClient::~NetworkClient() = default;

std::string NetworkClient::GetHost() const
{
    return m_host;
}

int NetworkClient::GetPort() const
{
    return m_port;
}

std::string NetworkClient::GetScheme() const
{
    return m_scheme;
}

std::string NetworkClient::BaseUrl() const
{
    return BuildUrl(m_scheme, m_host, m_port, "");
}

std::string NetworkClient::BuildUrl(const std::string& host, int port, const std::string& path)
{
    return BuildUrl("http", host, port, path);
}

std::string NetworkClient::BuildUrl(const std::string& scheme, const std::string& host, int port, const std::string& path)
{
    return scheme + "://" + host + ":" + std::to_string(port) + path;
}

bool NetworkClient::IsAbsoluteUrl(const std::string& path)
{
    return path.starts_with("http://") || path.starts_with("https://");
}

std::string NetworkClient::UrlFor(const std::string& path) const
{
    return IsAbsoluteUrl(path) ? path : BuildUrl(m_scheme, m_host, m_port, path);
}

std::string NetworkClient::TokenFor(const std::string& url, const std::string& token) const
{
    // (checked on the final URL: a URL without a scheme, which libcurl would send anywhere it names, and
    // a path whose text moves the host both count as elsewhere)
    UrlOrigin origin;
    if (token.empty() || !IsAbsoluteUrl(url))
        return {};
    if (!ReadOrigin(url, origin))
        return {};
    const bool ours = origin.scheme == m_scheme && EqualsIgnoringCase(origin.host, m_host) && origin.port == m_port;
    return ours ? token : std::string();
}

void NetworkClient::SetReturnHandler(std::function<void()> handler)
{
    TransferShared& root = m_shared->Root();
    std::lock_guard lock(root.returnMutex);
    root.onReturn = std::move(handler);
}

void NetworkClient::CancelTransfers()
{
    m_shared->cancelled.store(true);
}

bool NetworkClient::IsCancelled() const
{
    return m_shared->IsCancelled();
}

NetworkClient NetworkClient::WithOwnCancel() const
{
    NetworkClient copy(*this);
    copy.m_shared = std::make_shared<TransferShared>();
    copy.m_shared->parent = m_shared;
    copy.m_shared->trustedCertificates = m_shared->trustedCertificates;
    return copy;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Shared transfer settings
//-----------------------------------------------------------------------------------------------------------

namespace {

// What a request needs besides its handle. The URL, body and token are the caller's and outlive the call.
struct RequestSettings
{
    RequestSettings(const std::string& url, std::string token, const TransferShared& shared)
        : url(&url)
        , token(std::move(token))
        , trustedCertificates(&shared.trustedCertificates)
        , shared(&shared)
    {
    }

    const std::string* url;
    std::string token;                      // already filtered by the token rule
    const std::string* trustedCertificates;
    const TransferShared* shared;
    const std::string* postBody = nullptr;  // POST when set
    std::string contentType;                // "Content-Type: ..." line when not empty
    bool userAgent = true;
    const StallLimits* stall = nullptr;     // in place of the overall time limit when set
};

// What a request takes as it is sent: the count of silences its answer is weighed against.
std::uint64_t SilencesAtSend(const TransferShared& shared)
{
    return shared.Root().silences.load();
}

bool IsSilent(std::uint64_t silences)
{
    return silences % 2 == 1;
}

// Notes whether the back end answered a finished request, sent when the count of silences was `sentAt`,
// or stayed silent, and runs the return handler when the answer ends a silence. Silent: no reply at all,
// or a 5xx (a gateway standing in for a back end that is down). An answer ends only a silence that had
// been noted when its request was sent; a transfer ended by cancelling says nothing.
void NoteAnswer(const TransferShared& transfer, std::uint64_t sentAt, CURLcode result, long status)
{
    if (transfer.IsCancelled())
        return;
    const TransferShared& shared = transfer.Root();
    if (status == 0 || status >= 500)
    {
        if (result != CURLE_OK || status >= 500)
        {
            std::uint64_t now = shared.silences.load();
            while (!IsSilent(now) && !shared.silences.compare_exchange_weak(now, now + 1))
            {
            }
        }
        return;
    }
    // (of several answers that end the same silence, one runs the handler)
    std::uint64_t expected = sentAt;
    if (!IsSilent(sentAt) || !shared.silences.compare_exchange_strong(expected, sentAt + 1))
        return;
    std::lock_guard lock(shared.returnMutex);
    if (shared.onReturn)
        shared.onReturn();
}

// Ends a transfer when the client is cancelled (libcurl calls this at least once a second).
int CancelCheckCallback(void* shared, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const TransferShared*>(shared)->IsCancelled() ? 1 : 0;
}

// Options every transfer shares: URL, no signals, redirects, the allowed protocols, the User-Agent, and
// the certificate authorities to trust when the client was given its own.
void SetBaseOptions(CURL* handle, const std::string& url, bool userAgent, const std::string& trustedCertificates)
{
    if (!trustedCertificates.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, trustedCertificates.c_str());
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    if (userAgent)
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
}

// The URL a transfer ended on (redirects followed): where a failure happened. `url` when there is none.
std::string EndUrl(CURL* handle, const std::string& url)
{
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    return effective ? effective : url;
}

// Where and why a transfer failed, for the log: the host it ended on and libcurl's detailed reason from
// the handle's error buffer (`reason`), else the result's short text.
std::string FailureText(const std::string& endUrl, const char* reason, CURLcode result)
{
    return platform::DescribeTransferFailure(endUrl, reason, curl_easy_strerror(result));
}

// Sets up and performs one request whose reply goes to `write` with `sink`. Returns libcurl's result
// (a failure is logged with its host and reason); `status` gets the HTTP status (0 when none came).
CURLcode PerformRequest(CURL* handle, const RequestSettings& settings, curl_write_callback write, void* sink,
                        long& status)
{
    char reason[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, reason);
    SetBaseOptions(handle, *settings.url, settings.userAgent, *settings.trustedCertificates);
    if (settings.stall)
    {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.stall->connectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings.stall->lowSpeedBytesPerSecond);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, settings.stall->lowSpeedSeconds);
    }
    else
    {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CancelCheckCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, settings.shared);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (settings.postBody)
    {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, settings.postBody->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(settings.postBody->size()));
    }
    HeaderList headers;
    if (!settings.contentType.empty())
        headers.Add("Content-Type: " + settings.contentType);
    if (!settings.token.empty())
        headers.Add(BearerLine(settings.token));
    if (headers.Get())
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.Get());

    const std::uint64_t sentAt = SilencesAtSend(*settings.shared);
    const CURLcode result = settings.shared->IsCancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(handle);
    status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    NoteAnswer(*settings.shared, sentAt, result, status);
    if (result != CURLE_OK)
        LogMessage(LogLevel::Error, "CURL error: %s (%s)", curl_easy_strerror(result),
                   FailureText(EndUrl(handle, *settings.url), reason, result).c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);  // (the buffer ends with this call)
    return result;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Text, byte and multipart transfers
//-----------------------------------------------------------------------------------------------------------

namespace {

HttpReply HttpGetText(const std::string& url, const std::string& token, const TransferShared& shared,
                      curl_write_callback write)
{
    HttpReply reply;
    CurlHandle handle(curl_easy_init());
    if (!handle)
    {
        LogMessage(LogLevel::Error, "curl_easy_init failed");
        reply.curlCode = CURLE_FAILED_INIT;
        return reply;
    }
    const RequestSettings settings(url, token, shared);
    const CURLcode result = PerformRequest(handle.get(), settings, write, &reply.body, reply.httpStatus);
    reply.curlCode = result;
    if (result != CURLE_OK)
        reply.body.clear();
    return reply;
}

bool HttpGetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token,
                  const TransferShared& shared, curl_write_callback write, const StallLimits* stall = nullptr)
{
    out.clear();
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return false;
    RequestSettings settings(url, token, shared);
    settings.stall = stall;
    long status = 0;
    const CURLcode result = PerformRequest(handle.get(), settings, write, &out, status);
    if (result != CURLE_OK || out.empty())
    {
        out.clear();  // (a cut body is never handed on)
        return false;
    }
    return true;
}

std::string HttpPostMultipart(const std::string& url, const std::string& body, const std::string& boundary,
                              const std::string& token, const TransferShared& shared, curl_write_callback write)
{
    std::string reply;
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return reply;
    RequestSettings settings(url, token, shared);
    settings.postBody = &body;
    settings.contentType = "multipart/form-data; boundary=" + boundary;
    long status = 0;
    if (PerformRequest(handle.get(), settings, write, &reply, status) != CURLE_OK)
        reply.clear();
    return reply;
}

} // namespace

std::string NetworkClient::Get(const std::string& path, const std::string& token) const
{
    return GetReply(path, token).body;
}

HttpReply NetworkClient::GetReply(const std::string& path, const std::string& token) const
{
    const std::string url = UrlFor(path);
    return HttpGetText(url, TokenFor(url, token), *m_shared, WriteStringCallback);
}

bool NetworkClient::GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token) const
{
    return HttpGetBytes(url, out, TokenFor(url, token), *m_shared, WriteBytesCallback);
}

bool NetworkClient::GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token,
                             const StallLimits& stall) const
{
    return HttpGetBytes(url, out, TokenFor(url, token), *m_shared, WriteBytesCallback, &stall);
}

std::string NetworkClient::PostJson(const std::string& path, const std::string& body, const std::string& token) const
{
    const std::string url = UrlFor(path);
    LogMessage(LogLevel::Debug, "PostJson: url=%s, body=%s", url.c_str(), online::BodyForLog(body).c_str());

    std::string reply;
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return reply;
    RequestSettings settings(url, TokenFor(url, token), *m_shared);
    settings.postBody = &body;
    settings.contentType = "application/json";
    settings.userAgent = false;
    long status = 0;
    const CURLcode result = PerformRequest(handle.get(), settings, WriteStringCallback, &reply, status);
    LogMessage(LogLevel::Debug, "PostJson: HTTP code=%ld, response size=%zu", status, reply.size());
    if (result != CURLE_OK)
        reply.clear();
    return reply;
}

std::string NetworkClient::PostMultipart(const std::string& path, const std::string& body, const std::string& boundary,
                                         const std::string& token) const
{
    const std::string url = UrlFor(path);
    return HttpPostMultipart(url, body, boundary, TokenFor(url, token), *m_shared, WriteStringCallback);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] File download
//-----------------------------------------------------------------------------------------------------------

namespace {

// Handed to the download's callbacks.
// What identifies the server's file: its validator (ETag, else Last-Modified) and its length. Kept in
// "<destination>.validator" beside a download, so a resume can tell that the server still serves the
// same file.
struct FileValidator
{
    std::string etag;
    std::string lastModified;
    long long length = -1;

    // The If-Range value: the strong ETag, else the date.
    std::string IfRange() const { return !etag.empty() && !etag.starts_with("W/") ? etag : lastModified; }
};

// Failures after which the same request may well succeed: the connection was cut, reset or timed out
// (a stalled transfer ends as a time-out), or the server sent nothing.
bool IsTransientDownloadFailure(CURLcode result)
{
    switch (result)
    {
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

FileValidator ReadValidator(const std::string& destination)
{
    FileValidator validator;
    const platform::FileReadResult read = platform::ReadWholeFile(NetworkClient::DownloadValidatorPath(destination), 64 * 1024);
    if (!read.ok)
        return validator;
    try
    {
        const nlohmann::json json = nlohmann::json::parse(read.bytes);
        validator.etag = json.value("etag", "");
        validator.lastModified = json.value("last_modified", "");
        validator.length = json.value("length", -1LL);
    }
    catch (const nlohmann::json::exception&)
    {
    }
    return validator;
}

struct DownloadContext
{
    std::FILE* file = nullptr;
    const NetworkClient::ProgressFunction* progress = nullptr;
    const TransferShared* shared = nullptr;
    std::string destination;
    long long offset = 0;          // where this attempt resumes
    FileValidator saved;           // what the partial file was downloaded from
    bool serverFileChanged = false;
    // Of the reply being received (a redirect starts a new one).
    int status = 0;
    std::string contentRange;
    FileValidator received;
};

std::string HeaderValue(std::string_view line, std::string_view name)
{
    line.remove_prefix(name.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    return std::string(line);
}

bool StartsWithName(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && EqualsIgnoringCase(line.substr(0, name.size()), name);
}

long long LengthFromContentRange(const std::string& value);

// The header callback of a download: keeps Content-Range and the validator of the final reply, writes the
// validator beside a download that starts from zero, and ends a resumed transfer whose file no longer is
// the one the partial file came from (returning less than the line's length fails the transfer).
size_t CaptureDownloadHeaders(char* data, size_t size, size_t count, void* target)
{
    const size_t length = size * count;
    auto* context = static_cast<DownloadContext*>(target);
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/"))
    {
        context->contentRange.clear();
        context->received = {};
        const size_t space = line.find(' ');
        context->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    }
    else if (StartsWithName(line, "content-range:"))
        context->contentRange = HeaderValue(line, "content-range:");
    else if (StartsWithName(line, "etag:"))
        context->received.etag = HeaderValue(line, "etag:");
    else if (StartsWithName(line, "last-modified:"))
        context->received.lastModified = HeaderValue(line, "last-modified:");
    else if (StartsWithName(line, "content-length:"))
    {
        const std::string value = HeaderValue(line, "content-length:");
        if (!value.empty() && value.size() < 19 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            context->received.length = std::stoll(value);
    }
    else if (line == "\r\n" || line == "\n")
    {
        const FileValidator& got = context->received;
        const long long total = LengthFromContentRange(context->contentRange);
        if (context->status == 200 && context->offset > 0)
        {
            // The whole file instead of the range: changed (If-Range) or no resume at all. (libcurl would
            // take a whole file of the partial file's length as "already complete".)
            context->serverFileChanged = true;
            return 0;
        }
        if (!context->contentRange.empty() && context->offset > 0 && total >= 0)
        {
            // A range answer: the same file only when validator and length still match what we keep.
            const bool sameLength = context->saved.length < 0 || context->saved.length == total;
            const bool sameEtag = context->saved.etag.empty() || got.etag.empty() || got.etag == context->saved.etag;
            if (!sameLength || !sameEtag)
            {
                context->serverFileChanged = true;
                return 0;
            }
        }
        else if (context->status == 200 && context->offset == 0 && got.length >= 0)
        {
            nlohmann::json json = {{"etag", got.etag}, {"last_modified", got.lastModified}, {"length", got.length}};
            platform::WriteFileAtomically(NetworkClient::DownloadValidatorPath(context->destination), json.dump());
        }
    }
    return length;
}

long long LengthFromContentRange(const std::string& value)
{
    const size_t slash = value.rfind('/');
    if (slash == std::string::npos || slash + 1 >= value.size())
        return -1;
    const std::string digits = value.substr(slash + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 18)
        return -1;
    return std::stoll(digits);
}

std::uintmax_t FileSizeOrZero(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The download's file, to append to from `offset` (a partial file of ours that only we may write: see
// OpenOwnFileToAppend) or, from 0, a new file of ours in place of whatever stood at its name. A partial
// file that no longer passes is started afresh, and `offset` says so.
std::FILE* OpenDownloadFile(const std::string& destination, std::uintmax_t& offset)
{
    int fd = offset > 0 ? platform::OpenOwnFileToAppend(destination) : -1;
    if (fd < 0)
    {
        offset = 0;
        fd = platform::CreateFreshFile(destination);
    }
    std::FILE* file = fd >= 0 ? fdopen(fd, "ab") : nullptr;
    if (!file && fd >= 0)
        close(fd);
    return file;
}

// libcurl's result text for a code given as a plain number.
const char* ResultText(int code)
{
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

} // namespace

std::string NetworkClient::DownloadValidatorPath(const std::string& destination)
{
    return destination + ".validator";
}

bool NetworkClient::DownloadFile(const std::string& url, const std::string& destination,
                                 const ProgressFunction& progress, const StallLimits& stall) const
{
    std::uintmax_t offset = 0;
    std::error_code error;
    if (fs::exists(fs::symlink_status(destination, error)))
    {
        // (only a partial file that nobody else could have written into is gone on with)
        const int fd = platform::OpenOwnFileToAppend(destination);
        if (fd >= 0)
        {
            offset = FileSizeOrZero(destination);
            close(fd);
            LogMessage(LogLevel::Info, "Resuming download from %zu bytes", static_cast<size_t>(offset));
        }
        else
            LogMessage(LogLevel::Warn, "Not resuming %s: not a plain file of ours closed to other users; starting afresh",
                       destination.c_str());
    }

    bool restartedFromZero = false;
    int attempt = 1;
    while (attempt <= kDownloadAttempts)
    {
        CurlHandle handle(curl_easy_init());
        if (!handle)
            return false;
        std::FILE* file = OpenDownloadFile(destination, offset);
        if (!file)
            return false;
        // (a download from zero gets the validator of the reply it receives)
        if (offset == 0)
            fs::remove(NetworkClient::DownloadValidatorPath(destination), error);

        DownloadContext context;
        context.file = file;
        context.progress = progress ? &progress : nullptr;
        context.shared = m_shared.get();
        context.destination = destination;
        context.offset = static_cast<long long>(offset);
        if (offset > 0)
            context.saved = ReadValidator(destination);
        CURL* h = handle.get();
        char reason[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
        SetBaseOptions(h, url, /*userAgent=*/true, m_shared->trustedCertificates);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
        if (stall.connectTimeoutSeconds > 0)
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, stall.connectTimeoutSeconds);
        if (stall.lowSpeedBytesPerSecond > 0 && stall.lowSpeedSeconds > 0)
        {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, stall.lowSpeedBytesPerSecond);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall.lowSpeedSeconds);
        }
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
        // An error page is no part of the file: a status of 400 or above ends the transfer before its body.
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteFileCallback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CaptureDownloadHeaders);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &context);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferProgressCallback);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &context);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        HeaderList headers;
        if (offset > 0)
        {
            curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
            // The server sends the whole file instead of the range when it no longer is the same file.
            const std::string ifRange = context.saved.IfRange();
            if (!ifRange.empty())
            {
                headers.Add("If-Range: " + ifRange);
                curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.Get());
            }
        }

        const std::uint64_t sentAt = SilencesAtSend(*m_shared);
        CURLcode result = m_shared->IsCancelled() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        NoteAnswer(*m_shared, sentAt, result, status);
        const std::string endUrl = EndUrl(h, url);
        handle.reset();
        // (the last buffered bytes are written here: a full disk may only show now)
        if (std::fclose(file) != 0 && result == CURLE_OK)
            result = CURLE_WRITE_ERROR;

        // A refused range may mean "the file is complete already". Believe it only when the server's
        // length says so (and, where we kept it, the length the file was downloaded with); a longer file
        // is stale and is fetched afresh.
        if ((result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR) && status == 416 && offset > 0)
        {
            const long long length = LengthFromContentRange(context.contentRange);
            if (length == static_cast<long long>(offset) && (context.saved.length < 0 || context.saved.length == length))
                return true;
            result = CURLE_RANGE_ERROR;
        }
        if (result == CURLE_OK)
            return true;

        // The server's file is not the one the partial file came from (it answered the If-Range with the
        // whole file, or its length differs), or it cannot resume: what we have is worthless.
        if ((result == CURLE_RANGE_ERROR || context.serverFileChanged) && offset > 0 && !restartedFromZero)
        {
            if (context.serverFileChanged && !context.saved.IfRange().empty())
                LogMessage(LogLevel::Warn, "The file on the server has changed, restarting the download from 0 bytes");
            else
                LogMessage(LogLevel::Warn, "Server did not resume the download (HTTP %ld), restarting from 0 bytes", status);
            restartedFromZero = true;
            offset = 0;  // (the file is truncated by the next open)
            continue;    // (not counted as an attempt)
        }
        if (IsTransientDownloadFailure(result) && attempt < kDownloadAttempts && !m_shared->IsCancelled())
        {
            offset = FileSizeOrZero(destination);
            LogMessage(LogLevel::Warn, "Partial download (retry %d/%d), resuming from %zu bytes (%s)", attempt,
                       kDownloadAttempts, static_cast<size_t>(offset), FailureText(endUrl, reason, result).c_str());
            ++attempt;
            continue;
        }
        LogMessage(LogLevel::Error, "CURL download error: %s (code %d, %s)", ResultText(result), static_cast<int>(result),
                   FailureText(endUrl, reason, result).c_str());
        if (fs::exists(destination, error) && FileSizeOrZero(destination) == 0)
        {
            fs::remove(destination, error);
            fs::remove(NetworkClient::DownloadValidatorPath(destination), error);
        }
        return false;
    }
    return false;  // (not reached: the last attempt always returns above)
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Callbacks
//-----------------------------------------------------------------------------------------------------------

size_t NetworkClient::WriteStringCallback(char* data, size_t size, size_t count, void* target)
{
    const size_t length = size * count;
    static_cast<std::string*>(target)->append(data, length);
    return length;
}

size_t NetworkClient::WriteBytesCallback(char* data, size_t size, size_t count, void* target)
{
    const size_t length = size * count;
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(target);
    bytes->insert(bytes->end(), reinterpret_cast<const std::uint8_t*>(data),
                  reinterpret_cast<const std::uint8_t*>(data) + length);
    return length;
}

size_t NetworkClient::WriteFileCallback(char* data, size_t size, size_t count, void* target)
{
    const size_t length = size * count;
    auto* context = static_cast<DownloadContext*>(target);
    // (a short write ends the transfer with a write error)
    return std::fwrite(data, 1, length, context->file) == length ? length : 0;
}

int NetworkClient::TransferProgressCallback(void* target, std::int64_t dltotal, std::int64_t dlnow, std::int64_t,
                                            std::int64_t)
{
    const auto* context = static_cast<const DownloadContext*>(target);
    if (context->shared->IsCancelled())
        return 1;
    if (context->progress && dltotal > 0)
        (*context->progress)(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal));
    return 0;
}
