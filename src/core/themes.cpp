/*
 * Rewrites a Dear ImGui style's colour table for a theme. ApplyThemeTables resets to the dark set,
 * then lays either the user's custom colours or the light set and the theme's assignments over it,
 * all through SetSlot. ApplyThemeToStyle adds the readability pass, and ApplyTheme aims it at the
 * current context's style.
 */
#include "core/themes.h"

#include <algorithm>

#include "core/config_manager.h"

namespace {

void SetSlot(ImGuiStyle& style, int slot, const ImVec4& color)
{
    // A negative index means this Dear ImGui has no colour for the slot, so it is skipped.
    const int col = StyleSlotToImGuiCol(slot);
    if (col >= 0)
        style.Colors[col] = color;
}

void ApplyAssignments(ImGuiStyle& style, int theme)
{
    for (const ThemeColor& assignment : ThemeAssignments(theme))
        SetSlot(style, assignment.slot, assignment.color);
}

} // namespace

void CopyCustomColors(const Rgba* colors, ImGuiStyle& style)
{
    // `colors` must hold kStyleSlotCount entries, one per slot index.
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
        SetSlot(style, slot, ToImVec4(colors[slot]));
}

void ApplyThemeTables(ImGuiStyle& style, int theme, bool useCustomTheme, const Rgba* customColors)
{
    // Starting from the dark set each time means no colour of the previous theme survives the
    // change.
    ImGui::StyleColorsDark(&style);
    if (theme == ThemeId_Custom)
    {
        // Without the flag the custom theme stays the plain dark set.
        if (useCustomTheme)
            CopyCustomColors(customColors, style);
        return;
    }
    if (theme == ThemeId_Light)
        ImGui::StyleColorsLight(&style);
    else if (theme >= ThemeId_Discord && theme <= ThemeId_GradientOcean)
        SetSlot(style, StyleSlot_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ApplyAssignments(style, theme);
}

void ApplyThemeToStyle(ImGuiStyle& style, int theme, bool useCustomTheme, const Rgba* customColors)
{
    ApplyThemeTables(style, theme, useCustomTheme, customColors);
    // (the user's own colours are the user's to choose)
    if (!(theme == ThemeId_Custom && useCustomTheme))
        MakeThemeReadable(style, theme);
}

void ApplyTheme(int theme, const ConfigManager& config)
{
    ApplyThemeToStyle(ImGui::GetStyle(), theme, config.GetUseCustomTheme(), config.GetCustomColors());
}
