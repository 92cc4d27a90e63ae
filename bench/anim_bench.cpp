// Animation engine benchmarks: the per-frame cost of running tweens (against a plain array of the same
// segments as the reference), a frame of 100,000 tweens, the clip update of 1,000 instances, path morphing and
// evaluation at a distance (against plain path evaluation), fractal noise (against one octave), text over 1,000
// glyphs (against Dear ImGui's own text of the same glyphs) and the font atlas under a font scale animated every
// frame.
//
// Run: anim_bench [--benchmark_filter=...]. After the table it prints each figure as a ratio to its reference.

#include "anim/anim_internal.h"

#include "time_keeping_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// ---- Paths: a 64-sample morph per call against evaluating one path.
void BuildMorphPaths()
{
    iam_path::begin(1, ImVec2(0, 0)).cubic_to(ImVec2(50, 200), ImVec2(150, -200), ImVec2(200, 0)).line_to(ImVec2(300, 50)).end();
    iam_path::begin(2, ImVec2(0, 100)).catmull_to(ImVec2(80, 20), 0.5f).catmull_to(ImVec2(160, 140), 0.5f).catmull_to(ImVec2(300, 60), 0.5f).end();
}

void BM_PathMorph64(benchmark::State& state)
{
    PrepareEngine();
    BuildMorphPaths();
    iam_morph_opts opts;
    opts.samples = 64;
    float t = 0.0f;
    for (auto _ : state)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        benchmark::DoNotOptimize(iam_path_morph(1, 2, t, 0.5f, opts));
    }
    iam_test_reset_engine();
}

void BM_PathEvaluate(benchmark::State& state)
{
    PrepareEngine();
    BuildMorphPaths();
    float t = 0.0f;
    for (auto _ : state)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        benchmark::DoNotOptimize(iam_path_evaluate(1, t));
    }
    iam_test_reset_engine();
}

// Evaluation at a distance: a binary search over the path's 64-entry arc-length table, then plain evaluation.
void BM_PathEvaluateAtDistance(benchmark::State& state)
{
    PrepareEngine();
    BuildMorphPaths();
    iam_path_build_arc_lut(1, 64);
    const float length = iam_path_length(1);
    float d = 0.0f;
    for (auto _ : state)
    {
        d = d >= length ? 0.0f : d + length * 0.001f;
        benchmark::DoNotOptimize(iam_path_evaluate_at_distance(1, d));
    }
    iam_test_reset_engine();
}

// ---- Noise: 4 octaves of Perlin noise per call against one basis call.
void BM_Noise2d4Octaves(benchmark::State& state)
{
    const iam_noise_opts opts; // Perlin, 4 octaves
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.013f;
        benchmark::DoNotOptimize(iam_noise_2d(x, x * 0.7f, opts));
    }
}

void BM_NoisePerlinBasis(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.013f;
        benchmark::DoNotOptimize(iam_noise_perlin_2d(x, x * 0.7f, 0));
    }
}

// ---- Text: headless frames with the default font; the fake renderer acknowledges the atlas' texture requests
// as a renderer backend with dynamic textures does.
class TextFrames
{
public:
    TextFrames()
    {
        m_previous = ImGui::GetCurrentContext();
        m_context = ImGui::CreateContext();
        ImGui::SetCurrentContext(m_context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
        io.Fonts->AddFontDefault();
    }

    ~TextFrames()
    {
        for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
            if (tex->Status != ImTextureStatus_Destroyed)
            {
                tex->SetTexID(ImTextureID_Invalid);
                tex->SetStatus(ImTextureStatus_Destroyed);
            }
        ImGui::DestroyContext(m_context);
        ImGui::SetCurrentContext(m_previous);
    }

    // One frame: draw() inside a full-screen window.
    template <typename Fn>
    void Frame(Fn draw)
    {
        ImGui::NewFrame();
        iam_update_begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
        for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
        {
            if (tex->Status == ImTextureStatus_WantCreate)
            {
                tex->SetTexID((ImTextureID)(++m_next_texture));
                tex->SetStatus(ImTextureStatus_OK);
            }
            else if (tex->Status == ImTextureStatus_WantUpdates)
            {
                tex->SetStatus(ImTextureStatus_OK);
            }
            else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0)
            {
                tex->SetTexID(ImTextureID_Invalid);
                tex->SetStatus(ImTextureStatus_Destroyed);
            }
        }
    }

private:
    ImGuiContext* m_previous = nullptr;
    ImGuiContext* m_context = nullptr;
    ImU64 m_next_texture = 0;
};

std::string ThousandGlyphs()
{
    std::string text;
    for (int i = 0; i < 1000; i++)
        text += (char)('A' + i % 26);
    return text;
}

