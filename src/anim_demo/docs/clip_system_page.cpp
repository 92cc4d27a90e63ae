// Page 5 of the documentation window, "5. Clip System (Timeline Animation)": eleven sub-sections on building
// keyframe clips and playing them on instances (creating, playing, looping, delay, timing variation, several
// channels, stagger, chaining, markers, repeat variation, sequential groups). Each example builds its clip the
// first time it is drawn, plays it from a button and shows the instance on the engine's debug timeline.
//
// [SECTION] Identifiers and clips
// [SECTION] Helpers
// [SECTION] Sub-sections
// [SECTION] Page
#include "anim_demo/docs/docs_internal.h"

namespace iam_docs {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Identifiers and clips
//-----------------------------------------------------------------------------

// Each made on first use and kept.
struct ClipPageIds
{
    // These are the clips and channels that only this page uses. Clips such as doc_clip_float and
    // channels such as doc_ch_alpha are shared names declared elsewhere.
    ImGuiID clip_create = doc_hash("doc_clip_create_demo"), clip_marker = doc_hash("doc_clip_marker_demo"),
            clip_var = doc_hash("doc_clip_var_demo"), clip_seq = doc_hash("doc_clip_seq_demo");
    ImGuiID ch_size = doc_hash("doc_ch_size"), ch_var_y = doc_hash("doc_ch_var_y"), ch_seq_a = doc_hash("doc_ch_seq_a"),
            ch_seq_b = doc_hash("doc_ch_seq_b");
    ImGuiID create_inst = doc_hash("doc_create_inst"), basic_inst = doc_hash("doc_basic_clip_inst"),
            loop_inst = doc_hash("doc_loop_inst"), delay_inst = doc_hash("doc_delay_inst"),
            timing_inst = doc_hash("doc_timing_inst"), multi_inst = doc_hash("doc_multi_inst"),
            chain_inst_a = doc_hash("doc_chain_inst_a"), chain_inst_b = doc_hash("doc_chain_inst_b"),
            marker_inst = doc_hash("doc_marker_inst"), var_inst = doc_hash("doc_var_inst"), seq_inst = doc_hash("doc_seq_inst");
};

// Both the build functions and the examples reach the IDs through this function-local static.
const ClipPageIds& ids()
{
    static const ClipPageIds ids;
    return ids;
}

// The marker callbacks: each counts into the int its user pointer points to.
void on_marker_a(ImGuiID, ImGuiID, float, void* user) { ++*static_cast<int*>(user); }
// All three marker callbacks share &marker_count, so one full run adds 3.
void on_marker_b(ImGuiID, ImGuiID, float, void* user) { ++*static_cast<int*>(user); }
void on_marker_c(ImGuiID, ImGuiID, float, void* user) { ++*static_cast<int*>(user); }

int marker_count = 0;   // marker callbacks since the last "Play (3 markers)##marker"

// Builds a clip the first time its example is drawn.
void build_once(bool& built, void (*build)())
{
    if (!built)
    {
        build();
        built = true;
    }
}

// The size channel moves from 10 to 40 at 1.2 s and settles at 20 at 2.0 s. The example draws that
// value as the circle's radius.
void build_create() { iam_clip::begin(ids().clip_create).key_float(ids().ch_size, 0.0f, 10, iam_ease_out_elastic)
    .key_float(ids().ch_size, 1.2f, 40, iam_ease_linear).key_float(ids().ch_size, 2.0f, 20, iam_ease_in_out_cubic).end(); }

// Alpha fades in from 0 to 1 by 0.8 s, holds at 1 until 1.8 s, and fades out by 2.5 s.
void build_float() { iam_clip::begin(doc_clip_float).key_float(doc_ch_alpha, 0.0f, 0, iam_ease_out_cubic)
    .key_float(doc_ch_alpha, 0.8f, 1, iam_ease_in_out_cubic).key_float(doc_ch_alpha, 1.8f, 1, iam_ease_in_out_cubic)
    .key_float(doc_ch_alpha, 2.5f, 0, iam_ease_in_cubic).end(); }

// The value runs from 0 to 1 over 1.5 s. With iam_dir_alternate, the loop plays back and forth.
void build_loop() { iam_clip::begin(doc_clip_loop).key_float(doc_ch_value, 0.0f, 0, iam_ease_in_out_cubic)
    .key_float(doc_ch_value, 1.5f, 1, iam_ease_linear).set_loop(true, iam_dir_alternate, -1).end(); }

// set_delay(1.0f) holds the one-second ramp back by 1 s after play.
void build_delay() { iam_clip::begin(doc_clip_delay).key_float(doc_ch_value, 0.0f, 0, iam_ease_out_cubic)
    .key_float(doc_ch_value, 1.0f, 1, iam_ease_linear).set_delay(1.0f).end(); }

// The clip loops with a count of 6, and iam_varf_mul(0.85f) scales the duration as the loop
// repeats.
void build_timing() { iam_clip::begin(doc_clip_timing_var).key_float(doc_ch_value, 0.0f, 0, iam_ease_out_bounce)
    .key_float(doc_ch_value, 1.0f, 1, iam_ease_linear).set_loop(true, iam_dir_normal, 6)
    .set_duration_var(iam_varf_mul(0.85f)).end(); }

// Alpha, position and colour all end at 3.5 s, so the three channels stay in step on every loop.
void build_multi()
{
    iam_clip::begin(doc_clip_vec2)
        .key_float(doc_ch_alpha, 0.0f, 0, iam_ease_out_cubic).key_float(doc_ch_alpha, 1.0f, 1, iam_ease_linear)
        .key_float(doc_ch_alpha, 2.5f, 1, iam_ease_linear).key_float(doc_ch_alpha, 3.5f, 0, iam_ease_in_cubic)
        .key_vec2(doc_ch_pos, 0.0f, ImVec2(20, 40), iam_ease_out_back).key_vec2(doc_ch_pos, 1.75f, ImVec2(180, 40), iam_ease_linear)
        .key_vec2(doc_ch_pos, 3.5f, ImVec2(100, 80), iam_ease_in_out_cubic)
        .key_color(doc_ch_color, 0.0f, ImVec4(1, 0, 0, 1), iam_col_oklab, iam_ease_linear)
        .key_color(doc_ch_color, 1.75f, ImVec4(0, 1, 0, 1), iam_col_oklab, iam_ease_linear)
        .key_color(doc_ch_color, 3.5f, ImVec4(0, 0, 1, 1), iam_col_oklab, iam_ease_linear)
        .set_loop(true, iam_dir_normal, -1)
        .end();
}

// Each bar fades in over 0.5 s and slides from x = -30 to 0. set_stagger goes with the per-index
// iam_play_stagger calls in stagger_example.
void build_stagger() { iam_clip::begin(doc_clip_stagger).key_float(doc_ch_alpha, 0.0f, 0, iam_ease_out_cubic)
    .key_float(doc_ch_alpha, 0.5f, 1, iam_ease_linear).key_vec2(doc_ch_pos, 0.0f, ImVec2(-30, 0), iam_ease_out_back)
    .key_vec2(doc_ch_pos, 0.6f, ImVec2(0, 0), iam_ease_linear).set_stagger(6, 0.15f, 0.0f).end(); }

// Both clips of the chain are defined together, so the build_once flag guards the pair.
void build_chain()
{
    iam_clip::begin(doc_clip_chain_a).key_float(doc_ch_x, 0.0f, 20, iam_ease_out_cubic).key_float(doc_ch_x, 1.5f, 150, iam_ease_linear).end();
    iam_clip::begin(doc_clip_chain_b)
        .key_color(doc_ch_color, 0.0f, ImVec4(0.36f, 0.76f, 0.9f, 1), iam_col_oklab, iam_ease_out_cubic)
        .key_color(doc_ch_color, 1.5f, ImVec4(0.9f, 0.3f, 0.2f, 1), iam_col_oklab, iam_ease_linear)
        .key_float(doc_ch_scale, 0.0f, 1.0f, iam_ease_out_back).key_float(doc_ch_scale, 1.5f, 1.8f, iam_ease_linear)
        .end();
}

// The markers sit at 0.5, 1.0 and 1.5 s within the 2 s clip.
void build_marker() { iam_clip::begin(ids().clip_marker).key_float(doc_ch_value, 0.0f, 0, iam_ease_out_cubic)
    .key_float(doc_ch_value, 2.0f, 1, iam_ease_linear).marker(0.5f, on_marker_a, &marker_count)
    .marker(1.0f, on_marker_b, &marker_count).marker(1.5f, on_marker_c, &marker_count).end(); }

// X sweeps from 20 to 180 on every loop. The Y keys start at 20, and iam_varf_inc(15) varies them
// as the loop repeats.
void build_var() { iam_clip::begin(ids().clip_var).key_float(doc_ch_x, 0.0f, 20, iam_ease_out_cubic)
    .key_float(doc_ch_x, 0.8f, 180, iam_ease_linear).key_float_var(ids().ch_var_y, 0.0f, 20, iam_varf_inc(15), iam_ease_linear)
    .key_float_var(ids().ch_var_y, 0.8f, 20, iam_varf_inc(15), iam_ease_linear).set_loop(true, iam_dir_normal, 4).end(); }

// Channel A is keyed from 0 to 1 s and channel B from 1 to 2 s. In this one clip, B starts moving
// when A stops.
void build_seq() { iam_clip::begin(ids().clip_seq).key_float(ids().ch_seq_a, 0.0f, 20, iam_ease_out_cubic)
    .key_float(ids().ch_seq_a, 1.0f, 150, iam_ease_linear).key_float(ids().ch_seq_b, 1.0f, 20, iam_ease_out_back)
    .key_float(ids().ch_seq_b, 2.0f, 150, iam_ease_linear).end(); }

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

// The instance's float channel, or the default when the instance does not exist.
float read_float(ImGuiID instance, ImGuiID channel, float value)
{
    // The value passed in comes back unchanged when the instance is missing.
    iam_instance inst = iam_get_instance(instance);
    if (inst.valid())
        inst.get_float(channel, &value);
    return value;
}

// "Stop##x" while playing, else "Play##x": stops the instance or plays the clip on it.
void play_stop_button(const char* stop_label, const char* play_label, bool& playing, ImGuiID clip, ImGuiID instance)
{
    // The playing flag changes only when the button is clicked. Callers that want it to track a
    // natural end must reset it themselves.
    if (ImGui::Button(playing ? stop_label : play_label))
    {
        if (playing)
            iam_get_instance(instance).stop();
        else
            iam_play(clip, instance);
        playing = !playing;
    }
}

// A float channel shown as a progress bar, then the instance's timeline.
void value_bar(ImGuiID instance, const char* overlay)
{
    // The progress bar reads doc_ch_value, which the clips shown this way key from 0 to 1.
    ImGui::ProgressBar(read_float(instance, doc_ch_value, 0.0f), ImVec2(-1, 20), overlay);
    iam_show_debug_timeline(instance);
}

//-----------------------------------------------------------------------------
// [SECTION] Sub-sections
//-----------------------------------------------------------------------------

void creating_example(float)
{
    static bool built = false;
    build_once(built, build_create);
    ImGui::Text("Interactive Example:");
    if (ImGui::Button("Play Created Clip"))
        iam_play(ids().clip_create, ids().create_inst);
    // The radius defaults to 20 before the first play.
    const float size = read_float(ids().create_inst, ids().ch_size, 20.0f);
    const ImVec2 canvas(200, 80);
    const ImVec2 origin = doc_canvas_begin(canvas);
    ImGui::GetWindowDrawList()->AddCircleFilled(origin + ImVec2(100, 40), size, kDocAccent);
    doc_canvas_end(canvas);
    iam_show_debug_timeline(ids().create_inst);
}

void playing_example(float)
{
    static bool built = false;
    static bool playing = false;
    build_once(built, build_float);
    ImGui::Text("Interactive Example:");
    play_stop_button("Stop##basic", "Play##basic", playing, doc_clip_float, ids().basic_inst);
    float alpha = 0.0f;
    iam_instance inst = iam_get_instance(ids().basic_inst);
    if (inst.valid())
    {
        // The flag is resynced when the clip finishes, so the button goes back to Play.
        if (!inst.is_playing())
            playing = false;
        inst.get_float(doc_ch_alpha, &alpha);
        ImGui::SameLine();
        ImGui::Text("Time: %.2f / %.2f", inst.time(), inst.duration());
    }
    ImGui::ProgressBar(alpha, ImVec2(-1, 20), "Alpha");
    iam_show_debug_timeline(ids().basic_inst);
}

void looping_example(float)
{
    static bool built = false;
    static bool playing = false;
    build_once(built, build_loop);
    play_stop_button("Stop##loop", "Play##loop", playing, doc_clip_loop, ids().loop_inst);
    value_bar(ids().loop_inst, "Looping (alternate)");
}

void delay_example(float)
{
    static bool built = false;
    build_once(built, build_delay);
    if (ImGui::Button("Play (1s delay)##delay"))
        iam_play(doc_clip_delay, ids().delay_inst);
    ImGui::Text("Animation starts after 1 second delay:");
    value_bar(ids().delay_inst, "");
}

void timing_example(float)
{
    static bool built = false;
    build_once(built, build_timing);
    if (ImGui::Button("Play (duration decreases)##timing"))
        iam_play(doc_clip_timing_var, ids().timing_inst);
    // In the format string, %% prints a literal percent sign.
    ImGui::Text("Each loop is 15%% faster than the previous:");
    value_bar(ids().timing_inst, "");
}

void multi_example(float)
{
    static bool built = false;
    static bool playing = false;
    build_once(built, build_multi);
    play_stop_button("Stop##multi", "Play##multi", playing, doc_clip_vec2, ids().multi_inst);
    // These defaults are drawn until the instance exists.
    float alpha = 1.0f;
    ImVec2 pos(100, 60);
    ImVec4 color(1, 0, 0, 1);
    iam_instance inst = iam_get_instance(ids().multi_inst);
    if (inst.valid())
    {
        inst.get_float(doc_ch_alpha, &alpha);
        inst.get_vec2(doc_ch_pos, &pos);
        // The colour is read in OKLab, the same space the keys were given in.
        inst.get_color(doc_ch_color, &color, iam_col_oklab);
    }
    const ImVec2 canvas(220, 120);
    const ImVec2 origin = doc_canvas_begin(canvas);
    ImGui::GetWindowDrawList()->AddCircleFilled(origin + pos, 15.0f,
                                                ImGui::ColorConvertFloat4ToU32(ImVec4(color.x, color.y, color.z, alpha)));
    doc_canvas_end(canvas);
    iam_show_debug_timeline(ids().multi_inst);
}

void stagger_example(float)
{
    static bool built = false;
    static ImGuiID instances[6] = {};
    // This step must come before build_once, because build_once sets built to true. The six IDs
    // are doc_hash("doc_stagger_inst") + 0 through + 5.
    if (!built)
        for (int i = 0; i < 6; i++)
            instances[i] = doc_hash("doc_stagger_inst") + static_cast<ImGuiID>(i);
    build_once(built, build_stagger);
    if (ImGui::Button("Play Stagger"))
        for (int i = 0; i < 6; i++)
            iam_play_stagger(doc_clip_stagger, instances[i], i);
    const ImVec2 canvas(300, 150);
    const ImVec2 origin = doc_canvas_begin(canvas);
    for (int i = 0; i < 6; i++)
    {
        float alpha = 0.0f;
        ImVec2 pos(0, 0);
        iam_instance inst = iam_get_instance(instances[i]);
        if (inst.valid())
        {
            inst.get_float(doc_ch_alpha, &alpha);
            inst.get_vec2(doc_ch_pos, &pos);
        }
        // The rows are spaced 22 px apart. Row 5 starts at y + 125 and ends at y + 143, inside the
        // 150 px canvas.
        const float y = origin.y + 15 + 22.0f * i;
        // The bar slides by pos.x, from -30 to 0, and its alpha from 0 to 1 becomes 0 to 255.
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(origin.x + 10 + pos.x, y), ImVec2(origin.x + 280 + pos.x, y + 18),
                                                  IM_COL32(91, 194, 231, static_cast<int>(alpha * 255.0f)), 4.0f);
    }
    doc_canvas_end(canvas);
    // Only the first staggered instance gets a timeline.
    iam_show_debug_timeline(instances[0]);
}

