// The clip system's tables and the fluent clip builder: keys of every value type, markers, lifecycle callbacks,
// sequential and parallel key groups, timing settings and per-loop timing variations, and end(), which sorts
// the pending keys into tracks.
//
// Index of this file:
// [SECTION] Clip system tables
// [SECTION] Builder: begin, keys and markers
// [SECTION] Builder: callbacks, groups and timing
// [SECTION] Builder: end

#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Clip system tables
//-----------------------------------------------------------------------------

iam_clip_system g_iam_clips;

void iam_clip_init(int clip_capacity, int instance_capacity)
{
    // Runs only once until a shutdown clears the flag; later calls keep the first capacities. A
    // capacity of zero or below reserves nothing, and reserving only preallocates: both tables
    // still grow past these sizes.
    if (g_iam_clips.initialised)
        return;
    if (clip_capacity > 0)
        g_iam_clips.clips.reserve((size_t)clip_capacity);
    if (instance_capacity > 0)
        g_iam_clips.instances.reserve((size_t)instance_capacity);
    g_iam_clips.initialised = true;
}

// The default capacities of 256 clips and 4096 instances apply only when no earlier iam_clip_init
// call set the tables up.
void iam_clip_ensure_init()
{
    if (!g_iam_clips.initialised)
        iam_clip_init(256, 4096);
}

void iam_clip_shutdown()
{
    // While busy is above zero, records are in use by an update or an evaluation, so the shutdown
    // is only recorded and is run when the busy count drops back to zero.
    if (g_iam_clips.busy > 0)
    {
        g_iam_clips.pending_shutdown = true; // (records are still in use further up the stack)
        return;
    }
    // Swapping with an empty vector releases the capacity as well as destroying every record the
    // unique pointers own.
    std::vector<std::unique_ptr<iam_clip_data>>().swap(g_iam_clips.clips);
    std::vector<std::unique_ptr<iam_instance_data>>().swap(g_iam_clips.instances);
    // Both maps are cleared with the tables, so any id looked up afterwards finds nothing instead
    // of a position in an empty table.
    g_iam_clips.clip_map.Clear();
    g_iam_clips.instance_map.Clear();
    g_iam_clips.initialised = false;
    g_iam_clips.pending_shutdown = false;
    // A collection requested while busy is dropped too, since there are no instances left to
    // collect.
    g_iam_clips.pending_gc = false;
}

bool iam_clip_exists(ImGuiID clip_id)
{
    return iam_find_clip(clip_id) != nullptr;
}

float iam_clip_duration(ImGuiID clip_id)
{
    const iam_clip_data* clip = iam_find_clip(clip_id);
    return clip ? clip->duration : 0.0f;
}

iam_clip_data* iam_find_clip(ImGuiID clip_id)
{
    // The map stores positions counted from 1, so the default of 0 means absent; for example the
    // first clip sits at index 0 under the value 1. The range check rejects any position beyond
    // the table.
    const int position = g_iam_clips.clip_map.GetInt(clip_id, 0);
    if (position <= 0 || position > (int)g_iam_clips.clips.size())
        return nullptr;
    return g_iam_clips.clips[(size_t)position - 1].get();
}

void iam_clip_data::reset_for_authoring()
{
    // Keys, tracks, groups and timing settings go back to their defaults; markers, callbacks and
    // the id are not touched here.
    keys.clear();
    tracks.clear();
    group_stack.clear();
    duration = 0.0f;
    delay = 0.0f;
    loop_count = 0;
    direction = iam_dir_normal;
    time_cursor = 0.0f;
    stagger_count = 0;
    stagger_delay = 0.0f;
    stagger_center_bias = 0.0f;
    // Clearing the flags is what switches the variations off; the stored variations are also reset
    // to default-constructed values.
    has_duration_var = has_delay_var = has_timescale_var = false;
    duration_var = delay_var = timescale_var = iam_variation_float();
}

iam_clip_data& iam_clip_get_or_add(ImGuiID clip_id)
{
    // Creating a clip may be the first clip call, so the tables are set up here on demand.
    iam_clip_ensure_init();
    // An existing clip is returned as it is, with no reset; only begin() resets its authoring
    // state.
    if (iam_clip_data* clip = iam_find_clip(clip_id))
        return *clip;
    // Records are held by unique pointer, so a clip's address stays the same when the table grows.
    g_iam_clips.clips.push_back(std::make_unique<iam_clip_data>());
    iam_clip_data& clip = *g_iam_clips.clips.back();
    clip.id = clip_id;
    // The stored value is the new size, which is the record's position counted from 1.
    g_iam_clips.clip_map.SetInt(clip_id, (int)g_iam_clips.clips.size());
    return clip;
}

