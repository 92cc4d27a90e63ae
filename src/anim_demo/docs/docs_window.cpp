// The documentation window "VaVove Documentation": it advances the engine's frame and clips itself, then
// draws the title line, the introduction, "Open All" / "Close All" and one collapsing header per numbered
// page. Also the building blocks every page uses (section header, code listing, sub-section node, canvas)
// and the documentation's fixed identifiers.
//
// [SECTION] Fixed identifiers
// [SECTION] Building blocks
// [SECTION] Page table
// [SECTION] Window
#include "anim_demo/anim_demo.h"
#include "anim_demo/demo/demo_internal.h"
#include "anim_demo/docs/docs_internal.h"

#include <cstring>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Fixed identifiers
//-----------------------------------------------------------------------------

const ImGuiID doc_ch_alpha = doc_hash("doc_ch_alpha");
// Each identifier is doc_hash of its own name, so it is the same wherever it is used, whatever the
// ID stack. As namespace-scope constants they are computed during static initialisation, before
// any frame is drawn.
const ImGuiID doc_ch_color = doc_hash("doc_ch_color");
const ImGuiID doc_ch_pos = doc_hash("doc_ch_pos");
const ImGuiID doc_ch_scale = doc_hash("doc_ch_scale");
const ImGuiID doc_ch_value = doc_hash("doc_ch_value");
const ImGuiID doc_ch_x = doc_hash("doc_ch_x");
const ImGuiID doc_clip_float = doc_hash("doc_clip_float");
const ImGuiID doc_clip_vec2 = doc_hash("doc_clip_vec2");
const ImGuiID doc_clip_loop = doc_hash("doc_clip_loop");
const ImGuiID doc_clip_delay = doc_hash("doc_clip_delay");
const ImGuiID doc_clip_timing_var = doc_hash("doc_clip_timing_var");
const ImGuiID doc_clip_stagger = doc_hash("doc_clip_stagger");
const ImGuiID doc_clip_chain_a = doc_hash("doc_clip_chain_a");
const ImGuiID doc_clip_chain_b = doc_hash("doc_clip_chain_b");

//-----------------------------------------------------------------------------
// [SECTION] Building blocks
//-----------------------------------------------------------------------------

int doc_open_all = 0;

// SetNextItemOpen only affects the very next item, so callers must call this right before the
// header or tree node it is meant for. With 0 nothing is forced and each node keeps the state the
// user gave it. With 1 or -1 the node is forced open or closed with ImGuiCond_Always, overriding
// its stored state for that frame.
void doc_apply_open_all()
{
    if (doc_open_all != 0)
        ImGui::SetNextItemOpen(doc_open_all > 0, ImGuiCond_Always);
}

// io.DeltaTime does not change within a frame, so the window's clip update and every page that
// calls this in the same frame get the same value.
float clamped_delta_time()
{
    // (the same rule as the demo window's, applied to this window's own reading)
    return iam_demo::clamp_delta_time(ImGui::GetIO().DeltaTime);
}

