// What a headless frame handed the renderer, read back from a window's draw list: the glyphs of its texts
// and the fills laid exactly over a rectangle, each with its colours; and what the window then shows,
// blended the way the frame keeps it, 8 bits a channel. Last, the sweep over the themes that holds every
// glyph drawn to the contrast a text needs.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include "core/config_manager.h"
#include "core/themes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui_testing {

// The triangles of `list` in the order they are drawn, each with its draw command (its clip rectangle and
// texture), its three vertices, and whether they are textured from the font atlas (the atlas' own white
// pixel aside: plain fills and lines use that).
template <typename Visit>
void ForEachDrawnTriangle(const ImDrawList& list, Visit&& visit)
{
    const ImVec2 white = list._Data->TexUvWhitePixel;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
    {
        if (cmd.UserCallback != nullptr)
            continue;
        for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3)
        {
            const ImDrawVert* v[3];
            bool glyph = cmd.TexRef._TexData != nullptr;  // (an image has a texture of its own)
            for (int k = 0; k < 3; ++k)
            {
                v[k] = &list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
                glyph = glyph && (v[k]->uv.x != white.x || v[k]->uv.y != white.y);
            }
            visit(cmd, v, glyph);
        }
    }
}

// The same without the draw command.
template <typename Visit>
void ForEachTriangle(const ImDrawList& list, Visit&& visit)
{
    ForEachDrawnTriangle(list, [&](const ImDrawCmd&, const ImDrawVert* const* v, bool glyph) { visit(v, glyph); });
}

struct DrawnGlyph
{
    ImRect rect;
    ImU32 color;
    int order;  // (the triangle's place in its draw list: what comes later is drawn over what came before)
    ImRect clip;  // (its draw command's clip rectangle: what lies outside is not shown)
};

// Each glyph `window` drew, once per triangle (a glyph is two). The harness' style must draw lines without
// the atlas' line textures (ImGuiStyle::AntiAliasedLinesUseTex off), or they would pass for glyphs.
inline std::vector<DrawnGlyph> DrawnGlyphs(const ImGuiWindow& window)
{
    std::vector<DrawnGlyph> glyphs;
    int order = 0;
    ForEachDrawnTriangle(*window.DrawList, [&](const ImDrawCmd& cmd, const ImDrawVert* const* v, bool glyph) {
        ++order;
        if (!glyph)
            return;
        ImRect rect(v[0]->pos, v[0]->pos);
        rect.Add(v[1]->pos);
        rect.Add(v[2]->pos);
        glyphs.push_back(DrawnGlyph{rect, v[0]->col, order, ImRect(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w)});
    });
    return glyphs;
}

// The place in `list` of the first untextured triangle with its corners on `rect`'s (a fill laid over it,
// such as a button's frame), as DrawnGlyph::order counts; -1 when there is none.
inline int FirstFillOrder(const ImDrawList& list, const ImRect& rect)
{
    const auto onCorner = [&](ImVec2 p) {
        return (std::fabs(p.x - rect.Min.x) < 0.01f || std::fabs(p.x - rect.Max.x) < 0.01f) &&
               (std::fabs(p.y - rect.Min.y) < 0.01f || std::fabs(p.y - rect.Max.y) < 0.01f);
    };
    int order = 0, found = -1;
    ForEachTriangle(list, [&](const ImDrawVert* const* v, bool glyph) {
        ++order;
        if (found < 0 && !glyph && onCorner(v[0]->pos) && onCorner(v[1]->pos) && onCorner(v[2]->pos))
            found = order;
    });
    return found;
}

// A fill laid exactly over a rectangle: its corners' colours, top left, top right, bottom right, bottom
// left (all four alike for a plain fill, each its own for a gradient).
using CornerColors = std::array<ImU32, 4>;

