// NetworkClient::DownloadFile against the curl program, both fetching the same 256 MiB file from the fake
// back end on 127.0.0.1 in the same run, and the cost of a progress callback.
//
//   online_download_bench [--benchmark_...]
//
// Prints each throughput and, at the end, the ratios: DownloadFile / curl (aim: at least 0.9) and the
// progress callback's cost (aim: under 3 %).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "online/network_client.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

#include "bench_support.h"

namespace {

// 256 << 20 is 268,435,456 bytes (256 MiB); CheckSize compares each downloaded file against this
// exact count.
constexpr std::size_t kFileSize = 256u << 20;
constexpr const char* kPath = "/api/games/1/download";

struct Setup
{
    testing_support::TempDir temp;
    testing_support::FakeBackend backend;
    std::string url;
    std::string destination;
};

// Set by main before any benchmark runs; the benchmark functions dereference it without a check,
// so they must only run through main.
Setup* g_setup = nullptr;

// A fixed seed gives the same pseudo-random content on every run. Because kFileSize is a multiple
// of 8, the 8-byte steps fill every byte.
std::string PackageBytes()
{
    std::string bytes(kFileSize, '\0');
    std::mt19937_64 engine(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8)
    {
        const std::uint64_t value = engine();
        std::memcpy(&bytes[i], &value, 8);
    }
    return bytes;
}

void CheckSize(benchmark::State& state)
{
    std::error_code error;
    // The error_code overload does not throw: on a missing file it returns the all-ones value,
    // which also counts as the wrong size.
    if (std::filesystem::file_size(g_setup->destination, error) != kFileSize)
        state.SkipWithError("the downloaded file has the wrong size");
}

void BM_CurlProgram(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Removing the previous file first keeps CheckSize from passing on a file left by an
        // earlier iteration.
        std::filesystem::remove(g_setup->destination);
        const CommandResult curl = RunCommand({"curl", "-s", "-o", g_setup->destination, g_setup->url});
        // If curl cannot start, no iteration can work, so the benchmark ends at once; a failed
        // transfer is only recorded.
        if (curl == CommandResult::NotStarted)
        {
            state.SkipWithError("cannot start curl");
            return;
        }
        if (curl == CommandResult::Failed)
            state.SkipWithError("curl failed");
        CheckSize(state);
    }
    // This yields the bytes_per_second counter the reporter reads; for example, 3 iterations give
    // 805,306,368 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void RunDownloads(benchmark::State& state, const NetworkClient::ProgressFunction& progress)
{
    // One client serves every iteration, so each download is timed without building a new client.
    NetworkClient client("127.0.0.1", g_setup->backend.Port());
    for (auto _ : state)
    {
        std::filesystem::remove(g_setup->destination);
        if (!client.DownloadFile(g_setup->url, g_setup->destination, progress))
            state.SkipWithError("DownloadFile failed");
        CheckSize(state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_DownloadFile(benchmark::State& state)
{
    RunDownloads(state, {});
}

void BM_DownloadFileWithProgress(benchmark::State& state)
{
    // What the download queue does per call: record the numbers for the UI thread.
    std::atomic<std::uint64_t> done{0}, total{0};
    // Relaxed stores are enough because only the last values matter, not their order relative to
    // other memory.
    RunDownloads(state, [&](std::uint64_t now, std::uint64_t all) {
        done.store(now, std::memory_order_relaxed);
        total.store(all, std::memory_order_relaxed);
    });
    // Reading the counter and passing it out keeps the stores from being dropped as unused.
    benchmark::DoNotOptimize(done.load());
}

// Several rounds each; --benchmark_enable_random_interleaving=true mixes their order.
BENCHMARK(BM_CurlProgram)->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// Real time is used because curl runs as a separate process that this thread's CPU time would not
// cover; all three share settings so their means compare.
BENCHMARK(BM_DownloadFile)->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadFileWithProgress)->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps the mean throughput of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // Only the mean over the repetitions is kept; single runs and other aggregates are
            // skipped.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "mean")
                continue;
            const auto counter = run.counters.find("bytes_per_second");
            if (counter != run.counters.end())
                m_throughput[run.run_name.function_name] = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const double curl = Throughput("BM_CurlProgram");
        const double plain = Throughput("BM_DownloadFile");
        const double progress = Throughput("BM_DownloadFileWithProgress");
        // A benchmark that was filtered out or has no counter reads as 0, and then no ratios are
        // printed.
        if (curl <= 0 || plain <= 0 || progress <= 0)
            return;
        std::printf("\nDownloadFile / curl -o throughput: %.3f (aim >= 0.9)\n", plain / curl);
        std::printf("DownloadFile with progress / curl -o: %.3f\n", progress / curl);
        // For example, 1000 MB/s plain and 980 MB/s with progress give 2.00 %.
        std::printf("Progress callback cost: %.2f %% (aim < 3 %%)\n", (1.0 - progress / plain) * 100.0);
    }

private:
    double Throughput(const std::string& name) const
    {
        const auto it = m_throughput.find(name);
        return it == m_throughput.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> m_throughput;
};

} // namespace

int main(int argc, char** argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;

    // The setup lives on main's stack until the benchmarks finish, which keeps g_setup valid while
    // they run.
    Setup setup;
    g_setup = &setup;
    if (!StartFakeBackend(setup.backend))
        return 1;
    setup.backend.SetRoute("GET", kPath, testing_support::FileReply(PackageBytes(), "application/zip"));
    setup.url = setup.backend.BaseUrl() + kPath;
    setup.destination = (setup.temp.Path() / "package.zip").string();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
