// Shared fixture of the documentation window's tests: the demo's headless fixture, with frames that leave the
// engine's frame to the window (it advances the engine itself) and a window of a known place and size.
#pragma once

#include "anim_demo/docs/docs_internal.h"
#include "demo_test_support.h"

namespace docs_test {

class DocsTest : public demo_test::DemoTest
{
public:
    // The window placed at the top-left corner and tall enough for every page to be drawn and clickable.
    static void Draw()
    {
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(900, 7990), ImGuiCond_Always);
        iam_show_documentation_window();
    }

    // One frame of dt seconds in which only the window runs the engine's frame.
    void DocFrame(float dt = 1.0f / 60.0f)
    {
        m_imgui.IO().DeltaTime = dt;
        m_imgui.Frame(Draw);
    }
    void DocFrames(int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; i++)
            DocFrame(dt);
    }

    // Clicks an item of the window (by label) and lets the frames that takes run.
    bool Click(const char* label) { return m_imgui.ClickItem(label, Draw); }

    // Opens one page by its header (the other pages stay closed).
    bool OpenPage(const char* header)
    {
        DocFrame();
        return Click(header);
    }

    std::string VisibleText()
    {
        m_imgui.IO().DeltaTime = 1.0f / 60.0f;
        m_imgui.Frame(CaptureText(Draw));
        return m_text;
    }
};

} // namespace docs_test