void chaining_example(float)
{
    static bool built = false;
    build_once(built, build_chain);
    if (ImGui::Button("Play Chain (A -> B)"))
        iam_play(doc_clip_chain_a, ids().chain_inst_a).then(doc_clip_chain_b, ids().chain_inst_b);
    // The circle takes its position from instance A, and its colour and scale from instance B.
    const float x = read_float(ids().chain_inst_a, doc_ch_x, 20.0f);
    float scale = 1.0f;
    ImVec4 color(0.36f, 0.76f, 0.9f, 1);
    iam_instance b = iam_get_instance(ids().chain_inst_b);
    if (b.valid())
    {
        b.get_float(doc_ch_scale, &scale);
        b.get_color(doc_ch_color, &color, iam_col_oklab);
    }
    const ImVec2 canvas(300, 80);
    const ImVec2 origin = doc_canvas_begin(canvas);
    // The radius is 20 * scale, so B's 1.8 key gives 36.
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(origin.x + x, origin.y + 40), 20.0f * scale,
                                                ImGui::ColorConvertFloat4ToU32(color));
    doc_canvas_end(canvas);
    ImGui::Text("Clip A (position):");
    iam_show_debug_timeline(ids().chain_inst_a);
    ImGui::Text("Clip B (color, scale):");
    iam_show_debug_timeline(ids().chain_inst_b);
}

