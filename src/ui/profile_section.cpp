// The profile section: the signed-in user's name, the avatar framed by a ring of colour-cycling dots, the
// "change_avatar" button (SDL's file dialog; the upload starts when the chosen path reaches the UI thread),
// the upload's error text with its "OK", then "my_games" and the play time of every owned game
// ("GamesList"). Before that: "profile_not_logged_in", "profile_loading" or, while a failed load waits for
// its retry, "profile_error".
#include "ui/ui_controller.h"
#include "ui/readable_colors.h"

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/account_service.h"
#include "online/avatar_service.h"
#include "ui/account_screens_logic.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kUserNameSize = 28.0f;
constexpr float kAvatarSize = 128.0f;
constexpr float kAvatarAreaHeight = 200.0f;
constexpr float kGamesListHeight = 200.0f;
constexpr float kChangeAvatarTextSize = 18.0f;
constexpr float kRingDotRadius = 3.0f;
constexpr float kRingTurnsPerSecond = 1.2f;

void DrawAvatarRing(ImVec2 min, ImVec2 max)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float t = static_cast<float>(ImGui::GetTime());
    for (int i = 0; i < kAvatarRingDots; ++i)
    {
        const float hue = std::fmod(static_cast<float>(i) / kAvatarRingDots + t * kRingTurnsPerSecond, 1.0f);
        draw->AddCircleFilled(RingDotPosition(min, max, i), kRingDotRadius, ImColor::HSV(hue, 1.0f, 1.0f));
    }
    RequestDecorativeFrames(0.1f);
}

// A message in the profile's place, in the panel the profile fills once loaded, as the screens draw their
// texts: straight on the window's background it would lie on a gradient theme's bare gradient, on which no
// colour reads everywhere.
void ProfileMessage(const std::string& text, const ImVec4* color = nullptr)
{
    ImGui::BeginChild("ProfileContent", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
    if (color)
        ImGui::TextColored(*color, "%s", text.c_str());
    else
        ImGui::TextUnformatted(text.c_str());
    ImGui::EndChild();
}

} // namespace

void UIController::DrawProfileContent(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    AccountService* account = app.account;
    const bool signedIn = app.config ? !app.config->GetToken().empty() : account && account->HasToken();
    if (!account || !signedIn)
        return ProfileMessage(app.Text("profile_not_logged_in"));
    if (!account->IsProfileLoaded() && !account->IsProfileLoading())
    {
        if (RetryDue(state.profileLastLoad, ImGui::GetTime()))
        {
            state.profileLastLoad = ImGui::GetTime();
            account->LoadProfile({});
            return;
        }
        // (a failed load is tried again after a few seconds; until then the user sees why nothing shows)
        if (!account->HasProfileError())
            return ProfileMessage(app.Text("profile_loading"));
        const ImVec4 error = FixedTextColor(app, FixedText::ProfileError);
        return ProfileMessage(app.Text("profile_error"), &error);
    }
    if (account->IsProfileLoading())
        return ProfileMessage(app.Text("profile_loading"));

    AvatarService* avatar = app.avatar;
    const std::string avatarUrl = account->GetAvatarUrl();
    const bool avatarLoading = avatar && avatar->IsAvatarLoading();
    if (account->GetAvatarTexture() == 0 && !avatarUrl.empty() && !avatarLoading && avatar)
        avatar->LoadAvatar();

    // A picture chosen in the file dialog arrives here, on the UI thread.
    if (state.avatarPick)
    {
        PathAnswer picked;
        if (state.avatarPick->Take(picked))
        {
            state.avatarPick.reset();
            state.avatarDialogFailed = !picked.failure.empty();
            if (state.avatarDialogFailed)
                LogMessage(LogLevel::Error, "Change avatar: the file dialog could not open: %s", picked.failure.c_str());
            if (picked.path && avatar)
                avatar->UploadAvatar(*picked.path);
        }
    }

    ImGui::BeginChild("ProfileContent", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
    ImGui::PushFont(nullptr, kUserNameSize);
    ImGui::TextUnformatted(account->GetUsername().c_str());
    ImGui::PopFont();
    ImGui::Separator();

    ImGui::BeginChild("AvatarArea", ImVec2(0.0f, kAvatarAreaHeight), ImGuiChildFlags_Borders);
    const std::uint32_t texture = account->GetAvatarTexture();
    if (texture != 0)
    {
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(texture)), ImVec2(kAvatarSize, kAvatarSize));
        DrawAvatarRing(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
    else if (avatarLoading)
        ImGui::TextUnformatted(app.Text("avatar_loading").c_str());
    else if (avatarUrl.empty())
        ImGui::TextUnformatted(app.Text("no_avatar").c_str());
    else
    {
        ImGui::TextUnformatted(app.Text("loading").c_str());
        if (avatar)
            avatar->LoadAvatar();
    }

    if (avatar && avatar->IsUploadingAvatar())
        ImGui::TextUnformatted(app.Text("uploading").c_str());
    else
    {
        ImGui::PushFont(nullptr, kChangeAvatarTextSize);
        const bool change = ImGui::Button(KeyLabel(app.Text("change_avatar"), "change_avatar").c_str(), ImVec2(130.0f, 30.0f));
        ImGui::PopFont();
        // (one dialog at a time: a second click while it is open does nothing)
        if (change && !state.avatarPick && state.pickImageFile)
        {
            state.avatarDialogFailed = false;
            state.avatarPick = std::make_shared<PathMailbox>();
            state.pickImageFile(app.window, state.avatarPick);
        }
        if (state.avatarDialogFailed)
            ImGui::TextColored(FixedTextColor(app, FixedText::ProfileAvatarError), "%s", app.Text("file_dialog_failed").c_str());
    }
    const std::string status = avatar ? avatar->GetUploadStatus() : std::string();
    if (!status.empty())
    {
        ImGui::TextColored(FixedTextColor(app, FixedText::ProfileAvatarError), "%s", status.c_str());
        if (ImGui::Button(KeyLabel(app.Text("ok"), "avatar_status_ok").c_str()))
            avatar->ClearUploadStatus();
    }
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    ImGui::TextUnformatted(app.Text("my_games").c_str());

    ImGui::BeginChild("GamesList", ImVec2(0.0f, kGamesListHeight), ImGuiChildFlags_Borders);
    const std::string& hours = app.Text("hours_short");
    const std::string& minutes = app.Text("minutes_short");
    for (const ProfileLibraryGame& game : account->GetLibraryGames())
    {
        const PlayTimeParts time = SplitPlayTime(game.playtime);
        ImGui::Text("%s: %llu %s %llu %s", game.title.c_str(), static_cast<unsigned long long>(time.hours), hours.c_str(),
                    static_cast<unsigned long long>(time.minutes), minutes.c_str());
    }
    ImGui::EndChild();
    ImGui::EndChild();
}
