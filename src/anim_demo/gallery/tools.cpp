// Group "VFX / Game / Timeline Tools": a timeline with a playhead, a curve editor, a layer panel, two node-graph
// views, media controls, a health bar, an ability cooldown, a floating damage number and an experience bar, in
// that order. The first four are tool widgets (raw frame time, sizes in units of the 13-pixel font); the others
// take the clamped frame time and the global font scale.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Timeline Scrubber
//-------------------------------------------------------------------------------------------------

void usecase_timeline_scrubber()
{
    note("Animation timeline with draggable playhead and keyframes:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // playhead is the position from 0 to 1. play_clock grows without wrapping, and the playhead is
    // derived from it while playing.
    static bool playing = false;
    static float playhead = 0.3f;
    static float play_clock = 0.0f;

    if (ImGui::Button(playing ? "Pause##Timeline" : "Play##Timeline"))
        playing = !playing;
    ImGui::SameLine();
    // Reset zeroes both values but leaves the play state as it was.
    if (ImGui::Button("Reset##Timeline"))
        playhead = play_clock = 0;
    if (playing)
    {
        // Playback advances at 0.3 per second, so one sweep takes about 3.3 s. fmodf wraps it to
        // loop.
        play_clock += dt * 0.3f;
        playhead = fmodf(play_clock, 1.0f);
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    // The 140 px box height is not scaled with the font, unlike the track's insets.
    dl->AddRectFilled(pos, pos + ImVec2(W, 140), IM_COL32(25, 28, 35, 255), 4.0f);
    // The track is inset 40 units on each side, which is why its width loses 80 units.
    const float x0 = pos.x + 40 * u;
    // (a window narrower than the margins still gets a track a pixel wide: no division by zero)
    const float tw = ImMax(W - 80 * u, 1.0f);
    const float ty = pos.y + 30 * u, th = 8 * u;
    dl->AddRectFilled(ImVec2(x0, ty), ImVec2(x0 + tw, ty + th), IM_COL32(50, 55, 65, 255), th / 2);
    dl->AddRectFilled(ImVec2(x0, ty), ImVec2(x0 + playhead * tw, ty + th), IM_COL32(91, 194, 231, 200), th / 2);
    // Keyframes sit at each quarter. A diamond turns yellow once the playhead reaches or passes
    // it.
    static const float keyframes[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float k : keyframes)
    {
        const ImVec2 c(x0 + k * tw, ty + th / 2);
        const float h = 6 * u;
        // The vertices go top, right, bottom, left, with a half-diagonal of 6 units.
        const ImVec2 diamond[4] = {ImVec2(c.x, c.y - h), ImVec2(c.x + h, c.y), ImVec2(c.x, c.y + h), ImVec2(c.x - h, c.y)};
        dl->AddConvexPolyFilled(diamond, 4, playhead >= k ? IM_COL32(255, 200, 50, 255) : IM_COL32(80, 85, 100, 255));
    }
    ImGui::SetCursorScreenPos(ImVec2(x0, ty - 10 * u));
    // The hit area is the track plus 10 units above and below, which makes the thin track easy to
    // grab.
    ImGui::InvisibleButton("##timeline", ImVec2(tw, th + 20 * u));
    const bool active = ImGui::IsItemActive();
    if (active)
    {
        // The mouse x maps to a 0 to 1 position. With the mouse at x0 + tw / 2, for example, the
        // playhead is 0.5. Dragging also pauses playback.
        playhead = ImClamp((ImGui::GetIO().MousePos.x - pos.x - 40 * u) / tw, 0.0f, 1.0f);
        playing = false;
    }
    // The playhead's head grows 1.3 times over 0.15 s while the track is hovered or dragged.
    const float grow = tween("timeline", "scale", ImGui::IsItemHovered() || active ? 1.3f : 1.0f, 0.15f,
                             iam_ease_out_cubic, dt);
    const float hx = x0 + playhead * tw;
    dl->AddLine(ImVec2(hx, pos.y + 20 * u), ImVec2(hx, ty + th + 10 * u), IM_COL32(231, 76, 60, 255), 2 * u);
    const float h = 8 * u * grow;
    dl->AddTriangleFilled(ImVec2(hx - h, pos.y + 20 * u), ImVec2(hx + h, pos.y + 20 * u),
                          ImVec2(hx, pos.y + 20 * u + 1.2f * h), IM_COL32(231, 76, 60, 255));
    char label[32];
    // The frame number is playhead times 100, truncated, so it runs from 0 to 100.
    snprintf(label, sizeof label, "Frame: %d", static_cast<int>(playhead * 100));
    dl->AddText(ImVec2(pos.x + W - ImGui::CalcTextSize(label).x - 10 * u, pos.y + 8 * u), IM_COL32(180, 180, 190, 255),
                label);
    // The cursor goes 8 px below the fixed 140 px box.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 140 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Keyframe Curve Editor
//-------------------------------------------------------------------------------------------------

float keyframe_curve_value(const ImVec2 keys[4], float t)
{
    // Takes the first segment whose x range holds t, so a t on a shared key takes the earlier
    // segment. A t outside every range falls back to segment 0.
    int k = 0;
    for (int i = 0; i < 3; ++i)
        if (keys[i].x <= t && t <= keys[i + 1].x)
        {
            k = i;
            break;
        }
    const float span = keys[k + 1].x - keys[k].x;
    // A segment of zero width yields v = 0, which returns the segment's starting y.
    const float v = span > 0 ? ImClamp((t - keys[k].x) / span, 0.0f, 1.0f) : 0.0f;
    // Smoothstep, 3v² − 2v³, gives a flat slope at each key. For example, v = 0.25 gives w =
    // 0.15625, and v = 0.5 gives 0.5.
    const float w = v * v * (3 - 2 * v);
    // With the default keys, t = 0.165 lies in segment 0 with v = 0.5, which gives 0.2 + 0.6 * 0.5
    // = 0.5.
    return keys[k].y + (keys[k + 1].y - keys[k].y) * w;
}

void usecase_keyframe_curve_editor()
{
    note("Animation curve editor with draggable keyframe points:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Keys are normalised to 0–1 on both axes and kept in increasing x. A selected value of -1
    // means no key is selected.
    static ImVec2 keys[4] = {ImVec2(0, 0.2f), ImVec2(0.33f, 0.8f), ImVec2(0.66f, 0.3f), ImVec2(1.0f, 0.9f)};
    static int selected = -1;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    // The editor area is a fixed 1000 px tall and is not scaled.
    dl->AddRectFilled(pos, pos + ImVec2(W, 1000), IM_COL32(25, 28, 35, 255), 4.0f);
    const float m = 30 * u;
    const ImVec2 gmin = pos + ImVec2(m, m);
    // (at least a pixel each way: a drag in a sliver of a window must not divide by zero)
    const float gw = ImMax(W - 2 * m, 1.0f), gh = ImMax(1000 - 2 * m, 1.0f);
    const ImVec2 gmax = gmin + ImVec2(gw, gh);
    // screen flips y, so a key value of 1 lands on the top edge, gmin.y.
    auto screen = [&](ImVec2 key) { return ImVec2(gmin.x + key.x * gw, gmax.y - key.y * gh); };
    // Five lines each way mark the quarters.
    for (int i = 0; i <= 4; ++i)
    {
        dl->AddLine(ImVec2(gmin.x + i / 4.0f * gw, gmin.y), ImVec2(gmin.x + i / 4.0f * gw, gmax.y), IM_COL32(50, 55, 65, 255),
                    1.0f);
        dl->AddLine(ImVec2(gmin.x, gmin.y + i / 4.0f * gh), ImVec2(gmax.x, gmin.y + i / 4.0f * gh), IM_COL32(50, 55, 65, 255),
                    1.0f);
    }
    ImVec2 prev;
    // Fifty-one samples make a polyline of 50 segments. The first sample only sets prev.
    for (int j = 0; j <= 50; ++j)
    {
        const float t = j / 50.0f;
        const ImVec2 p = screen(ImVec2(t, keyframe_curve_value(keys, t)));
        if (j > 0)
            dl->AddLine(prev, p, IM_COL32(91, 194, 231, 255), 2 * u);
        prev = p;
    }
    for (int i = 0; i < 4; ++i)
    {
        ImGui::PushID(i);
        const ImVec2 p = screen(keys[i]);
        const float r = 8 * u;
        ImGui::SetCursorScreenPos(p - ImVec2(r, r));
        ImGui::InvisibleButton("##kf", ImVec2(2 * r, 2 * r));
        // The selection persists after the mouse is released and keeps the key highlighted.
        if (ImGui::IsItemClicked(0))
            selected = i;
        // Only the two middle keys can be dragged, so the curve's ends stay at x = 0 and x = 1.
        // With i at 1 or 2, both neighbours exist.
        if (ImGui::IsItemActive() && (i == 1 || i == 2))
        {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            // The 0.05 margin keeps the keys in order, so the segment search in
            // keyframe_curve_value stays valid.
            keys[i].x = ImClamp((mouse.x - gmin.x) / gw, keys[i - 1].x + 0.05f, keys[i + 1].x - 0.05f);
            // Screen y grows downward, so it is flipped back to a value where up means larger.
            keys[i].y = ImClamp(1 - (mouse.y - gmin.y) / gh, 0.0f, 1.0f);
        }
        // The highlight eases in over 0.15 s when the key is hovered or selected.
        const float highlight = tween("kf", "sel", ImGui::IsItemHovered() || i == selected ? 1.0f : 0.0f, 0.15f,
                                      iam_ease_out_cubic, dt);
        const float radius = r * (1 + 0.3f * highlight);
        dl->AddCircleFilled(p, radius, IM_COL32(255, 200, 50, 255));
        // The outer ring is drawn only once the highlight can be seen, and it grows with it.
        if (highlight > 0.01f)
            dl->AddCircle(p, radius + 3 * u * highlight, rgba_f(255, 200, 50, 150 * highlight), 0, 2 * u);
        ImGui::PopID();
    }
    // The cursor goes 8 px below the fixed 1000 px area.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 1000 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Layer Stack
//-------------------------------------------------------------------------------------------------

void usecase_layer_stack()
{
    note("Layer panel with animated visibility toggles:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // One flag per layer, flipped by the layer's eye button.
    static bool visible[4] = {true, true, false, true};
    static const char* names[4] = {"Background", "Characters", "Effects", "UI Overlay"};
    static const ImU32 colours[4] = {IM_COL32(70, 130, 180, 255), IM_COL32(144, 238, 144, 255), IM_COL32(255, 165, 0, 255),
                                     IM_COL32(221, 160, 221, 255)};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // Rows are 36 units tall and 250 wide, spaced 4 units apart.
    const float rh = 36 * u, rw = 250 * u;
    for (int i = 0; i < 4; ++i)
    {
        ImGui::PushID(i);
        const float y = pos.y + i * (rh + 4 * u);
        dl->AddRectFilled(ImVec2(pos.x, y), ImVec2(pos.x + rw, y + rh), IM_COL32(40, 44, 55, 255), 4.0f);
        dl->AddRectFilled(ImVec2(pos.x + 4 * u, y + 4 * u), ImVec2(pos.x + 12 * u, y + rh - 4 * u), colours[i], 2.0f);
        const ImVec2 e(pos.x + 24 * u, y + rh / 2);
        const float er = 10 * u;
        ImGui::SetCursorScreenPos(e - ImVec2(er, er));
        if (ImGui::InvisibleButton("##eye", ImVec2(2 * er, 2 * er)))
            visible[i] = !visible[i];
        // v eases over 0.4 s and drives the eye, the strike line and the name's brightness.
        const float v = tween("vis", "vis", visible[i] ? 1.0f : 0.0f, 0.4f, iam_ease_out_cubic, dt);
        // The alpha runs from 100 when the layer is hidden to 255 when it is visible.
        const ImU32 c = rgba(180, 180, 190, static_cast<int>(100 + 155 * v));
        dl->AddEllipse(e, ImVec2(0.9f * er, 0.5f * er), c, 0.0f, 0, 1.5f * u);
        // The pupil's radius is 0.3 * er * v, and it is skipped below half a pixel.
        const float pr = 0.5f * er * 0.6f * v;
        if (pr > 0.5f)
            dl->AddCircleFilled(e, pr, c);
        // While the layer is not fully visible, a red strike crosses the eye. Its length and alpha
        // scale with 1 − v, so it shrinks away as the layer turns visible.
        if (v < 0.99f)
        {
            const float k = 1 - v, l = 1.4f * er * k;
            dl->AddLine(ImVec2(e.x - l, e.y + l / 2), ImVec2(e.x + l, e.y - l / 2), rgba_f(231, 76, 60, 255 * k), 2 * u);
        }
        dl->AddText(ImVec2(pos.x + 48 * u, y + (rh - ImGui::GetFontSize()) / 2),
                    rgba(220, 220, 230, static_cast<int>(100 + 155 * v)), names[i]);
        ImGui::PopID();
    }
    // The Dummy's width rw makes the panel's full width count towards the window's content size.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 4 * (rh + 4 * u) + 8));
    ImGui::Dummy(ImVec2(rw, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Node Connector
//-------------------------------------------------------------------------------------------------

void usecase_node_connector()
{
    note("Node connection with animated flow indicator:");
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The clock uses the raw frame time times 50 and grows without bound. The dots' fmodf wraps
    // it.
    static float flow_clock = 0.0f;
    flow_clock += ImGui::GetIO().DeltaTime * 50;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    dl->AddRectFilled(pos, pos + ImVec2(W, 120), IM_COL32(30, 32, 40, 255), 4.0f);
    // The nodes sit 60 units in from each side, at a fixed 60 px, the middle of the 120 px box.
    const ImVec2 n1(pos.x + 60 * u, pos.y + 60), n2(pos.x + W - 60 * u, pos.y + 60);
    const float r = 24 * u;
    auto DrawNode = [&](ImVec2 c, const char* label, ImU32 col) {
        dl->AddCircleFilled(c, r, col);
        dl->AddCircle(c, r, IM_COL32(255, 255, 255, 50), 0, 2 * u);
        text_centered(dl, c, IM_COL32_WHITE, label);
    };
    DrawNode(n1, "IN", IM_COL32(76, 175, 80, 255));
    DrawNode(n2, "OUT", IM_COL32(33, 150, 243, 255));
    // The wire runs from the right edge of IN to the left edge of OUT.
    const ImVec2 out_pt = n1 + ImVec2(r, 0), in_pt = n2 - ImVec2(r, 0);
    const float h = (in_pt.x - out_pt.x) / 2;
    // All four points share one y, so the curve lies on a straight horizontal line.
    const ImVec2 c1(out_pt.x + h, out_pt.y), c2(in_pt.x - h, in_pt.y);
    dl->AddBezierCubic(out_pt, c1, c2, in_pt, IM_COL32(100, 100, 120, 255), 3 * u);
    for (int k = 0; k < 5; ++k)
    {
        // Five dots sit 0.2 apart along the curve. They move at 0.5 per second, so each dot
        // crosses in 2 s.
        const float t = fmodf(k / 5.0f + flow_clock * 0.01f, 1.0f);
        const ImVec2 p = iam_bezier_cubic(out_pt, c1, c2, in_pt, t);
        // sin(πt) fades each dot in from the start of the curve and out at its end.
        dl->AddCircleFilled(p, 4 * u, rgba_f(91, 194, 231, sinf(t * 3.14159274f) * 255));
    }
    dl->AddCircleFilled(out_pt, 6 * u, IM_COL32(255, 200, 50, 255));
    dl->AddCircleFilled(in_pt, 6 * u, IM_COL32(255, 200, 50, 255));
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 120 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Graph Node
//-------------------------------------------------------------------------------------------------

void usecase_animated_graph_node()
{
    note("Graph nodes with animated connections and hover states. Common in node-based editors and flowcharts.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float clock = 0.0f;
    clock += dt;
    struct Node
    {
        ImVec2 at;
        const char* name;
        ImU32 colour;
    };
    // Positions are unscaled offsets. Each node box is 140 by 60 before scaling.
    static const Node nodes[4] = {{ImVec2(100, 100), "Input", IM_COL32(100, 180, 255, 255)},
                                  {ImVec2(360, 60), "Process", IM_COL32(255, 180, 100, 255)},
                                  {ImVec2(360, 180), "Filter", IM_COL32(180, 100, 255, 255)},
                                  {ImVec2(620, 120), "Output", IM_COL32(100, 255, 150, 255)}};
    // Each link is a pair of node indices, from source to target.
    static const int links[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};

    const ImVec2 cp = ImGui::GetCursorScreenPos();
    const ImVec2 cs = ImVec2(760, 280) * s;
    const ImVec2 size = ImVec2(140, 60) * s;
    dl->AddRectFilled(cp, cp + cs, IM_COL32(25, 28, 35, 255), 6 * s);
    const ImVec2 mouse = ImGui::GetMousePos();
    for (int c = 0; c < 4; ++c)
    {
        // A link runs from the source node's centre, at (70, 30), to the middle of the target's
        // left edge, at (0, 30).
        const ImVec2 p1 = cp + nodes[links[c][0]].at * s + ImVec2(70, 30) * s;
        const ImVec2 p2 = cp + nodes[links[c][1]].at * s + ImVec2(0, 30) * s;
        dl->AddLine(p1, p2, IM_COL32(80, 85, 100, 255), 2 * s);
        // Each dot crosses its link in 2 s, and the links are offset by a quarter cycle.
        const float f = fmodf(clock * 0.5f + 0.25f * c, 1.0f);
        dl->AddCircleFilled(p1 + (p2 - p1) * f, 4 * s, IM_COL32(255, 255, 255, 200));
    }
    const ImGuiID hover_id = ImGui::GetID("node_hover"), glow_id = ImGui::GetID("node_glow");
    for (int n = 0; n < 4; ++n)
    {
        const ImVec2 np = cp + nodes[n].at * s;
        // The hit test uses the node's unscaled rectangle, not its grown one.
        const bool hovered = mouse.x >= np.x && mouse.x <= np.x + size.x && mouse.y >= np.y && mouse.y <= np.y + size.y;
        // Separate base IDs plus n give each node its own grow and glow tweens.
        const float grow = iam_tween_float(hover_id + n, 0, hovered ? 1.05f : 1.0f, 0.15f, iam_ease_preset(iam_ease_out_back),
                                           iam_policy_crossfade, dt);
        const float glow = iam_tween_float(glow_id + n, 0, hovered ? 0.5f : 0.0f, 0.2f, iam_ease_preset(iam_ease_out_quad),
                                           iam_policy_crossfade, dt);
        const ImVec2 scaled = size * grow;
        // The grown box stays centred. At a grow of 1.05 it is 7s wider and moves 3.5s left.
        const ImVec2 mn = np - (scaled - size) * 0.5f, mx = mn + scaled;
        // The glow is a halo 4 scaled px around the box, at up to half opacity.
        if (glow > 0.01f)
            dl->AddRectFilled(mn - ImVec2(4, 4) * s, mx + ImVec2(4, 4) * s,
                              with_alpha(nodes[n].colour, static_cast<int>(glow * 255)), 10 * s);
        dl->AddRectFilled(mn, mx, IM_COL32(50, 55, 65, 255), 6 * s);
        dl->AddRect(mn, mx, nodes[n].colour, 6 * s, 0, 2.0f);
        text_centered(dl, (mn + mx) * 0.5f, IM_COL32_WHITE, nodes[n].name);
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Playback Controls
//-------------------------------------------------------------------------------------------------

void usecase_playback_controls()
{
    note("Media playback controls with animated state transitions. Play/pause morph and progress scrubbing.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool playing = false;
    // position is the fraction played of a 180 s track.
    static float position = 0.3f;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs = ImVec2(300, 60) * s;
    dl->AddRectFilled(pos, pos + cs, IM_COL32(35, 40, 50, 255), 8 * s);
    const ImGuiID morph_id = ImGui::GetID("play_morph");
    const float morph = iam_tween_float(morph_id, 0, playing ? 1.0f : 0.0f, 0.2f, iam_ease_preset(iam_ease_out_quad),
                                        iam_policy_crossfade, dt);
    const ImVec2 b(pos.x + 30 * s, pos.y + 30 * s);
    dl->AddCircleFilled(b, 18 * s, IM_COL32(100, 180, 255, 255));
    // The play triangle fades out as morph goes from 0 to 0.5, and the pause bars fade in from 0.5
    // to 1. At exactly 0.5 neither is drawn.
    if (morph < 0.5f)
        dl->AddTriangleFilled(b + ImVec2(-6, -8) * s, b + ImVec2(-6, 8) * s, b + ImVec2(8, 0) * s,
                              rgba_f(255, 255, 255, (1 - 2 * morph) * 255));
    else if (morph > 0.5f)
    {
        const ImU32 col = rgba_f(255, 255, 255, (morph - 0.5f) * 2 * 255);
        dl->AddRectFilled(b + ImVec2(-7, -7) * s, b + ImVec2(-2, 7) * s, col, 2 * s);
        dl->AddRectFilled(b + ImVec2(2, -7) * s, b + ImVec2(7, 7) * s, col, 2 * s);
    }
    // The track runs from 60 to 280 scaled px, so tw is 220 * s.
    const float tx = pos.x + 60 * s, tw = (300 - 80) * s, ty = pos.y + 30 * s;
    dl->AddRectFilled(ImVec2(tx, ty - 3 * s), ImVec2(tx + tw, ty + 3 * s), IM_COL32(60, 65, 75, 255), 3 * s);
    // The drawn position eases towards position over 0.1 s, so a click on the track slides the
    // knob instead of jumping it.
    const float shown = iam_tween_float(ImGui::GetID("playback_pos"), 0, position, 0.1f,
                                        iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
    dl->AddRectFilled(ImVec2(tx, ty - 3 * s), ImVec2(tx + tw * shown, ty + 3 * s), IM_COL32(100, 180, 255, 255), 3 * s);
    dl->AddCircleFilled(ImVec2(tx + tw * shown, ty), 8 * s, IM_COL32_WHITE);
    // For example, a position of 0.3 gives 54 s, shown as "0:54 / 3:00".
    const int seconds = static_cast<int>(position * 180);
    char time_str[32];
    snprintf(time_str, sizeof time_str, "%d:%02d / %d:%02d", seconds / 60, seconds % 60, 3, 0);
    dl->AddText(ImVec2(tx, ty + 12 * s), IM_COL32(150, 155, 165, 255), time_str);
    // Clicks are tested by hand on any press: within 18 scaled px of the button's centre, or in a
    // band 10 px either side of the track.
    if (ImGui::IsMouseClicked(0))
    {
        const ImVec2 m = ImGui::GetIO().MousePos;
        const ImVec2 d = m - b;
        if (sqrtf(d.x * d.x + d.y * d.y) <= 18 * s)
            playing = !playing;
        if (m.x >= tx && m.x <= tx + tw && m.y >= ty - 10 * s && m.y <= ty + 10 * s)
            position = (m.x - tx) / tw;
    }
    if (playing)
    {
        // The position advances in real time over 180 s. At the end it rewinds to 0 and stops.
        position += dt / 180;
        if (position >= 1)
        {
            position = 0;
            playing = false;
        }
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Health Bar
//-------------------------------------------------------------------------------------------------

void usecase_health_bar()
{
    note("Game-style health bar with damage animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float health = 100.0f;
    static float shown = 100.0f;

    // shown lags health by 0.3 s, so the bar drains or fills smoothly.
    shown = tween("hp_val", "hv", health, 0.3f, iam_ease_out_quad, dt);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 bar = ImVec2(200, 20) * s;
    dl->AddRectFilled(pos, pos + bar, IM_COL32(40, 20, 20, 255), 4 * s);
    // While shown trails below health, as after a heal, a translucent bar at the target width
    // shows the gap still to fill. After damage shown is above health, so it is skipped.
    if (shown < health + 0.1f)
        dl->AddRectFilled(pos, ImVec2(pos.x + bar.x * health / 100, pos.y + bar.y), IM_COL32(200, 50, 50, 150), 4 * s);
    // Above 50 the bar is green, above 25 it is yellow, and at 25 or below it is red. For example,
    // 40 shows yellow.
    const ImU32 col = shown > 50 ? IM_COL32(76, 175, 80, 255) : shown > 25 ? IM_COL32(255, 200, 50, 255)
                                                                            : IM_COL32(220, 60, 60, 255);
    // An empty bar's fill is skipped.
    if (bar.x * shown / 100 >= 1)
        dl->AddRectFilled(pos, ImVec2(pos.x + bar.x * shown / 100, pos.y + bar.y), col, 4 * s);
    char hp_text[32];
    snprintf(hp_text, sizeof hp_text, "%.0f / 100", shown);
    text_centered(dl, pos + bar * 0.5f, IM_COL32_WHITE, hp_text);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + bar.y + 10 * s));
    if (ImGui::Button("Take Damage") && health > 0)
        health -= 15;
    ImGui::SameLine();
    if (ImGui::Button("Heal") && health < 100)
        health += 20;
    // The clamp catches the overshoots. For example, 10 − 15 gives 0, and 90 + 20 gives 100.
    health = ImClamp(health, 0.0f, 100.0f);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Cooldown Timer
//-------------------------------------------------------------------------------------------------

void usecase_cooldown_timer()
{
    note("Ability cooldown with circular sweep animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float remaining = 0.0f;
    static const float cooldown = 3.0f;

    // Counts down only while positive, and may stop a little below 0.
    if (remaining > 0)
        remaining -= dt;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float b = 50 * s;
    const ImVec2 c = pos + ImVec2(b / 2, b / 2);
    dl->AddRectFilled(pos, pos + ImVec2(b, b), remaining > 0 ? IM_COL32(40, 45, 55, 255) : IM_COL32(70, 130, 180, 255),
                      8 * s);
    if (remaining > 0)
    {
        // The wedge starts at the top and sweeps remaining / cooldown of a full turn. With 1.5 s
        // left it covers half the circle and shrinks from there.
        dl->PathArcTo(c, 0.4f * b, -1.5708f, (remaining / cooldown) * 6.28318f - 1.5708f, 32);
        dl->PathLineTo(c);
        dl->PathFillConvex(IM_COL32(0, 0, 0, 150));
        char time_str[16];
        snprintf(time_str, sizeof time_str, "%.1f", remaining);
        text_centered(dl, c, IM_COL32_WHITE, time_str);
    }
    else
        dl->AddText(ImVec2(c.x - 4 * s, c.y - 6 * s), IM_COL32_WHITE, "Q");
    // The button is placed back over the square after the drawing. A click starts the cooldown
    // only when it has ended.
    ImGui::SetCursorScreenPos(pos);
    if (ImGui::InvisibleButton("ability", ImVec2(b, b)) && remaining <= 0)
        remaining = cooldown;
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + b + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Damage Number
//-------------------------------------------------------------------------------------------------

void usecase_damage_number()
{
    note("Floating damage number with pop and fade.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A clock of -1 means idle. From 0 up to 1.5 s the number is showing.
    static float clock = -1.0f;
    static int damage = 0;

    if (clock >= 0)
    {
        clock += dt;
        if (clock > 1.5f)
            clock = -1;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs = ImVec2(150, 80) * s;
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 8 * s);
    const ImVec2 c = pos + cs * 0.5f;
    dl->AddCircleFilled(c, 20 * s, IM_COL32(100, 60, 60, 255));
    if (clock >= 0)
    {
        const float t = clock;
        // The size grows from 1 to 1.4 in the first 0.2 s, then shrinks by 0.3 per second, to
        // about 1.01 at 1.5 s.
        const float pop = t < 0.2f ? 1 + 2 * t : 1.4f - (t - 0.2f) * 0.3f;
        // The number rises 40 scaled px per second, about 60 by the end.
        const float rise = 40 * t * s;
        // The fade starts at 0.8 s and is complete at 1.5 s.
        const float fade = 1 - ImClamp((t - 0.8f) / 0.7f, 0.0f, 1.0f);
        char dmg[16];
        snprintf(dmg, sizeof dmg, "-%d", damage);
        // The scope opens before CalcTextSize, so the width is measured at the enlarged size and
        // the number is centred on it.
        FontScaleScope big(pop * 1.5f);
        const ImVec2 ts = ImGui::CalcTextSize(dmg);
        dl->AddText(ImVec2(c.x - ts.x / 2, c.y - 30 * s - rise), rgba_f(255, 100, 100, fade * 255), dmg);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
    if (ImGui::Button("Hit!"))
    {
        clock = 0;
        // Hit restarts the clock and takes a new amount: 50 plus random_int() modulo 100.
        damage = random_int() % 100 + 50;
    }
}

//-------------------------------------------------------------------------------------------------
// [SECTION] XP Progress
//-------------------------------------------------------------------------------------------------

void usecase_xp_progress()
{
    note("Experience bar with level-up animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float xp = 0.0f;
    static const float xp_per_level = 100.0f;
    static int level = 1;
    // flash is set to 1 on a level-up and falls by 1 per second.
    static float flash = 0.0f;

    if (flash > 0)
        flash -= dt;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float bw = 200 * s, bh = 16 * s;
    // The level badge grows 1.3 times while the flash lasts.
    const float grow = tween("lvl_s", "ls", flash > 0 ? 1.3f : 1.0f, 0.2f, iam_ease_out_back, dt);
    const ImVec2 bc(pos.x + 20 * s, pos.y + bh / 2);
    dl->AddCircleFilled(bc, 15 * s * grow, flash > 0 ? IM_COL32(255, 215, 0, 255) : IM_COL32(70, 130, 180, 255));
    char lvl[16];   // (the level has no upper bound)
    snprintf(lvl, sizeof lvl, "%d", level);
    text_centered(dl, bc, IM_COL32_WHITE, lvl);
    const ImVec2 bp(pos.x + 45 * s, pos.y);
    // shown eases over 0.3 s. After a level-up it drains from 75 towards 0.
    const float shown = tween("xp_val", "xv", xp, 0.3f, iam_ease_out_quad, dt);
    dl->AddRectFilled(bp, bp + ImVec2(bw, bh), IM_COL32(40, 45, 55, 255), bh / 2);
    if (bw * shown / xp_per_level >= 1)   // (an empty fill would still show its anti-aliased edge)
        dl->AddRectFilled(bp, ImVec2(bp.x + bw * shown / xp_per_level, bp.y + bh), IM_COL32(76, 175, 80, 255), bh / 2);
    if (flash > 0)
        dl->AddRectFilled(bp, bp + ImVec2(bw, bh), rgba_f(255, 255, 255, flash * 200), bh / 2);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + bh + 10 * s));
    if (ImGui::Button("Gain XP"))
    {
        // Each click adds 25, so the fourth click levels up and resets the experience to 0.
        xp += 25;
        if (xp >= xp_per_level)
        {
            level += 1;
            xp = 0;
            flash = 1;
        }
    }
}

namespace {
// Lists each use case with its title, in display order.
const Widget tools_widgets[] = {
    {"Timeline Scrubber", usecase_timeline_scrubber},
    {"Keyframe Curve Editor", usecase_keyframe_curve_editor},
    {"Layer Stack", usecase_layer_stack},
    {"Node Connector", usecase_node_connector},
    {"Animated Graph Node", usecase_animated_graph_node},
    {"Playback Controls", usecase_playback_controls},
    {"Health Bar", usecase_health_bar},
    {"Cooldown Timer", usecase_cooldown_timer},
    {"Damage Number", usecase_damage_number},
    {"XP Progress", usecase_xp_progress},
};
}

// IM_ARRAYSIZE gives the count, so adding an entry to the table updates it.
const WidgetGroup tools_group = {"VFX / Game / Timeline Tools", tools_widgets, IM_ARRAYSIZE(tools_widgets)};

} // namespace gallery
