// Loop variations: the rules that turn a base value, a variation record, a loop index and a random state into
// the value of one loop pass of a clip instance.
//
// Random modes draw from the instance's random state (which then advances) unless the variation has a seed of
// its own; a seeded draw depends only on the loop index and the seed.

#include "anim/anim_internal.h"

#include <cmath>
#include <cstring>

//-----------------------------------------------------------------------------
// Constructors and random numbers
//-----------------------------------------------------------------------------

static iam_variation_float MakeFloatVariation(int mode, float amount)
{
    iam_variation_float v;
    v.mode = mode;
    v.amount = amount;
    v.min = -FLT_MAX;
    v.max = FLT_MAX;
    return v;
}

iam_variation_float iam_varf_none() { return MakeFloatVariation(iam_var_none, 0.0f); }
iam_variation_float iam_varf_inc(float amount) { return MakeFloatVariation(iam_var_inc, amount); }
iam_variation_float iam_varf_dec(float amount) { return MakeFloatVariation(iam_var_dec, amount); }
iam_variation_float iam_varf_mul(float factor) { return MakeFloatVariation(iam_var_mul, factor); }
iam_variation_float iam_varf_rand(float range) { return MakeFloatVariation(iam_var_rand, range); }
iam_variation_float iam_varf_pingpong(float amount) { return MakeFloatVariation(iam_var_pingpong, amount); }

float iam_rand01(ImU32* s)
{
    return (float)(iam_xorshift32(*s) & 0x7FFFFFFFu) / 2147483648.0f;
}

float iam_rand_signed(ImU32* s)
{
    return iam_rand01(s) * 2.0f - 1.0f;
}

namespace {

// The random state a variation draws from: seeded (loop * 1664525 + seed, the instance untouched) or the
// instance's own, written back by Commit() after the draws of a random mode.
struct VariationRandom
{
    ImU32 local;
    ImU32* instance_state;

    VariationRandom(ImU32 seed, int loop, ImU32* state)
        : local(seed != 0 ? (ImU32)loop * 1664525u + seed : (state ? *state : 0u)),
          instance_state(seed != 0 ? nullptr : state)
    {
    }
    void Commit() const
    {
        if (instance_state)
            *instance_state = local;
    }
};

bool IsRandomMode(int mode)
{
    return mode == iam_var_rand || mode == iam_var_rand_abs;
}

// 0 for even passes, else 1; negative for passes 2 and 3 of every four: 0, +1, 0, -1, ...
float PingPongFactor(int loop)
{
    if (loop % 2 == 0)
        return 0.0f;
    return loop % 4 >= 2 ? -1.0f : 1.0f;
}

float ClampFloat(float v, float min, float max)
{
    return v < min ? min : v > max ? max : v;
}

long long ClampLong(long long v, long long min, long long max)
{
    return v < min ? min : v > max ? max : v;
}

// One component of the whole-vector modes (inc, dec, mul, rand, rand_abs, pingpong).
float VaryComponent(float v, int mode, float amount, int loop, VariationRandom& random)
{
    switch (mode)
    {
    case iam_var_inc: return v + amount * (float)loop;
    case iam_var_dec: return v - amount * (float)loop;
    case iam_var_mul: return v * std::pow(amount, (float)loop);
    case iam_var_rand: return v + iam_rand_signed(&random.local) * amount;
    case iam_var_rand_abs: return v + iam_rand01(&random.local) * amount;
    case iam_var_pingpong: return v + amount * PingPongFactor(loop);
    default: return v;
    }
}

// The whole-vector rule over n components (n = 2 or 4): callback or per-component mode, then per-component
// clamping. Components draw random numbers in order x, y, z, w.
void ApplyWholeVector(float* v, int n, int mode, const float* amount, const float* min, const float* max, ImU32 seed,
                      int loop, ImU32* state, const float* callback_result)
{
    if (callback_result)
    {
        for (int i = 0; i < n; i++)
            v[i] = callback_result[i];
    }
    else
    {
        VariationRandom random(seed, loop, state);
        for (int i = 0; i < n; i++)
            v[i] = VaryComponent(v[i], mode, amount[i], loop, random);
        if (IsRandomMode(mode))
            random.Commit();
    }
    for (int i = 0; i < n; i++)
        v[i] = ClampFloat(v[i], min[i], max[i]);
}

} // namespace

