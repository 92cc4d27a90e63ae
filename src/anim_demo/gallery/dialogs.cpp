// Group "Dialogs & Modals": a modal dialog, toasts, tooltips, a popover menu, an alert banner, a bottom sheet,
// a cookie consent banner, a lightbox, a command palette and an inline delete confirmation, in that order.
// Everything is drawn inline into the gallery window: no real popup or window is opened.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>

namespace gallery {

namespace {

// Text centred in a rectangle given by its corner and size.
void text_in_rect(ImDrawList* dl, ImVec2 min, ImVec2 size, ImU32 col, const char* text)
{
    // Only the rectangle's midpoint is passed on, so a zero size centres the text on min itself.
    text_centered(dl, min + size * 0.5f, col, text);
}

} // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Modal Dialog
//-------------------------------------------------------------------------------------------------

void usecase_modal_dialog()
{
    note("Modal dialog with backdrop fade and content scale-in animation. Demonstrates layered animations with "
         "different timing.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Function-local static: the open flag lives across frames and is shared by every call, so
    // this demo has a single modal state.
    static bool open = false;

    // The button only opens the dialog; closing happens solely through the invisible Close button
    // drawn inside it.
    if (ImGui::Button("Open Modal"))
        open = true;
    const ImVec2 cp = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 200);
    dl->AddRectFilled(cp, cp + cs, IM_COL32(25, 27, 35, 255), 4.0f);
    dl->AddText(cp + ImVec2(20, 20), IM_COL32(100, 100, 110, 255), "Application Content");
    for (int i = 0; i < 3; ++i)
        dl->AddRectFilled(ImVec2(cp.x + 20, cp.y + 50 + 40 * i), ImVec2(cp.x + 0.7f * cs.x, cp.y + 80 + 40 * i),
                          IM_COL32(45, 48, 58, 255), 4.0f);

    // One ID anchors three tweens told apart by their string keys, so backdrop, scale and opacity
    // keep separate values and timings.
    const ImGuiID id = ImGui::GetID("modal");
    // Opening takes 0.25 s with ease-out, closing 0.2 s with ease-in. Nothing is drawn once open
    // is false, so only the opening half of each tween is seen on screen.
    const float b = tween(id, "backdrop", open ? 1.0f : 0.0f, open ? 0.25f : 0.2f,
                          open ? iam_ease_out_cubic : iam_ease_in_cubic, dt);
    // Closed target is 0.9, not 0. With ease-out-back, k passes 1 on its way up, so the box
    // briefly grows past its full size before settling.
    const float k = tween(id, "scale", open ? 1.0f : 0.9f, open ? 0.3f : 0.2f, open ? iam_ease_out_back : iam_ease_in_cubic,
                          dt);
    const float o = tween(id, "opacity", open ? 1.0f : 0.0f, open ? 0.2f : 0.15f,
                          open ? iam_ease_out_cubic : iam_ease_in_cubic, dt);
    if (open)
    {
        // The backdrop darkens to at most alpha 150 as b reaches 1.
        dl->AddRectFilled(cp, cp + cs, rgba_f(0, 0, 0, b * 150), 4.0f);
        const char* title = "Confirm Action";
        const char* line1 = "Are you sure you want to proceed?";
        const char* line2 = "This action cannot be undone.";
        // The box width follows the widest of the three text lines.
        const float text_w = ImMax(ImMax(ImGui::CalcTextSize(title).x, ImGui::CalcTextSize(line1).x),
                                   ImGui::CalcTextSize(line2).x);
        const ImVec2 modal_size(ImMax(text_w + 48, 300.0f), 160);
        const ImVec2 centre = cp + cs * 0.5f;
        // The half-size is scaled by k, so the box grows and shrinks around the stage centre.
        const ImVec2 half = modal_size * 0.5f * k;
        const ImVec2 mn = centre - half, mx = centre + half;
        // Four shadow layers are drawn from the largest offset (n = 3, e = 16k) down to the
        // smallest (e = 4k). Each adds alpha o*15, so the overlap is darkest close to the box. At
        // k = 1 the outer layer sits 4.8 px right and 16 px down.
        for (int n = 3; n >= 0; --n)
        {
            const float e = 4 * (n + 1) * k;
            dl->AddRectFilled(mn + ImVec2(0.3f * e, e), mx + ImVec2(0.3f * e, e), rgba_f(0, 0, 0, o * 15), 8.0f);
        }
        // The body is drawn after the shadows so it covers their overlap.
        dl->AddRectFilled(mn, mx, rgba_f(50, 53, 65, o * 255), 8.0f);
        const float a = o * 255;
        // Text offsets scale with k so the lines stay inside the shrinking box. The font itself is
        // not scaled.
        dl->AddText(mn + ImVec2(24 * k, 20 * k), rgba_f(255, 255, 255, a), title);
        dl->AddText(mn + ImVec2(24 * k, 52 * k), rgba_f(180, 180, 190, a), line1);
        dl->AddText(mn + ImVec2(24 * k, 75 * k), rgba_f(140, 140, 150, a), line2);
        // The Close button is 86k wide and 32k tall, with its bottom 18k above the box's bottom
        // edge.
        const ImVec2 bmin(mn.x + 24 * k, mx.y - 50 * k), bmax(mn.x + 110 * k, mx.y - 18 * k);
        dl->AddRectFilled(bmin, bmax, rgba_f(91, 194, 231, o * 200), 6.0f);
        text_in_rect(dl, bmin, bmax - bmin, rgba_f(255, 255, 255, a), "Close");
        // The cursor is moved onto the drawn button so the invisible hit area lines up with the
        // painted rectangle.
        ImGui::SetCursorScreenPos(bmin);
        // (at least a pixel each way: the dialog starts its growth from nothing)
        if (ImGui::InvisibleButton("##close_modal", ImMax(bmax - bmin, ImVec2(1, 1))))
            open = false;
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Toast Notifications
//-------------------------------------------------------------------------------------------------

void usecase_toast_notifications()
{
    note("Toast notifications that slide in, hold, then fade out. Uses clip-based animation with stagger for "
         "multiple toasts.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // One slot per toast kind. Pressing a button again while its toast is up resets that slot's
    // timer, restarting the slide-in.
    static bool active[3] = {};
    static float timers[3] = {};
    // Identity mapping: slot i always shows kind i, so every button owns one fixed row.
    static const int kind_of_slot[3] = {0, 1, 2};
    static const char* buttons[3] = {"Success Toast", "Warning Toast", "Error Toast"};
    static const char* messages[3] = {"Operation completed successfully", "Warning: Check your settings",
                                      "Error: Something went wrong"};
    static const ImVec4 accents[3] = {ImVec4(0.2f, 0.8f, 0.4f, 1.0f), ImVec4(0.9f, 0.7f, 0.2f, 1.0f),
                                      ImVec4(0.9f, 0.3f, 0.3f, 1.0f)};
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            ImGui::SameLine();
        if (ImGui::Button(buttons[i]))
        {
            active[i] = true;
            timers[i] = 0;
        }
    }
    const ImVec2 cp = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 180);
    dl->AddRectFilled(cp, cp + cs, IM_COL32(20, 20, 25, 255), 4.0f);
    for (int i = 0; i < 3; ++i)
    {
        if (!active[i])
            continue;
        // Timers advance only while a slot is active and are reset on each button press.
        timers[i] += dt;
        const float t = timers[i];
        float slide = 1, alpha = 1;
        // Timeline: 0-0.3 s slide in with ease-out-back, then hold at full alpha, 2.3-2.6 s fade,
        // and at 2.6 s the slot is freed and not drawn. At t = 2.45 s, ease-in-quad of 0.5 is
        // 0.25, giving alpha 0.75.
        if (t < 0.3f)
            slide = iam_eval_preset(iam_ease_out_back, t / 0.3f);
        else if (t >= 2.6f)
        {
            active[i] = false;
            continue;
        }
        else if (t >= 2.3f)
            alpha = 1 - iam_eval_preset(iam_ease_in_quad, (t - 2.3f) / 0.3f);
        const int kind = kind_of_slot[i];
        // Width is the message plus 16 px of padding on each side, matching the text offset below.
        const float w = ImGui::CalcTextSize(messages[kind]).x + 32;
        // Resting position is right-aligned with a 16 px margin.
        const float rest_x = cp.x + cs.x - w - 16;
        // Rows are fixed by slot and spaced 58 px apart (50 px high plus an 8 px gap), so a toast
        // never moves up when another one leaves.
        const float y = cp.y + 16 + i * (50 + 8);
        // At slide 0, x = rest_x + w + 32, which puts the left edge 16 px past the stage's right
        // edge. Ease-out-back overshoot briefly carries the toast left of rest_x.
        const float x = rest_x + (1 - slide) * (w + 32);
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + 50), rgba_f(40, 40, 50, alpha * 230), 6.0f);
        ImVec4 accent = accents[kind];
        // The accent strip fades together with the body.
        accent.w = alpha;
        // A 4 px strip with only its left corners rounded, so it follows the body's rounded left
        // edge.
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 4, y + 50), pack(accent), 6.0f, ImDrawFlags_RoundCornersLeft);
        // The text is centred vertically in the 50 px row.
        dl->AddText(ImVec2(x + 16, y + (50 - ImGui::GetTextLineHeight()) * 0.5f), rgba_f(255, 255, 255, alpha * 255),
                    messages[kind]);
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Tooltip Animation
//-------------------------------------------------------------------------------------------------

