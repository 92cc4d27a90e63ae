// The title bar, from left to right: the product label with its menu "KZLMenu" (check for updates,
// settings, quit), the application name in the middle (a cycling rainbow while online), the profile
// button with avatar, name, status line and arrow and its menu "ProfileMenu" (my profile, switch account,
// log out), and the minimise, maximise and close buttons.
#include "ui/title_bar.h"

#include "core/config_manager.h"
#include "core/themes.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "ui/icons.h"
#include "ui/readable_colors.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

#include <algorithm>
#include <cmath>

//-----------------------------------------------------------------------------
// Decisions
//-----------------------------------------------------------------------------

std::string ShownProfileName(bool profileLoaded, const std::string& profileName, const std::string& storedName,
                             const std::string& notLoggedIn)
{
    if (profileLoaded)
        return profileName;
    return storedName.empty() ? notLoggedIn : storedName;
}

float ProfileNameRoom(bool withAvatar)
{
    return std::max(30.0f, kProfileButtonWidth - (withAvatar ? 30.0f : 5.0f) - 20.0f - 8.0f);
}

ProfileState ProfileStateOf(bool gameRunning, bool connectionFailedOrOffline)
{
    if (gameRunning)
        return ProfileState::GameRunning;
    return connectionFailedOrOffline ? ProfileState::Disconnected : ProfileState::Online;
}

namespace {

// The name's design colour for each state: green while a game runs, grey while disconnected, else blue.
ImVec4 DesignNameColor(ProfileState state)
{
    if (state == ProfileState::GameRunning)
        return ImVec4(0.0f, 1.0f, 0.0f, 1.0f);
    if (state == ProfileState::Disconnected)
        return ImVec4(0.7f, 0.7f, 0.7f, 1.0f);
    return ImVec4(0.259f, 0.667f, 1.0f, 1.0f);
}

ButtonBackings Fainter(ButtonBackings backings, float share)
{
    backings.normal.w *= share;
    backings.hovered.w *= share;
    backings.active.w *= share;
    return backings;
}

// Steps in which a tinted backing is made fainter, until the text on it stands out.
constexpr int kFadeSteps = 10;

} // namespace

ButtonBackings ProfileButtonBackings(ProfileState state, std::span<const ImVec4> barSurfaces)
{
    const ButtonBackings design = state == ProfileState::GameRunning
                                      ? ButtonBackings{ImVec4(0.0f, 0.6f, 0.0f, 0.3f), ImVec4(0.0f, 0.8f, 0.0f, 0.5f),
                                                       ImVec4(0.0f, 1.0f, 0.0f, 0.7f)}
                                      : ButtonBackings{ImVec4(0.5f, 0.5f, 0.5f, 0.25f), ImVec4(0.6f, 0.6f, 0.6f, 0.4f),
                                                       ImVec4(0.8f, 0.8f, 0.8f, 0.6f)};
    // (on a mid-toned bar a tint can leave no colour of the name readable: the tint then fades just enough)
    for (int step = 0; step < kFadeSteps; ++step)
    {
        const ButtonBackings backings = Fainter(design, 1.0f - static_cast<float>(step) / kFadeSteps);
        const std::vector<ImVec4> under = SurfacesUnder(backings, barSurfaces);
        if (WorstContrast(ReadableOn(DesignNameColor(state), under), under) >= kMinTextContrast)
            return backings;
    }
    return Fainter(design, 0.0f);
}

ButtonBackings WindowButtonBackings(const ImVec4& text, std::span<const ImVec4> barSurfaces)
{
    // (a light tint under a light glyph, a dark one under a dark glyph, whichever keeps it readable)
    const ButtonBackings light{ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 0.2f), ImVec4(1.0f, 1.0f, 1.0f, 0.3f)};
    if (WorstContrast(text, SurfacesUnder(light, barSurfaces)) >= kMinTextContrast)
        return light;
    return {ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.2f), ImVec4(0.0f, 0.0f, 0.0f, 0.3f)};
}

std::vector<ImVec4> SurfacesUnder(const ButtonBackings& backings, std::span<const ImVec4> barSurfaces)
{
    std::vector<ImVec4> under;
    for (const ImVec4& surface : barSurfaces)
        for (const ImVec4& backing : {backings.normal, backings.hovered})
            under.push_back(Composite(backing, surface));
    return under;
}

