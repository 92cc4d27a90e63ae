// Noise, noise channels, oscillators, shakes and wiggles, and the colour offsets of their colour forms.

#include "anim_test_env.h"

#include <cmath>
#include <limits>

namespace {

using Procedural = anim_test::AnimTest;
using anim_test::ExpectVec2Near;
using anim_test::ExpectVec4Near;

// Only the noise type and octave count are set; every other option keeps its default.
iam_noise_opts Opts(int type, int octaves)
{
    iam_noise_opts opts;
    opts.type = type;
    opts.octaves = octaves;
    return opts;
}

TEST(Noise, FixedPointsOfTheBasisNoises)
{
    // Perlin noise is 0 on the lattice whatever the gradients.
    for (float x : {0.0f, 1.0f, 7.0f, -3.0f, 255.0f, 1000.0f})
        for (float y : {0.0f, 2.0f, -11.0f})
        {
            // At integer lattice points, both 2-D and 3-D Perlin noise (with z 5) return exactly 0
            // for seed 0.
            EXPECT_EQ(iam_noise_perlin_2d(x, y, 0), 0.0f) << x << "," << y;
            EXPECT_EQ(iam_noise_perlin_3d(x, y, 5.0f, 0), 0.0f) << x << "," << y;
        }
    // Feature points sit on 1/255 steps of their cell, so a scan on those steps lands on one exactly.
    float lowest = 1.0f;
    // The scan covers a 255 × 255 grid of steps of 1/255. A minimum of exactly -1 means one sample
    // hit a feature point at zero distance.
    for (int i = 0; i < 255; i++)
        for (int j = 0; j < 255; j++)
            lowest = ImMin(lowest, iam_noise_worley_2d((float)i / 255.0f, (float)j / 255.0f, 0));
    EXPECT_EQ(lowest, -1.0f);
    // Exact hash outputs are pinned so any change to the hash shows up.
    EXPECT_FLOAT_EQ(iam_hash_float(0), -0.42645264f);
    EXPECT_FLOAT_EQ(iam_hash_float(1), -0.65145874f);
}

// Every basis must stay within [-1, 1], spread past ±0.2 both ways, and change somewhere when the
// seed becomes 7.
TEST(Noise, EveryTypeStaysInItsRangeAndSeedsMoveTheField)
{
    for (int type : {iam_noise_perlin, iam_noise_simplex, iam_noise_value, iam_noise_worley})
    {
        float lo = 1.0f;
        float hi = -1.0f;
        bool seed_differs = false;
        for (int i = 0; i < 256; i++)
            for (int j = 0; j < 256; j++)
            {
                // x covers -20 to about 24.1 (255 × 0.173), and y covers -25 to about 30.8 (255 ×
                // 0.219).
                const float x = (float)i * 0.173f - 20.0f;
                const float y = (float)j * 0.219f - 25.0f;
                const float v = iam_noise_2d(x, y, Opts(type, 1));
                lo = ImMin(lo, v);
                hi = ImMax(hi, v);
                iam_noise_opts seeded = Opts(type, 1);
                seeded.seed = 7;
                seed_differs |= iam_noise_2d(x, y, seeded) != v;
            }
        EXPECT_GE(lo, -1.0f) << "type " << type;
        EXPECT_LE(hi, 1.0f) << "type " << type;
        EXPECT_LT(lo, -0.2f) << "type " << type; // (and the field really moves)
        EXPECT_GT(hi, 0.2f) << "type " << type;
        EXPECT_TRUE(seed_differs) << "type " << type;
    }
}

TEST(Noise, EverySeedGivesALiveField)
{
    // Large seeds once left every sample of a type 0 (Perlin from about 700,000, simplex and Worley from about
    // 1e8; Worley also far outside its range), and value noise read only the seed's low byte.
    struct Basis
    {
        const char* name;
        // Every basis is adapted to a 2-D signature so one loop can test them all.
        float (*noise)(float x, float y, ImU32 seed);
    };
    const Basis bases[] = {
        {"perlin", iam_noise_perlin_2d},
        {"perlin 3d", [](float x, float y, ImU32 seed) { return iam_noise_perlin_3d(x, y, 0.4f * x - 0.3f * y, seed); }},
        {"simplex", iam_noise_simplex_2d},
        {"value", iam_noise_value_2d},
        {"worley", iam_noise_worley_2d},
    };
    for (const Basis& basis : bases)
        for (ImU32 seed : {1u, 257u, 700000u, 100000000u, 2147483647u, 4294967295u})
        {
            SCOPED_TRACE(testing::Message() << basis.name << ", seed " << seed);
            int non_zero = 0;
            float lo = 1.0f;
            float hi = -1.0f;
            bool differs_from_low_byte = false;
            for (int i = 0; i < 16; i++)
                for (int j = 0; j < 16; j++)
                {
                    const float x = (float)i * 0.37f - 3.0f;
                    const float y = (float)j * 0.29f - 2.0f;
                    const float v = basis.noise(x, y, seed);
                    // At least 240 of the 256 samples must be non-zero, so a field stuck at 0
                    // fails.
                    non_zero += v != 0.0f;
                    lo = ImMin(lo, v);
                    hi = ImMax(hi, v);
                    // The same point is compared under the seed reduced to its low byte. For seeds
                    // above 255, some difference shows that the higher bits matter.
                    differs_from_low_byte |= v != basis.noise(x, y, seed & 255u);
                }
            EXPECT_GE(non_zero, 240) << "of 256 samples";
            EXPECT_GT(hi - lo, 0.4f);
            EXPECT_GE(lo, -1.0f);
            EXPECT_LE(hi, 1.0f);
            // For seeds of 255 or less, seed & 255 is the seed itself, so the comparison is
            // skipped.
            if (seed > 255u)
            {
                EXPECT_TRUE(differs_from_low_byte);
            }
        }
}

TEST(Noise, SeedsWithFineOrFoldedShiftsKeepTheirValues)
{
    // Values recorded before the seeds in between were folded, and to stay bit for bit: seeds whose y shift
    // (seed * 78.233) stays below 4096, where the shift is added as it is, and seeds from 107,226 on, whose
    // shift was already folded.
    struct Case
    {
        ImU32 seed;
        float perlin, perlin_3d, simplex, worley;
    };
    const Case cases[] = {
        {1u, -0.386471242f, 0.0855154544f, 0.159541965f, -0.583320856f},
        {7u, -0.383310974f, 0.0307792854f, 0.244649306f, -0.0592322946f},
        {52u, -0.206788212f, -0.248229176f, 0.112800121f, -0.378408492f},
        {107226u, 0.569616258f, -0.0637344867f, 0.0552845895f, -0.104124129f},
        {4294967295u, -0.166009128f, -0.0739688128f, -0.198636338f, -0.383920968f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        // EXPECT_EQ demands bit-exact float results, not near ones.
        EXPECT_EQ(iam_noise_perlin_2d(0.3f, 0.7f, c.seed), c.perlin);
        EXPECT_EQ(iam_noise_perlin_3d(-5.6f, 3.1f, 0.2f, c.seed), c.perlin_3d);
        EXPECT_EQ(iam_noise_simplex_2d(-5.6f, 3.1f, c.seed), c.simplex);
        EXPECT_EQ(iam_noise_worley_2d(0.3f, 0.7f, c.seed), c.worley);
    }
    // Value noise keeps seeds 0 to 255.
    EXPECT_EQ(iam_noise_value_2d(-5.6f, 3.1f, 1u), -0.215097219f);
    EXPECT_EQ(iam_noise_value_2d(-5.6f, 3.1f, 200u), -0.871008933f);
    EXPECT_EQ(iam_noise_value_2d(-5.6f, 3.1f, 255u), 0.816949964f);
}

TEST(Noise, EverySeedGivesAFieldAsSmoothAsSeedZero)
{
    // Seeds whose shift left the sample coordinates where float steps are coarse gave stairs: runs of equal
    // values, then jumps (seed 53,614: 392 of 400 steps unchanged, then jumps of up to 0.48). Each function is
    // sampled along a line at 0.01 spacing; its largest step between neighbours must stay within twice seed 0's
    // (fields differ by seed: sound ones reach 1.7 times it, stairs 2.4 to 25 times), and hardly a step may be
    // flat.
    struct Function
    {
        const char* name;
        float (*noise)(float t, ImU32 seed);
    };
    // Gives a fractal sum with default options apart from type and seed, along the same line as
    // the 2-D bases.
    static const auto fractal = [](int type, float t, ImU32 seed) {
        iam_noise_opts opts;
        opts.type = type;
        opts.seed = seed;
        return iam_noise_2d(0.5f + 0.6f * t, 0.25f + 0.8f * t, opts);
    };
    // Each line's direction has unit length: (0.6, 0.8) in 2-D and (0.48, 0.64, 0.6) in 3-D, whose
    // squares sum to 1. So a 0.01 step in t moves the sample 0.01 in input space.
    const Function functions[] = {
        {"perlin", [](float t, ImU32 seed) { return iam_noise_perlin_2d(0.5f + 0.6f * t, 0.25f + 0.8f * t, seed); }},
        {"perlin 3d",
         [](float t, ImU32 seed) { return iam_noise_perlin_3d(0.5f + 0.48f * t, 0.25f + 0.64f * t, 0.75f + 0.6f * t, seed); }},
        {"simplex", [](float t, ImU32 seed) { return iam_noise_simplex_2d(0.5f + 0.6f * t, 0.25f + 0.8f * t, seed); }},
        {"value", [](float t, ImU32 seed) { return iam_noise_value_2d(0.5f + 0.6f * t, 0.25f + 0.8f * t, seed); }},
        {"worley", [](float t, ImU32 seed) { return iam_noise_worley_2d(0.5f + 0.6f * t, 0.25f + 0.8f * t, seed); }},
        {"fractal perlin", [](float t, ImU32 seed) { return fractal(iam_noise_perlin, t, seed); }},
        {"fractal simplex", [](float t, ImU32 seed) { return fractal(iam_noise_simplex, t, seed); }},
        {"fractal value", [](float t, ImU32 seed) { return fractal(iam_noise_value, t, seed); }},
        {"fractal worley", [](float t, ImU32 seed) { return fractal(iam_noise_worley, t, seed); }},
        {"fractal 3d",
         [](float t, ImU32 seed) {
             iam_noise_opts opts;
             opts.seed = seed;
             return iam_noise_3d(0.5f + 0.48f * t, 0.25f + 0.64f * t, 0.75f + 0.6f * t, opts);
         }},
    };
    struct Steps
    {
        float largest = 0.0f;
        int flat = 0;
    };
    // 400 steps of 0.01 cover t 0 to 4.
    constexpr int kSteps = 400;
    // Records the largest absolute change between neighbouring samples and counts the neighbours
    // that are exactly equal.
    const auto measure = [](const Function& f, ImU32 seed) {
        Steps steps;
        float previous = f.noise(0.0f, seed);
        for (int k = 1; k <= kSteps; k++)
        {
            const float v = f.noise((float)k * 0.01f, seed);
            steps.largest = ImMax(steps.largest, std::fabs(v - previous));
            steps.flat += v == previous;
            previous = v;
        }
        return steps;
    };
    // (unsigned seeds: the "negative" ones are what a signed seed of -1 or -53,614 turns into)
    const ImU32 seeds[] = {1u,      7u,      52u,     53u,         1000u,       12345u,      26843u,       53614u,
                           67890u,  107225u, 107226u, 2147483647u, 2147483648u, 0u - 53614u, 0u - 1u};
    for (const Function& f : functions)
    {
        // Seed 0 sets each function's own yardstick, since smoothness differs from one basis to
        // another.
        const Steps reference = measure(f, 0u);
        for (ImU32 seed : seeds)
        {
            SCOPED_TRACE(testing::Message() << f.name << ", seed " << seed << ", seed 0's largest step "
                                            << reference.largest);
            const Steps steps = measure(f, seed);
            EXPECT_LE(steps.largest, 2.0f * reference.largest);
            // At most 400 / 100 = 4 flat steps are allowed.
            EXPECT_LE(steps.flat, kSteps / 100);
        }
    }
}

TEST(Noise, FractalSumNormalisesByTheAmplitudes)
{
    const float x = 3.7f;
    const float y = -1.3f;
    // With one octave the fractal sum is exactly the basis at seed 0.
    EXPECT_EQ(iam_noise_2d(x, y, Opts(iam_noise_perlin, 1)), iam_noise_perlin_2d(x, y, 0));
    EXPECT_EQ(iam_noise_2d(x, y, Opts(iam_noise_simplex, 1)), iam_noise_simplex_2d(x, y, 0));
    EXPECT_EQ(iam_noise_2d(x, y, Opts(99, 1)), iam_noise_perlin_2d(x, y, 0)); // unknown types are Perlin

    // Defaults: 4 octaves, persistence 0.5, lacunarity 2 -> weights 1 + 0.5 + 0.25 + 0.125 = 1.875.
    const float sum = iam_noise_perlin_2d(x, y, 0) + 0.5f * iam_noise_perlin_2d(2 * x, 2 * y, 0) +
                      0.25f * iam_noise_perlin_2d(4 * x, 4 * y, 0) + 0.125f * iam_noise_perlin_2d(8 * x, 8 * y, 0);
    // The default fractal must equal this hand-built weighted sum divided by 1.875, within 1e-6.
    EXPECT_NEAR(iam_noise_2d(x, y, iam_noise_opts()), sum / 1.875f, 1e-6f);
    // In 3-D, a Worley type with one octave gives exactly Perlin 3-D noise.
    EXPECT_EQ(iam_noise_3d(x, y, 0.5f, Opts(iam_noise_worley, 1)), iam_noise_perlin_3d(x, y, 0.5f, 0));

    // Without octaves the amplitude sum is 0: the result is 0, not 0 / 0.
    for (int octaves : {0, -1, INT_MIN})
    {
        // Zero, negative and INT_MIN octave counts all give exactly 0 in both 2-D and 3-D.
        EXPECT_EQ(iam_noise_2d(x, y, Opts(iam_noise_perlin, octaves)), 0.0f);
        EXPECT_EQ(iam_noise_3d(x, y, 1.0f, Opts(iam_noise_perlin, octaves)), 0.0f);
    }
    // An absurd octave count neither stalls nor breaks the sum.
    EXPECT_TRUE(std::isfinite(iam_noise_2d(x, y, Opts(iam_noise_value, INT_MAX))));
}

// Huge, infinite and NaN coordinates, combined with the largest seed and 2 octaves, must still
// give finite values within [-1, 1] for every type.
TEST(Noise, HugeAndBrokenCoordinatesAreSafe)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {1e30f, -1e30f, inf, nan})
        for (int type : {iam_noise_perlin, iam_noise_simplex, iam_noise_value, iam_noise_worley})
        {
            iam_noise_opts opts = Opts(type, 2);
            opts.seed = 0xFFFFFFFFu;
            // (the sanitizers also watch these calls for undefined float-to-integer conversions)
            for (float n : {iam_noise_2d(v, 1.0f, opts), iam_noise_3d(1.0f, v, v, opts)})
            {
                EXPECT_TRUE(std::isfinite(n)) << "type " << type << " at " << v;
                EXPECT_GE(n, -1.0f) << "type " << type << " at " << v;
                EXPECT_LE(n, 1.0f) << "type " << type << " at " << v;
            }
        }
}

