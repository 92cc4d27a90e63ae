// The "Procedural Animations" header: the engine's stateless periodic, random and noise motions, driven by
// sliders with no play button (a shake needs a trigger).
//
//   "Oscillators"      demo_oscillators: four phase-shifted circles, a Lissajous dot, a pulsing button
//   "Shake & Wiggle"   demo_shake_wiggle: a decaying shake, a continuous wiggle, an e-mail field that shakes
//   "Noise Channels"   demo_noise_channels: a scrolling noise image, noise-driven dots, 2-D smooth noise
//
// [SECTION] Shared drawing
// [SECTION] Oscillators
// [SECTION] Shake & Wiggle
// [SECTION] Noise Channels
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cstdio>
#include <cstring>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] Shared drawing
//-----------------------------------------------------------------------------

namespace {

// One colour per dot of four_dots, indexed by the dot number 0..3.
constexpr ImU32 kDotColours[4] = { IM_COL32(255, 100, 100, 255), IM_COL32(100, 255, 100, 255), IM_COL32(100, 100, 255, 255),
                                   IM_COL32(255, 255, 100, 255) };

// Background for the demo canvases; the caller still reserves the space with a Dummy of the same
// size.
void dark_panel(ImDrawList* draw, ImVec2 origin, ImVec2 size)
{
    draw->AddRectFilled(origin, origin + size, IM_COL32(30, 30, 40, 255), 4.0f);
}

// Builds a per-index ID: the name is formatted into a 32-byte buffer (snprintf truncates longer
// names) and hashed by ImGui::GetID against the current ID stack, so the same name under different
// windows or tree nodes yields different IDs.
ImGuiID formatted_id(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), format, i);
    return ImGui::GetID(name);
}

