// Clip playback: starting instances (also staggered), the per-frame update (delay, time scale, loops and
// directions, markers, callbacks, completion and chaining), track evaluation with loop variations, the typed
// getters with relative values resolved when read, the instance handle and instance collection.
//
// User callbacks (lifecycle, markers, variation callbacks) run synchronously and may call any clip function.
// Records are held by pointer and collection and shutdown wait while records are in use, so a callback can
// play, destroy or collect without leaving the update with a dangling record; after each callback the update
// checks that its instance is still the one it was advancing.
//
// Index of this file:
// [SECTION] Instance table
// [SECTION] Track evaluation
// [SECTION] Playing
// [SECTION] Update
// [SECTION] Collection
// [SECTION] Instance handle

#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Instance table
//-----------------------------------------------------------------------------

iam_instance_data* iam_find_instance(ImGuiID instance_id)
{
    if (instance_id == 0)
        return nullptr;
    const int position = g_iam_clips.instance_map.GetInt(instance_id, 0);
    if (position <= 0 || position > (int)g_iam_clips.instances.size())
        return nullptr;
    return g_iam_clips.instances[(size_t)position - 1].get();
}

void iam_storage_erase(ImGuiStorage& storage, ImGuiID key)
{
    ImVector<ImGuiStoragePair>& data = storage.Data;
    ImGuiStoragePair* it = ImLowerBound(data.Data, data.Data + data.Size, key);
    if (it != data.Data + data.Size && it->key == key)
        data.erase(it);
}

void iam_clip_enter_busy()
{
    g_iam_clips.busy++;
}

