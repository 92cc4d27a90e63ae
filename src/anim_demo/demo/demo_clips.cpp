// The demo window's keyframe clips, built once by iam_demo_clip_setup for the clip-based sections: 21 clips
// (ids 4097-4117) on eight channels (8193-8200), with their keys, loops, staggers, per-loop variations and
// the lifecycle callbacks whose counters the "Callbacks" node shows.
//
// [SECTION] Callbacks
// [SECTION] Playback basics (4097-4103)
// [SECTION] Groups (4104, 4105)
// [SECTION] Stagger (4106-4109)
// [SECTION] Colour keys (4110)
// [SECTION] Per-loop variations (4111-4117)
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] Callbacks
//-----------------------------------------------------------------------------

int demo_begin_count = 0;
// Each counter is raised only by the matching callback below and is never reset in this file; the
// "Callbacks" node reads and resets all three.
int demo_update_count = 0;
int demo_complete_count = 0;

namespace {

// The instance id and user pointer are ignored. Each start of the callback clip adds one,
// whichever instance it comes from.
void demo_on_clip_begin(ImGuiID, void*)
{
    demo_begin_count++;
}

// The clip's update hook runs many times per play, so this counter climbs far faster than the
// begin and complete counters.
void demo_on_clip_update(ImGuiID, void*)
{
    demo_update_count++;
}

// If the callback clip's play is cut off before its last key at 1.0 s, this count can trail the
// begin count.
void demo_on_clip_complete(ImGuiID, void*)
{
    demo_complete_count++;
}

//-----------------------------------------------------------------------------
// [SECTION] Playback basics (4097-4103)
//-----------------------------------------------------------------------------

void build_playback_clips()
{
    // The alpha and scale channels share the same 0 to 0.8 s span and ease, so fade and growth
    // finish together at 0.8 s.
    iam_clip::begin(demo_clip_fade_in)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_alpha, 0.8f, 1.0f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.0f, 0.5f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.8f, 1.0f, iam_ease_out_cubic)
        .end();

    // Only the spring key on the scale channel uses these parameters. The other keys in the bounce
    // clip use plain eases.
    iam_spring_params spring;
    spring.mass = 1.0f;
    spring.stiffness = 180.0f;
    spring.damping = 22.0f;
    spring.initial_velocity = 0.0f;
    // Each offset key lands at half the height of the one before it or less (-50, 10, -15, 5, 0),
    // so the drop settles by 0.9 s. Scale goes from 0.6 at 0 s to 1.0 through the spring key at
    // 0.3 s, and alpha reaches 1.0 at the same moment.
    iam_clip::begin(demo_clip_bounce)
        .key_vec2(demo_ch_offset, 0.0f, ImVec2(0, -50), iam_ease_linear)
        .key_float(demo_ch_scale, 0.0f, 0.6f, iam_ease_linear)
        .key_float(demo_ch_alpha, 0.0f, 0.3f, iam_ease_linear)
        .key_vec2(demo_ch_offset, 0.3f, ImVec2(0, 10), iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.3f, 1.0f, iam_ease_out_quad)
        .key_vec2(demo_ch_offset, 0.5f, ImVec2(0, -15), iam_ease_out_quad)
        .key_vec2(demo_ch_offset, 0.7f, ImVec2(0, 5), iam_ease_out_quad)
        .key_vec2(demo_ch_offset, 0.9f, ImVec2(0, 0), iam_ease_out_bounce)
        .key_float_spring(demo_ch_scale, 0.3f, 1.0f, spring)
        .end();

