// Loop variations: per-loop sequences, random state handling, clamping, callbacks and draw order.

#include "anim_test_env.h"

#include <climits>

namespace {

using anim_test::ExpectVec4Near;

struct SequenceCase
{
    const char* name;
    iam_variation_float var;
    float base;
    float expected[6]; // loop indexes 0..5
};

TEST(Variations, FloatSequencesPerLoop)
{
    const SequenceCase cases[] = {
        {"inc", iam_varf_inc(10.0f), 0.0f, {0, 10, 20, 30, 40, 50}},
        {"dec", iam_varf_dec(2.0f), 10.0f, {10, 8, 6, 4, 2, 0}},
        {"mul", iam_varf_mul(0.8f), 100.0f, {100, 80, 64, 51.2f, 40.96f, 32.768f}},
        {"pingpong", iam_varf_pingpong(5.0f), 1.0f, {1, 6, 1, -4, 1, 6}},
        {"none", iam_varf_none(), 7.0f, {7, 7, 7, 7, 7, 7}},
    };
    for (const SequenceCase& c : cases)
    {
        ImU32 state = 99;
        for (int loop = 0; loop < 6; loop++)
            EXPECT_NEAR(iam_apply_variation_float(c.base, c.var, loop, &state), c.expected[loop], 1e-4f) << c.name << " loop " << loop;
        EXPECT_EQ(state, 99u) << c.name; // no random draws
    }
    EXPECT_EQ(iam_variation_delta(iam_varf_pingpong(5.0f), 3, nullptr), -5.0f);
    EXPECT_EQ(iam_variation_delta(iam_varf_mul(2.0f), 3, nullptr), 8.0f);
}

TEST(Variations, ConstructorDefaults)
{
    const iam_variation_float f = iam_varf_rand(3.0f);
    EXPECT_EQ(f.mode, iam_var_rand);
    EXPECT_EQ(f.amount, 3.0f);
    EXPECT_EQ(f.min, -FLT_MAX);
    EXPECT_EQ(f.max, FLT_MAX);
    EXPECT_EQ(f.seed, 0u);
    EXPECT_EQ(f.fn, nullptr);
    const iam_variation_vec2 v(iam_varf_inc(1), iam_varf_dec(2));
    EXPECT_EQ(v.mode, iam_var_none);
    EXPECT_EQ(v.min.x, -FLT_MAX);
    EXPECT_EQ(v.y.mode, iam_var_dec);
    const iam_variation_color c(iam_varf_none(), iam_varf_none(), iam_varf_inc(0.1f), iam_varf_none());
    EXPECT_EQ(c.color_space, iam_col_oklab);
    EXPECT_EQ(c.max.w, 1.0f);
    EXPECT_EQ(c.min.x, 0.0f);
}

TEST(Variations, RandomStateSelection)
{
    iam_variation_float seeded = iam_varf_rand(10.0f);
    seeded.seed = 77;
    ImU32 state = 1234;
    const float first = iam_apply_variation_float(0.0f, seeded, 3, &state);
    EXPECT_EQ(iam_apply_variation_float(0.0f, seeded, 3, &state), first); // same loop and seed: same value
    EXPECT_EQ(state, 1234u);                                               // the instance's state is untouched
    ImU32 local = 3u * 1664525u + 77u;
    EXPECT_FLOAT_EQ(first, iam_rand_signed(&local) * 10.0f);

    const iam_variation_float unseeded = iam_varf_rand(10.0f);
    ImU32 expected_state = 1234;
    const float expected = iam_rand_signed(&expected_state) * 10.0f;
    EXPECT_FLOAT_EQ(iam_apply_variation_float(0.0f, unseeded, 3, &state), expected);
    EXPECT_EQ(state, expected_state); // advanced at every evaluation
    EXPECT_NE(iam_apply_variation_float(0.0f, unseeded, 3, &state), expected);

    for (int i = 0; i < 1000; i++)
    {
        const float r = iam_rand01(&state);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(Variations, Clamping)
{
    iam_variation_float inc = iam_varf_inc(0.6f);
    inc.min = 0.0f;
    inc.max = 1.0f;
    EXPECT_EQ(iam_apply_variation_float(0.0f, inc, 2, nullptr), 1.0f); // 1.2 clamped
    iam_variation_float none = iam_varf_none();
    none.max = 1.0f;
    EXPECT_EQ(iam_apply_variation_float(5.0f, none, 2, nullptr), 5.0f); // mode none never clamps
}

float FromLoop(int loop, void* user)
{
    return (float)loop * *(float*)user;
}

ImVec4 CallbackColour(int, void*)
{
    return ImVec4(0.2f, 1.5f, 0.3f, 1.0f);
}

TEST(Variations, CallbackMode)
{
    float factor = 100.0f;
    iam_variation_float cb = iam_varf_none();
    cb.mode = iam_var_callback;
    cb.fn = FromLoop;
    cb.user = &factor;
    cb.max = 250.0f;
    EXPECT_EQ(iam_apply_variation_float(7.0f, cb, 2, nullptr), 200.0f); // the base is not used
    EXPECT_EQ(iam_apply_variation_float(7.0f, cb, 3, nullptr), 250.0f); // clamped
    // Without a callback: a float variation clamps the base, an int variation returns it untouched.
    cb.fn = nullptr;
    cb.min = 10.0f;
    EXPECT_EQ(iam_apply_variation_float(7.0f, cb, 3, nullptr), 10.0f);
    iam_variation_int icb;
    icb.mode = iam_var_callback;
    icb.min = 10;
    icb.max = 20;
    EXPECT_EQ(iam_apply_variation_int(7, icb, 3, nullptr), 7);
    // A colour callback's value is clamped and returned without a colour-space conversion.
    iam_variation_color ccb;
    ccb.mode = iam_var_callback;
    ccb.fn = CallbackColour;
    ccb.max = ImVec4(1, 1, 1, 1);
    ExpectVec4Near(iam_apply_variation_color(ImVec4(0, 0, 0, 1), ccb, 1, nullptr), ImVec4(0.2f, 1.0f, 0.3f, 1.0f), 0.0f);
}

TEST(Variations, IntRules)
{
    iam_variation_int var;
    var.mode = iam_var_rand;
    var.amount = 3;
    var.min = INT_MIN;
    var.max = INT_MAX;
    // Find a state whose draw times 3 is -2.7 or so: truncation toward zero gives -2, not -3.
    ImU32 state = 1;
    for (int attempt = 0; attempt < 100000; attempt++)
    {
        ImU32 probe = state;
        const float d = iam_rand_signed(&probe) * 3.0f;
        if (d < -2.0f && d > -3.0f)
            break;
        state = probe;
    }
    ImU32 probe = state;
    const float d = iam_rand_signed(&probe) * 3.0f;
    ASSERT_LT(d, -2.0f);
    EXPECT_EQ(iam_apply_variation_int(10, var, 0, &state), 8);
    EXPECT_EQ(state, probe);

    // Sums and products that would overflow an int saturate at the clamp bounds instead.
    var.mode = iam_var_inc;
    var.amount = INT_MAX;
    EXPECT_EQ(iam_apply_variation_int(INT_MAX, var, 1000, nullptr), INT_MAX);
    var.mode = iam_var_mul;
    var.amount = 10;
    EXPECT_EQ(iam_apply_variation_int(-5, var, 40, nullptr), INT_MIN);
    var.mode = iam_var_pingpong;
    var.amount = 4;
    var.min = 0;
    var.max = 100;
    EXPECT_EQ(iam_apply_variation_int(2, var, 3, nullptr), 0); // 2 - 4 clamped
}

TEST(Variations, VectorDrawOrderAndWholeVectorModes)
{
    // Per-axis unseeded random variations: y draws before x.
    const iam_variation_vec2 axes(iam_varf_rand(1.0f), iam_varf_rand(1.0f));
    ImU32 state = 42;
    const ImVec2 v = iam_apply_variation_vec2(ImVec2(0, 0), axes, 1, &state);
    ImU32 replay = 42;
    const float first = iam_rand_signed(&replay);
    const float second = iam_rand_signed(&replay);
    EXPECT_FLOAT_EQ(v.y, first);
    EXPECT_FLOAT_EQ(v.x, second);
    EXPECT_EQ(state, replay);

    // Whole-vector modes: x then y then z then w, clamped per component.
    iam_variation_vec4 whole;
    whole.mode = iam_var_inc;
    whole.amount = ImVec4(1, 2, 3, 4);
    whole.min = ImVec4(-100, -100, -100, -100);
    whole.max = ImVec4(100, 100, 5, 100);
    ExpectVec4Near(iam_apply_variation_vec4(ImVec4(0, 0, 0, 0), whole, 2, nullptr), ImVec4(2, 4, 5, 8), 0.0f);
    whole.mode = iam_var_rand_abs;
    state = 9;
    const ImVec4 r = iam_apply_variation_vec4(ImVec4(0, 0, 0, 0), whole, 2, &state);
    replay = 9;
    EXPECT_FLOAT_EQ(r.x, iam_rand01(&replay) * 1.0f);
    EXPECT_FLOAT_EQ(r.y, iam_rand01(&replay) * 2.0f);
    // A vec4 without any variation is returned as is.
    ExpectVec4Near(iam_apply_variation_vec4(ImVec4(1, 2, 3, 4), iam_variation_vec4(), 5, nullptr), ImVec4(1, 2, 3, 4), 0.0f);
}

TEST(Variations, ColourChannelsVaryInTheirSpace)
{
    // Lightness +0.1 per loop in OKLab.
    const iam_variation_color lighter(iam_varf_inc(0.1f), iam_varf_none(), iam_varf_none(), iam_varf_none());
    const ImVec4 base(0.4f, 0.3f, 0.2f, 1.0f);
    const ImVec4 out = iam_apply_variation_color(base, lighter, 2, nullptr);
    const ImVec4 lab = iam_srgb_to_oklab(base);
    ExpectVec4Near(iam_srgb_to_oklab(out), ImVec4(lab.x + 0.2f, lab.y, lab.z, 1.0f), 1e-4f);
    // All channel modes none: unchanged, without a round trip through the space.
    const iam_variation_color none(iam_varf_none(), iam_varf_none(), iam_varf_none(), iam_varf_none());
    ExpectVec4Near(iam_apply_variation_color(ImVec4(2, -1, 0.5f, 1), none, 3, nullptr), ImVec4(2, -1, 0.5f, 1), 0.0f);
}

} // namespace
