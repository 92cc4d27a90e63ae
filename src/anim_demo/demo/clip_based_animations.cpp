// The "Clip-Based Animations" header, "Clip System" node: keyframe clips (built once by iam_demo_clip_setup)
// played on instances and driven by the user. One tree node per topic:
//
//   "Basic Playback", "Looping Animations", "Playback Control", "Delayed Playback", "Callbacks",
//   "Integer Keyframes", "Sequential Timeline (seq_begin/end)", "Parallel Timeline (par_begin/end)",
//   "Stagger Animation", "Stagger: List Slide-In", "Stagger: Grid Reveal", "Stagger: Dropping Cards",
//   "Variation: Bouncing Ball Decay", "Variation: Scale Decay", "Variation: Random Jitter",
//   "Variation: Color Shift", "Variation: Accelerating Spin", "Variation: Staggered Grid (N Instances)",
//   "Variation: Synchronized Race"
//
// The header's other nodes ("Color Keyframes", "Timeline Markers", "Animation Chaining", "Layering System")
// are in clip_features.cpp.
//
// [SECTION] Shared helpers
// [SECTION] Playback and timelines
// [SECTION] Stagger
// [SECTION] Variations
// [SECTION] Section
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>
#include <cstdio>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] Shared helpers
//-----------------------------------------------------------------------------

float demo_clamp_font_scale(float scale)
{
    // Clamps to 0.1..10 so the font size derived from the scale stays positive and bounded. A
    // channel reading of 0 becomes 0.1, and one of 25 becomes 10.
    return ImClamp(scale, 0.1f, 10.0f);
}

// Returns the channel's current value, or the fallback when the instance is not valid. Because v
// starts at the fallback, that case needs no extra branch. Callers choose fallbacks that describe
// how things look before a clip has ever been played.
float demo_read_float(const iam_instance& inst, ImGuiID channel, float fallback)
{
    float v = fallback;
    if (inst.valid())
        inst.get_float(channel, &v);
    return v;
}

// Destroys the instance only if one exists for the id, so Reset buttons can call this for
// identifiers that never played.
void demo_destroy_instance(ImGuiID id)
{
    iam_instance inst = iam_get_instance(id);
    if (inst.valid())
        inst.destroy();
}

namespace {

// Same pattern as demo_read_float, for two-component channels such as offsets.
ImVec2 read_vec2(const iam_instance& inst, ImGuiID channel, ImVec2 fallback)
{
    ImVec2 v = fallback;
    if (inst.valid())
        inst.get_vec2(channel, &v);
    return v;
}

// Same pattern for four-component channels such as colours; callers pass white (1,1,1,1) so
// drawing stays untinted without an instance.
ImVec4 read_vec4(const iam_instance& inst, ImGuiID channel, ImVec4 fallback)
{
    ImVec4 v = fallback;
    if (inst.valid())
        inst.get_vec4(channel, &v);
    return v;
}

// Text drawn with an alpha and a font scale (the scale as a font size, so glyphs are rasterised at it).
template <typename DrawText>
void styled_text(float alpha, float scale, DrawText draw_text)
{
    // Pushes alpha then font and pops them in reverse order, so both ImGui stacks stay balanced
    // whatever widget draw_text emits.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * scale);
    draw_text();
    ImGui::PopFont();
    ImGui::PopStyleVar(1);
}

// A fixed set of instance identifiers hashed from a pattern ("stagger_dot_%d"), filled on first use.
template <int N>
struct InstanceIds
{
    // Hashes of the N formatted names, valid only once filled is true.
    ImGuiID ids[N] = {};
    bool filled = false;

    // Hashes the pattern with i for each i in 0..N-1 on the first call only. Later calls ignore
    // the pattern and return the cached array, so each caller keeps one static object per pattern.
    // With "stagger_dot_%d" and N 12, ids[3] is the hash of "stagger_dot_3".
    auto Get(const char* pattern) -> const ImGuiID (&)[N]
    {
        if (!filled)
        {
            for (int i = 0; i < N; i++)
            {
                // 32 bytes bound the formatted name; snprintf truncates a longer result instead of
                // writing past the buffer.
                char text[32];
                std::snprintf(text, sizeof(text), pattern, i);
                ids[i] = ImHashStr(text);
            }
            filled = true;
        }
        return ids;
    }
};

// A fixed-size drawing area anchored at the cursor. Construct it, issue draw calls relative to o,
// then call Finish to reserve its space in the layout.
struct Canvas
{
    ImDrawList* draw;
    // Top-left corner in screen coordinates; every drawing offset in the nodes is added to it.
    ImVec2 o;
    ImVec2 size;

    // The origin is captured at construction, so the Canvas must be made exactly where the area
    // should begin; any widget emitted before Finish would overlap it.
    explicit Canvas(ImVec2 canvas_size)
        : draw(ImGui::GetWindowDrawList()), o(ImGui::GetCursorScreenPos()), size(canvas_size) {}
    void Background(ImU32 colour, float rounding) const { draw->AddRectFilled(o, o + size, colour, rounding); }
    // Dummy advances the cursor by size, so the next widget lands below the drawn area instead of
    // on top of it.
    void Finish() const { ImGui::Dummy(size); }
};

// Converts an HSV colour with components in 0..1 to a packed colour. Each channel is scaled by 255
// and truncated, so a value of 0.85 gives 216.
ImU32 hsv(float h, float s, float v, float alpha)
{
    float r = 0, g = 0, b = 0;
    ImGui::ColorConvertHSVtoRGB(h, s, v, r, g, b);
    return IM_COL32(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f), static_cast<int>(alpha * 255.0f));
}

