// Page 6 of the documentation window, "6. Motion Paths": building paths (a triangle with a dot running
// round it), evaluating them (tangent and normal at a slider's t), moving along a knot driven by a clip, and
// morphing a circle into a square.
//
// [SECTION] Paths
// [SECTION] Sub-sections
// [SECTION] Page
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

namespace {

// Colour for static path outlines in the creating and evaluation examples.
constexpr ImU32 kPathLine = IM_COL32(100, 100, 120, 255);

//-----------------------------------------------------------------------------
// [SECTION] Paths
//-----------------------------------------------------------------------------

struct PathPageIds
{
    // Each ID is hashed from its own string. Reusing a string would make two examples build into
    // or play on the same path, clip or instance.
    ImGuiID create = doc_hash("doc_path_create_demo"), eval = doc_hash("doc_path_eval_demo"), knot = doc_hash("doc_path_knot"),
            circle = doc_hash("doc_path_circle"), square = doc_hash("doc_path_square"),
            clip = doc_hash("doc_clip_path_anim"), instance = doc_hash("doc_path_anim_inst");
};

const PathPageIds& ids()
{
    // A function-local static is constructed on the first call, so the hashing runs once and not
    // during static initialisation.
    static const PathPageIds ids;
    return ids;
}

void build_knot()
{
    // Seven cubics, each starting where the previous one ended. The curve passes (140, 65) twice
    // and finishes back at its start (20, 65), so it is a closed loop with crossings.
    iam_path::begin(ids().knot, ImVec2(20, 65))
        .cubic_to(ImVec2(60, 20), ImVec2(100, 110), ImVec2(140, 65))
        .cubic_to(ImVec2(180, 20), ImVec2(220, 110), ImVec2(260, 65))
        .cubic_to(ImVec2(290, 40), ImVec2(290, 90), ImVec2(260, 65))
        .cubic_to(ImVec2(220, 30), ImVec2(180, 100), ImVec2(140, 65))
        .cubic_to(ImVec2(100, 30), ImVec2(60, 100), ImVec2(30, 65))
        .cubic_to(ImVec2(10, 40), ImVec2(10, 90), ImVec2(40, 85))
        .cubic_to(ImVec2(70, 80), ImVec2(50, 50), ImVec2(20, 65))
        .end();
    // Builds the knot's arc-length table with 256 entries.
    iam_path_build_arc_lut(ids().knot, 256);
    // Two keys on doc_ch_value, value 0 at 0.0 and value 1 at 8.0. The value read back in
    // animating_example therefore stays within the path's 0..1 parameter range.
    iam_clip::begin(ids().clip).key_float(doc_ch_value, 0.0f, 0, iam_ease_in_out_cubic).key_float(doc_ch_value, 8.0f, 1, iam_ease_linear).end();
}

void build_circle_and_square()
{
    const float r = 40.0f;
    // With r = 40, k is about 22.09. Each quarter below puts its control points k away from its
    // end points, along the directions of the axes.
    const float k = 0.552284777f * r;
    // Four quarter arcs around the centre (80, 60): from the right point, through the bottom, left
    // and top, then back to the start.
    iam_path::begin(ids().circle, ImVec2(120, 60))
        .cubic_to(ImVec2(120, 60 + k), ImVec2(80 + k, 100), ImVec2(80, 100))
        .cubic_to(ImVec2(80 - k, 100), ImVec2(40, 60 + k), ImVec2(40, 60))
        .cubic_to(ImVec2(40, 60 - k), ImVec2(80 - k, 20), ImVec2(80, 20))
        .cubic_to(ImVec2(80 + k, 20), ImVec2(120, 60 - k), ImVec2(120, 60))
        .end();
    // Each cubic's first control point equals its start and its second equals its end, so every
    // segment is a straight edge. Like the circle, the square uses four cubics and goes round in
    // the same screen direction.
    iam_path::begin(ids().square, ImVec2(120, 20))
        .cubic_to(ImVec2(120, 20), ImVec2(120, 100), ImVec2(120, 100))
        .cubic_to(ImVec2(120, 100), ImVec2(40, 100), ImVec2(40, 100))
        .cubic_to(ImVec2(40, 100), ImVec2(40, 20), ImVec2(40, 20))
        .cubic_to(ImVec2(40, 20), ImVec2(120, 20), ImVec2(120, 20))
        .end();
}

// A path drawn as `segments` straight lines between its samples at (i - 1) / segments and i / segments.
template <typename Colour>
void draw_path(ImGuiID path, ImVec2 origin, int segments, float thickness, Colour colour_of_segment)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Colour is any callable taking the segment index 1..segments and returning an ImU32. Shared
    // end points are evaluated twice, so 2 * segments evaluations in all.
    for (int i = 1; i <= segments; i++)
        draw->AddLine(origin + iam_path_evaluate(path, (i - 1) / static_cast<float>(segments)),
                      origin + iam_path_evaluate(path, i / static_cast<float>(segments)), colour_of_segment(i), thickness);
}

