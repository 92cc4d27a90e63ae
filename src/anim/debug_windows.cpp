// Developer windows of the engine: the debug timeline of one clip instance (drawn into the current window) and
// the "VaVove Inspector" window with time scale controls, tween and clip statistics, the instance list and the
// profiler's graphs. Both read the engine each frame and keep no state of their own.
//
// Index of this file:
// [SECTION] Names
// [SECTION] Debug timeline
// [SECTION] Inspector window

#include "anim/anim_internal.h"

#include <cmath>
#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Names
//-----------------------------------------------------------------------------

namespace {

// DrawTrack looks this table up by track.type through NameAt. A type past its end is labelled "?".
const char* const kValueTypeNames[] = {"float", "vec2", "vec4", "int", "color", "float_rel", "vec2_rel", "vec4_rel", "color_rel"};
// KeyTooltip looks this table up by key.aux for color keys only. An aux outside the table prints
// no space name.
const char* const kColorSpaceNames[] = {"sRGB", "Linear", "HSV", "OKLAB", "OKLCH"};
// KeyTooltip and SegmentTooltip look this table up by key.ease_type. KeyTooltip omits the ease
// line when the index is outside the table, and SegmentTooltip shows "linear" instead.
const char* const kEaseNames[] = {
    "linear",         "in_quad",     "out_quad",      "in_out_quad",   "in_cubic",    "out_cubic",      "in_out_cubic",
    "in_quart",       "out_quart",   "in_out_quart",  "in_quint",      "out_quint",   "in_out_quint",   "in_sine",
    "out_sine",       "in_out_sine", "in_expo",       "out_expo",      "in_out_expo", "in_circ",        "out_circ",
    "in_out_circ",    "in_back",     "out_back",      "in_out_back",   "in_elastic",  "out_elastic",    "in_out_elastic",
    "in_bounce",      "out_bounce",  "in_out_bounce", "steps",         "cubic_bezier", "spring",        "custom",
};

// The name at index of a table, or null outside it.
template <size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    // N is cast to int so that a negative index is compared signed and is rejected, not wrapped.
    return (index >= 0 && index < (int)N) ? names[index] : nullptr;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Debug timeline
//-----------------------------------------------------------------------------

namespace {

constexpr float kTrackHeight = 20.0f;
// A row is 2 px taller than a track, which leaves a gap between stacked tracks.
constexpr float kRowPitch = 22.0f;
// Ticks and grid lines per span; a longer span gets a wider step instead of thousands of lines.
constexpr float kMaxTicks = 1000.0f;

const ImU32 kBackground = IM_COL32(30, 32, 40, 255);
const ImU32 kTrackBackground = IM_COL32(40, 44, 55, 255);
const ImU32 kLabelColor = IM_COL32(180, 185, 195, 255);
const ImU32 kAccent = IM_COL32(91, 194, 231, 255);
const ImU32 kAccentFaint = IM_COL32(91, 194, 231, 80);
const ImU32 kGridColor = IM_COL32(60, 65, 80, 255);
const ImU32 kWhite = IM_COL32(255, 255, 255, 220);

// fill paints inactive segments. active_fill paints the active segment and the markers of inactive
// ones. highlight is the slightly larger rectangle drawn behind the active segment.
struct TrackColors
{
    ImU32 fill;
    ImU32 active_fill;
    ImU32 highlight;
};

// DrawTrack alternates kEvenTrack and kOddTrack by row parity, so neighbouring tracks contrast.
const TrackColors kEvenTrack = {IM_COL32(91, 194, 231, 80), IM_COL32(91, 194, 231, 255), IM_COL32(120, 210, 240, 255)};
const TrackColors kOddTrack = {IM_COL32(204, 120, 88, 80), IM_COL32(204, 120, 88, 255), IM_COL32(230, 140, 110, 255)};

// The step, widened to a whole multiple of itself when span / step would exceed kMaxTicks; 0 for a span that
// is not a finite positive number (nothing is drawn then).
float TickStep(float span, float step)
{
    // The negated comparisons also reject NaN and infinity, since both fail them. For span 2500
    // with step 2, count is 1250, which is above kMaxTicks. The step becomes 2 * ceil(1.25) = 4,
    // giving 625 ticks.
    if (!(span > 0.0f) || !(span <= FLT_MAX))
        return 0.0f;
    const float count = span / step;
    return count > kMaxTicks ? step * std::ceil(count / kMaxTicks) : step;
}

float Clamp01(float v)
{
    return ImClamp(v, 0.0f, 1.0f);
}

void Swatch(const ImVec4& color)
{
    ImGui::ColorButton("##val", color, ImGuiColorEditFlags_NoTooltip, ImVec2(16.0f, 16.0f));
}

void KeyTooltip(const iam_keyframe& key)
{
    ImGui::BeginTooltip();
    ImGui::Text("Time: %.3fs", key.time);
    const float* v = key.value;
    switch (key.type)
    {
    case iam_value_float:
        ImGui::Text("Value: %.4f", v[0]);
        // A float key shows as a grey swatch with its value clamped to [0, 1]. For example, 1.7
        // shows as white.
        Swatch(ImVec4(Clamp01(v[0]), Clamp01(v[0]), Clamp01(v[0]), 1.0f));
        break;
    case iam_value_vec2:
        ImGui::Text("Value: (%.3f, %.3f)", v[0], v[1]);
        Swatch(ImVec4(Clamp01(v[0]), Clamp01(v[1]), 0.5f, 1.0f));
        break;
    case iam_value_vec4:
        ImGui::Text("Value: (%.3f, %.3f, %.3f, %.3f)", v[0], v[1], v[2], v[3]);
        Swatch(ImVec4(v[0], v[1], v[2], v[3]));
        break;
    case iam_value_int:
    {
        // An int key keeps its bits in the first float slot. memcpy reads them back bit for bit
        // instead of converting the float.
        int bits = 0;
        std::memcpy(&bits, &v[0], sizeof(bits));
        ImGui::Text("Value: %d", bits);
        break;
    }
    case iam_value_color:
        ImGui::Text("Color: (%.3f, %.3f, %.3f, %.3f)", v[0], v[1], v[2], v[3]);
        Swatch(ImVec4(v[0], v[1], v[2], v[3]));
        if (const char* space = NameAt(kColorSpaceNames, key.aux))
        {
            ImGui::SameLine();
            ImGui::Text("(%s)", space);
        }
        break;
    default:
        ImGui::Text("Value: %.4f", v[0]);
        break;
    }
    // The ease line is left out when ease_type lies outside kEaseNames.
    if (const char* ease = NameAt(kEaseNames, key.ease_type))
        ImGui::Text("Ease: %s", ease);
    ImGui::EndTooltip();
}

void SegmentTooltip(const iam_keyframe& key, float t0, float t1)
{
    ImGui::BeginTooltip();
    ImGui::Text("Segment: %.2fs - %.2fs", t0, t1);
    const char* ease = NameAt(kEaseNames, key.ease_type);
    ImGui::Text("Easing: %s", ease != nullptr ? ease : "linear");
    if (key.has_bezier)
        ImGui::Text("Bezier: (%.2f, %.2f, %.2f, %.2f)", key.bezier[0], key.bezier[1], key.bezier[2], key.bezier[3]);
    if (key.is_spring)
        ImGui::Text("Spring: m=%.1f k=%.1f c=%.1f", key.spring.mass, key.spring.stiffness, key.spring.damping);
    ImGui::EndTooltip();
}

// What the timeline needs to place things: the time axis from x0 over width (delay + duration seconds).
struct TimelineGeometry
{
    float x0;
    float width;
    float delay;
    float duration;
    float total;

