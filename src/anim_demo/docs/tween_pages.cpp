// Pages 1 and 2 of the documentation window: "1. Tween API - Value Types" (the tween call and its five value
// types, each with a listing and a live example) and "2. Tween API - Policies" (crossfade, cut and queue, one
// progress bar each).
//
// [SECTION] Page 1: value types
// [SECTION] Page 2: policies
#include "anim_demo/docs/docs_internal.h"

#include <cstdlib>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 1: value types
//-----------------------------------------------------------------------------

namespace {

// The toggle flips the target between 1 and 0, and the tween eases the shown value towards it over
// 0.5 s with an out-cubic curve.
void float_example(float dt)
{
    static bool toggled = false;
    static float target = 1.0f;
    if (ImGui::Button("Toggle Target##float"))
    {
        toggled = !toggled;
        // toggled starts false with target 1, so the first click sets 0 and the second sets 1
        // again.
        target = toggled ? 0.0f : 1.0f;
    }
    ImGui::SameLine();
    ImGui::Text("Target: %.1f", target);
    // The tween is keyed by a fixed ID and doc_ch_value; the same pair each frame addresses the
    // same tween.
    const float value = iam_tween_float(ImGui::GetID("float_tween_demo"), doc_ch_value, target, 0.5f,
                                        iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, dt, 0.0f);
    // The tween's value, between 0 and 1 here, fills the bar directly.
    ImGui::ProgressBar(value, ImVec2(-1, 0), "");
    ImGui::Text("Current Value: %.4f", value);
}

void vec2_example(float dt)
{
    // index 0 matches the starting target (50,50), so the first click moves to (200,50) and four
    // clicks return to the start.
    static const ImVec2 corners[4] = { ImVec2(50, 50), ImVec2(200, 50), ImVec2(200, 100), ImVec2(50, 100) };
    static int index = 0;
    static ImVec2 target(50, 50);
    if (ImGui::Button("Next Corner##vec2"))
    {
        index = (index + 1) % 4;
        target = corners[index];
    }
    ImGui::SameLine();
    ImGui::Text("Target: (%.0f, %.0f)", target.x, target.y);
    // An out-back ease overshoots before settling, so the dot briefly passes the corner it heads
    // for.
    const ImVec2 pos = iam_tween_vec2(ImGui::GetID("vec2_tween_demo"), doc_ch_pos, target, 0.4f,
                                      iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, dt, ImVec2(0, 0));
    // pos is canvas-relative. Every corner plus the 14 px ring stays inside the 260x160 canvas;
    // the largest is (214,114).
    const ImVec2 size(260, 160);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(origin + pos, 12.0f, kDocAccent);
    draw->AddCircle(origin + pos, 14.0f, IM_COL32(255, 255, 255, 100), 0, 2.0f);
    doc_canvas_end(size);
    ImGui::Text("Current: (%.1f, %.1f)", pos.x, pos.y);
}

void vec4_example(float dt)
{
    // Each entry is x, y, width, height. The draw uses (x,y) and (x+z, y+w), so the first rect
    // spans (20,20) to (80,60).
    static const ImVec4 rects[3] = { ImVec4(20, 20, 60, 40), ImVec4(100, 30, 100, 80), ImVec4(50, 60, 150, 50) };
    static int index = 0;
    static ImVec4 target(20, 20, 60, 40);
    if (ImGui::Button("Next Rect##vec4"))
    {
        index = (index + 1) % 3;
        target = rects[index];
    }
    // Out-elastic easing swings around the target, so position and size can briefly pass their
    // targets.
    const ImVec4 r = iam_tween_vec4(ImGui::GetID("vec4_tween_demo"), doc_ch_value, target, 0.5f,
                                    iam_ease_preset(iam_ease_out_elastic), iam_policy_crossfade, dt, ImVec4(0, 0, 0, 0));
    const ImVec2 size(260, 140);
    const ImVec2 origin = doc_canvas_begin(size);
    ImGui::GetWindowDrawList()->AddRectFilled(origin + ImVec2(r.x, r.y), origin + ImVec2(r.x + r.z, r.y + r.w),
                                              IM_COL32(204, 120, 88, 200), 4.0f);
    doc_canvas_end(size);
    ImGui::Text("Rect: (%.1f, %.1f, %.1f, %.1f)", r.x, r.y, r.z, r.w);
}

// target has no bounds: -50 can take it below zero, and Random picks 0 to 999.
void int_example(float dt)
{
    static int target = 100;
    if (ImGui::Button("-50##int"))
        target -= 50;
    ImGui::SameLine();
    if (ImGui::Button("+50##int"))
        target += 50;
    ImGui::SameLine();
    if (ImGui::Button("Random##int"))
        target = std::rand() % 1000;
    ImGui::Text("Target: %d", target);
    // The count is tweened over 0.8 s with out-expo, and the returned int is what is printed in
    // large type below.
    const int count = iam_tween_int(ImGui::GetID("int_tween_demo"), doc_ch_value, target, 0.8f,
                                    iam_ease_preset(iam_ease_out_expo), iam_policy_crossfade, dt, 0);
    // In large type: the atlas' first font at twice the size (Dear ImGui 1.92 sizes fonts at push time, in
    // place of the window font scale).
    ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0], ImGui::GetStyle().FontSizeBase * 2.0f);
    ImGui::Text("%d", count);
    ImGui::PopFont();
}

