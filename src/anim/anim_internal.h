// Engine internals shared by the sources of the animation engine (and its tests): the process-wide state, the
// ease internals, the typed tween channels and pools, and the clip and instance records.
//
// Index of this header:
// [SECTION] Engine state
// [SECTION] Numeric helpers
// [SECTION] Ease internals
// [SECTION] Tween channels and pools
// [SECTION] Clip and instance records
// [SECTION] Procedural motion internals
// [SECTION] Path records
// [SECTION] Profiler internals
// [SECTION] Transform channels
// [SECTION] Test support
#pragma once

#include "anim/anim.h"

#include "imgui_internal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Engine state
//-----------------------------------------------------------------------------

struct iam_engine_state
{
    float time_scale = 1.0f;
    bool lazy_init = true;
    int frame = 0;            // +1 per iam_update_begin_frame
    double global_time = 0.0; // seconds; the clock of every tween
};

// The one engine state of the process (constant-initialised, so usable before and after main).
extern iam_engine_state g_iam_engine;

//-----------------------------------------------------------------------------
// [SECTION] Numeric helpers
//-----------------------------------------------------------------------------

// Shortest duration of any segment; also what non-finite durations become.
inline constexpr float kIamMinDuration = 1e-6f;
// Two values closer than this count as equal.
inline constexpr float kIamEpsilon = 1e-6f;

inline float iam_sanitize_duration(float duration)
{
    return (duration > kIamMinDuration && duration <= FLT_MAX) ? duration : kIamMinDuration;
}

// v truncated toward zero, saturated to the int range; NaN gives fallback. Every float that reaches an int goes
// through here, so no conversion is ever out of range.
inline int iam_float_to_int(float v, int fallback)
{
    if (std::isnan(v))
        return fallback;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return (int)v;
}

// A 64-bit intermediate saturated to the int range.
inline int iam_saturate_int(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

//-----------------------------------------------------------------------------
// [SECTION] Ease internals (easing.cpp)
//-----------------------------------------------------------------------------

// The closed-form preset: t clamped to [0, 1], then in, out or in-out of the family's in-curve.
float iam_eval_preset_exact(int type, float t);
// The in-curve of a family (0 quad .. 9 bounce); any other family returns t.
float iam_ease_in_curve(int family, float t);
float iam_bounce_out(float x);
// Reads (building on first use) the descriptor's look-up table at t.
float iam_eval_ease_lut(const iam_ease_desc& ease, float t);
// y of the cubic bezier from (0,0) through (x1,y1), (x2,y2) to (1,1) at x = t (five Newton steps).
float iam_bezier_ease(float t, float x1, float y1, float x2, float y2);
// Step response of a spring from 0 to rest at 1 at time t seconds.
float iam_spring_ease(float t, float mass, float stiffness, float damping, float vinit);
// Sample count of look-up tables built from now on.
int iam_get_ease_lut_samples();
// Number of look-up tables built so far.
int iam_ease_lut_table_count();

// Tweens treat two descriptors as the same when the types and all four parameters compare equal.
inline bool iam_ease_equal(const iam_ease_desc& a, const iam_ease_desc& b)
{
    return a.type == b.type && a.p0 == b.p0 && a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3;
}

//-----------------------------------------------------------------------------
// [SECTION] Tween channels and pools (tweens.cpp, colour.cpp)
//-----------------------------------------------------------------------------

// ImHashData of {id, channel} (8 bytes, seed 0): the key of every tween channel.
ImGuiID iam_channel_key(ImGuiID id, ImGuiID channel);
// Sub-channel of a per-axis tween: the caller's channel hashed with the seed of a suffix ("_pa_x" ...).
ImGuiID iam_per_axis_channel(ImGuiID channel, const char* suffix);

// The value kinds of the five pools: how values compare, blend and start out.
struct iam_kind_float
{
    using value_type = float;
    static constexpr bool kHasQueue = true;
    static constexpr int kDefaultSpace = 0;
    static float initial() { return 0.0f; }
    static bool same(float a, float b) { return std::fabs(a - b) <= kIamEpsilon; }
    static float mix(float a, float b, float e, int) { return a + (b - a) * e; }
};

struct iam_kind_int
{
    using value_type = int;
    static constexpr bool kHasQueue = true;
    static constexpr int kDefaultSpace = 0;
    static int initial() { return 0; }
    static bool same(int a, int b) { return a == b; }
    static int mix(int a, int b, float e, int)
    {
        const float v = std::floor((float)a + ((float)b - (float)a) * e + 0.5f);
        return iam_float_to_int(v, a);
    }
};

struct iam_kind_vec2
{
    using value_type = ImVec2;
    static constexpr bool kHasQueue = true;
    static constexpr int kDefaultSpace = 0;
    static ImVec2 initial() { return ImVec2(0.0f, 0.0f); }
    static bool same(ImVec2 a, ImVec2 b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) <= kIamEpsilon; }
    static ImVec2 mix(ImVec2 a, ImVec2 b, float e, int) { return ImVec2(a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e); }
};

