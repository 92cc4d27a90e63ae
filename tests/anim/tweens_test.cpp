// Typed tweens, their variants, rebasing, pools, garbage collection, time scale and the frame start.

#include "anim_test_env.h"

#include <climits>
#include <cstdlib>
#include <limits>

namespace {

using Tween = anim_test::AnimTest;
using anim_test::ExpectVec2Near;
using anim_test::ExpectVec4Near;

const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);

TEST_F(Tween, LazyCreationSkipsChannelsAtTheirInitialValue)
{
    // With lazy init on, a tween whose target equals its initial value (the last argument, 1.0)
    // returns that value without creating a channel. With lazy init turned off, the same call
    // creates a channel that is already finished and holds 1.0.
    Frame(0.1f, [] {
        EXPECT_EQ(iam_tween_float(1, 2, 1.0f, 1.0f, kLinear, iam_policy_crossfade, 0.1f, 1.0f), 1.0f);
        EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), 0);
        iam_set_lazy_init(false);
        EXPECT_EQ(iam_tween_float(1, 2, 1.0f, 1.0f, kLinear, iam_policy_crossfade, 0.1f, 1.0f), 1.0f);
        EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), 1);
        const iam_channel_float* ch = iam_float_pool().try_get(iam_channel_key(1, 2));
        ASSERT_NE(ch, nullptr);
        EXPECT_TRUE(ch->finished);
        EXPECT_EQ(ch->current, 1.0f);
    });
    // Checked after the frame has ended: the lazy-init switch stays off for the rest of this test.
    EXPECT_FALSE(iam_is_lazy_init_enabled());
}

// One row: advance the clock by `dt`, then call the tween with `target` and `policy`; expect `value`.
struct TweenStep
{
    // Passed both to Frame and as the tween's last argument.
    float dt;
    float target;
    int policy;
    float value;
};

// Every step drives channel (7, 1) with a 1 s linear tween from the initial value 0, so each
// expected value is target distance times elapsed seconds. The step index is streamed so a failure
// names its row.
void RunFloatSteps(Tween& test, const std::vector<TweenStep>& steps)
{
    for (size_t i = 0; i < steps.size(); i++)
    {
        const TweenStep& s = steps[i];
        test.Frame(s.dt, [&] {
            EXPECT_NEAR(iam_tween_float(7, 1, s.target, 1.0f, kLinear, s.policy, s.dt), s.value, 1e-4f) << "step " << i;
        });
    }
}

// Traced: 0.5 s gives 5 and 1 s gives 10, and the value stays at 10 once finished. The redirect to
// 20 starts a new 1 s segment from 10, so 0.25 s later the value is 10 + 0.25 * 10 = 12.5.
TEST_F(Tween, CrossfadeRunsFromTheCurrentValue)
{
    RunFloatSteps(*this, {
                             {0.01f, 10.0f, iam_policy_crossfade, 0.0f}, // a segment starts at progress 0
                             {0.5f, 10.0f, iam_policy_crossfade, 5.0f},
                             {0.5f, 10.0f, iam_policy_crossfade, 10.0f},
                             {0.5f, 10.0f, iam_policy_crossfade, 10.0f},
                             {0.01f, 20.0f, iam_policy_crossfade, 10.0f}, // redirect: no jump
                             {0.25f, 20.0f, iam_policy_crossfade, 12.5f},
                         });
}

// Cut returns the new target on the very call that sets it, and keeps returning it on later
// frames.
TEST_F(Tween, CutJumpsOnTheSameCall)
{
    RunFloatSteps(*this, {
                             {0.01f, 10.0f, iam_policy_crossfade, 0.0f},
                             {0.5f, 10.0f, iam_policy_crossfade, 5.0f},
                             {0.01f, 30.0f, iam_policy_cut, 30.0f},
                             {0.5f, 30.0f, iam_policy_cut, 30.0f},
                         });
}