// At phase 0.25, sine and square give 1, triangle gives 0, and sawtooth gives -0.5, which fits 2p
// - 1. The unknown type 42 also gives 1 there.
TEST(Wave, ShapesAtAQuarterAndWrapped)
{
    struct Case
    {
        int type;
        float at_quarter;
    };
    for (const Case& c : {Case{iam_wave_sine, 1.0f}, Case{iam_wave_triangle, 0.0f}, Case{iam_wave_sawtooth, -0.5f},
                          Case{iam_wave_square, 1.0f}, Case{42, 1.0f}})
    {
        EXPECT_NEAR(iam_wave(c.type, 0.25f), c.at_quarter, 1e-6f) << c.type;
        // Phase -0.25 must match 0.75, so phases wrap by whole periods.
        EXPECT_NEAR(iam_wave(c.type, -0.25f), iam_wave(c.type, 0.75f), 1e-6f) << c.type;
    }
}

// The sawtooth at 1 Hz after 0.1 s sits at phase 0.1, giving -0.8, scaled by amplitude 2 to -1.6.
// A second call in the same frame returns the same value. The noise channel, however, moves its x
// by time × 3 on every call: 0.3, then 0.6.
TEST_F(Procedural, OscillatorsAdvanceOncePerFrameNoiseChannelsOncePerCall)
{
    const iam_noise_opts opts = Opts(iam_noise_perlin, 1);
    Frame(0.1f, [&] {
        EXPECT_NEAR(iam_oscillate(1, 2.0f, 1.0f, iam_wave_sawtooth, 0.0f, 0.1f), 2.0f * -0.8f, 1e-5f);
        EXPECT_NEAR(iam_oscillate(1, 2.0f, 1.0f, iam_wave_sawtooth, 0.0f, 0.1f), 2.0f * -0.8f, 1e-5f);
        // The vector form shares the id's oscillator time.
        ExpectVec2Near(iam_oscillate_vec2(1, ImVec2(1, 1), ImVec2(1, 2), iam_wave_sawtooth, ImVec2(0, 0), 0.1f),
                       ImVec2(-0.8f, -0.6f), 1e-5f);
        // The first call samples x 0.1 × 3 = 0.3 at y 0.
        EXPECT_EQ(iam_noise_channel_float(2, 3.0f, 1.0f, opts, 0.1f), iam_noise_2d(0.1f * 3.0f, 0.0f, opts));
        EXPECT_EQ(iam_noise_channel_float(2, 3.0f, 1.0f, opts, 0.1f), iam_noise_2d(0.2f * 3.0f, 0.0f, opts));
        // The components run at frequencies 1 and 2 for 0.5 s, giving x 0.5 and 1.0. The second is
        // sampled at y 100 and each is scaled by its amplitude.
        const ImVec2 v = iam_noise_channel_vec2(3, ImVec2(1, 2), ImVec2(10, 20), opts, 0.5f);
        ExpectVec2Near(v, ImVec2(iam_noise_2d(0.5f, 0.0f, opts) * 10, iam_noise_2d(1.0f, 100.0f, opts) * 20), 1e-6f);
    });
    Frame(0.1f, [&] {
        // In the next frame the sawtooth phase is 0.2, which gives -0.6 × 2.
        EXPECT_NEAR(iam_oscillate(1, 2.0f, 1.0f, iam_wave_sawtooth, 0.0f, 0.1f), 2.0f * -0.6f, 1e-5f);
    });
}