void iam_reset_clip_state()
{
    // Forcing busy to zero makes the shutdown run at once instead of being deferred.
    g_iam_clips.busy = 0;
    iam_clip_shutdown();
    g_iam_clips.frame = 0;
    // Resetting both counters makes automatic marker ids and chained instance ids repeat from the
    // start.
    g_iam_clips.marker_id_counter = 0;
    g_iam_clips.then_id_counter = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Builder: begin, keys and markers
//-----------------------------------------------------------------------------

iam_clip iam_clip::begin(ImGuiID clip_id)
{
    // Beginning an existing clip drops its earlier keys and tracks, so a clip is authored again
    // from scratch on each begin().
    iam_clip_get_or_add(clip_id).reset_for_authoring();
    return iam_clip(clip_id);
}

// Appends a key at time (plus the time cursor) to the clip's pending keys; `fill` sets its value fields.
template <typename Fill>
static void AddKey(ImGuiID clip_id, ImGuiID channel, float time, int type, int ease_type, const float* bezier4,
                   Fill fill)
{
    // A builder whose clip no longer exists adds nothing, and the call still returns normally.
    iam_clip_data* clip = iam_find_clip(clip_id);
    if (clip == nullptr)
        return;
    iam_keyframe key;
    key.channel = channel;
    // Times are relative to the time cursor: with the cursor at 0.5, a key at 0.25 is stored at
    // 0.75.
    key.time = time + clip->time_cursor;
    key.type = type;
    key.ease_type = ease_type;
    // A null bezier leaves has_bezier false; evaluation uses the bezier only when the ease type is
    // also the cubic-bezier preset.
    if (bezier4)
    {
        key.has_bezier = true;
        for (int i = 0; i < 4; i++)
            key.bezier[i] = bezier4[i];
    }
    // The common fields are set first, so `fill` may add to them or overwrite them.
    fill(key);
    // Only the innermost open group records the key's end; PopGroup later moves the cursor to that
    // time.
    if (!clip->group_stack.empty())
        clip->group_stack.back().max_end = ImMax(clip->group_stack.back().max_end, key.time);
    // The duration is the latest key or marker time and never shrinks while a clip is being
    // authored.
    clip->duration = ImMax(clip->duration, key.time);
    clip->keys.push_back(key);
}

static void SetValue(iam_keyframe& key, float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    // Components a value type does not use are zeroed, so every key carries four defined values.
    key.value[0] = a;
    key.value[1] = b;
    key.value[2] = c;
    key.value[3] = d;
}

iam_clip& iam_clip::key_float(ImGuiID channel, float time, float value, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_float, ease_type, bezier4, [&](iam_keyframe& k) { SetValue(k, value); });
    return *this;
}

iam_clip& iam_clip::key_float_var(ImGuiID channel, float time, float value, const iam_variation_float& var,
                                  int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_float, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, value);
        k.has_variation = true;
        k.var_float = var;
    });
    return *this;
}

iam_clip& iam_clip::key_float_spring(ImGuiID channel, float time, float target, const iam_spring_params& spring)
{
    // A spring key always gets the spring ease type and no bezier; evaluation uses the spring only
    // on plain float tracks.
    AddKey(m_clip_id, channel, time, iam_value_float, iam_ease_spring, nullptr, [&](iam_keyframe& k) {
        SetValue(k, target);
        k.is_spring = true;
        k.spring = spring;
    });
    return *this;
}

iam_clip& iam_clip::key_float_rel(ImGuiID channel, float time, float percent, float px_bias, int anchor_space,
                                  int axis, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_float_rel, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, percent, px_bias);
        // The anchor space is packed into the low byte and the axis into the byte above it: anchor
        // 2 with axis 1 gives 2 | 256 = 258. end() unpacks both with a 0xFF mask.
        k.aux = anchor_space | (axis << 8);
    });
    return *this;
}

iam_clip& iam_clip::key_int(ImGuiID channel, float time, int value, int ease_type)
{
    // The int is stored as its bit pattern in value[0] and read back with memcpy, so large values
    // are not rounded through a float.
    AddKey(m_clip_id, channel, time, iam_value_int, ease_type, nullptr,
           [&](iam_keyframe& k) { memcpy(&k.value[0], &value, sizeof(value)); });
    return *this;
}

