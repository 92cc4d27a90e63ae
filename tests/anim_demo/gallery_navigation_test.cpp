// Navigation & Menus: the context menu opens where the right click was and any left click closes it.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

class NavigationTest : public GalleryFixture
{
protected:
    Drawn Menu() { return WidgetFrame("Context Menu", gallery::usecase_context_menu); }
};

TEST_F(NavigationTest, ContextMenuOpensAtTheRightClickAndAnyLeftClickClosesIt)
{
    const ImU32 panel = IM_COL32(50, 55, 65, 240);
    Menu();
    const auto area = harness.FindItemById(WidgetScopeId("Context Menu", "context_area"));
    ASSERT_TRUE(area.has_value());
    const ImVec2 at = area->Rect.Min + ImVec2(60, 30);
    harness.MouseMove(at);
    harness.MouseClick(ImGuiMouseButton_Right);
    Drawn d;
    for (int i = 0; i < 30; ++i)
        d = Menu();
    ASSERT_TRUE(d.Has(panel));
    // The panel's corner is the click position (its shape may only extend right and down from there).
    ImDrawList* dl = ImGui::FindWindowByName(kWindow)->DrawList;
    float min_x = FLT_MAX, min_y = FLT_MAX;
    for (const ImDrawVert& v : dl->VtxBuffer)
        if (v.col == panel)
            min_x = ImMin(min_x, v.pos.x), min_y = ImMin(min_y, v.pos.y);
    EXPECT_NEAR(min_x, at.x, 1.5f);
    EXPECT_NEAR(min_y, at.y, 1.5f);

    harness.MouseMove(1200, 1100);   // far from the menu and its area
    harness.MouseClick();
    for (int i = 0; i < 30; ++i)
        d = Menu();
    EXPECT_FALSE(d.Has(panel));
}

} // namespace
} // namespace gallery_test
