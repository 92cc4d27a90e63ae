/*
 * Matches the launcher's 60 slot names against the names Dear ImGui reports for its own colour
 * indices, building a two-way index table once on first use. Dear ImGui styles are read into
 * slot-ordered colours through that table. Every lookup is range-checked and answers "" or -1
 * instead of indexing out of bounds.
 */
#include "core/style_slots.h"

#include <cstring>

#include "core/style_slots_imgui.h"

namespace {

// The names must stay in exactly the StyleSlot enum order, since a slot number indexes this array
// directly.
constexpr const char* kSlotNames[kStyleSlotCount] = {
    "Text", "TextDisabled", "WindowBg", "ChildBg", "PopupBg", "Border", "BorderShadow", "FrameBg",
    "FrameBgHovered", "FrameBgActive", "TitleBg", "TitleBgActive", "TitleBgCollapsed", "MenuBarBg",
    "ScrollbarBg", "ScrollbarGrab", "ScrollbarGrabHovered", "ScrollbarGrabActive", "CheckMark", "SliderGrab",
    "SliderGrabActive", "Button", "ButtonHovered", "ButtonActive", "Header", "HeaderHovered", "HeaderActive",
    "Separator", "SeparatorHovered", "SeparatorActive", "ResizeGrip", "ResizeGripHovered", "ResizeGripActive",
    "InputTextCursor", "TabHovered", "Tab", "TabSelected", "TabSelectedOverline", "TabDimmed",
    "TabDimmedSelected", "TabDimmedSelectedOverline", "PlotLines", "PlotLinesHovered", "PlotHistogram",
    "PlotHistogramHovered", "TableHeaderBg", "TableBorderStrong", "TableBorderLight", "TableRowBg",
    "TableRowBgAlt", "TextLink", "TextSelectedBg", "TreeLines", "DragDropTarget", "DragDropTargetBg",
    "UnsavedMarker", "NavCursor", "NavWindowingHighlight", "NavWindowingDimBg", "ModalWindowDimBg",
};

// Both directions of the name match, built once. Dear ImGui's names come from a switch over its enum,
// so this follows whatever version the program is built with.
struct SlotMapping
{
    int slotToImGui[kStyleSlotCount];
    int imguiToSlot[ImGuiCol_COUNT];

    SlotMapping()
    {
        // -1 stays for any slot whose name Dear ImGui never reports, such as DragDropTargetBg in a
        // build that lacks it.
        for (int& index : slotToImGui)
            index = -1;
        for (int col = 0; col < ImGuiCol_COUNT; ++col)
        {
            imguiToSlot[col] = -1;
            const char* name = ImGui::GetStyleColorName(col);
            // At most 60 string compares per Dear ImGui colour, done only once; the first matching
            // slot wins.
            for (int slot = 0; slot < kStyleSlotCount; ++slot)
            {
                if (std::strcmp(kSlotNames[slot], name) == 0)
                {
                    slotToImGui[slot] = col;
                    imguiToSlot[col] = slot;
                    break;
                }
            }
        }
    }
};

const SlotMapping& Mapping()
{
    // Built on the first call, after which every lookup reads the same tables; the initialisation
    // of this static runs once even with several threads.
    static const SlotMapping mapping;
    return mapping;
}

} // namespace

const char* StyleSlotName(int slot)
{
    return slot >= 0 && slot < kStyleSlotCount ? kSlotNames[slot] : "";
}

int StyleSlotToImGuiCol(int slot)
{
    return slot >= 0 && slot < kStyleSlotCount ? Mapping().slotToImGui[slot] : -1;
}

int ImGuiColToStyleSlot(int imguiCol)
{
    return imguiCol >= 0 && imguiCol < ImGuiCol_COUNT ? Mapping().imguiToSlot[imguiCol] : -1;
}

StyleSlotColors StyleSlotColorsOf(const ImGuiStyle& style)
{
    StyleSlotColors colors;
    const int textCol = StyleSlotToImGuiCol(StyleSlot_Text);
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
    {
        const int col = StyleSlotToImGuiCol(slot);
        if (col >= 0)
            colors[slot] = ToRgba(style.Colors[col]);
        else if (slot == StyleSlot_UnsavedMarker)
            colors[slot] = ToRgba(style.Colors[textCol]);
        else
            colors[slot] = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return colors;
}

StyleSlotColors BuiltInStyleSlotColors(bool light)
{
    // A local style, so the style in use is left untouched.
    ImGuiStyle style;
    if (light)
        ImGui::StyleColorsLight(&style);
    else
        ImGui::StyleColorsDark(&style);
    return StyleSlotColorsOf(style);
}
