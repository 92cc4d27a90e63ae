// Readable colours on the themes: the contrast arithmetic of text against what it is drawn on, and the
// accent colours (installed green, favourite yellow, ...) moved just far enough to stay readable.
#include "core/config_manager.h"
#include "core/themes.h"

#include <algorithm>
#include <cmath>

namespace {

float Linear(float channel)
{
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

ImVec4 Mix(const ImVec4& from, const ImVec4& to, float t)
{
    return ImVec4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, from.w);
}

// Steps of the move towards black or white: fine enough that the colour keeps as much of its hue as it can.
constexpr int kMixSteps = 40;

// A channel as the window is drawn with it, 0..255: Dear ImGui hands the renderer colours of 8 bits a
// channel (rounded as ColorConvertFloat4ToU32 rounds), and the frame holds 8 bits a channel.
float Byte(float channel)
{
    return std::floor(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

float RelativeLuminance(const ImVec4& color)
{
    return 0.2126f * Linear(color.x) + 0.7152f * Linear(color.y) + 0.0722f * Linear(color.z);
}

float ContrastRatio(const ImVec4& a, const ImVec4& b)
{
    const float la = RelativeLuminance(a);
    const float lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float WorstContrast(const ImVec4& color, std::span<const ImVec4> backgrounds)
{
    float worst = 21.0f;
    for (const ImVec4& background : backgrounds)
        worst = std::min(worst, ContrastRatio(Composite(color, background), background));
    return worst;
}

ImVec4 Composite(const ImVec4& top, const ImVec4& below)
{
    // (a few hundredths of contrast lie in the rounding: a shade computed at 3.01 in floats was drawn at 2.96)
    const float a = Byte(top.w) / 255.0f;
    const auto blend = [a](float up, float down) { return Byte((Byte(up) * a + Byte(down) * (1.0f - a)) / 255.0f) / 255.0f; };
    return ImVec4(blend(top.x, below.x), blend(top.y, below.y), blend(top.z, below.z), 1.0f);
}

std::vector<ImVec4> ThemeSurfaces(const ImGuiStyle& style, int theme, StyleSlot surface, int depth)
{
    std::vector<ImVec4> behind;
    const std::array<ImU32, 4> gradient = ConfigManager::GetGradientColors(theme);
    if (gradient[0] != 0)
        for (const ImU32 corner : gradient)
            behind.push_back(ImGui::ColorConvertU32ToFloat4(corner));
    else
        behind.push_back(ImVec4(0.0f, 0.0f, 0.0f, 1.0f)); // (the frame is cleared to black)
    const ImVec4 windowBg = style.Colors[StyleSlotToImGuiCol(StyleSlot_WindowBg)];
    const ImVec4 top = style.Colors[StyleSlotToImGuiCol(surface)];
    std::vector<ImVec4> surfaces;
    for (const ImVec4& base : behind)
    {
        // (a popup is its own window: it sits on whatever is behind, the window's background included)
        ImVec4 shown = Composite(windowBg, base);
        if (surface != StyleSlot_WindowBg)
            for (int layer = 0; layer < std::max(depth, 1); ++layer)
                shown = Composite(top, shown);
        surfaces.push_back(shown);
    }
    return surfaces;
}

ImVec4 MovedUntilReadable(const ImVec4& color, const std::function<float(const ImVec4&)>& worstContrast)
{
    float bestContrast = worstContrast(color);
    if (bestContrast >= kMinTextContrast)
        return color;
    ImVec4 best = color;
    for (int step = 1; step <= kMixSteps; ++step)
    {
        const float t = static_cast<float>(step) / kMixSteps;
        for (const ImVec4& end : {ImVec4(0.0f, 0.0f, 0.0f, 1.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f)})
        {
            const ImVec4 candidate = Mix(color, end, t);
            const float contrast = worstContrast(candidate);
            if (contrast >= kMinTextContrast)
                return candidate;
            if (contrast > bestContrast)
            {
                best = candidate;
                bestContrast = contrast;
            }
        }
    }
    return best;
}

ImVec4 ReadableOn(const ImVec4& accent, std::span<const ImVec4> backgrounds)
{
    if (backgrounds.empty())
        return accent;
    return MovedUntilReadable(accent, [&](const ImVec4& candidate) { return WorstContrast(candidate, backgrounds); });
}

ImVec4 FillReadableUnder(const ImVec4& fill, const ImVec4& text, std::span<const ImVec4> below)
{
    if (below.empty())
        return fill;
    return MovedUntilReadable(fill, [&](const ImVec4& candidate) {
        std::vector<ImVec4> shown;
        for (const ImVec4& under : below)
            shown.push_back(Composite(candidate, under));
        return WorstContrast(text, shown);
    });
}

void MakeThemeReadable(ImGuiStyle& style, int theme)
{
    // (a see-through popup or combo list mixes its items with the text behind it)
    ImVec4& popup = style.Colors[ImGuiCol_PopupBg];
    popup.w = std::max(popup.w, kMinPopupAlpha);

    // The screens draw their texts in child windows and popups.
    std::vector<ImVec4> surfaces = ThemeSurfaces(style, theme, StyleSlot_ChildBg);
    for (const ImVec4& surface : ThemeSurfaces(style, theme, StyleSlot_PopupBg))
        surfaces.push_back(surface);
    ImVec4& disabled = style.Colors[ImGuiCol_TextDisabled];
    disabled = ReadableOn(disabled, surfaces);

    // A label's backing is made lighter or darker just far enough that the text stands out on it.
    const ImVec4 text = style.Colors[ImGuiCol_Text];
    for (const ImGuiCol slot : kLabelBackings)
        style.Colors[slot] = FillReadableUnder(style.Colors[slot], text, surfaces);
}
