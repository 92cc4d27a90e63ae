/*
 * Checks the theme code against values written out here rather than taken from its tables. It
 * covers the mapping between StyleSlot numbers and Dear ImGui colours, the built-in slot sets,
 * each of themes 1 to 19 by family, and the behaviour for custom, unknown and switched themes.
 * FamilyOf groups the theme numbers. kAlphas gives each slot's alpha for each family, and
 * kKeyColors gives nine key red-green-blue values for each theme. Applied runs only
 * ApplyThemeTables. ApplyThemeToStyle, which adds the readability pass, is compared against
 * Applied only where that pass should change nothing.
 */
#include "core/themes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <tuple>

#include "core/config_manager.h"
#include "core/style_slots.h"
#include "core_fixtures.h"

namespace {

// ---- The fixed values of the themes, written out independently of the code's tables

enum Family
{
    // The enumerator values 0 to 5 index AlphaRow::alpha, so their order must match the column
    // order of kAlphas.
    Light,
    Solid,
    Tinted,
    Discord,
    Glass,
    Gradient
};

// The default covers 12 to 19 here. For 0 or 20 it would also answer Gradient, so it is only
// called for themes 1 to 19.
Family FamilyOf(int theme)
{
    switch (theme)
    {
    case 1: return Light;
    case 2: case 6: case 7: return Solid;
    case 3: case 4: case 5: return Tinted;
    case 8: return Discord;
    case 9: case 10: case 11: return Glass;
    default: return Gradient;
    }
}

// Alpha of each assigned slot per family (light, solid, tinted, Discord, glass, gradient); -1 = not assigned.
struct AlphaRow
{
    StyleSlot slot;
    // Indexed by Family; X marks a slot that the family must leave unassigned.
    float alpha[6];
};
// -1 can never be a real alpha, so any negative entry means not assigned.
constexpr float X = -1.0f;
// There are 52 rows. Solid is the only family with X in ChildBg, PopupBg, Border, TitleBgCollapsed
// and MenuBarBg. BorderShadow is X for both solid and tinted. Light, Discord, glass and gradient
// assign all 52.
const AlphaRow kAlphas[] = {
    { StyleSlot_Text, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_TextDisabled, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_WindowBg, { 1, 1, 0, 1, 0, 0 } },
    { StyleSlot_ChildBg, { 1, X, 0.5f, 1, 0.5f, 0.5f } },
    { StyleSlot_PopupBg, { 1, X, 0.95f, 0.98f, 0.95f, 0.95f } },
    { StyleSlot_Border, { 0.6f, X, 0.8f, 0.8f, 0.8f, 0.8f } },
    { StyleSlot_BorderShadow, { 0, X, X, 0, 0, 0 } },
    { StyleSlot_FrameBg, { 1, 0.5f, 0.5f, 1, 0.5f, 0.6f } },
    { StyleSlot_FrameBgHovered, { 1, 0.7f, 0.7f, 0.9f, 0.7f, 0.8f } },
    { StyleSlot_FrameBgActive, { 1, 0.9f, 0.9f, 0.6f, 0.9f, 0.9f } },
    { StyleSlot_TitleBg, { 1, 1, 0.9f, 1, 0.9f, 0.9f } },
    { StyleSlot_TitleBgActive, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_TitleBgCollapsed, { 0.8f, X, 0.8f, 0.8f, 0.8f, 0.8f } },
    { StyleSlot_MenuBarBg, { 1, X, 0.8f, 1, 0.8f, 0.8f } },
    { StyleSlot_ScrollbarBg, { 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f } },
    { StyleSlot_ScrollbarGrab, { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f } },
    { StyleSlot_ScrollbarGrabHovered, { 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f } },
    { StyleSlot_ScrollbarGrabActive, { 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f } },
    { StyleSlot_CheckMark, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_SliderGrab, { 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f } },
    { StyleSlot_SliderGrabActive, { 1, 0.9f, 0.9f, 1, 0.9f, 0.9f } },
    { StyleSlot_Button, { 0.9f, 1, 0.8f, 0.9f, 0.8f, 0.85f } },
    { StyleSlot_ButtonHovered, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_ButtonActive, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_Header, { 0.4f, 0.7f, 0.7f, 0.6f, 0.7f, 0.7f } },
    { StyleSlot_HeaderHovered, { 0.6f, 0.9f, 0.9f, 0.8f, 0.9f, 0.9f } },
    { StyleSlot_HeaderActive, { 0.8f, 1, 1, 1, 1, 1 } },
    { StyleSlot_Separator, { 0.5f, 0.7f, 0.7f, 0.5f, 0.7f, 0.7f } },
    { StyleSlot_SeparatorHovered, { 0.7f, 0.8f, 0.8f, 0.7f, 0.8f, 0.8f } },
    { StyleSlot_SeparatorActive, { 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f } },
    { StyleSlot_ResizeGrip, { 0.5f, 0.7f, 0.7f, 0.5f, 0.7f, 0.7f } },
    { StyleSlot_ResizeGripHovered, { 0.7f, 0.8f, 0.8f, 0.7f, 0.8f, 0.8f } },
    { StyleSlot_ResizeGripActive, { 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f } },
    { StyleSlot_TabHovered, { 0.6f, 0.9f, 0.9f, 0.7f, 0.9f, 0.9f } },
    { StyleSlot_Tab, { 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.85f } },
    { StyleSlot_TabSelected, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_TabSelectedOverline, { 0.8f, 1, 1, 1, 1, 1 } },
    { StyleSlot_TabDimmed, { 0.6f, 0.8f, 0.8f, 0.6f, 0.8f, 0.8f } },
    { StyleSlot_TabDimmedSelected, { 0.7f, 1, 1, 0.8f, 1, 1 } },
    { StyleSlot_TabDimmedSelectedOverline, { 0.5f, 1, 1, 0.8f, 1, 1 } },
    { StyleSlot_PlotLines, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_PlotLinesHovered, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_PlotHistogram, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_PlotHistogramHovered, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_TableHeaderBg, { 1, 0.8f, 0.8f, 0.9f, 0.8f, 0.85f } },
    { StyleSlot_TableBorderStrong, { 0.8f, 1, 1, 0.8f, 1, 1 } },
    { StyleSlot_TableBorderLight, { 0.5f, 0.7f, 0.7f, 0.6f, 0.7f, 0.7f } },
    { StyleSlot_TableRowBg, { 0.8f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f } },
    { StyleSlot_TableRowBgAlt, { 0.8f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f } },
    { StyleSlot_TextSelectedBg, { 0.35f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f } },
    { StyleSlot_NavCursor, { 1, 1, 1, 1, 1, 1 } },
    { StyleSlot_ModalWindowDimBg, { 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f } },
};

struct Rgb
{
    float r, g, b;
};
using OptRgb = std::optional<Rgb>;
// Marks a key slot the theme leaves unassigned.
constexpr std::nullopt_t N = std::nullopt;

// Key colours per theme: WindowBg, ChildBg, FrameBg, TitleBgActive, Button, ButtonHovered, Header, CheckMark,
// ModalWindowDimBg.
const StyleSlot kKeySlots[9] = { StyleSlot_WindowBg, StyleSlot_ChildBg, StyleSlot_FrameBg, StyleSlot_TitleBgActive, StyleSlot_Button,
                                 StyleSlot_ButtonHovered, StyleSlot_Header, StyleSlot_CheckMark, StyleSlot_ModalWindowDimBg };
// The row index is the theme number, so row 0 stays empty and rows 1 to 19 are used; column k
// belongs to kKeySlots[k]. Only themes 2, 6 and 7 have N, and it is in ChildBg, matching the solid
// family's X for ChildBg in kAlphas.
const OptRgb kKeyColors[20][9] = {
    {},
    { Rgb{ 0.98f, 0.98f, 0.99f }, Rgb{ 0.92f, 0.92f, 0.95f }, Rgb{ 0.9f, 0.9f, 0.95f }, Rgb{ 0.75f, 0.8f, 0.95f }, Rgb{ 0.2f, 0.5f, 0.9f }, Rgb{ 0.3f, 0.6f, 1 }, Rgb{ 0.2f, 0.5f, 0.9f }, Rgb{ 0.2f, 0.5f, 0.9f }, Rgb{ 0, 0, 0 } },
    { Rgb{ 0.06f, 0.06f, 0.15f }, N, Rgb{ 0.1f, 0.1f, 0.2f }, Rgb{ 0.1f, 0.1f, 0.25f }, Rgb{ 0.2f, 0.3f, 0.9f }, Rgb{ 0.3f, 0.4f, 1 }, Rgb{ 0.2f, 0.3f, 0.6f }, Rgb{ 0.3f, 0.4f, 0.8f }, Rgb{ 0, 0, 0.05f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.05f, 0.2f, 0.05f }, Rgb{ 0.08f, 0.25f, 0.08f }, Rgb{ 0.1f, 0.5f, 0.1f }, Rgb{ 0.15f, 0.8f, 0.15f }, Rgb{ 0.25f, 1, 0.25f }, Rgb{ 0.2f, 0.9f, 0.2f }, Rgb{ 0.3f, 1, 0.3f }, Rgb{ 0, 0.15f, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.2f, 0.05f, 0.05f }, Rgb{ 0.25f, 0.08f, 0.08f }, Rgb{ 0.5f, 0.1f, 0.1f }, Rgb{ 0.8f, 0.15f, 0.15f }, Rgb{ 1, 0.25f, 0.25f }, Rgb{ 0.9f, 0.2f, 0.2f }, Rgb{ 1, 0.3f, 0.3f }, Rgb{ 0.15f, 0, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.12f, 0.05f, 0.2f }, Rgb{ 0.15f, 0.08f, 0.25f }, Rgb{ 0.3f, 0.1f, 0.5f }, Rgb{ 0.6f, 0.15f, 0.8f }, Rgb{ 0.8f, 0.25f, 1 }, Rgb{ 0.7f, 0.2f, 0.9f }, Rgb{ 0.8f, 0.3f, 1 }, Rgb{ 0.05f, 0, 0.15f } },
    { Rgb{ 0.15f, 0.1f, 0.05f }, N, Rgb{ 0.2f, 0.15f, 0.1f }, Rgb{ 0.25f, 0.15f, 0.1f }, Rgb{ 0.9f, 0.5f, 0.1f }, Rgb{ 1, 0.7f, 0.2f }, Rgb{ 0.9f, 0.5f, 0.1f }, Rgb{ 1, 0.7f, 0.2f }, Rgb{ 0.1f, 0.05f, 0 } },
    { Rgb{ 0.15f, 0.15f, 0.15f }, N, Rgb{ 0.2f, 0.2f, 0.2f }, Rgb{ 0.2f, 0.2f, 0.2f }, Rgb{ 0.4f, 0.4f, 0.4f }, Rgb{ 0.6f, 0.6f, 0.6f }, Rgb{ 0.4f, 0.4f, 0.4f }, Rgb{ 0.6f, 0.6f, 0.6f }, Rgb{ 0, 0, 0 } },
    { Rgb{ 0.08f, 0.09f, 0.12f }, Rgb{ 0.1f, 0.11f, 0.15f }, Rgb{ 0.13f, 0.14f, 0.18f }, Rgb{ 0.345f, 0.396f, 0.949f }, Rgb{ 0.345f, 0.396f, 0.949f }, Rgb{ 0.447f, 0.537f, 0.855f }, Rgb{ 0.345f, 0.396f, 0.949f }, Rgb{ 0.345f, 0.396f, 0.949f }, Rgb{ 0, 0, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.1f, 0.1f, 0.2f }, Rgb{ 0.1f, 0.15f, 0.3f }, Rgb{ 0.2f, 0.2f, 0.5f }, Rgb{ 0.2f, 0.3f, 0.6f }, Rgb{ 0.3f, 0.4f, 0.8f }, Rgb{ 0.2f, 0.3f, 0.6f }, Rgb{ 0.3f, 0.4f, 0.8f }, Rgb{ 0, 0, 0.1f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.2f, 0.1f, 0.05f }, Rgb{ 0.25f, 0.15f, 0.1f }, Rgb{ 0.4f, 0.2f, 0.1f }, Rgb{ 0.9f, 0.5f, 0.1f }, Rgb{ 1, 0.6f, 0.2f }, Rgb{ 0.9f, 0.5f, 0.1f }, Rgb{ 1, 0.7f, 0.2f }, Rgb{ 0.1f, 0.05f, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.05f, 0.2f, 0.25f }, Rgb{ 0.05f, 0.25f, 0.3f }, Rgb{ 0.1f, 0.3f, 0.35f }, Rgb{ 0.1f, 0.5f, 0.6f }, Rgb{ 0.2f, 0.6f, 0.7f }, Rgb{ 0.1f, 0.5f, 0.6f }, Rgb{ 0.2f, 0.6f, 0.7f }, Rgb{ 0, 0.1f, 0.15f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.15f, 0.04f, 0.04f }, Rgb{ 0.25f, 0.06f, 0.06f }, Rgb{ 0.5f, 0.1f, 0.1f }, Rgb{ 0.7f, 0.15f, 0.15f }, Rgb{ 0.9f, 0.25f, 0.25f }, Rgb{ 0.8f, 0.2f, 0.2f }, Rgb{ 1, 0.3f, 0.3f }, Rgb{ 0.15f, 0, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.04f, 0.15f, 0.04f }, Rgb{ 0.06f, 0.25f, 0.06f }, Rgb{ 0.1f, 0.5f, 0.1f }, Rgb{ 0.15f, 0.7f, 0.15f }, Rgb{ 0.25f, 0.9f, 0.25f }, Rgb{ 0.2f, 0.8f, 0.2f }, Rgb{ 0.3f, 1, 0.3f }, Rgb{ 0, 0.15f, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.1f, 0.04f, 0.18f }, Rgb{ 0.15f, 0.06f, 0.25f }, Rgb{ 0.3f, 0.1f, 0.5f }, Rgb{ 0.5f, 0.15f, 0.7f }, Rgb{ 0.7f, 0.25f, 0.9f }, Rgb{ 0.6f, 0.2f, 0.8f }, Rgb{ 0.8f, 0.3f, 1 }, Rgb{ 0.05f, 0, 0.15f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.05f, 0.12f, 0.18f }, Rgb{ 0.08f, 0.2f, 0.28f }, Rgb{ 0.15f, 0.35f, 0.5f }, Rgb{ 0.2f, 0.65f, 0.75f }, Rgb{ 0.3f, 0.8f, 0.9f }, Rgb{ 0.8f, 0.5f, 0.1f }, Rgb{ 0.2f, 0.8f, 0.9f }, Rgb{ 0, 0.05f, 0.1f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.18f, 0.04f, 0.12f }, Rgb{ 0.25f, 0.08f, 0.18f }, Rgb{ 0.5f, 0.15f, 0.4f }, Rgb{ 0.75f, 0.2f, 0.6f }, Rgb{ 0.9f, 0.3f, 0.8f }, Rgb{ 0.8f, 0.25f, 0.65f }, Rgb{ 0.9f, 0.4f, 0.8f }, Rgb{ 0.15f, 0, 0.1f } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.15f, 0.03f, 0.05f }, Rgb{ 0.25f, 0.05f, 0.07f }, Rgb{ 0.6f, 0.1f, 0.15f }, Rgb{ 0.7f, 0.12f, 0.12f }, Rgb{ 0.9f, 0.2f, 0.2f }, Rgb{ 0.9f, 0.25f, 0.15f }, Rgb{ 1, 0.6f, 0 }, Rgb{ 0.15f, 0, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.15f, 0.1f, 0.1f }, Rgb{ 0.2f, 0.15f, 0.1f }, Rgb{ 0.6f, 0.3f, 0.1f }, Rgb{ 0.6f, 0.25f, 0.1f }, Rgb{ 0.8f, 0.4f, 0.2f }, Rgb{ 0.8f, 0.4f, 0.1f }, Rgb{ 0.8f, 0.8f, 0.2f }, Rgb{ 0.05f, 0.02f, 0 } },
    { Rgb{ 0, 0, 0 }, Rgb{ 0.12f, 0.08f, 0.18f }, Rgb{ 0.18f, 0.12f, 0.25f }, Rgb{ 0.5f, 0.3f, 0.7f }, Rgb{ 0.45f, 0.25f, 0.65f }, Rgb{ 0.7f, 0.5f, 0.9f }, Rgb{ 0.6f, 0.4f, 0.8f }, Rgb{ 0.7f, 0.5f, 0.9f }, Rgb{ 0.05f, 0, 0.1f } },
};

