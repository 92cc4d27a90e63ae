// Group "Cards & Content": cards that lift, flip, swipe away, slide, expand and stack, a photo grid, a
// notification, a music player and an activity feed, in that order.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

namespace {

// Accent colours shared by the swipe deck and the carousel.
const ImU32 accent_colours[4] = {IM_COL32(91, 194, 231, 255), IM_COL32(204, 120, 88, 255), IM_COL32(130, 200, 130, 255),
                                 IM_COL32(200, 180, 100, 255)};

} // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Card Hover Effects
//-------------------------------------------------------------------------------------------------

void usecase_card_hover_effects()
{
    note("Card components with lift, shadow, and content reveal on hover. Shows coordinated multi-property "
         "animations.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Stored as static, but every entry is written from IsItemHovered before it is read in the
    // same frame.
    static bool hovered[3] = {};
    static const char* titles[3] = {"Analytics", "Reports", "Settings"};
    static const char* descriptions[3] = {"View insights", "Export data", "Configure"};

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(160, 120);
    for (int i = 0; i < 3; ++i)
    {
        // Cards are placed 180 pixels apart: the 160 card width plus a 20 pixel gap.
        const ImVec2 cp(origin.x + i * (160 + 20), origin.y);
        ImGui::SetCursorScreenPos(cp);
        // The title is both the invisible button's ID and the tween key, so the three titles must
        // stay distinct.
        ImGui::InvisibleButton(titles[i], size);
        hovered[i] = ImGui::IsItemHovered();
        // A negative lift moves the card up, 8 pixels when hovered. The shadow grows at the same
        // time.
        const float lift = tween(titles[i], "lift", hovered[i] ? -8.0f : 0.0f, 0.25f, iam_ease_out_cubic, dt);
        const float shadow = tween(titles[i], "shadow", hovered[i] ? 20.0f : 8.0f, 0.25f, iam_ease_out_cubic, dt);
        const ImVec4 border = tween_color_oklab(titles[i], "border",
                                                hovered[i] ? ImVec4(0.35f, 0.76f, 0.9f, 1.0f) : ImVec4(0.3f, 0.3f, 0.35f, 1.0f),
                                                0.2f, iam_ease_out_cubic, dt);
        const float reveal = tween(titles[i], "desc", hovered[i] ? 1.0f : 0.0f, 0.2f, iam_ease_out_cubic, dt);
        const ImVec2 m(cp.x, cp.y + lift), M = m + size;
        // Four shadow layers are offset by shadow * 0.2 * (k + 1). For a hovered card with shadow
        // 20, the outermost layer sits 8 right and 16 down. Their alphas run from 6 for k = 3 to
        // 15 for k = 0, drawn outermost first.
        for (int k = 3; k >= 0; --k)
        {
            const float o = shadow * 0.2f * (k + 1);
            dl->AddRectFilled(m + ImVec2(o * 0.5f, o), M + ImVec2(o * 0.5f, o), IM_COL32(0, 0, 0, 15 - 3 * k), 8.0f);
        }
        dl->AddRectFilled(m, M, IM_COL32(45, 48, 58, 255), 8.0f);
        dl->AddRect(m, M, pack(border), 8.0f, 0, 1.5f);
        dl->AddText(m + ImVec2(16, 20), IM_COL32(220, 220, 230, 255), titles[i]);
        // The description's alpha follows reveal, so it fades in on hover and out again
        // afterwards.
        dl->AddText(m + ImVec2(16, 50), rgba_f(140, 140, 150, reveal * 255), descriptions[i]);
        // The indicator dot's alpha switches at once between 100 and 200. It is not tweened.
        dl->AddCircleFilled(ImVec2(M.x - 30, m.y + 30), 12, IM_COL32(91, 194, 231, hovered[i] ? 200 : 100));
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 120 + 20));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Flip Card
//-------------------------------------------------------------------------------------------------

void usecase_flip_card()
{
    note("Card that flips to reveal content on the back. Uses perspective simulation for a 3D-like effect.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool flipped = false;

    if (ImGui::Button(flipped ? "Flip to Front" : "Flip to Back"))
        flipped = !flipped;
    // flip runs from 0 to 1 over 0.6 seconds whenever the button toggles the side.
    const float flip = tween("flip_card", "flip", flipped ? 1.0f : 0.0f, 0.6f, iam_ease_out_cubic, dt);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 c = origin + ImVec2(120, 75);
    // squeeze = |cos(flip * pi)| is 1 at both ends of the flip and 0 halfway. For example, flip
    // 0.25 gives 0.707, so the half width is about 84.8 instead of 120.
    const float squeeze = fabsf(cosf(flip * 3.14159f));
    const float hw = 120 * squeeze;
    const ImVec2 mn(c.x - hw, c.y - 75), mx(c.x + hw, c.y + 75);
    // Once the card is under 5 percent of its full width, nothing is drawn, including its shadow.
    if (squeeze > 0.05f)
    {
        dl->AddRectFilled(mn + ImVec2(4, 6), mx + ImVec2(4, 6), IM_COL32(0, 0, 0, 40), 8.0f);
        // The face changes at the halfway point, which is when the card is edge-on and narrowest.
        if (flip > 0.5f)
        {
            dl->AddRectFilled(mn, mx, IM_COL32(91, 194, 231, 255), 8.0f);
            // The inner frame's inset is 30 percent of the current half width, so it narrows along
            // with the card.
            const float d = hw * 0.3f;
            dl->AddRect(ImVec2(mn.x + d, mn.y + 20), ImVec2(mx.x - d, mx.y - 20), IM_COL32(255, 255, 255, 100), 4.0f, 0, 2.0f);
            // The text is only drawn while it fits within 90 percent of the card's current width,
            // so it does not spill outside a narrow card.
            if (ImGui::CalcTextSize("SECRET!").x < hw * 1.8f)
                text_centered(dl, c, IM_COL32_WHITE, "SECRET!");
        }
        else
        {
            dl->AddRectFilled(mn, mx, IM_COL32(50, 54, 65, 255), 8.0f);
            if (ImGui::CalcTextSize("Click to Flip").x < hw * 1.8f)
            {
                text_centered_x(dl, c.x, c.y - 20, IM_COL32(220, 220, 230, 255), "Click to Flip");
                text_centered_x(dl, c.x, c.y + 10, IM_COL32(140, 140, 150, 255), "Hover for info");
            }
        }
    }
    // Reserves the full 240 by 150 card area, even while the card is drawn narrower.
    ImGui::Dummy(ImVec2(240, 150));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Swipe Cards
//-------------------------------------------------------------------------------------------------

void usecase_swipe_cards()
{
    note("Stacked cards that can be swiped left or right. Popular in dating apps and decision-making interfaces.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool swiping = false;
    // swipe_offset and swipe_rotation copy the current tween result so the draw loop can read
    // them. Both are cleared when a swipe finishes.
    static float swipe_offset = 0.0f;
    static float swipe_rotation = 0.0f;
    // swiped is the index of the current top card. It runs from 0 to 4, and 4 means the deck is
    // empty.
    static int swiped = 0;
    static bool swipe_right = false;
    static const char* titles[4] = {"Project Alpha", "Design Beta", "Code Gamma", "Launch Delta"};
    static const char* descs[4] = {"Innovation awaits", "Creative vision", "Build the future", "Ship it!"};

    const ImVec2 cp = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 230);
    dl->AddRectFilled(cp, cp + cs, IM_COL32(20, 22, 30, 255), 4.0f);
    const ImVec2 stack = cp + cs * 0.5f;
    const float by = cp.y + 230 - 45;
    ImGui::SetCursorScreenPos(ImVec2(cp.x + 30, by));
    const bool reject = ImGui::Button("< Reject");
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(cp.x + cs.x - 110, by));
    const bool accept = ImGui::Button("Accept >");
    // A new swipe only starts when none is running and cards remain. Accept swipes right and
    // Reject swipes left.
    if ((reject || accept) && !swiping && swiped < 4)
    {
        swiping = true;
        swipe_offset = 0;
        swipe_right = accept;
    }
    const ImGuiID id = ImGui::GetID("swipe_cards");
    if (swiping)
    {
        // The offset eases toward plus or minus 400 pixels over 0.8 seconds, keyed by the widget's
        // ImGuiID.
        const float offset = tween(id, "swipe_x", swipe_right ? 400.0f : -400.0f, 0.8f, iam_ease_out_cubic, dt);
        swipe_offset = offset;
        // Rotation is in degrees, 0.04 per pixel of offset, so it reaches 16 degrees at 400
        // pixels.
        swipe_rotation = offset * 0.04f;
        // The swipe counts as done past 350 pixels, before the tween reaches 400. The tween_cut
        // call aims swipe_x back at 0 for the next card.
        if (fabsf(offset) > 350)
        {
            ++swiped;
            swiping = false;
            swipe_offset = swipe_rotation = 0;
            tween_cut(id, "swipe_x", 0.0f, 0.01f, iam_ease_linear, dt);
        }
    }
    // At most three cards are drawn, back to front, so the top card comes last. swiped = 0 draws
    // cards 2, 1 and 0; swiped = 3 draws only card 3; swiped = 4 draws none.
    for (int i = ImMin(swiped + 2, 3); i >= swiped; --i)
    {
        const int d = i - swiped;
        // Each card further down the stack is 5 percent smaller and 8 pixels lower.
        const float scale = 1 - 0.05f * d;
        ImVec2 c(stack.x, stack.y + 8 * d);
        float rot = 0;
        const bool moving = i == swiped && swiping;
        if (moving)
        {
            c.x += swipe_offset;
            rot = swipe_rotation * 3.14159f / 180;
        }
        const float hx = 140 * scale, hy = 90 * scale;
        const ImVec2 local[4] = {ImVec2(-hx, -hy), ImVec2(hx, -hy), ImVec2(hx, hy), ImVec2(-hx, hy)};
        ImVec2 corners[4], shadow[4];
        // The moving card's shadow offset grows with distance. At 300 pixels it reaches (10, 12).
        const ImVec2 so = moving ? ImVec2(4 + fabsf(swipe_offset) * 0.02f, 6 + fabsf(swipe_offset) * 0.02f) : ImVec2(4, 6);
        for (int k = 0; k < 4; ++k)
        {
            // Each corner is rotated about the card centre c by rot, in radians.
            corners[k] = ImVec2(c.x + local[k].x * cosf(rot) - local[k].y * sinf(rot),
                                c.y + local[k].x * sinf(rot) + local[k].y * cosf(rot));
            shadow[k] = corners[k] + so;
        }
        dl->AddConvexPolyFilled(shadow, 4, IM_COL32(0, 0, 0, 40));
        dl->AddConvexPolyFilled(corners, 4, IM_COL32(50, 54, 65, 255));
        // The accent band covers the top 15 percent of the card. It is built from the rotated
        // corners, so it tilts with the card.
        const ImVec2 band[4] = {corners[0], corners[1], corners[1] + (corners[2] - corners[1]) * 0.15f,
                                corners[0] + (corners[3] - corners[0]) * 0.15f};
        dl->AddConvexPolyFilled(band, 4, accent_colours[i % 4]);
        text_centered_x(dl, c.x, c.y - 10, IM_COL32(220, 220, 230, 255), titles[i]);
        text_centered_x(dl, c.x, c.y + 10, IM_COL32(150, 150, 160, 255), descs[i]);
        // The ACCEPT or REJECT stamp appears past 50 pixels of travel and reaches full opacity at
        // 100.
        if (moving && swipe_offset > 50)
            dl->AddText(ImVec2(c.x - 30, c.y - 40), rgba_f(100, 200, 100, ImMin(swipe_offset / 100, 1.0f) * 255), "ACCEPT");
        else if (moving && swipe_offset < -50)
            dl->AddText(ImVec2(c.x - 30, c.y - 40), rgba_f(200, 100, 100, ImMin(-swipe_offset / 100, 1.0f) * 255), "REJECT");
    }
    if (swiped >= 4)
    {
        ImGui::SetCursorScreenPos(ImVec2(stack.x - 40, stack.y - 10));
        // The Reset Cards button only appears once all four cards are gone. It restarts the deck
        // from card 0.
        if (ImGui::Button("Reset Cards"))
            swiped = 0;
    }
    ImGui::SetCursorScreenPos(ImVec2(cp.x, cp.y + 230 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Carousel / Image Slider
//-------------------------------------------------------------------------------------------------

void usecase_carousel_image_slider()
{
    note("Image carousel with smooth slide transitions. Includes navigation dots and auto-advance option.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool auto_advance = true;
    static int slide = 0;
    static float timer = 0.0f;
    static const char* labels[4] = {"Slide 1", "Slide 2", "Slide 3", "Slide 4"};

    ImGui::Checkbox("Auto-advance", &auto_advance);
    if (auto_advance)
    {
        timer += dt;
        // Auto-advance moves on every 3 seconds. Arrow and dot clicks reset the timer, so a manual
        // change gets a full 3 seconds on screen.
        if (timer > 3)
        {
            slide = (slide + 1) % 4;
            timer = 0;
        }
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    dl->AddRectFilled(pos, pos + ImVec2(W, 140), IM_COL32(20, 22, 30, 255), 8.0f);
    // scroll follows the slide index. Wrapping from slide 3 to 0 makes it run back through 2 and
    // 1, not forward.
    const float scroll = tween("carousel", "offset", static_cast<float>(slide), 0.5f, iam_ease_out_cubic, dt);
    const float w = W - 80;
    const ImVec2 cp(pos.x + 40, pos.y + 10);
    // Clips drawing to the w by 90 viewport, so slides that are partly off to either side are cut
    // at its edges.
    dl->PushClipRect(cp, cp + ImVec2(w, 140 - 50), true);
    for (int i = 0; i < 4; ++i)
    {
        // Slide i sits (i - scroll) widths from the viewport's left edge. It is drawn only when it
        // overlaps the viewport; at scroll 1.5, slides 1 and 2 each show half.
        const float x = cp.x + (i - scroll) * w;
        if (cp.x - w < x && x < cp.x + w)
        {
            dl->AddRectFilled(ImVec2(x + 4, cp.y), ImVec2(x + w - 4, cp.y + 90), accent_colours[i], 6.0f);
            const ImVec2 ts = ImGui::CalcTextSize(labels[i]);
            dl->AddText(ImVec2(x + (w - ts.x) / 2, cp.y + (90 - ts.y) / 2), IM_COL32_WHITE, labels[i]);
        }
    }
    dl->PopClipRect();

    ImGui::SetCursorScreenPos(ImVec2(pos.x + 5, pos.y + 70 - 25));
    if (ImGui::InvisibleButton("##carousel_left", ImVec2(30, 30)))
    {
        // Adding 3 and taking the remainder by 4 steps back one slide without going negative, so
        // slide 0 goes to 3.
        slide = (slide + 3) % 4;
        timer = 0;
    }
    const ImU32 left_col = ImGui::IsItemHovered() ? IM_COL32_WHITE : IM_COL32(180, 180, 180, 255);
    const ImVec2 L(pos.x + 20, pos.y + 70 - 10);
    dl->AddTriangleFilled(ImVec2(L.x + 8, L.y - 10), ImVec2(L.x + 8, L.y + 10), ImVec2(L.x - 6, L.y), left_col);
    ImGui::SetCursorScreenPos(ImVec2(pos.x + W - 35, pos.y + 70 - 25));
    if (ImGui::InvisibleButton("##carousel_right", ImVec2(30, 30)))
    {
        slide = (slide + 1) % 4;
        timer = 0;
    }
    const ImU32 right_col = ImGui::IsItemHovered() ? IM_COL32_WHITE : IM_COL32(180, 180, 180, 255);
    const ImVec2 R(pos.x + W - 20, pos.y + 70 - 10);
    dl->AddTriangleFilled(ImVec2(R.x - 8, R.y - 10), ImVec2(R.x - 8, R.y + 10), ImVec2(R.x + 6, R.y), right_col);

    // The dots are 20 pixels apart, starting from x0, 25 pixels above the panel bottom.
    const float y = pos.y + 140 - 25, x0 = pos.x + (W - 80) / 2;
    for (int i = 0; i < 4; ++i)
    {
        const ImVec2 dc(x0 + 20 * i + 6, y);
        char label[16];
        // Gives each dot a distinct ID, "##dot0" to "##dot3".
        snprintf(label, sizeof label, "##dot%d", i);
        ImGui::SetCursorScreenPos(dc - ImVec2(6, 6));
        if (ImGui::InvisibleButton(label, ImVec2(12, 12)))
        {
            slide = i;
            timer = 0;
        }
        // Hover colour overrides the selected colour. The selected dot is also slightly larger.
        const ImU32 col = ImGui::IsItemHovered() ? IM_COL32(150, 150, 160, 255)
                          : i == slide           ? IM_COL32(91, 194, 231, 255)
                                                 : IM_COL32(100, 100, 110, 255);
        dl->AddCircleFilled(dc, i == slide ? 5.0f : 4.0f, col);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 140 + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Expandable List Item
//-------------------------------------------------------------------------------------------------

void usecase_expandable_list_item()
{
    note("List items that expand to reveal additional content with dynamic heights. Each item has different content "
         "lengths to demonstrate adaptive sizing.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Only one item is open at a time; -1 means none.
    static int expanded = -1;
    struct Item
    {
        const char* title;
        const char* subtitle;
        // details has room for six lines. count says how many of them are filled in and drawn.
        const char* details[6];
        int count;
    };
    static const Item items[3] = {
        {"Quick Task", "Due: Today", {"Status: In Progress", "Priority: High"}, 2},
        {"Project Alpha",
         "Due: Dec 15",
         {"Team: Alice, Bob, Charlie, Dana", "Progress: 75% complete", "Priority: Medium", "Last updated: 2 hours ago"},
         4},
        {"Major Release v2.0",
         "Due: Q1 2025",
         {"Components: UI, Backend, API, Docs", "Teams involved: 3 departments", "Budget: Approved", "Risk level: Low",
          "Dependencies: 12 items", "Sign-off required: Yes"},
         6},
    };
    static const ImU32 accents[3] = {IM_COL32(76, 175, 80, 255), IM_COL32(33, 150, 243, 255), IM_COL32(255, 152, 0, 255)};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    const float lh = ImGui::GetTextLineHeight();
    const ImGuiID list_id = ImGui::GetID("list_expand");
    float y = pos.y;
    for (int i = 0; i < 3; ++i)
    {
        const Item& it = items[i];
        const bool open = i == expanded;
        // t is how far item i is open, from 0 to 1. It is keyed by list_id + i on channel 0.
        const float t = iam_tween_float(list_id + i, 0, open ? 1.0f : 0.0f, 0.3f, iam_ease_preset(iam_ease_out_cubic),
                                        iam_policy_crossfade, dt);
        const float hh = 45 * s;
        // The content height is count rows of lh + 4 * s plus 15 * s. For example, with s = 1, lh
        // = 13 and count 4 it is 83, so the open item is 128 tall.
        const float ch = it.count * (lh + 4 * s) + 15 * s;
        const float h = hh + ch * t;
        const ImVec2 ip(pos.x, y);
        dl->AddRectFilled(ip, ip + ImVec2(W, h), open ? IM_COL32(55, 60, 75, 255) : IM_COL32(40, 45, 55, 255), 8 * s);
        dl->AddRectFilled(ip, ImVec2(ip.x + 4 * s, ip.y + h), accents[i], 8 * s, ImDrawFlags_RoundCornersLeft);
        dl->AddText(ip + ImVec2(15 * s, 8 * s), IM_COL32_WHITE, it.title);
        char sub[64];
        snprintf(sub, sizeof sub, "%s  (%d items)", it.subtitle, it.count);
        dl->AddText(ip + ImVec2(15 * s, 30 * s), IM_COL32(140, 145, 155, 255), sub);
        const float a = t * 3.14159f * 0.5f;
        const ImVec2 A(ip.x + W - 25 * s, ip.y + 22 * s);
        const float r = 6 * s;
        // The chevron's three points are rotated by a = t * pi / 2, so it turns a quarter turn as
        // the item opens.
        dl->AddTriangleFilled(ImVec2(A.x - r * cosf(a), A.y - r * sinf(a)), ImVec2(A.x + r * sinf(a), A.y - r * cosf(a)),
                              ImVec2(A.x + r * cosf(a), A.y + r * sinf(a)), IM_COL32(180, 185, 195, 255));
        if (t > 0.05f)
        {
            // The divider reaches full width at t = 0.5 and fades in between t = 0.05 and 0.55.
            dl->AddLine(ImVec2(ip.x + 15 * s, ip.y + hh - 2 * s), ImVec2(ip.x + 15 * s + (W - 30 * s) * ImMin(2 * t, 1.0f), ip.y + hh - 2 * s),
                        rgba_f(80, 85, 95, ImClamp((t - 0.05f) / 0.5f, 0.0f, 1.0f) * 200), 1.0f);
            for (int j = 0; j < it.count; ++j)
            {
                // Line j starts fading in at t = 0.1 + 0.08 * j and takes 0.4 of t to finish. The
                // sixth line starts at 0.5 and is fully shown at 0.9, which staggers the lines.
                const float la = ImClamp((t - 0.1f - 0.08f * j) / 0.4f, 0.0f, 1.0f);
                if (la <= 0)
                    continue;
                const float ly = hh + 8 * s + j * (lh + 4 * s);
                dl->AddCircleFilled(ImVec2(ip.x + 20 * s, ip.y + ly + lh * 0.5f), 3 * s,
                                    with_alpha(accents[i], static_cast<int>(la * 255)));
                dl->AddText(ImVec2(ip.x + 30 * s, ip.y + ly), rgba_f(200, 205, 215, la * 255), it.details[j]);
            }
        }
        // Clicks are tested by hand against this item's header band only. Clicking an open header
        // closes it, and clicking any other header opens that item instead.
        if (ImGui::IsMouseClicked(0))
        {
            const ImVec2 m = ImGui::GetMousePos();
            if (m.x >= ip.x && m.x <= ip.x + W && m.y >= ip.y && m.y <= ip.y + hh)
                expanded = open ? -1 : i;
        }
        // y adds each animated height plus a 6 * s gap, so items below slide down smoothly as one
        // opens.
        y += h + 6 * s;
    }
    // Reserves the total height of the list drawn this frame.
    ImGui::Dummy(ImVec2(W, y - pos.y));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Image Gallery Grid
//-------------------------------------------------------------------------------------------------

void usecase_image_gallery_grid()
{
    note("Image gallery with hover zoom effect and selection animation. Grid items scale up smoothly on hover.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int selected_cell = -1;
    static const ImU32 colours[8] = {IM_COL32(255, 107, 107, 255), IM_COL32(78, 205, 196, 255),
                                     IM_COL32(199, 244, 100, 255), IM_COL32(255, 230, 109, 255),
                                     IM_COL32(107, 185, 240, 255), IM_COL32(238, 130, 238, 255),
                                     IM_COL32(255, 165, 0, 255),   IM_COL32(50, 205, 50, 255)};

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // c is the cell size and g the gap between cells, both scaled.
    const float c = 70 * s, g = 8 * s;
    const ImVec2 mouse = ImGui::GetMousePos();
    const ImGuiID hover_id = ImGui::GetID("gallery_hover"), select_id = ImGui::GetID("gallery_select");
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k)
        {
            const int n = 4 * r + k;
            const float x = pos.x + k * (c + g), y = pos.y + r * (c + g);
            // Hover is tested against the unzoomed cell square rather than a widget item, so the
            // hover area stays the same as the cell grows.
            const bool hovered = mouse.x >= x && mouse.x <= x + c && mouse.y >= y && mouse.y <= y + c;
            const bool selected = n == selected_cell;
            // Each cell has its own zoom and glow tweens, keyed by hover_id + n and select_id + n.
            const float zoom = iam_tween_float(hover_id + n, 0, hovered ? 1.1f : 1.0f, 0.15f,
                                               iam_ease_preset(iam_ease_out_back), iam_policy_crossfade, dt);
            const float glow = iam_tween_float(select_id + n, 0, selected ? 1.0f : 0.0f, 0.2f,
                                               iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, dt);
            // e is half the growth, which keeps the zoom centred on the cell. With c = 70 and zoom
            // 1.1, z = 77 and e = 3.5.
            const float z = c * zoom, e = (z - c) / 2;
            if (glow > 0.01f)
                dl->AddRectFilled(ImVec2(x - e - 3 * s, y - e - 3 * s), ImVec2(x - e + z + 3 * s, y - e + z + 3 * s),
                                  rgba_f(255, 255, 255, glow * 150), 10 * s);
            dl->AddRectFilled(ImVec2(x - e, y - e), ImVec2(x - e + z, y - e + z), colours[n], 8 * s);
            // The white "+" badge only shows once the selection glow is past half.
            if (glow > 0.5f)
            {
                const ImVec2 kc(x - e + z - 15 * s, y - e + 15 * s);
                dl->AddCircleFilled(kc, 10 * s, IM_COL32_WHITE);
                dl->AddText(ImVec2(kc.x - 5 * s, kc.y - 7 * s), IM_COL32(0, 150, 0, 255), "+");
            }
            // Clicking the selected cell clears the selection. Clicking any other cell moves the
            // selection there.
            if (hovered && ImGui::IsMouseClicked(0))
                selected_cell = selected ? -1 : n;
        }
    // Reserves the 4 by 2 grid area, since the cells are drawn on dl without widgets.
    ImGui::Dummy(ImVec2(4 * (c + g), 2 * (c + g)));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Stacked Cards
//-------------------------------------------------------------------------------------------------

void usecase_stacked_cards()
{
    note("Stacked card deck with animated reveal on hover.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool deck_hovered = false;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size(150 * s, 100 * s);
    // The hover area is 60 * s wider and 40 * s taller than a card, so it also covers the cards'
    // fanned-out positions.
    ImGui::InvisibleButton("stack_area", ImVec2(size.x + 60 * s, size.y + 40 * s));
    deck_hovered = ImGui::IsItemHovered();
    const ImGuiID card = ImGui::GetID("card");
    // Drawing from i = 2 down to 0 puts Card 1 on top.
    for (int i = 2; i >= 0; --i)
    {
        // Card i shifts by i * 25 * s when the deck is hovered and i * 5 * s otherwise, with half
        // that shift downward. Each card has its own tween via card + i.
        const float fan = tween(card + static_cast<ImGuiID>(i), "co", i * (deck_hovered ? 25 : 5) * s, 0.25f,
                                iam_ease_out_back, dt);
        const ImVec2 cp(pos.x + fan, pos.y + fan * 0.5f);
        // Cards further back are drawn 15 units lighter per step.
        dl->AddRectFilled(cp, cp + size, IM_COL32(50 + 15 * i, 55 + 15 * i, 65 + 15 * i, 255), 8 * s);
        char label[16];
        snprintf(label, sizeof label, "Card %d", i + 1);
        dl->AddText(cp + ImVec2(15 * s, 15 * s), IM_COL32(200, 200, 210, 255), label);
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + size.y + 50 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Notification Card
//-------------------------------------------------------------------------------------------------

void usecase_notification_card()
{
    note("Notification card with slide-in and dismiss animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool shown = false;

    const ImVec2 pos = ImGui::GetCursorScreenPos();
    if (ImGui::Button(shown ? "Dismiss" : "Show Notification"))
        shown = !shown;
    const ImVec2 cp(pos.x, pos.y + 35 * s);
    const ImVec2 size(280 * s, 70 * s);
    // The hidden position is 300 * s to the left, 20 * s past the card's own width. ease_out_back
    // makes the card overshoot a little as it slides in.
    const float slide = tween("notif_x", "nx", shown ? 0.0f : (-280 - 20) * s, 0.3f, iam_ease_out_back, dt);
    // Once the card has slid further left than its own width, it is no longer drawn.
    if (slide > -280 * s)
    {
        const ImVec2 f(cp.x + slide, cp.y);
        dl->AddRectFilled(f, f + size, IM_COL32(50, 55, 65, 255), 8 * s);
        dl->AddRectFilled(f, ImVec2(f.x + 4 * s, f.y + size.y), IM_COL32(76, 175, 80, 255), 8 * s, ImDrawFlags_RoundCornersLeft);
        dl->AddText(f + ImVec2(15 * s, 12 * s), IM_COL32_WHITE, "New Message");
        dl->AddText(f + ImVec2(15 * s, 35 * s), IM_COL32(150, 150, 160, 255), "You have 3 unread messages");
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, cp.y + size.y + 15 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Music Player
//-------------------------------------------------------------------------------------------------

void usecase_music_player()
{
    note("Music player with animated progress, waveform visualization, and playback controls.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool playing = false;
    static float progress = 0.0f;
    static float wave_phase = 0.0f;

    if (playing)
    {
        // Progress grows by 0.05 per second, so the track loops every 20 seconds and wraps back to
        // 0.
        progress += dt * 0.05f;
        if (progress > 1)
            progress = 0;
        wave_phase += dt * 3;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The whole player is laid out in an 840 by 360 box, and every coordinate is scaled by s.
    dl->AddRectFilled(pos, pos + ImVec2(840, 360) * s, IM_COL32(35, 40, 50, 255), 36 * s);
    const ImVec2 a = pos + ImVec2(45, 60) * s;
    const float art = 240 * s;
    dl->AddRectFilled(a, a + ImVec2(art, art), IM_COL32(100, 80, 140, 255), 24 * s);
    if (playing)
    {
        // While playing, the artwork border alpha pulses between 50 and 100.
        const float o = iam_oscillate(ImGui::GetID("pulse"), 1.0f, 1.0f, iam_wave_sine, 0.0f, dt) * 0.5f + 0.5f;
        dl->AddRect(a, a + ImVec2(art, art), rgba(150, 120, 200, static_cast<int>(50 + 50 * o)), 24 * s, 0, 6 * s);
    }
    const float tx = a.x + art + 45 * s;
    dl->AddText(ImVec2(tx, pos.y + 60 * s), IM_COL32_WHITE, "Track Title");
    dl->AddText(ImVec2(tx, pos.y + 120 * s), IM_COL32(150, 150, 160, 255), "Artist Name");
    const float wy = pos.y + 180 * s;
    // The waveform spans from the text column to 60 * s before the panel's right edge, split into
    // 40 bars.
    const float ww = pos.x + 840 * s - 60 * s - tx;
    for (int i = 0; i < 40; ++i)
    {
        const float bx = tx + i * ww / 40;
        // While playing, each bar's height swings between 0.2 and 1.0 of 45 * s, and each bar's
        // phase trails the previous one by 0.5 so the wave travels. When paused, every bar sits at
        // 0.3.
        const float f = playing ? (sinf(wave_phase + 0.5f * i) * 0.5f + 0.5f) * 0.8f + 0.2f : 0.3f;
        const float bh = 45 * s * f;
        dl->AddRectFilled(ImVec2(bx, wy + (45 * s - bh) / 2), ImVec2(bx + 8 * s, wy + (45 * s + bh) / 2),
                          IM_COL32(150, 120, 200, playing ? 255 : 100), 4 * s);
    }
    const float by = pos.y + 255 * s, bx0 = pos.x + 45 * s, bw = (840 - 90) * s;
    dl->AddRectFilled(ImVec2(bx0, by), ImVec2(bx0 + bw, by + 12 * s), IM_COL32(60, 65, 75, 255), 6 * s);
    // The bar and knob follow a 0.1 second tween of progress. When progress wraps to 0, the knob
    // slides back rather than jumping.
    const float p = tween("prog", "pg", progress, 0.1f, iam_ease_out_quad, dt);
    dl->AddRectFilled(ImVec2(bx0, by), ImVec2(bx0 + bw * p, by + 12 * s), IM_COL32(150, 120, 200, 255), 6 * s);
    dl->AddCircleFilled(ImVec2(bx0 + bw * p, by + 6 * s), 18 * s, IM_COL32_WHITE);
    // Progress 0..1 maps to 0..180 seconds. For example, 0.5 gives 90 seconds, shown as "1:30".
    const int seconds = static_cast<int>(progress * 180);
    char now[16];
    snprintf(now, sizeof now, "%d:%02d", seconds / 60, seconds % 60);
    dl->AddText(ImVec2(tx, by + 24 * s), IM_COL32(120, 120, 130, 255), now);
    dl->AddText(ImVec2(tx + ww - ImGui::CalcTextSize("3:00").x, by + 24 * s), IM_COL32(120, 120, 130, 255), "3:00");

    // The 90 by 90 play hit box is centred on the button circle at (750, 90) * s.
    ImGui::SetCursorScreenPos(ImVec2(pos.x + (840 - 135) * s, pos.y + 45 * s));
    if (ImGui::InvisibleButton("play_btn", ImVec2(90, 90) * s))
        playing = !playing;
    const float scale = tween("btn_s", "bs", ImGui::IsItemHovered() ? 1.15f : 1.0f, 0.15f, iam_ease_out_quad, dt);
    const ImVec2 b(pos.x + (840 - 90) * s, pos.y + 90 * s);
    dl->AddCircleFilled(b, 36 * s * scale, IM_COL32(150, 120, 200, 255));
    // Two bars for pause while playing, a triangle for play otherwise.
    if (playing)
    {
        dl->AddRectFilled(b + ImVec2(-12, -15) * s, b + ImVec2(-3, 15) * s, IM_COL32_WHITE);
        dl->AddRectFilled(b + ImVec2(3, -15) * s, b + ImVec2(12, 15) * s, IM_COL32_WHITE);
    }
    else
        dl->AddTriangleFilled(b + ImVec2(-9, -18) * s, b + ImVec2(-9, 18) * s, b + ImVec2(18, 0) * s, IM_COL32_WHITE);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + (360 + 10) * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Timeline Card
//-------------------------------------------------------------------------------------------------

void usecase_timeline_card()
{
    note("Timeline/Activity feed card with staggered animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float elapsed = 0.0f;
    static const char* events[4] = {"Created project", "Added team member", "Completed task", "Deployed v1.0"};

    elapsed += dt;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float rh = 50 * s;
    const ImGuiID tl = ImGui::GetID("tl_x");
    for (int i = 0; i < 4; ++i)
    {
        // Item i starts 0.15 * i seconds after elapsed resets and fades in over 0.5 seconds.
        const float a = ImClamp((elapsed - 0.15f * i) * 2, 0.0f, 1.0f);
        // Each item's slide target switches from -30 * s to 0 once its fade passes halfway.
        const float shift = tween(tl + static_cast<ImGuiID>(i), "tx", a > 0.5f ? 0.0f : -30 * s, 0.3f, iam_ease_out_quad, dt);
        const ImVec2 ip(pos.x + 20 * s + shift, pos.y + i * rh);
        // Only the first three items get a connector line down to the next row.
        if (i < 3)
            dl->AddLine(ImVec2(pos.x + 8 * s, ip.y + 12 * s), ImVec2(pos.x + 8 * s, ip.y + rh), rgba_f(60, 65, 75, a * 255),
                        2 * s);
        dl->AddCircleFilled(ImVec2(pos.x + 8 * s, ip.y + 8 * s), 5 * s, rgba_f(70, 130, 180, a * 255));
        dl->AddText(ip, rgba_f(255, 255, 255, a * 255), events[i]);
        dl->AddText(ImVec2(ip.x, ip.y + 18 * s), rgba_f(100, 100, 110, a * 255), "2 hours ago");
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 4 * rh + 10 * s));
    // Replay resets elapsed, so every item fades and slides in again with the same stagger.
    if (ImGui::Button("Replay"))
        elapsed = 0;
}

namespace {
// The order of entries here is the order the group lists them in.
const Widget cards_widgets[] = {
    {"Card Hover Effects", usecase_card_hover_effects},
    {"Flip Card", usecase_flip_card},
    {"Swipe Cards", usecase_swipe_cards},
    {"Carousel / Image Slider", usecase_carousel_image_slider},
    {"Expandable List Item", usecase_expandable_list_item},
    {"Image Gallery Grid", usecase_image_gallery_grid},
    {"Stacked Cards", usecase_stacked_cards},
    {"Notification Card", usecase_notification_card},
    {"Music Player", usecase_music_player},
    {"Timeline Card", usecase_timeline_card},
};
}

// The count comes from IM_ARRAYSIZE, so it stays in step with cards_widgets.
const WidgetGroup cards_group = {"Cards & Content", cards_widgets, IM_ARRAYSIZE(cards_widgets)};

} // namespace gallery
