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

NetworkClient::NetworkClient(const std::string& host, int port)
    : m_host(host)
    , m_port(port)
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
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

std::string NetworkClient::BuildUrl(const std::string& host, int port, const std::string& path)
{
    return "http://" + host + ":" + std::to_string(port) + path;
}

bool NetworkClient::IsAbsoluteUrl(const std::string& path)
{
    return path.starts_with("http://") || path.starts_with("https://");
}

std::string NetworkClient::UrlFor(const std::string& path) const
{
    return IsAbsoluteUrl(path) ? path : BuildUrl(m_host, m_port, path);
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
    const bool ours = origin.scheme == "http" && EqualsIgnoringCase(origin.host, m_host) && origin.port == m_port;
    return ours ? token : std::string();
}

void NetworkClient::CancelTransfers()
{
    m_cancelled->store(true);
}

bool NetworkClient::IsCancelled() const
{
    return m_cancelled->load();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Shared transfer settings
//-----------------------------------------------------------------------------------------------------------

namespace {

// What a request needs besides its handle. The URL, body and token are the caller's and outlive the call.
struct RequestSettings
{
    RequestSettings(const std::string& url, std::string token, const std::atomic<bool>& cancelled)
        : url(&url)
        , token(std::move(token))
        , cancelled(&cancelled)
    {
    }

    const std::string* url;
    std::string token;                      // already filtered by the token rule
    const std::atomic<bool>* cancelled;
    const std::string* postBody = nullptr;  // POST when set
    std::string contentType;                // "Content-Type: ..." line when not empty
    bool userAgent = true;
    const StallLimits* stall = nullptr;     // in place of the overall time limit when set
};

// Ends a transfer when the client is cancelled (libcurl calls this at least once a second).
int CancelCheckCallback(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

// Options every transfer shares: URL, no signals, redirects, the allowed protocols, the User-Agent.
void SetBaseOptions(CURL* handle, const std::string& url, bool userAgent)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    if (userAgent)
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
}

// Sets up and performs one request whose reply goes to `write` with `sink`. Returns libcurl's result;
// `status` gets the HTTP status (0 when none came).
CURLcode PerformRequest(CURL* handle, const RequestSettings& settings, curl_write_callback write, void* sink,
                        long& status)
{
    SetBaseOptions(handle, *settings.url, settings.userAgent);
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
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, settings.cancelled);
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

    const CURLcode result = settings.cancelled->load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(handle);
    status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return result;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Text, byte and multipart transfers
//-----------------------------------------------------------------------------------------------------------

namespace {

HttpReply HttpGetText(const std::string& url, const std::string& token, const std::atomic<bool>& cancelled,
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
    const RequestSettings settings(url, token, cancelled);
    const CURLcode result = PerformRequest(handle.get(), settings, write, &reply.body, reply.httpStatus);
    reply.curlCode = result;
    if (result != CURLE_OK)
    {
        LogMessage(LogLevel::Error, "CURL error: %s", curl_easy_strerror(result));
        reply.body.clear();
    }
    return reply;
}

bool HttpGetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token,
                  const std::atomic<bool>& cancelled, curl_write_callback write, const StallLimits* stall = nullptr)
{
    out.clear();
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return false;
    RequestSettings settings(url, token, cancelled);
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
                              const std::string& token, const std::atomic<bool>& cancelled, curl_write_callback write)
{
    std::string reply;
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return reply;
    RequestSettings settings(url, token, cancelled);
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
    return HttpGetText(url, TokenFor(url, token), *m_cancelled, WriteStringCallback);
}

bool NetworkClient::GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token) const
{
    return HttpGetBytes(url, out, TokenFor(url, token), *m_cancelled, WriteBytesCallback);
}

bool NetworkClient::GetBytes(const std::string& url, std::vector<std::uint8_t>& out, const std::string& token,
                             const StallLimits& stall) const
{
    return HttpGetBytes(url, out, TokenFor(url, token), *m_cancelled, WriteBytesCallback, &stall);
}

std::string NetworkClient::PostJson(const std::string& path, const std::string& body, const std::string& token) const
{
    const std::string url = UrlFor(path);
    LogMessage(LogLevel::Debug, "PostJson: url=%s, body=%s", url.c_str(), online::MaskSecretValues(body).c_str());

    std::string reply;
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return reply;
    RequestSettings settings(url, TokenFor(url, token), *m_cancelled);
    settings.postBody = &body;
    settings.contentType = "application/json";
    settings.userAgent = false;
    long status = 0;
    const CURLcode result = PerformRequest(handle.get(), settings, WriteStringCallback, &reply, status);
    LogMessage(LogLevel::Debug, "PostJson: HTTP code=%ld, response size=%zu", status, reply.size());
    if (result != CURLE_OK)
    {
        LogMessage(LogLevel::Error, "CURL error: %s", curl_easy_strerror(result));
        reply.clear();
    }
    return reply;
}

std::string NetworkClient::PostMultipart(const std::string& path, const std::string& body, const std::string& boundary,
                                         const std::string& token) const
{
    const std::string url = UrlFor(path);
    return HttpPostMultipart(url, body, boundary, TokenFor(url, token), *m_cancelled, WriteStringCallback);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] File download
//-----------------------------------------------------------------------------------------------------------

namespace {

// Handed to the download's callbacks.
struct DownloadContext
{
    std::FILE* file = nullptr;
    const NetworkClient::ProgressFunction* progress = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::string contentRange;  // of the final reply
};

size_t CaptureContentRange(char* data, size_t size, size_t count, void* context)
{
    const size_t length = size * count;
    std::string_view line(data, length);
    constexpr std::string_view name = "content-range:";
    if (line.size() > name.size() && EqualsIgnoringCase(line.substr(0, name.size()), name))
    {
        line.remove_prefix(name.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        static_cast<DownloadContext*>(context)->contentRange = line;
    }
    else if (line.starts_with("HTTP/"))
        static_cast<DownloadContext*>(context)->contentRange.clear();  // (a new reply after a redirect)
    return length;
}

// The full length from "bytes */<length>" or "bytes N-M/<length>"; -1 when there is none.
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

// libcurl's result text for a code given as a plain number.
const char* ResultText(int code)
{
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

} // namespace

bool NetworkClient::DownloadFile(const std::string& url, const std::string& destination,
                                 const ProgressFunction& progress, const StallLimits& stall) const
{
    std::uintmax_t offset = 0;
    std::error_code error;
    if (fs::exists(destination, error))
    {
        offset = FileSizeOrZero(destination);
        LogMessage(LogLevel::Info, "Resuming download from %zu bytes", static_cast<size_t>(offset));
    }

    bool restartedFromZero = false;
    int attempt = 1;
    while (attempt <= kDownloadAttempts)
    {
        CurlHandle handle(curl_easy_init());
        if (!handle)
            return false;
        std::FILE* file = std::fopen(destination.c_str(), offset > 0 ? "ab" : "wb");
        if (!file)
            return false;

        DownloadContext context;
        context.file = file;
        context.progress = progress ? &progress : nullptr;
        context.cancelled = m_cancelled.get();
        CURL* h = handle.get();
        SetBaseOptions(h, url, /*userAgent=*/true);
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
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CaptureContentRange);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &context);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferProgressCallback);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &context);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        if (offset > 0)
            curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));

        CURLcode result = m_cancelled->load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        handle.reset();
        // (the last buffered bytes are written here: a full disk may only show now)
        if (std::fclose(file) != 0 && result == CURLE_OK)
            result = CURLE_WRITE_ERROR;

        // A refused range may mean "the file is complete already". Believe it only when the server's
        // length says so; a longer file is stale and is fetched afresh.
        if ((result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR) && status == 416 && offset > 0)
        {
            if (LengthFromContentRange(context.contentRange) == static_cast<long long>(offset))
                return true;
            result = CURLE_RANGE_ERROR;
        }
        if (result == CURLE_OK)
            return true;

        if (result == CURLE_RANGE_ERROR && offset > 0 && !restartedFromZero)
        {
            LogMessage(LogLevel::Warn, "Server did not resume the download (HTTP %ld), restarting from 0 bytes", status);
            restartedFromZero = true;
            offset = 0;  // (the file is truncated by the next open)
            continue;    // (not counted as an attempt)
        }
        if (result == CURLE_PARTIAL_FILE && attempt < kDownloadAttempts)
        {
            offset = FileSizeOrZero(destination);
            LogMessage(LogLevel::Warn, "Partial download (retry %d/%d), resuming from %zu bytes", attempt,
                       kDownloadAttempts, static_cast<size_t>(offset));
            ++attempt;
            continue;
        }
        LogMessage(LogLevel::Error, "CURL download error: %s (code %d)", ResultText(result), static_cast<int>(result));
        if (fs::exists(destination, error) && FileSizeOrZero(destination) == 0)
            fs::remove(destination, error);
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
    if (context->cancelled->load())
        return 1;
    if (context->progress && dltotal > 0)
        (*context->progress)(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal));
    return 0;
}