//-----------------------------------------------------------------------------
// [SECTION] Playback and timelines
//-----------------------------------------------------------------------------

void basic_playback(float)
{
    // Identifiers come from fixed strings, so the same instance is found again on every frame.
    const ImGuiID fade = ImHashStr("fade_inst");
    const ImGuiID bounce = ImHashStr("bounce_inst");
    const ImGuiID complex = ImHashStr("complex_inst");

    // Each button only starts its clip; the readouts beside it are taken every frame whether or
    // not it was pressed.
    if (ImGui::Button("Play Fade+Scale"))
        iam_play(demo_clip_fade_in, fade);
    ImGui::SameLine();
    {
        const iam_instance inst = iam_get_instance(fade);
        // Fallbacks of 1 keep the text fully visible at normal size before the clip has been
        // played.
        const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
        const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
        styled_text(alpha, scale, [&] { ImGui::Text("Fading Text (a:%.2f s:%.2f)", alpha, scale); });
    }
    ImGui::Spacing();

    if (ImGui::Button("Play Bounce"))
        iam_play(demo_clip_bounce, bounce);
    ImGui::SameLine();
    {
        const iam_instance inst = iam_get_instance(bounce);
        const ImVec2 offset = read_vec2(inst, demo_ch_offset, ImVec2(0, 0));
        const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
        const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
        // The offset is added to the position SameLine left, so the text moves relative to its
        // slot beside the button rather than to the window.
        ImGui::SetCursorPos(ImGui::GetCursorPos() + offset);
        styled_text(alpha, scale, [] { ImGui::Text("Bouncing!"); });
    }
    ImGui::Spacing();

    if (ImGui::Button("Play Complex"))
        iam_play(demo_clip_complex, complex);
    ImGui::SameLine();
    {
        const iam_instance inst = iam_get_instance(complex);
        const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
        const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
        const ImVec2 offset = read_vec2(inst, demo_ch_offset, ImVec2(0, 0));
        // White fallback leaves the text uncoloured when no instance exists.
        const ImVec4 colour = read_vec4(inst, demo_ch_color, ImVec4(1, 1, 1, 1));
        ImGui::SetCursorPos(ImGui::GetCursorPos() + offset);
        styled_text(alpha, scale, [&] { ImGui::TextColored(colour, "Multi-channel Animation"); });
    }
    ImGui::Spacing();
    ImGui::TextWrapped("Note: Font scale animations may appear slightly jumpy due to text rasterization. Small scale "
                       "changes (e.g. 1.05 to 1.0) produce sub-pixel differences that don't render smoothly.");
}

void looping_animations(float)
{
    // The static flag, not the instance state, decides which button is shown. It turns true on
    // start and false only through Stop.
    static bool demo_loop_running = false;
    const ImGuiID loop = ImHashStr("loop_inst");
    if (demo_loop_running)
    {
        if (ImGui::Button("Stop"))
        {
            iam_instance inst = iam_get_instance(loop);
            if (inst.valid())
                inst.stop();
            demo_loop_running = false;
        }
    }
    else if (ImGui::Button("Start Color Cycle"))
    {
        iam_play(demo_clip_color_cycle, loop);
        demo_loop_running = true;
    }
    ImGui::SameLine();
    const iam_instance inst = iam_get_instance(loop);
    const ImVec4 colour = read_vec4(inst, demo_ch_color, ImVec4(1, 1, 1, 1));
    // Time falls back to 0 while no instance exists.
    const float time = inst.valid() ? inst.time() : 0.0f;
    // A 100x100 swatch filled with the colour channel, white before the first start.
    const Canvas c(ImVec2(100, 100));
    c.Background(ImGui::ColorConvertFloat4ToU32(colour), 8.0f);
    c.Finish();
    ImGui::SameLine();
    ImGui::Text("Time: %.2fs / 9.0s", time);
}

} // namespace

// Checks run in order. A missing instance is "Not started", and one that is not playing is
// "Stopped" whatever its pause state. Only a playing instance is told apart as Paused or Playing.
const char* demo_playback_status(const iam_instance& inst)
{
    if (!inst.valid())
        return "Not started";
    if (!inst.is_playing())
        return "Stopped";
    return inst.is_paused() ? "Paused" : "Playing";
}

