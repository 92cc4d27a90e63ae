// Text on paths and staggered text, checked in the draw list of a headless frame (default font, 13 px).

#include "anim_test_env.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Text = anim_test::AnimTest;
using anim_test::ExpectVec2Near;

const iam_ease_desc kLinear = iam_ease_preset(iam_ease_linear);

float Advance(unsigned int c)
{
    return ImGui::GetFont()->GetFontBaked(ImGui::GetFontSize())->FindGlyph((ImWchar)c)->AdvanceX;
}

// What one drawing call added to the current window's draw list: one quad per 4 vertices.
struct Drawn
{
    int vertices = 0;
    int indices = 0;
    std::vector<ImU32> quad_alpha; // alpha byte of each quad's first vertex
    std::vector<ImVec2> quad_first_vertex;
    int first_index = 0;
};

template <typename Fn>
Drawn Record(Fn draw)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int v0 = dl->VtxBuffer.Size;
    const int i0 = dl->IdxBuffer.Size;
    draw();
    Drawn d;
    d.vertices = dl->VtxBuffer.Size - v0;
    d.indices = dl->IdxBuffer.Size - i0;
    d.first_index = i0;
    for (int v = v0; v + 3 < dl->VtxBuffer.Size; v += 4)
    {
        d.quad_alpha.push_back((dl->VtxBuffer[v].col >> IM_COL32_A_SHIFT) & 0xFF);
        d.quad_first_vertex.push_back(dl->VtxBuffer[v].pos);
    }
    return d;
}

iam_text_path_opts PathOpts()
{
    iam_text_path_opts opts;
    opts.origin = ImVec2(20, 40);
    return opts;
}

TEST_F(Text, WidthsAndDurations)
{
    Frame(0.001f, [] {
        iam_text_path_opts path;
        iam_text_stagger_opts stagger;
        const float a = Advance('A');
        const float b = Advance('B');
        EXPECT_FLOAT_EQ(iam_text_path_width("AB", path), a + b);
        EXPECT_FLOAT_EQ(iam_text_stagger_width("AB", stagger), a + b);
        path.letter_spacing = 2.0f;
        stagger.letter_spacing = 2.0f;
        EXPECT_FLOAT_EQ(iam_text_path_width("AB", path), a + b + 2.0f);
        EXPECT_FLOAT_EQ(iam_text_stagger_width("AB", stagger), a + b + 2.0f);
        for (const char* empty : {(const char*)nullptr, ""})
        {
            EXPECT_EQ(iam_text_path_width(empty, path), 0.0f);
            EXPECT_EQ(iam_text_stagger_width(empty, stagger), 0.0f);
            EXPECT_EQ(iam_text_stagger_duration(empty, stagger), 0.0f);
        }
        EXPECT_FLOAT_EQ(iam_text_stagger_duration("Hello", iam_text_stagger_opts()), 0.5f);
        EXPECT_FLOAT_EQ(iam_text_stagger_duration("\xd0\x9f\xd1\x80\xd0\xb8", iam_text_stagger_opts()), 0.4f); // 3 characters

        // No usable size: nothing to measure.
        for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            path.font_scale = scale;
            EXPECT_EQ(iam_text_path_width("AB", path), 0.0f) << scale;
        }
        // Dear ImGui bakes whole pixel sizes; the glyphs are scaled to the exact size.
        path.font_scale = 1.5f; // 19.5 px from the 20 px bake
        path.letter_spacing = 0.0f;
        const ImFontGlyph* big = ImGui::GetFont()->GetFontBaked(20.0f)->FindGlyph('A');
        EXPECT_NEAR(iam_text_path_width("A", path), big->AdvanceX * 19.5f / 20.0f, 1e-4f);
    });
}