    // The seven keys are 1.5 s apart, and the 9.0 s key repeats the 0 s colour. Each loop
    // therefore ends on the colour it starts with and wraps without a jump.
    iam_clip::begin(demo_clip_color_cycle)
        .key_vec4(demo_ch_color, 0.0f, ImVec4(1.0f, 0.3f, 0.3f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 1.5f, ImVec4(1.0f, 1.0f, 0.3f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 3.0f, ImVec4(0.3f, 1.0f, 0.3f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 4.5f, ImVec4(0.3f, 1.0f, 1.0f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 6.0f, ImVec4(0.3f, 0.3f, 1.0f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 7.5f, ImVec4(1.0f, 0.3f, 1.0f, 1.0f), iam_ease_in_out_sine)
        .key_vec4(demo_ch_color, 9.0f, ImVec4(1.0f, 0.3f, 0.3f, 1.0f), iam_ease_in_out_sine)
        .set_loop(true, iam_dir_normal, -1)
        .end();

    // The channels end at different times: offset at 1.0 s, and scale and colour at 1.5 s. Scale
    // overshoots to 1.08 at 0.6 s, dips to 0.97 at 1.0 s, then settles at 1.0. Offset likewise
    // passes its rest point, reaching 8 px at 0.5 s.
    iam_clip::begin(demo_clip_complex)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_alpha, 0.8f, 1.0f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.0f, 0.3f, iam_ease_out_back)
        .key_float(demo_ch_scale, 0.6f, 1.08f, iam_ease_in_out_cubic)
        .key_float(demo_ch_scale, 1.0f, 0.97f, iam_ease_in_out_sine)
        .key_float(demo_ch_scale, 1.5f, 1.0f, iam_ease_out_cubic)
        .key_vec2(demo_ch_offset, 0.0f, ImVec2(-80, 0), iam_ease_out_cubic)
        .key_vec2(demo_ch_offset, 0.5f, ImVec2(8, 0), iam_ease_in_out_cubic)
        .key_vec2(demo_ch_offset, 1.0f, ImVec2(0, 0), iam_ease_out_cubic)
        .key_vec4(demo_ch_color, 0.0f, ImVec4(1.0f, 1.0f, 1.0f, 1.0f), iam_ease_out_cubic)
        .key_vec4(demo_ch_color, 0.6f, ImVec4(1.0f, 0.8f, 0.3f, 1.0f), iam_ease_in_out_cubic)
        .key_vec4(demo_ch_color, 1.5f, ImVec4(0.3f, 0.7f, 1.0f, 1.0f), iam_ease_out_cubic)
        .end();

    // The keys span only 0.5 s. The set_delay(1.0f) call is the one setting that sets this clip
    // apart from fade-in.
    iam_clip::begin(demo_clip_delayed)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_alpha, 0.5f, 1.0f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.0f, 0.5f, iam_ease_out_back)
        .key_float(demo_ch_scale, 0.5f, 1.0f, iam_ease_out_back)
        .set_delay(1.0f)
        .end();

    // This is the one clip that registers callbacks. Its three scale keys span 1.0 s, peaking at
    // 1.2 at 0.5 s.
    iam_clip::begin(demo_clip_callbacks)
        .key_float(demo_ch_scale, 0.0f, 0.5f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.5f, 1.2f, iam_ease_out_back)
        .key_float(demo_ch_scale, 1.0f, 1.0f, iam_ease_in_out_sine)
        .on_begin(demo_on_clip_begin)
        .on_update(demo_on_clip_update)
        .on_complete(demo_on_clip_complete)
        .end();

    // This uses an int channel: the value climbs from 0 at 0 s to 100 at 2.0 s under ease-out
    // cubic.
    iam_clip::begin(demo_clip_counter)
        .key_int(demo_ch_counter, 0.0f, 0, iam_ease_linear)
        .key_int(demo_ch_counter, 2.0f, 100, iam_ease_out_cubic)
        .end();
}

//-----------------------------------------------------------------------------
// [SECTION] Groups (4104, 4105)
//-----------------------------------------------------------------------------

void build_group_clips()
{
    // Sequential groups follow each other: x during 0..0.5 s, y during 0.5..1 s, scale during 1..1.5 s.
    iam_clip::begin(demo_clip_sequence)
        .seq_begin()
        .key_float(demo_ch_x, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_x, 0.5f, 100.0f, iam_ease_out_cubic)
        .seq_end()
        .seq_begin()
        .key_float(demo_ch_y, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_y, 0.5f, 50.0f, iam_ease_out_cubic)
        .seq_end()
        .seq_begin()
        .key_float(demo_ch_scale, 0.0f, 1.0f, iam_ease_out_back)
        .key_float(demo_ch_scale, 0.5f, 1.5f, iam_ease_out_back)
        .seq_end()
        .end();

    // Unlike the sequence clip, all four channels sit in one parallel group with keys at 0 and 0.6
    // s, so they all move over the same 0.6 s.
    iam_clip::begin(demo_clip_parallel)
        .par_begin()
        .key_float(demo_ch_x, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_x, 0.6f, 100.0f, iam_ease_out_cubic)
        .key_float(demo_ch_y, 0.0f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_y, 0.6f, 50.0f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.0f, 0.5f, iam_ease_out_elastic)
        .key_float(demo_ch_scale, 0.6f, 1.2f, iam_ease_out_elastic)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.6f, 1.0f, iam_ease_out_quad)
        .par_end()
        .end();
}

//-----------------------------------------------------------------------------
// [SECTION] Stagger (4106-4109)
//-----------------------------------------------------------------------------

void build_stagger_clips()
{
    // The twelve dots are 0.06 s apart, so the last starts 11 x 0.06 = 0.66 s after the first.
    // Since its longest channel (scale) runs 0.6 s, it finishes about 1.26 s in.
    iam_clip::begin(demo_clip_stagger_dots)
        .key_float(demo_ch_y, 0.0f, 40.0f, iam_ease_out_back)
        .key_float(demo_ch_y, 0.5f, 0.0f, iam_ease_out_back)
        .key_float(demo_ch_scale, 0.0f, 0.0f, iam_ease_out_elastic)
        .key_float(demo_ch_scale, 0.6f, 1.0f, iam_ease_out_elastic)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.3f, 1.0f, iam_ease_out_quad)
        .set_stagger(12, 0.06f, 0.0f)
        .end();

    // Six rows 0.08 s apart: the sixth starts 0.4 s after the first and ends its 0.4 s slide at
    // 0.8 s.
    iam_clip::begin(demo_clip_stagger_list)
        .key_float(demo_ch_x, 0.0f, -50.0f, iam_ease_out_cubic)
        .key_float(demo_ch_x, 0.4f, 0.0f, iam_ease_out_cubic)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.3f, 1.0f, iam_ease_out_quad)
        .set_stagger(6, 0.08f, 0.0f)
        .end();

