// Pages 15 to 18 of the documentation window: "15. Clip Callbacks" (three boxes that light up when a clip's
// begin, update and complete callbacks run), "16. Anchor-Relative Keyframes" (a circle placed by a fraction of
// the canvas width), "17. Spring Keyframes" (three spring feels side by side) and "18. Clip Persistence" (a
// clip whose middle key is edited, saved to "persist_demo.ianim" and loaded back).
//
// [SECTION] Page 15: clip callbacks
// [SECTION] Page 16: anchor-relative keyframes
// [SECTION] Page 17: spring keyframes
// [SECTION] Page 18: clip persistence
#include "anim_demo/docs/docs_internal.h"

#include <cstdio>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 15: clip callbacks
//-----------------------------------------------------------------------------

namespace {

// Each callback has a hit counter and a flash level. A callback sets its flash to 1, and
// callbacks_example fades it back toward 0 every frame.
struct doc_callback_counters
{
    int begin_count, update_count, complete_count;
    float begin_flash, update_flash, complete_flash;
};
// Its address is handed to the clip as the user pointer of all three callbacks. Because it has
// namespace-scope storage, it stays valid for as long as the clip can call back.
doc_callback_counters callback_counters = {};

// The user pointer is &callback_counters, registered in callbacks_example. The ImGuiID argument is
// not used.
void doc_callback_on_begin(ImGuiID, void* user)
{
    auto* c = static_cast<doc_callback_counters*>(user);
    c->begin_count++;
    c->begin_flash = 1.0f;
}

void doc_callback_on_update(ImGuiID, void* user)
{
    auto* c = static_cast<doc_callback_counters*>(user);
    c->update_count++;
    c->update_flash = 1.0f;
}

void doc_callback_on_complete(ImGuiID, void* user)
{
    auto* c = static_cast<doc_callback_counters*>(user);
    c->complete_count++;
    c->complete_flash = 1.0f;
}

void callbacks_example(float dt)
{
    // The hashes are computed once, on the first call, and reused every frame after that.
    static const ImGuiID clip = doc_hash("doc_clip_callback");
    static const ImGuiID channel = doc_hash("doc_ch_cb_x");
    static const ImGuiID instance = doc_hash("doc_callback_inst");
    // This guard defines the clip and registers its callbacks on the first call only.
    static bool defined = false;
    doc_callback_counters& c = callback_counters;
    if (!defined)
    {
        iam_clip::begin(clip)
            .key_float(channel, 0.0f, 20, iam_ease_out_cubic)
            .key_float(channel, 2.0f, 180, iam_ease_linear)
            .on_begin(doc_callback_on_begin, &c)
            .on_update(doc_callback_on_update, &c)
            .on_complete(doc_callback_on_complete, &c)
            .end();
        defined = true;
    }
    // Each flash fades linearly from 1 toward 0, and ImMax keeps it from going below 0. At 3 per
    // second, a begin or complete flash lasts about 0.33 s. At 10 per second, the update flash
    // lasts 0.1 s, so that box stays bright only while on_update keeps firing frame after frame.
    c.begin_flash = ImMax(0.0f, c.begin_flash - 3.0f * dt);
    c.update_flash = ImMax(0.0f, c.update_flash - 10.0f * dt);
    c.complete_flash = ImMax(0.0f, c.complete_flash - 3.0f * dt);

    if (ImGui::Button("Play##callback"))
        iam_play(clip, instance);
    ImGui::SameLine();
    // Only the counts are cleared. The flashes keep fading on their own.
    if (ImGui::Button("Reset Counters##callback"))
        c.begin_count = c.update_count = c.complete_count = 0;

    // These values are copied from the counters after this frame's fade. The boxes therefore draw
    // the faded brightness and the counts as they stand now.
    const struct
    {
        const char* Title;
        int Count;
        float Flash;
        ImU32 Outline;
    } boxes[3] = { { "on_begin", c.begin_count, c.begin_flash, IM_COL32(200, 100, 100, 255) },
                   { "on_update", c.update_count, c.update_flash, IM_COL32(100, 200, 100, 255) },
                   { "on_complete", c.complete_count, c.complete_flash, IM_COL32(100, 100, 200, 255) } };
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int k = 0; k < 3; k++)
    {
        // The boxes are 150 px wide and placed 165 px apart, which leaves a 15 px gap between
        // them.
        const ImVec2 p = origin + ImVec2(165.0f * k, 0);
        // The flash maps to a channel level from 100 to 255. For example, a flash of 0.5 gives 100
        // + 77 = 177.
        const int lit = 100 + static_cast<int>(155 * boxes[k].Flash);
        // Box k brightens only its own channel: red for begin, green for update and blue for
        // complete.
        const ImU32 fill = k == 0 ? IM_COL32(lit, 60, 60, 255) : k == 1 ? IM_COL32(60, lit, 60, 255) : IM_COL32(60, 60, lit, 255);
        draw->AddRectFilled(p, p + ImVec2(150, 70), fill, 6.0f);
        draw->AddRect(p, p + ImVec2(150, 70), boxes[k].Outline, 6.0f, 0, 2.0f);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize() * 1.1f, p + ImVec2(20, 14), IM_COL32(255, 255, 255, 255), boxes[k].Title);
        char count[32];
        std::snprintf(count, sizeof(count), "Count: %d", boxes[k].Count);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p + ImVec2(20, 42), IM_COL32(220, 220, 220, 255), count);
    }
    // Draw-list calls do not move the cursor, so this reserves the 480 x 85 area that the boxes
    // cover.
    ImGui::Dummy(ImVec2(3 * 150 + 2 * 15, 70 + 15));

    // When there is no instance yet, the circle rests at 20, the clip's first key.
    float x = 20.0f;
    iam_instance inst = iam_get_instance(instance);
    if (inst.valid())
        inst.get_float(channel, &x);
    const ImVec2 size(200, 40);
    const ImVec2 canvas = doc_canvas_begin(size);
    // x follows the clip's channel from 20 to 180 within the 200 px canvas.
    draw->AddCircleFilled(canvas + ImVec2(x, 20), 12.0f, kDocAccent);
    doc_canvas_end(size);
    iam_show_debug_timeline(instance);
}

} // namespace

