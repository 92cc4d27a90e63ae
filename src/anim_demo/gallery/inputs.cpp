// Group "Input Controls": toggle switches, checkboxes, radio buttons, a star rating, colour swatches, a group of
// small toggles, a rotary dial with momentum, a password strength meter, an analog joystick and a reaction
// picker, in that order.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

namespace {

// Each channel of a and b interpolated linearly by t and truncated (clamped, as t may overshoot).
ImU32 blend_channels(ImU32 a, ImU32 b, float t)
{
    // Each channel is pulled out by its shift and interpolated. For example, 50 to 76 at t = 0.5
    // gives 63. A t above 1 can go past b, and rgba then clamps the result to 255.
    auto ch = [&](int shift) {
        const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<int>(x + (y - x) * t);
    };
    return rgba(ch(IM_COL32_R_SHIFT), ch(IM_COL32_G_SHIFT), ch(IM_COL32_B_SHIFT), ch(IM_COL32_A_SHIFT));
}

// A tick mark through three points, the second stroke starting where the first ends.
void tick(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 col, float thickness)
{
    // Both strokes share point b, so the tick has no gap at its corner.
    dl->AddLine(a, b, col, thickness);
    dl->AddLine(b, c, col, thickness);
}

} // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Toggle Switch
//-------------------------------------------------------------------------------------------------

void usecase_toggle_switch()
{
    note("iOS-style toggle switches with smooth thumb animation. Includes color transition and bounce effect.");
    // The delta is clamped, so a long frame moves the switches at most 0.1 s forward.
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static const char* labels[3] = {"Notifications", "Dark Mode", "Auto-save"};
    // The on states are static and persist across frames. They are shared by every place that
    // draws this widget.
    static bool on[3] = {true, false, true};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 3; ++i)
    {
        // The rows are 40 pixels apart and do not scale with the font.
        const ImVec2 row(pos.x, pos.y + 40 * i);
        // The thumb tween and the colour tween share this id and are kept apart by their channels.
        const ImGuiID id = ImGui::GetID(labels[i]);
        const ImVec2 sp(pos.x, row.y + 6);
        ImGui::SetCursorScreenPos(sp);
        char btn_id[32];
        snprintf(btn_id, sizeof btn_id, "##toggle_%d", i);
        // The button is submitted before drawing, so the click flips the state and retargets the
        // tweens in the same frame.
        if (ImGui::InvisibleButton(btn_id, ImVec2(50, 28)))
            on[i] = !on[i];
        const bool hovered = ImGui::IsItemHovered();
        // With ease_out_back the thumb briefly passes 1 and then settles.
        const float t = tween(id, "thumb", on[i] ? 1.0f : 0.0f, 0.25f, iam_ease_out_back, dt);
        const ImVec4 track = iam_tween_color(id, ImHashStr("bg"),
                                             on[i] ? ImVec4(0.35f, 0.76f, 0.55f, 1.0f) : ImVec4(0.3f, 0.32f, 0.38f, 1.0f),
                                             0.2f, iam_ease_preset(iam_ease_out_cubic), iam_policy_crossfade,
                                             iam_col_oklab, dt);
        dl->AddRectFilled(sp, sp + ImVec2(50, 28), pack(track), 14.0f);
        // The thumb centre moves from sp.x + 14 at t = 0 to sp.x + 36 at t = 1. With radius 11
        // this leaves a 3-pixel margin inside the 50-pixel track.
        const ImVec2 c(sp.x + 14 + t * 22, sp.y + 14);
        dl->AddCircleFilled(c + ImVec2(1, 2), 11, IM_COL32(0, 0, 0, 30));
        dl->AddCircleFilled(c, 11, hovered ? IM_COL32(255, 255, 255, 255) : IM_COL32(245, 245, 245, 255));
        dl->AddText(ImVec2(pos.x + 50 + 16, row.y + (40 - ImGui::GetTextLineHeight()) * 0.5f),
                    IM_COL32(200, 200, 210, 255), labels[i]);
    }
    // The cursor is moved below the three rows and a Dummy is submitted, so the window's layout
    // includes the hand-drawn area.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 40 * 3 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Checkbox
//-------------------------------------------------------------------------------------------------

