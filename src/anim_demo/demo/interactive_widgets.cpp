// The "Interactive Widgets" header: tweens wired to Dear ImGui's hover, press and click state. The section is
// drawn straight under its header.
//
//   "Animated Buttons"   three buttons that brighten, grow and recolour on hover and sink while pressed
//   "Animated Toggle"    a switch with a spring knob and a colour-blended track
//   "Hover Card"         a card that lifts and casts a growing shadow on hover
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cstdio>

namespace iam_demo {

namespace {

// The toggle's on/off state, kept at namespace scope so it survives between frames. Only a click
// on the toggle's hit area flips it, and demo_toggle_state reads it from outside this file.
bool demo_toggle_on = false;

// One ease descriptor built at static initialisation and shared by the buttons' alpha and offset
// tweens, the toggle's track colour and both of the card's tweens.
const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);

// Each of the three buttons keys its four tweens by the ImGuiID of its label plus a hashed channel
// name. The buttons therefore animate independently, while one button's alpha, scale, offset and
// colour never collide.
void animated_buttons(float dt)
{
    ImGui::TextDisabled("Hover over buttons to see animation effects");
    ImGui::Spacing();
    ImGui::BeginChild("##buttons_area", ImVec2(400, 60), 0, ImGuiWindowFlags_NoScrollbar);
    const ImVec2 base(110.0f, 35.0f);
    for (int i = 0; i < 3; i++)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Button %d", i + 1);
        const ImGuiID id = ImGui::GetID(name);
        // Slots sit 125 px apart, so for i = 2, x = 250. With a base width of 110 this leaves a 15
        // px gap between the hit areas.
        const float x = 125.0f * static_cast<float>(i);
        // The invisible button is the hit area; the visible one below is drawn where the tweens put it.
        ImGui::SetCursorPos(ImVec2(x, 10.0f));
        ImGui::InvisibleButton(name, base, 0);
        // These queries refer to the last submitted item, so they must come right after the
        // invisible button and before the visible button is drawn.
        const bool hovered = ImGui::IsItemHovered(0);
        const bool held = ImGui::IsItemActive();

        // The target is picked anew each frame from the hover state, and the tween eases toward it
        // over 0.4 s. Moving off a button mid-fade therefore heads back toward 0.6 from wherever
        // the alpha currently is.
        const float alpha = iam_tween_float(id, ImHashStr("alpha"), hovered ? 1.0f : 0.6f, 0.4f, kOutCubic, iam_policy_crossfade, dt, 0.0f);
        const float scale = iam_tween_float(id, ImHashStr("scale"), hovered ? 1.08f : 1.0f, 0.3f, iam_ease_spring_desc(1, 200, 15, 0),
                                            iam_policy_crossfade, dt, 0.0f);
        // While the hit area is held, the target offset is 2 px down, so the drawn button sinks
        // and springs back on release.
        const ImVec2 offset = iam_tween_vec2(id, ImHashStr("offset"), held ? ImVec2(0.0f, 2.0f) : ImVec2(0.0f, 0.0f), 0.15f, kOutCubic,
                                             iam_policy_crossfade, dt, ImVec2(0, 0));
        const ImVec4 color = iam_tween_color(id, ImHashStr("color"), hovered ? ImVec4(0.3f, 0.6f, 1.0f, 1.0f) : ImVec4(0.2f, 0.2f, 0.25f, 1.0f),
                                             0.4f, iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, iam_col_oklab, dt,
                                             ImVec4(1, 1, 1, 1));

        const ImVec2 size = base * scale;
        // The scaled button stays centred on its hit area. At scale 1.08 the size is 118.8 x 37.8
        // and the centring is (-4.4, -1.4), so it grows equally on every side.
        const ImVec2 centring((base.x - size.x) * 0.5f, (base.y - size.y) * 0.5f);
        ImGui::SetCursorPos(ImVec2(x + offset.x + centring.x, 10.0f + offset.y + centring.y));
        // Every push here is matched by a pop below: one style variable and three colours, popped
        // with PopStyleColor(3).
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
        ImGui::PushStyleColor(ImGuiCol_Button, color);
        // The same colour is used for the normal, hovered and active states, so ImGui's own hover
        // and press tints never override the tweened colour.
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, color);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, color);
        // This gives the visible button an ID apart from the invisible button that shares its
        // label. Without it, both items would hash to the same ID.
        ImGui::PushID(1000 + i);
        ImGui::Button(name, size);
        ImGui::PopID();
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
}

