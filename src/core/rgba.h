// Colours as plain values, for the layers below the screens: the configuration store keeps the custom
// colours and the gradient corners in these types, and only code that draws converts them to Dear ImGui's
// (core/style_slots_imgui.h), so a file that never draws need not compile imgui.h.
#pragma once

#include <cstdint>

// A colour with straight (not premultiplied) components from 0 to 1, laid out as Dear ImGui's ImVec4
// (x, y, z, w): &r is a float[4] for a colour editor.
struct Rgba
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// A colour packed in 32 bits as Dear ImGui packs it (IM_COL32): red in the lowest byte, alpha in the
// highest.
using PackedRgba = std::uint32_t;

constexpr PackedRgba PackRgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return static_cast<PackedRgba>(r) | static_cast<PackedRgba>(g) << 8 | static_cast<PackedRgba>(b) << 16 |
           static_cast<PackedRgba>(a) << 24;
}
