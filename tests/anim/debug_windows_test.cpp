// The section profiler (on an injected clock), the inspector window and the debug timeline.

#include "anim_test_env.h"

#include <string>

namespace {

using Profiler = anim_test::EngineTest;
using Inspector = anim_test::AnimTest;

// Current time of the injected clock, set by each test before every profiler call. The profiler
// reads these values as milliseconds: a frame begun at 100 and ended at 120 reports 20 ms.
double g_now = 0.0;

// Returns g_now, so every time the profiler takes is exactly the one the test just set.
double FakeClock()
{
    return g_now;
}

class FakeClockProfiler : public Profiler
{
protected:
    // The base SetUp runs first, then the clock is zeroed, installed and the profiler switched on,
    // so every test starts enabled on the fake clock.
    void SetUp() override
    {
        Profiler::SetUp();
        g_now = 0.0;
        iam_profiler_set_clock(&FakeClock);
        iam_profiler_enable(true);
    }
};

// Linear scan of the live sections by exact name. The pointer returned points into the profiler
// state, and the tests keep reading it across later frames.
const iam_profiler_section* FindSection(const char* name)
{
    const iam_profiler_state& st = iam_profiler_get_state();
    for (int i = 0; i < st.section_count; i++)
        if (std::string(st.sections[i].name) == name)
            return &st.sections[i];
    return nullptr;
}

// The clock is moved before each call, so the section lasts exactly end - start ms.
void Timed(const char* name, double start, double end)
{
    g_now = start;
    iam_profiler_begin(name);
    g_now = end;
    iam_profiler_end();
}

// Worked: draw runs 3 ms and then 2 ms, so 2 calls and 5 ms. Outer spans 112 to 116, so 4 ms, and
// inner spans 113 to 114.5, so 1.5 ms. The frame spans 100 to 120, so 20 ms.
TEST_F(FakeClockProfiler, SectionsSumTheirCallsWithinAFrame)
{
    g_now = 100.0;
    iam_profiler_begin_frame();
    Timed("draw", 100.0, 103.0);
    Timed("draw", 110.0, 112.0);
    // Nested sections each get their own interval.
    g_now = 112.0;
    iam_profiler_begin("outer");
    Timed("inner", 113.0, 114.5);
    g_now = 116.0;
    iam_profiler_end();
    g_now = 120.0;
    iam_profiler_end_frame();

    const iam_profiler_state& st = iam_profiler_get_state();
    EXPECT_EQ(st.last_frame_ms, 20.0);
    EXPECT_EQ(st.frame_history[0], 20.0f);
    // Slot 0 was written, so the ring index has moved on to 1.
    EXPECT_EQ(st.frame_history_index, 1);
    const iam_profiler_section* draw = FindSection("draw");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->calls, 2);
    EXPECT_EQ(draw->time_ms, 5.0);
    EXPECT_EQ(draw->history[0], 5.0f);
    // Outer's 4 ms still includes inner's 1.5 ms: a nested section's time is not subtracted from
    // its parent.
    EXPECT_EQ(FindSection("outer")->time_ms, 4.0);
    EXPECT_EQ(FindSection("inner")->time_ms, 1.5);

    // The next frame starts from zero; the history keeps the last one.
    iam_profiler_begin_frame();
    // begin_frame zeroes the per-frame call count and time but leaves the history slots alone.
    EXPECT_EQ(draw->calls, 0);
    EXPECT_EQ(draw->time_ms, 0.0);
    EXPECT_EQ(draw->history[0], 5.0f);
}

TEST_F(FakeClockProfiler, HistoriesWrapAfter120Frames)
{
    // 121 frames into a 120-slot ring: frame i writes slot i mod 120, so frame 120 lands on slot 0
    // and leaves the index at 1.
    for (int i = 0; i < 121; i++)
    {
        g_now = 10.0 * i;
        iam_profiler_begin_frame();
        // Section s lasts i ms in frame i, so slot 0 ends up holding 120 once it has been
        // overwritten.
        Timed("s", g_now, g_now + (double)i);
        g_now = 10.0 * i + 5.0;
        iam_profiler_end_frame();
    }
    const iam_profiler_state& st = iam_profiler_get_state();
    EXPECT_EQ(st.frame_history_index, 1);
    EXPECT_EQ(FindSection("s")->history_index, 1);
    EXPECT_EQ(FindSection("s")->history[0], 120.0f); // frame 120 overwrote frame 0
}

