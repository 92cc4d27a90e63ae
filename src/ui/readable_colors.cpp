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

RowHighlight RowHighlightOf(bool selected, bool hovered, bool held)
{
    if (hovered)
        return held ? RowHighlight::Pressed : RowHighlight::Hovered;
    return selected ? RowHighlight::Selected : RowHighlight::None;
}

std::vector<ImVec4> RowBackgrounds(const ImGuiStyle& style, std::span<const ImVec4> panel, RowHighlight highlight)
{
    if (highlight == RowHighlight::None)
        return std::vector<ImVec4>(panel.begin(), panel.end());
    const ImGuiCol slot = highlight == RowHighlight::Pressed   ? ImGuiCol_HeaderActive
                          : highlight == RowHighlight::Hovered ? ImGuiCol_HeaderHovered
                                                               : ImGuiCol_Header;
    std::vector<ImVec4> backgrounds;
    for (const ImVec4& surface : panel)
        backgrounds.push_back(Composite(style.Colors[slot], surface));
    return backgrounds;
}

ImVec4 ReadableOnRow(const ImGuiStyle& style, int theme, ImVec4 design, RowHighlight highlight, int depth)
{
    return ReadableOn(design, RowBackgrounds(style, ThemeSurfaces(style, theme, StyleSlot_ChildBg, depth), highlight));
}

ImVec4 ReadableOnRow(const UIApp& app, ImVec4 design, RowHighlight highlight, int depth)
{
    return ReadableOnRow(ImGui::GetStyle(), app.config ? app.config->GetTheme() : ThemeId_Dark, design, highlight, depth);
}
