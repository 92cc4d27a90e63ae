// Pages 3 and 4 of the documentation window: "3. Easing Functions" (the 31 presets with a live curve plot,
// cubic bezier, spring and steps with sliders for their parameters, and a smoothstep registered as custom
// ease slot 0) and "4. Color Spaces" (the five blend spaces side by side, then one node per space).
//
// [SECTION] Page 3: easing functions
// [SECTION] Page 4: colour spaces
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 3: easing functions
//-----------------------------------------------------------------------------

namespace {

// Smoothstep is 3t² − 2t³: it gives 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends.
// custom_example registers it as custom ease slot 0.
float doc_smoothstep_ease(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// A curve plot of y = curve(t) over t in [0, 1]: 50 segments from the bottom-left corner; returns the origin.
template <typename Curve>
ImVec2 draw_curve_plot(ImVec2 size, Curve curve)
{
    // Screen y grows downward, so a curve value of 1 lands on the top edge. For example, t = 0.5
    // with a value of 0.5 on a 200x100 plot gives the point (origin.x + 100, origin.y + 50). The
    // line starts at the bottom-left corner, so curve(0) is taken to be 0. Values outside [0, 1],
    // as from back or elastic easings, are drawn beyond the canvas.
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 previous(origin.x, origin.y + size.y);
    for (int i = 1; i <= 50; i++)
    {
        const float t = i / 50.0f;
        const ImVec2 point(origin.x + t * size.x, origin.y + size.y - curve(t) * size.y);
        draw->AddLine(previous, point, kDocAccent, 2.0f);
        previous = point;
    }
    return origin;
}

// A toggle button on a 0/1 target, then the tween of the example.
float toggled_tween(const char* button, float& target, const char* id, float duration, const iam_ease_desc& ease, float dt)
{
    // The tween's ID comes from GetID, so it depends on the current ID stack. Every example uses
    // the same doc_ch_value channel and is kept apart only by its id string. Flipping the target
    // makes the tween crossfade from wherever it currently is.
    if (ImGui::Button(button))
        target = doc_toggled(target);
    return iam_tween_float(ImGui::GetID(id), doc_ch_value, target, duration, ease, iam_policy_crossfade, dt, 0.0f);
}

// The Combo index is passed straight on as the preset type, so the order of these names has to
// follow the library's preset numbering.
const char* const kPresetNames[31] = {
    "linear",       "in_quad",    "out_quad",    "in_out_quad",    "in_cubic",   "out_cubic",    "in_out_cubic",
    "in_quart",     "out_quart",  "in_out_quart", "in_quint",      "out_quint",  "in_out_quint", "in_sine",
    "out_sine",     "in_out_sine", "in_expo",    "out_expo",       "in_out_expo", "in_circ",      "out_circ",
    "in_out_circ",  "in_back",    "out_back",    "in_out_back",    "in_elastic", "out_elastic",  "in_out_elastic",
    "in_bounce",    "out_bounce", "in_out_bounce",
};

void preset_example(float dt)
{
    // These statics keep their values across frames. The combo starts on out_cubic.
    static int selected = iam_ease_out_cubic;
    static float timer = 0.0f;
    static float target = 1.0f;
    ImGui::Combo("Easing", &selected, kPresetNames, IM_ARRAYSIZE(kPresetNames));
    // The target flips every 2 s and the tween lasts 1 s, so the value rests for about 1 s at each
    // end.
    timer += dt;
    if (timer > 2.0f)
    {
        timer = 0.0f;
        target = doc_toggled(target);
    }
    const float value = iam_tween_float(ImGui::GetID("preset_ease_demo"), doc_ch_value, target, 1.0f,
                                        iam_ease_preset(selected), iam_policy_crossfade, dt, 0.0f);
    const ImVec2 size(200, 100);
    const int type = selected;
    // The lambda captures the selection by value, so it stays fixed for this frame's plot.
    const ImVec2 origin = draw_curve_plot(size, [type](float t) { return iam_eval_preset(type, t); });
    // The dot is placed at t = value across the plot, at a height of eval_preset(selected, value).
    ImGui::GetWindowDrawList()->AddCircleFilled(
        ImVec2(origin.x + value * size.x, origin.y + size.y - iam_eval_preset(selected, value) * size.y), 6.0f,
        IM_COL32(255, 200, 100, 255));
    doc_canvas_end(size);
    // An empty overlay string hides the progress bar's percentage text.
    ImGui::ProgressBar(value, ImVec2(-1, 0), "");
}

void bezier_example(float dt)
{
    // The y values outside [0, 1] make the default curve overshoot at both ends, which is why the
    // y sliders allow -1 to 2.
    static float x1 = 0.68f, y1 = -0.55f, x2 = 0.27f, y2 = 1.55f;
    static float target = 1.0f;
    ImGui::SliderFloat("x1", &x1, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("y1", &y1, -1.0f, 2.0f, "%.3f");
    ImGui::SliderFloat("x2", &x2, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("y2", &y2, -1.0f, 2.0f, "%.3f");
    // The bezier description is rebuilt every frame from the current slider values.
    const float value = toggled_tween("Toggle##bezier", target, "bezier_demo", 1.0f, iam_ease_bezier(x1, y1, x2, y2), dt);
    ImGui::ProgressBar(value, ImVec2(-1, 0), "");
}

void spring_example(float dt)
{
    static float mass = 1.0f, stiffness = 180.0f, damping = 12.0f, velocity = 0.0f;
    static float target = 1.0f;
    // (clamped also when typed in: a mass or stiffness of 0 would make the spring's curve divide by zero)
    ImGui::SliderFloat("Mass", &mass, 0.1f, 5.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Stiffness", &stiffness, 10.0f, 500.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Damping", &damping, 1.0f, 50.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Initial Velocity", &velocity, -10.0f, 10.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    const float value = toggled_tween("Toggle##spring", target, "spring_demo", 1.0f,
                                      iam_ease_spring_desc(mass, stiffness, damping, velocity), dt);
    // The bar is clamped because a spring can overshoot past 1. The text line below shows the raw
    // value.
    ImGui::ProgressBar(ImClamp(value, 0.0f, 1.0f), ImVec2(-1, 0), "");
    ImGui::Text("Value: %.3f (may overshoot)", value);
}

void steps_example(float dt)
{
    static int count = 5;
    static int mode = 0;
    static float target = 1.0f;
    static const char* const modes[] = { "Jump End (0)", "Jump Start (1)", "Jump Both (2)" };
    // The step count stays between 2 and 20. The mode's index, 0 to 2, is passed as the steps
    // mode.
    ImGui::SliderInt("Steps", &count, 2, 20, "%d");
    ImGui::Combo("Mode", &mode, modes, IM_ARRAYSIZE(modes));
    // This tween lasts 2 s, giving time to see each step.
    const float value = toggled_tween("Toggle##steps", target, "steps_demo", 2.0f, iam_ease_steps_desc(count, mode), dt);
    ImGui::ProgressBar(value, ImVec2(-1, 0), "");
}

void custom_example(float dt)
{
    static bool registered = false;
    static float target = 1.0f;
    ImGui::Text("Interactive Example (Smoothstep easing):");
    // The static flag makes registration happen once, on the first frame this node is open. It
    // happens before iam_ease_custom_fn(0) is tweened, so slot 0 is filled before it is first
    // evaluated.
    if (!registered)
    {
        iam_register_custom_ease(0, doc_smoothstep_ease);
        registered = true;
    }
    const float value = toggled_tween("Toggle##custom", target, "custom_ease_demo", 1.0f, iam_ease_custom_fn(0), dt);
    const ImVec2 size(200, 80);
    // The plot computes the same formula inline rather than calling the registered function.
    draw_curve_plot(size, [](float t) { return t * t * (3.0f - 2.0f * t); });
    doc_canvas_end(size);
    ImGui::ProgressBar(value, ImVec2(-1, 0), "Custom Smoothstep");
}

} // namespace

void doc_page_easing_functions()
{
    // dt is read once and passed to every node of the page.
    const float dt = clamped_delta_time();
    doc_section_header("EASING FUNCTIONS", prose::p03_intro);
    const DocNode nodes[] = {
        { "Preset Easings (31 types)", prose::p03_presets, listing::p03_presets, preset_example },
        { "Cubic Bezier", prose::p03_bezier, listing::p03_bezier, bezier_example },
        { "Spring Physics", prose::p03_spring, listing::p03_spring, spring_example },
        { "Step Function", prose::p03_steps, listing::p03_steps, steps_example },
        { "Custom Easing Functions", prose::p03_custom, listing::p03_custom, custom_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 4: colour spaces
//-----------------------------------------------------------------------------

namespace {

// These are the fixed red and green endpoints of the per-space nodes.
const ImVec4 kRed(1, 0, 0, 1);
const ImVec4 kGreen(0, 1, 0, 1);

void comparison_node(float dt)
{
    static ImVec4 color_a(1, 0, 0, 1);
    static ImVec4 color_b(0, 0, 1, 1);
    static bool to_b = false;
    ImGui::ColorEdit4("Color A", &color_a.x, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    ImGui::ColorEdit4("Color B", &color_b.x, ImGuiColorEditFlags_NoInputs);
    ImGui::SameLine();
    if (ImGui::Button("Toggle##colorspace"))
        to_b = !to_b;
    // Every row tweens toward this same target.
    const ImVec4 target = to_b ? color_b : color_a;
    ImGui::Separator();
    const struct
    {
        const char* Label;
        int Space;
    } spaces[] = { { "sRGB", iam_col_srgb }, { "Linear sRGB", iam_col_srgb_linear }, { "HSV", iam_col_hsv },
                   { "OKLAB", iam_col_oklab }, { "OKLCH", iam_col_oklch } };
    for (const auto& space : spaces)
    {
        // Each row gets its own ID from its label and uses the same 1 s linear crossfade, so the
        // rows differ only in the blend space.
        const ImVec4 color = iam_tween_color(ImGui::GetID(space.Label), doc_ch_color, target, 1.0f,
                                             iam_ease_preset(iam_ease_linear), iam_policy_crossfade, space.Space, dt,
                                             ImVec4(1, 1, 1, 1));
        ImGui::ColorButton(space.Label, color, 0, ImVec2(150, 25));
        ImGui::SameLine();
        ImGui::Text("%s", space.Label);
    }
}

// A red-to-green blend slider of one space's node; returns the blend factor.
float blend_slider(const char* label, float& blend)
{
    ImGui::Separator();
    ImGui::SliderFloat(label, &blend, 0.0f, 1.0f, "%.3f");
    return blend;
}

void srgb_node(float)
{
    static float blend = 0.5f;
    const float t = blend_slider("Blend##srgb", blend);
    // This is a plain per-channel lerp. At t = 0.5 it gives (0.5, 0.5, 0), the dark middle the
    // label mentions.
    const ImVec4 color(kRed.x + (kGreen.x - kRed.x) * t, kRed.y + (kGreen.y - kRed.y) * t, kRed.z + (kGreen.z - kRed.z) * t, 1);
    ImGui::ColorButton("sRGB Result", color, 0, ImVec2(150, 30));
    ImGui::SameLine();
    ImGui::Text("Red -> Green (notice brown middle)");
}

void linear_node(float)
{
    static float blend = 0.5f;
    const float t = blend_slider("Blend##linear", blend);
    // Each channel is squared, blended, then square-rooted. At t = 0.5, red and green each become
    // sqrt(0.5) ≈ 0.707, brighter than the sRGB row's 0.5.
    const auto mix = [t](float a, float b) { return std::sqrt(a * a * (1.0f - t) + b * b * t); };
    ImGui::ColorButton("Linear Result", ImVec4(mix(kRed.x, kGreen.x), mix(kRed.y, kGreen.y), mix(kRed.z, kGreen.z), 1),
                       0, ImVec2(150, 30));
}

void hsv_node(float)
{
    static float blend = 0.5f;
    const float t = blend_slider("Blend##hsv", blend);
    ImVec4 color(0, 0, 0, 1);
    // The hue runs from 0 (red) to 0.333 (green) at full saturation and value. At t = 0.5 the hue
    // is about 0.167, which gives roughly (1, 1, 0), yellow.
    ImGui::ColorConvertHSVtoRGB(t * 0.333f, 1.0f, 1.0f, color.x, color.y, color.z);
    ImGui::ColorButton("HSV Result", color, 0, ImVec2(150, 30));
    ImGui::SameLine();
    ImGui::Text("Goes through yellow");
}

// The OKLAB and OKLCH nodes: a button sends a tween between red and green in that space.
void animated_space_node(const char* button, bool& to_green, const char* id, int space, const char* result, const char* note,
                         float dt)
{
    ImGui::Separator();
    if (ImGui::Button(button))
        to_green = !to_green;
    // The target is green or red depending on the flag. The ID string keeps each space's tween
    // separate from the others.
    const ImVec4 color = iam_tween_color(ImGui::GetID(id), doc_ch_color, to_green ? kGreen : kRed, 1.0f,
                                         iam_ease_preset(iam_ease_linear), iam_policy_crossfade, space, dt, ImVec4(1, 1, 1, 1));
    ImGui::ColorButton(result, color, 0, ImVec2(150, 30));
    ImGui::SameLine();
    ImGui::Text("%s", note);
}

void oklab_node(float dt)
{
    static bool to_green = false;
    // Each node has its own static flag and tween ID, so the OKLAB and OKLCH animations toggle
    // independently.
    animated_space_node("Animate##oklab", to_green, "oklab_demo", iam_col_oklab, "OKLAB Result", "Perceptually smooth", dt);
}

void oklch_node(float dt)
{
    static bool to_green = false;
    animated_space_node("Animate##oklch", to_green, "oklch_demo", iam_col_oklch, "OKLCH Result", "Hue interpolation", dt);
}

} // namespace

void doc_page_color_spaces()
{
    const float dt = clamped_delta_time();
    doc_section_header("COLOR SPACES", prose::p04_intro);
    const DocNode nodes[] = {
        { "Color Space Comparison", prose::p04_comparison, nullptr, comparison_node },
        { "iam_col_srgb", prose::p04_srgb, nullptr, srgb_node },
        { "iam_col_srgb_linear", prose::p04_linear, nullptr, linear_node },
        { "iam_col_hsv", prose::p04_hsv, nullptr, hsv_node },
        { "iam_col_oklab", prose::p04_oklab, nullptr, oklab_node },
        { "iam_col_oklch", prose::p04_oklch, nullptr, oklch_node },
    };
    // No node on this page has a listing, so doc_draw_nodes draws no separator before these
    // examples.
    doc_draw_nodes(nodes, dt);
}

} // namespace iam_docs