namespace {

void playback_control(float)
{
    // Static so the chosen speed survives across frames and is reapplied to every new play of the
    // instance.
    static float demo_control_time_scale = 1.0f;
    const ImGuiID control = ImHashStr("control_inst");
    ImGui::Text("Controls:");
    if (ImGui::Button("Play##ClipPlayback"))
        iam_play(demo_clip_complex, control);
    ImGui::SameLine();
    iam_instance inst = iam_get_instance(control);
    // The Button call comes first in each && so the button is drawn every frame; the validity
    // check only gates the action.
    if (ImGui::Button("Pause") && inst.valid())
        inst.pause();
    ImGui::SameLine();
    if (ImGui::Button("Resume") && inst.valid())
        inst.resume();
    ImGui::SameLine();
    if (ImGui::Button("Stop") && inst.valid())
        inst.stop();

    // The slider shows the current playback time. The user's value is sent back through seek only
    // on a frame where the slider reports a change.
    float seek = inst.valid() ? inst.time() : 0.0f;
    // 1.5 s is only the slider range used before any play; once an instance exists, its own
    // duration is used.
    const float duration = inst.valid() ? inst.duration() : 1.5f;
    if (ImGui::SliderFloat("Seek", &seek, 0.0f, duration, "%.2f s") && inst.valid())
        inst.seek(seek);
    ImGui::SliderFloat("Time Scale", &demo_control_time_scale, 0.1f, 3.0f, "%.3f");
    // Applied every frame, so moving the slider changes the speed of a running instance at once.
    if (inst.valid())
        inst.set_time_scale(demo_control_time_scale);
    ImGui::Text("Status: %s  Duration: %.2fs", demo_playback_status(inst), duration);
    if (inst.valid())
    {
        // Fallbacks of 0 here, since this readout is drawn only for a valid instance.
        const float alpha = demo_read_float(inst, demo_ch_alpha, 0.0f);
        const float scale = demo_read_float(inst, demo_ch_scale, 0.0f);
        const ImVec2 offset = read_vec2(inst, demo_ch_offset, ImVec2(0, 0));
        ImGui::Text("Values: alpha=%.2f scale=%.2f offset=(%.1f,%.1f)", alpha, scale, offset.x, offset.y);
    }
}

void delayed_playback(float dt)
{
    // Elapsed sums frame deltas from the press of Play, the delay period included; tracking
    // decides whether counting continues.
    static float demo_delay_elapsed = 0.0f;
    static bool demo_delay_tracking = false;
    const ImGuiID delayed = ImHashStr("delayed_inst");
    ImGui::TextWrapped("set_delay() adds a delay before the animation starts playing.");
    if (ImGui::Button("Play (1s Delay)"))
    {
        iam_play(demo_clip_delayed, delayed);
        // Each press measures again from zero.
        demo_delay_elapsed = 0.0f;
        demo_delay_tracking = true;
    }
    const iam_instance inst = iam_get_instance(delayed);
    // Adds the frame's clamped delta only while tracking. At 60 frames per second that is about
    // 0.0167 per frame, reaching 1.0 after roughly 60 frames, when the delay has passed.
    if (demo_delay_tracking && inst.valid())
        demo_delay_elapsed += dt;
    // Tracking ends once the instance exists but is no longer playing. This freezes elapsed and
    // hides its readout.
    if (inst.valid() && !inst.is_playing())
        demo_delay_tracking = false;
    ImGui::SameLine();
    const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
    const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
    styled_text(alpha, scale, [] { ImGui::Text("Delayed Text"); });
    if (demo_delay_tracking)
        ImGui::Text("Elapsed: %.2fs (delay: 1.0s, anim starts after delay)", demo_delay_elapsed);
}

void callbacks(float)
{
    const ImGuiID callback = ImHashStr("callback_inst");
    ImGui::TextWrapped("on_begin(), on_update(), and on_complete() let you hook into animation lifecycle events.");
    if (ImGui::Button("Play with Callbacks"))
        iam_play(demo_clip_callbacks, callback);
    ImGui::SameLine();
    // Reset zeroes the three counters shown below and leaves the instance alone.
    if (ImGui::Button("Reset Counters"))
    {
        demo_begin_count = 0;
        demo_update_count = 0;
        demo_complete_count = 0;
    }
    // The instance is looked up inline; scale falls back to 1 when it does not exist.
    const float scale = demo_clamp_font_scale(demo_read_float(iam_get_instance(callback), demo_ch_scale, 1.0f));
    ImGui::SameLine();
    // Only the font size is pushed here; no alpha is applied to this text.
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * scale);
    ImGui::Text("Scaling");
    ImGui::PopFont();
    ImGui::Text("on_begin called:    %d times", demo_begin_count);
    ImGui::Text("on_update called:   %d times", demo_update_count);
    ImGui::Text("on_complete called: %d times", demo_complete_count);
}

void integer_keyframes(float)
{
    const ImGuiID id = ImHashStr("int_inst");
    ImGui::TextWrapped("key_int() animates integer values (useful for counters, frame indices, etc.).");
    if (ImGui::Button("Count to 100"))
        iam_play(demo_clip_counter, id);
    // Stays 0 when the instance is missing, so the bar starts empty.
    int counter = 0;
    const iam_instance inst = iam_get_instance(id);
    if (inst.valid())
        inst.get_int(demo_ch_counter, &counter);
    ImGui::SameLine();
    ImGui::Text("Counter: %d", counter);
    // counter/100 is the fill fraction, so 42 gives 0.42. Width -1 fills the available width, and
    // the empty overlay string replaces the default percentage label.
    ImGui::ProgressBar(static_cast<float>(counter) / 100.0f, ImVec2(-1.0f, 0.0f), "");
}

void sequential_timeline(float)
{
    const ImGuiID id = ImHashStr("seq_inst");
    ImGui::TextWrapped("seq_begin()/seq_end() groups keyframes that play in sequence. Each group starts after the previous one completes.");
    if (ImGui::Button("Play Sequential"))
        iam_play(demo_clip_sequence, id);
    const iam_instance inst = iam_get_instance(id);
    // Position falls back to (0,0) and scale to 1 when no instance exists, which is the box's
    // resting state.
    const float x = demo_read_float(inst, demo_ch_x, 0.0f);
    const float y = demo_read_float(inst, demo_ch_y, 0.0f);
    const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
    const Canvas c(ImVec2(200, 100));
    c.Background(IM_COL32(40, 40, 45, 255), 0.0f);
    // The side grows with scale while the top-left corner stays at (20+x, 20+y). A scale of 1.5
    // gives a 30-pixel box.
    const float side = 20.0f * scale;
    const ImVec2 box = c.o + ImVec2(20.0f + x, 20.0f + y);
    c.draw->AddRectFilled(box, box + ImVec2(side, side), IM_COL32(100, 200, 255, 255), 4.0f);
    c.Finish();
    ImGui::Text("Step 1: Move right | Step 2: Move down | Step 3: Scale up");
    ImGui::Text("X: %.1f  Y: %.1f  Scale: %.2f", x, y, scale);
}

