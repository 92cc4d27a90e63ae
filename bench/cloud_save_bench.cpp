// Cloud saves of a 200 MiB save folder of 2,000 files, against the programs a person would use, on the
// same data and the same fake back end on 127.0.0.1 in the same run:
//   upload:   CloudSaveService::UploadCloudSave   vs  zip -qr + curl -F (multipart POST)
//   download: CloudSaveService::DownloadAndExtractSave (into an empty game folder)  vs  curl -o + unzip -qo
//
//   cloud_save_bench [--benchmark_...]
//
// Prints each time and, at the end, the two ratios (aim: at most 1.2).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/cloud_save_service.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"
#include "support/temp_dir.h"

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

// WriteSaveFolder spreads these over 20 slot folders by i % 20, so each slot folder gets 100
// files.
constexpr int kFiles = 2000;
// 200u << 20 is 209,715,200 bytes. Integer division by kFiles gives 104,857 bytes a file, so the
// folder holds 209,714,000 bytes, while every benchmark reports kTotalBytes per iteration.
constexpr std::size_t kTotalBytes = 200u << 20;
constexpr int kAppid = 1;
// Url() appends this to the back end's base URL for the curl commands; the 1 at its end is the
// same appid as kAppid.
constexpr const char* kSavePath = "/api/user/saves/1";

// Members are destroyed in reverse order. So cloud goes before config and client, which main hands
// it as raw pointers, and temp, which holds every file, goes last.
struct Setup
{
    testing_support::TempDir temp;
    testing_support::FakeBackend backend;
    std::unique_ptr<NetworkClient> client;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<CloudSaveService> cloud;
    fs::path game;
};

// Points at main's local Setup, which lives through RunSpecifiedBenchmarks, the only time the
// benchmarks read it.
Setup* g_setup = nullptr;

