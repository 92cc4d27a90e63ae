// The demo window's stress-test section: one frame of the section with 10,000 and 100,000 running float tweens
// (the tween loop, the statistics and the grid of cells, in the headless Dear ImGui harness with the engine's
// frame start), against the engine's own tween frame of the same number of channels and an empty harness frame.
// The section's overhead on top of the engine is the difference of the first two.
//
// Run: anim_demo_bench [--benchmark_filter=...]. After the table it prints the section's time as a ratio to the
// engine's and its overhead per tween.

#include "anim/anim.h"
#include "anim_demo/demo/demo_internal.h"
#include "support/imgui_harness.h"
#include "time_keeping_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace iam_demo;

const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);

std::unique_ptr<testing_support::ImGuiHarness> MakeHarness()
{
    auto harness = std::make_unique<testing_support::ImGuiHarness>();
    // (the grid of 100,000 cells needs more than 64K vertices in one list, as the launcher's renderer allows)
    harness->IO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    harness->IO().DeltaTime = 1.0f / 60.0f;
    return harness;
}

// Reference: the engine alone. n running float channels, each asked for its value once per frame.
void BM_EngineTweenFrame(benchmark::State& state)
{
    auto harness = MakeHarness();
    const int n = static_cast<int>(state.range(0));
    const ImGuiID base = ImHashStr("engine_reference");
    ImGui::SetCurrentContext(harness->Context());
    for (int i = 0; i < n; i++)
        iam_tween_float(base + static_cast<ImGuiID>(i), 0, 1.0f, 1e6f, kOutCubic, iam_policy_crossfade, 1.0f / 60.0f);
    for (auto _ : state)
    {
        iam_update_begin_frame();
        float sum = 0.0f;
        for (int i = 0; i < n; i++)
            sum += iam_tween_float(base + static_cast<ImGuiID>(i), 0, 1.0f, 1e6f, kOutCubic, iam_policy_crossfade, 1.0f / 60.0f);
        benchmark::DoNotOptimize(sum);
    }
    ImGui::SetCurrentContext(nullptr);
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DrawStressWindow()
{
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(650.0f, 750.0f));
    ImGui::Begin("stress bench", nullptr, ImGuiWindowFlags_NoSavedSettings);
    demo_stress_test();
    ImGui::End();
    iam_update_begin_frame();
    iam_clip_update(ImGui::GetIO().DeltaTime);
}

// Reference: a harness frame with nothing in it.
void BM_EmptyHarnessFrame(benchmark::State& state)
{
    auto harness = MakeHarness();
    for (auto _ : state)
        harness->Frame([] {});
}

// The section running n float tweens: one whole frame.
void BM_StressSectionFrame(benchmark::State& state)
{
    auto harness = MakeHarness();
    demo_stress_state& s = demo_stress();
    s.count = static_cast<int>(state.range(0));
    s.mode = kStressFloat;
    s.running = true;
    s.time = 0.0f;
    harness->StepFrames(3, DrawStressWindow);
    for (auto _ : state)
        harness->Frame(DrawStressWindow);
    s.running = false;
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(s.count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EmptyHarnessFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineTweenFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressSectionFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The ratios printed after the table.
void PrintRatios(const TimeKeepingReporter& times)
{
    const double empty = times.Nanoseconds("BM_EmptyHarnessFrame");
    std::printf("\nStress-test section against the engine's tween frame of the same size:\n");
    for (const char* size : { "10000", "100000" })
    {
        const double section = times.Nanoseconds(std::string("BM_StressSectionFrame/") + size);
        const double engine = times.Nanoseconds(std::string("BM_EngineTweenFrame/") + size);
        if (section <= 0.0 || engine <= 0.0)
            continue;
        const double overhead = section - engine - empty;
        std::printf("  n=%-7s section %8.2f ms  engine %8.2f ms  ratio %5.2fx  overhead %6.1f ns/tween\n", size, section / 1e6,
                    engine / 1e6, section / engine, overhead / std::stod(size));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, PrintRatios);
}
