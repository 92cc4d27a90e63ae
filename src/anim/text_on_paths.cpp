// Text drawn glyph by glyph into the current window's draw list: laid along a motion path (optionally revealed
// by a progress), and staggered text with entry effects. Glyph metrics come from Dear ImGui's baked fonts.
//
// Index of this file:
// [SECTION] Fonts and glyph walking
// [SECTION] Text on paths
// [SECTION] Staggered text
// [SECTION] Glyph quads

#include "anim/anim_internal.h"

#include <cmath>
#include <cstring>

//-----------------------------------------------------------------------------
// [SECTION] Fonts and glyph walking
//-----------------------------------------------------------------------------

namespace {

// A font at the size the text is drawn: Dear ImGui bakes whole pixel sizes (at most IMGUI_FONT_SIZE_MAX), so
// metrics are scaled from the baked size to the exact one, as its own text rendering does. Keeping the baked
// sizes to whole pixels also bounds what an animated font scale can add to the atlas.
struct GlyphFont
{
    ImFont* font = nullptr;
    ImFontBaked* baked = nullptr;
    float scale = 1.0f;
};

bool SetUpFont(ImFont* requested, float font_scale, GlyphFont* out)
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr)
        return false;
    ImFont* font = requested != nullptr ? requested : g->Font;
    if (font == nullptr || font->ContainerAtlas == nullptr || font->ContainerAtlas->Builder == nullptr)
        return false;
    const float size = g->FontSize * font_scale;
    if (!(size > 0.0f) || !(size <= FLT_MAX))
        return false;
    const float baked_size = ImGui::GetRoundedFontSize(ImClamp(size, 1.0f, IMGUI_FONT_SIZE_MAX));
    ImFontBaked* baked = font->GetFontBaked(baked_size);
    if (baked == nullptr || !(baked->Size > 0.0f))
        return false;
    out->font = font;
    out->baked = baked;
    out->scale = size / baked->Size;
    return true;
}

// Calls fn(index, glyph, more_follows) for every UTF-8 character of text; index counts every character. A
// missing glyph gives the font's fallback glyph (null only for a font without one).
template <typename Fn>
void ForEachGlyph(const char* text, ImFontBaked* baked, Fn fn)
{
    const char* s = text;
    const char* end = text + std::strlen(text);
    for (int index = 0; s < end; index++)
    {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, s, end);
        if (used <= 0)
            break;
        s += used;
        fn(index, baked != nullptr ? baked->FindGlyph((ImWchar)c) : nullptr, s < end);
    }
}

int CountCharacters(const char* text)
{
    int n = 0;
    ForEachGlyph(text, nullptr, [&](int, const ImFontGlyph*, bool) { n++; });
    return n;
}

ImU32 WithAlpha(ImU32 color, float factor)
{
    const float alpha = (float)((color >> IM_COL32_A_SHIFT) & 0xFF) * factor;
    const ImU32 byte = (ImU32)ImClamp(iam_float_to_int(alpha, 0), 0, 255);
    return (color & ~IM_COL32_A_MASK) | (byte << IM_COL32_A_SHIFT);
}

// Brackets glyph emission with the font atlas bound, whatever texture the draw list was on.
struct AtlasScope
{
    ImDrawList* list;

    AtlasScope(ImDrawList* draw_list, ImFont* font) : list(draw_list) { list->PushTexture(font->ContainerAtlas->TexRef); }
    ~AtlasScope() { list->PopTexture(); }
};

// The current window's draw list, or null outside a window.
ImDrawList* WindowDrawList()
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    return (g != nullptr && g->CurrentWindow != nullptr) ? ImGui::GetWindowDrawList() : nullptr;
}