TEST_F(Text, AnimatedPathTextRevealsCharactersInOrder)
{
    iam_path::begin(1, ImVec2(0, 0)).line_to(ImVec2(300, 0)).end();
    struct Case
    {
        float progress;
        std::vector<ImU32> alphas;
    };
    const Case cases[] = {
        {0.6f, {255, 255, 102}}, // 2.4 characters: the third at 0.4 of the alpha
        {1.0f, {255, 255, 255, 255}},
        {0.5f, {255, 255}}, // a whole number revealed: the last is complete
        {0.0f, {}},
        {-1.0f, {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
        {7.0f, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.progress);
        Frame(0.001f, [&] {
            const Drawn d = Record([&] { iam_text_path_animated(1, "ABCD", c.progress, PathOpts()); });
            EXPECT_EQ(d.vertices, 4 * (int)c.alphas.size());
            EXPECT_EQ(d.indices, 6 * (int)c.alphas.size());
            EXPECT_EQ(d.quad_alpha, c.alphas);
        });
    }
    EXPECT_TRUE(iam_path_has_arc_lut(1)); // built on first use
}

TEST_F(Text, PathTextPlacesGlyphsAlongThePathAndSkipsThoseOffIt)
{
    Frame(0.001f, [] {
        const float adv = Advance('A'); // (the default font is monospaced)
        iam_path::begin(1, ImVec2(0, 0)).line_to(ImVec2(2.9f * adv, 0)).end();
        // Centres at 0.5, 1.5, 2.5, 3.5 advances: three lie on a path 2.9 advances long.
        EXPECT_EQ(Record([] { iam_text_path(1, "AAAAAAAA", PathOpts()); }).vertices, 3 * 4);
        // Centred, the text starts before the path: centres -2.05 .. 4.95 advances, of which 0.95 and 1.95 fit.
        iam_text_path_opts centred = PathOpts();
        centred.align = iam_text_align_center;
        EXPECT_EQ(Record([&] { iam_text_path(1, "AAAAAAAA", centred); }).vertices, 2 * 4);

        // On a horizontal path the first corner is origin + (X0, Y0 - (Y1 - Y0)).
        const ImFontGlyph* g = ImGui::GetFont()->GetFontBaked(ImGui::GetFontSize())->FindGlyph('B');
        const Drawn d = Record([] { iam_text_path(1, "B", PathOpts()); });
        ASSERT_EQ(d.quad_first_vertex.size(), 1u);
        ExpectVec2Near(d.quad_first_vertex[0], ImVec2(20 + g->X0, 40 + g->Y0 - (g->Y1 - g->Y0)), 1e-4f);
        // Flipped, the glyph turns half a turn about its point on the path.
        iam_text_path_opts flipped = PathOpts();
        flipped.flip = true;
        const float half = Advance('B') * 0.5f;
        const Drawn f = Record([&] { iam_text_path(1, "B", flipped); });
        ASSERT_EQ(f.quad_first_vertex.size(), 1u);
        ExpectVec2Near(f.quad_first_vertex[0], ImVec2(20 + half - (g->X0 - half), 40 - (g->Y0 - (g->Y1 - g->Y0))), 1e-4f);

        // Unknown paths, empty text and a caller's percent signs (drawn as glyphs, never formatted).
        EXPECT_EQ(Record([] { iam_text_path(99, "AB", PathOpts()); }).vertices, 0);
        EXPECT_EQ(Record([] { iam_text_path(1, "", PathOpts()); }).vertices, 0);
        EXPECT_EQ(Record([] { iam_text_path(1, nullptr, PathOpts()); }).vertices, 0);
        iam_path::begin(2, ImVec2(0, 0)).line_to(ImVec2(400, 0)).end();
        EXPECT_EQ(Record([] { iam_text_path(2, "%s%n%d", PathOpts()); }).vertices, 6 * 4);
    });
}

TEST_F(Text, GlyphsAreDrawnWithTheFontAtlasBound)
{
    iam_path::begin(1, ImVec2(0, 0)).line_to(ImVec2(300, 0)).end();
    Frame(0.001f, [] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImTextureRef atlas = ImGui::GetFont()->ContainerAtlas->TexRef;
        const ImTextureRef other((ImTextureID)4242);
        for (int call = 0; call < 2; call++)
        {
            dl->PushTexture(other);
            const Drawn d = Record([&] {
                if (call == 0)
                    iam_text_path(1, "AB", PathOpts());
                else
                    iam_text_stagger(0, "AB", 1.0f, iam_text_stagger_opts());
            });
            EXPECT_EQ(dl->_CmdHeader.TexRef._TexID, other._TexID); // the caller's texture again afterwards
            dl->PopTexture();
            ASSERT_EQ(d.vertices, 8);
            bool found = false;
            for (const ImDrawCmd& cmd : dl->CmdBuffer)
                if ((int)cmd.IdxOffset <= d.first_index && d.first_index < (int)(cmd.IdxOffset + cmd.ElemCount))
                {
                    found = true;
                    EXPECT_EQ(cmd.TexRef._TexData, atlas._TexData) << "call " << call;
                    EXPECT_EQ(cmd.TexRef._TexID, atlas._TexID) << "call " << call;
                }
            EXPECT_TRUE(found);
        }
    });
}

TEST_F(Text, StaggerStartsCharactersOneAfterAnother)
{
    iam_text_stagger_opts opts;
    opts.pos = ImVec2(10, 10);
    opts.ease = kLinear;
    Frame(0.001f, [&] {
        // "AB" lasts 0.35 s; at half of it A is 0.175/0.3 and B 0.125/0.3 of the way in.
        Drawn d = Record([&] { iam_text_stagger(0, "AB", 0.5f, opts); });
        EXPECT_EQ(d.quad_alpha, (std::vector<ImU32>{148, 106}));
        d = Record([&] { iam_text_stagger(0, "AB", 1.0f, opts); });
        EXPECT_EQ(d.quad_alpha, (std::vector<ImU32>{255, 255}));
        // Only B's stagger has not started at 0.1 of the way.
        opts.effect = iam_text_fx_typewriter;
        d = Record([&] { iam_text_stagger(0, "AB", 0.1f, opts); });
        EXPECT_EQ(d.quad_alpha, (std::vector<ImU32>{255}));
        opts.effect = iam_text_fx_fade;
        EXPECT_EQ(Record([&] { iam_text_stagger(0, "A%sB", 1.0f, opts); }).vertices, 4 * 4); // never a format
        EXPECT_EQ(Record([&] { iam_text_stagger(0, "", 1.0f, opts); }).vertices, 0);
        EXPECT_EQ(Record([&] { iam_text_stagger(0, nullptr, 1.0f, opts); }).vertices, 0);
    });
}

TEST_F(Text, AtProgressZeroOnlyTheWaveEffectDraws)
{
    for (int effect = iam_text_fx_none; effect <= iam_text_fx_typewriter; effect++)
    {
        SCOPED_TRACE(effect);
        iam_text_stagger_opts opts;
        opts.effect = effect;
        Frame(0.001f, [&] {
            const Drawn d = Record([&] { iam_text_stagger(0, "Hey", 0.0f, opts); });
            if (effect == iam_text_fx_wave)
                EXPECT_EQ(d.quad_alpha, (std::vector<ImU32>{255, 255, 255}));
            else
                EXPECT_EQ(d.vertices, 0);
            // Half way every effect draws the first character.
            EXPECT_GT(Record([&] { iam_text_stagger(0, "Hey", 0.5f, opts); }).vertices, 0);
        });
    }
}

TEST_F(Text, RotateEffectTurnsTheGlyphAboutItsCentre)
{
    iam_text_stagger_opts opts;
    opts.effect = iam_text_fx_rotate;
    opts.effect_intensity = 90.0f;
    opts.ease = kLinear;
    opts.char_duration = 1.0f;
    Frame(0.001f, [&] {
        // One character, half way: turned by (1 - 0.5) * 90 = 45 degrees.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int v0 = dl->VtxBuffer.Size;
        iam_text_stagger(0, "W", 0.5f, opts);
        ASSERT_EQ(dl->VtxBuffer.Size - v0, 4);
        const ImVec2 a = dl->VtxBuffer[v0].pos;
        const ImVec2 b = dl->VtxBuffer[v0 + 1].pos;
        // The top edge (a -> b) points 45 degrees down.
        EXPECT_NEAR(std::atan2(b.y - a.y, b.x - a.x), IM_PI / 4, 1e-4f);
    });
}

TEST(GlyphQuad, CornersAtZeroAndAQuarterTurn)
{
    ImVec2 q[4];
    iam_make_glyph_quad(q, ImVec2(10, 20), 0.0f, 8.0f, 12.0f, 2.0f);
    ExpectVec2Near(q[0], ImVec2(6, 18), 1e-5f);
    ExpectVec2Near(q[1], ImVec2(14, 18), 1e-5f);
    ExpectVec2Near(q[2], ImVec2(14, 30), 1e-5f);
    ExpectVec2Near(q[3], ImVec2(6, 30), 1e-5f);
    iam_make_glyph_quad(q, ImVec2(10, 20), IM_PI / 2, 8.0f, 12.0f, 2.0f);
    ExpectVec2Near(q[0], ImVec2(12, 16), 1e-5f);
    ExpectVec2Near(q[1], ImVec2(12, 24), 1e-5f);
    ExpectVec2Near(q[2], ImVec2(0, 24), 1e-5f);
    ExpectVec2Near(q[3], ImVec2(0, 16), 1e-5f);
}

} // namespace
