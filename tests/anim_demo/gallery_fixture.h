// A headless gallery: draws the real window, or one widget inside the same window and tree node the gallery
// gives it, and reads back what was drawn and what Dear ImGui reported.
#pragma once

#include "anim_demo/anim_demo.h"
#include "anim_demo/gallery/gallery_internal.h"
#include "support/imgui_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace gallery_test {

inline constexpr const char* kWindow = "VaVove Usecases - UI Mockups";

struct Drawn
{
    int vertices = 0;
    int own_vertices = 0;   // in colours other than the style's text colour (the widget's note)
    ImRect bounds;   // of the widget's vertices
    std::uint64_t fingerprint = 0;   // positions, colours and texture coordinates of the widget's own vertices
    std::set<ImU32> colours;

    bool Has(ImU32 colour) const { return colours.count(colour) != 0; }
};

class GalleryFixture : public ::testing::Test
{
protected:
    // The harness context stays current so tests can read Dear ImGui state between frames.
    GalleryFixture() : harness(options())
    {
        ImGui::SetCurrentContext(harness.Context());
        harness.IO().DeltaTime = 1.0f / 64.0f;
    }
    ~GalleryFixture() override { ImGui::SetCurrentContext(nullptr); }

    static testing_support::ImGuiHarnessOptions options()
    {
        testing_support::ImGuiHarnessOptions o;
        o.DisplaySize = ImVec2(1600, 1200);
        return o;
    }

    // One frame of the whole gallery, with the engine's frame start as a host does it.
    static void WindowFrameBody()
    {
        iam_update_begin_frame();
        iam_show_usecase_window();
    }
    void WindowFrame() { harness.Frame(&GalleryFixture::WindowFrameBody); }

    // One frame drawing only the widget, in the gallery's window and under its tree node, so every identifier
    // is the one the gallery uses. Returns what the widget itself drew.
    Drawn WidgetFrame(const char* title, gallery::WidgetFn fn, bool begin_frame = true)
    {
        Drawn drawn;
        harness.Frame([&] { drawn = WidgetBody(title, fn, begin_frame); });
        return drawn;
    }

    // The inside of a WidgetFrame, for the harness' own stepping (ClickItem).
    Drawn WidgetBody(const char* title, gallery::WidgetFn fn, bool begin_frame = true)
    {
        Drawn drawn;
        if (begin_frame)
            iam_update_begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(window_size, ImGuiCond_Always);
        ImGui::Begin(kWindow);
        ImGui::SetNextItemOpen(true, ImGuiCond_Always);
        if (ImGui::TreeNode(title))
        {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int v0 = dl->VtxBuffer.Size;
            fn();
            drawn = Fingerprint(dl, v0);
            ImGui::TreePop();
        }
        ImGui::Spacing();
        ImGui::End();
        return drawn;
    }

    // Clicks an item by label while drawing only the widget.
    bool ClickIn(const char* title, gallery::WidgetFn fn, const char* label)
    {
        return harness.ClickItem(label, [&] { WidgetBody(title, fn); });
    }

    static Drawn Fingerprint(ImDrawList* dl, int v0)
    {
        Drawn d;
        d.vertices = dl->VtxBuffer.Size - v0;
        const ImU32 note_colour = ImGui::GetColorU32(ImGuiCol_Text);
        d.bounds = ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        std::uint64_t h = 1469598103934665603ull;
        for (int i = v0; i < dl->VtxBuffer.Size; ++i)
        {
            const ImDrawVert& v = dl->VtxBuffer[i];
            d.bounds.Add(v.pos);
            d.colours.insert(v.col);
            if (v.col != note_colour)
                d.own_vertices++;
            // (texture coordinates tell glyphs of a monospaced font apart)
            const std::uint64_t parts[5] = {static_cast<std::uint64_t>(static_cast<std::int64_t>(v.pos.x * 16)),
                                            static_cast<std::uint64_t>(static_cast<std::int64_t>(v.pos.y * 16)), v.col,
                                            static_cast<std::uint64_t>(static_cast<std::int64_t>(v.uv.x * 65536)),
                                            static_cast<std::uint64_t>(static_cast<std::int64_t>(v.uv.y * 65536))};
            for (std::uint64_t p : parts)
                h = (h ^ p) * 1099511628211ull;
        }
        d.fingerprint = h;
        return d;
    }

    // Whether Dear ImGui has logged a recoverable error so far.
    bool ImGuiReportedError() const
    {
        return std::string(harness.Context()->DebugLogBuf.c_str()).find("[imgui-error]") != std::string::npos;
    }

    // The ID a widget gets for GetID(str) inside its tree node.
    static ImGuiID WidgetScopeId(const char* title, const char* str)
    {
        const ImGuiID window = ImHashStr(kWindow);
        return ImHashStr(str, 0, ImHashStr(title, 0, window));
    }

    testing_support::ImGuiHarness harness;
    ImVec2 window_size = ImVec2(1500, 1150);
};

} // namespace gallery_test
