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

namespace {

using ui_testing::UITest;

// The popups open in this frame, by their identifiers' hash.
std::vector<ImGuiID> OpenPopupIds(ImGuiContext* context)
{
    std::vector<ImGuiID> ids;
    for (const ImGuiPopupData& popup : context->OpenPopupStack)
        ids.push_back(popup.PopupId);
    return ids;
}

using RouterTest = UITest;

TEST_F(RouterTest, SettingsOpenOnceOnTheFrameAfterTheMenuItemAndPropertiesWhileAGameIsChosen)
{
    Frame();
    ASSERT_TRUE(Click("kzl_button"));
    ASSERT_TRUE(Click("Settings##settings"));
    // The menu item only asked; the router opened the popup in the same frame's end and cleared the flag.
    EXPECT_FALSE(ui.dialogs.settingsRequested);
    EXPECT_EQ(OpenPopupIds(harness.Context()).size(), 1u);

    const ImGuiID settings = OpenPopupIds(harness.Context()).front();
    Frame();
    EXPECT_EQ(OpenPopupIds(harness.Context()), std::vector<ImGuiID>{settings});

    // The properties popup is opened on every frame while a game is chosen (in the settings' place).
    ui.dialogs.propertiesGame = GameCopy{10, "", ""};
    Frame();
    const std::vector<ImGuiID> withProperties = OpenPopupIds(harness.Context());
    ASSERT_EQ(withProperties.size(), 1u);
    EXPECT_NE(withProperties.front(), settings);
    Frames(3);
    EXPECT_EQ(OpenPopupIds(harness.Context()), withProperties);
}

TEST_F(RouterTest, PopupTitlesKeepTheirIdentifierWhateverTheText)
{
    // (a title from a missing key is "" and still names a popup that can be opened)
    EXPECT_EQ(PopupTitle("", kSettingsPopupId), "###SettingsWindow");
    EXPECT_EQ(PopupTitle("Настройки", kSettingsPopupId), "Настройки###SettingsWindow");
    EXPECT_EQ(ImHashStr(PopupTitle("Settings", kSettingsPopupId).c_str()),
              ImHashStr(PopupTitle("Настройки", kSettingsPopupId).c_str()));
}

using NavigationTest = UITest;

TEST_F(NavigationTest, TheButtonsSwitchSectionsAndTheProfileMenuOpensTheProfile)
{
    Frame();
    const std::pair<const char*, int> clicks[] = {
        {"Store", NavSection_Ruzod},     {"Community", NavSection_Community}, {"Community", NavSection_Community},
        {"Profile", NavSection_Profile}, {"Library", NavSection_Library},
    };
    for (const auto& [label, section] : clicks)
    {
        ASSERT_TRUE(Click(label)) << label;
        EXPECT_EQ(ui.activeSection, section) << label;
    }
    ASSERT_TRUE(Click("##profile_btn"));
    ASSERT_TRUE(Click("My profile"));
    EXPECT_EQ(ui.activeSection, NavSection_Profile);
    // A section number outside the four still draws the bars.
    ui.activeSection = 7;
    Frame();
    EXPECT_TRUE(Shown("Store##ruzod"));
    EXPECT_TRUE(Shown("##profile_btn"));
}

TEST_F(NavigationTest, TheCloseButtonGoesToTheTrayInLowPowerMode)
{
    bool lowPower = false;
    app.setLowPowerMode = [&](bool on) { lowPower = on; };
    Frame();
    ASSERT_TRUE(Click("\xEE\x83\x9B")); // the close glyph
    EXPECT_TRUE(lowPower);
    EXPECT_EQ(quits, 0);

    // With the application's close (to the tray, or minimised where no tray shows), the button asks it.
    int closes = 0;
    lowPower = false;
    app.closeWindow = [&] { ++closes; };
    ASSERT_TRUE(Click("\xEE\x83\x9B"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(lowPower);
    EXPECT_EQ(quits, 0);
}

TEST_F(NavigationTest, TheProductMenusQuitEndsTheLauncher)
{
    Frame();
    ASSERT_TRUE(Click("kzl_button"));
    ASSERT_TRUE(Click("Quit##quit"));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(ui.dialogs.showLogoutDialog);
}

TEST_F(NavigationTest, TheWholeProductLabelOpensItsMenu)
{
    Frame();
    const auto button = harness.FindItem("kzl_button");
    ASSERT_TRUE(button);
    // (the label is drawn 20 px high; only its top 10 px were the button)
    EXPECT_GE(button->Rect.GetHeight(), 18.0f);
    const ImVec2 corners[] = {{button->Rect.Min.x + 2.0f, button->Rect.Min.y + 2.0f},
                              {button->Rect.Max.x - 2.0f, button->Rect.Max.y - 2.0f}};
    for (const ImVec2& at : corners)
    {
        harness.MouseMove(at);
        Frame();
        harness.MouseClick();
        Frames(2);
        EXPECT_TRUE(Shown("Quit##quit")) << at.x << "," << at.y;
        harness.MouseMove(ImVec2(640.0f, 700.0f)); // a click elsewhere closes the menu
        Frame();
        harness.MouseClick();
        Frames(2);
        ASSERT_FALSE(Shown("Quit##quit"));
    }
}

using FramesTest = UITest;

TEST_F(FramesTest, WhatMovesIsDecorativeOrFollowsTheInput)
{
    const auto motion = [&] {
        const ScreenMotion m = ui.MotionOnScreen(app);
        return std::pair(m.decorative, m.inputDriven);
    };
    using Moves = std::pair<bool, bool>; // (decorative, input-driven)
    // (the application asks between frames, with its context current)
    ImGui::SetCurrentContext(harness.Context());
    Frame();
    EXPECT_EQ(motion(), Moves(false, false));
    ui.dialogs.showLogoutDialog = true; // a question: nothing moves
    Frame();
    EXPECT_EQ(motion(), Moves(false, false));
    ui.dialogs.showLogoutDialog = false;
    ui.dialogs.logoutSpinner.show = true; // a spinner nobody waits on
    EXPECT_EQ(motion(), Moves(true, false));
    ui.dialogs.logoutSpinner.show = false;
    config->SetTheme(19); // the cycling gradient
    EXPECT_EQ(motion(), Moves(true, false));
    config->SetTheme(12); // a still gradient
    EXPECT_EQ(motion(), Moves(false, false));
    harness.Frame([] { RequestAnimationFrames(0.5f); });
    EXPECT_EQ(motion(), Moves(false, true));
    Frames(40);
    EXPECT_EQ(motion(), Moves(false, false));
    harness.Frame([] { RequestDecorativeFrames(0.5f); });
    EXPECT_EQ(motion(), Moves(true, false));
    Frames(40);
    EXPECT_EQ(motion(), Moves(false, false));
    // A job's progress on screen is neither: it asks for frames of its own, until it is no longer drawn.
    harness.Frame([] { RequestProgressFrames(0.5f); });
    EXPECT_EQ(motion(), Moves(false, false));
    EXPECT_TRUE(ui.MotionOnScreen(app).progress);
    Frames(40);
    EXPECT_FALSE(ui.MotionOnScreen(app).progress);
}

} // namespace

namespace {

TEST(LanguagePacks, EveryKeyOfTheseScreensIsInEnglishAndRussian)
{
    const char* const keys[] = {
        // window shell, router, title and navigation bars
        "settings", "game_properties", "check_updates", "quit", "logout", "app_name", "login_my_profile",
        "login_another_account", "minimize_button", "ruzod", "library", "community", "profile",
        // update and account dialogs
        "updating", "update_search", "no_updates", "update_shutdown", "switch_account_message",
        "always_ask_switch_account", "leave_account", "logout_confirm_message", "logout_warning",
        "switching_account", "logging_out", "games_running_title", "games_running_message",
        "games_running_instruction", "ok", "cancel",
        // sign-in popup
        "login_popup_title", "connecting_to_server", "username_label", "password_label", "login", "register"};
    for (const char* language : {"en", "ru"})
    {
        const LanguageManager packs(HALVANE_DATA_DIR, language);
        EXPECT_EQ(packs.GetLanguageId(), std::string(language) == "ru" ? 1 : 0);
        for (const char* key : keys)
            EXPECT_FALSE(packs.Get(key).empty()) << language << ": " << key;
    }
}

} // namespace
