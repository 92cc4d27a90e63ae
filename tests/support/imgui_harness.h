// A Dear ImGui context with no window and no GPU, for testing UI logic frame by frame.
//
// The harness plays the part of both backends: it feeds input through io.Add*Event (as a platform backend
// does), steps frames with a fixed delta time, and acknowledges the font atlas' texture requests after
// each Render() with fake texture ids (as a renderer backend with ImGuiBackendFlags_RendererHasTextures
// does). Dear ImGui's item hooks (cmake/imgui/item_hooks.h) report every item of a frame, so tests can
// find a widget by its label and click it.
//
// Input is queued like real input: it takes effect when the next frame starts. Input trickling stays on,
// so a press and a release queued together land on two successive frames, as they would from a person.
//
// Each harness owns its context and font atlas; several may live in one process. Every call switches to
// the harness' context for its own duration and restores whichever context was current before.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "item_hooks.h"

namespace testing_support {

struct ImGuiHarnessOptions
{
    ImVec2 DisplaySize = ImVec2(1280.0f, 800.0f);
    // A TTF file to load as the only font; empty for Dear ImGui's embedded default font.
    std::string FontPath;
    float FontSize = 13.0f;
};

// One item as Dear ImGui reported it during the last completed frame.
struct ImGuiHarnessItem
{
    ImGuiID Id = 0;
    ImRect Rect;         // screen space; for most widgets the clickable area
    std::string Label;   // full label as submitted ("OK##save"); empty for items that report none
    ImGuiID Window = 0;  // the window it was submitted in

    ImVec2 Center() const { return Rect.GetCenter(); }
};

// What the fake renderer did with the texture requests it received, summed over the harness' life.
struct ImGuiHarnessTextureStats
{
    int Created = 0;
    int Updated = 0;
    int Destroyed = 0;
};

class ImGuiHarness
{
public:
    using DrawFn = std::function<void()>;

    // Creates the context and loads the font. Throws std::runtime_error when the font file cannot be loaded.
    explicit ImGuiHarness(const ImGuiHarnessOptions& options = {});
    // Releases the fake textures and destroys the context; the current context is left as it was.
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    ImGuiContext* Context() const { return m_context; }
    ImGuiIO& IO() const { return m_context->IO; }
    // Frames completed so far.
    int FrameCount() const { return m_frameCount; }

    // ---- Frames
    // One whole frame: NewFrame(), draw(), Render(), then the texture requests are honoured.
    // draw runs with the harness' context current.
    void Frame(const DrawFn& draw);
    // Frame(draw) n times.
    void StepFrames(int n, const DrawFn& draw);

    // ---- Input (queued; applied when the next frame starts)
    void MouseMove(float x, float y);
    void MouseMove(ImVec2 pos) { MouseMove(pos.x, pos.y); }
    void MouseDown(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void MouseUp(ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Press and release: the press lands on the next frame, the release on the one after.
    void MouseClick(ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Wheel notches: wheel_y < 0 scrolls down, wheel_x < 0 scrolls right.
    void MouseWheel(float wheel_x, float wheel_y);
    // Press and release a key chord such as ImGuiKey_Enter or ImGuiMod_Ctrl | ImGuiKey_A; the modifiers are
    // held around the key. Spread over the next frames like MouseClick.
    void KeyPress(ImGuiKeyChord chord);
    // Text as typed by a keyboard (UTF-8), delivered to the focused text field on the next frame.
    void TypeText(std::string_view utf8);

    // ---- Items of the last completed frame
    // By label: the full label ("OK##save"), or its visible part ("OK"); else by ID path such as
    // "Window/Button" or "Window/##section/Button" (each part hashed into the next, as PushID() does).
    // The first match in submission order wins.
    std::optional<ImGuiHarnessItem> FindItem(std::string_view label_or_path) const;
    std::optional<ImGuiHarnessItem> FindItemById(ImGuiID id) const;
    // Every item of the last completed frame, in submission order.
    const std::vector<ImGuiHarnessItem>& Items() const { return m_items; }

    // Moves the mouse to the item's centre and clicks it, stepping the frames that takes (a frame first
    // when the item has not been seen yet, and more while the item moves from under the mouse as its window
    // settles). Returns false when no such item was submitted.
    bool ClickItem(std::string_view label_or_path, const DrawFn& draw, ImGuiMouseButton button = ImGuiMouseButton_Left);

    const ImGuiHarnessTextureStats& TextureStats() const { return m_textureStats; }

private:
    struct ContextScope
    {
        explicit ContextScope(ImGuiContext* context);
        ~ContextScope();
        ImGuiContext* m_previous;
    };

    static void OnItemAdd(void* user, ImGuiID id, const ImRect& bb);
    static void OnItemInfo(void* user, ImGuiID id, const char* label, ImGuiItemStatusFlags flags);
    void AcknowledgeTextures(bool shutting_down);

    ImGuiContext* m_context = nullptr;
    ImGuiItemHookSink m_sink;
    ImGuiHarnessTextureStats m_textureStats;
    ImU64 m_nextTextureId = 1;
    int m_frameCount = 0;

    // Items being reported during the frame in progress, and those of the last completed frame.
    std::vector<ImGuiHarnessItem> m_pendingItems;
    std::unordered_map<ImGuiID, size_t> m_pendingIndex;
    std::vector<ImGuiHarnessItem> m_items;
    std::unordered_map<ImGuiID, size_t> m_itemIndex;
};

} // namespace testing_support
