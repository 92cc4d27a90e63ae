// Game images on disk and as textures.
//
// Index
// [SECTION] Sniffing and scaling
// [SECTION] Decoding
// [SECTION] OpenGL textures
// [SECTION] Game image loads
// [SECTION] ImageCache: maps
// [SECTION] ImageCache: picture files
// [SECTION] ImageCache: game images (UI thread)
// [SECTION] ImageCache: game images (loader threads)

#include "games/image_cache.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "core/logger.h"
#include "games/manifest.h"
#include "online/network_client.h"
#include "platform/own_files.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sniffing and scaling
//-----------------------------------------------------------------------------------------------------------

std::string DetectImageType(std::string_view header)
{
    // Compares the bytes at offset at with the given signature. It answers false when the header
    // is too short to hold them, so a signature checked at offset 8 needs at least 12 bytes.
    auto startsWith = [&](std::initializer_list<unsigned char> bytes, size_t at = 0) {
        if (header.size() < at + bytes.size())
            return false;
        size_t i = at;
        for (unsigned char b : bytes)
            if (static_cast<unsigned char>(header[i++]) != b)
                return false;
        return true;
    };
    // Fewer than four bytes give no type, even for the two-byte signature tested last. A
    // three-byte file therefore yields an empty string.
    if (header.size() < 4)
        return {};
    if (startsWith({0xFF, 0xD8, 0xFF}))
        return ".jpg";
    if (startsWith({0x89, 'P', 'N', 'G'}))
        return ".png";
    // Both halves must match, one at offset 0 and one at offset 8. This is why DetectImageFileType
    // reads exactly 12 bytes.
    if (startsWith({'R', 'I', 'F', 'F'}) && startsWith({'W', 'E', 'B', 'P'}, 8))
        return ".webp";
    if (startsWith({'G', 'I', 'F', '8'}))
        return ".gif";
    if (startsWith({'B', 'M'}))
        return ".bmp";
    return {};
}

// Sniffs the type from the file's contents rather than its name. A file that cannot be opened
// gives an empty string. A short file passes only the bytes actually read, so the size checks in
// DetectImageType still apply.
std::string DetectImageFileType(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    char header[12];
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return DetectImageType(std::string_view(header, got));
}

namespace {

// The single-precision factor the size and the nearest-neighbour fallback share.
float ScaleFactor(int width, int height, int maxSize)
{
    // Takes the smaller of the two ratios so both sides fit within maxSize. For 4096x1024 with a
    // maximum of 2048 the ratios are 0.5 and 2.0, and 0.5 is used.
    return std::min(static_cast<float>(maxSize) / static_cast<float>(width),
                    static_cast<float>(maxSize) / static_cast<float>(height));
}

} // namespace

// Returns the size unchanged when both sides already fit. Otherwise both sides are multiplied by
// the shared factor and truncated toward zero. For 4096x1024 with a maximum of 2048 the result is
// 2048x512.
ImageSize ScaledImageSize(int width, int height, int maxSize)
{
    if (width <= maxSize && height <= maxSize)
        return {width, height};
    const float s = ScaleFactor(width, height, maxSize);
    // (a very thin picture keeps one pixel rather than none)
    return {std::max(1, static_cast<int>(static_cast<float>(width) * s)),
            std::max(1, static_cast<int>(static_cast<float>(height) * s))};
}

// Nearest-neighbour fallback. Each output pixel copies the source pixel at its own coordinate
// divided by the scale factor, clamped to the last source row and column.
RgbaImage ScaleNearest(const RgbaImage& source, int maxSize)
{
    const ImageSize size = ScaledImageSize(source.width, source.height, maxSize);
    const int width = size.width;
    const int height = size.height;
    RgbaImage out;
    out.width = width;
    out.height = height;
    // The buffer is sized before the guard below, so an empty source returns an image of matching
    // zero size with no pixels copied.
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0)
        return out;
    // When the size is unchanged the factor is exactly 1, giving a one-to-one copy. Otherwise it
    // is the same single-precision factor ScaledImageSize used. With s = 0.5, output x = 3 reads
    // source x = 6.
    const float s = (width == source.width && height == source.height) ? 1.0f
                                                                       : ScaleFactor(source.width, source.height, maxSize);
    for (int y = 0; y < height; ++y)
    {
        const int sy = std::min(source.height - 1, static_cast<int>(static_cast<float>(y) / s));
        for (int x = 0; x < width; ++x)
        {
            const int sx = std::min(source.width - 1, static_cast<int>(static_cast<float>(x) / s));
            // Pixels are row-major with 4 bytes each and no padding in either buffer.
            std::memcpy(&out.pixels[(static_cast<size_t>(y) * width + x) * 4],
                        &source.pixels[(static_cast<size_t>(sy) * source.width + sx) * 4], 4);
        }
    }
    return out;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Decoding
