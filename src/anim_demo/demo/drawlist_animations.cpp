// The "Utilities" header's first node, "ImDrawList Animations" (demo_drawlist_animations): custom drawing on the
// window's draw list driven by the engine's clips and oscillators, one tree node each:
//
//   "3D Rotating Cube"      a wireframe cube turned by three looping clips
//   "Pulsing Rings"         four rings from one staggered clip
//   "Pendulum Wave"         fifteen pendulums of slightly different frequencies
//   "Lissajous Curve"       two oscillators tracing an evolving figure
//   "Breathing Heartbeat"   a beating heart with an ECG trace
//
// The header's other nodes are in utilities.cpp.
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>
#include <cstdio>

namespace iam_demo {

namespace {

// The section's own clips; distinct from every other clip identifier of the program.
constexpr ImGuiID demo_clip_cube_x = 12801;
constexpr ImGuiID demo_clip_cube_y = 12802;
constexpr ImGuiID demo_clip_cube_z = 12803;
constexpr ImGuiID demo_clip_rings = 12804;
constexpr ImGuiID kChannelAngle = 12545;
constexpr ImGuiID kChannelRadius = 12546;
constexpr ImGuiID kChannelAlpha = 12547;

ImVec2 canvas(ImVec2 size, ImU32 background)
{
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(corner, corner + size, background);
    return corner;
}

void rotating_cube()
{
    // Instance ids are hashed once, on the first entry, and then reused. Each axis therefore keeps
    // one running instance across frames.
    static const ImGuiID instances[3] = { ImHashStr("dl_cube_x"), ImHashStr("dl_cube_y"), ImHashStr("dl_cube_z") };
    static bool cube_started = false;
    const ImGuiID clips[3] = { demo_clip_cube_x, demo_clip_cube_y, demo_clip_cube_z };
    ImGui::TextDisabled("Wireframe cube animated with 3 looping rotation clips");
    // The three clips start only on the first frame this node is drawn. After that, only the
    // Restart button replays them, using the same instance identifiers.
    if (!cube_started)
    {
        for (int i = 0; i < 3; i++)
            iam_play(clips[i], instances[i]);
        cube_started = true;
    }
    if (ImGui::Button("Restart##cube"))
        for (int i = 0; i < 3; i++)
            iam_play(clips[i], instances[i]);
    // Each axis reads the angle channel of its own instance, with 0 as the fallback. An instance
    // that has no value yet leaves the cube unrotated on that axis.
    const float ax = demo_read_float(iam_get_instance(instances[0]), kChannelAngle, 0.0f);
    const float ay = demo_read_float(iam_get_instance(instances[1]), kChannelAngle, 0.0f);
    const float az = demo_read_float(iam_get_instance(instances[2]), kChannelAngle, 0.0f);

    const ImVec2 size(250, 200);
    const ImVec2 corner = canvas(size, IM_COL32(20, 20, 30, 255));
    const ImVec2 c = corner + size * 0.5f;
    const float vertices[8][3] = { { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 },
                                   { -1, -1, 1 },  { 1, -1, 1 },  { 1, 1, 1 },  { -1, 1, 1 } };
    ImVec2 points[8];
    float depth[8];
    // Each unit-cube corner is turned about X, then about Y, then about Z, and every step uses the
    // coordinates left by the step before. The temporary t holds the first updated coordinate so
    // it doesn't leak into its partner's formula within the same step.
    for (int i = 0; i < 8; i++)
    {
        float x = vertices[i][0], y = vertices[i][1], z = vertices[i][2];
        float t = y * std::cos(ax) - z * std::sin(ax);
        z = y * std::sin(ax) + z * std::cos(ax);
        y = t;
        t = x * std::cos(ay) + z * std::sin(ay);
        z = -x * std::sin(ay) + z * std::cos(ay);
        x = t;
        t = x * std::cos(az) - y * std::sin(az);
        y = x * std::sin(az) + y * std::cos(az);
        x = t;
        depth[i] = z;
        // This is a simple perspective divide. Rotated z stays within about ±1.73 (the corner
        // distance of a ±1 cube), so 3 + z is always positive. For example, z = 0 gives f = 1 and
        // 60 px per unit, while z = 1 gives f = 0.75 and 45 px.
        const float f = 3.0f / (3.0f + z);
        points[i] = c + ImVec2(x * 60.0f * f, y * 60.0f * f);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int edges[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
    for (const auto& e : edges)
    {
        // An edge's brightness follows the mean depth of its two ends. d = 1 gives 230 and d = −1
        // gives 130, and the clamp keeps the value within 80..255. The red and blue channels use b
        // and the green uses b / 2, which gives the edges their purple tint.
        const float d = (depth[e[0]] + depth[e[1]]) * 0.5f;
        const int b = ImClamp(static_cast<int>(180.0f + d * 50.0f), 80, 255);
        draw->AddLine(points[e[0]], points[e[1]], IM_COL32(b, b / 2, b, 255), 2.0f);
    }
    // The vertex dots take their green channel from depth the same way: 200 + 40·z, clamped to
    // 100..255. They are drawn after the edges so they sit on top.
    for (int i = 0; i < 8; i++)
        draw->AddCircleFilled(points[i], 4.0f, IM_COL32(100, ImClamp(static_cast<int>(200.0f + depth[i] * 40.0f), 100, 255), 255, 255));
    ImGui::Dummy(size);
}

void pulsing_rings()
{
    // The four ring ids come from "dl_ring_0" to "dl_ring_3" and are built once. The flag keeps
    // the formatting and hashing out of every later frame.
    static ImGuiID instances[4] = {};
    static bool ids_made = false;
    static bool rings_started = false;
    if (!ids_made)
    {
        for (int i = 0; i < 4; i++)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "dl_ring_%d", i);
            instances[i] = ImHashStr(text);
        }
        ids_made = true;
    }
    ImGui::TextDisabled("4 rings animated with staggered clip instances");
    if (!rings_started)
    {
        // Every ring plays the same clip, passing its own index as its stagger position. The four
        // instances therefore run offset from one another rather than in step.
        for (int i = 0; i < 4; i++)
            iam_play_stagger(demo_clip_rings, instances[i], i);
        rings_started = true;
    }
    if (ImGui::Button("Restart##rings"))
        for (int i = 0; i < 4; i++)
            iam_play_stagger(demo_clip_rings, instances[i], i);
    const ImVec2 size(250, 150);
    const ImVec2 corner = canvas(size, IM_COL32(15, 15, 25, 255));
    const ImVec2 c = corner + size * 0.5f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (ImGuiID id : instances)
    {
        const iam_instance inst = iam_get_instance(id);
        // Before an instance has produced values, radius falls back to 10 and alpha to 0. Rings
        // with alpha at or below 0.01 are skipped entirely, and alpha 1 maps to an outline opacity
        // of 200.
        const float radius = demo_read_float(inst, kChannelRadius, 10.0f);
        const float alpha = demo_read_float(inst, kChannelAlpha, 0.0f);
        if (alpha > 0.01f)
            draw->AddCircle(c, radius, IM_COL32(100, 150, 255, static_cast<int>(alpha * 200.0f)), 0, 2.0f);
    }
    draw->AddCircleFilled(c, 6.0f, IM_COL32(100, 200, 255, 255));
    ImGui::Dummy(size);
}

void pendulum_wave(float dt)
{
    ImGui::TextDisabled("15 pendulums with slightly different frequencies using iam_oscillate");
    const ImVec2 size(320, 180);
    const ImVec2 corner = canvas(size, IM_COL32(15, 15, 25, 255));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(ImVec2(corner.x + 20.0f, corner.y + 20.0f), ImVec2(corner.x + size.x - 20.0f, corner.y + 20.0f), IM_COL32(80, 80, 100, 255), 3.0f);
    // The fifteen pivots span the bar from 20 px in on each side. That puts them (320 − 40) / 14 =
    // 20 px apart, from corner.x + 20 to corner.x + 300.
    const float spacing = (size.x - 40.0f) / 14.0f;
    for (int i = 0; i < 15; i++)
    {
        const float fi = static_cast<float>(i);
        const ImVec2 pivot(corner.x + 20.0f + fi * spacing, corner.y + 20.0f);
        // The frequency rises by 2 % per pendulum, from 0.4 for the first to 0.4 × 1.28 = 0.512
        // for the last, so the row drifts in and out of phase. Each oscillator id is the shared
        // hash plus i, so every pendulum keeps its own state. All share the 0.4 amplitude that is
        // used as the swing angle in radians.
        const float k = 1.0f + fi * 0.02f;
        const float angle = iam_oscillate(ImHashStr("pendulum") + static_cast<ImGuiID>(i), 0.4f, 0.4f * k, iam_wave_sine, 0.0f, dt);
        const float length = 120.0f - fi * 2.0f;
        // Angle 0 hangs straight down because x uses sin and y uses cos, and screen y grows
        // downward. Rod lengths shrink from 120 px to 92 px along the row.
        const ImVec2 bob = pivot + ImVec2(std::sin(angle) * length, std::cos(angle) * length);
        draw->AddLine(pivot, bob, IM_COL32(100, 100, 120, 200), 1.5f);
        // Bob colour blends from (100, 200, 255) for the first pendulum to (255, 100, 100) for the
        // fifteenth.
        const float t = fi / 14.0f;
        draw->AddCircleFilled(bob, 8.0f, IM_COL32(static_cast<int>(100 + 155 * t), static_cast<int>(200 - 100 * t), static_cast<int>(255 - 155 * t), 255));
        draw->AddCircle(bob, 8.0f, IM_COL32(255, 255, 255, 100), 0, 1.5f);
    }
    ImGui::Dummy(size);
}

void lissajous_curve(float dt)
{
    constexpr float kPi = 3.1415927f;
    ImGui::TextDisabled("Two oscillators at different frequencies create evolving patterns");
    const ImVec2 size(280, 180);
    const ImVec2 corner = canvas(size, IM_COL32(10, 10, 20, 255));
    const ImVec2 c = corner + size * 0.5f;
    const float ax = size.x * 0.4f;
    const float ay = size.y * 0.4f;
    // A slow sawtooth of amplitude π shifts the phase of the x term. This morphs the 3:2 figure
    // defined by the lambda's sin(3t) and sin(2t).
    const float phase = iam_oscillate(ImHashStr("lissajous_phase"), kPi, 0.02f, iam_wave_sawtooth, 0.0f, dt);
    const auto point = [&](float t) { return c + ImVec2(std::sin(3.0f * t + phase) * ax, std::sin(2.0f * t) * ay); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The curve is drawn as segments between samples of t across one turn. The tint and opacity of
    // each segment grow with l, from 0.005 to 0.995, so the figure fades in along its length.
    ImVec2 previous = point(0.0f);
    for (int i = 1; i < 200; i++)
    {
        const ImVec2 next = point(static_cast<float>(i) / 200.0f * 2.0f * kPi);
        const float l = static_cast<float>(i) / 200.0f;
        draw->AddLine(previous, next,
                      IM_COL32(static_cast<int>(100 + 155 * l), static_cast<int>(50 + 100 * (1 - l)), static_cast<int>(200 + 55 * l),
                               static_cast<int>(50 + 200 * l)),
                      2.0f);
        previous = next;
    }
    const float o = iam_oscillate(ImHashStr("lissajous_dot"), kPi, 0.3f, iam_wave_sawtooth, 0.0f, dt);
    // (o + π) / 2π maps o from −π..π onto 0..1, and the product then scales that onto 0..2π of the
    // curve parameter. For example, o = 0 gives t = π, the midpoint of the curve's turn.
    const ImVec2 q = point((o + kPi) / 6.2831855f * 2.0f * kPi);
    draw->AddCircleFilled(q, 12.0f, IM_COL32(150, 100, 255, 50));
    draw->AddCircleFilled(q, 8.0f, IM_COL32(200, 150, 255, 100));
    draw->AddCircleFilled(q, 5.0f, IM_COL32(255, 255, 255, 255));
    ImGui::Dummy(size);
}

void breathing_heartbeat(float dt)
{
    constexpr float kPi = 3.1415927f;
    ImGui::TextDisabled("Heart pulse animation using iam_oscillate with custom timing");
    const ImVec2 size(320, 180);
    const ImVec2 corner = canvas(size, IM_COL32(15, 10, 15, 255));
    const ImVec2 h(corner.x + 80.0f, corner.y + size.y * 0.45f);
    // The sawtooth output in −1..1 is shifted and halved into p in 0..1. p is the position within
    // the current beat cycle, shared by the heart and the ECG strip.
    const float p = (iam_oscillate(ImHashStr("heartbeat"), 1.0f, 1.2f, iam_wave_sawtooth, 0.0f, dt) + 1.0f) * 0.5f;
    const float b = demo_heartbeat_envelope(p);
    // The heart's half-width is 35 px at rest and grows to 43 px at the envelope's peak.
    const float heart = 35.0f + b * 8.0f;
    ImVec2 points[32];
    // These are the classic parametric heart equations, sampled at 32 angles. y is negated because
    // screen y grows downward, which keeps the point at the bottom. Dividing by 16 makes the
    // half-width equal heart pixels.
    for (int j = 0; j < 32; j++)
    {
        const float a = static_cast<float>(j) / 32.0f * 2.0f * kPi;
        const float x = 16.0f * std::pow(std::sin(a), 3.0f);
        const float y = -(13.0f * std::cos(a) - 5.0f * std::cos(2.0f * a) - 2.0f * std::cos(3.0f * a) - std::cos(4.0f * a));
        points[j] = h + ImVec2(x * heart / 16.0f, y * heart / 16.0f);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The glow is drawn widest first. k = 3 gives thickness 11 with alpha up to 10, k = 2 gives 8
    // with up to 15, and k = 1 gives 5 with up to 30. All three vanish when b is 0 between beats.
    for (int k = 3; k >= 1; k--)
        draw->AddPolyline(points, 32, IM_COL32(255, 50, 80, static_cast<int>(b * 30.0f / static_cast<float>(k))), ImDrawFlags_Closed,
                          2.0f + 3.0f * static_cast<float>(k));
    // Fill opacity rises from 180 at rest to 255 at the envelope's peak.
    draw->AddConvexPolyFilled(points, 32, IM_COL32(180, 30, 60, static_cast<int>(b * 75.0f) + 180));
    draw->AddPolyline(points, 32, IM_COL32(255, 80, 100, 255), ImDrawFlags_Closed, 2.0f);

    // The ECG strip runs from corner.x + 160 to corner.x + 300 (140 px), around the canvas's
    // vertical midline.
    const float x0 = corner.x + 160.0f;
    const float x1 = corner.x + size.x - 20.0f;
    const float w = x1 - x0;
    const float y = corner.y + size.y * 0.5f;
    draw->AddLine(ImVec2(x0, y), ImVec2(x1, y), IM_COL32(40, 60, 40, 255), 1.0f);
    ImVec2 trace[60];
    for (int j = 0; j < 60; j++)
    {
        // u = j / 59 puts the last of the 60 samples exactly on x1. Sampling the waveform at (u +
        // p) mod 1 shifts the pattern left as p grows, and it starts over when p wraps.
        const float u = static_cast<float>(j) / 59.0f;
        trace[j] = ImVec2(x0 + u * w, y - demo_ecg_offset(std::fmod(u + p, 1.0f)));
    }
    draw->AddPolyline(trace, 60, IM_COL32(80, 255, 80, 255), 0, 2.0f);
    // The marker's x follows p, crossing the strip once per beat cycle.
    draw->AddCircleFilled(ImVec2(x0 + p * w, y), 4.0f, IM_COL32(150, 255, 150, 255));
    ImGui::Dummy(size);
}

} // namespace

// This maps a cycle position p in 0..1 to a double-beat envelope. It rises linearly from 0 to 1
// over 0..0.1 and falls back to 0 by 0.2. After a pause until 0.25, a weaker beat peaks at 0.6 at
// 0.35 and decays to 0 by 0.5, then rests for the second half. Example: p = 0.05 gives 0.5, p =
// 0.3 gives 0.3, and p = 0.425 gives 0.6 × 0.5 = 0.3.
float demo_heartbeat_envelope(float p)
{
    if (p < 0.1f)
        return p / 0.1f;
    if (p < 0.2f)
        return 1.0f - (p - 0.1f) / 0.1f;
    if (p < 0.25f)
        return 0.0f;
    if (p < 0.35f)
        return 0.6f * (p - 0.25f) / 0.1f;
    if (p < 0.5f)
        return 0.6f * (1.0f - (p - 0.35f) / 0.15f);
    return 0.0f;
}

// This returns the ECG height in pixels for v in 0..1; callers subtract it, so positive values
// draw upward. A half-sine bump of 10 spans 0..0.05, and the line is flat until 0.1. It then dips
// linearly to −15 by 0.12 and rises in a triangular spike to 50 at v = 0.135, back to −15 at 0.15.
// From there it recovers from −20 to 0 by 0.18, and a half-sine of 15 spans 0.25..0.4.
float demo_ecg_offset(float v)
{
    constexpr float kPi = 3.1415927f;
    if (v < 0.05f)
        return 10.0f * std::sin(v / 0.05f * kPi);
    if (v >= 0.1f && v < 0.12f)
        return -15.0f * (v - 0.1f) / 0.02f;
    if (v >= 0.12f && v < 0.15f)
    {
        const float s = (v - 0.12f) / 0.03f;
        const float tri = s < 0.5f ? 2.0f * s : 2.0f * (1.0f - s);
        return 65.0f * tri - 15.0f;
    }
    if (v >= 0.15f && v < 0.18f)
        return -20.0f * (1.0f - (v - 0.15f) / 0.03f);
    if (v >= 0.25f && v < 0.4f)
        return 15.0f * std::sin((v - 0.25f) / 0.15f * kPi);
    return 0.0f;
}

void demo_drawlist_clip_setup()
{
    // The clip definitions are built on the first call only. Every later call returns at once, so
    // it is harmless to call this every frame.
    static bool clips_built = false;
    if (clips_built)
        return;
    clips_built = true;
    const struct
    {
        ImGuiID Clip;
        float Period;
    } cube[3] = { { demo_clip_cube_x, 3.0f }, { demo_clip_cube_y, 1.9f }, { demo_clip_cube_z, 7.0f } };
    // Each cube clip turns the angle from 0 to 6.28318 (one full turn) over its own period, with
    // in-out cubic easing, and loops. The periods of 3, 1.9 and 7 seconds differ, so the three
    // axes rarely line up.
    for (const auto& c : cube)
        iam_clip::begin(c.Clip)
            .key_float(kChannelAngle, 0.0f, 0.0f, iam_ease_in_out_cubic)
            .key_float(kChannelAngle, c.Period, 6.28318f, iam_ease_in_out_cubic)
            .set_loop(true, iam_dir_normal, -1)
            .end();
    // Over 2 seconds, the ring clip grows the radius from 10 to 70 with out-cubic easing while
    // alpha falls linearly from 1 to 0. Each ring therefore fades out as it expands before the
    // loop restarts it.
    iam_clip::begin(demo_clip_rings)
        .key_float(kChannelRadius, 0.0f, 10.0f, iam_ease_out_cubic)
        .key_float(kChannelRadius, 2.0f, 70.0f, iam_ease_out_cubic)
        .key_float(kChannelAlpha, 0.0f, 1.0f, iam_ease_linear)
        .key_float(kChannelAlpha, 2.0f, 0.0f, iam_ease_linear)
        .set_stagger(4, 0.5f, 0.0f)
        .set_loop(true, iam_dir_normal, -1)
        .end();
}

void demo_drawlist_animations()
{
    // Delta time is taken once per frame and shared by every oscillator-driven node below.
    const float dt = clamped_delta_time();
    // The clips must exist before rotating_cube and pulsing_rings play them, so setup runs ahead
    // of every node.
    demo_drawlist_clip_setup();
    ImGui::TextWrapped("Custom ImDrawList rendering animated with VaVove clips and tweens. All animations use the clip system "
                       "for clean, declarative control.");
    ImGui::Spacing();
    ImGui::Separator();
    demo_apply_open_all();
    if (ImGui::TreeNodeEx("3D Rotating Cube", 0))
    {
        rotating_cube();
        ImGui::TreePop();
    }
    // This is a table of the remaining nodes. pulsing_rings takes no delta time, so a capture-less
    // lambda adapts it to the shared function-pointer type.
    const struct
    {
        const char* Label;
        void (*Draw)(float dt);
    } nodes[] = {
        { "Pulsing Rings", [](float) { pulsing_rings(); } },
        { "Pendulum Wave", pendulum_wave },
        { "Lissajous Curve", lissajous_curve },
        { "Breathing Heartbeat", breathing_heartbeat },
    };
    for (const auto& node : nodes)
    {
        ImGui::Spacing();
        demo_apply_open_all();
        if (ImGui::TreeNode(node.Label))
        {
            node.Draw(dt);
            ImGui::TreePop();
        }
    }
}

} // namespace iam_demo
