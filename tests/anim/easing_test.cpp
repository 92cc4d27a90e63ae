// Ease presets, look-up-table curves, custom slots, curve helpers, xorshift and anchor sizes.

#include "anim_test_env.h"

#include <cmath>
#include <limits>

namespace {

using anim_test::AnimTest;
using Easing = anim_test::EngineTest;

// Every preset at t = 0.1, 0.35, 0.5 and 0.8, computed independently from the curve formulas in double
// precision.
struct PresetRow
{
    // Ease type number that the row checks.
    int type;
    // Expected values, in the same order as the ts array in the test.
    float values[4];
};

// Rows run over types 0 to 30, and each must match within 2e-6.
const PresetRow kPresetTable[] = {
    {0, {0.1000000f, 0.3500000f, 0.5000000f, 0.8000000f}},
    {1, {0.0100000f, 0.1225000f, 0.2500000f, 0.6400000f}},
    {2, {0.1900000f, 0.5775000f, 0.7500000f, 0.9600000f}},
    {3, {0.0200000f, 0.2450000f, 0.5000000f, 0.9200000f}},
    {4, {0.0010000f, 0.0428750f, 0.1250000f, 0.5120000f}},
    {5, {0.2710000f, 0.7253750f, 0.8750000f, 0.9920000f}},
    {6, {0.0040000f, 0.1715000f, 0.5000000f, 0.9680000f}},
    {7, {0.0001000f, 0.0150062f, 0.0625000f, 0.4096000f}},
    {8, {0.3439000f, 0.8214937f, 0.9375000f, 0.9984000f}},
    {9, {0.0008000f, 0.1200500f, 0.5000000f, 0.9872000f}},
    {10, {0.0000100f, 0.0052522f, 0.0312500f, 0.3276800f}},
    {11, {0.4095100f, 0.8839709f, 0.9687500f, 0.9996800f}},
    {12, {0.0001600f, 0.0840350f, 0.5000000f, 0.9948800f}},
    {13, {0.0123117f, 0.1473598f, 0.2928932f, 0.6909830f}},
    {14, {0.1564345f, 0.5224986f, 0.7071068f, 0.9510565f}},
    {15, {0.0244717f, 0.2730048f, 0.5000000f, 0.9045085f}},
    {16, {0.0019531f, 0.0110485f, 0.0312500f, 0.2500000f}},
    {17, {0.5000000f, 0.9116117f, 0.9687500f, 0.9960938f}},
    {18, {0.0019531f, 0.0625000f, 0.5000000f, 0.9921875f}},
    {19, {0.0050126f, 0.0632503f, 0.1339746f, 0.4000000f}},
    {20, {0.4358899f, 0.7599342f, 0.8660254f, 0.9797959f}},
    {21, {0.0101021f, 0.1429286f, 0.5000000f, 0.9582576f}},
    {22, {-0.0143142f, -0.0926133f, -0.0876975f, 0.2941978f}},
    {23, {0.4088280f, 0.9769961f, 1.0876975f, 1.0464506f}},
    {24, {-0.0232253f, 0.0464339f, 0.5000000f, 1.0496758f}},
    {25, {0.0019531f, 0.0055243f, -0.0156250f, -0.1250000f}},
    {26, {1.2500000f, 0.9558058f, 1.0156250f, 1.0019531f}},
    {27, {-0.0009766f, 0.0625000f, 0.5000000f, 0.9921875f}},
    {28, {0.0118750f, 0.1673437f, 0.2343750f, 0.6975000f}},
    {29, {0.0756250f, 0.9264062f, 0.7656250f, 0.9400000f}},
    {30, {0.0300000f, 0.1596875f, 0.5000000f, 0.8862500f}},
};

TEST_F(Easing, EveryPresetMatchesItsFormula)
{
    const float ts[4] = {0.1f, 0.35f, 0.5f, 0.8f};
    for (const PresetRow& row : kPresetTable)
    {
        for (int i = 0; i < 4; i++)
        {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " t " << ts[i]);
            // The direct preset evaluator and the descriptor path must give the same curve.
            EXPECT_NEAR(iam_eval_preset(row.type, ts[i]), row.values[i], 2e-6f);
            EXPECT_NEAR(iam_eval_ease_desc(iam_ease_preset(row.type), ts[i]), row.values[i], 2e-6f);
        }
    }
}

