// The dialog router: after the launcher window, every frame, it opens the popups whose flags are set and
// lets each dialog draw itself, in this order: settings, install dialog, game properties, then the update
// and account dialogs. A popup stays open as long as its flag stays set; the dialog's own buttons or
// timers clear it.
#include "ui/ui_controller.h"

std::string PopupTitle(std::string_view text, std::string_view id)
{
    std::string title(text);
    title += "###";
    title += id;
    return title;
}

std::string KeyLabel(std::string_view text, std::string_view key)
{
    std::string label(text);
    label += "##";
    label += key;
    return label;
}

void UIController::RunDialogRouter(UIApp& app)
{
    // 1. Settings: opened on the frame after the menu item was chosen.
    if (dialogs.settingsRequested)
    {
        ImGui::OpenPopup(PopupTitle(app.Text("settings"), kSettingsPopupId).c_str());
        dialogs.settingsRequested = false;
    }
    DrawSettingsWindow(app);

    // 2. Install dialog.
    if (dialogs.installDialogRequested)
    {
        ImGui::OpenPopup(kInstallDialogId);
        dialogs.installDialogRequested = false;
    }
    DrawInstallDialog(app);

    // 3. Game properties: reopened on every frame while a game is chosen.
    if (dialogs.propertiesGame)
    {
        ImGui::OpenPopup(PopupTitle(app.Text("game_properties"), kGamePropertiesPopupId).c_str());
        DrawGameProperties(app);
    }

    // 4. Update dialogs ("UpdateCheckDialog", "NoUpdateDialog", "UpdateDialog"), then the account dialogs
    //    ("SwitchAccountDialog", "LogoutDialog", "SwitchAccountSpinner", "LogoutSpinner",
    //    "GamesRunningDialog").
    DrawUpdateDialogs(app);
    DrawAccountDialogs(app);

    // 5. The sign-in popup: where the web helper that signs users in is missing, the launcher signs them
    //    in itself (after a log-out, or at a start without a login token). The request waits while another
    //    modal is up, or the changelog window whose modal opens later in the frame: a popup opened beside
    //    one takes its place, and the two would push each other out (the connection dialog reopens itself
    //    every frame while the check runs) until the request was spent and the popup gone for good.
    if (dialogs.login.requested && !dialogs.changelogAvailable && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
    {
        ImGui::OpenPopup(PopupTitle(app.Text("login_popup_title"), kLoginPopupId).c_str());
        dialogs.login.requested = false;
    }
    DrawLoginPopup(app);
}