ImVec4 ProfileNameColor(ProfileState state, std::span<const ImVec4> barSurfaces)
{
    return ReadableOn(DesignNameColor(state), SurfacesUnder(ProfileButtonBackings(state, barSurfaces), barSurfaces));
}

ImVec4 ApplicationNameColor(float hue, bool disconnected, std::span<const ImVec4> barSurfaces)
{
    // (each hue keeps its hue and only gains or loses lightness where the bar needs it, so the name still
    // runs through the whole rainbow: pure yellow darkens on a light bar, pure blue lightens on a dark one)
    const ImVec4 design = disconnected ? ImVec4(0.7f, 0.7f, 0.7f, 1.0f) : static_cast<ImVec4>(ImColor::HSV(hue, 1.0f, 1.0f, 1.0f));
    return ReadableOn(design, barSurfaces);
}

ImVec4 ProductLabelColor(ImVec4 text, bool hovered, std::span<const ImVec4> barSurfaces)
{
    if (hovered)
        return text;
    ImVec4 dimmed = text;
    dimmed.w *= 0.8f;
    // (dimmed only where the dimmed label still stands out)
    for (const ImVec4& surface : barSurfaces)
        if (ContrastRatio(Composite(dimmed, surface), surface) < kMinTextContrast)
            return text;
    return dimmed;
}

double AdvanceTitleHueClock(double shownClock, float deltaTime, bool windowStill)
{
    if (windowStill || deltaTime <= 0.0f)
        return shownClock;
    return shownClock + std::min(deltaTime, kTitleHueLongestStepSeconds);
}

float TitleHue(double clock)
{
    return std::fmod(static_cast<float>(clock) * kTitleHueTurnsPerSecond, 1.0f);
}

ImU32 ProfileStatusLineColor(ProfileState state)
{
    switch (state)
    {
    case ProfileState::GameRunning:
        return IM_COL32(0, 255, 0, 200);
    case ProfileState::Disconnected:
        return IM_COL32(180, 180, 180, 200);
    case ProfileState::Online:
        break;
    }
    return IM_COL32(80, 200, 255, 200);
}

//-----------------------------------------------------------------------------
// Drawing
//-----------------------------------------------------------------------------

namespace {

// Sizes of the title bar's pieces.
constexpr float kProductLabelWidth = 47.0f;
constexpr float kMenuFontSize = 20.0f;
constexpr float kWindowButtonsWidth = 100.0f;
constexpr ImVec2 kWindowButtonSize(30.0f, 25.0f);
constexpr float kWindowButtonGlyphSize = 18.0f;
constexpr ImVec2 kAvatarSize(24.0f, 24.0f);

bool AnyGameRunning(const UIApp& app)
{
    return app.games && app.games->IsAnyGameRunning();
}

void PushButtonBackings(const ButtonBackings& backings)
{
    ImGui::PushStyleColor(ImGuiCol_Button, backings.normal);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, backings.hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, backings.active);
}

// The product label, all of it a button, and its menu "KZLMenu".
void DrawProductMenu(UIController& ui, UIApp& app, std::span<const ImVec4> barSurfaces)
{
    ImGui::SetCursorPosX(5.0f);
    const ImVec2 labelPos = ImGui::GetCursorPos();
    const std::string label = std::string(kIconHome) + "KZL";
    ImGui::PushFont(nullptr, kMenuFontSize);
    const ImVec2 labelSize = ImGui::CalcTextSize(label.c_str());
    ImGui::PopFont();
    ImGui::InvisibleButton("kzl_button", ImVec2(std::max(kProductLabelWidth, labelSize.x), labelSize.y));
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left))
        ImGui::OpenPopup("KZLMenu");
    const bool productHovered = ImGui::IsItemHovered();
    ImGui::SetCursorPos(labelPos);
    // (the theme's text colour, dimmed until hovered: a fixed light grey vanished on the light themes)
    ImGui::PushStyleColor(ImGuiCol_Text, ProductLabelColor(ImGui::GetStyleColorVec4(ImGuiCol_Text), productHovered, barSurfaces));
    ImGui::PushFont(nullptr, kMenuFontSize);
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopFont();
    ImGui::PopStyleColor();

    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 2.0f), ImGuiCond_Appearing);
    ImGui::PushFont(nullptr, kMenuFontSize);
    if (ImGui::BeginPopup("KZLMenu"))
    {
        if (ImGui::MenuItem(KeyLabel(app.Text("check_updates"), "check_updates").c_str()))
            ui.StartUpdateCheck(app);
        ImGui::Separator();
        if (ImGui::MenuItem(KeyLabel(app.Text("settings"), "settings").c_str()))
            ui.dialogs.settingsRequested = true;
        ImGui::Separator();
        // (this item ends the launcher, once no game runs; the profile menu's "logout" signs out)
        if (ImGui::MenuItem(KeyLabel(app.Text("quit"), "quit").c_str()))
            ui.StartAccountAction(app, AccountAction::Quit);
        ImGui::EndPopup();
    }
    ImGui::PopFont();
}

