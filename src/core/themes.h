// The launcher's 21 colour themes and how one is applied to Dear ImGui's style.
//
// Every application starts from a built-in colour set (dark, or light for the Light theme) and then
// writes the theme's own colours over it, so nothing of the previous theme survives a change. Only the
// style's colour table changes: sizes, spacing, radii, borders and fonts stay as they are. Themes 8 to 19
// are drawn over a gradient background (ConfigManager::GetGradientColors); the custom theme (20) uses the
// user's 60 colours when the use-custom-theme flag is set.
#pragma once

#include "imgui.h"

#include <functional>
#include <span>
#include <vector>

#include "core/setting_ids.h"
#include "core/style_slots_imgui.h"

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
void CopyCustomColors(const Rgba* colors, ImGuiStyle& style);

// Rewrites the style's colour table for `theme`:
// - 20 with `useCustomTheme`: the dark set, then all 60 custom colours;
// - 0, 20 without the flag, or a number outside 0..20: the dark set;
// - 1: the light set, then the Light colours;
// - 8 to 11: the dark set, a transparent WindowBg, then the theme's colours;
// - any other: the dark set, then the theme's colours.
//
// Then, except for the user's own colours, MakeThemeReadable.
void ApplyThemeToStyle(ImGuiStyle& style, int theme, bool useCustomTheme, const Rgba* customColors);
// ApplyThemeToStyle without the readability pass: the theme's tables exactly as they are.
void ApplyThemeTables(ImGuiStyle& style, int theme, bool useCustomTheme, const Rgba* customColors);

// ApplyThemeToStyle on the current Dear ImGui context's style, with the use-custom-theme flag and the custom
// colours of the configuration store. UI thread only; a context must exist.
void ApplyTheme(int theme, const ConfigManager& config);

//-----------------------------------------------------------------------------
// Readable colours
//-----------------------------------------------------------------------------
// Text and glyphs must stand out from what they are drawn on by at least this contrast ratio (the ratio of
// the lighter colour's relative luminance plus 0.05 to the darker's), on every built-in theme.
inline constexpr float kMinTextContrast = 3.0f;
// Popups and combo lists are at least this opaque, so the text behind them does not show through.
inline constexpr float kMinPopupAlpha = 1.0f;
// The backings the theme's text stands on as a label: buttons, selectable rows and menu items, input
// fields and check boxes, and tabs, each bare, hovered and pressed (or selected).
inline constexpr ImGuiCol kLabelBackings[] = {ImGuiCol_Button,         ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive,
                                              ImGuiCol_Header,         ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive,
                                              ImGuiCol_FrameBg,        ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive,
                                              ImGuiCol_Tab,            ImGuiCol_TabHovered,    ImGuiCol_TabSelected};

// The relative luminance of a colour's red, green and blue (sRGB; alpha ignored), 0..1.
float RelativeLuminance(const ImVec4& color);
// The contrast ratio of two opaque colours, 1..21.
float ContrastRatio(const ImVec4& a, const ImVec4& b);
// The lowest contrast ratio of `color`, as drawn (Composite) on each of `backgrounds`, against that
// background (21 when there are none).
float WorstContrast(const ImVec4& color, std::span<const ImVec4> backgrounds);
// What the window shows where `top` is drawn with its alpha over the opaque `below`: both as the renderer
// gets them and the blend as the frame keeps it, 8 bits a channel, each rounded to the nearest step.
ImVec4 Composite(const ImVec4& top, const ImVec4& below);
// The opaque colours a theme's text can sit on when drawn straight on a `surface` slot (WindowBg, ChildBg,
// PopupBg): that slot over the window background over what is behind the window, the black of the frame
// or each corner of the theme's gradient. `depth` child windows inside one another each lay a see-through
// ChildBg over the one below (for the other slots it is ignored).
std::vector<ImVec4> ThemeSurfaces(const ImGuiStyle& style, int theme, StyleSlot surface, int depth = 1);
// `color` kept as it is when `worstContrast` of it reaches kMinTextContrast, else moved towards black or
// white (whichever reaches it sooner, in steps fine enough to keep its hue) just far enough; the best it
// can do otherwise. Its alpha stays. (What a text moved on a fixed ground and a fill moved under a fixed
// text share.)
ImVec4 MovedUntilReadable(const ImVec4& color, const std::function<float(const ImVec4&)>& worstContrast);
// `accent` kept as it is when it reaches kMinTextContrast on every one of `backgrounds`, else moved
// towards black or white (whichever reaches it sooner) just far enough; the best it can do otherwise.
ImVec4 ReadableOn(const ImVec4& accent, std::span<const ImVec4> backgrounds);
// The mirror of ReadableOn, for a fill under a fixed text (a button's frame under its label): `fill` kept
// as it is when `text` reads on it, each as drawn (the fill with its alpha over each of `below`, the text
// over that), else made lighter or darker just far enough; the best it can do otherwise.
ImVec4 FillReadableUnder(const ImVec4& fill, const ImVec4& text, std::span<const ImVec4> below);
// Makes the style of `theme` readable where its tables fall short: popups and combo lists opaque, the
// disabled text and the backings of labels (kLabelBackings: buttons, rows, input fields and tabs, hovered
// and pressed too) moved just far enough to reach kMinTextContrast on the theme's child and popup
// surfaces. Colours that already reach it stay.
void MakeThemeReadable(ImGuiStyle& style, int theme);
