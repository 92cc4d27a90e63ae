// The community section: only a notice that the section is being built, in large type with a warning icon.
#include "ui/icons.h"
#include "ui/ui_controller.h"

// The notice's type size.
inline constexpr float kCommunityNoticeSize = 46.0f;

void UIController::DrawCommunitySection(UIApp& app)
{
    // (in a child like every other section, so the notice sits on the theme's child background)
    ImGui::BeginChild("CommunitySection", ImVec2(0.0f, 0.0f));
    ImGui::PushFont(nullptr, kCommunityNoticeSize);
    ImGui::Text("%s %s", kIconWarning, app.Text("community_in_development").c_str());
    ImGui::PopFont();
    ImGui::EndChild();
}