//-----------------------------------------------------------------------------------------------------------

namespace {

// Lets unique_ptr destroy SDL surfaces on every return path of the decoder.
struct SurfaceDeleter
{
    void operator()(SDL_Surface* surface) const { SDL_DestroySurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pixels of an RGBA32 surface without its row padding.
RgbaImage CopyPixels(SDL_Surface* surface)
{
    // Copies row by row because the surface's pitch may exceed width times 4. The output rows are
    // packed tightly, which the texture upload relies on.
    RgbaImage image;
    image.width = surface->w;
    image.height = surface->h;
    image.pixels.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4);
    // The surface is locked only when SDL requires it and the lock succeeded. The unlock below
    // releases exactly that lock.
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface);
    const size_t row = static_cast<size_t>(surface->w) * 4;
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(&image.pixels[static_cast<size_t>(y) * row],
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch, row);
    if (locked)
        SDL_UnlockSurface(surface);
    return image;
}

} // namespace

// Loads the file, converts it to RGBA32, then copies it as is if it fits. Otherwise it scales with
// a linear blit, falling back to nearest-neighbour. Returns false when loading, converting or
// creating the scaled surface fails.
bool DecodeImageFile(const std::string& path, int maxTextureSize, RgbaImage& out)
{
    SurfacePtr decoded(IMG_Load(path.c_str()));
    if (!decoded)
        return false;
    // Converted first, so that scaling never meets a palette or an odd layout.
    SurfacePtr rgba(SDL_ConvertSurface(decoded.get(), SDL_PIXELFORMAT_RGBA32));
    // The decoded surface is freed as soon as it is converted, so only the RGBA copy is held while
    // scaling.
    decoded.reset();
    if (!rgba)
    {
        LogMessage(LogLevel::Error, "Failed to convert surface to RGBA32: %s", path.c_str());
        return false;
    }
    // A non-positive maximum, such as one from a failed query, is replaced by the fallback size.
    const int maxSize = maxTextureSize > 0 ? maxTextureSize : kFallbackMaxTextureSize;
    if (rgba->w <= maxSize && rgba->h <= maxSize)
    {
        out = CopyPixels(rgba.get());
        return true;
    }

    LogMessage(LogLevel::Warn, "Image too large (%dx%d), max texture size %d, scaling down", rgba->w, rgba->h, maxSize);
    // Uses the same size computation as ScaleNearest, so both scaling paths give the same
    // dimensions.
    const ImageSize size = ScaledImageSize(rgba->w, rgba->h, maxSize);
    SurfacePtr scaled(SDL_CreateSurface(size.width, size.height, SDL_PIXELFORMAT_RGBA32));
    if (!scaled)
    {
        LogMessage(LogLevel::Error, "Failed to create scaled surface");
        return false;
    }
    // (copied, not blended: transparent pixels keep their colours)
    SDL_SetSurfaceBlendMode(rgba.get(), SDL_BLENDMODE_NONE);
    // In SDL3 this call returns true on success.
    if (SDL_BlitSurfaceScaled(rgba.get(), nullptr, scaled.get(), nullptr, SDL_SCALEMODE_LINEAR))
        out = CopyPixels(scaled.get());
    else
    {
        LogMessage(LogLevel::Warn, "SDL_BlitSurface scaling failed, using fallback");
        // The fallback starts from the full-size RGBA pixels.
        out = ScaleNearest(CopyPixels(rgba.get()), maxSize);
    }
    LogMessage(LogLevel::Info, "Image scaled to %dx%d", out.width, out.height);
    return true;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] OpenGL textures
