// The changelog file, its markup and the window that shows them once.
#include "ui_fixture.h"

#include "ui/changelog.h"

namespace fs = std::filesystem;
using testing_support::WriteFile;

namespace {

// A segment as (text, bold, code, colour) for comparison; gaps as ("<gap N>").
std::string Describe(const MarkupSegment& segment)
{
    if (segment.gap)
        return "<gap " + std::to_string(static_cast<int>(segment.gapHeight)) + ">";
    std::string text = segment.text == "\n" ? "<br>" : segment.text;
    if (segment.bold)
        text = "b:" + text;
    if (segment.code)
        text = "c:" + text;
    if (segment.color != 0)
    {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "#%08X:", segment.color);
        text = hex + text;
    }
    return text;
}

std::vector<std::string> Markup(std::string_view text)
{
    std::vector<std::string> described;
    for (const MarkupSegment& segment : ParseMarkup(text))
        described.push_back(Describe(segment));
    return described;
}

TEST(ChangelogMarkup, Table)
{
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"plain text", {"plain text"}},
        {"**bold** then", {"b:bold", " then"}},
        {"\\bfrom here", {"b:from here"}},
        {"one\\ntwo", {"one", "<br>", "two"}},
        {"[b]x[/b] [code]y[/code]", {"b:x", " ", "c:y"}},
        {"[size=26]big[/size]", {"big"}},
        {"a[gap]b[gap2]c", {"a", "<gap 15>", "b", "<gap 30>", "c"}},
        {"[color=warning]w[/color].", {"#FF00A5FF:w", "."}},
        {"[color=added]a[color=fixed]f", {"#FFFF8246:a", "#FF5050FF:f"}},
        {"[color=#102030]x", {"#FF302010:x"}},
        {"[color=#10203080]x", {"#80302010:x"}},  // half opacity
        {"[color=#12345]x", {"x"}},               // five digits: no colour
        {"[color=#zz0000]x", {"x"}},              // no readable digit
        {"[color=#00000000]x", {"x"}},            // packed 0 counts as none
        {"[color=red]x", {"x"}},
        {"[icon:plus] add", {"\xEE\x82\xAA", " add"}},
        {"[icon:code]", {"\xEE\x81\x80"}},
        {"[icon:star]", {"[icon:star]"}},          // unknown icon: the tag as written
        {"[unknown] tag", {"[unknown] tag"}},     // not a tag at all
        {"open [ bracket", {"open [ bracket"}},
        {"a [x] [b]b", {"a [x] ", "b:b"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Markup(text), expected) << text;
}

TEST(ChangelogFile, BlocksVersionsAndItems)
{
    const std::string file =
        "en:\n{\n  - English only\n}\n"
        "ru:\r\n"
        "\r\n"
        "{\r\n"
        "  - Before any version\r\n"
        "1.9.0\r\n"
        "  - Первое\r\n"
        "  Без точки\r\n"
        "Исправлены ошибки.\r\n"
        "  -Второе\r\n"
        "}\n"
        "ru:\n{\n2.0.0\n}\n";
    const std::vector<ChangelogEntry> ru = ParseChangelog(file, "ru");
    ASSERT_EQ(ru.size(), 2u);
    EXPECT_EQ(ru[0].version, "1.9.0");
    EXPECT_EQ(ru[0].lines, (std::vector<std::string>{"  - Before any version", "  - Первое", "  Без точки"}));
    // A sentence ending with a full stop and no "-" starts an entry of its own.
    EXPECT_EQ(ru[1].version, "Исправлены ошибки.");
    EXPECT_EQ(ru[1].lines, (std::vector<std::string>{"  -Второе"}));

    // A block without a version line, a missing language, a header not followed by "{".
    EXPECT_TRUE(ParseChangelog(file, "en").empty());
    EXPECT_TRUE(ParseChangelog(file, "de").empty());
    EXPECT_TRUE(ParseChangelog("ru:\nnot a brace\n{\n1.0.0\n}\n", "ru").empty());
    // A header is recognised only with three or more bytes: "r:" is none.
    EXPECT_TRUE(ParseChangelog("r:\n{\n1.0.0\n}\n", "r").empty());
}