TEST_F(FakeClockProfiler, DisabledCallsChangeNothing)
{
    iam_profiler_begin_frame();
    Timed("kept", 1.0, 2.0);
    iam_profiler_end_frame();
    // Every begin, end and frame call after this is expected to leave the state untouched.
    iam_profiler_enable(false);
    EXPECT_FALSE(iam_profiler_is_enabled());
    iam_profiler_begin_frame();
    Timed("kept", 5.0, 9.0);
    Timed("new", 5.0, 9.0);
    iam_profiler_end_frame();
    const iam_profiler_state& st = iam_profiler_get_state();
    // Only the single enabled frame advanced the frame ring.
    EXPECT_EQ(st.frame_history_index, 1);
    // The section named new was never created while the profiler was off.
    EXPECT_EQ(st.section_count, 1);
    // The first frame's 1 call and 1 ms survive, because the disabled begin_frame did not clear
    // them.
    EXPECT_EQ(FindSection("kept")->calls, 1);
    EXPECT_EQ(FindSection("kept")->time_ms, 1.0);
    // Switching it on again clears the frame's figures.
    iam_profiler_enable(true);
    EXPECT_EQ(FindSection("kept")->calls, 0);
}

TEST_F(FakeClockProfiler, SectionLimitsNamesAndDepth)
{
    iam_profiler_begin_frame();
    iam_profiler_begin(nullptr); // ignored
    iam_profiler_end();          // empty stack: nothing
    // A long name is kept to 63 characters and found again under them.
    const std::string long_name(100, 'x');
    // Both calls truncate the 100-character name to the same 63 characters, so they share one
    // section with 2 calls.
    Timed(long_name.c_str(), 0.0, 1.0);
    Timed(long_name.c_str(), 0.0, 1.0);
    const iam_profiler_state& st = iam_profiler_get_state();
    ASSERT_EQ(st.section_count, 1);
    EXPECT_EQ(std::string(st.sections[0].name), std::string(63, 'x'));
    EXPECT_EQ(st.sections[0].calls, 2);

    // 64 sections at most; the 65th name is not timed.
    for (int i = 1; i < 70; i++)
        Timed(("s" + std::to_string(i)).c_str(), 0.0, 1.0);
    // The long name plus s1 through s63 fill all 64 slots, so s64 to s69 are never stored.
    EXPECT_EQ(st.section_count, 64);
    EXPECT_EQ(FindSection("s64"), nullptr);
    // Each begin had its end, including those on names that were not stored, so the stack ends
    // empty.
    EXPECT_EQ(st.stack_depth, 0);

    // 17 deep: the 17th is counted but not pushed, so the first end closes the 16th.
    iam_profiler_begin_frame();
    // All 17 sections begin at time 0, so each open section's time is simply the clock value at
    // its end.
    g_now = 0.0;
    for (int i = 1; i <= 17; i++)
        iam_profiler_begin(("s" + std::to_string(i)).c_str());
    // The stack stops at 16 entries.
    EXPECT_EQ(st.stack_depth, 16);
    // s17 already exists from the loop above, and it still gets its call counted although it is
    // not pushed.
    EXPECT_EQ(FindSection("s17")->calls, 1);
    g_now = 2.0;
    iam_profiler_end();
    // The first end pops s16 at time 2, giving 2 - 0 = 2 ms. s17 is never closed and keeps 0.
    EXPECT_EQ(FindSection("s16")->time_ms, 2.0);
    EXPECT_EQ(FindSection("s17")->time_ms, 0.0);
}

// The inspector with some of everything to show.
struct InspectorScene
{
    // Open flag of the inspector window, passed by address so the window can clear it.
    bool open = true;

    // Clip 1 gets two float keys on track 10 and one vec2 key on track 11, and is played as
    // instance 5. The profiler is switched on so the Performance tab has data to show.
    void Build()
    {
        iam_clip::begin(1).key_float(10, 0.0f, 0.0f).key_float(10, 1.0f, 1.0f).key_vec2(11, 0.5f, ImVec2(1, 2)).end();
        iam_play(1, 5);
        iam_profiler_enable(true);
    }

