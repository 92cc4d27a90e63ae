// Ease descriptors, the closed-form presets, the look-up-table cache of parametric curves (steps, cubic bezier,
// spring), custom ease slots, curve helpers, the xorshift generator and anchor sizes.
//
// Index of this file:
// [SECTION] Descriptors
// [SECTION] Closed-form presets
// [SECTION] Parametric curves
// [SECTION] Look-up-table cache
// [SECTION] Evaluation and custom slots
// [SECTION] Curve helpers
// [SECTION] Random generator and anchor size

#include "anim/anim_internal.h"

#include <cmath>
#include <cstring>

static_assert(sizeof(iam_ease_desc) == 20, "ease descriptors are hashed as 20 bytes");

//-----------------------------------------------------------------------------
// [SECTION] Descriptors
//-----------------------------------------------------------------------------

iam_ease_desc iam_ease_preset(int type)
{
    return {type, 0.0f, 0.0f, 0.0f, 0.0f};
}

iam_ease_desc iam_ease_steps_desc(int steps, int mode)
{
    return {iam_ease_steps, (float)steps, (float)mode, 0.0f, 0.0f};
}

iam_ease_desc iam_ease_bezier(float x1, float y1, float x2, float y2)
{
    return {iam_ease_cubic_bezier, x1, y1, x2, y2};
}

iam_ease_desc iam_ease_spring_desc(float mass, float stiffness, float damping, float initial_velocity)
{
    return {iam_ease_spring, mass, stiffness, damping, initial_velocity};
}

iam_ease_desc iam_ease_custom_fn(int slot)
{
    return {iam_ease_custom, (float)slot, 0.0f, 0.0f, 0.0f};
}

//-----------------------------------------------------------------------------
// [SECTION] Closed-form presets
//-----------------------------------------------------------------------------

float iam_bounce_out(float x)
{
    const float n = 7.5625f;
    if (x < 0.36363637f) // 1 / 2.75
        return n * x * x;
    if (x < 0.72727275f) // 2 / 2.75
    {
        x -= 0.54545456f;
        return n * x * x + 0.75f;
    }
    if (x < 0.90909094f) // 2.5 / 2.75
    {
        x -= 0.8181818f;
        return n * x * x + 0.9375f;
    }
    x -= 0.95454544f;
    return n * x * x + 0.984375f;
}

float iam_ease_in_curve(int family, float t)
{
    switch (family)
    {
    case 0: return t * t;
    case 1: return t * t * t;
    case 2: return t * t * t * t;
    case 3: return t * t * t * t * t;
    case 4: return 1.0f - std::cos(t * 3.1415927f / 2.0f);
    case 5: return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
    case 6: return 1.0f - std::sqrt(1.0f - t * t);
    case 7: return 2.70158f * t * t * t - 1.70158f * t * t;
    case 8:
        if (t == 0.0f || t == 1.0f)
            return t;
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * 2.0943952f); // (2.0943952 = 2pi/3)
    case 9: return 1.0f - iam_bounce_out(1.0f - t);
    default: return t;
    }
}

float iam_eval_preset_exact(int type, float t)
{
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    if (type <= iam_ease_linear || type > iam_ease_in_out_bounce)
        return t;
    const int family = (type - 1) / 3;
    switch ((type - 1) % 3)
    {
    case 0: return iam_ease_in_curve(family, t);
    case 1: return 1.0f - iam_ease_in_curve(family, 1.0f - t);
    default:
        if (t < 0.5f)
            return iam_ease_in_curve(family, 2.0f * t) / 2.0f;
        return 1.0f - iam_ease_in_curve(family, 2.0f - 2.0f * t) / 2.0f;
    }
}

float iam_eval_preset(int type, float t)
{
    return iam_eval_preset_exact(type, t);
}

//-----------------------------------------------------------------------------
// [SECTION] Parametric curves
//-----------------------------------------------------------------------------

float iam_bezier_ease(float t, float x1, float y1, float x2, float y2)
{
    float u = t;
    for (int iteration = 0; iteration < 5; iteration++)
    {
        const float v = 1.0f - u;
        const float x = 3.0f * v * v * u * x1 + 3.0f * v * u * u * x2 + u * u * u;
        const float dx = 3.0f * v * v * x1 + 6.0f * v * u * (x2 - x1) + 3.0f * u * u * (1.0f - x2);
        if (dx != 0.0f)
            u = u - (x - t) / dx;
        u = ImClamp(u, 0.0f, 1.0f);
    }
    const float v = 1.0f - u;
    return 3.0f * v * v * u * y1 + 3.0f * v * u * u * y2 + u * u * u;
}