TEST_F(Procedural, NothingAdvancesBeforeTheFirstFrameStart)
{
    // Engine frame 0: a new state's frame equals the counter.
    EXPECT_EQ(iam_oscillate(1, 1.0f, 1.0f, iam_wave_sawtooth, 0.0f, 0.5f), -1.0f);
    // Before any frame has started, a wiggle of amplitude 1 returns exactly the hash of its id.
    EXPECT_EQ(iam_wiggle(2, 1.0f, 1.0f, 0.5f), iam_hash_float(2));
}

TEST_F(Procedural, TimeScaleZeroFreezesOscillatorsShakesAndWigglesButNotNoise)
{
    const iam_noise_opts opts = Opts(iam_noise_perlin, 1);
    float osc = 0, wig = 0, shk = 0, noise = 0;
    Frame(0.1f, [&] {
        // The shake is triggered in the first frame so that it has a live value to freeze.
        iam_trigger_shake(5);
        osc = iam_oscillate(1, 1.0f, 1.0f, iam_wave_sine, 0.0f, 0.1f);
        wig = iam_wiggle(2, 1.0f, 3.0f, 0.1f);
        shk = iam_shake(5, 1.0f, 3.0f, 10.0f, 0.1f);
        noise = iam_noise_channel_float(4, 1.3f, 1.0f, opts, 0.1f);
    });
    // The time scale is set between frames and applies to everything measured in the next frame.
    iam_set_global_time_scale(0.0f);
    Frame(0.1f, [&] {
        EXPECT_EQ(iam_oscillate(1, 1.0f, 1.0f, iam_wave_sine, 0.0f, 0.1f), osc);
        EXPECT_EQ(iam_wiggle(2, 1.0f, 3.0f, 0.1f), wig);
        EXPECT_EQ(iam_shake(5, 1.0f, 3.0f, 10.0f, 0.1f), shk);
        // The noise channel still moves, so it does not follow the global time scale.
        EXPECT_NE(iam_noise_channel_float(4, 1.3f, 1.0f, opts, 0.1f), noise);
    });
}

