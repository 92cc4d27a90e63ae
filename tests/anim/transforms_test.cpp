// Transforms: blending with rotation modes, matrices (the round trip, mirrored ones included), composing,
// applying, inverting and the transform tween.

#include "anim_test_env.h"

#include <cmath>

namespace {

using TransformTween = anim_test::AnimTest;
using anim_test::ExpectVec2Near;

constexpr float kDeg = 3.1415927f / 180.0f;

void ExpectTransformNear(const iam_transform& a, const iam_transform& b, float tolerance)
{
    ExpectVec2Near(a.position, b.position, tolerance);
    ExpectVec2Near(a.scale, b.scale, tolerance);
    EXPECT_NEAR(a.rotation, b.rotation, tolerance);
}

TEST(Transform, RotationModesFrom350To10Degrees)
{
    const iam_transform a(ImVec2(0, 0), 350.0f * kDeg, ImVec2(1, 1));
    const iam_transform b(ImVec2(10, 20), 10.0f * kDeg, ImVec2(3, 5));
    struct Case
    {
        int mode;
        float degrees_at_half;
    };
    for (const Case& c : {Case{iam_rotation_shortest, 360.0f}, Case{iam_rotation_longest, 180.0f},
                          Case{iam_rotation_cw, 360.0f}, Case{iam_rotation_ccw, 180.0f}, Case{iam_rotation_direct, 180.0f},
                          Case{17, 180.0f}})
    {
        const iam_transform m = iam_transform_lerp(a, b, 0.5f, c.mode);
        EXPECT_NEAR(m.rotation / kDeg, c.degrees_at_half, 1e-3f) << "mode " << c.mode;
        ExpectVec2Near(m.position, ImVec2(5, 10), 1e-6f);
        ExpectVec2Near(m.scale, ImVec2(2, 3), 1e-6f);
    }
    // Half a turn exactly is not unwrapped by either mode.
    EXPECT_EQ(iam_rotation_delta(0.0f, 3.1415927f, iam_rotation_shortest), 3.1415927f);
    EXPECT_EQ(iam_rotation_delta(0.0f, 3.1415927f, iam_rotation_longest), 3.1415927f);
    // Direct keeps whole turns.
    EXPECT_NEAR(iam_rotation_delta(0.0f, 20.0f, iam_rotation_direct), 20.0f, 1e-6f);
}

// The matrix of a transform.
struct Matrix
{
    float m[6];

    static Matrix Of(const iam_transform& t)
    {
        Matrix out;
        iam_transform_to_matrix(t, out.m);
        return out;
    }
};

TEST(Transform, MatrixRoundTripsIncludingMirroredOnes)
{
    // Positive scales and rotations in (-pi, pi] come back as they were.
    for (const iam_transform& t : {iam_transform(ImVec2(3, -4), 0.0f, ImVec2(1, 1)), iam_transform(ImVec2(0, 0), 1.2f, ImVec2(2, 0.5f)),
                                   iam_transform(ImVec2(7, 7), -2.9f, ImVec2(0.1f, 8)), iam_transform(ImVec2(1, 2), 3.1f, ImVec2(3, 3))})
    {
        const Matrix m = Matrix::Of(t);
        ExpectTransformNear(iam_transform_from_matrix(m.m[0], m.m[1], m.m[3], m.m[4], m.m[2], m.m[5]), t, 1e-5f);
    }
    // Mirrored (one negative scale) and doubly negative: the decomposition gives the same matrix back.
    for (const iam_transform& t : {iam_transform(ImVec2(3, -4), 0.3f, ImVec2(2, -3)), iam_transform(ImVec2(0, 0), -1.0f, ImVec2(-2, 3)),
                                   iam_transform(ImVec2(0, 0), 2.5f, ImVec2(-1, -1)), iam_transform(ImVec2(5, 5), 0.0f, ImVec2(1, -1))})
    {
        const Matrix m = Matrix::Of(t);
        const iam_transform back = iam_transform_from_matrix(m.m[0], m.m[1], m.m[3], m.m[4], m.m[2], m.m[5]);
        const Matrix again = Matrix::Of(back);
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(again.m[i], m.m[i], 1e-5f) << "entry " << i;
    }
    // (2, -3) at 0.3 rad comes back as (-2, 3) turned half a turn further.
    const Matrix mirrored = Matrix::Of(iam_transform(ImVec2(0, 0), 0.3f, ImVec2(2, -3)));
    const iam_transform back = iam_transform_from_matrix(mirrored.m[0], mirrored.m[1], mirrored.m[3], mirrored.m[4], 0, 0);
    ExpectVec2Near(back.scale, ImVec2(-2, 3), 1e-5f);
    EXPECT_NEAR(std::remainder(back.rotation - (0.3f + 3.1415927f), 2 * 3.1415927f), 0.0f, 1e-5f);
    // A singular matrix has zero scales.
    ExpectVec2Near(iam_transform_from_matrix(0, 0, 0, 0, 1, 2).scale, ImVec2(0, 0), 0.0f);
}

TEST(Transform, ApplyComposeInverseAndQuads)
{
    const iam_transform t(ImVec2(10, 0), 90.0f * kDeg, ImVec2(2, 3));
    ExpectVec2Near(t.apply(ImVec2(1, 0)), ImVec2(10, 2), 1e-5f);

    const iam_transform parent(ImVec2(5, 5), 90.0f * kDeg, ImVec2(2, 1));
    const iam_transform child(ImVec2(1, 0), 0.25f, ImVec2(3, 4));
    const iam_transform c = parent.compose(child);
    ExpectVec2Near(c.position, ImVec2(5, 6), 1e-5f);
    ExpectVec2Near(c.scale, ImVec2(6, 4), 1e-6f);
    EXPECT_NEAR(c.rotation, 90.0f * kDeg + 0.25f, 1e-6f);

    ExpectVec2Near(iam_transform(ImVec2(0, 0), 0.0f, ImVec2(0, 2)).inverse().scale, ImVec2(1, 0.5f), 0.0f);
    const iam_transform uniform(ImVec2(4, -2), 0.7f, ImVec2(2, 2));
    ExpectTransformNear(uniform.compose(uniform.inverse()), iam_transform(), 1e-5f);

    ImVec2 quad[4] = {ImVec2(0, 0), ImVec2(2, 0), ImVec2(2, 2), ImVec2(0, 2)};
    iam_transform_quad(quad, ImVec2(1, 1), 90.0f * kDeg, ImVec2(10, 0));
    ExpectVec2Near(quad[0], ImVec2(12, 0), 1e-5f);
    ExpectVec2Near(quad[1], ImVec2(12, 2), 1e-5f);
    ExpectVec2Near(quad[2], ImVec2(10, 2), 1e-5f);
}

const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);