iam_clip& iam_clip::key_int_var(ImGuiID channel, float time, int value, const iam_variation_int& var, int ease_type)
{
    AddKey(m_clip_id, channel, time, iam_value_int, ease_type, nullptr, [&](iam_keyframe& k) {
        memcpy(&k.value[0], &value, sizeof(value));
        k.has_variation = true;
        k.var_int = var;
    });
    return *this;
}

iam_clip& iam_clip::key_vec2(ImGuiID channel, float time, ImVec2 value, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec2, ease_type, bezier4,
           [&](iam_keyframe& k) { SetValue(k, value.x, value.y); });
    return *this;
}

iam_clip& iam_clip::key_vec2_var(ImGuiID channel, float time, ImVec2 value, const iam_variation_vec2& var,
                                 int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec2, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, value.x, value.y);
        k.has_variation = true;
        k.var_vec2 = var;
    });
    return *this;
}

iam_clip& iam_clip::key_vec2_rel(ImGuiID channel, float time, ImVec2 percent, ImVec2 px_bias, int anchor_space,
                                 int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec2_rel, ease_type, bezier4, [&](iam_keyframe& k) {
        // A vec2 relative key packs the percentages into value[0..1] and the pixel bias into
        // value[2..3]; the getter unpacks the bias from z and w.
        SetValue(k, percent.x, percent.y, px_bias.x, px_bias.y);
        k.aux = anchor_space;
    });
    return *this;
}

iam_clip& iam_clip::key_vec4(ImGuiID channel, float time, const ImVec4& value, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec4, ease_type, bezier4,
           [&](iam_keyframe& k) { SetValue(k, value.x, value.y, value.z, value.w); });
    return *this;
}

iam_clip& iam_clip::key_vec4_var(ImGuiID channel, float time, const ImVec4& value, const iam_variation_vec4& var,
                                 int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec4, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, value.x, value.y, value.z, value.w);
        k.has_variation = true;
        k.var_vec4 = var;
    });
    return *this;
}

iam_clip& iam_clip::key_vec4_rel(ImGuiID channel, float time, const ImVec4& percent, const ImVec4& px_bias,
                                 int anchor_space, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_vec4_rel, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, percent.x, percent.y, percent.z, percent.w);
        // A vec4 relative key needs four percentages and four biases, so the bias goes into
        // value2.
        k.value2[0] = px_bias.x;
        k.value2[1] = px_bias.y;
        k.value2[2] = px_bias.z;
        k.value2[3] = px_bias.w;
        k.aux = anchor_space;
    });
    return *this;
}

iam_clip& iam_clip::key_color(ImGuiID channel, float time, const ImVec4& value, int color_space, int ease_type,
                              const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_color, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, value.x, value.y, value.z, value.w);
        k.aux = color_space;
    });
    return *this;
}

iam_clip& iam_clip::key_color_var(ImGuiID channel, float time, const ImVec4& value, const iam_variation_color& var,
                                  int color_space, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_color, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, value.x, value.y, value.z, value.w);
        k.aux = color_space;
        k.has_variation = true;
        k.var_color = var;
    });
    return *this;
}

iam_clip& iam_clip::key_color_rel(ImGuiID channel, float time, const ImVec4& percent, const ImVec4& offset,
                                  int color_space, int anchor_space, int ease_type, const float* bezier4)
{
    AddKey(m_clip_id, channel, time, iam_value_color_rel, ease_type, bezier4, [&](iam_keyframe& k) {
        SetValue(k, percent.x, percent.y, percent.z, percent.w);
        k.value2[0] = offset.x;
        k.value2[1] = offset.y;
        k.value2[2] = offset.z;
        k.value2[3] = offset.w;
        // The colour space is packed into the low byte and the anchor space into the next byte:
        // colour space 1 with anchor 3 gives 1 | 768 = 769.
        k.aux = (color_space & 0xFF) | ((anchor_space & 0xFF) << 8);
    });
    return *this;
}

iam_clip& iam_clip::marker(float time, ImGuiID marker_id, iam_marker_callback fn, void* user)
{
    if (iam_clip_data* clip = iam_find_clip(m_clip_id))
    {
        iam_marker m;
        // Marker times are relative to the cursor like key times, but they do not raise an open
        // group's end.
        m.time = time + clip->time_cursor;
        m.marker_id = marker_id;
        m.fn = fn;
        m.user = user;
        // Markers are appended in call order; end() sorts them by time.
        clip->markers.push_back(m);
        clip->duration = ImMax(clip->duration, m.time);
    }
    return *this;
}

