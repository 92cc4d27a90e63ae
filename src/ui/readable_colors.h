// The launcher's accent colours (installed and running green, favourites yellow, update blue, warning
// orange) and the glyph buttons' backing, and how each is kept readable on the theme in use: an accent is
// moved towards black or white just far enough to reach the contrast every text needs (core/themes.h).
#pragma once

#include "imgui.h"

#include "core/style_slots.h"

#include <span>
#include <vector>

inline constexpr ImVec4 kAccentGreen(0.0f, 1.0f, 0.0f, 1.0f);
inline constexpr ImVec4 kAccentYellow(1.0f, 0.8f, 0.2f, 1.0f);
inline constexpr ImVec4 kAccentBlue(0.3f, 0.6f, 1.0f, 1.0f);
inline constexpr ImVec4 kAccentOrange(243.0f / 255.0f, 165.0f / 255.0f, 5.0f / 255.0f, 1.0f);
inline constexpr ImVec4 kAccentRed(1.0f, 0.0f, 0.0f, 1.0f);
// The see-through backing of the game page's gear and heart buttons; their glyphs take the theme's text
// colour, which is readable on it.
inline constexpr ImVec4 kGlyphButton(0.2f, 0.2f, 0.2f, 0.3f);

// `accent` readable on the `surface` slot of `style` under `theme` (its gradient, if any, behind).
ImVec4 ReadableAccent(const ImGuiStyle& style, int theme, ImVec4 accent, StyleSlot surface = StyleSlot_ChildBg);
// The same on the current style and the theme the configuration holds (dark without one).
struct UIApp;
ImVec4 ReadableAccent(const UIApp& app, ImVec4 accent, StyleSlot surface = StyleSlot_ChildBg);
// The colours text drawn on the `surface` slot can stand on, under the current style and the theme the
// configuration holds (ThemeSurfaces).
std::vector<ImVec4> ThemeSurfacesInUse(const UIApp& app, StyleSlot surface);

// What a selectable row paints under its text, as Dear ImGui's Selectable does: the pressed row's
// highlight over the hovered one's, the hovered one's over the selected one's, else nothing.
enum class RowHighlight
{
    None,
    Selected,  // ImGuiCol_Header
    Hovered,   // ImGuiCol_HeaderHovered
    Pressed,   // ImGuiCol_HeaderActive
};
RowHighlight RowHighlightOf(bool selected, bool hovered, bool held);
// What a row's text stands on: each of `panel` (the surfaces of the panel the row lies in), with the
// highlight's colour of `style` drawn over it.
std::vector<ImVec4> RowBackgrounds(const ImGuiStyle& style, std::span<const ImVec4> panel, RowHighlight highlight);
// A row's colour (grey not installed, red failed, green running, ...) readable on the row under `theme`
// with this highlight, the row lying in `depth` child windows inside one another (each lays its
// see-through background over the one below): kept where it reads, else made lighter or darker just far
// enough (ReadableOn), so it keeps its hue.
ImVec4 ReadableOnRow(const ImGuiStyle& style, int theme, ImVec4 design, RowHighlight highlight, int depth);
// The same on the current style and the theme the configuration holds.
ImVec4 ReadableOnRow(const UIApp& app, ImVec4 design, RowHighlight highlight, int depth);
