// Game library benchmarks:
// - ScanGames over 1,000 manifests in 4 library folders, warm (aim: under 50 ms);
// - unpacking a 512 MiB update package, one large file and 20,000 small files, against the unzip program
//   unpacking the same archive in the same run (aim: at least 0.8 of unzip's speed);
// - ImageCache::GetGameImage in its steady state over 500 cached images (per call).
//
//   games_bench [--benchmark_...]
//
// The archives are built at start (about a minute). At the end the ratios to unzip and the per-call cost
// of an image are printed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/config_manager.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "games/library_manager.h"
#include "online/network_client.h"
#include "platform/process.h"
#include "support/demo_catalogue.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 536,870,912 bytes, held in one file in the large archive and split over kSmallFiles in the small
// one.
constexpr std::size_t kPackageSize = 512u << 20;
// Each small file is 536,870,912 / 20,000 = 26,843 bytes with integer division. Named by i % 100,
// they fill 100 folders of 200 files each.
constexpr int kSmallFiles = 20000;
constexpr int kLibraries = 4;
// 4 × 250 gives the 1,000 manifests each timed scan must find, with appids running 1 to 1,000
// across the libraries.
constexpr int kGamesPerLibrary = 250;
// BM_GetGameImageSteadyState files these as five images each under appids 1000 to 1099.
constexpr int kImages = 500;

testing_support::TempDir* g_temp = nullptr;
// Main reads it only after Shutdown, to print the ratios and the image figure.
std::map<std::string, double> g_seconds;  // the last timing of each named run

// Bytes that deflate to about half: random letters from a small alphabet.
std::string PackageBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937_64 engine(seed);
    // Each 64-bit draw fills eight bytes from the bottom four bits of each of its bytes; a byte of
    // 0x2B gives 'a' + 11 = 'l'. Sixteen letters carry four bits a byte, hence about half.
    for (std::size_t i = 0; i < size; i += 8)
    {
        std::uint64_t value = engine();
        // j < 8 stops after the draw's eight bytes, and i + j < size stops at the end when size is
        // not a multiple of 8.
        for (std::size_t j = 0; j < 8 && i + j < size; ++j, value >>= 8)
            bytes[i + j] = static_cast<char>('a' + (value & 15));
    }
    return bytes;
}

fs::path Archive(const std::string& name)
{
    return g_temp->Path() / (name + ".zip");
}

void BuildArchives()
{
    std::fprintf(stderr, "building the 512 MiB archives...\n");
    // The large file uses seed 1 and small file i uses i + 2, so no two files share a seed.
    testing_support::BuildZip(Archive("large"), {{.name = "data/large.pak", .data = PackageBytes(kPackageSize, 1)}});
    std::vector<testing_support::ZipFixtureEntry> small;
    small.reserve(kSmallFiles);
    for (int i = 0; i < kSmallFiles; ++i)
        small.push_back({.name = "data/" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".dat",
                         .data = PackageBytes(kPackageSize / kSmallFiles, static_cast<unsigned>(i + 2))});
    testing_support::BuildZip(Archive("small"), small);
}

//-----------------------------------------------------------------------------------------------------------
// Unpacking
//-----------------------------------------------------------------------------------------------------------

void RemoveTarget(const fs::path& target)
{
    // The error_code overload does not throw when the target is missing or cannot be removed.
    std::error_code ec;
    fs::remove_all(target, ec);
}

void BM_UnzipArchive(benchmark::State& state, const std::string& name)
{
    // The config and manager are built before the loop, so only UnzipArchive falls inside the
    // measured time.
    ConfigManager config((g_temp->Path() / "kzlsystem").string(), "bench");
    GameManager games(&config, nullptr);
    const fs::path target = g_temp->Path() / ("ours-" + name);
    for (auto _ : state)
    {
        RemoveTarget(target);
        // The clock starts after RemoveTarget, so clearing the last extraction is not timed.
        const auto start = Clock::now();
        if (!games.Updates().UnzipArchive(Archive(name).string(), target.string()))
            state.SkipWithError("UnzipArchive failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_seconds["ours-" + name] = seconds;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPackageSize));
    // Removes the last extraction so it does not stay on disk while the later benchmarks run.
    RemoveTarget(target);
}

void BM_UnzipProgram(benchmark::State& state, const std::string& name)
{
    const fs::path target = g_temp->Path() / ("unzip-" + name);
    for (auto _ : state)
    {
        RemoveTarget(target);
        platform::ProcessStartOptions options;
        // An absolute path, so the program is not looked up on PATH.
        options.program = "/usr/bin/unzip";
        options.arguments = {"-q", "-o", Archive(name).string(), "-d", target.string()};
        // The timing covers starting unzip, its unpacking and its exit, waited for in full.
        const auto start = Clock::now();
        const platform::ProcessStartResult started = platform::StartProcess(options);
        const platform::ProcessWaitResult ended =
            started.ok ? platform::WaitProcess(started.pid, platform::kWaitForever) : platform::ProcessWaitResult{};
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Failing to start, not exiting normally or a non-zero exit code all mark an error; the
        // time is still recorded.
        if (!started.ok || ended.state != platform::ProcessWaitState::Exited || ended.exitCode != 0)
            state.SkipWithError("unzip failed");
        state.SetIterationTime(seconds);
        g_seconds["unzip-" + name] = seconds;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPackageSize));
    RemoveTarget(target);
}

// For each archive, unzip runs before UnzipArchive, each for three manually timed iterations.
BENCHMARK_CAPTURE(BM_UnzipProgram, large, std::string("large"))->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnzipArchive, large, std::string("large"))->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnzipProgram, small, std::string("small"))->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnzipArchive, small, std::string("small"))->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

