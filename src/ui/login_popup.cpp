// The sign-in and registration popup (identifier: the text of "login_popup_title" with a fixed
// "###LoginPopup"): user name, masked password, the account's status text in red, and "login",
// "register", "cancel"; only "connecting_to_server" while a sign-in runs. Nothing in the launcher opens it:
// the web helper signs the user in.
#include "ui/ui_controller.h"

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
        std::memset(loginUsername, 0, sizeof(loginUsername));
        std::memset(loginPassword, 0, sizeof(loginPassword));
    };
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(PopupTitle(app.Text("login_popup_title"), kLoginPopupId).c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize))
        return;
    if (Ask(login.isLoginInProgress))
    {
        ImGui::Text("%s", app.Text("connecting_to_server").c_str());
    }
    else
    {
        ImGui::Text("%s:", app.Text("username_label").c_str());
        ImGui::InputText("##username", loginUsername, sizeof(loginUsername));
        ImGui::Text("%s:", app.Text("password_label").c_str());
        ImGui::InputText("##password", loginPassword, sizeof(loginPassword), ImGuiInputTextFlags_Password);
        const std::string message = login.getLoginMessage ? login.getLoginMessage() : std::string();
        if (!message.empty())
            ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s", message.c_str());
        if (ImGui::Button(KeyLabel(app.Text("login"), "login").c_str(), kLoginButtonSize))
        {
            if (login.resetLoginState)
                login.resetLoginState();
            if (login.login)
                login.login(loginUsername, loginPassword);
        }
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("register"), "register").c_str(), kLoginButtonSize))
        {
            if (login.resetLoginState)
                login.resetLoginState();
            if (login.registerAccount)
                login.registerAccount(loginUsername, loginPassword);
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
