// The user's own avatar: the picture named by the profile's avatar address, kept in the avatar cache
// ("appcache/avatars/<user name>" with the picture's extension), turned into an OpenGL texture on the UI
// thread and handed to the account (AccountService::SetAvatarTexture); and the upload of a new picture.
//
// Loading (LoadAvatar): the first cached file of <base>.jpg, .jpeg, .png, .webp, <base> that gives a
// texture wins; a cached file that gives none is deleted. Without one, the picture is downloaded on a
// worker (the address as given when absolute, else on the configured back end; the login token goes to
// the back end only). The same worker writes the bytes to the cache under the extension their content
// shows (".png" when unknown): the write ends with a flush to disk, which must never hold up a frame.
// The file's path is parked, and the per-frame pump (ProcessPendingAvatar) makes the texture from it.
//
// The cache file is named after the user name only when the name is one plain file name (no "/", "\",
// "..", control characters, at most 200 bytes); for any other name there is no avatar cache and no
// avatar, so a server-chosen name never reaches another folder.
//
// Threads: LoadAvatar, ReloadAvatar and ProcessPendingAvatar make and delete textures and must run on
// the UI thread (LoadAvatar called on another thread parks the request for the pump). UploadAvatar and
// the accessors may be called from any thread. Workers are joined by Stop (AppCore::Shutdown, after
// NetworkClient::CancelTransfers so running transfers end at once).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "online/account_service.h"
#include "online/worker_group.h"
#include "platform/atomic_file.h"

class ConfigManager;
class NetworkClient;

class AvatarService
{
public:
    // Avatar uploads larger than this are refused before they are read.
    static constexpr std::uint64_t kMaxUploadBytes = 5ull * 1024 * 1024;

    // Keeps the neighbours (they must outlive the service). `textures` makes and deletes textures (the
    // account's link; without loadTexture there are no avatar textures and LoadAvatar does nothing).
    // Call on the UI thread: the constructing thread is the one textures are made on.
    AvatarService(NetworkClient* client, ConfigManager* config, AccountService* account, AvatarTextureLink textures);
    // Stops and joins the workers.
    ~AvatarService();
    AvatarService(const AvatarService&) = delete;
    AvatarService& operator=(const AvatarService&) = delete;

    // Ends and joins the workers; later downloads and uploads are refused, parked work is dropped.
    void Stop();

    // How the download worker writes the cache file (platform::WriteFileAtomically unless a test gives
    // another). Set before the first load.
    using FileWriter = std::function<platform::FileWriteResult(const std::string& path, std::span<const std::uint8_t> bytes)>;
    void SetFileWriter(FileWriter writer);

    // The avatar cache base path, without extension: "<appcache>/avatars/<user name>"; empty when the
    // account has no user name or the name cannot be a file name.
    std::string GetAvatarCachePath() const;
    // The picture type by content of the file's first 12 bytes: ".jpg" (FF D8 FF), ".png" (89 'PNG'),
    // ".webp" ("RIFF" .... "WEBP"), else "" (also for fewer than 4 bytes or a file that does not open).
    static std::string DetectImageExtension(const std::string& path);
    // The same test on bytes in memory.
    static std::string DetectImageExtension(std::span<const std::uint8_t> bytes);
    // The download address of `avatarUrl`: as given when it starts with "http://" or "https://", else
    // "http://<host>:<port>" followed by "/" (unless the address starts with one) and the address.
    static std::string BuildAvatarDownloadUrl(const std::string& avatarUrl, const std::string& host, int port,
                                              const std::string& scheme = "http");

    // Shows the own avatar from the cache or starts its download. Nothing happens while a load runs or
    // the account has no avatar address. On a thread other than the UI thread the request is parked.
    void LoadAvatar();
    // The per-frame pump (UI thread, before drawing): runs parked avatar requests and reloads, and turns
    // a downloaded avatar's cache file into the texture.
    void ProcessPendingAvatar();
    // Drops the own avatar texture and every cached file of the user (also doubled names such as
    // <base>.png.jpg), then loads the avatar again (UI thread).
    void ReloadAvatar();

    // Uploads the picture file at `path` (UTF-8) as the new avatar on a worker: POST "/api/profile/avatar"
    // (multipart field "avatar", file name the path, type image/png). Refused while an upload runs. The
    // outcome is the upload status: "" on success (the reply's "avatar_url" becomes the account's avatar
    // address and the avatar is reloaded at the next frame), else "Invalid path", "Cannot open file",
    // "File is empty or too large (max 5 MB)", "Empty response from server", the server's "error" text,
    // "Unknown server response" or "JSON parse error: " with the parser's text.
    void UploadAvatar(const std::string& path);

    // Whether an avatar load or download runs (until the pump has made the texture).
    bool IsAvatarLoading() const;
    // Whether an upload runs.
    bool IsUploadingAvatar() const;
    // The last upload's outcome text (a copy); ClearUploadStatus empties it.
    std::string GetUploadStatus() const;
    void ClearUploadStatus();

private:
    bool IsUiThread() const;
    // Tries the cached files in order; true when one gave the avatar texture.
    bool LoadFromCache(const std::string& base);
    // The download worker: fetches the picture and writes it to the cache beside `base`.
    void RunDownload(const std::string& url, const std::string& token, const std::string& base);
    // Writes downloaded bytes to the cache (download worker); the file's path, or empty on failure.
    std::string StoreDownloadedAvatar(const std::string& base, const std::vector<std::uint8_t>& bytes);
    // Makes the texture of the stored file (UI thread).
    void UseStoredAvatar(const std::string& target);
    // The upload worker; returns the status text.
    std::string RunUpload(const std::string& path);
    void SetUploadStatus(const std::string& status);

    NetworkClient* m_client;
    ConfigManager* m_config;
    AccountService* m_account;
    AvatarTextureLink m_textures;
    const std::thread::id m_uiThread;

    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_uploading{false};

    mutable std::mutex m_statusMutex;
    std::string m_uploadStatus;

    std::mutex m_pendingMutex;  // work parked for the UI thread
    bool m_loadRequested = false;
    bool m_reloadRequested = false;
    bool m_downloadReady = false;
    std::string m_stored;  // the cache file the download worker wrote
    FileWriter m_writeFile;

    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
