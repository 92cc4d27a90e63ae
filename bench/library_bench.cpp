// One launcher frame with 1,000 installed games, each with an icon, a cover, a header image and a logo
// (decoded once, then served from the image cache as textures): the list with the grid, and the list
// with a game page, against the same frame with an empty section. The ratio line gives the library's own
// work per frame (the target is under 2 ms).
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "online/network_client.h"
#include "support/demo_catalogue.h"
#include "support/imgui_harness.h"
#include "support/temp_dir.h"
#include "ui/ui_controller.h"

#include <benchmark/benchmark.h>

#include "library_frames.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct Library
{
    Library()
    {
        std::filesystem::create_directories(temp / "kzlsystem");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "bench");
        language = std::make_unique<LanguageManager>(HALVANE_DATA_DIR, "en");
        games = std::make_unique<GameManager>(config.get(), nullptr);
        for (int i = 0; i < 1000; ++i)
        {
            GameInfo game;
            game.appid = 5000 + i;
            char title[32];
            std::snprintf(title, sizeof(title), "Game %04d", (i * 7919) % 1000);
            game.title = title;
            game.favorite = i % 10 == 0;
            game.exePath = (temp / "common" / title / "game.sh").string();
            games->GetGames().push_back(game);
        }
        const std::string png = testing_support::MakeDemoPng(64, 64, 0x3A6EA5);
        images.SetCacheDir((temp / "cache").string());
        images.SetNetworkClient(&unusedClient);  // (the cache asks for one; the downloader stands in for it)
        images.SetDownloader([png](int, const std::string&, const std::string& destination) {
            std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
            std::ofstream(destination, std::ios::binary) << png;
            return true;
        });
        TextureBackend textures;
        textures.maxTextureSize = [] { return 4096; };
        textures.upload = [this](const RgbaImage&) { return ++lastTexture; };
        textures.destroy = [](std::uint32_t) {};
        images.SetTextureBackend(textures);
        app.config = config.get();
        app.language = language.get();
        app.games = games.get();
        app.imageCache = &images;
        ui.SetImageCache(&images);
        ui.SetActiveSection(NavSection_Library);
    }
    void Frame()
    {
        harness.Frame([this] { ui.Draw(app); });
    }

    testing_support::TempDir temp;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LanguageManager> language;
    std::unique_ptr<GameManager> games;
    NetworkClient unusedClient{"127.0.0.1", 1};
    ImageCache images;
    std::uint32_t lastTexture = 0;
    testing_support::ImGuiHarness harness;
    UIController ui;
    UIApp app;
};

Library& Shared()
{
    static Library library;
    return library;
}

void MeasureFrames(benchmark::State& state, int section, int selectedIndex)
{
    Library& library = Shared();
    ShowLibraryFrame(library.ui, section, selectedIndex);
    // (the first frames load the visible images off the UI thread and upload them; the measured frames
    // find them cached)
    for (int i = 0; i < 5; ++i)
    {
        library.Frame();
        library.images.WaitForImageLoads(std::chrono::seconds(30));
    }
    for (auto _ : state)
        library.Frame();
    state.counters["games"] = static_cast<double>(library.games->GetGames().size());
    state.counters["textures"] = static_cast<double>(library.lastTexture);
}

// Prints each library frame's own work: its time minus the reference frame's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const double microseconds = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("EmptySection") != std::string::npos)
                reference = microseconds;
            else if (reference > 0.0)
                std::printf("  %s: %.0f us per frame of the library's own work (%.2fx the empty frame)\n",
                            run.benchmark_name().c_str(), microseconds - reference, microseconds / reference);
        }
    }

private:
    double reference = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    for (benchmark::internal::Benchmark* frame : RegisterLibraryFrames("BM_", "Frame", MeasureFrames))
        frame->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