//-----------------------------------------------------------------------------------------------------------

TextureBackend OpenGlTextureBackend()
{
    // Bundles the three texture operations as functions. All of them call OpenGL, so they need a
    // current GL context on the calling thread.
    TextureBackend backend;
    // The size stays 0 if the query writes nothing. MaxTextureSize treats 0 as unknown and uses
    // the fallback.
    backend.maxTextureSize = [] {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        return static_cast<int>(size);
    };
    backend.upload = [](const RgbaImage& image) -> std::uint32_t {
        // (an error left by earlier drawing must not be taken for ours)
        for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
        {
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // Texture name 0 means "no texture" throughout the cache, so it doubles as the failure
        // result.
        if (texture == 0)
            return 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows from CopyPixels have no padding, so alignment 1 and row length 0 describe them
        // exactly.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.pixels.data());
        // Any error now comes from this upload, because earlier errors were drained first. The
        // half-made texture is deleted and 0 returned.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
        {
            LogMessage(LogLevel::Error, "OpenGL error creating texture: 0x%x (size=%dx%d)", static_cast<unsigned>(error),
                       image.width, image.height);
            glDeleteTextures(1, &texture);
            return 0;
        }
        // Filtering and wrapping are set only on a texture that uploaded successfully.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    };
    backend.destroy = [](std::uint32_t texture) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    };
    return backend;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Game image loads
//-----------------------------------------------------------------------------------------------------------

GameImageLoads::GameImageLoads(LoadFunction load)
    : m_load(std::move(load))
{
}

// Stopping joins every loader thread before the queue, maps and load function are destroyed.
GameImageLoads::~GameImageLoads()
{
    Stop();
}

// Refuses when stopping, when the queue is at its limit, or when the same image path is queued,
// loading, or ready but not yet taken. m_busy covers both the queued and the loading cases.
// Returns true only when the request was queued.
bool GameImageLoads::Request(GameImageRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= kImageLoadQueueLimit || m_busy.contains(request.imagePath) ||
            m_ready.contains(request.imagePath))
            return false;
        m_busy.insert(request.imagePath);
        m_queue.push_back(std::move(request));
    }
    // (the first request starts the pool: a cache that never loads a game image has no threads)
    if (m_threads.empty())
        StartThreads();
    // One waiting thread is enough for one queued request.
    m_wake.notify_one();
    return true;
}

// Hands a finished load over only once. Removing it lets a later Request for the same path load it
// again.
std::optional<LoadedGameImage> GameImageLoads::TakeReady(const std::string& imagePath)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_ready.find(imagePath);
    if (found == m_ready.end())
        return std::nullopt;
    LoadedGameImage loaded = std::move(found->second);
    m_ready.erase(found);
    return loaded;
}

// Returns true once nothing is queued or loading, or false if the timeout passes first.
bool GameImageLoads::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_busy.empty(); });
}

// Drops queued requests and clears their busy marks, then joins the threads. Loads already running
// finish, but their results are discarded. Requests made afterwards are refused. A second call
// finds no threads left to join.
void GameImageLoads::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const GameImageRequest& request : m_queue)
            m_busy.erase(request.imagePath);
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

// Warms SDL's tables, then starts kImageLoaderThreads threads that each run RunThread.
void GameImageLoads::StartThreads()
{
    // SDL builds its pixel-format and property tables on first use; they are built here, before the
    // loader threads decode side by side, rather than by whichever of them comes first.
    if (SDL_Surface* surface = SDL_CreateSurface(1, 1, SDL_PIXELFORMAT_RGBA32))
    {
        // Converting one surface and reading its properties is enough to build the tables on this
        // thread.
        SDL_DestroySurface(SDL_ConvertSurface(surface, SDL_PIXELFORMAT_ABGR32));
        SDL_GetSurfaceProperties(surface);
        SDL_DestroySurface(surface);
    }
    for (int i = 0; i < kImageLoaderThreads; ++i)
        m_threads.emplace_back([this] {
            RunThread();
            // (SDL keeps an error text per thread that sets one; a thread SDL did not start frees it here)
            SDL_CleanupTLS();
        });
}

