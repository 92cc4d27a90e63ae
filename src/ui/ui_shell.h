// The arithmetic of the launcher window's shell: the cycling theme's corner colours (which themes draw a
// gradient at all is IsGradientTheme), the size a dialog may take in the launcher window (with the two
// calls that give it to the next window), and cutting a text to a byte budget without splitting a
// character.
#pragma once

#include "imgui.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/setting_ids.h"

// The corner colours (upper-left, upper-right, lower-right, lower-left) of the cycling theme (Shifting) at
// `time` seconds: hues time * 0.1 + 0, 0.25, 0.5, 0.75 (each modulo 1) at saturation 0.8 and value 0.6, opaque,
// each channel truncated to 0..255.
std::array<ImU32, 4> CyclingGradientColors(float time);

// The room a dialog leaves between itself and each edge of the launcher window.
inline constexpr float kDialogMargin = 16.0f;

// The size a dialog designed at `designed` takes in a launcher window of `window`: on each axis the designed
// size where it fits with kDialogMargin on both sides, else all the room there is (never below 0). A
// designed 0 (the dialog fits its content on that axis) stays 0.
ImVec2 DialogSizeWithin(ImVec2 designed, ImVec2 window);

// The next window (a dialog) opens centred in the launcher window at `designed` size (`cond` as for
// ImGui::SetNextWindowSize), or at the room there is where the launcher window is smaller
// (DialogSizeWithin), and can never be made, or stay from an earlier opening, larger than that room.
void PlaceDialog(ImVec2 designed, ImGuiCond cond);
// The next window's size limits, for a resizable dialog that has limits of its own: each no larger than
// the room in the launcher window. Call after PlaceDialog, whose own limits it replaces.
void LimitDialogSize(ImVec2 least, ImVec2 most);

// The length of the longest prefix of `text` that is at most `maxBytes` long and does not end inside a
// UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// `text` cut so that it fits `room` pixels as measured by `width` once "..." is appended: unchanged when
// the whole text fits; otherwise characters are dropped from the end (never fewer than `minBytes` bytes,
// or the whole text when it is shorter) while text + "..." is too wide, and "..." is appended. Characters
// are never split.
template <typename Measure>
std::string FitWithEllipsis(const std::string& text, float room, std::size_t minBytes, Measure&& width)
{
    if (width(text) <= room)
        return text;
    std::string cut = text;
    while (cut.size() > minBytes && width(cut + "...") > room)
    {
        const std::size_t shorter = Utf8PrefixLength(cut, cut.size() - 1);
        if (shorter < minBytes)
            break;
        cut.resize(shorter);
    }
    return cut + "...";
}