void iam_clip_leave_busy()
{
    if (--g_iam_clips.busy > 0)
        return;
    if (g_iam_clips.pending_shutdown)
    {
        iam_clip_shutdown();
    }
    else if (g_iam_clips.pending_gc)
    {
        g_iam_clips.pending_gc = false;
        iam_clip_gc(g_iam_clips.pending_gc_age);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Track evaluation
//-----------------------------------------------------------------------------

// The channel's entry of a value store, appended when absent.
template <typename Entry>
static Entry& StoreEntry(std::vector<Entry>& store, ImGuiID channel)
{
    for (Entry& e : store)
        if (e.channel == channel)
            return e;
    Entry& e = store.emplace_back();
    e.channel = channel;
    return e;
}

template <typename Entry>
static const Entry* FindEntry(const std::vector<Entry>& store, ImGuiID channel)
{
    for (const Entry& e : store)
        if (e.channel == channel)
            return &e;
    return nullptr;
}

static ImVec4 KeyVec4(const float* v)
{
    return ImVec4(v[0], v[1], v[2], v[3]);
}

// Applies the keys' variations (those that have one) to the segment's end values a and b. A variation callback
// may rebuild the clip, so the records are copied out of the keys before any of them runs.
template <typename Value, typename Variation>
static void VaryEnds(Value& a, Value& b, const iam_keyframe& k0, const iam_keyframe& k1, Variation iam_keyframe::*field,
                     Value (*apply)(Value, const Variation&, int, ImU32*), int loop, ImU32* rng)
{
    const bool vary0 = k0.has_variation;
    const bool vary1 = k1.has_variation;
    const Variation v0 = vary0 ? k0.*field : Variation();
    const Variation v1 = vary1 ? k1.*field : Variation();
    if (vary0)
        a = apply(a, v0, loop, rng);
    if (vary1)
        b = apply(b, v1, loop, rng);
}

void iam_eval_track(const iam_track& track, float time, iam_instance_data& inst)
{
    const std::vector<iam_keyframe>& keys = track.keys;
    if (keys.empty())
        return;
    size_t i0 = 0;
    size_t i1 = 0;
    if (keys.size() == 1 || time <= keys.front().time)
    {
        i0 = i1 = 0;
    }
    else if (time >= keys.back().time)
    {
        i0 = i1 = keys.size() - 1;
    }
    else
    {
        for (size_t i = 0; i + 1 < keys.size(); i++)
        {
            if (keys[i].time <= time && time <= keys[i + 1].time)
            {
                i0 = i;
                i1 = i + 1;
                break;
            }
        }
    }
    const iam_keyframe& k0 = keys[i0];
    const iam_keyframe& k1 = keys[i1];
    const float u = k0.time == k1.time ? 1.0f : (time - k0.time) / (k1.time - k0.time);

    // The ease of a segment is that of its first key.
    float e;
    if (k0.is_spring && track.type == iam_value_float)
        e = iam_spring_ease(u, k0.spring.mass, k0.spring.stiffness, k0.spring.damping, k0.spring.initial_velocity);
    else if (k0.has_bezier && k0.ease_type == iam_ease_cubic_bezier)
        e = iam_eval_ease_desc(iam_ease_bezier(k0.bezier[0], k0.bezier[1], k0.bezier[2], k0.bezier[3]), u);
    else
        e = iam_eval_preset_exact(k0.ease_type, u);

    // (read before any variation callback can rebuild the clip)
    const ImGuiID channel = track.channel;
    const int color_space = track.color_space;
    ImU32* rng = &inst.rng;
    const int loop = inst.loop_index;
    auto lerp = [e](float a, float b) { return a + (b - a) * e; };
    switch (track.type)
    {
    case iam_value_float:
    {
        float a = k0.value[0];
        float b = k1.value[0];
        VaryEnds(a, b, k0, k1, &iam_keyframe::var_float, iam_apply_variation_float, loop, rng);
        inst.floats.SetFloat(channel, lerp(a, b));
        break;
    }
    case iam_value_int:
    {
        int a;
        int b;
        memcpy(&a, &k0.value[0], sizeof(a));
        memcpy(&b, &k1.value[0], sizeof(b));
        VaryEnds(a, b, k0, k1, &iam_keyframe::var_int, iam_apply_variation_int, loop, rng);
        const int step = iam_float_to_int((float)((long long)b - a) * e + 0.5f, 0);
        inst.ints.SetInt(channel, iam_saturate_int((long long)a + step));
        break;
    }
    case iam_value_vec2:
    {
        ImVec2 a(k0.value[0], k0.value[1]);
        ImVec2 b(k1.value[0], k1.value[1]);
        VaryEnds(a, b, k0, k1, &iam_keyframe::var_vec2, iam_apply_variation_vec2, loop, rng);
        StoreEntry(inst.vec2_values, channel).value = ImVec2(lerp(a.x, b.x), lerp(a.y, b.y));
        break;
    }
    case iam_value_vec4:
    {
        ImVec4 a = KeyVec4(k0.value);
        ImVec4 b = KeyVec4(k1.value);
        VaryEnds(a, b, k0, k1, &iam_keyframe::var_vec4, iam_apply_variation_vec4, loop, rng);
        StoreEntry(inst.vec4_values, channel).value = iam_vec4_lerp(a, b, e);
        break;
    }
    case iam_value_color:
    {
        ImVec4 a = KeyVec4(k0.value);
        ImVec4 b = KeyVec4(k1.value);
        VaryEnds(a, b, k0, k1, &iam_keyframe::var_color, iam_apply_variation_color, loop, rng);
        iam_color_entry& entry = StoreEntry(inst.color_values, channel);
        entry.value = iam_lerp_color(a, b, e, color_space);
        entry.color_space = color_space;
        break;
    }
    case iam_value_float_rel:
        StoreEntry(inst.vec2_values, channel).value =
            ImVec2(lerp(k0.value[0], k1.value[0]), lerp(k0.value[1], k1.value[1]));
        break;
    case iam_value_vec2_rel:
        StoreEntry(inst.vec4_values, channel).value = iam_vec4_lerp(KeyVec4(k0.value), KeyVec4(k1.value), e);
        break;
    case iam_value_vec4_rel:
    {
        iam_vec4_rel_entry& entry = StoreEntry(inst.vec4_rel_values, channel);
        entry.percent = iam_vec4_lerp(KeyVec4(k0.value), KeyVec4(k1.value), e);
        entry.px_bias = iam_vec4_lerp(KeyVec4(k0.value2), KeyVec4(k1.value2), e);
        break;
    }
    case iam_value_color_rel:
    {
        iam_color_rel_entry& entry = StoreEntry(inst.color_rel_values, channel);
        entry.percent = iam_vec4_lerp(KeyVec4(k0.value), KeyVec4(k1.value), e);
        entry.offset = iam_vec4_lerp(KeyVec4(k0.value2), KeyVec4(k1.value2), e);
        entry.color_space = color_space;
        break;
    }
    default:
        break;
    }
}

void iam_eval_clip(const iam_clip_data& clip, float time, iam_instance_data& inst)
{
    iam_clip_enter_busy();
    // (the size is read again at every step: a variation callback may have rebuilt the clip)
    for (size_t i = 0; i < clip.tracks.size(); i++)
        iam_eval_track(clip.tracks[i], time, inst);
    iam_clip_leave_busy();
}

//-----------------------------------------------------------------------------
// [SECTION] Playing
//-----------------------------------------------------------------------------

iam_instance iam_play(ImGuiID clip_id, ImGuiID instance_id)
{
    iam_clip_ensure_init();
    const iam_clip_data* clip = iam_find_clip(clip_id);
    // An instance id of 0 could never be reached again through a handle, so it starts nothing.
    if (clip == nullptr || instance_id == 0)
        return iam_instance();
    iam_instance_data* inst = iam_find_instance(instance_id);
    if (inst == nullptr)
    {
        g_iam_clips.instances.push_back(std::make_unique<iam_instance_data>());
        inst = g_iam_clips.instances.back().get();
        inst->id = instance_id;
        g_iam_clips.instance_map.SetInt(instance_id, (int)g_iam_clips.instances.size());
    }
    inst->clip_id = clip_id;
    inst->dir_sign = clip->direction == iam_dir_reverse ? -1 : 1;
    const float start = inst->dir_sign > 0 ? 0.0f : clip->duration;
    inst->time = start;
    inst->time_scale = 1.0f;
    inst->weight = 1.0f;
    inst->delay_left = clip->delay;
    inst->playing = true;
    inst->paused = false;
    inst->began = false;
    inst->loops_left = clip->loop_count;
    inst->last_frame = g_iam_clips.frame;
    inst->prev_time = start;
    inst->marker_fired.assign(clip->markers.size(), 0);
    inst->then_clip = 0;
    inst->then_instance = 0;
    inst->then_delay = 0.0f;
    inst->loop_index = 0;
    inst->rng = instance_id + 12345u;
    inst->play_generation++;
    iam_eval_clip(*clip, start, *inst);
    return iam_instance(instance_id);
}

float iam_stagger_delay(ImGuiID clip_id, int index)
{
    const iam_clip_data* clip = iam_find_clip(clip_id);
    if (clip == nullptr || clip->stagger_count <= 1)
        return 0.0f;
    const float i = (float)index;
    const float d = clip->stagger_delay;
    const float b = clip->stagger_center_bias;
    if (b <= 0.0f)
        return i * d;
    const float n = (float)clip->stagger_count;
    const float dist = std::fabs(i - (n - 1.0f) * 0.5f);
    return i * d * (1.0f - b) + (((dist * d * 2.0f) / n) * (n - 1.0f)) * b;
}

iam_instance iam_play_stagger(ImGuiID clip_id, ImGuiID instance_id, int index)
{
    const iam_instance handle = iam_play(clip_id, instance_id);
    iam_instance_data* inst = iam_find_instance(handle.id());
    const iam_clip_data* clip = iam_find_clip(clip_id);
    if (inst && clip)
        inst->delay_left = clip->delay + iam_stagger_delay(clip_id, index);
    return handle;
}

iam_instance iam_get_instance(ImGuiID instance_id)
{
    return iam_find_instance(instance_id) ? iam_instance(instance_id) : iam_instance();
}

//-----------------------------------------------------------------------------
// [SECTION] Update
//-----------------------------------------------------------------------------

namespace {

// At most this many loop boundaries are crossed per instance and frame, so a huge step or a tiny duration
// cannot stall the frame.
constexpr int kMaxWrapsPerFrame = 1000;

// One instance's frame. `inst` stays a valid record throughout (records are held by pointer and nothing removes
// them while the update runs); whether it is still the same run is checked after every callback.
void UpdateInstance(iam_instance_data& inst, float dt)
{
    if (!inst.playing || inst.paused)
        return;
    const iam_clip_data* clip = iam_find_clip(inst.clip_id);
    if (clip == nullptr)
        return;
    const ImGuiID id = inst.id;
    const ImU32 generation = inst.play_generation;
    // After user code: the instance was neither destroyed, restarted nor stopped, and the tables still stand.
    auto same_run = [&]() {
        return !g_iam_clips.pending_shutdown && inst.id == id && inst.play_generation == generation && inst.playing;
    };

    float step = dt;
    if (inst.delay_left > 0.0f)
    {
        inst.delay_left -= step;
        if (inst.delay_left > 0.0f)
        {
            iam_eval_clip(*clip, 0.0f, inst);
            inst.last_frame = g_iam_clips.frame;
            return;
        }
        step = -inst.delay_left;
        inst.delay_left = 0.0f;
    }
    if (!inst.began && clip->on_begin)
    {
        inst.began = true;
        clip->on_begin(id, clip->on_begin_user);
        if (!same_run())
            return;
    }

    const float speed = inst.time_scale > 0.0f ? inst.time_scale : 1.0f;
    float t = inst.time + step * speed * (float)inst.dir_sign;
    float dur = clip->duration;
    if (clip->has_duration_var)
        dur = ImMax(iam_apply_variation_float(clip->duration, clip->duration_var, inst.loop_index, &inst.rng), 0.001f);
    if (!(dur > 0.0f))
    {
        inst.time = 0.0f;
        return;
    }

    // A boundary either finishes the instance or uses up one loop (an endless count stays -1).
    int wraps = 0;
    bool finished = false;
    auto cross_boundary = [&]() {
        if (inst.loops_left == 0)
        {
            finished = true;
            return false;
        }
        if (inst.loops_left > 0)
            inst.loops_left--;
        wraps++;
        return true;
    };
    switch (clip->direction)
    {
    case iam_dir_alternate:
        while ((t < 0.0f || t > dur) && wraps < kMaxWrapsPerFrame && cross_boundary())
        {
            inst.dir_sign = -inst.dir_sign;
            if (t < 0.0f)
                t = -t;
            if (t > dur)
                t = 2.0f * dur - t;
        }
        break;
    case iam_dir_reverse:
        while (t < 0.0f && wraps < kMaxWrapsPerFrame && cross_boundary())
            t += dur;
        while (!finished && t > dur && wraps < kMaxWrapsPerFrame)
        {
            t -= dur;
            wraps++;
        }
        break;
    default:
        while (t > dur && wraps < kMaxWrapsPerFrame && cross_boundary())
            t -= dur;
        while (!finished && t < 0.0f && wraps < kMaxWrapsPerFrame)
        {
            t += dur;
            wraps++;
        }
        break;
    }
    t = ImClamp(t, 0.0f, dur);

    if (wraps > 0)
    {
        inst.loop_index = (int)((unsigned int)inst.loop_index + (unsigned int)wraps); // (wraps, never overflows)
        std::fill(inst.marker_fired.begin(), inst.marker_fired.end(), 0);
        inst.prev_time = inst.dir_sign > 0 ? 0.0f : dur;
        if (clip->has_timescale_var)
        {
            const float v = iam_apply_variation_float(1.0f, clip->timescale_var, inst.loop_index, &inst.rng);
            inst.time_scale = v > 0.0f ? v : 1.0f;
        }
        if (clip->has_delay_var)
        {
            const float v = iam_apply_variation_float(0.0f, clip->delay_var, inst.loop_index, &inst.rng);
            if (v > 0.0f)
                inst.delay_left = v;
        }
        if (!same_run())
            return;
    }

    if (finished)
    {
        inst.playing = false;
        inst.time = inst.dir_sign > 0 ? dur : 0.0f;
        iam_eval_clip(*clip, inst.time, inst);
        inst.last_frame = g_iam_clips.frame;
        if (clip->on_complete)
        {
            clip->on_complete(id, clip->on_complete_user);
            if (g_iam_clips.pending_shutdown || inst.id != id || inst.play_generation != generation)
                return; // (destroyed or restarted by the callback: its chain went with it)
        }
        if (inst.then_clip != 0)
        {
            const ImGuiID then_clip = inst.then_clip;
            const ImGuiID then_instance = inst.then_instance;
            const float then_delay = inst.then_delay;
            inst.then_clip = 0;
            inst.then_instance = 0;
            inst.then_delay = 0.0f;
            const iam_instance chained = iam_play(then_clip, then_instance);
            if (then_delay > 0.0f)
                if (iam_instance_data* next = iam_find_instance(chained.id()))
                    next->delay_left += then_delay;
        }
        return;
    }

    const float previous = inst.prev_time;
    inst.time = t;
    if (inst.marker_fired.size() != clip->markers.size())
        inst.marker_fired.assign(clip->markers.size(), 0);
    const float lo = ImMin(t, previous);
    const float hi = ImMax(t, previous);
    // (sizes read again at every step: a marker callback may add markers or rebuild the clip)
    for (size_t k = 0; k < clip->markers.size() && k < inst.marker_fired.size(); k++)
    {
        const iam_marker marker = clip->markers[k];
        if (inst.marker_fired[k] || !(marker.time >= lo && marker.time <= hi))
            continue;
        inst.marker_fired[k] = 1;
        if (marker.fn)
        {
            marker.fn(id, marker.marker_id, marker.time, marker.user);
            if (!same_run())
                return;
        }
    }
    inst.prev_time = t;
    iam_eval_clip(*clip, t, inst);
    inst.last_frame = g_iam_clips.frame;
    if (clip->on_update)
        clip->on_update(id, clip->on_update_user);
}

} // namespace

void iam_clip_update(float dt)
{
    if (g_iam_clips.busy > 0)
        return; // (called from a callback of the update or of an evaluation: the frame is already being advanced)
    g_iam_clips.frame++;
    dt *= g_iam_engine.time_scale;
    dt = dt > 0.0f ? ImMin(dt, 1.0f) : 0.0f; // (NaN reads as 0)
    iam_clip_enter_busy();
    // Instances appended by callbacks are visited later in the same walk.
    for (size_t i = 0; i < g_iam_clips.instances.size() && !g_iam_clips.pending_shutdown; i++)
        UpdateInstance(*g_iam_clips.instances[i], dt);
    iam_clip_leave_busy();
}

//-----------------------------------------------------------------------------
// [SECTION] Collection
//-----------------------------------------------------------------------------

void iam_clip_gc(unsigned int max_age_frames)
{
    if (g_iam_clips.busy > 0)
    {
        // Removal moves records; it waits until no record is in use. Several requests keep the strictest.
        g_iam_clips.pending_gc_age = g_iam_clips.pending_gc ? ImMin(g_iam_clips.pending_gc_age, max_age_frames) : max_age_frames;
        g_iam_clips.pending_gc = true;
        return;
    }
    std::vector<std::unique_ptr<iam_instance_data>>& table = g_iam_clips.instances;
    size_t i = 0;
    while (i < table.size())
    {
        if (g_iam_clips.frame - table[i]->last_frame <= max_age_frames)
        {
            i++;
            continue;
        }
        if (table[i]->id != 0)
            iam_storage_erase(g_iam_clips.instance_map, table[i]->id);
        table[i] = std::move(table.back());
        table.pop_back();
        if (i < table.size() && table[i]->id != 0)
            g_iam_clips.instance_map.SetInt(table[i]->id, (int)i + 1);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Instance handle
//-----------------------------------------------------------------------------

bool iam_instance::valid() const
{
    return iam_find_instance(m_inst_id) != nullptr;
}

bool iam_instance::is_playing() const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    return inst && inst->playing;
}

bool iam_instance::is_paused() const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    return inst && inst->paused;
}

float iam_instance::time() const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    return inst ? inst->time : 0.0f;
}

float iam_instance::duration() const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    return inst ? iam_clip_duration(inst->clip_id) : 0.0f;
}