// Four dots spread over a panel as wide as the window, each moved vertically by value(i).
template <typename ValueFn>
void four_dots(ImU32 centre_line, ValueFn value)
{
    // The panel is drawn at the cursor before any item is submitted, so the trailing Dummy is what
    // actually claims the space.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    dark_panel(draw, origin, ImVec2(w, 120.0f));
    // Horizontal rest line at half the panel height (60 of 120 px); a dot sits on it when value(i)
    // is 0, and positive values move it down.
    draw->AddLine(origin + ImVec2(0.0f, 60.0f), origin + ImVec2(w, 60.0f), centre_line, 1.0f);
    for (int i = 0; i < 4; i++)
    {
        // Spreads the dots from 50 px in from the left edge to 50 px in from the right edge; with
        // w = 400 they land at x = 50, 150, 250 and 350.
        const float x = 50.0f + static_cast<float>(i) * (w - 100.0f) / 3.0f;
        const ImVec2 at = origin + ImVec2(x, 60.0f + value(i));
        draw->AddCircleFilled(at, 12.0f, kDotColours[i]);
        draw->AddCircle(at, 12.0f, IM_COL32(255, 255, 255, 100), 0, 2.0f);
    }
    // Reserves the 120 px panel so the next widget is laid out below the drawing instead of over
    // it.
    ImGui::Dummy(ImVec2(w, 120.0f));
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Oscillators
//-----------------------------------------------------------------------------

void demo_oscillators()
{
    // Function statics keep slider settings across frames; the combo index is passed straight
    // through as the wave type, so the combo's item order must follow the iam_wave_* values.
    static int demo_osc_wave = iam_wave_sine;
    static float demo_osc_frequency = 1.0f;
    static float demo_osc_amplitude = 50.0f;
    static float demo_lissajous_frequency[2] = { 1.0f, 2.0f };
    static float demo_lissajous_amplitude[2] = { 40.0f, 40.0f };
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Oscillators provide continuous periodic animations without managing state. Four wave types "
                       "available: sine, triangle, sawtooth, and square.");
    ImGui::Combo("Wave Type", &demo_osc_wave, "Sine\0Triangle\0Sawtooth\0Square\0", -1);
    ImGui::SliderFloat("Frequency", &demo_osc_frequency, 0.1f, 5.0f, "%.1f Hz");
    ImGui::SliderFloat("Amplitude", &demo_osc_amplitude, 10.0f, 100.0f, "%.0f px");
    ImGui::Separator();
    ImGui::Text("Visual Demo (4 circles with different phases):");
    // Every dot shares amplitude, frequency and wave and differs only in phase (0, 0.25, 0.5,
    // 0.75), so the four show the same wave shifted in step.
    four_dots(IM_COL32(100, 100, 100, 100), [&](int i) {
        return iam_oscillate(formatted_id("osc_demo_%d", i), demo_osc_amplitude, demo_osc_frequency, demo_osc_wave,
                             0.25f * static_cast<float>(i), dt);
    });

    demo_apply_open_all();
    if (ImGui::TreeNode("2D Oscillation (Lissajous)"))
    {
        ImGui::SliderFloat2("Frequency X/Y", demo_lissajous_frequency, 0.5f, 4.0f, "%.1f");
        ImGui::SliderFloat2("Amplitude X/Y", demo_lissajous_amplitude, 10.0f, 60.0f, "%.0f");
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        dark_panel(draw, origin, ImVec2(200.0f, 200.0f));
        // Separate amplitude and frequency per axis with zero phase trace the Lissajous figure;
        // with the largest amplitude of 60 and a 10 px dot, the dot reaches no closer than 30 px
        // to the edge of the 200 px panel.
        const ImVec2 offset = iam_oscillate_vec2(ImGui::GetID("lissajous"), ImVec2(demo_lissajous_amplitude[0], demo_lissajous_amplitude[1]),
                                                 ImVec2(demo_lissajous_frequency[0], demo_lissajous_frequency[1]), iam_wave_sine,
                                                 ImVec2(0.0f, 0.0f), dt);
        // The offset is applied around the panel centre (100, 100).
        draw->AddCircleFilled(origin + ImVec2(100.0f, 100.0f) + offset, 10.0f, IM_COL32(100, 200, 255, 255));
        ImGui::Dummy(ImVec2(200.0f, 200.0f));
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Practical: Pulsing Button"))
    {
        // With amplitude 0.1 the result swings around zero, so scale moves around 1.0; the child
        // height below allows for a scale of up to 1.1.
        const float v = iam_oscillate(ImGui::GetID("pulse_btn"), 0.1f, 2.0f, iam_wave_sine, 0.0f, dt);
        const float scale = 1.0f + v;
        // As tall as the largest button, so the layout below does not move.
        ImGui::BeginChild("##PulsingButtonContainer", ImVec2(0.0f, 40.0f * 1.1f + ImGui::GetStyle().ItemSpacing.y), 0,
                          ImGuiWindowFlags_NoScrollbar);
        // A null font keeps the current font and only changes its size, so the label text grows
        // with the button.
        ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * scale);
        // Only the red channel follows the oscillation (0.2 + 0.5 * v), tinting the button as it
        // grows and shrinks.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.2f + 0.5f * v, 0.5f, 0.8f, 1.0f));
        ImGui::Button("Click Me!", ImVec2(120.0f * scale, 40.0f * scale));
        // Pops balance the pushes above, in reverse order, before the SameLine text is drawn.
        ImGui::PopStyleColor(1);
        ImGui::PopFont();
        ImGui::SameLine();
        ImGui::TextDisabled("Button pulses continuously");
        ImGui::EndChild();
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Shake & Wiggle
//-----------------------------------------------------------------------------

bool demo_email_is_invalid(const char* text)
{
    // Deliberately minimal check: empty text or text without '@' is invalid, so "ab" fails and
    // "a@b" passes; text must be a non-null, terminated string.
    return text[0] == '\0' || std::strchr(text, '@') == nullptr;
}

void demo_shake_wiggle()
{
    // Shake and wiggle settings, the e-mail buffer and its invalid flag persist across frames as
    // function statics.
    static float demo_shake_intensity = 10.0f;
    static float demo_shake_frequency = 20.0f;
    static float demo_shake_decay = 0.5f;
    static float demo_wiggle_amplitude = 5.0f;
    static float demo_wiggle_frequency = 3.0f;
    static char demo_email_buffer[64] = "";
    static bool demo_email_invalid = false;
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Shake provides decaying random motion (for error feedback, impacts). Wiggle provides continuous "
                       "smooth random movement (for idle animations, organic feel).");
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("Shake (Decaying)", 0))
    {
        ImGui::SliderFloat("Intensity", &demo_shake_intensity, 1.0f, 30.0f, "%.0f px");
        ImGui::SliderFloat("Frequency", &demo_shake_frequency, 5.0f, 50.0f, "%.0f Hz");
        ImGui::SliderFloat("Decay Time", &demo_shake_decay, 0.1f, 2.0f, "%.1f s");
        // The same ID is used both to trigger the shake and to query it, which is what links the
        // button to the drawn box.
        const ImGuiID id = ImGui::GetID("shake_demo");
        if (ImGui::Button("Trigger Shake!"))
            iam_trigger_shake(id);
        // Queried every frame, not only on the frame the button is clicked, so the offset keeps
        // evolving after the trigger; both axes get the same intensity.
        const ImVec2 s = iam_shake_vec2(id, ImVec2(demo_shake_intensity, demo_shake_intensity), demo_shake_frequency, demo_shake_decay, dt);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // Box centre sits 150 px right and 40 px down from the cursor, displaced by the shake
        // offset.
        const ImVec2 centre = ImGui::GetCursorScreenPos() + ImVec2(150.0f + s.x, 40.0f + s.y);
        draw->AddRectFilled(centre - ImVec2(90.0f, 30.0f), centre + ImVec2(90.0f, 30.0f), IM_COL32(255, 100, 100, 255), 8.0f);
        draw->AddText(centre + ImVec2(-25.0f, -8.0f), IM_COL32(255, 255, 255, 255), "SHAKE");
        // Reserves 300 x 100 px so the next node starts below the box however far it is displaced.
        ImGui::Dummy(ImVec2(300.0f, 100.0f));
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Wiggle (Continuous)"))
    {
        ImGui::SliderFloat("Amplitude##wiggle", &demo_wiggle_amplitude, 1.0f, 20.0f, "%.0f px");
        ImGui::SliderFloat("Frequency##wiggle", &demo_wiggle_frequency, 0.5f, 10.0f, "%.1f Hz");
        // Unlike shake, wiggle needs no trigger: calling it each frame produces continuous motion
        // at the chosen amplitude and frequency.
        const ImVec2 w = iam_wiggle_vec2(ImGui::GetID("wiggle_demo"), ImVec2(demo_wiggle_amplitude, demo_wiggle_amplitude),
                                         demo_wiggle_frequency, dt);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 c = ImGui::GetCursorScreenPos() + ImVec2(150.0f + w.x, 40.0f + w.y);
        draw->AddCircleFilled(c, 30.0f, IM_COL32(100, 200, 100, 255));
        draw->AddCircle(c, 30.0f, IM_COL32(255, 255, 255, 150), 0, 2.0f);
        draw->AddText(c + ImVec2(-10.0f, -8.0f), IM_COL32(255, 255, 255, 255), ":)");
        ImGui::Dummy(ImVec2(300.0f, 100.0f));
        ImGui::SameLine();
        ImGui::TextDisabled("Continuous organic movement");
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Practical: Error Feedback"))
    {
        const ImGuiID id = ImGui::GetID("error_shake");
        // Queried before the field is laid out so this frame's offset can move it; a Validate
        // click below only affects later frames.
        const float offset = iam_shake(id, 8.0f, 30.0f, 0.3f, dt);
        // Shifting the cursor X makes the shake move the input field itself rather than something
        // drawn beside it.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + offset);
        ImGui::PushItemWidth(200.0f);
        // (popped on the same local flag, so a Validate click between push and pop cannot unbalance them)
        const bool tinted = demo_email_invalid;
        if (tinted)
        {
            ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.5f, 0.1f, 0.1f, 1.0f));
            ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1.0f, 0.3f, 0.3f, 1.0f));
        }
        ImGui::InputText("##email", demo_email_buffer, sizeof(demo_email_buffer));
        if (tinted)
            ImGui::PopStyleColor(2);
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Validate"))
        {
            // The invalid flag persists until the next Validate click, so the red tint and message
            // remain while the user edits.
            demo_email_invalid = demo_email_is_invalid(demo_email_buffer);
            if (demo_email_invalid)
                iam_trigger_shake(id);
        }
        if (demo_email_invalid)
            ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "Invalid email format!");
        ImGui::TreePop();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Noise Channels