// Takes the oldest request and runs the load function with the mutex released. It then stores the
// result, clears the busy mark and wakes idle waiters. The loop ends when the thread is woken with
// stopping set and the queue empty.
void GameImageLoads::RunThread()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // The wait only ends with an empty queue when stopping is set.
        if (m_queue.empty())
            return;  // (stopping)
        GameImageRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked during the load so that Request, TakeReady and the other threads are not held
        // up by decoding or downloading.
        lock.unlock();
        std::optional<LoadedGameImage> loaded;
        try
        {
            loaded = m_load(request);
        }
        catch (...)
        {
            // (the load function records its own failures; nothing may end this thread)
        }
        lock.lock();
        // A result finished after Stop is dropped, and so is an empty result from a failed or
        // throwing load.
        if (loaded && !m_stopping)
            m_ready[request.imagePath] = std::move(*loaded);
        // The mark is cleared whether or not the load succeeded. A failed image can therefore be
        // requested again, subject to the cache's failure memory.
        m_busy.erase(request.imagePath);
        m_idle.notify_all();
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] ImageCache: maps
//-----------------------------------------------------------------------------------------------------------

ImageCache::ImageCache()
    : m_backend(OpenGlTextureBackend())
    , m_clock([] { return Clock::now(); })
    , m_loads([this](const GameImageRequest& request) { return LoadGameImage(request); })
{
}

// Shutdown stops the loaders before the texture maps go away.
ImageCache::~ImageCache()
{
    Shutdown();
}

// Loader threads call back into this cache through LoadGameImage, so they are joined first. Clear
// then destroys every remembered texture.
void ImageCache::Shutdown()
{
    m_loads.Stop();
    Clear();
}

bool ImageCache::WaitForImageLoads(std::chrono::milliseconds timeout)
{
    return m_loads.WaitUntilIdle(timeout);
}

void ImageCache::SetCacheDir(const std::string& root)
{
    m_cacheRoot = root;
}

void ImageCache::SetNetworkClient(NetworkClient* client)
{
    m_network = client;
}

void ImageCache::SetDownloader(ImageDownloadFunction downloader)
{
    m_downloader = std::move(downloader);
}

// Resetting the cached size makes the next MaxTextureSize ask the new backend.
void ImageCache::SetTextureBackend(TextureBackend backend)
{
    m_backend = std::move(backend);
    m_maxTextureSize = 0;
}

// The clock drives only the failure memory. The upload budget always uses the real clock.
void ImageCache::SetClock(std::function<Clock::time_point()> clock)
{
    m_clock = std::move(clock);
}

// Returns 0 for an unknown path, the same value used for "no texture".
std::uint32_t ImageCache::LookUp(const std::string& path) const
{
    std::lock_guard lock(m_textureMutex);
    const auto found = m_textures.find(path);
    return found == m_textures.end() ? 0 : found->second;
}

void ImageCache::Remember(const std::string& path, std::uint32_t texture)
{
    std::lock_guard lock(m_textureMutex);
    m_textures[path] = texture;
}

void ImageCache::Forget(const std::string& path)
{
    std::lock_guard lock(m_textureMutex);
    m_textures.erase(path);
}

std::uint32_t ImageCache::GetTexture(const std::string& path) const
{
    return LookUp(path);
}

// Removes every path that maps to this texture, since a game image can stand under two paths, then
// destroys it once. Texture 0 is ignored.
void ImageCache::DeleteTexture(std::uint32_t texture)
{
    if (texture == 0)
        return;
    {
        std::lock_guard lock(m_textureMutex);
        std::erase_if(m_textures, [texture](const auto& entry) { return entry.second == texture; });
    }
    if (m_backend.destroy)
        m_backend.destroy(texture);
}

