// Pages 9 to 11 of the documentation window: "9. Advanced Features" (style, gradient and transform previews,
// rotation modes, relative, resolved and redirected tweens, a drag box that snaps to a grid), "10. Frame
// Management & Optimization" (per-frame calls and the global time scale slider) and "11. Scroll Animation"
// (buttons that scroll this window).
//
// [SECTION] Page 9: advanced features
// [SECTION] Page 10: frame management
// [SECTION] Page 11: scroll animation
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 9: advanced features
//-----------------------------------------------------------------------------

ImVec2 doc_drag_snap_target(ImVec2 c)
{
    // Each axis is rounded to the nearest multiple of 50, plus 25, then clamped: c = (130, 70)
    // gives (175, 75), and c.y = 100 gives 125, which the clamp brings down to 95.
    return ImVec2(ImClamp(std::floor((c.x + 25.0f) / 50.0f) * 50.0f + 25.0f, 25.0f, 275.0f),
                  ImClamp(std::floor((c.y + 25.0f) / 50.0f) * 50.0f + 25.0f, 25.0f, 95.0f));
}

namespace {

// A blend that one press plays forward to 1 and back to 0; the slider also sets it by hand.
struct PingPong
{
    // Set by the button and cleared once t has returned to 0.
    bool running = false;
    // The blend in [0, 1]; the slider writes it directly as well.
    float t = 0.0f;
    // +1 while playing forward, -1 on the way back.
    float direction = 1.0f;
};

float ping_pong(PingPong& p, const char* button, const char* slider, float rate, float dt)
{
    // Pressing during a run only keeps it running; it does not restart it or change its direction.
    if (ImGui::Button(button))
        p.running = true;
    ImGui::SameLine();
    ImGui::SliderFloat(slider, &p.t, 0.0f, 1.0f, "%.3f");
    if (p.running)
    {
        // t moves rate per second: at rate 0.8 each way takes 1.25 s; a value dragged in by hand
        // during a run is carried on from where it was left.
        p.t += p.direction * dt * rate;
        // Reaching 1 clamps t and turns it back; reaching 0 clamps it, resets the direction and
        // stops, so the next press plays forward again.
        if (p.t >= 1.0f)
        {
            p.t = 1.0f;
            p.direction = -1.0f;
        }
        else if (p.t <= 0.0f)
        {
            p.t = 0.0f;
            p.direction = 1.0f;
            p.running = false;
        }
    }
    return p.t;
}

ImVec4 lerp_rgb(ImVec4 a, ImVec4 b, float t)
{
    // Alpha is always 1, whatever the inputs carry.
    return ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f);
}

void style_example(float dt)
{
    static PingPong blend;
    const float t = ping_pong(blend, "Animate Style Blend", "Blend##style", 1.0f, dt);
    const ImVec4 background = lerp_rgb(ImVec4(0.1f, 0.1f, 0.12f, 1), ImVec4(0.95f, 0.95f, 0.95f, 1), t);
    const ImVec4 button = lerp_rgb(ImVec4(0.2f, 0.4f, 0.8f, 1), ImVec4(0.3f, 0.6f, 0.95f, 1), t);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, origin + ImVec2(180, 60), ImGui::ColorConvertFloat4ToU32(background), 4.0f);
    const ImVec2 corner = origin + ImVec2(20, 15);
    draw->AddRectFilled(corner, corner + ImVec2(80, 30), ImGui::ColorConvertFloat4ToU32(button), 4.0f);
    // The label switches from white to dark at t = 0.5, when the background has become light, so
    // it stays readable.
    draw->AddText(corner + ImVec2(15, 7),
                  ImGui::ColorConvertFloat4ToU32(t < 0.5f ? ImVec4(1, 1, 1, 1) : ImVec4(0.1f, 0.1f, 0.1f, 1)), "Button");
    ImGui::Dummy(ImVec2(180, 60));
    ImGui::Text("%s", t < 0.5f ? "Dark Theme" : "Light Theme");
}