void markers_example(float)
{
    static bool built = false;
    build_once(built, build_marker);
    ImGui::Text("Interactive Example:");
    if (ImGui::Button("Play (3 markers)##marker"))
    {
        // The count is reset before playing, so it shows only this run's markers.
        marker_count = 0;
        iam_play(ids().clip_marker, ids().marker_inst);
    }
    ImGui::SameLine();
    ImGui::Text("Markers triggered: %d", marker_count);
    value_bar(ids().marker_inst, "");
}

void variation_example(float)
{
    static bool built = false;
    build_once(built, build_var);
    ImGui::Text("Interactive Example (Y increases each loop iteration):");
    if (ImGui::Button("Play Variation##var"))
    {
        // Any existing instance is destroyed first, and then the clip is played on the same ID.
        iam_instance inst = iam_get_instance(ids().var_inst);
        if (inst.valid())
            inst.destroy();
        iam_play(ids().clip_var, ids().var_inst);
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset##var"))
    {
        // Once the instance is destroyed, the readout below falls back to x = y = 20 and "Done".
        iam_instance inst = iam_get_instance(ids().var_inst);
        if (inst.valid())
            inst.destroy();
    }
    float x = 20, y = 20;
    bool playing = false;
    int loop = 0;
    iam_instance inst = iam_get_instance(ids().var_inst);
    if (inst.valid())
    {
        inst.get_float(doc_ch_x, &x);
        inst.get_float(ids().ch_var_y, &y);
        playing = inst.is_playing();
        // The loop index is estimated from how far Y has risen in steps of 15. For example, y = 50
        // gives (50 - 20) / 15 = 2, shown as "Loop: 3/5".
        loop = ImClamp(static_cast<int>((y - 20.0f) / 15.0f), 0, 4);
    }
    const ImVec2 canvas(220, 100);
    const ImVec2 origin = doc_canvas_begin(canvas);
    // Y is clamped to 20 to 85 so that the 8 px dot stays inside the 100 px canvas.
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(origin.x + x, origin.y + ImClamp(y, 20.0f, 85.0f)), 8.0f, kDocAccent);
    doc_canvas_end(canvas);
    ImGui::Text("Y: %.0f | Loop: %d/5 | %s", y, loop + 1, playing ? "Playing..." : "Done");
    iam_show_debug_timeline(ids().var_inst);
}

