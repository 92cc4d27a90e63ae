// [SECTION] Reply and address
// [SECTION] Transfers
// [SECTION] Unpacking and the temporary copy
// [SECTION] The check
#include "app/startup_update_check.h"

#include "app/already_running.h"

#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/program_name.h"
#include "platform/sha256.h"
#include "platform/temp_folder.h"
#include "platform/transfer_failure.h"
#include "platform/zip.h"

#include <SDL3/SDL_messagebox.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#ifndef HALVANE_UPDATER_VERSION
#error "HALVANE_UPDATER_VERSION (the update program's version text) must be defined by the build"
#endif

namespace fs = std::filesystem;

namespace {

// Limits on the whole transfer, in seconds: the short reply of the version question gets 10, the
// package download 30.
constexpr long kVersionTimeoutSeconds = 10;
constexpr long kPackageTimeoutSeconds = 30;
constexpr long kMaxRedirects = 10;

// libcurl's detailed reason of a transfer's failure (the handle's error buffer).
using FailureReason = char[CURL_ERROR_SIZE];

// libcurl's progress callback (about once a second while nothing moves): a non-zero answer ends the transfer.
int EndWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A cancellation request makes this return 1, which makes libcurl abort the transfer, so
    // curl_easy_perform returns CURLE_ABORTED_BY_CALLBACK.
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

bool IsCancelled(const std::atomic<bool>* cancelled)
{
    // A null flag means the transfer can never be cancelled.
    return cancelled && cancelled->load();
}

// Options both transfers share: the address, redirects (over http and https only), no signals from the
// resolver, the buffer of the failure's reason and the end on `cancelled`. Certificates stay verified
// (libcurl's default).
void SetCommonOptions(CURL* curl, const std::string& url, long timeoutSeconds, FailureReason& reason,
                      const std::atomic<bool>* cancelled)
{
    // The progress callback is installed only when a flag is given; NOPROGRESS must be 0 or
    // libcurl never calls it.
    if (cancelled)
    {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, EndWhenCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelled));
    }
    // libcurl writes into this buffer during curl_easy_perform, so the caller's array has to
    // outlive that call; each caller keeps it on its own stack.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The first line limits the first request to http and https; the second applies the same limit
    // to every redirect target.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    // Without NOSIGNAL, libcurl may use signals for resolver timeouts, which is unsafe when the
    // check runs on its own thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

// Tells the terminal where and why a transfer of the check failed (no log is open in this process): the
// host, not the whole address, and libcurl's detailed reason.
void ReportFailedTransfer(CURL* curl, const std::string& url, const FailureReason& reason, CURLcode code)
{
    // After redirects, the effective address is the host actually reached; if libcurl has none,
    // the requested address is used.
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    std::fprintf(stderr, "HalvaneLauncher: update check: %s (%s)\n", curl_easy_strerror(code),
                 platform::DescribeTransferFailure(effective ? effective : url, reason, curl_easy_strerror(code)).c_str());
}

void RemoveQuietly(const fs::path& path)
{
    std::error_code ec;
    // The error_code overload keeps a missing or unremovable path from throwing; the cleanup roads
    // ignore the result.
    fs::remove_all(path, ec);
}

// The first regular file named `name` below `folder` (names compared exactly), walking each folder's
// entries in name order so the choice does not depend on the file system.
std::optional<fs::path> FindRegularFile(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    // A listing error stops the walk, and only the entries read so far are searched.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // Sorted paths make the search depth-first in name order. For example, a folder holding "b/u"
    // and "u" yields "b/u", because "b" sorts before "u".
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries)
    {
        // symlink_status does not follow links, so a link with the program's name is never
        // returned and a linked folder is never entered.
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (fs::is_regular_file(status) && entry.filename() == name)
            return entry;
        if (fs::is_directory(status))
            if (std::optional<fs::path> found = FindRegularFile(entry, name))
                return found;
    }
    return std::nullopt;
}

