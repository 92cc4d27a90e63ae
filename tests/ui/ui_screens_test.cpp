// The window shell, the router and the bars, driven the way a user would in a headless context.
#include "ui_fixture.h"

#include "ui/ui_shell.h"

namespace {

using ui_testing::UITest;

using ShellTest = UITest;

TEST_F(ShellTest, GradientThemesDrawTheirCornersBehindATransparentWindow)
{
    config->SetTheme(12);
    Frame();
    ImGuiWindow* launcher = DrawnWindow("Launcher");
    ASSERT_NE(launcher, nullptr);
    const auto corners = ConfigManager::GetGradientColors(12);
    bool found = false;
    for (const ImDrawVert& vertex : launcher->DrawList->VtxBuffer)
        found = found || vertex.col == corners[0];
    EXPECT_TRUE(found);
}

} // namespace
