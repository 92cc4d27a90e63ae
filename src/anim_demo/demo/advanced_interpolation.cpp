// The "Advanced Interpolation" header: gradients, transforms, styles and staggered text.
//
//   "Gradient Keyframes"        demo_gradient_keyframes: blended gradients, a gradient tween, a health bar
//   "Transform Interpolation"   demo_transform_interpolation: blend, tween, rotation modes, composition
//   "Style Interpolation"       demo_style_interpolation: three registered styles blended into a preview
//   "Text Stagger"              demo_text_stagger: text animated character by character
//
// [SECTION] Gradient Keyframes
// [SECTION] Transform Interpolation
// [SECTION] Style Interpolation
// [SECTION] Text Stagger
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>
#include <cstdio>

namespace iam_demo {

namespace {

// Reserves a size-sized item at the cursor with Dummy and returns its top-left screen corner, so
// callers can draw inside it afterwards. A background of 0 skips the fill.
ImVec2 canvas(ImVec2 size, ImU32 background, float rounding = 0.0f)
{
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // The cursor is read before Dummy advances it, so both the fill and the returned corner mark
    // the reserved area.
    if (background != 0)
        ImGui::GetWindowDrawList()->AddRectFilled(corner, corner + size, background, rounding);
    ImGui::Dummy(size);
    return corner;
}

void tree_node(const char* label, const auto& draw)
{
    // This runs before every TreeNode. The draw callback runs only while the node is open, so a
    // closed node's tweens and counters are not called that frame.
    demo_apply_open_all();
    if (ImGui::TreeNode(label))
    {
        draw();
        ImGui::TreePop();
    }
}

// One radio button per preset on one line; a click selects it.
void preset_radios(std::initializer_list<const char*> names, int& preset)
{
    // i counts names in list order, so preset holds the position of the chosen name. SameLine
    // before every name but the first keeps all the buttons on one row.
    int i = 0;
    for (const char* name : names)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::RadioButton(name, preset == i))
            preset = i;
        i++;
    }
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Gradient Keyframes
//-----------------------------------------------------------------------------

namespace {

// The gradient as strips whose ends are sampled in OKLAB.
void draw_gradient_strips(const iam_gradient& g, ImVec2 corner, ImVec2 size, int strips)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Strip i spans t from i/strips to (i+1)/strips; with 50 strips over 300 px, each is 6 px and
    // strip 10 covers t 0.2 to 0.22. Neighbouring strips sample the same t at their shared edge,
    // so the colour has no steps. A strips value of 0 or less draws nothing.
    for (int i = 0; i < strips; i++)
    {
        const float t0 = static_cast<float>(i) / static_cast<float>(strips);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(strips);
        const ImU32 left = ImGui::ColorConvertFloat4ToU32(g.sample(t0, iam_col_oklab));
        const ImU32 right = ImGui::ColorConvertFloat4ToU32(g.sample(t1, iam_col_oklab));
        // The corner colours run upper-left, upper-right, bottom-right, bottom-left, so each strip
        // fades horizontally from its left sample to its right sample.
        draw->AddRectFilledMultiColor(ImVec2(corner.x + t0 * size.x, corner.y), ImVec2(corner.x + t1 * size.x, corner.y + size.y), left,
                                      right, right, left);
    }
}

iam_gradient gradient(std::initializer_list<std::pair<float, ImVec4>> stops)
{
    iam_gradient g;
    // Stops are added in list order.
    for (const auto& [position, colour] : stops)
        g.add(position, colour);
    return g;
}

} // namespace

int demo_health_segments(float health)
{
    // The bar is split into 30 segments across 250 px, and a segment counts if its left edge lies
    // before the fill. With health 0.75 the fill is 187.5: segment 22 starts at 183.3 and counts,
    // segment 23 starts at 191.7 and stops the loop, giving 23. Health 0 or below gives 0, and 1
    // gives 30. The 250 must match the bar width used by the health bar below.
    const float fill = 250.0f * health;
    int drawn = 0;
    for (int i = 0; i < 30; i++)
    {
        // (the last, partly covered segment is drawn, clipped at the fill width)
        if (static_cast<float>(i) / 30.0f * 250.0f >= fill)
            break;
        drawn++;
    }
    return drawn;
}