void usecase_animated_checkbox()
{
    note("Animated checkboxes with smooth checkmark drawing and scale effect:");
    // This widget passes the raw DeltaTime to its tweens, not clamped_delta_time.
    const float dt = ImGui::GetIO().DeltaTime;
    const float k = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static const char* labels[3] = {"Enable notifications", "Dark mode", "Auto-save"};
    static bool checked[3] = {false, true, false};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float b = 22 * k;
    for (int i = 0; i < 3; ++i)
    {
        // PushID makes the same "check_anim" string below resolve to a separate tween for each
        // row.
        ImGui::PushID(i);
        const ImVec2 bp(pos.x, pos.y + 32 * k * i), bmax = bp + ImVec2(b, b);
        ImGui::SetCursorScreenPos(bp);
        if (ImGui::InvisibleButton("##check", ImVec2(b + ImGui::CalcTextSize(labels[i]).x + 10 * k, b)))
            checked[i] = !checked[i];
        const float v = tween("check_anim", "anim", checked[i] ? 1.0f : 0.0f, 0.25f, iam_ease_out_back, dt);
        const ImU32 box = blend_channels(IM_COL32(50, 55, 65, 255), IM_COL32(76, 175, 80, 255), v);
        // The box grows only while ease_out_back of v runs ahead of v. Both curves meet at 0 and
        // 1, so the scale ends at exactly 1.
        const float p = 1 + 0.1f * (iam_eval_preset(iam_ease_out_back, v) - v);
        const ImVec2 c = bp + ImVec2(b, b) * 0.5f;
        const ImVec2 half(b / 2 * p, b / 2 * p);
        dl->AddRectFilled(c - half, c + half, box, 4 * k);
        dl->AddRect(c - half, c + half, IM_COL32(255, 255, 255, 50), 4 * k, 0, 1.0f);
        if (v > 0.01f)
        {
            // q = 1.2v, so the tick is complete at v ≈ 0.83. The first stroke grows over q 0 to
            // 0.4, and the second over 0.4 to 0.8. For example, v = 0.5 gives q = 0.6: the first
            // stroke is full and the second is half drawn.
            const float q = ImClamp(1.2f * v, 0.0f, 1.0f);
            const ImVec2 p1(c.x - 0.25f * b, c.y), p2(c.x - 0.05f * b, c.y + 0.2f * b), p3(c.x + 0.3f * b, c.y - 0.2f * b);
            if (q > 0)
                dl->AddLine(p1, p1 + (p2 - p1) * ImClamp(2.5f * q, 0.0f, 1.0f), IM_COL32_WHITE, 2.5f * k);
            if (q > 0.4f)
                dl->AddLine(p2, p2 + (p3 - p2) * ImClamp((q - 0.4f) * 2.5f, 0.0f, 1.0f), IM_COL32_WHITE, 2.5f * k);
        }
        // The label is centred vertically in the box using the font size.
        dl->AddText(ImVec2(bmax.x + 8 * k, bp.y + (b - ImGui::GetFontSize()) * 0.5f), IM_COL32(220, 220, 230, 255),
                    labels[i]);
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 32 * k * 3 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Radio Buttons
//-------------------------------------------------------------------------------------------------

void usecase_animated_radio_buttons()
{
    note("Radio button group with smooth selection transitions:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float k = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int selected = 0;
    static const char* options[4] = {"Small", "Medium", "Large", "Extra Large"};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float d = 20 * k;
    for (int i = 0; i < 4; ++i)
    {
        ImGui::PushID(i);
        const ImVec2 rp(pos.x, pos.y + 32 * k * i);
        const ImVec2 c = rp + ImVec2(d / 2, d / 2);
        ImGui::SetCursorScreenPos(rp);
        // The hit area covers the circle plus the label width, so clicking the text also selects.
        if (ImGui::InvisibleButton("##radio", ImVec2(d + ImGui::CalcTextSize(options[i]).x + 10 * k, d)))
            selected = i;
        // Every row tweens toward either 0 or 1, so the old choice fades out while the new one
        // fades in.
        const float v = tween("radio_anim", "sel", selected == i ? 1.0f : 0.0f, 0.2f, iam_ease_out_cubic, dt);
        dl->AddCircle(c, d / 2, blend_channels(IM_COL32(80, 85, 100, 255), IM_COL32(76, 175, 80, 255), v), 24, 2 * k);
        if (v > 0.01f)
            dl->AddCircleFilled(c, d / 4 * iam_eval_preset(iam_ease_out_back, v), IM_COL32(76, 175, 80, 255), 16);
        dl->AddText(ImVec2(rp.x + d + 8 * k, rp.y + (d - ImGui::GetFontSize()) * 0.5f), IM_COL32(220, 220, 230, 255),
                    options[i]);
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 32 * k * 4 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Rating Stars
//-------------------------------------------------------------------------------------------------

void usecase_rating_stars()
{
    note("Interactive star rating with hover preview and click animation. Common pattern for reviews and "
         "feedback.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int rating = 3;
    // A click sets pop_index and starts pop_time at 0.5 s; the bounce runs while pop_time is above
    // 0.
    static int pop_index = -1;
    static float pop_time = 0.0f;

    if (ImGui::Button("Reset Rating"))
    {
        // Only pop_time is cleared, which stops any bounce; pop_index keeps its old value.
        rating = 0;
        pop_time = 0;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 80);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(25, 27, 35, 255), 4.0f);
    // The star centres span 160 pixels, from x0 to x0 + 160, so the middle star sits at the
    // panel's centre.
    const float x0 = pos.x + (cs.x - 160) * 0.5f;
    // The countdown runs once per frame before drawing, so the bounce lasts about 0.5 s of drawn
    // frames.
    if (pop_time > 0)
        pop_time -= dt;

    // Every star is hit-tested before any is drawn, so the preview fills all stars up to the hovered one.
    int hovered_number = 0;
    for (int i = 0; i < 5; ++i)
    {
        const ImVec2 c(x0 + 40 * i, pos.y + 40);
        ImGui::SetCursorScreenPos(c - ImVec2(24, 24));
        char label[32];
        snprintf(label, sizeof label, "##star_%d", i);
        if (ImGui::InvisibleButton(label, ImVec2(48, 48)))
        {
            rating = i + 1;
            pop_time = 0.5f;
            pop_index = i;
        }
        if (ImGui::IsItemHovered())
            hovered_number = i + 1;
    }
    // Hovering previews the stars up to the pointer without changing the saved rating.
    const int shown = hovered_number > 0 ? hovered_number : rating;
    for (int i = 0; i < 5; ++i)
    {
        const ImVec2 c(x0 + 40 * i, pos.y + 40);
        const bool filled = i < shown;
        float scale = 1;
        if (i == pop_index && pop_time > 0)
        {
            // u runs from 0 to 1 as pop_time falls from 0.5 to 0. The scale is 1 at both ends and
            // swells in between.
            const float u = 1 - pop_time / 0.5f;
            scale = 1 + 0.5f * (iam_eval_preset(iam_ease_out_back, u) - u);
        }
        const float R = 24 * scale;
        ImVec2 pts[10];
        for (int j = 0; j < 10; ++j)
        {
            // The points are 36 degrees apart, starting at -90 degrees (straight up). Even points
            // use radius R and odd points use 0.4R, giving five tips.
            const float a = j * 0.2f * 3.1415927f - 3.1415927f / 2;
            const float r = j % 2 == 0 ? R : 0.4f * R;
            pts[j] = ImVec2(c.x + cosf(a) * r, c.y + sinf(a) * r);
        }
        // The concave fill is needed because a star is not convex.
        dl->AddConcavePolyFilled(pts, 10, filled ? IM_COL32(255, 200, 50, 255) : IM_COL32(60, 65, 80, 255));
        for (int j = 0; j < 10; ++j)
            dl->AddLine(pts[j], pts[(j + 1) % 10], filled ? IM_COL32(255, 220, 100, 255) : IM_COL32(80, 85, 100, 255),
                        1.5f);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 60));
    char text[32];
    snprintf(text, sizeof text, "Rating: %d / 5", rating);
    text_centered_x(dl, pos.x + cs.x * 0.5f, pos.y + 62, IM_COL32(180, 180, 190, 255), text);
    // The cursor is moved to 88 pixels below the top, past the 80-pixel panel, before the Dummy
    // reserves the space.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 88));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Color Swatches
//-------------------------------------------------------------------------------------------------

void usecase_color_swatches()
{
    note("Click to select a color with smooth animation:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float k = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int selected = 2;
    static const ImU32 colours[8] = {IM_COL32(231, 76, 60, 255),  IM_COL32(230, 126, 34, 255),
                                     IM_COL32(241, 196, 15, 255), IM_COL32(46, 204, 113, 255),
                                     IM_COL32(52, 152, 219, 255), IM_COL32(155, 89, 182, 255),
                                     IM_COL32(236, 240, 241, 255), IM_COL32(44, 62, 80, 255)};
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float z = 36 * k;
    for (int i = 0; i < 8; ++i)
    {
        ImGui::PushID(i);
        const ImVec2 mn(pos.x + i * (z + 10 * k), pos.y);
        const ImVec2 c = mn + ImVec2(z, z) * 0.5f;
        ImGui::SetCursorScreenPos(mn);
        if (ImGui::InvisibleButton("##swatch", ImVec2(z, z)))
            selected = i;
        const bool hovered = ImGui::IsItemHovered();
        // Both channels share the "swatch" string under this row's PushID.
        const float v = tween("swatch", "sel", selected == i ? 1.0f : 0.0f, 0.2f, iam_ease_out_back, dt);
        const float h = tween("swatch", "hover", hovered ? 1.0f : 0.0f, 0.1f, iam_ease_out_cubic, dt);
        // For example, a swatch that is fully selected and hovered is drawn at 1 + 0.15 + 0.08 =
        // 1.23 times its size.
        const float scale = 1 + 0.15f * v + 0.08f * h;
        if (v > 0.01f)
            dl->AddCircle(c, z / 2 * scale + 4 * k * v, rgba_f(255, 255, 255, v * 200), 0, 2.5f * k);
        dl->AddCircleFilled(c, z / 2 * scale, colours[i]);
        if (v > 0.5f)
        {
            // The tick fades in over the second half of the selection tween. For example, v = 0.75
            // gives alpha 127.5.
            const float a = (v - 0.5f) * 2 * 255;
            const float cc = 6 * k;
            tick(dl, ImVec2(c.x - cc, c.y), ImVec2(c.x - 0.3f * cc, c.y + 0.6f * cc), ImVec2(c.x + cc, c.y - 0.4f * cc),
                 i == 6 ? rgba_f(50, 50, 50, a) : rgba_f(255, 255, 255, a), 2 * k);
        }
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + z + 16 * k));
    ImGui::TextUnformatted("Selected:");
    ImGui::SameLine();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // The preview box is drawn at the cursor after "Selected:", and the Dummy then reserves its
    // space.
    dl->AddRectFilled(p, p + ImVec2(60 * k, 20 * k), colours[selected], 4.0f);
    ImGui::Dummy(ImVec2(60 * k, 20 * k));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Segmented Control
//-------------------------------------------------------------------------------------------------

void usecase_segmented_control()
{
    note("Toggle switch group with animated knob and glow effects.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static const char* labels[3] = {"WiFi", "Bluetooth", "Location"};
    static bool on[3] = {true, false, true};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(220 * s, 100 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 8 * s);
    // The rows have no PushID, so each row's tween is told apart by adding i to both the id and
    // the channel hash.
    const ImGuiID knob = ImGui::GetID("knob"), ton = ImGui::GetID("ton");
    const ImGuiID kx = ImHashStr("kx"), to = ImHashStr("to");
    for (int i = 0; i < 3; ++i)
    {
        const float y = pos.y + 15 * s + 28 * i * s;
        dl->AddText(ImVec2(pos.x + 15 * s, y + 3 * s), IM_COL32(200, 200, 210, 255), labels[i]);
        const ImVec2 tp(pos.x + cs.x - 44 * s - 15 * s, y);
        // The knob centre targets 32 font units when on and 12 when off. With radius 10 this
        // leaves a 2-unit margin at each end of the 44-unit track.
        const float x = iam_tween_float(knob + i, kx + i, on[i] ? 44 * s - 10 * s - 2 * s : 10 * s + 2 * s, 0.2f,
                                        iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, dt);
        const float g = iam_tween_float(ton + i, to + i, on[i] ? 1.0f : 0.0f, 0.2f, iam_ease_preset(iam_ease_out_quad),
                                        iam_policy_crossfade, dt);
        // As g goes from 0 to 1, the track colour moves from (50, 55, 65) to (76, 175, 80).
        dl->AddRectFilled(tp, tp + ImVec2(44 * s, 24 * s), rgba_f(50 + 26 * g, 55 + 120 * g, 65 + 15 * g, 255), 12 * s);
        if (g > 0.1f)
            dl->AddRectFilled(tp, tp + ImVec2(44 * s, 24 * s), rgba_f(76, 175, 80, g * 30), 12 * s);
        const ImVec2 kc(tp.x + x, tp.y + 12 * s);
        dl->AddCircleFilled(kc, 10 * s, IM_COL32_WHITE);
        dl->AddCircle(kc, 10 * s, IM_COL32(200, 200, 200, 100), 0, 1.0f);
        // The button is placed after drawing, so a click changes the targets, which take effect
        // from the next frame's tweens.
        ImGui::SetCursorScreenPos(tp);
        ImGui::PushID(i);
        if (ImGui::InvisibleButton("toggle", ImVec2(44 * s, 24 * s)))
            on[i] = !on[i];
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Rotary Dial
//-------------------------------------------------------------------------------------------------

// An angle step brought into [-pi, pi], so a drag across the dial's gap never counts as a whole turn.
static float wrap_step(float delta)
{
    // A single step is wrapped. For example, going from 3.1 to -3.1 rad gives a raw -6.2, which
    // becomes +0.083.
    if (delta > 3.1415927f)
        delta -= 6.2831855f;
    if (delta < -3.1415927f)
        delta += 6.2831855f;
    return delta;
}

void usecase_rotary_dial()
{
    note("Rotary dial/knob control with smooth rotation, tick marks, and glow effect.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float value = 0.5f;
    static float velocity = 0.0f;
    static bool dragging = false;
    static float last_angle = 0.0f;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float R = 50 * s, r = 40 * s;
    const ImVec2 c = pos + ImVec2(R + 20 * s, R + 20 * s);
    ImGui::SetCursorScreenPos(c - ImVec2(R, R));
    ImGui::InvisibleButton("dial", ImVec2(2 * R, 2 * R));
    const bool hovered = ImGui::IsItemHovered();
    if (!ImGui::IsItemActive())
    {
        dragging = false;
        if (fabsf(velocity) > 0.001f)
        {
            // The velocity is in value per second and decays by 0.92 each frame. For example, 0.5
            // falls to about 0.22 after ten frames.
            value = ImClamp(value + velocity * dt, 0.0f, 1.0f);
            velocity *= 0.92f;
        }
    }
    else
    {
        const ImVec2 m = ImGui::GetIO().MousePos;
        const float a = atan2f(m.y - c.y, m.x - c.x);
        // The first active frame only records the angle, so an old last_angle cannot cause a jump.
        if (!dragging)
            dragging = true;
        else
        {
            const float delta = wrap_step(a - last_angle);
            // 4.712389 is 3π/2, so sweeping the whole three-quarter arc moves the value from 0 to
            // 1.
            value = ImClamp(value + delta / 4.712389f, 0.0f, 1.0f);   // (the whole range is three quarters of a turn)
            // For example, a step of 0.05 rad at dt = 1/60 gives 3 rad/s, which becomes a momentum
            // of 0.3 value per second.
            velocity = (delta / dt) * 0.1f;
        }
        last_angle = a;
    }
    const float g = tween("dial_glow", "dg", hovered || dragging ? 1.0f : 0.0f, 0.2f, iam_ease_out_quad, dt);
    dl->AddCircle(c, R, IM_COL32(60, 65, 75, 255), 0, 3 * s);
    if (g > 0.01f)
        for (int n = 3; n >= 0; --n)
            dl->AddCircle(c, R + (3 * n + 2) * s, rgba_f(100, 180, 255, g * 30 * (1 - n / 4.0f)), 0, 2 * s);
    // The arc runs from 135 to 405 degrees. With the y axis pointing down, this leaves the
    // 90-degree gap at the bottom of the dial.
    const float a0 = 2.3561945f, a1 = 7.0685835f;
    // There are eleven ticks, one per tenth. Ticks 0, 5 and 10 are long, and each tick lights once
    // the value reaches its fraction.
    for (int j = 0; j <= 10; ++j)
    {
        const float a = a0 + (j / 10.0f) * (a1 - a0);
        const bool major = j % 5 == 0;
        const ImVec2 dir(cosf(a), sinf(a));
        dl->AddLine(c + dir * (R - 8 * s), c + dir * (major ? R - 2 * s : R - 5 * s),
                    value >= j / 10.0f ? IM_COL32(100, 180, 255, 255) : IM_COL32(80, 85, 95, 255),
                    major ? 2.5f * s : 1.5f * s);
    }
    dl->AddCircleFilled(c, r, IM_COL32(50, 55, 65, 255));
    dl->AddCircleFilled(c, r - 4 * s, IM_COL32(70, 75, 85, 255));
    const float va = a0 + value * (a1 - a0);
    const ImVec2 vd(cosf(va), sinf(va));
    dl->AddLine(c + vd * (12 * s), c + vd * (r - 8 * s), IM_COL32(100, 180, 255, 255), 4 * s);
    dl->AddCircleFilled(c, 6 * s, IM_COL32(40, 45, 55, 255));
    char text[16];
    snprintf(text, sizeof text, "%.0f%%", value * 100);
    text_centered_x(dl, c.x, c.y + R + 15 * s, IM_COL32(200, 200, 210, 255), text);
    dl->AddText(ImVec2(c.x + R + 30 * s, c.y - 10 * s), IM_COL32(150, 150, 160, 255), "Drag to rotate");
    dl->AddText(ImVec2(c.x + R + 30 * s, c.y + 10 * s), IM_COL32(120, 120, 130, 255), "(with momentum)");
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 2 * R + 50 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Strength Meter
//-------------------------------------------------------------------------------------------------

void usecase_strength_meter()
{
    note("Animated password strength meter with segmented bar and requirements checklist.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int level = 0;
    static bool met[4] = {};
    static const char* level_labels[5] = {"", "Weak", "Fair", "Good", "Strong"};
    static const ImU32 level_colours[5] = {IM_COL32(60, 65, 75, 255), IM_COL32(220, 53, 69, 255),
                                           IM_COL32(255, 193, 7, 255), IM_COL32(23, 162, 184, 255),
                                           IM_COL32(40, 167, 69, 255)};
    static const char* requirements[4] = {"8+ characters", "Uppercase letter", "Number (0-9)", "Special char (!@#)"};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float bar_w = 420 * s, bar_h = 12 * s, gap = 6 * s;
    // Four segments and three gaps fill the bar, so each segment is (420 − 18) / 4 = 100.5 font
    // units wide.
    const float w = (bar_w - 3 * gap) / 4;
    const ImGuiID seg = ImGui::GetID("str_seg"), ss = ImHashStr("ss");
    for (int i = 0; i < 4; ++i)
    {
        const float x = pos.x + i * (w + gap);
        // Each segment has its own tween id and channel. Segments below the level fill to full
        // width.
        const float v = iam_tween_float(seg + i, ss + i, i < level ? 1.0f : 0.0f, 0.25f,
                                        iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
        dl->AddRectFilled(ImVec2(x, pos.y), ImVec2(x + w, pos.y + bar_h), IM_COL32(60, 65, 75, 255), 3 * s);
        if (v > 0.01f)
            dl->AddRectFilled(ImVec2(x, pos.y), ImVec2(x + w * v, pos.y + bar_h),
                              with_alpha(level_colours[level], static_cast<int>(v * 255)), 3 * s);
    }
    if (level > 0)
    {
        // The target is always 1, so the fade comes only from the tween's starting value of 0.
        const float a = tween("str_label", "sl", 1.0f, 0.3f, iam_ease_out_quad, dt);
        const char* label = level_labels[level];
        dl->AddText(ImVec2(pos.x + bar_w + 10 * s, pos.y + (bar_h - ImGui::CalcTextSize(label).y) * 0.5f),
                    with_alpha(level_colours[level], static_cast<int>(a * 255)), label);
    }
    const float y0 = pos.y + bar_h + 25 * s;
    const float box = 14 * s;
    // The column step fits the wider of items 0 and 2, which are the entries of the left column.
    const float step = box + 6 * s +
                       ImMax(ImGui::CalcTextSize(requirements[0]).x, ImGui::CalcTextSize(requirements[2]).x) + 20 * s;
    const ImGuiID req = ImGui::GetID("req_chk"), rc = ImHashStr("rc");
    for (int i = 0; i < 4; ++i)
    {
        // The four requirements form a 2 by 2 grid: i % 2 picks the column and i / 2 picks the
        // row.
        const ImVec2 bp(pos.x + (i % 2) * step, y0 + (i / 2) * 32 * s);
        const float c = iam_tween_float(req + i, rc + i, met[i] ? 1.0f : 0.0f, 0.2f, iam_ease_preset(iam_ease_out_back),
                                        iam_policy_crossfade, dt);
        dl->AddRectFilled(bp, bp + ImVec2(box, box), IM_COL32(60, 65, 75, 255), 3 * s);
        if (c > 0.01f)
        {
            dl->AddRectFilled(bp, bp + ImVec2(box, box), rgba_f(40, 167, 69, c * 255), 3 * s);
            const float z = box * 0.3f * c;
            const ImVec2 m = bp + ImVec2(box, box) * 0.5f;
            tick(dl, ImVec2(m.x - z, m.y), ImVec2(m.x - 0.3f * z, m.y + 0.7f * z), ImVec2(m.x + z, m.y - 0.5f * z),
                 rgba_f(255, 255, 255, c * 255), 2 * s);
        }
        dl->AddText(ImVec2(bp.x + box + 6 * s, bp.y + (box - ImGui::GetFontSize()) * 0.5f),
                    met[i] ? IM_COL32(180, 255, 180, 255) : IM_COL32(150, 150, 160, 255), requirements[i]);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, y0 + 75 * s));
    if (ImGui::Button("Increase Strength"))
    {
        // The level stops at 4. The first level requirements are marked met; for example, level 2
        // marks items 0 and 1.
        level = ImMin(level + 1, 4);
        for (int j = 0; j < 4; ++j)
            met[j] = level > j;
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset"))
    {
        level = 0;
        for (bool& m : met)
            m = false;
    }
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Joystick
//-------------------------------------------------------------------------------------------------

void usecase_joystick()
{
    note("Analog joystick with spring-back animation, deadzone visualization, and directional feedback.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool dragging = false;
    static ImVec2 target(0, 0);
    static ImVec2 shown(0, 0);

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // travel is the farthest the stick centre can move from the base centre, 45 font units.
    const float R = 70 * s, r = 25 * s, travel = R - r;
    const ImVec2 c(pos.x + R + 20 * s, pos.y + R + 15 * s);
    // A short duration makes the stick follow the drag closely. The longer ease_out_back on
    // release gives the spring-back overshoot.
    const float duration = dragging ? 0.05f : 0.25f;
    // shown is an offset in units of travel, about -1..1. It reads target as set on the previous
    // frame, because the button is handled below.
    shown.x = tween("joy_x", "jx", target.x, duration, iam_ease_out_back, dt);
    shown.y = tween("joy_y", "jy", target.y, duration, iam_ease_out_back, dt);

    dl->AddCircleFilled(c + ImVec2(3 * s, 3 * s), R, IM_COL32(0, 0, 0, 60));
    for (int n = 0; n <= 4; ++n)
        dl->AddCircleFilled(c, R - 3 * n * s, IM_COL32(40 + 8 * n, 40 + 8 * n, 40 + 8 * n, 255));
    dl->AddCircle(c, 0.15f * R, IM_COL32(100, 100, 100, 100), 0, 1.5f * s);

    static const char* dirs[4] = {"N", "E", "S", "W"};
    const float angles[4] = {-3.1415927f / 2, 0.0f, 3.1415927f / 2, 3.1415927f};
    const float m = sqrtf(shown.x * shown.x + shown.y * shown.y);
    const float phi = atan2f(shown.y, shown.x);
    for (int i = 0; i < 4; ++i)
    {
        // The angle distance is folded into [0, π]. A label lights within 63 degrees of its
        // direction, once the stick is outside the 0.15 dead zone.
        float dist = fabsf(phi - angles[i]);
        if (dist > 3.1415927f)
            dist = 6.2831855f - dist;
        const bool lit = m > 0.15f && dist < 1.0995574f;
        const float b = tween(dirs[i], "db", lit ? 1.0f : 0.3f, 0.15f, iam_ease_out_quad, dt);
        const int grey = static_cast<int>(100 + 155 * b);
        text_centered(dl, c + ImVec2(cosf(angles[i]), sinf(angles[i])) * (0.75f * R), rgba(grey, grey, grey, 255), dirs[i]);
    }
    const ImVec2 sc = c + shown * travel;
    dl->AddCircleFilled(sc + ImVec2(2 * s, 2 * s), r, IM_COL32(0, 0, 0, 80));
    const ImVec2 md = ImGui::GetIO().MousePos - sc;
    // Nearness is measured from the stick's drawn position, so the glow follows the stick rather
    // than the base.
    const bool near = sqrtf(md.x * md.x + md.y * md.y) < 1.5f * r;
    const float g = tween("stick_glow", "sg", near || dragging ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
    if (g > 0.01f)
        for (int n = 3; n >= 0; --n)
            dl->AddCircleFilled(sc, r + (3 * n + 2) * s, rgba_f(100, 150, 255, g * 50 * (1 - n / 4.0f)));
    for (int n = 0; n <= 3; ++n)
    {
        const int L = static_cast<int>(80 + 25 * n + g * 30);
        dl->AddCircleFilled(sc, r - 2 * n * s, rgba(L, L, static_cast<int>(L + g * 50), 255));
    }
    dl->AddCircleFilled(sc - ImVec2(5 * s, 5 * s), 8 * s, IM_COL32(255, 255, 255, 40));

    ImGui::SetCursorScreenPos(c - ImVec2(R, R));
    ImGui::InvisibleButton("joystick_area", ImVec2(2 * R, 2 * R));
    if (ImGui::IsItemActive())
    {
        dragging = true;
        // The mouse offset is normalised by travel and held inside the unit circle. For example, a
        // pointer 90 units to the right gives 2, which is cut to 1.
        ImVec2 t = (ImGui::GetIO().MousePos - c) / travel;
        const float len = sqrtf(t.x * t.x + t.y * t.y);
        if (len > 1)
            t = t / len;
        target = t;
    }
    else
    {
        // The target returns to the centre only on the frame the drag ends, so the stick springs
        // back after release.
        if (dragging)
            target = ImVec2(0, 0);
        dragging = false;
    }
    // Values within 0.15 of zero are shown as 0.00, matching the drawn dead zone.
    const float rx = fabsf(shown.x) <= 0.15f ? 0.0f : shown.x;
    const float ry = fabsf(shown.y) <= 0.15f ? 0.0f : shown.y;
    char text[48];
    snprintf(text, sizeof text, "X: %+.2f  Y: %+.2f", rx, ry);
    const float ty = pos.y + 2 * R + 35 * s;
    text_centered_x(dl, c.x, ty, IM_COL32(200, 200, 200, 255), text);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, ty + 25 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Reaction Picker
//-------------------------------------------------------------------------------------------------

void usecase_reaction_picker()
{
    note("Social media reaction buttons with pop animations, particle effects, and hold-to-change.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int selected = -1;
    static bool open = false;
    static float hover_time = 0.0f;
    static float burst[5] = {};
    static const char* letters[5] = {"L", "H", "W", "S", "A"};
    static const char* names[5] = {"Like", "Love", "Wow", "Sad", "Angry"};
    static const ImU32 colours[5] = {IM_COL32(66, 133, 244, 255), IM_COL32(237, 69, 104, 255),
                                     IM_COL32(247, 177, 37, 255), IM_COL32(247, 177, 37, 255),
                                     IM_COL32(233, 113, 15, 255)};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 mb = pos;
    const float icon = 32 * s;
    ImGui::SetCursorScreenPos(mb);
    ImGui::InvisibleButton("main_reaction", ImVec2(40 * s, 40 * s));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered)
    {
        // Hovering builds up time, and the picker opens after 0.4 s. If the picker is still closed
        // when the pointer leaves, the timer resets.
        hover_time += dt;
        if (hover_time > 0.4f)
            open = true;
    }
    else if (!open)
        hover_time = 0;
    const float m = tween("main_scale", "ms", hovered ? 1.15f : 1.0f, 0.15f, iam_ease_out_back, dt);
    const ImVec2 mc = mb + ImVec2(20 * s, 20 * s);
    dl->AddCircleFilled(mc, 16 * s * m, selected >= 0 ? colours[selected] : IM_COL32(120, 130, 140, 255));
    text_centered(dl, mc, IM_COL32_WHITE, selected >= 0 ? letters[selected] : "+");

    const float p = tween("picker_anim", "pa", open ? 1.0f : 0.0f, 0.2f, iam_ease_out_back, dt);
    if (p > 0.01f)
    {
        // The panel holds five icons and six 8-unit gaps (5 × 32 + 48), and it grows with p. It
        // sits 10 units above the main button.
        const float pw = (5 * icon + 48 * s) * p, ph = (icon + 16 * s) * p;
        const ImVec2 pp(mb.x, mb.y - ph - 10 * s);
        dl->AddRectFilled(pp, pp + ImVec2(pw, ph), rgba_f(40, 45, 55, p * 240), 20 * s * p);
        dl->AddRect(pp, pp + ImVec2(pw, ph), rgba_f(80, 85, 95, p * 200), 20 * s * p, 0, 1.5f * s);
        const ImGuiID r_scale = ImGui::GetID("r_scale"), r_float = ImGui::GetID("r_float"), rs = ImHashStr("rs");
        for (int i = 0; i < 5; ++i)
        {
            const float x = pp.x + 8 * s + i * (icon + 8 * s), y = pp.y + 8 * s;
            ImGui::SetCursorScreenPos(ImVec2(x, y));
            // The offset of 100 keeps these IDs apart from other PushID numbers in the same scope.
            ImGui::PushID(i + 100);
            ImGui::InvisibleButton("reaction", ImVec2(icon, icon));
            const bool r_hovered = ImGui::IsItemHovered();
            // IsItemClicked fires on the press, so the choice is made before release.
            const bool clicked = ImGui::IsItemClicked(0);
            ImGui::PopID();
            const float q = iam_tween_float(r_scale + i, rs + i, r_hovered ? 1.4f : 1.0f, 0.15f,
                                            iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, dt);
            // The icon bobs only while hovered; otherwise its offset is 0.
            const float f = r_hovered ? iam_oscillate(r_float + i, 3 * s, 3.0f, iam_wave_sine, 0.0f, dt) : 0.0f;
            const ImVec2 rc(x + 16 * s, y + 16 * s + f);
            const float radius = icon * 0.4f * q * p;
            dl->AddCircleFilled(rc, radius, colours[i]);
            text_centered(dl, rc, rgba_f(255, 255, 255, p * 255), letters[i]);
            // The name label appears only once the panel is more than 90 percent open.
            if (r_hovered && p > 0.9f)
            {
                const ImVec2 ns = ImGui::CalcTextSize(names[i]);
                const float lx = rc.x - ns.x * 0.5f, ly = rc.y - radius - 18 * s;
                dl->AddRectFilled(ImVec2(lx - 4 * s, ly - 2 * s), ImVec2(lx + ns.x + 4 * s, ly + ns.y + 2 * s),
                                  IM_COL32(30, 35, 45, 220), 4 * s);
                dl->AddText(ImVec2(lx, ly), IM_COL32_WHITE, names[i]);
            }
            if (clicked)
            {
                selected = i;
                open = false;
                burst[i] = 1.0f;
            }
        }
        // The hover area covers the panel and the main button plus a 10-unit margin. Leaving it
        // closes the picker and resets the hover timer.
        const ImVec2 area_min(mb.x - 10 * s, pp.y - 10 * s), area_max(mb.x + pw + 10 * s, mb.y + 40 * s + 10 * s);
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        if (mouse.x < area_min.x || mouse.x > area_max.x || mouse.y < area_min.y || mouse.y > area_max.y)
        {
            open = false;
            hover_time = 0;
        }
    }
    if (selected >= 0 && burst[selected] > 0)
    {
        // The burst counts down from 1 over 0.5 s. Its eight dots, 45 degrees apart, fly out to 30
        // units and shrink as t falls.
        burst[selected] -= dt * 2;
        const float t = burst[selected];
        if (t > 0)
            for (int j = 0; j < 8; ++j)
            {
                const float a = j * 0.7853982f;
                dl->AddCircleFilled(mc + ImVec2(cosf(a), sinf(a)) * ((1 - t) * 30 * s), 3 * s * t, colours[selected]);
            }
    }
    if (selected >= 0)
        dl->AddText(ImVec2(mb.x + 40 * s + 10 * s, mb.y + (40 * s - ImGui::GetFontSize()) * 0.5f), colours[selected],
                    names[selected]);
    // The Reset button sits 150 font units to the right, beside the main button. It clears the
    // choice but leaves the burst timers.
    ImGui::SetCursorScreenPos(ImVec2(pos.x + 150 * s, pos.y + 10 * s));
    if (ImGui::SmallButton("Reset"))
    {
        selected = -1;
        open = false;
        hover_time = 0;
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 40 * s + 10 * s));
}

namespace {
const Widget inputs_widgets[] = {
    {"Toggle Switch", usecase_toggle_switch},
    {"Animated Checkbox", usecase_animated_checkbox},
    {"Animated Radio Buttons", usecase_animated_radio_buttons},
    {"Rating Stars", usecase_rating_stars},
    {"Color Swatches", usecase_color_swatches},
    {"Segmented Control", usecase_segmented_control},
    {"Rotary Dial", usecase_rotary_dial},
    {"Strength Meter", usecase_strength_meter},
    {"Joystick", usecase_joystick},
    {"Reaction Picker", usecase_reaction_picker},
};
}

const WidgetGroup inputs_group = {"Input Controls", inputs_widgets, IM_ARRAYSIZE(inputs_widgets)};

} // namespace gallery