// The track and knob are drawn at the cursor position taken before InvisibleButton advances the
// cursor, so the hit area lands exactly over them.
void animated_toggle(float dt)
{
    const ImGuiID id = ImHashStr("toggle_demo");
    const ImVec2 size(60.0f, 30.0f);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec4 c = iam_tween_color(id, ImHashStr("bg"), demo_toggle_on ? ImVec4(0.2f, 0.7f, 0.3f, 1.0f) : ImVec4(0.3f, 0.3f, 0.35f, 1.0f),
                                     0.4f, kOutCubic, iam_policy_crossfade, iam_col_oklab, dt, ImVec4(1, 1, 1, 1));
    // The knob's "on" offset is the width minus 15 minus 4, so the knob reaches a little past the track's end.
    const float k = iam_tween_float(id, ImHashStr("knob"), demo_toggle_on ? size.x - 15.0f - 4.0f : 4.0f, 0.5f,
                                    iam_ease_spring_desc(1, 180, 18, 0), iam_policy_crossfade, dt, 0.0f);
    // A rounding of half the height (15) gives the track fully round ends.
    draw->AddRectFilled(p, p + size, ImGui::ColorConvertFloat4ToU32(c), size.y * 0.5f);
    // The knob's centre is k + 11 from the left edge, with radius 11 and centred vertically at 15.
    // When off, k = 4 puts the centre at 15. When on, k = 41 puts the centre at 52, so the knob's
    // right edge is at 63.
    draw->AddCircleFilled(ImVec2(p.x + k + 11.0f, p.y + 15.0f), 11.0f, IM_COL32(255, 255, 255, 255));
    // The click is handled after this frame's drawing, so the new target takes effect from the
    // next frame's tweens.
    if (ImGui::InvisibleButton("##toggle", size, 0))
        demo_toggle_on = !demo_toggle_on;
    ImGui::SameLine();
    ImGui::Text("%s", demo_toggle_on ? "ON" : "OFF");
}

// The invisible button reserves the card's 480 x 140 area and reports hover. Everything is then
// drawn from p, which is captured before the button moves the cursor.
void hover_card(float dt)
{
    const ImGuiID id = ImHashStr("card_demo");
    const ImVec2 size(480.0f, 140.0f);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##card", size, 0);
    const bool hovered = ImGui::IsItemHovered(0);
    const float e = iam_tween_float(id, ImHashStr("elevation"), hovered ? 16.0f : 4.0f, 0.4f, kOutCubic, iam_policy_crossfade, dt, 0.0f);
    const float l = iam_tween_float(id, ImHashStr("lift"), hovered ? -6.0f : 0.0f, 0.4f, kOutCubic, iam_policy_crossfade, dt, 0.0f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 shadow(p.x + e, p.y + l + e);
    // The shadow is drawn first so the card covers all of it except the offset edge. Elevation
    // drives both its offset and its alpha (40 + 3e): 52 at rest (e = 4) and 88 when hovered (e =
    // 16).
    draw->AddRectFilled(shadow, shadow + size, IM_COL32(255, 255, 255, static_cast<int>(40.0f + 3.0f * e)), 12.0f);
    // The lift moves only the card and its text up, by as much as 6 px. The shadow moves up by the
    // same amount but stays offset by e.
    const ImVec2 q(p.x, p.y + l);
    draw->AddRectFilled(q, q + size, IM_COL32(60, 60, 70, 255), 12.0f);
    draw->AddRect(q, q + size, IM_COL32(80, 80, 90, 255), 12.0f, 0, 1.0f);
    draw->AddText(q + ImVec2(20.0f, 20.0f), IM_COL32(255, 255, 255, 255), "Hover Card");
    draw->AddText(q + ImVec2(20.0f, 50.0f), IM_COL32(180, 180, 180, 255), "Hover to see lift effect");
    draw->AddText(q + ImVec2(20.0f, 80.0f), IM_COL32(140, 140, 140, 255), "Shadow grows on hover");
}

} // namespace

bool demo_toggle_state()
{
    return demo_toggle_on;
}

void demo_interactive_widgets()
{
    // The time step is read once and shared by all three sections, so every tween in this header
    // advances by the same step each frame.
    const float dt = clamped_delta_time();
    ImGui::TextWrapped("Combining tweens with ImGui widgets creates polished UI interactions.");
    ImGui::Spacing();
    ImGui::Separator();
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("Animated Buttons", 0))
    {
        animated_buttons(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Animated Toggle"))
    {
        animated_toggle(dt);
        ImGui::TreePop();
    }
    demo_apply_open_all();
    if (ImGui::TreeNode("Hover Card"))
    {
        hover_card(dt);
        ImGui::TreePop();
    }
}

} // namespace iam_demo
