// Visual Effects: the form field that shakes only when submitted empty, and the avatar count's fade.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

constexpr ImU32 kWarningRed = IM_COL32(220, 80, 80, 255);

class EffectsTest : public GalleryFixture
{
protected:
    Drawn Shake() { return WidgetFrame("Shake Animation (Form Validation)", gallery::usecase_shake_animation); }

    void ClickSubmit()
    {
        const auto submit = harness.FindItemById(WidgetScopeId("Shake Animation (Form Validation)", "##submit"));
        ASSERT_TRUE(submit.has_value());
        harness.MouseMove(submit->Center());
        harness.MouseClick();
        Shake();
    }
};

TEST_F(EffectsTest, ShakesForFourTenthsOnlyWhenSubmittedEmpty)
{
    Shake();
    ClickSubmit();
    Drawn d = Shake();   // released: shaking
    EXPECT_TRUE(d.Has(kWarningRed));
    for (int i = 0; i < 27; ++i)   // a little over 0.4 s
        d = Shake();
    EXPECT_FALSE(d.Has(kWarningRed));

    const auto field = harness.FindItemById(WidgetScopeId("Shake Animation (Form Validation)", "##shake_input"));
    ASSERT_TRUE(field.has_value());
    harness.MouseMove(field->Center());
    harness.MouseClick();
    Shake();
    Shake();
    harness.TypeText("Ada");
    Shake();
    Shake();
    ClickSubmit();
    for (int i = 0; i < 3; ++i)
    {
        d = Shake();
        EXPECT_FALSE(d.Has(kWarningRed));
    }
}

// Leaving the stack, the out-back ease dips below 0: the "+5" text must stay opaque, never wrap to a faint alpha.
TEST_F(EffectsTest, AvatarCountNeverWrapsItsAlpha)
{
    auto stack = [this] { return WidgetFrame("Avatar Stack", gallery::usecase_avatar_stack); };
    stack();
    const auto area = harness.FindItemById(WidgetScopeId("Avatar Stack", "##avatar_stack"));
    ASSERT_TRUE(area.has_value());
    harness.MouseMove(area->Center());
    for (int i = 0; i < 40; ++i)
        stack();
    harness.MouseMove(-100, -100);
    // The count fades in as the stack closes and then holds: its alpha never falls back.
    unsigned last_alpha = 0;
    for (int i = 0; i < 40; ++i)
    {
        const Drawn d = stack();
        for (ImU32 c : d.colours)
        {
            if ((c & ~IM_COL32_A_MASK) != (IM_COL32(140, 140, 150, 0) & ~IM_COL32_A_MASK))
                continue;
            const unsigned alpha = c >> IM_COL32_A_SHIFT;
            EXPECT_GE(alpha, last_alpha) << "frame " << i;
            last_alpha = alpha;
        }
    }
    EXPECT_EQ(last_alpha, 255u);
}

} // namespace
} // namespace gallery_test