void doc_page_clip_callbacks()
{
    doc_section_header("CLIP CALLBACKS", prose::p15_intro);
    // The delta time is read once here and handed to each node.
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Callback Types", prose::p15_types, listing::p15_types, nullptr },
        { "Common Use Cases", prose::p15_uses, listing::p15_uses, nullptr },
        { "Interactive Example##clip_callbacks", prose::p15_example, nullptr, callbacks_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 16: anchor-relative keyframes
//-----------------------------------------------------------------------------

namespace {

void anchor_example(float dt)
{
    // The target is a fraction of the canvas width. It flips between 0.9 and 0.1, using 0.5 as the
    // dividing point.
    static float target = 0.9f;
    if (ImGui::Button("Toggle Position##anchor_rel"))
        target = target > 0.5f ? 0.1f : 0.9f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The width never falls below 200 px, even in a narrow window.
    const float w = ImMax(ImGui::GetContentRegionAvail().x, 200.0f);
    // Only the fraction is tweened, never the pixel position. Each frame multiplies it by the
    // current width, so a resize moves the circle at once. For example, 0.9 of 500 px is 450 px.
    const float fraction = iam_tween_float(ImGui::GetID("anchor_rel_demo"), doc_hash("pct"), target, 0.8f,
                                           iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, dt, 0.0f);
    doc_canvas_begin(ImVec2(w, 100));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Eleven ticks are drawn at tenths of the width. Every second tick gets a label, giving 0%,
    // 20% and so on up to 100%.
    for (int i = 0; i <= 10; i++)
    {
        const float x = i / 10.0f * w;
        draw->AddLine(origin + ImVec2(x, 85), origin + ImVec2(x, 95), IM_COL32(80, 80, 100, 255), 1.0f);
        if (i % 2 == 0)
        {
            // Eight bytes holds the longest label, "100%", together with its terminator.
            char label[8];
            std::snprintf(label, sizeof(label), "%d%%", i * 10);
            // (kept inside the canvas: "100%" at the right end would run past the window's edge)
            const float label_x = ImMin(x - 10, w - ImGui::CalcTextSize(label).x);
            draw->AddText(origin + ImVec2(label_x, 72), IM_COL32(120, 120, 140, 255), label);
        }
    }
    // The circle's centre sits 40 px down, at the animated fraction of the width.
    const ImVec2 centre = origin + ImVec2(fraction * w, 40);
    draw->AddCircleFilled(centre, 18.0f, kDocAccent);
    draw->AddCircle(centre, 18.0f, IM_COL32(150, 220, 255, 255), 0, 2.0f);
    // The downward triangle marks the target at once, while the circle is still moving toward it.
    const float tx = target * w;
    draw->AddTriangleFilled(origin + ImVec2(tx - 8, 5), origin + ImVec2(tx + 8, 5), origin + ImVec2(tx, 15), IM_COL32(255, 180, 100, 200));
    doc_canvas_end(ImVec2(w, 100));
    ImGui::PushTextWrapPos(0.0f);   // (wrapped: the line is wider than the window's first-use width)
    // In the format string, %% prints a literal percent sign.
    ImGui::Text("Current: %.0f%% | Target: %.0f%% | Canvas: %.0fpx wide", fraction * 100.0f, target * 100.0f, w);
    ImGui::PopTextWrapPos();
    ImGui::TextWrapped("Note: Position adapts when window is resized!");
}

} // namespace

void doc_page_anchor_keyframes()
{
    doc_section_header("ANCHOR-RELATIVE KEYFRAMES", prose::p16_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "key_*_rel Functions", prose::p16_functions, listing::p16_functions, nullptr },
        { "Vec4 and Color Relative", prose::p16_vec4, listing::p16_vec4, nullptr },
        { "Interactive Example##anchor_keyframes", prose::p16_example, nullptr, anchor_example },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 17: spring keyframes
//-----------------------------------------------------------------------------

namespace {

void spring_compare_example(float dt)
{
    // Each press changes the shared target through doc_toggled. All three springs chase that same
    // target.
    static float target = 1.0f;
    if (ImGui::Button("Trigger Springs##spring"))
        target = doc_toggled(target);
    // The three rows differ only in mass, stiffness and damping, which set each spring's feel.
    const struct
    {
        const char* Channel;
        float Mass, Stiffness, Damping;
        ImU32 Colour;
        const char* Label;
    } rows[3] = { { "snappy", 1, 300, 20, IM_COL32(100, 200, 100, 255), "Snappy" },
                  { "bouncy", 1, 200, 5, IM_COL32(255, 200, 100, 255), "Bouncy" },
                  { "floaty", 2, 80, 8, IM_COL32(100, 200, 255, 255), "Floaty" } };
    // The three springs share one ID and are told apart by the hashes of their channel names.
    const ImGuiID id = ImGui::GetID("spring_compare");
    const ImVec2 size(320, 110);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // These guide lines sit where x = 20 + v * 200 puts v = 0 and v = 1.
    draw->AddLine(origin + ImVec2(20, 15), origin + ImVec2(20, 95), IM_COL32(60, 60, 80, 255), 1.0f);
    draw->AddLine(origin + ImVec2(220, 15), origin + ImVec2(220, 95), IM_COL32(60, 60, 80, 255), 1.0f);
    for (int k = 0; k < 3; k++)
    {
        // Every row passes the same duration, 0.8, and policy. Only the spring description changes
        // the motion.
        const float v = iam_tween_float(id, doc_hash(rows[k].Channel), target, 0.8f,
                                        iam_ease_spring_desc(rows[k].Mass, rows[k].Stiffness, rows[k].Damping, 0.0f),
                                        iam_policy_crossfade, dt, 0.0f);
        // The rows are drawn at y = 30, 55 and 80.
        const float y = 30.0f + 25.0f * k;
        // An overshoot carries the circle past the right-hand guide. For example, v = 1.1 draws it
        // at x = 240.
        draw->AddCircleFilled(origin + ImVec2(20 + v * 200, y), 10.0f, rows[k].Colour);
        // The label is moved up by half the font size so that it lines up with the circle's
        // centre.
        draw->AddText(origin + ImVec2(240, y - ImGui::GetFontSize() * 0.5f), rows[k].Colour, rows[k].Label);
    }
    doc_canvas_end(size);
}

} // namespace

void doc_page_spring_keyframes()
{
    doc_section_header("SPRING KEYFRAMES", prose::p17_intro);
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Spring Parameters", prose::p17_params, listing::p17_params, nullptr },
        { "Tuning Spring Feel", prose::p17_tuning, listing::p17_tuning, spring_compare_example,
          "Interactive Example - Compare Spring Settings:" },
    };
    doc_draw_nodes(nodes, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 18: clip persistence
//-----------------------------------------------------------------------------

namespace {

// The three hashes are taken once, when persist_ids first builds this struct.
struct PersistIds
{
    ImGuiID clip = doc_hash("doc_persist_clip"), channel = doc_hash("doc_persist_ch"), instance = doc_hash("doc_persist_inst");
};

// Both the clip builder and the example get the same IDs through this accessor.
const PersistIds& persist_ids()
{
    static const PersistIds ids;
    return ids;
}

// The slider edits this value (0 to 2), the clip builder reads it, and the canvas draws it as the
// middle diamond.
float middle_key_value = 1.0f;

// Defines (or redefines) the persistence clip from the current middle key value.
void doc_persist_build_clip()
{
    // The clip has keys at 0, 1 and 2 seconds. It runs from 0 up to the middle value and back to
    // 0, and set_loop keeps it repeating.
    const PersistIds& ids = persist_ids();
    iam_clip::begin(ids.clip)
        .key_float(ids.channel, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(ids.channel, 1.0f, middle_key_value, iam_ease_in_out_cubic)
        .key_float(ids.channel, 2.0f, 0.0f, iam_ease_in_cubic)
        .set_loop(true, iam_dir_normal, -1)
        .end();
}

// The diamond's four corners lie at distance s above, right, below and left of (x, y).
void doc_draw_diamond(float x, float y, ImU32 colour, float s)
{
    ImGui::GetWindowDrawList()->AddQuadFilled(ImVec2(x, y - s), ImVec2(x + s, y), ImVec2(x, y + s), ImVec2(x - s, y), colour);
}

void persistence_example(float)
{
    const PersistIds& ids = persist_ids();
    // Like the other statics below, this flag persists across frames for the life of the program.
    static bool defined = false;
    static float saved_value = 1.0f;
    static bool has_saved = false;
    static int load_error = 0;
    static bool playing = false;
    if (!defined)
    {
        doc_persist_build_clip();
        defined = true;
    }
    ImGui::Separator();
    ImGui::Text("Keyframe Editor:");
    // Every change to the slider redefines the clip, so the next play uses the new middle key.
    if (ImGui::SliderFloat("Middle Key Value", &middle_key_value, 0.0f, 2.0f, "%.2f"))
        doc_persist_build_clip();
    ImGui::Spacing();

    // (the engine writes the file through a temporary file renamed over it, so a failed save leaves the last
    // good file in place)
    if (ImGui::Button("Save") && iam_clip_save(ids.clip, kDocPersistFile) == iam_ok)
    {
        // The value is remembered here so that a later Load can put the slider back to what was
        // saved.
        saved_value = middle_key_value;
        has_saved = true;
    }
    ImGui::SameLine();
    // Load stays disabled until a Save has succeeded.
    ImGui::BeginDisabled(!has_saved);
    if (ImGui::Button("Load"))
    {
        // A failed load leaves the clip, the slider and the instance as they were.
        ImGuiID loaded = 0;
        // On success, the slider goes back to saved_value and the clip is played again from the
        // start on the instance.
        load_error = iam_clip_load(kDocPersistFile, &loaded);
        if (load_error == iam_ok)
        {
            middle_key_value = saved_value;
            iam_play(ids.clip, ids.instance);
            playing = true;
        }
    }
    ImGui::EndDisabled();
    if (has_saved)
    {
        ImGui::SameLine();
        ImGui::TextDisabled("(Saved: %.2f)", saved_value);
    }
    // A load error remains on screen until a later Load replaces load_error.
    if (load_error != 0)
    {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1, 0.3f, 0.3f, 1), "Load err: %d", load_error);
    }

    iam_instance inst = iam_get_instance(ids.instance);
    // This line is printed even when the instance is not valid.
    ImGui::Text("Debug: valid=%d playing=%d duration=%.2f time=%.2f", inst.valid(), inst.is_playing(), inst.duration(), inst.time());
    ImGui::Spacing();
    ImGui::Separator();

    // The label follows the local playing flag. Pressing the button either stops the instance or
    // plays the clip and keeps the returned instance.
    if (ImGui::Button(playing ? "Stop##persist" : "Play##persist"))
    {
        if (playing)
            inst.stop();
        else
            inst = iam_play(ids.clip, ids.instance);
        playing = !playing;
    }
    float value = 0.0f;
    if (inst.valid())
    {
        // The flag is resynced when the clip has stopped without the button, so the button shows
        // Play again.
        if (!inst.is_playing())
            playing = false;
        inst.get_float(ids.channel, &value);
        ImGui::SameLine();
        ImGui::Text("Time: %.2f / %.2f playing=%d", inst.time(), inst.duration(), inst.is_playing());
    }
    // The channel runs from 0 to 2, so halving it fills the bar. For example, a value of 1.5 fills
    // 0.75 of it.
    ImGui::ProgressBar(value / 2.0f, ImVec2(-1, 20), nullptr);
    ImGui::Text("Value: %.2f", value);

    const ImVec2 size(300, 100);
    const ImVec2 o = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float m = middle_key_value;
    // The keys sit at x = 30, 150 and 270, which is 120 px per second. Each unit of value raises a
    // point 30 px above the baseline at y = 80, so m = 2 puts the middle key at y = 20.
    const ImVec2 left = o + ImVec2(30, 80), middle = o + ImVec2(150, 80 - 30 * m), right = o + ImVec2(270, 80);
    draw->AddLine(left, middle, IM_COL32(100, 100, 120, 255), 2.0f);
    draw->AddLine(middle, right, IM_COL32(100, 100, 120, 255), 2.0f);
    doc_draw_diamond(left.x, left.y, IM_COL32(255, 200, 100, 255), 6.0f);
    doc_draw_diamond(right.x, right.y, IM_COL32(255, 200, 100, 255), 6.0f);
    doc_draw_diamond(middle.x, middle.y, IM_COL32(100, 255, 150, 255), 6.0f);
    // The dot's x is 30 + time / duration * 240. For example, a time of 1 in a 2 s clip gives x =
    // 150. The duration > 0 check keeps the division from being by zero.
    if (inst.valid() && inst.is_playing() && inst.duration() > 0.0f)
        draw->AddCircleFilled(o + ImVec2(30 + inst.time() / inst.duration() * 240, 80 - 30 * value), 8.0f, kDocAccent);
    // These labels give the key times in seconds under the three diamonds.
    const char* const labels[3] = { "0", "1", "2" };
    for (int i = 0; i < 3; i++)
        draw->AddText(o + ImVec2(30.0f + 120.0f * i - 8, 85), IM_COL32(180, 180, 180, 255), labels[i]);
    doc_canvas_end(size);
    iam_show_debug_timeline(ids.instance);
}

} // namespace

void doc_page_clip_persistence()
{
    doc_section_header("CLIP PERSISTENCE", prose::p18_intro);
    const DocNode nodes[] = {
        { "Save and Load Clips", prose::p18_save_load, listing::p18_save_load, nullptr },
        { "Interactive Save/Load Demo", prose::p18_demo, nullptr, persistence_example },
    };
    // The example ignores its dt, so 0 is passed.
    doc_draw_nodes(nodes, 0.0f);
}

} // namespace iam_docs
