// The navigation bar under the title bar: four buttons "ruzod", "library", "community", "profile" in the
// order of NavSection, the active one in the style's active button colour. Switching to the library
// starts a check of the owned games for updates (after loading the profile when it is not loaded);
// while one runs, the game updates start none (GameUpdateJob::CheckForUpdatesAsync).
// Also AnimatedButton, a button that grows while hovered.
#include "anim/anim.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "ui/ui_controller.h"

#include <algorithm>

namespace {

constexpr const char* kSectionKeys[] = {"ruzod", "library", "community", "profile"};
constexpr ImVec2 kNavButtonSize(155.0f, 30.0f);
constexpr float kNavBarIndent = 25.0f;

} // namespace

void UIController::DrawNavBar(UIApp& app)
{
    ImGui::BeginChild("TopNavBar", ImVec2(0.0f, 40.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    ImGui::Dummy(ImVec2(0.0f, 1.9f));
    ImGui::SetCursorPosX(kNavBarIndent);
    int chosen = activeSection;
    const ImGuiStyle& style = ImGui::GetStyle();
    // (a window narrower than the four buttons narrows them alike, so the last one is not cut off)
    const float room = ImGui::GetContentRegionAvail().x - 3.0f * style.ItemSpacing.x;
    const ImVec2 buttonSize(std::min(kNavButtonSize.x, room / 4.0f), kNavButtonSize.y);
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[i == activeSection ? ImGuiCol_ButtonActive : ImGuiCol_Button]);
        if (ImGui::Button(KeyLabel(app.Text(kSectionKeys[i]), kSectionKeys[i]).c_str(), buttonSize))
            chosen = i;
        ImGui::PopStyleColor();
    }

    if (chosen != activeSection)
    {
        activeSection = chosen;
        if (chosen == NavSection_Library && app.account && app.games)
        {
            if (app.account->IsProfileLoaded())
            {
                app.games->Updates().CheckForUpdatesAsync(app.account->GetLibraryGames());
            }
            else if (!app.account->IsProfileLoading())
            {
                // (runs on the profile loader's thread when the load ends, or here at once when none starts)
                app.account->LoadProfile([account = app.account, games = app.games] {
                    games->Updates().CheckForUpdatesAsync(account->GetLibraryGames());
                });
            }
        }
    }
    ImGui::EndChild();
}

bool AnimatedButton(const char* label, const ImVec2& size, float duration, float hoverScale)
{
    const ImGuiID id = ImGui::GetID(label);
    const bool pressed = ImGui::Button(label, size);
    const bool hovered = ImGui::IsItemHovered();
    const float target = hovered ? hoverScale : 1.0f;
    const float scale = iam_tween_float(id, ImGui::GetID("scale"), target, duration, iam_ease_preset(iam_ease_out_back),
                                        iam_policy_crossfade, ImGui::GetIO().DeltaTime, 0.0f);
    if (scale != target)
        RequestAnimationFrames(duration);
    if (scale != 1.0f)
        ImGui::SetCursorPos(ImGui::GetCursorPos());
    const bool pressedScaled = ImGui::Button(label, ImVec2(size.x * scale, size.y * scale));
    return pressed || pressedScaled;
}