void iam_instance::pause()
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
        inst->paused = true;
}

void iam_instance::resume()
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
        inst->paused = false;
}

void iam_instance::stop()
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
    {
        inst->playing = false;
        inst->time = 0.0f;
    }
}

void iam_instance::seek(float t)
{
    iam_instance_data* inst = iam_find_instance(m_inst_id);
    const iam_clip_data* clip = inst ? iam_find_clip(inst->clip_id) : nullptr;
    if (clip == nullptr)
        return;
    inst->time = t > 0.0f ? ImMin(t, clip->duration) : 0.0f; // (NaN reads as 0)
}

void iam_instance::set_time_scale(float s)
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
        inst->time_scale = s;
}

void iam_instance::set_weight(float w)
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
        inst->weight = w;
}

iam_instance& iam_instance::then(ImGuiID clip_id, ImGuiID instance_id)
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
    {
        inst->then_clip = clip_id;
        inst->then_instance = instance_id;
    }
    return *this;
}

iam_instance& iam_instance::then(ImGuiID clip_id)
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
    {
        const ImU32 counter = ++g_iam_clips.then_id_counter;
        inst->then_clip = clip_id;
        inst->then_instance = ImHashData(&counter, sizeof(counter), 0);
    }
    return *this;
}

iam_instance& iam_instance::then_delay(float delay)
{
    if (iam_instance_data* inst = iam_find_instance(m_inst_id))
        inst->then_delay = delay;
    return *this;
}

