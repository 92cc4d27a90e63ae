// The documentation window's frame: its own engine frame (also while collapsed), "Open All" / "Close All",
// the code listing box, and a long run of every page open without a Dear ImGui error.
#include "docs_test_support.h"

#include <cstring>

namespace docs_test {
namespace {

using namespace iam_docs;

const char* const kPageHeaders[] = {
    "1. Tween API - Value Types", "2. Tween API - Policies", "3. Easing Functions", "4. Color Spaces",
    "5. Clip System (Timeline Animation)", "6. Motion Paths", "7. Procedural Animation", "8. Text Animation",
    "9. Advanced Features", "10. Frame Management & Optimization", "11. Scroll Animation", "12. Per-Axis Easing",
    "13. Arc-Length Parameterization", "14. Animation Layering", "15. Clip Callbacks", "16. Anchor-Relative Keyframes",
    "17. Spring Keyframes", "18. Clip Persistence", "19. Utility Functions", "20. Smooth Noise", "21. Path Morphing Tween",
    "22. Curve Functions", "23. Quad Transforms", "24. Text Sizing Helpers", "25. Gradient Helpers", "26. Style Helpers",
    "27. Transform Matrix Functions", "28. Debug Tools",
};

// A one-second clip of its own, so the test reads the engine's clip clock without any page.
ImGuiID PlayProbeClip()
{
    const ImGuiID clip = ImHashStr("docs_test_probe_clip", 0, 0);
    const ImGuiID instance = ImHashStr("docs_test_probe_inst", 0, 0);
    iam_clip::begin(clip).key_float(1, 0.0f, 0.0f, iam_ease_linear).key_float(1, 10.0f, 10.0f, iam_ease_linear).end();
    iam_play(clip, instance);
    return instance;
}

TEST_F(DocsTest, AdvancesClipsByTheClampedFrameTimeEvenWhileCollapsed)
{
    DocFrame();
    const ImGuiID instance = PlayProbeClip();
    const struct
    {
        float Dt, Advance;
    } cases[] = { { 0.05f, 0.05f }, { 0.1f, 0.1f }, { 0.5f, 0.1f } };   // (Dear ImGui itself refuses a dt of 0 or less)
    for (const auto& c : cases)
    {
        const float before = iam_get_instance(instance).time();
        DocFrame(c.Dt);
        EXPECT_NEAR(iam_get_instance(instance).time() - before, c.Advance, 1e-5f) << c.Dt;
    }

    // Collapsed: nothing of the window is drawn, yet the clip keeps its clock.
    const float before = iam_get_instance(instance).time();
    for (int i = 0; i < 3; i++)
    {
        m_imgui.IO().DeltaTime = 0.05f;
        m_imgui.Frame([] {
            ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
            iam_show_documentation_window();
        });
    }
    EXPECT_NEAR(iam_get_instance(instance).time() - before, 0.15f, 1e-4f);
    EXPECT_FALSE(m_imgui.FindItem("Open All").has_value());
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsTest, OpenAllOpensEveryPageAndSubSectionForOneFrameThenCloseAllClosesThem)
{
    DocFrame();
    ASSERT_TRUE(Click("Open All"));
    DocFrame();
    for (const char* header : kPageHeaders)
        EXPECT_TRUE(IsOpen(header)) << header;
    for (const char* node : { "iam_tween_float", "iam_policy_queue", "Custom Easing Functions", "Sequential & Parallel Groups",
                              "Path Morphing", "Drag Feedback", "Interactive Save/Load Demo", "Unified Inspector" })
        EXPECT_TRUE(IsOpen(node)) << node;

    // The request lasted one frame: one header closes alone.
    ASSERT_TRUE(Click(kPageHeaders[0]));
    DocFrame();
    EXPECT_FALSE(IsOpen(kPageHeaders[0]));
    EXPECT_TRUE(IsOpen(kPageHeaders[1]));

    ASSERT_TRUE(Click("Close All"));
    DocFrame();
    for (const char* header : kPageHeaders)
        EXPECT_FALSE(IsOpen(header)) << header;
    EXPECT_FALSE(IsOpen("iam_policy_queue"));
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsTest, CodeBlockIsTextHeightPlus24ReadOnlyAndKeyedByItsText)
{
    static const char listing[] = "int a = 1;\nint b = 2;\nint c = 3;";
    ImGuiID first = 0;
    ImGuiID second = 0;
    float expected_height = 0.0f;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 400));
        ImGui::Begin("code block test", nullptr, ImGuiWindowFlags_NoSavedSettings);
        expected_height = ImGui::CalcTextSize(listing, nullptr, false, -1.0f).y + 24.0f;
        iam_doc_code_block(listing);
        first = ImGui::GetItemID();
        iam_doc_code_block(listing);
        second = ImGui::GetItemID();
        ImGui::End();
    };
    m_imgui.Frame(draw);
    const auto box = m_imgui.FindItemById(first);
    ASSERT_TRUE(box.has_value());
    EXPECT_FLOAT_EQ(box->Rect.GetHeight(), expected_height);
    EXPECT_EQ(first, second);   // (identical listings share one identity)

    // Select all, type and delete: the read-only box keeps its text.
    ASSERT_TRUE(m_imgui.ClickItem("##code", draw));
    m_imgui.KeyPress(ImGuiMod_Ctrl | ImGuiKey_A);
    m_imgui.TypeText("xyz");
    m_imgui.KeyPress(ImGuiKey_Backspace);
    m_imgui.StepFrames(6, draw);
    EXPECT_STREQ(listing, "int a = 1;\nint b = 2;\nint c = 3;");
}

TEST_F(DocsTest, EveryPageOpenRunsLongWithoutAnImGuiErrorAndKeepsMoving)
{
    DocFrame();
    ASSERT_TRUE(Click("Open All"));
    DocFrames(200);
    const ImU32 before = DrawFingerprint();
    DocFrames(20);
    EXPECT_NE(DrawFingerprint(), before);
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

} // namespace
} // namespace docs_test