TEST_F(Procedural, ShakeNeedsATriggerAndDecaysToZero)
{
    // A shake that was never triggered gives exactly 0.
    Frame(0.1f, [] { EXPECT_EQ(iam_shake(9, 10.0f, 20.0f, 0.5f, 0.1f), 0.0f); });
    iam_trigger_shake(9);
    float strongest = 0.0f;
    for (int i = 0; i < 4; i++) // 0.4 s of the 0.5 s decay
        Frame(0.1f, [&] { strongest = ImMax(strongest, std::fabs(iam_shake(9, 10.0f, 20.0f, 0.5f, 0.1f))); });
    // During its decay, the triggered shake must reach more than 0.1 in magnitude at least once.
    EXPECT_GT(strongest, 0.1f);
    // Frames 5 to 7 fall after the 0.5 s decay, so the shake is exactly 0.
    for (int i = 0; i < 3; i++)
        Frame(0.1f, [&] { EXPECT_EQ(iam_shake(9, 10.0f, 20.0f, 0.5f, 0.1f), 0.0f) << "frame " << i; });

    // The envelope: (1 - age / decay)^2 of the intensity at most.
    iam_trigger_shake(9);
    // After 0.25 s of a 0.5 s decay, the envelope is (1 - 0.5)² = 0.25, so the bound is 10 × 0.25
    // = 2.5.
    Frame(0.25f, [] { EXPECT_LE(std::fabs(iam_shake(9, 10.0f, 20.0f, 0.5f, 0.25f)), 10.0f * 0.25f + 1e-5f); });
    // A decay time of 0 ends a triggered shake at once.
    iam_trigger_shake(9);
    // A decay time of 0 gives exactly 0 even in the first frame after the trigger.
    Frame(0.1f, [] { EXPECT_EQ(iam_shake(9, 10.0f, 20.0f, 0.0f, 0.1f), 0.0f); });
}

