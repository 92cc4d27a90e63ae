// The "Easing & Tweens" header: easing curves and the engine's tweens.
//
//   "Easing Functions"   demo_easing_functions: preset curve with a Play dot; bezier, spring and steps
//                        previews drawn with local curve functions; a gallery of all 31 presets
//   "Custom Easing"      demo_custom_easing: three curves registered in custom slots 0-2, a bar tweened
//                        with the selected one
//   "Basic Tweens"       demo_basic_tweens: float, vec2, int and vec4 tweens, a multi-property shape, a
//                        staggered wave, four springs and a counting number
//   "Color Tweens"       demo_color_tweens: one colour change in the five colour spaces
//   "Per-Axis Easing"    demo_per_axis_easing: "Vec2 Per-Axis", "Color Per-Channel", "Bounce Landing Effect"
//   "Tween Policies"     demo_tween_policies: crossfade, cut and queue as bars, then "Visual Comparison"
//
// [SECTION] Curve functions
// [SECTION] Shared drawing
// [SECTION] Easing Functions
// [SECTION] Custom Easing
// [SECTION] Basic Tweens
// [SECTION] Color Tweens
// [SECTION] Per-Axis Easing
// [SECTION] Tween Policies
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"
#include "anim/anim_internal.h"

#include <cmath>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] Curve functions
//-----------------------------------------------------------------------------

// The preview's curve is the engine's own bezier evaluation (five Newton steps on x).
float demo_bezier_y(float x, float x1, float y1, float x2, float y2)
{
    return iam_bezier_ease(x, x1, y1, x2, y2);
}

// This is the closed-form unit-step response of a damped spring that starts at 0 and heads for 1,
// with w0 = √(k/m) and damping ratio ζ = c / (2√(k·m)). With the preview defaults m = 1, k = 120,
// c = 20, w0 ≈ 10.95 and ζ ≈ 0.913, so the underdamped branch runs with wd ≈ 4.47. m and k must be
// positive for the roots.
float demo_spring_curve(float t, float m, float k, float c, float vi)
{
    const float w0 = std::sqrt(k / m);
    const float zeta = c / (2.0f * std::sqrt(k * m));
    // In the underdamped case, ζ < 1, the result oscillates around 1 while decaying. At t = 0 the
    // bracket equals 1, so the curve starts at 0. vi enters only this branch, through the sine
    // coefficient.
    if (zeta < 1.0f)
    {
        const float wd = w0 * std::sqrt(1.0f - zeta * zeta);
        return 1.0f - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + ((zeta * w0 + vi) / wd) * std::sin(wd * t));
    }
    // The critically damped formula is used only when ζ is exactly 1, since it is an equality test
    // on a float ratio.
    if (zeta == 1.0f)
        return 1.0f - std::exp(-w0 * t) * (1.0f + w0 * t);
    // In the overdamped case, r splits the decay into a slow rate (ζ·w0 − r) and a fast one (ζ·w0
    // + r). The result averages the two exponentials, and both equal 1 at t = 0.
    const float r = w0 * std::sqrt(zeta * zeta - 1.0f);
    return 1.0f - 0.5f * (std::exp(-(zeta * w0 - r) * t) + std::exp(-(zeta * w0 + r) * t));
}

// This quantises t into count levels; a count of zero or less is treated as 1. Mode 0 jumps at the
// end of each step, mode 1 at the start, and mode 2 at both ends, using n + 1 levels. Example with
// n = 5 and t = 0.3 (x = 1.5): mode 0 gives 0.2, mode 1 gives 0.4, and mode 2 gives 2/6 ≈ 0.333.
float demo_steps_curve(float t, int count, int mode)
{
    const float n = static_cast<float>(count > 0 ? count : 1);
    const float x = t * n;
    if (mode == 1)
        return std::floor(x + 1.0f) / n;
    if (mode == 2)
        return (std::floor(x) + 1.0f) / (n + 1.0f);
    return std::floor(x) / n;
}

