// The animation engine: immediate-mode tweens, easing curves, colour blending and keyframe clips on top of
// Dear ImGui.
//
// Every function is a free function named iam_..., called on the UI thread from inside an ImGui frame. State is
// named by identifiers (an ImGui id plus a channel id) and created on first use; callers ask for the current
// value every frame. The engine keeps its state in process-wide tables, takes no locks and reports no errors:
// a call that names a missing identifier does nothing and returns a neutral value (a handle holding 0, false,
// 0, (0, 0)). Only the clip file functions return iam_result codes.
//
// Colours are ImVec4 sRGB (r, g, b, a, nominally 0..1) at every interface; blending happens in a chosen
// working colour space. Single precision throughout, except the engine's global clock (a double in seconds).
//
// Index of this header:
// [SECTION] Enumerations
// [SECTION] Ease descriptors and callbacks
// [SECTION] Loop variations
// [SECTION] Gradients
// [SECTION] Clips and instances
// [SECTION] Option records of paths, text, noise, transforms and dragging
// [SECTION] Easing and curves
// [SECTION] Tweens and frame start
// [SECTION] Colour spaces and colour tweens
// [SECTION] Loop variation evaluation
// [SECTION] Clip system, playback and clip files
// [SECTION] Procedural motion
// [SECTION] Layers and blended values
// [SECTION] Motion paths and morphing
// [SECTION] Text on paths and staggered text
// [SECTION] Profiler, inspector and debug timeline
// [SECTION] Transforms
// [SECTION] Drag feedback, animated scrolling and styles
#pragma once

#include "imgui.h"

#include <cfloat>

//-----------------------------------------------------------------------------
// [SECTION] Enumerations (plain int values in every signature)
//-----------------------------------------------------------------------------

// Values of iam_ease_desc::type. 0-30 are closed-form presets (no parameters); 31-34 are parametric.
enum iam_ease_type
{
    iam_ease_linear = 0,
    iam_ease_in_quad, iam_ease_out_quad, iam_ease_in_out_quad,
    iam_ease_in_cubic, iam_ease_out_cubic, iam_ease_in_out_cubic,
    iam_ease_in_quart, iam_ease_out_quart, iam_ease_in_out_quart,
    iam_ease_in_quint, iam_ease_out_quint, iam_ease_in_out_quint,
    iam_ease_in_sine, iam_ease_out_sine, iam_ease_in_out_sine,
    iam_ease_in_expo, iam_ease_out_expo, iam_ease_in_out_expo,
    iam_ease_in_circ, iam_ease_out_circ, iam_ease_in_out_circ,
    iam_ease_in_back, iam_ease_out_back, iam_ease_in_out_back,
    iam_ease_in_elastic, iam_ease_out_elastic, iam_ease_in_out_elastic,
    iam_ease_in_bounce, iam_ease_out_bounce, iam_ease_in_out_bounce,
    iam_ease_steps = 31,         // p0 step count, p1 mode (0 jump at end, 1 jump at start, 2 both)
    iam_ease_cubic_bezier = 32,  // p0 x1, p1 y1, p2 x2, p3 y2: a curve from (0,0) to (1,1)
    iam_ease_spring = 33,        // p0 mass, p1 stiffness, p2 damping, p3 initial velocity
    iam_ease_custom = 34,        // p0 slot index 0..15
};

// How a tween reacts to a new target: redirect smoothly from the current value, jump, or finish the running
// segment first and then run the new target.
enum iam_policy
{
    iam_policy_crossfade = 0,
    iam_policy_cut = 1,
    iam_policy_queue = 2,
};

enum iam_color_space
{
    iam_col_srgb = 0,
    iam_col_srgb_linear = 1,
    iam_col_hsv = 2,
    iam_col_oklab = 3,
    iam_col_oklch = 4,
};

// What relative values measure against (see iam_anchor_size).
enum iam_anchor_space
{
    iam_anchor_window_content = 0,
    iam_anchor_window = 1,
    iam_anchor_viewport = 2,
    iam_anchor_last_item = 3,
};

enum iam_wave_type
{
    iam_wave_sine = 0,
    iam_wave_triangle = 1,
    iam_wave_sawtooth = 2,
    iam_wave_square = 3,
};

enum iam_noise_type
{
    iam_noise_perlin = 0,
    iam_noise_simplex = 1,
    iam_noise_value = 2,
    iam_noise_worley = 3,
};

enum iam_result
{
    iam_ok = 0,
    iam_err_not_found = 1,
    iam_err_bad_arg = 2,
    iam_err_no_mem = 3,
};

// Value types of clip tracks and keys. The relative types store a percent of an anchor size plus a pixel bias
// and are resolved when read.
enum iam_value_type
{
    iam_value_float = 0,
    iam_value_vec2 = 1,
    iam_value_vec4 = 2,
    iam_value_int = 3,
    iam_value_color = 4,
    iam_value_float_rel = 5,
    iam_value_vec2_rel = 6,
    iam_value_vec4_rel = 7,
    iam_value_color_rel = 8,
};

// Clip playback direction.
enum iam_direction
{
    iam_dir_normal = 0,
    iam_dir_reverse = 1,
    iam_dir_alternate = 2,
};

// How a loop variation changes a value from one loop pass to the next (loop index n, amount A).
enum iam_variation_mode
{
    iam_var_none = 0,      // no change
    iam_var_inc = 1,       // + A * n
    iam_var_dec = 2,       // - A * n
    iam_var_mul = 3,       // * A^n
    iam_var_rand = 4,      // + random in [-1, 1) * A
    iam_var_rand_abs = 5,  // + random in [0, 1) * A
    iam_var_pingpong = 6,  // + 0, +A, 0, -A, 0, +A, ...
    iam_var_callback = 7,  // the callback's value replaces the base
};

enum iam_rotation_mode
{
    iam_rotation_shortest = 0,
    iam_rotation_longest = 1,
    iam_rotation_cw = 2,
    iam_rotation_ccw = 3,
    iam_rotation_direct = 4,
};

enum iam_text_align
{
    iam_text_align_start = 0,
    iam_text_align_center = 1,
    iam_text_align_end = 2,
};

enum iam_text_fx
{
    iam_text_fx_none = 0,
    iam_text_fx_fade = 1,
    iam_text_fx_scale = 2,
    iam_text_fx_slide_up = 3,
    iam_text_fx_slide_down = 4,
    iam_text_fx_slide_left = 5,
    iam_text_fx_slide_right = 6,
    iam_text_fx_rotate = 7,
    iam_text_fx_bounce = 8,
    iam_text_fx_wave = 9,
    iam_text_fx_typewriter = 10,
};

// Segment kinds of motion paths.
enum iam_segment_type
{
    iam_seg_line = 0,
    iam_seg_quadratic = 1,
    iam_seg_cubic = 2,
    iam_seg_catmull = 3,
};

//-----------------------------------------------------------------------------
// [SECTION] Ease descriptors and callbacks
//-----------------------------------------------------------------------------

// An easing curve: a type (iam_ease_type) and four parameters whose meaning depends on the type. 20 bytes, no
// padding; parametric curves are cached per descriptor by hashing these bytes. Two descriptors are the same
// for a tween when the types are equal and p0..p3 compare equal as floats (NaN never compares equal).
struct iam_ease_desc
{
    int type = iam_ease_linear;
    float p0 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
};

// One ease per component of a vec2, vec4 or colour per-axis tween (for colours x, y, z, w ease the four
// components of the working colour space).
struct iam_ease_per_axis
{
    iam_ease_desc x, y, z, w;