void gradient_example(float dt)
{
    static PingPong blend;
    const float t = ping_pong(blend, "Animate Gradient", "Blend##grad", 0.8f, dt);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // 50 bars of 4 px give 200 px, the width the Dummy below reserves.
    for (int i = 0; i < 50; i++)
    {
        // s runs from 0 on the first bar to 1 on the last.
        const float s = i / 49.0f;
        // From red at s = 0 to yellow at s = 1.
        const ImVec4 a(1, s, 0, 1);
        // Blue to cyan over the first half, then cyan to green: s = 0.25 gives (0, 0.5, 1), and s
        // = 0.75 gives (0, 1, 0.5).
        const ImVec4 b = s < 0.5f ? ImVec4(0, 2 * s, 1, 1) : ImVec4(0, 1, 1 - 2 * (s - 0.5f), 1);
        // (each bar one pixel wider than its step, so no seam shows between bars)
        draw->AddRectFilled(origin + ImVec2(4.0f * i, 0), origin + ImVec2(4.0f * (i + 1) + 1, 30),
                            ImGui::ColorConvertFloat4ToU32(lerp_rgb(a, b, t)));
    }
    ImGui::Dummy(ImVec2(200, 30));
    ImGui::Text("%s", t < 0.5f ? "Red-Yellow" : "Blue-Cyan-Green");
}

// The corners (-h, -h), (h, -h), (h, h), (-h, h) turned by angle about centre.
void rotated_square(ImVec2 out[4], ImVec2 centre, float h, float angle)
{
    const ImVec2 corners[4] = { ImVec2(-h, -h), ImVec2(h, -h), ImVec2(h, h), ImVec2(-h, h) };
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; i++)
        out[i] = centre + ImVec2(corners[i].x * c - corners[i].y * s, corners[i].x * s + corners[i].y * c);
}

void transform_example(float dt)
{
    static PingPong blend;
    const float t = ping_pong(blend, "Animate Transform", "t##trans", 0.6f, dt);
    // A smoothstep of t, so the motion starts and ends gently: t = 0.5 gives 0.5, t = 0.25 gives
    // 0.15625.
    const float e = t * t * (3.0f - 2.0f * t);
    // At most half a turn; at t = 0.5 the square is at 90 degrees with scale 1.25.
    const float angle = 3.14159f * e;
    // The half-size grows from 20 to 30 px as e goes from 0 to 1.
    const float scale = 1.0f + 0.5f * e;
    const ImVec2 size(150, 80);
    const ImVec2 origin = doc_canvas_begin(size);
    ImVec2 quad[4];
    rotated_square(quad, origin + ImVec2(75, 40), 20.0f * scale, angle);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddQuadFilled(quad[0], quad[1], quad[2], quad[3], IM_COL32(91, 194, 231, 200));
    draw->AddQuad(quad[0], quad[1], quad[2], quad[3], IM_COL32(120, 220, 255, 255), 2.0f);
    doc_canvas_end(size);
    // Multiplies by 180/pi to show the angle in degrees.
    ImGui::Text("Rot: %.0f deg  Scale: %.2f", angle * 57.29578f, scale);
}

