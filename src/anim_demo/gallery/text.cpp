// Group "Text & Display": count-up statistic cards, a typewriter line, removable tags, a highlight marker, a
// status label, a scrolling marquee, a countdown, a word cloud, a hover tooltip and a per-character reveal, in
// that order.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Counter
//-------------------------------------------------------------------------------------------------

void usecase_animated_counter()
{
    note("Statistics that count up when they come into view. Common in landing pages and dashboards.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Both statics persist across frames. The button flips running and zeroes time, so Animate
    // restarts every count from 0 and Reset returns the cards to their idle look.
    static bool running = false;
    static float time = 0.0f;
    struct Card
    {
        const char* label;
        int target;
        const char* suffix;
        float delay;
    };
    // Each card's delay staggers its start. Rating's target of 49 is shown in tenths by the "/5"
    // branch below, so the count ends at 4.9/5.
    static const Card cards[4] = {{"Users", 12847, "", 0.0f}, {"Revenue", 94, "K", 0.1f}, {"Growth", 127, "%", 0.2f},
                                  {"Rating", 49, "/5", 0.3f}};

    // The label follows running. Either press zeroes time, so a second Animate replays the counts
    // from the start.
    if (ImGui::Button(running ? "Reset" : "Animate"))
    {
        running = !running;
        time = 0;
    }
    if (running)
        time += dt;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImFont* first_font = ImGui::GetIO().Fonts->Fonts[0];
    for (int i = 0; i < 4; ++i)
    {
        const Card& card = cards[i];
        // When the counters are not running, every card shows 0 at 90% size.
        int n = 0;
        float k = 0.9f;
        if (running)
        {
            // u is the time since this card's own delay. While u is negative the count input is
            // held at 0. For example, Revenue at time 0.7 gives u = 0.6, so the count runs at 0.6
            // / 1.2 = 0.5 of its ease. Every count reaches its target once u reaches 1.2 s, which
            // is time 1.5 for Rating.
            const float u = time - card.delay;
            const float p = iam_eval_preset(iam_ease_out_expo, u > 0 ? ImClamp(u / 1.2f, 0.0f, 1.0f) : 0.0f);
            // Truncation keeps n an integer that climbs towards target. For Users with p = 0.5, n
            // is 6423.
            n = static_cast<int>(card.target * p);
            // The pop from 0.9 to full size runs over the first 0.4 s after the delay. The clamp
            // also holds a negative u at 0.
            k = 0.9f + 0.1f * iam_eval_preset(iam_ease_out_back, ImClamp(u / 0.4f, 0.0f, 1.0f));
        }
        // Cards are 140 px wide with 16 px gaps, so card i is centred at o.x + 156 * i + 70. Card
        // 2, for example, is centred at o.x + 382. Each card is 100 px tall, centred 50 px below
        // the top.
        const ImVec2 c(o.x + i * (140 + 16) + 70, o.y + 50);
        // The half extents scale with k. At the idle k of 0.9 a card measures 126 by 90 px.
        const ImVec2 half(70 * k, 50 * k);
        dl->AddRectFilled(c - half, c + half, IM_COL32(40, 44, 55, 255), 8.0f);
        char text[32];
        // Only the "/5" card divides by ten and prints one decimal, so 49 becomes "4.9/5". Every
        // other card prints the integer and its suffix.
        if (std::strcmp(card.suffix, "/5") == 0)
            snprintf(text, sizeof text, "%.1f%s", n / 10.0f, card.suffix);
        else
            snprintf(text, sizeof text, "%d%s", n, card.suffix);
        // The number is drawn with the atlas's first font at its base size. The pop restores the
        // previous font before the label is drawn.
        ImGui::PushFont(first_font, first_font->LegacySize);
        text_centered_x(dl, c.x, c.y - 20, IM_COL32(91, 194, 231, 255), text);
        ImGui::PopFont();
        text_centered_x(dl, c.x, c.y + 10, IM_COL32(140, 140, 150, 255), card.label);
    }
    // The row of cards ends at o.y + 100, and the cursor moves 16 px further down. The Dummy item
    // that follows makes the moved cursor count towards the window's content size.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 116));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Typewriter Text
//-------------------------------------------------------------------------------------------------

void usecase_typewriter_text()
{
    note("Text that types out character by character with a blinking cursor. Classic effect for hero sections and "
         "intros.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The four lines are shown in turn, and line wraps back to 0 after the last one.
    static const char* lines[4] = {"Welcome to VaVove", "Beautiful Animations", "Made Simple", "For Dear ImGui"};
    // t serves three phases: typing, a hold once typing is done, and deleting. It is zeroed at
    // each switch between them.
    static float t = 0.0f;
    static bool deleting = false;
    static int line = 0;

    t += dt;
    const int L = static_cast<int>(std::strlen(lines[line]));
    int shown = 0;
    bool typed = false;
    if (!deleting)
    {
        // Typing runs at 12 characters per second. "Made Simple" (L = 11) is fully shown from t =
        // 11 / 12, about 0.92 s.
        shown = static_cast<int>(t * 12);
        if (shown >= L)
        {
            shown = L;
            typed = true;
            // The full line is held for 2 s after typing finishes. For L = 11, deleting starts
            // once t passes about 2.92 s.
            if (t > L / 12.0f + 2)
            {
                deleting = true;
                t = 0;
            }
        }
    }
    else
    {
        typed = true;
        // Deleting runs at 30 characters per second, faster than typing. typed stays true so the
        // cursor keeps blinking.
        shown = L - static_cast<int>(t * 30);
        // Once the last character is gone, the frame shows an empty line and the next line starts
        // typing from t = 0.
        if (shown < 1)
        {
            shown = 0;
            deleting = false;
            line = (line + 1) % 4;
            t = 0;
        }
    }
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 60);
    dl->AddRectFilled(o, o + size, IM_COL32(20, 22, 30, 255), 4.0f);
    char buffer[256];
    // "%.*s" prints only the first shown characters, so the source string needs no copy or
    // truncation. Every line fits in the buffer.
    snprintf(buffer, sizeof buffer, "%.*s", shown, lines[line]);
    const ImVec2 p(o.x + 20, o.y + (60 - ImGui::GetTextLineHeight()) / 2);
    dl->AddText(p, IM_COL32(220, 220, 230, 255), buffer);
    // While characters are still being typed, the cursor stays solid. After that it blinks with a
    // period of 2π / 6, about 1.05 s, and is visible about half of that.
    const bool visible = sinf(6 * t) > 0 || !typed;
    // The cursor sits 2 px after the measured width of the visible text.
    const float x = p.x + ImGui::CalcTextSize(buffer).x + 2;
    dl->AddRectFilled(ImVec2(x, p.y), ImVec2(x + 2, p.y + ImGui::GetTextLineHeight()),
                      IM_COL32(91, 194, 231, visible ? 255 : 0));
    ImGui::Dummy(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Tags
//-------------------------------------------------------------------------------------------------

void usecase_animated_tags()
{
    note("Add and remove skill tags with smooth animations:");
    // This use case takes the raw frame time, not the clamped one the other text examples use.
    const float dt = ImGui::GetIO().DeltaTime;
    const float s = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // present is the state the tag is heading to. last_scale and last_hover keep the values the
    // tweens returned this frame, and the Add row reads last_scale.
    struct Tag
    {
        const char* label;
        ImU32 colour;
        bool present;
        float last_scale;
        float last_hover;
    };
    // The first four tags start present and the last four start absent.
    static Tag tags[8] = {
        {"DirectX", IM_COL32(0, 120, 215, 255), true, 0, 0},     {"Vulkan", IM_COL32(172, 31, 45, 255), true, 0, 0},
        {"OpenGL", IM_COL32(91, 178, 74, 255), true, 0, 0},      {"HLSL", IM_COL32(255, 140, 0, 255), true, 0, 0},
        {"GLSL", IM_COL32(100, 200, 100, 255), false, 0, 0},     {"Raytracing", IM_COL32(118, 185, 0, 255), false, 0, 0},
        {"Shaders", IM_COL32(180, 100, 220, 255), false, 0, 0},  {"GPU", IM_COL32(230, 190, 0, 255), false, 0, 0},
    };

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 280);
    dl->AddRectFilled(o, o + size, IM_COL32(30, 35, 45, 255), 8.0f);
    // The row height, padding and gap all scale with font_unit, so the layout grows with the font.
    const float h = 28 * s, pad = 10 * s, gap = 8 * s;
    ImVec2 pen(o.x + 16 * s, o.y + 16 * s);
    for (int i = 0; i < 8; ++i)
    {
        Tag& tag = tags[i];
        ImGui::PushID(i);
        // The scale tween runs while tag i's ID is pushed. It heads to 1 or 0 over 0.6 s with an
        // ease-out-back.
        const float scale = tween("tag", "scale", tag.present ? 1.0f : 0.0f, 0.6f, iam_ease_out_back, dt);
        tag.last_scale = scale;
        // Below 0.02 a tag takes no space and submits no remove button, so the tags after it close
        // the gap.
        if (scale > 0.02f)
        {
            const ImVec2 ls = ImGui::CalcTextSize(tag.label);
            // A pill's width is its text plus two paddings plus 18 units for the cross, all times
            // scale. At scale 0.5 the pill is half as wide, so the pills to its right slide left
            // while it shrinks.
            const float w = (ls.x + 2 * pad + 18 * s) * scale;
            // A pill that would pass the right margin of 16 units wraps to the start of the next
            // row.
            if (pen.x + w > o.x + size.x - 16 * s)
            {
                pen.x = o.x + 16 * s;
                pen.y += h + gap;
            }
            // The pill stays centred vertically in its row. At scale 0.5, for example, ph is 14
            // units and top is pen.y + 7 units.
            const float top = pen.y + (h - h * scale) / 2, ph = h * scale;
            dl->AddRectFilled(ImVec2(pen.x, top), ImVec2(pen.x + w, top + ph), tag.colour, ph / 2);
            // The text alpha stays at 0 until scale reaches 0.25 and is full from 0.75. The clamp
            // caps any overshoot of the ease-out-back above 1.
            const float a = ImClamp(2 * scale - 0.5f, 0.0f, 1.0f);
            dl->AddText(ImVec2(pen.x + pad * scale, top + (ph - ls.y * scale) / 2), rgba(30, 30, 30, static_cast<int>(255 * a)),
                        tag.label);
            const float r = 12 * s * scale;
            // q is the centre of the remove cross, near the pill's right end. The cross also
            // scales with the pill.
            const ImVec2 q(pen.x + w - pad * scale - 0.3f * r, top + ph / 2);
            ImGui::SetCursorScreenPos(q - ImVec2(0.7f * r, 0.7f * r));
            // (a shrinking pill keeps a hit area of at least a pixel)
            if (ImGui::InvisibleButton("##remove", ImVec2(ImMax(1.4f * r, 1.0f), ImMax(1.4f * r, 1.0f))))
                tag.present = false;
            // The hover tween takes 0.15 s and drives both the size and the colour of the cross.
            const float hover = tween("tag", "xhover", ImGui::IsItemHovered() ? 1.0f : 0.0f, 0.15f, iam_ease_out_cubic, dt);
            tag.last_hover = hover;
            const float d = 0.25f * r * (1 + 0.4f * hover);
            // Hover blends the cross from dark grey (30, 30, 30) to red (200, 0, 0). The cross
            // fades in with the label alpha.
            const ImU32 col = rgba_f(30 + 170 * hover, 30 - 30 * hover, 30 - 30 * hover, 255 * a);
            dl->AddLine(q - ImVec2(d, d), q + ImVec2(d, d), col, (2 + hover) * s * scale);
            dl->AddLine(ImVec2(q.x + d, q.y - d), ImVec2(q.x - d, q.y + d), col, (2 + hover) * s * scale);
            pen.x += w + gap;
        }
        ImGui::PopID();
    }
    // The Add row sits 8 px below the 280 px panel.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 288));
    ImGui::TextUnformatted("Add:");
    ImGui::SameLine();
    for (int i = 0; i < 8; ++i)
    {
        Tag& tag = tags[i];
        // This loop runs after the pills have been drawn, so last_scale holds this frame's value.
        // A tag gets an Add button only once it is absent and has shrunk below 0.1.
        if (tag.present || tag.last_scale >= 0.1f)
            continue;
        // Adding 100 to the ID keeps these buttons apart from the pills' IDs, 0 to 7.
        ImGui::PushID(i + 100);
        if (ImGui::SmallButton(tag.label))
            tag.present = true;
        // SameLine keeps all the buttons on one row. NewLine then ends the row, even when no
        // button was submitted.
        ImGui::SameLine();
        ImGui::PopID();
    }
    ImGui::NewLine();
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Highlight Text
//-------------------------------------------------------------------------------------------------

void usecase_highlight_text()
{
    note("Text with animated highlight marker effect.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Set and cleared by the button below, and persists across frames.
    static bool highlighted = false;

    const ImVec2 o = ImGui::GetCursorScreenPos();
    const char* text = "This is highlighted text";
    const ImVec2 ts = ImGui::CalcTextSize(text);
    // The marker's width eases to the text's width, or to 0, over 0.4 s.
    const float width = tween("hl_w", "hw", highlighted ? ts.x : 0.0f, 0.4f, iam_ease_out_quad, dt);
    // A marker narrower than a pixel is skipped. The marker is drawn before the text so the text
    // sits on top, and it reaches 4 scaled px below the text.
    if (width > 1)
        dl->AddRectFilled(o, ImVec2(o.x + width, o.y + ts.y + 4 * s), IM_COL32(255, 230, 100, 100), 2 * s);
    dl->AddText(o, IM_COL32_WHITE, text);
    // The toggle button goes 15 scaled px below the text.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + ts.y + 15 * s));
    if (ImGui::Button(highlighted ? "Remove Highlight" : "Highlight"))
        highlighted = !highlighted;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Label
//-------------------------------------------------------------------------------------------------

void usecase_animated_label()
{
    note("Label with animated entrance and color transition.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A status of 0 shows nothing. Values 1 to 3 index texts and colours, whose entries at 0 are
    // never drawn.
    static int status = 0;
    static const char* texts[4] = {"", "Pending...", "Success!", "Error!"};
    static const ImU32 colours[4] = {0, IM_COL32(255, 200, 50, 255), IM_COL32(76, 175, 80, 255),
                                     IM_COL32(220, 60, 60, 255)};

    // o is taken before the buttons, so the label sits 35 scaled px below the top of the button
    // row.
    const ImVec2 o = ImGui::GetCursorScreenPos();
    if (ImGui::Button("Pending"))
        status = 1;
    ImGui::SameLine();
    if (ImGui::Button("Success"))
        status = 2;
    ImGui::SameLine();
    if (ImGui::Button("Error"))
        status = 3;
    if (status != 0)
    {
        const ImVec2 l(o.x, o.y + 35 * s);
        // The target is always 1 and the tween only runs once a status exists. The pop-in
        // therefore plays on the first appearance, and a later status changes the text and colour
        // without a new pop.
        const float scale = tween("lbl_s", "ls", 1.0f, 0.3f, iam_ease_out_back, dt);
        const ImVec2 ts = ImGui::CalcTextSize(texts[status]);
        // The box is the text plus 10 scaled px of padding on each side, and 5 above and below,
        // all times the pop scale.
        dl->AddRectFilled(l, l + ImVec2((ts.x + 20 * s) * scale, (ts.y + 10 * s) * scale), colours[status], 4 * s);
        dl->AddText(l + ImVec2(10 * s * scale, 5 * s * scale), IM_COL32_WHITE, texts[status]);
    }
    // A fixed 75 scaled px is reserved below o whether or not a label is showing.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 75 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Scrolling Marquee
//-------------------------------------------------------------------------------------------------

void usecase_scrolling_marquee()
{
    note("Horizontal scrolling text marquee animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float offset = 0.0f;

    // The offset moves left at 50 px per second, which is not scaled with the font.
    offset -= 50 * dt;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 box(250 * s, 25 * s);
    dl->AddRectFilled(o, o + box, IM_COL32(40, 45, 55, 255), 4 * s);
    const char* text = "Breaking News: VaVove makes UI animations easy and beautiful!";
    const float tw = ImGui::CalcTextSize(text).x;
    // Once the text's right end passes the box's left edge, the text restarts at the box's right
    // edge, 250 * s.
    if (offset < -tw)
        offset = 250 * s;
    // The clip rect keeps the text inside the box while it slides in and out.
    ImGui::PushClipRect(o, o + box, true);
    dl->AddText(ImVec2(o.x + offset, o.y + (box.y - ImGui::GetFontSize()) / 2), IM_COL32_WHITE, text);
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + box.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Countdown Display
//-------------------------------------------------------------------------------------------------

void usecase_countdown_display()
{
    note("Animated countdown timer with flip-style digits.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The countdown starts at 99 s and wraps back to 99 when it falls below 0, so n stays between
    // 0 and 99.
    static float remaining = 99.0f;

    remaining -= dt;
    if (remaining < 0)
        remaining = 99.0f;
    // Truncation gives whole seconds. For example, 42.7 s gives n = 42, shown as "4" and "2".
    const int n = static_cast<int>(remaining);
    // Each digit is its own one-character string so that each box can centre it on its own.
    const char digits[2][2] = {{static_cast<char>('0' + n / 10), '\0'}, {static_cast<char>('0' + n % 10), '\0'}};
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const ImVec2 box(40 * s, 50 * s);
    for (int i = 0; i < 2; ++i)
    {
        // The boxes are 40 scaled px wide and 48 apart, which leaves an 8 px gap.
        const ImVec2 p(o.x + i * 48 * s, o.y);
        dl->AddRectFilled(p, p + box, IM_COL32(50, 55, 65, 255), 4 * s);
        // The scope ends with each pass of the loop, so only the digits are enlarged 2.5 times.
        FontScaleScope big(2.5f);
        text_centered(dl, p + box * 0.5f, IM_COL32_WHITE, digits[i]);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + box.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Word Cloud
//-------------------------------------------------------------------------------------------------

void usecase_word_cloud()
{
    note("Animated word cloud with hover effects.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    struct Word
    {
        const char* text;
        // base multiplies the text size. at is an unscaled offset inside the cloud that is
        // multiplied by s when drawn.
        float base;
        ImVec2 at;
    };
    static const Word words[7] = {{"Animation", 1.5f, ImVec2(20, 20)}, {"ImGui", 1.2f, ImVec2(240, 10)},
                                  {"Tween", 1.3f, ImVec2(400, 80)},    {"UI", 1.0f, ImVec2(100, 90)},
                                  {"Design", 1.1f, ImVec2(320, 110)},  {"Code", 0.9f, ImVec2(20, 150)},
                                  {"Fast", 1.4f, ImVec2(200, 140)}};

    const ImVec2 o = ImGui::GetCursorScreenPos();
    // The cloud's box is 560 by 200 px times the font scale.
    dl->AddRectFilled(o, o + ImVec2(560, 200) * s, IM_COL32(30, 35, 45, 255), 8 * s);
    // Adding the index to this one base ID gives each word its own tween.
    const ImGuiID wc = ImGui::GetID("wc");
    for (int i = 0; i < 7; ++i)
    {
        const Word& w = words[i];
        const ImVec2 p = o + w.at * s;
        // b doubles base. "Animation", for example, rests at 3 and grows towards 3.6 when hovered.
        const float b = 2 * w.base;
        ImGui::SetCursorScreenPos(p);
        ImGui::PushID(i);
        // The hit area is the text measured at the current font size times the resting scale b, so
        // it does not grow with the hover.
        ImGui::InvisibleButton("word", ImGui::CalcTextSize(w.text) * b);
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // A hovered word eases to 1.2 * b over 0.15 s with an ease-out-back.
        const float size = tween(wc + static_cast<ImGuiID>(i), "ws", hovered ? 1.2f * b : b, 0.15f, iam_ease_out_back, dt);
        // The first frame's size is 0 (the tween starts there): no font has size 0, so nothing is drawn yet.
        if (size < 0.01f)
            continue;
        // The scope enlarges only this word's text and ends with each pass of the loop.
        FontScaleScope scaled(size);
        dl->AddText(p, hovered ? IM_COL32(100, 200, 255, 255) : IM_COL32(200, 200, 210, 255), w.text);
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 200 * s + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Tooltip Text
//-------------------------------------------------------------------------------------------------

void usecase_animated_tooltip_text()
{
    note("Text with animated tooltip on hover.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Adds 10 scaled px of space before the text.
    ImGui::Dummy(ImVec2(0, 10 * s));
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const char* text = "Hover over me";
    const ImVec2 ts = ImGui::CalcTextSize(text);
    dl->AddText(o, IM_COL32(100, 150, 255, 255), text);
    dl->AddLine(ImVec2(o.x, o.y + ts.y), ImVec2(o.x + ts.x, o.y + ts.y), IM_COL32(100, 150, 255, 128), s);
    // The cursor is still at o, so this invisible button lies over the drawn text and gives it a
    // hover state.
    ImGui::InvisibleButton("tip_text", ts);
    const bool hovered = ImGui::IsItemHovered();
    // t eases over 0.5 s with an ease-out-back, so it can overshoot 1 before it settles.
    const float t = tween("tip_s", "ts", hovered ? 1.0f : 0.0f, 0.5f, iam_ease_out_back, dt);
    if (t > 0.01f)
    {
        // The tooltip's top is 35 scaled px above the text. At t = 1 its box ends 10 px above the
        // text, and its 6 px arrow points down at it.
        const ImVec2 q(o.x, o.y - 35 * s);
        const float height = 25 * s * t;
        // The box, arrow and text all fade and grow with t.
        const ImU32 col = rgba_f(50, 55, 65, t * 255);
        dl->AddRectFilled(q, q + ImVec2(150 * s * t, height), col, 4 * s);
        dl->AddTriangleFilled(ImVec2(q.x + 10 * s, q.y + height), ImVec2(q.x + 20 * s, q.y + height),
                              ImVec2(q.x + 15 * s, q.y + height + 6 * s), col);
        dl->AddText(q + ImVec2(8 * s, 5 * s), rgba_f(200, 200, 210, t * 255), "This is a tooltip!");
    }
    // The cursor goes 15 scaled px below the text.
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + ts.y + 15 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Character Reveal
//-------------------------------------------------------------------------------------------------

void usecase_character_reveal()
{
    note("Text with per-character reveal animation.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // time keeps growing until Replay zeroes it, which restarts the reveal.
    static float time = 0.0f;

    time += dt;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const char* text = "Welcome to VaVove!";
    float x = o.x;
    for (int i = 0; text[i] != '\0'; ++i)
    {
        // Each character starts 0.05 s after the one before and takes 1 / 3 s to appear. Character
        // 4, for example, starts at 0.2 s and is fully in at about 0.53 s.
        const float r = ImClamp((time - 0.05f * i) * 3, 0.0f, 1.0f);
        // Each character drops from 20 scaled px above into place as it fades in. The begin and
        // end pointers draw just that one character.
        dl->AddText(ImVec2(x, o.y - 20 * s * (1 - r)), rgba_f(255, 255, 255, r * 255), text + i, text + i + 1);
        // x advances by the width of each character measured on its own.
        x += ImGui::CalcTextSize(text + i, text + i + 1).x;
    }
    ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 30 * s));
    if (ImGui::Button("Replay"))
        time = 0;
}

namespace {
// Lists each use case with its title, in display order.
const Widget text_widgets[] = {
    {"Animated Counter", usecase_animated_counter},
    {"Typewriter Text", usecase_typewriter_text},
    {"Animated Tags", usecase_animated_tags},
    {"Highlight Text", usecase_highlight_text},
    {"Animated Label", usecase_animated_label},
    {"Scrolling Marquee", usecase_scrolling_marquee},
    {"Countdown Display", usecase_countdown_display},
    {"Word Cloud", usecase_word_cloud},
    {"Animated Tooltip Text", usecase_animated_tooltip_text},
    {"Character Reveal", usecase_character_reveal},
};
}

// IM_ARRAYSIZE gives the count, so adding an entry to the table updates it.
const WidgetGroup text_group = {"Text & Display", text_widgets, IM_ARRAYSIZE(text_widgets)};

} // namespace gallery
