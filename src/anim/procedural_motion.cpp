// Procedural motion: noise channels, oscillators, triggered shakes and continuous wiggles for float, int, vec2,
// vec4 and colour values, with the per-id states they keep.
//
// Index of this file:
// [SECTION] States and shared helpers
// [SECTION] Noise channels
// [SECTION] Oscillators
// [SECTION] Shakes and wiggles

#include "anim/anim_internal.h"

#include <cmath>

//-----------------------------------------------------------------------------
// [SECTION] States and shared helpers
//-----------------------------------------------------------------------------

static ImPool<iam_noise_state> g_noise_states;
// Oscillator states are keyed by id and hold a time plus the engine frame of their last advance.
static ImPool<iam_osc_state> g_osc_states;
static ImPool<iam_shake_state> g_shake_states; // shared by shakes and wiggles

// Ids of the y, z and w components of vector and colour shakes and wiggles.
static constexpr ImGuiID kComponentSalt[4] = {0u, 0x12345678u, 0x23456789u, 0x3456789Au};

// Clearing the pools drops every id's time and shake flags, so the next call for any id gets a
// newly added state from GetOrAddByKey.
void iam_reset_procedural_state()
{
    g_noise_states.Clear();
    g_osc_states.Clear();
    g_shake_states.Clear();
}

float iam_wave(int type, float x)
{
    const float p = x - std::floor(x);
    switch (type)
    {
    case iam_wave_triangle: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    case iam_wave_sawtooth: return 2.0f * p - 1.0f;
    case iam_wave_square: return p < 0.5f ? 1.0f : -1.0f;
    default: return std::sin(2.0f * p * 3.1415927f);
    }
}

// Integer bit mixing of n; only the low 16 bits of the result are kept and mapped onto [-1, 1): 0
// gives -1, 32768 gives 0 and 65535 gives about 0.99997. Equal inputs always give equal outputs,
// which lets adjacent shake steps share values.
float iam_hash_float(ImU32 n)
{
    n = (n ^ 61u ^ (n >> 16)) * 9u;
    n ^= n >> 4;
    n *= 0x27D4EB2Du;
    n ^= n >> 15;
    return (float)(n & 0xFFFFu) / 32768.0f - 1.0f;
}

static float Clamp01(float v)
{
    return ImClamp(v, 0.0f, 1.0f);
}

// Keeps a hue in [0, 1) for inputs above -1: 1.1 becomes 0.1 and -0.2 becomes 0.8.
static float WrapHue(float h)
{
    return std::fmod(h + 1.0f, 1.0f);
}

// Adds o in the chosen space and converts back. Linear sRGB and OKLab sums pass unclamped; HSV
// wraps the hue (x) and clamps the rest; OKLCH wraps only its z hue; any other space adds to the
// colour's own components and clamps each to [0, 1].
ImVec4 iam_color_offset(const ImVec4& base_color, const ImVec4& o, int color_space)
{
    switch (color_space)
    {
    case iam_col_srgb_linear:
    case iam_col_oklab:
    {
        const ImVec4 c = iam_color_to_space(base_color, color_space);
        return iam_color_from_space(ImVec4(c.x + o.x, c.y + o.y, c.z + o.z, c.w + o.w), color_space);
    }
    case iam_col_hsv:
    {
        const ImVec4 c = iam_rgb_to_hsv(base_color);
        return iam_hsv_to_rgb(ImVec4(WrapHue(c.x + o.x), Clamp01(c.y + o.y), Clamp01(c.z + o.z), Clamp01(c.w + o.w)));
    }
    case iam_col_oklch:
    {
        const ImVec4 c = iam_srgb_to_oklch(base_color);
        return iam_oklch_to_srgb(ImVec4(c.x + o.x, c.y + o.y, WrapHue(c.z + o.z), c.w + o.w));
    }
    default:
        return ImVec4(Clamp01(base_color.x + o.x), Clamp01(base_color.y + o.y), Clamp01(base_color.z + o.z),
                      Clamp01(base_color.w + o.w));
    }
}