void parallel_timeline(float)
{
    const ImGuiID id = ImHashStr("par_inst");
    ImGui::TextWrapped("par_begin()/par_end() groups keyframes that play simultaneously. All animations in the group start at the same time.");
    if (ImGui::Button("Play Parallel"))
        iam_play(demo_clip_parallel, id);
    const iam_instance inst = iam_get_instance(id);
    const float x = demo_read_float(inst, demo_ch_x, 0.0f);
    const float y = demo_read_float(inst, demo_ch_y, 0.0f);
    const float scale = demo_clamp_font_scale(demo_read_float(inst, demo_ch_scale, 1.0f));
    const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
    const Canvas c(ImVec2(200, 100));
    c.Background(IM_COL32(40, 40, 45, 255), 0.0f);
    // Scale multiplies the 15-pixel radius, so 0.5 gives 7.5. Alpha goes into the fill colour's
    // alpha byte.
    c.draw->AddCircleFilled(c.o + ImVec2(30.0f + x, 30.0f + y), 15.0f * scale, IM_COL32(255, 150, 100, static_cast<int>(alpha * 255.0f)));
    c.Finish();
    ImGui::Text("All at once: Move + Scale + Fade");
    ImGui::Text("X: %.1f  Y: %.1f  Scale: %.2f  Alpha: %.2f", x, y, scale, alpha);
}

//-----------------------------------------------------------------------------
// [SECTION] Stagger
//-----------------------------------------------------------------------------

// The play and reset buttons of a stagger node: play starts item i i x the clip's stagger delay late.
template <int N>
void stagger_buttons(const char* play, const char* reset, ImGuiID clip, const ImGuiID (&ids)[N])
{
    // Each item is passed its index as stagger index, so later items start later.
    if (ImGui::Button(play))
        for (int i = 0; i < N; i++)
            iam_play_stagger(clip, ids[i], i);
    ImGui::SameLine();
    // Reset destroys every instance, so all items fall back to their defaults, which hide them in
    // each stagger node.
    if (ImGui::Button(reset))
        for (int i = 0; i < N; i++)
            demo_destroy_instance(ids[i]);
    ImGui::Spacing();
}

void stagger_dots(float)
{
    // Static so the twelve ids are hashed once and reused on every frame.
    static InstanceIds<12> ids;
    const auto& dots = ids.Get("stagger_dot_%d");
    ImGui::TextWrapped("set_stagger() applies progressive delays for animating multiple items. Each element pops in with a cascading wave effect.");
    stagger_buttons("Play Wave", "Reset", demo_clip_stagger_dots, dots);
    const Canvas c(ImVec2(400, 80));
    c.Background(IM_COL32(25, 25, 30, 255), 8.0f);
    // 13 equal gaps across 400 pixels place the 12 dots at spacing*(i+1), about 30.8 pixels apart,
    // with equal margins at both ends.
    const float spacing = 400.0f / 13.0f;
    for (int i = 0; i < 12; i++)
    {
        const iam_instance inst = iam_get_instance(dots[i]);
        const float alpha = demo_read_float(inst, demo_ch_alpha, 0.0f);
        const float y = demo_read_float(inst, demo_ch_y, 40.0f);
        // With no instance, scale reads 0, so r is 0 and the dot is skipped below.
        const float scale = demo_read_float(inst, demo_ch_scale, 0.0f);
        const ImVec2 centre = c.o + ImVec2(spacing * static_cast<float>(i + 1), 40.0f + y);
        const float r = 12.0f * scale;
        // Radii of half a pixel or less are not drawn; a scale of 0.04 gives r 0.48 and is
        // skipped.
        if (r <= 0.5f)
            continue;
        float R = 0, G = 0, B = 0;
        // Hue steps by 1/12 per dot, so the row spans the colour wheel once.
        ImGui::ColorConvertHSVtoRGB(static_cast<float>(i) / 12.0f, 0.8f, 0.9f, R, G, B);
        // A faint halo at 1.5 times the radius, its alpha scaled by 40 instead of 255.
        c.draw->AddCircleFilled(centre, 1.5f * r, IM_COL32(static_cast<int>(R * 255), static_cast<int>(G * 255), static_cast<int>(B * 255),
                                                           static_cast<int>(alpha * 40)));
        c.draw->AddCircleFilled(centre, r, ImGui::ColorConvertFloat4ToU32(ImVec4(R, G, B, alpha)));
        // A small highlight shifted up and left by 0.3 r.
        c.draw->AddCircleFilled(centre - ImVec2(0.3f * r, 0.3f * r), 0.25f * r, IM_COL32(255, 255, 255, static_cast<int>(alpha * 150)));
    }
    c.Finish();
}

