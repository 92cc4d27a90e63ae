// Clip playback: timing tables (loops, directions, delay, markers, chaining, stagger), track evaluation,
// getters, collection and callbacks that change the tables during an update.

#include "anim_test_env.h"

#include <limits>
#include <string>
#include <vector>

namespace {

using ClipPlayback = anim_test::EngineTest;
using ClipGetters = anim_test::AnimTest;
using anim_test::ExpectVec2Near;
using anim_test::ExpectVec4Near;

// Channel id shared by every ramp built in this file; each test reads it back with get_float.
constexpr ImGuiID kChannel = 100;

// A float channel from 0 to `duration` over `duration` seconds (value = time), with a loop setting.
void BuildRamp(ImGuiID clip_id, float duration, bool loop, int direction, int count)
{
    // Two keys make a linear ramp whose value equals the clip time, so evaluation can be checked
    // against time(). The tables show that count is the number of extra passes: 2 gives three
    // passes, and -1 never finishes.
    iam_clip::begin(clip_id).key_float(kChannel, 0.0f, 0.0f).key_float(kChannel, duration, duration).set_loop(loop, direction, count).end();
}

// After each update of dt: the instance's time and whether it still plays ("done" rows end the table).
struct TimingRow
{
    float time;
    bool playing;
};

// One case of the loop table: the loop settings passed to BuildRamp, the time expected right after
// iam_play, and one row for each 0.5 s update.
struct LoopCase
{
    const char* name;
    int direction;
    bool loop;
    int count;
    float start;
    std::vector<TimingRow> rows;
};

TEST_F(ClipPlayback, LoopsAndDirections)
{
    // Trace of "normal, 2 loops": the 1 s clip lands exactly on 1.0, and only the next step wraps
    // it to 0.5. Each pass therefore shows 0.5 then 1.0, and the extra update after the last pass
    // stays at 1.0 with playing false. Alternate turns at 1.0 and walks back to 0. Reverse clips
    // start at 1.0.
    const LoopCase cases[] = {
        {"normal, no loop", iam_dir_normal, false, 0, 0.0f, {{0.5f, true}, {1.0f, true}, {1.0f, false}}},
        {"normal, 2 loops: three passes", iam_dir_normal, true, 2, 0.0f,
         {{0.5f, true}, {1.0f, true}, {0.5f, true}, {1.0f, true}, {0.5f, true}, {1.0f, true}, {1.0f, false}}},
        {"alternate, 1 loop: forward then back", iam_dir_alternate, true, 1, 0.0f,
         {{0.5f, true}, {1.0f, true}, {0.5f, true}, {0.0f, true}, {0.0f, false}}},
        {"reverse, no loop", iam_dir_reverse, false, 0, 1.0f, {{0.5f, true}, {0.0f, true}, {0.0f, false}}},
        {"reverse, 1 loop", iam_dir_reverse, true, 1, 1.0f,
         {{0.5f, true}, {0.0f, true}, {0.5f, true}, {0.0f, true}, {0.0f, false}}},
    };
    for (const LoopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case rebuilds clip 1 and instance 7 from an empty engine, so nothing left over from
        // an earlier case can carry over.
        iam_test_reset_engine();
        BuildRamp(1, 1.0f, c.loop, c.direction, c.count);
        iam_instance inst = iam_play(1, 7);
        EXPECT_EQ(inst.time(), c.start);
        for (size_t i = 0; i < c.rows.size(); i++)
        {
            iam_clip_update(0.5f);
            EXPECT_FLOAT_EQ(inst.time(), c.rows[i].time) << "row " << i;
            EXPECT_EQ(inst.is_playing(), c.rows[i].playing) << "row " << i;
            float value = -1.0f;
            EXPECT_TRUE(inst.get_float(kChannel, &value));
            EXPECT_FLOAT_EQ(value, c.rows[i].time) << "row " << i; // tracks evaluated where the time stands
        }
    }
}

TEST_F(ClipPlayback, EndlessLoopsNeverFinishAndHugeStepsAreBounded)
{
    BuildRamp(1, 1.0f, true, iam_dir_normal, -1);
    iam_instance inst = iam_play(1, 7);
    for (int i = 0; i < 100; i++)
        iam_clip_update(0.75f);
    EXPECT_TRUE(inst.is_playing());
    // 100 × 0.75 = 75 s puts the time exactly on the end of the 75th pass. Landing on the end does
    // not wrap, so the index is 74, not 75.
    EXPECT_EQ(iam_find_instance(7)->loop_index, 74); // 75 s: a boundary is crossed only past the end
    // An endless loop keeps loops_left at -1 instead of counting down.
    EXPECT_EQ(iam_find_instance(7)->loops_left, -1);

    // A tiny clip and a huge instance speed: at most 1000 wraps per frame, the time stays inside the clip.
    BuildRamp(2, 1e-6f, true, iam_dir_alternate, -1);
    iam_instance fast = iam_play(2, 8);
    // 1 s scaled by 1e30 would be vastly more than 1000 passes of a 1e-6 s clip. The update stops
    // at 1000 wraps in that frame and still leaves the time within [0, duration].
    fast.set_time_scale(1e30f);
    iam_clip_update(1.0f);
    EXPECT_EQ(iam_find_instance(8)->loop_index, 1000);
    EXPECT_GE(fast.time(), 0.0f);
    EXPECT_LE(fast.time(), 1e-6f);
}

TEST_F(ClipPlayback, DeltaTimeIsScaledThenClamped)
{
    BuildRamp(1, 10.0f, false, iam_dir_normal, 0);
    iam_instance inst = iam_play(1, 7);
    // A 5 s step on the 10 s clip advances only 1 s, the clamp limit.
    iam_clip_update(5.0f);
    EXPECT_FLOAT_EQ(inst.time(), 1.0f);
    // Neither a negative step nor a NaN step moves the time.
    iam_clip_update(-1.0f);
    EXPECT_FLOAT_EQ(inst.time(), 1.0f);
    iam_clip_update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(inst.time(), 1.0f);
    iam_set_global_time_scale(2.0f);
    iam_clip_update(0.75f); // 1.5, clamped to 1
    EXPECT_FLOAT_EQ(inst.time(), 2.0f);
    iam_set_global_time_scale(0.5f);
    // 0.5 × 0.5 = 0.25 s of progress, from 2.0 to 2.25.
    iam_clip_update(0.5f);
    EXPECT_FLOAT_EQ(inst.time(), 2.25f);
    iam_set_global_time_scale(1.0f);
    inst.set_time_scale(0.0f); // 0 or below plays at normal speed
    iam_clip_update(0.25f);
    EXPECT_FLOAT_EQ(inst.time(), 2.5f);
    inst.set_time_scale(3.0f);
    // 0.25 × 3 = 0.75 s, from 2.5 to 3.25.
    iam_clip_update(0.25f);
    EXPECT_FLOAT_EQ(inst.time(), 3.25f);
}

// These counters are globals that outlive each test, so every test that reads them calls
// ResetCounts first.
int g_begins = 0, g_updates = 0, g_completes = 0;
std::vector<std::string> g_events;
void CountBegin(ImGuiID, void*) { g_begins++; }
void CountUpdate(ImGuiID, void*) { g_updates++; }
void CountComplete(ImGuiID, void*) { g_completes++; }
// Records the marker ids in firing order as "m<id>", so tests can compare whole sequences.
void RecordMarker(ImGuiID, ImGuiID marker_id, float, void*) { g_events.push_back("m" + std::to_string(marker_id)); }

void ResetCounts()
{
    g_begins = g_updates = g_completes = 0;
    g_events.clear();
}

TEST_F(ClipPlayback, DelayAndLifecycleCallbacks)
{
    ResetCounts();
    // The clip waits 0.3 s before its time starts to move and its lifecycle callbacks begin.
    iam_clip::begin(1).key_float(kChannel, 0.0f, 0.0f).key_float(kChannel, 1.0f, 1.0f).set_delay(0.3f)
        .on_begin(CountBegin).on_update(CountUpdate).on_complete(CountComplete).end();
    iam_instance inst = iam_play(1, 7);
    iam_clip_update(0.2f); // still waiting
    EXPECT_FLOAT_EQ(inst.time(), 0.0f);
    EXPECT_EQ(g_begins, 0);
    EXPECT_EQ(g_updates, 0);
    iam_clip_update(0.2f); // the delay runs out; the remaining 0.1 s advances
    EXPECT_NEAR(inst.time(), 0.1f, 1e-6f);
    // on_begin and on_update both fire in the frame where the delay runs out.
    EXPECT_EQ(g_begins, 1);
    EXPECT_EQ(g_updates, 1);
    // 0.1 + 1.0 goes past the 1 s end, so this update finishes the instance.
    iam_clip_update(1.0f);
    EXPECT_FALSE(inst.is_playing());
    EXPECT_EQ(g_begins, 1);
    EXPECT_EQ(g_updates, 1); // a finishing update calls on_complete, not on_update
    EXPECT_EQ(g_completes, 1);
    // A new play runs on_begin again.
    iam_play(1, 7);
    // Replaying the same instance id restarts its lifecycle, so on_begin counts again once the new
    // play is updated.
    iam_clip_update(0.5f);
    EXPECT_EQ(g_begins, 2);
}

TEST_F(ClipPlayback, ZeroDurationClipHoldsAtTheStart)
{
    ResetCounts();
    // A single key at time 0 gives a clip of zero duration.
    iam_clip::begin(1).key_float(kChannel, 0.0f, 5.0f).on_begin(CountBegin).on_update(CountUpdate).on_complete(CountComplete).end();
    iam_instance inst = iam_play(1, 7);
    float value = 0.0f;
    EXPECT_TRUE(inst.get_float(kChannel, &value));
    EXPECT_EQ(value, 5.0f); // evaluated once by iam_play
    // Updates never advance a zero-length clip. on_begin fires once, while on_update and
    // on_complete never fire, and the instance stays playing at time 0.
    for (int i = 0; i < 3; i++)
        iam_clip_update(0.1f);
    EXPECT_EQ(g_begins, 1);
    EXPECT_EQ(g_updates, 0);
    EXPECT_EQ(g_completes, 0);
    EXPECT_TRUE(inst.is_playing());
    EXPECT_EQ(inst.time(), 0.0f);
    EXPECT_EQ(iam_find_instance(7)->last_frame, 0u); // never refreshed: it ages
}

TEST_F(ClipPlayback, MarkersFireOncePerPass)
{
    ResetCounts();
    // Endless 1 s clip with a marker at the very start and one at 0.9. The first key at 1.0 sets
    // the duration.
    iam_clip::begin(1).key_float(kChannel, 1.0f, 1.0f).marker(0.0f, 10, RecordMarker).marker(0.9f, 90, RecordMarker)
        .set_loop(true, iam_dir_normal, -1).end();
    iam_play(1, 7);
    for (int i = 0; i < 4; i++)
        iam_clip_update(0.375f);
    // Windows: [0, .375] [.375, .75], a wrap to .125: [0, .125] (the first pass' marker at .9 is skipped),
    // [.125, .5]
    EXPECT_EQ(g_events, (std::vector<std::string>{"m10", "m10"}));
    iam_clip_update(0.4375f); // [.5, .9375]
    EXPECT_EQ(g_events.back(), "m90");

    // Backwards too: a reverse clip crosses 0.75 first.
    iam_test_reset_engine();
    ResetCounts();
    // A reverse clip starts at 1.0 and runs toward 0, so the marker at 0.75 is crossed before the
    // one at 0.25.
    iam_clip::begin(2).key_float(kChannel, 1.0f, 1.0f).marker(0.75f, 75, RecordMarker).marker(0.25f, 25, RecordMarker)
        .set_loop(false, iam_dir_reverse, 0).end();
    iam_play(2, 8);
    // Windows [1, .5] and [.5, 0] fire m75 then m25; the third update only finishes the clip.
    for (int i = 0; i < 3; i++)
        iam_clip_update(0.5f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"m75", "m25"}));
}

