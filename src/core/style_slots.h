// The 60 style colour slots of the launcher (how they meet Dear ImGui's colour table is in
// core/style_slots_imgui.h).
//
// Themes, the custom colours of "config.json" and the colour names of the language packs all count 60
// slots in this order. Dear ImGui's own table is shorter in some versions (1.92.2 lacks DragDropTargetBg
// and UnsavedMarker), so a slot is never used as an index into ImGuiStyle::Colors: StyleSlotToImGuiCol
// maps it by name, and a slot this Dear ImGui lacks is kept, saved and edited but not applied.
#pragma once

#include <array>

#include "core/rgba.h"

enum StyleSlot : int
{
    StyleSlot_Text = 0,
    StyleSlot_TextDisabled,
    StyleSlot_WindowBg,
    StyleSlot_ChildBg,
    StyleSlot_PopupBg,
    StyleSlot_Border,
    StyleSlot_BorderShadow,
    StyleSlot_FrameBg,
    StyleSlot_FrameBgHovered,
    StyleSlot_FrameBgActive,
    StyleSlot_TitleBg,
    StyleSlot_TitleBgActive,
    StyleSlot_TitleBgCollapsed,
    StyleSlot_MenuBarBg,
    StyleSlot_ScrollbarBg,
    StyleSlot_ScrollbarGrab,
    StyleSlot_ScrollbarGrabHovered,
    StyleSlot_ScrollbarGrabActive,
    StyleSlot_CheckMark,
    StyleSlot_SliderGrab,
    StyleSlot_SliderGrabActive,
    StyleSlot_Button,
    StyleSlot_ButtonHovered,
    StyleSlot_ButtonActive,
    StyleSlot_Header,
    StyleSlot_HeaderHovered,
    StyleSlot_HeaderActive,
    StyleSlot_Separator,
    StyleSlot_SeparatorHovered,
    StyleSlot_SeparatorActive,
    StyleSlot_ResizeGrip,
    StyleSlot_ResizeGripHovered,
    StyleSlot_ResizeGripActive,
    StyleSlot_InputTextCursor,
    StyleSlot_TabHovered,
    StyleSlot_Tab,
    StyleSlot_TabSelected,
    StyleSlot_TabSelectedOverline,
    StyleSlot_TabDimmed,
    StyleSlot_TabDimmedSelected,
    StyleSlot_TabDimmedSelectedOverline,
    StyleSlot_PlotLines,
    StyleSlot_PlotLinesHovered,
    StyleSlot_PlotHistogram,
    StyleSlot_PlotHistogramHovered,
    StyleSlot_TableHeaderBg,
    StyleSlot_TableBorderStrong,
    StyleSlot_TableBorderLight,
    StyleSlot_TableRowBg,
    StyleSlot_TableRowBgAlt,
    StyleSlot_TextLink,
    StyleSlot_TextSelectedBg,
    StyleSlot_TreeLines,
    StyleSlot_DragDropTarget,
    StyleSlot_DragDropTargetBg,
    StyleSlot_UnsavedMarker,
    StyleSlot_NavCursor,
    StyleSlot_NavWindowingHighlight,
    StyleSlot_NavWindowingDimBg,
    StyleSlot_ModalWindowDimBg,
    StyleSlot_COUNT
};

inline constexpr int kStyleSlotCount = StyleSlot_COUNT;
static_assert(kStyleSlotCount == 60);

// One colour per slot, in slot order.
using StyleSlotColors = std::array<Rgba, kStyleSlotCount>;

// The slot's name as Dear ImGui names its colour ("Text", "NavCursor", "DragDropTargetBg", ...);
// "" for a number outside 0..59.
const char* StyleSlotName(int slot);

// Dear ImGui's built-in dark or light colour set as 60 slot colours (no context needed).
StyleSlotColors BuiltInStyleSlotColors(bool light);
