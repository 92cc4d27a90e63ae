// Animation engine benchmarks: the per-frame cost of running tweens (against a plain array of the same
// segments as the reference), a frame of 100,000 tweens, and the clip update of 1,000 instances.
//
// Run: anim_bench [--benchmark_filter=...]. After the table it prints each tween figure as a ratio to the
// reference of the same size.

#include "anim/anim_internal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);
const iam_ease_desc kSpring = iam_ease_spring_desc(1.0f, 180.0f, 12.0f, 0.0f);

// The engine reads ImGui's delta time in its frame start; one context serves every benchmark.
void PrepareEngine()
{
    if (ImGui::GetCurrentContext() == nullptr)
    {
        ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }
    iam_test_reset_engine();
}

// Reference: the same segments in a plain array, no hashing and no lookup.
struct PlainSegment
{
    float start;
    float target;
    double start_time;
    float duration;
};

void BM_ReferenceArrayLerp(benchmark::State& state)
{
    const int n = (int)state.range(0);
    std::vector<PlainSegment> segments((size_t)n, PlainSegment{0.0f, 100.0f, 0.0, 1e6f});
    double now = 0.0;
    for (auto _ : state)
    {
        now += 1.0 / 60.0;
        float sum = 0.0f;
        for (const PlainSegment& s : segments)
        {
            const float t = ImClamp((float)((now - s.start_time) / s.duration), 0.0f, 1.0f);
            sum += s.start + (s.target - s.start) * iam_eval_preset(iam_ease_out_cubic, t);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_tween"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n float channels with a segment that never ends, each asked for its value once per frame.
void RunTweens(benchmark::State& state, const iam_ease_desc& ease, bool finished)
{
    PrepareEngine();
    const int n = (int)state.range(0);
    const float duration = finished ? 0.0f : 1e6f;
    for (int i = 0; i < n; i++)
        iam_tween_float(1, (ImGuiID)i, 100.0f, duration, ease, iam_policy_crossfade, 0.016f);
    iam_update_begin_frame();
    for (auto _ : state)
    {
        iam_update_begin_frame();
        float sum = 0.0f;
        for (int i = 0; i < n; i++)
            sum += iam_tween_float(1, (ImGuiID)i, 100.0f, duration, ease, iam_policy_crossfade, 0.016f);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_tween"] = benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    iam_test_reset_engine();
}

void BM_TweenFloatRunning(benchmark::State& state) { RunTweens(state, kOutCubic, false); }
void BM_TweenFloatRunningSpring(benchmark::State& state) { RunTweens(state, kSpring, false); }
void BM_TweenFloatFinished(benchmark::State& state) { RunTweens(state, kOutCubic, true); }

// One frame of 100,000 running tweens.
void BM_TweenFrame100k(benchmark::State& state)
{
    RunTweens(state, kOutCubic, false);
}

// 1,000 instances of an endless clip with 8 tracks of 4 keys (float, vec2, vec4, colour, int, ...).
void BM_ClipUpdate(benchmark::State& state)
{
    PrepareEngine();
    const int instances = (int)state.range(0);
    const float kBezier[4] = {0.3f, 0.0f, 0.2f, 1.0f};
    iam_clip clip = iam_clip::begin(1);
    for (int k = 0; k < 4; k++)
    {
        const float t = (float)k * 0.25f;
        const float v = (float)(k % 2);
        clip.key_float(10, t, v, iam_ease_out_cubic)
            .key_float(11, t, -v, iam_ease_in_out_sine)
            .key_vec2(12, t, ImVec2(v, 2 * v), iam_ease_out_back)
            .key_vec2(13, t, ImVec2(-v, v))
            .key_vec4(14, t, ImVec4(v, v, v, v))
            .key_color(15, t, ImVec4(v, 0.5f, 1 - v, 1), iam_col_oklab)
            .key_int(16, t, k * 10)
            .key_float(17, t, v * 3, iam_ease_cubic_bezier, kBezier);
    }
    clip.set_loop(true, iam_dir_alternate, -1).end();
    for (int i = 0; i < instances; i++)
        iam_play(1, (ImGuiID)(1000 + i)).seek((float)(i % 60) / 60.0f);
    for (auto _ : state)
        iam_clip_update(1.0f / 60.0f);
    state.counters["per_instance"] = benchmark::Counter((double)instances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    iam_test_reset_engine();
}

BENCHMARK(BM_ReferenceArrayLerp)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatRunning)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatRunningSpring)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatFinished)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFrame100k)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Prints the table as usual and keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\nRatio to the plain-array reference of the same size:\n");
        for (const char* family : {"BM_TweenFloatRunning", "BM_TweenFloatRunningSpring", "BM_TweenFloatFinished"})
        {
            for (const char* size : {"100", "1000", "10000"})
            {
                const auto tween = m_nanoseconds.find(std::string(family) + "/" + size);
                const auto reference = m_nanoseconds.find(std::string("BM_ReferenceArrayLerp/") + size);
                if (tween != m_nanoseconds.end() && reference != m_nanoseconds.end() && reference->second > 0.0)
                    std::printf("  %-28s n=%-6s %6.1fx\n", family, size, tween->second / reference->second);
            }
        }
    }

private:
    static double NanosecondsPer(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }

    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    if (ImGui::GetCurrentContext())
        ImGui::DestroyContext();
    return 0;
}
