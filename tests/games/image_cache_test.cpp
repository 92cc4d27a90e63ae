// The image cache without OpenGL: sniffing, scaling and decoding as plain functions, and the game-image
// road (disk look-up, download, rename, failure memory) against the fake back end with a counting texture
// backend; the loader threads (one request per image, a bounded queue) and the failures forgotten when
// the back end answers again.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "games/image_cache.h"
#include "games_fixtures.h"
#include "online/connection_check.h"
#include "online/network_client.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"

namespace {

using games_test::GamesTest;
using testing_support::FakeBackend;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// The smallest GIF there is: one white pixel.
const std::string kOnePixelGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                               ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                               43);

TEST(ImageSniffTest, TheFirstBytesNameTheFormat)
{
    const struct
    {
        std::string bytes;
        const char* type;
    } cases[] = {
        {std::string("\xFF\xD8\xFF\xE0", 4), ".jpg"},
        {std::string("\x89PNG\r\n\x1a\n", 8), ".png"},
        {std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), ".webp"},
        {std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16), ""},  // RIFF but not WebP
        {std::string("RIFF\x10\x00\x00\x00WEB", 11), ""},  // shorter than 12 bytes
        {"GIF89a", ".gif"},
        {"GIF87a", ".gif"},
        {std::string("BM\x36\x00", 4), ".bmp"},
        {std::string("\x00\x00\x01\x00", 4), ""},  // an icon file
        {"\x89PN", ""},                          // fewer than 4 bytes
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DetectImageType(c.bytes), c.type);
    }
    testing_support::TempDir temp;
    WriteFile(temp / "a", std::string("\x89PNG\r\n\x1a\nmore", 12));
    EXPECT_EQ(DetectImageFileType((temp / "a").string()), ".png");
    EXPECT_EQ(DetectImageFileType((temp / "missing").string()), "");
}

TEST(ImageScaleTest, PicturesAreScaledDownToTheTextureLimit)
{
    const struct
    {
        int width, height, max, newWidth, newHeight;
    } cases[] = {
        {4096, 1024, 2048, 2048, 512},
        {3000, 2999, 2048, 2048, 2047},
        {3333, 100, 2048, 2047, 61},  // the single-precision product falls just below 2048
        {2048, 2048, 2048, 2048, 2048},
        {100, 50, 2048, 100, 50},
        {100000, 1, 2048, 2048, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ImageSize size = ScaledImageSize(c.width, c.height, c.max);
        EXPECT_EQ(size.width, c.newWidth);
        EXPECT_EQ(size.height, c.newHeight);
    }

    // Nearest neighbour: 4x2 to 2x1 takes the pixels at (0,0) and (2,0).
    RgbaImage source{4, 2, {}};
    for (std::uint8_t i = 0; i < 8; ++i)
        source.pixels.insert(source.pixels.end(), {i, static_cast<std::uint8_t>(i + 10), 0, 255});
    const RgbaImage scaled = ScaleNearest(source, 2);
    ASSERT_EQ(scaled.width, 2);
    ASSERT_EQ(scaled.height, 1);
    EXPECT_EQ(scaled.pixels, (std::vector<std::uint8_t>{0, 10, 0, 255, 2, 12, 0, 255}));
}

class ImageDecodeTest : public GamesTest
{
};

TEST_F(ImageDecodeTest, DecodesToRgbaAndScalesLargePictures)
{
    WriteFile(temp / "small.png", testing_support::MakeDemoPng(64, 32, 0x3A6EA5));
    RgbaImage image;
    ASSERT_TRUE(DecodeImageFile((temp / "small.png").string(), 2048, image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.pixels.size(), 64u * 32u * 4u);
    EXPECT_EQ(image.pixels[3], 255);  // opaque

    WriteFile(temp / "large.png", testing_support::MakeDemoPng(300, 100, 0xD9822B));
    ASSERT_TRUE(DecodeImageFile((temp / "large.png").string(), 128, image));
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 42);
    EXPECT_TRUE(Logged("Image too large (300x100), max texture size 128, scaling down"));
    EXPECT_TRUE(Logged("Image scaled to 128x42"));

    WriteFile(temp / "gif", kOnePixelGif);
    ASSERT_TRUE(DecodeImageFile((temp / "gif").string(), 0, image));
    EXPECT_EQ(image.width, 1);

    WriteFile(temp / "broken.png", "\x89PNG not really");
    EXPECT_FALSE(DecodeImageFile((temp / "broken.png").string(), 2048, image));
}

//-----------------------------------------------------------------------------------------------------------
// The game-image road
//-----------------------------------------------------------------------------------------------------------

class ImageCacheTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        demo.Start();

        root = (temp / "appcache").string();
        cache.SetCacheDir(root);
        TextureBackend textures;
        textures.maxTextureSize = [] { return 0; };
        textures.upload = [this](const RgbaImage& image) {
            uploads.push_back(image.width);
            return static_cast<std::uint32_t>(uploads.size());
        };
        textures.destroy = [this](std::uint32_t texture) { destroyed.push_back(texture); };
        cache.SetTextureBackend(textures);
        cache.SetClock([this] { return now; });
    }

    // What a screen sees of a game image once its load ended: the first call queues the load, the second
    // uploads what it brought.
    std::uint32_t Loaded(ImageCache& images, int appid, const std::string& name)
    {
        if (const std::uint32_t texture = images.GetGameImage(appid, name))
            return texture;
        EXPECT_TRUE(images.WaitForImageLoads(std::chrono::seconds(30)));
        return images.GetGameImage(appid, name);
    }
    std::uint32_t Loaded(int appid, const std::string& name) { return Loaded(cache, appid, name); }

    std::string ImagePath(int appid, const std::string& name) const
    {
        return root + "/games/" + std::to_string(appid) + "/" + name;
    }
    size_t ImageRequests(int appid, const std::string& name) const
    {
        return backend.RequestsTo("GET", "/api/games/" + std::to_string(appid) + "/icons/" + name).size();
    }

    games_test::DemoBackend demo;
    FakeBackend& backend = demo.backend;
    const testing_support::DemoCatalogue& catalogue = demo.catalogue;
    NetworkClient* client() const { return demo.client.get(); }
    std::string root;
    std::vector<int> uploads;
    std::vector<std::uint32_t> destroyed;
    ImageCache::Clock::time_point now = ImageCache::Clock::now();
    ImageCache cache;  // (after what its texture backend and clock use)
};