//-----------------------------------------------------------------------------
// Evaluation
//-----------------------------------------------------------------------------

float iam_variation_delta(const iam_variation_float& var, int loop, ImU32* state)
{
    if (var.mode == iam_var_none)
        return 0.0f;
    VariationRandom random(var.seed, loop, state);
    switch (var.mode)
    {
    case iam_var_inc: return var.amount * (float)loop;
    case iam_var_dec: return -var.amount * (float)loop;
    case iam_var_mul: return std::pow(var.amount, (float)loop);
    case iam_var_rand:
    {
        const float d = iam_rand_signed(&random.local) * var.amount;
        random.Commit();
        return d;
    }
    case iam_var_rand_abs:
    {
        const float d = iam_rand01(&random.local) * var.amount;
        random.Commit();
        return d;
    }
    case iam_var_pingpong: return var.amount * PingPongFactor(loop);
    case iam_var_callback: return var.fn ? var.fn(loop, var.user) : 0.0f;
    default: return 0.0f;
    }
}

float iam_apply_variation_float(float base, const iam_variation_float& var, int loop, ImU32* state)
{
    if (var.mode == iam_var_none)
        return base;
    if (var.mode == iam_var_callback && var.fn)
        return ClampFloat(var.fn(loop, var.user), var.min, var.max);
    const float delta = iam_variation_delta(var, loop, state);
    if (var.mode == iam_var_mul)
        return ClampFloat(base * delta, var.min, var.max);
    return ClampFloat(base + delta, var.min, var.max);
}

int iam_apply_variation_int(int base, const iam_variation_int& var, int loop, ImU32* state)
{
    if (var.mode == iam_var_none)
        return base;
    if (var.mode == iam_var_callback && var.fn)
        return (int)ClampLong(var.fn(loop, var.user), var.min, var.max);
    // Sums in 64 bits and products in float, so that no int arithmetic overflows; clamping to [min, max] brings
    // the result back into the int range.
    const long long x = base;
    long long r;
    VariationRandom random(var.seed, loop, state);
    switch (var.mode)
    {
    case iam_var_inc: r = x + (long long)loop * var.amount; break;
    case iam_var_dec: r = x - (long long)var.amount * loop; break;
    case iam_var_mul: r = iam_float_to_int((float)base * std::pow((float)var.amount, (float)loop), base); break;
    case iam_var_rand:
        r = x + iam_float_to_int(iam_rand_signed(&random.local) * (float)var.amount, 0);
        random.Commit();
        break;
    case iam_var_rand_abs:
        r = x + iam_float_to_int(iam_rand01(&random.local) * (float)var.amount, 0);
        random.Commit();
        break;
    case iam_var_pingpong: r = x + (long long)var.amount * (long long)PingPongFactor(loop); break;
    default: return base; // (also a callback mode without a callback: unchanged and unclamped)
    }
    return iam_saturate_int(ClampLong(r, var.min, var.max));
}

// The whole-vector rule on an ImVec2 or ImVec4 (its floats in order x, y, z, w); callback, when not null, is
// the callback's value, which replaces the base.
template <typename Vec>
static Vec ApplyWholeVectorRule(const Vec& base, int mode, const Vec& amount, const Vec& min, const Vec& max,
                                ImU32 seed, const Vec* callback, int loop, ImU32* state)
{
    constexpr int n = (int)(sizeof(Vec) / sizeof(float));
    float v[n], a[n], lo[n], hi[n], cb[n];
    memcpy(v, &base, sizeof(Vec));
    memcpy(a, &amount, sizeof(Vec));
    memcpy(lo, &min, sizeof(Vec));
    memcpy(hi, &max, sizeof(Vec));
    if (callback)
        memcpy(cb, callback, sizeof(Vec));
    ApplyWholeVector(v, n, mode, a, lo, hi, seed, loop, state, callback ? cb : nullptr);
    Vec out;
    memcpy(&out, v, sizeof(Vec));
    return out;
}