void EmitQuad(ImDrawList* list, const ImVec2 corners[4], const ImFontGlyph& glyph, ImU32 color)
{
    list->PrimReserve(6, 4);
    list->PrimQuadUV(corners[0], corners[1], corners[2], corners[3], ImVec2(glyph.U0, glyph.V0), ImVec2(glyph.U1, glyph.V0),
                     ImVec2(glyph.U1, glyph.V1), ImVec2(glyph.U0, glyph.V1), color);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Text on paths
//-----------------------------------------------------------------------------

namespace {

float PathTextWidth(const char* text, const GlyphFont& f, float letter_spacing)
{
    float w = 0.0f;
    ForEachGlyph(text, f.baked, [&](int, const ImFontGlyph* glyph, bool) {
        if (glyph != nullptr)
            w += glyph->AdvanceX * f.scale + letter_spacing;
    });
    if (w > 0.0f && letter_spacing != 0.0f)
        w -= letter_spacing; // (no spacing after the last glyph)
    return w;
}

// The path text is laid along: a known path with segments and its arc-length table (built when missing); null
// (nothing to draw) for an unknown or empty path or a null or empty text.
iam_path_data* PathForText(ImGuiID path_id, const char* text)
{
    if (text == nullptr || text[0] == 0)
        return nullptr;
    iam_path_data* path = iam_find_path(path_id);
    if (path == nullptr || path->segments.Size == 0)
        return nullptr;
    if (!path->has_arc_lut)
        iam_path_build_arc_lut(path_id, 64);
    return path;
}

// Lays the first `limit` characters of text along the path; the character at fade_index gets its alpha scaled by
// fade (fade_index -1: none).
void DrawPathText(const iam_path_data* path, const char* text, const iam_text_path_opts& opts, int limit,
                  int fade_index, float fade)
{
    if (path == nullptr)
        return;
    GlyphFont f;
    ImDrawList* list = WindowDrawList();
    if (list == nullptr || !SetUpFont(opts.font, opts.font_scale, &f))
        return;
    const float length = path->length;
    const float width = PathTextWidth(text, f, opts.letter_spacing);
    float pen = opts.offset;
    if (opts.align == iam_text_align_center)
        pen = (length - width) * 0.5f + opts.offset;
    else if (opts.align == iam_text_align_end)
        pen = (length - width) + opts.offset;

    AtlasScope atlas(list, f.font);
    ForEachGlyph(text, f.baked, [&](int k, const ImFontGlyph* glyph, bool) {
        if (k >= limit || glyph == nullptr)
            return;
        const float advance = glyph->AdvanceX * f.scale;
        const float d = pen + advance * 0.5f; // the glyph's centre
        pen += advance + opts.letter_spacing;
        if (!(d >= 0.0f && d <= length) || !glyph->Visible)
            return;
        ImVec2 p;
        ImVec2 direction;
        iam_path_sample_at_distance(*path, d, &p, &direction);
        p += opts.origin;
        // cos and sin of the path's angle there (plus half a turn when flipped), read off the direction.
        const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        const float sign = opts.flip ? -1.0f : 1.0f;
        const float c = len > 0.0f ? sign * direction.x / len : sign;
        const float s = len > 0.0f ? sign * direction.y / len : 0.0f;
        const float x0 = glyph->X0 * f.scale - advance * 0.5f;
        const float x1 = x0 + (glyph->X1 - glyph->X0) * f.scale;
        const float yb = glyph->Y0 * f.scale;
        const float ya = yb - (glyph->Y1 - glyph->Y0) * f.scale;
        auto corner = [&](float x, float y) { return ImVec2(p.x + c * x - s * y, p.y + s * x + c * y); };
        const ImVec2 corners[4] = {corner(x0, ya), corner(x1, ya), corner(x1, yb), corner(x0, yb)};
        EmitQuad(list, corners, *glyph, k == fade_index ? WithAlpha(opts.color, fade) : opts.color);
    });
}

} // namespace

float iam_text_path_width(const char* text, const iam_text_path_opts& opts)
{
    GlyphFont f;
    if (text == nullptr || text[0] == 0 || !SetUpFont(opts.font, opts.font_scale, &f))
        return 0.0f;
    return PathTextWidth(text, f, opts.letter_spacing);
}

void iam_text_path(ImGuiID path_id, const char* text, const iam_text_path_opts& opts)
{
    DrawPathText(PathForText(path_id, text), text, opts, INT_MAX, -1, 1.0f);
}

void iam_text_path_animated(ImGuiID path_id, const char* text, float progress, const iam_text_path_opts& opts)
{
    const iam_path_data* path = PathForText(path_id, text);
    if (path == nullptr || !(progress > 0.0f))
        return;
    progress = ImMin(progress, 1.0f);
    const float revealed = progress * (float)CountCharacters(text);
    const int visible = iam_float_to_int(revealed + 0.999f, 0);
    // The last revealed character fades in with the fractional part; once a character is complete (progress 1,
    // or a whole number of characters revealed) it is drawn at full alpha.
    float fade = std::fmod(revealed, 1.0f);
    if (progress >= 1.0f || fade <= 0.0f)
        fade = 1.0f;
    DrawPathText(path, text, opts, visible, visible - 1, fade);
}

//-----------------------------------------------------------------------------
// [SECTION] Staggered text
//-----------------------------------------------------------------------------

namespace {

struct GlyphEffect
{
    float alpha = 1.0f;
    float scale = 1.0f;
    ImVec2 offset;
    float rotation = 0.0f; // radians
};

// What the effect does to character k at its local progress h (wave also moves with the overall progress).
GlyphEffect EffectAt(int effect, float h, float intensity, float progress, int k)
{
    GlyphEffect e;
    const float rest = (1.0f - h) * intensity;
    switch (effect)
    {
    case iam_text_fx_none:
    case iam_text_fx_typewriter: e.alpha = h > 0.0f ? 1.0f : 0.0f; break;
    case iam_text_fx_fade: e.alpha = h; break;
    case iam_text_fx_scale: e.alpha = h; e.scale = h; break;
    case iam_text_fx_slide_up: e.alpha = h; e.offset = ImVec2(0.0f, rest); break;
    case iam_text_fx_slide_down: e.alpha = h; e.offset = ImVec2(0.0f, -rest); break;
    case iam_text_fx_slide_left: e.alpha = h; e.offset = ImVec2(rest, 0.0f); break;
    case iam_text_fx_slide_right: e.alpha = h; e.offset = ImVec2(-rest, 0.0f); break;
    case iam_text_fx_rotate: e.alpha = h; e.rotation = rest * (IM_PI / 180.0f); break;
    case iam_text_fx_bounce:
        e.alpha = h;
        e.scale = h < 1.0f ? h * h * (2.70158f * h - 1.70158f) : h; // (dips below 0 before rising)
        break;
    case iam_text_fx_wave:
        e.offset = ImVec2(0.0f, std::sin(progress * 6.28318f + (float)k * 0.3f) * intensity * 0.5f);
        break;
    default: break;
    }
    return e;
}

} // namespace

float iam_text_stagger_duration(const char* text, const iam_text_stagger_opts& opts)
{
    const int n = text != nullptr ? CountCharacters(text) : 0;
    return n > 0 ? (float)(n - 1) * opts.char_delay + opts.char_duration : 0.0f;
}

float iam_text_stagger_width(const char* text, const iam_text_stagger_opts& opts)
{
    GlyphFont f;
    if (text == nullptr || text[0] == 0 || !SetUpFont(opts.font, opts.font_scale, &f))
        return 0.0f;
    float w = 0.0f;
    ForEachGlyph(text, f.baked, [&](int, const ImFontGlyph* glyph, bool more) {
        if (glyph != nullptr)
            w += glyph->AdvanceX * f.scale + (more ? opts.letter_spacing : 0.0f);
    });
    return w;
}

void iam_text_stagger(ImGuiID /*id*/, const char* text, float progress, const iam_text_stagger_opts& opts)
{
    if (text == nullptr || text[0] == 0)
        return;
    GlyphFont f;
    ImDrawList* list = WindowDrawList();
    if (list == nullptr || !SetUpFont(opts.font, opts.font_scale, &f))
        return;
    const float time = progress * iam_text_stagger_duration(text, opts);
    float pen_x = opts.pos.x;

    AtlasScope atlas(list, f.font);
    ForEachGlyph(text, f.baked, [&](int k, const ImFontGlyph* glyph, bool) {
        if (glyph == nullptr)
            return;
        const float advance = glyph->AdvanceX * f.scale;
        const float x_pen = pen_x;
        pen_x += advance + opts.letter_spacing;

        const float start = (float)k * opts.char_delay;
        float h = 0.0f;
        if (time >= start + opts.char_duration)
            h = 1.0f;
        else if (start < time)
            h = iam_eval_ease_desc(opts.ease, (time - start) / opts.char_duration);
        if (!(h > 0.0f) && opts.effect != iam_text_fx_wave)
            return;
        const GlyphEffect e = EffectAt(opts.effect, h, opts.effect_intensity, progress, k);
        if (!(e.alpha > 0.0f) || !glyph->Visible)
            return;

        float gw = (glyph->X1 - glyph->X0) * f.scale;
        float gh = (glyph->Y1 - glyph->Y0) * f.scale;
        float x = x_pen + glyph->X0 * f.scale + e.offset.x;
        float y = opts.pos.y + glyph->Y0 * f.scale + e.offset.y;
        if (e.scale != 1.0f)
        {
            const float cx = x + gw * 0.5f;
            const float cy = y + gh * 0.5f;
            x = cx + (x - cx) * e.scale;
            y = cy + (y - cy) * e.scale;
            gw *= e.scale;
            gh *= e.scale;
        }
        const ImU32 color = WithAlpha(opts.color, e.alpha);
        if (e.rotation != 0.0f)
        {
            const ImVec2 centre(x + gw * 0.5f, y + gh * 0.5f);
            const float c = std::cos(e.rotation);
            const float s = std::sin(e.rotation);
            auto corner = [&](float dx, float dy) { return ImVec2(centre.x + c * dx - s * dy, centre.y + s * dx + c * dy); };
            const float hw = gw * 0.5f;
            const float hh = gh * 0.5f;
            const ImVec2 corners[4] = {corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh)};
            EmitQuad(list, corners, *glyph, color);
        }
        else
        {
            list->PrimReserve(6, 4);
            list->PrimRectUV(ImVec2(x, y), ImVec2(x + gw, y + gh), ImVec2(glyph->U0, glyph->V0),
                             ImVec2(glyph->U1, glyph->V1), color);
        }
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Glyph quads
//-----------------------------------------------------------------------------

void iam_make_glyph_quad(ImVec2 quad[4], ImVec2 pos, float angle_radians, float glyph_width, float glyph_height,
                         float baseline_offset)
{
    const ImVec2 u(std::cos(angle_radians), std::sin(angle_radians));
    const ImVec2 n(u.y, -u.x);
    const float hw = glyph_width * 0.5f;
    quad[0] = pos - u * hw + n * baseline_offset;
    quad[1] = pos + u * hw + n * baseline_offset;
    quad[2] = quad[1] - n * glyph_height;
    quad[3] = quad[0] - n * glyph_height;
}