// A cache moved to another disk and linked back keeps the images when the link leads to a folder of ours
// closed to others; one others can write is not written into, and the log says why.
TEST_F(ImageCacheTest, ALinkedCacheFolderKeepsImagesOnlyWhenItIsClosedToOthers)
{
    cache.SetNetworkClient(client());
    for (const unsigned mode : {0755u, 0777u})
    {
        SCOPED_TRACE(mode);
        const fs::path moved = temp / ("other-disk-" + std::to_string(mode));
        fs::create_directories(moved);
        chmod(moved.c_str(), mode);
        fs::remove_all(root);
        fs::create_directory_symlink(moved, root);
        const int appid = mode == 0755u ? 1001 : 1002;
        const std::uint32_t texture = Loaded(appid, "header");
        if (mode == 0755u)
        {
            EXPECT_NE(texture, 0u);
            EXPECT_EQ(ReadFile(moved / "games/1001/header.png"), ReadFile(testing_support::DemoImagePath(catalogue, 1001, "header")));
            continue;
        }
        EXPECT_EQ(texture, 0u);
        EXPECT_TRUE(fs::is_empty(moved));
        EXPECT_EQ(ImageRequests(appid, "header"), 0u);
        EXPECT_TRUE(Logged("refusing " + root + ": it is a symbolic link to a folder others can write")) << LogText();
    }
}

TEST_F(ImageCacheTest, WithoutAClientNothingIsShownEvenFromDisk)
{
    fs::create_directories(ImagePath(1001, ""));
    WriteFile(ImagePath(1001, "icon.png"), testing_support::MakeDemoPng(8, 8, 0x123456));
    EXPECT_EQ(Loaded(1001, "icon"), 0u);
    EXPECT_TRUE(uploads.empty());
}

