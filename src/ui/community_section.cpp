// The community section: only a notice that the section is being built, in large type with a warning icon.
#include "ui/icons.h"
#include "ui/ui_controller.h"

// The notice's type size.
inline constexpr float kCommunityNoticeSize = 46.0f;

void UIController::DrawCommunitySection(UIApp& /*app*/)
{
    ImGui::PushFont(nullptr, kCommunityNoticeSize);
    ImGui::Text("%s Раздел находится в разработке", kIconWarning);
    ImGui::PopFont();
}