void iam_instance::destroy()
{
    iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr)
        return;
    // The inert record stays in the table (an update may be walking it) until collection removes it.
    iam_storage_erase(g_iam_clips.instance_map, inst->id);
    inst->id = 0;
    inst->clip_id = 0;
    inst->playing = false;
    inst->floats.Clear();
    inst->ints.Clear();
    inst->vec2_values.clear();
    inst->vec4_values.clear();
    m_inst_id = 0;
}

// The first track of the instance's clip with this channel and type, or null.
static const iam_track* FindTrack(const iam_instance_data& inst, ImGuiID channel, int type)
{
    const iam_clip_data* clip = iam_find_clip(inst.clip_id);
    if (clip == nullptr)
        return nullptr;
    for (const iam_track& track : clip->tracks)
        if (track.channel == channel && track.type == type)
            return &track;
    return nullptr;
}

bool iam_instance::get_float(ImGuiID channel, float* out) const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr || out == nullptr)
        return false;
    if (const iam_track* track = FindTrack(*inst, channel, iam_value_float_rel))
    {
        const iam_vec2_entry* entry = FindEntry(inst->vec2_values, channel);
        if (entry == nullptr)
        {
            *out = 0.0f;
            return false;
        }
        const ImVec2 size = iam_anchor_size(track->anchor_space);
        *out = (track->axis == 0 ? size.x : size.y) * entry->value.x + entry->value.y;
        return true;
    }
    *out = inst->floats.GetFloat(channel, 0.0f);
    return true;
}