std::string ReadInstalledOffer(const fs::path& dataFolder)
{
    // Reads at most 4096 bytes. A read failure gives "", which never equals an offered version
    // because the check first requires a non-empty version.
    const platform::FileReadResult read = platform::ReadWholeFile(dataFolder / kUpdaterInstalledOfferFile, 4096);
    return read.ok ? read.bytes : std::string();
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Reply and address
//-----------------------------------------------------------------------------

std::string FindQuotedValue(std::string_view reply, std::string_view key)
{
    // For key "version" and reply {"version":"1.2"}, the pattern is found at index 1, so start is
    // 12, the closing quote is at 15, and the result is "1.2".
    const std::string pattern = "\"" + std::string(key) + "\":\"";
    const size_t at = reply.find(pattern);
    if (at == std::string_view::npos)
        return {};
    const size_t start = at + pattern.size();
    const size_t end = reply.find('"', start);
    if (end == std::string_view::npos)
        return {};
    return std::string(reply.substr(start, end - start));
}

UpdaterOffer FindUpdaterOffer(std::string_view reply)
{
    return {FindQuotedValue(reply, "version"), FindQuotedValue(reply, "url"), FindQuotedValue(reply, "sha256")};
}

std::optional<std::string> UpdaterPackageUrl(const std::string& baseUrl, const std::string& url)
{
    if (url.rfind("/", 0) == 0)
        return baseUrl + url;
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
        return url;
    return std::nullopt;
}

//-----------------------------------------------------------------------------
// [SECTION] Transfers
//-----------------------------------------------------------------------------

std::size_t CurlWriteToString(char* data, std::size_t size, std::size_t count, void* userdata)
{
    const std::size_t bytes = size * count;
    static_cast<std::string*>(userdata)->append(data, bytes);
    // Returning fewer bytes than were passed in would make libcurl end the transfer with a write
    // error.
    return bytes;
}

std::string HttpGetString(const std::string& url, const std::atomic<bool>* cancelled)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return {};
    std::string body;
    FailureReason reason = {};
    SetCommonOptions(curl, url, kVersionTimeoutSeconds, reason, cancelled);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlWriteToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK)
    {
        if (!IsCancelled(cancelled))
            ReportFailedTransfer(curl, url, reason, code);
        // The body is cleared on failure, so the caller sees "" and cannot tell a failed transfer
        // from an empty reply.
        body.clear();
    }
    curl_easy_cleanup(curl);
    return body;
}

bool HttpDownloadFile(const std::string& url, const fs::path& file, const std::atomic<bool>* cancelled)
{
    // An older file is removed before any other step, so every failing road leaves nothing at
    // `file`.
    RemoveQuietly(file);
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const fs::path partial = file.string() + ".part";
    const int fd = platform::CreateFreshFile(partial);
    // If fdopen succeeds, the stream owns the descriptor and fclose closes it; only a failed
    // fdopen leaves the descriptor to close by hand.
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out)
    {
        if (fd >= 0)
            close(fd);
        curl_easy_cleanup(curl);
        return false;
    }
    FailureReason reason = {};
    SetCommonOptions(curl, url, kPackageTimeoutSeconds, reason, cancelled);
    // No write function is set, so libcurl's default writes the body to this FILE* with fwrite.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const CURLcode code = curl_easy_perform(curl);
    // The status stays 0 when no response arrived.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK && !IsCancelled(cancelled))
        ReportFailedTransfer(curl, url, reason, code);
    curl_easy_cleanup(curl);
    // Flushing first means buffered bytes are counted; a position of 0 means an empty body, which
    // is treated as a failure.
    const bool written = std::fflush(out) == 0 && std::ftell(out) > 0;
    const bool closed = std::fclose(out) == 0;

    std::error_code ec;
    // A cancelled transfer also ends here, because its code is not CURLE_OK.
    if (code != CURLE_OK || status != 200 || !written || !closed)
    {
        fs::remove(partial, ec);
        return false;
    }
    // The rename replaces the partial file under the final name in one step.
    fs::rename(partial, file, ec);
    if (ec)
    {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Unpacking and the temporary copy
//-----------------------------------------------------------------------------

bool UnzipToFolder(const fs::path& zip, const fs::path& folder)
{
    platform::ZipExtractOptions options;
    options.directoryAttributeIsFolder = true;
    options.emptyEntryWithoutDotIsFolder = true;
    options.leadingSeparatorIsRelative = true;
    return platform::ExtractZip(zip, folder, options).ok;
}

UpdateCheckEnvironment DefaultUpdateCheckEnvironment()
{
    UpdateCheckEnvironment environment;
    // If no private temporary folder is available, tempFolder stays empty, and StartTempUpdater
    // then reports the failed copy.
    const platform::FolderResult temp = platform::PrivateTempFolder();
    if (temp.Ok())
        environment.tempFolder = temp.path;
    environment.showError = [](const char* caption, const char* text) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, WrapForMessageBox(text).c_str(), nullptr);
    };
    environment.startProcess = platform::StartDetachedProcess;
    return environment;
}