TEST_F(ClipPlayback, SeekFiresNothingUntilTheNextUpdate)
{
    ResetCounts();
    iam_clip::begin(1).key_float(kChannel, 1.0f, 1.0f).marker(0.3f, 3, RecordMarker).marker(0.6f, 6, RecordMarker).end();
    iam_instance inst = iam_play(1, 7);
    // Seeking only moves the time and fires no marker.
    inst.seek(0.7f);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FLOAT_EQ(inst.time(), 0.7f);
    iam_clip_update(0.01f);
    // Both markers fire, so this update's window covers the span from before 0.3 up to 0.71, not
    // just from 0.7.
    EXPECT_EQ(g_events, (std::vector<std::string>{"m3", "m6"}));
    inst.seek(5.0f);
    // Seeking past the end clamps to the duration.
    EXPECT_FLOAT_EQ(inst.time(), 1.0f);
    inst.seek(std::numeric_limits<float>::quiet_NaN());
    // A NaN seek sets the time to 0.
    EXPECT_EQ(inst.time(), 0.0f);
}

TEST_F(ClipPlayback, ChainingAddsTheChainDelay)
{
    // A single key at 0.5 makes clip 1 half a second long; clip 2 has its own 0.2 s delay.
    iam_clip::begin(1).key_float(kChannel, 0.5f, 1.0f).end();
    iam_clip::begin(2).key_float(kChannel, 1.0f, 2.0f).set_delay(0.2f).end();
    iam_instance inst = iam_play(1, 7);
    // The chained instance 8 will wait for its clip delay plus the chain delay: 0.2 + 0.5 = 0.7 s.
    inst.then(2, 8).then_delay(0.5f);
    iam_clip_update(0.25f);
    iam_clip_update(0.25f);
    // After 0.5 s instance 7 sits exactly on its end and is still playing, so the chain has not
    // started yet.
    EXPECT_FALSE(iam_get_instance(8).valid());
    iam_clip_update(0.25f); // instance 7 completes; 8 starts and is visited in the same walk
    EXPECT_FALSE(inst.is_playing());
    const iam_instance_data* next = iam_find_instance(8);
    ASSERT_NE(next, nullptr);
    // The 0.25 s of this same update has already come off the 0.7 s wait.
    EXPECT_NEAR(next->delay_left, 0.7f - 0.25f, 1e-6f);
    // The chain clip is cleared once it has been started.
    EXPECT_EQ(iam_find_instance(7)->then_clip, 0u);

    // The automatic instance id of then(clip) hashes its own counter.
    iam_play(1, 9).then(2);
    const ImU32 one = 1;
    // This is the first automatic id since the engine reset, so the counter being hashed holds 1.
    EXPECT_EQ(iam_find_instance(9)->then_instance, ImHashData(&one, sizeof(one), 0));
}

