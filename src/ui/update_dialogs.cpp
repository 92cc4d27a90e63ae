// The modal dialogs of the launcher update and of the account, drawn by the dialog router while their
// flags are set, in this order:
//   "UpdateCheckDialog"   spinner while the worker asks the back end for the launcher's version
//   "NoUpdateDialog"      "no_updates" with an OK button
//   "UpdateDialog"        spinner; after 4 s the update program starts and the launcher quits
//   "SwitchAccountDialog" confirmation with "always ask" (nothing opens it)
//   "LogoutDialog"        log-out question with a warning, ok / cancel
//   "SwitchAccountSpinner" after 2 s the web helper starts with "--force --show-user-selection", quit
//   "LogoutSpinner"       after 2 s "user.json" goes, the web helper starts with "--force", quit
// Where the web helper is missing, both spinners end in a sign-out and the launcher's own sign-in popup
// instead, and the launcher stays.
//   "GamesRunningDialog"  the running games' titles; its greyed "ok" does nothing, "cancel" closes it; once
//                         no game runs it closes and goes on with the held action (switch, log out, quit)
//
// [SECTION] Building blocks
// [SECTION] Update dialogs
// [SECTION] Account dialogs
#include "core/config_manager.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "ui/icons.h"
#include "ui/readable_colors.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Building blocks
//-----------------------------------------------------------------------------

// Window flags of the dialogs.
constexpr ImGuiWindowFlags kAutoSizedDialog =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize; // 97
constexpr ImGuiWindowFlags kFixedDialog =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse; // 35
constexpr ImGuiWindowFlags kLogoutDialogFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize; // 105

// Hand-over delays, seconds, and the pause before quitting after the web helper started.
constexpr float kUpdateHandOverSeconds = 4.0f;
constexpr float kAccountHandOverSeconds = 2.0f;
constexpr std::uint32_t kWebHelperSettleMs = 500;

constexpr float kUpdateCheckSpinnerSpeed = 0.2f;
constexpr float kSpinnerSpeed = 0.08f;
constexpr ImVec2 kDialogButtonSize(80.0f, 30.0f);

// Opens the popup on this frame and begins it centred; true when its content is to be drawn. A dialog
// with a width keeps it (0: it fits its content); its height follows its content, so two lines of text in
// the launcher's type size never end in a scroll bar.
bool BeginDialog(const char* id, ImGuiWindowFlags flags, float width = 0.0f)
{
    ImGui::OpenPopup(id);
    PlaceDialog(id, ImVec2(width, 0.0f), ImGuiCond_Always);
    return ImGui::BeginPopupModal(id, nullptr, flags);
}

// A strip `height` high with the text centred in type size `fontSize`. (Centred by the text's own width:
// a fixed width cut off or shifted the titles that are shorter or longer than the one it was made for.)
void TitleStrip(const char* id, float height, float fontSize, const std::string& text)
{
    ImGui::BeginChild(id, ImVec2(0.0f, height), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    ImGui::PushFont(nullptr, fontSize);
    ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetWindowWidth() - ImGui::CalcTextSize(text.c_str()).x) / 2.0f));
    ImGui::Text("%s", text.c_str());
    ImGui::PopFont();
    ImGui::EndChild();
}

// Wrapped texts in type size 18, wrapped `width` pixels from where they start.
template <typename Texts>
void MessageBlock(float width, Texts&& texts)
{
    ImGui::PushFont(nullptr, 18.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    texts();
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
}

void Spinner(float speed, float& angle)
{
    angle += speed;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const ImVec2 centre(cursor.x + 10.0f, cursor.y + 10.0f);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->PathArcTo(centre, 8.0f, angle, angle + 1.5f, 32);
    drawList->PathStroke(ImGui::GetColorU32(ImGuiCol_Text, 1.0f), ImDrawFlags_None, 3.0f);
    ImGui::Dummy(ImVec2(20.0f, 20.0f));
    ImGui::SameLine();
}

void BrandLine()
{
    constexpr const char* kBrand = "Halvane Launcher";
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(kBrand).x) / 2.0f);
    ImGui::TextUnformatted(kBrand);
    ImGui::Separator();
}

enum class PairChoice
{
    None,
    Ok,
    Cancel,
};

void CentreButtonPair()
{
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - 2.0f * kDialogButtonSize.x - 10.0f) / 2.0f);
}

PairChoice ButtonPair(const UIApp& app)
{
    CentreButtonPair();
    PairChoice choice = PairChoice::None;
    if (ImGui::Button(KeyLabel(app.Text("ok"), "ok").c_str(), kDialogButtonSize))
        choice = PairChoice::Ok;
    ImGui::SameLine(0.0f, 10.0f);
    if (ImGui::Button(KeyLabel(app.Text("cancel"), "cancel").c_str(), kDialogButtonSize))
        choice = PairChoice::Cancel;
    return choice;
}