TEST_F(Procedural, TriggerMovesEveryComponentOfVectorShakes)
{
    iam_trigger_shake(77);
    Frame(0.05f, [] {
        const ImVec2 v2 = iam_shake_vec2(77, ImVec2(10, 10), 30.0f, 1.0f, 0.05f);
        EXPECT_NE(v2.x, 0.0f);
        EXPECT_NE(v2.y, 0.0f);
        EXPECT_NE(v2.x, v2.y); // (each axis has its own random sequence)
        const ImVec4 v4 = iam_shake_vec4(77, ImVec4(10, 10, 10, 10), 30.0f, 1.0f, 0.05f);
        EXPECT_NE(v4.z, 0.0f);
        EXPECT_NE(v4.w, 0.0f);
        // Id 78 was never triggered, so its shake stays 0 while id 77 moves.
        EXPECT_EQ(iam_shake_vec2(78, ImVec2(10, 10), 30.0f, 1.0f, 0.05f).x, 0.0f); // not triggered
    });
}

TEST_F(Procedural, IntFormsRoundHalfAwayFromZero)
{
    Frame(0.25f, [] {
        // The square wave at phase 0.25 is 1, times 3 gives 3. A phase offset of 0.5 moves it to
        // 0.75, giving -3. The sawtooth gives -0.5 × 3 = -1.5, which rounds away from zero to -2.
        EXPECT_EQ(iam_oscillate_int(1, 3, 1.0f, iam_wave_square, 0.0f, 0.25f), 3);  // p 0.25
        EXPECT_EQ(iam_oscillate_int(2, 3, 1.0f, iam_wave_square, 0.5f, 0.25f), -3); // p 0.75
        EXPECT_EQ(iam_oscillate_int(3, 3, 1.0f, iam_wave_sawtooth, 0.0f, 0.25f), -2); // -1.5 -> -2
    });
}

