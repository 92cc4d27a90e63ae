// Text & Display: the typewriter's timing and the tag list's remove and add cycle.
#include "gallery_fixture.h"

#include <vector>

namespace gallery_test {
namespace {

class TextTest : public GalleryFixture
{
protected:
    Drawn Tags() { return WidgetFrame("Animated Tags", gallery::usecase_animated_tags); }

    // Glyphs the typewriter shows: four vertices per glyph in its text colour.
    int TypedGlyphs()
    {
        WidgetFrame("Typewriter Text", gallery::usecase_typewriter_text);
        ImDrawList* dl = ImGui::FindWindowByName(kWindow)->DrawList;
        int vertices = 0;
        for (const ImDrawVert& v : dl->VtxBuffer)
            vertices += v.col == IM_COL32(220, 220, 230, 255);
        return vertices / 4;
    }
};

// "Welcome to VaVove" (17 characters, 15 glyphs) types at 12 per second, holds for 2 s and is deleted at 30 per
// second. With 1/64 s frames the time after n frames is exactly n / 64.
TEST_F(TextTest, TypewriterTypesHoldsAndDeletes)
{
    std::vector<int> glyphs;
    for (int n = 1; n <= 240; ++n)
        glyphs.push_back(TypedGlyphs());
    EXPECT_EQ(glyphs[32 - 1], 6) << "0.5 s: \"Welcom\"";
    EXPECT_EQ(glyphs[192 - 1], 15) << "3 s: the whole line, holding";
    // Deleting starts on the first frame past 17 / 12 + 2 s (frame 219) and restarts its clock there.
    EXPECT_EQ(glyphs[219 + 18 - 1], 8) << "18 frames into deleting: \"Welcome t\"";
}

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
