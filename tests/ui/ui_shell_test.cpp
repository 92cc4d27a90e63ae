// The window shell's arithmetic: size and speed texts, the cycling gradient, the title's rainbow, cutting
// text to fit.
#include "core/style_slots.h"
#include "core/themes.h"
#include "ui/changelog.h"
#include "ui/readable_colors.h"
#include "ui/title_bar.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One pixel per byte, so a text's room is a byte budget.
float Bytes(const std::string& text)
{
    return static_cast<float>(text.size());
}

// A text, the room it is given and what it becomes there.
struct TextInRoom
{
    std::string text;
    float room;
    std::string expected;
};

TEST(FormatSize, PicksTheLargestUnitReached)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741824ull, "1.0 GB"},
        {5ull * 1073741824ull + 536870912ull, "5.5 GB"},
        {18446744073709551615ull, "17179869184.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(UIController::FormatSize(bytes), text) << bytes;
}

TEST(FormatSpeed, PicksTheLargestUnitReached)
{
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0 B/s"},
        {512.0f, "512 B/s"},
        {1023.4f, "1023 B/s"},
        {2048.0f, "2.00 KB/s"},
        {1048576.0f, "1.00 MB/s"},
        {3.5f * 1048576.0f, "3.50 MB/s"},
    };
    for (const auto& [speed, text] : cases)
        EXPECT_EQ(UIController::FormatSpeed(speed), text) << speed;
}

TEST(FormatSize, UnitsInTheUsersLanguage)
{
    const SizeUnits russian{"Б", "КБ", "МБ", "ГБ", "/с"};
    EXPECT_EQ(UIController::FormatSize(1023, russian), "1023 Б");
    EXPECT_EQ(UIController::FormatSize(1536, russian), "1.5 КБ");
    EXPECT_EQ(UIController::FormatSize(1073741824, russian), "1.0 ГБ");
    EXPECT_EQ(UIController::FormatSpeed(2048.0f, russian), "2.00 КБ/с");
    EXPECT_EQ(UIController::FormatSpeed(3.5f * 1048576.0f, russian), "3.50 МБ/с");
}

TEST(ProfileButton, ShownNameFallsBackToTheStoredNameThenTheNotSignedInText)
{
    EXPECT_EQ(ShownProfileName(true, "loaded", "stored", "Вход не выполнен"), "loaded");
    EXPECT_EQ(ShownProfileName(false, "loaded", "stored", "Вход не выполнен"), "stored");
    EXPECT_EQ(ShownProfileName(false, "", "", "Вход не выполнен"), "Вход не выполнен");
}

TEST(GradientThemes, OnlyEightToNineteenDrawAGradient)
{
    for (int theme = -1; theme <= 21; ++theme)
        EXPECT_EQ(IsGradientTheme(theme), theme >= 8 && theme <= 19) << theme;
}

TEST(GradientThemes, TheCyclingThemeTurnsOnceEveryTenSeconds)
{
    const auto at0 = CyclingGradientColors(0.0f);
    // Hue 0 at saturation 0.8, value 0.6: red 153, green and blue 30 (0.12 * 255 truncated), opaque.
    EXPECT_EQ(at0[0], IM_COL32(153, 30, 30, 255));
    EXPECT_EQ(CyclingGradientColors(10.0f), at0);
    EXPECT_NE(CyclingGradientColors(5.0f), at0);
    // The corners are a quarter turn apart: 2.5 s later each corner shows its neighbour's colour.
    const auto later = CyclingGradientColors(2.5f);
    EXPECT_EQ(later[0], at0[1]);
    EXPECT_EQ(later[3], at0[0]);
}

