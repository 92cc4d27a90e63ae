// Dialogs & Modals: toast timing, the command palette's shortcut and the inline confirmation's gap.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

class DialogsTest : public GalleryFixture
{
protected:
    Drawn Toasts() { return WidgetFrame("Toast Notifications", gallery::usecase_toast_notifications); }
    Drawn Palette() { return WidgetFrame("Command Palette", gallery::usecase_command_palette); }
    Drawn Confirm() { return WidgetFrame("Inline Confirmation", gallery::usecase_inline_confirmation); }
};

// A toast shows for 2.6 s from its press; pressing again while it shows restarts it.
TEST_F(DialogsTest, ToastLastsTwoPointSixSecondsAndRestarts)
{
    const ImU32 success_accent = ImGui::ColorConvertFloat4ToU32(ImVec4(0.2f, 0.8f, 0.4f, 1.0f));
    Toasts();
    ASSERT_TRUE(ClickIn("Toast Notifications", gallery::usecase_toast_notifications, "Success Toast"));
    Drawn d;
    for (int i = 0; i < 64; ++i)   // one second in
        d = Toasts();
    EXPECT_TRUE(d.Has(success_accent));
    ASSERT_TRUE(ClickIn("Toast Notifications", gallery::usecase_toast_notifications, "Success Toast"));
    for (int i = 0; i < 128; ++i)   // two more seconds: 3 s after the first press, 2 s after the second
        d = Toasts();
    EXPECT_TRUE(d.Has(success_accent));
    for (int i = 0; i < 48; ++i)
        d = Toasts();
    EXPECT_FALSE(d.Has(success_accent));
}

// Ctrl+K toggles the palette without touching its button; K alone does nothing.
TEST_F(DialogsTest, CtrlKTogglesThePalette)
{
    const ImU32 panel = IM_COL32(45, 50, 60, 255);
    auto settle = [this] {
        Drawn d;
        for (int i = 0; i < 30; ++i)
            d = Palette();
        return d;
    };
    harness.MouseMove(1200, 1100);
    EXPECT_FALSE(settle().Has(panel));
    harness.KeyPress(ImGuiKey_K);
    EXPECT_FALSE(settle().Has(panel));
    harness.KeyPress(ImGuiMod_Ctrl | ImGuiKey_K);
    EXPECT_TRUE(settle().Has(panel));
    harness.KeyPress(ImGuiMod_Ctrl | ImGuiKey_K);
    EXPECT_FALSE(settle().Has(panel));
}

// Delete opens the confirmation; a click in the gap between "Confirm" and "Cancel" just collapses it. The first
// frame grows the control from width 0, which must not make a zero-sized button.
TEST_F(DialogsTest, InlineConfirmationGapClickCollapses)
{
    const ImU32 confirming = IM_COL32(180, 60, 60, 255);
    Drawn d = Confirm();
    for (int i = 0; i < 30; ++i)
        d = Confirm();
    const auto del = harness.FindItemById(WidgetScopeId("Inline Confirmation", "delete_btn"));
    ASSERT_TRUE(del.has_value());
    harness.MouseMove(del->Center());
    harness.MouseClick();
    for (int i = 0; i < 30; ++i)
        d = Confirm();
    ASSERT_TRUE(d.Has(confirming));
    const auto area = harness.FindItemById(WidgetScopeId("Inline Confirmation", "conf_area"));
    ASSERT_TRUE(area.has_value());
    const float cw = ImGui::CalcTextSize("Confirm").x + 40;
    harness.MouseMove(ImVec2(area->Rect.Min.x + cw + 7, area->Center().y));   // inside the 15-pixel gap
    harness.MouseClick();
    for (int i = 0; i < 30; ++i)
        d = Confirm();
    EXPECT_FALSE(d.Has(confirming));
    EXPECT_FALSE(ImGuiReportedError());
}

} // namespace
} // namespace gallery_test