void rotation_example(float dt)
{
    static int mode = iam_rotation_shortest;
    static float target_angle = 0.0f;
    ImGui::Text("Mode:");
    ImGui::RadioButton("Shortest##rotmode", &mode, iam_rotation_shortest);
    ImGui::SameLine();
    ImGui::RadioButton("Longest##rotmode", &mode, iam_rotation_longest);
    ImGui::SameLine();
    ImGui::RadioButton("CW##rotmode", &mode, iam_rotation_cw);
    ImGui::RadioButton("CCW##rotmode", &mode, iam_rotation_ccw);
    ImGui::SameLine();
    ImGui::RadioButton("Direct##rotmode", &mode, iam_rotation_direct);
    ImGui::Text("Target Angle:");
    const struct
    {
        const char* Label;
        float Angle;
    } angles[] = { { "0##rot", 0.0f }, { "90##rot", 1.5708f }, { "180##rot", 3.14159f }, { "270##rot", 4.7124f }, { "360##rot", 6.28318f } };
    for (int i = 0; i < IM_ARRAYSIZE(angles); i++)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::Button(angles[i].Label))
            target_angle = angles[i].Angle;
    }
    iam_transform target;
    target.position = ImVec2(100, 50);
    target.rotation = target_angle;
    target.scale = ImVec2(1, 1);
    // The mode decides which way the rotation travels to reach the target; the 1 s duration leaves
    // time to see the path.
    const iam_transform current = iam_tween_transform(ImGui::GetID("rot_mode_doc_demo"), ImGui::GetID("ch_rot"), target, 1.0f,
                                                      iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, mode, dt);
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre = origin + current.position;
    const float r = current.rotation;
    // The tip is 35 px from the centre along the current angle; the faint red line drawn after it
    // points at the target.
    const ImVec2 tip = centre + ImVec2(std::cos(r), std::sin(r)) * 35.0f;
    draw->AddLine(centre, tip, kDocAccent, 3.0f);
    draw->AddCircleFilled(centre, 6.0f, kDocAccent);
    draw->AddCircleFilled(tip, 5.0f, IM_COL32(255, 200, 100, 255));
    draw->AddLine(centre, centre + ImVec2(std::cos(target_angle), std::sin(target_angle)) * 35.0f, IM_COL32(255, 100, 100, 100), 1.5f);
    doc_canvas_end(size);
    ImGui::Text("Current: %.0f deg -> Target: %.0f deg", r * 57.2958f, target_angle * 57.2958f);
    ImGui::TextDisabled("Shortest: min rotation (<180)");
    ImGui::TextDisabled("Longest: max rotation (>180)");
    ImGui::TextDisabled("CW/CCW: forced direction");
    ImGui::TextDisabled("Direct: raw lerp (can spin multiple times)");
}

void resolved_example(float dt)
{
    const ImVec2 size(280, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The target follows the mouse every frame, clamped inside the 280x100 canvas, so a mouse
    // outside it pins the target to the nearest edge.
    const ImVec2 target(ImClamp(mouse.x - origin.x, 20.0f, 260.0f), ImClamp(mouse.y - origin.y, 20.0f, 80.0f));
    // A plain tween given a new target each frame; its 0.3 s duration makes the circle trail the
    // mouse.
    const ImVec2 pos = iam_tween_vec2(ImGui::GetID("resolved_demo"), doc_hash("pos"), target, 0.3f,
                                      iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, dt, ImVec2(0, 0));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 cross = origin + target;
    draw->AddLine(cross - ImVec2(8, 0), cross + ImVec2(8, 0), IM_COL32(255, 100, 100, 150), 1.5f);
    draw->AddLine(cross - ImVec2(0, 8), cross + ImVec2(0, 8), IM_COL32(255, 100, 100, 150), 1.5f);
    draw->AddCircleFilled(origin + pos, 12.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::TextDisabled("Move mouse over canvas - circle chases the target");
}

void rebase_example(float dt)
{
    static float target = 50.0f;
    static int selected = 0;
    const float targets[3] = { 50.0f, 150.0f, 250.0f };
    const char* const labels[3] = { "Left##rebase", "Center##rebase", "Right##rebase" };
    for (int i = 0; i < 3; i++)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::Button(labels[i]))
        {
            // Changing the target mid-glide is handled by the tween's crossfade policy, which
            // redirects the 1.5 s glide rather than jumping.
            target = targets[i];
            selected = i;
        }
    }
    const float x = iam_tween_float(ImGui::GetID("rebase_demo"), doc_hash("x"), target, 1.5f,
                                    iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, dt, 0.0f);
    const ImVec2 size(300, 50);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 3; i++)
        draw->AddCircle(origin + ImVec2(targets[i], 25), 8.0f,
                        i == selected ? IM_COL32(255, 200, 100, 255) : IM_COL32(100, 100, 100, 150), 0, 2.0f);
    draw->AddCircleFilled(origin + ImVec2(x, 25), 12.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::TextDisabled("Click a target while animation is running to redirect");
}

