#include "app/connection_dialog.h"

#include "imgui.h"

#include <cfloat>

bool DrawConnectionDialog(const ConnectionDialogState& state)
{
    if (state.shown && !ImGui::IsPopupOpen(kConnectionDialogTitle))
        ImGui::OpenPopup(kConnectionDialogTitle);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // (automatic resizing measures the contents only: without this the title would be cut off)
    const float titleWidth = ImGui::CalcTextSize(kConnectionDialogTitle).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    ImGui::SetNextWindowSizeConstraints(ImVec2(titleWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    if (!ImGui::BeginPopupModal(kConnectionDialogTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return false;
    bool goOffline = false;
    if (!state.shown)
    {
        // (the check finished while the dialog was open)
        ImGui::CloseCurrentPopup();
    }
    else
    {
        ImGui::TextUnformatted(state.status.c_str());
        if (state.failed && ImGui::Button(kContinueOfflineButton))
        {
            goOffline = true;
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::EndPopup();
    return goOffline;
}
