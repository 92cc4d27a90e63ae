// 2-D transforms (position, scale, rotation): applying, composing and inverting them, blending with a choice of
// rotation direction, 3x2 matrix conversions, quad rotation, and the transform tween with its own channel pool.
//
// Index of this file:
// [SECTION] Transform operations
// [SECTION] Matrices and quads
// [SECTION] Transform tween

#include "anim/anim_internal.h"

#include <cmath>

//-----------------------------------------------------------------------------
// [SECTION] Transform operations
//-----------------------------------------------------------------------------

static constexpr float kTwoPi = 6.2831855f;
static constexpr float kPi = 3.1415927f;

// Scales the point per axis, rotates it by rotation, then offsets it by position; for example
// point (1,0) with scale (2,2), rotation pi/2 and position (10,0) gives (10,2).
ImVec2 iam_transform::apply(ImVec2 point) const
{
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    const float x = point.x * scale.x;
    const float y = point.y * scale.y;
    return ImVec2(position.x + x * c - y * s, position.y + x * s + y * c);
}

// Scales multiply per axis and rotations add; the child's position is rotated by this rotation
// first and then multiplied per axis by this scale, so with scale (2,1) and rotation pi/2 a child
// at (1,0) lands at position + (0,1).
iam_transform iam_transform::compose(const iam_transform& child) const
{
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    iam_transform out;
    out.scale = ImVec2(scale.x * child.scale.x, scale.y * child.scale.y);
    out.rotation = rotation + child.rotation;
    out.position = ImVec2(position.x + (child.position.x * c - child.position.y * s) * scale.x,
                          position.y + (child.position.x * s + child.position.y * c) * scale.y);
    return out;
}

static float SafeReciprocal(float v)
{
    // Magnitudes up to 1e-6 give 1 rather than a huge or infinite reciprocal, so a zero scale
    // inverts to scale 1.
    return std::fabs(v) <= 1e-6f ? 1.0f : 1.0f / v;
}

// Rotation is negated and scales inverted; the position is the negated position rotated by
// -rotation and then scaled, so position (10,0), rotation 0, scale (2,2) inverts to position
// (-5,0), scale (0.5,0.5).
iam_transform iam_transform::inverse() const
{
    iam_transform out;
    out.scale = ImVec2(SafeReciprocal(scale.x), SafeReciprocal(scale.y));
    out.rotation = -rotation;
    const float c = std::cos(-rotation);
    const float s = std::sin(-rotation);
    out.position = ImVec2((-position.x * c + position.y * s) * out.scale.x,
                          (-position.x * s - position.y * c) * out.scale.y);
    return out;
}