void drag_example(float dt)
{
    // The box's centre in canvas coordinates; it is also the value drawn each frame.
    static ImVec2 box(75, 60);
    static ImVec2 snap_target(75, 60);
    static bool dragging = false;
    // The offset from the box's centre to the point where it was grabbed, so the box does not jump
    // to centre itself on the mouse.
    static ImVec2 grab(0, 0);
    const ImVec2 size(300, 120);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The invisible button reserves the canvas and absorbs the press, so dragging inside it does
    // not move the window.
    ImGui::InvisibleButton("drag_canvas", size);
    const bool canvas_hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, origin + size, kDocCanvasBg, 4.0f);
    // Inner grid lines only: x at 50 to 250 and y at 50 and 100.
    for (float x = 50; x < size.x; x += 50)
        draw->AddLine(origin + ImVec2(x, 0), origin + ImVec2(x, size.y), IM_COL32(60, 60, 70, 255), 1.0f);
    for (float y = 50; y < size.y; y += 50)
        draw->AddLine(origin + ImVec2(0, y), origin + ImVec2(size.x, y), IM_COL32(60, 60, 70, 255), 1.0f);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImRect box_rect(origin + box - ImVec2(20, 20), origin + box + ImVec2(20, 20));
    // A 40x40 square about the box's centre counts as the box, and only while the canvas itself is
    // hovered.
    const bool box_hovered = canvas_hovered && box_rect.Contains(mouse);
    if (box_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    {
        dragging = true;
        grab = mouse - (origin + box);
    }
    const ImGuiID tween_id = ImGui::GetID("drag_snap_demo");
    const ImGuiID channel = doc_hash("pos");
    if (dragging)
    {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
        {
            const ImVec2 c = mouse - origin - grab;
            // The clamp keeps the whole 40 px box inside the 300x120 canvas.
            box = ImVec2(ImClamp(c.x, 20.0f, 280.0f), ImClamp(c.y, 20.0f, 100.0f));
            // Keeping snap_target on the box means that, if the drag ended without a snap, the box
            // would stay put.
            snap_target = box;
            // The tween follows the box while it is held, so the glide after the release starts where the box
            // was dropped instead of jumping back to where it last rested.
            iam_tween_vec2(tween_id, channel, box, 0.25f, iam_ease_preset(iam_ease_out_back), iam_policy_cut, dt, ImVec2(0, 0));
        }
        else
        {
            dragging = false;
            // The snap target is computed once, on the release frame.
            snap_target = doc_drag_snap_target(box);
        }
    }
    // Outside a drag the box is always the tween's output, so after a release it glides towards
    // the snap point with Out Back's overshoot.
    if (!dragging)
        box = iam_tween_vec2(tween_id, channel, snap_target, 0.25f, iam_ease_preset(iam_ease_out_back), iam_policy_crossfade,
                             dt, ImVec2(0, 0));
    // Dragging takes priority over hovering for the colour.
    const ImU32 colour = dragging ? IM_COL32(255, 200, 100, 255) : box_hovered ? IM_COL32(120, 220, 255, 255) : kDocAccent;
    draw->AddRectFilled(origin + box - ImVec2(20, 20), origin + box + ImVec2(20, 20), colour, 4.0f);
    ImGui::TextDisabled("Drag box and release - snaps to grid with bounce");
}

} // namespace