TEST_F(ClipPlayback, StaggerDelays)
{
    // Five items 0.1 s apart, with a last stagger argument of 1. The centre item gets no delay and
    // the values rise toward both ends.
    iam_clip::begin(1).key_float(kChannel, 1.0f, 1.0f).set_stagger(5, 0.1f, 1.0f).set_delay(0.05f).end();
    const float centre_out[5] = {0.32f, 0.16f, 0.0f, 0.16f, 0.32f};
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(iam_stagger_delay(1, i), centre_out[i], 1e-6f) << i;
    iam_clip::begin(2).key_float(kChannel, 1.0f, 1.0f).set_stagger(5, 0.1f, 0.0f).end();
    // With a last argument of 0, index 3 waits 3 × 0.1 = 0.3 s.
    EXPECT_NEAR(iam_stagger_delay(2, 3), 0.3f, 1e-6f);
    iam_clip::begin(3).key_float(kChannel, 1.0f, 1.0f).set_stagger(1, 0.1f, 0.0f).end();
    // A one-item stagger, or an unknown clip, gives 0 whatever the index.
    EXPECT_EQ(iam_stagger_delay(3, 3), 0.0f);
    EXPECT_EQ(iam_stagger_delay(404, 3), 0.0f);
    // iam_stagger_delay leaves out the clip's own 0.05 s delay, and iam_play_stagger adds it: 0.32
    // + 0.05 = 0.37.
    EXPECT_NEAR(iam_find_instance(iam_play_stagger(1, 7, 0).id())->delay_left, 0.37f, 1e-6f);
    EXPECT_FALSE(iam_play_stagger(404, 8, 0).valid());
}