    // The argument counts seconds from the start of the delay, which is why key times are passed
    // as g.delay + time. X(total) lands at x0 + width.
    float X(float seconds) const { return x0 + seconds / total * width; }
};

void DrawTrack(ImDrawList* dl, const TimelineGeometry& g, const iam_track& track, int row, float y, float label_x,
               const iam_instance_data& inst)
{
    const float font_size = ImGui::GetFontSize();
    dl->AddRectFilled(ImVec2(g.x0, y), ImVec2(g.x0 + g.width, y + kTrackHeight), kTrackBackground, 2.0f);
    const char* type_name = NameAt(kValueTypeNames, track.type);
    dl->AddText(ImVec2(label_x, y + (kTrackHeight - font_size) * 0.5f), kLabelColor, type_name != nullptr ? type_name : "?");
    const TrackColors& colors = (row % 2 == 0) ? kEvenTrack : kOddTrack;

    // The delay appears as a darker block before the first key, hatched with diagonal strokes
    // every 12 px.
    if (g.delay > 0.0f)
    {
        const float block_end = g.X(g.delay);
        dl->AddRectFilled(ImVec2(g.x0, y + 2.0f), ImVec2(block_end, y + 18.0f), IM_COL32(50, 55, 70, 255), 2.0f);
        for (float x = g.x0 + 4.0f; x < block_end - 4.0f; x += 12.0f)
            dl->AddLine(ImVec2(x, y + 4.0f), ImVec2(x + 6.0f, y + 16.0f), IM_COL32(70, 75, 90, 255), 1.0f);
    }

    const ImVec2 mouse = ImGui::GetMousePos();
    const size_t key_count = track.keys.size();
    for (size_t k = 0; k < key_count; k++)
    {
        const iam_keyframe& key = track.keys[k];
        const float t0 = key.time;
        // The last key's segment runs to the clip duration. For keys at 0 and 1.5 in a 2 s clip,
        // the segments are [0, 1.5) and [1.5, 2).
        const float t1 = k + 1 < key_count ? track.keys[k + 1].time : g.duration;
        const float xa = g.X(g.delay + t0);
        const float xb = g.X(g.delay + t1);
        // A segment is active only once the delay has run out, and only while the instance time is
        // in [t0, t1). The end is excluded, so exactly one of two touching segments is active at
        // the boundary.
        const bool active = t0 <= inst.time && inst.time < t1 && inst.delay_left <= 0.0f;
        if (active)
            dl->AddRectFilled(ImVec2(xa - 1.0f, y + 1.0f), ImVec2(xb + 1.0f, y + 19.0f), colors.highlight, 3.0f);
        dl->AddRectFilled(ImVec2(xa, y + 2.0f), ImVec2(xb, y + 18.0f), active ? colors.active_fill : colors.fill, 2.0f);
        const ImVec2 marker(xa, y + 10.0f);
        dl->AddCircleFilled(marker, 8.0f, active ? kWhite : colors.active_fill);

        const float dx = mouse.x - marker.x;
        const float dy = mouse.y - marker.y;
        // 64 is the square of the marker radius 8. Hovering a marker takes precedence over
        // hovering its segment, which is why the segment branch is an else.
        if (dx * dx + dy * dy <= 64.0f)
        {
            dl->AddCircle(marker, 11.0f, kWhite, 0, 2.0f);
            KeyTooltip(key);
        }
        else if (mouse.x >= xa && mouse.x <= xb && mouse.y >= y + 2.0f && mouse.y <= y + 18.0f)
        {
            dl->AddRect(ImVec2(xa, y + 2.0f), ImVec2(xb, y + 18.0f), kWhite, 2.0f, 0, 2.0f);
            SegmentTooltip(key, t0, t1);
        }
    }

    // Grid lines are spaced by the duration alone.
    const float base_step = g.duration > 10.0f ? 2.0f : g.duration > 5.0f ? 1.0f : 0.5f;
    // For a 3 s duration the base step is 0.5. The loop below starts at 1 and stays below the
    // duration, so lines fall at 0.5 to 2.5 and none lands on an edge.
    const float step = TickStep(g.duration, base_step);
    if (step > 0.0f)
        for (int i = 1; (float)i * step < g.duration; i++)
        {
            const float x = g.x0 + (float)i * step / g.duration * g.width;
            dl->AddLine(ImVec2(x, y), ImVec2(x, y + kTrackHeight), kGridColor, 0.5f);
        }
}

} // namespace

void iam_show_debug_timeline(ImGuiID instance_id)
{
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    // Drawing goes to the current window's draw list and the layout cursor, so without a window
    // nothing can be drawn.
    if (ctx == nullptr || ctx->CurrentWindow == nullptr)
        return;
    const iam_instance_data* inst = iam_find_instance(instance_id);
    if (inst == nullptr)
    {
        ImGui::TextDisabled("Instance 0x%08X not found", instance_id);
        return;
    }
    const iam_clip_data* clip = iam_find_clip(inst->clip_id);
    if (clip == nullptr)
    {
        ImGui::TextDisabled("Clip 0x%08X not found", inst->clip_id);
        return;
    }

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float font_size = ImGui::GetFontSize();
    const float label_width = ImGui::CalcTextSize("float").x + 8.0f;
    const float avail = ImGui::GetContentRegionAvail().x;
    // At least one row is reserved, so a clip without tracks still has room for the "No tracks"
    // bar.
    const int rows = ImMax(1, (int)clip->tracks.size());
    // The ruler ends at 44 + 22 * rows + 38 px, and this height leaves 8 px below it. With two
    // tracks, the height is 58 + 44 + 32 = 134 px.
    const float total_height = 58.0f + kRowPitch * (float)rows + 24.0f + 8.0f;

    TimelineGeometry g;
    // The axis is kept at least 100 px wide, even when the region is narrower. In that case it
    // extends past the available space.
    g.width = ImMax(100.0f, avail - label_width - 8.0f);
    g.x0 = o.x + label_width + 4.0f;
    g.delay = clip->delay;
    // A zero or negative clip duration is drawn as 1 s, so X and the grid always divide by a
    // positive length.
    g.duration = clip->duration > 0.0f ? clip->duration : 1.0f;
    g.total = g.delay + g.duration;

    // The Dummy advances the layout by the full height. Everything after it is drawn directly at
    // the cursor position o taken before it.
    ImGui::Dummy(ImVec2(avail, total_height));
    dl->AddRectFilled(o, ImVec2(o.x + avail, o.y + total_height), kBackground, 4.0f);

    char header[128];
    const bool waiting = inst->delay_left > 0.0f;
    // Paused takes precedence over playing. WAITING is only reported for a playing instance whose
    // delay has not run out.
    const char* status = inst->paused ? "PAUSED" : inst->playing ? (waiting ? "WAITING" : "PLAYING") : "STOPPED";
    if (waiting)
        ImFormatString(header, sizeof(header), "Clip 0x%08X | Delay: %.2fs | %s", clip->id, inst->delay_left, status);
    else
        ImFormatString(header, sizeof(header), "Clip 0x%08X | %.2fs / %.2fs | %s", clip->id, inst->time, g.duration, status);
    dl->AddText(ImVec2(o.x + 4.0f, o.y + 4.0f), inst->playing ? kAccent : kLabelColor, header);

    // 44 px leaves room for the header line and for the playhead triangle, which rises 8 px above
    // y0.
    const float y0 = o.y + 44.0f;
    for (size_t i = 0; i < clip->tracks.size(); i++)
        DrawTrack(dl, g, clip->tracks[i], (int)i, y0 + kRowPitch * (float)i, o.x + 4.0f, *inst);
    if (clip->tracks.empty())
    {
        dl->AddRectFilled(ImVec2(g.x0, y0), ImVec2(g.x0 + g.width, y0 + kTrackHeight), kTrackBackground, 2.0f);
        dl->AddText(ImVec2(g.x0 + 10.0f, y0 + (kTrackHeight - font_size) * 0.5f), kLabelColor, "No tracks");
    }

    // Ruler.
    const float r = y0 + kRowPitch * (float)rows + 2.0f;
    dl->AddRectFilled(ImVec2(g.x0, r), ImVec2(g.x0 + g.width, r + 36.0f), kTrackBackground);
    // For a total of 0.8 s the base step is 0.1, giving ticks at 0.0 to 0.8. Totals above 10 s use
    // 2 s steps.
    const float base_step = g.total > 10.0f ? 2.0f : g.total > 5.0f ? 1.0f : g.total < 1.0f ? 0.1f : 0.5f;
    const float step = TickStep(g.total, base_step);
    if (step > 0.0f)
        for (int i = 0; (float)i * step <= g.total + 0.001f; i++)
        {
            const float s = (float)i * step;
            const float x = g.X(s);
            dl->AddLine(ImVec2(x, r), ImVec2(x, r + 6.0f), kGridColor, 1.0f);
            char label[16];
            ImFormatString(label, sizeof(label), "%.1fs", s);
            const float half = ImGui::CalcTextSize(label).x * 0.5f;
            // A label whose right half would cross the end of the axis is skipped, while its tick
            // is still drawn.
            if (x + half < g.x0 + g.width)
                dl->AddText(ImVec2(x - half, r + 6.0f), kLabelColor, label);
        }

    if (g.delay > 0.0f)
    {
        const float x = g.X(g.delay);
        dl->AddLine(ImVec2(x, r), ImVec2(x, r + 36.0f), kAccentFaint, 2.0f);
        dl->AddText(ImVec2(x + 2.0f, r + 2.0f), kAccentFaint, "Delay End");
    }

    // While waiting, the playhead moves through the delay block. With delay 1 and delay_left 0.3
    // it sits at 0.7 s; afterwards it sits at delay + time.
    const float playhead = waiting ? g.delay - inst->delay_left : g.delay + inst->time;
    // A playhead outside [0, total] is not drawn at all rather than clamped to an edge.
    if (playhead >= 0.0f && playhead <= g.total)
    {
        const float x = g.X(playhead);
        dl->AddLine(ImVec2(x, y0), ImVec2(x, r + 36.0f), kWhite, 2.0f);
        dl->AddTriangleFilled(ImVec2(x, y0), ImVec2(x - 5.0f, y0 - 8.0f), ImVec2(x + 5.0f, y0 - 8.0f), kWhite);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Inspector window
//-----------------------------------------------------------------------------

namespace {

void DebugTab()
{
    if (ImGui::CollapsingHeader("Time Scale", ImGuiTreeNodeFlags_DefaultOpen))
    {
        float scale = iam_get_global_time_scale();
        // The global scale is only written back when the slider reports a change this frame, so
        // the engine's value is not rewritten every frame.
        if (ImGui::SliderFloat("Global Time Scale", &scale, 0.0f, 2.0f, "%.2fx"))
            iam_set_global_time_scale(scale);
        ImGui::SameLine();
        if (ImGui::Button("Reset##timescale"))
            iam_set_global_time_scale(1.0f);
        ImGui::Text("Presets:");
        struct Preset
        {
            const char* label;
            float scale;
        };
        // Each preset is preceded by SameLine, so all of them share a row with the "Presets:"
        // text.
        for (const Preset& p : {Preset{"0.1x", 0.1f}, Preset{"0.25x", 0.25f}, Preset{"0.5x", 0.5f}, Preset{"1x", 1.0f},
                                Preset{"2x", 2.0f}})
        {
            ImGui::SameLine();
            if (ImGui::SmallButton(p.label))
                iam_set_global_time_scale(p.scale);
        }
    }
    if (ImGui::CollapsingHeader("Tween Stats", ImGuiTreeNodeFlags_DefaultOpen))
    {
        // The counts are the alive entries of each type's channel pool, read fresh each frame.
        const int floats = iam_float_pool().channels.GetAliveCount();
        const int vec2s = iam_vec2_pool().channels.GetAliveCount();
        const int vec4s = iam_vec4_pool().channels.GetAliveCount();
        const int ints = iam_int_pool().channels.GetAliveCount();
        const int colors = iam_color_pool().channels.GetAliveCount();
        ImGui::Text("Active Tweens:");
        ImGui::Indent();
        ImGui::Text("Float:  %d", floats);
        ImGui::Text("Vec2:   %d", vec2s);
        ImGui::Text("Vec4:   %d", vec4s);
        ImGui::Text("Int:    %d", ints);
        ImGui::Text("Color:  %d", colors);
        ImGui::Unindent();
        ImGui::Text("Total:  %d", floats + vec2s + vec4s + ints + colors);
    }
    if (ImGui::CollapsingHeader("Clip Stats"))
    {
        ImGui::Text("Registered Clips: %d", (int)g_iam_clips.clips.size());
        ImGui::Text("Active Instances: %d", (int)g_iam_clips.instances.size());
    }
}

void AnimationsTab()
{
    const auto& instances = g_iam_clips.instances;
    if (instances.empty())
    {
        ImGui::TextDisabled("No active animation instances");
        return;
    }
    for (size_t i = 0; i < instances.size(); i++)
    {
        // The instance list holds pointers, which are dereferenced here.
        const iam_instance_data& inst = *instances[i];
        // The index is pushed as an ID because every tree node uses the same "Instance" label id.
        ImGui::PushID((int)i);
        if (ImGui::TreeNode("Instance", "Instance %d (clip 0x%08X)", (int)i, inst.clip_id))
        {
            ImGui::Text("Clip ID: 0x%08X", inst.clip_id);
            ImGui::Text("Time: %.2f", inst.time);
            ImGui::Text("Playing: %s", inst.playing ? "Yes" : "No");
            ImGui::Text("Loops Left: %d", inst.loops_left);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

// The maximum starts at 0, so a history containing only negative values reports 0.
float HistoryMax(const float (&history)[kIamProfilerHistory])
{
    float max = 0.0f;
    for (float v : history)
        max = ImMax(max, v);
    return max;
}

void SectionTable(const iam_profiler_state& st)
{
    if (st.section_count == 0)
    {
        ImGui::TextDisabled("No profiler sections recorded.");
        ImGui::TextDisabled("Use iam_profiler_begin(\"name\") and iam_profiler_end() in code.");
        return;
    }
    const float w = ImGui::GetContentRegionAvail().x;
    // The four columns take 1/4, 1/8, 1/8 and 1/2 of the width that is available before the
    // columns begin.
    ImGui::Columns(4, "ProfilerSections", true);
    ImGui::SetColumnWidth(0, w * 0.25f);
    ImGui::SetColumnWidth(1, w * 0.125f);
    ImGui::SetColumnWidth(2, w * 0.125f);
    ImGui::SetColumnWidth(3, w * 0.5f);
    for (const char* title : {"Section", "Time (ms)", "Calls", "Graph"})
    {
        ImGui::Text("%s", title);
        ImGui::NextColumn();
    }
    ImGui::Separator();
    const float font_size = ImGui::GetFontSize();
    const float h = font_size * 1.5f;
    const float pad = (h - font_size) * 0.5f;
    // The text rows are padded down by half the spare height, so they line up with the 1.5-line
    // graph in the last column.
    auto padded = [pad] { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad); };
    for (int j = 0; j < st.section_count; j++)
    {
        const iam_profiler_section& section = st.sections[j];
        // The 0.01 floor keeps the graph scale positive when every history slot is zero. The plot
        // then adds 20% headroom above the maximum.
        const float max = ImMax(HistoryMax(section.history), 0.01f);
        padded();
        ImGui::Text("%s", section.name); // (a caller's name: printed, never used as a format)
        ImGui::NextColumn();
        padded();
        ImGui::Text("%.3f", section.time_ms);
        ImGui::NextColumn();
        padded();
        ImGui::Text("%d", section.calls);
        ImGui::NextColumn();
        ImGui::PushID(j);
        // The history is plotted starting at history_index, so the ring buffer is read onward from
        // that slot instead of from slot 0.
        ImGui::PlotLines("##SectionGraph", section.history, kIamProfilerHistory, section.history_index, nullptr, 0.0f,
                         max * 1.2f, ImVec2(-FLT_MIN, h));
        ImGui::PopID();
        ImGui::NextColumn();
    }
    // This returns the window to a single column, so the content that follows is laid out
    // normally.
    ImGui::Columns(1, nullptr, true);
}

void PerformanceTab()
{
    bool enabled = iam_profiler_is_enabled();
    if (ImGui::Checkbox("Enable Profiler", &enabled))
        iam_profiler_enable(enabled);
    // The state is read again after the checkbox, so turning the profiler off hides the data in
    // the same frame.
    if (!iam_profiler_is_enabled())
    {
        ImGui::TextDisabled("Profiler is disabled. Enable to collect timing data.");
        ImGui::TextDisabled("Call iam_profiler_begin_frame() at frame start,");
        ImGui::TextDisabled("iam_profiler_end_frame() at frame end.");
        return;
    }
    ImGui::Separator();
    const iam_profiler_state& st = iam_profiler_get_state();
    if (ImGui::CollapsingHeader("Frame Time", ImGuiTreeNodeFlags_DefaultOpen))
    {
        float sum = 0.0f;
        for (float v : st.frame_history)
            sum += v;
        // The average divides by the full history length, so slots not yet filled count toward it
        // as whatever they hold.
        const float avg = sum / (float)kIamProfilerHistory;
        const float max = HistoryMax(st.frame_history);
        ImGui::Text("Current: %.3f ms | Avg: %.3f ms | Max: %.3f ms", st.last_frame_ms, avg, max);
        char overlay[32];
        ImFormatString(overlay, sizeof(overlay), "%.2f ms", st.last_frame_ms);
        ImGui::PlotLines("##FrameTime", st.frame_history, kIamProfilerHistory, st.frame_history_index, overlay, 0.0f,
                         max * 1.2f, ImVec2(-FLT_MIN, 80.0f));
    }
    if (ImGui::CollapsingHeader("Section Breakdown", ImGuiTreeNodeFlags_DefaultOpen))
        SectionTable(st);
}

} // namespace

void iam_show_unified_inspector(bool* p_open)
{
    // Dear ImGui needs End after every Begin, including when Begin returns false because the
    // window is collapsed.
    if (!ImGui::Begin("VaVove Inspector", p_open, 0))
    {
        ImGui::End();
        return;
    }
    // EndTabBar is only called when BeginTabBar succeeded, but End is still owed for the window.
    if (!ImGui::BeginTabBar("UnifiedInspectorTabs"))
    {
        ImGui::End();
        return;
    }
    if (ImGui::BeginTabItem("Debug"))
    {
        DebugTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Animations"))
    {
        AnimationsTab();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Performance"))
    {
        PerformanceTab();
        ImGui::EndTabItem();
    }
    // EndTabBar is reached only when the tab bar opened, and each tab body was closed by its own
    // EndTabItem.
    ImGui::EndTabBar();
    ImGui::End();
}