//-----------------------------------------------------------------------------------------------------------
// Scan
//-----------------------------------------------------------------------------------------------------------

void BM_ScanGames(benchmark::State& state)
{
    const fs::path root = g_temp->Path() / "scan";
    std::vector<LibraryFolder> folders;
    int appid = 1;
    for (int l = 0; l < kLibraries; ++l)
    {
        const fs::path library = root / ("library" + std::to_string(l));
        fs::create_directories(library / "common");
        testing_support::WriteFile(library / "lib.qdf", "qdf::true");
        for (int g = 0; g < kGamesPerLibrary; ++g, ++appid)
        {
            const std::string apppath = "Game" + std::to_string(appid);
            testing_support::WriteFile(library / ("appmanifest_" + std::to_string(appid) + ".acf"),
                                       "// Game " + std::to_string(appid) + "\nappid=" + std::to_string(appid) +
                                           "\ntitle=Game number " + std::to_string(appid) + "\napppath=" + apppath +
                                           "\ncompany=Studio\ncreated=2024-01-01\nversion=1.0." + std::to_string(g) +
                                           "\nexecutelaunch=bin\\game.exe\ncmdline=-windowed\n");
            // Each manifest's apppath folder gets bin/game.exe holding "MZ", the file its
            // executelaunch names.
            testing_support::WriteFile(library / "common" / apppath / "bin" / "game.exe", "MZ");
        }
        folders.push_back({library.string(), l == 0, 0, 0});
    }
    ConfigManager config((root / "kzlsystem").string(), "bench");
    LibraryManager libraries((root / "library0").string());
    libraries.SetFolders(folders);
    GameManager games(&config, nullptr);
    games.SetLibraryManager(&libraries);
    games.ScanGames();  // warm the caches
    // Both the warm-up scan and the save run before the loop, so only the repeated ScanGames calls
    // are timed.
    games.SaveGameConfigs();
    for (auto _ : state)
    {
        games.ScanGames();
        // A scan that finds fewer or more than all 1,000 games marks the run an error.
        if (games.GetGameCount() != static_cast<size_t>(kLibraries * kGamesPerLibrary))
            state.SkipWithError("not every game was found");
    }
}
BENCHMARK(BM_ScanGames)->Unit(benchmark::kMillisecond);

//-----------------------------------------------------------------------------------------------------------
// Image cache
//-----------------------------------------------------------------------------------------------------------

void BM_GetGameImageSteadyState(benchmark::State& state)
{
    const fs::path root = g_temp->Path() / "appcache";
    const std::string png = testing_support::MakeDemoPng(8, 8, 0x3A6EA5);
    for (int i = 0; i < kImages; ++i)
        testing_support::WriteFile(root / "games" / std::to_string(1000 + i / 5) / ("image" + std::to_string(i % 5) + ".png"), png);

    NetworkClient client("127.0.0.1", 1);  // (never asked: every image is on disk)
    ImageCache cache;
    cache.SetCacheDir(root.string());
    cache.SetNetworkClient(&client);
    std::uint32_t next = 0;
    TextureBackend textures;
    // Texture ids count up from 1, so a non-zero return from GetGameImage means the image was
    // uploaded; destroy does nothing.
    textures.upload = [&next](const RgbaImage&) { return ++next; };
    textures.destroy = [](std::uint32_t) {};
    cache.SetTextureBackend(textures);
    std::vector<std::pair<int, std::string>> requests;
    for (int i = 0; i < kImages; ++i)
        requests.emplace_back(1000 + i / 5, "image" + std::to_string(i % 5));
    // (loaded off this thread, a queue's worth at a time, and uploaded by the call after)
    size_t loaded = 0;
    // At most 100 rounds. Each recounts from zero and ends by waiting up to 30 s, and the loop
    // stops once a single round sees all 500 non-zero.
    for (int round = 0; round < 100 && loaded < requests.size(); ++round)
    {
        loaded = 0;
        for (const auto& [appid, name] : requests)
            loaded += cache.GetGameImage(appid, name) != 0;
        cache.WaitForImageLoads(std::chrono::seconds(30));
    }
    if (loaded < requests.size())
        state.SkipWithError("an image did not load");

    // The clock starts before the state loop, so its own overhead is spread over the calls; 0.05 s
    // over 500,000 calls gives 0.1 µs.
    const auto start = Clock::now();
    std::uint64_t calls = 0;
    for (auto _ : state)
        for (const auto& [appid, name] : requests)
        {
            benchmark::DoNotOptimize(cache.GetGameImage(appid, name));
            ++calls;
        }
    // Google Benchmark may call this function more than once while it picks an iteration count.
    // Each call redoes the setup and overwrites this, so the printout holds the last call's
    // figure.
    g_seconds["image-call"] = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}
BENCHMARK(BM_GetGameImageSteadyState)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Lives until main returns, so the archives and trees under it stay for every benchmark that
    // reads g_temp.
    testing_support::TempDir temp;
    g_temp = &temp;
    // Built before the benchmarks and outside any timing.
    BuildArchives();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const char* name : {"large", "small"})
    {
        const auto ours = g_seconds.find(std::string("ours-") + name);
        const auto unzip = g_seconds.find(std::string("unzip-") + name);
        if (ours != g_seconds.end() && unzip != g_seconds.end())
            std::printf("UnzipArchive / unzip -q speed, %s: %.2f (aim >= 0.8)\n", name, unzip->second / ours->second);
    }
    if (g_seconds.count("image-call"))
        std::printf("GetGameImage steady state: %.3f us per call over %d images\n", g_seconds["image-call"] * 1e6, kImages);
    return 0;
}