TEST_F(ClipPlayback, PlayRefusesUnknownClipsAndInstanceZero)
{
    BuildRamp(1, 1.0f, false, iam_dir_normal, 0);
    // An unknown clip, or instance id 0, returns a handle with id 0 and adds no record.
    EXPECT_EQ(iam_play(404, 7).id(), 0u);
    EXPECT_EQ(iam_play(1, 0).id(), 0u);
    EXPECT_TRUE(g_iam_clips.instances.empty());
    iam_instance none;
    EXPECT_FALSE(none.valid());
    float value = 3.0f;
    // A default handle reads nothing and leaves the output untouched.
    EXPECT_FALSE(none.get_float(kChannel, &value));
    EXPECT_EQ(value, 3.0f);
}

TEST_F(ClipPlayback, TrackEvaluationPerType)
{
    // These control points are symmetric, so the curve maps 0.5 to 0.5 and channel 3 reads 5.
    const float bezier[4] = {0.42f, 0.0f, 0.58f, 1.0f};
    iam_clip::begin(1)
        .key_int(1, 0.0f, 0).key_int(1, 1.0f, 3)
        .key_color(2, 0.0f, ImVec4(1, 0, 0, 1), iam_col_srgb).key_color(2, 1.0f, ImVec4(0, 1, 0, 1), iam_col_srgb)
        .key_float(3, 0.0f, 0.0f, iam_ease_cubic_bezier, bezier).key_float(3, 1.0f, 10.0f)
        .key_float(4, 0.0f, 0.0f, iam_ease_in_quad).key_float(4, 1.0f, 10.0f)
        .key_float_spring(5, 0.0f, 0.0f, iam_spring_params()).key_float(5, 1.0f, 10.0f)
        .key_vec2(6, 0.0f, ImVec2(0, 0)).key_vec2(6, 1.0f, ImVec2(2, 4))
        .end();
    iam_instance inst = iam_play(1, 7);
    iam_clip_update(0.5f);
    int i = 0;
    EXPECT_TRUE(inst.get_int(1, &i));
    EXPECT_EQ(i, 2); // 0 + truncate(3 * 0.5 + 0.5)
    ImVec4 c;
    EXPECT_TRUE(inst.get_color(2, &c));
    // An sRGB blend is a straight component lerp: red and green at half give (0.5, 0.5, 0, 1).
    ExpectVec4Near(c, ImVec4(0.5f, 0.5f, 0, 1), 1e-6f);
    float f = 0.0f;
    inst.get_float(3, &f);
    EXPECT_NEAR(f, 5.0f, 1e-4f);
    inst.get_float(4, &f);
    // In-quad gives 0.5² = 0.25, and 0.25 × 10 = 2.5.
    EXPECT_NEAR(f, 2.5f, 1e-5f);
    inst.get_float(5, &f);
    // The expected value calls iam_spring_ease with 1, 120, 20 and 0. These are the values this
    // test expects iam_spring_params() to default to.
    EXPECT_NEAR(f, 10.0f * iam_spring_ease(0.5f, 1, 120, 20, 0), 1e-4f);
    ImVec2 v;
    EXPECT_TRUE(inst.get_vec2(6, &v));
    ExpectVec2Near(v, ImVec2(1, 2), 1e-6f);
    EXPECT_TRUE(inst.get_float(999, &f)); // a channel without any track reads 0
    EXPECT_EQ(f, 0.0f);
    // A missing vec2 or colour channel returns false. The colour output is overwritten with opaque
    // black, replacing the half red-green read above.
    EXPECT_FALSE(inst.get_vec2(999, &v));
    EXPECT_FALSE(inst.get_color(999, &c));
    ExpectVec4Near(c, ImVec4(0, 0, 0, 1), 0.0f);
}

