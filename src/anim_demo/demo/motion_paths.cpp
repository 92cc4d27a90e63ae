// The "Motion Paths" header: paths built once in the engine's path table and evaluated every frame.
//
//   "Path Basics"        demo_path_basics: bezier, Catmull-Rom and mixed paths with a dot run along each
//   "Path Morphing"      demo_path_morphing: circle, star, wave and heart; "Manual Morph Control",
//                        "Animated Shape Morph", "Object Along Morphing Path"
//   "Text Along Paths"   demo_text_along_paths: texts on a wave, an arc and a spiral
//
// [SECTION] Shared drawing
// [SECTION] Path Basics
// [SECTION] Path Morphing
// [SECTION] Text Along Paths
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] Shared drawing
//-----------------------------------------------------------------------------

namespace {

// The rectangle is filled at the cursor and reserved with Dummy so that later widgets flow below
// it. The returned top-left screen corner serves as the origin for path coordinates, which are
// local to the canvas.
ImVec2 canvas(ImVec2 size, ImU32 colour)
{
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(corner, corner + size, colour);
    ImGui::Dummy(size);
    return corner;
}

// The path as 100 line segments (t from 0 in steps of 0.01 while below 1).
void draw_path_lines(ImDrawList* draw, ImGuiID path, ImVec2 origin, ImU32 colour, float thickness)
{
    for (float t = 0.0f; t < 1.0f; t += 0.01f)
        draw->AddLine(origin + iam_path_evaluate(path, t), origin + iam_path_evaluate(path, t + 0.01f), colour, thickness);
}

// The morph of two paths at a blend as 101 points joined by lines.
void draw_morph_outline(ImDrawList* draw, ImGuiID a, ImGuiID b, float blend, ImVec2 origin, ImU32 colour, float thickness)
{
    // These options match those used for the moving object under "Object Along Morphing Path", so
    // that the object sits on the outline drawn with them.
    iam_morph_opts opts;
    opts.samples = 100;
    ImVec2 previous;
    for (int i = 0; i <= 100; i++)
    {
        // i / 100 runs t from 0 to 1 inclusive. The first point only seeds previous, which is why
        // there are 100 lines over 101 points.
        const ImVec2 q = origin + iam_path_morph(a, b, static_cast<float>(i) / 100.0f, blend, opts);
        if (i > 0)
            draw->AddLine(previous, q, colour, thickness);
        previous = q;
    }
}

// With AlwaysClamp, a value typed in with Ctrl+click is clamped to the slider's range as well, not
// only a dragged one.
constexpr ImGuiSliderFlags kClamp = ImGuiSliderFlags_AlwaysClamp;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Path Basics
//-----------------------------------------------------------------------------

void demo_path_basics()
{
    static bool paths_built = false;
    static float duration = 2.0f;
    static int ease_type = iam_ease_in_out_cubic;
    // Each row's run time. A negative value means no dot is running, and 0 starts a run.
    static float elapsed[3] = { -1.0f, -1.0f, -1.0f };
    static const ImGuiID bezier = ImHashStr("bezier_demo_path");
    static const ImGuiID catmull = ImHashStr("catmull_demo_path");
    static const ImGuiID complex = ImHashStr("complex_demo_path");

    ImGui::TextWrapped("Motion paths allow animating positions along bezier curves and Catmull-Rom splines.");
    // The paths go into the engine's table on the first call only. Afterwards they are only
    // evaluated, by the hashed IDs above.
    if (!paths_built)
    {
        iam_path::begin(bezier, ImVec2(50, 100)).quadratic_to(ImVec2(150, 20), ImVec2(250, 100)).quadratic_to(ImVec2(350, 180), ImVec2(450, 100)).end();
        iam_path::begin(catmull, ImVec2(50, 50))
            .catmull_to(ImVec2(150, 120), 0.5f)
            .catmull_to(ImVec2(250, 30), 0.5f)
            .catmull_to(ImVec2(350, 100), 0.5f)
            .catmull_to(ImVec2(450, 50), 0.5f)
            .end();
        iam_path::begin(complex, ImVec2(50, 80))
            .cubic_to(ImVec2(100, 10), ImVec2(150, 150), ImVec2(200, 80))
            .cubic_to(ImVec2(250, 10), ImVec2(300, 150), ImVec2(350, 80))
            .line_to(ImVec2(450, 80))
            .end();
        paths_built = true;
    }
    // (the duration divides the run's progress: a typed 0 stays out)
    ImGui::SliderFloat("Duration##MotionPath", &duration, 0.5f, 5.0f, "%.3f", kClamp);
    const char* const eases[10] = { "Linear", "In Quad", "Out Quad", "InOut Quad", "In Cubic",
                                    "Out Cubic", "InOut Cubic", "In Quart", "Out Quart", "InOut Quart" };
    // The combo's index goes straight to iam_eval_preset, so these ten names must follow the order
    // of the ease preset values.
    ImGui::Combo("Easing", &ease_type, eases, 10);
    const char* const buttons[3] = { "Play Bezier", "Play Catmull-Rom", "Play Complex" };
    for (int i = 0; i < 3; i++)
    {
        if (i > 0)
            ImGui::SameLine();
        // Pressing a button sets the row's time to 0, which restarts a run even if one is in
        // progress.
        if (ImGui::Button(buttons[i]))
            elapsed[i] = 0.0f;
    }
    // Each path in a band of its own, its caption on top and the path (with the dot's radius around it)
    // below: no path runs over a caption or out of the canvas, whatever its curves' reach.
    constexpr float kDotRadius = 8.0f;
    const ImGuiID paths[3] = { bezier, catmull, complex };
    const char* const captions[3] = { "Quadratic Bezier", "Catmull-Rom", "Cubic Bezier + Line" };
    const float caption_height = ImGui::GetTextLineHeight() + 4.0f;
    float band_top[3] = {};
    float shift[3] = {};
    float height = 0.0f;
    for (int i = 0; i < 3; i++)
    {
        // The vertical extent is sampled from the curve rather than from its control points. For
        // the quadratic path the controls reach y = 20 and 180, but the curve only reaches
        // 0.25*100 + 0.5*20 + 0.25*100 = 60 and, likewise, 140.
        float top = FLT_MAX, bottom = -FLT_MAX;
        for (int j = 0; j <= 100; j++)
        {
            const float y = iam_path_evaluate(paths[i], static_cast<float>(j) / 100.0f).y;
            top = ImMin(top, y);
            bottom = ImMax(bottom, y);
        }
        band_top[i] = height;
        // The shift maps the path's highest y to just below the caption, plus the dot's radius.
        // For the first row, with top = 60, the shift is caption_height + 8 - 60, so y = 60 is
        // drawn at caption_height + 8.
        shift[i] = height + caption_height + kDotRadius - top;
        // Each band is the caption, the path's vertical span, the dot radius on both sides, and a
        // 4 px gap. For the quadratic path this is caption_height + 80 + 16 + 4.
        height += caption_height + (bottom - top) + 2.0f * kDotRadius + 4.0f;
    }
    const ImVec2 corner = canvas(ImVec2(500, height), IM_COL32(30, 30, 40, 255));
    const float dt = clamped_delta_time();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // row_elapsed is taken by reference, so setting it to -1 ends the run in the static array. The
    // path line is drawn whether or not a dot is running.
    const auto demo_path_basics_draw_path = [&](ImGuiID path, ImU32 colour, float& row_elapsed, int row) {
        const ImVec2 origin = corner + ImVec2(0.0f, shift[row]);
        draw_path_lines(draw, path, origin, colour, 2.0f);
        if (row_elapsed < 0.0f)
            return;
        row_elapsed += dt;
        float u = row_elapsed / duration;
        // On the frame the run overshoots, the dot is drawn at the end and the row goes idle. With
        // a duration of 2, an elapsed of 2.01 gives u = 1.005, which is clamped to 1. The dot
        // vanishes on the next frame.
        if (u > 1.0f)
        {
            u = 1.0f;
            row_elapsed = -1.0f;
        }
        // The ease reshapes the time fraction, and the eased value is passed as the path
        // parameter.
        draw->AddCircleFilled(origin + iam_path_evaluate(path, iam_eval_preset(ease_type, u)), kDotRadius, IM_COL32(255, 255, 255, 255));
    };
    const ImU32 colours[3] = { IM_COL32(100, 200, 255, 255), IM_COL32(100, 255, 100, 255), IM_COL32(255, 150, 100, 255) };
    for (int i = 0; i < 3; i++)
    {
        demo_path_basics_draw_path(paths[i], colours[i], elapsed[i], i);
        // Captions are drawn after their paths so they are on top.
        draw->AddText(corner + ImVec2(5, band_top[i] + 2.0f), colours[i], captions[i]);
    }
    ImGui::TextDisabled("Paths can mix bezier curves, Catmull-Rom splines, and lines.");
}

//-----------------------------------------------------------------------------
// [SECTION] Path Morphing
//-----------------------------------------------------------------------------

namespace {

const char* const kShapes[4] = { "Circle", "Star", "Wave", "Heart" };

void build_morph_shapes(const ImGuiID (&shapes)[4])
{
    const ImVec2 c(200, 100);
    const float r = 60.0f;
    // 0.5522848 is the usual handle factor for approximating a quarter circle with one cubic
    // Bezier. The four arcs start at the rightmost point and go down first, which with y pointing
    // down is clockwise on screen.
    const float k = 0.5522848f;
    iam_path::begin(shapes[0], ImVec2(c.x + r, c.y))
        .cubic_to(ImVec2(c.x + r, c.y + r * k), ImVec2(c.x + r * k, c.y + r), ImVec2(c.x, c.y + r))
        .cubic_to(ImVec2(c.x - r * k, c.y + r), ImVec2(c.x - r, c.y + r * k), ImVec2(c.x - r, c.y))
        .cubic_to(ImVec2(c.x - r, c.y - r * k), ImVec2(c.x - r * k, c.y - r), ImVec2(c.x, c.y - r))
        .cubic_to(ImVec2(c.x + r * k, c.y - r), ImVec2(c.x + r, c.y - r * k), ImVec2(c.x + r, c.y))
        .end();

    ImVec2 star[10];
    for (int i = 0; i < 10; i++)
    {
        // The angle is i*2π/10 - π/2, so star[0] is straight above the centre at (200, 30). Even
        // indices use the outer radius of 70 and odd ones the inner radius of 30.
        const float a = static_cast<float>(i) * 3.1415927f * 2.0f / 10.0f - 1.5707964f;
        const float radius = i % 2 == 0 ? 70.0f : 30.0f;
        star[i] = ImVec2(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
    }
    iam_path builder = iam_path::begin(shapes[1], star[0]);
    for (int i = 1; i < 10; i++)
        builder.line_to(star[i]);
    // The final line back to star[0] closes the outline, giving ten segments.
    builder.line_to(star[0]).end();

    iam_path::begin(shapes[2], ImVec2(100, 100))
        .cubic_to(ImVec2(130, 50), ImVec2(170, 50), ImVec2(200, 100))
        .cubic_to(ImVec2(230, 150), ImVec2(270, 150), ImVec2(300, 100))
        .end();

    // The heart starts and ends at its bottom point (200, 160), with its top notch at (200, 70).
    // This is the only closed shape besides the circle and the star. The wave stays open.
    iam_path::begin(shapes[3], ImVec2(200, 160))
        .cubic_to(ImVec2(205, 140), ImVec2(240, 120), ImVec2(260, 90))
        .cubic_to(ImVec2(275, 65), ImVec2(255, 45), ImVec2(230, 45))
        .cubic_to(ImVec2(210, 45), ImVec2(200, 60), ImVec2(200, 70))
        .cubic_to(ImVec2(200, 60), ImVec2(190, 45), ImVec2(170, 45))
        .cubic_to(ImVec2(145, 45), ImVec2(125, 65), ImVec2(140, 90))
        .cubic_to(ImVec2(160, 120), ImVec2(195, 140), ImVec2(200, 160))
        .end();
}

bool shape_combo(const char* label, int* shape)
{
    // The fixed width lets both combos and the blend slider share one line.
    ImGui::SetNextItemWidth(100.0f);
    return ImGui::Combo(label, shape, kShapes, 4);
}

} // namespace

// The colour runs from (100, 200, 255) at blend 0 to (255, 100, 100) at blend 1. Blend 0.5 gives
// 177.5, 150 and 177.5, which the int conversion truncates to (177, 150, 177).
ImU32 demo_manual_morph_colour(float blend)
{
    return IM_COL32(static_cast<int>(100 + 155 * blend), static_cast<int>(200 - 100 * blend), static_cast<int>(255 - 155 * blend), 255);
}

void demo_path_morphing()
{
    static bool paths_built = false;
    static const ImGuiID shapes[4] = { ImHashStr("morph_circle_path"), ImHashStr("morph_star_path"), ImHashStr("morph_wave_path"),
                                       ImHashStr("morph_heart_path") };
    // These are indices into shapes and kShapes, set by the combos.
    static int path_a = 0, path_b = 1;
    static float blend = 0.0f;
    static int from = 0, to = 1;
    static bool morphing = false;
    static float morph_time = 0.0f;
    static float path_t = 0.0f;
    static float morph_blend = 0.0f;
    static bool moving = false;

    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Path morphing allows smooth interpolation between two different paths, even if they have different "
                       "numbers of control points. Useful for shape transitions and metamorphosis effects.");
    ImGui::Spacing();
    // Shapes are built on the first call only and reused through their IDs in all three nodes.
    if (!paths_built)
    {
        build_morph_shapes(shapes);
        paths_built = true;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();

    demo_apply_open_all();
    if (ImGui::TreeNode("Manual Morph Control"))
    {
        shape_combo("Path A", &path_a);
        ImGui::SameLine();
        shape_combo("Path B", &path_b);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(200.0f);
        ImGui::SliderFloat("Blend", &blend, 0.0f, 1.0f, "%.3f");
        const ImVec2 corner = canvas(ImVec2(400, 200), IM_COL32(30, 30, 40, 255));
        draw_morph_outline(draw, shapes[path_a], shapes[path_b], blend, corner, demo_manual_morph_colour(blend), 3.0f);
        ImGui::TextDisabled("Drag the blend slider to morph between shapes.");
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Animated Shape Morph"))
    {
        shape_combo("From##anim", &from);
        ImGui::SameLine();
        shape_combo("To##anim", &to);
        ImGui::SameLine();
        // The one button both starts a morph and resets it, and zeroes the time either way.
        if (ImGui::Button(morphing ? "Reset" : "Morph!"))
        {
            morphing = !morphing;
            morph_time = 0.0f;
        }
        constexpr float kDuration = 2.0f;
        // While idle the blend is 0, so the outline shows the "From" shape.
        float shown = 0.0f;
        if (morphing)
        {
            morph_time += dt;
            // The blend is clamped at 1, which holds the "To" shape for the last 0.5 s, from 2.0 s
            // to 2.5 s. After that the morph stops and the outline snaps back to "From".
            shown = iam_eval_preset(iam_ease_in_out_cubic, ImClamp(morph_time / kDuration, 0.0f, 1.0f));
            if (morph_time > kDuration + 0.5f)
            {
                morphing = false;
                morph_time = 0.0f;
            }
        }
        const ImVec2 corner = canvas(ImVec2(400, 200), IM_COL32(30, 30, 40, 255));
        draw_morph_outline(draw, shapes[from], shapes[to], shown, corner, IM_COL32(100, 255, 150, 255), 3.0f);
        ImGui::Text("Blend: %.2f", shown);
        ImGui::TextDisabled("Click 'Morph!' to animate the shape transition.");
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Object Along Morphing Path"))
    {
        ImGui::SliderFloat("Path T", &path_t, 0.0f, 1.0f, "%.3f");
        ImGui::SliderFloat("Morph Blend", &morph_blend, 0.0f, 1.0f, "%.3f");
        if (ImGui::Button(moving ? "Stop" : "Animate Along Path"))
        {
            moving = !moving;
            if (moving)
                path_t = 0.0f;
        }
        if (moving)
        {
            // At 0.5 per second one lap takes 2 s. Past 1, the value wraps to 0.
            path_t += dt * 0.5f;
            if (path_t > 1.0f)
                path_t = 0.0f;
        }
        const ImVec2 corner = canvas(ImVec2(400, 200), IM_COL32(30, 30, 40, 255));
        draw_morph_outline(draw, shapes[0], shapes[1], morph_blend, corner, IM_COL32(80, 80, 100, 255), 2.0f);
        iam_morph_opts opts;
        opts.samples = 100;
        const ImVec2 q = corner + iam_path_morph(shapes[0], shapes[1], path_t, morph_blend, opts);
        // The triangle's tip points along the travel angle. Its two back corners are at ±2.5 rad
        // from it, and all three corners are 12 px from the point on the morphed outline.
        const float a = iam_path_morph_angle(shapes[0], shapes[1], path_t, morph_blend, opts);
        const auto tip = [&](float angle) { return q + ImVec2(std::cos(angle), std::sin(angle)) * 12.0f; };
        draw->AddTriangleFilled(tip(a), tip(a + 2.5f), tip(a - 2.5f), IM_COL32(255, 200, 100, 255));
        ImGui::TextDisabled("Object follows the morphed path with proper rotation.");
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Text Along Paths
//-----------------------------------------------------------------------------

void demo_text_along_paths()
{
    static bool paths_built = false;
    static bool auto_animate = false;
    static float speed = 0.5f;
    static float progress = 0.0f;
    static int alignment = iam_text_align_start;
    static float letter_spacing = 0.0f;
    static float font_scale = 1.0f;
    static const ImGuiID wave = ImHashStr("text_wave_path");
    static const ImGuiID arc = ImHashStr("text_arc_path");
    static const ImGuiID spiral = ImHashStr("text_spiral_path");

    ImGui::TextWrapped("Text can be animated along motion paths with proper character rotation and constant-speed placement.");
    if (!paths_built)
    {
        iam_path::begin(wave, ImVec2(20, 60))
            .quadratic_to(ImVec2(80, 20), ImVec2(140, 60))
            .quadratic_to(ImVec2(200, 100), ImVec2(260, 60))
            .quadratic_to(ImVec2(320, 20), ImVec2(380, 60))
            .end();
        // (the top of the arc lies 20 pixels above its canvas)
        iam_path::begin(arc, ImVec2(80, 100))
            .cubic_to(ImVec2(80, 34), ImVec2(134, -20), ImVec2(200, -20))
            .cubic_to(ImVec2(266, -20), ImVec2(320, 34), ImVec2(320, 100))
            .end();
        iam_path::begin(spiral, ImVec2(200, 80))
            .catmull_to(ImVec2(280, 40), 0.5f)
            .catmull_to(ImVec2(340, 80), 0.5f)
            .catmull_to(ImVec2(280, 120), 0.5f)
            .catmull_to(ImVec2(200, 80), 0.5f)
            .catmull_to(ImVec2(140, 50), 0.5f)
            .catmull_to(ImVec2(60, 80), 0.5f)
            .end();
        // Each path gets a 128-entry arc-length table right after it is built. Building it once
        // here keeps that cost out of the per-frame text calls.
        for (ImGuiID path : { wave, arc, spiral })
            iam_path_build_arc_lut(path, 128);
        paths_built = true;
    }
    ImGui::Checkbox("Auto Animate", &auto_animate);
    ImGui::SameLine();
    ImGui::SliderFloat("Speed", &speed, 0.1f, 2.0f, "%.3f");
    // In auto mode, progress advances by dt*speed and wraps to 0, so a speed of 0.5 is one pass
    // per 2 s. The Progress slider is shown only in manual mode.
    if (auto_animate)
    {
        progress += clamped_delta_time() * speed;
        if (progress > 1.0f)
            progress = 0.0f;
    }
    else
        ImGui::SliderFloat("Progress", &progress, 0.0f, 1.0f, "%.3f");
    const char* const alignments[3] = { "Start", "Center", "End" };
    ImGui::Combo("Alignment", &alignment, alignments, 3);
    ImGui::SliderFloat("Letter Spacing", &letter_spacing, -2.0f, 10.0f, "%.3f");
    // A typed font scale of 0 would ask the font for glyphs of size 0.
    ImGui::SliderFloat("Font Scale", &font_scale, 0.5f, 2.0f, "%.3f", kClamp);
    ImGui::Separator();

    // The table is rebuilt each frame because it copies the current alignment. The arc always
    // centres its text whatever the combo says.
    const struct
    {
        const char* Caption;
        float Height;
        ImGuiID Path;
        const char* Text;
        bool Animated;
        int Align;
        ImU32 Colour;
    } texts[3] = {
        { "Wave Path:", 120.0f, wave, "Hello World!", true, alignment, IM_COL32(100, 200, 255, 255) },
        { "Arc Path:", 120.0f, arc, "CURVED TEXT", true, iam_text_align_center, IM_COL32(255, 200, 100, 255) },
        { "Spiral Path (Static):", 140.0f, spiral, "Following the winding path...", false, alignment, IM_COL32(100, 255, 150, 255) },
    };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const auto& t : texts)
    {
        ImGui::Text("%s", t.Caption);
        const ImVec2 corner = canvas(ImVec2(400.0f, t.Height), IM_COL32(20, 25, 35, 255));
        draw_path_lines(draw, t.Path, corner, IM_COL32(60, 60, 80, 255), 1.0f);
        iam_text_path_opts opts;
        // The origin is the canvas corner, so the canvas-local path coordinates land inside the
        // canvas, like the guide line drawn under the text.
        opts.origin = corner;
        opts.letter_spacing = letter_spacing;
        opts.font_scale = font_scale;
        opts.align = t.Align;
        opts.color = t.Colour;
        // The wave and the arc use progress, while the spiral ignores it and is always drawn in
        // full.
        if (t.Animated)
            iam_text_path_animated(t.Path, t.Text, progress, opts);
        else
            iam_text_path(t.Path, t.Text, opts);
    }
    ImGui::TextDisabled("Text uses arc-length parameterization for constant character spacing.");
}

} // namespace iam_demo