// A dialog keeps its designed size where the launcher window holds it with the margin on both sides, and
// takes the room there is where it does not, axis by axis.
TEST(DialogSize, TheDesignedSizeWhereItFitsElseTheRoomThereIs)
{
    struct Case
    {
        ImVec2 designed, window, expected;
    };
    const Case cases[] = {
        {{750, 550}, {1024, 768}, {750, 550}},  // (the settings window at the launcher's first size)
        {{750, 550}, {640, 480}, {608, 448}},   // (at the least size)
        {{540, 380}, {640, 480}, {540, 380}},   // (fits the least size)
        {{620, 700}, {640, 480}, {608, 448}},
        {{750, 550}, {782, 582}, {750, 550}},   // (exactly the margin left)
        {{750, 550}, {781, 581}, {749, 549}},
        {{400, 0}, {640, 480}, {400, 0}},       // (0: the dialog fits its content)
        {{750, 550}, {20, 20}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        const ImVec2 size = DialogSizeWithin(c.designed, c.window);
        EXPECT_EQ(size.x, c.expected.x) << c.designed.x << " in " << c.window.x;
        EXPECT_EQ(size.y, c.expected.y) << c.designed.y << " in " << c.window.y;
    }
}

// An open dialog stays where it is while it lies inside the launcher window, and is moved back inside as
// little as it must when the window no longer holds it there, axis by axis.
TEST(DialogPlace, KeptWhileInsideElseMovedOnlyAsFarAsItMust)
{
    struct Case
    {
        const char* what;
        ImVec2 pos, size, window, expected;
    };
    const Case cases[] = {
        {"centred at the first size", {137, 109}, {750, 550}, {1024, 768}, {137, 109}},
        {"the settings window when the launcher goes to its least size", {137, 110}, {608, 448}, {640, 480}, {16, 16}},
        {"moved by the user, still inside", {237, 169}, {750, 550}, {1000, 740}, {237, 169}},
        {"moved by the user, out at the right and the bottom", {237, 169}, {750, 550}, {900, 700}, {134, 134}},
        {"out at the bottom only", {100, 300}, {400, 300}, {640, 480}, {100, 164}},
        {"in the margin, yet inside", {2, 5}, {400, 300}, {640, 480}, {2, 5}},
        {"out at the left and the top", {-50, -8}, {400, 300}, {640, 480}, {16, 16}},
        {"wider than the room between the margins", {100, 0}, {620, 300}, {640, 480}, {10, 0}},
        {"wider than the window", {50, 50}, {700, 300}, {640, 480}, {0, 50}},
    };
    for (const Case& c : cases)
    {
        const ImVec2 pos = DialogPosWithin(c.pos, c.size, c.window);
        EXPECT_EQ(pos.x, c.expected.x) << c.what;
        EXPECT_EQ(pos.y, c.expected.y) << c.what;
    }
}

// A wrapped line of a window that sizes itself to its content takes the width it wants, but reaches no
// further than the right padding of the widest dialog the launcher window allows.
TEST(OwnLineWidth, WhatItWantsWithinTheWidestDialog)
{
    struct Case
    {
        const char* what;
        float wanted, cursorX, windowWidth, expected;
    };
    const Case cases[] = {
        {"twenty font sizes at the first size", 440, 8, 1024, 440},
        {"twenty font sizes at the least size", 440, 8, 640, 440},
        {"more than the least size holds", 800, 8, 640, 592},  // (640 - 2 x 16 margin - 8 padding - 8 cursor)
        {"after a bullet", 800, 40, 640, 560},
        {"no room at all", 440, 8, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OwnLineWidth(c.wanted, c.cursorX, 8.0f, c.windowWidth), c.expected) << c.what;
}

// Wrapped lines break at blanks, and a path that does not fit the rest of a line after one of its
// separators, never inside a name unless the name alone is longer than a line (one pixel per byte here).
TEST(WrapAtSeparators, BlanksThenSeparatorsThenWhereItMust)
{
    const TextInRoom cases[] = {
        {"a bb ccc", 4.0f, "a bb\nccc"},
        {"  one   two  ", 100.0f, "one two"},  // (blanks at the ends and doubled go)
        {"in /home/user/lib.", 12.0f, "in /home/\nuser/lib."},  // (as many names as fit, the dot stays with its name)
        {"folder /home/x", 8.0f, "folder\n/home/x"},  // (a path that fits no part of the line starts the next)
        {"chmod go-w /srv/games/norvolibary", 15.0f, "chmod go-w\n/srv/games/\nnorvolibary"},
        {"C:\\Games\\Long", 9.0f, "C:\\Games\\\nLong"},
        {"//srv/share/x", 7.0f, "//srv/\nshare/x"},  // (leading separators stay with the first name)
        {"/a/verylongname/b", 6.0f, "/a/\nverylo\nngname\n/b"},  // (a name longer than a line breaks where it must)
        {"ab\ncd ef", 4.0f, "ab\ncd\nef"},  // (a line break of the text stays)
        {"\xD0\x96\xD0\x96\xD0\x96\xD0\x96", 4.0f, "\xD0\x96\xD0\x96\n\xD0\x96\xD0\x96"},  // (never inside a character)
        {"", 10.0f, ""},
    };
    for (const TextInRoom& c : cases)
        EXPECT_EQ(WrapAtSeparators(c.text, c.room, Bytes), c.expected) << c.text;
}

// A path alone breaks only after its separators: a blank in a folder's name is part of the name.
TEST(WrapPathAtSeparators, BreaksOnlyAfterSeparatorsKeepingTheBlanksOfItsNames)
{
    const TextInRoom cases[] = {
        {"/games/common/Harbor Lights/game.sh", 22.0f, "/games/common/\nHarbor Lights/game.sh"},
        {"/games/common/Harbor Lights/game.sh", 16.0f, "/games/common/\nHarbor Lights/\ngame.sh"},
        {"/a/name with  blanks/b", 8.0f, "/a/\nname wit\nh  blank\ns/b"},  // (longer than a line: where it must)
        {"/short/path", 20.0f, "/short/path"},
    };
    for (const TextInRoom& c : cases)
        EXPECT_EQ(WrapPathAtSeparators(c.text, c.room, Bytes), c.expected) << c.text;
}

// A library folder's row, its drive's label after the path: the path breaks as a path, the label follows on
// its last line where it fits there, else on a line of its own.
TEST(WrapPathWithNote, ThePathBreaksAsAPathAndTheNoteFollowsWhereItFits)
{
    struct Case
    {
        const char* path;
        const char* note;
        float room;
        const char* expected;
    };
    const Case cases[] = {
        {"/media/My Games/KZL-Ruzod/norvolibary", "(Data)", 26.0f, "/media/My Games/KZL-Ruzod/\nnorvolibary (Data)"},
        {"/media/My Games/KZL-Ruzod/norvolibary", "(Backup disk)", 22.0f, "/media/My Games/\nKZL-Ruzod/norvolibary\n(Backup disk)"},
        {"/media/My Games/norvolibary", "", 16.0f, "/media/My Games/\nnorvolibary"},
        {"/short", "(A)", 20.0f, "/short (A)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapPathWithNote(c.path, c.note, c.room, Bytes), c.expected) << c.path << " " << c.note;
}

TEST(TitleHue, MovesWithTheWindowAndHoldsWhileItIsStill)
{
    struct Case
    {
        const char* what;
        double shown;
        float deltaTime;
        bool still;
        double expected;
    };
    const Case cases[] = {
        {"full-rate frame", 10.0, 0.016f, false, 10.016},
        {"calm decorative frame without the focus", 10.0, 0.2f, false, 10.2},
        {"a still window's wake-up", 10.0, 0.25f, true, 10.0},
        {"a still window's wake-up after a long rest", 10.0, 30.0f, true, 10.0},
        {"the first frame after a rest goes on from where it stopped", 10.0, 30.0f, false, 10.25},
        {"first frame", 0.0, 0.0f, false, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AdvanceTitleHueClock(c.shown, c.deltaTime, c.still), c.expected, 1e-6) << c.what;
    EXPECT_FLOAT_EQ(TitleHue(0.0), 0.0f);
    EXPECT_NEAR(TitleHue(5.0), 0.5f, 1e-6f);
    EXPECT_NEAR(TitleHue(12.5), 0.25f, 1e-5f); // (one turn in ten seconds)
}

TEST(FitWithEllipsis, CutsWholeCharactersUntilTheTextFits)
{
    const TextInRoom cases[] = {
        {"short", 10.0f, "short"},                 // fits: unchanged
        {"abcdefghij", 8.0f, "abcde..."},          // cut until text + "..." fits
        {"abcd", 2.0f, "abc..."},                  // never below three bytes
        {"ab", 1.0f, "ab..."},                     // a short name still gets "..."
        {"ПриветМир", 10.0f, "При..."},            // two-byte letters are never split
        {"Игрок", 4.0f, "Иг..."},                  // stops where one more letter would go below 3 bytes
    };
    for (const TextInRoom& c : cases)
    {
        const std::string fitted = FitWithEllipsis(c.text, c.room, 3, Bytes);
        EXPECT_EQ(fitted, c.expected) << c.text;
    }
}

TEST(Utf8PrefixLength, NeverEndsInsideACharacter)
{
    const std::string text = "aЖ€😀"; // 1 + 2 + 3 + 4 bytes
    const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (size_t max = 0; max < std::size(expected); ++max)
        EXPECT_EQ(Utf8PrefixLength(text, max), expected[max]) << max;
}

} // namespace

// Every built-in theme: the text colours against every surface they are drawn on, the glyph buttons, and the
// launcher's accents after ReadableAccent reach the contrast that keeps them readable; popups are opaque
// enough that the text behind does not show through.
TEST(ThemeContrast, EveryTextAndGlyphIsReadableOnEveryBuiltInTheme)
{
    struct Accent
    {
        const char* name;
        ImVec4 color;
    };
    const Accent accents[] = {{"green", kAccentGreen},   {"yellow", kAccentYellow}, {"blue", kAccentBlue},
                              {"orange", kAccentOrange}, {"red", kAccentRed},       {"grey", ImVec4(0.6f, 0.6f, 0.6f, 1.0f)}};
    // (the screens draw their texts in child windows, the dialogs and lists in popups)
    const StyleSlot surfaces[] = {StyleSlot_ChildBg, StyleSlot_PopupBg};
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        ImGuiStyle style;
        ApplyThemeToStyle(style, theme, false, nullptr);
        const ImVec4 text = style.Colors[ImGuiCol_Text];
        EXPECT_GE(style.Colors[ImGuiCol_PopupBg].w, kMinPopupAlpha);
        for (const StyleSlot surface : surfaces)
        {
            SCOPED_TRACE(StyleSlotName(surface));
            const std::vector<ImVec4> backgrounds = ThemeSurfaces(style, theme, surface);
            EXPECT_GE(WorstContrast(text, backgrounds), kMinTextContrast) << "text";
            EXPECT_GE(WorstContrast(style.Colors[ImGuiCol_TextDisabled], backgrounds), kMinTextContrast) << "disabled text";
            // Labels on buttons, rows, input fields and tabs, bare, hovered and pressed; the gear and heart glyphs.
            for (const ImGuiCol backing : kLabelBackings)
            {
                std::vector<ImVec4> behind;
                for (const ImVec4& background : backgrounds)
                    behind.push_back(Composite(style.Colors[backing], background));
                EXPECT_GE(WorstContrast(text, behind), kMinTextContrast) << ImGui::GetStyleColorName(backing);
            }
            std::vector<ImVec4> glyph;
            for (const ImVec4& backing : {kGlyphButton, kGlyphButtonHovered, kGlyphButtonActive})
                for (const ImVec4& background : backgrounds)
                    glyph.push_back(Composite(backing, background));
            EXPECT_GE(WorstContrast(text, glyph), kMinTextContrast) << "glyph button";
            for (const Accent& accent : accents)
                EXPECT_GE(WorstContrast(ReadableAccent(style, theme, accent.color, surface), backgrounds), kMinTextContrast)
                    << accent.name;
        }
    }
}

namespace {

// `shown`, drawn for the design `design`, keeps the design's hue, or stays grey where the design is grey.
void ExpectKeepsItsHue(const ImVec4& design, const ImVec4& shown, const std::string& what)
{
    float hue = 0.0f, saturation = 0.0f, value = 0.0f, shownHue = 0.0f, shownSaturation = 0.0f;
    ImGui::ColorConvertRGBtoHSV(design.x, design.y, design.z, hue, saturation, value);
    ImGui::ColorConvertRGBtoHSV(shown.x, shown.y, shown.z, shownHue, shownSaturation, value);
    if (saturation > 0.2f)
        EXPECT_NEAR(std::fmod(shownHue - hue + 1.5f, 1.0f) - 0.5f, 0.0f, 0.02f) << what << " keeps its hue";
    else
        EXPECT_LT(shownSaturation, 0.2f) << what << " stays grey";
}

} // namespace

// The library list's rows on every built-in theme: each row colour (the theme's text and disabled text,
// green running, blue update, red failed, yellow favourites) reads on the row as it is drawn, in the list
// inside the left panel (two child windows' backgrounds), on the panel and under the selected, hovered and
// pressed row's highlight; it keeps its hue, and a grey row stays grey. (The rows as the list really draws
// them: library_test.cpp.)
TEST(ThemeContrast, EveryListRowReadsUnderItsHighlightOnEveryBuiltInTheme)
{
    struct Highlight
    {
        RowHighlight highlight;
        ImGuiCol slot;  // (ImGuiCol_COUNT: the bare panel)
    };
    const Highlight highlights[] = {{RowHighlight::None, ImGuiCol_COUNT},
                                    {RowHighlight::Selected, ImGuiCol_Header},
                                    {RowHighlight::Hovered, ImGuiCol_HeaderHovered},
                                    {RowHighlight::Pressed, ImGuiCol_HeaderActive}};
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        ImGuiStyle style;
        ApplyThemeToStyle(style, theme, false, nullptr);
        const std::pair<const char*, ImVec4> designs[] = {{"text", style.Colors[ImGuiCol_Text]},
                                                          {"not installed", style.Colors[ImGuiCol_TextDisabled]},
                                                          {"running", kAccentGreen},
                                                          {"update", kAccentBlue},
                                                          {"failed", kAccentRed},
                                                          {"favourites", kAccentYellow}};
        constexpr int kListDepth = 2;
        const std::vector<ImVec4> panel = ThemeSurfaces(style, theme, StyleSlot_ChildBg, kListDepth);
        for (const Highlight& h : highlights)
        {
            SCOPED_TRACE(h.slot == ImGuiCol_COUNT ? "panel" : ImGui::GetStyleColorName(h.slot));
            std::vector<ImVec4> row = panel;
            if (h.slot != ImGuiCol_COUNT)
                for (ImVec4& surface : row)
                    surface = Composite(style.Colors[h.slot], surface);
            for (const auto& [what, design] : designs)
            {
                const ImVec4 shown = ReadableOnRow(style, theme, design, h.highlight, kListDepth);
                EXPECT_GE(WorstContrast(shown, row), kMinTextContrast) << what;
                ExpectKeepsItsHue(design, shown, what);
            }
        }
    }
    // The highlight a row shows, as Dear ImGui paints it.
    EXPECT_EQ(RowHighlightOf(false, false, false), RowHighlight::None);
    EXPECT_EQ(RowHighlightOf(true, false, false), RowHighlight::Selected);
    EXPECT_EQ(RowHighlightOf(true, true, false), RowHighlight::Hovered);
    EXPECT_EQ(RowHighlightOf(false, true, true), RowHighlight::Pressed);
    EXPECT_EQ(RowHighlightOf(true, false, true), RowHighlight::Selected);  // (pressed, then dragged off the row)
}

// Every text the screens draw in a colour of its own (the table kFixedTexts, one entry for each such
// text, in the order of FixedText) on every built-in theme: the colour drawn reads at least 3:1 on every
// colour its ground can show, and keeps its hue (a grey stays grey). The changelog's pane with each colour
// its markup names, the lightest and darkest a file can give, and the theme's text. (Where the grounds
// meet the frame as drawn: library_test.cpp.)
TEST(ThemeContrast, EveryTextInAColourOfItsOwnReadsOnEveryBuiltInTheme)
{
    for (int i = 0; i < static_cast<int>(FixedText::Count); ++i)
        EXPECT_EQ(static_cast<int>(kFixedTexts[i].text), i) << kFixedTexts[i].name;
    std::vector<ImVec4> markup;
    for (const char* name : {"warning", "added", "fixed", "#ffffff", "#000000", "#808080"})
        markup.push_back(ImGui::ColorConvertU32ToFloat4(ParseMarkupColor(name)));
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        ImGuiStyle style;
        ApplyThemeToStyle(style, theme, false, nullptr);
        for (const FixedTextStyle& entry : kFixedTexts)
        {
            const std::vector<ImVec4> ground = GroundSurfaces(style, theme, entry.ground);
            ASSERT_FALSE(ground.empty()) << entry.name;
            std::vector<ImVec4> designs = {entry.design};
            if (entry.text == FixedText::ChangelogMarkup)
            {
                designs.insert(designs.end(), markup.begin(), markup.end());
                designs.push_back(style.Colors[ImGuiCol_Text]);
            }
            for (const ImVec4& design : designs)
            {
                const ImVec4 shown = ReadableWhere(style, theme, design, entry.text);
                EXPECT_GE(WorstContrast(shown, ground), kMinTextContrast) << entry.name;
                ExpectKeepsItsHue(design, shown, entry.name);
            }
            const ImVec4 drawn = FixedTextColor(style, theme, entry.text);
            EXPECT_EQ(drawn.w, entry.design.w) << entry.name << " keeps its alpha";
        }
    }
}

TEST(ThemeContrast, AnAccentKeepsItsColourWhereItIsReadableAndMovesJustEnoughElsewhere)
{
    const std::vector<ImVec4> dark = {ImVec4(0.1f, 0.1f, 0.1f, 1.0f)};
    const std::vector<ImVec4> white = {ImVec4(1.0f, 1.0f, 1.0f, 1.0f)};
    const ImVec4 kept = ReadableOn(kAccentGreen, dark);
    EXPECT_EQ(kept.y, kAccentGreen.y);
    EXPECT_NEAR(ContrastRatio(ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 1)), 21.0f, 0.01f);
    const ImVec4 moved = ReadableOn(kAccentGreen, white);
    EXPECT_GE(ContrastRatio(moved, white[0]), kMinTextContrast);
    EXPECT_LT(ContrastRatio(moved, white[0]), kMinTextContrast + 0.5f); // (no further than needed)
    EXPECT_GT(moved.y, moved.x + 0.2f);                                // (still green)
}