TEST_F(ImageCacheTest, ADownloadedImageIsStoredUnderItsSniffedExtensionAndCachedUnderTheBarePath)
{
    cache.SetNetworkClient(client());
    const std::uint32_t texture = Loaded(1001, "header");
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(uploads, (std::vector<int>{460}));
    EXPECT_EQ(ReadFile(ImagePath(1001, "header.png")),
              ReadFile(testing_support::DemoImagePath(catalogue, 1001, "header")));
    EXPECT_FALSE(fs::exists(ImagePath(1001, "header.tmp")));
    EXPECT_EQ(cache.GetTexture(ImagePath(1001, "header")), texture);
    EXPECT_EQ(cache.GetTexture(ImagePath(1001, "header.png")), 0u);

    // Steady state: no disk, no network, no upload.
    EXPECT_EQ(Loaded(1001, "header"), texture);
    EXPECT_EQ(ImageRequests(1001, "header"), 1u);
    EXPECT_EQ(uploads.size(), 1u);

    // A fresh cache (a restart) finds the stored file.
    ImageCache restarted;
    restarted.SetCacheDir(root);
    restarted.SetNetworkClient(client());
    TextureBackend textures;
    textures.upload = [](const RgbaImage&) { return 77u; };
    textures.destroy = [](std::uint32_t) {};
    restarted.SetTextureBackend(textures);
    EXPECT_EQ(Loaded(restarted, 1001, "header"), 77u);
    EXPECT_EQ(ImageRequests(1001, "header"), 1u);
    EXPECT_EQ(restarted.GetTexture(ImagePath(1001, "header")), 77u);
}

TEST_F(ImageCacheTest, AFailedImageIsTriedAgainAfterADelayThatGrowsToAFewMinutes)
{
    const std::pair<int, std::chrono::seconds> delays[] = {
        {1, std::chrono::seconds(5)},  {2, std::chrono::seconds(10)},   {3, std::chrono::seconds(20)},
        {5, std::chrono::seconds(80)}, {6, std::chrono::seconds(160)}, {7, std::chrono::seconds(240)},
        {50, std::chrono::seconds(240)},
    };
    for (const auto& [failures, delay] : delays)
        EXPECT_EQ(ImageRetryDelay(failures), delay) << failures;

    cache.SetNetworkClient(client());
    EXPECT_EQ(Loaded(1001, "missing"), 0u);  // 404
    EXPECT_TRUE(Logged("Marking failed: 1001|missing"));
    EXPECT_TRUE(cache.IsRecentlyFailed("1001|missing"));
    EXPECT_FALSE(fs::exists(ImagePath(1001, "missing.tmp")));
    EXPECT_EQ(Loaded(1001, "missing"), 0u);
    EXPECT_EQ(ImageRequests(1001, "missing"), 1u);
    // Each failure in a row waits twice as long as the one before.
    size_t requests = 1;
    for (const std::chrono::seconds delay : {std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(20)})
    {
        now += delay - std::chrono::seconds(1);
        EXPECT_EQ(Loaded(1001, "missing"), 0u);
        EXPECT_EQ(ImageRequests(1001, "missing"), requests) << delay.count();
        now += std::chrono::seconds(1);
        EXPECT_EQ(Loaded(1001, "missing"), 0u);
        EXPECT_EQ(ImageRequests(1001, "missing"), ++requests) << delay.count();
    }
    EXPECT_FALSE(cache.IsRecentlyFailed("never"));
}

