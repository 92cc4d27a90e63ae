// Group "Buttons & Indicators": styled buttons, a progress bar, notification badges, loading buttons, a custom
// slider, rotating icon buttons, a glowing focus button, a like button, a download button that becomes a
// progress ring and a submit button with result states, in that order.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Buttons
//-------------------------------------------------------------------------------------------------

void usecase_animated_buttons()
{
    note("Buttons that respond with smooth animations on hover, press, and release. Demonstrates crossfade policy "
         "for seamless state transitions.");
    // Every tween below takes clamped_delta_time() as its step. The string pair passed to tween
    // names each animated value, so the three buttons keep separate scale, colour, border, fill,
    // rotation and background values.
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // o is the top-left of the whole row. At the end, o.y places the cursor 60 pixels below the
    // row, however far the three buttons moved the cursor sideways.
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImVec2 p = o;

    {   // Primary
        const ImVec2 size(140, 44);
        ImGui::SetCursorScreenPos(p);
        // The invisible button only supplies hit testing and the hover and active flags.
        // Everything visible is drawn by hand on dl, so the drawn shape can grow or shrink while
        // the clickable area stays 140 by 44.
        ImGui::InvisibleButton("##btn_primary", size);
        const bool hovered = ImGui::IsItemHovered();
        const bool pressed = ImGui::IsItemActive();
        // Pressed takes priority over hovered, so the target is 0.95 while held, 1.05 while
        // hovered and 1.0 otherwise. ease_out_back overshoots the target slightly before settling,
        // which gives the small bounce.
        const float scale = tween("btn_primary", "scale", pressed ? 0.95f : hovered ? 1.05f : 1.0f, 0.15f,
                                  iam_ease_out_back, dt);
        const ImVec4 target = pressed ? ImVec4(0.15f, 0.4f, 0.7f, 1) : hovered ? ImVec4(0.3f, 0.6f, 1.0f, 1)
                                                                                 : ImVec4(0.2f, 0.5f, 0.9f, 1);
        // The fill colour moves between the three target colours with OKLAB interpolation over 0.2
        // seconds, so press and release fade rather than switch at once.
        const ImVec4 colour = tween_color_oklab("btn_primary", "color", target, 0.2f, iam_ease_out_cubic, dt);
        const ImVec2 c(p.x + size.x * 0.5f, p.y + size.y * 0.5f);
        // The rectangle is rebuilt around its centre c, so scaling grows it evenly on all sides.
        // At scale 1.05 the half extents become 73.5 by 23.1 instead of 70 by 22.
        const ImVec2 half(size.x * scale * 0.5f, size.y * scale * 0.5f);
        dl->AddRectFilled(c - half, c + half, pack(colour), 8.0f);
        text_centered(dl, c, IM_COL32_WHITE, "Primary");
        // Moving p right by the button width plus a 20 pixel gap keeps the next button on the same
        // row.
        p.x += size.x + 20;
    }
    {   // Ghost
        const ImVec2 size(140, 44);
        ImGui::SetCursorScreenPos(p);
        ImGui::InvisibleButton("##btn_ghost", size);
        const bool hovered = ImGui::IsItemHovered();
        const bool pressed = ImGui::IsItemActive();
        const float border = tween("btn_ghost", "border", hovered ? 2.5f : 1.5f, 0.2f, iam_ease_out_cubic, dt);
        const float fill = tween("btn_ghost", "fill", pressed ? 0.15f : hovered ? 0.08f : 0.0f, 0.15f,
                                 iam_ease_out_cubic, dt);
        // fill runs from 0 to 0.15, which becomes an alpha of 0 to 38 out of 255, so the ghost
        // body only ever gets a faint tint. The outline and the label stay fully opaque.
        dl->AddRectFilled(p, p + size, rgba(91, 194, 231, static_cast<int>(fill * 255)), 8.0f);
        dl->AddRect(p, p + size, IM_COL32(91, 194, 231, 255), 8.0f, 0, border);
        text_centered(dl, p + size * 0.5f, IM_COL32(91, 194, 231, 255), "Ghost");
        p.x += size.x + 20;
    }
    {   // Icon
        const ImVec2 size(44, 44);
        ImGui::SetCursorScreenPos(p);
        ImGui::InvisibleButton("##btn_icon", size);
        const bool hovered = ImGui::IsItemHovered();
        const bool pressed = ImGui::IsItemActive();
        // rotation is in degrees, 0 at rest and 90 when hovered. ease_out_back makes it swing
        // slightly past 90 before it settles.
        const float rotation = tween("btn_icon", "rotation", hovered ? 90.0f : 0.0f, 0.3f, iam_ease_out_back, dt);
        const float background = tween("btn_icon", "bg", hovered ? 0.15f : 0.0f, 0.2f, iam_ease_out_cubic, dt);
        const ImVec2 c = p + size * 0.5f;
        dl->AddCircleFilled(c, 22.0f, rgba(255, 255, 255, static_cast<int>(background * 255)));
        const float a = rotation * 3.14159f / 180.0f;
        // d1 and d2 are perpendicular vectors of length 10. Drawing a line through c along each
        // one gives a plus sign that turns with the angle. A 90 degree plus looks the same as an
        // unrotated one, so only the motion shows the turn.
        const ImVec2 d1(10 * cosf(a), 10 * sinf(a));
        const ImVec2 d2(10 * -sinf(a), 10 * cosf(a));
        const ImU32 col = pressed ? IM_COL32(200, 200, 200, 255) : IM_COL32_WHITE;
        dl->AddLine(c - d1, c + d1, col, 2.5f);
        dl->AddLine(c - d2, c + d2, col, 2.5f);
        p.x += size.x + 20;
    }
    // The x position is kept where the row left the cursor, and y is set to 60 pixels below the
    // row's top. That leaves room for the 44 pixel buttons.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, o.y + 60));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Progress Bar
//-------------------------------------------------------------------------------------------------

void usecase_progress_bar()
{
    note("Animated progress bar with segmented fill and glow effects. Uses color interpolation in OKLAB for smooth "
         "gradients.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Static, so the slider position survives from frame to frame. The bar shows the tweened
    // value, not this target.
    static float target_progress = 0.65f;
    // Time only advances inside the w > 2 branch, so the shimmer stops moving while the fill is
    // too narrow to draw.
    static float shimmer_time = 0.0f;

    ImGui::SliderFloat("Progress", &target_progress, 0.0f, 1.0f, "%.3f");
    // value trails the slider with an exponential ease-out over 0.5 seconds. All drawing and the
    // percentage label use value, so dragging the slider makes the bar catch up smoothly.
    const float value = tween("progress_bar", "value", target_progress, 0.5f, iam_ease_out_expo, dt);

    const ImVec2 b = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x - 20, 24);
    const float top = b.y, bottom = b.y + size.y;
    dl->AddRectFilled(b, b + size, IM_COL32(30, 32, 40, 255), 6.0f);

    const float w = size.x * value;
    // The fill, the edge glow and the shimmer are all skipped while the fill is 2 pixels wide or
    // less, for example at a value of 0.
    if (w > 2)
    {
        // The fill colour blends from blue at 0 to green at 1 in OKLAB, according to how full the
        // bar is.
        const ImVec4 fill = iam_get_blended_color(ImVec4(0.2f, 0.6f, 0.9f, 1), ImVec4(0.2f, 0.9f, 0.5f, 1), value,
                                                  iam_col_oklab);
        dl->AddRectFilled(b, ImVec2(b.x + w, bottom), pack(fill), 6.0f, ImDrawFlags_RoundCornersLeft);
        const float e = b.x + w - 4;
        // Four overlapping white strips all end at e + 4, and each starts 4 pixels further left
        // than the one before. Their alphas for i = 0 to 3 come to 76, 45, 22 and 7, so where they
        // overlap the leading edge looks brightest.
        for (int i = 0; i <= 3; ++i)
            dl->AddRectFilled(ImVec2(e - 4 * i, top), ImVec2(e + 4, bottom),
                              rgba(255, 255, 255, static_cast<int>(0.3f * (1 - 0.25f * i) * 255 * (1 - 0.2f * i))),
                              4.0f);
        shimmer_time += dt;
        // The shimmer position repeats every 2 seconds. fmodf(t * 0.5, 1) rises from 0 to 1 and is
        // scaled to the fill width, so at t = 1 second the band starts at the middle of the fill.
        const float x = fmodf(shimmer_time * 0.5f, 1.0f) * w;
        if (x < w)
        {
            // sin(x / w * pi) is 0 at both ends of the fill and 1 in the middle. The band's peak
            // alpha therefore grows to 38 in the middle and fades out near either end.
            const ImU32 edge = rgba(255, 255, 255, static_cast<int>(0.15f * sinf(x / w * 3.14159f) * 255));
            // The left corners are transparent and the right corners use edge, so the 60 pixel
            // band gets brighter from left to right.
            dl->AddRectFilledMultiColor(ImVec2(b.x + x, top), ImVec2(b.x + x + 60, bottom), IM_COL32(255, 255, 255, 0),
                                        edge, edge, IM_COL32(255, 255, 255, 0));
        }
    }
    char label[16];
    // %.0f rounds the percentage, so a value of 0.654 shows as "65%".
    snprintf(label, sizeof label, "%.0f%%", value * 100);
    text_centered(dl, b + size * 0.5f, IM_COL32(255, 255, 255, 200), label);
    // Drawing on dl does not move the layout cursor, so Dummy reserves the bar height plus a 16
    // pixel gap below it.
    ImGui::Dummy(ImVec2(size.x, 24 + 16));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Pulse Badge
//-------------------------------------------------------------------------------------------------

void usecase_pulse_badge()
{
    note("Notification badges that pulse to draw attention. Common for unread messages, alerts, and status "
         "indicators.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // t drives both the ring cycle and the size pulse. Both buttons reset it to 0, so the
    // animation restarts in step after a change.
    static float t = 0.0f;
    // Counts start at 3, 99 and 0. Add Notification only raises the first two, so the third badge
    // stays empty.
    static int counts[3] = {3, 99, 0};
    t += dt;

    if (ImGui::Button("Reset Badges"))
    {
        t = 0;
        counts[0] = 3;
        counts[1] = 99;
        counts[2] = 0;
    }
    ImGui::SameLine();
    if (ImGui::Button("Add Notification"))
    {
        counts[0] += 1;
        counts[1] += 1;
        t = 0;
    }

    const ImVec2 c0 = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 80);
    dl->AddRectFilled(c0, c0 + size, IM_COL32(25, 27, 35, 255), 4.0f);
    const float rel_x[3] = {0.2f, 0.5f, 0.8f};
    for (int i = 0; i < 3; ++i)
    {
        const int count = counts[i];
        // Only the first two badges pulse. The third never gets rings or a size change, whatever
        // its count.
        const bool pulse = i < 2;
        const ImVec2 a(c0.x + size.x * rel_x[i], c0.y + size.y * 0.5f);
        dl->AddCircleFilled(a, 24, IM_COL32(60, 65, 80, 255));
        dl->AddCircleFilled(ImVec2(a.x, a.y - 4), 24 * 0.6f, IM_COL32(80, 85, 100, 255));
        // The badge centre sits up and to the right of the avatar centre, at an offset of (16.8,
        // -12) from the avatar radius of 24.
        const ImVec2 b(a.x + 24 * 0.7f, a.y - 24 * 0.5f);
        float r1 = 0, r2 = 0, k = 1;
        if (pulse && count > 0)
        {
            // r1 and r2 each run from 0 to 1 three times a second, half a cycle apart, so one ring
            // is growing while the other restarts. The 0.5 * i term offsets the badges from each
            // other. For example, at t = 0.1 and i = 0, r1 = 0.3 and r2 = 0.8.
            r1 = fmodf(3 * t + 0.5f * i, 1.0f);
            r2 = fmodf(3 * t + 0.5f * i + 0.5f, 1.0f);
            // k makes the badge dot grow and shrink by up to 15 percent around its 10 pixel
            // radius, with a per-badge phase of 0.3 * i.
            k = 1 + 0.15f * sinf(4 * t + 0.3f * i);
        }
        // r1 is 0 when the badge does not pulse, so this also covers that case. It also skips the
        // frames where r1 has just wrapped back near zero.
        if (r1 > 0.01f && count > 0)
        {
            // Each ring grows from radius 10 to 30 while its alpha falls from 180 to 0, so it
            // fades out as it expands.
            dl->AddCircle(b, 10 + 20 * r1, rgba(231, 76, 60, static_cast<int>((1 - r1) * 180)), 0, 2.5f);
            dl->AddCircle(b, 10 + 20 * r2, rgba(231, 76, 60, static_cast<int>((1 - r2) * 180)), 0, 2.5f);
        }
        dl->AddCircleFilled(b, 10 * k, IM_COL32(231, 76, 60, 255));
        if (count > 0)
        {
            char text[16];
            // Counts above 99 are shown as "99+". The second badge starts at 99, so one click on
            // Add Notification takes it to 100 and to that label.
            if (count <= 99)
                snprintf(text, sizeof text, "%d", count);
            else
                snprintf(text, sizeof text, "99+");
            text_centered(dl, b, IM_COL32_WHITE, text);
        }
    }
    // Reserves the 80 pixel strip that was drawn with dl, so the next widget starts below it.
    ImGui::Dummy(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Pending Button
//-------------------------------------------------------------------------------------------------

void usecase_pending_button()
{
    note("Click the button to trigger a loading state with spinner:");
    // This demo steps with the raw frame delta rather than clamped_delta_time(), so a long frame
    // advances the loading timers and the spinner by the full gap.
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static const char* labels[3] = {"Save", "Submit", "Upload"};
    // The three arrays are indexed by button number, so each button keeps its own loading flag,
    // elapsed time and spinner angle across frames.
    static bool loading[3] = {};
    static float loading_time[3] = {};
    static float spinner_angle[3] = {};

    const ImVec2 size(100 * s, 40 * s);
    for (int i = 0; i < 3; ++i)
    {
        // PushID(i) makes the shared "##btn" label produce a different ID for each of the three
        // buttons.
        ImGui::PushID(i);
        if (loading[i])
        {
            loading_time[i] += dt;
            spinner_angle[i] += 8 * dt;
            // Loading ends once more than 2 seconds have built up. The timer is cleared, so the
            // next click starts from zero.
            if (loading_time[i] > 2)
            {
                loading[i] = false;
                loading_time[i] = 0;
            }
        }
        const ImVec2 p(o.x + i * (size.x + 20 * s), o.y);
        // The background colour reflects the state after this frame's timer update: grey while
        // loading, green otherwise.
        dl->AddRectFilled(p, p + size, loading[i] ? IM_COL32(60, 65, 80, 255) : IM_COL32(76, 175, 80, 255), 6 * s);
        ImGui::SetCursorScreenPos(p);
        // Clicks are ignored while a button is loading, so clicking again does not restart its 2
        // second timer.
        if (ImGui::InvisibleButton("##btn", size) && !loading[i])
        {
            loading[i] = true;
            loading_time[i] = 0;
        }
        ImVec2 c = p + size * 0.5f;
        if (loading[i])
            c.x -= 8 * s;
        text_centered(dl, c, IM_COL32_WHITE, loading[i] ? "..." : labels[i]);
        if (loading[i])
        {
            const ImVec2 sc(p.x + size.x - 16 * s, p.y + 16 * s);
            const float radius = 8 * s;
            // This is 3 * pi / 2 radians, so the spinner is three quarters of a circle, drawn as
            // 20 straight segments.
            const float arc = 4.712389f;
            for (int k = 0; k < 20; ++k)
            {
                const float a0 = spinner_angle[i] + k / 20.0f * arc;
                const float a1 = spinner_angle[i] + (k + 1) / 20.0f * arc;
                dl->AddLine(ImVec2(sc.x + cosf(a0) * radius, sc.y + sinf(a0) * radius),
                            ImVec2(sc.x + cosf(a1) * radius, sc.y + sinf(a1) * radius),
                            rgba(255, 255, 255, static_cast<int>(255 * (k + 1) / 20.0f)), 2 * s);
            }
        }
        ImGui::PopID();
    }
    // Places the cursor below the 40 * s high row plus a 16 pixel gap. The 1 by 1 Dummy makes the
    // layout take the new position into account.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 40 * s + 16));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Slider
//-------------------------------------------------------------------------------------------------

void usecase_animated_slider()
{
    note("Custom slider with animated thumb and glowing track:");
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // W is the track length, H its thickness and R the thumb radius, all scaled by font_unit().
    const float W = 250 * s, H = 8 * s, R = 12 * s;
    static const char* labels[2] = {"Volume", "Brightness"};
    static float values[2] = {0.3f, 0.7f};
    const ImU32 fills[2] = {IM_COL32(76, 175, 80, 255), IM_COL32(255, 193, 7, 255)};

    for (int i = 0; i < 2; ++i)
    {
        ImGui::PushID(i);
        // Each slider row sits 50 * s below the previous one.
        const float y = o.y + 50 * s * i;
        dl->AddText(ImVec2(o.x, y), IM_COL32(200, 200, 210, 255), labels[i]);
        const float x0 = o.x + 100 * s;
        // The track is centred vertically on the label's text line.
        const float y0 = y + ImGui::GetFontSize() / 2 - H / 2;
        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + W, y0 + H), IM_COL32(50, 55, 65, 255), H / 2);
        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + values[i] * W, y0 + H), fills[i], H / 2);
        ImGui::SetCursorScreenPos(ImVec2(x0 - R, y0 - R));
        // The hit box extends R past the track on every side, so the thumb can still be grabbed
        // when it sits at either end.
        ImGui::InvisibleButton("##slider", ImVec2(W + 2 * R, H + 2 * R));
        const bool active = ImGui::IsItemActive();
        if (active)
            values[i] = ImClamp((ImGui::GetIO().MousePos.x - x0) / W, 0.0f, 1.0f);
        const float scale = tween("slider", "scale", ImGui::IsItemHovered() || active ? 1.3f : 1.0f, 0.15f,
                                  iam_ease_out_cubic, dt);
        const ImVec2 thumb(x0 + values[i] * W, y0 + H / 2);
        // The faint halo only appears once the thumb has grown past 1.1 times its size, so it
        // shows only while hovered or dragging.
        if (scale > 1.1f)
            dl->AddCircleFilled(thumb, R * scale * 1.5f, IM_COL32(255, 255, 255, 30));
        dl->AddCircleFilled(thumb, R * scale, IM_COL32_WHITE);
        dl->AddCircle(thumb, R * scale, fills[i], 0, 2 * s);
        char text[16];
        snprintf(text, sizeof text, "%.0f%%", values[i] * 100);
        dl->AddText(ImVec2(x0 + W + 10 * s, y), IM_COL32(180, 180, 190, 255), text);
        ImGui::PopID();
    }
    // The two rows take 100 * s of height. The cursor moves below them plus 8 pixels, and the
    // Dummy commits it.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 100 * s + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Icon Button Rotation
//-------------------------------------------------------------------------------------------------

void usecase_icon_button_rotation()
{
    note("Icon button that rotates its icon shape on hover using iam_tween_float.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float B = 50 * s;
    static const char* labels[3] = {"Settings", "Menu", "Add"};

    for (int i = 0; i < 3; ++i)
    {
        // Buttons are 50 * s wide and placed 70 * s apart, which leaves 20 * s between them.
        const ImVec2 p(o.x + 70 * s * i, o.y);
        const ImVec2 c(p.x + B / 2, p.y + B / 2);
        ImGui::SetCursorScreenPos(p);
        ImGui::PushID(i);
        // The ID stack is popped straight after the invisible button, because only its hover flag
        // is needed here.
        ImGui::InvisibleButton("icon_btn", ImVec2(B, B));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // id_plus gives each button its own animation key. The angle goes to pi / 2 on hover,
        // overshooting a little because of ease_out_back.
        const float angle = tween(id_plus("icon_rot", i), "rot", hovered ? 1.5707964f : 0.0f, 0.3f,
                                  iam_ease_out_back, dt);
        const float scale = tween(id_plus("icon_scl", i), "scl", hovered ? 1.15f : 1.0f, 0.2f, iam_ease_out_back, dt);
        dl->AddCircleFilled(c, B * 0.45f * scale, hovered ? IM_COL32(70, 130, 180, 255) : IM_COL32(60, 65, 75, 255));
        // r is the icon's outer reach, scaled with the hover scale. ca and sa rotate the Menu and
        // Add shapes.
        const float r = 12 * s * scale, ca = cosf(angle), sa = sinf(angle);
        const ImU32 white = IM_COL32_WHITE;
        if (i == 0)
        {
            // The Settings icon is four spokes 90 degrees apart, each from radius 5 * s out to r,
            // around a small ring. Adding angle turns the whole gear.
            for (int k = 0; k < 4; ++k)
            {
                const float b = angle + k * 1.5707964f;
                const ImVec2 dir(cosf(b), sinf(b));
                dl->AddLine(c + dir * (5 * s), c + dir * r, white, 3 * s);
            }
            dl->AddCircle(c, 6 * s * scale, white, 0, 2 * s);
        }
        else if (i == 1)
        {
            // The Menu icon is three bars. Their centres are offset by -5 * s, 0 and 5 * s along
            // the perpendicular (-sa, ca), and each bar is 16 * s long along (ca, sa). At angle 0
            // the bars are horizontal; at pi / 2 they are vertical.
            for (int j = -1; j <= 1; ++j)
            {
                const float d = 5 * s * j;
                const ImVec2 m(c.x - d * sa, c.y + d * ca);
                const ImVec2 along(8 * s * ca, 8 * s * sa);
                dl->AddLine(m - along, m + along, white, 2.5f * s);
            }
        }
        else
        {
            // The Add icon is two perpendicular lines of half length r. Like the plus in the first
            // demo, it looks unchanged after a quarter turn.
            dl->AddLine(c + ImVec2(-sa, ca) * r, c + ImVec2(sa, -ca) * r, white, 3 * s);
            dl->AddLine(c - ImVec2(ca, sa) * r, c + ImVec2(ca, sa) * r, white, 3 * s);
        }
        // The label is centred under the button, 5 * s below its bottom edge.
        text_centered_x(dl, c.x, p.y + B + 5 * s, IM_COL32(150, 150, 160, 255), labels[i]);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + B + 30 * s));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Button Glow Effect
//-------------------------------------------------------------------------------------------------

void usecase_button_glow_effect()
{
    note("Button with animated glow effect on focus/hover using iam_oscillate.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // focused is static and flips on each click, so it persists between frames. Hover alone only
    // raises the glow while the pointer is over the button.
    static bool focused = false;

    const ImVec2 size(180 * s, 45 * s);
    ImGui::InvisibleButton("glow_btn", size);
    const bool hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemClicked(0))
        focused = !focused;
    // The glow rises to 1 while the button is focused or hovered and falls back to 0 otherwise,
    // over 0.3 seconds.
    const float glow = tween("glow", "g", focused || hovered ? 1.0f : 0.0f, 0.3f, iam_ease_out_quad, dt);
    float pulse = 0;
    if (focused)
        pulse = 0.5f + 0.5f * iam_oscillate(ImGui::GetID("pulse"), 1.0f, 2.0f, iam_wave_sine, 0.0f, dt);
    if (glow > 0.01f)
    {
        // Four rounded layers grow outward by g = (4 - k) * 4 * s * glow, so k = 3 extends 4 * s
        // and k = 0 extends 16 * s. With glow 1 and pulse 0, the alphas for k = 3 down to 0 are 7,
        // 10, 15 and 30. Pulse raises them by up to half.
        for (int k = 3; k >= 0; --k)
        {
            const float g = (4 - k) * 4 * s * glow;
            dl->AddRectFilled(o - ImVec2(g, g), o + size + ImVec2(g, g),
                              rgba(100, 150, 255, static_cast<int>(30 * glow * (1 + 0.5f * pulse) / (k + 1))),
                              12 * s);
        }
    }
    // The button body is drawn last, over the glow layers, so only the parts outside the body stay
    // visible.
    dl->AddRectFilled(o, o + size, focused ? IM_COL32(70, 120, 200, 255) : IM_COL32(60, 65, 75, 255), 8 * s);
    text_centered(dl, o + size * 0.5f, IM_COL32_WHITE, focused ? "Focused (click)" : "Click to focus");
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 45 * s + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Like Heart Button
//-------------------------------------------------------------------------------------------------

void usecase_like_heart_button()
{
    note("Instagram-style heart button with hover grow, click bounce, and particle burst animations.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float R = 40 * s;
    const ImVec2 c(o.x + R, o.y + R);
    static bool liked = false;
    // burst_time counts seconds since the last click and keeps growing afterwards. Only the first
    // 0.6 seconds of it are used.
    static float burst_time = 0.0f;

    ImGui::InvisibleButton("heart_btn", ImVec2(2 * R, 2 * R));
    const bool hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemClicked(0))
    {
        liked = !liked;
        burst_time = 0;
    }
    burst_time += dt;

    // Hover size, like bounce, colour mix and glow are four separate tweens, so each uses its own
    // duration and easing.
    const float hover = tween("heart_hover", "hh", hovered ? 1.15f : 1.0f, 0.15f, iam_ease_out_quad, dt);
    const float bounce = tween("heart_scale", "hs", liked ? 1.2f : 1.0f, 0.25f, iam_ease_out_elastic, dt);
    const float mix = tween("heart_col", "hc", liked ? 1.0f : 0.0f, 0.2f, iam_ease_out_quad, dt);
    const float glow = tween("heart_glow", "hg", hovered ? 0.4f : 0.0f, 0.2f, iam_ease_out_quad, dt);
    // Hover and like scales multiply. A liked, hovered heart aims for 1.15 * 1.2 = 1.38, and the
    // elastic ease overshoots around that while it settles.
    const float scale = hover * bounce;
    // mix 0 gives grey (150, 150, 150) and mix 1 gives red (255, 50, 50).
    const ImU32 heart = rgba_f(150 + 105 * mix, 150 - 100 * mix, 150 - 100 * mix, 255);
    if (glow > 0.01f)
        dl->AddCircleFilled(c, R * 0.5f * scale * 1.5f, rgba(255, 100, 100, static_cast<int>(glow * 100)));
    // F is half the heart's width. The heart is two overlapping circles on top and a downward
    // triangle below them, all sized from F.
    const float F = R * 0.4f * scale;
    dl->AddCircleFilled(ImVec2(c.x - F * 0.5f, c.y - F * 0.2f), F * 0.55f, heart);
    dl->AddCircleFilled(ImVec2(c.x + F * 0.5f, c.y - F * 0.2f), F * 0.55f, heart);
    dl->AddTriangleFilled(ImVec2(c.x - F, c.y), ImVec2(c.x + F, c.y), ImVec2(c.x, c.y + 1.1f * F), heart);

    const float u = burst_time;
    // The particle burst only plays when a click turns the heart on. Turning it off resets
    // burst_time too, but draws nothing.
    if (liked && u < 0.6f)
    {
        for (int i = 0; i < 12; ++i)
        {
            // Twelve particles start 30 degrees apart. They turn slowly at 0.5 radians per second
            // and move outward at 100 * s per second.
            const float a = i * 2 * 3.14159f / 12 + 0.5f * u;
            // life reaches 0 at u of about 0.59 seconds, just before the 0.6 cutoff. Radius (3 to
            // 5) * s * life and alpha both shrink toward zero.
            const float life = 1 - 1.7f * u;
            if (life > 0)
                dl->AddCircleFilled(c + ImVec2(cosf(a), sinf(a)) * (100 * s * u), (i % 3 + 3) * s * life,
                                    rgba(255, 100, 100, static_cast<int>(life * 255)));
        }
    }
    // Liked takes precedence over hovered when picking the caption.
    text_centered_x(dl, c.x, o.y + 2 * R + 10 * s, IM_COL32(180, 180, 190, 255),
                    liked ? "Liked!" : hovered ? "Click me!" : "Hover & Click");
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 2 * R + 35 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Download Progress Button
//-------------------------------------------------------------------------------------------------

void usecase_download_progress_button()
{
    note("Button that transforms into a progress indicator during download.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    enum { Ready, Downloading, Complete };
    static int phase = Ready;
    static float progress = 0.0f;

    if (phase == Downloading)
    {
        // Progress grows by 0.4 per second, so a download takes 2.5 seconds.
        progress += 0.4f * dt;
        // Progress is clamped to exactly 1 and the phase switches to Complete in the same frame.
        if (progress >= 1)
        {
            progress = 1;
            phase = Complete;
        }
    }
    const ImVec2 size(200 * s, 50 * s);
    ImGui::InvisibleButton("download_btn", size);
    // A click starts the download from Ready and resets it from Complete. Clicks during
    // Downloading do nothing.
    if (ImGui::IsItemClicked(0))
    {
        if (phase == Ready)
            phase = Downloading;
        else if (phase == Complete)
        {
            phase = Ready;
            progress = 0;
        }
    }
    // While downloading, the body narrows from 200 * s to 50 * s. With a height of 50 * s and
    // corner radius 25 * s, the narrowed body is drawn as a circle.
    const float width = tween("dl_width", "w", phase == Downloading ? 50 * s : 200 * s, 0.3f, iam_ease_out_quad, dt);
    const ImVec2 c = o + size * 0.5f;
    dl->AddRectFilled(ImVec2(c.x - width / 2, c.y - 25 * s), ImVec2(c.x + width / 2, c.y + 25 * s),
                      phase == Complete ? IM_COL32(76, 175, 80, 255) : IM_COL32(70, 130, 180, 255), 25 * s);
    if (phase == Downloading)
    {
        // The arc starts at -pi / 2, the top of the circle, and sweeps progress * 2 * pi. For
        // example, progress 0.25 ends at angle 0, a quarter turn. Screen y points down, so the
        // sweep runs clockwise.
        dl->PathArcTo(c, 15 * s, -1.570795f, progress * 3.14159f * 2 - 1.570795f, 32);
        dl->PathStroke(IM_COL32_WHITE, 0, 3 * s);
        // The longest label is "100%", which fits in 8 bytes with its terminator.
        char text[8];
        snprintf(text, sizeof text, "%.0f%%", progress * 100);
        text_centered(dl, c, IM_COL32_WHITE, text);
    }
    else
        text_centered(dl, c, IM_COL32_WHITE, phase == Complete ? "Complete!" : "Download");
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 50 * s + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Submit Button States
//-------------------------------------------------------------------------------------------------

void usecase_submit_button_states()
{
    note("Form submit button with idle/loading/success/error state transitions.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    enum { Idle, Loading, Success, Error };
    static int phase = Idle;
    static float phase_time = 0.0f;
    static float spinner_angle = 0.0f;

    // phase_time counts from the last phase change. The spinner angle always advances, even when
    // it is not shown.
    phase_time += dt;
    spinner_angle += 5 * dt;
    if (phase == Loading && phase_time > 2)
    {
        // The outcome depends on whether the elapsed time in hundredths is odd or even. For
        // example, 2.013 seconds gives 201, which is odd, so Error; 2.02 gives 202, so Success.
        // The result therefore varies with frame timing.
        phase = static_cast<int>(phase_time * 100) % 2 == 0 ? Success : Error;
        phase_time = 0;
    }
    else if ((phase == Success || phase == Error) && phase_time > 1.5f)
    {
        phase = Idle;
        phase_time = 0;
    }
    const ImVec2 size(180 * s, 45 * s);
    ImGui::InvisibleButton("submit_btn", size);
    // Clicks only start loading from Idle. While loading or showing a result, they are ignored.
    if (ImGui::IsItemClicked(0) && phase == Idle)
    {
        phase = Loading;
        phase_time = 0;
    }
    // Indexed by phase, so the colour order must follow the enum order Idle, Loading, Success,
    // Error.
    static const ImU32 colours[4] = {IM_COL32(70, 130, 180, 255), IM_COL32(100, 100, 110, 255),
                                     IM_COL32(76, 175, 80, 255), IM_COL32(244, 67, 54, 255)};
    dl->AddRectFilled(o, o + size, colours[phase], 6 * s);
    const ImVec2 c = o + size * 0.5f;
    if (phase == Loading)
    {
        // A 4 radian arc that turns at 5 radians per second replaces the label while loading.
        dl->PathArcTo(c, 10 * s, spinner_angle, spinner_angle + 4, 16);
        dl->PathStroke(IM_COL32_WHITE, 0, 2 * s);
    }
    else
        text_centered(dl, c, IM_COL32_WHITE, phase == Idle ? "Submit" : phase == Success ? "Success!" : "Error");
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 45 * s + 10 * s));
}

namespace {
// Each entry pairs a display name with its draw function. The order here is the order the group
// lists them in.
const Widget buttons_widgets[] = {
    {"Animated Buttons", usecase_animated_buttons},
    {"Progress Bar", usecase_progress_bar},
    {"Pulse Badge", usecase_pulse_badge},
    {"Pending Button", usecase_pending_button},
    {"Animated Slider", usecase_animated_slider},
    {"Icon Button Rotation", usecase_icon_button_rotation},
    {"Button Glow Effect", usecase_button_glow_effect},
    {"Like Heart Button", usecase_like_heart_button},
    {"Download Progress Button", usecase_download_progress_button},
    {"Submit Button States", usecase_submit_button_states},
};
}

// The count comes from IM_ARRAYSIZE, so adding or removing an entry above keeps the count in step.
const WidgetGroup buttons_group = {"Buttons & Indicators", buttons_widgets, IM_ARRAYSIZE(buttons_widgets)};

} // namespace gallery