// The mirror of the accent: a fill under a fixed text keeps its colour where the text reads on it, as
// drawn over what lies under the fill, and elsewhere gets just dark or light enough, keeping its hue.
TEST(ThemeContrast, AFillUnderAFixedTextKeepsItsColourWhereTheTextReadsAndMovesJustEnoughElsewhere)
{
    const ImVec4 white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<ImVec4> ground = {ImVec4(0.1f, 0.1f, 0.1f, 1.0f), ImVec4(0.9f, 0.9f, 0.9f, 1.0f)};
    EXPECT_EQ(FillReadableUnder(kAccentGreen, black, ground).y, kAccentGreen.y);
    struct Case
    {
        const char* what;
        ImVec4 fill, text;
    };
    const Case cases[] = {{"green under white", kAccentGreen, white},
                          {"see-through grey under white", ImVec4(0.6f, 0.6f, 0.6f, 0.5f), white},
                          {"dark blue under black", ImVec4(0.0f, 0.1f, 0.4f, 1.0f), black}};
    for (const Case& c : cases)
    {
        const ImVec4 moved = FillReadableUnder(c.fill, c.text, ground);
        std::vector<ImVec4> shown;
        for (const ImVec4& under : ground)
            shown.push_back(Composite(moved, under));
        EXPECT_GE(WorstContrast(c.text, shown), kMinTextContrast) << c.what;
        EXPECT_LT(WorstContrast(c.text, shown), kMinTextContrast + 0.5f) << c.what << ": no further than needed";
        EXPECT_EQ(moved.w, c.fill.w) << c.what;
        ExpectKeepsItsHue(c.fill, moved, c.what);
    }
}