iam_clip& iam_clip::marker(float time, iam_marker_callback fn, void* user)
{
    // The counter advances whether or not the clip exists, so automatic ids do not depend on failed calls.
    const ImU32 counter = ++g_iam_clips.marker_id_counter;
    // The automatic id is a hash of the counter value with seed 0.
    return marker(time, ImHashData(&counter, sizeof(counter), 0), fn, user);
}

//-----------------------------------------------------------------------------
// [SECTION] Builder: callbacks, groups and timing
//-----------------------------------------------------------------------------

// Stores a lifecycle callback and its user data in the clip's fields `fn_field` and `user_field`.
static void SetCallback(ImGuiID clip_id, iam_clip_callback iam_clip_data::*fn_field, void* iam_clip_data::*user_field,
                        iam_clip_callback fn, void* user)
{
    if (iam_clip_data* clip = iam_find_clip(clip_id))
    {
        // Member pointers let one helper set any of the callback pairs; a later call replaces the
        // earlier callback and its user data.
        clip->*fn_field = fn;
        clip->*user_field = user;
    }
}

iam_clip& iam_clip::on_begin(iam_clip_callback fn, void* user)
{
    SetCallback(m_clip_id, &iam_clip_data::on_begin, &iam_clip_data::on_begin_user, fn, user);
    return *this;
}

iam_clip& iam_clip::on_update(iam_clip_callback fn, void* user)
{
    SetCallback(m_clip_id, &iam_clip_data::on_update, &iam_clip_data::on_update_user, fn, user);
    return *this;
}

iam_clip& iam_clip::on_complete(iam_clip_callback fn, void* user)
{
    SetCallback(m_clip_id, &iam_clip_data::on_complete, &iam_clip_data::on_complete_user, fn, user);
    return *this;
}

static void PushGroup(ImGuiID clip_id, bool sequential)
{
    if (iam_clip_data* clip = iam_find_clip(clip_id))
        clip->group_stack.push_back({clip->time_cursor, clip->time_cursor, sequential});
}

// Pops the innermost group; the cursor moves to its latest key when `always` or the group was sequential.
static void PopGroup(ImGuiID clip_id, bool always)
{
    iam_clip_data* clip = iam_find_clip(clip_id);
    // An end call with no open group, or on a missing clip, does nothing.
    if (clip == nullptr || clip->group_stack.empty())
        return;
    const iam_key_group group = clip->group_stack.back();
    clip->group_stack.pop_back();
    // With the cursor at 1 and keys at relative times 0.5 and 1.0 inside the group, the group's
    // end is 2.0, so the cursor moves to 2.0.
    if (always || group.sequential)
        clip->time_cursor = group.max_end;
}

iam_clip& iam_clip::seq_begin()
{
    PushGroup(m_clip_id, true);
    return *this;
}

iam_clip& iam_clip::seq_end()
{
    // Passing false moves the cursor only if the innermost group was opened as sequential; a
    // parallel group closed this way leaves the cursor where it was.
    PopGroup(m_clip_id, false);
    return *this;
}

iam_clip& iam_clip::par_begin()
{
    PushGroup(m_clip_id, false);
    return *this;
}

iam_clip& iam_clip::par_end()
{
    // Passing true moves the cursor to the group's latest key, whichever kind of group is
    // innermost.
    PopGroup(m_clip_id, true);
    return *this;
}

iam_clip& iam_clip::set_delay(float delay)
{
    if (iam_clip_data* clip = iam_find_clip(m_clip_id))
        clip->delay = delay;
    return *this;
}

iam_clip& iam_clip::set_loop(bool loop, int direction, int count)
{
    if (iam_clip_data* clip = iam_find_clip(m_clip_id))
    {
        // Turning looping off stores a count of 0. Otherwise the count is kept as given: playback
        // decrements only positive counts, so a negative count never runs out.
        clip->loop_count = loop ? count : 0;
        clip->direction = direction;
    }
    return *this;
}

