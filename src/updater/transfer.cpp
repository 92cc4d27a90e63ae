#include "updater/transfer.h"

#include "platform/sha256.h"
#include "platform/transfer_failure.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace fs = std::filesystem;

namespace updater {

namespace {

constexpr long kVersionRequestTimeoutSeconds = 30;
constexpr double kMegabyte = 1048576.0;

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

int AbortWhenCancelled(void* view, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const ProgressView*>(view)->IsCancelled() ? 1 : 0;
}

// libcurl's detailed reason of a transfer's failure (the handle's error buffer).
using FailureReason = char[CURL_ERROR_SIZE];

// Settings both kinds of transfer share.
void SetCommonOptions(CURL* curl, const std::string& url, const ProgressView& view, FailureReason& reason)
{
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // (a server must not be able to point us at file:// or other schemes, directly or by redirect)
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // (we are not the main thread)
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<ProgressView*>(&view));
}

// Tells the terminal where and why a transfer failed: the window only says that the update stopped. The
// host, not the whole address (which may carry a secret), and libcurl's detailed reason.
void ReportFailedTransfer(const char* what, CURL* curl, const std::string& url, const FailureReason& reason,
                          CURLcode code, long status)
{
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string where = effective ? effective : url;
    if (code != CURLE_OK)
        std::fprintf(stderr, "RVO-UpdateService: %s failed: %s (%s)\n", what, curl_easy_strerror(code),
                     platform::DescribeTransferFailure(where, reason, curl_easy_strerror(code)).c_str());
    else
        std::fprintf(stderr, "RVO-UpdateService: %s failed: HTTP status %ld (host %s)\n", what, status,
                     platform::UrlHostForLog(where).c_str());
}

size_t AppendToText(char* data, size_t size, size_t count, void* text)
{
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// The state of one download, handed to its callbacks.
struct DownloadProgressContext
{
    int file = -1;
    ProgressView* view = nullptr;
    curl_off_t total = 0;       // announced size; 0 while unknown
    curl_off_t downloaded = 0;  // bytes written
    platform::Sha256 digest;
};

size_t DownloadWriteCallback(char* data, size_t size, size_t count, void* userData)
{
    auto* context = static_cast<DownloadProgressContext*>(userData);
    const size_t bytes = size * count;
    size_t written = 0;
    while (written < bytes)
    {
        const ssize_t n = write(context->file, data + written, bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    if (written > 0)
    {
        context->digest.Update(data, written);
        context->downloaded += static_cast<curl_off_t>(written);
        char text[256];
        if (context->total > 0)
        {
            context->view->SetBarPosition(static_cast<int>(context->downloaded * 100 / context->total));
            std::snprintf(text, sizeof text, "Загружено: %.1f МБ из %.1f МБ",
                          static_cast<double>(context->downloaded) / kMegabyte, static_cast<double>(context->total) / kMegabyte);
        }
        else
        {
            std::snprintf(text, sizeof text, "Загружено: %.1f МБ", static_cast<double>(context->downloaded) / kMegabyte);
        }
        context->view->SetDetail(text);
    }
    return written; // (a short write fails the transfer)
}

int DownloadProgressCallback(void* userData, curl_off_t totalToDownload, curl_off_t, curl_off_t, curl_off_t)
{
    auto* context = static_cast<DownloadProgressContext*>(userData);
    context->total = totalToDownload;
    return context->view->IsCancelled() ? 1 : 0;
}

} // namespace

std::string HttpGet(const ServerAddress& server, std::string_view path, const ProgressView& view)
{
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return {};
    std::string body;
    FailureReason reason = {};
    const std::string url = ServerBaseUrl(server) + std::string(path);
    SetCommonOptions(curl.get(), url, view, reason);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kVersionRequestTimeoutSeconds);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
    {
        if (!view.IsCancelled())
            ReportFailedTransfer("HttpGet", curl.get(), url, reason, code, 0);
        return {};
    }
    return body;
}

DownloadResult DownloadToFile(const std::string& url, const fs::path& path, ProgressView& view, std::string_view expectedSha256)
{
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return DownloadResult::Failed;
    // The bytes arrive under a temporary name and take the package's name only once complete and
    // verified, so a package name never stands for a partial download, even after a kill. The temporary
    // name is fixed: the next download replaces what a killed one left.
    const fs::path partial = DownloadTemporaryPath(path);
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(partial, ec);
    DownloadProgressContext context;
    context.view = &view;
    context.file = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (context.file < 0)
        return DownloadResult::Failed;

    FailureReason reason = {};
    SetCommonOptions(curl.get(), url, view, reason);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DownloadWriteCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, DownloadProgressCallback);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 0L);

    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    const bool flushed = fsync(context.file) == 0;
    const bool closed = close(context.file) == 0;

    DownloadResult result = DownloadResult::Ok;
    if (view.IsCancelled())
        result = DownloadResult::Cancelled;
    else if (code != CURLE_OK || status != 200 || !flushed || !closed || context.downloaded <= 0)
        result = DownloadResult::Failed;
    else if (!expectedSha256.empty() && !platform::SameDigest(expectedSha256, context.digest.FinishHex()))
        result = DownloadResult::ChecksumMismatch;
    if (result == DownloadResult::Failed && (code != CURLE_OK || status != 200))
        ReportFailedTransfer("DownloadToFile", curl.get(), url, reason, code, status);
    if (result == DownloadResult::Ok)
    {
        fs::rename(partial, path, ec);
        if (ec)
            result = DownloadResult::Failed;
    }
    if (result != DownloadResult::Ok)
        fs::remove(partial, ec);
    return result;
}

fs::path DownloadTemporaryPath(const fs::path& path)
{
    return fs::path(path.string() + ".part");
}

} // namespace updater
