// Game images and other picture files as OpenGL textures.
//
// A game image (GetGameImage) is kept on disk as "<cache root>/games/<appid>/<name>" followed by the
// extension its content shows; a missing one is downloaded from the back end into "<name>.tmp", checked by
// its first bytes and renamed into place. Pictures are decoded with SDL3_image, scaled down to what the
// driver can hold, converted to RGBA and uploaded. Every texture is remembered by path, so asking for the
// same image every frame costs two hash look-ups; an image that failed is not tried again for an hour.
//
// Decoding and scaling are plain functions (no OpenGL); the upload goes through a TextureBackend, which is
// OpenGL unless a test gives another.
//
// Threads: textures are made and deleted on the UI thread only, so GetGameImage, LoadTexture, DeleteTexture
// and Clear are UI-thread calls. The texture map and the failure map each have a mutex, never held together
// and never during disk, network or OpenGL work.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NetworkClient;

// How long a failed game image is left alone.
inline constexpr std::chrono::seconds kImageRetryDelay{3600};
// The texture size limit when the driver reports none.
inline constexpr int kFallbackMaxTextureSize = 2048;

// A decoded picture: rows of R, G, B, A bytes, top row first, no padding.
struct RgbaImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct ImageSize
{
    int width = 0;
    int height = 0;
};

// The extension the first bytes of `header` show (".jpg", ".png", ".webp", ".gif", ".bmp"), or an empty
// text. Fewer than 4 bytes, or a RIFF header shorter than 12 bytes, show nothing.
std::string DetectImageType(std::string_view header);
// DetectImageType of the first 12 bytes of the file; empty when it cannot be read.
std::string DetectImageFileType(const std::string& path);

// The size of a picture scaled down to fit `maxSize` on both sides (single-precision factor, truncated),
// or the size itself when it fits.
ImageSize ScaledImageSize(int width, int height, int maxSize);
// `source` scaled down to ScaledImageSize by nearest neighbour: the pixel at (x, y) is the source pixel at
// (x / s, y / s), s the scale factor (maxSize / width or maxSize / height, the smaller).
RgbaImage ScaleNearest(const RgbaImage& source, int maxSize);
// Decodes a picture file with SDL3_image into RGBA, scaled down to `maxTextureSize` when it is larger
// (logged). False when it cannot be decoded or converted.
bool DecodeImageFile(const std::string& path, int maxTextureSize, RgbaImage& out);

// Where textures are made. Functions run on the UI thread.
struct TextureBackend
{
    std::function<int()> maxTextureSize;                   // 0: unknown (kFallbackMaxTextureSize is used)
    std::function<std::uint32_t(const RgbaImage&)> upload; // the new texture, 0 on failure (logged)
    std::function<void(std::uint32_t)> destroy;
};

// OpenGL 3.3 in the current context: linear filtering, clamped edges, no mipmaps.
TextureBackend OpenGlTextureBackend();

// Fetches a game image of the back end into `destination`; true when the file was written.
using ImageDownloadFunction = std::function<bool(int appid, const std::string& name, const std::string& destination)>;

class ImageCache
{
public:
    using Clock = std::chrono::steady_clock;

    // Empty cache root, no client, OpenGL textures.
    ImageCache();
    // Deletes every texture (Clear).
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    void SetCacheDir(const std::string& root);
    // Without a client GetGameImage answers 0. Downloads go through NetworkClient::DownloadGameImage
    // unless SetDownloader gives another way.
    void SetNetworkClient(NetworkClient* client);
    void SetDownloader(ImageDownloadFunction downloader);
    void SetTextureBackend(TextureBackend backend);
    void SetClock(std::function<Clock::time_point()> clock);

    // The texture of a game image ("icon", "header", ...), downloading it the first time; 0 when there is
    // none (yet). Never throws.
    std::uint32_t GetGameImage(int appid, const std::string& name);
    // The texture of a picture file, cached under `path` as given; when no file is at `path`, the first of
    // path + ".jpg", ".jpeg", ".png", ".webp" that exists. 0 when there is none or it cannot be decoded (a
    // file below the cache root that cannot be decoded is deleted, so it is fetched again).
    std::uint32_t LoadTexture(const std::string& path);
    // The texture stored under `path`, or 0.
    std::uint32_t GetTexture(const std::string& path) const;
    // Deletes a texture this cache made and forgets every path that maps to it, so the same path makes a
    // fresh texture next time (a reloaded avatar).
    void DeleteTexture(std::uint32_t texture);
    bool IsRecentlyFailed(const std::string& key) const;
    // Logs "Marking failed: <key>" and remembers the time.
    void MarkFailed(const std::string& key);
    // Deletes every texture and forgets them; the failure memory stays.
    void Clear();

private:
    // The cached texture, or 0; under the texture mutex.
    std::uint32_t LookUp(const std::string& path) const;
    void Remember(const std::string& path, std::uint32_t texture);
    void Forget(const std::string& path);
    int MaxTextureSize() const;
    bool IsBelowCacheRoot(const std::string& path) const;
    // The download and install steps of GetGameImage; 0 on failure (already recorded).
    std::uint32_t DownloadGameImage(int appid, const std::string& name, const std::string& folder,
                                    const std::string& imagePath, const std::string& failureKey);

    std::string m_cacheRoot;
    NetworkClient* m_network = nullptr;
    mutable std::mutex m_textureMutex;
    std::unordered_map<std::string, std::uint32_t> m_textures;
    mutable std::mutex m_failedMutex;
    std::unordered_map<std::string, Clock::time_point> m_failed;

    ImageDownloadFunction m_downloader;
    TextureBackend m_backend;
    std::function<Clock::time_point()> m_clock;
};
