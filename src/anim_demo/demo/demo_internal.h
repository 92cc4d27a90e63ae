// What the demo window's sections share: the window's open-all switch, its clamped frame time and the
// section functions the frame calls. Internal to the demo; the entry point is in anim_demo/anim_demo.h.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

namespace iam_demo {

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

// ---- Sections, in the window's order
void demo_hero_animation();
void demo_easing_functions();
void demo_custom_easing();
void demo_basic_tweens();
void demo_color_tweens();
void demo_per_axis_easing();
void demo_tween_policies();
void demo_debug_tools();

} // namespace iam_demo