bool iam_instance::get_int(ImGuiID channel, int* out) const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr || out == nullptr)
        return false;
    *out = inst->ints.GetInt(channel, 0);
    return true;
}

// A channel that a relative track may own: with such a track its entry in rel_store is resolved against the
// track's anchor size, else the plain store's entry is read as it is. A missing entry writes `none`.
template <typename Out, typename RelEntry, typename PlainEntry, typename Resolve>
static bool ReadChannel(const iam_instance_data& inst, ImGuiID channel, Out* out, int rel_type,
                        const std::vector<RelEntry>& rel_store, const std::vector<PlainEntry>& plain_store, Out none,
                        Resolve resolve)
{
    if (const iam_track* track = FindTrack(inst, channel, rel_type))
    {
        const RelEntry* entry = FindEntry(rel_store, channel);
        *out = entry ? resolve(*entry, iam_anchor_size(track->anchor_space)) : none;
        return entry != nullptr;
    }
    const PlainEntry* entry = FindEntry(plain_store, channel);
    *out = entry ? entry->value : none;
    return entry != nullptr;
}

bool iam_instance::get_vec2(ImGuiID channel, ImVec2* out) const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr || out == nullptr)
        return false;
    // (vec2_rel entries hold percent.x, percent.y, px_bias.x, px_bias.y)
    return ReadChannel(*inst, channel, out, iam_value_vec2_rel, inst->vec4_values, inst->vec2_values, ImVec2(0.0f, 0.0f),
                       [](const iam_vec4_entry& e, ImVec2 size) {
                           return ImVec2(size.x * e.value.x + e.value.z, size.y * e.value.y + e.value.w);
                       });
}