TEST_F(ClipPlayback, KeyVariationsFollowTheLoopIndex)
{
    // A random variation with a fixed seed, so a replay can be checked for identical values.
    iam_variation_float seeded = iam_varf_rand(5.0f);
    seeded.seed = 11;
    // The inc(10) variation adds 10 per loop index: 10 on loop 0 and 20 on loop 1. The time-scale
    // variation adds 1 per loop in the same way.
    iam_clip::begin(1)
        .key_float_var(1, 0.0f, 10.0f, iam_varf_inc(10.0f)).key_float_var(1, 1.0f, 10.0f, iam_varf_inc(10.0f))
        .key_float_var(2, 0.0f, 0.0f, seeded).key_float_var(2, 1.0f, 0.0f, seeded)
        .set_loop(true, iam_dir_normal, -1).set_timescale_var(iam_varf_inc(1.0f)).end();
    iam_instance inst = iam_play(1, 7);
    float f = 0.0f;
    float seeded_first = 0.0f;
    inst.get_float(1, &f);
    inst.get_float(2, &seeded_first);
    EXPECT_EQ(f, 10.0f);
    iam_clip_update(0.6f);
    // 1.2 s is past the 1 s end, so the time wraps to 0.2 with loop index 1.
    iam_clip_update(0.6f); // wraps: loop index 1, time scale 2 from now on
    inst.get_float(1, &f);
    EXPECT_EQ(f, 20.0f);
    EXPECT_EQ(iam_find_instance(7)->time_scale, 2.0f);
    // Restarting resets the loop index; a seeded variation gives the same values again.
    iam_play(1, 7);
    float seeded_again = 0.0f;
    inst.get_float(2, &seeded_again);
    EXPECT_EQ(seeded_again, seeded_first);
    // The generator state restarts from the instance id 7 plus 12345, which is why the seeded
    // values repeat.
    EXPECT_EQ(iam_find_instance(7)->rng, 7u + 12345u);
}