//-----------------------------------------------------------------------------

int demo_noise_grey(float n)
{
    // Truncated and kept to its low 8 bits: values outside -1..1 wrap instead of saturating.
    return static_cast<int>((n + 1.0f) / 2.0f * 255.0f) & 0xFF;
}

void demo_noise_channels()
{
    // The combo index is used directly as the noise type, so its item order must follow the
    // iam_noise_* values.
    static int demo_noise_type = iam_noise_perlin;
    static int demo_noise_octaves = 4;
    static float demo_noise_persistence = 0.5f;
    static float demo_noise_lacunarity = 2.0f;
    static float demo_noise_frequency = 1.0f;
    static float demo_noise_amplitude = 40.0f;
    static float demo_noise_scroll = 0.0f;
    const float dt = clamped_delta_time();

    ImGui::TextWrapped("Noise channels provide organic, natural-looking movement using Perlin, Simplex, or other noise "
                       "algorithms. Great for idle animations and procedural effects.");
    ImGui::Combo("Noise Type", &demo_noise_type, "Perlin\0Simplex\0Value\0Worley\0", -1);
    // The octave count is a loop count and a divisor: a typed 0 would make every noise value NaN.
    ImGui::SliderInt("Octaves", &demo_noise_octaves, 1, 8, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Persistence", &demo_noise_persistence, 0.1f, 1.0f, "%.3f");
    ImGui::SliderFloat("Lacunarity", &demo_noise_lacunarity, 1.0f, 4.0f, "%.3f");
    ImGui::SliderFloat("Frequency", &demo_noise_frequency, 0.1f, 5.0f, "%.1f Hz");
    ImGui::SliderFloat("Amplitude", &demo_noise_amplitude, 10.0f, 100.0f, "%.0f px");
    // Rebuilt from the sliders every frame; the seed is left at its default here and set only by
    // the per-dot copies further down.
    iam_noise_opts opts;
    opts.type = demo_noise_type;
    opts.octaves = demo_noise_octaves;
    opts.persistence = demo_noise_persistence;
    opts.lacunarity = demo_noise_lacunarity;

    demo_apply_open_all();
    if (ImGui::TreeNodeEx("2D Noise Visualization", 0))
    {
        // The scroll advances 0.5 noise units per second, and only while this node is open.
        demo_noise_scroll += 0.5f * dt;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // 50 x 50 cells of 4 px fill the 200 px square; samples are 0.1 units apart, so the image
        // spans 5 noise units horizontally, offset by the scroll.
        for (int i = 0; i < 50; i++)
        {
            for (int j = 0; j < 50; j++)
            {
                // Example: j = 10 with scroll 1.0 samples x = 2.0; a noise value of 0 maps to grey
                // 127 and 1 maps to 255.
                const int g = demo_noise_grey(iam_noise_2d(0.1f * static_cast<float>(j) + demo_noise_scroll, 0.1f * static_cast<float>(i), opts));
                const ImVec2 cell = origin + ImVec2(4.0f * static_cast<float>(j), 4.0f * static_cast<float>(i));
                draw->AddRectFilled(cell, cell + ImVec2(4.0f, 4.0f), IM_COL32(g, g, g, 255));
            }
        }
        draw->AddRect(origin, origin + ImVec2(200.0f, 200.0f), IM_COL32(100, 100, 100, 255), 0.0f, 0, 1.0f);
        ImGui::Dummy(ImVec2(200.0f, 200.0f));
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("Animated Noise Channel", 0))
    {
        four_dots(IM_COL32(80, 80, 80, 100), [&](int i) {
            // Copies opts so the shared settings are unchanged; seeds 0, 12345, 24690 and 37035
            // give each dot its own noise track.
            iam_noise_opts seeded = opts;
            seeded.seed = 12345u * static_cast<unsigned>(i);
            return iam_noise_channel_float(formatted_id("noise_demo_%d", i), demo_noise_frequency, demo_noise_amplitude, seeded, dt);
        });
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("2D Noise Movement"))
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        dark_panel(draw, origin, ImVec2(200.0f, 200.0f));
        // Both axes share one amplitude and frequency; the result is an offset around the panel
        // centre.
        const ImVec2 offset = iam_smooth_noise_vec2(ImGui::GetID("smooth_2d"), ImVec2(demo_noise_amplitude, demo_noise_amplitude),
                                                    demo_noise_frequency, dt);
        const ImVec2 centre = origin + ImVec2(100.0f, 100.0f);
        draw->AddCircleFilled(centre + offset, 15.0f, IM_COL32(100, 200, 255, 255));
        // A small fixed marker at the rest position makes the dot's displacement visible.
        draw->AddCircle(centre, 3.0f, IM_COL32(100, 100, 100, 150), 0, 1.0f);
        ImGui::Dummy(ImVec2(200.0f, 200.0f));
        ImGui::TreePop();
    }
}

} // namespace iam_demo
