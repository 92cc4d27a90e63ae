// What the demo window's sections share: the window's open-all switch, its clamped frame time and the
// section functions the frame calls. Internal to the demo; the entry point is in anim_demo/anim_demo.h.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include "anim/anim.h"

#include <string>
#include <vector>

namespace iam_demo {

// The open-all state: 0 none, 1 force open, -1 force closed. Set by "Open All" / "Close All", cleared at the
// end of the frame in which the window's contents were drawn.
extern int demo_open_all;

// Applies the window's "Open All" / "Close All" state to the next collapsing header or tree node; sections
// call it right before each tree node of their own, so the buttons reach nested nodes too.
void demo_apply_open_all();

// ImGui's frame delta time, 1/60 s when it is not above 0, at most 0.1 s: the dt the sections hand to the
// engine's tweens and procedural functions.
float clamped_delta_time();

// The frame's pure rule behind clamped_delta_time().
float clamp_delta_time(float delta_time);

// ---- Hero banner
constexpr int kHeroParticleCount = 64;

struct demo_hero_particle
{
    ImVec2 position;     // screen pixels
    ImVec2 velocity;     // pixels per second
    float life = 0.0f;   // seconds lived
    float max_life = 0.0f;
    float size = 0.0f;
    int shape = 0;       // 0 circle, 1 rectangle, 2 ellipse
    float rotation = 0.0f;
    float spin = 0.0f;   // radians per second
    int color_index = 0; // into the banner's five-colour palette
};

struct demo_hero_state
{
    float time = 0.0f;   // sum of the clamped frame times, never wrapped
    demo_hero_particle particles[kHeroParticleCount];
    ImVec2 last_mouse;
    float trail_distance = 0.0f;   // mouse travel not yet turned into particles
    float title_hover = 0.0f;      // 0..1
};

// The banner's persistent state.
demo_hero_state& demo_hero();

// The envelope of a timed phase at progress p: eases in until fade_in_end, out after fade_out_start.
float demo_hero_fade(float p, float fade_in_end, float fade_out_start);
// The slot a new trail particle takes: the first dead one, else the one nearest the end of its life.
int demo_hero_particle_slot(const demo_hero_particle (&particles)[kHeroParticleCount]);

// The border the white line traces: its edges and the distances at which the line turns a corner.
struct demo_hero_border
{
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float perimeter = 0;
    float d[4] = {};   // milestones: middle of the right edge up to the top, then each corner
};
demo_hero_border demo_hero_border_measures(ImVec2 canvas_pos, ImVec2 canvas_size);
// The point at distance d along the border, starting in the middle of the right edge and going up.
ImVec2 demo_hero_border_point(const demo_hero_border& border, float d);

void demo_draw_rotated_rect(ImDrawList* draw, ImVec2 center, ImVec2 size, float angle, ImU32 fill, ImU32 outline);
void demo_draw_rotated_ellipse(ImDrawList* draw, ImVec2 center, ImVec2 radii, float angle, ImU32 color, int point_count);

// ---- Easing & Tweens: local curve functions that mirror the engine's descriptor types
float demo_bezier_y(float x, float x1, float y1, float x2, float y2);
float demo_spring_curve(float t, float mass, float stiffness, float damping, float initial_velocity);
float demo_steps_curve(float t, int count, int mode);
float demo_ease_smoothstep(float t);
float demo_ease_bouncy(float t);
float demo_ease_wobble(float t);
// Columns of the easing gallery for the available width: one per 310 pixels, 1 to 4.
int demo_gallery_columns(float available_width);
// ImGui::GetID(n) in the current ID stack.
ImGuiID demo_item_id(int n);

// ---- Interactive Widgets and Procedural Animations
// The switch state of "Animated Toggle".
bool demo_toggle_state();
// What "Validate" rejects: an empty text or one without an at sign.
bool demo_email_is_invalid(const char* text);
// The grey level of a noise value in the noise image: truncated, low 8 bits (out-of-range values wrap).
int demo_noise_grey(float noise);

// ---- Stress Test
constexpr int kStressHistory = 120;
enum demo_stress_mode
{
    kStressFloat = 0,
    kStressVec2 = 1,
    kStressVec4 = 2,
    kStressColor = 3,
    kStressMixed = 4,
};

struct demo_stress_state
{
    int count = 1000;            // "Animation Count"
    int mode = kStressFloat;     // "Test Mode"
    bool running = false;
    float time = 0.0f;           // seconds since "Start Test", only while running
    float history[kStressHistory] = {};   // ring of frame times in ms
    int history_index = 0;
    float min = 0.0f;            // 999 after a start or reset: no positive frame time yet
    float max = 0.0f;
    float avg = 0.0f;
    float stagger = 0.02f;       // seconds per item
    float duration = 0.8f;
    int ease_index = 1;
    float item_size = 24.0f;
    int items_per_row = 40;
    // Last value of each tween; grown before the loop to the count, never shrunk.
    std::vector<float> floats;
    std::vector<ImVec2> vec2s;
    std::vector<ImVec4> vec4s;   // vec4 and colour tweens
};

demo_stress_state& demo_stress();
void demo_stress_reset_stats(demo_stress_state& state);
// Records one frame time (ms) in the ring and updates min, max and the mean of the positive entries.
void demo_stress_record(demo_stress_state& state, float ms);
// Green up to 16.67 ms, yellow up to 33.33 ms, red above.
ImVec4 demo_stress_frame_time_colour(float ms);
// The fully saturated, full-value colour of hue m (0..1).
ImVec4 demo_stress_hue(float m);

// ---- The demo's keyframe clips
enum demo_clip_id : ImGuiID
{
    demo_clip_fade_in = 4097,
    demo_clip_bounce = 4098,
    demo_clip_color_cycle = 4099,
    demo_clip_complex = 4100,
    demo_clip_delayed = 4101,
    demo_clip_callbacks = 4102,
    demo_clip_counter = 4103,
    demo_clip_sequence = 4104,
    demo_clip_parallel = 4105,
    demo_clip_stagger_dots = 4106,
    demo_clip_stagger_list = 4107,
    demo_clip_stagger_grid = 4108,
    demo_clip_stagger_cards = 4109,
    demo_clip_color_oklch = 4110,
    demo_clip_var_bounce = 4111,
    demo_clip_var_decay = 4112,
    demo_clip_var_random = 4113,
    demo_clip_var_color = 4114,
    demo_clip_var_timing = 4115,
    demo_clip_var_grid = 4116,
    demo_clip_var_race = 4117,
};

enum demo_channel_id : ImGuiID
{
    demo_ch_alpha = 8193,     // float, opacity 0..1
    demo_ch_scale = 8194,     // float, 1 = natural size
    demo_ch_offset = 8195,    // ImVec2, pixels from the rest position
    demo_ch_color = 8196,     // ImVec4 (4099, 4100) or colour (4110, 4114)
    demo_ch_rotation = 8197,  // float, degrees
    demo_ch_counter = 8198,   // int
    demo_ch_x = 8199,         // float (relative float in 4117), pixels
    demo_ch_y = 8200,         // float, pixels
};

// Clips of "Layering System" and their channel.
constexpr ImGuiID demo_clip_layer_a = 12289;
constexpr ImGuiID demo_clip_layer_b = 12290;
constexpr ImGuiID demo_clip_layer_c = 12291;
constexpr ImGuiID demo_ch_layer_x = 12545;
void demo_layer_clip_setup();

// The layer weights as percentages of their sum (a sum below 0.001 counts as 1).
struct demo_layer_percentages
{
    float a, b, c;
};
demo_layer_percentages demo_layer_weights_percent(float wa, float wb, float wc);

// "Timeline Markers": one text per fired marker, emptied by the next play.
extern std::vector<std::string> demo_marker_log;

// Builds the 21 demo clips on the first call; later calls do nothing.
void iam_demo_clip_setup();

// Raised by the callback clip's on_begin, on_update and on_complete; shown and reset by "Callbacks".
extern int demo_begin_count;
extern int demo_update_count;
extern int demo_complete_count;

// An instance's float channel, or the fallback when the instance does not exist.
float demo_read_float(const iam_instance& inst, ImGuiID channel, float fallback);
// Destroys the instance when it exists.
void demo_destroy_instance(ImGuiID id);
// A scale read from a clip, held within 0.1..10 before it becomes a font scale.
float demo_clamp_font_scale(float scale);
// "Not started", "Stopped", "Paused" or "Playing".
const char* demo_playback_status(const iam_instance& inst);
// The time scale that brings racer i (started i x 0.5 s late) to the end of its 3-second clip with racer 0.
float demo_race_time_scale(int racer);

// ---- Utilities
// The heart's beat envelope at phase p (0..1): a beat of 1, one of 0.6, then rest for the second half.
float demo_heartbeat_envelope(float p);
// The ECG trace's height at phase v (0..1).
float demo_ecg_offset(float v);
void demo_drawlist_clip_setup();
// The record the resolver callback of "Resolver Callback" reads.
struct demo_orbit_data
{
    ImVec2 centre = ImVec2(0.0f, 0.0f);
    float radius;
    float angle;
};
// centre + radius x (cos angle, sin angle) of the demo_orbit_data behind user.
ImVec2 demo_orbit_target(void* user);

// Whether a snapping circle has come to rest: it moved less than a twentieth of a pixel this frame.
bool demo_snap_settled(ImVec2 before, ImVec2 after);

// ---- Motion Paths
// The manual morph's outline colour: light blue at blend 0 to red at blend 1.
ImU32 demo_manual_morph_colour(float blend);

// ---- Advanced Interpolation
// How many of the health bar's 30 segments are drawn at a health fraction (the last one clipped at the fill).
int demo_health_segments(float health);
// One frame of the style blend's round trip: forward to 1, back to 0, where it stops.
float demo_style_blend_step(float blend, float& direction, bool& animating, float dt);
// The blend of two of the three registered styles (registered on the first call).
ImGuiStyle demo_blended_style(int from, int to, float blend, int colour_space);

// ---- Sections, in the window's order
void demo_hero_animation();
void demo_easing_functions();
void demo_custom_easing();
void demo_basic_tweens();
void demo_color_tweens();
void demo_per_axis_easing();
void demo_tween_policies();
void demo_interactive_widgets();
void demo_oscillators();
void demo_shake_wiggle();
void demo_noise_channels();
void demo_stress_test();
void demo_clip_system();
void demo_color_keyframes();
void demo_timeline_markers();
void demo_animation_chaining();
void demo_layering_system();
void demo_drawlist_animations();
void demo_resize_aware_helpers();
void demo_scroll_animation();
void demo_drag_feedback();
void demo_path_basics();
void demo_path_morphing();
void demo_text_along_paths();
void demo_gradient_keyframes();
void demo_transform_interpolation();
void demo_style_interpolation();
void demo_text_stagger();
void demo_debug_tools();

} // namespace iam_demo
