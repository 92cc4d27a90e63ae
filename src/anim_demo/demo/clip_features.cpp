// The "Clip-Based Animations" header, after "Clip System": colour keys, timeline markers, chained clips and
// weighted layering.
//
//   "Color Keyframes"     demo_color_keyframes: an endless OKLCH colour loop (clip 4110) as a bar
//   "Timeline Markers"    demo_timeline_markers: a 3-second clip whose five markers log themselves
//   "Animation Chaining"  demo_animation_chaining: clips A -> B -> C started by one another with .then()
//   "Layering System"     demo_layering_system: "Basic Layer Blending (3 Layers)", "Instance Weights"
//
// [SECTION] Color Keyframes
// [SECTION] Timeline Markers
// [SECTION] Animation Chaining
// [SECTION] Layering System
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cstdio>
#include <string>
#include <vector>

namespace iam_demo {

namespace {

ImU32 opaque(const ImVec4& c)
{
    // Each float channel is scaled to 0..255 and truncated toward zero, so 0.5 becomes 127, and
    // alpha is forced to 255 whatever the source alpha.
    return IM_COL32(static_cast<int>(c.x * 255.0f), static_cast<int>(c.y * 255.0f), static_cast<int>(c.z * 255.0f), 255);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Color Keyframes
//-----------------------------------------------------------------------------

void demo_color_keyframes()
{
    // Function-local statics keep their value across frames, so playback starts on the first frame
    // only, not on every frame.
    static bool demo_oklch_started = false;
    // Hashed once; the same id is passed to both the automatic start and the Restart button, so
    // both act on one instance.
    static const ImGuiID instance = ImHashStr("color_oklch_inst");
    iam_demo_clip_setup();
    ImGui::TextWrapped("key_color() animates colors with 5 keyframes in OKLCH color space, providing perceptually uniform "
                       "transitions with smooth hue interpolation.");
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    if (!demo_oklch_started)
    {
        iam_play(demo_clip_color_oklch, instance);
        demo_oklch_started = true;
    }
    // Restart calls iam_play again with the same instance id instead of creating a second
    // instance.
    if (ImGui::Button("Restart"))
        iam_play(demo_clip_color_oklch, instance);
    ImGui::Spacing();
    ImGui::Text("5-color cycle: Red -> Orange -> Green -> Blue -> Purple");
    ImGui::Spacing();
    // White is the fallback shown while no valid instance exists; get_color writes into it only
    // when the instance is valid.
    ImVec4 colour(1, 1, 1, 1);
    const iam_instance inst = iam_get_instance(instance);
    if (inst.valid())
        inst.get_color(demo_ch_color, &colour, iam_col_oklab);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // The bar is 50 px tall while the Dummy below reserves 58 px, leaving an 8 px gap before the
    // next widget.
    draw->AddRectFilled(o, o + ImVec2(w, 50.0f), opaque(colour), 4.0f);
    draw->AddRect(o, o + ImVec2(w, 50.0f), IM_COL32(100, 100, 100, 255), 4.0f, 0, 1.0f);
    ImGui::Dummy(ImVec2(w, 58.0f));
}

//-----------------------------------------------------------------------------
// [SECTION] Timeline Markers
//-----------------------------------------------------------------------------

std::vector<std::string> demo_marker_log;
namespace {

// Seconds the marker log stays visible; each marker callback resets it to 3, so the list shows
// until 3 s after the last marker fired.
float demo_marker_log_timer = 0.0f;
// Five evenly spaced marker times inside the 3 s clip, used both to register markers and to draw
// the orange ticks.
constexpr float kMarkerTimes[5] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f };
constexpr float kMarkerClipLength = 3.0f;

// The two id parameters and the user data are ignored, and user data is registered as nullptr; a
// marker at 1.5 produces "Marker at 1.50s".
void demo_on_marker(ImGuiID, ImGuiID, float marker_time, void*)
{
    char text[64];
    // snprintf truncates to the 64-byte buffer, which is ample for this format.
    std::snprintf(text, sizeof(text), "Marker at %.2fs", marker_time);
    demo_marker_log.emplace_back(text);
    demo_marker_log_timer = 3.0f;
}

} // namespace

void demo_timeline_markers()
{
    static const ImGuiID demo_marker_clip = ImHashStr("marker_demo_clip");
    static bool demo_marker_clip_built = false;
    static iam_instance demo_marker_instance;
    // Recomputed every frame, but the hash of the same string is identical to the one used when
    // the clip was built.
    const ImGuiID progress_channel = ImHashStr("progress");

    ImGui::TextWrapped("Timeline markers trigger callbacks at specific times during clip playback.");
    // The clip is registered once; later frames reuse it by its id.
    if (!demo_marker_clip_built)
    {
        iam_clip clip = iam_clip::begin(demo_marker_clip);
        // Two linear keys from 0 at 0 s to 1 at 3 s make progress equal time / 3, so at 1.5 s the
        // bar reads 0.5.
        clip.key_float(progress_channel, 0.0f, 0.0f, iam_ease_linear).key_float(progress_channel, kMarkerClipLength, 1.0f, iam_ease_linear);
        for (float t : kMarkerTimes)
            clip.marker(t, demo_on_marker, nullptr);
        clip.end();
        demo_marker_clip_built = true;
    }
    if (ImGui::Button("Play Clip with Markers"))
    {
        // Clearing before each play makes the log list only the markers of the current run.
        demo_marker_log.clear();
        // The returned handle is kept in a static; before the first press it is
        // default-constructed and the read below falls back to 0.
        demo_marker_instance = iam_play(demo_marker_clip, ImHashStr("marker_inst"));
    }
    const float progress = demo_read_float(demo_marker_instance, progress_channel, 0.0f);
    ImGui::ProgressBar(progress, ImVec2(-1.0f, 0.0f), "");
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 size = ImGui::GetItemRectSize();
    for (float t : kMarkerTimes)
    {
        // A marker's tick sits at the same fraction of the bar as its time in the clip: t = 1.5
        // gives min.x + size.x * 0.5.
        const float x = min.x + size.x * t / kMarkerClipLength;
        ImGui::GetWindowDrawList()->AddLine(ImVec2(x, min.y), ImVec2(x, min.y + size.y), IM_COL32(255, 200, 100, 255), 2.0f);
    }
    ImGui::Text("Marker Events:");
    // The timer only counts down and may go negative; once it reaches zero the log is hidden but
    // not cleared.
    demo_marker_log_timer -= clamped_delta_time();
    if (demo_marker_log_timer > 0.0f)
        for (const std::string& entry : demo_marker_log)
            ImGui::BulletText("%s", entry.c_str());
    ImGui::TextDisabled("Orange lines show marker positions on the timeline.");
}

//-----------------------------------------------------------------------------
// [SECTION] Animation Chaining
//-----------------------------------------------------------------------------

namespace {

// All three clips last 0.5 s: A moves x from 50 to 200 in red, B moves y from 30 to 100 in green,
// and C returns both to (50, 30) in blue; equal colour keys at both ends hold one colour.
void build_chain_clips()
{
    const ImGuiID x = ImHashStr("x");
    const ImGuiID y = ImHashStr("y");
    const ImGuiID colour = ImHashStr("color");
    const ImVec4 red(1.0f, 0.3f, 0.3f, 1.0f);
    const ImVec4 green(0.3f, 1.0f, 0.3f, 1.0f);
    const ImVec4 blue(0.3f, 0.3f, 1.0f, 1.0f);
    iam_clip::begin(ImHashStr("chain_clip_a"))
        .key_float(x, 0.0f, 50.0f, iam_ease_out_cubic)
        .key_float(x, 0.5f, 200.0f, iam_ease_out_cubic)
        .key_vec4(colour, 0.0f, red, iam_ease_linear)
        .key_vec4(colour, 0.5f, red, iam_ease_linear)
        .end();
    iam_clip::begin(ImHashStr("chain_clip_b"))
        .key_float(y, 0.0f, 30.0f, iam_ease_out_cubic)
        .key_float(y, 0.5f, 100.0f, iam_ease_out_cubic)
        .key_vec4(colour, 0.0f, green, iam_ease_linear)
        .key_vec4(colour, 0.5f, green, iam_ease_linear)
        .end();
    iam_clip::begin(ImHashStr("chain_clip_c"))
        .key_float(x, 0.0f, 200.0f, iam_ease_out_cubic)
        .key_float(x, 0.5f, 50.0f, iam_ease_out_cubic)
        .key_float(y, 0.0f, 100.0f, iam_ease_out_cubic)
        .key_float(y, 0.5f, 30.0f, iam_ease_out_cubic)
        .key_vec4(colour, 0.0f, blue, iam_ease_linear)
        .key_vec4(colour, 0.5f, blue, iam_ease_linear)
        .end();
}

// An invalid handle means the instance was never created or was destroyed; a valid one that is not
// playing is reported as finished.
const char* chain_status(const iam_instance& inst)
{
    if (!inst.valid())
        return "Not started";
    return inst.is_playing() ? "Playing" : "Done";
}

} // namespace

void demo_animation_chaining()
{
    static bool demo_chain_clips_built = false;
    static float demo_chain_delay = 0.1f;
    static bool demo_chain_c_linked = false;
    static const ImGuiID clip_a = ImHashStr("chain_clip_a");
    static const ImGuiID clip_b = ImHashStr("chain_clip_b");
    static const ImGuiID clip_c = ImHashStr("chain_clip_c");
    // Instance ids are hashed each frame; they must match the ids used in the chain calls below.
    const ImGuiID inst_a = ImHashStr("chain_inst_a");
    const ImGuiID inst_b = ImHashStr("chain_inst_b");
    const ImGuiID inst_c = ImHashStr("chain_inst_c");

    ImGui::TextWrapped("Animation chaining allows clips to automatically trigger another clip when they complete.");
    if (!demo_chain_clips_built)
    {
        build_chain_clips();
        demo_chain_clips_built = true;
    }
    // The delay, in seconds, is read when the chain links are made, so changes apply to the next
    // run.
    ImGui::SliderFloat("Delay Between Clips", &demo_chain_delay, 0.0f, 0.5f, "%.3f");
    if (ImGui::Button("Play A -> B -> C (Chained)"))
    {
        // Destroying all three first means a replay starts from a clean state, and clearing the
        // flag lets C be linked again to the new B.
        demo_destroy_instance(inst_a);
        demo_destroy_instance(inst_b);
        demo_destroy_instance(inst_c);
        demo_chain_c_linked = false;
        // Only A -> B is linked here; B's own link to C is added later, once B exists.
        iam_play(clip_a, inst_a).then(clip_b, inst_b).then_delay(demo_chain_delay);
    }
    ImGui::SameLine();
    ImGui::TextDisabled("(with .then())");

    const iam_instance a = iam_get_instance(inst_a);
    // Not const, because then() is called on it below.
    iam_instance b = iam_get_instance(inst_b);
    const iam_instance c = iam_get_instance(inst_c);
    // B exists only once A has completed, so its link to C is made while it plays.
    if (b.valid() && b.is_playing() && !demo_chain_c_linked)
    {
        b.then(clip_c, inst_c).then_delay(demo_chain_delay);
        // The flag makes the B -> C link happen once per run rather than on every frame B plays.
        demo_chain_c_linked = true;
    }

    const ImGuiID x_channel = ImHashStr("x");
    const ImGuiID y_channel = ImHashStr("y");
    const ImGuiID colour_channel = ImHashStr("color");
    // The defaults match A's start position, so the ball does not jump when A begins; grey is
    // shown before anything plays.
    ImVec2 ball(50.0f, 30.0f);
    ImVec4 colour(0.5f, 0.5f, 0.5f, 1.0f);
    // The latest existing instance wins: C drives everything, else B drives y and colour while x
    // still comes from A, since B has no x channel.
    if (c.valid())
    {
        c.get_float(x_channel, &ball.x);
        c.get_float(y_channel, &ball.y);
        c.get_vec4(colour_channel, &colour);
    }
    else if (b.valid())
    {
        if (a.valid())
            a.get_float(x_channel, &ball.x);
        b.get_float(y_channel, &ball.y);
        b.get_vec4(colour_channel, &colour);
    }
    else if (a.valid())
    {
        a.get_float(x_channel, &ball.x);
        a.get_vec4(colour_channel, &colour);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // Ball coordinates are pixel offsets inside this 300 x 150 area; the keyed range of 50..200
    // and 30..100 stays inside it.
    draw->AddRectFilled(o, o + ImVec2(300, 150), IM_COL32(30, 30, 40, 255));
    draw->AddCircleFilled(o + ball, 15.0f, ImGui::ColorConvertFloat4ToU32(colour));
    ImGui::Dummy(ImVec2(300, 150));
    ImGui::Text("Instance Status:");
    ImGui::BulletText("A: %s", chain_status(a));
    ImGui::BulletText("B: %s", chain_status(b));
    ImGui::BulletText("C: %s", chain_status(c));
}

//-----------------------------------------------------------------------------
// [SECTION] Layering System
//-----------------------------------------------------------------------------

void demo_layer_clip_setup()
{
    // The guard makes setup idempotent, so calling it every frame registers the clips only once.
    static bool demo_layer_clips_built = false;
    if (demo_layer_clips_built)
        return;
    demo_layer_clips_built = true;
    // A sweeps x from 0 to 200 over 2 s and, with alternate direction, sweeps back, with -1 passed
    // as the repeat count.
    iam_clip::begin(demo_clip_layer_a)
        .key_float(demo_ch_layer_x, 0.0f, 0.0f, iam_ease_in_out_sine)
        .key_float(demo_ch_layer_x, 2.0f, 200.0f, iam_ease_in_out_sine)
        .set_loop(true, iam_dir_alternate, -1)
        .end();
    // B runs the opposite way, 200 to 0, over 1.5 s, so it drifts out of phase with A.
    iam_clip::begin(demo_clip_layer_b)
        .key_float(demo_ch_layer_x, 0.0f, 200.0f, iam_ease_in_out_cubic)
        .key_float(demo_ch_layer_x, 1.5f, 0.0f, iam_ease_in_out_cubic)
        .set_loop(true, iam_dir_alternate, -1)
        .end();
    // C starts and ends at 100, so with normal-direction looping the wrap back to 0 s has no jump.
    iam_clip::begin(demo_clip_layer_c)
        .key_float(demo_ch_layer_x, 0.0f, 100.0f, iam_ease_out_elastic)
        .key_float(demo_ch_layer_x, 0.8f, 50.0f, iam_ease_in_out_quad)
        .key_float(demo_ch_layer_x, 1.6f, 150.0f, iam_ease_in_out_quad)
        .key_float(demo_ch_layer_x, 2.4f, 100.0f, iam_ease_out_bounce)
        .set_loop(true, iam_dir_normal, -1)
        .end();
}

// Converts raw weights to shares of their sum; a total below 0.001 is replaced by 1 to avoid
// dividing by zero, so all-zero weights show 0% each; 0.33, 0.33 and 0.34 give 33%, 33% and 34%.
demo_layer_percentages demo_layer_weights_percent(float wa, float wb, float wc)
{
    float total = wa + wb + wc;
    if (total < 0.001f)
        total = 1.0f;
    return { 100.0f * wa / total, 100.0f * wb / total, 100.0f * wc / total };
}

namespace {

void basic_layer_blending()
{
    static bool demo_layers_running = false;
    // The defaults sum to 1.0, so the percentage line starts at roughly one third each.
    static float weights[3] = { 0.33f, 0.33f, 0.34f };
    static const ImGuiID instances[3] = { ImHashStr("layer_inst_a"), ImHashStr("layer_inst_b"), ImHashStr("layer_inst_c") };
    static const ImGuiID composite = ImHashStr("layer_composite");
    const ImGuiID clips[3] = { demo_clip_layer_a, demo_clip_layer_b, demo_clip_layer_c };

    ImGui::TextWrapped("Three animations move dots with different patterns. Adjust the weight sliders to blend between them.");
    if (demo_layers_running)
    {
        if (ImGui::Button("Stop"))
        {
            // Only the three source instances are stopped; the paused composite is left in place.
            for (ImGuiID id : instances)
            {
                iam_instance inst = iam_get_instance(id);
                if (inst.valid())
                    inst.stop();
            }
            demo_layers_running = false;
        }
    }
    else if (ImGui::Button("Start Animations"))
    {
        for (int i = 0; i < 3; i++)
            iam_play(clips[i], instances[i]);
        // The blend is stored only into an instance that exists: the composite is an instance of its own,
        // paused, that only carries the blend.
        if (!iam_get_instance(composite).valid())
            iam_play(demo_clip_layer_a, composite).pause();
        demo_layers_running = true;
    }
    ImGui::SliderFloat("Weight A", &weights[0], 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("Weight B", &weights[1], 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("Weight C", &weights[2], 0.0f, 1.0f, "%.3f");

    float values[3];
    // The layer set is rebuilt every frame from whichever source instances are valid, using the
    // current slider weights.
    iam_layer_begin(composite);
    for (int i = 0; i < 3; i++)
    {
        const iam_instance inst = iam_get_instance(instances[i]);
        // The 100 fallback matches the blended default, so all dots sit mid-track before anything
        // plays.
        values[i] = demo_read_float(inst, demo_ch_layer_x, 100.0f);
        if (inst.valid())
            iam_layer_add(inst, weights[i]);
    }
    iam_layer_end(composite);
    float blended = 100.0f;
    // If the blended read fails, blended keeps 100.
    iam_get_blended_float(composite, demo_ch_layer_x, &blended);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(o, o + ImVec2(250, 160), IM_COL32(40, 40, 45, 255));
    draw->AddRect(o, o + ImVec2(250, 160), IM_COL32(80, 80, 85, 255), 0.0f, 0, 1.0f);
    // Three source rows plus the blended result, which is drawn larger and fully opaque to stand
    // out.
    const struct
    {
        float Value;
        float Radius;
        ImU32 Circle;
        const char* Label;
        ImU32 Text;
    } rows[4] = {
        { values[0], 8.0f, IM_COL32(255, 100, 100, 100), "A (right)", IM_COL32(255, 100, 100, 200) },
        { values[1], 8.0f, IM_COL32(100, 100, 255, 100), "B (left)", IM_COL32(100, 100, 255, 200) },
        { values[2], 8.0f, IM_COL32(255, 200, 100, 100), "C (bouncy)", IM_COL32(255, 200, 100, 200) },
        { blended, 10.0f, IM_COL32(100, 255, 100, 255), "Blended", IM_COL32(100, 255, 100, 255) },
    };
    for (int i = 0; i < 4; i++)
    {
        // Rows are 35 px apart with centres at 27.5, 62.5, 97.5 and 132.5 inside the 160 px box.
        const float y = 10.0f + 35.0f * static_cast<float>(i) + 17.5f;
        // Values are scaled by 1.15, so the keyed range 0..200 maps to x 10..240 within the 250 px
        // box.
        draw->AddCircleFilled(o + ImVec2(10.0f + rows[i].Value * 1.15f, y), rows[i].Radius, rows[i].Circle);
        // Labels start at x 260, right of the box; the 370 px Dummy reserves room for them.
        draw->AddText(o + ImVec2(250.0f + 10.0f, y - 6.0f), rows[i].Text, rows[i].Label);
    }
    ImGui::Dummy(ImVec2(370, 160));
    const demo_layer_percentages p = demo_layer_weights_percent(weights[0], weights[1], weights[2]);
    ImGui::Text("Weights: A=%.0f%% B=%.0f%% C=%.0f%%", p.a, p.b, p.c);
}

void instance_weights()
{
    // The slider range of 0..2 lets the weight both shrink and double the contribution.
    static float demo_instance_weight = 1.0f;
    static const ImGuiID weight_instance = ImHashStr("weight_inst");
    ImGui::TextWrapped("set_weight() on an instance controls its contribution when used with the layering API.");
    if (ImGui::Button("Play##weight"))
        iam_play(demo_clip_layer_a, weight_instance);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150.0f);
    ImGui::SliderFloat("iam_instanceWeight", &demo_instance_weight, 0.0f, 2.0f, "%.3f");
    iam_instance inst = iam_get_instance(weight_instance);
    // The weight is pushed to the instance every frame while it exists, so slider changes apply at
    // once.
    if (inst.valid())
        inst.set_weight(demo_instance_weight);
    const float base = demo_read_float(inst, demo_ch_layer_x, 0.0f);
    // The weighted position is computed here as base times weight for display, not read back from
    // the animation.
    const float weighted = base * demo_instance_weight;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(o, o + ImVec2(300, 50), IM_COL32(40, 40, 45, 255));
    // (300 - 20) / 200 = 1.4 px per unit, so 0..200 spans x 10..290; weights above 1 can move the
    // filled dot past the box edge.
    const float scale = (300.0f - 2.0f * 10.0f) / 200.0f;
    draw->AddCircle(o + ImVec2(10.0f + base * scale, 25.0f), 10.0f, IM_COL32(255, 255, 255, 100), 12, 1.0f);
    draw->AddCircleFilled(o + ImVec2(10.0f + weighted * scale, 25.0f), 8.0f, IM_COL32(255, 200, 100, 255));
    ImGui::Dummy(ImVec2(300, 50));
    ImGui::Text("Original: %.1f, Weighted (x%.1f): %.1f", base, demo_instance_weight, weighted);
}

} // namespace

void demo_layering_system()
{
    // Builds the layer clips before either tree node uses them.
    demo_layer_clip_setup();
    ImGui::TextWrapped("The layering system allows blending multiple animation instances together. Use "
                       "layer_begin/layer_add/layer_end to combine animations with weights.");
    ImGui::Spacing();
    demo_apply_open_all();
    if (ImGui::TreeNode("Basic Layer Blending (3 Layers)"))
    {
        basic_layer_blending();
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Instance Weights"))
    {
        instance_weights();
        ImGui::TreePop();
    }
}

} // namespace iam_demo