void color_example(float dt)
{
    // These are five opaque colours. index 0 matches the starting red, so each click moves one
    // step and the fifth click returns to red.
    static const ImVec4 colors[5] = { ImVec4(1, 0, 0, 1), ImVec4(0, 1, 0, 1), ImVec4(0, 0, 1, 1), ImVec4(1, 1, 0, 1),
                                      ImVec4(1, 0, 1, 1) };
    static int index = 0;
    static ImVec4 target(1, 0, 0, 1);
    if (ImGui::Button("Next Color##color"))
    {
        index = (index + 1) % 5;
        target = colors[index];
    }
    ImGui::SameLine();
    ImGui::ColorButton("Target", target, 0, ImVec2(60, 20));
    // The colour is blended in OKLAB from the current colour towards the new target. The
    // colour-space argument sits just before dt.
    const ImVec4 color = iam_tween_color(ImGui::GetID("color_tween_demo"), doc_ch_color, target, 0.6f,
                                         iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, iam_col_oklab, dt,
                                         ImVec4(1, 1, 1, 1));
    ImGui::ColorButton("Current (OKLAB blend)", color, 0, ImVec2(200, 40));
}

} // namespace

// dt is clamped once and shared by all five examples; each node repeats the same caption.
void doc_page_tween_value_types()
{
    const float dt = clamped_delta_time();
    doc_section_header("TWEEN API - Value Types", prose::p01_intro);
    const char* const caption = "Interactive Example:";
    const DocNode nodes[] = {
        { "iam_tween_float", prose::p01_float, listing::p01_float, float_example, caption },
        { "iam_tween_vec2", prose::p01_vec2, listing::p01_vec2, vec2_example, caption },
        { "iam_tween_vec4", prose::p01_vec4, listing::p01_vec4, vec4_example, caption },
        { "iam_tween_int", prose::p01_int, listing::p01_int, int_example, caption },
        { "iam_tween_color", prose::p01_color, listing::p01_color, color_example, caption },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 2: policies
//-----------------------------------------------------------------------------

void doc_page_tween_policies()
{
    // Three tree nodes come from one table, each with its own target, button and tween. Only an
    // open node draws its listing or runs its tween.
    const float dt = clamped_delta_time();
    doc_section_header("TWEEN API - Policies", prose::p02_intro);

    // The targets and the click count are statics, so they survive frames; the table below points
    // at them.
    static float crossfade_target = 1.0f;
    static float cut_target = 1.0f;
    static float queue_target = 1.0f;
    static int queue_clicks = 0;
    // Rows are aggregate-initialised, so each row must give its values in the order these fields
    // are declared.
    const struct
    {
        const char* Label;
        const char* Description;
        const char* Listing;
        const char* Button;
        const char* Note;   // nullptr: the queue's click count
        const char* Id;
        float Duration;
        int Ease;
        int Policy;
        const char* Overlay;
        float* Target;
    } nodes[] = {
        { "iam_policy_crossfade", prose::p02_crossfade, listing::p02_crossfade, "Toggle##crossfade",
          "Click rapidly to see smooth transitions", "crossfade_demo", 4.0f, iam_ease_out_cubic, iam_policy_crossfade,
          "Crossfade", &crossfade_target },
        { "iam_policy_cut", prose::p02_cut, listing::p02_cut, "Toggle##cut", "Notice the instant change", "cut_demo", 4.0f,
          iam_ease_out_cubic, iam_policy_cut, "Cut", &cut_target },
        { "iam_policy_queue", prose::p02_queue, listing::p02_queue, "Queue Toggle##queue", nullptr, "queue_demo", 3.0f,
          iam_ease_in_out_cubic, iam_policy_queue, "Queue", &queue_target },
    };
    for (const auto& node : nodes)
    {
        // A closed node skips the whole body, including TreePop, which is only called for an open
        // node.
        if (!doc_tree_node(node.Label, node.Description))
            continue;
        iam_doc_code_block(node.Listing);
        ImGui::Separator();
        // doc_toggled gives the new target from the current one, and the row's pointer writes it
        // back into that row's static.
        if (ImGui::Button(node.Button))
        {
            *node.Target = doc_toggled(*node.Target);
            // The queue row is found by comparing pointers, so only its clicks are counted.
            if (node.Target == &queue_target)
                queue_clicks++;
        }
        ImGui::SameLine();
        if (node.Note != nullptr)
            ImGui::Text("%s", node.Note);
        else
            ImGui::Text("Click count: %d (animation queues)", queue_clicks);
        // Crossfade and cut both run 4 s with out-cubic, and queue runs 3 s with in-out-cubic. The
        // long durations leave time to click again mid-tween and see how each policy reacts.
        const float value = iam_tween_float(ImGui::GetID(node.Id), doc_ch_value, *node.Target, node.Duration,
                                            iam_ease_preset(node.Ease), node.Policy, dt, 0.0f);
        // The bar is 20 px high and carries the policy's name as its overlay.
        ImGui::ProgressBar(value, ImVec2(-1, 20), node.Overlay);
        ImGui::TreePop();
    }
}

} // namespace iam_docs