// A slot without a Dear ImGui colour records a failure and yields a zero ImVec4, so the caller's
// checks still run without indexing Colors with -1.
ImVec4 Color(const ImGuiStyle& style, StyleSlot slot)
{
    const int col = StyleSlotToImGuiCol(slot);
    EXPECT_GE(col, 0) << StyleSlotName(slot);
    return col >= 0 ? style.Colors[col] : ImVec4();
}

// Exact float equality with no tolerance, so the code must produce the very same float as the
// literal written here.
void ExpectColor(const ImVec4& actual, float r, float g, float b, float a, const char* what)
{
    EXPECT_EQ(actual.x, r) << what;
    EXPECT_EQ(actual.y, g) << what;
    EXPECT_EQ(actual.z, b) << what;
    EXPECT_EQ(actual.w, a) << what;
}

bool SameColor(const ImVec4& a, const ImVec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A fresh style filled by Dear ImGui's own light or dark set, the base that themes build on.
ImGuiStyle BuiltIn(bool light)
{
    ImGuiStyle style;
    if (light)
        ImGui::StyleColorsLight(&style);
    else
        ImGui::StyleColorsDark(&style);
    return style;
}

// The theme's tables as they are (the readability pass on top is the contrast tests' subject).
ImGuiStyle Applied(int theme, bool useCustom = false, const Rgba* custom = nullptr)
{
    ImGuiStyle style;
    ImGui::StyleColorsLight(&style); // (whatever was there before must not matter)
    // When no custom array is given, the dark built-in slot set is passed as the custom colours.
    const StyleSlotColors none = BuiltInStyleSlotColors(false);
    ApplyThemeTables(style, theme, useCustom, custom ? custom : none.data());
    return style;
}

// Compares all ImGuiCol_COUNT colours exactly and names each one that differs.
void ExpectAllColors(const ImGuiStyle& actual, const ImGuiStyle& expected, const std::string& what)
{
    for (int col = 0; col < ImGuiCol_COUNT; ++col)
        EXPECT_TRUE(SameColor(actual.Colors[col], expected.Colors[col])) << what << ": " << ImGui::GetStyleColorName(col);
}

// ---- Slot mapping

TEST(StyleSlots, MapToDearImGuiByName)
{
    std::set<int> mapped;
    for (int col = 0; col < ImGuiCol_COUNT; ++col)
    {
        // Every Dear ImGui colour must have a slot with the same name, and the slot must map back
        // to the same colour.
        const int slot = ImGuiColToStyleSlot(col);
        ASSERT_GE(slot, 0) << "every Dear ImGui colour has a slot: " << ImGui::GetStyleColorName(col);
        EXPECT_STREQ(StyleSlotName(slot), ImGui::GetStyleColorName(col));
        EXPECT_EQ(StyleSlotToImGuiCol(slot), col);
        mapped.insert(slot);
    }
    // The slots without a colour of this Dear ImGui are exactly those whose names it does not know.
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
        EXPECT_EQ(StyleSlotToImGuiCol(slot) >= 0, mapped.count(slot) == 1) << StyleSlotName(slot);
    // A negative slot number gives -1 rather than an index.
    EXPECT_EQ(StyleSlotToImGuiCol(-1), -1);
    EXPECT_EQ(StyleSlotToImGuiCol(60), -1);
    // These two names are checked directly, because the loop above compares names only for slots
    // that Dear ImGui also has.
    EXPECT_STREQ(StyleSlotName(StyleSlot_DragDropTargetBg), "DragDropTargetBg");
    EXPECT_STREQ(StyleSlotName(StyleSlot_ModalWindowDimBg), "ModalWindowDimBg");
}

TEST(StyleSlots, BuiltInSetsWithDefaultsForMissingSlots)
{
    for (const bool light : { false, true })
    {
        const ImGuiStyle style = BuiltIn(light);
        const StyleSlotColors colors = BuiltInStyleSlotColors(light);
        for (int slot = 0; slot < kStyleSlotCount; ++slot)
        {
            const int col = StyleSlotToImGuiCol(slot);
            if (col >= 0)
            {
                // Each mapped slot copies the built-in colour exactly.
                EXPECT_TRUE(SameColor(ToImVec4(colors[slot]), style.Colors[col])) << StyleSlotName(slot);
            }
        }
        // When this Dear ImGui lacks these slots, they get defaults: UnsavedMarker copies Text,
        // and DragDropTargetBg is fully transparent.
        if (StyleSlotToImGuiCol(StyleSlot_UnsavedMarker) < 0)
        {
            EXPECT_TRUE(SameColor(ToImVec4(colors[StyleSlot_UnsavedMarker]), style.Colors[ImGuiCol_Text]));
        }
        if (StyleSlotToImGuiCol(StyleSlot_DragDropTargetBg) < 0)
        {
            EXPECT_EQ(colors[StyleSlot_DragDropTargetBg].a, 0.0f);
        }
    }
}

// ---- Every theme's fixed values

TEST(Themes, FixedValuesOfEveryTheme)
{
    // Themes 1 to 19 have fixed tables; the numbers around them are tested below.
    for (int theme = 1; theme <= 19; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        const Family family = FamilyOf(theme);
        // Applied starts from the light set, so a dark theme that misses a slot shows up in the
        // unassigned check.
        const ImGuiStyle style = Applied(theme);
        // Only theme 1 builds on the light built-in set. Every other theme's unassigned colours
        // must still equal the dark set.
        const ImGuiStyle base = BuiltIn(theme == 1);

        // Assigned slots and their alphas follow the family; unassigned slots keep the built-in set.
        std::set<int> assigned;
        // The set holds what the theme's table names, not what changed, so a slot assigned its
        // built-in value still counts.
        for (const ThemeColor& assignment : ThemeAssignments(theme))
            assigned.insert(assignment.slot);
        for (const AlphaRow& row : kAlphas)
        {
            const float alpha = row.alpha[family];
            if (alpha < 0)
            {
                EXPECT_EQ(assigned.count(row.slot), 0u) << StyleSlotName(row.slot);
                continue;
            }
            EXPECT_EQ(assigned.count(row.slot), 1u) << StyleSlotName(row.slot);
            // Example: theme 8 is Discord, so its PopupBg alpha must be 0.98f.
            EXPECT_EQ(Color(style, row.slot).w, alpha) << StyleSlotName(row.slot);
        }
        for (int col = 0; col < ImGuiCol_COUNT; ++col)
        {
            // ImGuiColToStyleSlot gives a slot for every Dear ImGui colour, as checked above, so
            // every unassigned colour is compared.
            if (assigned.count(ImGuiColToStyleSlot(col)) == 0)
            {
                EXPECT_TRUE(SameColor(style.Colors[col], base.Colors[col])) << "unassigned " << ImGui::GetStyleColorName(col);
            }
        }
        // The counts follow from kAlphas: solid leaves 6 of the 52 rows unassigned and tinted
        // leaves 1. Matching the count, together with the checks above, proves no slot outside
        // kAlphas is assigned.
        const size_t slotCount = family == Solid ? 46 : family == Tinted ? 51 : 52;
        EXPECT_EQ(assigned.size(), slotCount);

        // Text and TextDisabled.
        if (theme == 1)
        {
            // The light theme uses near-black text, Discord a slightly blue white, and every other
            // theme pure white with a 0.7 grey for disabled text.
            ExpectColor(Color(style, StyleSlot_Text), 0.05f, 0.05f, 0.08f, 1, "Text");
            ExpectColor(Color(style, StyleSlot_TextDisabled), 0.45f, 0.45f, 0.5f, 1, "TextDisabled");
        }
        else if (theme == 8)
        {
            ExpectColor(Color(style, StyleSlot_Text), 0.95f, 0.95f, 0.98f, 1, "Text");
            ExpectColor(Color(style, StyleSlot_TextDisabled), 0.55f, 0.55f, 0.6f, 1, "TextDisabled");
        }
        else
        {
            ExpectColor(Color(style, StyleSlot_Text), 1, 1, 1, 1, "Text");
            ExpectColor(Color(style, StyleSlot_TextDisabled), 0.7f, 0.7f, 0.7f, 1, "TextDisabled");
        }
        // Checked only where assigned, because solid and tinted leave BorderShadow to the base
        // set.
        if (assigned.count(StyleSlot_BorderShadow))
            ExpectColor(Color(style, StyleSlot_BorderShadow), 0, 0, 0, 0, "BorderShadow");
        // These families have WindowBg alpha 0 in kAlphas, and their colour is black too, so the
        // window background is fully transparent black.
        if (family == Tinted || family == Glass || family == Gradient)
            ExpectColor(Color(style, StyleSlot_WindowBg), 0, 0, 0, 0, "WindowBg");

        // Key colours, each with its family's alpha.
        for (int k = 0; k < 9; ++k)
        {
            // kKeyColors is indexed by theme number, which is why its row 0 is empty.
            const OptRgb& key = kKeyColors[theme][k];
            const StyleSlot slot = kKeySlots[k];
            if (!key)
            {
                EXPECT_EQ(assigned.count(slot), 0u) << StyleSlotName(slot);
                continue;
            }
            // alpha would stay 0 only for a slot without a kAlphas row, and all nine key slots
            // have one.
            float alpha = 0;
            for (const AlphaRow& row : kAlphas)
                if (row.slot == slot)
                    alpha = row.alpha[family];
            // Example: theme 8's Button must be (0.345, 0.396, 0.949) with the Discord alpha for
            // Button, 0.9.
            ExpectColor(Color(style, slot), key->r, key->g, key->b, alpha, StyleSlotName(slot));
        }

        // Between 14 and 27 different red-green-blue triples.
        std::set<std::tuple<float, float, float>> triples;
        // Alpha is left out, so the same colour at two alphas counts once.
        for (const ThemeColor& assignment : ThemeAssignments(theme))
            triples.emplace(assignment.color.x, assignment.color.y, assignment.color.z);
        EXPECT_GE(triples.size(), 14u);
        EXPECT_LE(triples.size(), 27u);

        // The table is in slot order and every component lies in 0..1.
        int previous = -1;
        for (const ThemeColor& assignment : ThemeAssignments(theme))
        {
            // Strictly increasing slot numbers also rule out any slot listed twice.
            EXPECT_GT(static_cast<int>(assignment.slot), previous);
            previous = assignment.slot;
            for (const float c : { assignment.color.x, assignment.color.y, assignment.color.z, assignment.color.w })
            {
                EXPECT_GE(c, 0.0f);
                EXPECT_LE(c, 1.0f);
            }
        }
    }
}

TEST(Themes, DarkCustomAndUnknownNumbersGiveTheDarkSet)
{
    const ImGuiStyle dark = BuiltIn(false);
    // Each of these numbers, 20 included because the custom flag is off, gives exactly the dark
    // built-in set, although Applied starts from the light one.
    for (const int theme : { 0, 20, -1, 21, 1000 })
        ExpectAllColors(Applied(theme), dark, "theme " + std::to_string(theme));
}

TEST(Themes, CustomColoursOnlyForTwentyWithTheFlag)
{
    StyleSlotColors custom;
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
        custom[slot] = Rgba{slot / 64.0f, 0.5f, 1.0f - slot / 64.0f, 0.75f};

    const ImGuiStyle style = Applied(20, true, custom.data());
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
    {
        const int col = StyleSlotToImGuiCol(slot);
        if (col >= 0)
        {
            // With the flag on, theme 20 copies each custom colour exactly into its mapped Dear
            // ImGui colour.
            EXPECT_TRUE(SameColor(style.Colors[col], ToImVec4(custom[slot]))) << StyleSlotName(slot);
        }
    }
    // With the flag set, another number applies its own theme.
    ExpectAllColors(Applied(5, true, custom.data()), Applied(5), "theme 5 with the flag");
}

TEST(Themes, SwitchingLeavesNothingBehind)
{
    ImGuiStyle style;
    const StyleSlotColors none = BuiltInStyleSlotColors(false);
    ApplyThemeTables(style, 3, false, none.data());
    // Theme 3 sets WindowBg to alpha 0, and switching to 2 must restore an opaque value instead of
    // keeping theme 3's.
    ApplyThemeTables(style, 2, false, none.data());
    ExpectColor(style.Colors[ImGuiCol_WindowBg], 0.06f, 0.06f, 0.15f, 1, "WindowBg after 3 then 2");

    ApplyThemeTables(style, 1, false, none.data());
    ApplyThemeTables(style, 7, false, none.data());
    // Theme 1 built on the light set. Theme 7 must bring every colour back, unassigned ones to the
    // dark set, so the result equals a fresh apply.
    ExpectAllColors(style, Applied(7), "7 after 1");

    ApplyThemeTables(style, 8, false, none.data());
    ExpectColor(style.Colors[ImGuiCol_WindowBg], 0.08f, 0.09f, 0.12f, 1, "Discord WindowBg");
    // Discord takes its Button alpha, 0.9, from kAlphas.
    ExpectColor(style.Colors[ImGuiCol_Button], 0.345f, 0.396f, 0.949f, 0.9f, "Discord Button");
}

TEST(Themes, OnlyTheColourTableChanges)
{
    ImGuiStyle style;
    style.FrameRounding = 7.0f;
    style.WindowPadding = ImVec2(3.0f, 4.0f);
    style.ItemSpacing = ImVec2(9.0f, 2.0f);
    style.WindowBorderSize = 0.5f;
    style.Alpha = 0.9f;
    style.FontSizeBase = 22.0f;
    style.FontScaleMain = 1.5f;
    style.ScrollbarSize = 17.0f;
    // The copy is taken before the loop, so every theme is compared with the same starting sizes,
    // including out-of-range numbers and custom with the flag.
    const ImGuiStyle before = style;
    const StyleSlotColors custom = BuiltInStyleSlotColors(true);
    for (int theme = -1; theme <= 21; ++theme)
    {
        // The light built-in set is passed as the custom colours with the flag on, so theme 20
        // goes through the custom path too.
        ApplyThemeToStyle(style, theme, true, custom.data());
        EXPECT_EQ(style.FrameRounding, before.FrameRounding) << theme;
        EXPECT_EQ(style.WindowPadding.x, before.WindowPadding.x) << theme;
        EXPECT_EQ(style.WindowPadding.y, before.WindowPadding.y) << theme;
        EXPECT_EQ(style.ItemSpacing.x, before.ItemSpacing.x) << theme;
        EXPECT_EQ(style.WindowBorderSize, before.WindowBorderSize) << theme;
        EXPECT_EQ(style.Alpha, before.Alpha) << theme;
        EXPECT_EQ(style.FontSizeBase, before.FontSizeBase) << theme;
        EXPECT_EQ(style.FontScaleMain, before.FontScaleMain) << theme;
        EXPECT_EQ(style.ScrollbarSize, before.ScrollbarSize) << theme;
    }
}

TEST(Themes, ApplyThemeUsesTheCurrentContextAndTheStore)
{
    core_testing::LogCapture log;
    core_testing::LauncherFolder folder;
    ConfigManager config(folder.DataFolder(), "u");
    // Only WindowBg is given a distinct value, which is enough to see whether the custom colours
    // were used.
    config.GetCustomColors()[StyleSlot_WindowBg] = Rgba{0.125f, 0.25f, 0.5f, 1.0f};

    // ApplyTheme works on ImGui::GetStyle(), so a context must exist before the calls, and it is
    // destroyed at the end.
    ImGuiContext* context = ImGui::CreateContext();
    // The store's flag has not been set yet, so theme 20 must give the dark theme.
    ApplyTheme(20, config);
    ImGuiStyle dark;
    // A null custom array is passed here while the flag is false.
    ApplyThemeToStyle(dark, ThemeId_Dark, false, nullptr);
    ExpectAllColors(ImGui::GetStyle(), dark, "custom theme without the flag");
    config.SetUseCustomTheme(true);
    ApplyTheme(20, config);
    ExpectColor(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], 0.125f, 0.25f, 0.5f, 1.0f, "custom WindowBg");
    ApplyTheme(13, config);
    ImGuiStyle thirteen;
    // Theme 13 ignores the custom colours even with the flag on, so ApplyTheme must match
    // ApplyThemeToStyle for 13.
    ApplyThemeToStyle(thirteen, 13, true, config.GetCustomColors());
    ExpectAllColors(ImGui::GetStyle(), thirteen, "theme 13");
    ImGui::DestroyContext(context);
}

