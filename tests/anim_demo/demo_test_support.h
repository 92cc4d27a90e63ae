// Shared fixture of the demo window's tests: a headless Dear ImGui context that records every recoverable
// Dear ImGui error (unbalanced push/pop, Begin/End, tree nodes), frames that run the engine's frame the way
// the launcher's frame does, and a fingerprint of the frame's draw data to tell whether anything moved.
#pragma once

#include "anim/anim.h"
#include "anim_demo/anim_demo.h"
#include "anim_demo/demo/demo_internal.h"
#include "support/imgui_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace demo_test {

class DemoTest : public ::testing::Test
{
public:
    DemoTest()
    {
        ImGuiContext* context = m_imgui.Context();
        context->IO.ConfigErrorRecoveryEnableAssert = false;
        context->IO.ConfigErrorRecoveryEnableTooltip = false;
        context->IO.ConfigErrorRecoveryEnableDebugLog = false;
        context->ErrorCallback = [](ImGuiContext*, void* user, const char* message) {
            static_cast<std::vector<std::string>*>(user)->push_back(message);
        };
        context->ErrorCallbackUserData = &m_errors;
    }

    // One frame of dt seconds: draw, then the engine's frame start and clip update, as the launcher runs them.
    void Frame(const std::function<void()>& draw, float dt = 1.0f / 60.0f)
    {
        m_imgui.IO().DeltaTime = dt;
        m_imgui.Frame([&] {
            draw();
            iam_update_begin_frame();
            iam_clip_update(ImGui::GetIO().DeltaTime);
        });
    }

    void Frames(int n, const std::function<void()>& draw, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; i++)
            Frame(draw, dt);
    }

    // A section alone, in a test window of a known place and size.
    static std::function<void()> InWindow(void (*section)(), ImVec2 size = ImVec2(650.0f, 700.0f))
    {
        return [section, size] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("demo section test", nullptr, ImGuiWindowFlags_NoSavedSettings);
            section();
            ImGui::End();
        };
    }

    // A hash of every vertex position and colour of the last rendered frame.
    ImU32 DrawFingerprint() const
    {
        ImU32 hash = 0;
        const ImDrawData* data = &m_imgui.Context()->Viewports[0]->DrawDataP;
        for (const ImDrawList* list : data->CmdLists)
            hash = ImHashData(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.size_in_bytes()), hash);
        return hash;
    }

    // The positions of the vertices of one colour in the last frame (a text glyph is a quad of four).
    std::vector<ImVec2> VerticesOfColour(ImU32 colour) const
    {
        std::vector<ImVec2> found;
        for (const ImDrawList* list : m_imgui.Context()->Viewports[0]->DrawDataP.CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour)
                    found.push_back(v.pos);
        return found;
    }

    // The centre of the vertices of one colour in the last frame, or (-1, -1) when there are none.
    ImVec2 CentreOfColour(ImU32 colour) const
    {
        const std::vector<ImVec2> found = VerticesOfColour(colour);
        ImVec2 sum(0, 0);
        for (const ImVec2& pos : found)
            sum += pos;
        return found.empty() ? ImVec2(-1, -1) : sum / static_cast<float>(found.size());
    }

    // The visible text of the last frame that ran with text capture on (see CaptureText).
    std::function<void()> CaptureText(const std::function<void()>& draw)
    {
        return [this, draw] {
            ImGui::LogToBuffer(0);   // (0: capturing must not open tree nodes)
            draw();
            m_text = m_imgui.Context()->LogBuffer.c_str();
            ImGui::LogFinish();
        };
    }

    // Whether the tree node or collapsing header of that label is open.
    bool IsOpen(const char* label)
    {
        const auto item = m_imgui.FindItem(label);
        if (!item)
            return false;
        // Tree node and header states live in the storage of the window that drew them.
        for (ImGuiWindow* window : m_imgui.Context()->Windows)
            if (window->StateStorage.GetInt(item->Id, 0) != 0)
                return true;
        return false;
    }

    // A tall display, so a section with every node open is drawn (and clickable) down to its end.
    static testing_support::ImGuiHarnessOptions TallDisplay()
    {
        testing_support::ImGuiHarnessOptions options;
        options.DisplaySize = ImVec2(1280.0f, 8000.0f);
        return options;
    }

    testing_support::ImGuiHarness m_imgui{ TallDisplay() };
    std::vector<std::string> m_errors;
    std::string m_text;
};

} // namespace demo_test