// Save files as games write them: half of each file noise, half repeated records, so deflate has work.
void WriteSaveFolder(const fs::path& folder)
{
    // The fixed seed gives the same bytes on every run, so times from separate runs compress the
    // same data.
    std::mt19937_64 engine(11);
    const std::size_t size = kTotalBytes / kFiles;
    for (int i = 0; i < kFiles; ++i)
    {
        const fs::path file = folder / ("slot" + std::to_string(i % 20)) / ("part" + std::to_string(i) + ".sav");
        fs::create_directories(file.parent_path());
        std::string bytes(size, '\0');
        // Fills the first half eight bytes at a time. With 104,857-byte files the half is 52,428
        // bytes and the last chunk starts at 52,416, so bytes 52,424 to 52,427 keep their zero.
        for (std::size_t at = 0; at + 8 <= size / 2; at += 8)
        {
            const std::uint64_t value = engine();
            std::memcpy(&bytes[at], &value, 8);
        }
        for (std::size_t at = size / 2; at < size; ++at)
            bytes[at] = "record;level=7;hp=100;\n"[at % 23];
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// True only when the program started and exited with 0. A program missing from PATH and a non-zero
// exit both give false.
bool Run(std::vector<std::string> args, const fs::path& cwd)
{
    return RunCommand(std::move(args), cwd) == CommandResult::Succeeded;
}

std::string Url()
{
    return g_setup->backend.BaseUrl() + kSavePath;
}

void BM_ZipAndCurlUpload(benchmark::State& state)
{
    const fs::path archive = g_setup->temp.Path() / "reference.zip";
    for (auto _ : state)
    {
        // zip -r adds to an archive that already exists, so the old one goes first; unlike the
        // download's clearing, this removal is inside the timing.
        fs::remove(archive);
        // Running in the game folder makes the archive's entries start at saves/, the folder the
        // sync rule set in main names.
        if (!Run({"zip", "-qr", archive.string(), "saves"}, g_setup->game) ||
            !Run({"curl", "-s", "-o", "/dev/null", "-H", "Authorization: Bearer tok", "-F",
                  "save=@" + archive.string() + ";type=application/zip;filename=save.zip", Url()},
                 g_setup->game))
            state.SkipWithError("zip or curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void BM_UploadCloudSave(benchmark::State& state)
{
    for (auto _ : state)
        if (!g_setup->cloud->UploadCloudSave(kAppid, g_setup->game.string()))
            state.SkipWithError("UploadCloudSave failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void BM_CurlAndUnzipDownload(benchmark::State& state)
{
    const fs::path archive = g_setup->temp.Path() / "reference-download.zip";
    const fs::path target = g_setup->temp.Path() / "unzipped";
    for (auto _ : state)
    {
        // Clearing the last extraction and archive is paused, so only the fetch and the unpack are
        // timed.
        state.PauseTiming();
        fs::remove_all(target);
        fs::remove(archive);
        fs::create_directories(target);
        state.ResumeTiming();
        if (!Run({"curl", "-s", "-H", "Authorization: Bearer tok", "-o", archive.string(), Url()}, target) ||
            !Run({"unzip", "-qo", archive.string(), "-d", target.string()}, target))
            state.SkipWithError("curl or unzip failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void BM_DownloadAndExtractSave(benchmark::State& state)
{
    const fs::path target = g_setup->temp.Path() / "extracted";
    for (auto _ : state)
    {
        // Each download unpacks into an empty folder, and the clearing is left out of the timing
        // as in the curl and unzip run.
        state.PauseTiming();
        fs::remove_all(target);
        fs::create_directories(target);
        state.ResumeTiming();
        if (!g_setup->cloud->DownloadAndExtractSave(kAppid, target.string()))
            state.SkipWithError("DownloadAndExtractSave failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

// The uploads run first: the downloads fetch what the last upload stored.
BENCHMARK(BM_ZipAndCurlUpload)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// Real time is used because the reference's work happens in child processes, which this process's
// CPU time leaves out. Three repetitions give RatioReporter a mean to keep.
BENCHMARK(BM_UploadCloudSave)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlAndUnzipDownload)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadAndExtractSave)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Run here is the reporter's run record inherited from ConsoleReporter, not the Run helper
    // above. Only each benchmark's mean aggregate is kept, by function name, before the normal
    // console output.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")
                m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const auto ratio = [&](const char* ours, const char* reference) {
            const auto a = m_seconds.find(ours);
            const auto b = m_seconds.find(reference);
            // Gives 0.0 when either mean is missing or the reference's is not positive; means of
            // 1,200 ms and 1,000 ms print 1.200.
            return a == m_seconds.end() || b == m_seconds.end() || b->second <= 0 ? 0.0 : a->second / b->second;
        };
        std::printf("\nUploadCloudSave / (zip -r + curl): %.3f (aim <= 1.2)\n",
                    ratio("BM_UploadCloudSave", "BM_ZipAndCurlUpload"));
        std::printf("DownloadAndExtractSave / (curl + unzip): %.3f (aim <= 1.2)\n",
                    ratio("BM_DownloadAndExtractSave", "BM_CurlAndUnzipDownload"));
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;

    Setup setup;
    g_setup = &setup;
    if (!StartFakeBackend(setup.backend))
        return 1;
    // Names saves as a synced folder for appid 1, matching the saves folder WriteSaveFolder fills
    // under the game folder.
    setup.backend.SetRoute("GET", "/api/games/1/sync_rules", testing_support::JsonReply(R"([{"path":"saves","type":"folder"}])"));
    // The demo back end keeps the last upload and hands it out again.
    testing_support::AddOnlineRoutes(setup.backend, testing_support::DemoCatalogue{});

    const fs::path data = setup.temp.Path() / "kzlsystem";
    fs::create_directories(data);
    LogOpen((setup.temp.Path() / "bench.log").string(), LogLevel::Info, true);
    setup.config = std::make_unique<ConfigManager>(data.string(), "bench");
    setup.config->SetUserDataPath("bench");
    // The same token the curl commands send in their Bearer header, so both sides reach the back
    // end alike.
    setup.config->SetToken("tok");
    setup.client = std::make_unique<NetworkClient>("127.0.0.1", setup.backend.Port());
    setup.cloud = std::make_unique<CloudSaveService>(setup.client.get(), setup.config.get(), "");
    fs::create_directories(setup.temp.Path() / "tmp");
    // The temporary folder is created before it is handed to the service.
    setup.cloud->SetTempFolder((setup.temp.Path() / "tmp").string());
    setup.game = setup.temp.Path() / "game";
    // The save data is written once, after the services exist and before any benchmark, so writing
    // it is never timed.
    WriteSaveFolder(setup.game / "saves");

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs only after all four benchmarks, once the reporter holds every mean.
    reporter.PrintRatios();
    benchmark::Shutdown();
    // The service is destroyed while the log is still open, ahead of LogClose.
    setup.cloud.reset();
    LogClose();
    return 0;
}
