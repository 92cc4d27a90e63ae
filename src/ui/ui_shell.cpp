// The window shell's arithmetic: the cycling theme's corner colours, a dialog's size in the window and
// cutting a text at a character boundary. Pure functions, declared in ui_shell.h, but for the two that
// hand a dialog's size to the next window.
#include "ui/ui_shell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

std::array<ImU32, 4> CyclingGradientColors(float time)
{
    const float t = time * 0.1f;
    std::array<ImU32, 4> colors{};
    for (int i = 0; i < 4; ++i)
    {
        const float hue = std::fmod(t + 0.25f * static_cast<float>(i), 1.0f);
        const ImColor color = ImColor::HSV(hue, 0.8f, 0.6f, 1.0f);
        const auto channel = [](float value) { return static_cast<ImU32>(value * 255.0f); };
        colors[static_cast<size_t>(i)] =
            channel(color.Value.x) | (channel(color.Value.y) << 8) | (channel(color.Value.z) << 16) | (255u << 24);
    }
    return colors;
}

ImVec2 DialogSizeWithin(ImVec2 designed, ImVec2 window)
{
    const auto fit = [](float wanted, float available) {
        return std::max(0.0f, std::min(wanted, available - 2.0f * kDialogMargin));
    };
    return ImVec2(fit(designed.x, window.x), fit(designed.y, window.y));
}

void PlaceDialog(ImVec2 designed, ImGuiCond cond)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(DialogSizeWithin(designed, viewport->Size), cond);
    LimitDialogSize(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
}

void LimitDialogSize(ImVec2 least, ImVec2 most)
{
    const ImVec2 room = ImGui::GetMainViewport()->Size;
    ImGui::SetNextWindowSizeConstraints(DialogSizeWithin(least, room), DialogSizeWithin(most, room));
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes)
{
    if (maxBytes >= text.size())
        return text.size();
    std::size_t length = maxBytes;
    // (a continuation byte at the cut means the cut lies inside a character: step back to its lead byte)
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}
