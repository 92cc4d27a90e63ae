// The "Utilities" sections driven like a user: animated scrolling of the demo child, and a drag that snaps
// to the grid when released. Positions are read from the draw data (the circle's own colour).
#include "demo_test_support.h"

#include <string>

namespace demo_test {
namespace {

using namespace iam_demo;

class UtilitiesTest : public DemoTest
{
public:
    void SetUp() override
    {
        demo_open_all = 1;
        Frame(m_draw);
        demo_open_all = 0;
        Frame(m_draw);
    }
    std::function<void()> Step()
    {
        return [this] {
            m_draw();
            iam_update_begin_frame();
            iam_clip_update(ImGui::GetIO().DeltaTime);
        };
    }
    ImGuiWindow* Child(const char* name)
    {
        for (ImGuiWindow* window : m_imgui.Context()->Windows)
            if (std::string(window->Name).find(name) != std::string::npos)
                return window;
        return nullptr;
    }
    std::function<void()> m_draw;
};

class ScrollTest : public UtilitiesTest
{
public:
    ScrollTest() { m_draw = InWindow(demo_scroll_animation); }
};

TEST_F(ScrollTest, ScrollsTheChildToItsBottomOverTheDurationAndBackToTop)
{
    ImGuiWindow* child = Child("ScrollDemoChild");
    ASSERT_NE(child, nullptr);
    ASSERT_GT(child->ScrollMax.y, 0.0f);
    ASSERT_TRUE(m_imgui.ClickItem("Scroll to Bottom", Step()));
    Frames(15, m_draw);   // a quarter second of the half-second glide
    EXPECT_GT(child->Scroll.y, 0.0f);
    EXPECT_LT(child->Scroll.y, child->ScrollMax.y);
    Frames(30, m_draw);
    EXPECT_FLOAT_EQ(child->Scroll.y, child->ScrollMax.y);
    ASSERT_TRUE(m_imgui.ClickItem("Scroll to Top", Step()));
    Frames(40, m_draw);
    EXPECT_EQ(child->Scroll.y, 0.0f);
    EXPECT_TRUE(m_errors.empty());
}

class DragTest : public UtilitiesTest
{
public:
    DragTest() { m_draw = InWindow(demo_drag_feedback, ImVec2(650.0f, 1200.0f)); }
};

TEST_F(DragTest, CircleRestsBeforeAnyDragThenSnapsToTheGridAfterTheDrop)
{
    constexpr ImU32 kResting = IM_COL32(100, 200, 255, 255);
    constexpr ImU32 kActive = IM_COL32(255, 200, 100, 255);
    const auto canvas = m_imgui.FindItem("drag_canvas");
    ASSERT_TRUE(canvas.has_value());
    const ImVec2 corner = canvas->Rect.Min;
    Frames(10, m_draw);
    const ImVec2 resting = CentreOfColour(kResting) - corner;
    EXPECT_NEAR(resting.x, 100.0f, 0.5f);
    EXPECT_NEAR(resting.y, 60.0f, 0.5f);

    // Press on the circle, drag it to (130, 80), drop it there.
    m_imgui.MouseMove(corner + ImVec2(100, 60));
    Frame(m_draw);
    m_imgui.MouseDown();
    Frame(m_draw);
    for (int i = 1; i <= 10; i++)
    {
        m_imgui.MouseMove(corner + ImVec2(100.0f + 3.0f * static_cast<float>(i), 60.0f + 2.0f * static_cast<float>(i)));
        Frame(m_draw);
    }
    const ImVec2 dragged = CentreOfColour(kActive) - corner;
    EXPECT_NEAR(dragged.x, 130.0f, 0.5f);
    EXPECT_NEAR(dragged.y, 80.0f, 0.5f);
    m_imgui.MouseUp();
    Frames(120, m_draw);
    // The nearest grid point of (130, 80) on the 50-pixel grid, and the circle back in its resting colour.
    const ImVec2 snapped = CentreOfColour(kResting) - corner;
    EXPECT_NEAR(snapped.x, 150.0f, 0.5f);
    EXPECT_NEAR(snapped.y, 100.0f, 0.5f);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DragTest, OvershootNoteReadsWholeInsideTheWindow)
{
    // Beside its slider the note ran past the window's edge and was cut to "(unused: the" at the window's
    // first-use width of 650 pixels.
    const char* const note = "(unused: the easing sets the overshoot)";
    const auto slider = m_imgui.FindItem("Overshoot");
    const auto canvas = m_imgui.FindItem("drag_canvas");
    ASSERT_TRUE(slider.has_value() && canvas.has_value());
    const ImGuiContext& g = *m_imgui.Context();
    const ImU32 disabled = ImGui::ColorConvertFloat4ToU32(g.Style.Colors[ImGuiCol_TextDisabled]);
    const ImGuiWindow* window = nullptr;
    for (const ImGuiWindow* w : g.Windows)
        if (std::string(w->Name) == "demo section test")
            window = w;
    ASSERT_NE(window, nullptr);

    // The note's glyphs: the disabled text from the slider's top down to the canvas.
    int glyph_corners = 0;
    for (const ImVec2& pos : VerticesOfColour(disabled))
        if (pos.y >= slider->Rect.Min.y && pos.y < canvas->Rect.Min.y)
        {
            glyph_corners++;
            EXPECT_GE(pos.x, window->InnerClipRect.Min.x);
            EXPECT_LE(pos.x, window->InnerClipRect.Max.x);
        }
    int glyphs = 0;
    for (const char* c = note; *c != '\0'; c++)
        glyphs += *c != ' ';
    EXPECT_EQ(glyph_corners, 4 * glyphs);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DemoTest, TextAlongPathsRevealsNothingAtProgressZeroButDrawsTheStaticTextWhole)
{
    Frames(3, InWindow(demo_text_along_paths));
    EXPECT_EQ(CentreOfColour(IM_COL32(100, 200, 255, 255)).x, -1.0f);   // wave text
    EXPECT_EQ(CentreOfColour(IM_COL32(255, 200, 100, 255)).x, -1.0f);   // arc text
    EXPECT_GT(CentreOfColour(IM_COL32(100, 255, 150, 255)).x, 0.0f);    // spiral text
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace demo_test

namespace demo_test {
namespace {

using namespace iam_demo;

// "Rotation Modes" from the "360 deg" target back to "0 deg": the direct mode spins a full turn backward, the
// shortest way stays put (the two point the same way).
TEST_F(DemoTest, RotationModesFrom360To0)
{
    const struct
    {
        int Mode;
        float Halfway;
    } cases[] = { { iam_rotation_direct, 3.14159f }, { iam_rotation_shortest, 6.28318f } };
    for (const auto& c : cases)
    {
        const ImGuiID id = ImHashStr("rotation_probe") + static_cast<ImGuiID>(c.Mode);
        const auto tween = [&](float angle) {
            return iam_tween_transform(id, 0, iam_transform(ImVec2(0, 0), angle, ImVec2(1, 1)), 1.0f, iam_ease_preset(iam_ease_linear),
                                       iam_policy_crossfade, c.Mode, 1.0f / 60.0f);
        };
        float rotation = 0.0f;
        Frames(2, [&] { rotation = tween(6.28318f).rotation; });
        Frames(30, [&] { rotation = tween(0.0f).rotation; });
        EXPECT_NEAR(rotation, c.Halfway, 0.15f) << c.Mode;   // (within a frame of half way)
    }
}

} // namespace
} // namespace demo_test
