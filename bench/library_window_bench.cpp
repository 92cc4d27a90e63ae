// The launcher's real window (on the X display; xvfb-run under `make bench`) with 1,000 installed games,
// each with its images served by a fake back end: the time of one whole launcher frame (events, the
// screens, rendering and the buffer swap) with the library's list and grid, and with the list and a
// game page, against the same window showing an empty section.
#include "app/app_core.h"
#include "app_sandbox.h"
#include "core/logger.h"
#include "games/image_cache.h"
#include "games/game_manager.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "ui/ui_controller.h"

#include <benchmark/benchmark.h>

#include "library_frames.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;
using app_testing::RunFrames;
using app_testing::Sandbox;
using testing_support::WriteFile;

namespace {

struct Launcher
{
    Launcher()
    {
        backend.Start();
        const std::string png = testing_support::MakeDemoPng(64, 64, 0xD9822B);
        testing_support::FakeRoute images;
        images.path = "/api/games/[0-9]+/icons/.*";
        images.match = testing_support::PathMatch::Regex;
        images.reply = testing_support::FileReply(png, "image/png");
        backend.SetRoute(images);
        // (the rest of a back end: connection check, profile, store)
        catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);

        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        WriteFile(sandbox.Data("config.json"), R"({"theme":0,"language":"en"})");
        for (int i = 0; i < 1000; ++i)
        {
            const int appid = 5000 + i;
            const std::string folder = "Game" + std::to_string(appid);
            WriteFile(sandbox.Launcher() / "norvolibary" / ("appmanifest_" + std::to_string(appid) + ".acf"),
                      "appid=" + std::to_string(appid) + "\ntitle=Game " + std::to_string((i * 7919) % 1000) +
                          "\napppath=" + folder + "\nexecutelaunch=game.sh");
            WriteFile(sandbox.Launcher() / "norvolibary/common" / folder / "game.sh", "#!/bin/sh\n");
        }
        app = std::make_unique<AppCore>(sandbox.Environment());
        std::string user = "bench";
        ok = app->Init(0, nullptr, user, -1);
        if (ok)
            app->GetUIController()->SetActiveSection(NavSection_Library);
    }
    ~Launcher()
    {
        if (app)
            app->Shutdown();
        app.reset();
        LogClose();
    }

    Sandbox sandbox;
    testing_support::FakeBackend backend;
    testing_support::DemoCatalogue catalogue;
    std::unique_ptr<AppCore> app;
    bool ok = false;
};

Launcher& Shared()
{
    static Launcher launcher;
    return launcher;
}

void MeasureFrames(benchmark::State& state, int section, int selectedIndex)
{
    Launcher& launcher = Shared();
    if (!launcher.ok)
    {
        state.SkipWithError("the launcher did not start (is there an X display?)");
        return;
    }
    UIController& ui = *launcher.app->GetUIController();
    ShowLibraryFrame(ui, section, selectedIndex);
    // (the first frames have the visible images downloaded and decoded off the UI thread, the next ones
    // upload them)
    RunFrames(*launcher.app, 60);
    launcher.app->GetImageCache()->WaitForImageLoads(std::chrono::seconds(30));
    RunFrames(*launcher.app, 60);
    for (auto _ : state)
        RunFrames(*launcher.app, 1);
    state.counters["games"] = static_cast<double>(launcher.app->GetGameManager()->GetGameCount());
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    for (benchmark::internal::Benchmark* frame : RegisterLibraryFrames("BM_Window", "", MeasureFrames))
        frame->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