void stagger_list(float)
{
    static InstanceIds<6> ids;
    const auto& items = ids.Get("stagger_list_%d");
    ImGui::TextWrapped("Classic list animation with items sliding in from the left.");
    stagger_buttons("Play List", "Reset##list", demo_clip_stagger_list, items);
    const float h = ImGui::GetFrameHeight();
    // The height is 8 pixels of padding top and bottom, six rows of frame height and five 4-pixel
    // gaps, matching y = 8 + i*(h+4) below.
    const Canvas c(ImVec2(250.0f, 2.0f * 8.0f + 6.0f * h + 5.0f * 4.0f));
    c.Background(IM_COL32(30, 32, 38, 255), 6.0f);
    const char* const labels[6] = { "Dashboard", "Projects", "Tasks", "Calendar", "Settings", "Help" };
    for (int i = 0; i < 6; i++)
    {
        const iam_instance inst = iam_get_instance(items[i]);
        const float alpha = demo_read_float(inst, demo_ch_alpha, 0.0f);
        // The -50 fallback, together with alpha 0, keeps items invisible and off to the left
        // before playing.
        const float x = demo_read_float(inst, demo_ch_x, -50.0f);
        const int a = static_cast<int>(alpha * 255.0f);
        const float y = 8.0f + static_cast<float>(i) * (h + 4.0f);
        c.draw->AddRectFilled(c.o + ImVec2(8.0f + x, y), c.o + ImVec2(250.0f - 8.0f + x, y + h), IM_COL32(50, 55, 65, a), 4.0f);
        c.draw->AddCircleFilled(c.o + ImVec2(8.0f + 14.0f + x, y + h / 2.0f), 6.0f, IM_COL32(100, 140, 200, a));
        // The label is centred vertically by half of the row height minus the font size.
        c.draw->AddText(c.o + ImVec2(8.0f + 28.0f + x, y + (h - ImGui::GetFontSize()) / 2.0f), IM_COL32(220, 220, 230, a), labels[i]);
    }
    c.Finish();
}

void stagger_grid(float)
{
    static InstanceIds<16> ids;
    const auto& cells = ids.Get("stagger_grid_%d");
    ImGui::TextWrapped("Grid items appearing with scale and subtle rotation.");
    stagger_buttons("Play Grid", "Reset##grid", demo_clip_stagger_grid, cells);
    const Canvas c(ImVec2(220, 220));
    c.Background(IM_COL32(25, 28, 35, 255), 8.0f);
    for (int row = 0; row < 4; row++)
    {
        for (int column = 0; column < 4; column++)
        {
            const int index = row * 4 + column;
            const iam_instance inst = iam_get_instance(cells[index]);
            const float alpha = demo_read_float(inst, demo_ch_alpha, 0.0f);
            const float scale = demo_read_float(inst, demo_ch_scale, 0.0f);
            const float rotation = demo_read_float(inst, demo_ch_rotation, 0.0f);
            // With no instance, scale reads 0 and the cell is skipped, as is any scale up to 0.01.
            if (scale <= 0.01f)
                continue;
            // Cells are 45 pixels wide (2*22.5) on a 53-pixel pitch from an 8-pixel margin. Column
            // 3's centre x is 8+159+22.5 = 189.5.
            const ImVec2 centre = c.o + ImVec2(8.0f + static_cast<float>(column) * 53.0f + 22.5f, 8.0f + static_cast<float>(row) * 53.0f + 22.5f);
            const float s = 22.5f * scale;
            // Degrees to radians.
            const float angle = rotation * 3.14159f / 180.0f;
            ImVec2 corners[4];
            // Corner angles near -π/4, π/4, 3π/4 and 5π/4. At radius √2·s (1.414 s) they form a
            // square of half-side s, rotated by angle.
            const float base[4] = { -0.785f, 0.785f, 2.356f, 3.927f };
            for (int k = 0; k < 4; k++)
                corners[k] = centre + ImVec2(std::cos(base[k] + angle), std::sin(base[k] + angle)) * (1.414f * s);
            // Hue steps by 1/16 per cell, in reading order.
            c.draw->AddQuadFilled(corners[0], corners[1], corners[2], corners[3], hsv(static_cast<float>(index) / 16.0f, 0.5f, 0.85f, alpha));
        }
    }
    c.Finish();
}

void stagger_cards(float)
{
    static InstanceIds<5> ids;
    const auto& cards = ids.Get("stagger_card_%d");
    ImGui::TextWrapped("Cards dropping in from above with a bounce effect.");
    stagger_buttons("Drop Cards", "Reset##cards", demo_clip_stagger_cards, cards);
    const Canvas c(ImVec2(422, 190));
    c.Background(IM_COL32(20, 25, 35, 255), 8.0f);
    const char* const labels[5] = { "A", "K", "Q", "J", "10" };
    for (int i = 0; i < 5; i++)
    {
        const iam_instance inst = iam_get_instance(cards[i]);
        const float alpha = demo_read_float(inst, demo_ch_alpha, 0.0f);
        const float y = demo_read_float(inst, demo_ch_y, -80.0f);
        const float scale = demo_read_float(inst, demo_ch_scale, 0.8f);
        // Alpha falls back to 0, so cards not yet dropped are skipped.
        if (alpha <= 0.01f)
            continue;
        // Card size scales from 70x90. The (70-w)/2 and (90-h)/2 terms keep it centred in its
        // slot, so scale 0.8 gives 56x72 shifted by 7 and 9 pixels.
        const float w = 70.0f * scale;
        const float h = 90.0f * scale;
        // Slots are 82 pixels apart from a 12-pixel margin; the last card ends at 12+328+70 = 410,
        // leaving 12 of the 422-pixel width. A y of -80 places the slot top at 0.
        const ImVec2 p = c.o + ImVec2(12.0f + 82.0f * static_cast<float>(i) + (70.0f - w) / 2.0f, 80.0f + y + (90.0f - h) / 2.0f);
        const int a = static_cast<int>(alpha * 255.0f);
        // Drop shadow offset by 3 pixels at a third of the card's alpha.
        c.draw->AddRectFilled(p + ImVec2(3, 3), p + ImVec2(w + 3, h + 3), IM_COL32(0, 0, 0, a / 3), 6.0f);
        c.draw->AddRectFilled(p, p + ImVec2(w, h), IM_COL32(250, 250, 245, a), 6.0f);
        c.draw->AddRect(p, p + ImVec2(w, h), IM_COL32(180, 180, 175, a), 6.0f, 0, 1.5f);
        // Even indices get red labels and odd ones dark labels.
        const ImU32 label = i % 2 == 0 ? IM_COL32(220, 60, 60, a) : IM_COL32(40, 40, 50, a);
        c.draw->AddText(p + ImVec2(8, 6), label, labels[i]);
    }
    c.Finish();
}

