// Pages 25 to 28 of the documentation window: "25. Gradient Helpers" (five gradient bars painted column by
// column), "26. Style Helpers" (a listing), "27. Transform Matrix Functions" (a transform and its 3x2 matrix
// beside a turning square) and "28. Debug Tools" (the inspector window behind a checkbox).
//
// [SECTION] Page 25: gradient helpers
// [SECTION] Page 26: style helpers
// [SECTION] Page 27: transform matrix functions
// [SECTION] Page 28: debug tools
#include "anim_demo/docs/docs_internal.h"

#include <cmath>

namespace iam_docs {

//-----------------------------------------------------------------------------
// [SECTION] Page 25: gradient helpers
//-----------------------------------------------------------------------------

namespace {

// A 280 x 25 bar of one-pixel columns sampled from the gradient, framed, with its label to the right.
void doc_draw_gradient_bar(ImVec2 pos, const char* label, const iam_gradient& gradient, int color_space)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 280; i++)
        draw->AddLine(ImVec2(pos.x + i, pos.y), ImVec2(pos.x + i, pos.y + 25),
                      ImGui::ColorConvertFloat4ToU32(gradient.sample(i / 280.0f, color_space)), 1.0f);
    // The frame is added after the columns so it sits on top of their edges.
    draw->AddRect(pos, pos + ImVec2(280, 25), IM_COL32(100, 100, 100, 255), 0.0f, 0, 1.0f);
    // The label starts at x + 290, 10 px past the 280 px bar, and 4 px down to sit roughly
    // mid-height in the 25 px row.
    draw->AddText(pos + ImVec2(290, 4), IM_COL32(200, 200, 200, 255), label);
}

// Draws straight into the window draw list at absolute screen positions, so nothing here moves the
// layout cursor until the Dummy at the end. The time step is ignored because nothing animates.
void gradient_gallery(float)
{
    // Every bar is placed relative to this cursor position, taken before anything is drawn.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const iam_gradient solid = iam_gradient::solid(ImVec4(0.4f, 0.6f, 1, 1));
    const iam_gradient two = iam_gradient::two_color(ImVec4(1, 0.2f, 0.2f, 1), ImVec4(0.2f, 0.2f, 1, 1));
    const iam_gradient three = iam_gradient::three_color(ImVec4(1, 0, 0, 1), ImVec4(1, 1, 0, 1), ImVec4(0, 1, 0, 1));
    iam_gradient rainbow;
    // Each add appends one stop, and the calls chain on the result. Six stops at 0.2 spacing give
    // five equal-width bands across the bar.
    rainbow.add(0.0f, ImVec4(1, 0, 0, 1)).add(0.2f, ImVec4(1, 0.5f, 0, 1)).add(0.4f, ImVec4(1, 1, 0, 1))
        .add(0.6f, ImVec4(0, 1, 0, 1)).add(0.8f, ImVec4(0, 0.5f, 1, 1)).add(1.0f, ImVec4(0.5f, 0, 1, 1));
    // Each row pairs a label with a gradient and a colour space. The two-colour gradient is listed
    // twice so the same two stops can be compared when sampled in sRGB and in OkLab.
    const struct
    {
        const char* Label;
        const iam_gradient* Gradient;
        int Space;
    } rows[5] = { { "Solid", &solid, iam_col_srgb }, { "Two-Color (sRGB)", &two, iam_col_srgb },
                  { "Two-Color (OkLab)", &two, iam_col_oklab }, { "Three-Color", &three, iam_col_oklab },
                  { "Rainbow", &rainbow, iam_col_oklab } };
    // Row i starts 30 * i px below the origin. With 25 px bars this leaves a 5 px gap, so the
    // fifth bar starts 120 px down.
    for (int i = 0; i < 5; i++)
        doc_draw_gradient_bar(origin + ImVec2(0, 30.0f * i), rows[i].Label, *rows[i].Gradient, rows[i].Space);
    // Reserves the area the draw-list calls covered: 5 * 30 + 10 = 160 px tall, and 400 px wide
    // for the bar plus its label. Without it the note below would be laid out on top of the bars.
    ImGui::Dummy(ImVec2(400, 5 * 30 + 10));
    ImGui::Text("Note: OkLab produces perceptually uniform color transitions");
}

} // namespace