// The int forms round the float form half away from zero.
static int RoundToInt(float f)
{
    // Adding 0.5 with f's sign pushes halves outward before conversion: 2.5 becomes 3.0 and -2.5
    // becomes -3.0.
    return iam_float_to_int(f + 0.5f * (f > 0.0f ? 1.0f : -1.0f), 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Noise channels
//-----------------------------------------------------------------------------

// The id's noise time after this call's advance (every call, no time scale).
static float AdvanceNoise(ImGuiID id, float dt)
{
    iam_noise_state* state = g_noise_states.GetOrAddByKey(id);
    // Noise time grows on every call, not once per frame, so reading one id twice in a frame
    // advances it by 2 * dt.
    state->time += dt;
    return state->time;
}

float iam_noise_channel_float(ImGuiID id, float frequency, float amplitude, const iam_noise_opts& opts, float dt)
{
    const float time = AdvanceNoise(id, dt);
    return iam_noise_2d(time * frequency, 0.0f, opts) * amplitude;
}

ImVec2 iam_noise_channel_vec2(ImGuiID id, ImVec2 frequency, ImVec2 amplitude, const iam_noise_opts& opts, float dt)
{
    const float time = AdvanceNoise(id, dt);
    // Each component reads its own row of the 2D noise (y = 0, 100, 200, 300), so components move
    // differently while sharing one time.
    return ImVec2(iam_noise_2d(time * frequency.x, 0.0f, opts) * amplitude.x,
                  iam_noise_2d(time * frequency.y, 100.0f, opts) * amplitude.y);
}

ImVec4 iam_noise_channel_vec4(ImGuiID id, ImVec4 frequency, ImVec4 amplitude, const iam_noise_opts& opts, float dt)
{
    const float time = AdvanceNoise(id, dt);
    return ImVec4(iam_noise_2d(time * frequency.x, 0.0f, opts) * amplitude.x,
                  iam_noise_2d(time * frequency.y, 100.0f, opts) * amplitude.y,
                  iam_noise_2d(time * frequency.z, 200.0f, opts) * amplitude.z,
                  iam_noise_2d(time * frequency.w, 300.0f, opts) * amplitude.w);
}

ImVec4 iam_noise_channel_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency,
                               const iam_noise_opts& opts, int color_space, float dt)
{
    // The single frequency drives all four channels, and the offsets are then applied in
    // color_space by iam_color_offset.
    const ImVec4 o =
        iam_noise_channel_vec4(id, ImVec4(frequency, frequency, frequency, frequency), amplitude, opts, dt);
    return iam_color_offset(base_color, o, color_space);
}

// Fixed settings for the smooth_noise forms: two Perlin octaves, the second at double frequency
// and half weight, seed 0; their speed argument becomes the noise frequency.
static iam_noise_opts SmoothNoiseOpts()
{
    iam_noise_opts opts;
    opts.type = iam_noise_perlin;
    opts.octaves = 2;
    opts.persistence = 0.5f;
    opts.lacunarity = 2.0f;
    opts.seed = 0;
    return opts;
}

float iam_smooth_noise_float(ImGuiID id, float amplitude, float speed, float dt)
{
    return iam_noise_channel_float(id, speed, amplitude, SmoothNoiseOpts(), dt);
}

ImVec2 iam_smooth_noise_vec2(ImGuiID id, ImVec2 amplitude, float speed, float dt)
{
    return iam_noise_channel_vec2(id, ImVec2(speed, speed), amplitude, SmoothNoiseOpts(), dt);
}

ImVec4 iam_smooth_noise_vec4(ImGuiID id, ImVec4 amplitude, float speed, float dt)
{
    return iam_noise_channel_vec4(id, ImVec4(speed, speed, speed, speed), amplitude, SmoothNoiseOpts(), dt);
}

ImVec4 iam_smooth_noise_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float speed, int color_space, float dt)
{
    return iam_noise_channel_color(id, base_color, amplitude, speed, SmoothNoiseOpts(), color_space, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Oscillators
//-----------------------------------------------------------------------------

// The id's oscillator time, advanced by the scaled dt on the first call of each engine frame.
static float AdvanceOscillator(ImGuiID id, float dt)
{
    iam_osc_state* state = g_osc_states.GetOrAddByKey(id);
    // Only the first call per engine frame advances, scaled by time_scale; later calls that frame
    // read the same time whatever dt they pass, so channels driven by one id stay in phase.
    if (state->frame != g_iam_engine.frame)
    {
        state->time += dt * g_iam_engine.time_scale;
        state->frame = g_iam_engine.frame;
    }
    return state->time;
}

float iam_oscillate(ImGuiID id, float amplitude, float frequency, int wave_type, float phase, float dt)
{
    const float time = AdvanceOscillator(id, dt);
    // Phase is in cycles and is added after scaling: frequency 2 at time 0.125 gives x = 0.25, the
    // sine's peak.
    return amplitude * iam_wave(wave_type, time * frequency + phase);
}

int iam_oscillate_int(ImGuiID id, int amplitude, float frequency, int wave_type, float phase, float dt)
{
    return RoundToInt(iam_oscillate(id, (float)amplitude, frequency, wave_type, phase, dt));
}

ImVec2 iam_oscillate_vec2(ImGuiID id, ImVec2 amplitude, ImVec2 frequency, int wave_type, ImVec2 phase, float dt)
{
    const float time = AdvanceOscillator(id, dt);
    return ImVec2(amplitude.x * iam_wave(wave_type, time * frequency.x + phase.x),
                  amplitude.y * iam_wave(wave_type, time * frequency.y + phase.y));
}

ImVec4 iam_oscillate_vec4(ImGuiID id, ImVec4 amplitude, ImVec4 frequency, int wave_type, ImVec4 phase, float dt)
{
    const float time = AdvanceOscillator(id, dt);
    return ImVec4(amplitude.x * iam_wave(wave_type, time * frequency.x + phase.x),
                  amplitude.y * iam_wave(wave_type, time * frequency.y + phase.y),
                  amplitude.z * iam_wave(wave_type, time * frequency.z + phase.z),
                  amplitude.w * iam_wave(wave_type, time * frequency.w + phase.w));
}

ImVec4 iam_oscillate_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency, int wave_type,
                           float phase, int color_space, float dt)
{
    // One wave value w scales all four amplitude channels, so the colour offsets rise and fall
    // together.
    const float w = iam_wave(wave_type, AdvanceOscillator(id, dt) * frequency + phase);
    return iam_color_offset(base_color, ImVec4(amplitude.x * w, amplitude.y * w, amplitude.z * w, amplitude.w * w),
                            color_space);
}

//-----------------------------------------------------------------------------
// [SECTION] Shakes and wiggles
//-----------------------------------------------------------------------------

// The id's shake state after this frame's advance (once per engine frame, scaled dt; the time since the
// trigger grows only while the shake is active).
static iam_shake_state* AdvanceShake(ImGuiID id, float dt)
{
    iam_shake_state* state = g_shake_states.GetOrAddByKey(id);
    if (state->frame != g_iam_engine.frame)
    {
        const float g = dt * g_iam_engine.time_scale;
        // elapsed counts time since the last trigger only while active and drives the fade; time
        // always grows, so the random steps keep moving for wiggles on the same state.
        if (state->active)
            state->elapsed += g;
        state->time += g;
        state->frame = g_iam_engine.frame;
    }
    return state;
}

// Two successive random values of id's sequence around time and the position f in [0, 1] between them, at
// frequency steps per second. A frequency that is not a positive finite number holds the first value (k = 0,
// f = 0) rather than dividing by zero.
struct RandomStep
{
    float h0;
    float h1;
    float f;
};

static RandomStep StepAt(ImGuiID id, float time, float frequency)
{
    int k = 0;
    float f = 0.0f;
    if (frequency > 0.0f && frequency <= FLT_MAX)
    {
        const float period = 1.0f / frequency;
        // For frequency 10 and time 0.35 the period is 0.1; if the conversion gives k = 3, then f
        // = (0.35 - 0.3) / 0.1 = 0.5.
        k = iam_float_to_int(time / period, 0);
        // Clamping keeps f in [0, 1] whichever way the conversion rounds time / period.
        f = ImClamp((time - (float)k * period) / period, 0.0f, 1.0f);
    }
    // The base index wraps modulo 2^32. Step k's h1 hashes the same number as step k + 1's h0, so
    // consecutive steps join without a jump.
    const ImU32 base = id + (ImU32)k;
    return RandomStep{iam_hash_float(base), iam_hash_float(base + 1u), f};
}

void iam_trigger_shake(ImGuiID id)
{
    // The first salt is 0, so the loop restarts the scalar id and every per-component key that the
    // vec2, vec4 and colour shakes use for that id.
    for (ImGuiID salt : kComponentSalt)
    {
        iam_shake_state* state = g_shake_states.GetOrAddByKey(id ^ salt);
        state->active = true;
        // Only elapsed restarts; time keeps its value, so the random pattern continues instead of
        // repeating from its start.
        state->elapsed = 0.0f;
    }
}

float iam_shake(ImGuiID id, float intensity, float frequency, float decay_time, float dt)
{
    iam_shake_state* state = AdvanceShake(id, dt);
    // A decay_time of zero or below ends the shake at once, since elapsed starts at 0, which also
    // keeps the fade below from dividing by zero.
    if (state->active && state->elapsed < decay_time)
    {
        const RandomStep s = StepAt(id, state->time, frequency);
        // The fade falls linearly and is squared: decay_time 0.5 and elapsed 0.25 give fade 0.5,
        // scaling the value by 0.25; within a step the value runs in a straight line from h0 to
        // h1.
        const float fade = 1.0f - state->elapsed / decay_time;
        return (s.h0 + s.f * (s.h1 - s.h0)) * intensity * fade * fade;
    }
    // Once expired the state stays inactive and returns 0 until iam_trigger_shake sets it again.
    state->active = false;
    return 0.0f;
}

int iam_shake_int(ImGuiID id, int intensity, float frequency, float decay_time, float dt)
{
    return RoundToInt(iam_shake(id, (float)intensity, frequency, decay_time, dt));
}

ImVec2 iam_shake_vec2(ImGuiID id, ImVec2 intensity, float frequency, float decay_time, float dt)
{
    // Each component uses key id ^ salt, giving it its own state and random sequence; x uses id
    // unchanged, so it shares its state with iam_shake(id).
    return ImVec2(iam_shake(id ^ kComponentSalt[0], intensity.x, frequency, decay_time, dt),
                  iam_shake(id ^ kComponentSalt[1], intensity.y, frequency, decay_time, dt));
}

ImVec4 iam_shake_vec4(ImGuiID id, ImVec4 intensity, float frequency, float decay_time, float dt)
{
    return ImVec4(iam_shake(id ^ kComponentSalt[0], intensity.x, frequency, decay_time, dt),
                  iam_shake(id ^ kComponentSalt[1], intensity.y, frequency, decay_time, dt),
                  iam_shake(id ^ kComponentSalt[2], intensity.z, frequency, decay_time, dt),
                  iam_shake(id ^ kComponentSalt[3], intensity.w, frequency, decay_time, dt));
}

ImVec4 iam_shake_color(ImGuiID id, ImVec4 base_color, ImVec4 intensity, float frequency, float decay_time,
                       int color_space, float dt)
{
    return iam_color_offset(base_color, iam_shake_vec4(id, intensity, frequency, decay_time, dt), color_space);
}

float iam_wiggle(ImGuiID id, float amplitude, float frequency, float dt)
{
    const iam_shake_state* state = AdvanceShake(id, dt);
    const RandomStep s = StepAt(id, state->time, frequency);
    // Smoothstep f^2 (3 - 2f) eases each step so the curve is flat where steps join: f = 0.25
    // gives 0.15625 of the way from h0 to h1, f = 0.5 gives half. Wiggles ignore active and
    // elapsed and never stop.
    return amplitude * (s.h0 + s.f * s.f * (3.0f - 2.0f * s.f) * (s.h1 - s.h0));
}

int iam_wiggle_int(ImGuiID id, int amplitude, float frequency, float dt)
{
    return RoundToInt(iam_wiggle(id, (float)amplitude, frequency, dt));
}

ImVec2 iam_wiggle_vec2(ImGuiID id, ImVec2 amplitude, float frequency, float dt)
{
    return ImVec2(iam_wiggle(id ^ kComponentSalt[0], amplitude.x, frequency, dt),
                  iam_wiggle(id ^ kComponentSalt[1], amplitude.y, frequency, dt));
}

ImVec4 iam_wiggle_vec4(ImGuiID id, ImVec4 amplitude, float frequency, float dt)
{
    return ImVec4(iam_wiggle(id ^ kComponentSalt[0], amplitude.x, frequency, dt),
                  iam_wiggle(id ^ kComponentSalt[1], amplitude.y, frequency, dt),
                  iam_wiggle(id ^ kComponentSalt[2], amplitude.z, frequency, dt),
                  iam_wiggle(id ^ kComponentSalt[3], amplitude.w, frequency, dt));
}

ImVec4 iam_wiggle_color(ImGuiID id, ImVec4 base_color, ImVec4 amplitude, float frequency, int color_space, float dt)
{
    return iam_color_offset(base_color, iam_wiggle_vec4(id, amplitude, frequency, dt), color_space);
}