TEST_F(Easing, PresetsClampTAndEndAtZeroAndOne)
{
    // Every preset type, up to and including in_out_bounce.
    for (int type = 0; type <= iam_ease_in_out_bounce; type++)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        const iam_ease_desc ease = iam_ease_preset(type);
        EXPECT_NEAR(iam_eval_ease_desc(ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(iam_eval_ease_desc(ease, 1.0f), 1.0f, 1e-6f);
        // t below 0 is clamped to 0 and t above 1 to 1 before the curve is evaluated.
        EXPECT_EQ(iam_eval_ease_desc(ease, -0.5f), iam_eval_ease_desc(ease, 0.0f));
        EXPECT_EQ(iam_eval_ease_desc(ease, 1.5f), iam_eval_ease_desc(ease, 1.0f));
    }
    // Exactly 1 where the curves overshoot on the way.
    EXPECT_EQ(iam_eval_preset(iam_ease_out_back, 1.0f), 1.0f);
    EXPECT_EQ(iam_eval_preset(iam_ease_out_elastic, 1.0f), 1.0f);
}

TEST_F(Easing, PresetShapes)
{
    // One piece of the bounce curve, evaluated at t = 0.5.
    EXPECT_FLOAT_EQ(iam_eval_preset(iam_ease_out_bounce, 0.5f), 7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f);
    // in-out back dips below 0 before the middle and rises above 1 after it.
    EXPECT_LT(iam_eval_preset(iam_ease_in_out_back, 0.2f), 0.0f);
    EXPECT_GT(iam_eval_preset(iam_ease_in_out_back, 0.8f), 1.0f);
    float peak = 0.0f;
    // A search over 1001 samples finds the overshoot peak of out_back at about 1.1.
    for (int i = 0; i <= 1000; i++)
        peak = std::max(peak, iam_eval_preset(iam_ease_out_back, i / 1000.0f));
    EXPECT_NEAR(peak, 1.1f, 1e-3f);
}

TEST_F(Easing, TypesOutsideThePresetsActLinear)
{
    // Types below the first preset or past the last one behave as linear with clamping.
    for (int type : {-3, 31, 34, 99})
    {
        EXPECT_FLOAT_EQ(iam_eval_preset(type, 0.3f), 0.3f);
        EXPECT_FLOAT_EQ(iam_eval_preset(type, 1.7f), 1.0f);
        EXPECT_FLOAT_EQ(iam_eval_preset(type, -0.2f), 0.0f);
    }
    // Through the table path an unknown type reads its sample positions.
    const iam_ease_desc unknown = {99, 0.0f, 0.0f, 0.0f, 0.0f};
    // The same unknown type with zero parameters also gives linear results through the descriptor
    // path.
    EXPECT_NEAR(iam_eval_ease_desc(unknown, 0.3f), 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(iam_eval_ease_desc(unknown, 1.7f), 1.0f);
}

TEST_F(Easing, DescriptorConstructors)
{
    // The step count goes into p0 and the mode into p1, both stored as floats.
    const iam_ease_desc steps = iam_ease_steps_desc(4, 2);
    EXPECT_EQ(steps.type, iam_ease_steps);
    EXPECT_EQ(steps.p0, 4.0f);
    EXPECT_EQ(steps.p1, 2.0f);
    const iam_ease_desc bezier = iam_ease_bezier(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(bezier.type, iam_ease_cubic_bezier);
    EXPECT_EQ(bezier.p3, 0.4f);
    const iam_ease_desc spring = iam_ease_spring_desc(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(spring.type, iam_ease_spring);
    EXPECT_EQ(spring.p2, 3.0f);
    // The custom slot index is carried in p0.
    EXPECT_EQ(iam_ease_custom_fn(7).p0, 7.0f);

    // A default per-axis ease is linear on every axis.
    const iam_ease_per_axis linear;
    EXPECT_EQ(linear.w.type, iam_ease_linear);
    // Two eases set x and y, and z stays linear.
    const iam_ease_per_axis two(iam_ease_preset(3), iam_ease_preset(5));
    EXPECT_EQ(two.y.type, 5);
    EXPECT_EQ(two.z.type, iam_ease_linear);
    // A single ease is copied to all four axes.
    const iam_ease_per_axis all(iam_ease_preset(8));
    EXPECT_EQ(all.w.type, 8);
}

struct LutCase
{
    const char* name;
    iam_ease_desc ease;
    float t;
    float expected;
    float tolerance;
};

TEST_F(Easing, LookUpTableCurves)
{
    // Worked: mode 0 with 4 steps at t = 0.49 gives floor(1.96) / 4 = 0.25. A count of 0 is raised
    // to 1 step, so t = 0.6 gives 0.
    const LutCase cases[] = {
        {"symmetric bezier", iam_ease_bezier(0.42f, 0.0f, 0.58f, 1.0f), 0.5f, 0.5f, 1e-6f},
        {"bezier on a sample", iam_ease_bezier(0.25f, 0.1f, 0.25f, 1.0f), 0.5f, 0.80240339f, 1e-6f},
        {"steps at end", iam_ease_steps_desc(4, 0), 0.49f, 0.25f, 1e-6f},
        {"steps reach 1", iam_ease_steps_desc(4, 0), 1.0f, 1.0f, 0.0f},
        {"steps both start", iam_ease_steps_desc(4, 2), 0.0f, 0.0f, 0.0f},
        {"steps both never reach 1", iam_ease_steps_desc(4, 2), 1.0f, 0.875f, 0.0f},
        {"steps jump at start", iam_ease_steps_desc(4, 1), 0.0f, 0.25f, 0.0f},
        {"steps jump at start end", iam_ease_steps_desc(4, 1), 1.0f, 1.0f, 0.0f},
        {"steps below 1 count as 1", iam_ease_steps_desc(0, 0), 0.6f, 0.0f, 0.0f},
        {"default spring at 1", iam_ease_spring_desc(1.0f, 120.0f, 20.0f, 0.0f), 1.0f, 1.0001094f, 1e-6f},
        {"default spring at 0.5", iam_ease_spring_desc(1.0f, 120.0f, 20.0f, 0.0f), 0.5f, 0.99230559f, 1e-6f},
        {"spring defaults replace zeros", iam_ease_spring_desc(1.0f, 0.0f, 0.0f, 0.0f), 0.5f, 0.99230559f, 1e-6f},
    };
    for (const LutCase& c : cases)
        EXPECT_NEAR(iam_eval_ease_desc(c.ease, c.t), c.expected, c.tolerance) << c.name;
}

TEST_F(Easing, SpringRegimes)
{
    // Critically damped and overdamped springs differ only in the fourth argument.
    EXPECT_NEAR(iam_spring_ease(0.1f, 1.0f, 100.0f, 20.0f, 0.0f), 0.26424112f, 1e-6f); // critically damped
    EXPECT_NEAR(iam_spring_ease(0.1f, 1.0f, 100.0f, 40.0f, 0.0f), 0.60555484f, 1e-6f); // overdamped
    // A first parameter of 0 evaluates the same as 1.
    EXPECT_EQ(iam_spring_ease(0.3f, 0.0f, 120.0f, 20.0f, 0.0f), iam_spring_ease(0.3f, 1.0f, 120.0f, 20.0f, 0.0f));
}

TEST_F(Easing, TablesStayCloseToTheirCurves)
{
    struct Curve
    {
        iam_ease_desc ease;
        float tolerance;
    };
    const Curve curves[] = {
        {iam_ease_bezier(0.25f, 0.1f, 0.25f, 1.0f), 2e-4f},
        {iam_ease_spring_desc(1.0f, 120.0f, 20.0f, 0.0f), 1e-3f},
        {iam_ease_spring_desc(1.0f, 300.0f, 5.0f, 0.0f), 3e-3f},
    };
    for (const Curve& c : curves)
    {
        for (int i = 0; i <= 200; i++)
        {
            const float t = i / 200.0f;
            // Direct evaluation of the same curve that the descriptor reads from its table.
            const float direct = c.ease.type == iam_ease_cubic_bezier
                                     ? iam_bezier_ease(t, c.ease.p0, c.ease.p1, c.ease.p2, c.ease.p3)
                                     : iam_spring_ease(t, c.ease.p0, c.ease.p1, c.ease.p2, c.ease.p3);
            // 201 points across [0, 1]. The stiff, lightly damped spring oscillates most and gets
            // the loosest bound.
            ASSERT_NEAR(iam_eval_ease_desc(c.ease, t), direct, c.tolerance) << "type " << c.ease.type << " t " << t;
        }
    }
}

TEST_F(Easing, TablesReadOutOfRangeAndNanProgressAtTheEnds)
{
    const iam_ease_desc bezier = iam_ease_bezier(0.3f, 0.8f, 0.6f, 1.4f);
    const float at0 = iam_eval_ease_desc(bezier, 0.0f);
    const float at1 = iam_eval_ease_desc(bezier, 1.0f);
    EXPECT_EQ(iam_eval_ease_desc(bezier, -2.0f), at0);
    // NaN progress reads as t = 0.
    EXPECT_EQ(iam_eval_ease_desc(bezier, std::numeric_limits<float>::quiet_NaN()), at0);
    EXPECT_EQ(iam_eval_ease_desc(bezier, 5.0f), at1);
    // Infinite progress reads as t = 1.
    EXPECT_EQ(iam_eval_ease_desc(bezier, std::numeric_limits<float>::infinity()), at1);
    // Just below 1 the value lies between the last two samples.
    const float near_end = iam_eval_ease_desc(bezier, 1.0f - 1.0f / 256.0f);
    // 127/128 falls on a sample, and 1 - 1/256 lies halfway between it and the last sample, so
    // linear interpolation gives their mean.
    const float before_last = iam_eval_ease_desc(bezier, 127.0f / 128.0f);
    EXPECT_NEAR(near_end, (before_last + at1) * 0.5f, 1e-6f);
}

TEST_F(Easing, ParametersThatCannotBeCountsStayDefined)
{
    // NaN and infinity, used as step counts, modes and custom slots below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Step counts and modes that are NaN, huge or infinite (run under UBSan: no out-of-range conversion).
    for (const iam_ease_desc& ease : {iam_ease_desc{iam_ease_steps, nan, nan, 0.0f, 0.0f},
                                      iam_ease_desc{iam_ease_steps, 1e30f, 5e9f, 0.0f, 0.0f},
                                      iam_ease_desc{iam_ease_steps, inf, -inf, 0.0f, 0.0f}})
    {
        // Whatever the step parameters, the result stays in [0, 1].
        const float v = iam_eval_ease_desc(ease, 0.5f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    // A NaN count acts as one step, so t = 0.7 gives floor(0.7) = 0.
    EXPECT_EQ(iam_eval_ease_desc(iam_ease_desc{iam_ease_steps, nan, 0.0f, 0.0f, 0.0f}, 0.7f), 0.0f); // one step
    // Custom slots that are not slots.
    for (float slot : {nan, inf, 1e20f, 16.0f, -1.0f})
        EXPECT_EQ(iam_eval_ease_desc(iam_ease_desc{iam_ease_custom, slot, 0.0f, 0.0f, 0.0f}, 1.3f), 1.3f);
}

TEST_F(Easing, SampleCountChangesOnlyAffectNewTables)
{
    // A request of 4 samples is raised to 9.
    iam_set_ease_lut_samples(4);
    EXPECT_EQ(iam_get_ease_lut_samples(), 9);
    const iam_ease_desc coarse = iam_ease_bezier(0.2f, 0.7f, 0.4f, 1.0f);
    // This first evaluation builds coarse's table with 9 samples.
    const float before = iam_eval_ease_desc(coarse, 0.93f); // built with 9 samples
    iam_set_ease_lut_samples(1000);
    EXPECT_EQ(iam_get_ease_lut_samples(), 1000);
    // The old table is read with its own 9 samples (no read past its end), so the value is unchanged.
    EXPECT_EQ(iam_eval_ease_desc(coarse, 0.93f), before);
    // The end of the old table is still exact.
    EXPECT_EQ(iam_eval_ease_desc(coarse, 1.0f), iam_bezier_ease(1.0f, 0.2f, 0.7f, 0.4f, 1.0f));
    // A new descriptor gets the new count: closer to the curve than 9 samples could be.
    const iam_ease_desc fine = iam_ease_bezier(0.2f, 0.7f, 0.4f, 0.999f);
    // A different descriptor builds its own table with 1000 samples.
    EXPECT_NEAR(iam_eval_ease_desc(fine, 0.93f), iam_bezier_ease(0.93f, 0.2f, 0.7f, 0.4f, 0.999f), 1e-5f);
    // One table for coarse and one for fine.
    EXPECT_EQ(iam_ease_lut_table_count(), 2);
}

// Last t passed to RecordingEase, so the test can see what the custom function received.
float g_last_custom_t = -1.0f;
// Returns half of t, which shows the custom function's value was used.
float RecordingEase(float t)
{
    g_last_custom_t = t;
    return t * 0.5f;
}

TEST_F(Easing, CustomSlots)
{
    EXPECT_EQ(iam_eval_ease_desc(iam_ease_custom_fn(3), 1.3f), 1.3f); // empty slot: t, unclamped
    // Slot 3 now holds RecordingEase.
    iam_register_custom_ease(3, RecordingEase);
    EXPECT_EQ(iam_get_custom_ease(3), &RecordingEase);
    // 1.3 is clamped to 1 before the call, and half of 1 is 0.5.
    EXPECT_EQ(iam_eval_ease_desc(iam_ease_custom_fn(3), 1.3f), 0.5f);
    EXPECT_EQ(g_last_custom_t, 1.0f); // the function sees t clamped
    // Slots 16 and -1 are rejected, so nothing is stored for them.
    iam_register_custom_ease(16, RecordingEase);
    iam_register_custom_ease(-1, RecordingEase);
    EXPECT_EQ(iam_get_custom_ease(16), nullptr);
    EXPECT_EQ(iam_get_custom_ease(-1), nullptr);
    // A null function empties the slot, and t then comes back unchanged.
    iam_register_custom_ease(3, nullptr);
    EXPECT_EQ(iam_eval_ease_desc(iam_ease_custom_fn(3), 0.4f), 0.4f);
}

TEST(Curves, BezierAndCatmullRom)
{
    const ImVec2 a(0, 0), b(1, 2), c(2, 0), d(4, 4);
    // Worked: 0.25a + 0.5b + 0.25c = (1, 1).
    anim_test::ExpectVec2Near(iam_bezier_quadratic(a, b, c, 0.5f), ImVec2(1.0f, 1.0f), 1e-6f);
    // 2(1-t)(b-a) + 2t(c-b) = (1, 2) + (1, -2) = (2, 0).
    anim_test::ExpectVec2Near(iam_bezier_quadratic_deriv(a, b, c, 0.5f), ImVec2(2.0f, 0.0f), 1e-6f);
    anim_test::ExpectVec2Near(iam_bezier_cubic(a, b, c, d, 0.0f), a, 1e-6f);
    anim_test::ExpectVec2Near(iam_bezier_cubic(a, b, c, d, 1.0f), d, 1e-6f);
    // (a + 3b + 3c + d) / 8 = (13/8, 10/8) = (1.625, 1.25).
    anim_test::ExpectVec2Near(iam_bezier_cubic(a, b, c, d, 0.5f), ImVec2(1.625f, 1.25f), 1e-6f);
    // Derivatives agree with a central difference.
    const float h = 1e-3f;
    for (float tension : {0.0f, 0.5f})
    {
        // The curve passes through b at t = 0 and through c at t = 1, whatever the tension.
        anim_test::ExpectVec2Near(iam_catmull_rom(a, b, c, d, 0.0f, tension), b, 1e-6f);
        anim_test::ExpectVec2Near(iam_catmull_rom(a, b, c, d, 1.0f, tension), c, 1e-6f);
        const ImVec2 numeric = (iam_catmull_rom(a, b, c, d, 0.4f + h, tension) - iam_catmull_rom(a, b, c, d, 0.4f - h, tension)) / (2 * h);
        anim_test::ExpectVec2Near(iam_catmull_rom_deriv(a, b, c, d, 0.4f, tension), numeric, 2e-3f);
    }
    // Central-difference check of the cubic's derivative at t = 0.3.
    const ImVec2 numeric = (iam_bezier_cubic(a, b, c, d, 0.3f + h) - iam_bezier_cubic(a, b, c, d, 0.3f - h)) / (2 * h);
    anim_test::ExpectVec2Near(iam_bezier_cubic_deriv(a, b, c, d, 0.3f), numeric, 2e-3f);
    // Tension 0 is the classic curve: the tangent at p1 is (p2 - p0) / 2.
    anim_test::ExpectVec2Near(iam_catmull_rom_deriv(a, b, c, d, 0.0f, 0.0f), (c - a) * 0.5f, 1e-6f);
}

TEST(Random, Xorshift)
{
    ImU32 state = 1;
    // Worked: 1 ^ (1 << 13) = 8193; 8193 >> 17 adds nothing; 8193 ^ (8193 << 5) = 270369.
    EXPECT_EQ(iam_xorshift32(state), 270369u);
    // The state is updated in place to the returned value.
    EXPECT_EQ(state, 270369u);
    EXPECT_EQ(iam_xorshift32(state), 67634689u);
    ImU32 zero = 0;
    // Every shift of zero is zero, so a zero state never leaves zero.
    EXPECT_EQ(iam_xorshift32(zero), 0u);
}

TEST_F(AnimTest, AnchorSizes)
{
    EXPECT_EQ(iam_anchor_size(iam_anchor_viewport).x, 0.0f); // (no current context outside a frame)
    Frame(0.016f, [] {
        anim_test::ExpectVec2Near(iam_anchor_size(iam_anchor_viewport), ImGui::GetIO().DisplaySize, 0.0f);
        // The fixture's window is 400 by 300.
        anim_test::ExpectVec2Near(iam_anchor_size(iam_anchor_window), ImVec2(400.0f, 300.0f), 0.0f);
        anim_test::ExpectVec2Near(iam_anchor_size(iam_anchor_window_content), ImGui::GetContentRegionAvail(), 0.0f);
        ImGui::Button("item", ImVec2(50.0f, 20.0f));
        // The last item is the 50 by 20 button just drawn.
        anim_test::ExpectVec2Near(iam_anchor_size(iam_anchor_last_item), ImVec2(50.0f, 20.0f), 0.0f);
        // An unknown anchor kind gives a zero size.
        anim_test::ExpectVec2Near(iam_anchor_size(7), ImVec2(0.0f, 0.0f), 0.0f);
    });
}

} // namespace
