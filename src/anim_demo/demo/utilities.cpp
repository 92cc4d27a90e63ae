// The "Utilities" header: resize-aware targets, animated scrolling and drag feedback.
//
//   "ImDrawList Animations"  demo_drawlist_animations, in drawlist_animations.cpp
//   "Resize-Aware Helpers"   demo_resize_aware_helpers: relative targets, the four anchor spaces, a
//                            callback target, rebasing a running tween, the anchor sizes
//   "Scroll Animation"       demo_scroll_animation: a child scrolled to its top, 500 px, its bottom or a line
//   "Drag Feedback"          demo_drag_feedback: a circle that snaps to a grid, one that snaps to nine points
//
// [SECTION] Resize-Aware Helpers
// [SECTION] Scroll Animation
// [SECTION] Drag Feedback
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>
#include <cstdio>

namespace iam_demo {

namespace {

// The single ease description that every tween and scroll call in this file passes, built once
// instead of on each call; the drag snaps choose their easing by an ease type number instead.
const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);

// A canvas: background from the cursor, optional outline; returns the corner.
ImVec2 canvas(ImVec2 size, ImU32 background, ImU32 outline = 0, float rounding = 0.0f)
{
    // Draws into the current window's draw list without advancing the layout cursor, so each
    // caller must follow with an item of the same size, a Dummy or an InvisibleButton, to reserve
    // the space.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // Only the fill takes the rounding; the outline below is always drawn with square corners, and
    // an outline colour of 0 means no outline at all.
    draw->AddRectFilled(corner, corner + size, background, rounding);
    if (outline != 0)
        draw->AddRect(corner, corner + size, outline, 0.0f, 0, 1.0f);
    return corner;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Resize-Aware Helpers
//-----------------------------------------------------------------------------

ImVec2 demo_orbit_target(void* user)
{
    // The caller must pass a pointer to a demo_orbit_data that is still alive when the tween asks
    // for its target.
    const demo_orbit_data* orbit = static_cast<const demo_orbit_data*>(user);
    // The point at the given angle on a circle about centre, in the same canvas-local coordinates
    // as centre: with centre (150, 75), radius 50 and angle 0 it returns (200, 75).
    return orbit->centre + ImVec2(std::cos(orbit->angle), std::sin(orbit->angle)) * orbit->radius;
}

namespace {

void relative_positioning(float dt)
{
    // Static so the slider values persist from frame to frame; the tween id below is fixed, so the
    // tween state persists too.
    static ImVec2 percent(0.5f, 0.5f);
    static ImVec2 bias(0.0f, 0.0f);
    ImGui::TextWrapped("Position as percentage of container + pixel offset:");
    ImGui::SliderFloat2("Percent", &percent.x, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat2("Pixel Bias", &bias.x, -50.0f, 50.0f, "%.3f");
    const ImVec2 size(400, 200);
    const ImVec2 corner = canvas(size, IM_COL32(40, 40, 45, 255), IM_COL32(80, 80, 85, 255));
    // The target is a share of the 400x200 box plus a pixel offset: percent (0.5, 0.5) with no
    // bias gives (200, 100), and percent (1, 1) with bias (50, 50) gives (450, 250), outside the
    // box.
    const ImVec2 target(size.x * percent.x + bias.x, size.y * percent.y + bias.y);
    const ImVec2 pos = iam_tween_vec2(ImHashStr("rel_pos_demo"), 0, target, 0.5f, kOutCubic, iam_policy_crossfade, dt, ImVec2(0, 0));
    // The clamp only keeps the drawn dot, 12 px in radius, inside the box; the tween and the text
    // below keep the unclamped value, so the text can show positions past the edge.
    ImGui::GetWindowDrawList()->AddCircleFilled(corner + ImVec2(ImClamp(pos.x, 12.0f, size.x - 12.0f), ImClamp(pos.y, 12.0f, size.y - 12.0f)),
                                                12.0f, IM_COL32(100, 200, 255, 255));
    // Reserves the canvas area, since canvas() drew it without moving the cursor.
    ImGui::Dummy(size);
    ImGui::Text("Position: (%.1f, %.1f)", pos.x, pos.y);
}

// Caption is the text shown above the preview, Name is hashed into the tween id so each preview
// keeps its own tween, and Space is the anchor space handed to the relative tween.
struct AnchorPreview
{
    const char* Caption;
    const char* Name;
    int Space;
    ImU32 Background, Outline, Dot, LabelColour;
    const char* Label;
};

// One preview box: the tween of half the anchor size, drawn scaled into the box.
ImVec2 anchor_preview(const AnchorPreview& p, ImVec2 box, ImVec2 scale, float dt)
{
    const ImVec2 corner = canvas(box, p.Background, p.Outline);
    // The target is half of the anchor space's size with no pixel offset, so pos is the centre of
    // that space in its own pixels, not in the preview box's.
    const ImVec2 pos = iam_tween_vec2_rel(ImHashStr(p.Name), 0, ImVec2(0.5f, 0.5f), ImVec2(0, 0), 0.5f, kOutCubic, iam_policy_crossfade,
                                          p.Space, dt);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The scale maps the anchor space's pixels into the smaller box, and the clamp keeps the 8 px
    // dot at least 10 px inside the box's edges.
    draw->AddCircleFilled(corner + ImVec2(ImClamp(pos.x * scale.x, 10.0f, box.x - 10.0f), ImClamp(pos.y * scale.y, 10.0f, box.y - 10.0f)),
                          8.0f, p.Dot);
    draw->AddText(corner + ImVec2(5, 5), p.LabelColour, p.Label);
    ImGui::Dummy(box);
    // Returns the unscaled position so the caller can print the real centre next to the real size.
    return pos;
}

void anchor_spaces(float dt)
{
    ImGui::TextWrapped("Each anchor space measures from a different reference:");
    ImGui::Spacing();

    const AnchorPreview content = { "window_content: GetContentRegionAvail()", "anchor_content", iam_anchor_window_content,
                                    IM_COL32(40, 50, 40, 255), IM_COL32(80, 120, 80, 255), IM_COL32(100, 255, 100, 255),
                                    IM_COL32(180, 255, 180, 255), "Content Region" };
    ImGui::Text("%s", content.Caption);
    // The box is as wide as the content region, so the scale is 1 on both axes; the dot's y fits
    // the 60 px box only through the clamp in anchor_preview.
    anchor_preview(content, ImVec2(ImGui::GetContentRegionAvail().x, 60.0f), ImVec2(1, 1), dt);
    ImGui::Spacing();

    const AnchorPreview window = { "window: GetWindowSize()", "anchor_window", iam_anchor_window, IM_COL32(40, 40, 50, 255),
                                   IM_COL32(80, 80, 120, 255), IM_COL32(100, 100, 255, 255), IM_COL32(180, 180, 255, 255),
                                   "Window Size (scaled preview)" };
    ImGui::Text("%s", window.Caption);
    const ImVec2 window_size = ImGui::GetWindowSize();
    // The box is the window width less 20, capped at 400: in an 800 px wide window the box is 400
    // px and the x scale 0.5, so a centre at 400 is drawn at 200.
    const ImVec2 window_box(ImMin(window_size.x - 20.0f, 400.0f), 60.0f);
    ImVec2 pos = anchor_preview(window, window_box, ImVec2(window_box.x / window_size.x, window_box.y / window_size.y), dt);
    ImGui::Text("Actual window size: (%.0f, %.0f), Center pos: (%.1f, %.1f)", window_size.x, window_size.y, pos.x, pos.y);
    ImGui::Spacing();

    const AnchorPreview viewport = { "viewport: GetWindowViewport()->Size", "anchor_viewport", iam_anchor_viewport, IM_COL32(50, 40, 40, 255),
                                     IM_COL32(120, 80, 80, 255), IM_COL32(255, 100, 100, 255), IM_COL32(255, 180, 180, 255),
                                     "Viewport Size (scaled preview)" };
    ImGui::Text("%s", viewport.Caption);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Scaled against the display size from the IO state; the box is 30% of the display width,
    // capped at 400, so a 1280 px display gives a 384 px box and an x scale of 0.3.
    const ImVec2 viewport_box(ImMin(display.x * 0.3f, 400.0f), 60.0f);
    pos = anchor_preview(viewport, viewport_box, ImVec2(viewport_box.x / display.x, viewport_box.y / display.y), dt);
    ImGui::Text("Actual viewport size: (%.0f, %.0f), Center pos: (%.1f, %.1f)", display.x, display.y, pos.x, pos.y);
    ImGui::Spacing();

    const AnchorPreview item = { "last_item: GetItemRectSize()", "anchor_item", iam_anchor_last_item, IM_COL32(50, 50, 40, 255),
                                 IM_COL32(120, 120, 80, 255), IM_COL32(255, 255, 100, 255), IM_COL32(255, 255, 180, 255), "Last Item Size" };
    ImGui::Text("%s", item.Caption);
    ImGui::Button("Reference Button", ImVec2(200, 40));
    const ImVec2 button = ImGui::GetItemRectSize();
    // (the tween is called before the box's own item, so the anchor is still the button)
    const ImVec2 item_box(200, 40);
    // With the button drawn at 200x40 the scale is 1 on both axes, so the dot settles at (100,
    // 20), the middle of the box.
    pos = anchor_preview(item, item_box, ImVec2(item_box.x / button.x, item_box.y / button.y), dt);
    ImGui::Text("Button size: (%.0f, %.0f), Center pos: (%.1f, %.1f)", button.x, button.y, pos.x, pos.y);
}

void resolver_callback(float dt)
{
    static float orbit_angle = 0.0f;
    // Static because its address is the tween's user pointer; it has to outlive this call for the
    // callback to read it.
    static demo_orbit_data orbit;
    ImGui::TextWrapped("iam_tween_vec2_resolved() uses a callback to compute the target position dynamically. Useful when the "
                       "target depends on runtime state.");
    // The orbit advances 1.5 radians per second, and the tween below has to keep chasing it.
    orbit_angle += dt * 1.5f;
    const ImVec2 size(300, 150);
    const ImVec2 corner = canvas(size, IM_COL32(40, 40, 45, 255), IM_COL32(80, 80, 85, 255));
    // The centre is canvas-local, (150, 75) for this 300x150 canvas, so both drawn positions add
    // the canvas corner.
    orbit.centre = size * 0.5f;
    orbit.radius = 50.0f;
    orbit.angle = orbit_angle;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircle(corner + orbit.centre, 50.0f, IM_COL32(60, 60, 80, 255), 32, 1.0f);
    // The callback is given the orbit data and asked for the target; the tween then eases towards
    // it over 0.3 s.
    const ImVec2 pos = iam_tween_vec2_resolved(ImHashStr("resolver_demo"), 0, demo_orbit_target, &orbit, 0.3f, kOutCubic,
                                               iam_policy_crossfade, dt);
    draw->AddCircleFilled(corner + pos, 10.0f, IM_COL32(100, 200, 255, 255));
    // Calls the callback directly for the exact target, so the gap between the red ring and the
    // blue dot shows how far the smoothed position lags.
    draw->AddCircle(corner + demo_orbit_target(&orbit), 12.0f, IM_COL32(255, 100, 100, 150), 12, 2.0f);
    ImGui::Dummy(size);
    ImGui::TextDisabled("Blue: smoothed position, Red circle: instant target");
}

void rebase_animation(float dt)
{
    // Canvas-local, and static so the target survives between frames.
    static ImVec2 rebase_target(150.0f, 75.0f);
    static bool rebase_dragging = false;
    const ImGuiID id = ImHashStr("rebase_demo");
    ImGui::TextWrapped("iam_rebase_vec2() allows changing the target of an in-progress animation without snapping or "
                       "restarting. Useful for drag operations.");
    const ImVec2 size(300, 150);
    const ImVec2 corner = canvas(size, IM_COL32(40, 45, 40, 255), IM_COL32(80, 100, 80, 255));
    // Covers the canvas so the hover and click queries that follow refer to it and clicks do not
    // reach the window behind it.
    ImGui::InvisibleButton("rebase_canvas", size);
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(0);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // A press on the canvas moves the target and redirects the tween already running towards it,
    // and starts the drag.
    if (clicked)
    {
        rebase_target = mouse - corner;
        iam_rebase_vec2(id, 0, rebase_target, dt);
        rebase_dragging = true;
    }
    // The drag follows the mouse only while it stays over the canvas; leaving the canvas freezes
    // the target at the last point inside it.
    if (rebase_dragging && ImGui::IsMouseDown(0) && hovered)
    {
        rebase_target = mouse - corner;
        iam_rebase_vec2(id, 0, rebase_target, dt);
    }
    // A release anywhere ends the drag, even off the canvas.
    if (ImGui::IsMouseReleased(0))
        rebase_dragging = false;
    // Called after any rebase in this frame, with the same id, channel and target, so the tween
    // continues towards the rebased point.
    const ImVec2 pos = iam_tween_vec2(id, 0, rebase_target, 0.4f, kOutCubic, iam_policy_crossfade, dt, ImVec2(0, 0));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 cross = corner + rebase_target;
    draw->AddLine(cross - ImVec2(10, 0), cross + ImVec2(10, 0), IM_COL32(255, 100, 100, 200), 1.0f);
    draw->AddLine(cross - ImVec2(0, 10), cross + ImVec2(0, 10), IM_COL32(255, 100, 100, 200), 1.0f);
    draw->AddCircleFilled(corner + pos, 15.0f, IM_COL32(100, 255, 150, 255));
    ImGui::TextDisabled("Click anywhere to rebase the target");
}

void anchor_size_query(float)
{
    ImGui::TextWrapped("anchor_size() returns the dimensions of each anchor space. Useful for manual calculations.");
    ImVec2 sizes[4];
    // The loop depends on the spaces being numbered 0 to 3 in the order the lines below print
    // them: content, window, viewport, last item.
    for (int space = 0; space < 4; space++)
        sizes[space] = iam_anchor_size(space);
    // (the content region is what is left below the cursor: scrolled past the window's bottom it would be
    // negative, and nothing is left)
    ImGui::Text("Content Region: %.0f x %.0f", ImMax(sizes[0].x, 0.0f), ImMax(sizes[0].y, 0.0f));
    ImGui::Text("Window Size:    %.0f x %.0f", sizes[1].x, sizes[1].y);
    ImGui::Text("Viewport Size:  %.0f x %.0f", sizes[2].x, sizes[2].y);
    // The last item at the time of the query is the wrapped text above, so this line shows that
    // text's size.
    ImGui::Text("Last Item Size: %.0f x %.0f", sizes[3].x, sizes[3].y);
}

} // namespace

void demo_resize_aware_helpers()
{
    // One time step, read once, is shared by every node drawn this frame.
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("When windows resize or dock, absolute positions become invalid. The resize-aware helpers use "
                       "relative coordinates that adapt to container size changes.");
    ImGui::Spacing();
    // Each node's function runs only while its tree node is open; a closed node skips its tween
    // calls and leaves its static state as it was.
    const struct
    {
        const char* Label;
        void (*Draw)(float dt);
    } nodes[] = {
        { "Relative Positioning", relative_positioning }, { "Anchor Spaces Showcase", anchor_spaces },
        { "Resolver Callback", resolver_callback },       { "Rebase Animation", rebase_animation },
        { "Anchor Size Query", anchor_size_query },
    };
    for (const auto& node : nodes)
    {
        demo_apply_open_all();
        if (ImGui::TreeNode(node.Label))
        {
            node.Draw(dt);
            ImGui::TreePop();
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Scroll Animation
//-----------------------------------------------------------------------------

void demo_scroll_animation()
{
    // Static so the chosen duration persists between frames.
    static float duration = 0.5f;
    ImGui::TextWrapped("Smooth animated scrolling within ImGui windows. Use iam_scroll_to_y() for custom positions or "
                       "convenience functions for common cases.");
    ImGui::Text("Scroll Controls:");
    ImGui::SliderFloat("Duration##Scroll", &duration, 0.1f, 2.0f, "%.1f s");
    ImGui::Button("Scroll to Top");
    // Each click is read right after its button and acted on only inside the child below, where
    // the scroll calls will apply to the list.
    const bool to_top = ImGui::IsItemClicked(0);
    ImGui::SameLine();
    ImGui::Button("Scroll to Middle");
    const bool to_middle = ImGui::IsItemClicked(0);
    ImGui::SameLine();
    ImGui::Button("Scroll to Bottom");
    const bool to_bottom = ImGui::IsItemClicked(0);
    ImGui::Separator();

    // A width of 0 fills the available width; the fixed 300 px height is what lets the 50 lines
    // below overflow and scroll.
    ImGui::BeginChild("ScrollDemoChild", ImVec2(0, 300), ImGuiChildFlags_Borders);
    // (inside the child, so the scroll functions act on it)
    if (to_top)
        iam_scroll_to_top(duration, kOutCubic);
    // 500 px is an absolute scroll position in the list's content, not a line index.
    if (to_middle)
        iam_scroll_to_y(500.0f, duration, kOutCubic);
    if (to_bottom)
        iam_scroll_to_bottom(duration, kOutCubic);
    for (int i = 0; i < 50; i++)
    {
        // The same condition pushes and pops the colour, so the style stack stays balanced on
        // every line.
        const bool marked = i == 0 || i == 24 || i == 49;
        if (marked)
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.8f, 0.2f, 1.0f));
        if (i == 0)
            ImGui::Text(">>> TOP - Item %d <<<", i);
        else if (i == 24)
            ImGui::Text(">>> MIDDLE - Item %d <<<", i);
        else if (i == 49)
            ImGui::Text(">>> BOTTOM - Item %d <<<", i);
        else
            ImGui::Text("Item %d - Some content here", i);
        if (marked)
            ImGui::PopStyleColor();
        if (i == 10 || i == 30)
        {
            ImGui::SameLine();
            char label[32];
            std::snprintf(label, sizeof(label), "Scroll Here##%d", i);
            if (ImGui::SmallButton(label))
                iam_scroll_to_y(ImGui::GetCursorPosY() - 50.0f, duration, kOutCubic);
        }
    }
    // (read inside the list: after EndChild it would be the demo window's own scroll)
    const float list_scroll = ImGui::GetScrollY();
    ImGui::EndChild();
    ImGui::TextDisabled("Current scroll Y: %.0f", list_scroll);
}

//-----------------------------------------------------------------------------
// [SECTION] Drag Feedback
//-----------------------------------------------------------------------------

bool demo_snap_settled(ImVec2 before, ImVec2 after)
{
    // Compares squared lengths so no square root is needed: a step of 0.03 px gives 0.0009, below
    // 0.0025, and counts as settled.
    return ImLengthSqr(after - before) < 0.05f * 0.05f;
}

namespace {

// A drag of a circle on a canvas covered by an invisible button: while dragged the circle follows the mouse;
// after the release (and before any drag) the release call snaps it, every frame, as the options say.
struct DragCircle
{
    // Canvas-local position of the circle; it is the value drawn by the caller.
    ImVec2 position;
    // True from the start of a drag until the release snap is judged finished; the callers draw
    // the circle in a different colour while it is set.
    bool active = false;

    // Must be called straight after the canvas's InvisibleButton, since IsItemActive reads the
    // last item; both callers do so.
    void Update(ImGuiID id, ImVec2 corner, const iam_drag_opts& opts, float dt)
    {
        iam_drag_feedback fb;
        // IsMouseDragging needs the mouse to move past the drag threshold, so a plain click
        // without movement goes to the release branch.
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(0))
        {
            const ImVec2 m = ImGui::GetIO().MousePos - corner;
            // The drag is begun once, on its first dragging frame, from the mouse position in
            // canvas coordinates.
            if (!active)
            {
                iam_drag_begin(id, m);
                active = true;
            }
            fb = iam_drag_update(id, m, dt);
            position = fb.position;
        }
        else
        {
            const ImVec2 before = position;
            fb = iam_drag_release(id, position, opts, dt);
            position = fb.position;
            // Each release call restarts the snap from the position it is given, so with the last position
            // passed back every frame the engine never reports the snap's end: the circle closes a share of the
            // distance each frame. The snap counts as ended once that share is below a twentieth of a pixel.
            if (active && (!fb.is_snapping || demo_snap_settled(before, position)))
                active = false;
        }
    }
};

void grid_snapping(float dt)
{
    static float grid_size = 50.0f;
    static float snap_duration = 0.3f;
    static float overshoot = 0.5f;
    // The ease type starts at Out Back to agree with index 1 in the combo below.
    static int ease_type = iam_ease_out_back;
    static int ease_index = 1;
    static DragCircle circle{ ImVec2(100.0f, 60.0f) };
    // Same order as the combo labels, so ease_index picks the matching ease type.
    constexpr int kEaseTypes[4] = { iam_ease_out_cubic, iam_ease_out_back, iam_ease_out_elastic, iam_ease_out_bounce };

    // The grid size divides the snap and the snap duration divides its progress: typed values stay in range too.
    ImGui::SliderFloat("Grid Size", &grid_size, 20.0f, 100.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Snap Duration", &snap_duration, 0.1f, 0.8f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Overshoot", &overshoot, 0.0f, 2.0f, "%.3f");
    // (on a line of its own, wrapped: beside the slider it would run past the window's edge)
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("(unused: the easing sets the overshoot)");
    ImGui::PopTextWrapPos();
    const char* const eases[4] = { "Out Cubic", "Out Back", "Out Elastic", "Out Bounce" };
    // Combo returns true only when the choice changes, so ease_type is updated only then and stays
    // set between frames.
    if (ImGui::Combo("Easing", &ease_index, eases, 4))
        ease_type = kEaseTypes[ease_index];

    const ImVec2 size(300, 200);
    const ImVec2 corner = canvas(size, IM_COL32(30, 30, 40, 255), 0, 4.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Lines run from 0 up to and including the edge: with a 50 px grid that is x = 0, 50, ..., 300
    // (seven lines) and y = 0 to 200 (five lines).
    for (float x = 0.0f; x <= size.x; x += grid_size)
        draw->AddLine(corner + ImVec2(x, 0), corner + ImVec2(x, size.y), IM_COL32(60, 60, 70, 150), 1.0f);
    for (float y = 0.0f; y <= size.y; y += grid_size)
        draw->AddLine(corner + ImVec2(0, y), corner + ImVec2(size.x, y), IM_COL32(60, 60, 70, 150), 1.0f);
    // The invisible button covers the drawn canvas and must come just before circle.Update, whose
    // item queries read it.
    ImGui::InvisibleButton("drag_canvas", size);
    iam_drag_opts opts;
    // The same spacing on both axes, so snapping lands on the line crossings drawn above.
    opts.snap_grid = ImVec2(grid_size, grid_size);
    opts.snap_duration = snap_duration;
    opts.overshoot = overshoot;
    opts.ease_type = ease_type;
    circle.Update(ImGui::GetID("grid_drag"), corner, opts, dt);
    draw->AddCircleFilled(corner + circle.position, 15.0f, circle.active ? IM_COL32(255, 200, 100, 255) : IM_COL32(100, 200, 255, 255));
    draw->AddCircle(corner + circle.position, 15.0f, IM_COL32(255, 255, 255, 150), 0, 2.0f);
    ImGui::TextDisabled("Drag the circle and release to see it snap to grid");
}

void snap_points(float dt)
{
    // The nine points form a 3x3 grid at 50, 150 and 250 on each axis of the 300 px canvas;
    // static, so the array the options point at stays alive and is not rebuilt each frame.
    static ImVec2 points[9] = { ImVec2(50, 50),  ImVec2(150, 50),  ImVec2(250, 50),  ImVec2(50, 150), ImVec2(150, 150),
                                      ImVec2(250, 150), ImVec2(50, 250), ImVec2(150, 250), ImVec2(250, 250) };
    // The circle starts at (150, 100), between two points, so the first release snap is visible.
    static DragCircle circle{ ImVec2(150.0f, 100.0f) };
    const ImVec2 size(300, 300);
    const ImVec2 corner = canvas(size, IM_COL32(30, 30, 40, 255), 0, 4.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const ImVec2& p : points)
    {
        draw->AddCircleFilled(corner + p, 6.0f, IM_COL32(80, 80, 100, 255));
        draw->AddCircle(corner + p, 6.0f, IM_COL32(120, 120, 140, 255), 0, 1.0f);
    }
    ImGui::InvisibleButton("snap_canvas", size);
    iam_drag_opts opts;
    opts.snap_points = points;
    // Must match the number of entries in points.
    opts.snap_points_count = 9;
    opts.snap_duration = 0.25f;
    opts.overshoot = 0.3f;
    opts.ease_type = iam_ease_out_back;
    circle.Update(ImGui::GetID("points_drag"), corner, opts, dt);
    draw->AddCircleFilled(corner + circle.position, 12.0f, circle.active ? IM_COL32(255, 200, 100, 255) : IM_COL32(200, 100, 255, 255));
    ImGui::TextDisabled("Drag to snap to nearest point");
}

} // namespace

void demo_drag_feedback()
{
    // One time step is shared by both examples this frame.
    const float dt = clamped_delta_time();
    // The engine carries the overshoot setting without reading it; the ease type is what makes a snap overshoot.
    ImGui::TextWrapped("Drag feedback provides animated visual response during drag operations. Features include grid "
                       "snapping, snap points, eased snapping (Out Back and Out Elastic overshoot the target), and velocity "
                       "tracking.");
    ImGui::Spacing();
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("Grid Snapping", 0))
    {
        grid_snapping(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Snap Points"))
    {
        snap_points(dt);
        ImGui::TreePop();
    }
}

} // namespace iam_demo
