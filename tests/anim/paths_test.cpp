// Motion paths: building, evaluation by parameter and distance, arc-length tables, morphing and path tweens.

#include "anim_test_env.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Paths = anim_test::EngineTest;
using PathTweens = anim_test::AnimTest;
using anim_test::ExpectVec2Near;

const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);

// Wraps one straight segment in a begin/end pair, because a path only becomes visible to lookups
// once end is called.
void BuildLine(ImGuiID id, ImVec2 from, ImVec2 to)
{
    iam_path::begin(id, from).line_to(to).end();
}

// Two lines: 100 px right, then 300 px down.
void BuildElbow(ImGuiID id)
{
    // The total length is 400, so t 0 to 0.25 covers the first segment and 0.25 to 1 covers the
    // second.
    iam_path::begin(id, ImVec2(0, 0)).line_to(ImVec2(100, 0)).line_to(ImVec2(100, 300)).end();
}

// t is mapped to the distance t * length and then located along the segments. For example, the
// elbow at t 0.5 targets 200, which is 100 past the first segment's end and a third of the way
// into the 300 px second one, giving (100, 100). A t outside 0..1 is clamped, as the -1 and 2
// cases show.
TEST_F(Paths, EvaluationSpreadsTOverTheSegmentsByLength)
{
    BuildLine(1, ImVec2(0, 0), ImVec2(100, 0));
    BuildElbow(2);
    struct Case
    {
        ImGuiID path;
        float t;
        ImVec2 point;
        ImVec2 tangent;
    };
    const Case cases[] = {
        {1, 0.25f, ImVec2(25, 0), ImVec2(1, 0)},
        {1, -1.0f, ImVec2(0, 0), ImVec2(1, 0)},
        {1, 2.0f, ImVec2(100, 0), ImVec2(1, 0)},
        {2, 0.5f, ImVec2(100, 100), ImVec2(0, 1)}, // target 200: a third into the second segment
        {2, 0.25f, ImVec2(100, 0), ImVec2(1, 0)},   // exactly the end of the first
        {2, 1.0f, ImVec2(100, 300), ImVec2(0, 1)},
    };
    for (const Case& c : cases)
    {
        // Labels any failure inside the loop with the case's path and t.
        SCOPED_TRACE(testing::Message() << "path " << c.path << " t " << c.t);
        ExpectVec2Near(iam_path_evaluate(c.path, c.t), c.point, 1e-3f);
        ExpectVec2Near(iam_path_tangent(c.path, c.t), c.tangent, 1e-5f);
        // The angle must be the atan2 of the unit tangent, so it agrees with the tangent case by
        // case.
        EXPECT_NEAR(iam_path_angle(c.path, c.t), std::atan2(c.tangent.y, c.tangent.x), 1e-5f);
    }
    EXPECT_FLOAT_EQ(iam_path_length(1), 100.0f);
    // The length is the sum of the segment lengths: 100 + 300.
    EXPECT_FLOAT_EQ(iam_path_length(2), 400.0f);
}

// Both an unknown id (99) and a path whose build was never ended (6) must look absent: zero
// length, the origin as the point, (1, 0) as the tangent, angle 0, and no arc table.
TEST_F(Paths, UnknownEmptyAndUnfinishedPathsGiveNeutralResults)
{
    // A path with only a start point exists and evaluates to that start for every t.
    iam_path::begin(5, ImVec2(3, 4)).end(); // no segments
    // The builder temporary is dropped without end, so the path stays pending rather than stored.
    iam_path::begin(6, ImVec2(0, 0)).line_to(ImVec2(10, 0)); // not ended: invisible
    for (ImGuiID id : {ImGuiID(99), ImGuiID(6)})
    {
        EXPECT_FALSE(iam_path_exists(id));
        EXPECT_EQ(iam_path_length(id), 0.0f);
        ExpectVec2Near(iam_path_evaluate(id, 0.5f), ImVec2(0, 0), 0.0f);
        ExpectVec2Near(iam_path_tangent(id, 0.5f), ImVec2(1, 0), 0.0f);
        EXPECT_EQ(iam_path_angle(id, 0.5f), 0.0f);
        EXPECT_EQ(iam_path_distance_to_t(id, 5.0f), 0.0f);
        ExpectVec2Near(iam_path_evaluate_at_distance(id, 5.0f), ImVec2(0, 0), 0.0f);
        ExpectVec2Near(iam_path_tangent_at_distance(id, 5.0f), ImVec2(1, 0), 0.0f);
        EXPECT_EQ(iam_path_angle_at_distance(id, 5.0f), 0.0f);
        iam_path_build_arc_lut(id, 64);
        EXPECT_FALSE(iam_path_has_arc_lut(id));
    }
    // A handle made from the id alone can end the pending build, and the path then becomes
    // visible.
    iam_path(6).end();
    EXPECT_TRUE(iam_path_exists(6));
    EXPECT_TRUE(iam_path_exists(5));
    ExpectVec2Near(iam_path_evaluate(5, 0.5f), ImVec2(3, 4), 0.0f);
    ExpectVec2Near(iam_path_tangent(5, 0.5f), ImVec2(1, 0), 0.0f);
    iam_path_build_arc_lut(5, 64);
    EXPECT_FALSE(iam_path_has_arc_lut(5)); // no segments, no table
    // Builder calls with no path being built do nothing.
    iam_path(5).line_to(ImVec2(1, 1)).close().end();
    // A length of 0 shows that the line_to and close after the build had ended were ignored.
    EXPECT_EQ(iam_path_length(5), 0.0f);
}

