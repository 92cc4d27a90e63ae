// Colour conversions and round trips, the colour blend, colour tweens, gradients and the gradient tween.

#include "anim_test_env.h"

#include <cmath>
#include <limits>

namespace {

using anim_test::ExpectVec4Near;
using Colour = anim_test::AnimTest;
using ColourMath = anim_test::EngineTest;

// With linear easing, a tween's value equals the elapsed fraction of its duration.
const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);
const ImVec4 kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1), kBlack(0, 0, 0, 1);

TEST_F(ColourMath, ReferenceConversions)
{
    // Decoding sRGB 0.5 gives about 0.214 in linear light.
    const ImVec4 half = iam_srgb_to_linear(ImVec4(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_NEAR(half.x, 0.21404114f, 1e-6f);
    EXPECT_EQ(half.w, 0.25f); // alpha never changes
    // The inverse curve: linear 0.5 encodes to about 0.735.
    EXPECT_NEAR(iam_linear_to_srgb(ImVec4(0.5f, 0, 0, 1)).x, 0.73535698f, 1e-6f);
    ExpectVec4Near(iam_srgb_to_oklab(kRed), ImVec4(0.627955f, 0.224863f, 0.125846f, 1), 2e-5f);
    // White has L = 1 and no a or b.
    ExpectVec4Near(iam_srgb_to_oklab(kWhite), ImVec4(1, 0, 0, 1), 2e-5f);
    // y is chroma and z is hue as a fraction of a turn, the same form the fmod by 1 below works
    // with.
    const ImVec4 blue = iam_srgb_to_oklch(kBlue);
    EXPECT_NEAR(blue.y, 0.313214f, 2e-5f);
    EXPECT_NEAR(blue.z, 0.733478f, 2e-5f);
    // Here max = 0.8 = v, s = (0.8 − 0.2) / 0.8 = 0.75, and the hue is (4 + (0.2 − 0.4) / 0.6) / 6
    // ≈ 0.6111.
    ExpectVec4Near(iam_rgb_to_hsv(ImVec4(0.2f, 0.4f, 0.8f, 1)), ImVec4(0.6111111f, 0.75f, 0.8f, 1), 1e-6f);
    // (0 − 0.5) / 1 / 6 ≈ −0.0833, and adding 1 gives 0.9167.
    ExpectVec4Near(iam_rgb_to_hsv(ImVec4(1, 0, 0.5f, 1)), ImVec4(0.9166667f, 1, 1, 1), 1e-6f); // negative hue wraps
    // Hue −0.25 wraps to 0.75, which lies between blue and magenta.
    ExpectVec4Near(iam_hsv_to_rgb(ImVec4(-0.25f, 1, 1, 1)), ImVec4(0.5f, 0, 1, 1), 1e-6f);
    // Zero saturation yields a grey of value v.
    ExpectVec4Near(iam_hsv_to_rgb(ImVec4(0.3f, 0, 0.4f, 1)), ImVec4(0.4f, 0.4f, 0.4f, 1), 0.0f);
}

TEST_F(ColourMath, RoundTripsOfInGamutColours)
{
    const ImVec4 colours[] = {kRed, kGreen, kBlue, kWhite, kBlack, ImVec4(0.2f, 0.5f, 0.8f, 0.3f),
                              ImVec4(0.9f, 0.1f, 0.6f, 1), ImVec4(0.01f, 0.02f, 0.03f, 1), ImVec4(0.5f, 0.5f, 0.5f, 0)};
    // Every space id from iam_col_srgb through iam_col_oklch, applied to colours that include
    // partial alpha, zero alpha and near-black.
    for (int space = iam_col_srgb; space <= iam_col_oklch; space++)
    {
        for (const ImVec4& c : colours)
        {
            SCOPED_TRACE(testing::Message() << "space " << space << " colour " << c.x << "," << c.y << "," << c.z);
            ExpectVec4Near(iam_color_from_space(iam_color_to_space(c, space), space), c, 2e-5f);
        }
    }
    // An unknown space id returns the input unchanged, even with components outside [0, 1].
    ExpectVec4Near(iam_color_to_space(ImVec4(0.3f, 2, -1, 1), 42), ImVec4(0.3f, 2, -1, 1), 0.0f); // unknown space
}

TEST_F(ColourMath, OutOfGamutOklabIsClampedBeforeEncoding)
{
    // This OKLab colour lies outside the sRGB gamut. The result must still land in [0, 1] per
    // channel, here near pure red.
    const ImVec4 c = iam_oklab_to_srgb(ImVec4(1.0f, 0.5f, 0.0f, 1));
    for (float v : {c.x, c.y, c.z})
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f + 1e-6f);
    }
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 0.0f, 1e-5f);
    // A NaN hue does not reach an out-of-range conversion.
    const ImVec4 nan_hue = iam_hsv_to_rgb(ImVec4(std::numeric_limits<float>::quiet_NaN(), 1, 1, 1));
    EXPECT_EQ(nan_hue.w, 1.0f);
}