// Smoothstep gives 0 at t = 0 and 1 at t = 1, with zero slope at both ends and 0.5 at t = 0.5.
float demo_ease_smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// This is the familiar out-bounce curve: four parabolas with the same curvature n. The first rises
// from 0 to exactly 1 at t = 1/d ≈ 0.364. Each later arc dips less, to 0.75, 0.9375 and 0.984375,
// before returning to 1. The last reaches 1 at t = 1.
float demo_ease_bouncy(float t)
{
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d)
        return n * t * t;
    if (t < 2.0f / d)
    {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d)
    {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// A sine of three half-turns is added to linear motion and scaled by (1 − t). The result starts at
// 0, ends at 1 and wobbles around the line in between. At t = 1/6 it gives 0.167 + 0.25 ≈ 0.417.
float demo_ease_wobble(float t)
{
    return t + std::sin(t * 3.14159f * 3.0f) * (1.0f - t) * 0.3f;
}

// This returns one column per 310 px of width, truncated and clamped to 1..4. For example, a width
// of 700 gives 2 and a width of 200 gives 1.
int demo_gallery_columns(float available_width)
{
    return ImClamp(static_cast<int>(available_width / 310.0f), 1, 4);
}

//-----------------------------------------------------------------------------
// [SECTION] Shared drawing
//-----------------------------------------------------------------------------

namespace {

// These are panel, border, grid and curve colours shared by the previews in this file.
constexpr ImU32 kPanel = IM_COL32(40, 40, 45, 255);
constexpr ImU32 kPanelBorder = IM_COL32(80, 80, 85, 255);
constexpr ImU32 kGrid = IM_COL32(60, 60, 65, 255);
constexpr ImU32 kCurve = IM_COL32(100, 180, 255, 255);

// A preview's Play/Reset switch and its clock.
struct Preview
{
    // The flag selects which label the button shows and whether Advance moves the clock.
    bool playing = false;
    // This holds the seconds since Play was pressed, returned to 0 by Button and by wrapping in
    // Advance.
    float time = 0.0f;

    // Every press flips between playing and stopped and zeroes the clock. Reset therefore stops
    // the preview rather than restarting it.
    void Button(const char* play_label, const char* reset_label)
    {
        if (ImGui::Button(playing ? reset_label : play_label))
        {
            playing = !playing;
            time = 0.0f;
        }
    }
    // The clock runs only while playing. Past wrap it returns to 0, so the preview replays in a
    // loop.
    void Advance(float dt, float wrap)
    {
        if (!playing)
            return;
        time += dt;
        // The previews draw their dot only up to 1.5 s (2 s for the spring). The time left before
        // wrap is a pause with no dot before the replay.
        if (time > wrap)
            time = 0.0f;
    }
};

// This fills a rectangle and outlines it with a 1 px border in the shared panel colours.
void draw_panel(ImDrawList* draw, ImVec2 pos, ImVec2 size)
{
    draw->AddRectFilled(pos, pos + size, kPanel);
    draw->AddRect(pos, pos + size, kPanelBorder, 0.0f, 0, 1.0f);
}

// The combo's index is passed straight to iam_eval_preset as the preset type. This order must
// therefore follow the numeric order of the preset values.
const char* const kPresetNames[31] = {
    "iam_ease_linear", "iam_ease_in_quad", "iam_ease_out_quad", "iam_ease_in_out_quad", "iam_ease_in_cubic",
    "iam_ease_out_cubic", "iam_ease_in_out_cubic", "iam_ease_in_quart", "iam_ease_out_quart", "iam_ease_in_out_quart",
    "iam_ease_in_quint", "iam_ease_out_quint", "iam_ease_in_out_quint", "iam_ease_in_sine", "iam_ease_out_sine",
    "iam_ease_in_out_sine", "iam_ease_in_expo", "iam_ease_out_expo", "iam_ease_in_out_expo", "iam_ease_in_circ",
    "iam_ease_out_circ", "iam_ease_in_out_circ", "iam_ease_in_back", "iam_ease_out_back", "iam_ease_in_out_back",
    "iam_ease_in_elastic", "iam_ease_out_elastic", "iam_ease_in_out_elastic", "iam_ease_in_bounce",
    "iam_ease_out_bounce", "iam_ease_in_out_bounce",
};

// These are short labels, indexed by the same preset type as the gallery loop counter. They keep
// the same order as kPresetNames.
const char* const kGalleryNames[31] = {
    "Linear", "In Quad", "Out Quad", "InOut Quad", "In Cubic", "Out Cubic", "InOut Cubic", "In Quart", "Out Quart",
    "InOut Quart", "In Quint", "Out Quint", "InOut Quint", "In Sine", "Out Sine", "InOut Sine", "In Expo",
    "Out Expo", "InOut Expo", "In Circ", "Out Circ", "InOut Circ", "In Back", "Out Back", "InOut Back",
    "In Elastic", "Out Elastic", "InOut Elastic", "In Bounce", "Out Bounce", "InOut Bounce",
};

// Sliders whose values divide or count: typed values (Ctrl+click) stay in range too.
constexpr ImGuiSliderFlags kClamp = ImGuiSliderFlags_AlwaysClamp;

//-----------------------------------------------------------------------------
// [SECTION] Easing Functions
//-----------------------------------------------------------------------------

int demo_ease_preset = iam_ease_out_cubic;
// The bezier control points are x1, y1, x2, y2, bound to the four sliders.
float demo_bezier_params[4] = { 0.25f, 0.1f, 0.25f, 1.0f };
// The spring settings are mass, stiffness, damping and initial velocity, in the argument order of
// demo_spring_curve.
float demo_spring_params[4] = { 1.0f, 120.0f, 20.0f, 0.0f };
// The step count is kept at 1..12 by the clamped slider.
int demo_steps_count = 5;
int demo_steps_mode = 0;
// When this is on, the gallery clock runs every frame; Reset only zeroes it.
bool demo_gallery_auto_play = true;
float demo_gallery_time = 0.0f;
// This is the gallery playback length, clamped to 0.5..3 s so the division that yields progress
// never sees zero.
float demo_gallery_duration = 1.5f;
// Each preview keeps its own play state and clock across frames.
Preview demo_preset_preview, demo_bezier_preview, demo_spring_preview, demo_steps_preview;

// This draws the preset picker and a 300 px plot of the chosen curve. A Play dot runs along the
// curve, and a second track below shows the eased value as a horizontal position.
void preset_preview(float dt)
{
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Preset:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(350.0f);
    // The combo writes the chosen index into demo_ease_preset, which is read directly as the
    // preset type.
    ImGui::Combo("##iam_ease_preset", &demo_ease_preset, kPresetNames, 31);
    ImGui::SameLine();
    demo_preset_preview.Button("Play##EasePreview", "Reset##EasePreview");
    // These range tests rely on the back and elastic presets each being numbered consecutively.
    if (demo_ease_preset >= iam_ease_in_back && demo_ease_preset <= iam_ease_in_out_back)
        ImGui::TextDisabled("Parameters: overshoot (default: 1.70158)");
    else if (demo_ease_preset >= iam_ease_in_elastic && demo_ease_preset <= iam_ease_in_out_elastic)
        ImGui::TextDisabled("Parameters: amplitude (default: 1.0), period (default: 0.3)");
    // The clock loops every 2 s: the dot travels for 1.5 s, then pauses for 0.5 s.
    demo_preset_preview.Advance(dt, 2.0f);
    ImGui::Spacing();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    constexpr float kSize = 300.0f;
    draw_panel(draw, pos, ImVec2(kSize, kSize));
    for (int i = 1; i < 4; i++)
    {
        const float f = kSize * static_cast<float>(i) / 4.0f;
        draw->AddLine(ImVec2(pos.x + f, pos.y), ImVec2(pos.x + f, pos.y + kSize), kGrid, 1.0f);
        draw->AddLine(ImVec2(pos.x, pos.y + f), ImVec2(pos.x + kSize, pos.y + f), kGrid, 1.0f);
    }
    ImVec2 prev(pos.x, pos.y + kSize);
    // The curve is drawn as 100 segments from the bottom-left corner. Values are clamped to
    // −0.2..1.2, so back and elastic overshoots stay close to the panel.
    for (int j = 1; j <= 100; j++)
    {
        const float x = static_cast<float>(j) / 100.0f;
        const float y = ImClamp(iam_eval_preset(demo_ease_preset, x), -0.2f, 1.2f);
        const ImVec2 point(pos.x + kSize * x, pos.y + kSize * (1.0f - y));
        draw->AddLine(prev, point, kCurve, 2.0f);
        prev = point;
    }
    // p runs from 0 to 1 over 1.5 s. The red dot sits on the curve at (p, eased value). The green
    // dot rides a separate track whose x is the eased value clamped to 0..1.
    if (demo_preset_preview.playing && demo_preset_preview.time <= 1.5f)
    {
        const float p = ImMin(demo_preset_preview.time / 1.5f, 1.0f);
        const float v = iam_eval_preset(demo_ease_preset, p);
        draw->AddCircleFilled(ImVec2(pos.x + kSize * p, pos.y + kSize * (1.0f - ImClamp(v, -0.2f, 1.2f))), 8.0f, IM_COL32(255, 100, 100, 255));
        // The track occupies y + 320..340, below the 300 px plot. The Dummy on the next line
        // reserves that full 340 px height.
        draw->AddRectFilled(ImVec2(pos.x, pos.y + 320.0f), ImVec2(pos.x + kSize, pos.y + 340.0f), kPanel);
        draw->AddCircleFilled(ImVec2(pos.x + kSize * ImClamp(v, 0.0f, 1.0f), pos.y + 330.0f), 8.0f, IM_COL32(100, 255, 100, 255));
    }
    ImGui::Dummy(ImVec2(kSize, 340.0f));
}

// This edits a cubic bezier with fixed endpoints (0,0) and (1,1), drawing its handles and the
// curve, plus a dot that follows it in time.
void bezier_preview(float dt)
{
    float* b = demo_bezier_params;
    // The x sliders stay in 0..1, while y may range from −1 to 2 so the curve can undershoot or
    // overshoot.
    ImGui::SliderFloat("x1", &b[0], 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("y1", &b[1], -1.0f, 2.0f, "%.3f");
    ImGui::SliderFloat("x2", &b[2], 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("y2", &b[3], -1.0f, 2.0f, "%.3f");
    demo_bezier_preview.Button("Play##bezier", "Reset##bezier");
    demo_bezier_preview.Advance(dt, 2.0f);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    constexpr float kSize = 300.0f;
    draw_panel(draw, pos, ImVec2(kSize, kSize));
    // p0 and p3 are the fixed bottom-left and top-right corners. The control points map y upward,
    // so y = 1 lands on the top edge.
    const ImVec2 p0(pos.x, pos.y + kSize);
    const ImVec2 p1(pos.x + kSize * b[0], pos.y + kSize * (1.0f - b[1]));
    const ImVec2 p2(pos.x + kSize * b[2], pos.y + kSize * (1.0f - b[3]));
    const ImVec2 p3(pos.x + kSize, pos.y);
    draw->AddLine(p0, p1, IM_COL32(255, 100, 100, 150), 1.0f);
    draw->AddLine(p3, p2, IM_COL32(100, 100, 255, 150), 1.0f);
    draw->AddCircleFilled(p1, 5.0f, IM_COL32(255, 100, 100, 255));
    draw->AddCircleFilled(p2, 5.0f, IM_COL32(100, 100, 255, 255));
    draw->AddBezierCubic(p0, p1, p2, p3, IM_COL32(100, 255, 100, 255), 2.0f, 64);
    // The dot is placed by evaluating y for x = p, so it lies on the drawn curve while its x
    // advances at constant speed for 1.5 s.
    if (demo_bezier_preview.playing && demo_bezier_preview.time <= 1.5f)
    {
        const float p = ImMin(demo_bezier_preview.time / 1.5f, 1.0f);
        const float y = ImClamp(demo_bezier_y(p, b[0], b[1], b[2], b[3]), -0.2f, 1.2f);
        draw->AddCircleFilled(ImVec2(pos.x + kSize * p, pos.y + kSize * (1.0f - y)), 6.0f, IM_COL32(255, 255, 100, 255));
    }
    ImGui::Dummy(ImVec2(kSize, kSize));
    ImGui::TextDisabled("Usage: iam_ease_bezier(%.2f, %.2f, %.2f, %.2f)", b[0], b[1], b[2], b[3]);
}

// This plots the spring's step response for the slider values and animates a dot along it.
void spring_preview(float dt)
{
    float* s = demo_spring_params;
    // Mass, stiffness and damping are clamped because the curve divides by mass and takes square
    // roots of k/m and k·m. Initial velocity is left unclamped.
    ImGui::SliderFloat("Mass", &s[0], 0.1f, 5.0f, "%.3f", kClamp);
    ImGui::SliderFloat("Stiffness", &s[1], 10.0f, 500.0f, "%.3f", kClamp);
    ImGui::SliderFloat("Damping", &s[2], 1.0f, 50.0f, "%.3f", kClamp);
    ImGui::SliderFloat("Initial Velocity", &s[3], -10.0f, 10.0f, "%.3f");
    demo_spring_preview.Button("Play##spring", "Reset##spring");
    // The dot travels for 2 s, then pauses until the 3 s wrap.
    demo_spring_preview.Advance(dt, 3.0f);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size(300.0f, 180.0f);
    draw_panel(draw, pos, size);
    // This reference line marks the target value 1. The curve scales values by 0.8 from the
    // bottom, so 1 lands 20 % below the top edge.
    draw->AddLine(ImVec2(pos.x, pos.y + size.y * 0.2f), ImVec2(pos.x + size.x, pos.y + size.y * 0.2f), IM_COL32(100, 100, 100, 100), 1.0f);
    // p in 0..1 across the width stands for 0..2 seconds of spring time. Values are clamped to
    // −0.2..1.4, which leaves room above the target line for overshoot.
    const auto point = [&](float p) {
        const float v = ImClamp(demo_spring_curve(2.0f * p, s[0], s[1], s[2], s[3]), -0.2f, 1.4f);
        return ImVec2(pos.x + size.x * p, pos.y + size.y * (1.0f - 0.8f * v));
    };
    ImVec2 prev(pos.x, pos.y + size.y);
    for (int j = 1; j <= 100; j++)
    {
        const ImVec2 next = point(static_cast<float>(j) / 100.0f);
        draw->AddLine(prev, next, IM_COL32(100, 200, 255, 255), 2.0f);
        prev = next;
    }
    // The dot reuses the same mapping, so it tracks the plotted curve over its 2 s run.
    if (demo_spring_preview.playing && demo_spring_preview.time <= 2.0f)
        draw->AddCircleFilled(point(ImMin(demo_spring_preview.time / 2.0f, 1.0f)), 6.0f, IM_COL32(255, 100, 100, 255));
    ImGui::Dummy(size);
    ImGui::TextDisabled("Usage: iam_ease_spring_desc(%.1f, %.1f, %.1f, %.1f)", s[0], s[1], s[2], s[3]);
}

// This plots a stepped curve for the chosen count and mode, drawing risers wherever the level
// changes, and animates a dot along it.
void steps_preview(float dt)
{
    // The clamp keeps n at least 1, so the guide loop below never divides by zero.
    ImGui::SliderInt("Step Count", &demo_steps_count, 1, 12, "%d", kClamp);
    const char* modes[] = { "Jump End (0)", "Jump Start (1)", "Jump Both (2)" };
    ImGui::Combo("Step Mode", &demo_steps_mode, modes, 3);
    ImGui::SameLine();
    demo_steps_preview.Button("Play##steps", "Reset##steps");
    demo_steps_preview.Advance(dt, 2.0f);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size(250.0f, 150.0f);
    draw_panel(draw, pos, size);
    const int n = demo_steps_count;
    // n + 1 horizontal guides are drawn, one at each level 0, 1/n, …, 1.
    for (int l = 0; l <= n; l++)
    {
        const float y = pos.y + size.y * (1.0f - static_cast<float>(l) / static_cast<float>(n));
        draw->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + size.x, y), IM_COL32(60, 60, 65, 100), 1.0f);
    }
    // The steps are drawn as 100 columns. Each draws the previous sample's level as a flat
    // segment, then a faint riser to the new level wherever the value changed.
    float prev = demo_steps_curve(0.0f, n, demo_steps_mode);
    for (int m = 1; m <= 100; m++)
    {
        const float v = demo_steps_curve(static_cast<float>(m) / 100.0f, n, demo_steps_mode);
        const float x0 = pos.x + size.x * static_cast<float>(m - 1) / 100.0f;
        const float x1 = pos.x + size.x * static_cast<float>(m) / 100.0f;
        const float y_prev = pos.y + size.y * (1.0f - prev);
        draw->AddLine(ImVec2(x0, y_prev), ImVec2(x1, y_prev), IM_COL32(255, 180, 100, 255), 2.0f);
        if (v != prev)
            draw->AddLine(ImVec2(x1, y_prev), ImVec2(x1, pos.y + size.y * (1.0f - v)), IM_COL32(255, 180, 100, 100), 1.0f);
        prev = v;
    }
    // The dot plays for 1.5 s of the 2 s loop. It is placed at the stepped value of its own time,
    // so it jumps along with the curve.
    if (demo_steps_preview.playing && demo_steps_preview.time <= 1.5f)
    {
        const float p = ImMin(demo_steps_preview.time / 1.5f, 1.0f);
        draw->AddCircleFilled(ImVec2(pos.x + size.x * p, pos.y + size.y * (1.0f - demo_steps_curve(p, n, demo_steps_mode))), 6.0f,
                              IM_COL32(100, 255, 200, 255));
    }
    ImGui::Dummy(size);
    ImGui::TextDisabled("Usage: iam_ease_steps_desc(%d, %d)", demo_steps_count, demo_steps_mode);
}

// This draws one 300 px gallery card at the cursor. The card holds the preset's name, a 60-segment
// curve, and at progress q a yellow marker with guides: red to the value axis and green to the
// time axis.
void gallery_cell(ImDrawList* draw, int type, float q)
{
    const ImVec2 cell = ImGui::GetCursorScreenPos();
    constexpr float kCell = 300.0f;
    ImGui::BeginGroup();
    draw->AddRectFilled(cell, cell + ImVec2(kCell, kCell), IM_COL32(30, 30, 35, 255), 4.0f);
    draw->AddRect(cell, cell + ImVec2(kCell, kCell), IM_COL32(60, 60, 70, 255), 4.0f, 0, 1.0f);
    // The graph area is inset 12 px at the sides and 20 px at the top, leaving a strip for the
    // centred name.
    const ImVec2 g0(cell.x + 12.0f, cell.y + 20.0f);
    const ImVec2 gs(276.0f, 268.0f);
    const ImVec2 g1 = g0 + gs;
    draw->AddRectFilled(g0, g1, IM_COL32(20, 20, 25, 255), 2.0f);
    for (int i = 1; i < 4; i++)
    {
        const float fx = gs.x * static_cast<float>(i) / 4.0f;
        const float fy = gs.y * static_cast<float>(i) / 4.0f;
        draw->AddLine(ImVec2(g0.x + fx, g0.y), ImVec2(g0.x + fx, g1.y), IM_COL32(50, 50, 55, 100), 1.0f);
        draw->AddLine(ImVec2(g0.x, g0.y + fy), ImVec2(g1.x, g0.y + fy), IM_COL32(50, 50, 55, 100), 1.0f);
    }
    draw->AddLine(g0, ImVec2(g1.x, g0.y), IM_COL32(80, 80, 80, 150), 1.0f);
    draw->AddLine(ImVec2(g0.x, g1.y), g1, IM_COL32(80, 80, 80, 150), 1.0f);
    // Curve values are clamped to −0.2..1.2 before plotting, the same range the preset preview
    // uses.
    ImVec2 prev(g0.x, g1.y - gs.y * ImClamp(iam_eval_preset(type, 0.0f), -0.2f, 1.2f));
    for (int j = 1; j <= 60; j++)
    {
        const float x = static_cast<float>(j) / 60.0f;
        const ImVec2 next(g0.x + gs.x * x, g1.y - gs.y * ImClamp(iam_eval_preset(type, x), -0.2f, 1.2f));
        draw->AddLine(prev, next, kCurve, 2.0f);
        prev = next;
    }
    // The marker sits at x = q and at the curve's clamped value. It therefore matches the drawn
    // curve exactly at that point.
    const float v = ImClamp(iam_eval_preset(type, q), -0.2f, 1.2f);
    const float px = g0.x + gs.x * q;
    const float py = g1.y - gs.y * v;
    // The red guide and disc mark the value on the left edge; the green ones mark the time on the
    // bottom edge.
    draw->AddLine(ImVec2(g0.x, py), ImVec2(px, py), IM_COL32(255, 80, 80, 150), 1.0f);
    draw->AddCircleFilled(ImVec2(g0.x - 6.0f, py), 5.0f, IM_COL32(255, 80, 80, 255));
    draw->AddLine(ImVec2(px, g1.y), ImVec2(px, py), IM_COL32(80, 255, 80, 150), 1.0f);
    draw->AddCircleFilled(ImVec2(px, g1.y + 6.0f), 5.0f, IM_COL32(80, 255, 80, 255));
    draw->AddCircleFilled(ImVec2(px, py), 6.0f, IM_COL32(255, 220, 100, 255));
    draw->AddCircle(ImVec2(px, py), 6.0f, IM_COL32(255, 255, 255, 200), 0, 1.5f);
    const float name_width = ImGui::CalcTextSize(kGalleryNames[type]).x;
    draw->AddText(ImVec2(cell.x + (kCell - name_width) / 2.0f, cell.y + 3.0f), IM_COL32(220, 220, 220, 255), kGalleryNames[type]);
    // The Dummy reserves the card's size inside the group. That lets SameLine in the caller place
    // the next card beside the whole group.
    ImGui::Dummy(ImVec2(kCell, kCell));
    ImGui::EndGroup();
}

// This draws every preset as a card in a grid and drives all their markers from one shared clock.
void easing_gallery(float dt)
{
    ImGui::TextWrapped("Visual grid showing all standard easing functions side-by-side. Green disc shows X (time), "
                       "red disc shows Y (eased value).");
    ImGui::Checkbox("Auto-play", &demo_gallery_auto_play);
    ImGui::SameLine();
    if (ImGui::Button("Reset##gallery"))
        demo_gallery_time = 0.0f;
    ImGui::SameLine();
    ImGui::SliderFloat("Duration##EaseGallery", &demo_gallery_duration, 0.5f, 3.0f, "%.1fs", kClamp);
    // The clock runs up to duration + 0.5 s before wrapping. Since q is capped at 1, every marker
    // holds at the end of its curve for half a second.
    if (demo_gallery_auto_play)
    {
        demo_gallery_time += dt;
        if (demo_gallery_time > demo_gallery_duration + 0.5f)
            demo_gallery_time = 0.0f;
    }
    // The duration is clamped to at least 0.5 by its slider, so this division is safe.
    const float q = ImMin(demo_gallery_time / demo_gallery_duration, 1.0f);
    const int columns = demo_gallery_columns(ImGui::GetContentRegionAvail().x);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // A new row starts whenever the type index is a multiple of the column count. For example,
    // with 2 columns, types 0, 2, 4 and so on each begin a row.
    for (int type = 0; type < 31; type++)
    {
        if (type % columns != 0)
            ImGui::SameLine();
        gallery_cell(draw, type, q);
    }
}

} // namespace

// This runs the preset plot first, then the bezier, spring, steps and gallery nodes, all sharing
// one delta time taken at the top.
void demo_easing_functions()
{
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("The engine offers more than 30 easing functions. Each one shapes the rate of change of an "
                       "animation over its duration: slow starts, sudden stops, overshoots, elastic wobbles and "
                       "bounces. Pick a preset to see its curve and play a dot along it.");
    ImGui::Spacing();
    preset_preview(dt);

    demo_apply_open_all();
    if (ImGui::TreeNode("Custom Bezier Curve"))
    {
        bezier_preview(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Spring Physics"))
    {
        spring_preview(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Steps Easing"))
    {
        steps_preview(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Easing Gallery"))
    {
        easing_gallery(dt);
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Custom Easing
//-----------------------------------------------------------------------------

void demo_custom_easing()
{
    // This flag makes the three callbacks register only once, on the first frame this section is
    // shown.
    static bool demo_custom_registered = false;
    static int demo_custom_selected = 0;
    static bool demo_custom_on = false;
    static float demo_custom_target = 0.0f;
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Register your own easing functions using iam_register_custom_ease(). You get 16 slots (0-15) "
                       "for custom easing callbacks.");
    // Registration must happen before the tween below asks for a custom slot.
    if (!demo_custom_registered)
    {
        iam_register_custom_ease(0, demo_ease_smoothstep);
        iam_register_custom_ease(1, demo_ease_bouncy);
        iam_register_custom_ease(2, demo_ease_wobble);
        demo_custom_registered = true;
    }
    ImGui::Spacing();
    ImGui::Text("Registered Custom Easings:");
    ImGui::BulletText("Slot 0: Smooth (smoothstep)");
    ImGui::BulletText("Slot 1: Bouncy (bounce variation)");
    ImGui::BulletText("Slot 2: Wobble (overshoot with sine)");
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Text("Test Custom Easing:");
    ImGui::RadioButton("Smooth##custom", &demo_custom_selected, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Bouncy##custom", &demo_custom_selected, 1);
    ImGui::SameLine();
    ImGui::RadioButton("Wobble##custom", &demo_custom_selected, 2);
    // Each press flips the bar's target between 0 and 1, so Play and Reset animate in opposite
    // directions.
    if (ImGui::Button(demo_custom_on ? "Reset##custom" : "Play##custom"))
    {
        demo_custom_on = !demo_custom_on;
        demo_custom_target = demo_custom_on ? 1.0f : 0.0f;
    }
    // The tween takes one second, using whichever custom slot the radio buttons select.
    const float value = iam_tween_float(ImHashStr("custom_ease_demo"), ImHashStr("pos"), demo_custom_target, 1.0f,
                                        iam_ease_custom_fn(demo_custom_selected), iam_policy_crossfade, dt, 0.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    draw->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + 30.0f), IM_COL32(40, 42, 48, 255), 4.0f);
    // The fill spans value × (w − 10) inside a 5 px margin, so a value of 1 reaches the right
    // margin.
    draw->AddRectFilled(ImVec2(pos.x + 5.0f, pos.y + 5.0f), ImVec2(pos.x + 5.0f + value * (w - 10.0f), pos.y + 25.0f),
                        IM_COL32(100, 180, 255, 255), 3.0f);
    ImGui::Dummy(ImVec2(w, 30.0f));
    ImGui::Spacing();
    ImGui::TextDisabled("Usage:");
    ImGui::TextDisabled("  iam_register_custom_ease(0, MyEaseFunc);");
    ImGui::TextDisabled("  iam_tween_float(id, ch, target, dur, iam_ease_custom_fn(0), policy, dt);");
}

//-----------------------------------------------------------------------------
// [SECTION] Basic Tweens
//-----------------------------------------------------------------------------

ImGuiID demo_item_id(int n)
{
    // The id depends on the current ID stack as well as n. The demos pass distinct offsets (100 +
    // i and 200 + i) so their items don't share tween state.
    return ImGui::GetID(n);
}

namespace {

// The target values for the float, vec2, int and vec4 tween nodes keep their slider values between
// frames.
float demo_tween_float_target = 50.0f;
ImVec2 demo_tween_vec2_target(150.0f, 80.0f);
int demo_tween_int_target = 50;
ImVec4 demo_tween_vec4_target(1.0f, 0.5f, 0.2f, 1.0f);
bool demo_multi_prop_expanded = false;
// The wave's run flag and clock are reset together by its button.
bool demo_wave_running = false;
float demo_wave_time = 0.0f;
// These are the stiffness and damping of the Custom spring row, kept to 50..400 and 5..40.
float demo_spring_compare_params[2] = { 180.0f, 15.0f };
bool demo_spring_triggered = false;
// The counter target only grows in steps of 100 or 1000, or returns to 0.
int demo_counter_target = 0;

// This out-cubic descriptor is built once and shared by the tweens that use it.
const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);

// Four channels under one id are tweened toward expanded or resting targets. They run with
// different durations and eases (0.4, 0.5, 0.3 and 0.6 s), so they settle at different moments.
void multi_property(float dt)
{
    ImGui::TextDisabled("Animate multiple properties on the same object with different timings");
    ImGui::Spacing();
    if (ImGui::Button(demo_multi_prop_expanded ? "Collapse" : "Expand"))
        demo_multi_prop_expanded = !demo_multi_prop_expanded;
    ImGui::SameLine();
    const bool on = demo_multi_prop_expanded;
    const ImGuiID id = ImHashStr("multi_prop_demo");
    const float scale = iam_tween_float(id, ImHashStr("scale"), on ? 1.2f : 1.0f, 0.4f, iam_ease_spring_desc(1, 180, 15, 0),
                                        iam_policy_crossfade, dt, 0.0f);
    const float rotation = iam_tween_float(id, ImHashStr("rotation"), on ? 45.0f : 0.0f, 0.5f, iam_ease_preset(iam_ease_out_back),
                                           iam_policy_crossfade, dt, 0.0f);
    const float alpha = iam_tween_float(id, ImHashStr("alpha"), on ? 1.0f : 0.7f, 0.3f, iam_ease_preset(iam_ease_out_quad),
                                        iam_policy_crossfade, dt, 0.0f);
    const ImVec4 color = iam_tween_color(id, ImHashStr("color"), on ? ImVec4(0.3f, 0.8f, 0.5f, 1.0f) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f),
                                         0.6f, kOutCubic, iam_policy_crossfade, iam_col_oklab, dt, ImVec4(1, 1, 1, 1));
    // The square is centred 80 px right of and 60 px below the cursor, inside the 160 × 120 area
    // reserved below.
    const ImVec2 center = ImGui::GetCursorScreenPos() + ImVec2(80.0f, 60.0f);
    const float r = 40.0f * scale;
    const float angle = rotation * 3.14159f / 180.0f;
    ImVec2 corners[4];
    for (int i = 0; i < 4; i++)
    {
        // The corners sit at 45° offsets and a distance of r × 0.707, which makes the side length
        // r. Rotation 0 therefore gives an axis-aligned 40 px square, and scale 1.2 gives 48 px.
        const float a = angle + static_cast<float>(i) * 3.14159f * 0.5f + 0.78539753f;
        corners[i] = center + ImVec2(std::cos(a), std::sin(a)) * r * 0.707f;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The tweened RGB is combined with the separately tweened alpha. The outline opacity is alpha
    // × 100.
    draw->AddQuadFilled(corners[0], corners[1], corners[2], corners[3],
                        ImGui::ColorConvertFloat4ToU32(ImVec4(color.x, color.y, color.z, alpha)));
    draw->AddQuad(corners[0], corners[1], corners[2], corners[3], IM_COL32(255, 255, 255, static_cast<int>(alpha * 100.0f)), 2.0f);
    ImGui::Dummy(ImVec2(160.0f, 120.0f));
    ImGui::Text("Scale: %.2f  Rotation: %.1f  Alpha: %.2f", scale, rotation, alpha);
}

// Twelve dots rise, grow and tint in turn, each one after its own delay, repeating every 3 s while
// running.
void staggered_wave(float dt)
{
    ImGui::TextDisabled("Multiple items with offset timing create a wave effect");
    ImGui::Spacing();
    if (ImGui::Button(demo_wave_running ? "Reset" : "Start Wave"))
    {
        demo_wave_running = !demo_wave_running;
        demo_wave_time = 0.0f;
    }
    if (demo_wave_running)
    {
        // At 3 s the clock returns to 0, so every dot drops back to its resting target and the
        // wave starts again.
        demo_wave_time += dt;
        if (demo_wave_time > 3.0f)
            demo_wave_time = 0.0f;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(pos, pos + ImVec2(400.0f, 80.0f), kPanel);
    for (int i = 0; i < 12; i++)
    {
        const float fi = static_cast<float>(i);
        const ImGuiID id = demo_item_id(100 + i);
        // Dot i starts lifting 0.08 × i s after the clock starts. Dot 5, for example, waits 0.4 s
        // and dot 11 waits 0.88 s.
        const float elapsed = demo_wave_running ? ImMax(0.0f, demo_wave_time - 0.08f * fi) : 0.0f;
        const float p = ImClamp(elapsed / 0.6f, 0.0f, 1.0f);
        // Only whether p is above zero matters here, meaning whether the dot's delay has passed.
        const bool lifted = demo_wave_running && p > 0.0f;
        const float y = iam_tween_float(id, ImHashStr("wave_y"), lifted ? -25.0f : 0.0f, 0.5f, iam_ease_preset(iam_ease_out_bounce),
                                        iam_policy_crossfade, dt, 0.0f);
        const float s = iam_tween_float(id, ImHashStr("wave_scale"), lifted ? 1.3f : 1.0f, 0.8f, kOutCubic, iam_policy_crossfade, dt, 0.0f);
        // Running dots tint toward a blue whose green channel grows with the index, from 0.7 to
        // 0.92. The tint is applied to every dot as soon as the wave runs, before its lift begins.
        const ImVec4 color = iam_tween_color(id, ImHashStr("wave_color"),
                                             demo_wave_running ? ImVec4(0.3f, 0.7f + 0.02f * fi, 1.0f, 1.0f) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f),
                                             0.4f, iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, iam_col_oklab, dt,
                                             ImVec4(1, 1, 1, 1));
        draw->AddCircleFilled(ImVec2(pos.x + 20.0f + 32.0f * fi, pos.y + 50.0f + y), 10.0f * s, ImGui::ColorConvertFloat4ToU32(color));
    }
    ImGui::Dummy(ImVec2(400.0f, 80.0f));
}

// This sends four balls between x = 20 and x = 280 with different spring settings, so their
// overshoot and settling can be compared side by side.
void spring_comparison(float dt)
{
    ImGui::TextDisabled("Compare different spring parameters - adjust stiffness and damping");
    ImGui::Spacing();
    ImGui::SliderFloat("Stiffness", &demo_spring_compare_params[0], 50.0f, 400.0f, "%.3f", kClamp);
    ImGui::SliderFloat("Damping", &demo_spring_compare_params[1], 5.0f, 40.0f, "%.3f", kClamp);
    if (ImGui::Button("Trigger Spring"))
        demo_spring_triggered = !demo_spring_triggered;
    ImGui::Spacing();
    // Three rows use fixed settings. The Custom row reads the sliders every frame, so changes
    // apply to its next movement.
    const struct
    {
        const char* Name;
        float Stiffness, Damping;
        ImU32 Colour;
    } rows[4] = {
        { "Bouncy", 120.0f, 8.0f, IM_COL32(255, 100, 100, 255) },
        { "Smooth", 200.0f, 25.0f, IM_COL32(100, 255, 100, 255) },
        { "Stiff", 300.0f, 30.0f, IM_COL32(100, 100, 255, 255) },
        { "Custom", demo_spring_compare_params[0], demo_spring_compare_params[1], IM_COL32(255, 255, 100, 255) },
    };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(pos, pos + ImVec2(300.0f, 180.0f), kPanel);
    for (int i = 0; i < 4; i++)
    {
        const float row_y = pos.y + 25.0f + 38.0f * static_cast<float>(i);
        // Every row uses a distinct id and the same 1.5 s duration. Only the spring descriptor
        // differs between rows.
        const float x = iam_tween_float(demo_item_id(200 + i), ImHashStr("spring_x"), demo_spring_triggered ? 280.0f : 20.0f, 1.5f,
                                        iam_ease_spring_desc(1.0f, rows[i].Stiffness, rows[i].Damping, 0.0f), iam_policy_crossfade, dt, 0.0f);
        draw->AddCircleFilled(ImVec2(pos.x + x, row_y), 12.0f, rows[i].Colour);
        draw->AddText(ImVec2(pos.x + 310.0f, row_y - 8.0f), IM_COL32(200, 200, 200, 255), rows[i].Name);
    }
    ImGui::Dummy(ImVec2(400.0f, 180.0f));
}

void animated_counter(float dt)
{
    ImGui::TextDisabled("Smooth number counting animation using int tweens");
    ImGui::Spacing();
    if (ImGui::Button("+100"))
        demo_counter_target += 100;
    ImGui::SameLine();
    if (ImGui::Button("+1000"))
        demo_counter_target += 1000;
    ImGui::SameLine();
    if (ImGui::Button("Reset"))
        demo_counter_target = 0;
    // The tween counts the shown integer toward the target over 0.8 s, so large jumps count up
    // quickly and then slow near the end.
    const int v = iam_tween_int(ImHashStr("counter_demo"), 0, demo_counter_target, 0.8f, kOutCubic, iam_policy_crossfade, dt, 0);
    // The number at twice the size, in the atlas' first font.
    ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0], ImGui::GetStyle().FontSizeBase * 2.0f);
    ImGui::Text("%d", v);
    ImGui::PopFont();
    ImGui::TextDisabled("Target: %d", demo_counter_target);
}

} // namespace

// Each node tweens from a fixed id on channel 0, toward the target edited by its own widget. The
// tweens therefore keep their progress while the node stays open.
void demo_basic_tweens()
{
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Tweens interpolate a value towards a target over time. Each tween is identified by an "
                       "(id, channel) pair and is called every frame with the value it should head for; the engine "
                       "remembers where it is and returns the current value.");
    ImGui::Spacing();
    ImGui::Separator();

    demo_apply_open_all();
    if (ImGui::TreeNode("Float Tween"))
    {
        ImGui::SliderFloat("Target", &demo_tween_float_target, 0.0f, 100.0f, "%.3f");
        const float value = iam_tween_float(ImHashStr("float_demo"), 0, demo_tween_float_target, 1.0f, kOutCubic,
                                            iam_policy_crossfade, dt, 0.0f);
        // The slider range of 0..100 maps onto the bar's 0..1 fraction.
        ImGui::ProgressBar(value / 100.0f, ImVec2(-1.0f, 0.0f), "");
        ImGui::SameLine();
        ImGui::Text("%.1f", value);
        ImGui::TextDisabled("iam_tween_float(id, channel, %.1f, 1.0f, ease_out_cubic, crossfade, dt)", demo_tween_float_target);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Vec2 Tween"))
    {
        ImGui::SliderFloat2("Target", &demo_tween_vec2_target.x, 0.0f, 280.0f, "%.3f");
        const ImVec2 p = iam_tween_vec2(ImHashStr("vec2_demo"), 0, demo_tween_vec2_target, 1.0f, kOutCubic,
                                        iam_policy_crossfade, dt, ImVec2(0, 0));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        draw_panel(draw, pos, ImVec2(300.0f, 300.0f));
        // Each coordinate is clamped to 0..290 and shifted by 10, so the radius-10 dot stays
        // inside the 300 px panel even for slider values up to 280.
        draw->AddCircleFilled(ImVec2(pos.x + ImClamp(p.x, 0.0f, 290.0f) + 10.0f, pos.y + ImClamp(p.y, 0.0f, 290.0f) + 10.0f), 10.0f,
                              IM_COL32(100, 200, 255, 255));
        ImGui::Dummy(ImVec2(300.0f, 300.0f));
        ImGui::Text("Position: (%.1f, %.1f)", p.x, p.y);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Int Tween"))
    {
        ImGui::SliderInt("Target", &demo_tween_int_target, 0, 100, "%d");
        // The int tween runs over 1.5 s with out-quad easing, longer than the float tween, so the
        // whole-number steps are easier to follow.
        const int v = iam_tween_int(ImHashStr("int_demo"), 0, demo_tween_int_target, 1.5f, iam_ease_preset(iam_ease_out_quad),
                                    iam_policy_crossfade, dt, 0);
        ImGui::Text("Value: %d", v);
        ImGui::TextDisabled("Useful for step-based animations, frame indices, etc.");
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Vec4 Tween"))
    {
        ImGui::ColorEdit4("Target", &demo_tween_vec4_target.x, 0);
        const ImVec4 c = iam_tween_vec4(ImHashStr("vec4_demo"), 0, demo_tween_vec4_target, 1.0f, kOutCubic,
                                        iam_policy_crossfade, dt, ImVec4(0, 0, 0, 0));
        ImGui::ColorButton("Animated", c, 0, ImVec2(100.0f, 30.0f));
        ImGui::SameLine();
        ImGui::Text("(%.2f, %.2f, %.2f, %.2f)", c.x, c.y, c.z, c.w);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("Multi-Property Animation", 0))
    {
        multi_property(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Staggered Wave Animation"))
    {
        staggered_wave(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Spring Physics Comparison"))
    {
        spring_comparison(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Animated Counter"))
    {
        animated_counter(dt);
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Color Tweens
//-----------------------------------------------------------------------------

void demo_color_tweens()
{
    // These are the two endpoint colours the Toggle button switches between.
    static ImVec4 demo_color_tween_a(1.0f, 0.0f, 0.0f, 1.0f);
    static ImVec4 demo_color_tween_b(0.0f, 0.0f, 1.0f, 1.0f);
    static bool demo_color_tween_toggled = false;
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Color tweening supports multiple color spaces for perceptually pleasing transitions. OKLAB "
                       "produces the most visually uniform interpolation.");
    ImGui::Spacing();
    ImGui::ColorEdit4("Color A", &demo_color_tween_a.x, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    ImGui::ColorEdit4("Color B", &demo_color_tween_b.x, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    if (ImGui::Button("Toggle"))
        demo_color_tween_toggled = !demo_color_tween_toggled;
    // Every space tweens toward the same target, so only the colour-space interpolation differs
    // between rows.
    const ImVec4 target = demo_color_tween_toggled ? demo_color_tween_b : demo_color_tween_a;
    ImGui::Spacing();
    const char* const spaces[5] = { "sRGB", "Linear sRGB", "HSV", "OKLAB", "OKLCH" };
    for (int i = 0; i < 5; i++)
    {
        // The loop index serves both as the channel, keeping five tweens apart under one id, and
        // as the colour-space value. The labels in spaces must follow the numeric order of those
        // space values.
        const ImVec4 c = iam_tween_color(ImHashStr("color_space_demo"), static_cast<ImGuiID>(i), target, 1.5f, kOutCubic,
                                         iam_policy_crossfade, i, dt, ImVec4(1, 1, 1, 1));
        ImGui::ColorButton(spaces[i], c, 0, ImVec2(120.0f, 40.0f));
        ImGui::SameLine();
        ImGui::Text("%s", spaces[i]);
    }
    ImGui::Spacing();
    ImGui::TextDisabled("OKLAB/OKLCH avoid muddy middle colors. OKLCH uses cylindrical coords (hue interpolation).");
}

//-----------------------------------------------------------------------------
// [SECTION] Per-Axis Easing
//-----------------------------------------------------------------------------

namespace {

// This pairs a display name with a preset type for the combos below.
struct NamedEase
{
    const char* Name;
    int Type;
};

// The vec2 choices. Defaults index this table: 2 is Out Cubic and 10 is Out Bounce.
constexpr NamedEase kVec2Eases[11] = {
    { "Linear", iam_ease_linear }, { "Out Quad", iam_ease_out_quad }, { "Out Cubic", iam_ease_out_cubic },
    { "Out Quart", iam_ease_out_quart }, { "Out Quint", iam_ease_out_quint }, { "Out Sine", iam_ease_out_sine },
    { "Out Expo", iam_ease_out_expo }, { "Out Circ", iam_ease_out_circ }, { "Out Back", iam_ease_out_back },
    { "Out Elastic", iam_ease_out_elastic }, { "Out Bounce", iam_ease_out_bounce },
};
// The colour choices. Here index 4 is Out Elastic and index 5 is Out Bounce.
constexpr NamedEase kColourEases[6] = {
    { "Linear", iam_ease_linear }, { "Out Quad", iam_ease_out_quad }, { "Out Cubic", iam_ease_out_cubic },
    { "Out Back", iam_ease_out_back }, { "Out Elastic", iam_ease_out_elastic }, { "Out Bounce", iam_ease_out_bounce },
};

// This shows a combo over the names of a NamedEase table, with N deduced from the array. It
// returns true when the selection changed and stores the chosen index rather than the preset type.
template <int N>
bool ease_combo(const char* label, int* index, const NamedEase (&list)[N], float width)
{
    const char* names[N];
    for (int i = 0; i < N; i++)
        names[i] = list[i].Name;
    ImGui::SetNextItemWidth(width);
    return ImGui::Combo(label, index, names, N, -1);
}

// This fills a background rectangle and reserves its space with Dummy straight away, unlike the
// draw-list demo's canvas. The returned origin is what callers add tween offsets to.
ImVec2 canvas(ImVec2 size)
{
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(origin, origin + size, IM_COL32(30, 30, 40, 255));
    ImGui::Dummy(size);
    return origin;
}

// A dot moves between two marked spots, and its x and y follow different eases chosen in the two
// combos.
void vec2_per_axis(float dt)
{
    // The default is Out Cubic on x and Out Bounce on y.
    static int demo_axis_x_ease = 2;
    static int demo_axis_y_ease = 10;
    static bool demo_axis_vec2_toggled = false;
    static ImVec2 demo_axis_vec2_target(300.0f, 100.0f);

    ease_combo("X Easing##vec2", &demo_axis_x_ease, kVec2Eases, 150.0f);
    ImGui::SameLine();
    ease_combo("Y Easing##vec2", &demo_axis_y_ease, kVec2Eases, 150.0f);
    if (ImGui::Button("Toggle Position##vec2"))
    {
        demo_axis_vec2_toggled = !demo_axis_vec2_toggled;
        // The first press sends the dot to (400, 150). Later presses alternate between that point
        // and (50, 50), and the grey rings mark both.
        demo_axis_vec2_target = demo_axis_vec2_toggled ? ImVec2(400.0f, 150.0f) : ImVec2(50.0f, 50.0f);
    }
    const ImVec2 origin = canvas(ImVec2(500.0f, 200.0f));
    // The result is an offset inside the canvas, added to the origin when drawing.
    const ImVec2 p = iam_tween_vec2_per_axis(ImHashStr("per_axis_vec2_demo"), 1, demo_axis_vec2_target, 1.5f,
                                             iam_ease_per_axis(iam_ease_preset(kVec2Eases[demo_axis_x_ease].Type),
                                                               iam_ease_preset(kVec2Eases[demo_axis_y_ease].Type)),
                                             iam_policy_crossfade, dt);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(origin + p, 15.0f, IM_COL32(100, 200, 255, 255));
    draw->AddCircle(origin + ImVec2(50.0f, 50.0f), 18.0f, IM_COL32(100, 100, 100, 128), 0, 2.0f);
    draw->AddCircle(origin + ImVec2(400.0f, 150.0f), 18.0f, IM_COL32(100, 100, 100, 128), 0, 2.0f);
    ImGui::TextDisabled("Notice X uses %s, Y uses %s", kVec2Eases[demo_axis_x_ease].Name, kVec2Eases[demo_axis_y_ease].Name);
}

// Each RGB channel of a colour swatch is tweened with its own selected ease, while alpha stays
// linear.
void color_per_channel(float dt)
{
    // The defaults are R Out Cubic, G Out Bounce and B Out Elastic.
    static int demo_axis_r_ease = 2;
    static int demo_axis_g_ease = 5;
    static int demo_axis_b_ease = 4;
    static bool demo_axis_color_toggled = false;

    ease_combo("R Easing", &demo_axis_r_ease, kColourEases, 120.0f);
    ImGui::SameLine();
    ease_combo("G Easing", &demo_axis_g_ease, kColourEases, 120.0f);
    ImGui::SameLine();
    ease_combo("B Easing", &demo_axis_b_ease, kColourEases, 120.0f);
    if (ImGui::Button("Toggle Color##peraxis"))
        demo_axis_color_toggled = !demo_axis_color_toggled;
    const ImVec4 target = demo_axis_color_toggled ? ImVec4(1.0f, 0.8f, 0.0f, 1.0f) : ImVec4(0.2f, 0.4f, 1.0f, 1.0f);
    // The descriptor is rebuilt every frame from the combo choices, so a change applies to the
    // tween at once.
    const iam_ease_per_axis eases(iam_ease_preset(kColourEases[demo_axis_r_ease].Type), iam_ease_preset(kColourEases[demo_axis_g_ease].Type),
                                  iam_ease_preset(kColourEases[demo_axis_b_ease].Type), iam_ease_preset(iam_ease_linear));
    const ImVec4 c = iam_tween_color_per_axis(ImHashStr("per_axis_color_demo"), 1, target, 2.0f, eases, iam_policy_crossfade,
                                              iam_col_srgb, dt);
    ImGui::ColorButton("##color_result", c, 0, ImVec2(200.0f, 60.0f));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::Text("R: %.2f (ease: %s)", c.x, kColourEases[demo_axis_r_ease].Name);
    ImGui::Text("G: %.2f (ease: %s)", c.y, kColourEases[demo_axis_g_ease].Name);
    ImGui::Text("B: %.2f (ease: %s)", c.z, kColourEases[demo_axis_b_ease].Name);
    ImGui::EndGroup();
    ImGui::TextDisabled("Each color channel animates with its own easing function.");
}

// A ball is dropped to the ground line, moving linearly on x and bouncing on y. It returns to the
// start 2 s after each drop.
void bounce_landing(float dt)
{
    static bool demo_drop_active = false;
    static float demo_drop_time = 0.0f;

    // Pressing Drop again restarts the 2 s window without waiting for the ball to return.
    if (ImGui::Button("Drop!"))
    {
        demo_drop_active = true;
        demo_drop_time = 0.0f;
    }
    const ImVec2 size(400.0f, 200.0f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, origin + size, IM_COL32(30, 30, 40, 255));
    draw->AddLine(ImVec2(origin.x, origin.y + size.y - 30.0f), ImVec2(origin.x + size.x, origin.y + size.y - 30.0f),
                  IM_COL32(100, 100, 100, 255), 2.0f);
    ImGui::Dummy(size);
    // The end y of size.y − 50 = 150 puts the 20 px ball exactly on the ground line drawn at 170.
    const ImVec2 start(50.0f, 20.0f);
    const ImVec2 end(350.0f, size.y - 50.0f);
    const ImVec2 p = iam_tween_vec2_per_axis(ImHashStr("bounce_landing_demo"), 1, demo_drop_active ? end : start, 1.2f,
                                             iam_ease_per_axis(iam_ease_preset(iam_ease_linear), iam_ease_preset(iam_ease_out_bounce)),
                                             iam_policy_crossfade, dt);
    draw->AddCircleFilled(origin + p, 20.0f, IM_COL32(255, 100, 100, 255));
    // When the 2 s window ends, the target reverts to start, and the same per-axis tween carries
    // the ball back.
    if (demo_drop_active)
    {
        demo_drop_time += dt;
        if (demo_drop_time > 2.0f)
            demo_drop_active = false;
    }
    ImGui::TextDisabled("X: linear motion, Y: bounce on landing - creates natural drop effect.");
}

} // namespace

// This runs the three per-axis nodes with one shared delta time.
void demo_per_axis_easing()
{
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Per-axis easing allows different easing functions for each axis of a vector or color. This "
                       "enables effects like elastic bounce on one axis while smooth motion on another.");
    ImGui::Spacing();
    demo_apply_open_all();
    if (ImGui::TreeNode("Vec2 Per-Axis"))
    {
        vec2_per_axis(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Color Per-Channel"))
    {
        color_per_channel(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Bounce Landing Effect"))
    {
        bounce_landing(dt);
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Tween Policies
//-----------------------------------------------------------------------------

namespace {

// Three squares, one per policy, chase a shared target picked with four buttons. This makes it
// easy to compare how each policy handles rapid retargeting.
void policy_comparison(float dt)
{
    static int demo_policy_position = 0;
    // These are the x offsets of the four targets inside the 360 px panel. The selected one gets a
    // highlighted guide line.
    constexpr float kPositions[4] = { 30.0f, 120.0f, 220.0f, 320.0f };

    ImGui::TextWrapped("Each row shows the same animation with different policies. Click buttons rapidly to see differences:");
    ImGui::BulletText("Cut (green): Jumps instantly to target");
    ImGui::BulletText("Crossfade (red): Smoothly transitions, interrupts on new target");
    ImGui::BulletText("Queue (blue): Finishes current animation before starting next");
    ImGui::Spacing();
    const char* const buttons[4] = { "A (Left)", "B", "C", "D (Right)" };
    for (int i = 0; i < 4; i++)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::Button(buttons[i]))
            demo_policy_position = i;
    }
    const float target = kPositions[demo_policy_position];
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(o, o + ImVec2(360.0f, 130.0f), kPanel);
    draw->AddRect(o, o + ImVec2(360.0f, 130.0f), kPanelBorder, 0.0f, 0, 1.0f);
    for (int i = 0; i < 4; i++)
        draw->AddLine(ImVec2(o.x + kPositions[i], o.y), ImVec2(o.x + kPositions[i], o.y + 130.0f),
                      i == demo_policy_position ? IM_COL32(255, 255, 100, 100) : IM_COL32(80, 80, 80, 100), 1.0f);
    // Each row sets its own id, policy, height and colours. The labels are drawn at x + 370, right
    // of the panel, inside the 440 px reserved below.
    const struct
    {
        const char* Label;
        const char* Id;
        int Policy;
        float Y;
        ImU32 Square, Text;
    } rows[3] = {
        { "Cut", "policy_visual_cut", iam_policy_cut, 20.0f, IM_COL32(100, 255, 100, 255), IM_COL32(100, 255, 100, 180) },
        { "Crossfade", "policy_visual_crossfade", iam_policy_crossfade, 60.0f, IM_COL32(255, 100, 100, 255), IM_COL32(255, 100, 100, 180) },
        { "Queue", "policy_visual_queue", iam_policy_queue, 100.0f, IM_COL32(100, 100, 255, 255), IM_COL32(100, 100, 255, 180) },
    };
    for (const auto& row : rows)
    {
        const float y = o.y + row.Y;
        draw->AddText(ImVec2(o.x + 370.0f, y - 4.0f), row.Text, row.Label);
        // All three use the same target, duration and ease, so any difference between squares
        // comes from the policy alone.
        const float v = iam_tween_float(ImHashStr(row.Id), 0, target, 0.8f, kOutCubic, row.Policy, dt, 0.0f);
        draw->AddRectFilled(ImVec2(o.x + v - 14.0f, y - 14.0f), ImVec2(o.x + v + 14.0f, y + 14.0f), row.Square);
    }
    ImGui::Dummy(ImVec2(440.0f, 130.0f));
}

} // namespace

// Three bars, one per policy, tween toward a shared target of 0, 50 or 100, followed by the square
// comparison in its own node.
void demo_tween_policies()
{
    // The target persists across frames, so the bars keep heading for the last value picked.
    static float demo_policy_target = 0.0f;
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Policies control how tweens behave when the target changes mid-animation:");
    ImGui::BulletText("Crossfade: Smoothly blend into new target (default)");
    ImGui::BulletText("Cut: Instantly snap to new target");
    ImGui::BulletText("Queue: Finish current animation, then start new one");
    ImGui::Spacing();
    ImGui::Separator();
    const float targets[3] = { 0.0f, 50.0f, 100.0f };
    const char* const labels[3] = { "Target = 0", "Target = 50", "Target = 100" };
    for (int i = 0; i < 3; i++)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::Button(labels[i]))
            demo_policy_target = targets[i];
    }
    ImGui::Spacing();
    const struct
    {
        const char* Id;
        int Policy;
        const char* Format;
    } rows[3] = { { "policy_crossfade", iam_policy_crossfade, "Crossfade: %.1f" },
                  { "policy_cut", iam_policy_cut, "Cut: %.1f" },
                  { "policy_queue", iam_policy_queue, "Queue: %.1f" } };
    for (const auto& row : rows)
    {
        // Each tween uses a distinct id and a 1.5 s duration, and its value is divided by 100 to
        // fill the 0..1 progress bar.
        const float v = iam_tween_float(ImHashStr(row.Id), 0, demo_policy_target, 1.5f, kOutCubic, row.Policy, dt, 0.0f);
        ImGui::ProgressBar(v / 100.0f, ImVec2(250.0f, 0.0f), nullptr);
        ImGui::SameLine();
        ImGui::Text(row.Format, v);
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    demo_apply_open_all();
    if (ImGui::TreeNode("Visual Comparison"))
    {
        policy_comparison(dt);
        ImGui::TreePop();
    }
}

} // namespace iam_demo