// The readability pass changes only what falls short: a theme that is readable as its tables give it keeps
// every colour but the popup's alpha; the user's own colours are never touched.
TEST(Themes, TheReadabilityPassKeepsWhatIsAlreadyReadable)
{
    const StyleSlotColors none = BuiltInStyleSlotColors(false);
    for (const int theme : {ThemeId_Dark, ThemeId_Light, ThemeId_Blue, ThemeId_GradientOcean})
    {
        ImGuiStyle readable;
        ApplyThemeToStyle(readable, theme, false, none.data());
        ImGuiStyle tables = Applied(theme);
        // For these themes the pass sets only PopupBg's alpha to kMinPopupAlpha, so the expected
        // tables get that one change.
        tables.Colors[ImGuiCol_PopupBg].w = kMinPopupAlpha;
        ExpectAllColors(readable, tables, "theme " + std::to_string(theme));
    }
    StyleSlotColors custom;
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
        custom[slot] = Rgba{0.5f, 0.5f, 0.5f, 0.5f};
    ImGuiStyle own;
    // Grey custom colours at half alpha come out exactly as ApplyThemeTables gives them, PopupBg's
    // alpha included, so the pass changes no custom colour.
    ApplyThemeToStyle(own, ThemeId_Custom, true, custom.data());
    ExpectAllColors(own, Applied(ThemeId_Custom, true, custom.data()), "custom");
}

} // namespace
