// Dear ImGui's item hooks forwarded to the sink that a test harness installed (see item_hooks.h).
#include "item_hooks.h"

// Treats the context's TestEngine pointer as the harness's sink, so every hook reaches it through
// this cast; a null context yields no sink.
static ImGuiItemHookSink* SinkOf(ImGuiContext* ctx)
{
    return ctx ? static_cast<ImGuiItemHookSink*>(ctx->TestEngine) : nullptr;
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*)
{
    // Forwards only when both the sink and this callback are set; otherwise the item report is
    // dropped.
    if (ImGuiItemHookSink* sink = SinkOf(ctx); sink && sink->ItemAdd)
        sink->ItemAdd(sink->User, id, bb);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags)
{
    if (ImGuiItemHookSink* sink = SinkOf(ctx); sink && sink->ItemInfo)
        sink->ItemInfo(sink->User, id, label, flags);
}

// Log messages are discarded.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...)
{
}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID)
{
    // No debug label is ever supplied for an id.
    return nullptr;
}
