// The store's cards while their header images hang on a stalled or slow back end: frames go on without
// waiting for the network, and the images show in a later frame once they arrive, each asked for once.
//
// (The ceiling on a frame's time is deliberately generous, for a loaded machine: a frame that waited on
// the network would take the whole stall, which lasts until the test ends, or a minute for the slow back
// end's first bytes; the figures of a real window are the benchmark's business.)

#include "ui_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "games/image_cache.h"
#include "online/network_client.h"
#include "online/ruzod_service.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeReply;
using testing_support::FakeRoute;

class StoreImagesTest : public ui_testing::UITest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.Start());

        std::string catalogue = "[";
        for (int i = 0; i < kGames; ++i)
            catalogue += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i + 1) + R"(,"appid":)" +
                         std::to_string(1001 + i) + R"(,"title":"Game )" + std::to_string(i + 1) +
                         R"(","description":"","price":0,"image_url":""})";
        backend.SetRoute("GET", "/api/games", testing_support::JsonReply(catalogue + "]"));
        client = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        store = std::make_unique<RuzodService>(client.get(), nullptr);

        images.SetCacheDir((temp / "appcache").string());
        images.SetNetworkClient(client.get());
        images.SetTextureBackend(TextureBackend{[] { return 4096; },
                                                [this](const RgbaImage&) { return static_cast<std::uint32_t>(++uploads); },
                                                [](std::uint32_t) {}});
        app.ruzod = store.get();
        app.imageCache = &images;
        ui.SetImageCache(&images);
        ui.SetActiveSection(NavSection_Ruzod);
    }

    void TearDown() override
    {
        // Held transfers end at once, so the loader threads are joined without waiting out the stall.
        client->CancelTransfers();
        images.Shutdown();
        store->Stop();
        backend.Stop();

    }

    // Header images answered by `reply` after `delay` (held: not before the test ends), each request
    // counted.
    void ServeHeaders(FakeReply reply, std::chrono::milliseconds delay, bool held = false)
    {
        FakeRoute headers;
        headers.path = "/api/games/[0-9]+/icons/header";
        headers.match = testing_support::PathMatch::Regex;
        headers.reply = std::move(reply);
        headers.delay = delay;
        headers.held = held;
        backend.SetRoute(headers);
    }

    static std::string Png() { return testing_support::MakeDemoPng(460, 215, 0x3A6EA5); }

    // Image requests the back end has seen.
    size_t ImageRequests() const
    {
        size_t count = 0;
        for (const testing_support::RecordedRequest& request : backend.Requests())
            count += request.path.find("/icons/") != std::string::npos;
        return count;
    }

    // Frames until the catalogue shows and every loader thread waits for the back end, and a while longer
    // with every image still on its way: none of them takes long.
    void ExpectFramesNeverWait()
    {
        std::chrono::steady_clock::duration longest{};
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (ImageRequests() < static_cast<size_t>(std::min(kGames, kImageLoaderThreads)))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            longest = std::max(longest, TimedFrame());
            std::this_thread::sleep_for(5ms);
        }
        for (int i = 0; i < 30; ++i)
            longest = std::max(longest, TimedFrame());
        EXPECT_EQ(uploads.load(), 0);
        EXPECT_LT(longest, 10s);
    }

    // One frame and how long it took.
    std::chrono::steady_clock::duration TimedFrame()
    {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        return std::chrono::steady_clock::now() - start;
    }

    static constexpr int kGames = 6;
    testing_support::FakeBackend backend;
    std::unique_ptr<NetworkClient> client;
    std::unique_ptr<RuzodService> store;
    std::atomic<int> uploads{0};
    ImageCache images;
};

TEST_F(StoreImagesTest, FramesNeverWaitForAStalledBackEnd)
{
    ServeHeaders(testing_support::FileReply(Png()), 0ms, /*held=*/true);
    ExpectFramesNeverWait();
}

TEST_F(StoreImagesTest, FramesNeverWaitForASlowBackEnd)
{
    const std::string png = Png();
    FakeReply slow = testing_support::FileReply(png);
    slow.bytesPerSecond = std::max<std::size_t>(1, png.size() / 60);  // (a minute a picture)
    ServeHeaders(slow, 0ms);
    ExpectFramesNeverWait();
}

TEST_F(StoreImagesTest, ImagesShowInALaterFrameOnceTheyArrive)
{
    ServeHeaders(testing_support::FileReply(testing_support::MakeDemoPng(460, 215, 0xD9822B)), 300ms);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (uploads.load() < kGames)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        Frame();
        images.WaitForImageLoads(100ms);
    }
    for (int appid = 1001; appid < 1001 + kGames; ++appid)
        EXPECT_EQ(backend.RequestsTo("GET", "/api/games/" + std::to_string(appid) + "/icons/header").size(), 1u);
}

} // namespace
