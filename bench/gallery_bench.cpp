// The animation gallery's cost per frame with all ten groups and 102 widgets open, drawn by the headless
// Dear ImGui harness (no GPU). The reference is the same harness frame with the engine's frame start and an
// empty window of the gallery's size, so the difference is the gallery's own work: layout, tweens and
// draw-list building.
#include "anim/anim.h"
#include "anim_demo/anim_demo.h"
#include "support/imgui_harness.h"

#include <benchmark/benchmark.h>

namespace {

testing_support::ImGuiHarnessOptions Options()
{
    testing_support::ImGuiHarnessOptions options;
    options.DisplaySize = ImVec2(1280, 800);
    return options;
}

void GalleryFrame()
{
    iam_update_begin_frame();
    iam_show_usecase_window();
}

void BM_ReferenceEmptyWindowFrame(benchmark::State& state)
{
    testing_support::ImGuiHarness harness(Options());
    auto draw = [] {
        iam_update_begin_frame();
        ImGui::SetNextWindowSize(ImVec2(700, 800), ImGuiCond_FirstUseEver);
        ImGui::Begin("Reference");
        ImGui::End();
    };
    harness.StepFrames(10, draw);
    for (auto _ : state)
        harness.Frame(draw);
}

void BM_GalleryAllExpanded(benchmark::State& state)
{
    testing_support::ImGuiHarness harness(Options());
    harness.Frame(GalleryFrame);
    if (!harness.ClickItem("Expand All", GalleryFrame))
    {
        state.SkipWithError("no \"Expand All\" button");
        return;
    }
    harness.StepFrames(120, GalleryFrame);   // (first-display tweens settle, font sizes are baked)
    for (auto _ : state)
        harness.Frame(GalleryFrame);
    ImGui::SetCurrentContext(harness.Context());
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
    ImGui::SetCurrentContext(nullptr);
}

void BM_GalleryCollapsed(benchmark::State& state)
{
    testing_support::ImGuiHarness harness(Options());
    harness.StepFrames(10, GalleryFrame);
    for (auto _ : state)
        harness.Frame(GalleryFrame);
}

} // namespace

BENCHMARK(BM_ReferenceEmptyWindowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GalleryCollapsed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GalleryAllExpanded)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