    // Sixteen cells 0.04 s apart, so the last one starts 0.6 s after the first. Rotation, from -15
    // to 0 degrees, ends with scale at 0.5 s.
    iam_clip::begin(demo_clip_stagger_grid)
        .key_float(demo_ch_scale, 0.0f, 0.0f, iam_ease_out_back)
        .key_float(demo_ch_scale, 0.5f, 1.0f, iam_ease_out_back)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.25f, 1.0f, iam_ease_out_quad)
        .key_float(demo_ch_rotation, 0.0f, -15.0f, iam_ease_out_cubic)
        .key_float(demo_ch_rotation, 0.5f, 0.0f, iam_ease_out_cubic)
        .set_stagger(16, 0.04f, 0.0f)
        .end();

    // Five cards with the widest gap, 0.12 s. Each drops 80 px with a bounce ease over 0.6 s, so
    // the last one lands at 4 x 0.12 + 0.6 = 1.08 s.
    iam_clip::begin(demo_clip_stagger_cards)
        .key_float(demo_ch_y, 0.0f, -80.0f, iam_ease_out_bounce)
        .key_float(demo_ch_y, 0.6f, 0.0f, iam_ease_out_bounce)
        .key_float(demo_ch_alpha, 0.0f, 0.0f, iam_ease_out_quad)
        .key_float(demo_ch_alpha, 0.2f, 1.0f, iam_ease_out_quad)
        .key_float(demo_ch_scale, 0.0f, 0.8f, iam_ease_out_cubic)
        .key_float(demo_ch_scale, 0.4f, 1.0f, iam_ease_out_cubic)
        .set_stagger(5, 0.12f, 0.0f)
        .end();
}

