// Pages 19 to 24 of the documentation window: "19. Utility Functions" (colour blending, anchor sizes, preset
// evaluation, clip queries, table resolution), "20. Smooth Noise", "21. Path Morphing Tween" (a dot running
// round a circle that morphs into a square), "22. Curve Functions" (Bezier curves with a moving point and its
// tangent), "23. Quad Transforms" (spinning quads) and "24. Text Sizing Helpers" (widths and durations of an
// edited text).
//
// [SECTION] Shared helpers
// [SECTION] Page 19: utility functions
// [SECTION] Page 20: smooth noise
// [SECTION] Page 21: path morphing tween
// [SECTION] Page 22: curve functions
// [SECTION] Page 23: quad transforms
// [SECTION] Page 24: text sizing helpers
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Shared helpers
//-----------------------------------------------------------------------------

// A time that grows by dt x rate and has the period taken off once it passes it.
float advance_wrapping(float& time, float rate, float period, float dt)
{
    // For example, time 0.9 with rate 0.4 and dt 0.5 gives 1.1, and one period of 1 is taken off
    // to leave 0.1.
    time += dt * rate;
    if (time > period)
        time -= period;
    // Every caller uses the updated reference and ignores this return.
    return time;
}

//-----------------------------------------------------------------------------
// [SECTION] Page 19: utility functions
//-----------------------------------------------------------------------------

void blend_example(float)
{
    // A fixed red and blue are blended with the slider's t in the chosen colour space. The three
    // buttons show A, the result and B.
    static float t = 0.5f;
    static int space = iam_col_oklab;
    static const char* const spaces[] = { "sRGB", "Linear", "HSV", "OKLAB", "OKLCH" };
    ImGui::SliderFloat("Blend##blend", &t, 0.0f, 1.0f, "%.3f");
    // The index is passed straight as the colour space, so the names must follow the numeric order
    // of the iam_col_ constants.
    ImGui::Combo("Color Space##blend", &space, spaces, IM_ARRAYSIZE(spaces));
    // These endpoints are fixed; only t and the space change the result.
    const ImVec4 a(1, 0, 0, 1), b(0, 0, 1, 1);
    const ImVec4 result = iam_get_blended_color(a, b, t, space);
    ImGui::ColorButton("A##blend", a, 0, ImVec2(40, 20));
    ImGui::SameLine();
    ImGui::Text("->");
    ImGui::SameLine();
    ImGui::ColorButton("Result##blend", result, 0, ImVec2(80, 20));
    ImGui::SameLine();
    ImGui::Text("<-");
    ImGui::SameLine();
    ImGui::ColorButton("B##blend", b, 0, ImVec2(40, 20));
}

void anchor_sizes(float)
{
    // Both sizes are read fresh each frame, so they follow resizing and the cursor's place in the
    // window.
    ImGui::Text("Current anchor sizes:");
    const ImVec2 content = iam_anchor_size(iam_anchor_window_content);
    // (what is left below the cursor: none, rather than a negative height, once scrolled past it)
    ImGui::BulletText("Content: %.0f x %.0f", ImMax(content.x, 0.0f), ImMax(content.y, 0.0f));
    // The window size is printed without the clamp applied to the content size.
    const ImVec2 window = iam_anchor_size(iam_anchor_window);
    ImGui::BulletText("Window: %.0f x %.0f", window.x, window.y);
}

} // namespace

// Only the first two nodes have examples; the last three pass nullptr and show prose and listing
// alone.
void doc_page_utility_functions()
{
    doc_section_header("UTILITY FUNCTIONS",
                       "Standalone helper functions for color blending, easing evaluation, anchor size queries, and clip information.");
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "iam_get_blended_color", prose::p19_blend, listing::p19_blend, blend_example },
        { "iam_anchor_size", prose::p19_anchor, listing::p19_anchor, anchor_sizes },
        { "iam_eval_preset", prose::p19_eval, listing::p19_eval, nullptr },
        { "Clip Information", prose::p19_clip_info, listing::p19_clip_info, nullptr },
        { "iam_set_ease_lut_samples", prose::p19_lut, listing::p19_lut, nullptr },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 20: smooth noise
//-----------------------------------------------------------------------------

