// The demo's clips and the "Clip System" section driven like a user: the clips are built once with their
// timings, the playback controls move through their states, callbacks count, staggers wait their turn and the
// synchronised race arrives together.
#include "demo_test_support.h"

namespace demo_test {
namespace {

using namespace iam_demo;

TEST(DemoClips, BuiltOnceWithTheirDurations)
{
    iam_demo_clip_setup();
    iam_demo_clip_setup();
    const struct
    {
        ImGuiID Clip;
        float Duration;
    } cases[] = { { demo_clip_fade_in, 0.8f }, { demo_clip_bounce, 0.9f }, { demo_clip_color_cycle, 9.0f },
                  { demo_clip_complex, 1.5f }, { demo_clip_delayed, 0.5f }, { demo_clip_counter, 2.0f },
                  { demo_clip_sequence, 1.5f }, { demo_clip_parallel, 0.6f }, { demo_clip_color_oklch, 5.0f },
                  { demo_clip_var_race, 3.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(iam_clip_duration(c.Clip), c.Duration) << c.Clip;
    for (ImGuiID clip = demo_clip_fade_in; clip <= demo_clip_var_race; clip++)
        EXPECT_TRUE(iam_clip_exists(clip)) << clip;
}

class ClipSystemTest : public DemoTest
{
public:
    void SetUp() override
    {
        iam_demo_clip_setup();
        demo_open_all = 1;
        Frame(m_draw);
        demo_open_all = 0;
    }
    bool Click(const char* label)
    {
        return m_imgui.ClickItem(label, [this] {
            m_draw();
            iam_update_begin_frame();
            iam_clip_update(ImGui::GetIO().DeltaTime);
        });
    }
    // Tall enough for every node open at once.
    std::function<void()> m_draw = InWindow(demo_clip_system, ImVec2(650.0f, 6000.0f));
};

TEST_F(ClipSystemTest, PlaybackControlGoesThroughItsStates)
{
    const ImGuiID control = ImHashStr("control_inst");
    EXPECT_STREQ(demo_playback_status(iam_get_instance(control)), "Not started");
    ASSERT_TRUE(Click("Play##ClipPlayback"));
    EXPECT_STREQ(demo_playback_status(iam_get_instance(control)), "Playing");
    ASSERT_TRUE(Click("Pause"));
    const float paused_at = iam_get_instance(control).time();
    EXPECT_STREQ(demo_playback_status(iam_get_instance(control)), "Paused");
    Frames(10, m_draw);
    EXPECT_FLOAT_EQ(iam_get_instance(control).time(), paused_at);
    ASSERT_TRUE(Click("Resume"));
    EXPECT_STREQ(demo_playback_status(iam_get_instance(control)), "Playing");
    EXPECT_GT(iam_get_instance(control).time(), paused_at);
    // (the first "Stop" of the section belongs to "Looping Animations", which shows "Start Color Cycle" now)
    ASSERT_TRUE(Click("Stop"));
    EXPECT_STREQ(demo_playback_status(iam_get_instance(control)), "Stopped");
    EXPECT_EQ(iam_get_instance(control).time(), 0.0f);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(ClipSystemTest, CallbacksCountBeginUpdatesAndCompleteThenReset)
{
    ASSERT_TRUE(Click("Reset Counters"));
    ASSERT_TRUE(Click("Play with Callbacks"));
    Frames(70, m_draw);   // the clip lasts 1 s
    EXPECT_EQ(demo_begin_count, 1);
    EXPECT_GT(demo_update_count, 30);
    EXPECT_EQ(demo_complete_count, 1);
    ASSERT_TRUE(Click("Reset Counters"));
    EXPECT_EQ(demo_begin_count + demo_update_count + demo_complete_count, 0);
}

TEST_F(ClipSystemTest, StaggeredDotsWaitTheirTurn)
{
    ASSERT_TRUE(Click("Play Wave"));
    // Dot i waits i x 0.06 s: after 0.1 s dot 1 has started, dot 5 has not.
    Frames(5, m_draw);
    EXPECT_GT(iam_get_instance(ImHashStr("stagger_dot_1")).time(), 0.0f);
    EXPECT_EQ(iam_get_instance(ImHashStr("stagger_dot_5")).time(), 0.0f);
    ASSERT_TRUE(Click("Reset"));
    EXPECT_FALSE(iam_get_instance(ImHashStr("stagger_dot_0")).valid());
}

TEST_F(ClipSystemTest, RacersArriveTogether)
{
    const std::vector<float> expected_scales = { 1.0f, 1.2f, 1.5f, 2.0f, 3.0f };
    for (int i = 0; i < 5; i++)
        EXPECT_FLOAT_EQ(demo_race_time_scale(i), expected_scales[i]);
    ASSERT_TRUE(Click("Start Race"));
    // 3 s after the press every racer has reached the end of its clip within a frame of the others.
    Frames(178, m_draw);
    int finished = 0;
    for (int i = 0; i < 5; i++)
        finished += iam_get_instance(ImHashStr(("var_racer_" + std::to_string(i)).c_str())).is_playing() ? 0 : 1;
    EXPECT_EQ(finished, 0);
    Frames(4, m_draw);
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(iam_get_instance(ImHashStr(("var_racer_" + std::to_string(i)).c_str())).is_playing()) << i;
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace demo_test