float iam_spring_ease(float t, float mass, float stiffness, float damping, float vinit)
{
    if (mass <= 0.0f)
        mass = 1.0f;
    const float w0 = std::sqrt(stiffness / mass);
    const float zeta = damping / (2.0f * std::sqrt(stiffness * mass));
    if (zeta < 1.0f)
    {
        const float wd = w0 * std::sqrt(1.0f - zeta * zeta);
        const float b = (zeta * w0 + vinit) / wd;
        return 1.0f - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + b * std::sin(wd * t));
    }
    if (zeta == 1.0f)
        return 1.0f - std::exp(-w0 * t) * (1.0f + w0 * t);
    const float r = w0 * std::sqrt(zeta * zeta - 1.0f);
    return 1.0f - 0.5f * (std::exp(-(zeta * w0 - r) * t) + std::exp(-(zeta * w0 + r) * t));
}

// Highest step count honoured; larger (and infinite) counts cannot be told apart in a table anyway.
static constexpr float kMaxSteps = 1000000.0f;

// The value of a table-served curve at u in [0, 1].
static float parametric_curve(const iam_ease_desc& ease, float u)
{
    switch (ease.type)
    {
    case iam_ease_steps:
    {
        // Range-checked before the conversions: NaN, huge or sub-1 counts and odd modes stay defined.
        const float steps = ease.p0 >= 1.0f ? (float)(int)ImMin(ease.p0, kMaxSteps) : 1.0f;
        const int mode = (ease.p1 >= 0.0f && ease.p1 < 3.0f) ? (int)ease.p1 : 0;
        if (mode == 2)
            return ImClamp((std::floor(u * steps - 0.5f + 1e-6f) + 0.5f) / steps, 0.0f, 1.0f);
        if (mode == 1) // jump at start: the first step is taken at u = 0, the curve still ends at 1
            return ImMin((std::floor(u * steps + 1e-6f) + 1.0f) / steps, 1.0f);
        return std::floor(u * steps + 1e-6f) / steps;
    }
    case iam_ease_cubic_bezier:
        return iam_bezier_ease(u, ease.p0, ease.p1, ease.p2, ease.p3);
    case iam_ease_spring:
        return iam_spring_ease(u, ease.p0 > 0.0f ? ease.p0 : 1.0f, ease.p1 > 0.0f ? ease.p1 : 120.0f,
                               ease.p2 > 0.0f ? ease.p2 : 20.0f, ease.p3);
    default:
        return u;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Look-up-table cache
//-----------------------------------------------------------------------------

namespace {

struct EaseLutEntry
{
    iam_ease_desc desc;
    ImVector<float> samples; // sample i is the curve at i / (Size - 1)
};

struct EaseLutCache
{
    ImPool<EaseLutEntry> tables; // keyed by the descriptor's hash; entries live until the cache is reset
    int sample_count = 129;
};

EaseLutCache& LutCache()
{
    static EaseLutCache cache;
    return cache;
}

// Largest sample count honoured (4 MiB per table).
constexpr int kMaxLutSamples = 1 << 20;

} // namespace

float iam_eval_ease_lut(const iam_ease_desc& ease, float t)
{
    if (!(t > 0.0f)) // (also NaN)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    EaseLutCache& cache = LutCache();
    const ImGuiID key = ImHashData(&ease, sizeof(ease), 0);
    EaseLutEntry* entry = cache.tables.GetByKey(key);
    if (entry == nullptr)
    {
        entry = cache.tables.GetOrAddByKey(key);
        entry->desc = ease;
        const int n = cache.sample_count;
        entry->samples.resize(n);
        for (int i = 0; i < n; i++)
            entry->samples[i] = parametric_curve(ease, (float)i / (float)(n - 1));
    }
    else if (std::memcmp(&entry->desc, &ease, sizeof(ease)) != 0)
    {
        return parametric_curve(ease, t); // (another descriptor with the same hash owns the table)
    }
    // Read with the table's own sample count: tables built before a change of the count keep theirs.
    const ImVector<float>& lut = entry->samples;
    const int last = lut.Size - 1;
    const float d = t * (float)last;
    const int i = ImMin((int)d, last);
    const int j = ImMin(i + 1, last);
    return lut[i] + (lut[j] - lut[i]) * (d - (float)i);
}

void iam_set_ease_lut_samples(int count)
{
    LutCache().sample_count = count > 8 ? ImMin(count, kMaxLutSamples) : 9;
}

int iam_get_ease_lut_samples()
{
    return LutCache().sample_count;
}

int iam_ease_lut_table_count()
{
    return LutCache().tables.GetAliveCount();
}

//-----------------------------------------------------------------------------
// [SECTION] Evaluation and custom slots
//-----------------------------------------------------------------------------

static iam_custom_ease_fn g_custom_eases[16] = {};

float iam_eval_ease_desc(const iam_ease_desc& ease, float t)
{
    if (ease.type >= iam_ease_linear && ease.type <= iam_ease_in_out_bounce)
        return iam_eval_preset_exact(ease.type, t);
    if (ease.type == iam_ease_custom)
    {
        // The slot is range-checked as a float before it becomes an index (truncation toward zero).
        if (ease.p0 > -1.0f && ease.p0 < 16.0f)
        {
            if (iam_custom_ease_fn fn = g_custom_eases[(int)ease.p0])
                return fn(ImClamp(t, 0.0f, 1.0f));
        }
        return t;
    }
    return iam_eval_ease_lut(ease, t);
}

void iam_register_custom_ease(int slot, iam_custom_ease_fn fn)
{
    if (slot >= 0 && slot < IM_ARRAYSIZE(g_custom_eases))
        g_custom_eases[slot] = fn;
}

iam_custom_ease_fn iam_get_custom_ease(int slot)
{
    return (slot >= 0 && slot < IM_ARRAYSIZE(g_custom_eases)) ? g_custom_eases[slot] : nullptr;
}

void iam_reset_easing_state()
{
    for (iam_custom_ease_fn& fn : g_custom_eases)
        fn = nullptr;
    EaseLutCache& cache = LutCache();
    cache.tables.Clear();
    cache.sample_count = 129;
}

//-----------------------------------------------------------------------------
// [SECTION] Curve helpers
//-----------------------------------------------------------------------------

ImVec2 iam_bezier_quadratic(ImVec2 p0, ImVec2 p1, ImVec2 p2, float t)
{
    const float u = 1.0f - t;
    return p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
}

ImVec2 iam_bezier_quadratic_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, float t)
{
    return (p1 - p0) * (2.0f * (1.0f - t)) + (p2 - p1) * (2.0f * t);
}

ImVec2 iam_bezier_cubic(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t)
{
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

ImVec2 iam_bezier_cubic_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t)
{
    const float u = 1.0f - t;
    return (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
}

ImVec2 iam_catmull_rom(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t, float tension)
{
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    return p0 * (-s * t3 + 2.0f * s * t2 - s * t) + p1 * ((2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f) +
           p2 * ((s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t) + p3 * (s * t3 - s * t2);
}

ImVec2 iam_catmull_rom_deriv(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, float t, float tension)
{
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t;
    return p0 * (-3.0f * s * t2 + 4.0f * s * t - s) + p1 * (3.0f * (2.0f - s) * t2 + 2.0f * (s - 3.0f) * t) +
           p2 * (3.0f * (s - 2.0f) * t2 + 2.0f * (3.0f - 2.0f * s) * t + s) + p3 * (3.0f * s * t2 - 2.0f * s * t);
}

//-----------------------------------------------------------------------------
// [SECTION] Random generator and anchor size
//-----------------------------------------------------------------------------

ImU32 iam_xorshift32(ImU32& state)
{
    ImU32 x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

ImVec2 iam_anchor_size(int space)
{
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (ctx == nullptr)
        return ImVec2(0.0f, 0.0f);
    if (space == iam_anchor_viewport)
        return ImGui::GetIO().DisplaySize;
    // The window-based spaces need a current window (any frame has one, outside a frame there is none).
    if (ctx->CurrentWindow == nullptr)
        return ImVec2(0.0f, 0.0f);
    switch (space)
    {
    case iam_anchor_window_content: return ImGui::GetContentRegionAvail();
    case iam_anchor_window: return ImGui::GetWindowSize();
    case iam_anchor_last_item: return ImGui::GetItemRectMax() - ImGui::GetItemRectMin();
    default: return ImVec2(0.0f, 0.0f);
    }
}