// The angle wrapped into [0, 2*pi).
static float WrapAngle(float a)
{
    // fmod keeps the sign of a, so a negative remainder needs one turn added: -1 becomes about
    // 5.283.
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

float iam_rotation_delta(float a, float b, int rotation_mode)
{
    if (rotation_mode < iam_rotation_shortest || rotation_mode > iam_rotation_ccw)
        return b - a; // direct (and unknown modes): the raw difference, possibly several turns
    // Both angles are wrapped, so d starts in (-2*pi, 2*pi) and each mode below only ever shifts
    // it by one turn.
    float d = WrapAngle(b) - WrapAngle(a);
    switch (rotation_mode)
    {
    case iam_rotation_shortest:
        // Brings d into [-pi, pi]; for a = 0.1 and b = 6.0, d = 5.9 becomes about -0.383.
        if (d > kPi)
            d -= kTwoPi;
        else if (d < -kPi)
            d += kTwoPi;
        break;
    case iam_rotation_longest:
        // A difference under half a turn is replaced by the other way round (d = 1 becomes about
        // -5.283); 0 and exactly pi stay as they are.
        if (d > 0.0f && d < kPi)
            d -= kTwoPi;
        else if (d < 0.0f && d > -kPi)
            d += kTwoPi;
        break;
    case iam_rotation_cw:
        // Leaves d in [0, 2*pi).
        if (d < 0.0f)
            d += kTwoPi;
        break;
    case iam_rotation_ccw:
        // Leaves d in (-2*pi, 0].
        if (d > 0.0f)
            d -= kTwoPi;
        break;
    default: break;
    }
    return d;
}

iam_transform iam_transform_lerp(const iam_transform& a, const iam_transform& b, float t, int rotation_mode)
{
    iam_transform out;
    out.position = a.position + (b.position - a.position) * t;
    out.scale = a.scale + (b.scale - a.scale) * t;
    // At t = 1 the rotation is a.rotation plus the delta, which matches b.rotation only up to
    // whole turns for the wrapping modes.
    out.rotation = a.rotation + iam_rotation_delta(a.rotation, b.rotation, rotation_mode) * t;
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Matrices and quads
//-----------------------------------------------------------------------------

void iam_transform_to_matrix(const iam_transform& t, float out[6])
{
    const float c = std::cos(t.rotation);
    const float s = std::sin(t.rotation);
    // out is row-major m00, m01, tx, m10, m11, ty; the columns are the rotated (scale.x, 0) and
    // (0, scale.y), matching apply.
    out[0] = c * t.scale.x;
    out[1] = -s * t.scale.y;
    out[2] = t.position.x;
    out[3] = s * t.scale.x;
    out[4] = c * t.scale.y;
    out[5] = t.position.y;
}

iam_transform iam_transform_from_matrix(float m00, float m01, float m10, float m11, float tx, float ty)
{
    iam_transform out;
    out.position = ImVec2(tx, ty);
    // Column lengths are never negative, so a transform with scale (-1,-1) and rotation 0 comes
    // back as scale (1,1) with rotation pi, which builds the same matrix.
    out.scale = ImVec2(std::sqrt(m00 * m00 + m10 * m10), std::sqrt(m01 * m01 + m11 * m11));
    out.rotation = std::atan2(m10, m00);
    if (m00 * m11 - m01 * m10 < 0.0f)
    {
        // A mirror: put it on x. The first column is then rotation * (-scale.x, 0), so the rotation is read from
        // the negated column; reading it from the column as it stands would rebuild a different matrix.
        out.scale.x = -out.scale.x;
        out.rotation = std::atan2(-m10, -m00);
    }
    return out;
}

void iam_transform_quad(ImVec2 quad[4], ImVec2 center, float angle, ImVec2 translation)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; i++)
    {
        const ImVec2 d = quad[i] - center;
        // Each corner is rotated about center by angle, then moved by translation.
        quad[i] = ImVec2(center.x + d.x * c - d.y * s + translation.x, center.y + d.x * s + d.y * c + translation.y);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Transform tween
//-----------------------------------------------------------------------------

// Transform channels live until the engine's storage goes: the collection of the value pools does not reach them.
static ImPool<iam_transform_channel> g_transform_channels;

void iam_reset_transform_state()
{
    g_transform_channels.Clear();
}

int iam_transform_channel_count()
{
    return g_transform_channels.GetAliveCount();
}

static bool SameTransform(const iam_transform& a, const iam_transform& b)
{
    // Position and scale differences are summed per axis and compared with kIamEpsilon; rotations
    // use the shortest wrapped delta, so angles a whole turn apart count as the same.
    return std::fabs(a.position.x - b.position.x) + std::fabs(a.position.y - b.position.y) <= kIamEpsilon &&
           std::fabs(iam_rotation_delta(a.rotation, b.rotation, iam_rotation_shortest)) <= kIamEpsilon &&
           std::fabs(a.scale.x - b.scale.x) + std::fabs(a.scale.y - b.scale.y) <= kIamEpsilon;
}

static void UpdateChannel(iam_transform_channel& ch)
{
    if (ch.finished)
        return;
    // Progress comes from the global time elapsed since start_time, not from accumulated dt, so
    // repeated calls in one frame do not advance it further.
    ch.progress = ImClamp((float)((g_iam_engine.global_time - ch.start_time) / (double)ch.duration), 0.0f, 1.0f);
    if (ch.progress >= 1.0f)
    {
        // Reaching the end snaps exactly onto the target and marks the channel finished, so later
        // updates return at once.
        ch.current = ch.target;
        ch.finished = true;
    }
    else
    {
        ch.current = iam_transform_lerp(ch.start, ch.target, iam_eval_ease_desc(ch.ease, ch.progress), ch.rotation_mode);
    }
}

iam_transform iam_tween_transform(ImGuiID id, ImGuiID channel_id, const iam_transform& target, float duration,
                                  const iam_ease_desc& ease, int policy, int rotation_mode, float dt)
{
    const float scaled_dt = dt * g_iam_engine.time_scale;
    const ImGuiID key = iam_channel_key(id, channel_id);
    iam_transform_channel* ch = g_transform_channels.GetByKey(key);
    if (ch == nullptr)
    {
        ch = g_transform_channels.GetOrAddByKey(key);
        // A new channel starts at its target, so its first returned value is the target itself.
        ch->current = ch->start = ch->target = target;
        ch->start_time = g_iam_engine.global_time;
        ch->ease = ease;
        ch->policy = policy;
        ch->rotation_mode = rotation_mode;
    }
    const bool same_target = SameTransform(ch->target, target);
    if (ch->finished && same_target)
        return ch->current;
    // Any change of policy, rotation mode, ease or target, or a run that already reached its end,
    // restarts the channel.
    const bool changed = policy != ch->policy || rotation_mode != ch->rotation_mode || !iam_ease_equal(ease, ch->ease) ||
                         !same_target || ch->progress >= 1.0f;
    if (!changed)
    {
        UpdateChannel(*ch);
        return ch->current;
    }
    if (policy == iam_policy_cut)
    {
        // Cut jumps straight to the new target with no animation.
        ch->target = ch->start = ch->current = target;
        ch->finished = true;
        ch->progress = 1.0f;
        ch->duration = kIamMinDuration;
    }
    else
    {
        // Brings current up to the present time first, so the new run starts from where the value
        // is now rather than from its last update.
        if (!ch->finished && ch->progress < 1.0f && scaled_dt > 0.0f)
            UpdateChannel(*ch);
        ch->start = ch->current;
        ch->target = target;
        ch->duration = iam_sanitize_duration(duration);
        ch->start_time = g_iam_engine.global_time;
        ch->progress = 0.0f;
        ch->finished = false;
    }
    ch->ease = ease;
    ch->policy = policy;
    ch->rotation_mode = rotation_mode;
    // With start_time just set to now, progress is 0 and the returned value is the new start.
    UpdateChannel(*ch);
    return ch->current;
}
