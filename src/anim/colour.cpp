// Colour spaces (sRGB, linear RGB, HSV, OKLab, OKLCH), the colour blend, colour tweens and their variants,
// gradients and the gradient tween.
//
// Index of this file:
// [SECTION] Conversions
// [SECTION] Blending
// [SECTION] Colour tweens
// [SECTION] Gradients
// [SECTION] Gradient tween

#include "anim/anim_internal.h"

#include <cmath>

//-----------------------------------------------------------------------------
// [SECTION] Conversions
//-----------------------------------------------------------------------------

static float DecodeSrgb(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

static float EncodeSrgb(float c)
{
    // Inverse of DecodeSrgb, using 0.41666666 as 1/2.4, so 0.214 encodes back to about 0.5. Alpha
    // never passes through either curve.
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

// Only x, y and z are converted; w (alpha) passes through untouched, as in every conversion in
// this file.
ImVec4 iam_srgb_to_linear(ImVec4 c)
{
    return ImVec4(DecodeSrgb(c.x), DecodeSrgb(c.y), DecodeSrgb(c.z), c.w);
}

ImVec4 iam_linear_to_srgb(ImVec4 c)
{
    return ImVec4(EncodeSrgb(c.x), EncodeSrgb(c.y), EncodeSrgb(c.z), c.w);
}

ImVec4 iam_rgb_to_hsv(ImVec4 c)
{
    const float max = ImMax(c.x, ImMax(c.y, c.z));
    const float min = ImMin(c.x, ImMin(c.y, c.z));
    const float delta = max - min;
    // Hue and saturation come out as fractions in [0, 1). A black input has max 0, so saturation
    // is 0 rather than a division by zero.
    const float s = max != 0.0f ? delta / max : 0.0f;
    float h = 0.0f;
    // A grey input (delta 0) keeps hue 0.
    if (delta != 0.0f)
    {
        if (c.x == max) // (ties go to red, then green)
            h = std::fmod((c.y - c.z) / delta, 6.0f);
        else if (c.y == max)
            h = (c.z - c.x) / delta + 2.0f;
        else
            h = (c.x - c.y) / delta + 4.0f;
        h /= 6.0f;
        // fmod keeps the sign, so a red with blue above green goes negative and wraps. For
        // example, (1, 0, 0.5) gives -0.5/6 = -0.083, which becomes 0.917.
        if (h < 0.0f)
            h += 1.0f;
    }
    return ImVec4(h, s, max, c.w);
}

ImVec4 iam_hsv_to_rgb(ImVec4 c)
{
    const float s = c.y;
    const float v = c.z;
    // Zero or negative saturation short-circuits to grey, and the hue is ignored.
    if (s <= 0.0f)
        return ImVec4(v, v, v, c.w);
    // The hue is wrapped into [0, 1), so 1.25 and -0.75 both read as 0.25.
    float h = std::fmod(c.x, 1.0f);
    if (h < 0.0f)
        h += 1.0f;
    const float h6 = h * 6.0f;
    const float i = std::floor(h6);
    // h6 splits into a sector index i and a fraction f. For h = 0.25: h6 = 1.5, i = 1 and f = 0.5,
    // so case 1 returns (q, v, p) with q = v*(1 - 0.5*s).
    const float f = h6 - i;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // A tiny negative hue plus 1 can round to exactly 1, giving i = 6. The double modulo folds
    // that, and any negative value, back into sectors 0..5.
    switch (((iam_float_to_int(i, 0) % 6) + 6) % 6) // (a NaN hue reads as sector 0)
    {
    case 0: return ImVec4(v, t, p, c.w);
    case 1: return ImVec4(q, v, p, c.w);
    case 2: return ImVec4(p, v, t, c.w);
    case 3: return ImVec4(p, q, v, c.w);
    case 4: return ImVec4(t, p, v, c.w);
    default: return ImVec4(v, p, q, c.w);
    }
}

ImVec4 iam_srgb_to_oklab(ImVec4 c)
{
    // The colour is decoded to linear RGB first, mixed into three responses, cube-rooted, then
    // mixed again into L, a and b. For white, l, m and s are each about 1, giving L about 1 with a
    // and b about 0.
    const ImVec4 lin = iam_srgb_to_linear(c);
    const float l = 0.4122214708f * lin.x + 0.5363325363f * lin.y + 0.0514459929f * lin.z;
    const float m = 0.2119034982f * lin.x + 0.6806995451f * lin.y + 0.1073969566f * lin.z;
    const float s = 0.0883024619f * lin.x + 0.2817188376f * lin.y + 0.6299787005f * lin.z;
    const float l_ = std::cbrt(l);
    const float m_ = std::cbrt(m);
    const float s_ = std::cbrt(s);
    return ImVec4(0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
                  1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
                  0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_, c.w);
}

ImVec4 iam_oklab_to_srgb(ImVec4 c)
{
    const float l_ = c.x + 0.3963377774f * c.y + 0.2158037573f * c.z;
    const float m_ = c.x - 0.1055613458f * c.y - 0.0638541728f * c.z;
    const float s_ = c.x - 0.0894841775f * c.y - 1.2914855480f * c.z;
    // Cubing undoes the cube root. The linear result is clamped to [0, 1] per channel before
    // encoding, so out-of-gamut Lab values land on the gamut edge and the sRGB curve never sees a
    // negative base.
    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;
    const ImVec4 lin(ImClamp(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s, 0.0f, 1.0f),
                     ImClamp(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s, 0.0f, 1.0f),
                     ImClamp(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s, 0.0f, 1.0f), c.w);
    return iam_linear_to_srgb(lin);
}

ImVec4 iam_oklab_to_oklch(ImVec4 c)
{
    const float chroma = std::sqrt(c.y * c.y + c.z * c.z);
    // Chroma is the length of (a, b). The atan2 angle is divided by 2π to give a fraction of a
    // turn in [0, 1), the same hue unit HSV uses and LerpHue expects.
    float hue = std::atan2(c.z, c.y) / 6.2831855f;
    if (hue < 0.0f)
        hue += 1.0f;
    return ImVec4(c.x, chroma, hue, c.w);
}

ImVec4 iam_oklch_to_oklab(ImVec4 c)
{
    // The hue is turned from a fraction of a turn back into radians.
    const float angle = c.z * 2.0f * 3.1415927f;
    return ImVec4(c.x, c.y * std::cos(angle), c.y * std::sin(angle), c.w);
}

ImVec4 iam_srgb_to_oklch(ImVec4 c)
{
    return iam_oklab_to_oklch(iam_srgb_to_oklab(c));
}

ImVec4 iam_oklch_to_srgb(ImVec4 c)
{
    return iam_oklab_to_srgb(iam_oklch_to_oklab(c));
}

ImVec4 iam_color_to_space(ImVec4 c, int space)
{
    switch (space)
    {
    case iam_col_srgb_linear: return iam_srgb_to_linear(c);
    case iam_col_hsv: return iam_rgb_to_hsv(c);
    case iam_col_oklab: return iam_srgb_to_oklab(c);
    case iam_col_oklch: return iam_srgb_to_oklch(c);
    // Any other space id falls through, and the colour is returned unchanged as plain sRGB.
    default: return c;
    }
}

// Inverse of iam_color_to_space for the same space id, so a round trip through one id returns an
// sRGB colour.
ImVec4 iam_color_from_space(ImVec4 c, int space)
{
    switch (space)
    {
    case iam_col_srgb_linear: return iam_linear_to_srgb(c);
    case iam_col_hsv: return iam_hsv_to_rgb(c);
    case iam_col_oklab: return iam_oklab_to_srgb(c);
    case iam_col_oklch: return iam_oklch_to_srgb(c);
    default: return c;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Blending
//-----------------------------------------------------------------------------

// Hue from ha toward hb the shorter way round, wrapped back into [0, 1].
static float LerpHue(float ha, float hb, float t)
{
    // ha and hb lie in [0, 1], so the fmod argument lies in [0.5, 2.5] and dh in [-0.5, 0.5). For
    // ha = 0.9 and hb = 0.1: fmod(0.7, 1) - 0.5 = 0.2, so the hue moves forward through 1.0
    // instead of back by 0.8.
    const float dh = std::fmod(hb - ha + 1.5f, 1.0f) - 0.5f;
    float h = ha + dh * t;
    if (h < 0.0f)
        h += 1.0f;
    else if (h > 1.0f)
        h -= 1.0f;
    return h;
}

static float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

ImVec4 iam_lerp_color(ImVec4 a, ImVec4 b, float t, int space)
{
    // Linear RGB and OKLab are Cartesian, so their components blend directly. HSV and OKLCH carry
    // an angular hue that must go through LerpHue. Any other id blends the raw sRGB components.
    switch (space)
    {
    case iam_col_srgb_linear:
    case iam_col_oklab:
        return iam_color_from_space(iam_vec4_lerp(iam_color_to_space(a, space), iam_color_to_space(b, space), t), space);
    case iam_col_hsv:
    {
        const ImVec4 ha = iam_rgb_to_hsv(a);
        const ImVec4 hb = iam_rgb_to_hsv(b);
        // Alpha is blended here as w. A grey end has hue 0, so the hue path starts from red's hue.
        return iam_hsv_to_rgb(ImVec4(LerpHue(ha.x, hb.x, t), Lerp(ha.y, hb.y, t), Lerp(ha.z, hb.z, t), Lerp(ha.w, hb.w, t)));
    }
    case iam_col_oklch:
    {
        const ImVec4 la = iam_srgb_to_oklch(a);
        const ImVec4 lb = iam_srgb_to_oklch(b);
        return iam_oklch_to_srgb(ImVec4(Lerp(la.x, lb.x, t), Lerp(la.y, lb.y, t), LerpHue(la.z, lb.z, t), Lerp(la.w, lb.w, t)));
    }
    default:
        return iam_vec4_lerp(a, b, t);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Colour tweens
//-----------------------------------------------------------------------------

ImVec4 iam_tween_color(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration, const iam_ease_desc& ease,
                       int policy, int color_space, float /*dt*/, ImVec4 init_value)
{
    // The dt argument is ignored here. The colour pool, ids, policy and colour space all go to the
    // shared iam_tween_step.
    return iam_tween_step(iam_color_pool(), id, channel_id, target, duration, ease, policy, color_space, init_value);
}

ImVec4 iam_tween_color_rel(ImGuiID id, ImGuiID channel_id, ImVec4 percent, ImVec4 offset, float duration,
                           const iam_ease_desc& ease, int policy, int color_space, int /*anchor_space*/, float dt)
{
    // The target is percent plus offset, component by component. anchor_space is ignored, so
    // percent is not scaled by anything.
    const ImVec4 target(percent.x + offset.x, percent.y + offset.y, percent.z + offset.z, percent.w + offset.w);
    return iam_tween_color(id, channel_id, target, duration, ease, policy, color_space, dt);
}

ImVec4 iam_tween_color_resolved(ImGuiID id, ImGuiID channel_id, iam_vec4_resolver fn, void* user, float duration,
                                const iam_ease_desc& ease, int policy, int color_space, float dt)
{
    // A null resolver makes the target opaque black.
    const ImVec4 target = fn ? fn(user) : ImVec4(0.0f, 0.0f, 0.0f, 1.0f);
    return iam_tween_color(id, channel_id, target, duration, ease, policy, color_space, dt);
}

ImVec4 iam_tween_color_per_axis(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration,
                                const iam_ease_per_axis& ease, int policy, int color_space, float dt)
{
    static const char* const kSuffixes[4] = {"_pa_r", "_pa_g", "_pa_b", "_pa_a"};
    const iam_ease_desc* eases[4] = {&ease.x, &ease.y, &ease.z, &ease.w};
    // The target is converted into the working space first, so each float channel animates a
    // working-space component, and the result is converted back at the end.
    const ImVec4 work = iam_color_to_space(target, color_space);
    const float goals[4] = {work.x, work.y, work.z, work.w};
    const float scaled_dt = dt * g_iam_engine.time_scale;
    float values[4];
    // One component at a time: a get_or_add may move the pool's records.
    for (int i = 0; i < 4; i++)
    {
        iam_channel_float* ch =
            iam_float_pool().get_or_add(iam_channel_key(id, iam_per_axis_channel(channel_id, kSuffixes[i])));
        // A component restarts when its goal moves by more than kIamEpsilon or its previous run
        // has already finished.
        const bool changed = std::fabs(ch->target - goals[i]) > kIamEpsilon || ch->progress >= 1.0f;
        if (changed && policy == iam_policy_cut)
        {
            ch->cut_to(goals[i], *eases[i], policy, 0);
        }
        else
        {
            if (changed)
            {
                // If a run is still in progress and time advances, the channel is evaluated first
                // so current reflects this frame before begin_segment is called.
                if (ch->update_progress() < 1.0f && scaled_dt > 0.0f)
                    ch->evaluate();
                ch->begin_segment(goals[i], duration, *eases[i], policy, 0);
            }
            ch->evaluate();
        }
        values[i] = ch->current;
    }
    return iam_color_from_space(ImVec4(values[0], values[1], values[2], values[3]), color_space);
}

//-----------------------------------------------------------------------------
// [SECTION] Gradients
//-----------------------------------------------------------------------------

iam_gradient& iam_gradient::add(float position, const ImVec4& color)
{
    int at = 0;
    // The new stop goes after every stop at or below its position, so stops stay ascending and
    // equal positions keep insertion order. Adding 0.5 to {0, 0.5, 1} inserts at index 2.
    while (at < positions.Size && !(positions[at] > position))
        at++;
    positions.insert(positions.Data + at, position);
    colors.insert(colors.Data + at, color);
    return *this;
}

ImVec4 iam_gradient::sample(float t, int color_space) const
{
    // The shorter of the two vectors bounds every index.
    const int count = ImMin(positions.Size, colors.Size);
    // An empty gradient samples as opaque white.
    if (count == 0)
        return ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    // t outside the first and last positions clamps to the end colours.
    if (count == 1 || t <= positions[0])
        return colors[0];
    if (t >= positions[count - 1])
        return colors[count - 1];
    for (int i = 0; i + 1 < count; i++)
    {
        if (positions[i] <= t && t <= positions[i + 1])
        {
            const float gap = positions[i + 1] - positions[i];
            // A zero-width gap blends with local 0 instead of dividing by zero. With stops at 0
            // and 0.5, t = 0.2 gives local 0.4.
            const float local = gap > kIamEpsilon ? (t - positions[i]) / gap : 0.0f;
            return iam_lerp_color(colors[i], colors[i + 1], local, color_space);
        }
    }
    return colors[count - 1]; // (unordered positions)
}

iam_gradient iam_gradient::solid(const ImVec4& c)
{
    iam_gradient g;
    // A solid gradient is two stops of the same colour, so sampling and blending work as for any
    // other gradient.
    g.add(0.0f, c).add(1.0f, c);
    return g;
}

iam_gradient iam_gradient::two_color(const ImVec4& a, const ImVec4& b)
{
    iam_gradient g;
    g.add(0.0f, a).add(1.0f, b);
    return g;
}

iam_gradient iam_gradient::three_color(const ImVec4& a, const ImVec4& b, const ImVec4& c)
{
    iam_gradient g;
    g.add(0.0f, a).add(0.5f, b).add(1.0f, c);
    return g;
}

iam_gradient iam_gradient_lerp(const iam_gradient& a, const iam_gradient& b, float t, int color_space)
{
    // The result has a stop wherever either input has one. A position from b within kIamEpsilon of
    // an existing one is dropped. For a {0, 1} and b {0, 0.5, 1}, the positions are {0, 0.5, 1}.
    ImVector<float> all = a.positions;
    for (float p : b.positions)
    {
        bool taken = false;
        for (float q : all)
            taken = taken || std::fabs(p - q) < kIamEpsilon;
        if (!taken)
            all.push_back(p);
    }
    // After this sort the positions are ascending, so each add below appends at the end.
    for (int i = 0; i < all.Size; i++)
        for (int j = i + 1; j < all.Size; j++)
            if (all[i] > all[j])
                ImSwap(all[i], all[j]);
    iam_gradient result;
    for (float p : all)
        result.add(p, iam_lerp_color(a.sample(p, color_space), b.sample(p, color_space), t, color_space));
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] Gradient tween
//-----------------------------------------------------------------------------

namespace {

bool SameGradient(const iam_gradient& a, const iam_gradient& b)
{
    // Stops are compared pairwise in order, within kIamEpsilon on positions and on each colour
    // component.
    if (a.positions.Size != b.positions.Size || a.colors.Size != b.colors.Size)
        return false;
    for (int i = 0; i < a.positions.Size; i++)
        if (std::fabs(a.positions[i] - b.positions[i]) > kIamEpsilon)
            return false;
    for (int i = 0; i < a.colors.Size; i++)
    {
        const ImVec4& x = a.colors[i];
        const ImVec4& y = b.colors[i];
        if (std::fabs(x.x - y.x) > kIamEpsilon || std::fabs(x.y - y.y) > kIamEpsilon ||
            std::fabs(x.z - y.z) > kIamEpsilon || std::fabs(x.w - y.w) > kIamEpsilon)
            return false;
    }
    return true;
}

// Gradient channels: whole gradients blended stop by stop.
struct GradientKind
{
    using value_type = iam_gradient;
    // GradientKind adapts gradients to iam_channel. It supplies the value type, an empty start
    // gradient, the OKLab default space and iam_gradient_lerp as the blend.
    static constexpr int kDefaultSpace = iam_col_oklab;
    static iam_gradient initial() { return iam_gradient(); }
    static iam_gradient mix(const iam_gradient& a, const iam_gradient& b, float e, int space)
    {
        return iam_gradient_lerp(a, b, e, space);
    }
};

// Gradient channels live until the engine is torn down: collection and clearing of the tween pools leave them.
ImPool<iam_channel<GradientKind>> g_gradient_pool;

} // namespace

iam_gradient iam_tween_gradient(ImGuiID id, ImGuiID channel_id, const iam_gradient& target, float duration,
                                const iam_ease_desc& ease, int policy, int color_space, float dt)
{
    // scaled_dt is used only to decide whether to evaluate before a new segment.
    const float scaled_dt = dt * g_iam_engine.time_scale;
    iam_channel<GradientKind>* ch = g_gradient_pool.GetOrAddByKey(iam_channel_key(id, channel_id));
    const bool same = SameGradient(ch->target, target);
    // A finished channel whose target is unchanged returns its stored gradient without touching
    // progress.
    if (ch->finished && same)
        return ch->current;
    // (the colour space is not part of the test; a run found at its end restarts from the current gradient)
    const bool changed = policy != ch->policy || !iam_ease_equal(ease, ch->ease) || ch->update_progress() >= 1.0f || !same;
    if (changed && policy == iam_policy_cut)
    {
        ch->cut_to(target, ease, policy, color_space);
    }
    else if (changed)
    {
        if (ch->update_progress() < 1.0f && scaled_dt > 0.0f)
            ch->evaluate();
        ch->begin_segment(target, duration, ease, policy, color_space);
    }
    // Every path, including a cut, ends with an evaluation whose gradient is returned.
    return ch->evaluate();
}

void iam_reset_colour_state()
{
    // This clears every gradient channel. A later iam_tween_gradient recreates its channel through
    // GetOrAddByKey.
    g_gradient_pool.Clear();
}