inline float iam_vec4_distance(const ImVec4& a, const ImVec4& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
}

inline ImVec4 iam_vec4_lerp(const ImVec4& a, const ImVec4& b, float e)
{
    return ImVec4(a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e, a.w + (b.w - a.w) * e);
}

struct iam_kind_vec4
{
    using value_type = ImVec4;
    static constexpr bool kHasQueue = true;
    static constexpr int kDefaultSpace = 0;
    static ImVec4 initial() { return ImVec4(0.0f, 0.0f, 0.0f, 0.0f); }
    static bool same(const ImVec4& a, const ImVec4& b) { return iam_vec4_distance(a, b) <= kIamEpsilon; }
    static ImVec4 mix(const ImVec4& a, const ImVec4& b, float e, int) { return iam_vec4_lerp(a, b, e); }
};

// Colour channels hold sRGB endpoints, blend in the segment's colour space and have no queue.
struct iam_kind_color
{
    using value_type = ImVec4;
    static constexpr bool kHasQueue = false;
    static constexpr int kDefaultSpace = iam_col_srgb_linear;
    static ImVec4 initial() { return ImVec4(1.0f, 1.0f, 1.0f, 1.0f); }
    static bool same(const ImVec4& a, const ImVec4& b) { return iam_vec4_distance(a, b) <= kIamEpsilon; }
    static ImVec4 mix(const ImVec4& a, const ImVec4& b, float e, int space) { return iam_lerp_color(a, b, e, space); }
};

// One tween channel: a segment from start to target over duration, measured on the global time.
template <typename Kind>
struct iam_channel
{
    using T = typename Kind::value_type;

    T current = Kind::initial();
    T start = Kind::initial();
    T target = Kind::initial();
    float duration = kIamMinDuration;
    float progress = 1.0f;
    double start_time = 0.0;
    iam_ease_desc ease = {iam_ease_out_cubic, 0.0f, 0.0f, 0.0f, 0.0f};
    int policy = iam_policy_crossfade;
    int color_space = Kind::kDefaultSpace; // colour channels only
    int last_used_frame = 0;
    bool has_queued = false;
    bool finished = true;
    T queued_target = T();

    // A new segment from the current value.
    void begin_segment(const T& to, float seconds, const iam_ease_desc& e, int pol, int space)
    {
        start = current;
        target = to;
        duration = iam_sanitize_duration(seconds);
        start_time = g_iam_engine.global_time;
        progress = 0.0f;
        ease = e;
        policy = pol;
        color_space = space;
        finished = false;
    }

    // Jumps to `to` and stays finished there.
    void cut_to(const T& to, const iam_ease_desc& e, int pol, int space)
    {
        current = start = target = to;
        duration = kIamMinDuration;
        ease = e;
        policy = pol;
        color_space = space;
        finished = true;
    }

    float update_progress()
    {
        if (finished)
            progress = 1.0f;
        else
            progress = ImClamp((float)((g_iam_engine.global_time - start_time) / (double)duration), 0.0f, 1.0f);
        return progress;
    }

    const T& evaluate()
    {
        if (!finished)
        {
            update_progress();
            if (progress >= 1.0f)
            {
                current = target;
                finished = true;
            }
            else
            {
                current = Kind::mix(start, target, iam_eval_ease_desc(ease, progress), color_space);
            }
        }
        return current;
    }
};