// A back end that takes longer to start its reply than an image download waits: the image fails, and is
// shown at its first retry once the back end answers in time.
TEST_F(ImageCacheTest, ASlowImageIsShownOnceItAnswers)
{
    const std::string header = ReadFile(testing_support::DemoImagePath(catalogue, 1001, "header"));
    testing_support::FakeRoute slow;  // (held until the download has given up on it)
    slow.path = "/api/games/1001/icons/header";
    slow.reply = testing_support::FileReply(header);
    slow.held = true;
    backend.SetRoute(slow);
    client()->SetImageStallLimits(StallLimits{1, 1, 1});  // (a second of silence instead of ten)
    cache.SetNetworkClient(client());
    EXPECT_EQ(Loaded(1001, "header"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("1001|header"));
    backend.ReleaseHeldReplies();

    // (the retry's reply comes at once, but a loaded machine may take more than a second to send it)
    client()->SetImageStallLimits(kImageStallLimits);
    backend.SetRoute("GET", "/api/games/1001/icons/header", testing_support::FileReply(header));
    const size_t tried = ImageRequests(1001, "header");
    now += kImageRetryFirstDelay;
    EXPECT_NE(Loaded(1001, "header"), 0u);
    EXPECT_EQ(ImageRequests(1001, "header"), tried + 1);
}

// A picture the back end does not have keeps to its own delay while others arrive: what another image
// gets says nothing about this one.
TEST_F(ImageCacheTest, AnImageThatArrivesLeavesTheFailedOnesToTheirDelays)
{
    cache.SetNetworkClient(client());
    EXPECT_EQ(Loaded(1002, "missing"), 0u);  // 404
    now += kImageRetryFirstDelay;
    EXPECT_EQ(Loaded(1002, "missing"), 0u);  // (twice in a row: its next try is 10 s away)
    EXPECT_NE(Loaded(1001, "header"), 0u);
    EXPECT_NE(Loaded(1002, "icon"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("1002|missing"));
    EXPECT_EQ(Loaded(1002, "missing"), 0u);
    EXPECT_EQ(ImageRequests(1002, "missing"), 2u);
    now += ImageRetryDelay(2);
    EXPECT_EQ(Loaded(1002, "missing"), 0u);
    EXPECT_EQ(ImageRequests(1002, "missing"), 3u);
}

// Wired as the launcher wires them: the client's first answer after silence goes to the connection check,
// whose return (after a ping found the back end lost) makes the images worth a new try; an answer after
// one path's 5xx while the pings get through is no return and leaves every image to its delay.
TEST_F(ImageCacheTest, OnlyTheBackEndsReturnMakesTheImagesWorthANewTry)
{
    const std::string icon = ReadFile(testing_support::DemoImagePath(catalogue, 1002, "icon"));
    backend.SetRoute("GET", "/api/games/1002/icons/icon", testing_support::TextReply("<html>down</html>", 503));
    backend.SetRoute("GET", "/api/games", testing_support::TextReply("<html>busy</html>", 503));
    ConnectionTimings timings;
    timings.interval = std::chrono::hours(1);
    timings.offlineInterval = std::chrono::hours(1);
    ConnectionCheck check(client(), nullptr, nullptr, timings);
    check.SetReturnHandler([this] { cache.ForgetFailures(); });
    client()->SetReturnHandler([&check] { check.NoteBackEndAnswered(); });
    check.PingServer();  // (found: the back end is reachable)
    cache.SetNetworkClient(client());
    EXPECT_EQ(Loaded(1002, "icon"), 0u);

    // Partial failure: the catalogue answers 503, a missing picture 404 after it.
    client()->Get("/api/games", "");
    EXPECT_EQ(Loaded(1001, "missing"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("1002|icon"));
    EXPECT_EQ(ImageRequests(1002, "icon"), 1u);

    // Lost, then back: a request that is no image gets the first answer; the icon is fetched at once,
    // long before its own delay is up.
    backend.SetRoute("GET", "/api/ping", testing_support::TextReply("<html>down</html>", 503));
    check.PingServer();
    ASSERT_TRUE(check.IsOffline());
    EXPECT_TRUE(cache.IsRecentlyFailed("1002|icon"));  // (silence forgets nothing)
    backend.SetRoute("GET", "/api/games/1002/icons/icon", testing_support::FileReply(icon));
    client()->Get("/api/news", "");
    EXPECT_FALSE(check.IsOffline());
    EXPECT_FALSE(cache.IsRecentlyFailed("1002|icon"));
    EXPECT_NE(Loaded(1002, "icon"), 0u);
    EXPECT_EQ(ImageRequests(1002, "icon"), 2u);
    client()->SetReturnHandler(nullptr);
    check.StopPeriodicConnectionCheck();
}

TEST_F(ImageCacheTest, DownloadedContentDecidesTheFileOrItsRejection)
{
    cache.SetNetworkClient(client());
    backend.SetRoute("GET", "/api/games/5/icons/anim", testing_support::FileReply(kOnePixelGif));
    EXPECT_NE(Loaded(5, "anim"), 0u);
    EXPECT_TRUE(fs::exists(ImagePath(5, "anim.gif")));

    // Icon files are no picture the sniffing knows: deleted and marked.
    backend.SetRoute("GET", "/api/games/5/icons/ico", testing_support::FileReply(std::string("\0\0\1\0\1\0", 6)));
    EXPECT_EQ(Loaded(5, "ico"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("5|ico"));
    EXPECT_EQ(testing_support::ListTree(ImagePath(5, "")), (std::vector<std::string>{"anim.gif"}));

    // PNG bytes that do not decode: stored, then deleted and marked.
    backend.SetRoute("GET", "/api/games/5/icons/bad", testing_support::FileReply("\x89PNG broken"));
    EXPECT_EQ(Loaded(5, "bad"), 0u);
    EXPECT_FALSE(fs::exists(ImagePath(5, "bad.png")));

    // An empty reply.
    backend.SetRoute("GET", "/api/games/5/icons/empty", testing_support::FileReply(""));
    EXPECT_EQ(Loaded(5, "empty"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("5|empty"));

    // Names are plain file names.
    EXPECT_EQ(Loaded(5, "../../escape"), 0u);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/5/icons/../../escape").size(), 0u);
}

TEST_F(ImageCacheTest, StoredFilesThatDoNotDecodeAreDeletedAndFetchedAgain)
{
    cache.SetNetworkClient(client());
    fs::create_directories(ImagePath(1002, ""));
    WriteFile(ImagePath(1002, "icon.jpg"), "\xFF\xD8\xFF garbage");
    WriteFile(ImagePath(1002, "icon.tmp"), "left over from an interrupted run");
    EXPECT_NE(Loaded(1002, "icon"), 0u);
    EXPECT_FALSE(fs::exists(ImagePath(1002, "icon.jpg")));
    EXPECT_TRUE(fs::exists(ImagePath(1002, "icon.png")));
    EXPECT_EQ(ReadFile(ImagePath(1002, "icon.png")), ReadFile(testing_support::DemoImagePath(catalogue, 1002, "icon")));
    EXPECT_EQ(ImageRequests(1002, "icon"), 1u);
}

TEST_F(ImageCacheTest, DownloadFailuresOfEveryKindAreRecorded)
{
    cache.SetNetworkClient(client());
    cache.SetDownloader([](int, const std::string&, const std::string& destination) -> bool {
        WriteFile(destination, "partial");
        throw std::runtime_error("transfer blew up");
    });
    EXPECT_EQ(Loaded(9, "icon"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("9|icon"));
    EXPECT_FALSE(fs::exists(ImagePath(9, "icon.tmp")));

    cache.SetDownloader([](int, const std::string&, const std::string&) { return false; });
    EXPECT_EQ(Loaded(9, "header"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("9|header"));
}

TEST_F(ImageCacheTest, PictureFilesAreLoadedWithExtensionFallbackAndReleasedOnce)
{
    WriteFile(temp / "avatar.png", testing_support::MakeDemoPng(16, 16, 0x8E5BB5));
    const std::string avatar = (temp / "avatar").string();
    const std::uint32_t texture = cache.LoadTexture(avatar);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(cache.GetTexture(avatar), texture);
    EXPECT_EQ(cache.LoadTexture(avatar), texture);
    EXPECT_EQ(uploads.size(), 1u);
    EXPECT_EQ(cache.LoadTexture((temp / "nothing").string()), 0u);

    // A broken picture outside the cache folder is left where it is.
    WriteFile(temp / "default.png", "not a picture");
    EXPECT_EQ(cache.LoadTexture((temp / "default.png").string()), 0u);
    EXPECT_TRUE(fs::exists(temp / "default.png"));

    // A deleted texture is forgotten, so the same path gets a fresh one.
    cache.DeleteTexture(texture);
    EXPECT_EQ(destroyed, (std::vector<std::uint32_t>{texture}));
    EXPECT_EQ(cache.GetTexture(avatar), 0u);
    const std::uint32_t fresh = cache.LoadTexture(avatar);
    EXPECT_NE(fresh, texture);

    // A stored game image found on disk stands under two paths and is deleted once.
    cache.SetNetworkClient(client());
    fs::create_directories(ImagePath(3, ""));
    WriteFile(ImagePath(3, "logo.png"), testing_support::MakeDemoPng(8, 8, 0x123456));
    const std::uint32_t logo = Loaded(3, "logo");
    EXPECT_EQ(cache.GetTexture(ImagePath(3, "logo")), logo);
    EXPECT_EQ(cache.GetTexture(ImagePath(3, "logo.png")), logo);
    destroyed.clear();
    cache.Clear();
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::uint32_t>{fresh, logo}));
    EXPECT_EQ(cache.GetTexture(avatar), 0u);
}

//-----------------------------------------------------------------------------------------------------------
// Loads off the caller's thread
//-----------------------------------------------------------------------------------------------------------

// Lets replies held by a route go when the test ends, however it ends (the loader threads wait for them).
struct HeldReplies
{
    ~HeldReplies() { released = true; }
    std::atomic<bool> released{false};
};

TEST_F(ImageCacheTest, EachImageIsRequestedOnceHoweverOftenItIsAskedFor)
{
    // Replies held until released: the loader threads stay busy, the queue fills up.
    HeldReplies held;
    testing_support::FakeRoute icons;
    icons.path = "/api/games/[0-9]+/icons/icon";
    icons.match = testing_support::PathMatch::Regex;
    icons.handler = [&held, png = testing_support::MakeDemoPng(8, 8, 0x3A6EA5)](const testing_support::RecordedRequest&) {
        while (!held.released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return testing_support::FileReply(png);
    };
    backend.SetRoute(icons);
    cache.SetNetworkClient(client());

    // More images than the threads and the queue hold, each asked for by several frames.
    constexpr int kImages = kImageLoaderThreads + static_cast<int>(kImageLoadQueueLimit) + 16;
    const auto frame = [&] {
        std::set<int> shown;
        for (int appid = 1; appid <= kImages; ++appid)
            if (cache.GetGameImage(appid, "icon") != 0)
                shown.insert(appid);
        return shown.size();
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), 0u);
    ASSERT_TRUE(backend.WaitForRequests(kImageLoaderThreads, std::chrono::seconds(10)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(backend.RequestCount(), static_cast<size_t>(kImageLoaderThreads));

    // Released: the refused ones are taken by a later frame, and every image arrives once.
    held.released = true;
    size_t shown = 0;
    for (int round = 0; round < 50 && shown < kImages; ++round)
    {
        ASSERT_TRUE(cache.WaitForImageLoads(std::chrono::seconds(30)));
        shown = frame();
    }
    EXPECT_EQ(shown, static_cast<size_t>(kImages));
    for (int appid = 1; appid <= kImages; ++appid)
        EXPECT_EQ(ImageRequests(appid, "icon"), 1u) << appid;
    EXPECT_EQ(uploads.size(), static_cast<size_t>(kImages));
}

TEST_F(ImageCacheTest, WhatFailedInAnOutageIsFetchedOnceTheBackEndAnswersAgain)
{
    // The outage: a gateway answers 503 in the back end's place.
    const std::string header = ReadFile(testing_support::DemoImagePath(catalogue, 1001, "header"));
    backend.SetRoute("GET", "/api/games/1001/icons/header", testing_support::TextReply("<html>down</html>", 503));
    backend.SetRoute("GET", "/api/ping", testing_support::TextReply("<html>down</html>", 503));
    cache.SetNetworkClient(client());
    EXPECT_EQ(Loaded(1001, "header"), 0u);
    EXPECT_TRUE(cache.IsRecentlyFailed("1001|header"));

    ConnectionTimings timings;
    timings.interval = std::chrono::milliseconds(20);
    timings.offlineInterval = std::chrono::milliseconds(20);
    ConnectionCheck check(client(), nullptr, nullptr, timings);
    check.SetReturnHandler([this] { cache.ForgetFailures(); });
    check.StartPeriodicConnectionCheck();
    ASSERT_TRUE(online_test::WaitUntil([&] { return backend.RequestsTo("GET", "/api/ping").size() >= 3; }));
    EXPECT_TRUE(check.IsOffline());
    EXPECT_TRUE(cache.IsRecentlyFailed("1001|header"));  // (pings that find nobody forget nothing)
    EXPECT_EQ(Loaded(1001, "header"), 0u);
    EXPECT_EQ(ImageRequests(1001, "header"), 1u);

    // Back: the first answer makes the image worth a new try, before its own delay is up.
    backend.SetRoute("GET", "/api/games/1001/icons/header", testing_support::FileReply(header));
    backend.SetRoute("GET", "/api/ping", testing_support::JsonReply(R"({"status":"ok"})"));
    ASSERT_TRUE(online_test::WaitUntil([&] { return !cache.IsRecentlyFailed("1001|header"); }));
    EXPECT_NE(Loaded(1001, "header"), 0u);
    EXPECT_EQ(ImageRequests(1001, "header"), 2u);
    check.StopPeriodicConnectionCheck();
}

} // namespace
