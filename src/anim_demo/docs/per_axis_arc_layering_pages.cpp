// Pages 12 to 14 of the documentation window: "12. Per-Axis Easing" (a dot that bounces vertically and glides
// sideways, a colour whose channels ease differently), "13. Arc-Length Parameterization" (path length against
// table resolution, t-based against constant-speed markers) and "14. Animation Layering" (two blends computed
// on the page: two oscillations, then two looping clips).
//
// [SECTION] Page 12: per-axis easing
// [SECTION] Page 13: arc-length parameterization
// [SECTION] Page 14: animation layering
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 12: per-axis easing
//-----------------------------------------------------------------------------

namespace {

void per_axis_vec2_example(float dt)
{
    // The target cycles through these corners, either every 1.5 s or at once on the button. The
    // first step goes to corners[1], because the starting target is corners[2] while index starts
    // at 0.
    static const ImVec2 corners[4] = { ImVec2(30, 30), ImVec2(180, 30), ImVec2(180, 80), ImVec2(30, 80) };
    static float timer = 0.0f;
    static int index = 0;
    static ImVec2 target(180, 80);
    timer += dt;
    const bool next = ImGui::Button("Next Corner##peraxis");
    if (timer > 1.5f || next)
    {
        timer = 0.0f;
        // Modulo keeps the index in 0..3.
        index = (index + 1) % 4;
        target = corners[index];
    }
    iam_ease_per_axis ez;
    ez.x = iam_ease_preset(iam_ease_out_cubic);
    ez.y = iam_ease_preset(iam_ease_out_bounce);
    // Each call tweens toward the current target over 1.0 s, with X eased by the cubic preset and
    // Y by the bounce preset. The result is canvas-local, so origin is added when drawing.
    const ImVec2 pos = iam_tween_vec2_per_axis(ImGui::GetID("peraxis_demo"), doc_hash("pos"), target, 1.0f, ez,
                                               iam_policy_crossfade, dt);
    const ImVec2 size(220, 120);
    const ImVec2 origin = doc_canvas_begin(size);
    ImGui::GetWindowDrawList()->AddCircleFilled(origin + pos, 12.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::Text("Notice: Y bounces, X is smooth (auto-animating)");
}

void per_axis_color_example(float dt)
{
    static float timer = 0.0f;
    static bool toggle = false;
    static ImVec4 target(1, 0, 1, 1);
    timer += dt;
    const bool flip = ImGui::Button("Toggle Color##peraxis_color");
    // Every 2 s, or on click, the target alternates between opaque magenta and green at alpha 0.3.
    if (timer > 2.0f || flip)
    {
        timer = 0.0f;
        toggle = !toggle;
        target = toggle ? ImVec4(0, 1, 0, 0.3f) : ImVec4(1, 0, 1, 1);
    }
    // Easings are given in R, G, B, A order, matching the labels below.
    const iam_ease_per_axis ez(iam_ease_preset(iam_ease_out_bounce), iam_ease_preset(iam_ease_out_elastic),
                               iam_ease_preset(iam_ease_linear), iam_ease_preset(iam_ease_out_expo));
    const ImVec4 color = iam_tween_color_per_axis(ImGui::GetID("peraxis_color_demo"), doc_hash("col"), target, 1.5f, ez,
                                                  iam_policy_crossfade, iam_col_srgb, dt);
    const ImVec2 size(500, 200);
    const ImVec2 origin = doc_canvas_begin(size, 8.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin + ImVec2(20, 20), origin + ImVec2(180, 180), ImGui::ColorConvertFloat4ToU32(color), 8.0f);
    draw->AddRect(origin + ImVec2(20, 20), origin + ImVec2(180, 180), IM_COL32(255, 255, 255, 100), 8.0f, 0, 2.0f);
    const float components[4] = { color.x, color.y, color.z, color.w };
    const ImU32 fills[4] = { IM_COL32(255, 80, 80, 255), IM_COL32(80, 255, 80, 255), IM_COL32(80, 80, 255, 255),
                             IM_COL32(200, 200, 200, 255) };
    const char* const labels[4] = { "R (bounce)", "G (elastic)", "B (linear)", "A (expo)" };
    // The bars start at x = 210: the 20 px margin, the 160 px swatch, then a 30 px gap.
    const float x = 20 + 160 + 30;
    for (int k = 0; k < 4; k++)
    {
        // Rows sit 42 px apart and are 28 px tall, so the last one spans y = 151..179 inside the
        // 200 px canvas.
        const float y = 25.0f + 42.0f * k;
        draw->AddRectFilled(origin + ImVec2(x, y), origin + ImVec2(x + 150, y + 28), IM_COL32(60, 60, 70, 255), 4.0f);
        // Bar width is 150 times the channel value; for example 0.3 gives 45 px.
        draw->AddRectFilled(origin + ImVec2(x, y), origin + ImVec2(x + 150 * components[k], y + 28), fills[k], 4.0f);
        // Labels start at 370, 10 px past the end of a full 150 px bar.
        draw->AddText(origin + ImVec2(370, y + 6), IM_COL32(200, 200, 200, 255), labels[k]);
    }
    doc_canvas_end(size);
    ImGui::TextDisabled("Each channel animates with its own easing curve");
}

} // namespace

void doc_page_per_axis_easing()
{
    doc_section_header("PER-AXIS EASING", prose::p12_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "iam_ease_per_axis", prose::p12_struct, listing::p12_struct, nullptr },
        { "iam_tween_vec2_per_axis", prose::p12_vec2, listing::p12_vec2, per_axis_vec2_example,
          "Interactive Example (X: smooth, Y: bounce):" },
        { "iam_tween_vec4/color_per_axis", prose::p12_vec4, listing::p12_vec4, per_axis_color_example,
          "Interactive Example (R: bounce, G: elastic, B: linear, A: expo):" },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 13: arc-length parameterization
//-----------------------------------------------------------------------------

namespace {

// The last entry, 128, serves as the reference length the other resolutions are compared against.
constexpr int kLutResolutions[5] = { 8, 16, 32, 64, 128 };

void lut_example(float)
{
    static const ImGuiID path = doc_hash("doc_path_lut_demo");
    static bool built = false;
    static float lengths[5] = {};
    static int resolution = 64;
    if (!built)
    {
        // The path is built once. It is then measured with each table size, and the lengths are
        // cached for the list at the bottom.
        iam_path::begin(path, ImVec2(20, 60))
            .cubic_to(ImVec2(60, 10), ImVec2(100, 110), ImVec2(140, 60))
            .cubic_to(ImVec2(180, 10), ImVec2(220, 110), ImVec2(260, 60))
            .end();
        for (int i = 0; i < 5; i++)
        {
            iam_path_build_arc_lut(path, kLutResolutions[i]);
            lengths[i] = iam_path_length(path);
        }
        built = true;
    }
    ImGui::Text("LUT Resolution:");
    // Falls back to 3 (the 64 entry), but resolution is only ever set from the table, so a match
    // is always found.
    int index = 3;
    for (int i = 0; i < 5; i++)
        if (kLutResolutions[i] == resolution)
            index = i;
    const char* const labels[5] = { "8##lut", "16##lut", "32##lut", "64##lut", "128##lut" };
    for (int i = 0; i < 5; i++)
    {
        if (i > 0)
            ImGui::SameLine();
        // The radio buttons edit a local index, which is mapped back to a table size.
        if (ImGui::RadioButton(labels[i], &index, i))
            resolution = kLutResolutions[i];
    }
    // Rebuilt every frame so the length and the dots reflect the chosen size. Without it the table
    // would still hold 128 entries from the last step of initialisation.
    iam_path_build_arc_lut(path, resolution);
    const float length = iam_path_length(path);

    const ImVec2 size(280, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 1; i <= 50; i++)
        draw->AddLine(origin + iam_path_evaluate(path, (i - 1) / 50.0f), origin + iam_path_evaluate(path, i / 50.0f), kDocAccent, 2.5f);
    // Draws resolution + 1 dots at equal steps of t. The two ends are larger and orange.
    for (int j = 0; j <= resolution; j++)
    {
        const bool end = j == 0 || j == resolution;
        draw->AddCircleFilled(origin + iam_path_evaluate(path, j / static_cast<float>(resolution)), end ? 4.0f : 2.0f,
                              end ? IM_COL32(255, 200, 100, 255) : IM_COL32(255, 255, 255, 150));
    }
    doc_canvas_end(size);
    ImGui::Text("Path Length: %.2f px", length);
    ImGui::Text("Length at different resolutions:");
    for (int i = 0; i < 5; i++)
        ImGui::TextDisabled("  %3d subdivs: %.2f px (%.2f from true)", kLutResolutions[i], lengths[i], lengths[i] - lengths[4]);
    ImGui::TextDisabled("Higher resolution = more accurate length calculation");
}

void distance_example(float dt)
{
    static const ImGuiID path = doc_hash("doc_path_arc_demo");
    static bool built = false;
    static bool paused = false;
    static float t = 0.0f;
    static float distance = 0.0f;
    if (!built)
    {
        // Four tight loops spanning x from 15 to 95, then a long straight run to 320. Equal steps
        // of t therefore cover very different distances on the two parts.
        iam_path::begin(path, ImVec2(15, 50))
            .cubic_to(ImVec2(15, 10), ImVec2(35, 10), ImVec2(35, 50))
            .cubic_to(ImVec2(35, 90), ImVec2(55, 90), ImVec2(55, 50))
            .cubic_to(ImVec2(55, 10), ImVec2(75, 10), ImVec2(75, 50))
            .cubic_to(ImVec2(75, 90), ImVec2(95, 90), ImVec2(95, 50))
            .line_to(ImVec2(320, 50))
            .end();
        // A fine 512-entry table for evaluate_at_distance to look distances up in.
        iam_path_build_arc_lut(path, 512);
        built = true;
    }
    const float length = iam_path_length(path);
    if (ImGui::Button("Reset##arc_demo"))
        t = distance = 0.0f;
    ImGui::SameLine();
    if (ImGui::Button(paused ? "Resume##arc_demo" : "Pause##arc_demo"))
        paused = !paused;
    if (!paused)
    {
        // Red advances t at 0.2 per second, one lap in 5 s, and restarts at exactly 0 rather than
        // keeping the overshoot.
        t += 0.2f * dt;
        if (t > 1.0f)
            t = 0.0f;
        // Green advances 80 px per second of arc length and restarts at 0 once past the full
        // length.
        distance += 80.0f * dt;
        if (distance > length)
            distance = 0.0f;
    }
    const ImVec2 red = iam_path_evaluate(path, t);
    const ImVec2 green = iam_path_evaluate_at_distance(path, distance);

    const ImVec2 size(340, 110);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 start = origin + iam_path_evaluate(path, 0.0f);
    const ImVec2 finish = origin + iam_path_evaluate(path, 1.0f);
    draw->AddCircle(start, 10.0f, IM_COL32(255, 255, 255, 150), 0, 2.0f);
    draw->AddCircle(finish, 10.0f, IM_COL32(255, 255, 0, 200), 0, 2.0f);
    draw->AddText(ImVec2(finish.x - 20, origin.y + 92), IM_COL32(255, 255, 0, 255), "FINISH");
    for (int k = 1; k <= 100; k++)
        draw->AddLine(origin + iam_path_evaluate(path, (k - 1) / 100.0f), origin + iam_path_evaluate(path, k / 100.0f),
                      IM_COL32(80, 80, 100, 255), 2.0f);
    // Red is lifted 12 px and green lowered 12 px, so the two stay visible when they reach the
    // same point.
    draw->AddCircleFilled(origin + red - ImVec2(0, 12), 10.0f, IM_COL32(255, 80, 80, 255));
    draw->AddCircleFilled(origin + green + ImVec2(0, 12), 10.0f, IM_COL32(80, 255, 80, 255));
    doc_canvas_end(size);
    // The length check avoids dividing by zero if the path measured as empty.
    ImGui::Text("Red (t-based): %.0f%% | Green (constant speed): %.0f%%", t * 100.0f, length > 0.0f ? distance / length * 100.0f : 0.0f);
    ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "Red: Slow in loops, FAST on straight (arrives first!)");
    ImGui::TextColored(ImVec4(0.4f, 1, 0.4f, 1), "Green: Constant 80px/sec (steady pace)");
}

} // namespace

void doc_page_arc_length()
{
    doc_section_header("ARC-LENGTH PARAMETERIZATION", prose::p13_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Building Arc-Length LUT", prose::p13_lut, listing::p13_lut, lut_example,
          "Interactive Example: Path Length vs LUT Resolution" },
        { "Distance-Based Evaluation", prose::p13_distance, listing::p13_distance, distance_example,
          "Interactive Comparison: t-based vs Constant Speed (Arc-Length)" },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 14: animation layering
//-----------------------------------------------------------------------------

namespace {

// Layer A swings ±60 px at 1.5 rad/s and layer B ±40 px at 4 rad/s, both from the shared time. The
// result is their linear mix.
void layer_blend_example(float dt)
{
    static float time = 0.0f;
    static bool auto_blend = true;
    static float weight = 0.5f;
    time += dt;
    const float a = 60.0f * std::sin(1.5f * time);
    const float b = 40.0f * std::sin(4.0f * time);
    ImGui::Checkbox("Auto Blend##layerblend", &auto_blend);
    if (auto_blend)
        weight = (std::sin(0.8f * time) + 1.0f) * 0.5f;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    ImGui::SliderFloat("Weight##layerblend", &weight, 0.0f, 1.0f, "%.3f");
    const float w = weight;
    // For example w = 0.25, a = 60 and b = -40 give 45 - 10 = 35.
    const float blended = a * (1 - w) + b * w;
    const ImVec2 size(220, 80);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Each layer's alpha runs from 50 to 150 with its share. At w = 0, red is 150 and blue is 50.
    draw->AddCircleFilled(origin + ImVec2(110 + a, 25), 8.0f, IM_COL32(255, 100, 100, static_cast<int>(100 * (1 - w) + 50)));
    draw->AddCircleFilled(origin + ImVec2(110 + b, 55), 8.0f, IM_COL32(100, 100, 255, static_cast<int>(100 * w + 50)));
    draw->AddCircleFilled(origin + ImVec2(110 + blended, 40), 10.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "A:%.0f%%", (1 - w) * 100.0f);
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.4f, 0.4f, 1, 1), "B:%.0f%%", w * 100.0f);
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.36f, 0.76f, 0.9f, 1), "Blended");
}

