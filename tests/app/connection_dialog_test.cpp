#include "app/app_core.h"
#include "app/connection_dialog.h"

#include "support/imgui_harness.h"

#include <gtest/gtest.h>

using testing_support::ImGuiHarness;

namespace {

constexpr const char* kConnecting = "Подключение к серверу...";
constexpr const char* kNoReply = "Сервер не отвечает. Работа в автономном режиме.";

// A plain window behind the dialog, filling the viewport the way the launcher's window does.
void DrawWindowBehind()
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    ImGui::Begin("##WindowBehind", nullptr, kFlags);
    ImGui::End();
}

class ConnectionDialogTest : public ::testing::Test
{
protected:
    // One launcher frame: the dialog, then the window behind it. The offline button's press is kept
    // the way the connection check keeps it.
    void Draw()
    {
        if (DrawConnectionDialog(state))
        {
            ++offlinePresses;
            state.shown = false;
        }
        DrawWindowBehind();
        open = ImGui::IsPopupOpen(kConnectionDialogTitle);
        if (const ImGuiWindow* dialog = ImGui::FindWindowByName(kConnectionDialogTitle))
            dialogCentre = dialog->Rect().GetCenter();
    }
    void Frame() { harness.Frame([this] { Draw(); }); }

    ImGuiHarness harness;
    ConnectionDialogState state;
    int offlinePresses = 0;
    bool open = false;
    ImVec2 dialogCentre;
};

TEST_F(ConnectionDialogTest, OpensAndClosesWithTheState)
{
    for (const bool shown : {false, true, true, false, true})
    {
        state.shown = shown;
        Frame();
        Frame();
        EXPECT_EQ(open, shown);
    }
}

TEST_F(ConnectionDialogTest, TheOfflineButtonShowsOnlyAfterAFailure)
{
    state = {true, false, kConnecting};
    Frame();
    Frame();
    EXPECT_FALSE(harness.FindItem(kContinueOfflineButton));
    // Centred on the viewport.
    EXPECT_NEAR(dialogCentre.x, 640.0f, 1.0f);
    EXPECT_NEAR(dialogCentre.y, 400.0f, 1.0f);

    state = {true, true, kNoReply};
    Frame();
    Frame();  // (grown by the button, the dialog is centred anew once its new size is known)
    EXPECT_TRUE(harness.FindItem(kContinueOfflineButton));
    // The button is reachable through the window behind: the modal is on top.
    ASSERT_TRUE(harness.ClickItem(kContinueOfflineButton, [this] { Draw(); }));
    EXPECT_EQ(offlinePresses, 1);
    Frame();
    EXPECT_FALSE(open);
}

TEST_F(ConnectionDialogTest, TheWholeTitleFits)
{
    state = {true, false, "x"};
    Frame();
    Frame();
    float width = 0.0f;
    harness.Frame([&] {
        Draw();
        width = ImGui::FindWindowByName(kConnectionDialogTitle)->Size.x;
        EXPECT_GE(width, ImGui::CalcTextSize(kConnectionDialogTitle).x);
    });
}

} // namespace