void usecase_tooltip_animation()
{
    note("Smooth tooltip animations that slide in with a slight bounce. Enhances UX by providing context without "
         "jarring popups.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Index of the icon the hover timer belongs to, or -1 when the mouse is over none.
    static int active = -1;
    static float hover_time = 0.0f;
    static const char* labels[3] = {"[?]", "[i]", "[!]"};
    static const char* tips[3] = {"This is a help icon with more information", "Information tooltip with details",
                                  "Warning: Important notice here"};
    // The icons sit at 20%, 50% and 80% of the stage width.
    static const float fractions[3] = {0.2f, 0.5f, 0.8f};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 100);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(25, 27, 35, 255), 4.0f);
    const ImVec2 mouse = ImGui::GetMousePos();
    int hovered_index = -1;
    ImVec2 centres[3];
    for (int i = 0; i < 3; ++i)
    {
        centres[i] = ImVec2(pos.x + cs.x * fractions[i], pos.y + cs.y * 0.5f);
        const ImVec2 d = mouse - centres[i];
        // The hit test is a circle of radius 18. If circles overlap (stage narrower than 120 px),
        // the later index wins because the loop keeps the last match.
        if (sqrtf(d.x * d.x + d.y * d.y) < 18)
            hovered_index = i;
    }
    for (int i = 0; i < 3; ++i)
    {
        const bool hovered = hovered_index == i;
        if (hovered)
        {
            dl->AddCircleFilled(centres[i], 18, IM_COL32(91, 194, 231, 40));
            dl->AddCircle(centres[i], 18, IM_COL32(91, 194, 231, 100), 0, 1.5f);
        }
        dl->AddText(centres[i] - ImGui::CalcTextSize(labels[i]) * 0.5f,
                    hovered ? IM_COL32(91, 194, 231, 255) : IM_COL32(150, 150, 160, 255), labels[i]);
    }
    // hover_time grows only while the same icon stays hovered. Moving to another icon, or away
    // from all of them, resets it to 0.
    if (hovered_index == active)
    {
        if (active != -1)
            hover_time += dt;
    }
    else
    {
        active = hovered_index;
        hover_time = 0;
    }
    // A 0.15 s delay, then a 0.2 s ease-in. With hover_time = 0.25, the input to the easing is
    // 0.5.
    if (active != -1 && hover_time > 0.15f)
    {
        const float e = iam_eval_preset(iam_ease_out_cubic, ImClamp((hover_time - 0.15f) / 0.2f, 0.0f, 1.0f));
        // The anchor is the top of the icon's hit circle, 18 px above its centre.
        const ImVec2 anchor(centres[active].x, pos.y + cs.y * 0.5f - 18);
        const ImVec2 padding(12, 8);
        const ImVec2 tip_size = ImGui::CalcTextSize(tips[active]) + padding * 2;
        // The tip rests 10 px above the anchor and starts another 10 px lower, rising as e goes to
        // 1.
        ImVec2 tip_pos(anchor.x - tip_size.x * 0.5f, anchor.y - tip_size.y - 10 + (1 - e) * 10);
        // The tip is clamped into the stage horizontally. The right clamp runs last, so a tip
        // wider than the stage keeps its right edge inside and overflows on the left.
        if (tip_pos.x < pos.x)
            tip_pos.x = pos.x;
        if (tip_pos.x + tip_size.x > pos.x + cs.x)
            tip_pos.x = pos.x + cs.x - tip_size.x;
        // One integer alpha drives the whole tip, and the shadow uses a quarter of it.
        const int a = static_cast<int>(e * 255);
        dl->AddRectFilled(tip_pos + ImVec2(2, 3), tip_pos + tip_size + ImVec2(2, 3), rgba(0, 0, 0, a / 4), 6.0f);
        dl->AddRectFilled(tip_pos, tip_pos + tip_size, rgba(50, 54, 65, a), 6.0f);
        const float bottom = tip_pos.y + tip_size.y;
        // The arrow stays at the icon's x even when the box was shifted by the clamp. It is 6 px
        // tall, inside the 10 px gap.
        dl->AddTriangleFilled(ImVec2(anchor.x - 6, bottom), ImVec2(anchor.x + 6, bottom), ImVec2(anchor.x, bottom + 6),
                              rgba(50, 54, 65, a));
        dl->AddText(tip_pos + padding, rgba(220, 220, 230, a), tips[active]);
    }
    // Moving the cursor alone does not add an item, so a 1x1 Dummy follows to make the layout take
    // in the new position.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Popover Menu
