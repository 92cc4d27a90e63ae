// The launcher's 21 colour themes and how one is applied to Dear ImGui's style.
//
// Every application starts from a built-in colour set (dark, or light for the Light theme) and then
// writes the theme's own colours over it, so nothing of the previous theme survives a change. Only the
// style's colour table changes: sizes, spacing, radii, borders and fonts stay as they are. Themes 8 to 19
// are drawn over a gradient background (ConfigManager::GetGradientColors); the custom theme (20) uses the
// user's 60 colours when the use-custom-theme flag is set.
#pragma once

#include "imgui.h"

#include <span>

#include "core/setting_ids.h"
#include "core/style_slots.h"

class ConfigManager;

// One colour a theme puts into one slot.
struct ThemeColor
{
    StyleSlot slot;
    ImVec4 color;
};

// The theme's own colours, in slot order, applied over its built-in set. Empty for Dark, Custom and any
// number outside 0..20.
std::span<const ThemeColor> ThemeAssignments(int theme);

// Copies colour i of the 60 custom colours into slot i of the style (slots this Dear ImGui lacks are
// skipped).
void CopyCustomColors(const ImVec4* colors, ImGuiStyle& style);

// Rewrites the style's colour table for `theme`:
// - 20 with `useCustomTheme`: the dark set, then all 60 custom colours;
// - 0, 20 without the flag, or a number outside 0..20: the dark set;
// - 1: the light set, then the Light colours;
// - 8 to 11: the dark set, a transparent WindowBg, then the theme's colours;
// - any other: the dark set, then the theme's colours.
void ApplyThemeToStyle(ImGuiStyle& style, int theme, bool useCustomTheme, const ImVec4* customColors);

// ApplyThemeToStyle on the current Dear ImGui context's style, with the use-custom-theme flag and the custom
// colours of the configuration store. UI thread only; a context must exist.
void ApplyTheme(int theme, const ConfigManager& config);
