// How the 60 style colour slots (core/style_slots.h) meet Dear ImGui's colour table, and the one pair of
// conversions between the plain colours below the screens and Dear ImGui's: for code that draws or
// applies a style.
#pragma once

#include "imgui.h"

#include "core/rgba.h"
#include "core/style_slots.h"

// The packing of PackRgba is Dear ImGui's (a build that packs BGRA would need it changed).
static_assert(PackRgba(1, 2, 3, 4) == IM_COL32(1, 2, 3, 4));

inline ImVec4 ToImVec4(const Rgba& color)
{
    return ImVec4(color.r, color.g, color.b, color.a);
}

inline Rgba ToRgba(const ImVec4& color)
{
    return Rgba{color.x, color.y, color.z, color.w};
}

// The ImGuiCol_ index of the slot in the Dear ImGui this program is built with, found by name;
// -1 when that Dear ImGui has no such colour or the number is outside 0..59.
int StyleSlotToImGuiCol(int slot);

// The slot of an ImGuiCol_ index; -1 when no slot carries that name.
int ImGuiColToStyleSlot(int imguiCol);

// The 60 colours of a style, slot by slot. A slot this Dear ImGui lacks gets the colour that Dear ImGui's
// newer versions give it: DragDropTargetBg transparent, UnsavedMarker the style's Text colour.
StyleSlotColors StyleSlotColorsOf(const ImGuiStyle& style);