// The channels of one value type, keyed by channel key, and the pool's frame counter.
template <typename Kind>
struct iam_channel_pool
{
    ImPool<iam_channel<Kind>> channels;
    int frame = 0;

    iam_channel<Kind>* try_get(ImGuiID key) { return channels.GetByKey(key); }
    // The channel, created with its defaults when absent; stamps its last-used frame.
    iam_channel<Kind>* get_or_add(ImGuiID key)
    {
        iam_channel<Kind>* ch = channels.GetOrAddByKey(key);
        ch->last_used_frame = frame;
        return ch;
    }
};

using iam_channel_float = iam_channel<iam_kind_float>;
using iam_channel_int = iam_channel<iam_kind_int>;
using iam_channel_vec2 = iam_channel<iam_kind_vec2>;
using iam_channel_vec4 = iam_channel<iam_kind_vec4>;
using iam_channel_color = iam_channel<iam_kind_color>;

iam_channel_pool<iam_kind_float>& iam_float_pool();
iam_channel_pool<iam_kind_int>& iam_int_pool();
iam_channel_pool<iam_kind_vec2>& iam_vec2_pool();
iam_channel_pool<iam_kind_vec4>& iam_vec4_pool();
iam_channel_pool<iam_kind_color>& iam_color_pool();

// The tween algorithm shared by the five typed tweens. space is the colour space of colour channels; the other
// kinds pass 0, which their channels always hold.
template <typename Kind>
typename Kind::value_type iam_tween_step(iam_channel_pool<Kind>& pool, ImGuiID id, ImGuiID channel_id,
                                         const typename Kind::value_type& target, float duration,
                                         const iam_ease_desc& ease, int policy, int space,
                                         const typename Kind::value_type& init)
{
    const ImGuiID key = iam_channel_key(id, channel_id);
    iam_channel<Kind>* ch = pool.try_get(key);
    if (ch == nullptr)
    {
        if (g_iam_engine.lazy_init && Kind::same(target, init))
            return target;
        ch = pool.get_or_add(key);
        ch->current = ch->start = ch->target = init;
    }
    ch->last_used_frame = pool.frame;

    if (ch->finished && Kind::same(ch->target, target) && !ch->has_queued)
        return ch->current;

    const double elapsed = ch->finished ? 1.0 : (g_iam_engine.global_time - ch->start_time) / (double)ch->duration;
    const bool queue = Kind::kHasQueue && policy == iam_policy_queue;
    // An immediate-mode caller repeats its target every frame: repeating the waiting target keeps it waiting.
    const bool repeats_queued = queue && ch->has_queued && elapsed < 1.0 && Kind::same(ch->queued_target, target);
    const bool changed = !repeats_queued &&
                         (policy != ch->policy || space != ch->color_space ||
                          !iam_ease_equal(ease, ch->ease) || !Kind::same(ch->target, target) || elapsed >= 1.0);
    if (changed)
    {
        if (queue && elapsed < 1.0 && !ch->has_queued)
        {
            ch->queued_target = target;
            ch->has_queued = true;
        }
        else if (policy == iam_policy_cut)
        {
            ch->cut_to(target, ease, policy, space);
        }
        else
        {
            ch->evaluate();
            ch->begin_segment(target, duration, ease, policy, space);
        }
    }
    if (elapsed >= 1.0 && ch->has_queued)
    {
        ch->begin_segment(ch->queued_target, duration, ease, policy, space);
        ch->has_queued = false;
    }
    return ch->evaluate();
}

// Gives an existing channel a new target over the remaining part of its segment.
template <typename Kind>
void iam_rebase_step(iam_channel_pool<Kind>& pool, ImGuiID id, ImGuiID channel_id,
                     const typename Kind::value_type& new_target, float dt)
{
    iam_channel<Kind>* ch = pool.try_get(iam_channel_key(id, channel_id));
    if (ch == nullptr)
        return;
    if (ch->update_progress() < 1.0f && dt > 0.0f)
        ch->evaluate();
    const float p = ch->update_progress() < 1.0f ? ch->progress : 1.0f;
    ch->start = ch->current;
    ch->target = new_target;
    ch->start_time = g_iam_engine.global_time;
    ch->finished = false;
    ch->duration = iam_sanitize_duration((1.0f - p) * ch->duration);
}