TEST_F(Procedural, ShakeAndWiggleWithoutAFrequencyHoldTheirFirstValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite frequencies are each run on a fresh engine.
    for (float frequency : {0.0f, -5.0f, nan, inf})
    {
        iam_test_reset_engine();
        iam_trigger_shake(11);
        for (int i = 0; i < 3; i++)
            Frame(0.1f, [&] {
                // The wiggle holds 2 × the hash of its id on all three frames.
                EXPECT_FLOAT_EQ(iam_wiggle(10, 2.0f, frequency, 0.1f), 2.0f * iam_hash_float(10)) << frequency;
                // The shake must still give a finite, non-zero value when its frequency is
                // unusable.
                const float s = iam_shake(11, 1.0f, frequency, 10.0f, 0.1f);
                EXPECT_TRUE(std::isfinite(s)) << frequency;
                EXPECT_NE(s, 0.0f) << frequency;
            });
    }
}

TEST_F(Procedural, ColourFormsOffsetInTheirColourSpace)
{
    // A square wave at time 0 is 1, so the offset is the amplitude itself.
    struct Case
    {
        const char* name;
        ImVec4 base;
        ImVec4 amplitude;
        int space;
        ImVec4 expected;
    };
    // sRGB: 1.1 clamps to 1, -0.2 clamps to 0, and alpha 1.5 clamps to 1. HSV: red's hue 0 minus
    // 0.25 wraps to 0.75, which is (0.5, 0, 1), and plus 1/3 is green. Linear: adding 0.5 to
    // linear black, then encoding back to sRGB, gives 0.7353569. OKLab with zero offsets and OKLCH
    // with a full hue turn both return the base colour.
    const Case cases[] = {
        {"srgb clamps", ImVec4(0.5f, 0.5f, 0.5f, 1.0f), ImVec4(0.6f, -0.7f, 0.1f, 0.5f), iam_col_srgb, ImVec4(1.0f, 0.0f, 0.6f, 1.0f)},
        {"hsv hue wraps", ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(-0.25f, 0.0f, 0.0f, 0.0f), iam_col_hsv, ImVec4(0.5f, 0.0f, 1.0f, 1.0f)},
        {"hsv a third", ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(1.0f / 3.0f, 0.0f, 0.0f, -0.5f), iam_col_hsv, ImVec4(0.0f, 1.0f, 0.0f, 0.5f)},
        {"linear", ImVec4(0.0f, 0.0f, 0.0f, 1.0f), ImVec4(0.5f, 0.0f, 0.0f, 0.0f), iam_col_srgb_linear, ImVec4(0.7353569f, 0.0f, 0.0f, 1.0f)},
        {"oklab zero", ImVec4(0.2f, 0.4f, 0.6f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, -0.25f), iam_col_oklab, ImVec4(0.2f, 0.4f, 0.6f, 0.75f)},
        {"oklch full hue turn", ImVec4(0.2f, 0.4f, 0.6f, 1.0f), ImVec4(0.0f, 0.0f, 1.0f, 0.0f), iam_col_oklch, ImVec4(0.2f, 0.4f, 0.6f, 1.0f)},
    };
    // Each case gets its own id, so no case reuses another's oscillator state.
    ImGuiID id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectVec4Near(iam_oscillate_color(id++, c.base, c.amplitude, 1.0f, iam_wave_square, 0.0f, c.space, 0.0f),
                       c.expected, 1e-4f);
    }
}

