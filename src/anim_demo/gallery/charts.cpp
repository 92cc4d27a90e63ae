// Group "Data Visualization": a bar chart, a scrolling line chart, a donut chart with hover, a stacked area
// chart, a heat map, sparklines, a radar chart, a gauge with a needle, a flow diagram with particles, a funnel, a
// scatter plot that regroups into clusters and a dashboard of progress rings, in that order. Each keeps its data
// in arrays and chases it with one float tween per drawn value, so new data morphs into place.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

namespace {

// Draws twelve animated chart demos with ImGui's draw list and registers them as the "Data
// Visualization" gallery group. Each demo keeps its targets in function-local static arrays that
// persist across frames, and changes them from a button, slider or timer. Every frame, each target
// goes through a tween keyed by chart name, index and channel, and the result is drawn. Inside one
// chart, each drawn value therefore needs its own index/channel pair. A chart draws on the
// background from chart_canvas, which leaves the cursor where it was, and must finish with
// end_canvas to reserve its space. heat_colour and sankey_particle_count sit outside the anonymous
// namespace, so other files can link to them.
constexpr ImU32 kBlue = IM_COL32(91, 194, 231, 255);
constexpr ImU32 kGreen = IM_COL32(76, 175, 80, 255);
constexpr ImU32 kOrange = IM_COL32(255, 152, 0, 255);
constexpr ImU32 kPink = IM_COL32(233, 30, 99, 255);
constexpr ImU32 kPurple = IM_COL32(156, 39, 176, 255);
constexpr ImU32 kCyan = IM_COL32(0, 188, 212, 255);
constexpr ImU32 kCanvas = IM_COL32(25, 28, 35, 255);

// A random fraction: rand() % modulo / 100, from the gallery's seeded generator.
float random_fraction(int modulo) { return static_cast<float>(random_int() % modulo) / 100.0f; }

// The chart's float tween: identifier GetID(id) + index, out of a crossfade from 0.
float chart_tween(const char* id, int index, const char* channel, float target, float duration, int ease, float dt)
{
    // The chart name plus the index names the tween, and the channel separates values that share
    // an index, such as a pie segment's size and its hover pop, which both use index i. The caller
    // draws the returned value this frame; target is where it heads with the given duration and
    // ease.
    return tween(id_plus(id, index), channel, target, duration, ease, dt);
}

// The canvas every chart draws on, at the cursor; returns its corner.
ImVec2 chart_canvas(ImDrawList* dl, float W, float H)
{
    // Only the background rect is drawn and the ImGui cursor is not moved, so the caller draws in
    // absolute screen coordinates from the returned corner and must close with end_canvas(pos, H).
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(pos, pos + ImVec2(W, H), kCanvas, 4.0f);
    return pos;
}

// Puts the cursor 8 pixels below the canvas bottom and submits a one-pixel Dummy item, so the next
// widget lays out below the chart and the window's content size includes it.
void end_canvas(ImVec2 pos, float H)
{
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + H + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

// A ring piece from angle `start` over `sweep` as quads of at most 0.1 radians.
void ring_arc(ImDrawList* dl, ImVec2 c, float r_in, float r_out, float start, float sweep, ImU32 col)
{
    // Splits the sweep into n equal pieces of at most 0.1 radians: a full turn of 6.283 gives n =
    // 62 + 1 = 63 pieces of about 0.0997. A zero sweep still yields n = 1 and a zero-width quad.
    const int n = static_cast<int>(sweep / 0.1f) + 1;
    for (int k = 0; k < n; ++k)
    {
        // Angles grow clockwise on screen because ImGui's y axis points down; neighbouring quads
        // share their edge angles, so the pieces meet without gaps.
        const float a0 = start + sweep * k / n, a1 = start + sweep * (k + 1) / n;
        const ImVec2 d0(cosf(a0), sinf(a0)), d1(cosf(a1), sinf(a1));
        dl->AddQuadFilled(c + d0 * r_in, c + d0 * r_out, c + d1 * r_out, c + d1 * r_in, col);
    }
}

// Mixes a and b per channel as (1 - m)·a + m·b, truncated to int, and replaces both alphas with
// alpha. With m = 0.5, red 91 and 156 give 123.
ImU32 blend_rgb(ImU32 a, ImU32 b, float m, int alpha)
{
    auto ch = [&](int shift) {
        return static_cast<int>((1 - m) * ((a >> shift) & 0xFF) + m * ((b >> shift) & 0xFF));
    };
    return rgba(ch(IM_COL32_R_SHIFT), ch(IM_COL32_G_SHIFT), ch(IM_COL32_B_SHIFT), alpha);
}

} // namespace

// Maps a value onto a ramp of three straight RGB pieces: 0 gives (50, 100, 200), 0.33 gives (100,
// 255, 100), 0.66 gives (255, 200, 50) and 1 gives (255, 50, 0). Neighbouring pieces agree where
// they meet, so the ramp has no jumps. For v = 0.5, t = 0.17 / 0.33 ≈ 0.52, giving about (180,
// 227, 74).
ImU32 heat_colour(float v)
{
    float r, g, b;
    if (v < 0.33f)
    {
        const float t = v / 0.33f;
        r = 50 + 50 * t, g = 100 + 155 * t, b = 200 - 100 * t;
    }
    else if (v < 0.66f)
    {
        const float t = (v - 0.33f) / 0.33f;
        r = 100 + 155 * t, g = 255 - 55 * t, b = 100 - 50 * t;
    }
    else
    {
        const float t = (v - 0.66f) / 0.34f;
        r = 255, g = 200 - 150 * t, b = 50 - 50 * t;
    }
    return rgba_f(r, g, b, 255);
}

// Truncates 20 × value: a value of 0.2 gives 4 particles, and 0.07 gives 1.4, so 1.
int sankey_particle_count(float value) { return static_cast<int>(20 * value); }

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Bar Chart
//-------------------------------------------------------------------------------------------------

void usecase_animated_bar_chart()
{
    note("Bar chart with animated data transitions:");
    // data holds the targets the tweens chase. shown receives each frame's tweened height, and
    // both the bar and its percent label read it, so they move together.
    static float data[6] = {0.6f, 0.8f, 0.45f, 0.9f, 0.55f, 0.75f};
    static float shown[6] = {0.6f, 0.8f, 0.45f, 0.9f, 0.55f, 0.75f};
    static const char* labels[6] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    static const ImU32 colours[6] = {kBlue, kGreen, kOrange, kPink, kPurple, kCyan};
    // Each new target is 0.2 plus 0 to 0.79, so bars stay between 20% and 99% of the plot height.
    if (ImGui::Button("Randomize Data##BarChart"))
        for (float& d : data)
            d = 0.2f + random_fraction(80);
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 350;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // The plot has a 30-unit margin on every side plus 20 units at the bottom for month labels.
    // Each bar gets a sixth of the plot width less 10 units, and sits 5 units into its slot so the
    // gaps are equal. y0 is the baseline that bars grow up from.
    const float m = 30 * u, cw = W - 2 * m, ch = H - 2 * m - 20 * u;
    const float bw = cw / 6 - 10 * u, y0 = pos.y + m + ch;
    for (int i = 0; i < 6; ++i)
    {
        // Each bar owns tween index i on the "height" channel, so all six move independently
        // toward their new targets.
        shown[i] = chart_tween("barchart", i, "height", data[i], 0.5f, iam_ease_out_elastic, dt);
        const float x = pos.x + m + i * cw / 6 + 5 * u;
        const float h = shown[i] * ch;
        dl->AddRectFilled(ImVec2(x, y0 - h), ImVec2(x + bw, y0), colours[i], 4.0f);
        char val[16];
        // A height of 0.754 prints as "75%"; the label is placed just above the bar's current top.
        snprintf(val, sizeof val, "%.0f%%", shown[i] * 100);
        text_centered_x(dl, x + bw / 2, y0 - h - ImGui::CalcTextSize(val).y - 4 * u, IM_COL32(200, 200, 210, 255), val);
        text_centered_x(dl, x + bw / 2, pos.y + H - m - 10 * u, IM_COL32(150, 150, 160, 255), labels[i]);
    }
    dl->AddLine(ImVec2(pos.x + m - 5 * u, y0), ImVec2(pos.x + W - m + 5 * u, y0), IM_COL32(60, 65, 80, 255), 2 * u);
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Line Chart
//-------------------------------------------------------------------------------------------------

void usecase_animated_line_chart()
{
    note("Line chart with animated real-time data:");
    // data holds the 20 target points and shown the drawn ones; filled makes the seeding below run
    // once, on the first call.
    static float data[20], shown[20];
    static bool filled = false;
    static float shift_timer = 0.0f;
    if (!filled)
    {
        for (int i = 0; i < 20; ++i)
            data[i] = shown[i] = 0.3f + (i % 5) * 0.1f + sinf(0.5f * i) * 0.2f;
        filled = true;
    }
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Every 1.5 seconds the targets shift one place left and a new value enters at index 19. Each
    // index keeps its own tween, so every point glides toward its right neighbour's old value,
    // which reads as scrolling. The timer resets to 0, dropping any time past 1.5, so one long
    // frame causes only one shift.
    shift_timer += dt;
    if (shift_timer > 1.5f)
    {
        shift_timer = 0;
        for (int i = 0; i < 19; ++i)
            data[i] = data[i + 1];
        // The new point lies between 0.2 and 0.79.
        data[19] = 0.2f + random_fraction(60);
    }
    const float W = ImGui::GetContentRegionAvail().x, H = 140;
    const ImVec2 pos = chart_canvas(dl, W, H);
    const float m = 20 * u, cw = W - 2 * m, ch = H - 2 * m;
    // Five horizontal grid lines at 0, 25, 50, 75 and 100% of the plot height.
    for (int k = 0; k <= 4; ++k)
    {
        const float y = pos.y + m + (k / 4.0f) * ch;
        dl->AddLine(ImVec2(pos.x + m, y), ImVec2(pos.x + W - m, y), IM_COL32(45, 50, 60, 255), 1.0f);
    }
    ImVec2 prev;
    for (int i = 0; i < 20; ++i)
    {
        shown[i] = chart_tween("linechart", i, "val", data[i], 0.4f, iam_ease_out_cubic, dt);
        // x spreads the 20 points evenly, with i / 19 reaching 1 at the last point. y is flipped
        // with 1 - value because screen y grows downward, so a value of 1 sits at the top margin.
        const ImVec2 p(pos.x + m + (i / 19.0f) * cw, pos.y + m + (1 - shown[i]) * ch);
        // Each segment joins this point to the previous one, so the first point only seeds prev.
        if (i > 0)
            dl->AddLine(prev, p, kBlue, 2 * u);
        prev = p;
    }
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Animated Pie Chart
//-------------------------------------------------------------------------------------------------

void usecase_animated_pie_chart()
{
    note("Donut chart with animated segment transitions:");
    static float data[5] = {0.3f, 0.25f, 0.2f, 0.15f, 0.1f};
    static float shown[5] = {0.3f, 0.25f, 0.2f, 0.15f, 0.1f};
    // hovered is the segment under the mouse this frame, or -1. It is reset every frame before the
    // hit tests, and the legend reads it after the segment loop.
    static int hovered = -1;
    static const char* labels[5] = {"Product A", "Product B", "Product C", "Product D", "Other"};
    static const ImU32 colours[5] = {kBlue, kGreen, kOrange, kPink, kPurple};
    if (ImGui::Button("Shuffle##PieChart"))
    {
        // Each raw share is 0.1 to 0.49, and all are then divided by their sum so the targets
        // total 1: raw 0.4, 0.1, 0.2, 0.3 and 0.25 sum to 1.25 and become 0.32, 0.08, 0.16, 0.24
        // and 0.2.
        float sum = 0;
        for (float& d : data)
            sum += (d = 0.1f + random_fraction(40));
        for (float& d : data)
            d /= sum;
    }
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 320;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // The donut centre sits 110 units in from the left, leaving room for the legend that starts at
    // 200 units.
    const ImVec2 c(pos.x + 110 * u, pos.y + 0.55f * H);
    const float ro = 70 * u, ri = 40 * u;
    const ImVec2 md = ImGui::GetIO().MousePos - c;
    const float d = sqrtf(md.x * md.x + md.y * md.y);
    // Turns the mouse direction into an angle measured clockwise from 12 o'clock. atan2 is 0 to
    // the right and grows clockwise with y down, so adding a quarter turn puts straight up at 0
    // and straight right at π/2. The two checks then fold the angle into [0, 2π).
    float mouse_angle = atan2f(md.y, md.x) + 1.5707964f;
    if (mouse_angle < 0)
        mouse_angle += 6.2831855f;
    if (mouse_angle >= 6.2831855f)
        mouse_angle -= 6.2831855f;
    hovered = -1;
    // start runs in the same clockwise-from-top frame as mouse_angle for the hit tests.
    // screen_start is the same angle shifted back a quarter turn, so drawing begins at the top.
    float start = 0, screen_start = -1.5707964f;
    for (int i = 0; i < 5; ++i)
    {
        shown[i] = chart_tween("pie", i, "val", data[i], 0.5f, iam_ease_out_cubic, dt);
        // A share of 0.25 sweeps a quarter turn, π/2.
        const float sweep = shown[i] * 3.1415927f * 2;
        // The mouse must lie in the ring from the inner radius out to 1.2 times the outer one,
        // which includes a popped-out edge. The second angle test catches a segment whose end
        // passes 2π, which happens while the tweened shares sum past 1 mid-transition; the wrapped
        // part is matched from angle 0.
        if (ri <= d && d <= ro * 1.2f &&
            ((start <= mouse_angle && mouse_angle < start + sweep) || mouse_angle < start + sweep - 6.2831855f))
            hovered = i;
        start += sweep;
        // The pop tween for i is read after i's hit test, so a segment starts moving outward on
        // the same frame it becomes hovered. Both radii move out by up to 8 units.
        const float pop = chart_tween("pie", i, "hover", i == hovered ? 1.0f : 0.0f, 0.15f, iam_ease_out_cubic, dt);
        const float o = pop * 8 * u;
        ring_arc(dl, c, ri + o, ro + o, screen_start, sweep, colours[i]);
        screen_start += sweep;
    }
    const float x0 = pos.x + 200 * u;
    for (int i = 0; i < 5; ++i)
    {
        const float y = pos.y + 10 * u + 22 * u * i;
        dl->AddRectFilled(ImVec2(x0, y), ImVec2(x0 + 16 * u, y + 16 * u), colours[i], 2.0f);
        char label[64];
        snprintf(label, sizeof label, "%s (%.0f%%)", labels[i], shown[i] * 100);
        // With nothing hovered, every legend row is fully opaque; while a segment is hovered, the
        // other rows fade to alpha 120.
        dl->AddText(ImVec2(x0 + 24 * u, y), IM_COL32(200, 200, 210, hovered == i || hovered < 0 ? 255 : 120), label);
    }
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Area Chart
//-------------------------------------------------------------------------------------------------

void usecase_area_chart()
{
    note("Stacked area chart with smooth transitions:");
    static float a_shown[10] = {0.2f, 0.3f, 0.25f, 0.4f, 0.35f, 0.5f, 0.45f, 0.55f, 0.5f, 0.6f};
    static float b_shown[10] = {0.15f, 0.2f, 0.25f, 0.2f, 0.3f, 0.25f, 0.35f, 0.3f, 0.4f, 0.35f};
    // The *_data targets are copied once from the *_shown initial values, guarded by filled, so
    // targets and drawn values agree at the start.
    static float a_data[10], b_data[10];
    static bool filled = false;
    if (!filled)
    {
        for (int j = 0; j < 10; ++j)
            a_data[j] = a_shown[j], b_data[j] = b_shown[j];
        filled = true;
    }
    if (ImGui::Button("Update Data##AreaChart"))
        for (int j = 0; j < 10; ++j)
        {
            // Series A targets run from 0.15 to 0.64, and series B from 0.1 to 0.44.
            a_data[j] = 0.15f + random_fraction(50);
            b_data[j] = 0.1f + random_fraction(35);
        }
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 280;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // step splits the plot width into 9 gaps for the 10 points, and y0 is the baseline.
    const float m = 30 * u, cw = W - 2 * m, ch = H - 2 * m, step = cw / 9, y0 = pos.y + m + ch;
    // Both series are tweened before any drawing, because every quad below reads two neighbouring
    // points and needs this frame's value at both.
    for (int k = 0; k < 10; ++k)
    {
        a_shown[k] = chart_tween("area", k, "a", a_data[k], 0.5f, iam_ease_out_cubic, dt);
        b_shown[k] = chart_tween("area", k, "b", b_data[k], 0.5f, iam_ease_out_cubic, dt);
    }
    // ya is the top of series A and yab the top of B stacked on A, so B's band is the space
    // between ya and yab.
    auto x = [&](int k) { return pos.x + m + k * step; };
    auto ya = [&](int k) { return y0 - a_shown[k] * ch; };
    auto yab = [&](int k) { return y0 - (a_shown[k] + b_shown[k]) * ch; };
    // Each gap from k to k+1 becomes one quad per band, with corners ordered top-left, top-right,
    // bottom-right, bottom-left. The stacked band is drawn first, then the base band, then both
    // outlines.
    for (int k = 0; k < 9; ++k)
        dl->AddQuadFilled(ImVec2(x(k), yab(k)), ImVec2(x(k + 1), yab(k + 1)), ImVec2(x(k + 1), ya(k + 1)),
                          ImVec2(x(k), ya(k)), IM_COL32(91, 194, 231, 100));
    for (int k = 0; k < 9; ++k)
        dl->AddQuadFilled(ImVec2(x(k), ya(k)), ImVec2(x(k + 1), ya(k + 1)), ImVec2(x(k + 1), y0), ImVec2(x(k), y0),
                          IM_COL32(76, 175, 80, 150));
    for (int k = 0; k < 9; ++k)
    {
        dl->AddLine(ImVec2(x(k), ya(k)), ImVec2(x(k + 1), ya(k + 1)), kGreen, 2 * u);
        dl->AddLine(ImVec2(x(k), yab(k)), ImVec2(x(k + 1), yab(k + 1)), kBlue, 2 * u);
    }
    // Four inner grid lines at fifths of the height are drawn after the fills, so they show on top
    // of both bands.
    for (int g = 1; g <= 4; ++g)
    {
        const float y = pos.y + m + ch * g / 5;
        dl->AddLine(ImVec2(pos.x + m, y), ImVec2(pos.x + m + cw, y), IM_COL32(50, 55, 65, 255), 1.0f);
    }
    // The legend is placed from the canvas's right edge; blue stands for B and green for A,
    // matching the bands.
    const float R = pos.x + W;
    dl->AddRectFilled(ImVec2(R - 120 * u, pos.y + 20 * u), ImVec2(R - 104 * u, pos.y + 32 * u), IM_COL32(91, 194, 231, 200),
                      2.0f);
    dl->AddText(ImVec2(R - 98 * u, pos.y + 18 * u), IM_COL32(200, 200, 210, 255), "Series B");
    dl->AddRectFilled(ImVec2(R - 120 * u, pos.y + 38 * u), ImVec2(R - 104 * u, pos.y + 50 * u), IM_COL32(76, 175, 80, 200),
                      2.0f);
    dl->AddText(ImVec2(R - 98 * u, pos.y + 36 * u), IM_COL32(200, 200, 210, 255), "Series A");
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Heat Map
//-------------------------------------------------------------------------------------------------

void usecase_heat_map()
{
    note("Heat map grid with animated color transitions:");
    // Both arrays are indexed [column][row]: 8 columns by 6 rows.
    static float data[8][6], shown[8][6];
    static bool filled = false;
    if (!filled)
    {
        // Seeds every cell with 0 to 0.99 on the first call. The button later draws new targets in
        // the same range, and each colour tweens toward its target.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                data[c][r] = shown[c][r] = random_fraction(100);
        filled = true;
    }
    if (ImGui::Button("Regenerate##HeatMap"))
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                data[c][r] = random_fraction(100);
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 340;
    const ImVec2 pos = chart_canvas(dl, W, H);
    const float m = 20 * u, lw = 55 * u;
    // Cell width splits what is left after two margins and the 55-unit row-label column among 8
    // columns. Cell height splits what is left after the margins and 35 units for column labels
    // among 6 rows.
    const float cw = (W - 2 * m - 55 * u) / 8, chh = (H - 2 * m - 35 * u) / 6;
    static const char* rows[6] = {"00-04", "04-08", "08-12", "12-16", "16-20", "20-24"};
    static const char* cols[8] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Avg"};
    for (int r = 0; r < 6; ++r)
    {
        // Centres each row label vertically on its row.
        const float mid = pos.y + m + r * chh + chh / 2;
        dl->AddText(ImVec2(pos.x + 4 * u, mid - ImGui::CalcTextSize(rows[r]).y / 2), IM_COL32(120, 120, 130, 255), rows[r]);
    }
    for (int c = 0; c < 8; ++c)
        text_centered_x(dl, pos.x + m + lw + c * cw + cw / 2, pos.y + H - m - 5 * u, IM_COL32(120, 120, 130, 255), cols[c]);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c)
        {
            // Index c + 8·r gives each of the 48 cells its own tween, numbered 0 to 47: column 3
            // of row 2 is 19.
            shown[c][r] = chart_tween("heatmap", c + 8 * r, "val", data[c][r], 0.6f, iam_ease_out_cubic, dt);
            const float x = pos.x + m + lw + c * cw, y = pos.y + m + r * chh;
            // Each cell is inset 2 pixels on every side, leaving 4-pixel gutters between
            // neighbours.
            dl->AddRectFilled(ImVec2(x + 2, y + 2), ImVec2(x + cw - 2, y + chh - 2), heat_colour(shown[c][r]), 4.0f);
        }
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Sparkline
//-------------------------------------------------------------------------------------------------

void usecase_sparkline()
{
    note("Compact sparkline charts for inline data visualization:");
    // Three rows of 12 points each; shown holds the drawn values.
    static float data[3][12], shown[3][12];
    static bool filled = false;
    if (!filled)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 12; ++j)
                data[i][j] = shown[i][j] = 0.3f + random_fraction(50);
        filled = true;
    }
    if (ImGui::Button("Update Trends##Sparkline"))
        for (auto& row : data)
            for (float& v : row)
                v = 0.2f + random_fraction(60);
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static const char* names[3] = {"Revenue", "Users", "Conversion"};
    static const char* values[3] = {"$12.4K", "8,542", "3.2%"};
    static const char* changes[3] = {"+12%", "+8%", "-2%"};
    // The trend colour is used for the change text, the line and the end dot.
    static const ImU32 trends[3] = {kGreen, kGreen, IM_COL32(231, 76, 60, 255)};
    // This chart does not use chart_canvas. It draws a separate background per row, 50 units tall
    // with a 4-unit gap, and reserves its space at the end the same way end_canvas does.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float rh = 50 * u;
    for (int i = 0; i < 3; ++i)
    {
        const float y = pos.y + i * rh;
        dl->AddRectFilled(ImVec2(pos.x, y), ImVec2(pos.x + avail, y + rh - 4 * u), IM_COL32(35, 40, 50, 255), 4.0f);
        dl->AddText(ImVec2(pos.x + 12 * u, y + 8 * u), IM_COL32(150, 150, 160, 255), names[i]);
        dl->AddText(ImVec2(pos.x + 12 * u, y + 24 * u), IM_COL32(220, 220, 230, 255), values[i]);
        dl->AddText(ImVec2(pos.x + 100 * u, y + 24 * u), trends[i], changes[i]);
        // Each line starts 160 units in, leaving room for the name, value and change text to its
        // left. It is 30 units tall and starts 8 units below the row top.
        const float x0 = pos.x + 160 * u, lw = avail - 180 * u, lh = 30 * u, t0 = y + 8 * u;
        ImVec2 prev;
        for (int j = 0; j < 12; ++j)
        {
            // Index 12·i + j keeps all 36 points on separate tweens.
            shown[i][j] = chart_tween("spark", 12 * i + j, "val", data[i][j], 0.4f, iam_ease_out_cubic, dt);
            // Higher values sit higher: a value of 1 reaches t0, and a value of 0 reaches the
            // bottom at t0 + lh.
            const ImVec2 p(x0 + (j / 11.0f) * lw, t0 + lh - shown[i][j] * lh);
            if (j > 0)
                dl->AddLine(prev, p, trends[i], 2 * u);
            prev = p;
        }
        // After the loop, prev holds the last point, so the dot marks the newest value.
        dl->AddCircleFilled(prev, 4 * u, trends[i]);
    }
    // Reserves the three rows plus 8 pixels.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + 3 * rh + 8));
    ImGui::Dummy(ImVec2(1, 1));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Radar Chart
//-------------------------------------------------------------------------------------------------

void usecase_radar_chart()
{
    note("Radar chart with animated data comparison:");
    static float a_data[6] = {0.8f, 0.6f, 0.9f, 0.5f, 0.7f, 0.85f};
    static float a_shown[6] = {0.8f, 0.6f, 0.9f, 0.5f, 0.7f, 0.85f};
    static float b_data[6] = {0.5f, 0.9f, 0.4f, 0.8f, 0.6f, 0.55f};
    static float b_shown[6] = {0.5f, 0.9f, 0.4f, 0.8f, 0.6f, 0.55f};
    static const char* axes[6] = {"Speed", "Power", "Defense", "Magic", "Stamina", "Luck"};
    if (ImGui::Button("Randomize##RadarChart"))
        for (int i = 0; i < 6; ++i)
        {
            a_data[i] = 0.3f + random_fraction(70);
            b_data[i] = 0.3f + random_fraction(70);
        }
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float R = 85 * u;
    // d is the band above and below the chart for axis labels: the label height plus 40 units. H
    // adds the chart's diameter, so labels placed at R + 15 units stay inside the canvas.
    const float d = ImGui::CalcTextSize("Speed").y + 25 * u + 15 * u;
    const float W = ImGui::GetContentRegionAvail().x, H = 2 * d + 2 * R;
    const ImVec2 pos = chart_canvas(dl, W, H);
    const ImVec2 c(pos.x + W / 2, pos.y + d + R);
    // Four reference rings at 25, 50, 75 and 100% of R.
    for (int j = 1; j <= 4; ++j)
        dl->AddCircle(c, R * j / 4, IM_COL32(50, 55, 65, 255), 0, 1.0f);
    ImVec2 dirs[6], pa[6], pb[6];
    for (int i = 0; i < 6; ++i)
    {
        // Axis i sits i sixths of a turn from straight up (−π/2), going clockwise on screen: axis
        // 1, Power, points at −π/6, up and to the right.
        const float a = (i / 6.0f) * 6.2831855f - 1.5707964f;
        dirs[i] = ImVec2(cosf(a), sinf(a));
        dl->AddLine(c, c + dirs[i] * R, IM_COL32(60, 65, 80, 255), 1.0f);
        text_centered(dl, c + dirs[i] * (R + 15 * u), IM_COL32(150, 150, 160, 255), axes[i]);
    }
    for (int k = 0; k < 6; ++k)
    {
        a_shown[k] = chart_tween("radar", k, "a", a_data[k], 0.5f, iam_ease_out_cubic, dt);
        // Series B uses indices 6 to 11 as well as its own channel, so its tweens never share a
        // key with A's.
        b_shown[k] = chart_tween("radar", k + 6, "b", b_data[k], 0.5f, iam_ease_out_cubic, dt);
        // A value of 0.5 puts the point halfway out along its axis.
        pa[k] = c + dirs[k] * (R * a_shown[k]);
        pb[k] = c + dirs[k] * (R * b_shown[k]);
    }
    // Each series is filled as a fan of six triangles from the centre. This covers the polygon
    // because each vertex lies on its own ray from the centre. The fills are translucent, so the
    // two series show through each other.
    for (int l = 0; l < 6; ++l)
    {
        dl->AddTriangleFilled(c, pa[l], pa[(l + 1) % 6], IM_COL32(91, 194, 231, 80));
        dl->AddTriangleFilled(c, pb[l], pb[(l + 1) % 6], IM_COL32(233, 30, 99, 80));
    }
    // Outlines and point dots are drawn after both fills so neither fill covers them.
    for (int m = 0; m < 6; ++m)
    {
        dl->AddLine(pa[m], pa[(m + 1) % 6], kBlue, 2 * u);
        dl->AddLine(pb[m], pb[(m + 1) % 6], kPink, 2 * u);
    }
    for (int n = 0; n < 6; ++n)
    {
        dl->AddCircleFilled(pa[n], 4 * u, kBlue);
        dl->AddCircleFilled(pb[n], 4 * u, kPink);
    }
    const float lx = pos.x + W - 100 * u;
    dl->AddRectFilled(ImVec2(lx, pos.y + 20 * u), ImVec2(lx + 16 * u, pos.y + 32 * u), kBlue, 2.0f);
    dl->AddText(ImVec2(lx + 24 * u, pos.y + 20 * u), IM_COL32(200, 200, 210, 255), "Player A");
    dl->AddRectFilled(ImVec2(lx, pos.y + 44 * u), ImVec2(lx + 16 * u, pos.y + 56 * u), kPink, 2.0f);
    dl->AddText(ImVec2(lx + 24 * u, pos.y + 44 * u), IM_COL32(200, 200, 210, 255), "Player B");
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Gauge Meter
//-------------------------------------------------------------------------------------------------

void usecase_gauge_meter()
{
    note("Gauge meter with animated needle and gradient arc:");
    static float value = 0.65f;
    static float shown = 0.65f;
    // The slider sets the target directly, within 0 to 1.
    ImGui::SliderFloat("Value", &value, 0.0f, 1.0f, "%.3f");
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 250;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // The centre sits near the canvas bottom because the gauge is only the upper half of a ring.
    const ImVec2 c(pos.x + W / 2, pos.y + 0.92f * H);
    const float ro = 65 * u, ri = 45 * u, pi = 3.1415927f;
    // The gauge has a single value, so the tween is keyed by the id alone rather than through
    // chart_tween.
    shown = tween("gauge", "val", value, 0.6f, iam_ease_out_cubic, dt);
    // Fifty quads cover angles π to 2π. With y pointing down, that is the upper half, running from
    // the left end over the top to the right end.
    for (int i = 0; i < 50; ++i)
    {
        const float f = i / 50.0f;
        const float a0 = pi + pi * f, a1 = pi + pi * (f + 1 / 50.0f);
        ImU32 col;
        // The colour runs from green (76, 175, 80) to amber (255, 193, 0) over the first half,
        // then from amber to red (255, 0, 0). At f = 0.25, t = 0.5 gives about (165, 184, 40).
        if (f < 0.5f)
        {
            const float t = 2 * f;
            col = rgba_f(76 + 179 * t, 175 + 18 * t, 80 - 80 * t, 255);
        }
        else
        {
            const float t = 2 * (f - 0.5f);
            col = rgba_f(255, 193 - 193 * t, 0, 255);
        }
        const ImVec2 d0(cosf(a0), sinf(a0)), d1(cosf(a1), sinf(a1));
        dl->AddQuadFilled(c + d0 * ri, c + d0 * ro, c + d1 * ro, c + d1 * ri, col);
    }
    // Eleven ticks, one every 10%. j = 0, 5 and 10 are major ticks: longer, thicker and labelled
    // 0, 50 and 100.
    for (int j = 0; j <= 10; ++j)
    {
        const float a = pi + pi * j / 10;
        const ImVec2 dir(cosf(a), sinf(a));
        const bool major = j % 5 == 0;
        dl->AddLine(c + dir * (ro + 3 * u), c + dir * (ro + (major ? 10 : 6) * u), IM_COL32(180, 180, 190, 255),
                    (major ? 2 : 1) * u);
        if (major)
        {
            char num[8];
            snprintf(num, sizeof num, "%d", 10 * j);
            text_centered(dl, c + dir * (ro + 18 * u), IM_COL32(150, 150, 160, 255), num);
        }
    }
    // The needle angle uses the same mapping as the arc: 0 points left, 0.5 straight up and 1
    // right.
    const float a = pi + pi * shown;
    // The needle is a thin triangle. Its tip sits 5 units short of the arc's inner radius, and its
    // base points lie 4 units either side of the centre, a quarter turn off the needle direction.
    // The hub circles are drawn afterward so they cover the base.
    dl->AddTriangleFilled(c + ImVec2(cosf(a), sinf(a)) * (ri - 5 * u),
                          c + ImVec2(cosf(a + 1.5707964f), sinf(a + 1.5707964f)) * (4 * u),
                          c + ImVec2(cosf(a - 1.5707964f), sinf(a - 1.5707964f)) * (4 * u), IM_COL32(220, 220, 230, 255));
    dl->AddCircleFilled(c, 8 * u, IM_COL32(50, 55, 70, 255));
    dl->AddCircleFilled(c, 5 * u, IM_COL32(220, 220, 230, 255));
    char text[16];
    snprintf(text, sizeof text, "%.0f%%", shown * 100);
    text_centered_x(dl, c.x, pos.y + 20 * u, IM_COL32(220, 220, 230, 255), text);
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Sankey Flow
//-------------------------------------------------------------------------------------------------

void usecase_sankey_flow()
{
    note("Animated flow diagram with particle effects:");
    // flow_clock accumulates elapsed seconds and drives the particle positions.
    static float flow_clock = 0.0f;
    struct Node
    {
        const char* label;
        ImU32 colour;
        float weight;
    };
    // A weight is the node's share of the height hh; the weights on each side sum to 1.
    static const Node sources[3] = {{"Direct", kBlue, 0.4f}, {"Search", kGreen, 0.35f}, {"Social", kOrange, 0.25f}};
    static const Node targets[3] = {{"Sales", kPurple, 0.45f}, {"Signup", kCyan, 0.3f}, {"Bounce", kPink, 0.25f}};
    struct Flow
    {
        int source, target;
        float value;
    };
    // A flow's value is its share of hh. The values leaving each source sum to that source's
    // weight (0.2 + 0.15 + 0.05 = 0.4 for Direct). The values entering each target sum to its
    // weight (0.2 + 0.18 + 0.07 = 0.45 for Sales). So the bands exactly fill their nodes.
    static const Flow flows[9] = {{0, 0, 0.2f}, {0, 1, 0.15f}, {0, 2, 0.05f}, {1, 0, 0.18f}, {1, 1, 0.1f},
                                  {1, 2, 0.07f}, {2, 0, 0.07f}, {2, 1, 0.05f}, {2, 2, 0.13f}};
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    flow_clock += dt;
    const float W = ImGui::GetContentRegionAvail().x, H = 320;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // Sources sit 100 units in from the left and targets 100 units in from the right. hh is the
    // height shared out by weight, leaving room for the top margin and the 10-unit gaps.
    const float lx = pos.x + 100 * u, rx = pos.x + W - 100 * u, nw = 35 * u, hh = H - 80 * u;
    float source_y[3], target_y[3];
    // Stacks the nodes downward, each weight·hh tall with a 10-unit gap, and keeps each node's top
    // in source_y for the flows.
    float y = pos.y + 30 * u;
    for (int i = 0; i < 3; ++i)
    {
        const float h = hh * sources[i].weight;
        dl->AddRectFilled(ImVec2(lx, y), ImVec2(lx + nw, y + h), sources[i].colour, 4.0f);
        const ImVec2 ts = ImGui::CalcTextSize(sources[i].label);
        dl->AddText(ImVec2(lx - ts.x - 8 * u, y + (h - ts.y) / 2), IM_COL32(180, 180, 190, 255), sources[i].label);
        source_y[i] = y;
        y += h + 10 * u;
    }
    y = pos.y + 30 * u;
    for (int i = 0; i < 3; ++i)
    {
        const float h = hh * targets[i].weight;
        dl->AddRectFilled(ImVec2(rx, y), ImVec2(rx + nw, y + h), targets[i].colour, 4.0f);
        dl->AddText(ImVec2(rx + nw + 8 * u, y + (h - ImGui::GetFontSize()) / 2), IM_COL32(180, 180, 190, 255),
                    targets[i].label);
        target_y[i] = y;
        y += h + 10 * u;
    }
    // source_used and target_used record how much of each node's height earlier flows have taken.
    // Each band therefore starts where the previous band from or to the same node ended.
    float source_used[3] = {}, target_used[3] = {};
    // Control points reach 40% of the gap horizontally from each end, so the bands leave and enter
    // the nodes level and curve in between.
    const float k = 0.4f * (rx - lx - nw);
    for (int f = 0; f < 9; ++f)
    {
        const Flow& flow = flows[f];
        const float t = hh * flow.value;
        // Band thickness t is the flow's share of hh at both ends, so the band keeps its width
        // along the curve.
        const ImVec2 top1(lx + nw, source_y[flow.source] + source_used[flow.source]), bot1 = top1 + ImVec2(0, t);
        const ImVec2 top2(rx, target_y[flow.target] + target_used[flow.target]), bot2 = top2 + ImVec2(0, t);
        source_used[flow.source] += t;
        target_used[flow.target] += t;
        const ImVec2 c1t = top1 + ImVec2(k, 0), c2t = top2 - ImVec2(k, 0);
        const ImVec2 c1b = bot1 + ImVec2(k, 0), c2b = bot2 - ImVec2(k, 0);
        // The band is cut into 20 slices between its top and bottom Bézier edges. Each slice
        // blends the source colour into the target colour at the slice's midpoint: slice 0 uses m
        // = 0.025 and the last uses m = 0.975, all at alpha 120.
        for (int s = 0; s < 20; ++s)
        {
            const float t0 = s / 20.0f, t1 = (s + 1) / 20.0f;
            const ImU32 col = blend_rgb(sources[flow.source].colour, targets[flow.target].colour, (t0 + t1) / 2, 120);
            dl->AddQuadFilled(iam_bezier_cubic(top1, c1t, c2t, top2, t0), iam_bezier_cubic(top1, c1t, c2t, top2, t1),
                              iam_bezier_cubic(bot1, c1b, c2b, bot2, t1), iam_bezier_cubic(bot1, c1b, c2b, bot2, t0), col);
        }
        const int n = sankey_particle_count(flow.value);
        // Particles follow a separate curve through the middle of the band, with control points
        // 40% of the full node spacing out.
        const ImVec2 mid1(top1.x, (top1.y + bot1.y) / 2), mid2(top2.x, (top2.y + bot2.y) / 2);
        const ImVec2 pc1 = mid1 + ImVec2(0.4f * (rx - lx), 0), pc2 = mid2 - ImVec2(0.4f * (rx - lx), 0);
        for (int j = 0; j < n; ++j)
        {
            // p is the position in [0, 1) along the curve. Every particle advances 0.3 of the
            // curve per second, j / n spaces a flow's particles evenly, and 0.1·f staggers the
            // flows. With n = 4, particles sit a quarter of the curve apart.
            const float p = fmodf(0.3f * flow_clock + static_cast<float>(j) / n + 0.1f * f, 1.0f);
            // Alpha 180·sin(π·p) is 0 at both ends and 180 midway, so a particle fades out at the
            // target and back in at the source when p wraps, instead of popping.
            dl->AddCircleFilled(iam_bezier_cubic(mid1, pc1, pc2, mid2, p), 3 * u,
                                rgba_f(255, 255, 255, 180 * sinf(3.1415927f * p)));
        }
    }
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Funnel Chart
//-------------------------------------------------------------------------------------------------

void usecase_funnel_chart()
{
    note("Funnel chart with animated stage transitions:");
    static float data[5] = {1.0f, 0.75f, 0.5f, 0.35f, 0.2f};
    static float shown[5] = {1.0f, 0.75f, 0.5f, 0.35f, 0.2f};
    static const char* stages[5] = {"Visitors", "Leads", "Qualified", "Proposal", "Closed"};
    static const ImU32 colours[5] = {kBlue, kGreen, IM_COL32(255, 193, 7, 255), kOrange, IM_COL32(244, 67, 54, 255)};
    if (ImGui::Button("Randomize##FunnelChart"))
    {
        // Each stage is the previous one times 0.5 to 0.99, starting from 1, so the targets only
        // decrease down the funnel: factors 0.9 then 0.6 give 0.9 then 0.54.
        float prev = 1;
        for (float& d : data)
            prev = d = prev * (0.5f + random_fraction(50));
    }
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 320;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // The widest stage spans 70% of the canvas width, and the five stages share the height less 60
    // units.
    const float cx = pos.x + W / 2, fw = 0.7f * W, sh = (H - 60 * u) / 5;
    for (int i = 0; i < 5; ++i)
    {
        shown[i] = chart_tween("funnel", i, "val", data[i], 0.6f, iam_ease_out_cubic, dt);
        const float y = pos.y + 30 * u + i * sh;
        // Each stage is a trapezoid whose top width matches its own value and whose bottom width
        // matches the next stage's, so the outline is continuous. The last stage narrows to 30% of
        // its top, and each stage stops 2 units short to leave a gap.
        const float a = fw * shown[i];
        const float b = i < 4 ? fw * shown[i + 1] : 0.3f * a;   // (the next stage as of the previous frame)
        dl->AddQuadFilled(ImVec2(cx - a / 2, y), ImVec2(cx + a / 2, y), ImVec2(cx + b / 2, y + sh - 2 * u),
                          ImVec2(cx - b / 2, y + sh - 2 * u), colours[i]);
        char label[48];
        snprintf(label, sizeof label, "%s (%.0f%%)", stages[i], shown[i] * 100);
        text_centered_x(dl, cx, y + (sh - ImGui::CalcTextSize(label).y) / 2 - 2 * u, IM_COL32_WHITE, label);
    }
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Scatter Plot
//-------------------------------------------------------------------------------------------------

void usecase_scatter_plot()
{
    note("Scatter plot with animated data clustering:");
    // Drawn and target positions for 30 points, each axis in 0 to 1.
    static float shown_x[30], shown_y[30], target_x[30], target_y[30];
    static bool filled = false;
    if (!filled)
    {
        for (int n = 0; n < 30; ++n)
        {
            shown_x[n] = target_x[n] = random_fraction(100);
            shown_y[n] = target_y[n] = random_fraction(100);
        }
        filled = true;
    }
    // regroup needs no captures because the arrays are static. Each point moves to x0 plus 0 to
    // (xm − 1)/100, and likewise for y. Cluster A gives x 0.2 to 0.49 and y 0.7 to 0.94; Cluster B
    // gives x 0.7 to 0.94 and y 0.3 to 0.59; Scatter gives 0.1 to 0.89 on both axes.
    auto regroup = [](float x0, int xm, float y0, int ym) {
        for (int n = 0; n < 30; ++n)
        {
            target_x[n] = x0 + random_fraction(xm);
            target_y[n] = y0 + random_fraction(ym);
        }
    };
    if (ImGui::Button("Cluster A##ScatterPlot"))
        regroup(0.2f, 30, 0.7f, 25);
    ImGui::SameLine();
    if (ImGui::Button("Cluster B##ScatterPlot"))
        regroup(0.7f, 25, 0.3f, 30);
    ImGui::SameLine();
    if (ImGui::Button("Scatter##ScatterPlot"))
        regroup(0.1f, 80, 0.1f, 80);
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 300;
    const ImVec2 pos = chart_canvas(dl, W, H);
    const float m = 40 * u, pw = W - 2 * m, ph = H - 2 * m;
    for (int b = 0; b <= 4; ++b)
    {
        const float g = b / 4.0f;
        dl->AddLine(ImVec2(pos.x + m, pos.y + m + g * ph), ImVec2(pos.x + m + pw, pos.y + m + g * ph),
                    IM_COL32(50, 55, 65, 255), 1.0f);
        dl->AddLine(ImVec2(pos.x + m + g * pw, pos.y + m), ImVec2(pos.x + m + g * pw, pos.y + m + ph),
                    IM_COL32(50, 55, 65, 255), 1.0f);
    }
    for (int n = 0; n < 30; ++n)
    {
        // Durations run from 0.5 to 0.77 by n % 10, so the points arrive at different moments
        // rather than all together.
        const float duration = 0.5f + (n % 10) * 0.03f;
        const float x = shown_x[n] = chart_tween("scatter", n, "x", target_x[n], duration, iam_ease_out_elastic, dt);
        const float y = shown_y[n] = chart_tween("scatter", n, "y", target_y[n], duration, iam_ease_out_elastic, dt);
        // Plot coordinates map inside a 40-unit margin, with y flipped so larger values sit
        // higher; the fill colour grows redder with x and greener with y.
        const ImVec2 p(pos.x + m + x * pw, pos.y + m + (1 - y) * ph);
        // (the elastic overshoot would push a channel past 255; it is held at 255 instead)
        dl->AddCircleFilled(p, 6 * u, rgba_f(100 + 155 * x, 100 + 155 * y, 200, 220));
        dl->AddCircle(p, 6 * u, IM_COL32(255, 255, 255, 80), 0, 1.0f);
    }
    dl->AddText(ImVec2(pos.x + m + pw / 2 - 20, pos.y + H - m + 10 * u), IM_COL32(150, 150, 160, 255), "X-Axis");
    end_canvas(pos, H);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Progress Dashboard
//-------------------------------------------------------------------------------------------------

void usecase_progress_dashboard()
{
    note("Dashboard with animated progress indicators:");
    static float metric[4] = {0.72f, 0.45f, 0.88f, 0.33f};
    static float shown[4] = {0.72f, 0.45f, 0.88f, 0.33f};
    static const char* labels[4] = {"CPU", "Memory", "Network", "Disk"};
    static const ImU32 colours[4] = {kBlue, kGreen, kOrange, kPink};
    if (ImGui::Button("Update Metrics##Dashboard"))
        for (float& v : metric)
            v = 0.1f + random_fraction(90);
    const float dt = ImGui::GetIO().DeltaTime;
    const float u = font_unit();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float W = ImGui::GetContentRegionAvail().x, H = 250;
    const ImVec2 pos = chart_canvas(dl, W, H);
    // The canvas is split into four columns, each holding one ring of radius 28 units and
    // thickness 6 units.
    const float cw = W / 4, r = 28 * u, t = 6 * u;
    for (int i = 0; i < 4; ++i)
    {
        shown[i] = chart_tween("dashboard", i, "val", metric[i], 0.6f, iam_ease_out_cubic, dt);
        const ImVec2 c(pos.x + cw * (i + 0.5f), pos.y + 0.45f * H);
        // A full grey ring shows the track. The coloured arc is drawn over it clockwise from
        // straight up (−π/2) through shown·2π, so 0.75 ends at 9 o'clock. ring_arc's radii
        // straddle r by half the thickness to line up with the track.
        dl->AddCircle(c, r, IM_COL32(50, 55, 70, 255), 0, t);
        ring_arc(dl, c, r - t / 2, r + t / 2, -1.5707964f, shown[i] * 6.2831855f, colours[i]);
        char val[16];
        snprintf(val, sizeof val, "%.0f%%", shown[i] * 100);
        text_centered(dl, c, IM_COL32(220, 220, 230, 255), val);
        text_centered_x(dl, c.x, c.y + r + 12 * u, IM_COL32(150, 150, 160, 255), labels[i]);
    }
    end_canvas(pos, H);
}

namespace {
// Pairs each demo's title with its drawing function; charts_group below exposes this array and its
// length.
const Widget charts_widgets[] = {
    {"Animated Bar Chart", usecase_animated_bar_chart},
    {"Animated Line Chart", usecase_animated_line_chart},
    {"Animated Pie Chart", usecase_animated_pie_chart},
    {"Area Chart", usecase_area_chart},
    {"Heat Map", usecase_heat_map},
    {"Sparkline", usecase_sparkline},
    {"Radar Chart", usecase_radar_chart},
    {"Gauge Meter", usecase_gauge_meter},
    {"Sankey Flow", usecase_sankey_flow},
    {"Funnel Chart", usecase_funnel_chart},
    {"Scatter Plot", usecase_scatter_plot},
    {"Progress Dashboard", usecase_progress_dashboard},
};
}

// IM_ARRAYSIZE counts the table's 12 entries at compile time, so adding a row updates the count.
const WidgetGroup charts_group = {"Data Visualization", charts_widgets, IM_ARRAYSIZE(charts_widgets)};

} // namespace gallery