//-----------------------------------------------------------------------------
// [SECTION] Clip and instance records (clip_builder.cpp, clip_playback.cpp)
//-----------------------------------------------------------------------------

struct iam_keyframe
{
    ImGuiID channel = 0;
    float time = 0.0f;
    int type = iam_value_float;
    int ease_type = iam_ease_linear;
    // color: colour space; vec2_rel, vec4_rel: anchor space; float_rel: anchor space | axis << 8;
    // color_rel: colour space | anchor space << 8.
    int aux = 3;
    float bezier[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool has_bezier = false;
    bool is_spring = false;
    iam_spring_params spring;
    // float [0]; int: its bit pattern in [0]; vec2 [0..1]; vec4, color [0..3]; float_rel percent, bias;
    // vec2_rel percent.xy, bias.xy; vec4_rel and color_rel: percent.
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // vec4_rel: px_bias; color_rel: offset.
    float value2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool has_variation = false;
    iam_variation_float var_float;
    iam_variation_int var_int;
    iam_variation_vec2 var_vec2;
    iam_variation_vec4 var_vec4;
    iam_variation_color var_color;
};

struct iam_track
{
    ImGuiID channel = 0;
    int type = iam_value_float;
    int color_space = iam_col_oklab;
    std::vector<iam_keyframe> keys; // ascending time
    bool is_relative = false;
    int anchor_space = iam_anchor_window_content;
    int axis = 0;
};

struct iam_marker
{
    float time = 0.0f;
    ImGuiID marker_id = 0;
    iam_marker_callback fn = nullptr;
    void* user = nullptr;
};

struct iam_key_group
{
    float start = 0.0f;
    float max_end = 0.0f;
    bool sequential = true;
};

struct iam_clip_data
{
    ImGuiID id = 0;
    float delay = 0.0f;
    float duration = 0.0f;
    int loop_count = 0;
    int direction = iam_dir_normal;
    std::vector<iam_track> tracks;
    std::vector<iam_marker> markers;
    iam_clip_callback on_begin = nullptr;
    iam_clip_callback on_update = nullptr;
    iam_clip_callback on_complete = nullptr;
    void* on_begin_user = nullptr;
    void* on_update_user = nullptr;
    void* on_complete_user = nullptr;
    std::vector<iam_keyframe> keys; // pending until end()
    std::vector<iam_key_group> group_stack;
    float time_cursor = 0.0f;
    int stagger_count = 0;
    float stagger_delay = 0.0f;
    float stagger_center_bias = 0.0f;
    bool has_duration_var = false;
    bool has_delay_var = false;
    bool has_timescale_var = false;
    iam_variation_float duration_var;
    iam_variation_float delay_var;
    iam_variation_float timescale_var;