//-----------------------------------------------------------------------------
// [SECTION] Sub-sections
//-----------------------------------------------------------------------------

void creating_example(float dt)
{
    static bool built = false;
    static float position = 0.0f;
    if (!built)
    {
        // close() adds the edge back to (100, 20), so a sweep of t runs along all three sides.
        iam_path::begin(ids().create, ImVec2(100, 20)).line_to(ImVec2(180, 80)).line_to(ImVec2(20, 80)).close().end();
        built = true;
    }
    ImGui::Text("Interactive Example (Triangle path):");
    // Moves 0.3 of the path per second, one lap in about 3.3 s. Subtracting 1 keeps any overshoot
    // instead of snapping to 0.
    position += dt * 0.3f;
    if (position > 1.0f)
        position -= 1.0f;
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // These corners must match the path built above, or the dot would leave the drawn outline.
    const ImVec2 corners[3] = { origin + ImVec2(100, 20), origin + ImVec2(180, 80), origin + ImVec2(20, 80) };
    draw->AddPolyline(corners, 3, kPathLine, ImDrawFlags_Closed, 2.0f);
    // Path coordinates are canvas-local, so the canvas origin is added.
    draw->AddCircleFilled(origin + iam_path_evaluate(ids().create, position), 6.0f, kDocAccent);
    doc_canvas_end(size);
}

void evaluation_example(float)
{
    static bool built = false;
    static float t = 0.5f;
    if (!built)
    {
        iam_path::begin(ids().eval, ImVec2(20, 60)).cubic_to(ImVec2(60, 10), ImVec2(140, 90), ImVec2(180, 40)).end();
        built = true;
    }
    ImGui::Text("Interactive Example (tangent & normal visualization):");
    ImGui::SliderFloat("t##eval", &t, 0.0f, 1.0f, "%.3f");
    const ImVec2 pos = iam_path_evaluate(ids().eval, t);
    const ImVec2 tangent = iam_path_tangent(ids().eval, t);
    // Position, tangent and angle are all taken at the same t, so the markers agree.
    const float angle = iam_path_angle(ids().eval, t);
    const ImVec2 size(200, 100);
    const ImVec2 origin = doc_canvas_begin(size);
    draw_path(ids().eval, origin, 50, 2.0f, [](int) { return kPathLine; });
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre = origin + pos;
    draw->AddCircleFilled(centre, 6.0f, kDocAccent);
    draw->AddLine(centre, centre + tangent * 30.0f, IM_COL32(204, 120, 88, 255), 2.0f);
    // (-tangent.y, tangent.x) is the tangent turned a quarter turn. On a y-down screen, tangent
    // (1, 0) gives (0, 1), which points down.
    draw->AddLine(centre, centre + ImVec2(-tangent.y, tangent.x) * 30.0f, IM_COL32(120, 204, 88, 255), 2.0f);
    doc_canvas_end(size);
    ImGui::TextColored(ImVec4(0.8f, 0.47f, 0.34f, 1), "Tangent");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.47f, 0.8f, 0.34f, 1), "Normal");
    ImGui::SameLine();
    // Converts radians to degrees (one radian is about 57.3 degrees).
    ImGui::Text("  Angle: %.1f deg", angle * 57.29578f);
}