// Where the profile button starts in a title bar `width` wide: its width and the window buttons' from the
// right edge.
float ProfileButtonX(float width)
{
    return width - kProfileButtonWidth - kWindowButtonsWidth - 20.0f;
}

// The application name in the middle: a cycling rainbow while online, grey while disconnected. Centred on
// the bar where it fits there; in a narrow window it moves aside just enough to stay clear of the product
// label (the cursor is beside it) and of the profile button, and is cut with "..." only where even the
// room between them is too small.
void DrawApplicationName(UIController& ui, UIApp& app, bool disconnected, std::span<const ImVec4> barSurfaces)
{
    const float left = ImGui::GetCursorPosX();
    const float right = ProfileButtonX(ImGui::GetWindowWidth()) - ImGui::GetStyle().ItemSpacing.x;
    const std::string name = FitWithEllipsis(app.Text("app_name"), right - left, kProfileNameMinBytes,
                                             [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; });
    const float nameWidth = ImGui::CalcTextSize(name.c_str(), nullptr, false, -1.0f).x;
    ImGui::SetCursorPosX(std::clamp((ImGui::GetWindowWidth() - nameWidth) / 2.0f, left, std::max(left, right - nameWidth)));
    if (!disconnected)
        ui.titleHueTime = AdvanceTitleHueClock(ui.titleHueTime, ImGui::GetIO().DeltaTime, ui.windowStill);
    ImGui::TextColored(ApplicationNameColor(TitleHue(ui.titleHueTime), disconnected, barSurfaces), "%s", name.c_str());
}

// The profile button's menu "ProfileMenu": my profile, switch account, log out.
void DrawProfileMenu(UIController& ui, UIApp& app)
{
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 2.0f), ImGuiCond_Appearing);
    ImGui::PushFont(nullptr, kMenuFontSize);
    if (ImGui::BeginPopup("ProfileMenu"))
    {
        if (ImGui::MenuItem(KeyLabel(app.Text("login_my_profile"), "login_my_profile").c_str()))
            ui.activeSection = NavSection_Profile;
        ImGui::Separator();
        if (ImGui::MenuItem(KeyLabel(app.Text("login_another_account"), "login_another_account").c_str()))
            ui.StartAccountAction(app, AccountAction::SwitchAccount);
        ImGui::Separator();
        if (ImGui::MenuItem(KeyLabel(app.Text("logout"), "logout").c_str()))
            ui.StartAccountAction(app, AccountAction::LogOut);
        ImGui::EndPopup();
    }
    ImGui::PopFont();
}