    // One frame of work: the update and profiler frames begin, a profiled tween runs, the
    // inspector is drawn, and the profiler frame ends after the inspector, so the inspector draws
    // while the frame is still open.
    void Draw()
    {
        iam_update_begin_frame();
        iam_profiler_begin_frame();
        iam_profiler_begin("%s %n section"); // (a caller's name is printed, never used as a format)
        iam_tween_float(1, 2, 10.0f, 1.0f, iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade, 0.016f);
        iam_profiler_end();
        ImGui::SetNextWindowSize(ImVec2(700, 600), ImGuiCond_Always);
        iam_show_unified_inspector(&open);
        // ImGui counts the recoverable errors raised during the current frame here, so the
        // inspector must leave this count at 0.
        EXPECT_EQ(ImGui::GetCurrentContext()->ErrorCountCurrentFrame, 0);
        iam_profiler_end_frame();
    }
};

// (Tab items report no label to the harness, so tabs are found by their id path.)
TEST_F(Inspector, EveryTabRendersWithoutErrors)
{
    ImGui::SetCurrentContext(m_imgui.Context()); // (for the look-ups between frames)
    InspectorScene scene;
    scene.Build();
    const auto draw = [&] { scene.Draw(); };
    // Two frames so that the window and its items exist before any look-up.
    m_imgui.StepFrames(2, draw);
    ASSERT_NE(ImGui::FindWindowByName("VaVove Inspector"), nullptr);
    EXPECT_TRUE(m_imgui.FindItem("Global Time Scale").has_value());

    // The scale is set to 0.5 first, so only the click can make it read exactly 2.
    iam_set_global_time_scale(0.5f);
    ASSERT_TRUE(m_imgui.ClickItem("2x", draw));
    EXPECT_EQ(iam_get_global_time_scale(), 2.0f);
    ASSERT_TRUE(m_imgui.ClickItem("Reset##timescale", draw));
    EXPECT_EQ(iam_get_global_time_scale(), 1.0f);

    // Clicking a tab selects it, and the items of the frames that follow are that tab's contents.
    ASSERT_TRUE(m_imgui.ClickItem("VaVove Inspector/UnifiedInspectorTabs/Animations", draw));
    bool listed = false;
    for (const auto& item : m_imgui.Items())
        listed |= item.Label.rfind("Instance 0 (clip 0x00000001)", 0) == 0;
    EXPECT_TRUE(listed);

    ASSERT_TRUE(m_imgui.ClickItem("VaVove Inspector/UnifiedInspectorTabs/Performance", draw));
    EXPECT_TRUE(m_imgui.FindItem("VaVove Inspector/UnifiedInspectorTabs/Performance/##FrameTime").has_value());
    // Build switched the profiler on, so clicking this checkbox switches it off.
    ASSERT_TRUE(m_imgui.ClickItem("Enable Profiler", draw));
    EXPECT_FALSE(iam_profiler_is_enabled());
    // The inspector must keep drawing without errors while the profiler is off, and Draw checks
    // that on each frame.
    m_imgui.StepFrames(2, draw);
}

TEST_F(Inspector, TimelineReservesItsAreaAndPlacesThePlayhead)
{
    // The span shown is the 1 s delay plus keys running from 0 to 2 s, so 3 s in all. Tracks 10
    // and 11 give two rows.
    iam_clip::begin(1).key_float(10, 0.0f, 0.0f).key_float(10, 2.0f, 1.0f).key_vec2(11, 1.0f, ImVec2(1, 2)).set_delay(1.0f).end();
    iam_play(1, 5);
    iam_clip_update(0.5f); // 0.5 s of the 1 s delay left
    ImGui::SetCurrentContext(m_imgui.Context());
    ImGui::GetStyle().AntiAliasedFill = false; // (one triangle is then exactly three vertices)
    Frame(0.016f, [] {
        const ImVec2 o = ImGui::GetCursorScreenPos();
        const float avail = ImGui::GetContentRegionAvail().x;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The timeline is laid out as one item, so the item rect read next is the whole reserved
        // area.
        iam_show_debug_timeline(5);
        const ImVec2 size = ImGui::GetItemRectSize();
        EXPECT_EQ(size.x, avail);
        // A base of 90 px plus 22 px for each of the two tracks.
        EXPECT_EQ(size.y, 90.0f + 22.0f * 2.0f);

        // The playhead's triangle is drawn last, its tip at the delay already waited (0.5 s of 3 s).
        const float label = ImGui::CalcTextSize("float").x + 8.0f;
        // The key area is what remains after the label column and an 8 px margin, but never less
        // than 100 px.
        const float width = ImMax(100.0f, avail - label - 8.0f);
        // The playhead triangle is drawn last, and the first of its three vertices is its tip.
        const ImVec2 tip = dl->VtxBuffer[dl->VtxBuffer.Size - 3].pos;
        // Worked: 0.5 s of 3 s puts the tip one sixth of the way across the key area, so 50 px in
        // when the width is 300.
        EXPECT_NEAR(tip.x, o.x + label + 4.0f + 0.5f / 3.0f * width, 1e-3f);
        // The tip sits 44 px below the top of the area.
        EXPECT_NEAR(tip.y, o.y + 44.0f, 1e-3f);
    });
}