void demo_gradient_keyframes()
{
    // These statics keep slider and preset values across frames. The lambdas can use them without
    // capturing them.
    static float basic_blend = 0.5f;
    static int preset = 0;
    static float health = 0.75f;
    ImGui::TextWrapped("Gradient keyframes allow you to interpolate between multi-stop color gradients, not just single colors. "
                       "Great for animated backgrounds, health bars, and color themes.");
    // The delta is read once per call, and each lambda that tweens captures it by value.
    const float dt = clamped_delta_time();

    tree_node("Basic Gradient Interpolation", [] {
        ImGui::SliderFloat("Blend##GradientBasic", &basic_blend, 0.0f, 1.0f, "%.3f");
        // Both gradients are rebuilt every frame and blended in OKLAB by the slider value.
        const iam_gradient a = gradient({ { 0.0f, ImVec4(1, 0, 0, 1) }, { 0.5f, ImVec4(1, 1, 0, 1) }, { 1.0f, ImVec4(0, 1, 0, 1) } });
        const iam_gradient b = gradient({ { 0.0f, ImVec4(0, 0.5f, 1, 1) }, { 0.5f, ImVec4(0.5f, 0, 1, 1) }, { 1.0f, ImVec4(1, 0, 0.5f, 1) } });
        const iam_gradient result = iam_gradient_lerp(a, b, basic_blend, iam_col_oklab);
        const ImVec2 size(300, 30);
        // A background of 0 leaves the canvas unfilled, so only the strips show.
        draw_gradient_strips(result, canvas(size, 0), size, 50);
        ImGui::TextDisabled("Top gradient: Red -> Yellow -> Green");
        ImGui::TextDisabled("Bottom gradient: Blue -> Purple -> Pink");
    });
    tree_node("Animated Gradient Tween", [dt] {
        // The preset gradients are rebuilt every frame. Choosing another radio button changes the
        // target passed to the tween, and the crossfade policy handles the change over 0.8 s.
        const iam_gradient presets[4] = {
            gradient({ { 0.0f, ImVec4(1, 0.3f, 0, 1) }, { 0.5f, ImVec4(1, 0.6f, 0.2f, 1) }, { 1.0f, ImVec4(0.4f, 0.1f, 0.3f, 1) } }),
            gradient({ { 0.0f, ImVec4(0, 0.3f, 0.6f, 1) }, { 0.5f, ImVec4(0, 0.6f, 0.8f, 1) }, { 1.0f, ImVec4(0, 0.9f, 0.9f, 1) } }),
            gradient({ { 0.0f, ImVec4(0.1f, 0.3f, 0.1f, 1) }, { 0.5f, ImVec4(0.2f, 0.6f, 0.2f, 1) }, { 1.0f, ImVec4(0.5f, 0.8f, 0.3f, 1) } }),
            gradient({ { 0.0f, ImVec4(1, 0, 1, 1) }, { 0.33f, ImVec4(0, 1, 1, 1) }, { 0.66f, ImVec4(1, 1, 0, 1) }, { 1.0f, ImVec4(1, 0, 1, 1) } }),
        };
        preset_radios({ "Sunset", "Ocean", "Forest", "Neon" }, preset);
        // GetID hashes against the current ID stack, here inside the tree node, so the same two
        // ids come back every frame and keep addressing the same tween state.
        const iam_gradient current = iam_tween_gradient(ImGui::GetID("gradient_tween"), ImGui::GetID("ch_gradient"), presets[preset], 0.8f,
                                                        iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, iam_col_oklab, dt);
        const ImVec2 size(300, 40);
        draw_gradient_strips(current, canvas(size, 0), size, 60);
        ImGui::TextDisabled("Click presets to see smooth gradient transitions.");
    });
    tree_node("Health Bar with Gradient", [] {
        ImGui::SliderFloat("Health", &health, 0.0f, 1.0f, "%.3f");
        const iam_gradient g = gradient({ { 0.0f, ImVec4(0.8f, 0.1f, 0.1f, 1) }, { 0.25f, ImVec4(0.9f, 0.4f, 0.1f, 1) },
                                          { 0.5f, ImVec4(0.9f, 0.9f, 0.2f, 1) }, { 0.75f, ImVec4(0.4f, 0.8f, 0.3f, 1) },
                                          { 1.0f, ImVec4(0.2f, 0.7f, 0.2f, 1) } });
        const ImVec2 size(250, 25);
        // The canvas draws the dark rounded background that the segments fill.
        const ImVec2 corner = canvas(size, IM_COL32(40, 40, 40, 255), 4.0f);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float fill = size.x * health;
        const int segments = demo_health_segments(health);
        for (int i = 0; i < segments; i++)
        {
            const float t0 = static_cast<float>(i) / 30.0f;
            const float t1 = static_cast<float>(i + 1) / 30.0f;
            // The sample position squeezes the gradient toward its middle as health falls. At
            // health 1, t runs over nearly 0..1. At health 0.2, it runs only from 0.4 to about
            // 0.59.
            const ImU32 colour = ImGui::ColorConvertFloat4ToU32(g.sample(t0 * health + (1.0f - health) * 0.5f, iam_col_oklab));
            // The right edge is clamped to the fill width, so the last partly covered segment is
            // clipped there.
            draw->AddRectFilled(ImVec2(corner.x + t0 * size.x, corner.y), ImVec2(corner.x + ImMin(t1 * size.x, fill), corner.y + size.y),
                                colour, 4.0f);
        }
        draw->AddRect(corner, corner + size, IM_COL32(100, 100, 100, 255), 4.0f, 0, 1.0f);
        ImGui::TextDisabled("Health bar color changes based on value.");
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Transform Interpolation
//-----------------------------------------------------------------------------

namespace {

void draw_transform_rect(ImVec2 corner, ImVec2 position, float rotation, ImVec2 half, ImU32 fill, ImU32 outline)
{
    // The four corners of a rectangle with half-extents `half` are rotated about its centre by
    // `rotation` radians with the 2D rotation matrix. At π/2, the corner (h.x, -h.y) maps to (h.y,
    // h.x). Screen y points down, so positive angles turn clockwise on screen. An outline of 0
    // skips the outline.
    const ImVec2 centre = corner + position;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    const ImVec2 local[4] = { ImVec2(-half.x, -half.y), ImVec2(half.x, -half.y), ImVec2(half.x, half.y), ImVec2(-half.x, half.y) };
    ImVec2 p[4];
    for (int i = 0; i < 4; i++)
        p[i] = centre + ImVec2(local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddQuadFilled(p[0], p[1], p[2], p[3], fill);
    if (outline != 0)
        draw->AddQuad(p[0], p[1], p[2], p[3], outline, 2.0f);
}

// This canvas size and background are shared by all four transform nodes.
constexpr ImVec2 kTransformCanvas(300, 150);
constexpr ImU32 kTransformBackground = IM_COL32(30, 30, 40, 255);

} // namespace

void demo_transform_interpolation()
{
    static float basic_blend = 0.5f;
    static int preset = 0;
    static int rotation_mode = iam_rotation_shortest;
    static float target_angle = 0.0f;
    static float time = 0.0f;
    ImGui::TextWrapped("Transform interpolation allows you to blend 2D transforms (position, rotation, scale) with proper "
                       "shortest-path rotation. Great for UI elements, sprites, and complex animations.");
    const float dt = clamped_delta_time();

    tree_node("Basic Transform Blend", [] {
        ImGui::SliderFloat("Blend##TransformBasic", &basic_blend, 0.0f, 1.0f, "%.3f");
        const iam_transform a(ImVec2(50, 50), 0.0f, ImVec2(1, 1));
        // b's rotation of 1.57 rad is about 90 degrees.
        const iam_transform b(ImVec2(200, 80), 1.57f, ImVec2(1.5f, 0.5f));
        const iam_transform t = iam_transform_lerp(a, b, basic_blend, iam_rotation_shortest);
        const ImVec2 corner = canvas(kTransformCanvas, kTransformBackground);
        // Scale multiplies the 30×20 half-extents, so b's scale of (1.5, 0.5) gives 45×10.
        draw_transform_rect(corner, t.position, t.rotation, ImVec2(30.0f * t.scale.x, 20.0f * t.scale.y), IM_COL32(100, 150, 255, 200),
                            IM_COL32(150, 200, 255, 255));
        ImGui::TextDisabled("Blending position, rotation (90 deg), and non-uniform scale.");
    });
    tree_node("Animated Transform Tween", [dt] {
        const iam_transform presets[4] = { iam_transform(ImVec2(150, 75), 0.0f, ImVec2(1, 1)), iam_transform(ImVec2(50, 30), -0.3f, ImVec2(0.7f, 0.7f)),
                                           iam_transform(ImVec2(250, 120), 0.5f, ImVec2(1.3f, 1.3f)),
                                           iam_transform(ImVec2(150, 75), 3.14159f, ImVec2(1, 1)) };
        preset_radios({ "Center", "Top-Left", "Bottom-Right", "Spinning" }, preset);
        // ease_out_back with the shortest rotation mode; a change of preset retargets the same
        // channel.
        const iam_transform t = iam_tween_transform(ImGui::GetID("transform_tween"), ImGui::GetID("ch_transform"), presets[preset], 0.6f,
                                                    iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, iam_rotation_shortest, dt);
        const ImVec2 corner = canvas(kTransformCanvas, kTransformBackground);
        draw_transform_rect(corner, t.position, t.rotation, ImVec2(25.0f * t.scale.x, 25.0f * t.scale.y), IM_COL32(255, 150, 100, 200),
                            IM_COL32(255, 200, 150, 255));
        const ImVec2 centre = corner + t.position;
        // A 20 px line from the centre along (cos, sin) of the rotation shows the heading.
        ImGui::GetWindowDrawList()->AddLine(centre, centre + ImVec2(std::cos(t.rotation), std::sin(t.rotation)) * 20.0f,
                                            IM_COL32(255, 255, 255, 255), 2.0f);
        ImGui::TextDisabled("Uses iam_rotation_shortest (default).");
    });
    tree_node("Rotation Modes", [dt] {
        ImGui::Text("Rotation Mode:");
        ImGui::RadioButton("Shortest##RotMode", &rotation_mode, iam_rotation_shortest);
        ImGui::SameLine();
        ImGui::RadioButton("Longest##RotMode", &rotation_mode, iam_rotation_longest);
        ImGui::SameLine();
        ImGui::RadioButton("Clockwise##RotMode", &rotation_mode, iam_rotation_cw);
        ImGui::RadioButton("Counter-CW##RotMode", &rotation_mode, iam_rotation_ccw);
        ImGui::SameLine();
        ImGui::RadioButton("Direct##RotMode", &rotation_mode, iam_rotation_direct);
        ImGui::Separator();
        ImGui::Text("Target Angle:");
        const struct
        {
            const char* Label;
            float Angle;
        } targets[5] = { { "0 deg", 0.0f }, { "90 deg", 1.5708f }, { "180 deg", 3.14159f }, { "270 deg", 4.7124f }, { "360 deg", 6.28318f } };
        for (int i = 0; i < 5; i++)
        {
            if (i > 0)
                ImGui::SameLine();
            if (ImGui::Button(targets[i].Label))
                target_angle = targets[i].Angle;
        }
        // The target transform is rebuilt every frame from target_angle, and the radio buttons
        // choose the rotation mode passed to the tween.
        const iam_transform t = iam_tween_transform(ImGui::GetID("rotation_mode_demo"), ImGui::GetID("ch_rot_mode"),
                                                    iam_transform(ImVec2(150, 75), target_angle, ImVec2(1, 1)), 1.0f,
                                                    iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, rotation_mode, dt);
        const ImVec2 corner = canvas(kTransformCanvas, kTransformBackground);
        draw_transform_rect(corner, t.position, t.rotation, ImVec2(40, 25), IM_COL32(100, 200, 150, 200), IM_COL32(150, 255, 200, 255));
        const ImVec2 centre = corner + t.position;
        const ImVec2 tip = centre + ImVec2(std::cos(t.rotation), std::sin(t.rotation)) * 30.0f;
        ImGui::GetWindowDrawList()->AddLine(centre, tip, IM_COL32(255, 255, 255, 255), 2.0f);
        ImGui::GetWindowDrawList()->AddCircleFilled(tip, 4.0f, IM_COL32(255, 255, 255, 255));
        // 57.2958 is about 180/π and converts radians to degrees for display.
        ImGui::Text("Current: %.1f deg (%.2f rad)", t.rotation * 57.2958f, t.rotation);
        ImGui::TextDisabled("Shortest: takes the short way (<180 deg)");
        ImGui::TextDisabled("Longest: takes the long way (>180 deg)");
        ImGui::TextDisabled("CW/CCW: always rotates in one direction");
        // (the "360 deg" target, 6.28318, differs from a full turn by more than the engine's 1e-6, so Direct
        // does spin back from it to 0)
        ImGui::TextDisabled("Direct: raw lerp (can spin multiple times)");
    });
    tree_node("Transform Composition", [dt] {
        // time grows only while this node is open, since the lambda runs only then, so the orbit
        // pauses while the node is collapsed.
        time += dt;
        // The parent spins at 0.5 rad/s and the child at 2 rad/s, 50 px from the parent at half
        // scale.
        const iam_transform parent(ImVec2(150, 75), time * 0.5f, ImVec2(1, 1));
        const iam_transform child(ImVec2(50, 0), time * 2.0f, ImVec2(0.5f, 0.5f));
        const iam_transform world = parent.compose(child);
        const ImVec2 corner = canvas(kTransformCanvas, kTransformBackground);
        draw_transform_rect(corner, parent.position, parent.rotation, ImVec2(20, 20), IM_COL32(100, 100, 200, 150), 0);
        // The child's world scale multiplies 10 px half-extents, so a world scale of 0.5 draws a 5
        // px half-size square.
        draw_transform_rect(corner, world.position, world.rotation, ImVec2(10.0f * world.scale.x, 10.0f * world.scale.y),
                            IM_COL32(255, 200, 100, 200), 0);
        ImGui::GetWindowDrawList()->AddLine(corner + parent.position, corner + world.position, IM_COL32(150, 150, 150, 150), 1.0f);
        ImGui::TextDisabled("Blue = parent, Orange = child (orbiting with own spin).");
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Style Interpolation
//-----------------------------------------------------------------------------

namespace {

// One theme preset. The Rounding field is copied into seven rounding fields by make_style.
struct StyleValues
{
    bool Light;
    ImVec2 WindowPadding, FramePadding, CellPadding, ItemSpacing, ItemInnerSpacing;
    float IndentSpacing, ScrollbarSize, GrabMinSize, Rounding, WindowBorder, ChildBorder, FrameBorder;
    // WindowBg, ChildBg, Button, ButtonHovered, ButtonActive, Header, HeaderHovered, HeaderActive, FrameBg,
    // FrameBgHovered, FrameBgActive, SliderGrab, SliderGrabActive, CheckMark, Text (x < 0: keep), Separator, Border
    ImVec4 Colours[17];
};

// Entry i of StyleValues::Colours goes to slot i here, so the two lists must keep the same order
// and both hold 17 entries.
constexpr ImGuiCol kStyleColourSlots[17] = { ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive,
                                             ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_FrameBg,
                                             ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_SliderGrab, ImGuiCol_SliderGrabActive,
                                             ImGuiCol_CheckMark, ImGuiCol_Text, ImGuiCol_Separator, ImGuiCol_Border };

ImVec4 rgb(float r, float g, float b)
{
    return ImVec4(r, g, b, 1.0f);
}

// The order here must match the ids registered in demo_blended_style and the combo names in
// demo_style_interpolation. The first preset's Text entry has x = -1, so it keeps the dark theme's
// text colour.
const StyleValues kStyleValues[3] = {
    { false, ImVec2(4, 4), ImVec2(4, 2), ImVec2(2, 2), ImVec2(4, 2), ImVec2(2, 2), 12, 10, 8, 0, 1, 1, 0,
      { rgb(0.08f, 0.08f, 0.10f), rgb(0.06f, 0.06f, 0.08f), rgb(0.25f, 0.25f, 0.28f), rgb(0.35f, 0.35f, 0.40f), rgb(0.45f, 0.45f, 0.50f),
        rgb(0.20f, 0.20f, 0.25f), rgb(0.30f, 0.30f, 0.35f), rgb(0.40f, 0.40f, 0.45f), rgb(0.15f, 0.15f, 0.18f), rgb(0.22f, 0.22f, 0.25f),
        rgb(0.28f, 0.28f, 0.32f), rgb(0.50f, 0.50f, 0.55f), rgb(0.65f, 0.65f, 0.70f), rgb(0.70f, 0.70f, 0.75f), ImVec4(-1, 0, 0, 0),
        rgb(0.30f, 0.30f, 0.35f), rgb(0.25f, 0.25f, 0.30f) } },
    { true, ImVec2(16, 16), ImVec2(12, 6), ImVec2(8, 6), ImVec2(12, 8), ImVec2(8, 6), 24, 16, 14, 4, 0, 0, 1,
      { rgb(0.96f, 0.96f, 0.98f), rgb(1, 1, 1), rgb(0.85f, 0.85f, 0.88f), rgb(0.78f, 0.78f, 0.82f), rgb(0.70f, 0.70f, 0.75f),
        rgb(0.88f, 0.88f, 0.92f), rgb(0.80f, 0.80f, 0.85f), rgb(0.72f, 0.72f, 0.78f), rgb(1, 1, 1), rgb(0.95f, 0.95f, 0.98f),
        rgb(0.90f, 0.90f, 0.95f), rgb(0.55f, 0.55f, 0.60f), rgb(0.40f, 0.40f, 0.45f), rgb(0.25f, 0.25f, 0.30f), rgb(0.15f, 0.15f, 0.20f),
        rgb(0.80f, 0.80f, 0.85f), rgb(0.75f, 0.75f, 0.80f) } },
    { false, ImVec2(12, 12), ImVec2(10, 5), ImVec2(6, 4), ImVec2(10, 6), ImVec2(6, 4), 20, 14, 12, 12, 0, 0, 0,
      { rgb(0.12f, 0.08f, 0.18f), rgb(0.15f, 0.10f, 0.22f), rgb(0.45f, 0.25f, 0.70f), rgb(0.55f, 0.35f, 0.80f), rgb(0.65f, 0.45f, 0.90f),
        rgb(0.40f, 0.22f, 0.60f), rgb(0.50f, 0.30f, 0.70f), rgb(0.60f, 0.40f, 0.80f), rgb(0.20f, 0.14f, 0.30f), rgb(0.28f, 0.20f, 0.40f),
        rgb(0.35f, 0.25f, 0.50f), rgb(0.70f, 0.45f, 0.95f), rgb(0.85f, 0.60f, 1.0f), rgb(0.85f, 0.55f, 1.0f), rgb(0.95f, 0.92f, 1.0f),
        rgb(0.50f, 0.35f, 0.70f), rgb(0.45f, 0.30f, 0.65f) } },
};

ImGuiStyle make_style(const StyleValues& v)
{
    // The style starts from the built-in dark or light colours, then overrides the preset's sizes
    // and colours. The seven rounding fields all take one value.
    ImGuiStyle style;
    if (v.Light)
        ImGui::StyleColorsLight(&style);
    else
        ImGui::StyleColorsDark(&style);
    style.WindowPadding = v.WindowPadding;
    style.FramePadding = v.FramePadding;
    style.CellPadding = v.CellPadding;
    style.ItemSpacing = v.ItemSpacing;
    style.ItemInnerSpacing = v.ItemInnerSpacing;
    style.IndentSpacing = v.IndentSpacing;
    style.ScrollbarSize = v.ScrollbarSize;
    style.GrabMinSize = v.GrabMinSize;
    style.WindowRounding = style.ChildRounding = style.FrameRounding = style.PopupRounding = style.ScrollbarRounding = style.GrabRounding =
        style.TabRounding = v.Rounding;
    style.WindowBorderSize = v.WindowBorder;
    style.ChildBorderSize = v.ChildBorder;
    style.FrameBorderSize = v.FrameBorder;
    // A colour whose x is negative is skipped and keeps the base theme's colour.
    for (int i = 0; i < 17; i++)
        if (v.Colours[i].x >= 0.0f)
            style.Colors[kStyleColourSlots[i]] = v.Colours[i];
    return style;
}

// The preview's widgets and their values.
void style_preview_widgets()
{
    // These statics keep the preview widgets' values across frames.
    static bool option_a = true, option_b = false, option_c = true;
    static int choice = 0;
    static float float_value = 0.5f;
    static int int_value = 50;
    static float drag_value = 25.0f;
    static char text[64] = "Sample text";
    static int combo = 1;
    ImGui::Text("Buttons");
    ImGui::Button("Primary");
    ImGui::SameLine();
    ImGui::Button("Secondary");
    ImGui::SameLine();
    ImGui::SmallButton("Small");
    ImGui::Separator();
    ImGui::Text("Toggles");
    ImGui::Checkbox("Option A", &option_a);
    ImGui::SameLine();
    ImGui::Checkbox("Option B", &option_b);
    ImGui::SameLine();
    ImGui::Checkbox("Option C", &option_c);
    ImGui::RadioButton("Choice 1", &choice, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Choice 2", &choice, 1);
    ImGui::SameLine();
    ImGui::RadioButton("Choice 3", &choice, 2);
    ImGui::Separator();
    ImGui::Text("Sliders & Inputs");
    ImGui::SliderFloat("Float Slider", &float_value, 0.0f, 1.0f, "%.3f");
    ImGui::SliderInt("Int Slider", &int_value, 0, 100, "%d");
    ImGui::DragFloat("Drag Float", &drag_value, 0.5f, 0.0f, 100.0f, "%.3f");
    ImGui::Separator();
    ImGui::Text("Text & Selection");
    ImGui::InputText("Text Input", text, sizeof(text));
    // The items form one zero-separated string; the literal's own terminator adds the closing
    // second zero.
    ImGui::Combo("Combo Box", &combo, "Item A\0Item B\0Item C\0Item D\0");
    ImGui::Separator();
    if (ImGui::CollapsingHeader("Collapsible Section"))
    {
        ImGui::Text("Content inside collapsing header");
        ImGui::BulletText("Bullet point 1");
        ImGui::BulletText("Bullet point 2");
    }
}

} // namespace

float demo_style_blend_step(float blend, float& direction, bool& animating, float dt)
{
    // The blend moves 0.5 per second in `direction`. It bounces at 1 and stops at 0, so one
    // Animate press plays 0→1→0 over about 4 s. For example, blend 0.99 with dt 0.05 reaches
    // 1.015, which is clamped to 1 and reverses. If dt is 0 on the first frame from blend 0, the
    // blend stays at 0 and the animation stops at once.
    blend += dt * 0.5f * direction;
    if (blend >= 1.0f)
    {
        blend = 1.0f;
        direction = -1.0f;
    }
    else if (blend <= 0.0f)
    {
        blend = 0.0f;
        direction = 1.0f;
        animating = false;
    }
    return blend;
}

ImGuiStyle demo_blended_style(int from, int to, float blend, int colour_space)
{
    // Registration happens only on the first call. Later calls blend the same three registered
    // styles.
    static const ImGuiID ids[3] = { ImHashStr("style_compact"), ImHashStr("style_spacious"), ImHashStr("style_rounded") };
    static bool styles_registered = false;
    if (!styles_registered)
    {
        for (int i = 0; i < 3; i++)
            iam_style_register(ids[i], make_style(kStyleValues[i]));
        styles_registered = true;
    }
    ImGuiStyle blended;
    // from and to may be the same index.
    iam_style_blend_to(ids[from], ids[to], blend, &blended, colour_space);
    return blended;
}

void demo_style_interpolation()
{
    static int from_style = 0;
    static int to_style = 2;
    static int colour_space = iam_col_oklab;
    static float blend = 0.0f;
    static bool animating = false;
    static float direction = 1.0f;
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Style interpolation smoothly transitions between different ImGui themes. Colors, padding, spacing, and "
                       "rounding are all blended. Colors use perceptually uniform color spaces.");
    const char* const styles[3] = { "Compact Dark", "Spacious Light", "Rounded Colorful" };
    ImGui::Combo("From Style", &from_style, styles, 3);
    ImGui::Combo("To Style", &to_style, styles, 3);
    // The combo writes its item index into colour_space, which is passed on as the colour-space
    // value, so the item order must follow that enumeration's order.
    ImGui::Combo("Color Space", &colour_space, "sRGB\0sRGB Linear\0HSV\0OKLAB\0OKLCH\0");
    if (ImGui::Button("Animate"))
        animating = true;
    ImGui::SameLine();
    ImGui::SliderFloat("Blend", &blend, 0.0f, 1.0f, "%.3f");
    // This step runs after the slider, so during animation it overrides a drag made in the same
    // frame.
    if (animating)
        blend = demo_style_blend_step(blend, direction, animating, dt);
    ImGui::Separator();
    ImGui::Text("Preview (blended style applied to child window):");
    const ImGuiStyle blended = demo_blended_style(from_style, to_style, blend, colour_space);

    const ImGuiStyleVar vec_vars[5] = { ImGuiStyleVar_WindowPadding, ImGuiStyleVar_FramePadding, ImGuiStyleVar_CellPadding,
                                        ImGuiStyleVar_ItemSpacing, ImGuiStyleVar_ItemInnerSpacing };
    const ImVec2 vec_values[5] = { blended.WindowPadding, blended.FramePadding, blended.CellPadding, blended.ItemSpacing, blended.ItemInnerSpacing };
    // Five vec2 vars and nine float vars are pushed, 14 in all, to match PopStyleVar(14) below.
    for (int i = 0; i < 5; i++)
        ImGui::PushStyleVar(vec_vars[i], vec_values[i]);
    const ImGuiStyleVar float_vars[9] = { ImGuiStyleVar_IndentSpacing,   ImGuiStyleVar_ScrollbarSize, ImGuiStyleVar_GrabMinSize,
                                          ImGuiStyleVar_ChildRounding,   ImGuiStyleVar_FrameRounding, ImGuiStyleVar_ScrollbarRounding,
                                          ImGuiStyleVar_GrabRounding,    ImGuiStyleVar_ChildBorderSize, ImGuiStyleVar_FrameBorderSize };
    const float float_values[9] = { blended.IndentSpacing, blended.ScrollbarSize,   blended.GrabMinSize,
                                    blended.ChildRounding, blended.FrameRounding,   blended.ScrollbarRounding,
                                    blended.GrabRounding,  blended.ChildBorderSize, blended.FrameBorderSize };
    for (int i = 0; i < 9; i++)
        ImGui::PushStyleVar(float_vars[i], float_values[i]);
    const ImGuiCol colours[16] = { ImGuiCol_ChildBg,    ImGuiCol_Button,       ImGuiCol_ButtonHovered,    ImGuiCol_ButtonActive,
                                   ImGuiCol_FrameBg,    ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive,  ImGuiCol_Text,
                                   ImGuiCol_Header,     ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive,    ImGuiCol_SliderGrab,
                                   ImGuiCol_SliderGrabActive, ImGuiCol_CheckMark, ImGuiCol_Separator,     ImGuiCol_Border };
    // Sixteen colours are pushed, matching PopStyleColor(16). WindowBg is not pushed; the child
    // uses ChildBg.
    for (ImGuiCol colour : colours)
        ImGui::PushStyleColor(colour, blended.Colors[colour]);
    // The pushed values apply to the widgets inside this child, which spans the available width
    // and is 280 px tall.
    ImGui::BeginChild("StylePreview", ImVec2(0, 280), ImGuiChildFlags_Borders);
    style_preview_widgets();
    ImGui::EndChild();
    ImGui::PopStyleColor(16);
    ImGui::PopStyleVar(14);

    // blended is captured by reference, which holds because tree_node calls the lambda before
    // returning.
    tree_node("Interpolated Values", [&blended] {
        ImGui::Text("Rounding: Frame=%.1f, Child=%.1f, Grab=%.1f", blended.FrameRounding, blended.ChildRounding, blended.GrabRounding);
        ImGui::Text("Padding: Frame=(%.0f,%.0f), Item=(%.0f,%.0f)", blended.FramePadding.x, blended.FramePadding.y, blended.ItemSpacing.x,
                    blended.ItemSpacing.y);
        ImGui::Text("Borders: Frame=%.0f, Child=%.0f", blended.FrameBorderSize, blended.ChildBorderSize);
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Text Stagger
//-----------------------------------------------------------------------------

void demo_text_stagger()
{
    static int effect = iam_text_fx_fade;
    static float char_delay = 0.05f;
    static float char_duration = 0.3f;
    static float intensity = 20.0f;
    static bool playing = false;
    static float progress = 0.0f;
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Text stagger animates text character-by-character with various effects. Each character is animated "
                       "individually with configurable delay and duration.");
    const char* const effects[11] = { "None", "Fade", "Scale", "Slide Up", "Slide Down", "Slide Left", "Slide Right",
                                      "Rotate", "Bounce", "Wave", "Typewriter" };
    ImGui::Combo("Effect", &effect, effects, 11);
    ImGui::SliderFloat("Char Delay", &char_delay, 0.01f, 0.2f, "%.2f s");
    // (the character duration divides each character's progress)
    ImGui::SliderFloat("Char Duration", &char_duration, 0.1f, 1.0f, "%.2f s", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Intensity", &intensity, 5.0f, 50.0f, "%.0f");
    // The button both starts and resets, and rewinds progress to 0 either way.
    if (ImGui::Button(playing ? "Reset##TextStagger" : "Play##TextStagger"))
    {
        playing = !playing;
        progress = 0.0f;
    }
    ImGui::SameLine();
    ImGui::SliderFloat("Progress", &progress, 0.0f, 1.0f, "%.3f");
    if (playing)
    {
        // Progress rises 0.5 per second, so playback takes 2 s from 0 whatever the stagger
        // settings. It stops at 1.
        progress += dt * 0.5f;
        if (progress > 1.0f)
        {
            progress = 1.0f;
            playing = false;
        }
    }
    ImGui::Separator();
    const char* text = "Hello, VaVove!";
    // The panel is drawn by hand here. Dummy after the text reserves its 80 px of height.
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 80.0f);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(corner, corner + size, IM_COL32(30, 30, 40, 255), 4.0f);
    iam_text_stagger_opts opts;
    // The text starts 20 px in and 10 px above the panel's vertical middle.
    opts.pos = ImVec2(corner.x + 20.0f, corner.y + size.y * 0.5f - 10.0f);
    opts.effect = effect;
    opts.char_delay = char_delay;
    opts.char_duration = char_duration;
    opts.effect_intensity = intensity;
    opts.color = IM_COL32(100, 200, 255, 255);
    iam_text_stagger(ImGui::GetID("stagger_demo"), text, progress, opts);
    ImGui::Dummy(size);
    // The total duration comes from the same options used for drawing, so it follows the delay and
    // duration sliders.
    ImGui::Text("Total Duration: %.2f s", iam_text_stagger_duration(text, opts));

    tree_node("Effect Comparison", [] {
        const ImVec2 cmp_size(ImGui::GetContentRegionAvail().x, 300.0f);
        const ImVec2 cmp_corner = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(cmp_corner, cmp_corner + cmp_size, IM_COL32(25, 25, 35, 255), 4.0f);
        const struct
        {
            const char* Text;
            int Effect;
        } rows[5] = { { "Fade In", iam_text_fx_fade }, { "Scale Up", iam_text_fx_scale }, { "Slide Up", iam_text_fx_slide_up },
                      { "Bounce!", iam_text_fx_bounce }, { "Wave~", iam_text_fx_wave } };
        for (int i = 0; i < 5; i++)
        {
            iam_text_stagger_opts row;
            // The rows are 55 px apart from 30 px down, so the fifth row sits at 250 px inside the
            // 300 px panel.
            row.pos = ImVec2(cmp_corner.x + 20.0f, cmp_corner.y + 30.0f + static_cast<float>(i) * 55.0f);
            row.char_delay = 0.04f;
            row.char_duration = 0.25f;
            // The colour shifts per row; row 4 is (135, 230, 220).
            row.color = IM_COL32(255 - 30 * i, 150 + 20 * i, 100 + 30 * i, 255);
            row.effect = rows[i].Effect;
            char id[32];
            // Each row gets its own id so their stagger states stay apart. All rows share the main
            // demo's progress value.
            std::snprintf(id, sizeof(id), "stagger_cmp_%d", i);
            iam_text_stagger(ImGui::GetID(id), rows[i].Text, progress, row);
        }
        ImGui::Dummy(cmp_size);
    });
}

} // namespace iam_demo