void doc_page_gradient_helpers()
{
    // These pages pass 0.0f as the second argument of doc_draw_nodes, while pages with timed
    // examples pass clamped_delta_time().
    doc_section_header("GRADIENT HELPERS", "Factory methods for creating common gradient types quickly.");
    // The first node only explains and lists code, so its example function is nullptr. The second
    // has no listing and supplies the gallery function instead.
    const DocNode nodes[] = {
        { "Gradient Factory Methods", prose::p25_factory, listing::p25_factory, nullptr },
        { "Visual Example: Gradient Gallery", prose::p25_gallery, nullptr, gradient_gallery },
    };
    doc_draw_nodes(nodes, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 26: style helpers
//-----------------------------------------------------------------------------

void doc_page_style_helpers()
{
    doc_section_header("STYLE HELPERS", "Additional functions for managing registered styles.");
    // This page has a single text-and-listing node and no live example.
    const DocNode nodes[] = {
        { "Style Management", prose::p26_management, listing::p26_management, nullptr },
    };
    doc_draw_nodes(nodes, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 27: transform matrix functions
//-----------------------------------------------------------------------------

namespace {

// Rotation, scale and the mode flag are statics, so they persist across frames. The auto mode
// reads ImGui's own DeltaTime rather than the ignored argument.
void matrix_example(float)
{
    static bool auto_animate = true;
    static float rotation = 0.0f;
    static float scale = 1.0f;
    ImGui::Checkbox("Auto Animate", &auto_animate);
    if (auto_animate)
    {
        // In auto mode the angle advances 1.5 rad per second and is never wrapped. The scale
        // follows 0.7 + 0.3 * sin(rotation / 2), which stays in [0.4, 1.0]; for example rotation =
        // pi gives sin(pi / 2) = 1, so scale = 1.0.
        rotation += 1.5f * ImGui::GetIO().DeltaTime;
        scale = 0.7f + 0.3f * std::sin(0.5f * rotation);
    }
    else
    {
        // The manual range is 0 to 2 pi, one full turn.
        ImGui::SliderFloat("Rotation", &rotation, 0.0f, 6.28318548f, "%.3f");
        ImGui::SliderFloat("Scale", &scale, 0.3f, 2.0f, "%.3f");
    }
    iam_transform transform;
    // (100, 75) is the centre of the 200 x 150 canvas below, matching the centre used for the
    // drawn square.
    transform.position = ImVec2(100, 75);
    transform.rotation = rotation;
    transform.scale = ImVec2(scale, scale);
    float m[6];
    // Fills all six entries of m, which are printed as two rows of three below.
    iam_transform_to_matrix(transform, m);

    ImGui::Separator();
    ImGui::TextColored(ImVec4(0.4f, 0.8f, 1, 1), "Transform:");
    ImGui::BulletText("Position: (%.1f, %.1f)", transform.position.x, transform.position.y);
    // Converts radians to degrees for display; for example 1.57 rad shows as 90 deg.
    ImGui::BulletText("Rotation: %.2f rad (%.0f deg)", rotation, rotation * 180.0f / 3.1415927f);
    ImGui::BulletText("Scale: (%.2f, %.2f)", scale, scale);
    ImGui::Separator();
    ImGui::TextColored(ImVec4(1, 0.8f, 0.4f, 1), "3x2 Matrix:");
    ImGui::Text("| %+.3f  %+.3f  %+.1f |", m[0], m[1], m[2]);
    ImGui::Text("| %+.3f  %+.3f  %+.1f |", m[3], m[4], m[5]);

    const ImVec2 size(200, 150);
    // Returns the canvas's top-left screen position. Everything drawn until doc_canvas_end is
    // offset from it.
    const ImVec2 origin = doc_canvas_begin(size, 0.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre = origin + ImVec2(100, 75);
    // The grey outline is the untransformed 60 x 60 square, kept as a reference.
    draw->AddRect(centre - ImVec2(30, 30), centre + ImVec2(30, 30), IM_COL32(100, 100, 100, 128), 0.0f, 0, 1.0f);
    const ImVec2 corners[4] = { ImVec2(-30, -30), ImVec2(30, -30), ImVec2(30, 30), ImVec2(-30, 30) };
    ImVec2 q[4];
    // The square is turned and scaled here with cos and sin directly, not through m. With y
    // pointing down on screen, corner (30, -30) at rotation pi/2 maps to (30, 30), so a positive
    // angle turns the square clockwise.
    const float c = std::cos(rotation), s = std::sin(rotation);
    for (int i = 0; i < 4; i++)
    {
        const ImVec2 p = corners[i] * scale;
        q[i] = centre + ImVec2(p.x * c - p.y * s, p.x * s + p.y * c);
    }
    // The fill goes first so the opaque outline is drawn over its edges.
    draw->AddQuadFilled(q[0], q[1], q[2], q[3], IM_COL32(100, 200, 255, 150));
    draw->AddQuad(q[0], q[1], q[2], q[3], IM_COL32(150, 220, 255, 255), 2.0f);
    // Receives the same size given to doc_canvas_begin.
    doc_canvas_end(size);
    ImGui::Text("Gray: original | Blue: transformed");
}

} // namespace

void doc_page_transform_matrix()
{
    doc_section_header("TRANSFORM MATRIX FUNCTIONS",
                       "Convert between iam_transform and 3x2 transformation matrices for integration with other graphics systems.");
    const DocNode nodes[] = {
        { "Matrix Conversion", "Convert transforms to/from 3x2 matrices (row-major format).", listing::p27_conversion, nullptr },
        { "Visual Example: Matrix Visualization", prose::p27_visual, nullptr, matrix_example },
    };
    doc_draw_nodes(nodes, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Page 28: debug tools
//-----------------------------------------------------------------------------

namespace {

// The flag is static, and its address is handed both to the checkbox and to the inspector. The
// inspector window is requested only on calls where the flag is set.
void inspector_switch(float)
{
    static bool show_inspector = false;
    ImGui::Checkbox("Show Inspector", &show_inspector);
    // (the inspector's close button clears the flag, and with it the checkbox)
    if (show_inspector)
        iam_show_unified_inspector(&show_inspector);
}

} // namespace

void doc_page_debug_tools()
{
    doc_section_header("DEBUG TOOLS", "Visual debugging and inspection tools for animations.");
    const DocNode nodes[] = {
        { "Debug Timeline", prose::p28_timeline, listing::p28_timeline, nullptr },
        { "Unified Inspector", prose::p28_debug_window, listing::p28_debug_window, inspector_switch },
    };
    doc_draw_nodes(nodes, 0.0f);
}

} // namespace iam_docs
