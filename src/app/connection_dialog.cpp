#include "app/connection_dialog.h"

#include "ui/ui_shell.h"

#include "imgui.h"


bool DrawConnectionDialog(const ConnectionDialogState& state)
{
    if (state.shown && !ImGui::IsPopupOpen(kConnectionDialogTitle))
        ImGui::OpenPopup(kConnectionDialogTitle);
    // (automatic resizing measures the contents only: without the least width the title would be cut off)
    const float titleWidth = ImGui::CalcTextSize(kConnectionDialogTitle).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    PlaceDialog(kConnectionDialogTitle, ImVec2(0.0f, 0.0f), ImGuiCond_Always, ImVec2(titleWidth, 0.0f));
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