// Doubles the first delay once per failure after the first, and stops at the longest delay. One
// failure waits the first delay; three wait four times it. The loop stops early at the cap, so a
// large failure count cannot overflow.
std::chrono::seconds ImageRetryDelay(int failures)
{
    std::chrono::seconds delay = kImageRetryFirstDelay;
    for (int failure = 1; failure < failures && delay < kImageRetryLongestDelay; ++failure)
        delay *= 2;
    return std::min(delay, kImageRetryLongestDelay);
}

// True while the time since the last failure is shorter than the delay for its failure count.
bool ImageCache::IsRecentlyFailed(const std::string& key) const
{
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_failedMutex);
    const auto found = m_failed.find(key);
    return found != m_failed.end() && now - found->second.at < ImageRetryDelay(found->second.count);
}

// Each failure resets the time and raises the count, so every repeat lengthens the wait before the
// next attempt.
void ImageCache::MarkFailed(const std::string& key)
{
    LogMessage(LogLevel::Warn, "Marking failed: %s", key.c_str());
    const Clock::time_point now = m_clock();
    std::lock_guard lock(m_failedMutex);
    Failure& failure = m_failed[key];
    failure.at = now;
    ++failure.count;
}

void ImageCache::ForgetFailures()
{
    std::lock_guard lock(m_failedMutex);
    m_failed.clear();
}

// Collects the distinct names under the lock and destroys them after releasing it.
void ImageCache::Clear()
{
    std::unordered_set<std::uint32_t> textures;
    {
        std::lock_guard lock(m_textureMutex);
        for (const auto& entry : m_textures)
            if (entry.second != 0)
                textures.insert(entry.second);  // (one picture may stand under two paths: deleted once)
        m_textures.clear();
    }
    if (m_backend.destroy)
        for (std::uint32_t texture : textures)
            m_backend.destroy(texture);
}

// Asks the backend once and keeps the answer. A missing backend function or a non-positive answer
// gives the fallback size.
int ImageCache::MaxTextureSize()
{
    if (m_maxTextureSize == 0)
    {
        const int size = m_backend.maxTextureSize ? m_backend.maxTextureSize() : 0;
        m_maxTextureSize = size > 0 ? size : kFallbackMaxTextureSize;
    }
    return m_maxTextureSize;
}

// A purely lexical test: links are not resolved. The file must be longer than the root and
// continue with '/' right after it. With root /c/cache, /c/cache/x passes but /c/cache2/x does
// not. An empty root never matches.
bool ImageCache::IsBelowCacheRoot(const std::string& path) const
{
    if (m_cacheRoot.empty())
        return false;
    const std::string root = fs::path(m_cacheRoot).lexically_normal().string();
    const std::string file = fs::path(path).lexically_normal().string();
    return file.size() > root.size() && file.starts_with(root) && (root.back() == '/' || file[root.size()] == '/');
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] ImageCache: picture files
//-----------------------------------------------------------------------------------------------------------

namespace {

// An error while checking counts as "does not exist".
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// symlink_status means a link is never followed. Only regular files are removed, not links or
// folders, and errors are ignored.
void RemoveFile(const std::string& path)
{
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec)))
        fs::remove(path, ec);
}

} // namespace

// Loads on the calling thread. It returns the remembered texture, else decodes the bare path or
// the first existing file with one of the listed extensions. The texture is remembered under the
// requested path, not the file actually found.
std::uint32_t ImageCache::LoadTexture(const std::string& path)
{
    if (const std::uint32_t cached = LookUp(path))
        return cached;

    std::string file = path;
    if (!FileExists(file))
    {
        file.clear();
        for (const char* extension : {".jpg", ".jpeg", ".png", ".webp"})
            if (FileExists(path + extension))
            {
                file = path + extension;
                break;
            }
        if (file.empty())
            return 0;
    }

    RgbaImage image;
    if (!DecodeImageFile(file, MaxTextureSize(), image))
    {
        // A file that fails to decode is deleted only inside the cache, so a picture elsewhere is
        // left alone.
        if (IsBelowCacheRoot(file))
            RemoveFile(file);
        return 0;
    }
    const std::uint32_t texture = m_backend.upload ? m_backend.upload(image) : 0;
    if (texture == 0)
        return 0;
    Remember(path, texture);
    LogMessage(LogLevel::Info, "Texture loaded: %s, ID=%u, size=%dx%d", file.c_str(), texture, image.width, image.height);
    return texture;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] ImageCache: game images (UI thread)
