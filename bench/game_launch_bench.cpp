// From GameManager::LaunchGame to the game's first instruction: the demo game writes the monotonic time
// of its first instruction, and the launch is timed from just before the call. The same program started
// directly (posix_spawn through the platform layer) is the reference.
//
//   game_launch_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so games goes before libraries and config, which main
// hands to it.
struct Setup
{
    testing_support::TempDir temp;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
    fs::path program;
    // The demo game writes its first-instruction time here; main puts this path in the manifest's
    // cmdline, and the direct start passes it too.
    fs::path stamp;
};

Setup* g_setup = nullptr;

// Reads the same monotonic clock the demo game stamps with, so the two can be subtracted; 12 s and
// 500,000,000 ns give 12,500,000,000.
long long NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The stamp the game wrote, waiting for it; -1 after a second without one.
long long WaitForStamp()
{
    // 2,000 polls 500 µs apart give about a second before -1. A file that exists but holds no
    // number yet keeps the loop polling.
    for (int i = 0; i < 2000; ++i)
    {
        std::ifstream in(g_setup->stamp);
        long long value = 0;
        if (in >> value)
            return value;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

void Measure(benchmark::State& state, const std::function<bool()>& start, const std::function<void()>& finish)
{
    for (auto _ : state)
    {
        // Removing the stamp first keeps the previous iteration's time from being read as this
        // one's.
        fs::remove(g_setup->stamp);
        const long long before = NowNanoseconds();
        if (!start())
        {
            state.SkipWithError("the game did not start");
            return;
        }
        const long long first = WaitForStamp();
        if (first < 0)
        {
            state.SkipWithError("the game wrote no time");
            return;
        }
        // From just before start to the game's stamp; 1,000,000 and 3,500,000 ns give 0.0025 s.
        // finish runs after this, so waiting for the exit is not counted.
        state.SetIterationTime(static_cast<double>(first - before) / 1e9);
        finish();
    }
}

void BM_StartProcessDirectly(benchmark::State& state)
{
    // Shared by reference between the two lambdas: start stores the child's id and finish waits on
    // it.
    platform::ProcessId pid = 0;
    Measure(
        state,
        [&] {
            const platform::ProcessStartResult started = platform::StartProcess(
                {g_setup->program, {"--seconds", "0", "--stamp", g_setup->stamp.string()}, g_setup->program.parent_path()});
            pid = started.pid;
            return started.ok;
        },
        [&] { platform::WaitProcess(pid, platform::kWaitForever); });
}

void BM_LaunchGame(benchmark::State& state)
{
    Measure(
        state, [] { return g_setup->games->LaunchGame(0); },
        [] {
            // Polls every millisecond until the game has exited, so the next iteration starts with
            // none running.
            while (g_setup->games->IsAnyGameRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
}

// UseManualTime makes SetIterationTime's figures the reported time; each benchmark runs 50
// launches, three times over.
BENCHMARK(BM_StartProcessDirectly)->Iterations(50)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaunchGame)->Iterations(50)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    Setup setup;
    g_setup = &setup;
    const fs::path library = setup.temp.Path() / "norvolibary";
    const fs::path folder = library / "common" / "NightExpress";
    fs::create_directories(folder);
    std::ofstream(library / "lib.qdf") << "qdf::true";
    setup.program = folder / "demo_game";
    fs::copy_file(HALVANE_DEMO_GAME_PROGRAM, setup.program);
    fs::copy_file(HALVANE_DEMO_GAME_API_LIBRARY, folder / "libOskelAPI.so");
    setup.stamp = setup.temp.Path() / "stamp";
    // The library's only manifest: apppath and executelaunch point at the copied demo_game, and
    // cmdline matches the direct start's arguments.
    std::ofstream(library / "appmanifest_1004.acf")
        << "appid=1004\napppath=NightExpress\nexecutelaunch=demo_game\ncmdline=--seconds 0 --stamp "
        << setup.stamp.string() << "\n";

    LogOpen((setup.temp.Path() / "bench.log").string(), LogLevel::Info, true);
    setup.config = std::make_unique<ConfigManager>((setup.temp.Path() / "kzlsystem").string(), "bench");
    setup.config->SetUserDataPath("bench");
    setup.libraries = std::make_unique<LibraryManager>(library.string());
    setup.libraries->SetFolders({{library.string(), true, 0, 0}});
    setup.games = std::make_unique<GameManager>(setup.config.get(), nullptr);
    setup.games->SetLibraryManager(setup.libraries.get());
    // Stats and the scan run once before the benchmarks, so LaunchGame has the manifest's game and
    // none of this is timed.
    setup.games->LoadStats();
    setup.games->ScanGames();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The game manager is shut down after the benchmarks finish and before the log closes.
    setup.games->Shutdown();
    LogClose();
    return 0;
}
