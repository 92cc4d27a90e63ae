// Game images and other picture files as OpenGL textures.
//
// A game image (GetGameImage) is kept on disk as "<cache root>/games/<appid>/<name>" followed by the
// extension its content shows; a missing one is downloaded from the back end into "<name>.tmp", checked by
// its first bytes and renamed into place. Pictures are decoded with SDL3_image, scaled down to what the
// driver can hold, converted to RGBA and uploaded. Every texture is remembered by path, so asking for the
// same image every frame costs two hash look-ups. An image that failed is tried again after a delay that
// doubles with each failure in a row, from seconds up to a few minutes, whatever other images or requests
// meanwhile get; and the failures are forgotten (ForgetFailures) as soon as the connection check finds the
// back end back after an outage. A back end that was away for a while so loses no art for long, and one
// that answers everything but its pictures is not asked for them faster than their delays allow.
//
// A game image never makes a frame wait: the disk look-up, the download and the decoding run on a small
// pool of loader threads (GameImageLoads), and GetGameImage answers 0 until the pixels are ready; the
// screens draw their placeholder meanwhile and ask again in a later frame, which uploads the texture.
// Uploads are spread over frames by a small time budget, so a screen full of covers arriving together
// does not stall one frame either. LoadTexture (the avatars, the default icon) stays synchronous: its files
// are local and few.
//
// Decoding and scaling are plain functions (no OpenGL); the upload goes through a TextureBackend, which is
// OpenGL unless a test gives another.
//
// Threads: textures are made and deleted on the UI thread only, so GetGameImage, LoadTexture, DeleteTexture,
// Clear and Shutdown are UI-thread calls. The texture map, the failure map and the loads each have a mutex,
// never held together and never during disk, network or OpenGL work. The loader threads are joined by
// Shutdown and by the destructor; a download in flight then ends at once when the client's transfers are
// cancelled (the application does so first at shut-down), else within its own limits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NetworkClient;

// How long a failed game image is left alone: the first delay after one failure, doubled with each
// further failure in a row, up to the longest.
inline constexpr std::chrono::seconds kImageRetryFirstDelay{5};
inline constexpr std::chrono::seconds kImageRetryLongestDelay{240};
// The delay after `failures` failures in a row (1 or more).
std::chrono::seconds ImageRetryDelay(int failures);
// The texture size limit when the driver reports none.
inline constexpr int kFallbackMaxTextureSize = 2048;
// Game images loaded at the same time, and how many more may wait (beyond that a request is refused and
// simply made again by the next frame that draws the image).
inline constexpr int kImageLoaderThreads = 3;
inline constexpr std::size_t kImageLoadQueueLimit = 64;
// Uploads stop for this window of time once they took the budget; the rest go in later frames.
inline constexpr std::chrono::milliseconds kImageUploadWindow{16};
inline constexpr std::chrono::milliseconds kImageUploadBudget{6};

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

// One game image for a loader thread, with everything it needs copied (the cache's settings are the UI
// thread's).
struct GameImageRequest
{
    int appid = 0;
    std::string name;
    std::string cacheRoot;   // the launcher's cache folder
    std::string folder;      // "<cache root>/games/<appid>"
    std::string imagePath;   // folder + "/" + name: the key of the texture map and of the loads
    std::string failureKey;  // "<appid>|<name>"
    int maxTextureSize = kFallbackMaxTextureSize;
    ImageDownloadFunction download;
    std::function<bool()> isCancelled;  // the client's transfers were cancelled (shut-down): record nothing
};

// What a loader thread hands back to the UI thread for the upload.
struct LoadedGameImage
{
    RgbaImage image;
    std::string file;                // the file decoded (for the log)
    std::vector<std::string> paths;  // every path the texture stands under in the texture map
};

// The loads of game images: a bounded queue, a small pool of threads that start with the first request,
// and the results that wait for the UI thread. An image is queued, loading or ready at most once, so a
// screen that asks every frame makes one request. Its own mutex guards everything but the threads, which
// are touched by the UI thread only.
class GameImageLoads
{
public:
    // Runs on a loader thread; nullopt when the image failed (the function records that itself).
    using LoadFunction = std::function<std::optional<LoadedGameImage>(const GameImageRequest&)>;

    explicit GameImageLoads(LoadFunction load);
    // Stop.
    ~GameImageLoads();
    GameImageLoads(const GameImageLoads&) = delete;
    GameImageLoads& operator=(const GameImageLoads&) = delete;