// The profile button with avatar, name, status line and arrow, and its menu. Returns the row's top, where
// the window buttons line up.
float DrawProfileButton(UIController& ui, UIApp& app, bool disconnected, std::span<const ImVec4> barSurfaces)
{
    const float x = ProfileButtonX(ImGui::GetWindowWidth());
    ImGui::SameLine();
    ImGui::SetCursorPosX(x);
    const bool loaded = app.account && app.account->IsProfileLoaded();
    const std::uint32_t avatar = app.account ? app.account->GetAvatarTexture() : 0;
    const bool withAvatar = loaded && avatar != 0;
    const bool gameRunning = AnyGameRunning(app);
    const ProfileState state = ProfileStateOf(gameRunning, disconnected);
    PushButtonBackings(ProfileButtonBackings(state, barSurfaces));
    // (no taller than what is left of the bar, so the bar's edge does not cut the button off)
    const float rowY = ImGui::GetCursorPosY();
    const float buttonHeight = std::min(ImGui::GetFrameHeight(), ImGui::GetWindowHeight() - rowY);
    if (ImGui::Button("##profile_btn", ImVec2(kProfileButtonWidth, buttonHeight)))
        ImGui::OpenPopup("ProfileMenu");
    ImGui::PopStyleColor(3);
    DrawProfileMenu(ui, app);

    if (withAvatar)
    {
        ImGui::SameLine();
        ImGui::SetCursorPosX(x + 5.0f);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.5f);
        ImGui::Image(static_cast<ImTextureID>(avatar), kAvatarSize, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
    }

    // Name, cut to the room left beside the avatar.
    const std::string fullName = ShownProfileName(loaded, app.account ? app.account->GetUsername() : std::string(),
                                                  app.config ? app.config->GetUsername() : std::string(),
                                                  app.Text("not_logged_in"));
    const std::string shownName = FitWithEllipsis(fullName, ProfileNameRoom(withAvatar), kProfileNameMinBytes,
                                                  [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; });
    ImGui::PushStyleColor(ImGuiCol_Text, ProfileNameColor(state, barSurfaces));
    ImGui::SameLine();
    ImGui::SetCursorPosX(x + (withAvatar ? 35.0f : 5.0f));
    const float ty = ImGui::GetCursorPosY();
    ImGui::Text("%s", shownName.c_str());

    if (withAvatar)
    {
        // (the launcher window fills the screen from its origin, so x + 40 falls between avatar and name)
        const float y = ImGui::GetWindowPos().y + ty + 2.0f;
        ImGui::GetWindowDrawList()->AddLine(ImVec2(x + 40.0f, y), ImVec2(x + 40.0f, y + 24.0f),
                                            ProfileStatusLineColor(state), 1.5f);
    }

    ImGui::SetCursorPosX(x + kProfileButtonWidth - 20.0f - 8.0f);
    ImGui::SetCursorPosY(ty + 6.0f);
    ImGui::PushFont(nullptr, 14.0f);
    ImGui::Text("%s", kIconCaretBottom);
    ImGui::PopFont();
    ImGui::PopStyleColor();
    return rowY;
}

// Minimise, maximise or restore, and close to the tray, on the profile button's row (after the arrow, the
// line would start below the bar's edge).
void DrawWindowButtons(UIApp& app, float rowY, std::span<const ImVec4> barSurfaces)
{
    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - kWindowButtonsWidth - 15.0f);
    ImGui::SetCursorPosY(rowY);
    PushButtonBackings(WindowButtonBackings(ImGui::GetStyleColorVec4(ImGuiCol_Text), barSurfaces));
    // (the icon font's glyphs sit low in the line: at the text size they were cut off by the buttons' edge)
    ImGui::PushFont(nullptr, kWindowButtonGlyphSize);
    if (ImGui::Button(KeyLabel(app.Text("minimize_button"), "minimize").c_str(), kWindowButtonSize) && app.window)
        SDL_MinimizeWindow(app.window);
    ImGui::SameLine(0.0f, 5.0f);
    if (ImGui::Button(kIconResize, kWindowButtonSize) && app.window)
    {
        if (SDL_GetWindowFlags(app.window) & SDL_WINDOW_MAXIMIZED)
            SDL_RestoreWindow(app.window);
        else
            SDL_MaximizeWindow(app.window);
    }
    ImGui::SameLine(0.0f, 5.0f);
    if (ImGui::Button(kIconClose, kWindowButtonSize))
    {
        // (the application hides the window to the tray only where a tray icon can bring it back)
        if (app.closeWindow)
            app.closeWindow();
        else
        {
            if (app.window)
                SDL_HideWindow(app.window);
            if (app.setLowPowerMode)
                app.setLowPowerMode(true);
        }
    }
    ImGui::PopFont();
    ImGui::PopStyleColor(3);
}

} // namespace

void UIController::DrawTitleBar(UIApp& app)
{
    const float h = app.config ? app.config->GetUISettings().title_bar_height : 40.0f;
    ImGui::BeginChild("TitleBar", ImVec2(0.0f, h - 10.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    ImGui::Dummy(ImVec2(0.0f, 0.5f));
    const bool disconnected = app.ConnectionFailed() || app.Offline();
    const std::vector<ImVec4> barSurfaces = ThemeSurfacesInUse(app, StyleSlot_ChildBg);
    DrawProductMenu(*this, app, barSurfaces);
    ImGui::SameLine();
    DrawApplicationName(*this, app, disconnected, barSurfaces);
    const float rowY = DrawProfileButton(*this, app, disconnected, barSurfaces);
    DrawWindowButtons(app, rowY, barSurfaces);
    ImGui::EndChild();
}

void UIController::StartUpdateCheck(UIApp& app)
{
    updateCheck.Start(app.network);
}
