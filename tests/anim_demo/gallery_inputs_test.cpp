// Input Controls: hover previews, caps and hold-to-open timing.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

constexpr ImU32 kStarFilled = IM_COL32(255, 200, 50, 255);
constexpr ImU32 kStarEmpty = IM_COL32(60, 65, 80, 255);

class InputsTest : public GalleryFixture
{
protected:
    Drawn Stars() { return WidgetFrame("Rating Stars", gallery::usecase_rating_stars); }
    Drawn Reactions() { return WidgetFrame("Reaction Picker", gallery::usecase_reaction_picker); }
    Drawn Strength() { return WidgetFrame("Strength Meter", gallery::usecase_strength_meter); }

    ImVec2 ItemCentre(const char* title, const char* str)
    {
        const auto item = harness.FindItemById(WidgetScopeId(title, str));
        EXPECT_TRUE(item.has_value()) << str;
        return item ? item->Center() : ImVec2(-100, -100);
    }
};

// Hovering the fifth star previews all five as filled, whatever the committed rating; Reset empties them all.
TEST_F(InputsTest, RatingPreviewFillsEveryStarUpToTheHoveredOne)
{
    Drawn d = Stars();
    EXPECT_TRUE(d.Has(kStarFilled) && d.Has(kStarEmpty)) << "rating 3 of 5";
    harness.MouseMove(ItemCentre("Rating Stars", "##star_4"));
    Stars();
    d = Stars();
    EXPECT_TRUE(d.Has(kStarFilled));
    EXPECT_FALSE(d.Has(kStarEmpty));

    harness.MouseMove(-100, -100);
    ASSERT_TRUE(ClickIn("Rating Stars", gallery::usecase_rating_stars, "Reset Rating"));
    harness.MouseMove(-100, -100);
    Stars();
    d = Stars();
    EXPECT_FALSE(d.Has(kStarFilled));
}

// The picker opens after more than 0.4 s of hover on the main button, not after 0.3 s; leaving closes it.
TEST_F(InputsTest, ReactionPickerOpensOnAHoldLongerThanFourTenths)
{
    const ImU32 like_blue = IM_COL32(66, 133, 244, 255);
    Reactions();
    harness.MouseMove(ItemCentre("Reaction Picker", "main_reaction"));
    Drawn d;
    for (int i = 0; i < 19; ++i)   // 0.3 s at 1/64 s
        d = Reactions();
    EXPECT_FALSE(d.Has(like_blue));
    for (int i = 0; i < 12; ++i)
        d = Reactions();
    EXPECT_TRUE(d.Has(like_blue));

    harness.MouseMove(1000, 1000);
    for (int i = 0; i < 30; ++i)
        d = Reactions();
    EXPECT_FALSE(d.Has(like_blue));
}

// Strength stops at level 4 ("Strong", all four segments in its green); Reset clears every segment.
TEST_F(InputsTest, StrengthMeterCapsAtStrong)
{
    const ImU32 strong_green = IM_COL32(40, 167, 69, 255);
    Strength();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ClickIn("Strength Meter", gallery::usecase_strength_meter, "Increase Strength"));
    Drawn d;
    for (int i = 0; i < 40; ++i)
        d = Strength();
    EXPECT_TRUE(d.Has(strong_green));
    EXPECT_FALSE(d.Has(IM_COL32(220, 53, 69, 255))) << "every lit segment takes the current level's colour";
    ASSERT_TRUE(ClickIn("Strength Meter", gallery::usecase_strength_meter, "Reset"));
    for (int i = 0; i < 40; ++i)
        d = Strength();
    EXPECT_FALSE(d.Has(strong_green));
}

} // namespace
} // namespace gallery_test