    // All four linear.
    iam_ease_per_axis() = default;
    // The same descriptor on all four axes (so a single ease can be passed where per-axis eases are taken).
    iam_ease_per_axis(const iam_ease_desc& all) : x(all), y(all), z(all), w(all) {}
    // x and y as given, z and w linear.
    iam_ease_per_axis(const iam_ease_desc& ex, const iam_ease_desc& ey) : x(ex), y(ey) {}
    iam_ease_per_axis(const iam_ease_desc& ex, const iam_ease_desc& ey, const iam_ease_desc& ez, const iam_ease_desc& ew)
        : x(ex), y(ey), z(ez), w(ew) {}
};

// A user ease: takes t in [0, 1], returns the eased value.
typedef float (*iam_custom_ease_fn)(float t);

// Callbacks that supply a tween's target on every call (resolved tweens).
typedef float (*iam_float_resolver)(void* user);
typedef int (*iam_int_resolver)(void* user);
typedef ImVec2 (*iam_vec2_resolver)(void* user);
typedef ImVec4 (*iam_vec4_resolver)(void* user);

//-----------------------------------------------------------------------------
// [SECTION] Loop variations (records handed to clip keys and clip timing)
//-----------------------------------------------------------------------------

typedef float (*iam_variation_float_fn)(int loop_index, void* user);
typedef int (*iam_variation_int_fn)(int loop_index, void* user);
typedef ImVec2 (*iam_variation_vec2_fn)(int loop_index, void* user);
typedef ImVec4 (*iam_variation_vec4_fn)(int loop_index, void* user);

// Per-loop change of a float. seed 0 draws random modes from the playing instance's random state; any other
// seed draws from loop * 1664525 + seed, so the value depends only on the loop index. Results are clamped to
// [min, max] (mode none never clamps). Copies share fn and user, never what they point to.
struct iam_variation_float
{
    int mode = iam_var_none;
    float amount = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    ImU32 seed = 0;
    iam_variation_float_fn fn = nullptr;
    void* user = nullptr;
};

struct iam_variation_int
{
    int mode = iam_var_none;
    int amount = 0;
    int min = 0;
    int max = 0;
    ImU32 seed = 0;
    iam_variation_int_fn fn = nullptr;
    void* user = nullptr;
};

// Whole-vector variation (mode, amount, min, max per component), or, while mode is none, one float variation
// per axis.
struct iam_variation_vec2
{
    int mode = iam_var_none;
    ImVec2 amount;
    ImVec2 min;
    ImVec2 max;
    ImU32 seed = 0;
    iam_variation_vec2_fn fn = nullptr;
    void* user = nullptr;
    iam_variation_float x;
    iam_variation_float y;

    // Everything zero, no variation.
    iam_variation_vec2() = default;
    // Per-axis variations: mode none, amount 0, min -FLT_MAX, max FLT_MAX, seed 0, no callback.
    iam_variation_vec2(const iam_variation_float& vx, const iam_variation_float& vy)
        : min(-FLT_MAX, -FLT_MAX), max(FLT_MAX, FLT_MAX), x(vx), y(vy) {}
};

struct iam_variation_vec4
{
    int mode = iam_var_none;
    ImVec4 amount;
    ImVec4 min;
    ImVec4 max;
    ImU32 seed = 0;
    iam_variation_vec4_fn fn = nullptr;
    void* user = nullptr;
    iam_variation_float x;
    iam_variation_float y;
    iam_variation_float z;
    iam_variation_float w;
};

// A colour variation works in color_space: amount, min and max are expressed there, and so are the four
// channel variations r, g, b, a (used while mode is none).
struct iam_variation_color
{
    int mode = iam_var_none;
    ImVec4 amount;
    ImVec4 min;
    ImVec4 max;
    int color_space = iam_col_oklab;
    ImU32 seed = 0;
    iam_variation_vec4_fn fn = nullptr;
    void* user = nullptr;
    iam_variation_float r;
    iam_variation_float g;
    iam_variation_float b;
    iam_variation_float a;

    // Everything zero except the colour space (OKLab).
    iam_variation_color() = default;
    // Per-channel variations: mode none, amount 0, min (0,0,0,0), max (1,1,1,1), OKLab, seed 0, no callback.
    iam_variation_color(const iam_variation_float& vr, const iam_variation_float& vg, const iam_variation_float& vb,
                        const iam_variation_float& va)
        : max(1.0f, 1.0f, 1.0f, 1.0f), r(vr), g(vg), b(vb), a(va) {}
};

//-----------------------------------------------------------------------------
// [SECTION] Gradients
//-----------------------------------------------------------------------------

// Colour stops: positions kept in ascending order by add(), one sRGB colour per position. Copies are deep.
struct iam_gradient
{
    ImVector<float> positions;
    ImVector<ImVec4> colors;

    // Inserts a stop before the first stop whose position is greater, so equal positions keep their insertion
    // order. Returns this gradient for chaining.
    iam_gradient& add(float position, const ImVec4& color);
    // The colour at t: white with no stops; the first colour at or before the first stop (or with one stop);
    // the last colour at or after the last stop; between two stops their colours blended in color_space.
    ImVec4 sample(float t, int color_space) const;

    // Stops (0, c) and (1, c).
    static iam_gradient solid(const ImVec4& c);
    // Stops (0, a) and (1, b).
    static iam_gradient two_color(const ImVec4& a, const ImVec4& b);
    // Stops (0, a), (0.5, b) and (1, c).
    static iam_gradient three_color(const ImVec4& a, const ImVec4& b, const ImVec4& c);
};

//-----------------------------------------------------------------------------
// [SECTION] Clips and instances
//-----------------------------------------------------------------------------

// Spring of a spring key; the defaults are the engine's default spring.
struct iam_spring_params
{
    float mass = 1.0f;
    float stiffness = 120.0f;
    float damping = 20.0f;
    float initial_velocity = 0.0f;
};

// Lifecycle callback of a clip: on_begin, on_update, on_complete.
typedef void (*iam_clip_callback)(ImGuiID instance_id, void* user);
// Timeline marker callback.
typedef void (*iam_marker_callback)(ImGuiID instance_id, ImGuiID marker_id, float marker_time, void* user);

// Builder handle of one clip (it holds only the clip id). iam_clip::begin returns it; every authoring call
// returns the same handle so calls chain, and end() turns the pending keys into tracks. Every method on a
// handle whose clip does not exist (for example after iam_clip_shutdown) does nothing.
//
// Key times are given in seconds plus the time cursor of the open groups. ease_type is an iam_ease_type of the
// segment that starts at the key; bezier4 (x1, y1, x2, y2), when given, shapes that segment with a cubic
// bezier if ease_type is iam_ease_cubic_bezier.
struct iam_clip
{
    ImGuiID m_clip_id = 0;

    iam_clip() = default;
    explicit iam_clip(ImGuiID clip_id) : m_clip_id(clip_id) {}

    // Gets or creates the clip and resets it for authoring: pending keys, tracks and groups emptied; duration,
    // delay, loop, direction, time cursor and stagger 0; timing variations off. Markers and callbacks stay.
    static iam_clip begin(ImGuiID clip_id);