// The untextured fills `list` holds laid exactly over `rect`, in the order drawn.
inline std::vector<CornerColors> FillsOver(const ImDrawList& list, const ImRect& rect)
{
    const ImVec2 corners[4] = {rect.Min, ImVec2(rect.Max.x, rect.Min.y), rect.Max, ImVec2(rect.Min.x, rect.Max.y)};
    const auto cornerOf = [&](ImVec2 p) {
        for (int c = 0; c < 4; ++c)
            if (std::fabs(p.x - corners[c].x) < 0.01f && std::fabs(p.y - corners[c].y) < 0.01f)
                return c;
        return -1;
    };
    std::vector<CornerColors> fills;
    CornerColors pending{};
    int seen = 0;  // (bits of the corners met so far; a rectangle is two triangles)
    ForEachTriangle(list, [&](const ImDrawVert* const* v, bool glyph) {
        int found[3];
        for (int k = 0; k < 3; ++k)
            if (glyph || (found[k] = cornerOf(v[k]->pos)) < 0)
                return;
        for (int k = 0; k < 3; ++k)
        {
            pending[static_cast<std::size_t>(found[k])] = v[k]->col;
            seen |= 1 << found[k];
        }
        if (seen == 0xF)
        {
            fills.push_back(pending);
            seen = 0;
        }
    });
    return fills;
}

// A colour the frame holds: red, green, blue, 0..255.
using Rgb = std::array<int, 3>;

// `top` blended with its alpha over `below`, as the frame keeps it: each channel rounded to 8 bits.
inline Rgb Blend(ImU32 top, const Rgb& below)
{
    const int alpha = static_cast<int>((top >> IM_COL32_A_SHIFT) & 0xFF);
    const int channel[3] = {static_cast<int>((top >> IM_COL32_R_SHIFT) & 0xFF), static_cast<int>((top >> IM_COL32_G_SHIFT) & 0xFF),
                            static_cast<int>((top >> IM_COL32_B_SHIFT) & 0xFF)};
    Rgb shown{};
    for (std::size_t c = 0; c < 3; ++c)
        shown[c] = static_cast<int>(std::lround((channel[c] * alpha + below[c] * (255 - alpha)) / 255.0));
    return shown;
}

inline ImVec4 ToFloat(const Rgb& color)
{
    return ImVec4(static_cast<float>(color[0]) / 255.0f, static_cast<float>(color[1]) / 255.0f,
                  static_cast<float>(color[2]) / 255.0f, 1.0f);
}

// Every colour a fill shows somewhere over each of `below` (one colour under the whole fill): a plain fill
// blended over each; a gradient, drawn as the triangles top left, top right, bottom right and top left,
// bottom right, bottom left with their corners' colours mixed in between, at points `1 / steps` apart
// across both.
inline std::vector<Rgb> LayFill(const CornerColors& fill, const std::vector<Rgb>& below, int steps = 16)
{
    std::vector<ImU32> tops;
    if (std::all_of(fill.begin(), fill.end(), [&](ImU32 c) { return c == fill[0]; }))
        tops.push_back(fill[0]);
    else
        for (const std::array<std::size_t, 3> triangle : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{0, 2, 3}})
            for (int i = 0; i <= steps; ++i)
                for (int j = 0; i + j <= steps; ++j)
                {
                    const float w[3] = {static_cast<float>(i) / steps, static_cast<float>(j) / steps,
                                        static_cast<float>(steps - i - j) / steps};
                    ImVec4 mixed(0, 0, 0, 0);
                    for (std::size_t k = 0; k < 3; ++k)
                    {
                        const ImVec4 corner = ImGui::ColorConvertU32ToFloat4(fill[triangle[k]]);
                        mixed = ImVec4(mixed.x + corner.x * w[k], mixed.y + corner.y * w[k], mixed.z + corner.z * w[k],
                                       mixed.w + corner.w * w[k]);
                    }
                    tops.push_back(ImGui::ColorConvertFloat4ToU32(mixed));
                }
    std::vector<Rgb> shown;
    for (const ImU32 top : tops)
        for (const Rgb& under : below)
            shown.push_back(Blend(top, under));
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    return shown;
}

// What the frame shows under `window`'s contents: the frame's black, then from the outermost window in,
// each window's fills laid over its whole rectangle (its background, which a child window may draw in its
// parent's draw list; the launcher's gradient).
inline std::vector<Rgb> ShownUnder(const ImGuiWindow& window)
{
    std::vector<const ImGuiWindow*> chain;
    for (const ImGuiWindow* w = &window; w != nullptr; w = w->ParentWindow)
        chain.insert(chain.begin(), w);
    std::vector<Rgb> shown = {Rgb{0, 0, 0}};
    for (const ImGuiWindow* w : chain)
    {
        std::vector<CornerColors> fills = w->ParentWindow ? FillsOver(*w->ParentWindow->DrawList, w->Rect()) : std::vector<CornerColors>();
        for (const CornerColors& fill : FillsOver(*w->DrawList, w->Rect()))
            fills.push_back(fill);
        for (const CornerColors& fill : fills)
            shown = LayFill(fill, shown);
    }
    return shown;
}