//-----------------------------------------------------------------------------
// [SECTION] Colour keys (4110)
//-----------------------------------------------------------------------------

void build_colour_clip()
{
    // The sixth colour equals the first. Keys at 0..5 s make a 5 s loop that closes without a
    // jump.
    const ImVec4 keys[6] = { ImVec4(1.0f, 0.2f, 0.2f, 1.0f), ImVec4(1.0f, 0.7f, 0.1f, 1.0f), ImVec4(0.2f, 0.9f, 0.3f, 1.0f),
                             ImVec4(0.2f, 0.5f, 1.0f, 1.0f), ImVec4(0.8f, 0.2f, 0.9f, 1.0f), ImVec4(1.0f, 0.2f, 0.2f, 1.0f) };
    // The builder is kept in a variable here because the keys are added in a loop rather than in
    // one chain.
    iam_clip clip = iam_clip::begin(demo_clip_color_oklch);
    // The index serves as both the key time in seconds and the array slot. Colour i sits at i
    // seconds, so there are 6 keys over 5 s.
    for (int i = 0; i < 6; i++)
        clip.key_color(demo_ch_color, static_cast<float>(i), keys[i], iam_col_oklch, iam_ease_in_out_cubic);
    // end() is called only after every key has been added.
    clip.set_loop(true, iam_dir_normal, -1).end();
}

//-----------------------------------------------------------------------------
// [SECTION] Per-loop variations (4111-4117)
//-----------------------------------------------------------------------------