struct LayerIds
{
    // Both clips share the same x and y channel IDs, so layer_position reads either instance the
    // same way.
    ImGuiID clip_a = doc_hash("doc_clip_layer_a"), clip_b = doc_hash("doc_clip_layer_b");
    ImGuiID ch_x = doc_hash("doc_ch_layer_x"), ch_y = doc_hash("doc_ch_layer_y");
    ImGuiID inst_a = doc_hash("doc_layer_inst_a"), inst_b = doc_hash("doc_layer_inst_b");
};

// The instance's (x, y) channels, or (100, 50) when it does not exist.
ImVec2 layer_position(ImGuiID instance, const LayerIds& ids)
{
    // Used as-is when the instance is not valid, for example after it has stopped.
    ImVec2 p(100, 50);
    iam_instance inst = iam_get_instance(instance);
    if (inst.valid())
    {
        inst.get_float(ids.ch_x, &p.x);
        inst.get_float(ids.ch_y, &p.y);
    }
    return p;
}

// The clips are defined once, and both instances start automatically on the first call. The button
// then alternates between stopping and replaying both.
void instance_weight_example(float)
{
    static const LayerIds ids;
    static bool built = false;
    static bool started = false;
    static bool playing = false;
    static float w = 0.5f;
    if (!built)
    {
        // Clip A runs 1 s on straight keys: x goes 160 to 40 to 160, and y goes 50 to 20 to 80 to
        // 50, so it traces a closed loop.
        iam_clip::begin(ids.clip_a)
            .key_float(ids.ch_x, 0.0f, 160, iam_ease_linear).key_float(ids.ch_x, 0.5f, 40, iam_ease_linear)
            .key_float(ids.ch_x, 1.0f, 160, iam_ease_linear)
            .key_float(ids.ch_y, 0.0f, 50, iam_ease_linear).key_float(ids.ch_y, 0.25f, 20, iam_ease_linear)
            .key_float(ids.ch_y, 0.75f, 80, iam_ease_linear).key_float(ids.ch_y, 1.0f, 50, iam_ease_linear)
            .set_loop(true, iam_dir_normal, -1)
            .end();
        // Clip B goes from (30, 80) to (170, 20) over 1.5 s, with alternate direction so it runs
        // back and forth along that diagonal.
        iam_clip::begin(ids.clip_b)
            .key_float(ids.ch_x, 0.0f, 30, iam_ease_in_out_quad).key_float(ids.ch_x, 1.5f, 170, iam_ease_linear)
            .key_float(ids.ch_y, 0.0f, 80, iam_ease_in_out_quad).key_float(ids.ch_y, 1.5f, 20, iam_ease_linear)
            .set_loop(true, iam_dir_alternate, -1)
            .end();
        built = true;
    }
    if (!started)
    {
        iam_play(ids.clip_a, ids.inst_a);
        iam_play(ids.clip_b, ids.inst_b);
        // Both flags are set together, so the automatic start happens only once. The button label
        // then begins as Stop.
        started = playing = true;
    }
    if (ImGui::Button(playing ? "Stop##layer" : "Play Both##layer"))
    {
        if (playing)
        {
            iam_get_instance(ids.inst_a).stop();
            iam_get_instance(ids.inst_b).stop();
        }
        else
        {
            iam_play(ids.clip_a, ids.inst_a);
            iam_play(ids.clip_b, ids.inst_b);
        }
        // The flag is flipped after acting, so the next click does the opposite.
        playing = !playing;
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150);
    ImGui::SliderFloat("A <-> B##layer", &w, 0.0f, 1.0f, "%.3f");
    const ImVec2 a = layer_position(ids.inst_a, ids);
    const ImVec2 b = layer_position(ids.inst_b, ids);
    // A plain weighted average of the two sampled positions; w = 0 shows only A and w = 1 only B.
    const ImVec2 blended = a * (1 - w) + b * w;
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Alpha is 255 * share * 0.5, at most 127. At w = 0.5 both circles are drawn at 63.
    draw->AddCircleFilled(origin + a, 8.0f, IM_COL32(255, 100, 100, static_cast<int>(255 * (1 - w) * 0.5f)));
    draw->AddCircleFilled(origin + b, 8.0f, IM_COL32(100, 100, 255, static_cast<int>(255 * w * 0.5f)));
    draw->AddCircleFilled(origin + blended, 10.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "Red: Clip A (circular)");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.4f, 0.4f, 1, 1), "Blue: Clip B (diagonal)");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.36f, 0.76f, 0.9f, 1), "Cyan: Blended");
    ImGui::Text("Clip A timeline:");
    // A timeline is drawn for each instance, so both clips' progress can be compared.
    iam_show_debug_timeline(ids.inst_a);
    ImGui::Text("Clip B timeline:");
    iam_show_debug_timeline(ids.inst_b);
}

} // namespace

void doc_page_layering()
{
    doc_section_header("ANIMATION LAYERING", prose::p14_intro);
    const float dt = clamped_delta_time();
    // Both examples take the clamped delta time. instance_weight_example ignores it, since its
    // motion comes from the playing clips.
    const DocNode nodes[] = {
        { "Layer Blending", prose::p14_blending, listing::p14_blending, layer_blend_example,
          "Interactive Example (blend two oscillations):" },
        { "Instance Weight", prose::p14_weight, listing::p14_weight, instance_weight_example,
          "Interactive Example: Blend two positions with weights" },
    };
    doc_draw_nodes(nodes, dt);
}

} // namespace iam_docs
