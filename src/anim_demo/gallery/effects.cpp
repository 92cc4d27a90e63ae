// Group "Visual Effects": a shifting gradient, a click ripple, a shaking form field, an avatar stack, a particle
// burst, a glowing border, pulse rings, a morphing shape, bouncing dots and a confetti burst, in that order.
// Most are procedural: own timers and closed formulas, with tweens for hover and toggle responses.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

namespace {

// The burst colours of Particle Burst and Confetti Burst, by index mod 4, with a computed alpha.
ImU32 burst_colour(int i, int alpha)
{
    // Every table entry has alpha 0, so the alpha the caller passes through with_alpha is the only
    // alpha the burst colour gets.
    static const ImU32 colours[4] = {IM_COL32(255, 100, 100, 0), IM_COL32(100, 255, 100, 0), IM_COL32(100, 100, 255, 0),
                                     IM_COL32(255, 255, 100, 0)};
    // The index wraps every four, so particle 5 takes entry 1 (green) and particle 7 takes entry 3
    // (yellow).
    return with_alpha(colours[i % 4], alpha);
}

// Channels are plain ints so palette and lerp can do their arithmetic before opaque packs the
// result.
struct Rgb
{
    int r, g, b;
};

// An opaque palette colour: each channel base + amplitude/2 * cos, with phases 0, 1/3, 2/3; negative channels 0.
Rgb palette(float t, float amplitude, float base)
{
    // Multiplying by 6.28318 gives the cosine a period of 1 in t, so t and t + 1 give the same
    // colour.
    auto ch = [&](float phase) {
        // With amplitude 0.6 and base 0.3 at t = 0: phase 0 gives (0.3 + 0.3) * 255 = 153, and
        // phase 1/3 gives cos(2π/3) = -0.5, so (0.3 - 0.15) * 255 = 38.
        const int v = static_cast<int>((base + 0.5f * amplitude * cosf((t + phase) * 6.28318f)) * 255);
        // Only the low end is clamped. With base 0.25 and amplitude 0.6 a channel can reach -0.05
        // * 255, which becomes 0.
        return v < 0 ? 0 : v;
    };
    // The three channels sit a third of a cycle apart, so the hue rotates as t advances.
    return {ch(0.0f), ch(1.0f / 3), ch(2.0f / 3)};
}

// Each channel moves linearly from a to b and is truncated to int. Every t passed in this file
// lies in 0..1.
Rgb lerp(Rgb a, Rgb b, float t)
{
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

ImU32 opaque(Rgb c) { return rgba(c.r, c.g, c.b, 255); }

} // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Gradient Animation
//-------------------------------------------------------------------------------------------------

void usecase_gradient_animation()
{
    // The strip is drawn straight to the window draw list, and the Dummy at the end reserves its
    // 120-pixel height in the layout.
    note("Animated gradient backgrounds that shift colors smoothly. Creates atmosphere and visual interest in hero "
         "sections.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // T is static, so it keeps growing across frames. It is only read through fmodf and sinf, so
    // its size never changes the look.
    static float T = 0.0f;
    T += 0.5f * dt;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    // 0.1 * T rises by 0.05 per second, so each colour completes one palette cycle every 20
    // seconds.
    const Rgb c1 = palette(fmodf(0.1f * T, 1.0f), 0.6f, 0.3f);
    // Offsets of 0.3 and 0.6, plus slightly different bases, keep the three colours apart in the
    // cycle.
    const Rgb c2 = palette(fmodf(0.1f * T + 0.3f, 1.0f), 0.6f, 0.25f);
    const Rgb c3 = palette(fmodf(0.1f * T + 0.6f, 1.0f), 0.6f, 0.35f);
    // Twenty vertical strips build the width, each with its own horizontal gradient.
    for (int i = 0; i < 20; ++i)
    {
        const float u0 = i / 20.0f, u1 = (i + 1) / 20.0f;
        // w sweeps one sine period across the width and drifts with 2T. At T = 0 the strip i = 5
        // has u0 = 0.25, so w = 1 and it is pure c3.
        const float w = 0.5f * sinf(u0 * 3.14159f * 2 + 2 * T) + 0.5f;
        // The left edge uses u0 and the right edge u1, so neighbouring strips share a c1→c2 value
        // at their seam. w is constant within a strip.
        const ImU32 left = opaque(lerp(lerp(c1, c2, u0), c3, w));
        const ImU32 right = opaque(lerp(lerp(c1, c2, u1), c3, w));
        // Corner colours go upper-left, upper-right, lower-right, lower-left, so each strip shades
        // only horizontally, from left to right.
        dl->AddRectFilledMultiColor(ImVec2(o.x + i * W / 20, o.y), ImVec2(o.x + (i + 1) * W / 20, o.y + 120), left, right,
                                    right, left);
    }
    text_centered(dl, o + ImVec2(W, 120) * 0.5f, IM_COL32(255, 255, 255, 200), "Animated Gradient");
    ImGui::Dummy(ImVec2(W, 120));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Ripple Effect
//-------------------------------------------------------------------------------------------------

void usecase_ripple_effect()
{
    note("Material Design-style ripple effect on click. Provides tactile feedback for interactive elements.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // One ripple is kept in static state, and each new click restarts it from the new point.
    static bool active = false;
    static float ripple_time = 0.0f;
    static ImVec2 centre;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(200, 50);
    dl->AddRectFilled(o, o + size, IM_COL32(91, 194, 231, 255), 8.0f);
    // The invisible button comes after the background rect and supplies only the click and hover
    // tests.
    if (ImGui::InvisibleButton("##ripple_btn", size))
    {
        centre = ImGui::GetMousePos();
        ripple_time = 0;
        active = true;
    }
    // This must be read right after InvisibleButton, because IsItemHovered refers to the last
    // submitted item.
    const bool hovered = ImGui::IsItemHovered();
    if (active)
    {
        ripple_time += dt;
        float R = 0;
        // R is the distance to the farthest corner, so the ripple at full size covers the whole
        // button. A click at the left-middle edge gives sqrt(200² + 25²) ≈ 201.6.
        const ImVec2 corners[4] = {o, ImVec2(o.x + size.x, o.y), o + size, ImVec2(o.x, o.y + size.y)};
        for (const ImVec2& k : corners)
        {
            const ImVec2 d = k - centre;
            R = ImMax(R, sqrtf(d.x * d.x + d.y * d.y));
        }
        // The ripple lasts 0.6 seconds. p runs from 0 to 1, and the first frame with p ≥ 1 ends
        // the ripple.
        const float p = ripple_time / 0.6f;
        if (p < 1)
        {
            // The clip rect keeps the growing circle inside the button rectangle.
            dl->PushClipRect(o, o + size, true);
            // The ease-out cubic makes the radius grow fast at first. Alpha fades from 0.3 * 255,
            // and at p = 0.5 it is 38.
            dl->AddCircleFilled(centre, R * iam_eval_preset(iam_ease_out_cubic, p),
                                rgba(255, 255, 255, static_cast<int>(0.3f * (1 - p) * 255)));
            dl->PopClipRect();
        }
        else
            active = false;
    }
    // The hover tint is suppressed while a ripple plays.
    if (hovered && !active)
        dl->AddRectFilled(o, o + size, IM_COL32(255, 255, 255, 20), 8.0f);
    text_centered(dl, o + size * 0.5f, IM_COL32_WHITE, "Ripple");
    // The cursor moves 66 pixels, the 50-pixel button plus a gap. The 1x1 Dummy then records that
    // position in the layout.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 66));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Shake Animation (Form Validation)
//-------------------------------------------------------------------------------------------------

void usecase_shake_animation()
{
    note("Click 'Submit' with empty input to see shake animation:");
    // This uses the raw frame delta, unlike the other effects, which call clamped_delta_time.
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool shaking = false;
    static float time_left = 0.0f;
    // The static buffer keeps the typed text between frames, and sizeof gives InputText its
    // 64-byte capacity.
    static char input[64] = "";

    const ImVec2 o = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(o, o + ImVec2(300, 120), IM_COL32(30, 35, 45, 255), 8.0f);
    if (shaking)
    {
        // The countdown stops at exactly 0, so dx becomes 0 again.
        time_left -= dt;
        if (time_left <= 0)
        {
            shaking = false;
            time_left = 0;
        }
    }
    // The amplitude decays linearly from 8 * s to 0 over 0.4 seconds. At time_left = 0.2 it is 4 *
    // s, and sin(5) ≈ -0.96 gives dx ≈ -3.8 * s.
    const float dx = shaking ? sinf(25 * time_left) * 8 * s * (time_left / 0.4f) : 0.0f;
    // The field and the button both add dx, so they shake together.
    const ImVec2 f(o.x + 16 * s + dx, o.y + 24 * s);
    const ImVec2 fs(200 * s, 32 * s);
    dl->AddRectFilled(f, f + fs, shaking ? IM_COL32(80, 40, 40, 255) : IM_COL32(45, 50, 60, 255), 4.0f);
    dl->AddRect(f, f + fs, shaking ? IM_COL32(220, 80, 80, 255) : IM_COL32(70, 75, 90, 255), 4.0f, 0, 1.0f);
    // The text position is centred vertically in the 32 * s field. The placeholder is drawn at the
    // same point.
    const ImVec2 ip(f.x + 8 * s, f.y + (fs.y - ImGui::GetFontSize()) / 2);
    ImGui::SetCursorScreenPos(ip);
    ImGui::PushItemWidth(200 * s - 16 * s);
    // A transparent frame and border let InputText sit on top of the custom-drawn field without
    // its own box.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
    ImGui::InputText("##shake_input", input, sizeof input);
    ImGui::PopStyleColor(2);
    ImGui::PopItemWidth();
    // The placeholder is drawn only while the buffer's first byte is the terminator.
    if (input[0] == '\0')
        dl->AddText(ip, IM_COL32(100, 100, 110, 255), "Enter your name...");
    const ImVec2 b(o.x + 16 * s + dx, f.y + fs.y + 12 * s);
    const ImVec2 bs(80 * s, 28 * s);
    dl->AddRectFilled(b, b + bs, IM_COL32(76, 175, 80, 255), 4.0f);
    text_centered(dl, b + bs * 0.5f, IM_COL32_WHITE, "Submit");
    // The hit area is placed at the shaken position b, so it follows the drawn button.
    ImGui::SetCursorScreenPos(b);
    // InvisibleButton is evaluated first, so the button is submitted every frame. The empty-input
    // check only decides whether a click starts the shake.
    if (ImGui::InvisibleButton("##submit", bs) && input[0] == '\0')
    {
        shaking = true;
        // The 0.4 here must match the 0.4 divisor in dx, so the amplitude starts at full size.
        time_left = 0.4f;
    }
    if (shaking)
        dl->AddText(ImVec2(b.x + bs.x + 12 * s, b.y + (bs.y - ImGui::GetFontSize()) / 2), IM_COL32(220, 80, 80, 255),
                    "Required field!");
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 128));
    ImGui::Dummy(ImVec2(300, 80 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Avatar Stack
//-------------------------------------------------------------------------------------------------

void usecase_avatar_stack()
{
    note("Stacked avatars that expand on hover to reveal all members. Common pattern for showing team members or "
         "participants.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static const char* initials[5] = {"JD", "AS", "MK", "RB", "TW"};
    static const ImU32 colours[5] = {IM_COL32(91, 194, 231, 255), IM_COL32(204, 120, 88, 255), IM_COL32(130, 200, 130, 255),
                                     IM_COL32(200, 180, 100, 255), IM_COL32(180, 130, 200, 255)};

    const ImVec2 o = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(o, o + ImVec2(ImGui::GetContentRegionAvail().x, 80), IM_COL32(25, 27, 35, 255), 4.0f);
    const float r = 20;
    const ImVec2 a(o.x + 20, o.y + 40);
    ImGui::SetCursorScreenPos(a - ImVec2(20, 20));
    // The 220x40 hit area starts 20 pixels left of the first centre, so it covers the fully
    // expanded row (last centre at a.x + 176, plus its radius).
    ImGui::InvisibleButton("##avatar_stack", ImVec2(220, 40));
    const bool hovered = ImGui::IsItemHovered();
    // Each avatar's tween key is this base ID plus i + 1, which keeps the keys distinct from the
    // stack's own key.
    const ImGuiID stack = ImGui::GetID("avatar_stack");
    // The ease-out-back tween overshoots past 1 on hover and dips below 0 on leave. The existing
    // note below depends on this.
    const float expand = tween(stack, "expand", hovered ? 1.0f : 0.0f, 0.3f, iam_ease_out_back, dt);
    const ImVec2 mouse = ImGui::GetMousePos();
    // Drawing from the last avatar down to the first puts the leftmost avatar on top of the
    // overlap.
    for (int i = 4; i >= 0; --i)
    {
        const ImGuiID k = stack + static_cast<ImGuiID>(i + 1);
        // The spacing is 12 pixels collapsed and 44 expanded. At expand = 0.5, avatar 2 sits at
        // a.x + 24 + 64 * 0.5 = a.x + 56.
        const float xc = a.x + 12 * i, xe = a.x + 44 * i;
        const float x = xc + (xe - xc) * expand;
        const ImVec2 d = mouse - ImVec2(x, a.y);
        // An avatar lifts only once the stack is more than half expanded and the mouse is within
        // sqrt(1.5) * r ≈ 24.5 pixels of its resting centre.
        const float lift_target = expand > 0.5f && d.x * d.x + d.y * d.y < 1.5f * r * r ? -8.0f : 0.0f;
        const float lift = tween(k, "lift", lift_target, 0.15f, iam_ease_out_cubic, dt);
        // The scale tween follows the same lift test and timing, so the lift and the 1.15 scale
        // move together.
        const float scale = tween(k, "scale", lift_target < 0 ? 1.15f : 1.0f, 0.15f, iam_ease_out_cubic, dt);
        const ImVec2 c(x, a.y + lift);
        const float rr = r * scale;
        // The shadow is a translucent circle offset by (2, 3), drawn before the avatar so the
        // avatar covers it.
        dl->AddCircleFilled(c + ImVec2(2, 3), rr, IM_COL32(0, 0, 0, 30));
        dl->AddCircleFilled(c, rr, colours[i]);
        dl->AddCircle(c, rr, IM_COL32(255, 255, 255, 50), 0, 2.0f);
        text_centered(dl, c, IM_COL32_WHITE, initials[i]);
    }
    // The "+5" label fades out over the first half of the expansion and is hidden beyond it.
    if (expand < 0.5f)
    {
        char more[16];
        // The literal 5 matches the number of entries in initials.
        snprintf(more, sizeof more, "+%d", 5);
        // (un-hovering, the out-back ease dips below 0 and the alpha product passes 255: kept opaque)
        dl->AddText(ImVec2(a.x + 88 + 10, a.y - ImGui::GetTextLineHeight() / 2),
                    rgba(140, 140, 150, static_cast<int>(255 * (1 - 2 * expand))), more);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 88));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Particle Burst
//-------------------------------------------------------------------------------------------------

void usecase_particle_burst()
{
    note("Particle burst effect triggered on click. Great for celebrations, achievements, or feedback.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A negative t means idle. A click sets it to 0, and each frame then advances it.
    static float t = -1.0f;
    static ImVec2 origin;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 120 * s);
    dl->AddRectFilled(o, o + size, IM_COL32(30, 35, 45, 255), 6 * s);
    if (t < 0)
        text_centered(dl, o + size * 0.5f, IM_COL32(150, 155, 165, 255), "Click anywhere!");
    const ImVec2 m = ImGui::GetMousePos();
    // The hit test is done by hand instead of with a widget, so any left click inside the rect
    // starts a burst, and a new click restarts it.
    if (ImGui::IsMouseClicked(0) && m.x >= o.x && m.x <= o.x + size.x && m.y >= o.y && m.y <= o.y + size.y)
    {
        t = 0;
        origin = m;
    }
    if (t >= 0)
    {
        t += dt;
        // The burst lasts one second. The first frame past it resets t and draws nothing.
        const float p = t / 1.0f;
        if (p > 1)
            t = -1;
        else
            for (int i = 0; i < 16; ++i)
            {
                const float angle = i / 16.0f * 6.28318f;
                // Reaches cycle through 80, 110 and 140 by i % 3, and sizes through 4, 6, 8 and 10
                // by i % 4.
                const float reach = 80.0f + 30 * (i % 3);
                const float particle = 4.0f + 2 * (i % 4);
                const float d = reach * iam_eval_preset(iam_ease_out_expo, p) * s;
                // Ease-out-expo pushes each particle outward quickly. The 50 * s * p² term adds a
                // falling drift. Over the second, the radius shrinks to half and the alpha fades
                // to 0.
                dl->AddCircleFilled(ImVec2(origin.x + cosf(angle) * d, origin.y + sinf(angle) * d + 50 * s * p * p),
                                    particle * s * (1 - 0.5f * p), burst_colour(i, static_cast<int>((1 - p) * 255)));
            }
    }
    ImGui::Dummy(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Glowing Border
//-------------------------------------------------------------------------------------------------

void usecase_glowing_border()
{
    note("Animated glowing border effect for highlighting elements. Pulses with customizable color.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float T = 0.0f;
    T += dt;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 box(200 * s, 80 * s);
    // pulse stays in 0..1 with a period of 2π/3 ≈ 2.1 seconds. Both intensity (0.3..0.7) and
    // spread follow it.
    const float pulse = (sinf(3 * T) + 1) / 2;
    const float intensity = 0.3f + 0.4f * pulse;
    const float spread = 8 * s + 4 * s * pulse;
    // The four glow rings are drawn outermost first. At pulse 0 with s = 1, k = 3 gives an offset
    // of 8 * 1.9 = 15.2, alpha 0.3 * 0.25 * 255 = 19, and thickness 5.
    for (int k = 3; k >= 0; --k)
    {
        const float g = spread * (1 + 0.3f * k);
        dl->AddRect(o - ImVec2(g, g), o + box + ImVec2(g, g),
                    rgba(100, 180, 255, static_cast<int>(intensity * (1 - 0.25f * k) * 255)), 12 * s + 2 * k * s, 0,
                    2.0f + k);
    }
    // The fill is drawn after the glow, so any glow inside the box is covered.
    dl->AddRectFilled(o, o + box, IM_COL32(40, 45, 55, 255), 8 * s);
    dl->AddRect(o, o + box, IM_COL32(100, 180, 255, 255), 8 * s, 0, 2.0f);
    text_centered(dl, o + box * 0.5f, IM_COL32_WHITE, "Featured Item");
    ImGui::Dummy(ImVec2(box.x, box.y + 20 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Pulse Ring
//-------------------------------------------------------------------------------------------------

void usecase_pulse_ring()
{
    note("Pulsating ring effect for attention/notification.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float T = 0.0f;
    T += dt;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 c = o + ImVec2(50 * s, 50 * s);
    for (int i = 0; i < 3; ++i)
    {
        // The three rings are 0.5 apart in a 1.5-second cycle, so they stay evenly spaced. At T =
        // 1, ring 1 has phase 0: radius 15 * s and alpha 200.
        const float phase = fmodf(T + 0.5f * i, 1.5f);
        dl->AddCircle(c, 15 * s + 30 * s * phase, rgba(100, 150, 255, static_cast<int>((1 - phase / 1.5f) * 200)), 0,
                      2 * s);
    }
    // The solid core is drawn last, over the inner edge of the rings.
    dl->AddCircleFilled(c, 12 * s, IM_COL32(100, 150, 255, 255));
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 110 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Morphing Shape
//-------------------------------------------------------------------------------------------------

void usecase_morphing_shape()
{
    note("Shape morphing between circle and square.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool circle = true;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 c = o + ImVec2(60 * s, 60 * s);
    // A rounding of 40 * s equals the half side, so the square draws as a circle. 8 * s gives a
    // rounded square. The out-back ease briefly overshoots either target.
    const float rounding = tween("morph_c", "mc", circle ? 40 * s : 8 * s, 0.4f, iam_ease_out_back, dt);
    dl->AddRectFilled(c - ImVec2(40 * s, 40 * s), c + ImVec2(40 * s, 40 * s), IM_COL32(70, 130, 180, 255), rounding);
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 130 * s));
    // The button label always names the shape the next click will morph to.
    if (ImGui::Button(circle ? "To Square" : "To Circle"))
        circle = !circle;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Bouncing Dots
//-------------------------------------------------------------------------------------------------

void usecase_bouncing_dots()
{
    note("Bouncing dots loading animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float phase = 0.0f;
    // phase advances 3 radians per second.
    phase += 3 * dt;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 3; ++i)
    {
        // |sin| turns the wave into bounces, one every π/3 ≈ 1.05 seconds. A 0.5-radian offset per
        // dot staggers the three dots.
        const float h = fabsf(sinf(phase + 0.5f * i)) * 20 * s;
        dl->AddCircleFilled(ImVec2(o.x + 30 * s + 25 * s * i, o.y + 40 * s - h), 8 * s, IM_COL32(100, 150, 255, 255));
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 60 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Confetti Burst
//-------------------------------------------------------------------------------------------------

void usecase_confetti_burst()
{
    note("Celebration confetti burst animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float t = -1.0f;

    // t advances before drawing and returns to idle (-1) once it passes 2 seconds.
    if (t >= 0)
    {
        t += dt;
        if (t > 2)
            t = -1;
    }
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(200 * s, 100 * s);
    dl->AddRectFilled(o, o + size, IM_COL32(30, 35, 45, 255), 8 * s);
    const ImVec2 c = o + size * 0.5f;
    if (t >= 0 && t < 2)
        for (int i = 0; i < 20; ++i)
        {
            const float angle = i / 20.0f * 6.28318f;
            // The speeds cycle 50, 80, 110, 140 and 170 by i % 5.
            const float v = 50.0f + 30 * (i % 5);
            // Each square moves at a constant speed plus a 100 * s * t² fall. For i = 0 at t = 1,
            // the offset is (50 * s, 100 * s) from the centre.
            const ImVec2 p(c.x + cosf(angle) * v * t * s, c.y + sinf(angle) * v * t * s + 100 * s * t * t);
            // The alpha falls linearly from 255 to 0 as t goes from 0 to 2.
            dl->AddRectFilled(p - ImVec2(3 * s, 3 * s), p + ImVec2(3 * s, 3 * s),
                              burst_colour(i, static_cast<int>((1 - 0.5f * t) * 255)));
        }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + size.y + 10 * s));
    // A press resets t to 0 even in mid-burst. The restarted burst is drawn from the next frame.
    if (ImGui::Button("Celebrate!"))
        t = 0;
}

namespace {
// The order of this table is the order in which the group lists its effects.
const Widget effects_widgets[] = {
    {"Gradient Animation", usecase_gradient_animation},
    {"Ripple Effect", usecase_ripple_effect},
    {"Shake Animation (Form Validation)", usecase_shake_animation},
    {"Avatar Stack", usecase_avatar_stack},
    {"Particle Burst", usecase_particle_burst},
    {"Glowing Border", usecase_glowing_border},
    {"Pulse Ring", usecase_pulse_ring},
    {"Morphing Shape", usecase_morphing_shape},
    {"Bouncing Dots", usecase_bouncing_dots},
    {"Confetti Burst", usecase_confetti_burst},
};
}

// IM_ARRAYSIZE takes the count from the array, so adding an entry to effects_widgets needs no
// other change.
const WidgetGroup effects_group = {"Visual Effects", effects_widgets, IM_ARRAYSIZE(effects_widgets)};

} // namespace gallery