TEST_F(Paths, CloseAndCatmullSpans)
{
    // This path already returns to its start, so close adds no segment: 2 lines, and the closed
    // flag is set.
    iam_path::begin(1, ImVec2(0, 0)).line_to(ImVec2(10, 0)).line_to(ImVec2(0, 0)).close().end();
    const iam_path_data* closed = iam_find_path(1);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->segments.Size, 2); // already at the start: no extra segment
    EXPECT_TRUE(closed->closed);
    // Here the last point is (10, 0), so close appends a line back to (0, 0). That makes 2
    // segments, and t 1 lands on the start.
    iam_path::begin(2, ImVec2(0, 0)).line_to(ImVec2(10, 0)).close().end();
    EXPECT_EQ(iam_find_path(2)->segments.Size, 2);
    ExpectVec2Near(iam_path_evaluate(2, 1.0f), ImVec2(0, 0), 0.0f);

    const ImVec2 S(0, 0), T1(10, 0), T2(20, 10), T3(30, 0);
    // The builder is kept in a variable so the path can be inspected in the middle of its build.
    iam_path p = iam_path::begin(3, S);
    p.catmull_to(T1, 0.5f);
    const iam_path_data* building = iam_find_path(3);
    EXPECT_EQ(building, nullptr); // not visible before end
    p.catmull_to(T2, 0.5f).catmull_to(T3, 0.5f).end();
    const iam_path_data* path = iam_find_path(3);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->segments.Size, 3);
    // Each catmull span stores four points: previous, from, to, next. At the ends the missing
    // neighbour repeats the endpoint, so S is used twice in span 0 and T3 twice in span 2.
    const ImVec2 expected[3][4] = {{S, S, T1, T2}, {S, T1, T2, T3}, {T1, T2, T3, T3}};
    for (int i = 0; i < 3; i++)
    {
        const iam_path_segment& s = path->segments[i];
        SCOPED_TRACE(i);
        ExpectVec2Near(s.p0, expected[i][0], 0.0f);
        ExpectVec2Near(s.p1, expected[i][1], 0.0f);
        ExpectVec2Near(s.p2, expected[i][2], 0.0f);
        ExpectVec2Near(s.p3, expected[i][3], 0.0f);
    }
    // The spline reaches its last catmull point at t 1; the small tolerance allows for float
    // evaluation.
    ExpectVec2Near(iam_path_evaluate(3, 1.0f), T3, 1e-4f);
}