//-------------------------------------------------------------------------------------------------

// Whether p lies inside the rectangle, edges included.
static bool inside_inclusive(ImVec2 p, ImVec2 mn, ImVec2 mx)
{
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y;
}

void usecase_popover_menu()
{
    note("Animated popover menu that expands from a button click. Items fade in with staggered timing.");
    const float dt = clamped_delta_time();
    // s scales every size and offset in this demo, so the popover follows the font scale.
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool open = false;
    static float time_open = 0.0f;

    const ImVec2 btn_pos = ImGui::GetCursorScreenPos();
    if (ImGui::Button("Options##PopoverTrigger"))
        open = !open;
    // The panel opens 30s below the top of the trigger button.
    const ImVec2 pp(btn_pos.x, btn_pos.y + 30 * s);
    const ImGuiID expand_id = ImGui::GetID("popover_expand");
    if (!open)
    {
        // While closed, the expand tween keeps running toward 0 and time_open resets, so the next
        // opening grows from the value reached and restarts the stagger.
        iam_tween_float(expand_id, 0, 0.0f, 0.15f, iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
        time_open = 0;
    }
    else
    {
        time_open += dt;
        // Ease-out-back lets x pass 1, so the panel height briefly exceeds 120s.
        const float x = iam_tween_float(expand_id, 0, 1.0f, 0.2f, iam_ease_preset(iam_ease_out_back),
                                        iam_policy_crossfade, dt);
        const ImVec2 size(140 * s, 120 * s * x);
        dl->AddRectFilled(pp, pp + size, IM_COL32(55, 60, 70, 250), 8 * s);
        dl->AddRect(pp, pp + size, IM_COL32(80, 85, 95, 255), 8 * s, 0, 1.0f);
        static const char* items[4] = {"Edit", "Duplicate", "Share", "Delete"};
        static const int colours[4][3] = {{255, 255, 255}, {255, 255, 255}, {100, 180, 255}, {255, 100, 100}};
        // Item tweens use consecutive IDs starting from one hashed ID, one per row.
        const ImGuiID item_id = ImGui::GetID("popover_item");
        for (int i = 0; i < 4; ++i)
        {
            float alpha = 0;
            // Stagger: item i's tween is not advanced until the panel has been open 0.05*i s, and
            // its alpha stays 0 until then. The last item waits 0.15 s.
            if (time_open > 0.05f * i)
                alpha = iam_tween_float(item_id + static_cast<ImGuiID>(i), 0, 1.0f, 0.15f,
                                        iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
            // Rows appear at expansion thresholds of 0.3, 0.45, 0.6 and 0.75, so each row shows
            // only once the panel is tall enough. Row 3's text is at 88s, and the panel is 90s
            // tall at x = 0.75.
            if (x > 0.3f + 0.15f * i)
                dl->AddText(ImVec2(pp.x + 15 * s, pp.y + 10 * s + 26 * i * s),
                            rgba_f(static_cast<float>(colours[i][0]), static_cast<float>(colours[i][1]),
                                   static_cast<float>(colours[i][2]), alpha * 255),
                            items[i]);
        }
        // A click outside both the panel and the trigger closes it. The trigger is excluded
        // because the click that just opened the panel at the top of this frame would otherwise
        // close it straight away. Edges count as inside.
        if (ImGui::IsMouseClicked(0))
        {
            const ImVec2 m = ImGui::GetMousePos();
            // The trigger's area is approximated as a fixed 60s by 25s box from btn_pos, not the
            // button's real size.
            if (!inside_inclusive(m, pp, pp + size) && !inside_inclusive(m, btn_pos, btn_pos + ImVec2(60 * s, 25 * s)))
            {
                open = false;
                time_open = 0;
            }
        }
    }
    // Layout space is reserved only while open, so closing collapses the gap below the trigger.
    ImGui::Dummy(ImVec2(0, open ? 130 * s : 0));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Alert Banner
//-------------------------------------------------------------------------------------------------

void usecase_alert_banner()
{
    note("Animated alert banners that slide in from top with different severity levels. Auto-dismiss with "
         "progress indicator.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Index of the banner being shown, or -1 for none.
    static int shown = -1;
    static float time_shown = 0.0f;
    static const char* buttons[4] = {"Info##AlertBtn", "Success##AlertBtn", "Warning##AlertBtn", "Error##AlertBtn"};
    static const ImU32 colours[4] = {IM_COL32(33, 150, 243, 230), IM_COL32(76, 175, 80, 230),
                                     IM_COL32(255, 152, 0, 230), IM_COL32(244, 67, 54, 230)};
    static const char* icons[4] = {"i", "+", "!", "X"};
    static const char* messages[4] = {"Information: This is an info message.",
                                      "Success: Operation completed successfully!",
                                      "Warning: Please review before continuing.", "Error: Something went wrong!"};
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            ImGui::SameLine();
        // A new press replaces the current banner and restarts its 3 s countdown. The slide tween
        // is left as is, so switching banners does not replay the entrance.
        if (ImGui::Button(buttons[i]))
        {
            shown = i;
            time_shown = 0;
        }
    }
    const ImVec2 cp = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 80 * s);
    dl->AddRectFilled(cp, cp + cs, IM_COL32(30, 32, 38, 255), 4 * s);
    const ImGuiID slide_id = ImGui::GetID("alert_slide");
    // With nothing shown, the slide is driven back to 0 so the next banner slides in from above.
    if (shown < 0)
        iam_tween_float(slide_id, 0, 0.0f, 0.2f, iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
    else
    {
        time_shown += dt;
        const float slide = iam_tween_float(slide_id, 0, 1.0f, 0.3f, iam_ease_preset(iam_ease_out_back),
                                            iam_policy_crossfade, dt);
        const ImVec2 size(cs.x - 20 * s, 50 * s);
        // At slide 0 the offset is -60s, so the banner's top starts 45s above the stage and drops
        // to 15s below its top. Ease-out-back briefly overshoots below that.
        const ImVec2 bp(cp.x + 10 * s, cp.y + 15 * s + (1 - slide) * -60 * s);
        dl->AddRectFilled(bp, bp + size, colours[shown], 8 * s);
        const ImVec2 ic(bp.x + 25 * s, bp.y + size.y * 0.5f);
        dl->AddCircleFilled(ic, 12 * s, IM_COL32(255, 255, 255, 60));
        // The glyph is nudged by a fixed 4s and 7s to sit roughly in the circle's centre.
        dl->AddText(ic - ImVec2(4 * s, 7 * s), IM_COL32_WHITE, icons[shown]);
        dl->AddText(bp + ImVec2(50 * s, 17 * s), IM_COL32_WHITE, messages[shown]);
        // p runs from 0 to 1 over 3 s, and the bar shrinks from full width to nothing: at 1.5 s it
        // is half width.
        const float p = ImClamp(time_shown / 3.0f, 0.0f, 1.0f);
        dl->AddRectFilled(ImVec2(bp.x, bp.y + size.y - 4 * s), ImVec2(bp.x + size.x * (1 - p), bp.y + size.y),
                          IM_COL32(255, 255, 255, 100), 0.0f, ImDrawFlags_RoundCornersBottom);
        // The banner is still drawn on the frame its time runs out. It disappears from the next
        // frame on.
        if (time_shown >= 3.0f)
            shown = -1;
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Bottom Sheet
//-------------------------------------------------------------------------------------------------

void usecase_bottom_sheet()
{
    note("iOS-style bottom sheet that slides up from bottom.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool open = false;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The stage has a fixed scaled size instead of following the available width.
    const ImVec2 cs(280 * s, 180 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 8 * s);
    // The clip hides the sheet while it sits below the stage's bottom edge.
    dl->PushClipRect(pos, pos + cs, true);
    ImGui::SetCursorScreenPos(pos + ImVec2(10 * s, 10 * s));
    if (ImGui::Button("Show Sheet"))
        open = true;
    const float h = 120 * s;
    // y is the sheet's top offset in the stage: cs.y - h when open (60s), and cs.y when closed,
    // which puts it just out of view.
    const float y = tween("sheet_y", "sy", open ? cs.y - h : cs.y, 0.3f, iam_ease_out_quad, dt);
    // Backdrop alpha follows how far the sheet has risen: (cs.y - y - 1) / h * 127.5. At s = 1,
    // fully open, that is 119/120 * 127.5, about 126.
    if (y < cs.y - 1)
        dl->AddRectFilled(pos, pos + cs, rgba_f(0, 0, 0, ((cs.y - y - 1) / h) * 0.5f * 255), 0.0f);
    const ImVec2 sp(pos.x, pos.y + y);
    // The sheet is drawn on every frame. When closed, the clip rect hides it.
    dl->AddRectFilled(sp, sp + ImVec2(cs.x, h), IM_COL32(50, 55, 65, 255), 12 * s, ImDrawFlags_RoundCornersTop);
    dl->AddRectFilled(ImVec2(sp.x + cs.x * 0.5f - 20 * s, sp.y + 8 * s), ImVec2(sp.x + cs.x * 0.5f + 20 * s, sp.y + 12 * s),
                      IM_COL32(100, 100, 110, 255), 2 * s);
    // Text and the Close button appear only once the sheet has risen more than 10 px, so the
    // button cannot be clicked while the sheet is hidden.
    if (y < cs.y - 10)
    {
        dl->AddText(sp + ImVec2(15 * s, 30 * s), IM_COL32_WHITE, "Bottom Sheet");
        dl->AddText(sp + ImVec2(15 * s, 55 * s), IM_COL32(150, 150, 160, 255), "Swipe down or tap backdrop");
        ImGui::SetCursorScreenPos(sp + ImVec2(15 * s, 80 * s));
        // This button is the only way to close the sheet. The backdrop has no hit area.
        if (ImGui::Button("Close##sheet"))
            open = false;
    }
    // The clip is popped before the cursor moves below the stage.
    dl->PopClipRect();
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Consent Banner
//-------------------------------------------------------------------------------------------------

void usecase_consent_banner()
{
    note("Animated cookie consent banner with slide-up entrance and button hover effects.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Starts visible, so the banner is up on the first frame this demo is shown.
    static bool visible = true;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(700 * s, 350 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(45, 50, 60, 255), 10 * s);
    dl->PushClipRect(pos, pos + cs, true);
    dl->AddText(pos + ImVec2(25 * s, 25 * s), IM_COL32(200, 200, 210, 255), "Welcome to Our Website");
    for (int i = 0; i < 5; ++i)
        dl->AddRectFilled(ImVec2(pos.x + 25 * s, pos.y + 60 * s + 28 * i * s),
                          ImVec2(pos.x + cs.x - 25 * s, pos.y + 75 * s + 28 * i * s), IM_COL32(70, 75, 85, 255), 3 * s);
    // The reset button is drawn before the banner, so a banner sliding back over it paints on top.
    if (!visible)
    {
        ImGui::SetCursorScreenPos(ImVec2(pos.x + 20 * s, pos.y + cs.y - 50 * s));
        if (ImGui::Button("Reset Banner"))
            visible = true;
    }
    const float h = 160 * s;
    // The banner rests 190s from the stage top. Ease-out-back lifts it a little higher before it
    // settles.
    const float y = tween("banner_y", "by", visible ? cs.y - h : cs.y, 0.4f, iam_ease_out_back, dt);
    // Skipped once less than a pixel would show above the stage's bottom edge.
    if (y < cs.y - 1)
    {
        const ImVec2 bp(pos.x, pos.y + y);
        dl->AddRectFilled(bp, bp + ImVec2(cs.x, h), IM_COL32(30, 35, 50, 250), 12 * s, ImDrawFlags_RoundCornersTop);
        // w is added to every chip's angle below, so all six chips turn together as it oscillates.
        const float w = iam_oscillate(ImGui::GetID("cookie_wobble"), 0.1f, 2.0f, iam_wave_sine, 0.0f, dt);
        const ImVec2 cc = bp + ImVec2(55 * s, 55 * s);
        dl->AddCircleFilled(cc, 30 * s, IM_COL32(210, 160, 90, 255));
        for (int j = 0; j < 6; ++j)
        {
            // Chips sit 1.1 rad apart and alternate between 12s and 18s from the centre.
            const float angle = 1.1f * j + w;
            const float dist = (j % 2 == 0 ? 12 : 18) * s;
            dl->AddCircleFilled(ImVec2(cc.x + cosf(angle) * dist, cc.y + sinf(angle) * dist), 5 * s,
                                IM_COL32(120, 80, 40, 255));
        }
        const float tx = bp.x + 100 * s;
        dl->AddText(ImVec2(tx, bp.y + 20 * s), IM_COL32_WHITE, "We use cookies");
        dl->AddText(ImVec2(tx, bp.y + 50 * s), IM_COL32(160, 165, 180, 255),
                    "This site uses cookies to improve your browsing experience.");
        dl->AddText(ImVec2(tx, bp.y + 75 * s), IM_COL32(160, 165, 180, 255),
                    "By clicking Accept, you agree to our use of cookies.");
        static const char* labels[3] = {"Accept All", "Decline", "Settings"};
        static const ImU32 colours[3] = {IM_COL32(76, 175, 80, 255), IM_COL32(100, 100, 110, 255),
                                         IM_COL32(70, 130, 180, 255)};
        float x = tx;
        const float by = bp.y + 110 * s;
        for (int i = 0; i < 3; ++i)
        {
            const ImVec2 t = ImGui::CalcTextSize(labels[i]);
            // Each button is its label plus 16s padding per side, and 32s tall.
            const float bw = t.x + 32 * s, bh = 32 * s;
            ImGui::SetCursorScreenPos(ImVec2(x, by));
            // PushID(i) gives each of the three InvisibleButtons named "btn" its own ID.
            ImGui::PushID(i);
            // Hover is tested against the rectangle before the button is submitted, so the effect
            // can start on the same frame.
            const bool hovered = ImGui::IsMouseHoveringRect(ImVec2(x, by), ImVec2(x + bw, by + bh));
            const float v = tween("btn_hover", "bh", hovered ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
            const float scale = 1 + 0.08f * v;
            // The button grows by 8% about its centre. With bw = 100 and full hover, ox = (108 -
            // 100) / 2 = 4.
            const float ox = (bw * scale - bw) * 0.5f, oy = (bh * scale - bh) * 0.5f;
            ImU32 col = colours[i];
            // Hover lightens each channel by up to 30, capped at 255. The +0.5 rounds the float
            // channel back to an integer.
            if (v > 0.01f)
            {
                const ImVec4 c = ImGui::ColorConvertU32ToFloat4(col);
                col = rgba(ImMin(static_cast<int>(c.x * 255 + 0.5f + v * 30), 255),
                           ImMin(static_cast<int>(c.y * 255 + 0.5f + v * 30), 255),
                           ImMin(static_cast<int>(c.z * 255 + 0.5f + v * 30), 255), 255);
            }
            dl->AddRectFilled(ImVec2(x - ox, by - oy), ImVec2(x + bw * scale - ox, by + bh * scale - oy), col, 6 * s);
            dl->AddText(ImVec2(x + (bw - t.x) * 0.5f - ox, by + (bh - ImGui::GetFontSize()) * 0.5f - oy), IM_COL32_WHITE,
                        labels[i]);
            // The hit area stays at the unscaled size. Accept and Decline (i < 2) hide the banner,
            // while Settings only shows the hover effect.
            if (ImGui::InvisibleButton("btn", ImVec2(bw, bh)) && i < 2)
                visible = false;
            ImGui::PopID();
            // Buttons are laid out left to right with a 15s gap.
            x += bw + 15 * s;
        }
    }
    dl->PopClipRect();
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Lightbox
//-------------------------------------------------------------------------------------------------

void usecase_lightbox()
{
    note("Image lightbox overlay with zoom animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool open = false;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(300 * s, 150 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 4 * s);
    // Four 50s thumbnails at a 60s pitch, with colours stepped by index. Any of them opens the
    // same lightbox.
    for (int i = 0; i < 4; ++i)
    {
        const ImVec2 tp(pos.x + 15 * s + i * (50 * s + 10 * s), pos.y + 15 * s);
        dl->AddRectFilled(tp, tp + ImVec2(50 * s, 50 * s), IM_COL32(100 + 30 * i, 80 + 20 * i, 120, 255), 4 * s);
        ImGui::SetCursorScreenPos(tp);
        ImGui::PushID(i);
        if (ImGui::InvisibleButton("thumb", ImVec2(50 * s, 50 * s)))
            open = true;
        ImGui::PopID();
    }
    // k is both the zoom and the fade. Ease-out-back lets it pass 1 when opening.
    const float k = tween("lb_scale", "ls", open ? 1.0f : 0.0f, 0.25f, iam_ease_out_back, dt);
    // The overlay is drawn until the closing zoom falls to 0.01.
    if (k > 0.01f)
    {
        dl->AddRectFilled(pos, pos + cs, rgba_f(0, 0, 0, k * 200), 0.0f);
        // The image is 100s square at k = 1 and stays centred in the stage while it scales.
        const float d = 100 * s * k;
        const ImVec2 ip = pos + ImVec2((cs.x - d) * 0.5f, (cs.y - d) * 0.5f);
        dl->AddRectFilled(ip, ip + ImVec2(d, d), IM_COL32(130, 100, 150, 255), 8 * s);
        const float r = 12 * s * k;
        // The close circle sits 15s*k in from the image's top-right corner, so it moves with the
        // zoom.
        const ImVec2 cc(ip.x + d - 15 * s * k, ip.y + 15 * s * k);
        // (the overshoot past 1 draws fully opaque instead of wrapping the alpha)
        dl->AddCircleFilled(cc, r, rgba_f(200, 60, 60, k * 255));
        const float c = 5 * s * k;
        dl->AddLine(cc - ImVec2(c, c), cc + ImVec2(c, c), rgba_f(255, 255, 255, k * 255), 2 * s);
        dl->AddLine(ImVec2(cc.x + c, cc.y - c), ImVec2(cc.x - c, cc.y + c), rgba_f(255, 255, 255, k * 255), 2 * s);
        // The hit square extends 5s beyond the circle on each side, so it stays at least 10s wide
        // even when k is small.
        ImGui::SetCursorScreenPos(cc - ImVec2(r + 5 * s, r + 5 * s));
        if (ImGui::InvisibleButton("close_lb", ImVec2(2 * (r + 5 * s), 2 * (r + 5 * s))))
            open = false;
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Command Palette
//-------------------------------------------------------------------------------------------------

void usecase_command_palette()
{
    note("Spotlight/Command-K style search palette.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool open = false;
    static const char* commands[5] = {"New File", "Open Project", "Save All", "Find in Files", "Git Commit"};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(380 * s, 200 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 4 * s);
    ImGui::SetCursorScreenPos(pos + ImVec2(10 * s, 10 * s));
    // With repeat enabled, holding Ctrl+K toggles again on every key repeat. The check runs
    // whether or not this window has focus.
    const bool clicked = ImGui::Button("Press Ctrl/Cmd + K");
    if (clicked || (ImGui::IsKeyPressed(ImGuiKey_K, true) && ImGui::GetIO().KeyCtrl))
        open = !open;
    // Closed targets are 0.8 scale and 0 alpha, both over 0.15 s, so the palette shrinks as it
    // fades.
    const float k = tween("pal_scale", "ps", open ? 1.0f : 0.8f, 0.15f, iam_ease_out_quad, dt);
    const float a = tween("pal_alpha", "pa", open ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
    // Nothing is drawn once alpha is below 0.01, even while the scale tween still runs.
    if (a > 0.01f)
    {
        dl->AddRectFilled(pos, pos + cs, rgba_f(0, 0, 0, a * 150), 0.0f);
        // Only the width scales; the panel's height stays 150s.
        const float pw = 250 * s * k;
        // The panel is centred horizontally with a fixed top 30s below the stage top.
        const ImVec2 pp(pos.x + (cs.x - pw) * 0.5f, pos.y + 30 * s);
        dl->AddRectFilled(pp, pp + ImVec2(pw, 150 * s), rgba_f(45, 50, 60, a * 255), 8 * s);
        // The search field is 25s tall, inset 10s from the panel edges.
        dl->AddRectFilled(pp + ImVec2(10 * s, 10 * s), ImVec2(pp.x + pw - 10 * s, pp.y + 35 * s),
                          rgba_f(35, 40, 50, a * 255), 4 * s);
        dl->AddText(pp + ImVec2(15 * s, 15 * s), rgba_f(100, 100, 110, a * 255), "Type a command...");
        for (int i = 0; i < 4; ++i)   // (four rows fit the panel)
            dl->AddText(ImVec2(pp.x + 15 * s, pp.y + 45 * s + 25 * i * s), rgba_f(200, 200, 210, a * 255), commands[i]);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Inline Confirmation
//-------------------------------------------------------------------------------------------------

void usecase_inline_confirmation()
{
    note("Inline delete confirmation that expands in place with hover effects.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // True while the control shows the Confirm and Cancel pair instead of Delete.
    static bool confirming = false;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float h = 35 * s;
    // Each label gets 40s of padding: 20s on each side of the text.
    const float delete_w = ImGui::CalcTextSize("Delete").x + 40 * s;
    const float cw = ImGui::CalcTextSize("Confirm").x + 40 * s;
    const float kw = ImGui::CalcTextSize("Cancel").x + 40 * s;
    // The expanded width is Confirm, a 15s gap, then Cancel.
    const float expanded = cw + 15 * s + kw;
    // w animates between the two widths over 0.2 s.
    const float w = tween("conf_w", "cw", confirming ? expanded : delete_w, 0.2f, iam_ease_out_quad, dt);
    // The control grows from nothing the first time; its hit area keeps at least a pixel of width.
    const ImVec2 hit(ImMax(w, 1.0f), h);
    // The background turns red while confirming, even as the width is still growing.
    dl->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + h),
                      confirming ? IM_COL32(180, 60, 60, 255) : IM_COL32(60, 65, 75, 255), 4 * s);
    if (!confirming)
    {
        ImGui::SetCursorScreenPos(pos);
        // The Delete hit area follows the animated width, so it shrinks back in step after a
        // cancel.
        ImGui::InvisibleButton("delete_btn", hit);
        const bool hovered = ImGui::IsItemHovered();
        // IsItemClicked fires on mouse press, so the switch happens on press, not on release.
        if (ImGui::IsItemClicked(0))
            confirming = true;
        // The hover tween is updated only in this branch, so it pauses while confirming.
        const float v = tween("del_h", "dh", hovered ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
        if (v > 0.01f)
            dl->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + h), rgba_f(255, 255, 255, v * 30), 4 * s);
        text_in_rect(dl, pos, ImVec2(w, h), IM_COL32_WHITE, "Delete");
    }
    else
    {
        const ImVec2 mouse = ImGui::GetMousePos();
        const float cancel_x = pos.x + cw + 15 * s;
        // The ranges are half-open, and the 15s gap between the two parts counts as neither.
        const bool in_row = mouse.y >= pos.y && mouse.y < pos.y + h;
        const bool over_confirm = in_row && mouse.x >= pos.x && mouse.x < pos.x + cw;
        const bool over_cancel = in_row && mouse.x >= cancel_x && mouse.x < cancel_x + kw;
        const float ch = tween("conf_h", "ch", over_confirm ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
        const float kh = tween("canc_h", "cah", over_cancel ? 1.0f : 0.0f, 0.15f, iam_ease_out_quad, dt);
        if (ch > 0.01f)
            dl->AddRectFilled(pos, ImVec2(pos.x + cw, pos.y + h), rgba_f(255, 255, 255, ch * 40), 4 * s,
                              ImDrawFlags_RoundCornersLeft);
        if (kh > 0.01f)
            dl->AddRectFilled(ImVec2(cancel_x, pos.y), ImVec2(cancel_x + kw, pos.y + h), rgba_f(255, 255, 255, kh * 40),
                              4 * s, ImDrawFlags_RoundCornersRight);
        text_in_rect(dl, pos, ImVec2(cw, h), IM_COL32_WHITE, "Confirm");
        text_in_rect(dl, ImVec2(cancel_x, pos.y), ImVec2(kw, h), IM_COL32_WHITE, "Cancel");
        ImGui::SetCursorScreenPos(pos);
        // One hit area covers the whole animated width. While w is still growing, the far end of
        // Cancel lies outside it.
        ImGui::InvisibleButton("conf_area", hit);
        if (ImGui::IsItemClicked(0))
        {
            // Any click left of pos.x + cw counts as Confirm. Clicks on Cancel or in the gap just
            // close. Either way the control returns to Delete.
            if (mouse.x < pos.x + cw)
                ImGui::TextWrapped("Deleted!");
            confirming = false;
        }
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + h + 10 * s));
}

namespace {
// Entries run in the same order as the sections above, and each pairs a display name with its draw
// function.
const Widget dialogs_widgets[] = {
    {"Modal Dialog", usecase_modal_dialog},
    {"Toast Notifications", usecase_toast_notifications},
    {"Tooltip Animation", usecase_tooltip_animation},
    {"Popover Menu", usecase_popover_menu},
    {"Alert Banner", usecase_alert_banner},
    {"Bottom Sheet", usecase_bottom_sheet},
    {"Consent Banner", usecase_consent_banner},
    {"Lightbox", usecase_lightbox},
    {"Command Palette", usecase_command_palette},
    {"Inline Confirmation", usecase_inline_confirmation},
};
}

// The count comes from IM_ARRAYSIZE, so adding an entry to the table needs no other change.
const WidgetGroup dialogs_group = {"Dialogs & Modals", dialogs_widgets, IM_ARRAYSIZE(dialogs_widgets)};

} // namespace gallery
