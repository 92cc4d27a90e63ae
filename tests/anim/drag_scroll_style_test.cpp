// Drag feedback with snapping, animated scrolling inside a headless window, and style registry, blends and tweens.

#include "anim_test_env.h"

#include <cmath>
#include <limits>

namespace {

using Drag = anim_test::EngineTest;
using Scroll = anim_test::AnimTest;
using Styles = anim_test::AnimTest;
using anim_test::ExpectVec2Near;
using anim_test::ExpectVec4Near;

// Options with only a snap grid and a snap duration set; every other field keeps its default.
iam_drag_opts Grid(ImVec2 grid, float duration)
{
    iam_drag_opts opts;
    opts.snap_grid = grid;
    opts.snap_duration = duration;
    return opts;
}

TEST_F(Drag, ReleaseSnapsToTheGridOrTheNearestPoint)
{
    ImVec2 points[] = {ImVec2(0, 0), ImVec2(10, 0), ImVec2(100, 100)};
    iam_drag_opts with_points = Grid(ImVec2(50, 50), 0.0f);
    with_points.snap_points = points;
    with_points.snap_points_count = 3;
    // One release: where the pointer lets go, the options used and the position that must come
    // out.
    struct Case
    {
        const char* name;
        ImVec2 release;
        iam_drag_opts opts;
        ImVec2 position;
    };
    // Worked: 123/50 = 2.46 rounds to 100 and 47/50 = 0.94 rounds to 50. -26/50 = -0.52 rounds to
    // -50, and a zero grid axis leaves y at 7. The point (5, 0) is 5 from both (0, 0) and (10, 0),
    // so the first wins. (80, 70) is about 36 from (100, 100) and much farther from the rest, so
    // that point beats the grid's (100, 50).
    const Case cases[] = {
        {"grid", ImVec2(123, 47), Grid(ImVec2(50, 50), 0.0f), ImVec2(100, 50)},
        {"negative, x axis only", ImVec2(-26, 7), Grid(ImVec2(50, 0), 0.0f), ImVec2(-50, 7)},
        {"no grid", ImVec2(-26, 7), Grid(ImVec2(0, 0), 0.0f), ImVec2(-26, 7)},
        {"points override the grid; the first of equals wins", ImVec2(5, 0), with_points, ImVec2(0, 0)},
        {"nearest point", ImVec2(80, 70), with_points, ImVec2(100, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The drag starts at the origin, so the offset equals the snapped position.
        iam_drag_begin(1, ImVec2(0, 0));
        // With a snap duration of 0 the position lands in one call, yet the reported progress is
        // 0.
        const iam_drag_feedback f = iam_drag_release(1, c.release, c.opts, 0.016f);
        ExpectVec2Near(f.position, c.position, 1e-4f);
        ExpectVec2Near(f.offset, c.position, 1e-4f);
        EXPECT_FALSE(f.is_dragging);
        EXPECT_FALSE(f.is_snapping);
        EXPECT_EQ(f.snap_progress, 0.0f);
    }
    // Ids without a drag.
    const iam_drag_feedback r = iam_drag_release(77, ImVec2(3, 4), Grid(ImVec2(50, 50), 0.2f), 0.1f);
    // Id 77 has no drag: the release hands back the given position unsnapped and reports progress
    // 1.
    ExpectVec2Near(r.position, ImVec2(3, 4), 0.0f);
    EXPECT_EQ(r.snap_progress, 1.0f);
    const iam_drag_feedback u = iam_drag_update(77, ImVec2(3, 4), 0.1f);
    EXPECT_EQ(u.snap_progress, 0.0f);
    EXPECT_FALSE(u.is_dragging);
}

TEST_F(Drag, SnappingEasesEachCallByItsShareOfTheDuration)
{
    iam_drag_begin(1, ImVec2(0, 0));
    const iam_drag_opts opts = Grid(ImVec2(50, 50), 0.2f); // out_cubic
    // A dt of 0.1 against a duration of 0.2 gives progress 0.5.
    iam_drag_feedback f = iam_drag_release(1, ImVec2(123, 47), opts, 0.1f);
    // Half the duration: out_cubic(0.5) = 0.875 of the way to (100, 50).
    ExpectVec2Near(f.position, ImVec2(123.0f - 23.0f * 0.875f, 47.0f + 3.0f * 0.875f), 1e-4f);
    EXPECT_TRUE(f.is_snapping);
    EXPECT_EQ(f.snap_progress, 0.5f);
    // Fed back, a call of the whole duration lands on the target.
    f = iam_drag_release(1, f.position, opts, 0.2f);
    // The progress reaches 1 and is held there, so the position ends exactly on (100, 50) and
    // snapping stops.
    ExpectVec2Near(f.position, ImVec2(100, 50), 1e-4f);
    EXPECT_FALSE(f.is_snapping);
    EXPECT_EQ(f.snap_progress, 1.0f);
}

TEST_F(Drag, UpdateMeasuresVelocityOnlyOverPositiveTime)
{
    iam_drag_begin(1, ImVec2(0, 0));
    // 10 px in 0.1 s is 100 px/s.
    iam_drag_feedback f = iam_drag_update(1, ImVec2(10, 0), 0.1f);
    ExpectVec2Near(f.velocity, ImVec2(100, 0), 1e-3f);
    EXPECT_TRUE(f.is_dragging);
    // With a dt of 0 no speed can be measured, so the previous velocity is kept while the position
    // still follows the pointer.
    f = iam_drag_update(1, ImVec2(20, 5), 0.0f);
    ExpectVec2Near(f.velocity, ImVec2(100, 0), 1e-3f); // unchanged
    ExpectVec2Near(f.offset, ImVec2(20, 5), 0.0f);
    // Previous and current still moved: previous is now (10, 0).
    f = iam_drag_update(1, ImVec2(30, 0), 0.1f);
    // (30 - 10) / 0.1 = 200 px/s on x, and (0 - 0) / 0.1 = 0 on y.
    ExpectVec2Near(f.velocity, ImVec2(200, 0), 1e-3f);
    // Cancelling ends the drag, so the next update for this id reports no drag.
    iam_drag_cancel(1);
    EXPECT_FALSE(iam_drag_update(1, ImVec2(30, 0), 0.1f).is_dragging);
}

TEST_F(Drag, VelocityIsThePointersSpeed)
{
    // A pointer moving at 100 px/s along (0.6, 0.8), sampled at uneven frame times.
    const ImVec2 speed(60.0f, 80.0f);
    iam_drag_begin(1, ImVec2(10, 20));
    float time = 0.0f;
    iam_drag_feedback f;
    for (float dt : {1.0f / 60, 1.0f / 60, 1.0f / 30, 1.0f / 120, 1.0f / 60, 0.05f})
    {
        time += dt;
        // The pointer moves speed * dt in each step, so displacement / dt equals speed whatever
        // the frame time is.
        f = iam_drag_update(1, ImVec2(10, 20) + speed * time, dt);
        SCOPED_TRACE(time);
        ExpectVec2Near(f.velocity, speed, 0.05f); // (was twice this from the second update on)
    }
    // A release with default options keeps the velocity measured during the drag.
    const iam_drag_feedback released = iam_drag_release(1, f.position, iam_drag_opts(), 1.0f / 60);
    ExpectVec2Near(released.velocity, speed, 0.05f);
}

TEST_F(Drag, FarSnapPointsStillCompareByDistance)
{
    // Squared distances past the float range; the nearest point must still win.
    struct Case
    {
        const char* name;
        ImVec2 release;
        ImVec2 points[3];
        ImVec2 position;
    };
    // Worked: the first case's squared distances are about 9e38, 16e38 and 5e38, all beyond the
    // float maximum of about 3.4e38, yet the third point is the nearest.
    const Case cases[] = {
        {"all far, the nearest last", ImVec2(0, 0), {ImVec2(-3e19f, 0), ImVec2(0, 4e19f), ImVec2(2e19f, 1e19f)},
         ImVec2(2e19f, 1e19f)},
        {"differences past the float range", ImVec2(1e38f, 0),
         {ImVec2(-3e38f, 0), ImVec2(3e38f, 0), ImVec2(-1e38f, 1e38f)}, ImVec2(3e38f, 0)},
        {"a near point beats far ones", ImVec2(5, 5), {ImVec2(3e20f, 0), ImVec2(6, 5), ImVec2(-3e20f, 0)}, ImVec2(6, 5)},
        {"far ties keep the first", ImVec2(0, 0), {ImVec2(1e20f, 0), ImVec2(-1e20f, 0), ImVec2(0, 1e20f)},
         ImVec2(1e20f, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A zero grid leaves the snap points alone to decide.
        iam_drag_opts opts = Grid(ImVec2(0, 0), 0.0f);
        // The options hold a non-const pointer, so the const case array is cast to fit it.
        opts.snap_points = const_cast<ImVec2*>(c.points);
        opts.snap_points_count = 3;
        iam_drag_begin(1, ImVec2(0, 0));
        // A tolerance of 0: the snapped position must equal the chosen point exactly.
        ExpectVec2Near(iam_drag_release(1, c.release, opts, 0.016f).position, c.position, 0.0f);
    }
}

// A child window with content taller than itself; `action` runs inside it.
float ScrollingChild(const std::function<void()>& action)
{
    // 60 lines of text are far taller than 100 px, so the child can scroll.
    ImGui::BeginChild("list", ImVec2(200, 100));
    for (int i = 0; i < 60; i++)
        ImGui::Text("line %d", i);
    // The action runs while the child is the current window, so scroll requests target this child.
    if (action)
        action();
    // The scroll is read before EndChild, while the child is still current.
    const float y = ImGui::GetScrollY();
    ImGui::EndChild();
    return y;
}

// Linear easing makes eased progress equal the elapsed share, so scroll positions are plain
// proportions.
const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);

TEST_F(Scroll, ScrollsTheCurrentWindowOverTheDuration)
{
    // The first frame creates the child and its content size before any scroll is requested.
    Frame(0.016f, [] { ScrollingChild({}); });
    Frame(0.016f, [] { ScrollingChild([] { iam_scroll_to_y(200.0f, 1.0f, kLinear); }); });
    EXPECT_EQ(iam_scroll_animation_count(), 1);
    // 0.5 s of a 1 s linear scroll from 0 to 200 gives 100.
    Frame(0.5f, [] { EXPECT_NEAR(ScrollingChild({}), 100.0f, 1e-3f); });
    // After 1 s the scroll sits at its 200 target, and it stays there on the next frame.
    Frame(0.5f, [] { EXPECT_NEAR(ScrollingChild({}), 200.0f, 1e-3f); });
    Frame(0.5f, [] { EXPECT_NEAR(ScrollingChild({}), 200.0f, 1e-3f); });
    EXPECT_EQ(iam_scroll_animation_count(), 0); // finished: dropped

    // To the bottom; a duration of 0 lands at once.
    Frame(0.016f, [] { ScrollingChild([] { iam_scroll_to_bottom(0.0f, kLinear); }); });
    // The zero-duration scroll to the bottom shows up on the next frame as the maximum scroll.
    Frame(0.016f, [] {
        ImGui::BeginChild("list", ImVec2(200, 100));
        EXPECT_EQ(ImGui::GetScrollY(), ImGui::GetScrollMaxY());
        ImGui::EndChild();
    });
    Frame(0.016f, [] { ScrollingChild({}); });
    // A zero-duration scroll leaves no animation registered.
    EXPECT_EQ(iam_scroll_animation_count(), 0);
    // Nothing happens outside a window.
    ImGui::SetCurrentContext(m_imgui.Context());
    // The context is current, but no window has been begun, so no animation is added.
    iam_scroll_to_y(10.0f, 1.0f, kLinear);
    EXPECT_EQ(iam_scroll_animation_count(), 0);
}

TEST_F(Scroll, BothAxesShareOneClock)
{
    Frame(0.016f, [] { ScrollingChild({}); });
    // The vertical scroll starts from 0 with a target of 200 over 1 s.
    Frame(0.016f, [] { ScrollingChild([] { iam_scroll_to_y(200.0f, 1.0f, kLinear); }); });
    // After 0.5 s, y is 100. The x request on the same window then restarts the clock that both
    // axes share.
    Frame(0.5f, [] { EXPECT_NEAR(ScrollingChild([] { iam_scroll_to_x(0.0f, 1.0f, kLinear); }), 100.0f, 1e-3f); });
    // The vertical scroll restarted its easing from its stored start (0), not from 100.
    Frame(0.5f, [] { EXPECT_NEAR(ScrollingChild({}), 100.0f, 1e-3f); });
}

TEST_F(Scroll, AnAnimationWhoseWindowIsGoneIsDropped)
{
    Frame(0.016f, [] { ScrollingChild([] { iam_scroll_to_y(50.0f, 1.0f, kLinear); }); });
    // Another context has no such window.
    testing_support::ImGuiHarness other;
    // The other context has no window named list. The first update keeps the animation, and the
    // second drops it.
    other.Frame([] { iam_scroll_update(0.1f); });
    EXPECT_EQ(iam_scroll_animation_count(), 1);
    other.Frame([] { iam_scroll_update(0.1f); });
    EXPECT_EQ(iam_scroll_animation_count(), 0);
}

// Two styles: A with rounding 0 and black colours, B with rounding 10 and white ones.
void RegisterAB()
{
    ImGuiStyle a;
    ImGuiStyle b;
    a.WindowRounding = 0.0f;
    b.WindowRounding = 10.0f;
    a.FramePadding = ImVec2(0, 0);
    b.FramePadding = ImVec2(8, 4);
    for (int i = 0; i < ImGuiCol_COUNT; i++)
    {
        a.Colors[i] = ImVec4(0, 0, 0, 1);
        b.Colors[i] = ImVec4(1, 1, 1, 1);
    }
    // Both styles use Left here, so a current value of Right shows whether the blend touched this
    // field.
    a.WindowMenuButtonPosition = b.WindowMenuButtonPosition = ImGuiDir_Left;
    // Registering returns a pointer to the stored style, which already holds A's rounding of 0.
    const ImGuiStyle* stored = iam_style_register(1, a);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->WindowRounding, 0.0f);
    iam_style_register(2, b);
}

TEST_F(Styles, BlendMixesSizesVectorsAndEveryColour)
{
    ImGui::SetCurrentContext(m_imgui.Context());
    RegisterAB();
    ImGuiStyle& current = ImGui::GetStyle();
    // Right is set on the current style and held by neither registered style.
    current.WindowMenuButtonPosition = ImGuiDir_Right;
    const float font_size = current.FontSizeBase;
    // Worked at t = 0.5: rounding 0..10 gives 5, padding (0,0)..(8,4) gives (4,2), and black to
    // white in sRGB gives 0.5 grey with alpha 1.
    iam_style_blend(1, 2, 0.5f, iam_col_srgb);
    EXPECT_EQ(current.WindowRounding, 5.0f);
    ExpectVec2Near(current.FramePadding, ImVec2(4, 2), 0.0f);
    EXPECT_EQ(current.WindowMenuButtonPosition, ImGuiDir_Right); // not a blended field
    EXPECT_EQ(current.FontSizeBase, font_size);
    for (int i = 0; i < ImGuiCol_COUNT; i++)
        ExpectVec4Near(current.Colors[i], ImVec4(0.5f, 0.5f, 0.5f, 1.0f), 1e-6f);

    // The rounding of 99 is a marker that must be overwritten.
    ImGuiStyle out;
    out.WindowRounding = 99.0f;
    // At t = 1 the result is B: rounding 10 and white, within 1e-5 after going through OKLab.
    iam_style_blend_to(1, 2, 1.0f, &out, iam_col_oklab);
    EXPECT_EQ(out.WindowRounding, 10.0f);
    ExpectVec4Near(out.Colors[ImGuiCol_COUNT - 1], ImVec4(1, 1, 1, 1), 1e-5f);
    iam_style_blend_to(1, 2, 1.0f, static_cast<ImGuiStyle*>(nullptr), iam_col_oklab); // ignored

    // Unregistered or unknown styles make blends do nothing.
    EXPECT_TRUE(iam_style_exists(2));
    // Removing B leaves only A registered.
    iam_style_unregister(2);
    EXPECT_FALSE(iam_style_exists(2));
    out.WindowRounding = 99.0f;
    // Blends with B removed, or with id 3 that was never registered, must leave the marker 99 in
    // place.
    iam_style_blend_to(1, 2, 1.0f, out, iam_col_oklab);
    iam_style_blend_to(1, 3, 1.0f, out, iam_col_oklab);
    EXPECT_EQ(out.WindowRounding, 99.0f);
}

TEST_F(Styles, TweenRunsFromASnapshotOfTheCurrentStyle)
{
    ImGui::SetCurrentContext(m_imgui.Context());
    RegisterAB();
    ImGuiStyle& current = ImGui::GetStyle();
    // The tween takes this current value, 2, as its start.
    current.WindowRounding = 2.0f;
    // Worked: tween 7 toward B over 1 s, linear, with a step of 0.5 gives 2 + (10 - 2) * 0.5 = 6.
    iam_style_tween(7, 2, 1.0f, kLinear, iam_col_srgb, 0.5f);
    EXPECT_NEAR(current.WindowRounding, 6.0f, 1e-5f); // half way from 2 to 10
    // The same id continues its run: the elapsed time reaches 1 s and the rounding is 10.
    iam_style_tween(7, 2, 1.0f, kLinear, iam_col_srgb, 0.5f);
    EXPECT_NEAR(current.WindowRounding, 10.0f, 1e-5f);

    // A duration of 0 jumps to the end instead of dividing by zero, whatever dt is.
    for (float dt : {0.0f, 0.1f, std::numeric_limits<float>::quiet_NaN()})
    {
        // Reset on each pass, so every dt starts from the same value.
        current.WindowRounding = 3.0f;
        // A tween toward A (rounding 0) with duration 0 must land on A, NaN dt included.
        iam_style_tween(8, 1, 0.0f, kLinear, iam_col_srgb, dt);
        EXPECT_EQ(current.WindowRounding, 0.0f) << dt;
        EXPECT_FALSE(std::isnan(current.Colors[ImGuiCol_Text].x)) << dt;
    }
    // A NaN step does not poison a running tween.
    current.WindowRounding = 4.0f;
    // A new tween with a NaN step stays at its start value of 4.
    iam_style_tween(9, 2, 1.0f, kLinear, iam_col_srgb, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(current.WindowRounding, 4.0f);
}

} // namespace
