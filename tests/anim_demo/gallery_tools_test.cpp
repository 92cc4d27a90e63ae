// VFX / Game / Timeline Tools: the curve editor's keys and the experience bar's level-up.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

TEST(KeyframeCurve, PassesThroughEveryKeyWithSmoothSegments)
{
    const ImVec2 keys[4] = {ImVec2(0, 0.2f), ImVec2(0.33f, 0.8f), ImVec2(0.66f, 0.3f), ImVec2(1.0f, 0.9f)};
    for (const ImVec2& k : keys)
        EXPECT_FLOAT_EQ(gallery::keyframe_curve_value(keys, k.x), k.y);
    EXPECT_FLOAT_EQ(gallery::keyframe_curve_value(keys, 0.165f), 0.5f) << "half way up the first segment";
    // Two keys on one x (no width) give the left key's value instead of dividing by zero.
    const ImVec2 flat[4] = {ImVec2(0, 0.1f), ImVec2(0.5f, 0.4f), ImVec2(0.5f, 0.7f), ImVec2(1, 1)};
    EXPECT_FLOAT_EQ(gallery::keyframe_curve_value(flat, 0.5f), 0.4f);
}

class ToolsTest : public GalleryFixture
{
protected:
    Drawn Curve() { return WidgetFrame("Keyframe Curve Editor", gallery::usecase_keyframe_curve_editor); }

    std::optional<testing_support::ImGuiHarnessItem> Key(int i)
    {
        const ImGuiID scope = ImHashStr("Keyframe Curve Editor", 0, ImHashStr(kWindow));
        return harness.FindItemById(ImHashStr("##kf", 0, ImHashData(&i, sizeof i, scope)));
    }

    void Drag(ImVec2 from, ImVec2 to)
    {
        harness.MouseMove(from);
        Curve();
        harness.MouseDown();
        Curve();
        harness.MouseMove(to);
        Curve();
        harness.MouseUp();
        Curve();
    }
};

// Key 1 dragged past key 2 stops 0.05 before it; the end keys never move.
TEST_F(ToolsTest, InnerKeysStayInOrderAndEndKeysStayPut)
{
    Curve();
    const auto k0 = Key(0), k1 = Key(1), k2 = Key(2), k3 = Key(3);
    ASSERT_TRUE(k0 && k1 && k2 && k3);
    const float gw = (k3->Center().x - k0->Center().x);   // keys 0 and 3 sit at x = 0 and 1
    Drag(k1->Center(), ImVec2(k3->Center().x + 100, k1->Center().y));
    EXPECT_NEAR(Key(1)->Center().x, k2->Center().x - 0.05f * gw, 1.0f);

    Drag(k0->Center(), k0->Center() + ImVec2(80, -80));
    Drag(k3->Center(), k3->Center() + ImVec2(-80, 80));
    EXPECT_EQ(Key(0)->Center(), k0->Center());
    EXPECT_EQ(Key(3)->Center(), k3->Center());
}

// Four presses of "Gain XP" raise the level and flash the badge gold for a second.
TEST_F(ToolsTest, FourXpGainsRaiseTheLevel)
{
    const ImU32 gold = IM_COL32(255, 215, 0, 255);
    auto xp = [this] { return WidgetFrame("XP Progress", gallery::usecase_xp_progress); };
    xp();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ClickIn("XP Progress", gallery::usecase_xp_progress, "Gain XP"));
    EXPECT_FALSE(xp().Has(gold));
    ASSERT_TRUE(ClickIn("XP Progress", gallery::usecase_xp_progress, "Gain XP"));
    EXPECT_TRUE(xp().Has(gold));
    for (int i = 0; i < 64; ++i)
        xp();
    EXPECT_FALSE(xp().Has(gold));
}

} // namespace
} // namespace gallery_test
