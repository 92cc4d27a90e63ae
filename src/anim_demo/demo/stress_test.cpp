// The "Stress Test" header: a chosen number of tweens of one kind (100 to 100000) running at once, the
// frame time's statistics with a 120-frame graph, and every animated value drawn as a cell of a scrolling
// grid. The engine's profiler times the tween loop ("Stress: Tweens") apart from the drawing
// ("Stress: Render").
//
// [SECTION] State and tables
// [SECTION] Statistics
// [SECTION] Tween loop
// [SECTION] Grid
// [SECTION] Section
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] State and tables
//-----------------------------------------------------------------------------

demo_stress_state& demo_stress()
{
    // One shared state object for the whole section, created on first call; its settings, buffers
    // and statistics persist across frames.
    static demo_stress_state state;
    return state;
}

namespace {

// Indexed by s.mode, which is also used straight in kModeNames[s.mode], so the combo must keep
// mode within 0..4.
const char* const kModeNames[5] = { "Float Tweens", "Vec2 Tweens", "Vec4 Tweens", "Color Tweens", "Mixed" };
const char* const kEaseLabels[5] = { "Out Cubic", "Out Elastic", "Out Bounce", "Out Back", "In Out Quad" };
// Parallel to kEaseLabels: the combo picks an index and this table supplies the ease constant for
// it.
constexpr int kEaseTypes[5] = { iam_ease_out_cubic, iam_ease_out_elastic, iam_ease_out_bounce, iam_ease_out_back, iam_ease_in_out_quad };
// Sentinel minimum that any real frame time undercuts; it is shown as 0 until a frame is recorded.
constexpr float kNoMinimum = 999.0f;

// Values that size arrays, divide or count: typed values (Ctrl+click) are kept in range too.
constexpr ImGuiSliderFlags kClamp = ImGuiSliderFlags_AlwaysClamp;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Statistics
//-----------------------------------------------------------------------------

void demo_stress_reset_stats(demo_stress_state& s)
{
    // Also clears the history, so the graph and average restart from empty; s.time is left for the
    // caller.
    s.min = kNoMinimum;
    s.max = 0.0f;
    s.avg = 0.0f;
    for (float& h : s.history)
        h = 0.0f;
    s.history_index = 0;
}

void demo_stress_record(demo_stress_state& s, float ms)
{
    // history is a ring buffer; history_index always names the next slot to overwrite, which is
    // also the oldest sample.
    s.history[s.history_index] = ms;
    s.history_index = (s.history_index + 1) % kStressHistory;
    // Frames of 0 ms are never taken as the minimum, matching the zero-means-empty rule of the
    // average.
    if (s.min > ms && ms > 0.0f)
        s.min = ms;
    if (ms > s.max)
        s.max = ms;
    // Averages only positive entries, so unfilled slots after a reset do not drag the mean down;
    // after frames of 16, 17 and 18 ms, n = 3 and avg = 17.
    float sum = 0.0f;
    int n = 0;
    for (float h : s.history)
    {
        if (h > 0.0f)
        {
            sum += h;
            n++;
        }
    }
    if (n > 0)
        s.avg = sum / static_cast<float>(n);
}

ImVec4 demo_stress_frame_time_colour(float ms)
{
    // Green up to 16.67 ms (60 frames per second), yellow up to 33.33 ms (30 frames per second),
    // red above.
    if (ms <= 16.67f)
        return ImVec4(0.2f, 1.0f, 0.2f, 1.0f);
    if (ms <= 33.33f)
        return ImVec4(1.0f, 1.0f, 0.2f, 1.0f);
    return ImVec4(1.0f, 0.2f, 0.2f, 1.0f);
}

ImVec4 demo_stress_hue(float m)
{
    // Maps m in 0..1 to a fully saturated hue: m selects one of six sextants k and f is the
    // position within it; m = 0.5 gives s = 3, k = 3, f = 0, which is cyan (0, 1, 1).
    const float s = m * 6.0f;
    const int k = static_cast<int>(s) % 6;
    const float f = s - static_cast<float>(static_cast<int>(s));
    switch (k)
    {
    case 0: return ImVec4(1.0f, f, 0.0f, 1.0f);
    case 1: return ImVec4(1.0f - f, 1.0f, 0.0f, 1.0f);
    case 2: return ImVec4(0.0f, 1.0f, f, 1.0f);
    case 3: return ImVec4(0.0f, 1.0f - f, 1.0f, 1.0f);
    case 4: return ImVec4(f, 0.0f, 1.0f, 1.0f);
    default: return ImVec4(1.0f, 0.0f, 1.0f - f, 1.0f);
    }
}

namespace {

void draw_statistics(const demo_stress_state& s, float ms)
{
    ImGui::Text("Performance (ms/frame - lower is better):");
    ImGui::Columns(4, "perf_cols", false);
    // Header row of the four-column table; the values that follow fill the same columns in the
    // same order.
    for (const char* title : { "Current", "Min", "Max", "Avg" })
    {
        ImGui::Text("%s", title);
        ImGui::NextColumn();
    }
    ImGui::TextColored(demo_stress_frame_time_colour(ms), "%.2f ms", ms);
    ImGui::NextColumn();
    ImGui::Text("%.2f ms", s.min >= kNoMinimum ? 0.0f : s.min);
    ImGui::NextColumn();
    ImGui::Text("%.2f ms", s.max);
    ImGui::NextColumn();
    ImGui::Text("%.2f ms", s.avg);
    ImGui::NextColumn();
    ImGui::Columns(1, nullptr, true);
    ImGui::Text("Test time: %.1f s", s.time);
    if (s.running)
        ImGui::Text("Animations: %d | us/anim: %.2f", s.count, ms * 1000.0f / static_cast<float>(s.count));
    // Passing history_index as the offset starts the plot at the oldest sample, so the newest is
    // on the right; the y range is fixed at 0..50 ms.
    ImGui::PlotLines("##ms_graph", s.history, kStressHistory, s.history_index, "ms/frame History", 0.0f, 50.0f,
                     ImVec2(ImGui::GetContentRegionAvail().x, 60.0f), sizeof(float));
    ImGui::Separator();
}

//-----------------------------------------------------------------------------
// [SECTION] Tween loop
//-----------------------------------------------------------------------------

void run_tweens(demo_stress_state& s, const iam_ease_desc& ease, float dt)
{
    // The buffers only grow, never shrink: lowering the count keeps the old entries, and all three
    // grow whatever the mode.
    const int count = s.count;
    if (static_cast<int>(s.floats.size()) < count)
        s.floats.resize(count);
    if (static_cast<int>(s.vec2s.size()) < count)
        s.vec2s.resize(count);
    if (static_cast<int>(s.vec4s.size()) < count)
        s.vec4s.resize(count);
    // Tween i uses ID base + i, so each tween keeps its own state from frame to frame.
    const ImGuiID base = ImHashStr("stress_test");
    const float duration = s.duration;
    // Only the loop is bracketed, so the profiler reports the tween cost apart from the drawing.
    iam_profiler_begin("Stress: Tweens");
    for (int i = 0; i < count; i++)
    {
        const ImGuiID id = base + static_cast<ImGuiID>(i);
        const float fi = static_cast<float>(i);
        // Tween i starts i * stagger seconds after the test starts; until then t is clamped to 0.
        const float t = ImMax(0.0f, s.time - fi * s.stagger);
        // The target flips every duration: with duration 1, stagger 0.01, time 2.5 and i = 10, t =
        // 2.4, fmod gives 0.4 < 1, so the tween heads forward.
        const bool forward = std::fmod(t, 2.0f * duration) < duration;
        // In Mixed mode the s.mode tests below fail, so the kind chosen by i % 4 reaches the float
        // branch or the kind == 1, kind == 2 and final branches.
        const int kind = s.mode == kStressMixed ? i % 4 : s.mode;
        if (kind == kStressFloat)
            s.floats[i] = iam_tween_float(id, 0, forward ? 1.0f : 0.0f, duration, ease, iam_policy_crossfade, dt, 0.0f);
        else if (s.mode == kStressVec2)
            s.vec2s[i] = iam_tween_vec2(id, 0, forward ? ImVec2(std::cos(0.1f * fi), std::sin(0.1f * fi)) : ImVec2(0.0f, 0.0f),
                                        duration, ease, iam_policy_crossfade, dt, ImVec2(0, 0));
        else if (s.mode == kStressVec4)
        {
            // The hue repeats every 360 tweens; the backward target shifts it by half a turn with
            // lower saturation and value.
            const float h = static_cast<float>(i % 360) / 360.0f;
            s.vec4s[i] = iam_tween_vec4(id, 0, forward ? ImVec4(h, 0.9f, 1.0f, 1.0f) : ImVec4(std::fmod(h + 0.5f, 1.0f), 0.3f, 0.4f, 1.0f),
                                        duration, ease, iam_policy_crossfade, dt, ImVec4(0, 0, 0, 0));
        }
        else if (s.mode == kStressColor)
        {
            // The hue is spread over all tweens (count 100, i = 50 gives m = 0.5, cyan); going
            // back shifts it by 0.33 and halves the brightness.
            float m = fi / static_cast<float>(count);
            if (!forward)
                m = std::fmod(m + 0.33f, 1.0f);
            ImVec4 target = demo_stress_hue(m);
            const float value = forward ? 1.0f : 0.5f;
            target = ImVec4(target.x * value, target.y * value, target.z * value, 1.0f);
            s.vec4s[i] = iam_tween_color(id, 0, target, duration, ease, iam_policy_crossfade, iam_col_oklab, dt, ImVec4(1, 1, 1, 1));
        }
        else if (kind == 1)
        {
            const float a = 0.15f * fi;
            s.vec2s[i] = iam_tween_vec2(id, 0, forward ? ImVec2(std::cos(a), std::sin(a)) : ImVec2(-std::cos(a), -std::sin(a)), duration,
                                        ease, iam_policy_crossfade, dt, ImVec2(0, 0));
        }
        else if (kind == 2)
        {
            const float v = static_cast<float>(i % 100) / 100.0f;
            s.vec4s[i] = iam_tween_vec4(id, 0, forward ? ImVec4(v, 1.0f, 0.8f, 1.0f) : ImVec4(1.0f - v, 0.3f, 0.2f, 1.0f), duration, ease,
                                        iam_policy_crossfade, dt, ImVec4(0, 0, 0, 0));
        }
        else
            s.vec4s[i] = iam_tween_color(id, 0, forward ? ImVec4(0.2f, 0.8f, 1.0f, 1.0f) : ImVec4(1.0f, 0.3f, 0.2f, 1.0f), duration, ease,
                                         iam_policy_crossfade, iam_col_oklab, dt, ImVec4(1, 1, 1, 1));
    }
    // Closes the "Stress: Tweens" scope opened before the loop.
    iam_profiler_end();
}

//-----------------------------------------------------------------------------
// [SECTION] Grid
//-----------------------------------------------------------------------------

int channel(float v)
{
    // Clamps to 0..1 and truncates, so 1.0 maps to 255 and 0.5 to 127.
    return static_cast<int>(ImClamp(v, 0.0f, 1.0f) * 255.0f);
}

void draw_grid(const demo_stress_state& s)
{
    iam_profiler_begin("Stress: Render");
    const float size = s.item_size;
    const int n = s.items_per_row;
    // Rows rounded up: 250 items at 100 per row need 3 rows, the last one partly filled.
    const int rows = (s.count + n - 1) / n;
    const float W = static_cast<float>(n) * size;
    const float H = static_cast<float>(rows) * size;
    // Fixed 300 px tall child; the full W x H content scrolls inside it in both directions.
    ImGui::BeginChild("stress_viz", ImVec2(0.0f, 300.0f), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The Dummy gives the child its content size so scrolling works; the drawing then uses o,
    // captured before it.
    ImGui::Dummy(ImVec2(W, H));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(o, o + ImVec2(W, H), IM_COL32(20, 20, 30, 255));
    const ImU32 grid = IM_COL32(40, 40, 50, 255);
    // rows + 1 and n + 1 lines close the grid on every side.
    for (int r = 0; r <= rows; r++)
        draw->AddLine(o + ImVec2(0.0f, static_cast<float>(r) * size), o + ImVec2(W, static_cast<float>(r) * size), grid, 1.0f);
    for (int c = 0; c <= n; c++)
        draw->AddLine(o + ImVec2(static_cast<float>(c) * size, 0.0f), o + ImVec2(static_cast<float>(c) * size, H), grid, 1.0f);

    constexpr float kPad = 2.0f;
    for (int i = 0; i < s.count; i++)
    {
        const ImVec2 cell = o + ImVec2(static_cast<float>(i % n) * size, static_cast<float>(i / n) * size);
        const ImVec2 centre = cell + ImVec2(size / 2.0f, size / 2.0f);
        const ImVec2 inner0 = cell + ImVec2(kPad, kPad);
        const ImVec2 inner1 = cell + ImVec2(size - kPad, size - kPad);
        const int kind = s.mode == kStressMixed ? i % 4 : s.mode;
        if (kind == kStressFloat)
        {
            // Bar rising from the bottom of the padded cell: at item size 20 the inner height is
            // 16 px, so v = 0.5 fills 8 px.
            const float v = ImClamp(s.floats[i], 0.0f, 1.0f);
            const int green = s.mode == kStressMixed ? 120 : static_cast<int>(120.0f + 80.0f * v);
            draw->AddRectFilled(ImVec2(inner0.x, inner1.y - (size - 2.0f * kPad) * v), inner1,
                                IM_COL32(static_cast<int>(80.0f + 175.0f * v), green, 255, 255));
        }
        else if (kind == kStressVec2)
        {
            // Clamped to the unit square and scaled by 0.35 of the cell, so the dot stays inside
            // its cell.
            const ImVec2 p(ImClamp(s.vec2s[i].x, -1.0f, 1.0f), ImClamp(s.vec2s[i].y, -1.0f, 1.0f));
            const ImVec2 at = centre + p * (0.35f * size);
            draw->AddCircleFilled(at, 0.25f * size, IM_COL32(100, 255, 150, 255));
            if (s.mode != kStressMixed)
                draw->AddCircle(at, 0.25f * size, IM_COL32(150, 255, 200, 255), 0, 1.5f);
        }
        else
        {
            const ImVec4& c = s.vec4s[i];
            int alpha = 255;
            if (s.mode == kStressVec4)
            {
                alpha = channel(c.w);
                // Nearly transparent cells (alpha at or below 50) are drawn opaque so they remain
                // visible.
                if (alpha <= 50)
                    alpha = 255;
            }
            draw->AddRectFilled(inner0, inner1, IM_COL32(channel(c.x), channel(c.y), channel(c.z), alpha));
            if (s.mode == kStressColor)
                draw->AddRect(inner0, inner1, IM_COL32(255, 255, 255, 100), 0.0f, 0, 1.0f);
        }
    }
    ImGui::EndChild();
    // Closes the "Stress: Render" scope opened at the start of this function.
    iam_profiler_end();
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Section
//-----------------------------------------------------------------------------

void demo_stress_test()
{
    demo_stress_state& s = demo_stress();
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Stress test the animation system with thousands of concurrent animations. Monitor ms/frame to "
                       "measure performance impact.");
    ImGui::Separator();
    ImGui::Text("Configuration:");
    // Logarithmic so the range 100..100000 stays usable; clamping also keeps typed values in
    // range, since the count sizes the buffers.
    ImGui::SliderInt("Animation Count", &s.count, 100, 100000, "%d", ImGuiSliderFlags_Logarithmic | kClamp);
    ImGui::Combo("Test Mode", &s.mode, kModeNames, 5, -1);
    ImGui::Separator();
    if (s.running)
    {
        if (ImGui::Button("Stop Test", ImVec2(120.0f, 0.0f)))
            s.running = false;
    }
    else if (ImGui::Button("Start Test", ImVec2(120.0f, 0.0f)))
    {
        // Starting restarts the clock, which restarts every staggered tween, and clears the
        // statistics; stopping clears neither.
        s.running = true;
        s.time = 0.0f;
        demo_stress_reset_stats(s);
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset Stats", ImVec2(120.0f, 0.0f)))
        demo_stress_reset_stats(s);
    ImGui::Separator();

    // The frame time is the delta returned by clamped_delta_time, times 1000, and is recorded only
    // while the test runs.
    const float ms = dt * 1000.0f;
    if (s.running)
    {
        s.time += dt;
        demo_stress_record(s, ms);
    }
    draw_statistics(s, ms);

    if (!s.running)
        ImGui::TextDisabled("Press 'Start Test' to begin the stress test.");
    else
    {
        ImGui::Text("Running %d %s...", s.count, kModeNames[s.mode]);
        ImGui::SliderFloat("Stagger Delay", &s.stagger, 0.001f, 0.1f, "%.3f s");
        ImGui::SliderFloat("Anim Duration", &s.duration, 0.1f, 2.0f, "%.2f s", kClamp);
        ImGui::Combo("Easing", &s.ease_index, kEaseLabels, 5, -1);
        // Tweens run before the grid is drawn so the grid shows this frame's values.
        run_tweens(s, iam_ease_preset(kEaseTypes[s.ease_index]), dt);

        ImGui::Separator();
        ImGui::Text("Visualization (%d animations):", s.count);
        ImGui::SliderFloat("Item Size", &s.item_size, 8.0f, 60.0f, "%.3f", kClamp);
        ImGui::SliderInt("Items Per Row", &s.items_per_row, 5, 100, "%d", kClamp);
        // Drawn only while running, after the sliders so size changes apply within the same frame.
        draw_grid(s);
    }
    ImGui::Separator();
    ImGui::TextDisabled("Note: High animation counts will impact both computation and rendering performance.");
}

} // namespace iam_demo