void doc_section_header(const char* title, const char* description)
{
    // The title colour is the same as the window's own title line. Each Push is paired with a Pop,
    // so the style stack is balanced when the function returns.
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.4f, 0.8f, 0.9f, 1.0f));
    ImGui::TextUnformatted(title);
    ImGui::PopStyleColor();
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.7f, 0.7f, 0.7f, 1.0f));
    // The "%s" format prints the description literally, even if it contains a '%'.
    ImGui::TextWrapped("%s", description);
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void iam_doc_code_block(const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.1f, 0.1f, 0.12f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.9f, 0.8f, 0.5f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    // A wrap width of -1 measures the text without wrapping, matching the unwrapped box. The 24
    // pixels are extra room around the text inside the frame.
    const float height = ImGui::CalcTextSize(text, nullptr, false, -1.0f).y + 24.0f;
    // PushID hashes the text's contents, so the "##code" widget's identity comes from the listing
    // itself, not from where it is drawn.
    ImGui::PushID(text);
    // (read-only: Dear ImGui never writes into the buffer, so the constant text can serve as it)
    ImGui::InputTextMultiline("##code", const_cast<char*>(text), std::strlen(text) + 1, ImVec2(-FLT_MIN, height),
                              ImGuiInputTextFlags_ReadOnly);
    // The pops run in reverse order of the pushes. PopStyleColor(2) removes both the text colour
    // and the frame colour.
    ImGui::PopID();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

// The open-all request is applied before TreeNode, so "Open All" and "Close All" reach
// sub-sections too. A closed node returns false before its description is drawn, and nothing has
// been pushed that would need a TreePop.
bool doc_tree_node(const char* label, const char* description)
{
    doc_apply_open_all();
    if (!ImGui::TreeNode(label))
        return false;
    if (description != nullptr)
        ImGui::TextWrapped("%s", description);
    return true;
}

void doc_example_caption(const char* caption)
{
    ImGui::Separator();
    ImGui::Text("%s", caption);
}

// A closed node is skipped entirely, so its example function is not called: its static state and
// tweens are left untouched until the node is opened again. A separator is drawn only when both a
// listing and an example are present. The caption is drawn whenever an example has one.
void doc_draw_nodes(const DocNode* nodes, int count, float dt)
{
    for (int i = 0; i < count; i++)
    {
        const DocNode& node = nodes[i];
        if (!doc_tree_node(node.Label, node.Description))
            continue;
        if (node.Listing != nullptr)
            iam_doc_code_block(node.Listing);
        if (node.Example != nullptr)
        {
            if (node.Listing != nullptr)
                ImGui::Separator();
            if (node.Caption != nullptr)
                ImGui::Text("%s", node.Caption);
            node.Example(dt);
        }
        // This is reached only after doc_tree_node returned true, so it matches the push made by
        // that TreeNode.
        ImGui::TreePop();
    }
}

ImVec2 doc_canvas_begin(ImVec2 size, float rounding)
{
    // The canvas only fills a rectangle at the cursor and does not move the cursor. The caller
    // must reserve the space afterwards, or the next widget will overlap the canvas.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(origin, origin + size, kDocCanvasBg, rounding);
    return origin;
}

//-----------------------------------------------------------------------------
// [SECTION] Page table
//-----------------------------------------------------------------------------

namespace {

// One collapsing header: its label, which is also the header's ID, and the function that draws its
// contents while the header is open.
struct DocPage
{
    const char* Label;
    void (*Draw)();
};

// The table's order is the order of the headers on screen. Labels must differ, since each label is
// also the header's ID in the window.
const DocPage kPages[] = {
    { "1. Tween API - Value Types", doc_page_tween_value_types },
    { "2. Tween API - Policies", doc_page_tween_policies },
    { "3. Easing Functions", doc_page_easing_functions },
    { "4. Color Spaces", doc_page_color_spaces },
    { "5. Clip System (Timeline Animation)", doc_page_clip_system },
    { "6. Motion Paths", doc_page_motion_paths },
    { "7. Procedural Animation", doc_page_procedural },
    { "8. Text Animation", doc_page_text_animation },
    { "9. Advanced Features", doc_page_advanced_features },
    { "10. Frame Management & Optimization", doc_page_frame_management },
    { "11. Scroll Animation", doc_page_scroll_animation },
    { "12. Per-Axis Easing", doc_page_per_axis_easing },
    { "13. Arc-Length Parameterization", doc_page_arc_length },
    { "14. Animation Layering", doc_page_layering },
    { "15. Clip Callbacks", doc_page_clip_callbacks },
    { "16. Anchor-Relative Keyframes", doc_page_anchor_keyframes },
    { "17. Spring Keyframes", doc_page_spring_keyframes },
    { "18. Clip Persistence", doc_page_clip_persistence },
    { "19. Utility Functions", doc_page_utility_functions },
    { "20. Smooth Noise", doc_page_smooth_noise },
    { "21. Path Morphing Tween", doc_page_path_morph_tween },
    { "22. Curve Functions", doc_page_curve_functions },
    { "23. Quad Transforms", doc_page_quad_transforms },
    { "24. Text Sizing Helpers", doc_page_text_sizing },
    { "25. Gradient Helpers", doc_page_gradient_helpers },
    { "26. Style Helpers", doc_page_style_helpers },
    { "27. Transform Matrix Functions", doc_page_transform_matrix },
    { "28. Debug Tools", doc_page_debug_tools },
};

} // namespace

} // namespace iam_docs

//-----------------------------------------------------------------------------
// [SECTION] Window
//-----------------------------------------------------------------------------

void iam_show_documentation_window()
{
    using namespace iam_docs;
    // The window advances the engine itself, before anything is drawn and even while it is collapsed.
    iam_update_begin_frame();
    // The clip system gets the clamped step even when the window is collapsed. For example, a 0.5
    // s stall advances clips by only 0.1 s.
    iam_clip_update(clamped_delta_time());

    // Begin returns false when the window is collapsed or clipped, but End must still be called.
    if (!ImGui::Begin("VaVove Documentation", nullptr, 0))
    {
        ImGui::End();
        return;
    }
    ImGui::TextColored(ImVec4(0.4f, 0.8f, 0.9f, 1.0f), "VaVove - Animation Library for Dear ImGui");
    ImGui::TextWrapped("Complete documentation with interactive examples. Click on sections to expand.");
    // A click sets the request in this frame. The headers below are drawn after it, so they act on
    // it in the same frame.
    if (ImGui::Button("Open All"))
        doc_open_all = 1;
    ImGui::SameLine();
    if (ImGui::Button("Close All"))
        doc_open_all = -1;
    ImGui::Separator();

    for (const DocPage& page : kPages)
    {
        // The request is applied to every header. With 1, every page is opened and drawn, and its
        // tree nodes apply the same request, so the whole document opens in one frame.
        doc_apply_open_all();
        if (ImGui::CollapsingHeader(page.Label, 0))
            page.Draw();
    }

    // The request is cleared only after all headers and pages have seen it, so it forces their
    // state for this one frame and the user can collapse them again afterwards.
    doc_open_all = 0;
    ImGui::End();
}
