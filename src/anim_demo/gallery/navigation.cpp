// Group "Navigation & Menus": a collapsible sidebar, tabs with a spring underline, accordion sections, a
// floating action button with a radial menu, a hamburger icon that morphs into a cross, a slide-in drawer, an
// expanding search bar, pill tabs, a dropdown menu and a right-click context menu, in that order.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Sidebar Navigation
//-------------------------------------------------------------------------------------------------

void usecase_sidebar_navigation()
{
    note("Collapsible sidebar with smooth slide animation. Menu items stagger their entrance for a polished feel.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool open = true;

    // The static flag lives for the whole program, so the open or closed choice survives between
    // frames and is shared by every place that calls this function.
    if (ImGui::Button(open ? "Close Sidebar" : "Open Sidebar"))
        open = !open;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 300);
    dl->AddRectFilled(o, o + size, IM_COL32(30, 32, 40, 255), 4.0f);
    // The width is eased toward 180 px when open and 0 px when closed; every drawn piece below is
    // placed from this one animated value.
    const float width = tween("sidebar", "width", open ? 180.0f : 0.0f, 0.35f, iam_ease_out_expo, dt);
    // Below one pixel the sidebar counts as closed, and neither its panel nor its labels are
    // drawn.
    if (width > 1)
    {
        dl->AddRectFilled(o, ImVec2(o.x + width, o.y + size.y), IM_COL32(45, 48, 60, 255), 4.0f,
                          ImDrawFlags_RoundCornersLeft);
        static const char* items[5] = {"Dashboard", "Analytics", "Projects", "Settings", "Help"};
        for (int i = 0; i < 5; ++i)
        {
            // When opening, item i lags by 0.1 of the width fraction and moves three times faster.
            // At width 90 (fraction 0.5), item 0 gives (0.5-0)*3 = 1.5, clamped to 1. Item 2 gives
            // (0.5-0.2)*3 = 0.9 and item 4 gives 0.3, before the cubic ease is applied. When
            // closing, every item fades together with the plain width fraction, so there is no
            // stagger.
            const float a = open ? iam_eval_preset(iam_ease_out_cubic,
                                                   ImClamp((width / 180 - 2 * 0.05f * i) * 3, 0.0f, 1.0f))
                                 : width / 180;
            // At a = 0 a label sits 50 px left of its resting x and slides right as a rises. Rows
            // are 36 px apart from 16 px below the top, and each label is centred vertically in
            // its row.
            dl->AddText(ImVec2(o.x + 12 - 50 * (1 - a), o.y + 16 + 36 * i + (36 - ImGui::GetTextLineHeight()) / 2),
                        rgba(200, 200, 210, static_cast<int>(a * 255)), items[i]);
        }
    }
    // The content label's x follows the sidebar's edge plus 20 px, so it moves right as the
    // sidebar opens.
    dl->AddText(ImVec2(o.x + width + 20, o.y + 150 - 8), IM_COL32(100, 100, 110, 255), "Main Content Area");
    // The draw-list calls do not move the layout cursor, so the Dummy reserves the full 300 px
    // area for the widgets that follow.
    ImGui::Dummy(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Tab Transitions
//-------------------------------------------------------------------------------------------------

void usecase_tab_transitions()
{
    note("Tab switching with smooth underline animation and content crossfade. The indicator follows the active "
         "tab with spring physics.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static int active = 0;
    static const char* tabs[4] = {"Overview", "Details", "History", "Settings"};
    static const char* contents[4] = {"Overview: Quick summary of your data", "Details: In-depth analysis and metrics",
                                      "History: Past records and changes", "Settings: Configure your preferences"};
    // Each tab is its text width plus 32 px of padding. lefts holds the screen x of each tab, and
    // W ends as the total strip width.
    float widths[4], lefts[4], W = 0;
    for (int i = 0; i < 4; ++i)
    {
        widths[i] = ImGui::CalcTextSize(tabs[i]).x + 32;
        lefts[i] = o.x + W;
        W += widths[i];
    }
    dl->AddRectFilled(o, ImVec2(o.x + W, o.y + 36), IM_COL32(35, 38, 48, 255), 4.0f, ImDrawFlags_RoundCornersTop);

    const ImGuiID indicator = ImGui::GetID("tab_indicator");
    // The indicator's x follows the active tab's left edge with a spring ease and the crossfade
    // policy. Its width is tweened separately below with a shorter cubic ease, so the two can
    // settle at different times.
    const float x = iam_tween_float(indicator, ImHashStr("x"), lefts[active], 0.3f,
                                    iam_ease_spring_desc(1.0f, 180.0f, 18.0f, 0.0f), iam_policy_crossfade, dt);
    const float w = tween(indicator, "w", widths[active], 0.25f, iam_ease_out_cubic, dt);
    for (int i = 0; i < 4; ++i)
    {
        char label[32];
        snprintf(label, sizeof label, "##tab%d", i);
        // Each hit area is placed by moving the cursor back to the strip's top, so the four
        // buttons sit side by side instead of stacking.
        ImGui::SetCursorScreenPos(ImVec2(lefts[i], o.y));
        ImGui::InvisibleButton(label, ImVec2(widths[i], 36));
        // active changes as soon as the left button is pressed over the tab. The underline and
        // alpha tweens then retarget on the next calls.
        if (ImGui::IsItemClicked(0))
            active = i;
        const bool hovered = ImGui::IsItemHovered();
        // Each tab has its own alpha tween, keyed by its label text. The target is 1.0 for the
        // active tab, 0.8 when hovered, else 0.5.
        const float alpha = tween(tabs[i], "alpha", active == i ? 1.0f : hovered ? 0.8f : 0.5f, 0.15f,
                                  iam_ease_out_cubic, dt);
        text_centered(dl, ImVec2(lefts[i] + widths[i] / 2, o.y + 18), rgba(255, 255, 255, static_cast<int>(alpha * 255)),
                      tabs[i]);
    }
    // The underline is drawn after the labels, inset 8 px on each side, and fills the bottom 3 px
    // of the 36 px strip.
    dl->AddRectFilled(ImVec2(x + 8, o.y + 33), ImVec2(x + w - 8, o.y + 36), IM_COL32(91, 194, 231, 255), 2.0f);

    const ImVec2 panel(o.x, o.y + 44);
    dl->AddRectFilled(panel, panel + ImVec2(W, 80), IM_COL32(30, 32, 40, 255), 4.0f);
    const float content = tween(indicator, "content", 1.0f, 0.2f, iam_ease_out_cubic, dt);
    dl->AddText(ImVec2(panel.x + 16, panel.y + 30), rgba(180, 180, 190, static_cast<int>(content * 255)),
                contents[active]);
    // The cursor is left just below the 80 px panel plus a 16 px gap for the next widget.
    ImGui::SetCursorScreenPos(ImVec2(o.x, panel.y + 80 + 16));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Accordion Sections
//-------------------------------------------------------------------------------------------------

void usecase_accordion_sections()
{
    note("Accordion sections that expand and collapse with smooth height animation. Arrow icons rotate to indicate "
         "state.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    // Each section holds its header text, its open state toggled by clicks, the body height in
    // pixels when fully expanded, and its body text.
    struct Section
    {
        const char* title;
        bool open;
        float full_height;
        const char* body;
    };
    // The array is static, so each section's open state persists across frames.
    static Section sections[3] = {
        {"General Settings", true, 50, "Configure your basic preferences here.\nThis section has 2 lines."},
        {"Advanced Options", false, 80,
         "Expert settings for power users.\nWarning: Changes may affect performance.\nUse with caution.\nThis "
         "section has 4 lines of content."},
        {"About", false, 110,
         "Version 1.0.0\nCreated with VaVove\nA powerful animation library.\nBuilt for ImGui.\nMIT License.\nThis "
         "section has 6 lines."},
    };
    // (at least one pixel wide: a zero-sized button is not an item)
    const float W = ImMax(ImGui::GetContentRegionAvail().x - 10, 1.0f);
    float y = o.y;
    for (int i = 0; i < 3; ++i)
    {
        Section& sec = sections[i];
        // The body height eases between 0 and full_height, and the arrow angle eases between 0 and
        // 90 degrees. Both are keyed by the section title, so titles must stay unique.
        const float height = tween(sec.title, "height", sec.open ? sec.full_height : 0.0f, 0.3f, iam_ease_out_cubic, dt);
        const float arrow = tween(sec.title, "arrow", sec.open ? 90.0f : 0.0f, 0.25f, iam_ease_out_cubic, dt);
        char label[32];
        snprintf(label, sizeof label, "##section%d", i);
        ImGui::SetCursorScreenPos(ImVec2(o.x, y));
        // InvisibleButton returns true on a completed click, and that flips this section's open
        // flag.
        if (ImGui::InvisibleButton(label, ImVec2(W, 40)))
            sec.open = !sec.open;
        // While any body is visible, only the header's top corners are rounded so it joins the
        // body panel below.
        dl->AddRectFilled(ImVec2(o.x, y), ImVec2(o.x + W, y + 40),
                          ImGui::IsItemHovered() ? IM_COL32(55, 58, 70, 255) : IM_COL32(45, 48, 60, 255), 4.0f,
                          height > 1 ? ImDrawFlags_RoundCornersTop : ImDrawFlags_RoundCornersAll);
        const ImVec2 c(o.x + 20, y + 20);
        ImVec2 corners[3];
        for (int k = 0; k < 3; ++k)
        {
            // The three vertices sit at 30, 150 and 270 degrees, all shifted by the arrow angle,
            // on a radius of 6 px around c. Screen y grows downward, so sinf moves a vertex down.
            const float a = (120 * k + 30) * 3.14159f / 180 + arrow * 3.14159f / 180;
            corners[k] = ImVec2(c.x + 6 * cosf(a), c.y + 6 * sinf(a));
        }
        dl->AddTriangleFilled(corners[0], corners[1], corners[2], IM_COL32(150, 150, 160, 255));
        dl->AddText(ImVec2(o.x + 40, y + (40 - ImGui::GetTextLineHeight()) / 2), IM_COL32(220, 220, 230, 255),
                    sec.title);
        // y now points just below the header, where the body starts.
        y += 40;
        if (height > 1)
        {
            // The clip rect is sized to the animated height. The background and text are laid out
            // at full size, and only the revealed part is shown.
            dl->PushClipRect(ImVec2(o.x, y), ImVec2(o.x + W, y + height), true);
            dl->AddRectFilled(ImVec2(o.x, y), ImVec2(o.x + W, y + sec.full_height), IM_COL32(35, 38, 48, 255), 4.0f,
                              ImDrawFlags_RoundCornersBottom);
            // The text alpha follows the revealed fraction. Halfway through expanding a 110 px
            // section (height 55), it is 255*0.5, about 127.
            dl->AddText(ImVec2(o.x + 16, y + 10),
                        rgba(160, 160, 170, static_cast<int>(255 * ImClamp(height / sec.full_height, 0.0f, 1.0f))),
                        sec.body);
            dl->PopClipRect();
            // Moving down by the animated height makes the sections below slide smoothly instead
            // of jumping.
            y += height;
        }
        y += 4;
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, y + 8));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] FAB Menu
//-------------------------------------------------------------------------------------------------

void usecase_fab_menu()
{
    note("Floating action button that expands into a radial arc menu. Uses staggered animations for child "
         "buttons.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static bool open = false;

    const ImVec2 size(ImGui::GetContentRegionAvail().x, 180);
    dl->AddRectFilled(o, o + size, IM_COL32(25, 27, 35, 255), 4.0f);
    // The main button's centre sits 50 px in from the bottom-right corner of the panel.
    const ImVec2 f(o.x + size.x - 50, o.y + size.y - 50);
    const ImGuiID fab = ImGui::GetID("fab");
    // The icon rotates 0 to 45 degrees with an overshooting ease, turning the plus drawn at the
    // end into a diagonal cross.
    const float rotation = tween(fab, "rotation", open ? 45.0f : 0.0f, 0.25f, iam_ease_out_back, dt);

    static const char* letters[4] = {"A", "B", "C", "D"};
    static const ImVec4 colours[4] = {ImVec4(0.9f, 0.4f, 0.4f, 1), ImVec4(0.4f, 0.8f, 0.4f, 1),
                                      ImVec4(0.4f, 0.6f, 0.9f, 1), ImVec4(0.9f, 0.7f, 0.3f, 1)};
    for (int i = 0; i < 4; ++i)
    {
        // Each child's tween ids are the button's id plus 1 to 4, which keeps its animations
        // separate from the main button's "rotation" and "scale" keys.
        const ImGuiID c = fab + static_cast<ImGuiID>(i + 1);
        // The angles step by pi/6 from pi to 3*pi/2: pi, 7*pi/6, 4*pi/3 and 3*pi/2. With y
        // pointing down, this fans the children from straight left to straight up, away from the
        // corner.
        const float angle = 3.14159f + (4.712385f - 3.14159f) * i / 3;
        // The duration shrinks with the index, from 0.3 s for child 0 to 0.15 s for child 3. Later
        // children travel faster, which gives the stagger.
        const float dist = tween(c, "dist", open ? 80.0f : 0.0f, 0.3f - 0.05f * i, iam_ease_out_back, dt);
        const float alpha = tween(c, "alpha", open ? 1.0f : 0.0f, 0.2f, iam_ease_out_cubic, dt);
        const float scale = tween(c, "scale", open ? 1.0f : 0.5f, 0.25f, iam_ease_out_back, dt);
        // Children that have nearly faded out submit no button, so they cannot be hovered or
        // clicked.
        if (alpha <= 0.01f)
            continue;
        const ImVec2 p = f + ImVec2(cosf(angle), sinf(angle)) * dist;
        char label[32];
        snprintf(label, sizeof label, "##fab_child_%d", i);
        ImGui::SetCursorScreenPos(p - ImVec2(22, 22));
        ImGui::InvisibleButton(label, ImVec2(44, 44));
        // Hover only counts while the menu is open, so children fading out do not react.
        const bool hovered = ImGui::IsItemHovered() && open;
        const float hover = tween(c, "hover", hovered ? 1.2f : 1.0f, 0.15f, iam_ease_out_back, dt);
        const float k = scale * hover;
        // The shadow is offset by (2,3), and its opacity is scaled by the child's fade.
        dl->AddCircleFilled(ImVec2(p.x + 2, p.y + 3), 22 * k, rgba(0, 0, 0, static_cast<int>((hovered ? 50 : 30) * alpha)));
        const float glow = tween(c, "glow", hovered ? 1.0f : 0.0f, 0.15f, iam_ease_out_cubic, dt);
        if (hovered)
            dl->AddCircleFilled(p, 22 * k + 4 * glow, with_alpha(pack(colours[i]), static_cast<int>(60 * alpha * glow)));
        ImVec4 body = colours[i];
        body.w = alpha;
        dl->AddCircleFilled(p, 22 * k, pack(body));
        text_centered(dl, p, rgba(255, 255, 255, static_cast<int>(255 * alpha)), letters[i]);
    }

    // The main button is submitted and drawn after the children, so it appears on top of them when
    // they collapse to distance 0.
    ImGui::SetCursorScreenPos(f - ImVec2(28, 28));
    if (ImGui::InvisibleButton("##fab", ImVec2(56, 56)))
        open = !open;
    // This IsItemHovered refers to the main button just submitted.
    const float scale = tween(fab, "scale", ImGui::IsItemHovered() ? 1.1f : 1.0f, 0.15f, iam_ease_out_cubic, dt);
    dl->AddCircleFilled(ImVec2(f.x + 2, f.y + 4), 28 * scale, IM_COL32(0, 0, 0, 40));
    dl->AddCircleFilled(f, 28 * scale, IM_COL32(91, 194, 231, 255));
    const float a = rotation * 3.14159f / 180;
    // These are two perpendicular 24 px strokes through the centre. At 0 degrees they are
    // horizontal and vertical (a plus), and at 45 degrees they are diagonal.
    dl->AddLine(f - ImVec2(cosf(a), sinf(a)) * 12, f + ImVec2(cosf(a), sinf(a)) * 12, IM_COL32_WHITE, 3.0f);
    dl->AddLine(f + ImVec2(sinf(a), -cosf(a)) * 12, f + ImVec2(-sinf(a), cosf(a)) * 12, IM_COL32_WHITE, 3.0f);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Hamburger Menu Morph
//-------------------------------------------------------------------------------------------------

void usecase_hamburger_menu_morph()
{
    note("Hamburger icon that morphs into an X when clicked. Classic navigation pattern with smooth line "
         "animations.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static bool open = false;

    if (ImGui::InvisibleButton("##hamburger", ImVec2(50, 50)))
        open = !open;
    const bool hovered = ImGui::IsItemHovered();
    // morph runs from 0 (three bars) to 1 (cross) over 0.6 s, and the icon's drawing below is
    // derived from it.
    const float morph = tween("hamburger", "morph", open ? 1.0f : 0.0f, 0.6f, iam_ease_out_cubic, dt);
    const float scale = tween("hamburger", "scale", hovered ? 1.1f : 1.0f, 0.25f, iam_ease_out_cubic, dt);
    const ImVec2 c = o + ImVec2(25, 25);
    // The hover disc is fully transparent when the icon is not hovered.
    dl->AddCircleFilled(c, 25 * scale, rgba(255, 255, 255, static_cast<int>((hovered ? 0.15f : 0.0f) * 255)));
    const float L = 20 * scale;
    // Each row holds a line's y, its angle in radians and its alpha. At morph = 1 the top and
    // bottom lines meet at c.y, rotated +0.785 and -0.785 (about 45 degrees), and the middle line
    // has faded out.
    const float steps[3][3] = {{c.y - 6 + 6 * morph, 0.785f * morph, 1.0f},
                               {c.y, 0.0f, 1 - morph},
                               {c.y + 6 - 6 * morph, -0.785f * morph, 1.0f}};
    for (const auto& st : steps)
    {
        const float y = st[0], angle = st[1], alpha = st[2];
        // half is half the line length projected along its angle, so each line rotates about its
        // own centre.
        const ImVec2 half(L / 2 * cosf(angle), L / 2 * sinf(angle));
        dl->AddLine(ImVec2(c.x - half.x, y - half.y), ImVec2(c.x + half.x, y + half.y),
                    rgba(220, 220, 230, static_cast<int>(255 * alpha)), 2.5f);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x + 50 + 16, o.y + (50 - ImGui::GetTextLineHeight()) / 2));
    ImGui::TextUnformatted(open ? "Close Menu" : "Open Menu");
    // After moving the cursor by hand, a 1x1 Dummy submits an item so the window's layout extends
    // past the icon.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 66));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Slide-in Drawer
//-------------------------------------------------------------------------------------------------

void usecase_slide_in_drawer()
{
    note("Click the hamburger menu to toggle the side drawer:");
    // This uses the raw frame delta, not the clamped one used by the other widgets here.
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float H = 40 * s;
    static bool open = false;
    static float slide = 0.0f;   // (the drawer's value of the previous frame: the icon follows one frame late)

    dl->AddRectFilled(o, o + ImVec2(400, 380), IM_COL32(30, 35, 45, 255), 8.0f);
    dl->AddRectFilled(o, ImVec2(o.x + 400, o.y + H), IM_COL32(45, 50, 65, 255), 8.0f, ImDrawFlags_RoundCornersTop);
    ImGui::SetCursorScreenPos(o + ImVec2(4 * s, 4 * s));
    // The hit area covers the icon in the header's top-left corner, inset by 4 units.
    if (ImGui::InvisibleButton("##menu", ImVec2(32 * s, 32 * s)))
        open = !open;
    const ImVec2 ic(o.x + 12 * s, o.y + H / 2);
    const float m = slide;
    for (int i = 0; i < 3; ++i)
    {
        // Once the drawer is more than half open, the middle bar is no longer drawn at all.
        if (i == 1 && m > 0.5f)
            continue;
        // The top and bottom bars start 5 units above and below the centre and move in as m rises.
        // They tilt to plus and minus 0.785 rad, while the middle bar's length shrinks to nothing.
        const float offset = (i - 1) * 5 * s * (1 - m);
        const float angle = i == 0 ? m * 0.785f : i == 1 ? 0.0f : m * -0.785f;
        const float length = i == 1 ? 14 * s * (1 - m) : 14 * s;
        const ImVec2 mid = ic + ImVec2(0, offset);
        const ImVec2 half = ImVec2(cosf(angle), sinf(angle)) * (length / 2);
        dl->AddLine(mid - half, mid + half, IM_COL32(200, 200, 210, 255), 2 * s);
    }
    dl->AddText(ImVec2(o.x + 44 * s, o.y + (H - ImGui::GetFontSize()) / 2), IM_COL32(220, 220, 230, 255),
                "My Application");

    // This runs after the icon is drawn, which is why the icon used the previous frame's value.
    slide = tween("drawer", "slide", open ? 1.0f : 0.0f, 0.35f, iam_ease_out_cubic, dt);
    const float Wd = 160 * s;
    // The drawer's left edge slides from one drawer width left of the box (hidden) at slide 0 to
    // the box's left edge at slide 1.
    const float dx = o.x - Wd + Wd * slide;
    if (slide > 0.01f)
    {
        // A black overlay dims the whole box, reaching alpha 100 when the drawer is fully open.
        dl->AddRectFilled(o, o + ImVec2(400, 380), rgba(0, 0, 0, static_cast<int>(100 * slide)), 8.0f);
        dl->AddRectFilled(ImVec2(dx, o.y), ImVec2(dx + Wd, o.y + 380), IM_COL32(40, 45, 55, 255));
        dl->AddRectFilled(ImVec2(dx, o.y), ImVec2(dx + Wd, o.y + H), IM_COL32(55, 60, 75, 255));
        dl->AddText(ImVec2(dx + 16 * s, o.y + (H - ImGui::GetFontSize()) / 2), IM_COL32(200, 200, 220, 255), "Menu");
        static const char* items[3] = {"Home", "Profile", "Settings"};
        for (int i = 0; i < 3; ++i)
            dl->AddText(ImVec2(dx + 16 * s, o.y + H + 8 * s + 36 * s * i), IM_COL32(180, 180, 190, 255), items[i]);
    }
    dl->AddText(ImVec2(o.x + 20 * s, o.y + H + 20 * s), IM_COL32(120, 120, 130, 255), "Main content area...");
    // The cursor is moved below the 380 px box plus an 8 px gap, and a Dummy then records the
    // box's width in the layout.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 388));
    ImGui::Dummy(ImVec2(400, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Search Bar Expansion
//-------------------------------------------------------------------------------------------------

void usecase_search_bar_expansion()
{
    note("Search icon that expands into a full search bar on click. Space-efficient pattern for headers and "
         "toolbars.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static bool open = false;
    // The query buffer is static, so typed text survives across frames until it is cleared on
    // close.
    static char search[128] = "";

    const ImVec2 size(ImGui::GetContentRegionAvail().x, 80);
    dl->AddRectFilled(o, o + size, IM_COL32(25, 27, 35, 255), 4.0f);
    // The bar's width eases between 48 px (icon only) and 280 px.
    const float width = tween("search_expand", "width", open ? 280.0f : 48.0f, 0.3f, iam_ease_out_cubic, dt);
    // The bar's right end stays 20 px from the panel's right edge, so it grows leftwards as it
    // opens.
    const ImVec2 b(o.x + size.x - width - 20, o.y + 18);
    // A rounding of 22 on a 44 px tall rect gives fully round ends.
    dl->AddRectFilled(b, ImVec2(b.x + width, b.y + 44), IM_COL32(45, 48, 60, 255), 22.0f);
    dl->AddRect(b, ImVec2(b.x + width, b.y + 44), open ? IM_COL32(91, 194, 231, 255) : IM_COL32(70, 75, 90, 255),
                22.0f, 0, 1.5f);
    const ImVec2 ic(b.x + 20, b.y + 22);
    dl->AddCircle(ic - ImVec2(2, 2), 8, IM_COL32(180, 180, 190, 255), 0, 2.0f);
    dl->AddLine(ic + ImVec2(4, 4), ic + ImVec2(8, 8), IM_COL32(180, 180, 190, 255), 2.0f);
    ImGui::SetCursorScreenPos(b);
    // The toggle covers the bar's leftmost 40 px, where the magnifier is drawn. Closing this way
    // also empties the query.
    if (ImGui::InvisibleButton("##search_toggle", ImVec2(40, 44)))
    {
        open = !open;
        if (!open)
            search[0] = '\0';
    }
    // The input and close button appear only while open and once the bar is wider than 100 px,
    // which gives them room.
    if (open && width > 100)
    {
        // The text fades in as the width goes from 100 to 250 px. At 175 px, fade = 75/150 = 0.5,
        // and at the full 280 px it is clamped to 1.
        const float fade = ImClamp((width - 100) / 150, 0.0f, 1.0f);
        ImGui::SetCursorScreenPos(ImVec2(b.x + 48, b.y + (44 - ImGui::GetTextLineHeight()) / 2 - 2));
        // The input leaves 90 px: the 48 px offset on the left for the magnifier and room on the
        // right for the close cross.
        ImGui::PushItemWidth(width - 90);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 4));
        // A transparent frame background lets the drawn pill show through behind the input.
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, rgba(220, 220, 230, static_cast<int>(255 * fade)));
        ImGui::InputTextWithHint("##search_input", "Search...", search, sizeof search);
        // The pops match the pushes above: two colours, one style var and one item width.
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar();
        ImGui::PopItemWidth();
        // The close cross is centred 25 px in from the bar's right end.
        const ImVec2 cc(b.x + width - 25, b.y + 22);
        ImGui::SetCursorScreenPos(cc - ImVec2(10, 10));
        if (ImGui::InvisibleButton("##search_close", ImVec2(20, 20)))
        {
            open = false;
            search[0] = '\0';
        }
        const ImU32 col = rgba(180, 180, 190, static_cast<int>(255 * fade * (ImGui::IsItemHovered() ? 1.0f : 0.7f)));
        dl->AddLine(cc - ImVec2(5, 5), cc + ImVec2(5, 5), col, 2.0f);
        dl->AddLine(ImVec2(cc.x + 5, cc.y - 5), ImVec2(cc.x - 5, cc.y + 5), col, 2.0f);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 88));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Pill Navigation
//-------------------------------------------------------------------------------------------------

void usecase_pill_navigation()
{
    note("Tab navigation with sliding pill indicator using iam_tween_float. Pills sized to fit text.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static int active = 0;
    static const char* items[4] = {"Home", "Profile", "Settings", "Help"};
    const float H = 35 * s;
    float widths[4], offsets[4], total = 0;
    for (int i = 0; i < 4; ++i)
    {
        // Each pill is its text width plus 40 units of padding. offsets are relative to the
        // track's inner left edge.
        widths[i] = ImGui::CalcTextSize(items[i]).x + 40 * s;
        offsets[i] = total;
        total += widths[i];
    }
    // The track extends 4 units past the pills on every side, and a rounding of half its height
    // makes it a capsule.
    dl->AddRectFilled(o, ImVec2(o.x + total + 8 * s, o.y + H + 8 * s), IM_COL32(40, 45, 55, 255), (H + 8 * s) / 2);
    // The position and width ease separately with an overshooting ease, so the pill stretches and
    // slides into the new tab.
    const float px = tween("pill_x", "px", offsets[active], 0.25f, iam_ease_out_back, dt);
    const float pw = tween("pill_w", "pw", widths[active], 0.25f, iam_ease_out_back, dt);
    // The pill is drawn before the labels, so the text stays on top of it.
    dl->AddRectFilled(ImVec2(o.x + 4 * s + px, o.y + 4 * s), ImVec2(o.x + 4 * s + px + pw, o.y + 4 * s + H),
                      IM_COL32(70, 130, 180, 255), H / 2);
    for (int i = 0; i < 4; ++i)
    {
        // PushID gives each of the four buttons, all labelled "tab", a distinct id.
        ImGui::PushID(i);
        const ImVec2 cell(o.x + 4 * s + offsets[i], o.y + 4 * s);
        ImGui::SetCursorScreenPos(cell);
        if (ImGui::InvisibleButton("tab", ImVec2(widths[i], H)))
            active = i;
        text_centered(dl, cell + ImVec2(widths[i], H) * 0.5f,
                      active == i ? IM_COL32_WHITE : IM_COL32(150, 150, 160, 255), items[i]);
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + H + 8 * s + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Dropdown Menu
//-------------------------------------------------------------------------------------------------

void usecase_dropdown_menu()
{
    note("Animated dropdown menu with staggered item reveal.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static bool open = false;
    static float reveal_time = 0.0f;
    // reveal_time counts seconds since the menu was opened and drops back to 0 on any frame while
    // it is closed. The per-item stagger below is based on it.
    reveal_time = open ? reveal_time + dt : 0.0f;

    ImGui::InvisibleButton("dropdown_btn", ImVec2(120 * s, 35 * s));
    // The menu toggles on the left mouse press over the button.
    if (ImGui::IsItemClicked(0))
        open = !open;
    dl->AddRectFilled(o, o + ImVec2(120 * s, 35 * s), IM_COL32(60, 65, 75, 255), 4 * s);
    dl->AddText(ImVec2(o.x + 10 * s, o.y + (35 * s - ImGui::GetFontSize()) / 2), IM_COL32_WHITE, "File");
    const ImVec2 a(o.x + 100 * s, o.y + 17.5f * s);
    // k flips the arrow. When closed, the base is 3 units above centre with the apex 5 below; when
    // open, it mirrors upward.
    const float k = open ? -1.0f : 1.0f;
    dl->AddTriangleFilled(ImVec2(a.x - 5 * s, a.y - 3 * k * s), ImVec2(a.x + 5 * s, a.y - 3 * k * s),
                          ImVec2(a.x, a.y + 5 * k * s), IM_COL32(180, 180, 190, 255));
    // The fully open height is five rows of 30 units each.
    const float height = tween("menu_h", "mh", open ? 5 * 30 * s : 0.0f, 0.25f, iam_ease_out_quad, dt);
    if (height > 1)
    {
        const ImVec2 m(o.x, o.y + 35 * s + 2 * s);
        dl->AddRectFilled(m, ImVec2(m.x + 120 * s, m.y + height), IM_COL32(50, 55, 65, 255), 4 * s);
        static const char* items[5] = {"New File", "Open...", "Save", "Export", "Close"};
        for (int i = 0; i < 5; ++i)
        {
            const float y = m.y + 30 * s * i;
            // Only rows that fit entirely within the current height are drawn. Later rows lie
            // lower still, so the loop stops at the first one that does not fit.
            if (y + 30 * s > m.y + height)
                break;
            // Each item starts 0.05 s after the one before it and takes 0.2 s to reach full value.
            // At reveal_time 0.1, item 0 is 0.5, item 1 is 0.25 and item 2 is still 0.
            const float r = ImClamp((reveal_time - 0.05f * i) * 5, 0.0f, 1.0f);
            // A row starts 10 units to the right of its resting spot and slides left as it fades
            // in.
            dl->AddText(ImVec2(m.x + 10 * s + (1 - r) * 10 * s, y + (30 * s - ImGui::GetFontSize()) / 2),
                        rgba(200, 200, 210, static_cast<int>(r * 255)), items[i]);
        }
    }
    // The following content sits below the animated menu height, so it moves down and up with the
    // menu.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 35 * s + height + 15 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Context Menu
//-------------------------------------------------------------------------------------------------

void usecase_context_menu()
{
    note("Right-click context menu with scale animation. Right-click in the box below.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    static bool shown = false;
    static ImVec2 menu_pos;

    const ImVec2 area(250 * s, 100 * s);
    dl->AddRectFilled(o, o + area, IM_COL32(40, 45, 55, 255), 4 * s);
    dl->AddText(o + ImVec2(10 * s, 10 * s), IM_COL32(100, 100, 110, 255), "Right-click here");
    ImGui::InvisibleButton("context_area", area);
    // A right click inside the area opens the menu with its top-left corner at the mouse position.
    if (ImGui::IsItemClicked(1))
    {
        shown = true;
        menu_pos = ImGui::GetMousePos();
    }
    // Any left click, anywhere in the frame, hides the menu, including a click on the menu itself.
    if (ImGui::IsMouseClicked(0) && shown)
        shown = false;
    // The menu scales from 0 to 1 with an overshooting ease, and closing runs the same tween back
    // toward 0.
    const float scale = tween("ctx_scale", "cs", shown ? 1.0f : 0.0f, 0.15f, iam_ease_out_back, dt);
    if (scale > 0.01f)
    {
        const ImVec2 mp = menu_pos;
        // The width and height both scale from the fixed top-left corner. Row spacing is scaled
        // the same way, so the items grow out of the click point.
        const float width = 100 * s * scale, item = 28 * s, height = 4 * item * scale;
        dl->AddRectFilled(mp, mp + ImVec2(width, height), IM_COL32(50, 55, 65, 240), 4 * s);
        dl->AddRect(mp, mp + ImVec2(width, height), IM_COL32(70, 75, 85, 255), 4 * s, 0, 1.0f);
        static const char* items[4] = {"Cut", "Copy", "Paste", "Delete"};
        for (int i = 0; i < 4; ++i)
            dl->AddText(ImVec2(mp.x + 10 * s, mp.y + item * scale * i + (item * scale - ImGui::GetFontSize()) / 2),
                        rgba(200, 200, 210, static_cast<int>(scale * 255)), items[i]);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 100 * s + 10 * s));
}

namespace {
// Each entry pairs a display title with the function that draws that demo, in the order the
// sections above appear.
const Widget navigation_widgets[] = {
    {"Sidebar Navigation", usecase_sidebar_navigation},
    {"Tab Transitions", usecase_tab_transitions},
    {"Accordion Sections", usecase_accordion_sections},
    {"FAB Menu", usecase_fab_menu},
    {"Hamburger Menu Morph", usecase_hamburger_menu_morph},
    {"Slide-in Drawer", usecase_slide_in_drawer},
    {"Search Bar Expansion", usecase_search_bar_expansion},
    {"Pill Navigation", usecase_pill_navigation},
    {"Dropdown Menu", usecase_dropdown_menu},
    {"Context Menu", usecase_context_menu},
};
}

// The count comes from IM_ARRAYSIZE, so adding or removing a table entry keeps the group's size
// correct without further edits.
const WidgetGroup navigation_group = {"Navigation & Menus", navigation_widgets, IM_ARRAYSIZE(navigation_widgets)};

} // namespace gallery