// The whole-vector rule of a vec2 or vec4 variation record, with its callback when mode asks for one.
template <typename Vec, typename Var>
static Vec ApplyWholeVectorVariation(const Vec& base, const Var& var, int loop, ImU32* state)
{
    Vec callback;
    const bool use_callback = var.mode == iam_var_callback && var.fn;
    if (use_callback)
        callback = var.fn(loop, var.user);
    return ApplyWholeVectorRule(base, var.mode, var.amount, var.min, var.max, var.seed, use_callback ? &callback : nullptr,
                                loop, state);
}

ImVec2 iam_apply_variation_vec2(ImVec2 base, const iam_variation_vec2& var, int loop, ImU32* state)
{
    if (var.mode != iam_var_none)
        return ApplyWholeVectorVariation(base, var, loop, state);
    if (var.x.mode != iam_var_none || var.y.mode != iam_var_none)
    {
        // Later components first: with unseeded random modes y draws before x.
        const float y = iam_apply_variation_float(base.y, var.y, loop, state);
        const float x = iam_apply_variation_float(base.x, var.x, loop, state);
        return ImVec2(x, y);
    }
    return base;
}

// Per-component float variations, evaluated from the last component to the first.
static ImVec4 ApplyComponentVariations(ImVec4 v, const iam_variation_float& x, const iam_variation_float& y,
                                       const iam_variation_float& z, const iam_variation_float& w, int loop,
                                       ImU32* state)
{
    v.w = iam_apply_variation_float(v.w, w, loop, state);
    v.z = iam_apply_variation_float(v.z, z, loop, state);
    v.y = iam_apply_variation_float(v.y, y, loop, state);
    v.x = iam_apply_variation_float(v.x, x, loop, state);
    return v;
}

static bool AnyComponentVaries(const iam_variation_float& x, const iam_variation_float& y,
                               const iam_variation_float& z, const iam_variation_float& w)
{
    return x.mode != iam_var_none || y.mode != iam_var_none || z.mode != iam_var_none || w.mode != iam_var_none;
}

ImVec4 iam_apply_variation_vec4(ImVec4 base, const iam_variation_vec4& var, int loop, ImU32* state)
{
    if (var.mode != iam_var_none)
        return ApplyWholeVectorVariation(base, var, loop, state);
    if (AnyComponentVaries(var.x, var.y, var.z, var.w))
        return ApplyComponentVariations(base, var.x, var.y, var.z, var.w, loop, state);
    return base;
}

ImVec4 iam_apply_variation_color(ImVec4 base, const iam_variation_color& var, int loop, ImU32* state)
{
    if (var.mode != iam_var_none)
    {
        if (var.mode == iam_var_callback && var.fn)
        {
            // The callback's colour is clamped and returned as it is, without a colour-space conversion.
            const ImVec4 c = var.fn(loop, var.user);
            return ImVec4(ClampFloat(c.x, var.min.x, var.max.x), ClampFloat(c.y, var.min.y, var.max.y),
                          ClampFloat(c.z, var.min.z, var.max.z), ClampFloat(c.w, var.min.w, var.max.w));
        }
        const ImVec4 k = iam_color_to_space(base, var.color_space);
        const ImVec4 r = ApplyWholeVectorRule(k, var.mode, var.amount, var.min, var.max, var.seed, (const ImVec4*)nullptr, loop, state);
        return iam_color_from_space(r, var.color_space);
    }
    if (AnyComponentVaries(var.r, var.g, var.b, var.a))
    {
        const ImVec4 k = iam_color_to_space(base, var.color_space);
        return iam_color_from_space(ApplyComponentVariations(k, var.r, var.g, var.b, var.a, loop, state), var.color_space);
    }
    return base;
}