    // Queues the request unless its image path is queued, loading or ready, the queue holds
    // kImageLoadQueueLimit requests, or the loads were stopped. True when it is queued now.
    bool Request(GameImageRequest request);
    // The finished load of `imagePath`, handed over once.
    std::optional<LoadedGameImage> TakeReady(const std::string& imagePath);
    // Waits until nothing is queued or loading (results may wait for the UI thread); false when `timeout`
    // passed first. For tests and benchmarks.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Drops what is queued, lets each thread finish the image in its hands and joins them. Requests are
    // refused afterwards. Harmless when called again.
    void Stop();

private:
    void StartThreads();
    void RunThread();

    LoadFunction m_load;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a request was queued, or stop
    std::condition_variable m_idle;  // a load ended
    std::deque<GameImageRequest> m_queue;
    std::unordered_set<std::string> m_busy;  // queued or loading
    std::unordered_map<std::string, LoadedGameImage> m_ready;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

class ImageCache
{
public:
    using Clock = std::chrono::steady_clock;

    // Empty cache root, no client, OpenGL textures.
    ImageCache();
    // Shutdown.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The cache folder's real path; empty (a refused cache) keeps game images off the disk: GetGameImage
    // answers 0.
    void SetCacheDir(const std::string& root);
    // Without a client GetGameImage answers 0. Downloads go through NetworkClient::DownloadGameImage
    // unless SetDownloader gives another way.
    void SetNetworkClient(NetworkClient* client);
    void SetDownloader(ImageDownloadFunction downloader);
    void SetTextureBackend(TextureBackend backend);
    void SetClock(std::function<Clock::time_point()> clock);

    // The texture of a game image ("icon", "header", ...); 0 when there is none (yet). Never blocks on the
    // disk or the network: a missing texture is loaded (from disk or the back end) on a loader thread and
    // uploaded by a later call. Never throws.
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
    // Whether the image failed and its retry delay has not passed yet.
    bool IsRecentlyFailed(const std::string& key) const;
    // Logs "Marking failed: <key>", remembers the time and counts the failure. Any thread.
    void MarkFailed(const std::string& key);
    // Forgets every failure, so the images are fetched again when next drawn: for the moment the connection
    // check finds the back end back after an outage, when what failed meanwhile says nothing about the
    // images. Any thread.
    void ForgetFailures();
    // Deletes every texture and forgets them; the failure memory stays.
    void Clear();
    // Stops the loads (joining the loader threads), then Clear. At shut-down, while the OpenGL context
    // exists; GetGameImage loads nothing afterwards.
    void Shutdown();
    // Waits until no game image is queued or loading; false when `timeout` passed first. For tests and
    // benchmarks: a later GetGameImage then uploads what was loaded.
    bool WaitForImageLoads(std::chrono::milliseconds timeout);

private:
    // The cached texture, or 0; under the texture mutex.
    std::uint32_t LookUp(const std::string& path) const;
    void Remember(const std::string& path, std::uint32_t texture);
    void Forget(const std::string& path);
    // The backend's limit, asked once (UI thread).
    int MaxTextureSize();
    bool IsBelowCacheRoot(const std::string& path) const;
    // The loader thread's part of GetGameImage: the stored file, else a download; nullopt on failure
    // (recorded unless the client was cancelled).
    std::optional<LoadedGameImage> LoadGameImage(const GameImageRequest& request);
    std::optional<LoadedGameImage> DownloadGameImage(const GameImageRequest& request);
    // The UI thread's part: uploads a finished load within the upload budget; 0 when it must wait.
    std::uint32_t UploadLoadedImage(const std::string& imagePath, const std::string& failureKey);

    std::string m_cacheRoot;
    NetworkClient* m_network = nullptr;
    mutable std::mutex m_textureMutex;
    std::unordered_map<std::string, std::uint32_t> m_textures;
    struct Failure
    {
        Clock::time_point at;  // the last failure
        int count = 0;         // failures in a row
    };
    mutable std::mutex m_failedMutex;
    std::unordered_map<std::string, Failure> m_failed;

    ImageDownloadFunction m_downloader;
    TextureBackend m_backend;
    std::function<Clock::time_point()> m_clock;

    // The upload budget's window (steady time, whatever clock a test gives), UI thread only.
    Clock::time_point m_uploadWindowStart{};
    Clock::duration m_uploadSpent{};
    int m_maxTextureSize = 0;  // asked of the backend once, on the UI thread

    GameImageLoads m_loads;  // (last: its threads stop before the members they use go away)
};
