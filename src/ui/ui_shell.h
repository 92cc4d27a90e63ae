// The arithmetic of the launcher window's shell: the cycling theme's corner colours (which themes draw a
// gradient at all is IsGradientTheme), and cutting a text to a byte budget without splitting a character.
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
