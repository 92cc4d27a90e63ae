// The demo window "Anim Demo": header lines, the debug switch, "Open All" / "Close All", then in a scrolling
// child the hero banner and nine collapsing headers whose tree nodes hold the sections; the engine
// profiler's frame with one profiler section per open header; the timing line; the "Debug Tools" section.
//
// [SECTION] Shared helpers
// [SECTION] Header table
// [SECTION] Debug Tools
// [SECTION] Window
#include "anim_demo/anim_demo.h"
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

namespace iam_demo {

// The header describes the values. This is the single definition that both the buttons and
// demo_apply_open_all share.
int demo_open_all = 0;

namespace {

// The "Show Debug Window" checkbox drives this. Its address also goes to the inspector, which gets
// a pointer it can write to.
bool demo_show_debug_window = false;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Shared helpers
//-----------------------------------------------------------------------------

void demo_apply_open_all()
{
    // When the state is 0 nothing is forced, so ImGui keeps each node's own open or closed state.
    // When it is nonzero, ImGuiCond_Always overrides that state for this one item.
    if (demo_open_all != 0)
        ImGui::SetNextItemOpen(demo_open_all > 0, ImGuiCond_Always);
}

float clamp_delta_time(float delta_time)
{
    // The negated test also sends NaN to the 1/60 fallback. For example, 0 gives 1/60, 0.25 is
    // capped at 0.1, and 0.016 is returned as is.
    if (!(delta_time > 0.0f))
        return 1.0f / 60.0f;
    return delta_time > 0.1f ? 0.1f : delta_time;
}

float clamped_delta_time()
{
    return clamp_delta_time(ImGui::GetIO().DeltaTime);
}

//-----------------------------------------------------------------------------
// [SECTION] Header table
//-----------------------------------------------------------------------------

namespace {

// One tree node under a header: its label and the section function that draws it.
struct DemoNode
{
    const char* Label;   // nullptr: the section is drawn straight under its header
    void (*Draw)();
};

struct DemoHeader
{
    const char* Label;   // also the header's profiler section name
    // Unused slots are zero-initialised. A null Draw in those slots ends draw_header's loop. No
    // header fills all seven slots (the largest has six).
    DemoNode Nodes[7];
};

// This table fixes the on-screen order of the headers. The hero banner is drawn separately, before
// the first header.
const DemoHeader kHeaders[] = {
    { "Easing & Tweens",
      { { "Easing Functions", demo_easing_functions }, { "Custom Easing", demo_custom_easing },
        { "Basic Tweens", demo_basic_tweens }, { "Color Tweens", demo_color_tweens },
        { "Per-Axis Easing", demo_per_axis_easing }, { "Tween Policies", demo_tween_policies } } },
    { "Interactive Widgets", { { nullptr, demo_interactive_widgets } } },
    { "Clip-Based Animations",
      { { "Clip System", demo_clip_system }, { "Color Keyframes", demo_color_keyframes }, { "Timeline Markers", demo_timeline_markers },
        { "Animation Chaining", demo_animation_chaining }, { "Layering System", demo_layering_system } } },
    { "Procedural Animations",
      { { "Oscillators", demo_oscillators }, { "Shake & Wiggle", demo_shake_wiggle }, { "Noise Channels", demo_noise_channels } } },
    { "Motion Paths",
      { { "Path Basics", demo_path_basics }, { "Path Morphing", demo_path_morphing }, { "Text Along Paths", demo_text_along_paths } } },
    { "Advanced Interpolation",
      { { "Gradient Keyframes", demo_gradient_keyframes }, { "Transform Interpolation", demo_transform_interpolation },
        { "Style Interpolation", demo_style_interpolation }, { "Text Stagger", demo_text_stagger } } },
    { "Utilities",
      { { "ImDrawList Animations", demo_drawlist_animations }, { "Resize-Aware Helpers", demo_resize_aware_helpers }, { "Scroll Animation", demo_scroll_animation },
        { "Drag Feedback", demo_drag_feedback } } },
    { "Debug Tools", { { nullptr, demo_debug_tools } } },
    { "Stress Test", { { nullptr, demo_stress_test } } },
};

//-----------------------------------------------------------------------------
// [SECTION] Window
//-----------------------------------------------------------------------------

void draw_header(const DemoHeader& header)
{
    demo_apply_open_all();
    // A collapsed header returns before iam_profiler_begin. This keeps the profiler's begin and
    // end calls paired, and closed headers add no section.
    if (!ImGui::CollapsingHeader(header.Label))
        return;
    iam_profiler_begin(header.Label);
    for (const DemoNode& node : header.Nodes)
    {
        // A null Draw marks the first unused slot, so the loop stops rather than skipping it.
        if (node.Draw == nullptr)
            break;
        // Single-section headers use a null label, so their content is drawn straight under the
        // header with no tree node.
        if (node.Label == nullptr)
        {
            node.Draw();
            continue;
        }
        // The open-all state is applied again before each tree node, so "Open All" and "Close All"
        // reach the nodes as well as the headers.
        demo_apply_open_all();
        // TreePop runs only when TreeNode returned true, which is ImGui's pairing rule.
        if (ImGui::TreeNode(node.Label))
        {
            node.Draw();
            ImGui::TreePop();
        }
    }
    iam_profiler_end();
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Debug Tools
//-----------------------------------------------------------------------------

void demo_debug_tools()
{
    ImGui::TextWrapped("The Unified Inspector provides a complete debug view of all active animations. "
                       "Use the 'Show Debug Window' checkbox at the top of this demo to open it.");
    ImGui::Separator();
    ImGui::Text("Inspector Tabs:");
    // (the inspector has these three tabs; the list names what each really shows)
    ImGui::BulletText("Debug - Time scale, tween counts per value type, clip stats");
    ImGui::BulletText("Animations - Active clip instances with their time, state and loops left");
    ImGui::BulletText("Performance - Profiler with per-section timing breakdown");
    ImGui::Separator();
    ImGui::TextDisabled("Tip: Use iam_profiler_begin/end() to instrument your code.");
}

} // namespace iam_demo

void iam_show_demo_window()
{
    using namespace iam_demo;
    iam_profiler_begin_frame();
    ImGui::SetNextWindowSize(ImVec2(650, 750), ImGuiCond_FirstUseEver);
    // When the window is collapsed or clipped, End is still required. The profiler frame is closed
    // here too, so each begin_frame has its end_frame on every path.
    if (!ImGui::Begin("Anim Demo"))
    {
        ImGui::End();
        iam_profiler_end_frame();
        return;
    }
    ImGui::Text("Anim %s", "1.0");
    ImGui::TextDisabled("Animation helpers for Dear ImGui");
    ImGui::Checkbox("Show Debug Window", &demo_show_debug_window);
    ImGui::SameLine();
    ImGui::TextDisabled("(time scale, stats, profiler)");
    if (ImGui::Button("Open All"))
        demo_open_all = 1;
    ImGui::SameLine();
    if (ImGui::Button("Close All"))
        demo_open_all = -1;

    ImGui::Separator();
    // A size of (0, 0) makes the child fill the rest of the window, so only the content scrolls
    // while the controls above stay fixed.
    ImGui::BeginChild("DemoContent", ImVec2(0, 0));
    iam_profiler_begin("Hero Animation");
    demo_hero_animation();
    iam_profiler_end();
    ImGui::Separator();
    ImGui::Spacing();
    for (const DemoHeader& header : kHeaders)
        draw_header(header);
    // The state is cleared only after every header has consumed it, so a button press forces nodes
    // for this one frame. If the window is collapsed, this line is not reached and the state waits
    // for the next drawn frame.
    demo_open_all = 0;

    const ImGuiIO& io = ImGui::GetIO();
    ImGui::Separator();
    // This shows the raw ImGui delta time, not clamped_delta_time, so the real frame time appears
    // even above the 0.1 s cap.
    ImGui::TextDisabled("%.2f ms/frame (%.1f FPS)", io.DeltaTime * 1000.0f, io.Framerate);
    ImGui::EndChild();
    ImGui::End();

    // The inspector is drawn after End as its own window, with its own profiler section in the
    // same frame.
    if (demo_show_debug_window)
    {
        iam_profiler_begin("Unified Inspector");
        iam_show_unified_inspector(&demo_show_debug_window);
        iam_profiler_end();
    }
    iam_profiler_end_frame();
}