TEST_F(ColourMath, BlendsPerSpace)
{
    ExpectVec4Near(iam_lerp_color(kRed, kGreen, 0.5f, iam_col_srgb), ImVec4(0.5f, 0.5f, 0, 1), 1e-6f);
    // An unknown space blends like plain sRGB.
    ExpectVec4Near(iam_lerp_color(kRed, kGreen, 0.5f, 77), ImVec4(0.5f, 0.5f, 0, 1), 1e-6f);
    // Half way in linear light gives 0.5 linear, which re-encodes to the 0.735 checked above.
    ExpectVec4Near(iam_lerp_color(kRed, kGreen, 0.5f, iam_col_srgb_linear), ImVec4(0.7353569f, 0.7353569f, 0, 1), 1e-5f);
    // HSV from hue 0.9 to hue 0.1 goes through red (hue 0), not through cyan.
    const ImVec4 a = iam_hsv_to_rgb(ImVec4(0.9f, 1, 1, 1));
    const ImVec4 b = iam_hsv_to_rgb(ImVec4(0.1f, 1, 1, 1));
    ExpectVec4Near(iam_lerp_color(a, b, 0.5f, iam_col_hsv), kRed, 1e-5f);
    EXPECT_NEAR(iam_rgb_to_hsv(iam_lerp_color(a, b, 0.25f, iam_col_hsv)).x, 0.95f, 1e-5f);
    // OKLCH takes the short way round too; OKLab blends straight through.
    const ImVec4 lch = iam_srgb_to_oklch(iam_lerp_color(kRed, kBlue, 0.5f, iam_col_oklch));
    const float red_hue = iam_srgb_to_oklch(kRed).z, blue_hue = iam_srgb_to_oklch(kBlue).z;
    // The expected hue moves half the signed shortest difference, taken in [−0.5, 0.5), and then
    // wraps into [0, 1).
    float expected_hue = red_hue + (std::fmod(blue_hue - red_hue + 1.5f, 1.0f) - 0.5f) * 0.5f;
    if (expected_hue < 0)
        expected_hue += 1;
    EXPECT_NEAR(lch.z, expected_hue, 2e-3f);
    const ImVec4 lab = iam_lerp_color(kRed, kBlue, 0.5f, iam_col_oklab);
    // An OKLab blend must equal the midpoint of the two OKLab coordinates.
    const ImVec4 mid = iam_vec4_lerp(iam_srgb_to_oklab(kRed), iam_srgb_to_oklab(kBlue), 0.5f);
    ExpectVec4Near(iam_srgb_to_oklab(lab), mid, 1e-4f);
    // t is not clamped.
    ExpectVec4Near(iam_lerp_color(ImVec4(0.2f, 0.2f, 0.2f, 1), ImVec4(0.4f, 0.4f, 0.4f, 1), 2.0f, iam_col_srgb), ImVec4(0.6f, 0.6f, 0.6f, 1), 1e-6f);
}