TEST_F(ClipPlayback, HandleMethodsAndDestroy)
{
    BuildRamp(1, 1.0f, false, iam_dir_normal, 0);
    iam_instance inst = iam_play(1, 7);
    EXPECT_FLOAT_EQ(inst.duration(), 1.0f);
    // While paused, updates leave the time alone.
    inst.pause();
    iam_clip_update(0.5f);
    EXPECT_TRUE(inst.is_paused());
    EXPECT_EQ(inst.time(), 0.0f);
    inst.resume();
    iam_clip_update(0.5f);
    EXPECT_FLOAT_EQ(inst.time(), 0.5f);
    inst.set_weight(0.3f);
    EXPECT_EQ(iam_find_instance(7)->weight, 0.3f);
    // stop ends playback and resets the time to 0 without evaluating again.
    inst.stop();
    EXPECT_FALSE(inst.is_playing());
    EXPECT_EQ(inst.time(), 0.0f);
    float value = 0.0f;
    EXPECT_TRUE(inst.get_float(kChannel, &value));
    EXPECT_FLOAT_EQ(value, 0.5f); // the last evaluated value stays readable

    // Both handles name instance 7.
    iam_instance copy = inst;
    inst.destroy();
    // destroy zeroes this handle's id and makes the record inert, so the copy no longer finds it.
    EXPECT_EQ(inst.id(), 0u);
    EXPECT_FALSE(copy.valid());
    EXPECT_EQ(g_iam_clips.instances.size(), 1u); // inert until collected
    copy.destroy();
    EXPECT_EQ(copy.id(), 7u); // missing: the handle keeps its id
    // Replaying id 7 appends a fresh record instead of reviving the inert one.
    iam_play(1, 7);
    EXPECT_EQ(g_iam_clips.instances.size(), 2u); // a new record
    iam_clip_update(0.01f);
    // After an update, a zero-age collection removes the inert record, and the live id 7 is still
    // found.
    iam_clip_gc(0);
    EXPECT_EQ(g_iam_clips.instances.size(), 1u);
    EXPECT_TRUE(iam_get_instance(7).valid());
}