    iam_clip& key_float(ImGuiID channel, float time, float value, int ease_type = iam_ease_linear,
                        const float* bezier4 = nullptr);
    iam_clip& key_float_var(ImGuiID channel, float time, float value, const iam_variation_float& var,
                            int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    // A key whose segment follows the spring (float tracks only).
    iam_clip& key_float_spring(ImGuiID channel, float time, float target, const iam_spring_params& spring);
    // Reads back as anchor size (x when axis is 0, else y) * percent + px_bias.
    iam_clip& key_float_rel(ImGuiID channel, float time, float percent, float px_bias, int anchor_space, int axis,
                            int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    iam_clip& key_int(ImGuiID channel, float time, int value, int ease_type = iam_ease_linear);
    iam_clip& key_int_var(ImGuiID channel, float time, int value, const iam_variation_int& var,
                          int ease_type = iam_ease_linear);
    iam_clip& key_vec2(ImGuiID channel, float time, ImVec2 value, int ease_type = iam_ease_linear,
                       const float* bezier4 = nullptr);
    iam_clip& key_vec2_var(ImGuiID channel, float time, ImVec2 value, const iam_variation_vec2& var,
                           int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    iam_clip& key_vec2_rel(ImGuiID channel, float time, ImVec2 percent, ImVec2 px_bias, int anchor_space,
                           int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    iam_clip& key_vec4(ImGuiID channel, float time, const ImVec4& value, int ease_type = iam_ease_linear,
                       const float* bezier4 = nullptr);
    iam_clip& key_vec4_var(ImGuiID channel, float time, const ImVec4& value, const iam_variation_vec4& var,
                           int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    // x and y scale with the anchor size; z and w are percent + bias as they stand.
    iam_clip& key_vec4_rel(ImGuiID channel, float time, const ImVec4& percent, const ImVec4& px_bias,
                           int anchor_space, int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    // The track interpolates in color_space (taken from the track's first key).
    iam_clip& key_color(ImGuiID channel, float time, const ImVec4& value, int color_space,
                        int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    iam_clip& key_color_var(ImGuiID channel, float time, const ImVec4& value, const iam_variation_color& var,
                            int color_space, int ease_type = iam_ease_linear, const float* bezier4 = nullptr);
    // Reads back as (w * percent.x + offset.x, h * percent.y + offset.y, w * percent.z + offset.z,
    // h * percent.w + offset.w) with (w, h) the anchor size.
    iam_clip& key_color_rel(ImGuiID channel, float time, const ImVec4& percent, const ImVec4& offset,
                            int color_space, int anchor_space, int ease_type = iam_ease_linear,
                            const float* bezier4 = nullptr);

    // A marker at time (plus the time cursor) that fires once per pass when playback crosses it. The second form
    // makes an automatic marker id (a process-wide counter, hashed).
    iam_clip& marker(float time, ImGuiID marker_id, iam_marker_callback fn, void* user = nullptr);
    iam_clip& marker(float time, iam_marker_callback fn, void* user = nullptr);

    // on_begin: once per play, on the first update past the delay. on_update: after every advancing update.
    // on_complete: when an instance finishes.
    iam_clip& on_begin(iam_clip_callback fn, void* user = nullptr);
    iam_clip& on_update(iam_clip_callback fn, void* user = nullptr);
    iam_clip& on_complete(iam_clip_callback fn, void* user = nullptr);

    // Key groups. Keys of a sequential group follow the previous sequential group; keys of a parallel group all
    // count from the cursor at its start, and closing it moves the cursor to its latest key.
    iam_clip& seq_begin();
    iam_clip& seq_end();
    iam_clip& par_begin();
    iam_clip& par_end();

    // Seconds an instance waits after iam_play before it advances.
    iam_clip& set_delay(float delay);
    // Loop count = loop ? count : 0 (-1 endless, n: n further passes); direction is stored either way.
    iam_clip& set_loop(bool loop, int direction = iam_dir_normal, int count = -1);
    // Staggered starts for iam_play_stagger: count (at least 1), delay per item, centre bias clamped to [0, 1].
    iam_clip& set_stagger(int count, float delay, float center_bias);
    // Per-loop variations of the clip's duration, start delay and time scale.
    iam_clip& set_duration_var(const iam_variation_float& var);
    iam_clip& set_delay_var(const iam_variation_float& var);
    iam_clip& set_timescale_var(const iam_variation_float& var);

    // Sorts the pending keys by time into tracks (one per channel and value type) and sorts the markers.
    void end();
};

// Handle of one clip instance (it holds only the instance id; 0 means none). Every method first looks the
// instance up and does nothing, or returns false / 0, when it does not exist.
struct iam_instance
{
    ImGuiID m_inst_id = 0;

    iam_instance() = default;
    explicit iam_instance(ImGuiID instance_id) : m_inst_id(instance_id) {}

    ImGuiID id() const { return m_inst_id; }
    // The id is not 0 and the instance exists.
    bool valid() const;
    bool is_playing() const;
    bool is_paused() const;
    // Playback time in seconds.
    float time() const;
    // The clip's duration (0 when the clip is missing).
    float duration() const;

    // A paused instance is skipped by iam_clip_update.
    void pause();
    void resume();
    // Stops playing and sets the time to 0; the values last evaluated stay readable.
    void stop();
    // Sets the time, clamped to [0, clip duration]; values and markers follow at the next update.
    void seek(float t);
    // Speed factor; 0 or below plays at normal speed.
    void set_time_scale(float s);
    // Stored for the caller; the engine does not read it.
    void set_weight(float w);

    // When this instance completes, plays clip_id on instance_id (the second form makes an automatic instance id).
    iam_instance& then(ImGuiID clip_id, ImGuiID instance_id);
    iam_instance& then(ImGuiID clip_id);
    // Extra start delay of the chained play.
    iam_instance& then_delay(float delay);

    // Makes the instance inert (its id leaves the table's map, its float, int, vec2 and vec4 values are dropped)
    // and sets this handle's id to 0.
    void destroy();

    // Typed getters: write the channel's current value and return true; false without writing when out is null
    // or the instance is missing. Relative channels are resolved against the anchor size at the time of reading;
    // a relative or stored vec2/vec4/colour channel without a value writes zeros (alpha 1) and returns false.
    bool get_float(ImGuiID channel, float* out) const;
    bool get_int(ImGuiID channel, int* out) const;
    bool get_vec2(ImGuiID channel, ImVec2* out) const;
    bool get_vec4(ImGuiID channel, ImVec4* out) const;
    // color_space does not change the result (the stored sRGB colour).
    bool get_color(ImGuiID channel, ImVec4* out, int color_space = iam_col_oklab) const;
};

//-----------------------------------------------------------------------------
// [SECTION] Option records of paths, text, noise, transforms and dragging
//-----------------------------------------------------------------------------

// Fractal noise options.
struct iam_noise_opts
{
    int type = iam_noise_perlin;
    int octaves = 4;
    float persistence = 0.5f;
    float lacunarity = 2.0f;
    ImU32 seed = 0; // shifts the field; every value gives a live one (large seeds are folded, see noise.cpp)
};

// Builder handle of one motion path (it holds only the path id). There is one builder for the whole engine:
// begin opens it, the segment calls append to the path being built (whatever handle they are called on) and
// end measures the path and makes it visible to queries. Segment calls and end while no path is being built
// do nothing.
struct iam_path
{
    ImGuiID m_path_id = 0;

    iam_path() = default;
    explicit iam_path(ImGuiID path_id) : m_path_id(path_id) {}

    // Starts building path_id at start. A path already registered under that id is discarded first (it is
    // invisible to queries until end).
    static iam_path begin(ImGuiID path_id, ImVec2 start);
    // A straight segment from the current point.
    iam_path& line_to(ImVec2 to);
    // A quadratic bezier from the current point.
    iam_path& quadratic_to(ImVec2 control, ImVec2 end);
    // A cubic bezier from the current point.
    iam_path& cubic_to(ImVec2 control1, ImVec2 control2, ImVec2 end);
    // A Catmull-Rom span from the current point to `to` (tension 0.5 is the usual curve); consecutive spans
    // form one smooth spline through their points.
    iam_path& catmull_to(ImVec2 to, float tension);
    // A line back to the start unless the current point is the start already; marks the path closed.
    iam_path& close();
    // Measures every segment (a 16-step polyline) and registers the path; the arc-length table is not built.
    void end();
};

// Options of path morphing.
struct iam_morph_opts
{
    int samples = 64;
    bool match_endpoints = true;
    bool use_arc_length = true;
};

// Options of text laid along a path.
struct iam_text_path_opts
{
    ImVec2 origin;
    float offset = 0.0f;
    float letter_spacing = 0.0f;
    int align = iam_text_align_start;
    bool flip = false;
    ImU32 color = IM_COL32(255, 255, 255, 255);
    ImFont* font = nullptr;
    float font_scale = 1.0f;
};

// Options of staggered text.
struct iam_text_stagger_opts
{
    ImVec2 pos;
    int effect = iam_text_fx_fade;
    float char_delay = 0.05f;
    float char_duration = 0.3f;
    float effect_intensity = 20.0f;
    iam_ease_desc ease = {iam_ease_out_cubic, 0.0f, 0.0f, 0.0f, 0.0f};
    ImU32 color = IM_COL32(255, 255, 255, 255);
    ImFont* font = nullptr;
    float font_scale = 1.0f;
    float letter_spacing = 0.0f;
};

// A 2-D transform; the default is the identity.
//
// compose is exact while the parent's scale is uniform (the same on both axes) or neither transform rotates;
// inverse while the transform's own scale is uniform or it does not rotate (a rotation by a multiple of pi counts
// as none). Otherwise the exact result involves a shear, which a position, scale and rotation cannot hold: both keep
// their formulas and give an approximation, so parent.compose(child).apply(p) can differ from
// parent.apply(child.apply(p)), and inverse().apply(apply(p)) from p. For exact results in those cases, multiply
// the 3x2 matrices of iam_transform_to_matrix instead.
struct iam_transform
{
    ImVec2 position = ImVec2(0.0f, 0.0f);
    ImVec2 scale = ImVec2(1.0f, 1.0f);
    float rotation = 0.0f; // radians

    iam_transform() = default;
    iam_transform(ImVec2 pos, float rot, ImVec2 scl) : position(pos), scale(scl), rotation(rot) {}

    // The point scaled, then rotated, then moved by this transform.
    ImVec2 apply(ImVec2 point) const;
    // This transform as the parent of child: scales multiply, rotations add, and the child's position is
    // rotated by the parent's rotation, then scaled per axis, then moved.
    iam_transform compose(const iam_transform& child) const;
    // Reciprocal scale (1 on an axis whose scale is within 1e-6 of 0), negated rotation, position undone.
    iam_transform inverse() const;
};

// Snapping options of a released drag.
struct iam_drag_opts
{
    ImVec2 snap_grid = ImVec2(0.0f, 0.0f);
    ImVec2* snap_points = nullptr;
    int snap_points_count = 0;
    float snap_duration = 0.2f;
    float overshoot = 0.0f;
    int ease_type = iam_ease_out_cubic;
};

// State of a drag as reported each frame.
struct iam_drag_feedback
{
    ImVec2 position;
    ImVec2 offset;
    ImVec2 velocity;
    bool is_dragging = false;
    bool is_snapping = false;
    float snap_progress = 0.0f;
};

//-----------------------------------------------------------------------------
// [SECTION] Easing and curves
//-----------------------------------------------------------------------------

// Descriptor constructors.
iam_ease_desc iam_ease_preset(int type);
iam_ease_desc iam_ease_steps_desc(int steps, int mode);
iam_ease_desc iam_ease_bezier(float x1, float y1, float x2, float y2);
iam_ease_desc iam_ease_spring_desc(float mass, float stiffness, float damping, float initial_velocity);
iam_ease_desc iam_ease_custom_fn(int slot);

// The eased value at t. Presets are closed forms of t clamped to [0, 1]. A custom descriptor calls its slot's
// function with t clamped to [0, 1], or returns t unchanged when the slot is empty or out of range. Steps,
// bezier, spring and unknown types read a look-up table built on first use of the descriptor (an unknown type
// behaves as linear on [0, 1]); NaN or negative t reads as 0.
float iam_eval_ease_desc(const iam_ease_desc& ease, float t);
// The closed-form preset at t clamped to [0, 1]; a type outside 0..30 gives the clamped t.
float iam_eval_preset(int type, float t);
// Stores fn in slot 0..15 (null clears it); other slots are ignored.
void iam_register_custom_ease(int slot, iam_custom_ease_fn fn);
// The function in slot 0..15, null for any other slot.
iam_custom_ease_fn iam_get_custom_ease(int slot);
// Sample count of look-up tables built from now on: count when above 8, else 9 (default 129). Existing tables
// keep theirs.
void iam_set_ease_lut_samples(int count);

// Curves (t not clamped).
ImVec2 iam_bezier_quadratic(ImVec2 p0, ImVec2 p1, ImVec2 p2, float t);
ImVec2 iam_bezier_quadratic_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, float t);
ImVec2 iam_bezier_cubic(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t);
ImVec2 iam_bezier_cubic_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t);
// Cardinal spline between p1 and p2; tension 0 is the classic Catmull-Rom curve.
ImVec2 iam_catmull_rom(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t, float tension);
ImVec2 iam_catmull_rom_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t, float tension);

// One xorshift step (13, 17, 5) of state; stores and returns the new state. A zero state stays zero.
ImU32 iam_xorshift32(ImU32& state);

// The size relative values measure against, read at each call: the current window's available content region,
// the current window's size, the display size, or the last item's size; (0, 0) for any other space, and when
// there is no ImGui context or (for the window-based spaces) no current window.
ImVec2 iam_anchor_size(int space);

//-----------------------------------------------------------------------------
// [SECTION] Tweens and frame start
//-----------------------------------------------------------------------------
// A tween keeps one channel per (id, channel_id) and value type. Each call returns the current value heading for
// target over duration seconds (durations at or below 1e-6, and non-finite ones, count as 1e-6) with the ease
// and policy. A new target, ease or policy starts a new segment from the current value (crossfade), jumps
// (cut), or waits for the running segment to end (queue; a call repeating the waiting target keeps waiting).
// With lazy creation on, a call whose target equals init_value returns it without creating a channel.
// Progress follows the engine's global time, advanced by iam_update_begin_frame; dt does not enter.

float iam_tween_float(ImGuiID id, ImGuiID channel_id, float target, float duration, const iam_ease_desc& ease,
                      int policy, float dt, float init_value = 0.0f);
// Int values round: floor(start + (target - start) * e + 0.5). Targets compare exactly.
int iam_tween_int(ImGuiID id, ImGuiID channel_id, int target, float duration, const iam_ease_desc& ease,
                  int policy, float dt, int init_value = 0);
ImVec2 iam_tween_vec2(ImGuiID id, ImGuiID channel_id, ImVec2 target, float duration, const iam_ease_desc& ease,
                      int policy, float dt, ImVec2 init_value = ImVec2(0.0f, 0.0f));
ImVec4 iam_tween_vec4(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration, const iam_ease_desc& ease,
                      int policy, float dt, ImVec4 init_value = ImVec4(0.0f, 0.0f, 0.0f, 0.0f));

// Relative targets: anchor size (x when axis is 0, else y) * percent + px_bias, recomputed at every call.
float iam_tween_float_rel(ImGuiID id, ImGuiID channel_id, float percent, float px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, int axis, float dt);
ImVec2 iam_tween_vec2_rel(ImGuiID id, ImGuiID channel_id, ImVec2 percent, ImVec2 px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, float dt);
// x and y relative to the anchor size; z and w are percent + px_bias as they stand.
ImVec4 iam_tween_vec4_rel(ImGuiID id, ImGuiID channel_id, ImVec4 percent, ImVec4 px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, float dt);

// Resolved targets: fn(user) on every call, or zero when fn is null.
float iam_tween_float_resolved(ImGuiID id, ImGuiID channel_id, iam_float_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt);
int iam_tween_int_resolved(ImGuiID id, ImGuiID channel_id, iam_int_resolver fn, void* user, float duration,
                           const iam_ease_desc& ease, int policy, float dt);
ImVec2 iam_tween_vec2_resolved(ImGuiID id, ImGuiID channel_id, iam_vec2_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt);
ImVec4 iam_tween_vec4_resolved(ImGuiID id, ImGuiID channel_id, iam_vec4_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt);

// One float tween per component (own timing, ease and lazy creation, init 0).
ImVec2 iam_tween_vec2_per_axis(ImGuiID id, ImGuiID channel_id, ImVec2 target, float duration,
                               const iam_ease_per_axis& ease, int policy, float dt);
ImVec4 iam_tween_vec4_per_axis(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration,
                               const iam_ease_per_axis& ease, int policy, float dt);

// Gives an existing channel a new target without restarting its timing: the segment restarts from the current
// value over the remaining part of its duration (a finished channel jumps). A missing channel is left alone.
void iam_rebase_float(ImGuiID id, ImGuiID channel_id, float new_target, float dt);
void iam_rebase_int(ImGuiID id, ImGuiID channel_id, int new_target, float dt);
void iam_rebase_vec2(ImGuiID id, ImGuiID channel_id, ImVec2 new_target, float dt);
void iam_rebase_vec4(ImGuiID id, ImGuiID channel_id, ImVec4 new_target, float dt);

// Starts the engine's frame; call once per frame. Advances the pools' frame counters and the engine frame
// counter, adds ImGui's DeltaTime times the global time scale to the global time, then advances the animated
// scrolls (iam_scroll_update with the same DeltaTime).
void iam_update_begin_frame();
// Removes channels of the five tween pools not used for more than max_age_frames frames.
void iam_gc(unsigned int max_age_frames);
// Reserves room in each pool whose argument is above 0.
void iam_reserve(int float_cap, int vec2_cap, int vec4_cap, int int_cap, int color_cap);
// Destroys every channel of the five tween pools (frame counters kept).
void iam_pool_clear();
// The global time scale multiplies every frame's delta time (tweens and clips). Values at or below 0, NaN and
// infinity store 0 (everything stands still). Default 1.
void iam_set_global_time_scale(float scale);
float iam_get_global_time_scale();
// Lazy channel creation (default on).
void iam_set_lazy_init(bool enabled);
bool iam_is_lazy_init_enabled();

//-----------------------------------------------------------------------------
// [SECTION] Colour spaces and colour tweens
//-----------------------------------------------------------------------------
// Working representations (alpha last, never changed): sRGB; linear RGB; HSV with hue in turns [0, 1);
// OKLab (L, a, b); OKLCH (L, chroma, hue in turns [0, 1)). Nothing is clamped except the linear channels inside
// the OKLab decoding.

ImVec4 iam_srgb_to_linear(ImVec4 c);
ImVec4 iam_linear_to_srgb(ImVec4 c);
ImVec4 iam_rgb_to_hsv(ImVec4 c);
ImVec4 iam_hsv_to_rgb(ImVec4 c);
ImVec4 iam_srgb_to_oklab(ImVec4 c);
ImVec4 iam_oklab_to_srgb(ImVec4 c);
ImVec4 iam_oklab_to_oklch(ImVec4 c);
ImVec4 iam_oklch_to_oklab(ImVec4 c);
ImVec4 iam_srgb_to_oklch(ImVec4 c);
ImVec4 iam_oklch_to_srgb(ImVec4 c);
// sRGB to the working representation of space (sRGB and unknown spaces: unchanged), and back.
ImVec4 iam_color_to_space(ImVec4 c, int space);
ImVec4 iam_color_from_space(ImVec4 c, int space);

// Blends two sRGB colours at t (not clamped) in space; HSV and OKLCH hues take the shorter way round.
ImVec4 iam_lerp_color(ImVec4 a, ImVec4 b, float t, int space);

// Colour tweens: like iam_tween_vec4, blended in color_space; a change of colour space also restarts; queue
// acts as crossfade.
ImVec4 iam_tween_color(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration, const iam_ease_desc& ease,
                       int policy, int color_space, float dt, ImVec4 init_value = ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
// Target percent + offset per component (anchor_space does not enter); starts from white.
ImVec4 iam_tween_color_rel(ImGuiID id, ImGuiID channel_id, ImVec4 percent, ImVec4 offset, float duration,
                           const iam_ease_desc& ease, int policy, int color_space, int anchor_space, float dt);
// Target fn(user), or opaque black when fn is null; starts from white.
ImVec4 iam_tween_color_resolved(ImGuiID id, ImGuiID channel_id, iam_vec4_resolver fn, void* user, float duration,
                                const iam_ease_desc& ease, int policy, int color_space, float dt);
// Each component of the target in color_space runs its own float tween (ease x, y, z, w), starting from 0.
ImVec4 iam_tween_color_per_axis(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration,
                                const iam_ease_per_axis& ease, int policy, int color_space, float dt);
// Rebase of a colour channel (the sRGB target is stored as given).
void iam_rebase_color(ImGuiID id, ImGuiID channel_id, ImVec4 new_target, float dt);

// Stops at every position of a and every position of b not within 1e-6 of one already taken, sorted; colour at
// p = a.sample(p) and b.sample(p) blended at t in color_space.
iam_gradient iam_gradient_lerp(const iam_gradient& a, const iam_gradient& b, float t, int color_space);
// Gradient tween (its own pool, created on first use from an empty gradient). Returns a copy of the current
// gradient.
iam_gradient iam_tween_gradient(ImGuiID id, ImGuiID channel_id, const iam_gradient& target, float duration,
                                const iam_ease_desc& ease, int policy, int color_space, float dt);

//-----------------------------------------------------------------------------
// [SECTION] Loop variation evaluation
//-----------------------------------------------------------------------------

iam_variation_float iam_varf_none();
iam_variation_float iam_varf_inc(float amount);
iam_variation_float iam_varf_dec(float amount);
iam_variation_float iam_varf_mul(float factor);
iam_variation_float iam_varf_rand(float range);
iam_variation_float iam_varf_pingpong(float amount);

// The per-loop delta of a float variation at loop index `loop`; `state` is the instance's random state.
float iam_variation_delta(const iam_variation_float& var, int loop, ImU32* state);
// The base value varied for loop index `loop`.
float iam_apply_variation_float(float base, const iam_variation_float& var, int loop, ImU32* state);
int iam_apply_variation_int(int base, const iam_variation_int& var, int loop, ImU32* state);
ImVec2 iam_apply_variation_vec2(ImVec2 base, const iam_variation_vec2& var, int loop, ImU32* state);
ImVec4 iam_apply_variation_vec4(ImVec4 base, const iam_variation_vec4& var, int loop, ImU32* state);
ImVec4 iam_apply_variation_color(ImVec4 base, const iam_variation_color& var, int loop, ImU32* state);
// Random numbers from one xorshift step: [0, 1) and [-1, 1).
float iam_rand01(ImU32* s);
float iam_rand_signed(ImU32* s);

//-----------------------------------------------------------------------------
// [SECTION] Clip system, playback and clip files
//-----------------------------------------------------------------------------

// Reserves room for the clip and instance tables unless already initialised (the builder, playing and loading
// call iam_clip_init(256, 4096) on first use).
void iam_clip_init(int clip_capacity, int instance_capacity);
// Releases every clip and instance. Called from a clip callback, it takes effect when iam_clip_update returns.
void iam_clip_shutdown();
bool iam_clip_exists(ImGuiID clip_id);
// The clip's duration (the latest key or marker time it has seen), 0 for an unknown clip.
float iam_clip_duration(ImGuiID clip_id);

// Starts (or restarts) clip_id on instance_id and evaluates its tracks at the start. A handle holding 0 when the
// clip does not exist or instance_id is 0.
iam_instance iam_play(ImGuiID clip_id, ImGuiID instance_id);
// iam_play, then the start delay becomes the clip's delay plus the stagger delay of item `index`.
iam_instance iam_play_stagger(ImGuiID clip_id, ImGuiID instance_id, int index);
// Stagger delay of item `index` (centre bias 1: the middle item starts first).
float iam_stagger_delay(ImGuiID clip_id, int index);
// The handle of an existing instance, else a handle holding 0.
iam_instance iam_get_instance(ImGuiID instance_id);
// Advances every playing instance by dt (times the global time scale, clamped to [0, 1]): delay, time scale,
// loops and direction, markers, callbacks, completion and chaining.
void iam_clip_update(float dt);
// Removes instances not played or updated for more than max_age_frames clip frames. Called from a clip
// callback, it takes effect when iam_clip_update returns.
void iam_clip_gc(unsigned int max_age_frames);

// Writes the clip's timing and tracks to path (magic "IAMC", version 3) through a temporary file renamed over the
// target. iam_err_not_found: unknown clip; iam_err_bad_arg: null path or the file could not be written (the
// target is then left as it was).
iam_result iam_clip_save(ImGuiID clip_id, const char* path);
// Reads a clip file and creates or refills the clip under the id stored in it (an existing clip keeps its
// markers, callbacks and variations). iam_err_not_found: the file cannot be opened; iam_err_bad_arg: null
// arguments or a malformed file (nothing is changed then). *out_clip_id is written only on success.
iam_result iam_clip_load(const char* path, ImGuiID* out_clip_id);

//-----------------------------------------------------------------------------
// [SECTION] Procedural motion
//-----------------------------------------------------------------------------
// Values without keys or targets. Each id keeps a small state for the whole run (created on first use):
// noise channels keep a time advanced by dt on every call (the global time scale does not apply); oscillators,
// shakes and wiggles keep a time advanced by dt times the global time scale at most once per engine frame (not
// at all before the first iam_update_begin_frame). A shake and a wiggle of the same id share their time.
// Vector and colour shakes and wiggles use id for x and id ^ 0x12345678, id ^ 0x23456789, id ^ 0x3456789A for
// y, z and w. The colour forms offset base_color in color_space (hue offsets wrap; sRGB and HSV channels are
// clamped to [0, 1]) and return sRGB.

// Fractal noise: the sum of opts.octaves octaves of the basis noise of opts.type (frequency times lacunarity
// and amplitude times persistence per octave) divided by the sum of the amplitudes; 0 when octaves is 0 or
// less, and at most 32 octaves are summed. Nominally in [-1, 1].
float iam_noise_2d(float x, float y, const iam_noise_opts& opts);
// The same with 3-D Perlin noise whatever opts.type says.
float iam_noise_3d(float x, float y, float z, const iam_noise_opts& opts);

// iam_noise_2d(time * frequency, 0) * amplitude with the id's noise time.
float iam_noise_channel_float(ImGuiID id, float frequency, float amplitude, const iam_noise_opts& opts, float dt);
// Component y reads the noise at second coordinate 100 (vec4: x, y, z, w at 0, 100, 200, 300).
ImVec2 iam_noise_channel_vec2(ImGuiID id, ImVec2 frequency, ImVec2 amplitude, const iam_noise_opts& opts, float dt);
ImVec4 iam_noise_channel_vec4(ImGuiID id, ImVec4 frequency, ImVec4 amplitude, const iam_noise_opts& opts, float dt);
ImVec4 iam_noise_channel_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency,
                               const iam_noise_opts& opts, int color_space, float dt);
// Noise channels with 2 octaves of Perlin noise (persistence 0.5, lacunarity 2, seed 0) at frequency speed.
float iam_smooth_noise_float(ImGuiID id, float amplitude, float speed, float dt);
ImVec2 iam_smooth_noise_vec2(ImGuiID id, ImVec2 amplitude, float speed, float dt);
ImVec4 iam_smooth_noise_vec4(ImGuiID id, ImVec4 amplitude, float speed, float dt);
ImVec4 iam_smooth_noise_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float speed, int color_space,
                              float dt);

// amplitude * wave(time * frequency + phase) with the id's oscillator time; phase in cycles. Waves (period 1,
// range [-1, 1]): sine, triangle, sawtooth, square (iam_wave_type; other values are sine).
float iam_oscillate(ImGuiID id, float amplitude, float frequency, int wave_type, float phase, float dt);
// The float form rounded half away from zero.
int iam_oscillate_int(ImGuiID id, int amplitude, float frequency, int wave_type, float phase, float dt);
// Per component, one oscillator time for the whole vector.
ImVec2 iam_oscillate_vec2(ImGuiID id, ImVec2 amplitude, ImVec2 frequency, int wave_type, ImVec2 phase, float dt);
ImVec4 iam_oscillate_vec4(ImGuiID id, ImVec4 amplitude, ImVec4 frequency, int wave_type, ImVec4 phase, float dt);
// One wave value w; the offset is amplitude * w.
ImVec4 iam_oscillate_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency, int wave_type,
                           float phase, int color_space, float dt);

// (Re)starts the shake of id on every component: active, time since the trigger 0.
void iam_trigger_shake(ImGuiID id);
// While triggered and younger than decay_time: value noise of the id's time (frequency random steps per
// second, linearly joined) * intensity * (1 - age / decay_time)^2; otherwise 0 (and the shake ends). A
// frequency of 0 or less holds the first random value instead of stepping.
float iam_shake(ImGuiID id, float intensity, float frequency, float decay_time, float dt);
int iam_shake_int(ImGuiID id, int intensity, float frequency, float decay_time, float dt);
ImVec2 iam_shake_vec2(ImGuiID id, ImVec2 intensity, float frequency, float decay_time, float dt);
ImVec4 iam_shake_vec4(ImGuiID id, ImVec4 intensity, float frequency, float decay_time, float dt);
ImVec4 iam_shake_color(ImGuiID id, ImVec4 base_color, ImVec4 intensity, float frequency, float decay_time,
                       int color_space, float dt);
// Continuous smooth random motion: amplitude * value noise of the id's time joined by smoothstep; no trigger,
// no decay. A frequency of 0 or less holds the first random value.
float iam_wiggle(ImGuiID id, float amplitude, float frequency, float dt);
int iam_wiggle_int(ImGuiID id, int amplitude, float frequency, float dt);
ImVec2 iam_wiggle_vec2(ImGuiID id, ImVec2 amplitude, float frequency, float dt);
ImVec4 iam_wiggle_vec4(ImGuiID id, ImVec4 amplitude, float frequency, float dt);
ImVec4 iam_wiggle_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency, int color_space, float dt);

//-----------------------------------------------------------------------------
// [SECTION] Layers and blended values
//-----------------------------------------------------------------------------
// Mixes the values last evaluated for several instances into a target instance: begin, add the sources with
// their weights, end, then read the mixed values. Each channel is divided by the weights of the sources that
// carry it. Floats, ints, vec2 and vec4 channels are mixed (relative channels as their stored numbers);
// colours are not. One blend is open at a time.

// Opens a blend into target_instance_id, discarding any open one.
void iam_layer_begin(ImGuiID target_instance_id);
// Adds the source's values with weight; ignored when the source does not exist or weight is 0 or less.
void iam_layer_add(iam_instance source, float weight);
// Stores the blend into the target (replacing its previous blend) and closes it. Does nothing, leaving the
// blend open, unless target_instance_id is the open target, some weight was added and the instance exists.
void iam_layer_end(ImGuiID target_instance_id);
// The channel's blended value: true and *out written when the instance exists, holds a blend and the blend has
// the channel; false otherwise (*out untouched).
bool iam_get_blended_float(ImGuiID instance_id, ImGuiID channel, float* out);
bool iam_get_blended_int(ImGuiID instance_id, ImGuiID channel, int* out);
bool iam_get_blended_vec2(ImGuiID instance_id, ImGuiID channel, ImVec2* out);
bool iam_get_blended_vec4(ImGuiID instance_id, ImGuiID channel, ImVec4* out);
// iam_lerp_color(a, b, t, color_space); it does not read layers.
ImVec4 iam_get_blended_color(ImVec4 a, ImVec4 b, float t, int color_space);

//-----------------------------------------------------------------------------
// [SECTION] Motion paths and morphing
//-----------------------------------------------------------------------------
// A path's parameter t in [0, 1] is spread over its segments in proportion to their 16-step lengths (linear inside
// a segment, so not arc length there), whatever arc-length table is built later. Distances are measured along the
// path through its arc-length table when it has one, else as a fraction of its length. Queries on an unknown path
// give 0, (0, 0), false, or the tangent (1, 0); a path without segments evaluates to its start with tangent (1, 0).

bool iam_path_exists(ImGuiID path_id);
// Total length: the sum of the 16-step segment lengths, or the polyline length of the arc-length table once
// built.
float iam_path_length(ImGuiID path_id);
bool iam_path_has_arc_lut(ImGuiID path_id);
// Builds the arc-length table from subdivisions + 1 samples at equal t (fewer than 1 counts as 1, more than
// 65536 as 65536) and makes its polyline length (through the samples and the segment ends) the path length, so
// a finer table gives a truer length and any earlier table has no say. No table for a path without segments or
// length.
void iam_path_build_arc_lut(ImGuiID path_id, int subdivisions = 64);
ImVec2 iam_path_evaluate(ImGuiID path_id, float t);
// Unit tangent at t (a derivative of length 1e-6 or less is returned as it is).
ImVec2 iam_path_tangent(ImGuiID path_id, float t);
// Radians of the tangent.
float iam_path_angle(ImGuiID path_id, float t);
// The parameter at which the path has travelled distance (clamped to [0, 1]).
float iam_path_distance_to_t(ImGuiID path_id, float distance);
ImVec2 iam_path_evaluate_at_distance(ImGuiID path_id, float distance);
// Unit tangent at distance (a derivative of length 1e-4 or less is returned as it is).
ImVec2 iam_path_tangent_at_distance(ImGuiID path_id, float distance);
float iam_path_angle_at_distance(ImGuiID path_id, float distance);

// The point at t of the blend of two paths: blend 0 and 1 (t and blend clamped to [0, 1]) evaluate path_a or
// path_b directly; between them both paths are resampled into opts.samples points (at least 2, at most 65536;
// at equal arc length when opts.use_arc_length, building missing tables) and the two polylines are blended.
// Unknown paths resample as (0, 0). The resampling buffers are shared, so the point is computed afresh each
// call.
ImVec2 iam_path_morph(ImGuiID path_a, ImGuiID path_b, float t, float blend, const iam_morph_opts& opts = iam_morph_opts());
// Unit tangent of the blended outline at t (a central difference of +-0.001 between the ends).
ImVec2 iam_path_morph_tangent(ImGuiID path_a, ImGuiID path_b, float t, float blend,
                              const iam_morph_opts& opts = iam_morph_opts());
float iam_path_morph_angle(ImGuiID path_a, ImGuiID path_b, float t, float blend,
                           const iam_morph_opts& opts = iam_morph_opts());

// Travels the path once over duration on a float tween channel of (id, channel_id) (from 0 to 1, by distance when
// the path has its table) and then stays at the end. Under the cut policy the run starts from 0. (0, 0) and no
// channel for an unknown or empty path.
ImVec2 iam_tween_path(ImGuiID id, ImGuiID channel_id, ImGuiID path_id, float duration, const iam_ease_desc& ease,
                      int policy, float dt);
// The direction (radians) at the travelled point, on its own channel; 0 for an unknown or empty path.
float iam_tween_path_angle(ImGuiID id, ImGuiID channel_id, ImGuiID path_id, float duration, const iam_ease_desc& ease,
                           int policy, float dt);
// Travels the morph of path_a and path_b while its blend tweens toward target_blend (morph_ease). Under the cut
// policy travel loops and the blend jumps. (0, 0) and no channels when either path is unknown or empty.
ImVec2 iam_tween_path_morph(ImGuiID id, ImGuiID channel_id, ImGuiID path_a, ImGuiID path_b, float target_blend,
                            float duration, const iam_ease_desc& path_ease, const iam_ease_desc& morph_ease, int policy,
                            float dt, const iam_morph_opts& opts = iam_morph_opts());
// The current blend of the morph tween of (id, channel_id), 0 when there is none.
float iam_get_morph_blend(ImGuiID id, ImGuiID channel_id);

//-----------------------------------------------------------------------------
// [SECTION] Text on paths and staggered text
//-----------------------------------------------------------------------------
// Glyph quads go straight into the current window's draw list with the font atlas bound. The font is opts.font
// or the current font, at the current font size times opts.font_scale (Dear ImGui bakes whole pixel sizes; the
// glyphs are scaled to the exact size). A character whose glyph is missing draws Dear ImGui's fallback glyph, as
// its own text does. Null or empty text, an unknown or empty path, no current window or no usable size (font
// scale 0 or less, NaN) draw nothing, and the width functions then return 0. The text is drawn as glyphs and
// is never interpreted as a format string.

// Lays the text along the path from opts.offset (or centred, or ending at the end, by opts.align), each glyph
// centred on its arc-length position and turned to the path. Glyphs whose centre falls off the path are skipped.
// Builds the path's arc-length table (64 subdivisions) when it has none.
void iam_text_path(ImGuiID path_id, const char* text, const iam_text_path_opts& opts);
// The same, revealing the characters up to progress (clamped to [0, 1]): the first ceil(progress * n)
// characters, the last of them faded by the fractional part.
void iam_text_path_animated(ImGuiID path_id, const char* text, float progress,
                            const iam_text_path_opts& opts);
// Sum of the advances plus letter_spacing between glyphs.
float iam_text_path_width(const char* text, const iam_text_path_opts& opts);
// Draws the text at opts.pos with character k starting its effect at k * char_delay (over char_duration) at
// time progress * iam_text_stagger_duration. id is not used.
void iam_text_stagger(ImGuiID id, const char* text, float progress,
                      const iam_text_stagger_opts& opts);
// Sum of the advances plus letter_spacing between glyphs.
float iam_text_stagger_width(const char* text, const iam_text_stagger_opts& opts);
// (n - 1) * char_delay + char_duration for n characters; 0 for empty text.
float iam_text_stagger_duration(const char* text, const iam_text_stagger_opts& opts);
// The corners of a glyph quad turned by angle about pos: at angle 0 the rectangle from
// (x - w/2, y - baseline_offset) to (x + w/2, y - baseline_offset + h), as top-left, top-right, bottom-right,
// bottom-left.
void iam_make_glyph_quad(ImVec2 quad[4], ImVec2 pos, float angle_radians, float glyph_width, float glyph_height,
                         float baseline_offset);

//-----------------------------------------------------------------------------
// [SECTION] Profiler, inspector and debug timeline
//-----------------------------------------------------------------------------
// A section profiler on a steady clock: up to 64 named sections, nesting 16 deep, 120 frames of history. While
// disabled (the default) every call but the enable functions does nothing.

void iam_profiler_enable(bool enabled);
bool iam_profiler_is_enabled();
// Starts a frame: the section stack is emptied and every section's time and calls of the frame are zeroed.
void iam_profiler_begin_frame();
// Records the frame's time and every section's time in their histories.
void iam_profiler_end_frame();
// Times a section named name (the first 63 characters; null is ignored) until the matching iam_profiler_end. A
// 65th name is ignored; a begin 17 deep is counted but its end closes the enclosing section.
void iam_profiler_begin(const char* name);
void iam_profiler_end();

// Draws the timeline of the instance's clip at the cursor of the current window (tracks, keys, eases, delay,
// ruler, playhead, hover tooltips) and reserves its space (available width, 90 + 22 * tracks high).
void iam_show_debug_timeline(ImGuiID instance_id);
// The "VaVove Inspector" window: time scale, tween and clip statistics, clip instances and the profiler.
// p_open is the window's close flag (null: no close button).
void iam_show_unified_inspector(bool* p_open);

//-----------------------------------------------------------------------------
// [SECTION] Transforms
//-----------------------------------------------------------------------------

// Linear position and scale; rotation a.rotation + d * t with d the turn from a to b by rotation_mode
// (iam_rotation_mode): shortest, longest, clockwise (d >= 0), counter-clockwise (d <= 0), or the raw
// difference (direct). The result's rotation is not wrapped.
iam_transform iam_transform_lerp(const iam_transform& a, const iam_transform& b, float t, int rotation_mode);
// Row-major 3x2 matrix: m00, m01, tx, m10, m11, ty.
void iam_transform_to_matrix(const iam_transform& t, float out[6]);
// Position, scale and rotation of a matrix without shear. A mirrored matrix (negative determinant) gets a
// negative scale.x and the rotation that makes iam_transform_to_matrix give the matrix back.
iam_transform iam_transform_from_matrix(float m00, float m01, float m10, float m11, float tx, float ty);
// Turns the four corners by angle about center, then moves them by translation.
void iam_transform_quad(ImVec2 quad[4], ImVec2 center, float angle, ImVec2 translation);
// Tweens a transform on (id, channel_id) like iam_tween_vec4 (queue acts as crossfade); the first call creates
// the channel at the target. A change of rotation mode also restarts. Transform channels are never collected.
iam_transform iam_tween_transform(ImGuiID id, ImGuiID channel_id, const iam_transform& target, float duration,
                                  const iam_ease_desc& ease, int policy, int rotation_mode, float dt);

//-----------------------------------------------------------------------------
// [SECTION] Drag feedback, animated scrolling and styles
//-----------------------------------------------------------------------------

// Starts a drag of id at pos (the id's state is created on first use and kept).
iam_drag_feedback iam_drag_begin(ImGuiID id, ImVec2 pos);
// Moves the drag to pos. When dt > 0 the velocity becomes the pointer's speed in pixels per second: the way from
// the position of the last update with dt > 0 (or of the begin) to pos, over dt; otherwise it is kept. Unknown
// ids give pos and zeros.
iam_drag_feedback iam_drag_update(ImGuiID id, ImVec2 pos, float dt);
// Ends the drag at pos and eases the point onto the nearest grid cell corner or snap point (snap points win)
// over opts.snap_duration. Call it every frame after the release with the position it returned: each call eases
// from the given position by dt / snap_duration of the way. Unknown ids give pos and snap_progress 1.
iam_drag_feedback iam_drag_release(ImGuiID id, ImVec2 pos, const iam_drag_opts& opts, float dt);
// Stops dragging and snapping.
void iam_drag_cancel(ImGuiID id);

// Scrolls the current window to target_y over duration with ease (nothing outside a window). The target is not
// clamped here; Dear ImGui clamps the window's scroll when it draws it.
void iam_scroll_to_y(float target_y, float duration, const iam_ease_desc& ease);
// The same horizontally. Both axes of a window share one duration, ease and elapsed time, so this restarts a
// running vertical scroll's easing from its start.
void iam_scroll_to_x(float target_x, float duration, const iam_ease_desc& ease);
void iam_scroll_to_top(float duration, const iam_ease_desc& ease);
// To the window's maximum vertical scroll at the time of the call.
void iam_scroll_to_bottom(float duration, const iam_ease_desc& ease);
// Advances every scroll animation by dt times the global time scale (iam_update_begin_frame calls it) and drops
// those that have finished or whose window is gone.
void iam_scroll_update(float dt);

// Stores a copy of style under style_id. Returns the stored copy, valid until the next registration.
ImGuiStyle* iam_style_register(ImGuiID style_id, const ImGuiStyle& style);
// Registers a copy of Dear ImGui's current style.
void iam_style_register_current(ImGuiID style_id);
// Later blends naming style_id do nothing.
void iam_style_unregister(ImGuiID style_id);
bool iam_style_exists(ImGuiID style_id);
// Writes into out the blend at t of two registered styles: 20 sizes, 11 vectors and every colour (colours in
// color_space); every other field of out keeps its value. Nothing happens unless both styles are registered.
void iam_style_blend_to(ImGuiID style_a, ImGuiID style_b, float t, ImGuiStyle& out, int color_space);
// The same; a null out is ignored.
void iam_style_blend_to(ImGuiID style_a, ImGuiID style_b, float t, ImGuiStyle* out, int color_space);
// iam_style_blend_to into Dear ImGui's current style.
void iam_style_blend(ImGuiID style_a, ImGuiID style_b, float t, int color_space);
// Blends the current style toward target_style over duration (dt as given, not time-scaled; a duration of 0 or
// less jumps to the end). A new target, or a call after the previous tween ended, snapshots the current style as
// the source. All style tweens share that one snapshot.
void iam_style_tween(ImGuiID id, ImGuiID target_style, float duration, const iam_ease_desc& ease, int color_space,
                     float dt);