// A glyph `window` drew and every colour the frame shows under its middle.
struct GlyphOnGround
{
    DrawnGlyph glyph;
    std::vector<Rgb> under;
};

// Each glyph of `window` with what lies under it as the renderer draws the frame: on the frame's black,
// from the outermost window in, every untextured triangle whose clip rectangle and area hold the glyph's
// middle, its colour there laid over in the order drawn (all of an enclosing window's, whose list is
// drawn before the window's; of the window's own, those before the glyph). An image there stands for any
// colour from black to white. The harness' style must draw lines without the atlas' line textures.
inline std::vector<GlyphOnGround> GlyphsOnTheirGround(const ImGuiWindow& window)
{
    struct Fill
    {
        ImRect clip, box;
        ImVec2 p[3];
        ImVec4 color[3];
        bool image;
        int order;  // (in its own list, as DrawnGlyph::order counts)
    };
    std::vector<const ImGuiWindow*> chain;
    for (const ImGuiWindow* w = &window; w != nullptr; w = w->ParentWindow)
        chain.insert(chain.begin(), w);
    std::vector<std::vector<Fill>> fills;
    for (const ImGuiWindow* w : chain)
    {
        std::vector<Fill>& own = fills.emplace_back();
        int order = 0;
        ForEachDrawnTriangle(*w->DrawList, [&](const ImDrawCmd& cmd, const ImDrawVert* const* v, bool glyph) {
            ++order;
            if (glyph)
                return;
            Fill fill{ImRect(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w), ImRect(v[0]->pos, v[0]->pos), {}, {},
                      cmd.TexRef._TexData == nullptr, order};
            for (int k = 0; k < 3; ++k)
            {
                fill.box.Add(v[k]->pos);
                fill.p[k] = v[k]->pos;
                fill.color[k] = ImGui::ColorConvertU32ToFloat4(v[k]->col);
            }
            own.push_back(fill);
        });
    }
    const auto cross = [](ImVec2 a, ImVec2 b, ImVec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    std::vector<GlyphOnGround> result;
    for (const DrawnGlyph& glyph : DrawnGlyphs(window))
    {
        const ImVec2 at = glyph.rect.GetCenter();
        std::vector<Rgb> under = {Rgb{0, 0, 0}};
        for (std::size_t w = 0; w < chain.size(); ++w)
            for (const Fill& fill : fills[w])
            {
                if (w + 1 == chain.size() && fill.order > glyph.order)
                    break;
                if (!fill.clip.Contains(at) || !fill.box.Contains(at))
                    continue;
                const float area = cross(fill.p[0], fill.p[1], fill.p[2]);
                if (std::fabs(area) < 1e-6f)
                    continue;
                const float w0 = cross(fill.p[1], fill.p[2], at) / area, w1 = cross(fill.p[2], fill.p[0], at) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                    continue;
                if (fill.image)
                {
                    under = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
                    continue;
                }
                const ImVec4 color(fill.color[0].x * w0 + fill.color[1].x * w1 + fill.color[2].x * w2,
                                   fill.color[0].y * w0 + fill.color[1].y * w1 + fill.color[2].y * w2,
                                   fill.color[0].z * w0 + fill.color[1].z * w1 + fill.color[2].z * w2,
                                   fill.color[0].w * w0 + fill.color[1].w * w1 + fill.color[2].w * w2);
                const ImU32 top = ImGui::ColorConvertFloat4ToU32(color);
                if ((top >> IM_COL32_A_SHIFT) == 0)
                    continue;
                for (Rgb& shown : under)
                    shown = Blend(top, shown);
                std::sort(under.begin(), under.end());
                under.erase(std::unique(under.begin(), under.end()), under.end());
            }
        result.push_back(GlyphOnGround{glyph, std::move(under)});
    }
    return result;
}

// The active window of `context` whose name holds `part` ("/RightPanel_" for a child window), or null.
inline const ImGuiWindow* ActiveWindowNamed(const ImGuiContext& context, std::string_view part)
{
    for (const ImGuiWindow* window : context.Windows)
        if (window->Active && std::string_view(window->Name).find(part) != std::string_view::npos)
            return window;
    return nullptr;
}

// `window` is `root` or a child window inside it.
inline bool InsideWindow(const ImGuiWindow& window, const ImGuiWindow* root)
{
    const ImGuiWindow* up = &window;
    while (up != root && up != nullptr && (up->Flags & ImGuiWindowFlags_ChildWindow))
        up = up->ParentWindow;
    return up == root;
}

// The glyphs of the last frame read against what lies under them (GlyphsOnTheirGround): how many were
// read, how many fall below kMinTextContrast on some colour under them, and the first of those in words.
struct GlyphReading
{
    int checked = 0;
    int failed = 0;
    std::string first;
};

// Reads every glyph the active windows of `context` drew in its last frame (those `belongs` keeps, when
// given). A glyph clipped away (its middle outside its clip rectangle) or drawn wholly transparent shows
// nothing and is not read.
inline GlyphReading ReadGlyphs(const ImGuiContext& context, const std::function<bool(const ImGuiWindow&)>& belongs = {})
{
    GlyphReading reading;
    for (const ImGuiWindow* window : context.Windows)
    {
        if (!window->Active || window->Hidden || (belongs && !belongs(*window)))
            continue;
        for (const GlyphOnGround& drawn : GlyphsOnTheirGround(*window))
        {
            if (((drawn.glyph.color >> IM_COL32_A_SHIFT) & 0xFF) == 0 || !drawn.glyph.clip.Contains(drawn.glyph.rect.GetCenter()))
                continue;
            ++reading.checked;
            for (const Rgb& under : drawn.under)
            {
                const float contrast = ContrastRatio(ToFloat(Blend(drawn.glyph.color, under)), ToFloat(under));
                if (contrast >= kMinTextContrast)
                    continue;
                if (reading.failed++ == 0)
                {
                    char text[256];
                    std::snprintf(text, sizeof text, "%08x on %d,%d,%d at %.0f,%.0f in %s: %.2f:1", drawn.glyph.color, under[0],
                                  under[1], under[2], drawn.glyph.rect.Min.x, drawn.glyph.rect.Min.y, window->Name, contrast);
                    reading.first = text;
                }
                break;
            }
        }
    }
    return reading;
}

// On every built-in theme, applied to the context's style: `show` draws the frames of what is to be looked
// at, told the theme (a window that is handed the theme draws with it), and then every glyph the windows
// `belongs` keeps (all, when not given) drew in the last frame reads at least kMinTextContrast on what the
// frame shows under it. `what` names the look.
inline void ExpectEveryGlyphReadsOnEveryTheme(ImGuiContext& context, const std::function<void(int theme)>& show, const std::string& what,
                                              const std::function<bool(const ImGuiWindow&)>& belongs = {})
{
    context.Style.AntiAliasedLinesUseTex = false;  // (GlyphsOnTheirGround would take a textured line for a glyph)
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        ApplyThemeToStyle(context.Style, theme, false, nullptr);
        show(theme);
        const GlyphReading reading = ReadGlyphs(context, belongs);
        EXPECT_GT(reading.checked, 0) << what << " on theme " << theme;
        EXPECT_EQ(reading.failed, 0) << what << " on theme " << theme << ": " << reading.failed
                                     << " glyphs under 3:1, the first " << reading.first;
    }
}

// The same for the launcher's screens, with each theme applied as the settings window applies it: the
// configuration's theme too, which the screens' own colours follow.
inline void ExpectEveryGlyphReadsOnEveryTheme(ImGuiContext& context, ConfigManager& config, const std::function<void()>& show,
                                              const std::string& what,
                                              const std::function<bool(const ImGuiWindow&)>& belongs = {})
{
    ExpectEveryGlyphReadsOnEveryTheme(
        context,
        [&](int theme) {
            config.SetTheme(theme);
            show();
        },
        what, belongs);
}

} // namespace ui_testing