bool iam_instance::get_vec4(ImGuiID channel, ImVec4* out) const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr || out == nullptr)
        return false;
    return ReadChannel(*inst, channel, out, iam_value_vec4_rel, inst->vec4_rel_values, inst->vec4_values,
                       ImVec4(0.0f, 0.0f, 0.0f, 0.0f), [](const iam_vec4_rel_entry& e, ImVec2 size) {
                           const ImVec4& p = e.percent;
                           const ImVec4& b = e.px_bias;
                           return ImVec4(size.x * p.x + b.x, size.y * p.y + b.y, p.z + b.z, p.w + b.w);
                       });
}

bool iam_instance::get_color(ImGuiID channel, ImVec4* out, int /*color_space*/) const
{
    const iam_instance_data* inst = iam_find_instance(m_inst_id);
    if (inst == nullptr || out == nullptr)
        return false;
    return ReadChannel(*inst, channel, out, iam_value_color_rel, inst->color_rel_values, inst->color_values,
                       ImVec4(0.0f, 0.0f, 0.0f, 1.0f), [](const iam_color_rel_entry& e, ImVec2 size) {
                           const ImVec4& p = e.percent;
                           const ImVec4& o = e.offset;
                           return ImVec4(size.x * p.x + o.x, size.y * p.y + o.y, size.x * p.z + o.z, size.y * p.w + o.w);
                       });
}