//-----------------------------------------------------------------------------
// [SECTION] Variations
//-----------------------------------------------------------------------------

constexpr ImU32 kVariationBackground = IM_COL32(20, 25, 35, 255);

// "Start" plays the clip on the instance; "Reset" destroys it.
void play_and_reset(const char* play, const char* reset, ImGuiID clip, ImGuiID id)
{
    if (ImGui::Button(play))
        iam_play(clip, id);
    ImGui::SameLine();
    // Destroying returns the drawing to its fallback values.
    if (ImGui::Button(reset))
        demo_destroy_instance(id);
    ImGui::Spacing();
}

// An endless clip that starts by itself the first time its node is shown; "Stop" destroys it, so it starts
// again from the beginning on the next frame.
void self_starting(bool& started, const char* restart, const char* stop, ImGuiID clip, ImGuiID id)
{
    // started belongs to the caller as a static. While it is false, the clip is played once and
    // the flag is set.
    if (!started)
    {
        iam_play(clip, id);
        started = true;
    }
    // Restart calls iam_play again on the same id and leaves started set.
    if (ImGui::Button(restart))
        iam_play(clip, id);
    ImGui::SameLine();
    if (ImGui::Button(stop))
    {
        demo_destroy_instance(id);
        started = false;
    }
    ImGui::Spacing();
}

void variation_bounce(float)
{
    const ImGuiID id = ImHashStr("var_bounce_inst");
    ImGui::TextWrapped("A bouncing ball where each bounce gets lower (70%% of previous height) and faster (85%% of previous "
                       "duration). Uses iam_varf_mul() for multiplicative decay.");
    play_and_reset("Start Bounce", "Reset##bounce", demo_clip_var_bounce, id);
    const Canvas c(ImVec2(300, 150));
    c.Background(kVariationBackground, 8.0f);
    c.draw->AddLine(c.o + ImVec2(10, 130), c.o + ImVec2(290, 130), IM_COL32(100, 100, 100, 255), 2.0f);
    const float y = demo_read_float(iam_get_instance(id), demo_ch_y, 0.0f);
    // The ball centre sits at 115 + y. With radius 15 its bottom touches the ground line at 130
    // when y is 0, and negative y raises it.
    const ImVec2 ball = c.o + ImVec2(150.0f, 150.0f - 35.0f + y);
    c.draw->AddCircleFilled(ball, 15.0f, IM_COL32(255, 120, 50, 255));
    c.draw->AddCircle(ball, 15.0f, IM_COL32(255, 180, 100, 255), 0, 2.0f);
    c.Finish();
}

void variation_decay(float)
{
    const ImGuiID id = ImHashStr("var_decay_inst");
    ImGui::TextWrapped("A pulsing element that gets smaller with each loop. Scale decreases by 20%% each iteration using iam_varf_mul(0.8f).");
    play_and_reset("Start Decay", "Reset##decay", demo_clip_var_decay, id);
    const iam_instance inst = iam_get_instance(id);
    const float alpha = demo_read_float(inst, demo_ch_alpha, 1.0f);
    // Fallbacks of 1 show a full-size, opaque square before playing.
    const float scale = demo_read_float(inst, demo_ch_scale, 1.0f);
    const Canvas c(ImVec2(150, 150));
    c.Background(kVariationBackground, 8.0f);
    // Half-side 50*scale about the centre (75,75). At scale 1 it spans 25..125, and at 0.8 it
    // spans 35..115.
    const float half = 50.0f * scale;
    c.draw->AddRectFilled(c.o + ImVec2(75.0f - half, 75.0f - half), c.o + ImVec2(75.0f + half, 75.0f + half),
                          IM_COL32(100, 200, 255, static_cast<int>(alpha * 255.0f)), 8.0f);
    c.Finish();
}

void variation_jitter(float)
{
    static bool demo_jitter_started = false;
    const ImGuiID id = ImHashStr("var_random_inst");
    ImGui::TextWrapped("Each loop iteration applies a random offset to the position using iam_varf_rand(). The offset varies "
                       "between -20 and +20 pixels per axis.");
    self_starting(demo_jitter_started, "Restart##random", "Stop##random", demo_clip_var_random, id);
    // Read after self_starting, so the very first frame already finds the instance.
    const ImVec2 offset = read_vec2(iam_get_instance(id), demo_ch_offset, ImVec2(0, 0));
    const Canvas c(ImVec2(150, 150));
    c.Background(kVariationBackground, 8.0f);
    c.draw->AddCircleFilled(c.o + ImVec2(75.0f + offset.x, 75.0f + offset.y), 20.0f, IM_COL32(255, 200, 100, 255));
    c.Finish();
}

