// Pages 7 and 8 of the documentation window: "7. Procedural Animation" (oscillator, shake, wiggle and noise
// with a trail) and "8. Text Animation" (text revealed along a path, per-character staggered effects).
//
// [SECTION] Page 7: procedural animation
// [SECTION] Page 8: text animation
#include "anim_demo/docs/docs_internal.h"

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 7: procedural animation
//-----------------------------------------------------------------------------

namespace {

// Each control's value lives in a function static, so it survives between frames. The oscillator
// keeps its own state under the ID made below and is advanced once per frame by the dt the page
// passes in.
void oscillator_example(float dt)
{
    static int wave = iam_wave_sine;
    static float amplitude = 50.0f, frequency = 1.0f;
    static const char* const waves[] = { "Sine", "Triangle", "Sawtooth", "Square" };
    // The chosen index is passed on unchanged as the wave type, so these names must stay in the
    // numeric order of the iam_wave_ constants.
    ImGui::Combo("Wave Type", &wave, waves, IM_ARRAYSIZE(waves));
    ImGui::SliderFloat("Amplitude", &amplitude, 10.0f, 100.0f, "%.3f");
    ImGui::SliderFloat("Frequency", &frequency, 0.1f, 5.0f, "%.3f");
    // A fixed ID each frame keeps reading the same oscillator, so its state carries on from one
    // frame to the next.
    const float value = iam_oscillate(ImGui::GetID("oscillator_demo"), amplitude, frequency, wave, 0.0f, dt);
    // (tall enough for the largest amplitude and the dot's radius both ways, so the dot stays on the canvas
    // and off the sliders above it)
    constexpr float kDotRadius = 10.0f;
    const float middle = 100.0f + kDotRadius;
    const ImVec2 size(250, 2.0f * middle);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(ImVec2(origin.x, origin.y + middle), ImVec2(origin.x + size.x, origin.y + middle), IM_COL32(60, 60, 80, 255), 1.0f);
    // Screen y grows downwards, so the value is subtracted. With value 50 and middle 110, the
    // dot's centre sits at origin.y + 60, above the line. The clamp to ±100 matches the room the
    // canvas height leaves above and below the line.
    draw->AddCircleFilled(ImVec2(origin.x + 125, origin.y + middle - ImClamp(value, -100.0f, 100.0f)), kDotRadius, kDocAccent);
    doc_canvas_end(size);
    ImGui::Text("Value: %.2f", value);
}

// The button and the shake read share one ID, so the trigger reaches the same shake state that
// iam_shake_vec2 reads each frame with the three slider values.
void shake_example(float dt)
{
    static float intensity = 20.0f, frequency = 30.0f, decay = 0.5f;
    ImGui::SliderFloat("Intensity", &intensity, 5.0f, 50.0f, "%.3f");
    ImGui::SliderFloat("Frequency", &frequency, 10.0f, 60.0f, "%.3f");
    ImGui::SliderFloat("Decay", &decay, 0.1f, 2.0f, "%.3f");
    const ImGuiID id = ImGui::GetID("shake_demo");
    if (ImGui::Button("Trigger Shake!"))
        iam_trigger_shake(id);
    // The intensity slider sets both axes, so the box can move as far sideways as up and down.
    const ImVec2 offset = iam_shake_vec2(id, ImVec2(intensity, intensity), frequency, decay, dt);
    const ImVec2 size(150, 80);
    // There is no doc_canvas_begin here: the box is placed from the cursor directly. With zero
    // offset its 50x40 body at (50,20) is centred in the 150x80 area, since 50+25 = 75 and 20+20 =
    // 40.
    const ImVec2 corner = ImGui::GetCursorScreenPos() + ImVec2(50, 20) + offset;
    ImGui::GetWindowDrawList()->AddRectFilled(corner, corner + ImVec2(50, 40), IM_COL32(204, 120, 88, 255), 4.0f);
    doc_canvas_end(size);
}

void wiggle_example(float dt)
{
    // There are no controls: amplitude 15 on each axis and 2.0 as the third argument are fixed.
    // The circle's rest point (75,40) is the centre of the 150x80 area.
    const ImVec2 offset = iam_wiggle_vec2(ImGui::GetID("wiggle_demo"), ImVec2(15, 15), 2.0f, dt);
    const ImVec2 size(150, 80);
    ImGui::GetWindowDrawList()->AddCircleFilled(ImGui::GetCursorScreenPos() + ImVec2(75, 40) + offset, 20.0f, kDocAccent);
    doc_canvas_end(size);
}

// Two noise channels drive the dot's x and y. A ring of 16 screen positions, sampled on a timer,
// draws a fading trail behind it.
void noise_example(float dt)
{
    static int type = iam_noise_simplex;
    static int octaves = 3;
    static float frequency = 1.5f;
    static float trail_timer = 0.0f;
    static ImVec2 trail[16] = {};
    static int next = 0;
    // These are hashed once into statics. The two channels need separate IDs so x and y keep
    // separate state.
    static const ImGuiID chan_x = doc_hash("doc_noise_chan_x");
    static const ImGuiID chan_y = doc_hash("doc_noise_chan_y");
    static const char* const types[] = { "Perlin", "Simplex", "Value", "Worley" };
    // (clamped also when typed in: no octave gives a noise of 0/0, and each octave costs time)
    ImGui::SliderInt("Octaves##noise", &octaves, 1, 6, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Frequency##noise", &frequency, 0.5f, 5.0f, "%.3f");
    ImGui::Combo("Type##noise", &type, types, IM_ARRAYSIZE(types));
    // One options block serves both channels and only the seed is changed between the calls, so
    // the x call must come before the seed is switched.
    iam_noise_opts opts;
    opts.type = type;
    opts.octaves = octaves;
    opts.persistence = 0.5f;
    opts.lacunarity = 2.0f;
    opts.seed = 12345;
    // Amplitudes differ per axis, 50 sideways and 30 vertically, around the centre c of the 200x80
    // canvas.
    const float x = iam_noise_channel_float(chan_x, frequency, 50.0f, opts, dt);
    opts.seed = 67890;
    const float y = iam_noise_channel_float(chan_y, frequency, 30.0f, opts, dt);

    const ImVec2 size(200, 80);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 c = origin + ImVec2(100, 40);
    draw->AddLine(c - ImVec2(20, 0), c + ImVec2(20, 0), IM_COL32(60, 60, 70, 255), 1.0f);
    draw->AddLine(c - ImVec2(0, 20), c + ImVec2(0, 20), IM_COL32(60, 60, 70, 255), 1.0f);
    const ImVec2 dot = c + ImVec2(x, y);
    draw->AddCircleFilled(dot, 8.0f, kDocAccent);
    // The timer is reset to zero, not reduced by 0.05, so a sample is taken on the first frame
    // past 0.05 s. At dt = 0.02 the third frame reaches 0.06 and stores a point.
    trail_timer += dt;
    if (trail_timer > 0.05f)
    {
        trail_timer = 0.0f;
        trail[next] = dot;
        // next always indexes the oldest slot, so each new point overwrites the oldest one. The 16
        // slots span at least 0.8 s of motion.
        next = (next + 1) % 16;
    }
    for (int i = 0; i < 16; i++)
    {
        // Starting at next walks from oldest to newest, so alpha rises with i: 0 for the oldest
        // and 93 for i = 15 (15/16 x 100).
        const ImVec2 p = trail[(i + next) % 16];
        // Slots never written are still zero, and the x test skips them until the ring fills.
        if (p.x > 0.0f)
            draw->AddCircleFilled(p, 3.0f, IM_COL32(91, 194, 231, static_cast<int>(i / 16.0f * 100.0f)));
    }
    doc_canvas_end(size);
}

} // namespace

// dt is clamped once here and handed to every example through doc_draw_nodes. Only the noise node
// gives its own caption line.
void doc_page_procedural()
{
    doc_section_header("PROCEDURAL ANIMATION", prose::p07_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Oscillators", prose::p07_oscillators, listing::p07_oscillators, oscillator_example },
        { "Shake", prose::p07_shake, listing::p07_shake, shake_example },
        { "Wiggle", prose::p07_wiggle, listing::p07_wiggle, wiggle_example },
        { "Noise Channels", prose::p07_noise, listing::p07_noise, noise_example, "Interactive Example (noise visualization):" },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 8: text animation
//-----------------------------------------------------------------------------

namespace {

// The path is built once under a static ID. The button replays the reveal by running progress from
// 0 to 1, and the offset slider is passed through to the text layout.
void text_path_example(float dt)
{
    static bool built = false;
    // Progress starts at 1, so the full text shows before the first click.
    static float progress = 1.0f;
    static bool running = false;
    static float offset = 0.0f;
    static const ImGuiID path = doc_hash("doc_path_text_demo");
    if (!built)
    {
        // Path points are canvas-relative. opts.origin adds the canvas position when the text is
        // drawn, and the guide line below adds it the same way.
        iam_path::begin(path, ImVec2(20, 70)).cubic_to(ImVec2(80, 20), ImVec2(220, 20), ImVec2(280, 70)).end();
        // The arc table is built after end() and only on the first call; built keeps both steps
        // from running every frame.
        iam_path_build_arc_lut(path, 64);
        built = true;
    }
    if (ImGui::Button("Animate Text##textpath"))
    {
        running = true;
        progress = 0.0f;
    }
    ImGui::SameLine();
    ImGui::SliderFloat("Offset##textpath", &offset, -50.0f, 50.0f, "%.3f");
    if (running)
    {
        // Progress advances half a unit per second, so one reveal takes 2 s, about 125 frames at
        // dt = 0.016. It is clamped to exactly 1 when it stops.
        progress += dt * 0.5f;
        if (progress >= 1.0f)
        {
            progress = 1.0f;
            running = false;
        }
    }
    const ImVec2 size(300, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // 50 straight segments, each from t = (i-1)/50 to i/50, approximate the curve across t = 0 to
    // 1.
    for (int i = 1; i <= 50; i++)
        draw->AddLine(origin + iam_path_evaluate(path, (i - 1) / 50.0f), origin + iam_path_evaluate(path, i / 50.0f),
                      IM_COL32(60, 60, 80, 255), 1.0f);
    iam_text_path_opts opts;
    opts.origin = origin;
    opts.offset = offset;
    opts.letter_spacing = 2.0f;
    opts.align = iam_text_align_center;
    opts.color = kDocAccent;
    iam_text_path_animated(path, "VaVove Text Path!", progress, opts);
    doc_canvas_end(size);
}

// The button toggles running. Starting resets progress to 0, while Reset only stops it, so the bar
// and the text keep whatever progress was reached.
void text_stagger_example(float dt)
{
    static int effect = iam_text_fx_bounce;
    static bool running = false;
    static float progress = 0.0f;
    // The selected index is passed as the effect, so these names follow the numeric order of the
    // iam_text_fx_ constants.
    static const char* const effects[] = { "None",        "Fade",   "Scale",  "Slide Up", "Slide Down", "Slide Left",
                                           "Slide Right", "Rotate", "Bounce", "Wave",     "Typewriter" };
    ImGui::Combo("Effect", &effect, effects, IM_ARRAYSIZE(effects));
    if (ImGui::Button(running ? "Reset##stagger" : "Play##stagger"))
    {
        running = !running;
        if (running)
            progress = 0.0f;
    }
    if (running)
    {
        progress += dt * 0.5f;
        // Progress stops once past 1 without clamping, so it can end slightly above 1, for example
        // 0.99 + 0.02 = 1.01.
        if (progress > 1.0f)
            running = false;
    }
    ImGui::ProgressBar(progress, ImVec2(200, 0), "");
    const ImVec2 size(300, 60);
    const ImVec2 origin = doc_canvas_begin(size);
    iam_text_stagger_opts opts;
    opts.pos = origin + ImVec2(20, 20);
    opts.effect = effect;
    opts.char_delay = 0.08f;
    opts.char_duration = 0.4f;
    opts.effect_intensity = 25.0f;
    opts.color = kDocAccent;
    // The ID is fixed each frame; progress alone says how far the stagger has got.
    iam_text_stagger(ImGui::GetID("stagger_text_demo"), "Hello, VaVove!", progress, opts);
    doc_canvas_end(size);
}

} // namespace

// dt is clamped once and passed to both examples; only the path node gives its own caption.
void doc_page_text_animation()
{
    doc_section_header("TEXT ANIMATION", prose::p08_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Text Along Path", prose::p08_path, listing::p08_path, text_path_example, "Interactive Example:" },
        { "Text Stagger", prose::p08_stagger, listing::p08_stagger, text_stagger_example },
    };
    doc_draw_nodes(nodes, dt);
}

} // namespace iam_docs
