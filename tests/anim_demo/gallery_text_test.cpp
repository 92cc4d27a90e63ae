// Text & Display: the tag list's remove and add cycle.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

class TextTest : public GalleryFixture
{
protected:
    Drawn Tags() { return WidgetFrame("Animated Tags", gallery::usecase_animated_tags); }
};

// A removed tag shrinks away; it is offered under "Add:" only once its scale is below 0.1, and adding it back
// brings its pill back.
TEST_F(TextTest, RemovedTagIsOfferedAgainOnlyOnceShrunk)
{
    const ImU32 directx_blue = IM_COL32(0, 120, 215, 255);
    for (int i = 0; i < 64; ++i)
        Tags();
    const int first = 0;
    const ImGuiID scope = ImHashStr("Animated Tags", 0, ImHashStr(kWindow));
    const auto remove = harness.FindItemById(ImHashStr("##remove", 0, ImHashData(&first, sizeof first, scope)));
    ASSERT_TRUE(remove.has_value());
    harness.MouseMove(remove->Center());
    harness.MouseClick();
    Tags();
    Tags();   // released: removed
    harness.MouseMove(-100, -100);
    Drawn d = Tags();
    EXPECT_TRUE(d.Has(directx_blue));
    EXPECT_FALSE(harness.FindItem("DirectX").has_value()) << "still shrinking";
    int frames = 0;
    while (!harness.FindItem("DirectX").has_value() && frames < 64)
    {
        d = Tags();
        ++frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 64);
    ASSERT_TRUE(ClickIn("Animated Tags", gallery::usecase_animated_tags, "DirectX"));
    for (int i = 0; i < 64; ++i)
        d = Tags();
    EXPECT_TRUE(d.Has(directx_blue));
    EXPECT_FALSE(harness.FindItem("DirectX").has_value());
}

} // namespace
} // namespace gallery_test