TEST_F(ColourMath, GradientStopsAndSampling)
{
    iam_gradient g;
    EXPECT_EQ(g.sample(0.5f, iam_col_srgb).x, 1.0f); // no stops: white
    // Stops are kept sorted by position, and equal positions keep their insertion order.
    g.add(0.5f, kRed).add(0.25f, kGreen).add(0.5f, kBlue);
    ASSERT_EQ(g.positions.Size, 3);
    EXPECT_EQ(g.positions[0], 0.25f);
    ExpectVec4Near(g.colors[1], kRed, 0.0f); // the later 0.5 goes after the earlier one
    ExpectVec4Near(g.colors[2], kBlue, 0.0f);
    // Sampling below the first stop or beyond the last returns the end colour.
    ExpectVec4Near(g.sample(0.0f, iam_col_srgb), kGreen, 0.0f);
    ExpectVec4Near(g.sample(2.0f, iam_col_srgb), kBlue, 0.0f);
    // 0.375 is midway between green at 0.25 and red at 0.5.
    ExpectVec4Near(g.sample(0.375f, iam_col_srgb), ImVec4(0.5f, 0.5f, 0, 1), 1e-6f);

    iam_gradient same_place;
    same_place.add(0.0f, kBlack).add(0.5f, kRed).add(0.5f, kGreen).add(1.0f, kWhite);
    ExpectVec4Near(same_place.sample(0.5f, iam_col_srgb), kRed, 0.0f); // first colour at that position

    const iam_gradient blend = iam_gradient_lerp(iam_gradient::two_color(kBlack, kWhite), iam_gradient::three_color(kRed, kGreen, kBlue), 0.5f, iam_col_srgb);
    ASSERT_EQ(blend.positions.Size, 3);
    EXPECT_EQ(blend.positions[0], 0.0f);
    EXPECT_EQ(blend.positions[1], 0.5f);
    EXPECT_EQ(blend.positions[2], 1.0f);
    // The black-white gradient at 0.5 is grey 0.5; half way to green it becomes (0.25, 0.75,
    // 0.25).
    ExpectVec4Near(blend.colors[1], ImVec4(0.25f, 0.75f, 0.25f, 1), 1e-6f);
    const iam_gradient solid = iam_gradient::solid(kGreen);
    // Sampling in OKLab still returns green within the round-trip error.
    ExpectVec4Near(solid.sample(0.7f, iam_col_oklab), kGreen, 5e-5f);
    const iam_gradient copy = solid;
    EXPECT_NE(copy.positions.Data, solid.positions.Data); // copies are deep
}

TEST_F(Colour, TweenBlendsInItsSpaceAndQueueActsAsCrossfade)
{
    // Tween channel (1, 1) over 1 s, starting from red.
    auto call = [](int policy, int space, ImVec4 target) {
        return iam_tween_color(1, 1, target, 1.0f, kLinear, policy, space, 0.0f, kRed);
    };
    // On the first call the value is still the initial red.
    Frame(0.01f, [&] { ExpectVec4Near(call(iam_policy_queue, iam_col_srgb, kGreen), kRed, 1e-6f); });
    Frame(0.5f, [&] {
        ExpectVec4Near(call(iam_policy_queue, iam_col_srgb, kGreen), ImVec4(0.5f, 0.5f, 0, 1), 1e-4f);
        // A new target under queue redirects at once (no queue for colours).
        ExpectVec4Near(call(iam_policy_queue, iam_col_srgb, kBlue), ImVec4(0.5f, 0.5f, 0, 1), 1e-4f);
    });
    // The redirect began a full 1 s segment, so half way from (0.5, 0.5, 0) to blue gives (0.25,
    // 0.25, 0.5).
    Frame(0.5f, [&] { ExpectVec4Near(call(iam_policy_queue, iam_col_srgb, kBlue), ImVec4(0.25f, 0.25f, 0.5f, 1), 1e-4f); });
    Frame(0.5f, [&] { ExpectVec4Near(call(iam_policy_queue, iam_col_srgb, kBlue), kBlue, 1e-6f); });
    // A change of colour space alone restarts a running segment.
    Frame(0.01f, [&] { call(iam_policy_crossfade, iam_col_srgb, kGreen); });
    Frame(0.5f, [&] { call(iam_policy_crossfade, iam_col_srgb, kGreen); });
    const double before = iam_color_pool().try_get(iam_channel_key(1, 1))->start_time;
    Frame(0.1f, [&] { call(iam_policy_crossfade, iam_col_oklab, kGreen); });
    const iam_channel_color* ch = iam_color_pool().try_get(iam_channel_key(1, 1));
    // The same target in another space still starts a new segment.
    EXPECT_GT(ch->start_time, before);
    EXPECT_EQ(ch->color_space, iam_col_oklab);
}