void animating_example(float)
{
    static bool built = false;
    if (!built)
    {
        build_knot();
        built = true;
    }
    ImGui::Text("Interactive Example (weaving path with multiple crossings):");
    if (ImGui::Button("Animate Along Knot"))
        iam_play(ids().clip, ids().instance);
    // Until the button first plays the clip, the instance is not valid and t stays 0, so the dot
    // rests at the knot's start (20, 65).
    float t = 0.0f;
    iam_instance inst = iam_get_instance(ids().instance);
    if (inst.valid())
        inst.get_float(doc_ch_value, &t);
    const ImVec2 pos = iam_path_evaluate(ids().knot, t);
    const float angle = iam_path_angle(ids().knot, t);
    const ImVec2 size(320, 130);
    const ImVec2 origin = doc_canvas_begin(size);
    // (the knot fades in along its length, alpha 81 to 180)
    draw_path(ids().knot, origin, 100, 2.0f, [](int i) { return IM_COL32(100, 100, 140, static_cast<int>(80 + 100 * i / 100.0f)); });
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre = origin + pos;
    draw->AddCircleFilled(centre, 8.0f, kDocAccent);
    // A 15 px heading stroke built from the path angle at the dot.
    draw->AddLine(centre, centre + ImVec2(std::cos(angle), std::sin(angle)) * 15.0f, IM_COL32(255, 200, 100, 255), 2.0f);
    doc_canvas_end(size);
}

void morphing_example(float dt)
{
    static bool built = false;
    static float blend = 0.0f;
    static float direction = 1.0f;
    static bool morphing = false;
    if (!built)
    {
        build_circle_and_square();
        built = true;
    }
    ImGui::Text("Interactive Example (circle to square morph):");
    if (ImGui::Button("Morph Shape"))
        morphing = true;
    // The blend rises 0.8 per second to 1 (1.25 s), turns around, and falls back to 0. There it
    // resets direction to 1 and stops, about 2.5 s in all.
    if (morphing)
    {
        blend += direction * dt * 0.8f;
        if (blend >= 1.0f)
        {
            // Clamps exactly to the end before reversing, so an overshooting frame cannot leave
            // blend above 1.
            blend = 1.0f;
            direction = -1.0f;
        }
        else if (blend <= 0.0f)
        {
            blend = 0.0f;
            direction = 1.0f;
            morphing = false;
        }
    }
    ImGui::SameLine();
    // The slider edits the same blend. A drag during a morph moves the value, and the morph
    // continues from it.
    ImGui::SliderFloat("Blend##morph", &blend, 0.0f, 1.0f, "%.3f");
    const ImVec2 size(160, 120);
    const ImVec2 origin = doc_canvas_begin(size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const iam_morph_opts opts;
    // Each of the 80 segments joins the morphed points at two neighbouring parameters, (k - 1) /
    // 80 and k / 80.
    for (int k = 1; k <= 80; k++)
        draw->AddLine(origin + iam_path_morph(ids().circle, ids().square, (k - 1) / 80.0f, blend, opts),
                      origin + iam_path_morph(ids().circle, ids().square, k / 80.0f, blend, opts), kDocAccent, 2.0f);
    // The label flips at the halfway blend.
    draw->AddText(origin + ImVec2(5, 5), IM_COL32(150, 150, 150, 255), blend < 0.5f ? "Circle" : "Square");
    doc_canvas_end(size);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Page
//-----------------------------------------------------------------------------

void doc_page_motion_paths()
{
    doc_section_header("MOTION PATHS", prose::p06_intro);
    // Clamped once here and passed to every example on the page.
    const float dt = clamped_delta_time();
    const DocNode nodes[] = {
        { "Creating Paths", prose::p06_creating, listing::p06_creating, creating_example },
        { "Path Evaluation", prose::p06_evaluation, listing::p06_evaluation, evaluation_example },
        { "Animating Along Paths", prose::p06_animating, listing::p06_animating, animating_example },
        { "Path Morphing", prose::p06_morphing, listing::p06_morphing, morphing_example },
    };
    doc_draw_nodes(nodes, dt);
}

} // namespace iam_docs