TEST_F(Paths, ArcTablesMapDistanceToT)
{
    // A curve whose parameter is far from uniform in distance.
    iam_path::begin(1, ImVec2(0, 0)).cubic_to(ImVec2(0, 100), ImVec2(0, 100), ImVec2(100, 100)).end();
    // The length is taken before any table exists, for comparison with the table's total.
    const float estimate = iam_path_length(1);
    EXPECT_FALSE(iam_path_has_arc_lut(1));
    iam_path_build_arc_lut(1, 256);
    ASSERT_TRUE(iam_path_has_arc_lut(1));
    const float length = iam_path_length(1);
    // Building the 256-entry table changes the reported length by less than 1 px here.
    EXPECT_NEAR(length, estimate, 1.0f);
    // Distances at or beyond the length map to t 1, and distances at or below 0 map to t 0, with
    // exact results.
    EXPECT_EQ(iam_path_distance_to_t(1, length), 1.0f);
    EXPECT_EQ(iam_path_distance_to_t(1, length * 2), 1.0f);
    EXPECT_EQ(iam_path_distance_to_t(1, 0.0f), 0.0f);
    EXPECT_EQ(iam_path_distance_to_t(1, -5.0f), 0.0f);
    // Equal distances between points at equal distance steps.
    ImVec2 prev = iam_path_evaluate_at_distance(1, 0.0f);
    // Ten equal distance steps must give chords of about length / 10, within 1 %. On this curve,
    // equal steps in raw t would not give equal chords.
    for (int i = 1; i <= 10; i++)
    {
        const ImVec2 p = iam_path_evaluate_at_distance(1, length * (float)i / 10.0f);
        const ImVec2 d = p - prev;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), length / 10.0f, length * 0.01f) << i;
        prev = p;
    }
    const ImVec2 tangent = iam_path_tangent_at_distance(1, length * 0.5f);
    // A tangent taken by distance is still a unit vector.
    EXPECT_NEAR(tangent.x * tangent.x + tangent.y * tangent.y, 1.0f, 1e-4f);

    // A rebuilt path has no table until it is built again.
    iam_path::begin(1, ImVec2(0, 0)).line_to(ImVec2(50, 0)).end();
    EXPECT_FALSE(iam_path_has_arc_lut(1));
    // The rebuilt single line reports its own 50 px length, not the old curve's.
    EXPECT_FLOAT_EQ(iam_path_length(1), 50.0f);
}

// The path's curve measured in double precision with 100,000 chords per segment: the reference for lengths and
// for points at a distance.
struct ReferenceCurve
{
    // Samples in parallel arrays: a point and its cumulative chord distance share an index.
    // distance starts at 0 and never decreases.
    std::vector<double> x, y, distance;

    // The reference walks every segment with 100,000 chords in double precision. Line segments use
    // p0 and p1; every other segment type is evaluated as a cubic Bézier of p0..p3.
    explicit ReferenceCurve(const iam_path_data& path)
    {
        x.push_back(path.start.x);
        y.push_back(path.start.y);
        distance.push_back(0.0);
        for (const iam_path_segment& s : path.segments)
            for (int i = 1; i <= 100000; i++)
            {
                // i starts at 1, so u runs from 1e-5 to 1 and each segment's first sample is never
                // pushed again.
                const double u = i / 100000.0;
                const double v = 1.0 - u;
                double px = 0.0, py = 0.0;
                if (s.type == iam_seg_line)
                {
                    px = s.p0.x + (s.p1.x - s.p0.x) * u;
                    py = s.p0.y + (s.p1.y - s.p0.y) * u;
                }
                else // (cubic)
                {
                    px = v * v * v * s.p0.x + 3 * v * v * u * s.p1.x + 3 * v * u * u * s.p2.x + u * u * u * s.p3.x;
                    py = v * v * v * s.p0.y + 3 * v * v * u * s.p1.y + 3 * v * u * u * s.p2.y + u * u * u * s.p3.y;
                }
                // Each new sample's distance is the previous total plus the chord from the last
                // pushed point.
                distance.push_back(distance.back() + std::hypot(px - x.back(), py - y.back()));
                x.push_back(px);
                y.push_back(py);
            }
    }

    // The total chord length, which is the last cumulative distance.
    double Length() const { return distance.back(); }

    // lower_bound finds the first sample at or past d, and the point is interpolated linearly from
    // the sample before it. A d of 0 or less gives i 0 and returns the start. A d past the end
    // gives i == size and returns the last point. When d equals distance[i], f is 1 and the result
    // is exactly sample i.
    ImVec2 PointAt(double d) const
    {
        const size_t i = std::lower_bound(distance.begin(), distance.end(), d) - distance.begin();
        if (i == 0)
            return ImVec2((float)x[0], (float)y[0]);
        if (i >= distance.size())
            return ImVec2((float)x.back(), (float)y.back());
        const double f = (d - distance[i - 1]) / (distance[i] - distance[i - 1]);
        return ImVec2((float)(x[i - 1] + (x[i] - x[i - 1]) * f), (float)(y[i - 1] + (y[i] - y[i - 1]) * f));
    }
};

