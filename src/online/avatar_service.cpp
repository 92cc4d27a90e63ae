// The own avatar: cache, download, texture hand-over and upload.
//
// Index
// [SECTION] Helpers
// [SECTION] Construction and state
// [SECTION] Cache paths and picture types
// [SECTION] Loading and the per-frame pump
// [SECTION] Upload

#include "online/avatar_service.h"
#include "platform/utf8.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/network_client.h"
#include "online/secret_masking.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;
using nlohmann::json;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kUploadPath = "/api/profile/avatar";
// Longest user name, in bytes, that may serve as the avatar's file name; a longer name leaves the
// avatar uncached.
constexpr std::size_t kMaxAvatarStemBytes = 200;

// The cached file names, in the order they are tried.
constexpr const char* kCacheSuffixes[] = {".jpg", ".jpeg", ".png", ".webp", ""};
// The suffixes a reload removes, singly and doubled.
constexpr const char* kReloadSuffixes[] = {"", ".png", ".jpg", ".jpeg", ".webp"};

// Whether a user name may stand as a file name in the avatar folder.
bool IsSafeAvatarStem(const std::string& name)
{
    // Both the byte limit and the user-folder check must pass; a name that fails either makes
    // GetAvatarCachePath return an empty path, so the avatar is neither read from nor written to
    // the cache.
    return name.size() <= kMaxAvatarStemBytes && IsSafeUserFolderName(name);
}