//-----------------------------------------------------------------------------------------------------------

std::uint32_t ImageCache::GetGameImage(int appid, const std::string& name)
{
    // Called from the UI thread, typically every frame. It returns a known texture or uploads a
    // finished load within budget. Otherwise it queues a background load and returns 0, so the
    // caller asks again later. Any exception also yields 0.
    try
    {
        if (!m_network || m_cacheRoot.empty() || !IsPlainFolderName(name))
            return 0;
        const std::string appidText = std::to_string(appid);
        // For example, appid 42 and name cover give the key "42|cover".
        const std::string failureKey = appidText + "|" + name;
        if (IsRecentlyFailed(failureKey))
            return 0;
        GameImageRequest request;
        request.cacheRoot = m_cacheRoot;
        request.folder = m_cacheRoot + "/games/" + appidText;
        request.imagePath = request.folder + "/" + name;
        // The bare path is looked up first. Stored and downloaded forms are remembered under it as
        // well.
        if (const std::uint32_t cached = LookUp(request.imagePath))
            return cached;
        if (const std::uint32_t uploaded = UploadLoadedImage(request.imagePath, failureKey))
            return uploaded;

        request.appid = appid;
        request.name = name;
        request.failureKey = failureKey;
        // The size is read here so loader threads never call the backend themselves.
        request.maxTextureSize = MaxTextureSize();
        NetworkClient* network = m_network;
        request.download = m_downloader;
        // The default downloader captures the client pointer as it is now, not the member.
        if (!request.download)
            request.download = [network](int id, const std::string& image, const std::string& destination) {
                return network->DownloadGameImage(id, image, destination);
            };
        // Lets a failed download during shutdown go unrecorded in the failure memory.
        request.isCancelled = [network] { return network->IsCancelled(); };
        m_loads.Request(std::move(request));  // (refused while queued, loading or ready, or when full)
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Uploads at most one finished load per call and only while the budget for the current window
// lasts. Only time spent uploading counts against it. A successful texture is remembered under
// every path the load listed.
std::uint32_t ImageCache::UploadLoadedImage(const std::string& imagePath, const std::string& failureKey)
{
    // (real time, whatever clock a test gives the failure memory)
    const Clock::time_point now = Clock::now();
    // Once a full window has passed, a new window starts with nothing spent.
    if (now - m_uploadWindowStart >= kImageUploadWindow)
    {
        m_uploadWindowStart = now;
        m_uploadSpent = Clock::duration::zero();
    }
    if (m_uploadSpent >= kImageUploadBudget)
        return 0;
    // Taking the result removes it. After a failed upload the image must be loaded again, which
    // waits out the failure delay.
    std::optional<LoadedGameImage> loaded = m_loads.TakeReady(imagePath);
    if (!loaded)
        return 0;
    const std::uint32_t texture = m_backend.upload ? m_backend.upload(loaded->image) : 0;
    m_uploadSpent += Clock::now() - now;
    if (texture == 0)
    {
        MarkFailed(failureKey);
        return 0;
    }
    for (const std::string& path : loaded->paths)
        Remember(path, texture);
    LogMessage(LogLevel::Info, "Texture loaded: %s, ID=%u, size=%dx%d", loaded->file.c_str(), texture,
               loaded->image.width, loaded->image.height);
    return texture;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] ImageCache: game images (loader threads)
//-----------------------------------------------------------------------------------------------------------

namespace {

// A stored file decoded, or deleted when it cannot be (so that it is fetched again).
bool DecodeStoredFile(const std::string& file, int maxTextureSize, RgbaImage& out)
{
    // A stored file that cannot be decoded is removed, so the next attempt downloads it again.
    if (DecodeImageFile(file, maxTextureSize, out))
        return true;
    RemoveFile(file);
    return false;
}

} // namespace

// Runs on a loader thread. It tries the bare path, then each stored extension in order, and
// downloads only when none decodes.
std::optional<LoadedGameImage> ImageCache::LoadGameImage(const GameImageRequest& request)
{
    LoadedGameImage loaded;
    // The file at the bare path, then the stored forms by extension; the texture of a stored form also
    // stands under its own path.
    if (FileExists(request.imagePath) && DecodeStoredFile(request.imagePath, request.maxTextureSize, loaded.image))
    {
        loaded.file = request.imagePath;
        loaded.paths = {request.imagePath};
        return loaded;
    }
    for (const char* extension : {".jpg", ".jpeg", ".png", ".webp", ".ico"})
    {
        const std::string stored = request.imagePath + extension;
        if (FileExists(stored) && DecodeStoredFile(stored, request.maxTextureSize, loaded.image))
        {
            loaded.file = stored;
            // The texture is remembered under the stored file's path and under the bare path
            // GetGameImage looks up.
            loaded.paths = {stored, request.imagePath};
            return loaded;
        }
    }
    return DownloadGameImage(request);
}

std::optional<LoadedGameImage> ImageCache::DownloadGameImage(const GameImageRequest& request)
{
    // Every failure goes through here, recording the failure key unless the download was
    // cancelled.
    const auto fail = [&] {
        // (a download cut short by the shut-down says nothing about the image)
        if (!(request.isCancelled && request.isCancelled()))
            MarkFailed(request.failureKey);
        return std::nullopt;
    };
    // (the cache is the launcher's own, itself included: a folder an earlier start left open to others is
    // closed, one of another user's is not written into; a cache moved elsewhere and linked back is used
    // when the link leads to a folder of ours closed to others)
    std::error_code ec;
    const fs::path cacheRoot = fs::path(request.cacheRoot).lexically_normal();
    // The folder is made relative to the parent of the cache root. With cache root /h/l/cache and
    // folder /h/l/cache/games/42, the call gets /h/l and cache/games/42.
    const platform::FolderResult folder =
        platform::EnsureOwnFolders(cacheRoot.parent_path(), fs::path(request.folder).lexically_relative(cacheRoot.parent_path()));
    if (!folder.Ok())
    {
        LogMessage(LogLevel::Error, "Image cache: %s", folder.error.c_str());
        return fail();
    }
    // (written where the folder was found to be: a link on the way is not followed a second time)
    const std::string imagePath = (folder.path / request.name).string();
    // The download lands in a temporary file next to the final one and is renamed only once its
    // type is known.
    const std::string temporary = imagePath + ".tmp";
    try
    {
        // (a left-over from an interrupted run may belong to another picture: never append to it)
        RemoveFile(temporary);
        // A missing downloader counts as a failed download.
        const bool downloaded = request.download && request.download(request.appid, request.name, temporary);
        const std::uintmax_t size = downloaded ? fs::file_size(temporary, ec) : 0;
        // The extension comes from the file's contents. An empty result covers a size error, an
        // empty file or an unknown signature.
        const std::string extension = downloaded && !ec && size > 0 ? DetectImageFileType(temporary) : std::string();
        if (extension.empty())
        {
            RemoveFile(temporary);
            return fail();
        }

        // The final name is the image path plus the sniffed extension, for example cover plus
        // .png.
        const std::string finalPath = imagePath + extension;
        // Any older file at that name is removed before the rename.
        RemoveFile(finalPath);
        fs::rename(temporary, finalPath, ec);
        if (ec)
        {
            LogMessage(LogLevel::Error, "Failed to rename %s to %s: %s", temporary.c_str(), finalPath.c_str(),
                       ec.message().c_str());
            RemoveFile(temporary);
            return fail();
        }
        LoadedGameImage loaded;
        // A downloaded file that does not decode is deleted by DecodeStoredFile, and the failure
        // is recorded.
        if (!DecodeStoredFile(finalPath, request.maxTextureSize, loaded.image))
            return fail();
        loaded.file = finalPath;
        // Only the bare path is listed. A later run finds the stored file through the extension
        // loop in LoadGameImage.
        loaded.paths = {request.imagePath};
        return loaded;
    }
    catch (...)
    {
        // The temporary file is removed on any exception, and the failure is recorded like any
        // other.
        RemoveFile(temporary);
        return fail();
    }
}