TEST_F(Procedural, SmoothNoiseIsATwoOctavePerlinChannel)
{
    iam_noise_opts two = Opts(iam_noise_perlin, 2);
    const ImVec4 base(0.5f, 0.5f, 0.5f, 1.0f);
    // Smooth noise samples x = time × speed = 0.21.
    const float x = 0.3f * 0.7f; // time * speed
    // Each component is scaled by its amplitude and sampled at y offsets 0, 100, 200 and 300.
    const ImVec4 a = iam_smooth_noise_vec4(1, ImVec4(1, 2, 3, 4), 0.7f, 0.3f);
    ExpectVec4Near(a, ImVec4(iam_noise_2d(x, 0.0f, two), 2 * iam_noise_2d(x, 100.0f, two),
                             3 * iam_noise_2d(x, 200.0f, two), 4 * iam_noise_2d(x, 300.0f, two)),
                   1e-6f);
    // The float form uses the y 0 row, scaled by 5.
    EXPECT_EQ(iam_smooth_noise_float(2, 5.0f, 0.7f, 0.3f), iam_noise_2d(x, 0.0f, two) * 5.0f);
    const ImVec4 c = iam_smooth_noise_color(3, base, ImVec4(0.1f, 0.1f, 0.1f, 0.0f), 0.7f, iam_col_srgb, 0.3f);
    const ImVec4 o = iam_noise_channel_vec4(4, ImVec4(0.7f, 0.7f, 0.7f, 0.7f), ImVec4(0.1f, 0.1f, 0.1f, 0.0f), two, 0.3f);
    // The colour form equals the base plus a 2-octave noise channel at the same speed. Alpha keeps
    // 1 because its amplitude is 0.
    ExpectVec4Near(c, ImVec4(0.5f + o.x, 0.5f + o.y, 0.5f + o.z, 1.0f), 1e-6f);
}

} // namespace
