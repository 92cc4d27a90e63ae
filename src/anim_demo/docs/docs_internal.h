// What the documentation window's pages share: the window's open-all switch, its clamped frame time, the
// page building blocks (section header, code listing, sub-section node, dark canvas), the documentation's
// fixed identifiers and the page functions the frame calls. Internal to the documentation; the entry point
// is in anim_demo/anim_demo.h.
#pragma once

#include "imgui.h"
#include "imgui_internal.h"

#include "anim/anim.h"
#include "anim_demo/docs_listings.h"
#include "anim_demo/docs_prose.h"

namespace iam_docs {

// The pending open/close request: 1 after "Open All", -1 after "Close All", 0 otherwise. Cleared at the end
// of every frame in which the window's contents were drawn, so a request acts on the frame of the click.
extern int doc_open_all;

// Applies doc_open_all to the next collapsing header or tree node.
void doc_apply_open_all();

// ImGui's frame delta time, 1/60 s when it is not above 0, at most 0.1 s.
float clamped_delta_time();

// A page's title (accent colour) and its introduction (grey, wrapped), then a little space.
void doc_section_header(const char* title, const char* description);

// A read-only, selectable code box as wide as the region and as tall as the text plus 24 pixels; the text is
// never wrapped. The listing's text is its identity, so two identical listings share one widget.
void iam_doc_code_block(const char* text);

// A sub-section: doc_apply_open_all, then the tree node; when it is open, the wrapped description (none when
// null). The caller draws the rest and calls ImGui::TreePop() when this returned true.
bool doc_tree_node(const char* label, const char* description);

// Separator and a caption line before a live example.
void doc_example_caption(const char* caption);

// One sub-section of a page: its node label, description, listing and live example (each but the label may be
// null). Drawn as: the node; when open, the description, the listing, then (when there is a listing and an
// example) a separator, the caption line and the example.
struct DocNode
{
    const char* Label;
    const char* Description;
    const char* Listing;
    void (*Example)(float dt);
    const char* Caption = nullptr;
};
void doc_draw_nodes(const DocNode* nodes, int count, float dt);
template <int N>
void doc_draw_nodes(const DocNode (&nodes)[N], float dt)
{
    doc_draw_nodes(nodes, N, dt);
}

// A canvas at the cursor filled with the pages' dark background; returns its top-left corner. The caller
// draws on the window draw list and then reserves the space with doc_canvas_end (or an invisible button).
ImVec2 doc_canvas_begin(ImVec2 size, float rounding = 4.0f);
inline void doc_canvas_end(ImVec2 size) { ImGui::Dummy(size); }

// Flips a 0/1 target: 0 when it is above 0.5, else 1.
inline float doc_toggled(float target) { return target > 0.5f ? 0.0f : 1.0f; }

// Colours shared by the pages' examples.
constexpr ImU32 kDocCanvasBg = IM_COL32(30, 30, 40, 255);
constexpr ImU32 kDocAccent = IM_COL32(91, 194, 231, 255);

// ImHashStr(name, 0, 0): identifiers that do not depend on the ID stack.
inline ImGuiID doc_hash(const char* name) { return ImHashStr(name, 0, 0); }

// The documentation's fixed channel and clip identifiers, computed before the first frame.
extern const ImGuiID doc_ch_alpha, doc_ch_color, doc_ch_pos, doc_ch_scale, doc_ch_value, doc_ch_x;
extern const ImGuiID doc_clip_float, doc_clip_vec2, doc_clip_loop, doc_clip_delay, doc_clip_timing_var,
    doc_clip_stagger, doc_clip_chain_a, doc_clip_chain_b;

// ---- Pages, in the order of the window's headers
void doc_page_tween_value_types();
void doc_page_tween_policies();
void doc_page_easing_functions();
void doc_page_color_spaces();
void doc_page_clip_system();
void doc_page_motion_paths();
void doc_page_procedural();
void doc_page_text_animation();
void doc_page_advanced_features();
void doc_page_frame_management();
void doc_page_scroll_animation();
void doc_page_per_axis_easing();
void doc_page_arc_length();
void doc_page_layering();
void doc_page_clip_callbacks();
void doc_page_anchor_keyframes();
void doc_page_spring_keyframes();
void doc_page_clip_persistence();
void doc_page_utility_functions();
void doc_page_smooth_noise();
void doc_page_path_morph_tween();
void doc_page_curve_functions();
void doc_page_quad_transforms();
void doc_page_text_sizing();
void doc_page_gradient_helpers();
void doc_page_style_helpers();
void doc_page_transform_matrix();
void doc_page_debug_tools();

// ---- Pure rules of the pages' examples, for tests
// The drag example's snap point for a box centre: the nearest cell centre (cells of 50 pixels, centres at
// 25 + 50k), kept inside the canvas ([25, 275] x [25, 95]).
ImVec2 doc_drag_snap_target(ImVec2 box_centre);

// The clip file that the persistence page writes and reads, relative to the working directory.
constexpr const char* kDocPersistFile = "persist_demo.ianim";

} // namespace iam_docs