// Every button the screens fill with colours of their own (the table kFixedButtons, one entry for each, in
// the order of FixedButton) on every built-in theme, enabled and disabled: its label in the theme's text
// reads at least 3:1 on each fill, bare, hovered and pressed, drawn over what lies under the button (both
// fainter while disabled); each fill keeps its hue, and one the label already reads on is kept exactly.
// (The buttons as drawn: library_test.cpp.)
TEST(ThemeContrast, EveryButtonInColoursOfItsOwnReadsOnEveryBuiltInTheme)
{
    for (int i = 0; i < static_cast<int>(FixedButton::Count); ++i)
        EXPECT_EQ(static_cast<int>(kFixedButtons[i].button), i) << kFixedButtons[i].name;
    const auto faint = [](ImVec4 color, float alpha) {
        color.w *= alpha;
        return color;
    };
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        for (const bool disabled : {false, true})
        {
            SCOPED_TRACE("theme " + std::to_string(theme) + (disabled ? " disabled" : ""));
            ImGuiStyle style;
            ApplyThemeToStyle(style, theme, false, nullptr);
            style.Alpha = disabled ? style.DisabledAlpha : 1.0f;
            const ImVec4 text = faint(style.Colors[ImGuiCol_Text], style.Alpha);
            const auto behind = [&](const ImVec4& fill, const std::vector<ImVec4>& ground) {
                std::vector<ImVec4> shown;
                for (const ImVec4& under : ground)
                    shown.push_back(Composite(faint(fill, style.Alpha), under));
                return shown;
            };
            for (const FixedButtonStyle& entry : kFixedButtons)
            {
                const std::vector<ImVec4> ground = GroundSurfaces(style, theme, entry.ground);
                for (const ButtonState state : {ButtonState::Bare, ButtonState::Hovered, ButtonState::Pressed})
                {
                    const std::string what = std::string(entry.name) + " " + std::to_string(static_cast<int>(state));
                    const ImVec4 design = entry.fills[static_cast<int>(state)];
                    const ImVec4 fill = FixedButtonFill(style, theme, entry.button, state);
                    EXPECT_GE(WorstContrast(text, behind(fill, ground)), kMinTextContrast) << what;
                    ExpectKeepsItsHue(design, fill, what);
                    const bool reads = WorstContrast(text, behind(design, ground)) >= kMinTextContrast;
                    const bool kept = fill.x == design.x && fill.y == design.y && fill.z == design.z && fill.w == design.w;
                    EXPECT_TRUE(kept || !reads) << what << " is kept where its label reads";
                }
            }
        }
    }
}