TEST_F(ClipPlayback, CollectionByAge)
{
    BuildRamp(1, 1.0f, false, iam_dir_normal, 0);
    iam_play(1, 7);
    iam_play(1, 8).pause();
    iam_play(1, 9);
    for (int i = 0; i < 600; i++)
        iam_clip_update(0.001f);
    // 7 and 9 are still playing and refreshed every frame; 8 is paused and 600 frames old.
    iam_clip_gc(600);
    EXPECT_TRUE(iam_get_instance(8).valid());
    // One more frame makes 8 older than 600, and the next collection removes it.
    iam_clip_update(0.001f);
    iam_clip_gc(600);
    EXPECT_FALSE(iam_get_instance(8).valid());
    EXPECT_TRUE(iam_get_instance(7).valid());
    EXPECT_TRUE(iam_get_instance(9).valid()); // (moved into the freed position and found again)
    // The id map shrinks along with the record table.
    EXPECT_EQ(g_iam_clips.instance_map.Data.Size, 2);
}

// Callbacks that change the tables while the update walks them.
struct Mischief
{
    // The instance to destroy from inside the callback.
    ImGuiID victim = 0;
    // Counts the plays made so far; it also makes each new id, 1000 + plays, unique.
    int plays = 0;
};

// Runs as clip 1's on_update in the middle of the update walk. It destroys another instance, asks
// for a collection that has to wait, and appends 50 instances of clip 2.
void DestroyVictimAndCollect(ImGuiID, void* user)
{
    Mischief* m = (Mischief*)user;
    iam_instance(m->victim).destroy();
    iam_clip_gc(0); // waits until the walk is done
    for (int i = 0; i < 50; i++) // grows the instance table under the walk
        iam_play(2, 1000 + m->plays++);
}

// A marker callback that destroys the instance being evaluated.
void DestroySelf(ImGuiID instance_id, ImGuiID, float, void*)
{
    iam_instance(instance_id).destroy();
}

// on_complete that replays clip 3 under the same instance id.
void RestartSelf(ImGuiID instance_id, void*)
{
    iam_play(3, instance_id);
}

// A marker callback that rebuilds clip 4 while its own instance is being evaluated.
void RebuildOwnClip(ImGuiID, ImGuiID, float, void*)
{
    iam_clip::begin(4).key_float(kChannel, 0.0f, 1.0f).end();
}

// Shuts the clip system down from inside a callback.
void ShutDown(ImGuiID, void*)
{
    iam_clip_shutdown();
}

TEST_F(ClipPlayback, CallbacksMayDestroyCollectPlayAndRebuild)
{
    Mischief mischief;
    iam_clip::begin(1).key_float(kChannel, 1.0f, 1.0f).on_update(DestroyVictimAndCollect, &mischief).end();
    BuildRamp(2, 1.0f, false, iam_dir_normal, 0);
    iam_clip::begin(3).key_float(kChannel, 0.2f, 1.0f).on_complete(RestartSelf).end();
    // Both markers sit at 0.1, so both fire in the first 0.25 s update: the rebuild first, then
    // the self-destruction.
    iam_clip::begin(4).key_float(kChannel, 1.0f, 1.0f).marker(0.1f, 1, RebuildOwnClip).marker(0.1f, 2, DestroySelf).end();
    mischief.victim = 20;
    iam_play(1, 10);
    iam_play(2, 20);
    // Clip 3 lasts 0.2 s, so the first 0.25 s update completes it and fires RestartSelf.
    iam_play(3, 30).then(2, 31);
    iam_play(4, 40);
    iam_clip_update(0.25f);
    EXPECT_FALSE(iam_get_instance(20).valid());
    EXPECT_TRUE(iam_get_instance(30).is_playing()); // restarted by its own on_complete, its chain dropped
    EXPECT_FALSE(iam_get_instance(31).valid());
    EXPECT_FALSE(iam_get_instance(40).valid()); // destroyed by its marker after the clip was rebuilt
    EXPECT_EQ(iam_find_clip(4)->markers.size(), 2u);
    // Instance 10 ran on_update once, playing 50 instances.
    EXPECT_EQ(mischief.plays, 50);
    // The deferred collection ran after the walk and removed the inert records.
    for (const auto& record : g_iam_clips.instances)
        EXPECT_NE(record->id, 0u);
    for (int i = 0; i < 3; i++)
        iam_clip_update(0.25f);
    // Clip 1 lasts 1 s and four 0.25 s updates only reach its end, so on_update ran 4 times: 4 ×
    // 50 = 200.
    EXPECT_EQ(mischief.plays, 200);

    // A shutdown from a callback takes effect when the update returns.
    iam_clip::begin(5).key_float(kChannel, 1.0f, 1.0f).on_begin(ShutDown).end();
    iam_play(5, 50);
    iam_clip_update(0.1f);
    EXPECT_FALSE(iam_clip_exists(5));
    EXPECT_TRUE(g_iam_clips.instances.empty());
}

