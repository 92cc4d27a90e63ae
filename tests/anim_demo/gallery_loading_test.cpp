// Loading & Progress: behaviour that needs a person's input or exact timing.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

constexpr ImU32 kSpinnerBlue = IM_COL32(100, 150, 255, 255);

class LoadingTest : public GalleryFixture
{
protected:
    Drawn Pull() { return WidgetFrame("Pull to Refresh", gallery::usecase_pull_to_refresh); }

    // Presses the pull area, drags it down by `pixels` in one move, and releases; returns the frame after.
    Drawn PullBy(float pixels)
    {
        Pull();
        const auto area = harness.FindItemById(WidgetScopeId("Pull to Refresh", "pull_area"));
        EXPECT_TRUE(area.has_value());
        harness.MouseMove(area->Center());
        Pull();
        harness.MouseDown();
        Pull();
        harness.MouseMove(area->Center() + ImVec2(0, pixels));
        Pull();
        harness.MouseUp();
        return Pull();
    }

    Drawn Fetch() { return WidgetFrame("Data Fetch States", gallery::usecase_data_fetch_states); }
    Drawn Stepper() { return WidgetFrame("Stepper / Timeline", gallery::usecase_stepper_timeline); }
};

// A pull of exactly 0.8 (40 pixels) stays where it is; a longer one refreshes (the spinning arc) and runs back.
TEST_F(LoadingTest, PullToRefreshNeedsMoreThanFourFifths)
{
    Drawn d = PullBy(40);
    EXPECT_FALSE(d.Has(kSpinnerBlue));
    for (int i = 0; i < 20; ++i)
        d = Pull();
    EXPECT_TRUE(d.Has(IM_COL32(100, 150, 255, 203))) << "the pull ring stays at 0.8";

    d = PullBy(1);   // (0.8 + 0.02)
    EXPECT_TRUE(d.Has(kSpinnerBlue));
    for (int i = 0; i < 40; ++i)   // half a second and a little more
        d = Pull();
    EXPECT_FALSE(d.Has(kSpinnerBlue));
}

// The outcome is decided by int(timer * 100) when two seconds have passed: with 1/64 s frames the timer first
// passes 2 at 2.015625 (201, divisible by 3: error); with 1/16 s at 2.0625 (206: success).
TEST_F(LoadingTest, DataFetchOutcomeFollowsTheFrameTiming)
{
    struct Case
    {
        float dt;
        ImU32 box;
    };
    const Case cases[] = {{1.0f / 64, IM_COL32(80, 45, 45, 255)}, {1.0f / 16, IM_COL32(45, 80, 50, 255)}};
    for (const Case& c : cases)
    {
        harness.IO().DeltaTime = c.dt;
        Fetch();
        const auto button = harness.FindItem("Fetch Data");
        ASSERT_TRUE(button.has_value());
        harness.MouseMove(button->Center());
        harness.MouseClick();
        Fetch();
        Fetch();   // released: loading, timer 0 at the click frame
        Drawn d = Fetch();
        // A second click while loading does not restart the timer.
        harness.MouseClick();
        const int frames = static_cast<int>(2.5f / c.dt);
        for (int i = 0; i < frames && !(d.Has(c.box)); ++i)
            d = Fetch();
        EXPECT_TRUE(d.Has(c.box)) << "dt " << c.dt;
        for (int i = 0; i < static_cast<int>(2.5f / c.dt); ++i)
            Fetch();
    }
}

TEST_F(LoadingTest, StepperStaysWithinItsFourSteps)
{
    Stepper();
    ASSERT_TRUE(ClickIn("Stepper / Timeline", gallery::usecase_stepper_timeline, "< Previous##Stepper"));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ClickIn("Stepper / Timeline", gallery::usecase_stepper_timeline, "Next >##Stepper"));
    Drawn d;
    for (int i = 0; i < 40; ++i)
        d = Stepper();
    // Past the last step nothing changes: three ticks, and the last circle fully filled and outlined as current.
    EXPECT_TRUE(d.Has(IM_COL32(91, 194, 231, 255)));
    EXPECT_FALSE(d.Has(IM_COL32(100, 100, 110, 255))) << "no step is pending";
    ASSERT_TRUE(ClickIn("Stepper / Timeline", gallery::usecase_stepper_timeline, "Reset##Stepper"));
    for (int i = 0; i < 40; ++i)
        d = Stepper();
    EXPECT_TRUE(d.Has(IM_COL32(100, 100, 110, 255))) << "steps 2 to 4 are pending again";
}

} // namespace
} // namespace gallery_test