// The queued 20 waits while the segment toward 10 finishes in four 0.25 s steps. The queued
// segment then runs from 10, giving 15 after 0.5 s and 20 after 1 s.
TEST_F(Tween, QueueWaitsForTheRunningSegmentWhileTheCallerRepeatsItsTarget)
{
    RunFloatSteps(*this, {
                             {0.01f, 10.0f, iam_policy_queue, 0.0f},
                             {0.25f, 20.0f, iam_policy_queue, 2.5f}, // queued; the segment to 10 runs on
                             {0.25f, 20.0f, iam_policy_queue, 5.0f}, // the same target again: still queued
                             {0.25f, 20.0f, iam_policy_queue, 7.5f},
                             {0.25f, 20.0f, iam_policy_queue, 10.0f}, // time is up: the queued target starts at 10
                             {0.5f, 20.0f, iam_policy_queue, 15.0f},
                             {0.5f, 20.0f, iam_policy_queue, 20.0f},
                         });
}

// The 0.01 s frame first moves the running segment to 5 + 0.01 * 10 = 5.1. The new target 0 then
// replaces it from 5.1, so after 0.5 s the value is 5.1 * 0.5 = 2.55. Once that segment ends, the
// queued 20 starts from 0 and reaches 10 after 0.5 s.
TEST_F(Tween, QueueRedirectsAtOnceForAThirdTarget)
{
    RunFloatSteps(*this, {
                             {0.01f, 10.0f, iam_policy_queue, 0.0f},
                             {0.5f, 20.0f, iam_policy_queue, 5.0f},  // 20 queued
                             {0.01f, 0.0f, iam_policy_queue, 5.1f},  // another target: redirect toward 0 at once
                             {0.5f, 0.0f, iam_policy_queue, 2.55f},
                             {0.5f, 0.0f, iam_policy_queue, 0.0f},   // that segment ends: 20, still queued, starts
                             {0.5f, 0.0f, iam_policy_queue, 10.0f},  // (and the repeated 0 waits behind it)
                         });
}