    // Back to the state of a freshly begun clip (markers and callbacks stay).
    void reset_for_authoring();
};

struct iam_vec2_entry
{
    ImGuiID channel;
    ImVec2 value;
};

struct iam_vec4_entry
{
    ImGuiID channel;
    ImVec4 value;
};

struct iam_color_entry
{
    ImGuiID channel;
    ImVec4 value; // sRGB
    int color_space;
};

struct iam_vec4_rel_entry
{
    ImGuiID channel;
    ImVec4 percent;
    ImVec4 px_bias;
};

struct iam_color_rel_entry
{
    ImGuiID channel;
    ImVec4 percent;
    ImVec4 offset;
    int color_space;
};

struct iam_instance_data
{
    ImGuiID id = 0;
    ImGuiID clip_id = 0;
    float time = 0.0f;
    float time_scale = 1.0f;
    float weight = 1.0f;
    float delay_left = 0.0f;
    bool playing = false;
    bool paused = false;
    bool began = false;
    int dir_sign = 1;
    int loops_left = 0;
    ImU32 last_frame = 0;
    ImGuiStorage floats;
    ImGuiStorage ints;
    std::vector<iam_vec2_entry> vec2_values;      // also float_rel (percent, px_bias)
    std::vector<iam_vec4_entry> vec4_values;      // also vec2_rel (percent.xy, px_bias.xy)
    std::vector<iam_color_entry> color_values;
    std::vector<iam_vec4_rel_entry> vec4_rel_values;
    std::vector<iam_color_rel_entry> color_rel_values;
    ImGuiStorage blended_floats;
    ImGuiStorage blended_ints;
    std::vector<iam_vec2_entry> blended_vec2;
    std::vector<iam_vec4_entry> blended_vec4;
    bool has_blended = false;
    std::vector<unsigned char> marker_fired; // one flag per clip marker, for the current pass
    float prev_time = 0.0f;
    ImGuiID then_clip = 0;
    ImGuiID then_instance = 0;
    float then_delay = 0.0f;
    int loop_index = 0;
    ImU32 rng = 12345;
    // Advanced by every iam_play, so an update can tell that a callback restarted the instance under it.
    ImU32 play_generation = 0;
};

// Clip and instance records are held by pointer, so a record stays where it is while the tables grow: a callback
// that builds a clip or plays an instance in the middle of an update leaves the records in use valid.
struct iam_clip_system
{
    std::vector<std::unique_ptr<iam_clip_data>> clips;         // creation order
    ImGuiStorage clip_map;                                      // clip id -> position + 1
    std::vector<std::unique_ptr<iam_instance_data>> instances;
    ImGuiStorage instance_map;                                  // instance id -> position + 1
    ImU32 frame = 0;                                            // clip frame counter
    bool initialised = false;
    ImU32 marker_id_counter = 0;
    ImU32 then_id_counter = 0;
    // Above 0 while records are being evaluated or updated (user callbacks may run then). Collection and
    // shutdown, which remove records, wait until it drops back to 0.
    int busy = 0;
    bool pending_gc = false;
    ImU32 pending_gc_age = 0;
    bool pending_shutdown = false;
};

extern iam_clip_system g_iam_clips;

// Initialises the clip system with its default capacities unless already done.
void iam_clip_ensure_init();
// Enter and leave a stretch in which user callbacks may run; leaving the outermost one runs the collection or
// shutdown requested meanwhile.
void iam_clip_enter_busy();
void iam_clip_leave_busy();
// Removes key from an id map.
void iam_storage_erase(ImGuiStorage& storage, ImGuiID key);
iam_clip_data* iam_find_clip(ImGuiID clip_id);
iam_instance_data* iam_find_instance(ImGuiID instance_id);
// The clip record of clip_id, appended (freshly begun) when absent. Invalidates earlier clip references.
iam_clip_data& iam_clip_get_or_add(ImGuiID clip_id);
// Evaluates a track at time into the instance's value stores.
void iam_eval_track(const iam_track& track, float time, iam_instance_data& inst);
// Evaluates every track of the clip at time.
void iam_eval_clip(const iam_clip_data& clip, float time, iam_instance_data& inst);

//-----------------------------------------------------------------------------
// [SECTION] Procedural motion internals (noise.cpp, procedural_motion.cpp)
//-----------------------------------------------------------------------------

// Basis noises, nominally in [-1, 1]. Perlin, simplex and Worley shift their coordinates by the seed; value noise
// mixes the seed into its hash.
float iam_noise_perlin_2d(float x, float y, ImU32 seed);
float iam_noise_perlin_3d(float x, float y, float z, ImU32 seed);
float iam_noise_simplex_2d(float x, float y, ImU32 seed);
float iam_noise_value_2d(float x, float y, ImU32 seed);
// Distance to the nearest feature point (one per lattice cell) * 1.4 - 1.
float iam_noise_worley_2d(float x, float y, ImU32 seed);
// The wave of type at x (period 1, range [-1, 1]); unknown types are sine.
float iam_wave(int type, float x);
// Integer hash of n mapped to [-1, 1).
float iam_hash_float(ImU32 n);
// base_color (sRGB) offset by o in color_space (see the procedural motion section of anim.h); sRGB result.
ImVec4 iam_color_offset(const ImVec4& base_color, const ImVec4& o, int color_space);

// Per-id states of procedural motion.
struct iam_noise_state
{
    float time = 0.0f;
};

struct iam_osc_state
{
    float time = 0.0f;
    int frame = 0; // engine frame of the last advance
};

struct iam_shake_state
{
    float elapsed = 0.0f; // since the trigger
    float time = 0.0f;
    int frame = 0;
    bool active = false;
};

//-----------------------------------------------------------------------------
// [SECTION] Path records (paths.cpp)
//-----------------------------------------------------------------------------

struct iam_path_segment
{
    int type = iam_seg_line;
    ImVec2 p0, p1, p2, p3;
    float tension = 0.0f;
    float length = 0.0f;
};

struct iam_arc_entry
{
    float distance;
    float t;
};

struct iam_path_data
{
    ImVector<iam_path_segment> segments;
    ImVec2 start;
    float length = 0.0f;
    // The sum of the segment lengths, which spreads t over the segments. Unlike length it is never replaced by
    // an arc-length table's total, so t means the same before and after any table is built.
    float segment_length_sum = 0.0f;
    bool closed = false;
    ImVector<iam_arc_entry> arc_lut;
    bool has_arc_lut = false;
    bool registered = false; // set by iam_path::end; queries see only registered paths
};

// A registered path, or null.
iam_path_data* iam_find_path(ImGuiID path_id);
// The point and the (unnormalised) derivative at a distance along the path: one look-up for both, for callers
// that place many things along a path.
void iam_path_sample_at_distance(const iam_path_data& path, float distance, ImVec2* point, ImVec2* derivative);

//-----------------------------------------------------------------------------
// [SECTION] Profiler internals (profiler.cpp)
//-----------------------------------------------------------------------------

inline constexpr int kIamProfilerHistory = 120;
inline constexpr int kIamProfilerMaxSections = 64;
inline constexpr int kIamProfilerMaxDepth = 16;

struct iam_profiler_section
{
    char name[64] = {};
    double start_ms = 0.0;
    double time_ms = 0.0; // this frame
    int calls = 0;        // this frame
    float history[kIamProfilerHistory] = {};
    int history_index = 0;
    bool active = false;
};

struct iam_profiler_state
{
    bool enabled = false;
    double frame_start_ms = 0.0;
    double last_frame_ms = 0.0;
    float frame_history[kIamProfilerHistory] = {};
    int frame_history_index = 0;
    iam_profiler_section sections[kIamProfilerMaxSections];
    int section_count = 0;
    int stack[kIamProfilerMaxDepth] = {};
    int stack_depth = 0;
};

// The profiler's state (read by the inspector).
const iam_profiler_state& iam_profiler_get_state();
// Milliseconds of the profiler's clock; a steady clock unless a test replaced it (null restores it).
typedef double (*iam_profiler_clock_fn)();
void iam_profiler_set_clock(iam_profiler_clock_fn fn);

//-----------------------------------------------------------------------------
// [SECTION] Transform channels (transforms.cpp)
//-----------------------------------------------------------------------------

struct iam_transform_channel
{
    iam_transform current, start, target;
    float duration = kIamMinDuration;
    float progress = 1.0f;
    double start_time = 0.0;
    iam_ease_desc ease = {iam_ease_out_cubic, 0.0f, 0.0f, 0.0f, 0.0f};
    int policy = iam_policy_crossfade;
    int rotation_mode = iam_rotation_shortest;
    bool finished = true;
};

// The turn from angle a to angle b under a rotation mode (iam_rotation_mode).
float iam_rotation_delta(float a, float b, int rotation_mode);
// Number of transform channels.
int iam_transform_channel_count();

//-----------------------------------------------------------------------------
// [SECTION] Test support
//-----------------------------------------------------------------------------

// Puts every piece of engine state back to its state at program start (tables emptied, clocks, counters, time
// scale, custom slots, look-up tables). For tests only: nothing else may hold engine records across it.
void iam_test_reset_engine();

// Number of scroll animations kept (scroll.cpp).
int iam_scroll_animation_count();

// Per-module parts of the reset.
void iam_reset_easing_state();
void iam_reset_tween_state();
void iam_reset_colour_state();
void iam_reset_clip_state();
void iam_reset_procedural_state();
void iam_reset_layer_state();
void iam_reset_path_state();
void iam_reset_profiler_state();
void iam_reset_transform_state();
void iam_reset_drag_state();
void iam_reset_scroll_state();
void iam_reset_style_state();