void variation_colour(float)
{
    static bool demo_color_shift_started = false;
    const ImGuiID id = ImHashStr("var_color_inst");
    ImGui::TextWrapped("Each loop increments the hue in OKLCH color space using iam_varf_inc(). The color smoothly cycles through the spectrum.");
    self_starting(demo_color_shift_started, "Restart##color", "Stop##color", demo_clip_var_color, id);
    // Fallback colour for frames with no instance, such as the frame on which Stop destroyed it.
    ImVec4 colour(1.0f, 0.3f, 0.3f, 1.0f);
    const iam_instance inst = iam_get_instance(id);
    // get_color is given iam_col_oklab as its colour-space argument and writes the result into
    // colour.
    if (inst.valid())
        inst.get_color(demo_ch_color, &colour, iam_col_oklab);
    const Canvas c(ImVec2(200, 80));
    c.Background(kVariationBackground, 8.0f);
    // Each component is scaled by 255 and truncated.
    c.draw->AddRectFilled(c.o + ImVec2(20, 15), c.o + ImVec2(180, 65),
                          IM_COL32(static_cast<int>(colour.x * 255), static_cast<int>(colour.y * 255), static_cast<int>(colour.z * 255),
                                   static_cast<int>(colour.w * 255)),
                          12.0f);
    c.Finish();
}

void variation_spin(float)
{
    const ImGuiID id = ImHashStr("var_timing_inst");
    ImGui::TextWrapped("A spinning element that gets 20%% faster each loop using set_timescale_var(). Demonstrates timing variation.");
    play_and_reset("Start Spin", "Reset##timing", demo_clip_var_timing, id);
    const float rotation = demo_read_float(iam_get_instance(id), demo_ch_rotation, 0.0f);
    const Canvas c(ImVec2(150, 150));
    c.Background(kVariationBackground, 8.0f);
    const ImVec2 centre = c.o + ImVec2(75, 75);
    const float angle = rotation * 3.1415927f / 180.0f;
    // A 40-pixel arm. Screen y grows downward, so a rotation of 90 points straight down.
    const ImVec2 tip = centre + ImVec2(40.0f * std::cos(angle), 40.0f * std::sin(angle));
    c.draw->AddLine(centre, tip, IM_COL32(100, 255, 150, 255), 4.0f);
    c.draw->AddCircleFilled(tip, 8.0f, IM_COL32(100, 255, 150, 255));
    c.draw->AddCircleFilled(centre, 6.0f, IM_COL32(200, 200, 200, 255));
    c.Finish();
}

void variation_grid(float)
{
    static InstanceIds<15> ids;
    const auto& cells = ids.Get("var_grid_%d");
    ImGui::TextWrapped("A grid with staggered timing (top-left to bottom-right). Scale and speed use pingpong variation (grow "
                       "then shrink), rotation increments continuously.");
    // All 15 cells play with their index as stagger index, so the wave runs from top-left to
    // bottom-right in reading order.
    if (ImGui::Button("Start"))
        for (int i = 0; i < 15; i++)
            iam_play_stagger(demo_clip_var_grid, cells[i], i);
    ImGui::SameLine();
    if (ImGui::Button("Reset##grid"))
        for (ImGuiID id : cells)
            demo_destroy_instance(id);
    ImGui::Spacing();
    ImGui::TextDisabled("Pingpong: scale/speed increase then decrease, loops forever");
    ImGui::Spacing();
    const Canvas c(ImVec2(310, 190));
    c.Background(kVariationBackground, 8.0f);
    for (int row = 0; row < 3; row++)
    {
        for (int column = 0; column < 5; column++)
        {
            const int index = row * 5 + column;
            const iam_instance inst = iam_get_instance(cells[index]);
            // Fallbacks of 0.3 alpha and 0.6 scale keep the idle grid visible but dim before Start
            // and after Reset.
            const float alpha = demo_read_float(inst, demo_ch_alpha, 0.3f);
            const float scale = demo_read_float(inst, demo_ch_scale, 0.6f);
            const float rotation = demo_read_float(inst, demo_ch_rotation, 0.0f);
            // Cells are 50 pixels wide (2*25) on a 60-pixel pitch from a 10-pixel margin. Five
            // columns fill 10+4*60+50+10 = 310, the canvas width.
            const ImVec2 centre = c.o + ImVec2(10.0f + static_cast<float>(column) * 60.0f + 25.0f, 10.0f + static_cast<float>(row) * 60.0f + 25.0f);
            const float angle = rotation * 3.1415927f / 180.0f;
            // Half-side is 17.5*scale, so 10.5 at the 0.6 fallback.
            const float s = 50.0f * 0.35f * scale;
            const ImVec2 local[4] = { ImVec2(-s, -s), ImVec2(s, -s), ImVec2(s, s), ImVec2(-s, s) };
            ImVec2 corners[4];
            // Each local corner is rotated by the standard 2D rotation matrix and then offset to
            // the cell centre.
            for (int k = 0; k < 4; k++)
                corners[k] = centre + ImVec2(local[k].x * std::cos(angle) - local[k].y * std::sin(angle),
                                             local[k].x * std::sin(angle) + local[k].y * std::cos(angle));
            // t runs from 0 to 1 over the 15 cells. Cell 0 is (100,180,220) and cell 14 is
            // (255,100,100).
            const float t = static_cast<float>(index) / 14.0f;
            const int a = static_cast<int>(alpha * 255.0f);
            c.draw->AddQuadFilled(corners[0], corners[1], corners[2], corners[3],
                                  IM_COL32(static_cast<int>(100 + 155 * t), static_cast<int>(180 - 80 * t), static_cast<int>(220 - 120 * t), a));
            // Outline at two thirds of the fill alpha.
            c.draw->AddQuad(corners[0], corners[1], corners[2], corners[3], IM_COL32(255, 255, 255, a * 2 / 3), 2.0f);
        }
    }
    c.Finish();
}

} // namespace