void BM_TextStagger1000(benchmark::State& state)
{
    PrepareEngine();
    TextFrames frames;
    const std::string text = ThousandGlyphs();
    iam_text_stagger_opts opts;
    opts.pos = ImVec2(10, 10);
    opts.char_delay = 0.001f;
    opts.effect = (int)state.range(0);
    frames.Frame([] {}); // (the first frame bakes the glyphs)
    for (auto _ : state)
        frames.Frame([&] { iam_text_stagger(1, text.c_str(), 0.7f, opts); });
    state.counters["per_glyph"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    iam_test_reset_engine();
}

void BM_TextPath1000(benchmark::State& state)
{
    PrepareEngine();
    TextFrames frames;
    const std::string text = ThousandGlyphs();
    iam_path::begin(1, ImVec2(0, 0)).cubic_to(ImVec2(2000, 3000), ImVec2(5000, -3000), ImVec2(8000, 0)).end();
    iam_text_path_opts opts;
    opts.origin = ImVec2(10, 500);
    frames.Frame([&] { iam_text_path(1, text.c_str(), opts); });
    for (auto _ : state)
        frames.Frame([&] { iam_text_path(1, text.c_str(), opts); });
    state.counters["per_glyph"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    iam_test_reset_engine();
}

// Reference: the same 1,000 glyphs through Dear ImGui's own text rendering, in the same frame set-up (with a clip
// rectangle wide enough that none of them is skipped, as the engine's text skips none).
void BM_TextAddText1000(benchmark::State& state)
{
    PrepareEngine();
    TextFrames frames;
    const std::string text = ThousandGlyphs();
    frames.Frame([] {});
    for (auto _ : state)
        frames.Frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->PushClipRect(ImVec2(-1e5f, -1e5f), ImVec2(1e5f, 1e5f), false);
            dl->AddText(ImVec2(10, 10), IM_COL32_WHITE, text.c_str());
            dl->PopClipRect();
        });
    state.counters["per_glyph"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    iam_test_reset_engine();
}

// The frame set-up alone, included in every text figure.
void BM_TextEmptyFrame(benchmark::State& state)
{
    PrepareEngine();
    TextFrames frames;
    frames.Frame([] {});
    for (auto _ : state)
        frames.Frame([] {});
    iam_test_reset_engine();
}

// The font atlas while staggered text is drawn with a font scale that changes every frame (0.5x to 4x and back,
// 1,000 frames), against a fixed scale. Counters: the atlas texture's largest and final size in pixels, and the
// largest and final number of baked sizes.
void RunAtlasChurn(benchmark::State& state, bool animate)
{
    PrepareEngine();
    for (auto _ : state)
    {
        TextFrames frames;
        iam_text_stagger_opts opts;
        opts.pos = ImVec2(10, 10);
        double max_pixels = 0.0;
        double max_bakes = 0.0;
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        for (int frame = 0; frame < 1000; frame++)
        {
            opts.font_scale = animate ? 2.25f - 1.75f * std::cos((float)frame * 0.05f) : 1.0f;
            frames.Frame([&] { iam_text_stagger(1, "The quick brown fox jumps over the lazy dog 0123456789", 1.0f, opts); });
            max_pixels = std::max(max_pixels, (double)atlas->TexData->Width * atlas->TexData->Height);
            max_bakes = std::max(max_bakes, (double)atlas->Builder->BakedPool.Size);
        }
        state.counters["atlas_px_max"] = max_pixels;
        state.counters["atlas_px_final"] = (double)atlas->TexData->Width * atlas->TexData->Height;
        state.counters["bakes_max"] = max_bakes;
        state.counters["bakes_final"] = (double)atlas->Builder->BakedPool.Size;
    }
    iam_test_reset_engine();
}

void BM_AtlasAnimatedFontScale(benchmark::State& state) { RunAtlasChurn(state, true); }
void BM_AtlasFixedFontScale(benchmark::State& state) { RunAtlasChurn(state, false); }

BENCHMARK(BM_ReferenceArrayLerp)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatRunning)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatRunningSpring)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFloatFinished)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFrame100k)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathEvaluate);
BENCHMARK(BM_PathMorph64);
BENCHMARK(BM_PathEvaluateAtDistance);
BENCHMARK(BM_NoisePerlinBasis);
BENCHMARK(BM_Noise2d4Octaves);
BENCHMARK(BM_TextEmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextAddText1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextStagger1000)->Arg(iam_text_fx_fade)->Arg(iam_text_fx_rotate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPath1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasFixedFontScale)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasAnimatedFontScale)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ratios printed after the table.
void PrintRatios(const TimeKeepingReporter& times)
{
    std::printf("\nRatio to the plain-array reference of the same size:\n");
    for (const char* family : {"BM_TweenFloatRunning", "BM_TweenFloatRunningSpring", "BM_TweenFloatFinished"})
    {
        for (const char* size : {"100", "1000", "10000"})
        {
            const double tween = times.Nanoseconds(std::string(family) + "/" + size);
            const double reference = times.Nanoseconds(std::string("BM_ReferenceArrayLerp/") + size);
            if (tween > 0.0 && reference > 0.0)
                std::printf("  %-28s n=%-6s %6.1fx\n", family, size, tween / reference);
        }
    }
    const char* const pairs[][2] = {
        {"BM_PathMorph64", "BM_PathEvaluate"},
        {"BM_PathEvaluateAtDistance", "BM_PathEvaluate"},
        {"BM_Noise2d4Octaves", "BM_NoisePerlinBasis"},
        {"BM_TextStagger1000/1", "BM_TextAddText1000"},
        {"BM_TextStagger1000/7", "BM_TextAddText1000"},
        {"BM_TextPath1000", "BM_TextAddText1000"},
    };
    std::printf("\nRatio to the reference of the same work:\n");
    for (const auto& pair : pairs)
    {
        const double measured = times.Nanoseconds(pair[0]);
        const double reference = times.Nanoseconds(pair[1]);
        if (measured > 0.0 && reference > 0.0)
            std::printf("  %-28s vs %-22s %6.1fx\n", pair[0], pair[1], measured / reference);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithRatios(argc, argv, PrintRatios);
    if (ImGui::GetCurrentContext())
        ImGui::DestroyContext();
    return result;
}