TEST_F(Inspector, TimelineOfAMissingInstanceOrClipReservesNothing)
{
    iam_clip::begin(1).end(); // no tracks, duration 0
    iam_play(1, 5);
    Frame(0.016f, [] {
        const float line = ImGui::GetTextLineHeightWithSpacing();
        float y = ImGui::GetCursorPosY();
        // Instance 404 was never played, so the timeline only moves the cursor by one text line.
        iam_show_debug_timeline(404);
        EXPECT_FLOAT_EQ(ImGui::GetCursorPosY() - y, line);
        y = ImGui::GetCursorPosY();
        iam_show_debug_timeline(5); // an empty clip still gets one (placeholder) row
        // An empty clip reserves the 90 px base, one 22 px placeholder row and the usual item
        // spacing.
        EXPECT_FLOAT_EQ(ImGui::GetCursorPosY() - y, 90.0f + 22.0f + ImGui::GetStyle().ItemSpacing.y);
    });
    // All clips are shut down before clip 2 is built and played as instance 6.
    iam_clip_shutdown();
    iam_clip::begin(2).end();
    iam_play(2, 6);
    g_iam_clips.clips.clear(); // the instance outlives its clip
    g_iam_clips.clip_map.Clear();
    Frame(0.016f, [] {
        const float y = ImGui::GetCursorPosY();
        iam_show_debug_timeline(6);
        // An instance whose clip is gone is treated like a missing instance: it takes one text
        // line.
        EXPECT_FLOAT_EQ(ImGui::GetCursorPosY() - y, ImGui::GetTextLineHeightWithSpacing());
    });
}

TEST_F(Inspector, HoveringAKeyShowsItsTooltip)
{
    // A single colour track (id 10) with keys at 0 and 1 s.
    iam_clip::begin(1).key_color(10, 0.0f, ImVec4(1, 0, 0, 1), iam_col_oklch).key_color(10, 1.0f, ImVec4(0, 1, 0, 1), iam_col_oklch).end();
    iam_play(1, 5);
    ImVec2 marker;
    const auto draw = [&] {
        iam_update_begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("timeline");
        const ImVec2 o = ImGui::GetCursorScreenPos();
        // The key at time 0 sits at the left edge of the key area, just after the label column and
        // a 4 px inset. It is 10 px below the 44 px line.
        marker = ImVec2(o.x + ImGui::CalcTextSize("float").x + 8.0f + 4.0f, o.y + 44.0f + 10.0f);
        iam_show_debug_timeline(5);
        ImGui::End();
    };
    const auto tooltip_shown = [] {
        // ImGui draws the first tooltip of a frame in a window with this name, and Active is true
        // only when it was submitted in the last frame.
        const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        return tip != nullptr && tip->Active;
    };
    ImGui::SetCurrentContext(m_imgui.Context());
    // The mouse has not been moved yet, so nothing is hovered.
    m_imgui.Frame(draw);
    EXPECT_FALSE(tooltip_shown());
    m_imgui.MouseMove(marker);
    // Two frames so the hover from the new mouse position is seen and its tooltip is drawn.
    m_imgui.StepFrames(2, draw);
    EXPECT_TRUE(tooltip_shown());
    // A point near the window's far corner is far from every key, so the tooltip goes away.
    m_imgui.MouseMove(ImVec2(390, 290));
    m_imgui.StepFrames(2, draw);
    EXPECT_FALSE(tooltip_shown());
}

} // namespace
