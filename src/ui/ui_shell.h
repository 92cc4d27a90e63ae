// The arithmetic of the launcher window's shell: the cycling theme's corner colours (which themes draw a
// gradient at all is IsGradientTheme), the size and place a dialog may take in the launcher window (with
// the calls that give them to the next window), the width a wrapped line takes in a window that sizes
// itself to its content (with the call that draws such a line), cutting a text to a byte budget without
// splitting a character, and wrapping a text whose paths break at their separators.
#pragma once

#include "imgui.h"

#include <array>
#include <cfloat>
#include <cstddef>
#include <functional>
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

// Where a dialog of `size` whose upper left corner is at `pos` stands in a launcher window of `window`, axis
// by axis: where it lies wholly inside the window, where it is (a dialog the user moved keeps its place);
// else moved only as far as it must to lie kDialogMargin inside the window's edges, or centred where the
// room between the margins is too small for it (and at the window's left or top edge where the window is).
ImVec2 DialogPosWithin(ImVec2 pos, ImVec2 size, ImVec2 window);

// The next window, the dialog `name` (the name its Begin is given), opens centred in the launcher window at
// `designed` size (`cond` as for ImGui::SetNextWindowSize), or at the room there is where the launcher
// window is smaller (DialogSizeWithin), and is never made smaller than `least` or larger than `most`, nor,
// whether it opens now or stayed from an earlier opening, larger than that room (both limits are taken
// within the room). Once shown it stays inside the launcher window as either changes size: centred while
// the user has not moved it; else where the user put it, moved back inside only as far as it must
// (DialogPosWithin, for the size it takes in this frame).
void PlaceDialog(const char* name, ImVec2 designed, ImGuiCond cond, ImVec2 least = ImVec2(0.0f, 0.0f),
                 ImVec2 most = ImVec2(FLT_MAX, FLT_MAX));

// How wide a wrapped line in a window that sizes itself to its content (a menu, a dialog fitted to its
// text) may be, in font sizes: about a line of a book.
inline constexpr float kOwnLineFontSizes = 20.0f;

// The width a line wrapped from `cursorX` (window coordinates, the window's left padding included) takes
// in a window that sizes itself to its content, in a launcher window `windowWidth` wide: `wanted`, but no
// more than reaches the right padding (`paddingX`) of a dialog as wide as the launcher window lets a
// dialog be (DialogSizeWithin); never below 0.
float OwnLineWidth(float wanted, float cursorX, float paddingX, float windowWidth);

// The same for the current window at the cursor, `fontSizes` font sizes wanted. Such a window has no
// right edge to wrap at on its first frame: wrapped there (at wrap position 0, or at the content region's
// width), every word is a line of its own, and the window opens tall and narrow, pushed up to the screen's
// top; a line with a width of its own measures the same on every frame.
float OwnLineWidth(float fontSizes = kOwnLineFontSizes);

// `text` at the cursor in `color`, wrapped `width` pixels from where it starts (at its blanks, or inside a
// word longer than a whole line). No wider than it needs: a short text takes its own width.
void TextWrappedToWidth(ImVec4 color, std::string_view text, float width);
// The same in the text colour, at OwnLineWidth(): a line of a menu or a self-sized dialog.
void TextWrappedOwnWidth(std::string_view text);

// The height the window `name` needs to show everything it drew in its last frame without a scroll bar
// (its content, padding and decorations, at most the launcher window's height); 0 when it was not drawn.
// Call before anything is set for the next window.
float DialogContentHeight(const char* name);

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

// `text` with line breaks where it is to wrap at `room` pixels as measured by `width`: at a blank (the blank
// goes; so do the blanks that would start a line), or, where a word (a path) does not fit the rest of the
// line, after a '/' or '\\' in it, as many of its names on the line as fit. A name or word longer than a
// whole line is broken where it must, between characters. Line breaks already in the text stay.
std::string WrapAtSeparators(const std::string& text, float room, const std::function<float(const std::string&)>& width);
// A path alone wrapped the same way, but for its blanks, which belong to its names: it breaks only after a
// separator, or inside a name longer than a whole line.
std::string WrapPathAtSeparators(const std::string& path, float room, const std::function<float(const std::string&)>& width);
// A path with a note after it ("<path> (<volume label>)"): the path wrapped as WrapPathAtSeparators, then
// the note after a blank where it fits the path's last line, else on lines of its own (WrapAtSeparators).
// An empty note adds nothing.
std::string WrapPathWithNote(const std::string& path, const std::string& note, float room,
                             const std::function<float(const std::string&)>& width);
