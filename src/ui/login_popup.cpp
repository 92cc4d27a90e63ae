// The sign-in and registration popup (identifier: the text of "login_popup_title" with a fixed
// "###LoginPopup"): user name, masked password, the account's status text in red, and "login",
// "register", "cancel"; only "connecting_to_server" while a sign-in runs. The web helper normally signs the
// user in; where it is missing, the dialog router opens this popup instead (after a log-out or a switch
// of account, and at a start without a login token). A successful sign-in stores the token and loads
// the profile, so the launcher goes on as after the web helper.
#include "ui/ui_controller.h"
#include "ui/readable_colors.h"
#include "ui/ui_shell.h"

#include <cstring>

namespace {

constexpr ImVec2 kLoginButtonSize(120.0f, 0.0f);

bool Ask(const std::function<bool()>& query)
{
    return query && query();
}

} // namespace

void UIController::DrawLoginPopup(UIApp& app)
{
    const LoginRequests& login = app.login;
    const auto clearFields = [this] {
        std::memset(dialogs.login.username, 0, sizeof(dialogs.login.username));
        std::memset(dialogs.login.password, 0, sizeof(dialogs.login.password));
    };
    const std::string popup = PopupTitle(app.Text("login_popup_title"), kLoginPopupId);
    PlaceDialog(popup.c_str(), ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(popup.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    if (Ask(login.isLoginInProgress))
    {
        ImGui::Text("%s", app.Text("connecting_to_server").c_str());
    }
    else
    {
        // (the fields span the row of the three buttons below them)
        const float fieldWidth = 3.0f * kLoginButtonSize.x + 2.0f * ImGui::GetStyle().ItemSpacing.x;
        ImGui::Text("%s:", app.Text("username_label").c_str());
        ImGui::SetNextItemWidth(fieldWidth);
        ImGui::InputText("##username", dialogs.login.username, sizeof(dialogs.login.username));
        ImGui::Text("%s:", app.Text("password_label").c_str());
        ImGui::SetNextItemWidth(fieldWidth);
        ImGui::InputText("##password", dialogs.login.password, sizeof(dialogs.login.password), ImGuiInputTextFlags_Password);
        const std::string message = login.getLoginMessage ? login.getLoginMessage() : std::string();
        // (the back end's words, of any length: wrapped under the fields, as wide as they are, in a popup
        // that fits its content)
        if (!message.empty())
            TextWrappedToWidth(FixedTextColor(app, FixedText::LoginMessage), message, fieldWidth);
        if (ImGui::Button(KeyLabel(app.Text("login"), "login").c_str(), kLoginButtonSize))
        {
            if (login.resetLoginState)
                login.resetLoginState();
            if (login.login)
                login.login(dialogs.login.username, dialogs.login.password);
        }
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("register"), "register").c_str(), kLoginButtonSize))
        {
            if (login.resetLoginState)
                login.resetLoginState();
            if (login.registerAccount)
                login.registerAccount(dialogs.login.username, dialogs.login.password);
        }
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("cancel"), "cancel").c_str(), kLoginButtonSize))
        {
            ImGui::CloseCurrentPopup();
            clearFields();
        }
    }
    if (Ask(login.isLoginSucceeded))
    {
        ImGui::CloseCurrentPopup();
        clearFields();
        if (login.resetLoginState)
            login.resetLoginState();
    }
    ImGui::EndPopup();
}
