// Dear ImGui item hooks, compiled into test builds only. A test harness points ImGuiContext::TestEngine
// at an ImGuiItemHookSink and sets ImGuiContext::TestEngineHookItems; Dear ImGui then reports every item
// it lays out. With no sink the hooks do nothing.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

struct ImGuiItemHookSink
{
    void* User = nullptr;
    // An item took its place in the current window (bounding box in screen space).
    void (*ItemAdd)(void* user, ImGuiID id, const ImRect& bb) = nullptr;
    // The item's label and status flags, reported after ItemAdd for widgets that have a label.
    void (*ItemInfo)(void* user, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) = nullptr;
};