TEST_F(Colour, VariantsOfTheColourTween)
{
    // Each frame runs the resolved, relative and per-axis variants side by side.
    auto frame = [&](float dt, const std::function<void(ImVec4, ImVec4, ImVec4)>& check) {
        Frame(dt, [&] {
            const ImVec4 resolved = iam_tween_color_resolved(2, 1, nullptr, nullptr, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
            const ImVec4 rel = iam_tween_color_rel(2, 2, ImVec4(0.5f, 0, 0, 0.5f), ImVec4(0, 0.5f, 0, 0.5f), 1.0f, kLinear, iam_policy_cut, iam_col_srgb, iam_anchor_viewport, 0.0f);
            const ImVec4 axes = iam_tween_color_per_axis(2, 3, ImVec4(1, 0.5f, 0.25f, 1), 1.0f, iam_ease_per_axis(kLinear), iam_policy_crossfade, iam_col_srgb, 0.016f);
            check(resolved, rel, axes);
        });
    };
    frame(0.01f, [](ImVec4 resolved, ImVec4 rel, ImVec4 axes) {
        ExpectVec4Near(resolved, kWhite, 1e-6f); // from white toward opaque black
        ExpectVec4Near(rel, ImVec4(0.5f, 0.5f, 0, 1), 0.0f);
        ExpectVec4Near(axes, ImVec4(0, 0, 0, 0), 0.0f); // each component starts at 0
    });
    frame(0.5f, [](ImVec4 resolved, ImVec4, ImVec4 axes) {
        ExpectVec4Near(resolved, ImVec4(0.5f, 0.5f, 0.5f, 1), 1e-4f);
        // Per-axis linear at half time gives half of each target component.
        ExpectVec4Near(axes, ImVec4(0.5f, 0.25f, 0.125f, 0.5f), 1e-4f);
    });
    frame(0.5f, [](ImVec4 resolved, ImVec4, ImVec4 axes) {
        ExpectVec4Near(resolved, kBlack, 1e-6f);
        ExpectVec4Near(axes, ImVec4(1, 0.5f, 0.25f, 1), 1e-6f);
    });
    // The call above found the segment's time up and started a zero-distance one of a full second; rebasing
    // half way through it heads for red over the remaining half second.
    Frame(0.5f, [] { iam_rebase_color(2, 1, kRed, 0.016f); });
    // 0.01 s into the remaining 0.5 s is a fraction of 0.02, so red rises from 0 to 0.02.
    Frame(0.01f, [] { ExpectVec4Near(iam_tween_color(2, 1, kRed, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f), ImVec4(0.02f, 0, 0, 1), 1e-4f); });
}

TEST_F(Colour, GradientTween)
{
    const iam_gradient target = iam_gradient::two_color(kBlack, kRed);
    Frame(0.01f, [&] {
        // A new channel blends from the empty gradient (white everywhere).
        const iam_gradient g = iam_tween_gradient(3, 1, target, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
        ExpectVec4Near(g.sample(1.0f, iam_col_srgb), kWhite, 1e-6f);
    });
    Frame(0.5f, [&] {
        const iam_gradient g = iam_tween_gradient(3, 1, target, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
        // At half time, white blended toward black gives grey and white toward red gives (1, 0.5,
        // 0.5).
        ExpectVec4Near(g.sample(0.0f, iam_col_srgb), ImVec4(0.5f, 0.5f, 0.5f, 1), 1e-4f);
        ExpectVec4Near(g.sample(1.0f, iam_col_srgb), ImVec4(1, 0.5f, 0.5f, 1), 1e-4f);
    });
    // A run found at its end restarts from the current gradient (here the half-way blend) toward the target.
    Frame(0.5f, [&] {
        const iam_gradient g = iam_tween_gradient(3, 1, target, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
        ASSERT_EQ(g.positions.Size, 2);
        ExpectVec4Near(g.colors[1], ImVec4(1, 0.5f, 0.5f, 1), 1e-4f);
    });
    Frame(0.5f, [&] {
        const iam_gradient g = iam_tween_gradient(3, 1, target, 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
        // Half way from (1, 0.5, 0.5) to red gives (1, 0.25, 0.25).
        ExpectVec4Near(g.colors[1], ImVec4(1, 0.25f, 0.25f, 1), 1e-4f);
        const iam_gradient cut = iam_tween_gradient(3, 1, iam_gradient::solid(kBlue), 1.0f, kLinear, iam_policy_cut, iam_col_srgb, 0.0f);
        // The cut policy jumps straight to the solid blue.
        ExpectVec4Near(cut.sample(0.3f, iam_col_srgb), kBlue, 0.0f);
    });
    // Collecting or clearing the tween pools leaves gradient channels alone.
    iam_gc(0);
    iam_pool_clear();
    Frame(0.01f, [&] {
        // (a new channel would start from white)
        const iam_gradient g = iam_tween_gradient(3, 1, iam_gradient::solid(kRed), 1.0f, kLinear, iam_policy_crossfade, iam_col_srgb, 0.0f);
        // Exact blue shows the channel survived with its cut value; a fresh channel would have
        // begun from white.
        ExpectVec4Near(g.sample(0.3f, iam_col_srgb), kBlue, 0.0f);
    });
}

} // namespace
