// The headless Dear ImGui harness (see imgui_harness.h).
//
// [SECTION] Context life
// [SECTION] Frames and textures
// [SECTION] Input
// [SECTION] Items

#include "support/imgui_harness.h"

#include <stdexcept>

#ifndef IMGUI_ENABLE_TEST_ENGINE
#error "The harness needs Dear ImGui's item hooks: configure with HALVANE_IMGUI_ITEM_HOOKS=ON"
#endif

namespace testing_support {

//-----------------------------------------------------------------------------
// [SECTION] Context life
//-----------------------------------------------------------------------------

ImGuiHarness::ContextScope::ContextScope(ImGuiContext* context) : m_previous(ImGui::GetCurrentContext())
{
    ImGui::SetCurrentContext(context);
}

ImGuiHarness::ContextScope::~ContextScope()
{
    ImGui::SetCurrentContext(m_previous);
}

ImGuiHarness::ImGuiHarness(const ImGuiHarnessOptions& options)
{
    // CreateContext() keeps the previous context current when there is one, and makes ours current when not.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m_context = ImGui::CreateContext();
    ContextScope scope(m_context);
    scope.m_previous = previous;

    ImGuiIO& io = m_context->IO;
    io.IniFilename = nullptr;   // (tests must not read or leave an imgui.ini in the working folder)
    io.LogFilename = nullptr;
    io.DisplaySize = options.DisplaySize;
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.BackendPlatformName = "halvane_test_harness";
    io.BackendRendererName = "halvane_test_harness";
    io.ConfigInputTrickleEventQueue = true;

    ImFont* font = nullptr;
    if (options.FontPath.empty())
    {
        font = io.Fonts->AddFontDefault();
    }
    else
    {
        ImFontConfig config;
        config.Flags |= ImFontFlags_NoLoadError;   // (a missing file becomes our exception, not an assert)
        font = io.Fonts->AddFontFromFileTTF(options.FontPath.c_str(), options.FontSize, &config);
    }
    if (font == nullptr)
    {
        ImGui::DestroyContext(m_context);
        throw std::runtime_error("ImGuiHarness: cannot load font '" + options.FontPath + "'");
    }
    m_context->Style.FontSizeBase = options.FontSize;

    m_sink.User = this;
    m_sink.ItemAdd = &ImGuiHarness::OnItemAdd;
    m_sink.ItemInfo = &ImGuiHarness::OnItemInfo;
    m_context->TestEngine = &m_sink;
    m_context->TestEngineHookItems = true;
}

ImGuiHarness::~ImGuiHarness()
{
    ContextScope scope(m_context);
    // A renderer backend releases its textures at shut-down; do the same so the atlas sees them gone.
    AcknowledgeTextures(true);
    m_context->TestEngine = nullptr;
    m_context->TestEngineHookItems = false;
    ImGuiContext* previous = scope.m_previous;
    ImGui::DestroyContext(m_context);
    scope.m_previous = (previous == m_context) ? nullptr : previous;
}

//-----------------------------------------------------------------------------
// [SECTION] Frames and textures
//-----------------------------------------------------------------------------

void ImGuiHarness::Frame(const DrawFn& draw)
{
    ContextScope scope(m_context);
    m_pendingItems.clear();
    m_pendingIndex.clear();

    ImGui::NewFrame();
    if (draw)
        draw();
    ImGui::Render();
    AcknowledgeTextures(false);

    m_items.swap(m_pendingItems);
    m_itemIndex.swap(m_pendingIndex);
    m_frameCount++;
}

void ImGuiHarness::StepFrames(int n, const DrawFn& draw)
{
    for (int i = 0; i < n; i++)
        Frame(draw);
}

// Honours the requests the way imgui.h's ImTextureData asks of a renderer: status back to OK once created
// or updated, TexID cleared and status Destroyed once destroyed. The fake ids only need to be non-zero and
// distinct. Destruction waits for UnusedFrames > 0 like the real backends (a GPU may still be using it).
void ImGuiHarness::AcknowledgeTextures(bool shutting_down)
{
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
    {
        if (shutting_down)
        {
            if (tex->Status != ImTextureStatus_Destroyed && tex->RefCount == 1)
            {
                if (tex->TexID != ImTextureID_Invalid)
                    m_textureStats.Destroyed++;
                tex->SetTexID(ImTextureID_Invalid);
                tex->SetStatus(ImTextureStatus_Destroyed);
            }
            continue;
        }
        switch (tex->Status)
        {
        case ImTextureStatus_WantCreate:
            IM_ASSERT(tex->TexID == ImTextureID_Invalid && tex->Pixels != nullptr);
            tex->SetTexID(static_cast<ImTextureID>(m_nextTextureId++));
            tex->SetStatus(ImTextureStatus_OK);
            m_textureStats.Created++;
            break;
        case ImTextureStatus_WantUpdates:
            IM_ASSERT(tex->TexID != ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_OK);
            m_textureStats.Updated++;
            break;
        case ImTextureStatus_WantDestroy:
            if (tex->UnusedFrames > 0)
            {
                tex->SetTexID(ImTextureID_Invalid);
                tex->SetStatus(ImTextureStatus_Destroyed);
                m_textureStats.Destroyed++;
            }
            break;
        case ImTextureStatus_OK:
        case ImTextureStatus_Destroyed:
            break;
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Input
//-----------------------------------------------------------------------------

void ImGuiHarness::MouseMove(float x, float y)
{
    m_context->IO.AddMousePosEvent(x, y);
}

void ImGuiHarness::MouseDown(ImGuiMouseButton button)
{
    m_context->IO.AddMouseButtonEvent(button, true);
}

void ImGuiHarness::MouseUp(ImGuiMouseButton button)
{
    m_context->IO.AddMouseButtonEvent(button, false);
}

void ImGuiHarness::MouseClick(ImGuiMouseButton button)
{
    MouseDown(button);
    MouseUp(button);
}

void ImGuiHarness::MouseWheel(float wheel_x, float wheel_y)
{
    m_context->IO.AddMouseWheelEvent(wheel_x, wheel_y);
}

void ImGuiHarness::KeyPress(ImGuiKeyChord chord)
{
    static constexpr ImGuiKey kMods[] = { ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super };
    ImGuiIO& io = m_context->IO;
    const ImGuiKey key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    for (ImGuiKey mod : kMods)
        if (chord & mod)
            io.AddKeyEvent(mod, true);
    if (key != ImGuiKey_None)
    {
        io.AddKeyEvent(key, true);
        io.AddKeyEvent(key, false);
    }
    for (ImGuiKey mod : kMods)
        if (chord & mod)
            io.AddKeyEvent(mod, false);
}

void ImGuiHarness::TypeText(std::string_view utf8)
{
    const std::string text(utf8);   // (the io call wants a terminated string)
    m_context->IO.AddInputCharactersUTF8(text.c_str());
}

//-----------------------------------------------------------------------------
// [SECTION] Items
//-----------------------------------------------------------------------------

void ImGuiHarness::OnItemAdd(void* user, ImGuiID id, const ImRect& bb)
{
    ImGuiHarness& self = *static_cast<ImGuiHarness*>(user);
    auto [it, added] = self.m_pendingIndex.try_emplace(id, self.m_pendingItems.size());
    const ImGuiWindow* window = self.m_context->CurrentWindow;
    if (added)
        self.m_pendingItems.push_back(ImGuiHarnessItem{ id, bb, {}, window ? window->ID : 0 });
    else
        self.m_pendingItems[it->second].Rect = bb;
}

void ImGuiHarness::OnItemInfo(void* user, ImGuiID id, const char* label, ImGuiItemStatusFlags)
{
    ImGuiHarness& self = *static_cast<ImGuiHarness*>(user);
    auto it = self.m_pendingIndex.find(id);
    if (it != self.m_pendingIndex.end() && label != nullptr)
        self.m_pendingItems[it->second].Label = label;
}

// The part of a label Dear ImGui shows: everything before "##".
static std::string_view VisibleLabel(std::string_view label)
{
    const size_t hashes = label.find("##");
    return hashes == std::string_view::npos ? label : label.substr(0, hashes);
}

// The ID GetID() gives the last part of "Window/Section/Button": the window's name seeds the first
// ID-stack level and each part is hashed into the next, as Begin("Window") + PushID("Section") do.
// Empty parts match nothing (ImHashStr would read a size of 0 as "up to the terminator").
static std::optional<ImGuiID> HashIdPath(std::string_view path)
{
    ImGuiID seed = 0;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end == start)
            return std::nullopt;
        seed = ImHashStr(path.data() + start, end - start, seed);
        start = end + 1;
    }
    return seed;
}

std::optional<ImGuiHarnessItem> ImGuiHarness::FindItemById(ImGuiID id) const
{
    auto it = m_itemIndex.find(id);
    if (it == m_itemIndex.end())
        return std::nullopt;
    return m_items[it->second];
}

std::optional<ImGuiHarnessItem> ImGuiHarness::FindItem(std::string_view label_or_path) const
{
    for (const ImGuiHarnessItem& item : m_items)
        if (!item.Label.empty() && (item.Label == label_or_path || VisibleLabel(item.Label) == label_or_path))
            return item;
    if (label_or_path.find('/') == std::string_view::npos)
        return std::nullopt;
    const std::optional<ImGuiID> id = HashIdPath(label_or_path);
    return id ? FindItemById(*id) : std::nullopt;
}

bool ImGuiHarness::ClickItem(std::string_view label_or_path, const DrawFn& draw, ImGuiMouseButton button)
{
    std::optional<ImGuiHarnessItem> item = FindItem(label_or_path);
    if (!item)
    {
        Frame(draw);
        item = FindItem(label_or_path);
        if (!item)
            return false;
    }
    // Hover first, so the press frame already sees the mouse over the item, then press and release. A
    // window that auto-fits takes its new size a frame after its content changed (a menu that lost a line
    // narrows), so the item may have moved away from under the mouse by the hover frame: the mouse follows
    // it until the frame before the press has it under the mouse. (A press beside a popup closes it.)
    constexpr int kMaxFollows = 8;  // (a window settles within a frame or two; a widget that keeps moving is clicked where it was)
    ImVec2 aim = item->Center();
    MouseMove(aim);
    Frame(draw);
    for (int follows = 0; follows < kMaxFollows; ++follows)
    {
        const std::optional<ImGuiHarnessItem> now = FindItemById(item->Id);
        if (!now || now->Rect.Contains(aim))
            break;
        aim = now->Center();
        MouseMove(aim);
        Frame(draw);
    }
    MouseClick(button);
    StepFrames(2, draw);
    return true;
}

} // namespace testing_support