// The largest distance, as a fraction of the length, between the path's points at distances 0, L/200, ... L
// and 0.998 L and the reference points there.
double WorstPointError(ImGuiID id, const ReferenceCurve& reference)
{
    // Errors are divided by the length so the bound works the same for curves of any size.
    const double length = reference.Length();
    double worst = 0.0;
    for (int k = 0; k <= 201; k++)
    {
        // k 0..200 samples the length in 1/200 steps. k 201 adds 0.998 L to probe just short of
        // the end, where a table's last interval is used.
        const double d = k == 201 ? 0.998 * length : length * k / 200.0;
        const ImVec2 p = iam_path_evaluate_at_distance(id, (float)d) - reference.PointAt(d);
        worst = std::max(worst, std::hypot((double)p.x, (double)p.y) / length);
    }
    return worst;
}

// Each shape is built as path 1 and given a 1-entry table, then an n-entry table. Its length must
// exactly match path 2, which is built fresh with n entries, so an earlier table must not
// influence a rebuild. The point error must also shrink as n grows.
TEST_F(Paths, DistancesFollowTheArcLengthWhateverTablesCameBefore)
{
    struct Case
    {
        const char* name;
        void (*build)(ImGuiID id);
    };
    const Case cases[] = {
        {"one cubic", [](ImGuiID id) {
             iam_path::begin(id, ImVec2(0, 0)).cubic_to(ImVec2(100, 200), ImVec2(300, -100), ImVec2(400, 100)).end();
         }},
        {"a cubic, then a line (a corner)", [](ImGuiID id) {
             iam_path::begin(id, ImVec2(0, 0))
                 .cubic_to(ImVec2(50, 200), ImVec2(150, -200), ImVec2(200, 0))
                 .line_to(ImVec2(300, 50))
                 .end();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.build(1);
        // The reference is measured from path 1's own segments, so it follows the same control
        // points the engine stores.
        const ReferenceCurve reference(*iam_find_path(1));
        const double true_length = reference.Length(); // 467.429 for the cubic, 432.739 with the corner
        // A table of n entries built over the chord's table gives a fresh build's length, and the error falls
        // with n.
        double error = 1.0;
        for (int n : {64, 256, 1024})
        {
            SCOPED_TRACE(n);
            // A coarse 1-subdivision table is built first, so the n-entry build runs over an
            // existing table.
            iam_path_build_arc_lut(1, 1);
            iam_path_build_arc_lut(1, n);
            c.build(2);
            iam_path_build_arc_lut(2, n);
            // Exact equality: a rebuild over an old table must give bit-identical lengths to a
            // fresh build.
            EXPECT_EQ(iam_path_length(1), iam_path_length(2));
            const double finer = WorstPointError(1, reference);
            // The error must fall strictly as n goes from 64 to 256 to 1024; error starts at 1.0
            // so the first pass always passes.
            EXPECT_LT(finer, error);
            error = finer;
        }
        // 1024 entries over the chord's table once left the cubic 0.5 px short, with points up to 64 px (14 %) off.
        EXPECT_NEAR(iam_path_length(1), true_length, 1e-5 * true_length);
        EXPECT_LT(error, 1e-5) << "worst point error, as a fraction of the length";
        // The point at the table's full length must match the reference's end within 1e-3 px.
        ExpectVec2Near(iam_path_evaluate_at_distance(1, iam_path_length(1)), reference.PointAt(true_length), 1e-3f);
    }
}

// Subdivision counts of 1, 0 and -7 must all produce exactly two table entries.
TEST_F(Paths, ArcTablesOfFewerThanOneSubdivisionAreClampedToOne)
{
    // One subdivision: entries (0, 0) and (the chord, 1); the length becomes the chord.
    for (int n : {1, 0, -7})
    {
        SCOPED_TRACE(n);
        // The quadratic runs from (0, 0) to (100, 0), so its single chord is 100 px, although the
        // curve itself is longer.
        iam_path::begin(1, ImVec2(0, 0)).quadratic_to(ImVec2(50, 100), ImVec2(100, 0)).end();
        iam_path_build_arc_lut(1, n);
        const iam_path_data* path = iam_find_path(1);
        ASSERT_TRUE(path->has_arc_lut);
        ASSERT_EQ(path->arc_lut.Size, 2);
        // The second entry holds the whole chord, and that becomes the reported length.
        EXPECT_FLOAT_EQ(path->arc_lut[1].distance, 100.0f);
        EXPECT_FLOAT_EQ(iam_path_length(1), 100.0f);
        ExpectVec2Near(iam_path_evaluate_at_distance(1, 100.0f), ImVec2(100, 0), 1e-3f);
    }
}

// Every control point is (5, 5), so the derivative is zero. The tangent comes back as (0, 0) both
// by t and by distance, rather than being divided by a zero length.
TEST_F(Paths, DegenerateTangentsAreNotNormalised)
{
    iam_path::begin(1, ImVec2(5, 5)).quadratic_to(ImVec2(5, 5), ImVec2(5, 5)).end();
    ExpectVec2Near(iam_path_tangent(1, 0.5f), ImVec2(0, 0), 0.0f);
    ExpectVec2Near(iam_path_tangent_at_distance(1, 0.0f), ImVec2(0, 0), 0.0f);
}

TEST_F(Paths, MorphBlendsTwoResampledPaths)
{
    BuildLine(1, ImVec2(0, 0), ImVec2(100, 0));
    BuildLine(2, ImVec2(0, 100), ImVec2(100, 100));
    iam_path::begin(3, ImVec2(0, 0)).quadratic_to(ImVec2(50, 80), ImVec2(100, 0)).end();
    iam_morph_opts opts;
    ExpectVec2Near(iam_path_morph(1, 2, 0.3f, 0.5f, opts), ImVec2(30, 50), 1e-3f);
    ExpectVec2Near(iam_path_morph(1, 2, 0.3f, 1.0f, opts), ImVec2(30, 100), 1e-3f);
    ExpectVec2Near(iam_path_morph(1, 2, 2.0f, 0.25f, opts), ImVec2(100, 25), 1e-3f);
    ExpectVec2Near(iam_path_morph_tangent(1, 2, 0.5f, 0.5f, opts), ImVec2(1, 0), 1e-4f);
    EXPECT_NEAR(iam_path_morph_angle(1, 2, 0.5f, 0.5f, opts), 0.0f, 1e-5f);

    // Blend 0 is plain evaluation of the first path, table or not.
    const ImVec2 plain = iam_path_evaluate(3, 0.37f);
    // Blend 0 returns exactly the first path's plain evaluation (tolerance 0), even for a curve
    // with no table.
    ExpectVec2Near(iam_path_morph(3, 1, 0.37f, 0.0f, opts), plain, 0.0f);
    // Resampling for a non-zero blend left path 1 with a table, while the blend-0 call built none
    // for path 3.
    EXPECT_TRUE(iam_path_has_arc_lut(1)); // built by the resampling above
    EXPECT_FALSE(iam_path_has_arc_lut(3));

    // A missing path resamples as (0, 0).
    ExpectVec2Near(iam_path_morph(1, 99, 0.5f, 0.5f, opts), ImVec2(25, 0), 1e-3f);
}

// Sample counts below 2 must give bit-identical results to 2 samples.
TEST_F(Paths, MorphSampleCountsBelowTwoAreClamped)
{
    BuildLine(1, ImVec2(0, 0), ImVec2(100, 0));
    BuildLine(2, ImVec2(0, 100), ImVec2(100, 100));
    iam_morph_opts two;
    two.samples = 2;
    const ImVec2 reference = iam_path_morph(1, 2, 0.4f, 0.5f, two);
    // With two lines, t 0.4 and blend 0.5 give (40, 50).
    ExpectVec2Near(reference, ImVec2(40, 50), 1e-3f);
    for (int samples : {1, 0, -5, INT_MIN})
    {
        iam_morph_opts opts;
        opts.samples = samples;
        SCOPED_TRACE(samples);
        ExpectVec2Near(iam_path_morph(1, 2, 0.4f, 0.5f, opts), reference, 0.0f);
        ExpectVec2Near(iam_path_morph_tangent(1, 2, 0.4f, 0.5f, opts), ImVec2(1, 0), 1e-4f);
    }
    iam_morph_opts nan_t;
    // A NaN t resolves to t 0: halfway between (0, 0) and (0, 100) is (0, 50).
    ExpectVec2Near(iam_path_morph(1, 2, std::nanf(""), 0.5f, nan_t), ImVec2(0, 50), 1e-3f);
}

// The last argument of each tween call repeats the frame's time step. With a linear 1 s travel
// over the 400 px elbow, half a second reaches distance 200, which is (100, 100). By 1.1 s the
// travel holds at the end, (100, 300).
TEST_F(PathTweens, TravelReachesTheEndAfterTheDuration)
{
    BuildElbow(1);
    Frame(0.0f, [] { ExpectVec2Near(iam_tween_path(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 0.0f), ImVec2(0, 0), 1e-4f); });
    Frame(0.5f, [] { ExpectVec2Near(iam_tween_path(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 0.5f), ImVec2(100, 100), 1e-3f); });
    Frame(0.6f, [] { ExpectVec2Near(iam_tween_path(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 0.6f), ImVec2(100, 300), 1e-4f); });
    Frame(5.0f, [] {
        // Even 5 s later the travel stays clamped at the path's end.
        ExpectVec2Near(iam_tween_path(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 5.0f), ImVec2(100, 300), 1e-4f);
        // The angle tween has its own channel, which starts now.
        EXPECT_NEAR(iam_tween_path_angle(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 5.0f), 0.0f, 1e-5f);
    });
    Frame(1.0f, [] {
        // One second after it started, the angle has reached the second segment's downward
        // direction, π/2.
        EXPECT_NEAR(iam_tween_path_angle(1, 2, 1, 1.0f, kLinear, iam_policy_crossfade, 1.0f), IM_PI / 2, 1e-5f);
        // Unknown paths create no channel.
        const int before = iam_float_pool().channels.GetAliveCount();
        ExpectVec2Near(iam_tween_path(1, 3, 99, 1.0f, kLinear, iam_policy_crossfade, 0.0f), ImVec2(0, 0), 0.0f);
        EXPECT_EQ(iam_tween_path_angle(1, 3, 99, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 0.0f);
        ExpectVec2Near(iam_tween_path_morph(1, 3, 1, 99, 1.0f, 1.0f, kLinear, kLinear, iam_policy_crossfade, 0.0f),
                       ImVec2(0, 0), 0.0f);
        EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), before);
    });
}

// Travel and blend each use linear eases and 1 s durations. At 0.5 s the point is halfway along
// both lines and halfway between them, (50, 50). At 1.1 s both have finished, giving (100, 100)
// and blend 1.
TEST_F(PathTweens, MorphTweenRunsTravelAndBlend)
{
    BuildLine(1, ImVec2(0, 0), ImVec2(100, 0));
    BuildLine(2, ImVec2(0, 100), ImVec2(100, 100));
    Frame(0.0f, [] {
        // Before any morph tween has run for the (7, 8) pair, its blend reads 0.
        EXPECT_EQ(iam_get_morph_blend(7, 8), 0.0f);
        ExpectVec2Near(iam_tween_path_morph(7, 8, 1, 2, 1.0f, 1.0f, kLinear, kLinear, iam_policy_crossfade, 0.0f),
                       ImVec2(0, 0), 1e-4f);
    });
    Frame(0.5f, [] {
        ExpectVec2Near(iam_tween_path_morph(7, 8, 1, 2, 1.0f, 1.0f, kLinear, kLinear, iam_policy_crossfade, 0.5f),
                       ImVec2(50, 50), 1e-3f);
        EXPECT_NEAR(iam_get_morph_blend(7, 8), 0.5f, 1e-5f);
    });
    Frame(0.6f, [] {
        ExpectVec2Near(iam_tween_path_morph(7, 8, 1, 2, 1.0f, 1.0f, kLinear, kLinear, iam_policy_crossfade, 0.6f),
                       ImVec2(100, 100), 1e-3f);
        EXPECT_EQ(iam_get_morph_blend(7, 8), 1.0f);
    });
    // Under cut the blend jumps to its target at once.
    Frame(0.1f, [] {
        // The cut policy gives id 9 a blend equal to the 0.25 passed to the call, within a single
        // 0.1 s frame.
        iam_tween_path_morph(9, 8, 1, 2, 0.25f, 1.0f, kLinear, kLinear, iam_policy_cut, 0.1f);
        EXPECT_EQ(iam_get_morph_blend(9, 8), 0.25f);
    });
}

} // namespace