iam_clip& iam_clip::set_stagger(int count, float delay, float center_bias)
{
    if (iam_clip_data* clip = iam_find_clip(m_clip_id))
    {
        // Counts below 1 become 1; playback adds no stagger delay unless the count is above 1.
        clip->stagger_count = count > 0 ? count : 1;
        clip->stagger_delay = delay;
        // The bias is clamped to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
        clip->stagger_center_bias = center_bias > 0.0f ? ImMin(center_bias, 1.0f) : 0.0f; // (NaN reads as 0)
    }
    return *this;
}

// Switches on one of the clip's timing variations and stores a copy of it.
static void SetTimingVariation(ImGuiID clip_id, bool iam_clip_data::*flag, iam_variation_float iam_clip_data::*field,
                               const iam_variation_float& var)
{
    if (iam_clip_data* clip = iam_find_clip(clip_id))
    {
        // Only reset_for_authoring clears the flag again; setting a variation a second time
        // replaces the copy stored earlier.
        clip->*flag = true;
        clip->*field = var;
    }
}

iam_clip& iam_clip::set_duration_var(const iam_variation_float& var)
{
    SetTimingVariation(m_clip_id, &iam_clip_data::has_duration_var, &iam_clip_data::duration_var, var);
    return *this;
}

iam_clip& iam_clip::set_delay_var(const iam_variation_float& var)
{
    SetTimingVariation(m_clip_id, &iam_clip_data::has_delay_var, &iam_clip_data::delay_var, var);
    return *this;
}

iam_clip& iam_clip::set_timescale_var(const iam_variation_float& var)
{
    SetTimingVariation(m_clip_id, &iam_clip_data::has_timescale_var, &iam_clip_data::timescale_var, var);
    return *this;
}

//-----------------------------------------------------------------------------
// [SECTION] Builder: end
//-----------------------------------------------------------------------------

// Orders key times ascending with NaN last: a strict weak order for any input, so sorting stays defined.
static bool KeyTimeBefore(const iam_keyframe& a, const iam_keyframe& b)
{
    // A NaN time is never ordered before anything, and every finite time is ordered before a NaN.
    if (std::isnan(a.time))
        return false;
    return std::isnan(b.time) || a.time < b.time;
}

void iam_clip::end()
{
    iam_clip_data* clip = iam_find_clip(m_clip_id);
    // Ending a builder whose clip no longer exists does nothing.
    if (clip == nullptr)
        return;
    // Keys with equal times keep the order in which they were added.
    std::stable_sort(clip->keys.begin(), clip->keys.end(), KeyTimeBefore);
    // Each key joins the first track with the same channel and value type; the same channel with a
    // different type gets a separate track.
    for (const iam_keyframe& key : clip->keys)
    {
        iam_track* track = nullptr;
        for (iam_track& t : clip->tracks)
        {
            if (t.channel == key.channel && t.type == key.type)
            {
                track = &t;
                break;
            }
        }
        if (track == nullptr)
        {
            // A track's settings come from its earliest key.
            track = &clip->tracks.emplace_back();
            track->channel = key.channel;
            track->type = key.type;
            // Only the earliest key's aux is unpacked into the track's settings; the aux of later
            // keys in that track is ignored here.
            switch (key.type)
            {
            case iam_value_color:
                track->color_space = key.aux;
                break;
            case iam_value_float_rel:
                track->is_relative = true;
                track->anchor_space = key.aux & 0xFF;
                track->axis = (key.aux >> 8) & 0xFF;
                break;
            case iam_value_vec2_rel:
            case iam_value_vec4_rel:
                track->is_relative = true;
                track->anchor_space = key.aux;
                break;
            case iam_value_color_rel:
                track->is_relative = true;
                track->color_space = key.aux & 0xFF;
                track->anchor_space = (key.aux >> 8) & 0xFF;
                break;
            default:
                break;
            }
        }
        // The keys were sorted first, so each track's keys are in ascending time, and tracks
        // appear in the order of their earliest keys.
        track->keys.push_back(key);
    }
    // After end() the keys exist only in the tracks; the pending list is left empty for the next
    // authoring pass.
    clip->keys.clear();
    std::vector<iam_marker>& markers = clip->markers;
    // Markers are ordered ascending by time in place through pairwise swaps, in time quadratic in
    // the marker count. Playback indexes its fired flags by marker position, so the order set here
    // is the one it relies on.
    for (size_t k = 0; k + 1 < markers.size(); k++)
        for (size_t l = k + 1; l < markers.size(); l++)
            if (markers[k].time > markers[l].time)
                std::swap(markers[k], markers[l]);
}