void OrangeWrapped(const UIApp& app, const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, FixedTextColor(app, FixedText::UpdateDialogWarning));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// A progress dialog that ends the launcher: brand line, spinner and text. `done` closes it.
void DrawHandOverDialog(const char* id, const std::string& text, float& angle, bool done)
{
    if (!BeginDialog(id, kFixedDialog, 400.0f))
        return;
    BrandLine();
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    Spinner(kSpinnerSpeed, angle);
    ImGui::TextWrapped("%s", text.c_str());
    if (done)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Shows an account hand-over spinner from the start of its time.
void OpenSpinner(HandOverSpinnerState& spinner)
{
    spinner.show = true;
    spinner.timer = 0.0f;
}

// Advances a shown account hand-over spinner by `dt` and draws it; true on the frame its time is up, when
// it closes.
bool RunSpinner(const char* id, const std::string& text, HandOverSpinnerState& spinner, float dt)
{
    const bool done = AdvanceHandOverTimer(spinner.timer, dt, kAccountHandOverSeconds);
    DrawHandOverDialog(id, text, spinner.angle, done);
    if (done)
        spinner.show = false;
    return done;
}

// The web helper started and takes the user from here: the launcher ends after a short pause.
void QuitForWebHelper(const UIApp& app)
{
    if (app.handOver.delay)
        app.handOver.delay(kWebHelperSettleMs);
    if (app.handOver.requestQuit)
        app.handOver.requestQuit();
}

std::vector<std::string> RunningGameTitles(const UIApp& app)
{
    return app.games ? app.games->GetRunningGameTitles() : std::vector<std::string>();
}

// The user has confirmed leaving the account: a game start still waiting for its cloud save is theirs, and
// is dropped now rather than after the hand-over's wait, in which its save could come and start it.
void DropStartForSignOut(const UIApp& app)
{
    if (app.games)
        app.games->DropStartForSignOut();
}

std::string JoinTitles(const std::vector<std::string>& titles)
{
    std::string joined;
    for (const std::string& title : titles)
    {
        if (!joined.empty())
            joined += ", ";
        joined += title;
    }
    return joined;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Update dialogs
//-----------------------------------------------------------------------------

void UIController::DrawUpdateDialogs(UIApp& app)
{
    const UpdateDialogFlags flags = updateCheck.Flags();

    if (flags.showUpdateCheckDialog && BeginDialog("UpdateCheckDialog", kAutoSizedDialog))
    {
        TitleStrip("UpdateCheckTitleBar", 30.0f, 26.0f, app.Text("updating"));
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        Spinner(kUpdateCheckSpinnerSpeed, dialogs.updateCheckSpinnerAngle);
        MessageBlock(400.0f, [&] { ImGui::TextWrapped("%s", app.Text("update_search").c_str()); });
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        ImGui::EndPopup();
    }

    if (flags.showNoUpdateDialog && BeginDialog("NoUpdateDialog", kAutoSizedDialog))
    {
        TitleStrip("NoUpdateTitleBar", 30.0f, 26.0f, app.Text("updating"));
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        MessageBlock(400.0f, [&] { ImGui::TextWrapped("%s", app.Text("no_updates").c_str()); });
        ImGui::Dummy(ImVec2(0.0f, 15.0f));
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - kDialogButtonSize.x) / 2.0f);
        if (ImGui::Button("OK", kDialogButtonSize))
        {
            updateCheck.Update([](UpdateDialogFlags& shared) { shared.showNoUpdateDialog = false; });
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    if (flags.showUpdateDialog)
    {
        // The timer runs on every frame the flag is set, whether or not the popup's content is drawn.
        bool done = false;
        const float dt = ImGui::GetIO().DeltaTime;
        updateCheck.Update([&](UpdateDialogFlags& shared) {
            done = AdvanceHandOverTimer(shared.updateDialogTimer, dt, kUpdateHandOverSeconds);
            if (done)
                shared.showUpdateDialog = false;
        });
        DrawHandOverDialog("UpdateDialog", app.Text("update_shutdown"), dialogs.updateSpinnerAngle, done);
        if (done)
        {
            StartUpdateProgram(app.executablePath, app.handOver);
            if (app.handOver.requestQuit)
                app.handOver.requestQuit();
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Account dialogs
//-----------------------------------------------------------------------------

void UIController::DrawAccountDialogs(UIApp& app)
{
    const float dt = ImGui::GetIO().DeltaTime;
    // Without the web helper nobody would sign the user in again: the user is signed out here and the
    // launcher's own sign-in popup opens.
    const auto signInHere = [this, &app] {
        if (app.login.logout)
            app.login.logout();
        dialogs.login.requested = true;
    };

    if (dialogs.switchAccount.show && BeginDialog("SwitchAccountDialog", kAutoSizedDialog, 400.0f))
    {
        TitleStrip("SwitchTitleBar", 32.0f, 30.0f, app.Text("login_another_account"));
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        MessageBlock(350.0f, [&] { ImGui::TextWrapped("%s", app.Text("switch_account_message").c_str()); });
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::Checkbox(KeyLabel(app.Text("always_ask_switch_account"), "always_ask").c_str(),
                        &dialogs.switchAccount.alwaysAsk);
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        const PairChoice choice = ButtonPair(app);
        if (choice == PairChoice::Ok)
        {
            if (app.config)
            {
                app.config->SetAlwaysAskSwitchAccount(dialogs.switchAccount.alwaysAsk);
                app.config->SaveConfig();
            }
            DropStartForSignOut(app);
            OpenSpinner(dialogs.switchSpinner);
        }
        if (choice != PairChoice::None)
        {
            ImGui::CloseCurrentPopup();
            dialogs.switchAccount.show = false;
        }
        ImGui::EndPopup();
    }

    if (dialogs.showLogoutDialog && BeginDialog("LogoutDialog", kLogoutDialogFlags, 450.0f))
    {
        TitleStrip("LogoutTitleBar", 32.0f, 30.0f, app.Text("leave_account"));
        ImGui::Dummy(ImVec2(0.0f, 16.0f));
        const std::string user = app.account ? app.account->GetUsername() : std::string();
        MessageBlock(400.0f, [&] {
            ImGui::TextWrapped("%s %s?", app.Text("logout_confirm_message").c_str(), user.c_str());
            OrangeWrapped(app, std::string(kIconWarning) + " " + app.Text("logout_warning"));
        });
        ImGui::Dummy(ImVec2(0.0f, 25.0f));
        const PairChoice choice = ButtonPair(app);
        if (choice == PairChoice::Ok)
        {
            DropStartForSignOut(app);
            OpenSpinner(dialogs.logoutSpinner);
        }
        if (choice != PairChoice::None)
        {
            ImGui::CloseCurrentPopup();
            dialogs.showLogoutDialog = false;
        }
        ImGui::EndPopup();
    }

    if (dialogs.switchSpinner.show &&
        RunSpinner("SwitchAccountSpinner", app.Text("switching_account"), dialogs.switchSpinner, dt))
    {
        if (StartWebHelper(app.executablePath, {"--force", "--show-user-selection"}, app.handOver))
            QuitForWebHelper(app);
        else
            signInHere();
    }

    if (dialogs.logoutSpinner.show && RunSpinner("LogoutSpinner", app.Text("logging_out"), dialogs.logoutSpinner, dt))
    {
        if (app.config)
            app.config->RemoveUserData();
        if (StartWebHelper(app.executablePath, {"--force"}, app.handOver))
            QuitForWebHelper(app);
        else
            signInHere();
    }

    if (dialogs.gamesRunning.show && BeginDialog("GamesRunningDialog", kFixedDialog, 450.0f))
    {
        const std::vector<std::string> running = RunningGameTitles(app);
        if (running.empty())
        {
            // The games ended: the dialog goes on with what it held back.
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            dialogs.gamesRunning.show = false;
            RunAccountAction(app, std::exchange(dialogs.gamesRunning.heldAction, AccountAction::None));
            return;
        }
        TitleStrip("GamesRunningTitleBar", 32.0f, 26.0f, app.Text("games_running_title"));
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        const std::string titles = JoinTitles(running);
        MessageBlock(400.0f, [&] {
            OrangeWrapped(app, app.Text("games_running_message") + " " + titles);
            ImGui::TextWrapped("%s", app.Text(GamesRunningInstructionKey(dialogs.gamesRunning.heldAction)).c_str());
        });
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        CentreButtonPair(); // (the pair is centred as a whole, like the other dialogs' pairs)
        // (greyed, and it stays so under the mouse: it does nothing)
        PushGreyedButtonColors(app, FixedText::GamesRunningGreyedButton);
        ImGui::Button(KeyLabel(app.Text("ok"), "ok").c_str(), kDialogButtonSize);
        ImGui::PopStyleColor(4);
        ImGui::SameLine(0.0f, 10.0f);
        if (ImGui::Button(KeyLabel(app.Text("cancel"), "cancel").c_str(), kDialogButtonSize))
        {
            ImGui::CloseCurrentPopup();
            dialogs.gamesRunning.show = false;
            dialogs.gamesRunning.heldAction = AccountAction::None;
        }
        ImGui::EndPopup();
    }
}

void UIController::StartAccountAction(UIApp& app, AccountAction action)
{
    if (RunningGameTitles(app).empty())
    {
        RunAccountAction(app, action);
        return;
    }
    dialogs.gamesRunning.show = true;
    dialogs.gamesRunning.heldAction = action;
}

void UIController::RunAccountAction(UIApp& app, AccountAction action)
{
    switch (action)
    {
    case AccountAction::SwitchAccount:
        DropStartForSignOut(app);
        OpenSpinner(dialogs.switchSpinner);
        break;
    case AccountAction::LogOut:
        dialogs.showLogoutDialog = true;
        break;
    case AccountAction::Quit:
        if (app.handOver.requestQuit)
            app.handOver.requestQuit();
        break;
    case AccountAction::None:
        break;
    }
}