TEST(ChangelogWords, WhiteSpaceRunsSeparateWords)
{
    EXPECT_EQ(SplitWords("  one\ttwo   three "), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(SplitWords("   ").empty());
}

using ChangelogWindowTest = ui_testing::UITest;

TEST_F(ChangelogWindowTest, ShowsTheNotesOnceAndCloseDeletesTheFile)
{
    const fs::path file = temp / "kzlsystem/changelog.txt";
    WriteFile(file, "en:\n{\n1.9.0\n- [b]Faster[/b] start\n}\n");
    ui.SetChangelogAvailable(true);
    Frames(3);
    ASSERT_TRUE(DialogShown("###ChangelogWindow"));
    ASSERT_TRUE(Click("Close##close"));
    EXPECT_FALSE(ui.dialogs.changelogAvailable);
    EXPECT_FALSE(fs::exists(file));
    Frame();
    EXPECT_FALSE(DialogShown("###ChangelogWindow"));
}

TEST_F(ChangelogWindowTest, AMissingFileShowsNoInformationAndCloseStillCloses)
{
    ui.SetChangelogAvailable(true);
    Frames(3);
    ASSERT_TRUE(DialogShown("###ChangelogWindow"));
    ASSERT_TRUE(Click("Close##close"));
    EXPECT_FALSE(ui.dialogs.changelogAvailable);
}

TEST_F(ChangelogWindowTest, TheSignInPopupAskedForAtStartWaitsUntilTheNotesAreClosed)
{
    // A start signed out and without the web helper, after an update that left its notes: both the sign-in
    // popup and the changelog window are asked for before the first frame.
    WriteFile(temp / "kzlsystem/changelog.txt", "en:\n{\n1.9.0\n- Faster start\n}\n");
    ui.dialogs.login.requested = true;
    ui.SetChangelogAvailable(true);
    Frames(3);
    ASSERT_TRUE(DialogShown("###ChangelogWindow"));
    EXPECT_FALSE(DialogShown("Sign in###LoginPopup"));

    ASSERT_TRUE(Click("Close##close"));
    Frames(2);
    EXPECT_FALSE(DialogShown("###ChangelogWindow"));
    EXPECT_TRUE(DialogShown("Sign in###LoginPopup"));
    EXPECT_FALSE(ui.dialogs.login.requested);
}

TEST_F(ChangelogWindowTest, TheSignInPopupWaitsWhileAnotherModalIsUp)
{
    // As the connection dialog does during the start's check: a modal opened before the launcher in every
    // frame, which opens itself again whenever something took its place.
    bool checking = true;
    const auto frame = [&] {
        harness.Frame([&] {
            if (checking && !ImGui::IsPopupOpen("Checking"))
                ImGui::OpenPopup("Checking");
            if (ImGui::BeginPopupModal("Checking", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            {
                if (!checking)
                    ImGui::CloseCurrentPopup();
                ImGui::TextUnformatted("Connecting...");
                ImGui::EndPopup();
            }
            ui.Draw(app);
            ui.DrawChangelogWindow(app);
        });
    };
    ui.dialogs.login.requested = true;
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(DialogShown("Checking"));
    EXPECT_FALSE(DialogShown("Sign in###LoginPopup"));
    EXPECT_TRUE(ui.dialogs.login.requested);

    checking = false;
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_FALSE(DialogShown("Checking"));
    EXPECT_TRUE(DialogShown("Sign in###LoginPopup"));
    EXPECT_FALSE(ui.dialogs.login.requested);
}

TEST_F(ChangelogWindowTest, WordsWrapAtTheLineAndALongWordKeepsItsOwnLine)
{
    // One frame drawing a line of markup into a 200 pixel wide window; the rows its words landed on.
    std::vector<float> rows;
    float lineHeight = 0.0f;
    harness.Frame([&] {
        lineHeight = ImGui::GetTextLineHeightWithSpacing();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 400));
        ImGui::Begin("wrap", nullptr, ImGuiWindowFlags_NoDecoration);
        ui.RenderMarkupLine("aaa bbb ccc ddd eee fff ggg hhh iii jjj "
                            "wordthatismuchwiderthantheroomofthewholeline end");
        ImGui::NewLine();
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        rows.push_back(window->DC.CursorMaxPos.y);
        ImGui::End();
    });
    // The ten short words fill more than one line, and the long word takes a line of its own before
    // "end": at least three lines in all.
    EXPECT_GE(rows[0], 3.0f * lineHeight);
}

} // namespace
