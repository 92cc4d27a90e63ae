// Cards & Content: the swipe deck's life cycle.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

class CardsTest : public GalleryFixture
{
protected:
    Drawn Swipe() { return WidgetFrame("Swipe Cards", gallery::usecase_swipe_cards); }
    bool ClickSwipe(const char* label) { return ClickIn("Swipe Cards", gallery::usecase_swipe_cards, label); }
};

// Four swipes empty the deck; a click during a swipe is ignored; "Reset Cards" brings the first card back on top.
TEST_F(CardsTest, SwipeDeckEmptiesAfterFourSwipesAndResets)
{
    const ImU32 blue = IM_COL32(91, 194, 231, 255);   // the first card's header band
    Drawn d = Swipe();
    EXPECT_TRUE(d.Has(blue));
    ASSERT_TRUE(ClickSwipe("Accept >"));
    ASSERT_TRUE(ClickSwipe("< Reject"));   // ignored: the swipe runs on to the right
    for (int i = 0; i < 60 && d.Has(blue); ++i)
        d = Swipe();
    EXPECT_FALSE(d.Has(blue)) << "the first card is gone";
    EXPECT_FALSE(harness.FindItem("Reset Cards").has_value());
    for (int n = 0; n < 3; ++n)
    {
        ASSERT_TRUE(ClickSwipe(n % 2 ? "Accept >" : "< Reject"));
        for (int i = 0; i < 60; ++i)
            Swipe();
    }
    d = Swipe();
    EXPECT_TRUE(harness.FindItem("Reset Cards").has_value());
    EXPECT_FALSE(d.Has(IM_COL32(50, 54, 65, 255))) << "no card body is drawn";
    ASSERT_TRUE(ClickSwipe("Reset Cards"));
    d = Swipe();
    EXPECT_TRUE(d.Has(blue));
    EXPECT_FALSE(harness.FindItem("Reset Cards").has_value());
}

} // namespace
} // namespace gallery_test
