// The community section: only a notice that the section is being built, in large type with a warning icon.
#include "ui/icons.h"
#include "ui/ui_controller.h"

// The notice's type size.
inline constexpr float kCommunityNoticeSize = 46.0f;

void UIController::DrawCommunitySection(UIApp& app)
{
    // (in a child like every other section, so the notice sits on the theme's child background; with the
    // window's padding, as the warning glyph rises above the line and would be cut at the child's top)
    ImGui::BeginChild("CommunitySection", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AlwaysUseWindowPadding);
    ImGui::PushFont(nullptr, kCommunityNoticeSize);
    // (at this size the notice is wider than a small window: it wraps at the section's edge, never cut)
    ImGui::PushTextWrapPos(0.0f);
    ImGui::Text("%s %s", kIconWarning, app.Text("community_in_development").c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::EndChild();
}
