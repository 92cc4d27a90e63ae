// Accent colours kept readable on the theme in use (see readable_colors.h).
#include "ui/readable_colors.h"

#include "core/config_manager.h"
#include "core/themes.h"
#include "ui/ui_app.h"

ImVec4 ReadableAccent(const ImGuiStyle& style, int theme, ImVec4 accent, StyleSlot surface)
{
    const std::vector<ImVec4> surfaces = ThemeSurfaces(style, theme, surface);
    return ReadableOn(accent, surfaces);
}

ImVec4 ReadableAccent(const UIApp& app, ImVec4 accent, StyleSlot surface)
{
    return ReadableOn(accent, ThemeSurfacesInUse(app, surface));
}

std::vector<ImVec4> ThemeSurfacesInUse(const UIApp& app, StyleSlot surface)
{
    const int theme = app.config ? app.config->GetTheme() : ThemeId_Dark;
    return ThemeSurfaces(ImGui::GetStyle(), theme, surface);
}