// Racer 0 gets 3/3 = 1, racer 2 gets 3/2 = 1.5 and racer 4 gets 3/1 = 3.
float demo_race_time_scale(int racer)
{
    // Racer i waits i x 0.5 s, so it has 3 - 0.5 i seconds to cover its 3-second clip.
    return 3.0f / (3.0f - 0.5f * static_cast<float>(racer));
}

namespace {

void variation_race(float)
{
    static InstanceIds<5> ids;
    const auto& racers = ids.Get("var_racer_%d");
    ImGui::TextWrapped("5 squares start at different times with different speeds, but all arrive at the right edge "
                       "simultaneously. Uses stagger + per-instance set_time_scale().");
    if (ImGui::Button("Start Race"))
    {
        for (int i = 0; i < 5; i++)
        {
            // Each racer starts with stagger index i and its own time scale, so later starters run
            // faster.
            iam_instance inst = iam_play_stagger(demo_clip_var_race, racers[i], i);
            inst.set_time_scale(demo_race_time_scale(i));
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset##race"))
        for (ImGuiID id : racers)
            demo_destroy_instance(id);
    ImGui::Spacing();
    ImGui::TextDisabled("Top=slow start, Bottom=fast start. All finish together!");
    ImGui::TextDisabled("Using key_float_rel() - position auto-scales with window width");
    ImGui::Spacing();
    // Canvas width follows the window content width on every frame.
    const float W = iam_anchor_size(iam_anchor_window_content).x;
    const Canvas c(ImVec2(W, 5.0f * 35.0f + 10.0f));
    c.Background(kVariationBackground, 8.0f);
    // Red finish line at W-35, then green start line at 35.
    c.draw->AddLine(c.o + ImVec2(W - 35.0f, 5.0f), c.o + ImVec2(W - 35.0f, 180.0f), IM_COL32(255, 100, 100, 150), 2.0f);
    c.draw->AddLine(c.o + ImVec2(35.0f, 5.0f), c.o + ImVec2(35.0f, 180.0f), IM_COL32(100, 255, 100, 150), 2.0f);
    for (int i = 0; i < 5; i++)
    {
        const iam_instance inst = iam_get_instance(racers[i]);
        // The x fallback of 35 puts idle racers on the start line, and alpha 0.5 dims them.
        const float x = demo_read_float(inst, demo_ch_x, 35.0f);
        const float alpha = demo_read_float(inst, demo_ch_alpha, 0.5f);
        // Rows are 35 pixels apart from a 5-pixel top margin and centred at +17.5, so five rows
        // fill the 185-pixel height.
        const ImVec2 centre = c.o + ImVec2(x, 5.0f + 35.0f * static_cast<float>(i) + 17.5f);
        // Racer 0 is drawn (255,100,100) and racer 4 (100,255,100), blending between them.
        const float t = static_cast<float>(i) / 4.0f;
        c.draw->AddRectFilled(centre - ImVec2(12.5f, 12.5f), centre + ImVec2(12.5f, 12.5f),
                              IM_COL32(static_cast<int>(100 + 155 * (1 - t)), static_cast<int>(100 + 155 * t), 100, static_cast<int>(alpha * 255)),
                              4.0f);
    }
    c.Finish();
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Section
//-----------------------------------------------------------------------------

void demo_clip_system()
{
    // One clamped delta is taken per frame and passed to every node; delayed_playback is the only
    // node that uses it.
    const float dt = clamped_delta_time();
    // Called every frame, before any node reads a clip identifier.
    iam_demo_clip_setup();
    ImGui::TextWrapped("The Clip system provides timeline-based animations with multiple keyframes. Define clips once, then "
                       "play them on instances with full playback control.");
    ImGui::Spacing();
    ImGui::Separator();

    // Table of label and draw function; this order is the order of nodes in the tree.
    const struct
    {
        const char* Label;
        void (*Draw)(float dt);
    } nodes[] = {
        { "Basic Playback", basic_playback },
        { "Looping Animations", looping_animations },
        { "Playback Control", playback_control },
        { "Delayed Playback", delayed_playback },
        { "Callbacks", callbacks },
        { "Integer Keyframes", integer_keyframes },
        { "Sequential Timeline (seq_begin/end)", sequential_timeline },
        { "Parallel Timeline (par_begin/end)", parallel_timeline },
        { "Stagger Animation", stagger_dots },
        { "Stagger: List Slide-In", stagger_list },
        { "Stagger: Grid Reveal", stagger_grid },
        { "Stagger: Dropping Cards", stagger_cards },
        { "Variation: Bouncing Ball Decay", variation_bounce },
        { "Variation: Scale Decay", variation_decay },
        { "Variation: Random Jitter", variation_jitter },
        { "Variation: Color Shift", variation_colour },
        { "Variation: Accelerating Spin", variation_spin },
        { "Variation: Staggered Grid (N Instances)", variation_grid },
        { "Variation: Synchronized Race", variation_race },
    };
    for (const auto& node : nodes)
    {
        // Called before each node so it applies to that node's TreeNodeEx.
        demo_apply_open_all();
        // ("Basic Playback" is a TreeNodeEx without flags, the same node as TreeNode)
        if (ImGui::TreeNodeEx(node.Label, 0))
        {
            // The body runs only while the node is open, and TreePop is paired only with that
            // case.
            node.Draw(dt);
            ImGui::TreePop();
        }
    }
}

} // namespace iam_demo