namespace {

// The sliders feed straight into the call below, so a change takes effect in the same frame.
void smooth_noise_example(float dt)
{
    static float amplitude = 20.0f;
    static float speed = 1.5f;
    ImGui::SliderFloat("Amplitude##noise", &amplitude, 5.0f, 50.0f, "%.3f");
    ImGui::SliderFloat("Speed##noise", &speed, 0.5f, 5.0f, "%.3f");
    // One amplitude slider drives both axes. The offset is added to the canvas centre (100,50).
    const ImVec2 offset = iam_smooth_noise_vec2(ImGui::GetID("smooth_noise_demo"), ImVec2(amplitude, amplitude), speed, dt);
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImGui::GetWindowDrawList()->AddCircleFilled(origin + ImVec2(100 + offset.x, 50 + offset.y), 15.0f, kDocAccent);
    doc_canvas_end(size);
    ImGui::Text("Offset: (%.1f, %.1f)", offset.x, offset.y);
}

} // namespace

void doc_page_smooth_noise()
{
    doc_section_header("SMOOTH NOISE", prose::p20_intro);
    const float dt = clamped_delta_time();
    // The second node has no prose or listing, only the example.
    const DocNode nodes[] = {
        { "Smooth Noise Functions", prose::p20_functions, listing::p20_functions, nullptr },
        { "Interactive Example##smooth_noise", nullptr, nullptr, smooth_noise_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 21: path morphing tween
//-----------------------------------------------------------------------------

namespace {

// Two paths are built once: a circle of radius 35 round (100,50) and a 60x60 square. The slider
// blends their shapes while a dot runs round the blended outline.
void morph_example(float dt)
{
    static const ImGuiID path_a = doc_hash("doc_path_morph_a");
    static const ImGuiID path_b = doc_hash("doc_path_morph_b");
    static bool built = false;
    static float blend = 0.0f;
    static float position = 0.0f;
    if (!built)
    {
        // 0.5522848 is the usual cubic Bezier handle factor for a quarter circle, so k ≈ 19.33
        // gives handles for radius 35.
        const float k = 35.0f * 0.5522848f;
        // Four quarter arcs run from (135,50) through (100,85), (65,50) and (100,15) back to the
        // start.
        iam_path::begin(path_a, ImVec2(135, 50))
            .cubic_to(ImVec2(135, 50 + k), ImVec2(100 + k, 85), ImVec2(100, 85))
            .cubic_to(ImVec2(100 - k, 85), ImVec2(65, 50 + k), ImVec2(65, 50))
            .cubic_to(ImVec2(65, 50 - k), ImVec2(100 - k, 15), ImVec2(100, 15))
            .cubic_to(ImVec2(100 + k, 15), ImVec2(135, 50 - k), ImVec2(135, 50))
            .end();
        // This is a closed square from (70,20) to (130,80), inside the 200x100 canvas like the
        // circle.
        iam_path::begin(path_b, ImVec2(130, 20)).line_to(ImVec2(130, 80)).line_to(ImVec2(70, 80)).line_to(ImVec2(70, 20)).close().end();
        // Arc tables for both paths are made once, after each path has ended.
        iam_path_build_arc_lut(path_a, 64);
        iam_path_build_arc_lut(path_b, 64);
        built = true;
    }
    ImGui::SliderFloat("Circle <-> Square##morph", &blend, 0.0f, 1.0f, "%.3f");
    // position loops over 0..1 at 0.4 per second, one lap every 2.5 s.
    advance_wrapping(position, 0.4f, 1.0f, dt);
    iam_morph_opts opts;
    // 64 samples with arc-length spacing. The same opts serve the outline and the dot, so the dot
    // stays on the drawn shape.
    opts.samples = 64;
    opts.use_arc_length = true;
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The outline is 51 points joined as 50 lines, each morphed with the same blend.
    for (int i = 1; i <= 50; i++)
        draw->AddLine(origin + iam_path_morph(path_a, path_b, (i - 1) / 50.0f, blend, opts),
                      origin + iam_path_morph(path_a, path_b, i / 50.0f, blend, opts), IM_COL32(80, 80, 120, 255), 2.0f);
    // The dot uses the same morph at the wrapping position, so it travels round whatever shape the
    // slider blends to.
    draw->AddCircleFilled(origin + iam_path_morph(path_a, path_b, position, blend, opts), 8.0f, kDocAccent);
    doc_canvas_end(size);
}

} // namespace

void doc_page_path_morph_tween()
{
    doc_section_header("PATH MORPHING TWEEN", prose::p21_intro);
    const float dt = clamped_delta_time();
    // The first two nodes are text and listing only; the example node has prose but no listing.
    const DocNode nodes[] = {
        { "iam_tween_path_morph", prose::p21_tween, listing::p21_tween, nullptr },
        { "Morph Options", prose::p21_options, listing::p21_options, nullptr },
        { "Interactive Example##path_morphing", prose::p21_example, nullptr, morph_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 22: curve functions
//-----------------------------------------------------------------------------

namespace {

// Colour i marks control point i: red, orange, green, blue, as tangent_example's caption names
// them.
const ImU32 kPointColours[4] = { IM_COL32(255, 100, 100, 200), IM_COL32(255, 200, 100, 200), IM_COL32(100, 255, 100, 200),
                                 IM_COL32(100, 100, 255, 200) };

// A cubic Bezier in a canvas: the given control lines, the control-point dots and the curve in `segments` lines.
void draw_bezier(ImVec2 origin, const ImVec2 (&p)[4], const int (&lines)[3][2], int line_count, int segments)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // lines holds index pairs into p, and only the first line_count rows are drawn.
    for (int i = 0; i < line_count; i++)
        draw->AddLine(origin + p[lines[i][0]], origin + p[lines[i][1]], IM_COL32(60, 60, 80, 255), 1.0f);
    // Segment j joins the curve at t = (j-1)/segments and j/segments, so 40 segments step t by
    // 0.025.
    for (int j = 1; j <= segments; j++)
        draw->AddLine(origin + iam_bezier_cubic(p[0], p[1], p[2], p[3], (j - 1) / static_cast<float>(segments)),
                      origin + iam_bezier_cubic(p[0], p[1], p[2], p[3], j / static_cast<float>(segments)), kDocAccent, 2.0f);
    // The dots are drawn last, so they sit on top of the lines and the curve.
    for (int i = 0; i < 4; i++)
        draw->AddCircleFilled(origin + p[i], 4.0f, kPointColours[i]);
}

constexpr ImU32 kMovingPoint = IM_COL32(255, 255, 100, 255);

// The control points are rebuilt each frame; only t is kept between frames.
void bezier_example(float dt)
{
    static float t = 0.0f;
    advance_wrapping(t, 0.4f, 1.0f, dt);
    const ImVec2 p[4] = { ImVec2(20, 70), ImVec2(60, 15), ImVec2(140, 85), ImVec2(180, 30) };
    // The third row {0,0} only fills the array's fixed shape. line_count 2 leaves it undrawn,
    // giving the handles P0-P1 and P2-P3.
    const int lines[3][2] = { { 0, 1 }, { 2, 3 }, { 0, 0 } };
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    draw_bezier(origin, p, lines, 2, 40);
    // The moving point loops every 2.5 s at rate 0.4.
    ImGui::GetWindowDrawList()->AddCircleFilled(origin + iam_bezier_cubic(p[0], p[1], p[2], p[3], t), 6.0f, kMovingPoint);
    doc_canvas_end(size);
    ImGui::Text("t = %.2f", t);
}

// Draws all three control lines and the curve in 50 segments, then a yellow point and a 25 px
// tangent line at the looping t.
void tangent_example(float dt)
{
    static float t = 0.0f;
    // (fixed: nothing on the page moves them)
    static ImVec2 p[4] = { ImVec2(20, 80), ImVec2(60, 20), ImVec2(140, 80), ImVec2(180, 30) };
    // One pass along the curve every 2 s.
    advance_wrapping(t, 0.5f, 1.0f, dt);
    const int lines[3][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 } };
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    draw_bezier(origin, p, lines, 3, 50);
    const ImVec2 point = iam_bezier_cubic(p[0], p[1], p[2], p[3], t);
    // The derivative's length is the curve's speed, not a screen length, so it is rescaled to 25
    // px. At t = 0 it is 3(P1-P0) = (120,-180), length ≈ 216.3, scaled to about (13.9,-20.8).
    ImVec2 d = iam_bezier_cubic_deriv(p[0], p[1], p[2], p[3], t);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // This guards the division where the derivative is near zero; the raw short vector is drawn
    // then.
    if (length > 0.001f)
        d = d * (25.0f / length);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(origin + point, 6.0f, kMovingPoint);
    draw->AddLine(origin + point, origin + point + d, IM_COL32(255, 100, 100, 255), 2.0f);
    doc_canvas_end(size);
    ImGui::Text("Control points: P0(red) P1(orange) P2(green) P3(blue)");
    ImGui::Text("Yellow dot with tangent arrow");
}

} // namespace

void doc_page_curve_functions()
{
    doc_section_header("CURVE FUNCTIONS", prose::p22_intro);
    const float dt = clamped_delta_time();
    // The middle node has no example; the last one gives prose and an example without a listing.
    const DocNode nodes[] = {
        { "Bezier Curves", prose::p22_bezier, listing::p22_bezier, bezier_example, "Interactive Example (cubic bezier):" },
        { "Catmull-Rom Splines", prose::p22_catmull, listing::p22_catmull, nullptr },
        { "Interactive Example##curve_functions", prose::p22_example, nullptr, tangent_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 23: quad transforms
//-----------------------------------------------------------------------------

namespace {

// 2π as a float; the angles on this page wrap at this value.
constexpr float kTwoPi = 6.2831855f;

void filled_quad(const ImVec2 (&q)[4], ImU32 fill, ImU32 outline)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The fill comes first, then the 2 px outline over it.
    draw->AddQuadFilled(q[0], q[1], q[2], q[3], fill);
    draw->AddQuad(q[0], q[1], q[2], q[3], outline, 2.0f);
}

void spin_example(float dt)
{
    static float angle = 0.0f;
    // At 1.5 rad/s, one turn takes about 4.19 s.
    advance_wrapping(angle, 1.5f, kTwoPi, dt);
    const ImVec2 size(180, 80);
    const ImVec2 origin = doc_canvas_begin(size);
    // The corners form a 50x24 box round (0,0), and the call is given the centre (90,40) of the
    // 180x80 canvas.
    ImVec2 quad[4] = { ImVec2(-25, -12), ImVec2(25, -12), ImVec2(25, 12), ImVec2(-25, 12) };
    iam_transform_quad(quad, ImVec2(0, 0), angle, origin + ImVec2(90, 40));
    filled_quad(quad, IM_COL32(91, 194, 231, 200), IM_COL32(120, 220, 255, 255));
    doc_canvas_end(size);
}

// Unlike spin_example, this ignores the page's dt and shows both quad helpers side by side.
void rotating_quads_example(float)
{
    static bool auto_rotate = true;
    static float angle = 0.0f;
    ImGui::Checkbox("Auto Rotate", &auto_rotate);
    // While checked, the angle advances by itself. Unchecked, a slider over 0 to 2π edits the same
    // static, so rotation resumes from where it was left.
    if (auto_rotate)
    {
        // (Dear ImGui's own frame time, unclamped, unlike the other examples of the page)
        angle += 2.0f * ImGui::GetIO().DeltaTime;
        // At 2 rad/s a turn takes about 3.14 s, and one period is taken off once the angle passes
        // 2π.
        if (angle > kTwoPi)
            angle -= kTwoPi;
    }
    else
        ImGui::SliderFloat("Angle", &angle, 0.0f, 6.28318548f, "%.3f");
    const ImVec2 size(300, 150);
    const ImVec2 origin = doc_canvas_begin(size, 0.0f);
    // The two centres are at x 80 and 220, both at half the 150 px height.
    const ImVec2 a = origin + ImVec2(80, 75), b = origin + ImVec2(220, 75);
    // A 60x30 box round (0,0), the point passed next to iam_transform_quad.
    ImVec2 quad[4] = { ImVec2(-30, -15), ImVec2(30, -15), ImVec2(30, 15), ImVec2(-30, 15) };
    iam_transform_quad(quad, ImVec2(0, 0), angle, a);
    filled_quad(quad, IM_COL32(100, 150, 255, 200), IM_COL32(150, 200, 255, 255));
    // Zeroed here, then filled in by iam_make_glyph_quad.
    ImVec2 glyph[4] = {};
    // π/4 is added, so the glyph quad sits 45° from the blue one at every angle.
    iam_make_glyph_quad(glyph, b, angle + 0.785398185f, 50.0f, 30.0f, 0.0f);
    filled_quad(glyph, IM_COL32(255, 150, 100, 200), IM_COL32(255, 200, 150, 255));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The labels go under the shapes, at y 130 within the canvas.
    draw->AddText(ImVec2(a.x - 40, origin.y + 130), IM_COL32(200, 200, 200, 255), "transform_quad");
    draw->AddText(ImVec2(b.x - 50, origin.y + 130), IM_COL32(200, 200, 200, 255), "make_glyph_quad");
    doc_canvas_end(size);
    ImGui::Text("Blue: iam_transform_quad | Orange: iam_make_glyph_quad");
}

} // namespace

void doc_page_quad_transforms()
{
    doc_section_header("QUAD TRANSFORMS", prose::p23_intro);
    const float dt = clamped_delta_time();
    // The glyph node has no example; the first node gives its own example caption.
    const DocNode nodes[] = {
        { "iam_transform_quad", prose::p23_transform, listing::p23_transform, spin_example, "Interactive Example:" },
        { "iam_make_glyph_quad", prose::p23_glyph, listing::p23_glyph, nullptr },
        { "Visual Example: Rotating Quads", prose::p23_visual, nullptr, rotating_quads_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 24: text sizing helpers
//-----------------------------------------------------------------------------

namespace {

// The edits live in statics. Each frame the widths and the duration are recomputed from the
// current text and settings, then shown as numbers and as a bar.
void text_sizing_example(float)
{
    // The buffer is 64 bytes, so it holds at most 63 characters plus the terminator; InputText
    // gets the full size.
    static char text[64] = "Hello World";
    static float letter_spacing = 2.0f, font_scale = 1.0f, char_delay = 0.05f, char_duration = 0.3f;
    ImGui::InputText("Text", text, sizeof(text));
    ImGui::SliderFloat("Letter Spacing", &letter_spacing, 0.0f, 10.0f, "%.3f");
    // (clamped also when typed in: a font scale of 0 asks Dear ImGui for a font of size 0, which it refuses)
    ImGui::SliderFloat("Font Scale", &font_scale, 0.5f, 2.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::Separator();
    ImGui::Text("Stagger Animation Settings:");
    ImGui::SliderFloat("Char Delay", &char_delay, 0.01f, 0.2f, "%.3f");
    ImGui::SliderFloat("Char Duration", &char_duration, 0.1f, 1.0f, "%.3f");

    iam_text_path_opts path_opts;
    path_opts.letter_spacing = letter_spacing;
    // Font scale reaches only the path width; letter spacing reaches both widths.
    path_opts.font_scale = font_scale;
    // Computed before anything is drawn, from the same buffer the input edits this frame.
    const float path_width = iam_text_path_width(text, path_opts);
    iam_text_stagger_opts stagger_opts;
    stagger_opts.char_delay = char_delay;
    stagger_opts.char_duration = char_duration;
    stagger_opts.letter_spacing = letter_spacing;
    const float stagger_width = iam_text_stagger_width(text, stagger_opts);
    // Delay and duration are set on the stagger options that this duration call reads.
    const float stagger_duration = iam_text_stagger_duration(text, stagger_opts);

    ImGui::Separator();
    ImGui::TextColored(ImVec4(0.4f, 0.8f, 1, 1), "Calculated Values:");
    ImGui::BulletText("Path Text Width: %.1f px", path_width);
    ImGui::BulletText("Stagger Text Width: %.1f px", stagger_width);
    ImGui::BulletText("Stagger Duration: %.2f sec", stagger_duration);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The bar is capped at 300 px, the outline's width; a wider text still shows its full value
    // above.
    draw->AddRectFilled(origin, origin + ImVec2(ImMin(path_width, 300.0f), 20), IM_COL32(100, 180, 255, 200));
    draw->AddRect(origin, origin + ImVec2(300, 20), IM_COL32(100, 100, 100, 255), 0.0f, 0, 1.0f);
    // Draw-list calls don't move the cursor, so Dummy reserves the bar's room plus 4 px.
    ImGui::Dummy(ImVec2(300, 24));
    ImGui::Text("Width visualization (max 300px shown)");
}

} // namespace

void doc_page_text_sizing()
{
    doc_section_header("TEXT SIZING HELPERS", "Calculate text dimensions for layout planning before rendering.");
    const DocNode nodes[] = {
        { "iam_text_path_width", prose::p24_path_width, listing::p24_path_width, nullptr },
        { "iam_text_stagger_width/duration", prose::p24_stagger, listing::p24_stagger, nullptr },
        { "Visual Example: Text Sizing Demo", prose::p24_visual, nullptr, text_sizing_example },
    };
    // The only example ignores its dt, so 0 is passed instead of a clamped time.
    doc_draw_nodes(nodes, 0.0f);
}

} // namespace iam_docs