iam_transform At(float x)
{
    return iam_transform(ImVec2(x, 0), 0.0f, ImVec2(1, 1));
}

TEST_F(TransformTween, TweensOnTheGlobalClock)
{
    auto tween = [](float x, const iam_ease_desc& ease, int policy, int mode = iam_rotation_shortest) {
        return iam_tween_transform(1, 2, At(x), 1.0f, ease, policy, mode, 0.1f).position.x;
    };
    Frame(0.1f, [&] { EXPECT_EQ(tween(0, kLinear, iam_policy_crossfade), 0.0f); }); // created at the target
    Frame(0.1f, [&] { EXPECT_EQ(tween(100, kLinear, iam_policy_crossfade), 0.0f); });
    Frame(0.5f, [&] {
        EXPECT_NEAR(tween(100, kLinear, iam_policy_crossfade), 50.0f, 1e-3f);
        EXPECT_NEAR(tween(100, kLinear, iam_policy_crossfade), 50.0f, 1e-3f); // (the same call again: no restart)
        // Only the ease's second parameter changes: a new segment from the current value.
        const iam_ease_desc other = {iam_ease_linear, 0.0f, 1.0f, 0.0f, 0.0f};
        EXPECT_NEAR(tween(100, other, iam_policy_crossfade), 50.0f, 1e-3f);
    });
    Frame(0.5f, [&] {
        const iam_ease_desc other = {iam_ease_linear, 0.0f, 1.0f, 0.0f, 0.0f};
        EXPECT_NEAR(tween(100, other, iam_policy_crossfade), 75.0f, 1e-3f);
        // Cut jumps on the same call.
        EXPECT_EQ(tween(300, other, iam_policy_cut), 300.0f);
    });
    Frame(0.5f, [&] {
        EXPECT_EQ(tween(300, kLinear, iam_policy_cut), 300.0f);
        EXPECT_EQ(tween(0, kLinear, iam_policy_queue), 300.0f); // (queue acts as crossfade)
    });
    Frame(0.5f, [&] {
        EXPECT_NEAR(tween(0, kLinear, iam_policy_queue), 150.0f, 1e-3f);
        // A change of rotation mode alone restarts the running segment from the current value.
        EXPECT_NEAR(tween(0, kLinear, iam_policy_queue, iam_rotation_cw), 150.0f, 1e-3f);
    });
    Frame(0.5f, [&] { EXPECT_NEAR(tween(0, kLinear, iam_policy_queue, iam_rotation_cw), 75.0f, 1e-3f); });
    // Transform channels are outside the value pools' collection.
    iam_gc(0);
    EXPECT_EQ(iam_transform_channel_count(), 1);
}

} // namespace