// The value callback receives the loop index and returns it as the key value, playing a new
// instance as a side effect.
float PlayFromVariation(int loop, void*)
{
    iam_play(2, 5000 + loop); // grows the table while a record is being evaluated
    return (float)loop;
}

TEST_F(ClipPlayback, VariationCallbacksMayPlay)
{
    BuildRamp(2, 1.0f, false, iam_dir_normal, 0);
    iam_variation_float var = iam_varf_none();
    var.mode = iam_var_callback;
    var.fn = PlayFromVariation;
    iam_clip::begin(1).key_float_var(kChannel, 0.0f, 0.0f, var).key_float(kChannel, 1.0f, 1.0f).set_loop(true, iam_dir_normal, -1).end();
    iam_instance inst = iam_play(1, 7);
    for (int i = 0; i < 5; i++)
        iam_clip_update(0.6f);
    EXPECT_TRUE(inst.is_playing());
    EXPECT_TRUE(iam_get_instance(5002).valid());
}

TEST_F(ClipGetters, RelativeValuesResolveWhenRead)
{
    const ImVec2 display = m_imgui.IO().DisplaySize;
    iam_clip::begin(1)
        .key_float_rel(1, 0.0f, 0.5f, 10.0f, iam_anchor_viewport, 1)
        .key_vec2_rel(2, 0.0f, ImVec2(0.5f, 0.25f), ImVec2(1, 2), iam_anchor_viewport)
        .key_vec4_rel(3, 0.0f, ImVec4(1, 1, 0.5f, 0.5f), ImVec4(0, 0, 2, 3), iam_anchor_viewport)
        .key_color_rel(4, 0.0f, ImVec4(0.5f, 0.5f, 0.5f, 0.5f), ImVec4(1, 1, 1, 1), iam_col_srgb, iam_anchor_viewport)
        .end();
    iam_instance inst = iam_play(1, 7);
    // The reads run inside a frame, where the relative values resolve against the current display
    // size.
    Frame(0.016f, [&] {
        float f = 0.0f;
        EXPECT_TRUE(inst.get_float(1, &f));
        EXPECT_FLOAT_EQ(f, display.y * 0.5f + 10.0f);
        ImVec2 v;
        EXPECT_TRUE(inst.get_vec2(2, &v));
        ExpectVec2Near(v, ImVec2(display.x * 0.5f + 1, display.y * 0.25f + 2), 1e-3f);
        ImVec4 w;
        EXPECT_TRUE(inst.get_vec4(3, &w));
        ExpectVec4Near(w, ImVec4(display.x, display.y, 2.5f, 3.5f), 1e-3f); // z and w are not scaled
        EXPECT_TRUE(inst.get_color(4, &w));
        // The colour components alternate axes: x and z are scaled by the width, y and w by the
        // height.
        ExpectVec4Near(w, ImVec4(display.x * 0.5f + 1, display.y * 0.5f + 1, display.x * 0.5f + 1, display.y * 0.5f + 1), 1e-3f);
    });
    // A relative channel whose entry is missing writes zeros and returns false.
    iam_find_instance(7)->vec2_values.clear();
    float f = 5.0f;
    EXPECT_FALSE(inst.get_float(1, &f));
    EXPECT_EQ(f, 0.0f);
    // A null output pointer also returns false.
    EXPECT_FALSE(inst.get_float(1, nullptr));
}

} // namespace
