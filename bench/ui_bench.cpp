// The launcher screens' own work per frame, in the headless harness (no window, no GPU): a frame of the
// launcher window (title bar, navigation bar, the active section, the dialog router, the changelog
// window's check) against an empty frame of the same context (Dear ImGui's new frame and render only).
// Also the window with the cycling gradient theme and with the log-out dialog open.
//
// Run: ui_bench [--benchmark_filter=...]. After the table it prints the screens' own work per frame.

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "support/imgui_harness.h"
#include "support/temp_dir.h"
#include "ui/ui_controller.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct Launcher
{
    Launcher()
    {
        std::filesystem::create_directories(temp / "kzlsystem");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "bench");
        language = std::make_unique<LanguageManager>(HALVANE_DATA_DIR, "en");
        app.config = config.get();
        app.language = language.get();
        testing_support::ImGuiHarnessOptions options;
        options.FontPath = kFont;
        options.FontSize = 22.0f;
        harness = std::make_unique<testing_support::ImGuiHarness>(options);
    }
    testing_support::TempDir temp;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LanguageManager> language;
    std::unique_ptr<testing_support::ImGuiHarness> harness;
    UIController ui;
    UIApp app;
};

std::map<std::string, double> g_microseconds;

void RunFrames(benchmark::State& state, Launcher& launcher, const testing_support::ImGuiHarness::DrawFn& draw)
{
    launcher.harness->StepFrames(10, draw); // (fonts baked, windows settled)
    for (auto _ : state)
        launcher.harness->Frame(draw);
    state.SetItemsProcessed(state.iterations());
}

void BM_EmptyFrame(benchmark::State& state)
{
    Launcher launcher;
    RunFrames(state, launcher, [] {});
}

void BM_LauncherFrame(benchmark::State& state)
{
    Launcher launcher;
    RunFrames(state, launcher, [&] {
        launcher.ui.Draw(launcher.app);
        launcher.ui.DrawChangelogWindow(launcher.app);
    });
}

void BM_LauncherFrameCyclingGradient(benchmark::State& state)
{
    Launcher launcher;
    launcher.config->SetTheme(19);
    RunFrames(state, launcher, [&] {
        launcher.ui.Draw(launcher.app);
        launcher.ui.DrawChangelogWindow(launcher.app);
    });
}

void BM_LauncherFrameLogoutDialog(benchmark::State& state)
{
    Launcher launcher;
    launcher.ui.dialogs.showLogoutDialog = true;
    RunFrames(state, launcher, [&] {
        launcher.ui.Draw(launcher.app);
        launcher.ui.DrawChangelogWindow(launcher.app);
    });
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LauncherFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LauncherFrameCyclingGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LauncherFrameLogoutDialog)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per frame for the summary after the table.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            g_microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto empty = g_microseconds.find("BM_EmptyFrame");
    if (empty == g_microseconds.end())
        return 0;
    std::printf("\nThe screens' own work per frame (a launcher frame minus an empty frame of %.1f us):\n", empty->second);
    for (const auto& [name, microseconds] : g_microseconds)
        if (name != "BM_EmptyFrame")
            std::printf("  %-36s %8.1f us\n", name.c_str(), microseconds - empty->second);
    return 0;
}