TEST_F(Tween, ChangingOnlyTheEaseRestartsTheSegment)
{
    Frame(0.01f, [] { iam_tween_float(3, 3, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f); });
    Frame(0.5f, [] { EXPECT_NEAR(iam_tween_float(3, 3, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 5.0f, 1e-4f); });
    const iam_ease_desc quad = iam_ease_preset(iam_ease_in_quad);
    // The linear segment first advances 0.01 s to 5.1. The new ease then starts a fresh 1 s
    // segment from there, so the value after 0.5 s is 5.1 + 4.9 * 0.5² = 6.325.
    Frame(0.01f, [&] { EXPECT_NEAR(iam_tween_float(3, 3, 10.0f, 1.0f, quad, iam_policy_crossfade, 0.0f), 5.1f, 1e-4f); });
    // A full second from 5.1 toward 10 with in-quad.
    Frame(0.5f, [&] { EXPECT_NEAR(iam_tween_float(3, 3, 10.0f, 1.0f, quad, iam_policy_crossfade, 0.0f), 6.325f, 1e-3f); });
}

TEST_F(Tween, IntVec2AndVec4)
{
    Frame(0.01f, [] {
        iam_tween_int(1, 1, 3, 1.0f, kLinear, iam_policy_crossfade, 0.0f);
        iam_tween_vec2(1, 2, ImVec2(10, -10), 1.0f, kLinear, iam_policy_crossfade, 0.0f);
        iam_tween_vec4(1, 3, ImVec4(4, 8, 12, 16), 1.0f, kLinear, iam_policy_crossfade, 0.0f);
    });
    Frame(0.5f, [] {
        // A vec2 or vec4 tween from its zero initial value sits at exactly half of its target
        // after half the duration.
        EXPECT_EQ(iam_tween_int(1, 1, 3, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 2); // floor(1.5 + 0.5)
        ExpectVec2Near(iam_tween_vec2(1, 2, ImVec2(10, -10), 1.0f, kLinear, iam_policy_crossfade, 0.0f), ImVec2(5, -5), 1e-4f);
        ExpectVec4Near(iam_tween_vec4(1, 3, ImVec4(4, 8, 12, 16), 1.0f, kLinear, iam_policy_crossfade, 0.0f), ImVec4(2, 4, 6, 8), 1e-4f);
    });
    Frame(0.5f, [] { EXPECT_EQ(iam_tween_int(1, 1, 3, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 3); });
}

TEST_F(Tween, IntTweenAcrossTheWholeRangeStaysDefined)
{
    // The full INT_MIN to INT_MAX span is tweened with an overshooting ease, so the eased value
    // passes beyond the int range mid-way. After 0.01 + 12 * 0.1 s the 1 s segment is over, and
    // the next call must return exactly INT_MAX.
    const iam_ease_desc back = iam_ease_preset(iam_ease_out_back); // overshoots past the target
    Frame(0.01f, [&] { iam_tween_int(2, 2, INT_MAX, 1.0f, back, iam_policy_crossfade, 0.0f, INT_MIN); });
    for (int i = 0; i < 12; i++)
        Frame(0.1f, [&] { iam_tween_int(2, 2, INT_MAX, 1.0f, back, iam_policy_crossfade, 0.0f, INT_MIN); });
    Frame(0.1f, [&] { EXPECT_EQ(iam_tween_int(2, 2, INT_MAX, 1.0f, back, iam_policy_crossfade, 0.0f, INT_MIN), INT_MAX); });
}

TEST_F(Tween, DurationsAtOrBelowTheMinimumAndNonFiniteOnesEndOnTheNextFrame)
{
    const float durations[] = {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // Each channel is created on its own frame. Even the channel made last, with an infinite
    // duration, has reached 10 one frame later.
    for (int i = 0; i < 4; i++)
        Frame(0.01f, [&] { iam_tween_float(9, i, 10.0f, durations[i], kLinear, iam_policy_crossfade, 0.0f); });
    Frame(0.01f, [&] {
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(iam_tween_float(9, i, 10.0f, durations[i], kLinear, iam_policy_crossfade, 0.0f), 10.0f) << i;
    });
}

// Resolver callback for the resolved tween: it ignores its user pointer and always yields 42.
float FortyTwo(void*) { return 42.0f; }

TEST_F(Tween, RelativeResolvedAndPerAxisTargets)
{
    const ImVec2 display = m_imgui.IO().DisplaySize;
    auto frame = [&](float dt, bool check) {
        Frame(dt, [&] {
            // Cut policy makes each relative and resolved value the final one at once. With the
            // viewport anchor and axis 1, the float target is display height * 0.5 + 10.
            const float rel = iam_tween_float_rel(4, 1, 0.5f, 10.0f, 1.0f, kLinear, iam_policy_cut, iam_anchor_viewport, 1, 0.0f);
            const ImVec2 rel2 = iam_tween_vec2_rel(4, 2, ImVec2(0.5f, 0.25f), ImVec2(10, 0), 1.0f, kLinear, iam_policy_cut, iam_anchor_viewport, 0.0f);
            // x and y are scaled by the display size; z and w come out as 0.5 + 1 and 2 + 1.
            const ImVec4 rel4 = iam_tween_vec4_rel(4, 3, ImVec4(1, 1, 0.5f, 2), ImVec4(0, 0, 1, 1), 1.0f, kLinear, iam_policy_cut, iam_anchor_viewport, 0.0f);
            const float resolved = iam_tween_float_resolved(4, 4, FortyTwo, nullptr, 1.0f, kLinear, iam_policy_cut, 0.0f);
            // A null resolver yields a zero vector.
            const ImVec2 null_resolved = iam_tween_vec2_resolved(4, 5, nullptr, nullptr, 1.0f, kLinear, iam_policy_cut, 0.0f);
            // Crossfade, so after 0.5 s x is 10 * 0.5 = 5 (linear) and y is 20 * 0.5² = 5
            // (in-quad).
            const ImVec2 axes = iam_tween_vec2_per_axis(4, 6, ImVec2(10, 20), 1.0f, iam_ease_per_axis(kLinear, iam_ease_preset(iam_ease_in_quad)), iam_policy_crossfade, 0.0f);
            if (!check)
                return;
            EXPECT_FLOAT_EQ(rel, display.y * 0.5f + 10.0f);
            ExpectVec2Near(rel2, ImVec2(display.x * 0.5f + 10.0f, display.y * 0.25f), 1e-3f);
            ExpectVec4Near(rel4, ImVec4(display.x, display.y, 1.5f, 3.0f), 1e-3f);
            EXPECT_EQ(resolved, 42.0f);
            ExpectVec2Near(null_resolved, ImVec2(0, 0), 0.0f);
            ExpectVec2Near(axes, ImVec2(5.0f, 5.0f), 1e-3f); // x linear, y in-quad: each axis its own ease
        });
    };
    // The first frame only creates the channels; the per-axis ones are still at progress 0 then.
    frame(0.01f, false);
    frame(0.5f, true);
    // The per-axis components live in float channels keyed by the suffix-seeded sub-channel.
    const ImGuiID channel = 6;
    // The x component's sub-channel id hashes the channel id with the hash of "_pa_x" as seed.
    const ImGuiID sub_x = ImHashData(&channel, sizeof(channel), ImHashStr("_pa_x"));
    EXPECT_NE(iam_float_pool().try_get(iam_channel_key(4, sub_x)), nullptr);
}

TEST_F(Tween, RebaseKeepsTheRemainingTime)
{
    // Channel (5, 1) tweens from 0 to 10 over 2 s, so it reaches 5 after 1 s.
    Frame(0.01f, [] { iam_tween_float(5, 1, 10.0f, 2.0f, kLinear, iam_policy_crossfade, 0.0f); });
    Frame(1.0f, [] {
        EXPECT_NEAR(iam_tween_float(5, 1, 10.0f, 2.0f, kLinear, iam_policy_crossfade, 0.0f), 5.0f, 1e-4f);
        iam_rebase_float(5, 1, 20.0f, 0.016f); // one second left: 5 -> 20
    });
    const iam_channel_float* ch = iam_float_pool().try_get(iam_channel_key(5, 1));
    ASSERT_NE(ch, nullptr);
    EXPECT_NEAR(ch->duration, 1.0f, 1e-5f);
    EXPECT_NEAR(ch->start, 5.0f, 1e-4f);
    // Passing 20 as the target keeps the rebased segment running: 5 + 15 * 0.5 = 12.5 after 0.5 s.
    Frame(0.5f, [] { EXPECT_NEAR(iam_tween_float(5, 1, 20.0f, 2.0f, kLinear, iam_policy_crossfade, 0.0f), 12.5f, 1e-3f); });

    // A channel whose time is up jumps; a missing one is left alone.
    Frame(2.0f, [] {
        // The 2 s frame has used up the remaining second, so the rebase gets the minimum duration
        // and the next frame returns 30.
        iam_rebase_float(5, 1, 30.0f, 0.016f);
        // Rebasing an unknown key creates no channel, which the zero alive count below shows.
        iam_rebase_vec2(5, 99, ImVec2(1, 1), 0.016f);
    });
    EXPECT_EQ(iam_float_pool().try_get(iam_channel_key(5, 1))->duration, kIamMinDuration);
    EXPECT_EQ(iam_vec2_pool().channels.GetAliveCount(), 0);
    Frame(0.01f, [] { EXPECT_EQ(iam_tween_float(5, 1, 30.0f, 2.0f, kLinear, iam_policy_crossfade, 0.0f), 30.0f); });
}

TEST_F(Tween, GarbageCollectionRemovesUntouchedChannels)
{
    Frame(0.01f, [] {
        iam_tween_float(6, 1, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f);
        iam_tween_float(6, 2, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f);
    });
    Frame(0.5f, [] {
        iam_tween_float(6, 1, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f);
        // Age 0: only channels touched in the current frame survive.
        iam_gc(0); // channel 2 was not used this frame
    });
    EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), 1);
    EXPECT_EQ(iam_float_pool().channels.GetMapSize(), 1); // (the removed key's map entry is dropped too)
    // Asked for again, it restarts from its initial value.
    Frame(0.5f, [] { EXPECT_EQ(iam_tween_float(6, 2, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 0.0f); });
    // After three frames, channel 1 was last touched one frame before channel 2, so an age limit
    // of 1 keeps both.
    iam_gc(1);
    EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), 2);
    iam_pool_clear();
    EXPECT_EQ(iam_float_pool().channels.GetAliveCount(), 0);
    EXPECT_EQ(iam_float_pool().frame, 3); // counters survive a clear
}

TEST_F(Tween, TimeScale)
{
    // Negative, zero, NaN and infinite scales all read back as 0, which freezes tween time; the
    // 0.5 s frame below leaves the value at 0.
    for (float scale : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        iam_set_global_time_scale(scale);
        EXPECT_EQ(iam_get_global_time_scale(), 0.0f) << scale;
    }
    Frame(0.01f, [] { iam_tween_float(8, 1, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f); });
    Frame(0.5f, [] { EXPECT_EQ(iam_tween_float(8, 1, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 0.0f); });
    iam_set_global_time_scale(2.0f);
    // With scale 2, a 0.25 s frame advances the tween by 0.5 s, giving 5. The engine frame counter
    // still counts every frame.
    Frame(0.25f, [] { EXPECT_NEAR(iam_tween_float(8, 1, 10.0f, 1.0f, kLinear, iam_policy_crossfade, 0.0f), 5.0f, 1e-4f); });
    EXPECT_EQ(g_iam_engine.frame, 3);
}

TEST_F(Tween, ReserveOnlyTouchesPoolsWithAPositiveCount)
{
    // Only the second count is positive, so only the vec2 pool gets capacity, in both its buffer
    // and its map. Zero and negative counts leave the other pools empty.
    iam_reserve(0, 16, -3, 0, 0);
    EXPECT_EQ(iam_float_pool().channels.Buf.Capacity, 0);
    EXPECT_GE(iam_vec2_pool().channels.Buf.Capacity, 16);
    EXPECT_GE(iam_vec2_pool().channels.Map.Data.Capacity, 16);
    EXPECT_EQ(iam_vec4_pool().channels.Buf.Capacity, 0);
    EXPECT_EQ(iam_int_pool().channels.Buf.Capacity, 0);
    EXPECT_EQ(iam_color_pool().channels.Buf.Capacity, 0);
}

int g_allocations = 0;
// Counts every allocation made through Dear ImGui's allocator hooks. Frees are only forwarded.
void* CountingAlloc(size_t size, void*)
{
    g_allocations++;
    return malloc(size);
}
void CountingFree(void* ptr, void*)
{
    free(ptr);
}

TEST_F(Tween, SteadyStateAllocatesNothing)
{
    const iam_ease_desc spring = iam_ease_spring_desc(1.0f, 150.0f, 15.0f, 0.0f);
    auto run = [&](int frame) {
        for (int i = 0; i < 1000; i++)
        {
            // Targets move every 10 frames, so segments keep starting, running, finishing and queueing.
            const float target = (float)((frame / 10 + i) % 7);
            // Each id's policy cycles through the values 0 to 2, and odd ids use the spring ease.
            iam_tween_float(100, i, target, 0.3f, i % 2 ? spring : kLinear, i % 3, 0.016f);
            iam_tween_vec2(100, i, ImVec2(target, -target), 0.3f, kLinear, iam_policy_crossfade, 0.016f);
            iam_tween_color(100, i, ImVec4(target / 7.0f, 0.5f, 0.2f, 1.0f), 0.3f, kLinear, iam_policy_crossfade, iam_col_oklab, 0.016f);
        }
    };
    // Twenty frames cover two target changes, so every channel and table has been created before
    // counting starts.
    for (int frame = 0; frame < 20; frame++) // warm-up: channels and tables exist afterwards
        Frame(0.016f, [&] { run(frame); });

    ImGuiMemAllocFunc old_alloc;
    ImGuiMemFreeFunc old_free;
    void* old_user;
    ImGui::GetAllocatorFunctions(&old_alloc, &old_free, &old_user);
    int allocations = 0;
    for (int frame = 20; frame < 120; frame++)
    {
        Frame(0.016f, [&] {
            g_allocations = 0;
            // The counting hooks wrap only the tween calls and the collection, so Dear ImGui's own
            // frame work is not counted. The previous hooks are restored before the frame ends.
            ImGui::SetAllocatorFunctions(CountingAlloc, CountingFree);
            run(frame);
            // Every channel is touched each frame, so a 600-frame limit collects nothing and no
            // channel is re-created.
            iam_gc(600);
            ImGui::SetAllocatorFunctions(old_alloc, old_free, old_user);
            allocations += g_allocations;
        });
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