void doc_page_advanced_features()
{
    doc_section_header("ADVANCED FEATURES", "Style interpolation, gradient animation, transform tweening, and more.");
    const float dt = clamped_delta_time();
    // Entries given nullptr have no interactive example, only their prose and listing.
    const DocNode nodes[] = {
        { "Style Interpolation", prose::p09_style, listing::p09_style, style_example, "Interactive Example (color blend preview):" },
        { "Gradient Animation", prose::p09_gradient, listing::p09_gradient, gradient_example, "Interactive Example (gradient blend):" },
        { "Transform Animation", prose::p09_transform, listing::p09_transform, transform_example, "Interactive Example (rotation + scale):" },
        { "Rotation Modes", prose::p09_rotation, listing::p09_rotation, rotation_example, "Interactive Example (try different modes):" },
        { "Relative Tweens (Resize-Friendly)", prose::p09_relative, listing::p09_relative, nullptr },
        { "Resolved Tweens (Dynamic Targets)", prose::p09_resolved, listing::p09_resolved, resolved_example,
          "Interactive Example (chasing mouse position):" },
        { "Rebase (Redirect In-Progress Animation)", prose::p09_rebase, listing::p09_rebase, rebase_example,
          "Interactive Example (click buttons to redirect):" },
        { "Drag Feedback", prose::p09_drag, listing::p09_drag, drag_example, "Interactive Example (drag the box, release to snap):" },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 10: frame management
//-----------------------------------------------------------------------------

namespace {

void time_scale_example(float)
{
    // Static, so the slider keeps its value between frames and mirrors the scale last set here.
    static float scale = 1.0f;
    // The global scale is set only when the slider reports a change, not every frame.
    if (ImGui::SliderFloat("Time Scale", &scale, 0.1f, 3.0f, "%.3f"))
        iam_set_global_time_scale(scale);
    if (ImGui::Button("Reset to 1.0"))
    {
        scale = 1.0f;
        iam_set_global_time_scale(1.0f);
    }
}

} // namespace

void doc_page_frame_management()
{
    doc_section_header("FRAME MANAGEMENT & OPTIMIZATION",
                       "Proper initialization, per-frame updates, memory management, and performance tips.");
    const DocNode nodes[] = {
        { "Frame Loop Setup", prose::p10_loop, listing::p10_loop, nullptr },
        { "Global Time Scale", prose::p10_timescale, listing::p10_timescale, time_scale_example },
        { "Memory Management", prose::p10_memory, listing::p10_memory, nullptr },
        { "Lazy Initialization", prose::p10_lazy, listing::p10_lazy, nullptr },
        { "Performance Profiling", prose::p10_profiling, listing::p10_profiling, nullptr },
    };
    // None of the examples on this page reads the time step, so 0 is passed.
    doc_draw_nodes(nodes, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 11: scroll animation
//-----------------------------------------------------------------------------

namespace {

void scroll_buttons(float)
{
    // (they act on the window being drawn: this documentation window)
    if (ImGui::Button("Scroll to Top"))
        iam_scroll_to_top(0.5f, iam_ease_preset(iam_ease_out_cubic));
    ImGui::SameLine();
    if (ImGui::Button("Scroll to Bottom"))
        iam_scroll_to_bottom(0.5f, iam_ease_preset(iam_ease_out_cubic));
}

} // namespace

void doc_page_scroll_animation()
{
    doc_section_header("SCROLL ANIMATION", prose::p11_intro);
    const DocNode nodes[] = {
        { "Scroll To Position", prose::p11_position, listing::p11_position, nullptr },
        { "Scroll To Top/Bottom", prose::p11_top_bottom, listing::p11_top_bottom, scroll_buttons,
          "Interactive Example (scroll this documentation window):" },
    };
    // The scroll buttons use fixed 0.5 s durations and do not read the time step.
    doc_draw_nodes(nodes, 0.0f);
}

} // namespace iam_docs