// The title bar's texts on every built-in theme: the profile name in each state on each of the button's
// backings, the application name at every hue of its rainbow and grey while disconnected, the product
// label dimmed and the window buttons' glyphs on their backings, each against every colour the bar can
// show beneath it.
TEST(ThemeContrast, EveryTextOfTheTitleBarIsReadableOnEveryBuiltInTheme)
{
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        ImGuiStyle style;
        ApplyThemeToStyle(style, theme, false, nullptr);
        const std::vector<ImVec4> bar = ThemeSurfaces(style, theme, StyleSlot_ChildBg);
        for (const ProfileState state : {ProfileState::GameRunning, ProfileState::Disconnected, ProfileState::Online})
            EXPECT_GE(WorstContrast(ProfileNameColor(state, bar), SurfacesUnder(ProfileButtonBackings(state, bar), bar)), kMinTextContrast)
                << "profile name in state " << static_cast<int>(state);
        for (int step = 0; step < 72; ++step)
        {
            const float hue = static_cast<float>(step) / 72.0f;
            EXPECT_GE(WorstContrast(ApplicationNameColor(hue, false, bar), bar), kMinTextContrast) << "rainbow at hue " << hue;
        }
        EXPECT_GE(WorstContrast(ApplicationNameColor(0.0f, true, bar), bar), kMinTextContrast) << "disconnected name";
        const ImVec4 text = style.Colors[ImGuiCol_Text];
        std::vector<ImVec4> label;
        for (const ImVec4& surface : bar)
            label.push_back(Composite(ProductLabelColor(text, false, bar), surface));
        for (std::size_t i = 0; i < bar.size(); ++i)
            EXPECT_GE(ContrastRatio(label[i], bar[i]), kMinTextContrast) << "dimmed product label";
        EXPECT_GE(WorstContrast(text, SurfacesUnder(WindowButtonBackings(text, bar), bar)), kMinTextContrast) << "window buttons";
    }
}