void RemoveIfPresent(const std::string& path)
{
    // The error_code overload keeps a missing or locked file from throwing, which matters because
    // callers try many names that mostly do not exist.
    std::error_code error;
    fs::remove(path, error);  // (a file that cannot be removed is skipped)
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction and state
//-----------------------------------------------------------------------------------------------------------

AvatarService::AvatarService(NetworkClient* client, ConfigManager* config, AccountService* account,
                             AvatarTextureLink textures)
    : m_client(client)
    , m_config(config)
    , m_account(account)
    , m_textures(std::move(textures))
    , m_uiThread(std::this_thread::get_id())
    , m_writeFile([](const std::string& path, std::span<const std::uint8_t> bytes) {
        // The default writer; StoreDownloadedAvatar calls whichever writer is set, on the download
        // worker.
        return platform::WriteFileAtomically(path, bytes);
    })
{
}

void AvatarService::SetFileWriter(FileWriter writer)
{
    // Set it before any download starts, since the download worker reads m_writeFile without a
    // lock.
    m_writeFile = std::move(writer);
}

AvatarService::~AvatarService()
{
    // Stop joins the workers before the members they use are destroyed.
    Stop();
}

void AvatarService::Stop()
{
    // Workers are joined first, so no RunDownload can set m_downloadReady after it is cleared
    // below; a download parked for the pump is dropped and its texture is never made.
    m_workers.Stop();
    std::lock_guard lock(m_pendingMutex);
    m_downloadReady = false;
    m_stored.clear();
}

bool AvatarService::IsUiThread() const
{
    // m_uiThread is the constructing thread, so the service must be built on the UI thread for
    // LoadAvatar and the pump to make textures there.
    return std::this_thread::get_id() == m_uiThread;
}

bool AvatarService::IsAvatarLoading() const
{
    // True from a load's start until the pump has made the texture, or until a cache hit, a
    // missing token or a failed download ends the load.
    return m_loading.load();
}

bool AvatarService::IsUploadingAvatar() const
{
    return m_uploading.load();
}

std::string AvatarService::GetUploadStatus() const
{
    std::lock_guard lock(m_statusMutex);
    // Returned as a copy because the upload worker writes the status under the same mutex.
    return m_uploadStatus;
}

void AvatarService::ClearUploadStatus()
{
    // An empty status shows no message, which is also what a successful upload leaves.
    SetUploadStatus(std::string());
}

void AvatarService::SetUploadStatus(const std::string& status)
{
    std::lock_guard lock(m_statusMutex);
    m_uploadStatus = status;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Cache paths and picture types
//-----------------------------------------------------------------------------------------------------------

std::string AvatarService::GetAvatarCachePath() const
{
    // The result has no suffix: the cached file is this base plus one of kCacheSuffixes, e.g. user
    // "ann" with cache folder C:/c gives C:/c/avatars/ann, tried first as C:/c/avatars/ann.jpg.
    const std::string username = m_account->GetUsername();
    if (username.empty())
        return std::string();
    if (!IsSafeAvatarStem(username))
    {
        LogMessage(LogLevel::Warn, "Avatar not cached: the user name cannot be a file name");
        return std::string();
    }
    const std::string cache = m_config->GetAppCacheDir();
    if (cache.empty())
        return std::string(); // (a refused cache folder is not used)
    return cache + "/avatars/" + username;
}

std::string AvatarService::DetectImageExtension(std::span<const std::uint8_t> bytes)
{
    // Fewer than four bytes match no signature; WebP needs twelve, with RIFF at offset 0 and WEBP
    // at offset 8.
    if (bytes.size() < 4)
        return std::string();
    if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ".jpg";
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return ".png";
    if (bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F' &&
        bytes[8] == 'W' && bytes[9] == 'E' && bytes[10] == 'B' && bytes[11] == 'P')
        return ".webp";
    return std::string();
}

std::string AvatarService::DetectImageExtension(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    std::uint8_t head[12] = {};
    file.read(reinterpret_cast<char*>(head), sizeof(head));
    // gcount is the number of bytes actually read, so a file shorter than twelve bytes is checked
    // only over what it holds.
    return DetectImageExtension(std::span<const std::uint8_t>(head, static_cast<std::size_t>(file.gcount())));
}

std::string AvatarService::BuildAvatarDownloadUrl(const std::string& avatarUrl, const std::string& host, int port,
                                                  const std::string& scheme)
{
    // An absolute address is used as it is; a relative one is joined to the configured back end
    // with a leading slash added, e.g. "avatars/a.png" becomes the path "/avatars/a.png".
    if (NetworkClient::IsAbsoluteUrl(avatarUrl))
        return avatarUrl;
    const std::string path = (!avatarUrl.empty() && avatarUrl.front() == '/') ? avatarUrl : "/" + avatarUrl;
    return NetworkClient::BuildUrl(scheme, host, port, path);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Loading and the per-frame pump
//-----------------------------------------------------------------------------------------------------------

void AvatarService::LoadAvatar()
{
    // These checks run on any thread; off the UI thread the call only parks a request for
    // ProcessPendingAvatar, because loadTexture must run on the UI thread.
    if (m_loading.load() || m_account->GetAvatarUrl().empty())
        return;
    if (!IsUiThread())
    {
        std::lock_guard lock(m_pendingMutex);
        m_loadRequested = true;
        return;
    }
    // Test-and-set: another call may have started a load since the check above, and only one load
    // may own the flag.
    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true))
        return;

    const std::string base = GetAvatarCachePath();
    // Without a cache path or a texture loader nothing is fetched; a cached file that yields a
    // texture ends the load with no network request.
    if (base.empty() || !m_textures.loadTexture || LoadFromCache(base))
    {
        m_loading.store(false);
        return;
    }
    const std::string token = m_account->GetToken();
    if (token.empty())
    {
        m_loading.store(false);
        return;
    }
    const HostConfig host = m_config->GetHostConfig();
    const std::string url = BuildAvatarDownloadUrl(m_account->GetAvatarUrl(), host.address, host.port, host.scheme);
    // (the client sends the token only when the address is the configured back end)
    if (!m_workers.Start([this, url, token, base] { RunDownload(url, token, base); }))
        m_loading.store(false);
}

bool AvatarService::LoadFromCache(const std::string& base)
{
    // Suffixes are tried in kCacheSuffixes order and the first file that yields a texture wins; a
    // file that yields none is deleted and the next suffix is tried.
    for (const char* suffix : kCacheSuffixes)
    {
        const std::string path = base + suffix;
        std::error_code error;
        if (!fs::is_regular_file(path, error))
            continue;
        const std::uint32_t texture = m_textures.loadTexture(path);
        if (texture != 0)
        {
            m_account->SetAvatarTexture(texture);
            return true;
        }
        RemoveIfPresent(path);  // (a file that gives no picture is fetched again)
    }
    return false;
}

void AvatarService::RunDownload(const std::string& url, const std::string& token, const std::string& base)
{
    std::vector<std::uint8_t> bytes;
    // A failed download, or a stop during it, clears the loading flag so a later LoadAvatar may
    // try again; nothing is parked.
    if (!m_client->GetBytes(url, bytes, token) || m_workers.IsStopping())
    {
        m_loading.store(false);
        return;
    }
    const std::string stored = StoreDownloadedAvatar(base, bytes);
    if (stored.empty() || m_workers.IsStopping())
    {
        m_loading.store(false);
        return;
    }
    // (the loading flag stays set until the pump has made the texture)
    std::lock_guard lock(m_pendingMutex);
    // Hand-over to the UI thread: the pump takes m_stored and makes the texture there, since
    // workers never touch textures.
    m_stored = stored;
    m_downloadReady = true;
}

void AvatarService::ProcessPendingAvatar()
{
    bool loadRequested = false;
    bool reloadRequested = false;
    std::string stored;
    bool downloadReady = false;
    {
        std::lock_guard lock(m_pendingMutex);
        // All the requests are taken and cleared under one lock, so a request raised meanwhile
        // waits for the next frame instead of being lost.
        loadRequested = std::exchange(m_loadRequested, false);
        reloadRequested = std::exchange(m_reloadRequested, false);
        downloadReady = std::exchange(m_downloadReady, false);
        stored.swap(m_stored);
    }
    // A reload deletes the cache files and starts a load itself, so a plain load request in the
    // same frame is not run separately.
    if (reloadRequested)
        ReloadAvatar();
    else if (loadRequested)
        LoadAvatar();
    // A finished download becomes a texture in this frame, after any reload or load started above.
    if (downloadReady)
        UseStoredAvatar(stored);
}

std::string AvatarService::StoreDownloadedAvatar(const std::string& base, const std::vector<std::uint8_t>& bytes)
{
    // The extension follows the bytes, not the address: bytes of no known type are stored as .png,
    // and loadTexture later decides whether they form a picture.
    std::string extension = DetectImageExtension(std::span<const std::uint8_t>(bytes));
    if (extension.empty())
        extension = ".png";
    const std::string target = base + extension;
    // (written beside the target under a fresh name and renamed over it: never half a picture)
    const platform::FileWriteResult written = m_writeFile(target, std::span<const std::uint8_t>(bytes));
    // On a failed write the empty result makes RunDownload clear the loading flag.
    if (!written.ok)
    {
        LogMessage(LogLevel::Error, "Failed to save avatar to temp: %s", written.error.c_str());
        return std::string();
    }
    return target;
}

void AvatarService::UseStoredAvatar(const std::string& target)
{
    // Without a texture loader the file stays cached and only the loading flag is cleared.
    if (m_textures.loadTexture)
    {
        const std::uint32_t texture = m_textures.loadTexture(target);
        if (texture != 0)
        {
            m_account->SetAvatarTexture(texture);
            LogMessage(LogLevel::Info, "Avatar texture loaded: %s, ID=%u", target.c_str(), texture);
        }
        else
        {
            // A file that yields no texture is deleted so the next load downloads it again instead
            // of failing from the cache.
            RemoveIfPresent(target);
            LogMessage(LogLevel::Error, "Failed to load avatar texture from cache");
        }
    }
    // Cleared last, so no new load begins while this texture is being made.
    m_loading.store(false);
}

void AvatarService::ReloadAvatar()
{
    // The old own texture is given up first, so GetAvatarTexture falls back to the default avatar
    // until the new picture arrives.
    m_account->SetAvatarTexture(0);
    const std::string base = GetAvatarCachePath();
    if (base.empty())
        return;
    // Removes base plus each pair of suffixes (25 names, which include the bare base and each
    // single suffix), so LoadFromCache finds nothing and the new picture is downloaded.
    for (const char* first : kReloadSuffixes)
    {
        RemoveIfPresent(base + first);
        for (const char* second : kReloadSuffixes)
            RemoveIfPresent(base + first + second);
    }
    // Cleared so that LoadAvatar's test-and-set can start the fresh download even if a load was
    // under way.
    m_loading.store(false);
    LoadAvatar();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Upload
//-----------------------------------------------------------------------------------------------------------

void AvatarService::UploadAvatar(const std::string& path)
{
    bool idle = false;
    // One upload at a time; a second call while one runs returns without touching the status.
    if (!m_uploading.compare_exchange_strong(idle, true))
        return;
    SetUploadStatus(std::string());
    // A path that is not valid UTF-8 is refused on the caller's thread, before any worker starts.
    if (!platform::IsValidUtf8(path))
    {
        SetUploadStatus("Invalid path");
        m_uploading.store(false);
        return;
    }
    const bool started = m_workers.Start([this, path] {
        // The status is set before the flag is cleared, so a caller that sees the upload ended
        // also sees its result.
        const std::string status = RunUpload(path);
        SetUploadStatus(status);
        m_uploading.store(false);
    });
    if (!started)
        m_uploading.store(false);
}

std::string AvatarService::RunUpload(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return "Cannot open file";
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return "Cannot open file";
    // A zero-byte file or one over kMaxUploadBytes is refused before reading, and the read is
    // capped at the same limit.
    if (size == 0 || size > kMaxUploadBytes)
        return "File is empty or too large (max 5 MB)";
    const platform::FileReadResult file = platform::ReadWholeFile(path, kMaxUploadBytes);
    if (!file.ok)
        return "Cannot open file";

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The boundary ends in the steady clock's nanosecond count, so each upload uses a different
    // one.
    const std::string boundary = "----NorvoGameBoundary" +
                                 std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const std::string body = BuildMultipartBody(boundary, "avatar", path, "image/png", file.bytes);
    const std::string reply = m_client->PostMultipart(kUploadPath, body, boundary, m_config->GetToken());
    LogMessage(LogLevel::Info, "UploadAvatar response: %s", online::BodyForLog(reply).c_str());
    // Each return value becomes the status shown to the user; an empty string means success.
    if (reply.empty())
        return "Empty response from server";
    try
    {
        const json doc = json::parse(reply);
        if (doc.contains("avatar_url"))
        {
            // avatar_url is checked before error; the account gets the new address before the
            // reload is requested, so the reload downloads the new picture.
            m_account->SetAvatarUrl(doc["avatar_url"].get<std::string>());
            // (textures and cache files change on the UI thread: the pump reloads at the next frame)
            std::lock_guard lock(m_pendingMutex);
            m_reloadRequested = true;
            return std::string();
        }
        if (doc.contains("error"))
            return doc["error"].get<std::string>();
        return "Unknown server response";
    }
    catch (const std::exception& e)
    {
        // Also catches an avatar_url or error of the wrong type, which then reads as a parse
        // error.
        return std::string("JSON parse error: ") + e.what();
    }
}
