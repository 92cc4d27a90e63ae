// The headless Dear ImGui harness: input reaches widgets, items are found where they are drawn, and the
// font atlas' texture requests are honoured without tripping Dear ImGui's checks.
#include "support/imgui_harness.h"

#include <gtest/gtest.h>

#include "imgui_stdlib.h"

#include <stdexcept>
#include <string>

namespace {

using testing_support::ImGuiHarness;
using testing_support::ImGuiHarnessItem;

// A fixed, undecorated window, so item positions are known: its content starts at pos + WindowPadding.
void BeginFixedWindow(const char* name, ImVec2 pos, ImVec2 size)
{
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
}

// A frame with one button in its own window; each press counts into `clicks`.
ImGuiHarness::DrawFn CountingButton(const char* window, ImVec2 pos, const char* label, int& clicks)
{
    // Copies the window name, position and label pointer into the closure, which outlives this
    // call; only clicks is captured by reference, so the test can read the count afterwards.
    return [=, &clicks] {
        BeginFixedWindow(window, pos, ImVec2(200, 100));
        if (ImGui::Button(label))
            clicks++;
        ImGui::End();
    };
}

TEST(ImGuiHarness, ClickItemPressesButtonOncePerClick)
{
    ImGuiHarness h;
    int clicks = 0;
    const auto draw = CountingButton("Main", ImVec2(0, 0), "Count", clicks);
    // Each ClickItem hovers the button, presses and releases, then steps two frames, so each call
    // adds exactly one press.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(h.ClickItem("Count", draw));
    h.StepFrames(3, draw);   // (idle frames with the mouse resting on the button add nothing)
    EXPECT_EQ(clicks, 3);
    // An absent label is looked up once more after one extra frame, then false comes back with no
    // mouse input sent.
    EXPECT_FALSE(h.ClickItem("Missing", draw));
}

TEST(ImGuiHarness, CheckboxTogglesOnEachClick)
{
    ImGuiHarness h;
    bool checked = false;
    auto draw = [&] {
        BeginFixedWindow("Main", ImVec2(0, 0), ImVec2(400, 300));
        ImGui::Checkbox("Remember me", &checked);
        ImGui::End();
    };
    ASSERT_TRUE(h.ClickItem("Remember me", draw));
    EXPECT_TRUE(checked);
    ASSERT_TRUE(h.ClickItem("Remember me", draw));
    EXPECT_FALSE(checked);
}

TEST(ImGuiHarness, InputTextReceivesTypedUtf8AndKeys)
{
    ImGuiHarness h;
    std::string name;
    auto draw = [&] {
        BeginFixedWindow("Main", ImVec2(0, 0), ImVec2(400, 300));
        ImGui::InputText("Name", &name);
        ImGui::End();
    };
    // Clicking the field gives it keyboard focus, so the characters queued next go to it.
    ASSERT_TRUE(h.ClickItem("Name", draw));
    // TypeText only queues the characters in IO; the Frame that follows delivers them to the
    // focused field.
    h.TypeText("Лаунчер уже запущен.");
    h.Frame(draw);
    EXPECT_EQ(name, "Лаунчер уже запущен.");

    // Backspace removes one character (two bytes here), and Ctrl+A then typing replaces everything.
    h.KeyPress(ImGuiKey_Backspace);
    // The harness trickles input, spreading a key's down and up over separate frames, so two
    // frames let each Backspace take effect before the next.
    h.StepFrames(2, draw);
    h.KeyPress(ImGuiKey_Backspace);
    h.StepFrames(2, draw);
    // The first Backspace removed the one-byte full stop, the second the two-byte letter before
    // it.
    EXPECT_EQ(name, "Лаунчер уже запуще");
    h.KeyPress(ImGuiMod_Ctrl | ImGuiKey_A);
    // Four frames give the trickled Ctrl and A events time to select everything before typing
    // replaces the selection.
    h.StepFrames(4, draw);
    h.TypeText("ok");
    h.Frame(draw);
    EXPECT_EQ(name, "ok");
}

TEST(ImGuiHarness, FindItemByLabelVisiblePartPathAndId)
{
    ImGuiHarness h;
    auto draw = [] {
        BeginFixedWindow("Known", ImVec2(100, 50), ImVec2(400, 300));
        ImGui::Button("Play##main", ImVec2(120, 30));
        ImGui::PushID("footer");
        ImGui::Button("Close", ImVec2(80, 20));
        ImGui::PopID();
        ImGui::End();
    };
    h.Frame(draw);
    // The undecorated window sits at (100, 50), so a padding of (8, 8), for example, puts the
    // first button's top-left corner at (108, 58).
    const ImVec2 padding = h.Context()->Style.WindowPadding;
    const ImVec2 play_min(100 + padding.x, 50 + padding.y);

    struct Case
    {
        const char* query;
        bool found;
        const char* label;   // expected full label when found
    };
    // FindItem matches a full label or its visible part before "##", then, only for queries
    // holding '/', hashes the path from the window name through each ID-stack part; there is no
    // prefix matching, and an empty part matches nothing.
    const Case cases[] = {
        { "Play##main", true, "Play##main" },
        { "Play", true, "Play##main" },
        { "Known/Play##main", true, "Play##main" },
        { "Known/footer/Close", true, "Close" },
        { "Known", true, "Known" },   // (a window is an item too)
        { "Known/Close", false, "" },   // (pushed under "footer")
        { "Known//Close", false, "" },
        { "Other/Play##main", false, "" },
        { "Pla", false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        const std::optional<ImGuiHarnessItem> item = h.FindItem(c.query);
        ASSERT_EQ(item.has_value(), c.found);
        if (c.found)
        {
            EXPECT_EQ(item->Label, c.label);
        }
    }

    const std::optional<ImGuiHarnessItem> play = h.FindItem("Play");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->Rect.Min.x, play_min.x);
    EXPECT_EQ(play->Rect.Min.y, play_min.y);
    EXPECT_EQ(play->Rect.Max.x, play_min.x + 120);
    EXPECT_EQ(play->Rect.Max.y, play_min.y + 30);
    ASSERT_TRUE(h.FindItemById(play->Id));
    EXPECT_EQ(h.FindItemById(play->Id)->Label, "Play##main");

    // Items are those of the last frame only.
    h.Frame([] {});
    EXPECT_FALSE(h.FindItem("Play"));
}

TEST(ImGuiHarness, WheelScrollsTheChildUnderTheMouse)
{
    ImGuiHarness h;
    float scroll_y = 0.0f;
    auto draw = [&] {
        BeginFixedWindow("Main", ImVec2(0, 0), ImVec2(400, 300));
        // A 200 x 100 child holding 100 text lines has far more content than height, so it can
        // scroll.
        ImGui::BeginChild("list", ImVec2(200, 100), ImGuiChildFlags_Borders);
        for (int i = 0; i < 100; i++)
            ImGui::Text("Line %d", i);
        scroll_y = ImGui::GetScrollY();
        ImGui::EndChild();
        ImGui::End();
    };
    h.Frame(draw);
    // (50, 50) falls inside the child drawn at the window's top-left padding; one frame lets it
    // become the hovered window before the wheel event.
    h.MouseMove(50, 50);
    h.Frame(draw);
    EXPECT_EQ(scroll_y, 0.0f);
    // A negative vertical wheel value scrolls the content down, so the scroll position grows from
    // 0.
    h.MouseWheel(0.0f, -2.0f);
    h.StepFrames(2, draw);
    EXPECT_GT(scroll_y, 0.0f);
}

TEST(ImGuiHarness, AcknowledgesEveryTextureRequest)
{
    ImGuiHarness h;
    int size_step = 0;
    auto draw = [&] {
        BeginFixedWindow("Main", ImVec2(0, 0), ImVec2(1200, 780));
        // Each new size bakes new glyphs: updates to the atlas, and in time a bigger atlas replacing the old.
        ImGui::PushFont(nullptr, 20.0f + 6.0f * static_cast<float>(size_step));
        ImGui::TextUnformatted("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
        ImGui::PopFont();
        ImGui::End();
    };
    h.Frame(draw);
    // The first frame bakes the atlas and asks for its creation, which the harness acknowledges.
    EXPECT_GE(h.TextureStats().Created, 1);
    for (size_step = 1; size_step <= 30; size_step++)
        h.Frame(draw);
    h.StepFrames(3, draw);   // (a replaced texture is released only once it went unused for a frame)

    EXPECT_GE(h.TextureStats().Updated, 1);
    EXPECT_GE(h.TextureStats().Created, 2);
    EXPECT_GE(h.TextureStats().Destroyed, 1);
    for (ImTextureData* tex : h.Context()->PlatformIO.Textures)
    {
        EXPECT_EQ(tex->Status, ImTextureStatus_OK);
        EXPECT_NE(tex->TexID, ImTextureID_Invalid);
    }
}

TEST(ImGuiHarness, SeveralHarnessesKeepTheirOwnStateAndRestoreTheCurrentContext)
{
    // An outside context is made current first, so the test can check that each harness restores
    // it.
    ImGuiContext* outer = ImGui::CreateContext();
    ImGui::SetCurrentContext(outer);
    {
        ImGuiHarness first;
        ImGuiHarness second;
        EXPECT_NE(first.Context(), second.Context());
        EXPECT_EQ(ImGui::GetCurrentContext(), outer);

        int first_clicks = 0;
        int second_clicks = 0;
        const auto draw_first = CountingButton("One", ImVec2(0, 0), "Go", first_clicks);
        // Both windows hold a "Go" button, but each harness records items only from its own
        // context, so each click reaches only its own counter.
        const auto draw_second = CountingButton("Two", ImVec2(300, 300), "Go", second_clicks);
        ASSERT_TRUE(first.ClickItem("Go", draw_first));
        ASSERT_TRUE(second.ClickItem("Go", draw_second));
        ASSERT_TRUE(second.ClickItem("Go", draw_second));
        EXPECT_EQ(first_clicks, 1);
        EXPECT_EQ(second_clicks, 2);
        EXPECT_TRUE(first.FindItem("One"));
        EXPECT_FALSE(first.FindItem("Two"));
        EXPECT_EQ(ImGui::GetCurrentContext(), outer);
    }
    EXPECT_EQ(ImGui::GetCurrentContext(), outer);
    ImGui::DestroyContext(outer);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST(ImGuiHarness, MissingFontFileThrowsAndLeavesNoContext)
{
    testing_support::ImGuiHarnessOptions options;
    options.FontPath = "/nonexistent/font.ttf";
    // The constructor destroys its half-built context before throwing, and the braces build a
    // temporary so EXPECT_THROW sees the exception.
    EXPECT_THROW(ImGuiHarness{ options }, std::runtime_error);
    // With no context current beforehand, nothing may be left current after the failure.
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST(ImGuiHarness, LoadsATrueTypeFont)
{
    testing_support::ImGuiHarnessOptions options;
    options.FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    options.FontSize = 18.0f;
    ImGuiHarness h(options);
    bool has_cyrillic = false;
    h.Frame([&] {
        ImGui::TextUnformatted("Лаунчер");
        has_cyrillic = ImGui::GetFont()->IsGlyphInFont(0x041B);
        // The FontSize option also becomes the style's base size, so the frame's font size is
        // exactly 18.
        EXPECT_EQ(ImGui::GetFontSize(), 18.0f);
    });
    EXPECT_TRUE(has_cyrillic);
}

} // namespace