void build_variation_clips()
{
    // The y keys go 0, -100, 0 within 0.5 s. Only the peak key and the duration carry variations,
    // so every loop starts and ends at y = 0. It loops 8 times.
    iam_clip::begin(demo_clip_var_bounce)
        .key_float_var(demo_ch_y, 0.0f, 0.0f, iam_varf_none(), iam_ease_out_quad)
        .key_float_var(demo_ch_y, 0.25f, -100.0f, iam_varf_mul(0.7f), iam_ease_out_quad)
        .key_float_var(demo_ch_y, 0.5f, 0.0f, iam_varf_none(), iam_ease_in_quad)
        .set_duration_var(iam_varf_mul(0.85f))
        .set_loop(true, iam_dir_normal, 8)
        .end();

    // Alpha has a single key at 1.0, which holds it constant. All three scale keys share one
    // variation and the scale curve returns to 1.0 at 1.0 s. It loops 6 times.
    iam_clip::begin(demo_clip_var_decay)
        .key_float(demo_ch_alpha, 0.0f, 1.0f, iam_ease_linear)
        .key_float_var(demo_ch_scale, 0.0f, 1.0f, iam_varf_mul(0.8f), iam_ease_out_cubic)
        .key_float_var(demo_ch_scale, 0.5f, 1.2f, iam_varf_mul(0.8f), iam_ease_in_out_cubic)
        .key_float_var(demo_ch_scale, 1.0f, 1.0f, iam_varf_mul(0.8f), iam_ease_in_cubic)
        .set_loop(true, iam_dir_normal, 6)
        .end();

    // One jitter object is used for both offset keys. Both have a base of (0, 0), so any movement
    // comes only from the variation.
    const iam_variation_vec2 jitter(iam_varf_rand(20.0f), iam_varf_rand(20.0f));
    iam_clip::begin(demo_clip_var_random)
        .key_vec2_var(demo_ch_offset, 0.0f, ImVec2(0, 0), jitter, iam_ease_out_elastic)
        .key_vec2_var(demo_ch_offset, 0.3f, ImVec2(0, 0), jitter, iam_ease_out_cubic)
        .set_loop(true, iam_dir_normal, -1)
        .end();

    // Only the second of the four variation slots is set; the other three are none.
    const iam_variation_color shift(iam_varf_none(), iam_varf_inc(0.15f), iam_varf_none(), iam_varf_none());
    // The first and last keys share one base colour, with a lighter one at 0.5 s, over a 1.0 s
    // loop. The keys blend in OKLCH.
    iam_clip::begin(demo_clip_var_color)
        .key_color_var(demo_ch_color, 0.0f, ImVec4(1.0f, 0.3f, 0.3f, 1.0f), shift, iam_col_oklch, iam_ease_in_out_cubic)
        .key_color_var(demo_ch_color, 0.5f, ImVec4(1.0f, 0.5f, 0.5f, 1.0f), shift, iam_col_oklch, iam_ease_in_out_cubic)
        .key_color_var(demo_ch_color, 1.0f, ImVec4(1.0f, 0.3f, 0.3f, 1.0f), shift, iam_col_oklch, iam_ease_in_out_cubic)
        .set_loop(true, iam_dir_normal, -1)
        .end();

    // One full turn, 0 to 360 degrees, over 1.0 s. Here the variation applies to the time scale
    // rather than to the keys. It loops 10 times.
    iam_clip::begin(demo_clip_var_timing)
        .key_float(demo_ch_rotation, 0.0f, 0.0f, iam_ease_in_out_cubic)
        .key_float(demo_ch_rotation, 1.0f, 360.0f, iam_ease_in_out_cubic)
        .set_timescale_var(iam_varf_mul(1.2f))
        .set_loop(true, iam_dir_normal, 10)
        .end();

    // Fifteen cells 0.08 s apart. Scale runs 0.5, 1.0, 0.5, so each loop ends where it began.
    // Rotation runs from 0 to 30 degrees, and each rotation key carries iam_varf_inc(15.0f).
    iam_clip::begin(demo_clip_var_grid)
        .key_float(demo_ch_alpha, 0.0f, 1.0f, iam_ease_linear)
        .key_float_var(demo_ch_scale, 0.0f, 0.5f, iam_varf_pingpong(0.08f), iam_ease_out_back)
        .key_float_var(demo_ch_scale, 0.5f, 1.0f, iam_varf_pingpong(0.08f), iam_ease_in_out_cubic)
        .key_float_var(demo_ch_scale, 1.0f, 0.5f, iam_varf_pingpong(0.08f), iam_ease_in_cubic)
        .key_float_var(demo_ch_rotation, 0.0f, 0.0f, iam_varf_inc(15.0f), iam_ease_in_out_cubic)
        .key_float_var(demo_ch_rotation, 1.0f, 30.0f, iam_varf_inc(15.0f), iam_ease_in_out_cubic)
        .set_timescale_var(iam_varf_pingpong(0.15f))
        .set_stagger(15, 0.08f, 0.0f)
        .set_loop(true, iam_dir_normal, -1)
        .end();

    // x resolves against the available content width when read: 35 px from its left end at 0 s, 35 px from its
    // right end at 3 s.
    iam_clip::begin(demo_clip_var_race)
        .key_float_rel(demo_ch_x, 0.0f, 0.0f, 35.0f, iam_anchor_window_content, 0, iam_ease_linear)
        .key_float_rel(demo_ch_x, 3.0f, 1.0f, -35.0f, iam_anchor_window_content, 0, iam_ease_linear)
        .key_float(demo_ch_alpha, 0.0f, 1.0f, iam_ease_linear)
        .set_stagger(5, 0.5f, 0.0f)
        .end();
}

} // namespace

// Several sections can call this every frame. The static flag means the 21 clips are built once.
void iam_demo_clip_setup()
{
    static bool demo_clips_built = false;
    if (demo_clips_built)
        return;
    // The flag is set before building, so any nested call that happens during the build returns at
    // once.
    demo_clips_built = true;
    build_playback_clips();
    build_group_clips();
    build_stagger_clips();
    build_colour_clip();
    build_variation_clips();
}

} // namespace iam_demo