// Where a colour of the title bar already reads, it stays as designed; where it does not, it keeps its hue,
// so the rainbow still runs through its colours on a light bar.
TEST(ThemeContrast, TheTitleBarKeepsItsColoursWhereTheyReadAndItsHuesWhereTheyMove)
{
    ImGuiStyle style;
    ApplyThemeToStyle(style, ThemeId_Dark, false, nullptr);
    const std::vector<ImVec4> dark = ThemeSurfaces(style, ThemeId_Dark, StyleSlot_ChildBg);
    const ImVec4 blue = ProfileNameColor(ProfileState::Online, dark);
    EXPECT_FLOAT_EQ(blue.x, 0.259f);
    EXPECT_FLOAT_EQ(blue.y, 0.667f);
    EXPECT_FLOAT_EQ(blue.z, 1.0f);
    const ImVec4 red = ApplicationNameColor(0.0f, false, dark);
    EXPECT_EQ(red.x, 1.0f);
    EXPECT_EQ(red.y, 0.0f);

    ApplyThemeToStyle(style, 1, false, nullptr);
    const std::vector<ImVec4> light = ThemeSurfaces(style, 1, StyleSlot_ChildBg);
    for (const float hue : {0.0f, 1.0f / 6.0f, 2.0f / 6.0f, 3.0f / 6.0f, 4.0f / 6.0f, 5.0f / 6.0f})
    {
        const ImVec4 shown = ApplicationNameColor(hue, false, light);
        float h = 0.0f, s = 0.0f, v = 0.0f;
        ImGui::ColorConvertRGBtoHSV(shown.x, shown.y, shown.z, h, s, v);
        EXPECT_NEAR(std::fmod(h - hue + 1.5f, 1.0f) - 0.5f, 0.0f, 0.01f) << hue;
        EXPECT_GT(s, 0.9f) << hue;  // (darkened, not greyed)
    }
}