bool StartTempUpdater(const fs::path& source, const fs::path& target, const fs::path& zipPath,
                      const fs::path& unpackFolder, const UpdateCheckEnvironment& environment)
{
    // The copy is written under a fresh name and renamed into place, so an older copy that still runs
    // keeps its file, and the new one is executable from the start.
    fs::path copy;
    bool copied = false;
    if (!environment.tempFolder.empty())
    {
        const platform::FolderResult folder = platform::CreatePrivateSubfolder(environment.tempFolder, kUpdaterTempFolderName);
        // The program is read whole, up to 1 GiB, and then written in one atomic step.
        const platform::FileReadResult program = platform::ReadWholeFile(source, 1024ull * 1024 * 1024);
        if (folder.Ok() && program.ok)
        {
            copy = folder.path / platform::ProgramFileName(platform::kUpdaterProgram);
            // Mode 0755 makes the copy executable as soon as it appears under its final name.
            copied = platform::WriteFileAtomically(copy, program.bytes, 0755).ok;
        }
    }
    if (!copied)
    {
        environment.showError("Error", "Failed to copy updater to temp");
        return false;
    }

    platform::ProcessStartOptions options;
    options.program = copy;
    options.arguments = {"--replace-me", target.string(), "--cleanup", zipPath.string(), unpackFolder.string()};
    if (!environment.startProcess(options).ok)
    {
        environment.showError("Error", "Failed to start temp updater");
        return false;
    }
    // The caller removes the zip and the unpack folder right after this returns, so the started
    // copy gets this much time (500 ms by default) first.
    std::this_thread::sleep_for(environment.settleTime);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] The check
//-----------------------------------------------------------------------------

std::optional<fs::path> UpdateCheckDataFolder(const fs::path& launcherFolder)
{
    // The folder name is fixed; any refusal is printed on the next lines, and the caller then
    // skips the check.
    const platform::FolderResult folder = platform::EnsureOwnFolders(launcherFolder, "kzlsystem");
    if (folder.Ok())
        return folder.path;
    std::fprintf(stderr, "HalvaneLauncher: update check not made: %s\n", folder.error.c_str());
    return std::nullopt;
}

bool CheckUpdaterUpdate(const HostConfig& host, const fs::path& launcherFolder, const fs::path& dataFolder,
                        const UpdateCheckEnvironment& environment)
{
    const std::string baseUrl = HostBaseUrl(host);
    const std::string reply = HttpGetString(baseUrl + "/api/updater/version", environment.cancelled);
    if (reply.empty())
        return false;
    const UpdaterOffer offer = FindUpdaterOffer(reply);
    // Version and url are required; sha256 is optional, and an empty one skips the digest test.
    if (offer.version.empty() || offer.url.empty())
        return false;
    // An exact text match with the built-in version means nothing is downloaded.
    if (offer.version == HALVANE_UPDATER_VERSION)
        return false;
    const std::optional<std::string> packageUrl = UpdaterPackageUrl(baseUrl, offer.url);
    // Forms other than a "/" path or a complete http(s) address stop the check before any
    // download.
    if (!packageUrl)
        return false;
    // The same version is not installed twice in a row: if its installation was already started
    // once, it is not fetched again.
    if (ReadInstalledOffer(dataFolder) == offer.version)
        return false;

    const fs::path zip = launcherFolder / kUpdaterPackageName;
    if (!HttpDownloadFile(*packageUrl, zip, environment.cancelled))
        return false;
    // Downloaded code is run only when it is what the back end vouched for.
    if (!offer.sha256.empty() && !platform::SameDigest(offer.sha256, platform::Sha256OfFile(zip.string())))
    {
        RemoveQuietly(zip);
        return false;
    }
    // (a package left from an earlier check must not supply the program, nor a folder found there: its
    // files could be swapped before the program is copied)
    const platform::FolderResult unpackFolder = platform::MakeFreshFolder(launcherFolder, kUpdaterUnpackFolderName);
    if (!unpackFolder.Ok())
        std::fprintf(stderr, "HalvaneLauncher: update check: %s\n", unpackFolder.error.c_str());
    const fs::path& unpack = unpackFolder.path;
    if (!unpackFolder.Ok() || !UnzipToFolder(zip, unpack))
    {
        // The unpack folder is removed only when this check made it.
        if (unpackFolder.Ok())
            RemoveQuietly(unpack);
        RemoveQuietly(zip);
        return false;
    }
    const std::optional<fs::path> program = FindRegularFile(unpack, platform::ProgramFileName(platform::kUpdaterProgram));
    if (!program)
    {
        RemoveQuietly(unpack);
        RemoveQuietly(zip);
        return false;
    }
    const fs::path installed = launcherFolder / platform::ProgramFileName(platform::kUpdaterProgram);
    // The record is written only when the copy started, so a failed start offers the same version
    // again next time.
    if (StartTempUpdater(*program, installed, zip, unpack, environment))
        platform::WriteFileAtomically(dataFolder / kUpdaterInstalledOfferFile, offer.version);
    RemoveQuietly(unpack);
    RemoveQuietly(zip);
    // True also when the start failed, because StartTempUpdater has already shown a message box
    // and the caller should start nothing else.
    return true;
}