void groups_example(float)
{
    static bool built = false;
    build_once(built, build_seq);
    ImGui::Text("Interactive Example (Sequential: A then B):");
    if (ImGui::Button("Play Sequential##seq"))
        iam_play(ids().clip_seq, ids().seq_inst);
    // Both values come from the same instance, because A and B are channels of a single clip.
    const float a = read_float(ids().seq_inst, ids().ch_seq_a, 20.0f);
    const float b = read_float(ids().seq_inst, ids().ch_seq_b, 20.0f);
    const ImVec2 canvas(200, 70);
    const ImVec2 origin = doc_canvas_begin(canvas);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(ImVec2(origin.x + a, origin.y + 20), 10.0f, kDocAccent);
    // The letter is shifted 3 px left and 6 px up so it sits near the dot's centre.
    draw->AddText(ImVec2(origin.x + a - 3, origin.y + 14), IM_COL32(255, 255, 255, 255), "A");
    draw->AddCircleFilled(ImVec2(origin.x + b, origin.y + 50), 10.0f, IM_COL32(204, 120, 88, 255));
    draw->AddText(ImVec2(origin.x + b - 3, origin.y + 44), IM_COL32(255, 255, 255, 255), "B");
    doc_canvas_end(canvas);
    iam_show_debug_timeline(ids().seq_inst);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Page
//-----------------------------------------------------------------------------

void doc_page_clip_system()
{
    doc_section_header("CLIP SYSTEM", prose::p05_intro);
    // The delta time is read once here and given to every node.
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Creating Clips", prose::p05_creating, listing::p05_creating, creating_example },
        { "Playing Clips", prose::p05_playing, listing::p05_playing, playing_example },
        { "Looping", prose::p05_looping, listing::p05_looping, looping_example },
        { "Delayed Start", prose::p05_delay, listing::p05_delay, delay_example },
        { "Timing Variation", prose::p05_timing, listing::p05_timing, timing_example },
        { "Multi-Channel Clips", prose::p05_multi, listing::p05_multi, multi_example },
        { "Stagger", prose::p05_stagger, listing::p05_stagger, stagger_example },
        { "Animation Chaining", prose::p05_chaining, listing::p05_chaining, chaining_example },
        { "Timeline Markers", prose::p05_markers, listing::p05_markers, markers_example },
        { "Repeat Variation", prose::p05_variation, listing::p05_variation, variation_example },
        { "Sequential & Parallel Groups", prose::p05_groups, listing::p05_groups, groups_example },
    };
    doc_draw_nodes(nodes, dt);
}

} // namespace iam_docs
