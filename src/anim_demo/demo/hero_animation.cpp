// The hero banner at the top of the demo window: a 300-pixel canvas on which a 10-second choreography of
// coloured shapes loops, with the title "VaVove" popping in letter by letter, a mouse trail of particles,
// corner brackets and a white line that traces the border once per cycle. It uses the engine only for its
// ease presets (iam_eval_preset); everything is drawn with the window's draw list.
//
// [SECTION] State and palette
// [SECTION] Shape helpers
// [SECTION] Mouse trail
// [SECTION] Timed phases
// [SECTION] Title block
// [SECTION] Frame decoration
// [SECTION] Banner
#include "anim_demo/demo/demo_internal.h"

#include "anim/anim.h"

#include <cmath>

namespace iam_demo {

//-----------------------------------------------------------------------------
// [SECTION] State and palette
//-----------------------------------------------------------------------------

demo_hero_state& demo_hero()
{
    // Function-local static: every call returns the same state object, so time, hover and
    // particles persist across frames and are shared by all callers.
    static demo_hero_state state;
    return state;
}

namespace {

constexpr float kHeroHeight = 300.0f;
constexpr float kCycle = 10.0f;
constexpr float kTrailSpacing = 15.0f;   // pixels of mouse travel per particle
constexpr int kTrailSpawnsPerFrame = 4;
constexpr float kTrailJump = 200.0f;     // a longer step is taken as the mouse entering from elsewhere

constexpr ImU32 kPalette[5] = {
    IM_COL32(91, 194, 231, 255),   // cyan
    IM_COL32(204, 120, 88, 255),   // orange
    IM_COL32(100, 220, 180, 255),  // mint
    IM_COL32(160, 120, 200, 255),  // purple
    IM_COL32(230, 190, 90, 255),   // gold
};

// Keeps the palette entry's RGB and replaces only its alpha byte; e.g. palette(1, 128) is the
// orange entry at half opacity. Index must be 0 to 4.
ImU32 palette(int index, int alpha)
{
    return (kPalette[index] & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xFF) << IM_COL32_A_SHIFT);
}

float ease(int type, float t)
{
    return iam_eval_preset(type, t);
}

bool inside(ImVec2 point, ImVec2 min, ImVec2 max)
{
    return point.x >= min.x && point.y >= min.y && point.x <= max.x && point.y <= max.y;
}

} // namespace

// Maps progress p in [0,1] to an opacity factor: eases up to 1 until fade_in_end, holds 1, then
// eases down after fade_out_start. With (0.1, 0.85), p = 0.05 eases at 0.5 of the fade-in and p =
// 0.9 is a third of the way into the fade-out. Needs fade_in_end > 0 and fade_out_start < 1, since
// both are divisors.
float demo_hero_fade(float p, float fade_in_end, float fade_out_start)
{
    if (p < fade_in_end)
        return ease(iam_ease_out_quad, p / fade_in_end);
    if (p > fade_out_start)
        return 1.0f - ease(iam_ease_in_expo, (p - fade_out_start) / (1.0f - fade_out_start));
    return 1.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Shape helpers
//-----------------------------------------------------------------------------

void demo_draw_rotated_rect(ImDrawList* draw, ImVec2 center, ImVec2 size, float angle, ImU32 fill, ImU32 outline)
{
    // Standard 2D rotation: each corner (x, y) of the axis-aligned rect about the origin becomes
    // (x·c − y·s, x·s + y·c), then is offset by center.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const ImVec2 local[4] = { ImVec2(-size.x / 2, -size.y / 2), ImVec2(size.x / 2, -size.y / 2),
                              ImVec2(size.x / 2, size.y / 2), ImVec2(-size.x / 2, size.y / 2) };
    ImVec2 points[4];
    for (int i = 0; i < 4; i++)
        points[i] = ImVec2(center.x + local[i].x * c - local[i].y * s, center.y + local[i].x * s + local[i].y * c);
    draw->AddConvexPolyFilled(points, 4, fill);
    // An outline with zero alpha is skipped entirely, which is how rect() asks for a fill only.
    if ((outline & IM_COL32_A_MASK) != 0)
        draw->AddPolyline(points, 4, outline, ImDrawFlags_Closed, 1.5f);
}

void demo_draw_rotated_ellipse(ImDrawList* draw, ImVec2 center, ImVec2 radii, float angle, ImU32 color, int point_count)
{
    // Fewer than three points cannot make a polygon, so nothing is drawn.
    if (point_count < 3)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    ImVector<ImVec2> points;
    points.resize(point_count);
    for (int i = 0; i < point_count; i++)
    {
        // Points are spaced evenly around the full circle; the first lands at angle 0, on the +x
        // radius before rotation.
        const float a = static_cast<float>(i) / static_cast<float>(point_count) * 2.0f * IM_PI;
        const float x = std::cos(a) * radii.x;
        const float y = std::sin(a) * radii.y;
        points[i] = ImVec2(center.x + x * c - y * s, center.y + x * s + y * c);
    }
    draw->AddConvexPolyFilled(points.Data, point_count, color);
}

namespace {

// Fill-only rotated rectangle; passing 0 as the outline colour makes its alpha zero.
void rect(ImDrawList* draw, ImVec2 center, ImVec2 size, float angle, ImU32 color)
{
    demo_draw_rotated_rect(draw, center, size, angle, color, 0);
}

void ellipse(ImDrawList* draw, ImVec2 center, ImVec2 radii, float angle, ImU32 color)
{
    // Fixed 32 segments for every ellipse in the banner.
    demo_draw_rotated_ellipse(draw, center, radii, angle, color, 32);
}

//-----------------------------------------------------------------------------
// [SECTION] Mouse trail
//-----------------------------------------------------------------------------

bool alive(const demo_hero_particle& p)
{
    // A zero max_life marks a never-used slot, so a zero-initialised particle array starts fully
    // dead.
    return p.max_life > 0.0f && p.max_life > p.life;
}

} // namespace

// Returns the first dead slot. If all slots are alive, it recycles the one furthest through its
// life as a fraction (life / max_life), so short-lived and long-lived particles are compared
// fairly.
int demo_hero_particle_slot(const demo_hero_particle (&particles)[kHeroParticleCount])
{
    int oldest = 0;
    float oldest_age = -1.0f;
    for (int n = 0; n < kHeroParticleCount; n++)
    {
        if (!alive(particles[n]))
            return n;
        // max_life is non-zero here because alive() returned true.
        const float age = particles[n].life / particles[n].max_life;
        if (age > oldest_age)
        {
            oldest_age = age;
            oldest = n;
        }
    }
    return oldest;
}

namespace {

void spawn_particle(demo_hero_state& hero, ImVec2 mouse, float dx, float dy)
{
    // Every particle property below is derived from the slot index n, so the trail varies without
    // a random generator. For example, n = 8 gives h = −1, speed 75, max_life 0.8, size 15, shape
    // 2 (ellipse) and colour 3.
    const int n = demo_hero_particle_slot(hero.particles);
    demo_hero_particle& p = hero.particles[n];
    const float h = static_cast<float>((n % 7) - 3) * 0.5f;
    const float speed = 30.0f + 15.0f * static_cast<float>(n % 5);
    p.position = mouse;
    // (−dy, dx) is the mouse motion turned 90 degrees, so particles are flung sideways from the
    // cursor's path, plus an index-based spread.
    p.velocity = ImVec2(-dy * 0.3f + 20.0f * h, dx * 0.3f + 30.0f * static_cast<float>((n % 3) - 1));
    p.velocity.x += static_cast<float>(((7 * n) % 11) - 5) * 8.0f;
    // Subtracting from y gives an initial upward kick on screen, which gravity in update_trail
    // later pulls back down.
    p.velocity.y -= speed * 0.5f;
    p.life = 0.0f;
    p.max_life = 0.8f + 0.2f * static_cast<float>(n % 4);
    p.size = 6.0f + 3.0f * static_cast<float>(n % 5);
    p.shape = n % 3;
    p.rotation = 0.628f * static_cast<float>(n % 10);
    p.spin = 2.0f * static_cast<float>((n % 7) - 3);
    p.color_index = n % 5;
}

void update_trail(demo_hero_state& hero, ImDrawList* draw, ImVec2 P, ImVec2 S, float dt)
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Particles only spawn while the cursor is over the banner, but existing particles keep
    // updating either way.
    if (inside(mouse, P, P + S))
    {
        // A mouse that was absent last frame (ImGui's -FLT_MAX position) has travelled nothing: its
        // "distance" would be infinite and spawn particles for ever.
        const bool came_from_nowhere = !ImGui::IsMousePosValid(&hero.last_mouse);
        const float dx = came_from_nowhere ? 0.0f : mouse.x - hero.last_mouse.x;
        const float dy = came_from_nowhere ? 0.0f : mouse.y - hero.last_mouse.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Resets the accumulated trail distance for a step longer than kTrailJump.
        if (distance > kTrailJump)
        {
            hero.last_mouse = mouse;
            hero.trail_distance = 0.0f;
        }
        hero.trail_distance += distance;
        int spawned = 0;
        // Spends the accumulated distance in kTrailSpacing chunks, at most kTrailSpawnsPerFrame
        // per frame; the remainder carries into the next frame. E.g. a 40 px move from 0 spawns 2
        // particles and leaves 10.
        while (hero.trail_distance >= kTrailSpacing && spawned < kTrailSpawnsPerFrame)
        {
            hero.trail_distance -= kTrailSpacing;
            spawn_particle(hero, mouse, dx, dy);
            spawned++;
        }
    }
    // Updated on every frame, including when the cursor is outside, so the next entry measures
    // from the real last position.
    hero.last_mouse = mouse;

    for (demo_hero_particle& p : hero.particles)
    {
        if (!alive(p))
            continue;
        p.life += dt;
        // q is the fraction of life used, 0 at spawn and 1 at death; once life reaches max_life,
        // alive() drops the particle.
        const float q = p.life / p.max_life;
        p.position += p.velocity * dt;
        // Gravity of 80 px/s² downward, then a 2% per-frame velocity damping.
        p.velocity.y += 80.0f * dt;
        p.velocity = p.velocity * 0.98f;
        p.rotation += p.spin * dt;
        const int alpha = static_cast<int>(200.0f * (1.0f - ease(iam_ease_in_quad, q)));
        // Size pops up with an overshoot during the first fifth of life (5q clamped to 1), then
        // shrinks linearly to 70% by the end.
        const float scale = ease(iam_ease_out_back, ImMin(5.0f * q, 1.0f)) * (1.0f - 0.3f * q);
        // Nearly transparent or out-of-banner particles are not drawn, but they have already been
        // aged and moved above, so they still expire on time.
        if (alpha <= 5 || !inside(p.position, P, P + S))
            continue;
        const ImU32 color = palette(p.color_index, alpha);
        const float size = p.size * scale;
        // shape selects circle (0), flat rectangle (1) or ellipse (anything else).
        if (p.shape == 0)
            draw->AddCircleFilled(p.position, size, color);
        else if (p.shape == 1)
            rect(draw, p.position, ImVec2(1.4f * size, 0.6f * size), p.rotation, color);
        else
            ellipse(draw, p.position, ImVec2(size, 0.6f * size), p.rotation, color);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Timed phases
//-----------------------------------------------------------------------------

// One timed item: its progress p in its window and its alpha, or inactive outside the window.
struct Phase
{
    bool Active = false;
    float P = 0.0f;
    int Alpha = 0;
};

// Active only for start <= t < start + duration; P rescales that window to [0,1), and Alpha is
// alpha_factor times the fade. E.g. t = 1.0, start 0.2, duration 2 gives P = 0.4.
Phase phase(float t, float start, float duration, float alpha_factor, float fade_in, float fade_out)
{
    Phase phase;
    if (t < start || t >= start + duration)
        return phase;
    phase.Active = true;
    phase.P = (t - start) / duration;
    phase.Alpha = static_cast<int>(alpha_factor * demo_hero_fade(phase.P, fade_in, fade_out));
    return phase;
}

struct Corners
{
    ImVec2 TL, TR, BL, BR;
    // Index order 0 TL, 1 TR, 2 BL, 3 BR; any other value returns BR. The burst, orbit and
    // converging effects rely on this order.
    ImVec2 At(int c) const { return c == 0 ? TL : c == 1 ? TR : c == 2 ? BL : BR; }
};

// Eases out to 1 over the first 70% of progress, then falls back by up to 0.3 with a bounce, so a
// wave shoots out and settles back.
float wave_ease(float p)
{
    if (p < 0.7f)
        return ease(iam_ease_out_quad, p / 0.7f);
    return 1.0f - 0.3f * ease(iam_ease_out_bounce, (p - 0.7f) / 0.3f);
}

void draw_edges(ImDrawList* draw, const Corners& k, float t)
{
    // Four shapes per edge, staggered 0.15 s apart, each crossing its edge in 2 s: top goes left
    // to right, right goes top to bottom, bottom goes right to left, left goes bottom to top. Each
    // group starts 0.1 s after the previous one.
    for (int i = 0; i < 4; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 0.2f + 0.15f * fi, 2.0f, 200.0f, 0.1f, 0.85f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_cubic, ph.P);
            const float s = 14.0f + 3.0f * fi;
            // The sine term wobbles the shape 15 px perpendicular to its edge, one full
            // oscillation over the phase.
            rect(draw, ImVec2(k.TL.x + (k.TR.x - k.TL.x) * e, k.TL.y + 15.0f * std::sin(6.28f * ph.P)),
                 ImVec2(s, 0.6f * s), 4.0f * ph.P, palette(0, ph.Alpha));
        }
    }
    for (int i = 0; i < 4; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 0.3f + 0.15f * fi, 2.0f, 200.0f, 0.1f, 0.85f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_cubic, ph.P);
            const float s = 12.0f + 3.0f * fi;
            ellipse(draw, ImVec2(k.TR.x + 15.0f * std::sin(6.28f * ph.P), k.TR.y + (k.BR.y - k.TR.y) * e),
                    ImVec2(s, 0.7f * s), -3.0f * ph.P, palette(1, ph.Alpha));
        }
    }
    for (int i = 0; i < 4; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 0.4f + 0.15f * fi, 2.0f, 200.0f, 0.1f, 0.85f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_cubic, ph.P);
            const float s = 13.0f + 2.0f * fi;
            rect(draw, ImVec2(k.BR.x - (k.BR.x - k.BL.x) * e, k.BR.y + 15.0f * std::sin(6.28f * ph.P + 1.57f)),
                 ImVec2(s, 0.5f * s), 5.0f * ph.P, palette(2, ph.Alpha));
        }
    }
    for (int i = 0; i < 4; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 0.5f + 0.15f * fi, 2.0f, 200.0f, 0.1f, 0.85f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_cubic, ph.P);
            draw->AddCircleFilled(ImVec2(k.BL.x + 15.0f * std::sin(6.28f * ph.P + 3.14f), k.BL.y - (k.BL.y - k.TL.y) * e),
                                  11.0f + 3.0f * fi, palette(3, ph.Alpha));
        }
    }
}

void draw_diagonals(ImDrawList* draw, const Corners& k, float t)
{
    // Six shapes run TL to BR and six run TR to BL, with a sideways bulge of ±60 px that peaks
    // mid-flight (sin(πP) is 0 at both ends).
    for (int i = 0; i < 6; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 1.5f + 0.12f * fi, 2.5f, 180.0f, 0.08f, 0.8f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_quad, ph.P);
            const float s = 10.0f + 5.0f * static_cast<float>(i % 3);
            rect(draw, ImVec2(k.TL.x + (k.BR.x - k.TL.x) * e - 60.0f * std::sin(3.14159f * ph.P), k.TL.y + (k.BR.y - k.TL.y) * e),
                 ImVec2(1.2f * s, 0.6f * s), 6.0f * ph.P + fi, palette(i % 5, ph.Alpha));
        }
    }
    for (int i = 0; i < 6; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 1.6f + 0.12f * fi, 2.5f, 180.0f, 0.08f, 0.8f); ph.Active)
        {
            const float e = ease(iam_ease_in_out_quad, ph.P);
            const float s = 9.0f + 4.0f * static_cast<float>(i % 3);
            ellipse(draw, ImVec2(k.TR.x - (k.TR.x - k.BL.x) * e + 60.0f * std::sin(3.14159f * ph.P), k.TR.y + (k.BL.y - k.TR.y) * e),
                    ImVec2(s, 0.7f * s), -5.0f * ph.P, palette((i + 2) % 5, ph.Alpha));
        }
    }
}

void draw_bursts(ImDrawList* draw, const Corners& k, float t)
{
    // Fan centre angle per corner, in Corners::At order; the cos/sin signs of each point the fan
    // from its corner toward the banner interior (TL toward bottom-right, BR toward top-left, and
    // so on).
    constexpr float kBase[4] = { 0.785f, 2.356f, -0.785f, -2.356f };
    for (int c = 0; c < 4; c++)
    {
        for (int j = 0; j < 5; j++)
        {
            // The start time is staggered by both corner (0.05 s) and fan member (0.08 s), so each
            // fan unfolds in sequence.
            const Phase ph = phase(t, 3.0f + 0.05f * static_cast<float>(c) + 0.08f * static_cast<float>(j), 2.0f, 200.0f, 0.05f, 0.7f);
            if (!ph.Active)
                continue;
            // Distance from the corner reaches full 20 + 100 px at two thirds of the phase, with
            // an out_back overshoot on the way.
            const float e = ease(iam_ease_out_back, ImMin(1.5f * ph.P, 1.0f));
            // Five members spread 0.4 rad apart, centred on the base angle (j − 2 runs from −2 to
            // 2).
            const float theta = kBase[c] + 0.4f * static_cast<float>(j - 2);
            const ImVec2 pos = k.At(c) + ImVec2(std::cos(theta), std::sin(theta)) * (20.0f + 100.0f * e);
            // Shapes start 1.5 times their base size and shrink to 1 times by the end of the
            // phase.
            const float size = (8.0f + 3.0f * static_cast<float>(j)) * (1.0f + 0.5f * (1.0f - ph.P));
            if (j % 2 == 0)
                draw->AddCircleFilled(pos, size, palette(c, ph.Alpha));
            else
                rect(draw, pos, ImVec2(1.3f * size, 0.6f * size), 4.0f * ph.P, palette(c, ph.Alpha));
        }
    }
}

void draw_waves(ImDrawList* draw, ImVec2 P, ImVec2 S, float t)
{
    // Eight rows 30 px apart: the left column travels right by up to 35% of the banner width, and
    // a second column 15 px lower travels left from the right side, both using wave_ease.
    for (int i = 0; i < 8; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 4.5f + 0.06f * fi, 2.0f, 180.0f, 0.05f, 0.85f); ph.Active)
        {
            const float s = 12.0f + 4.0f * static_cast<float>(i % 3);
            ellipse(draw, ImVec2(P.x + 30.0f + 0.35f * S.x * wave_ease(ph.P), P.y + 40.0f + 30.0f * fi),
                    ImVec2(s, 0.6f * s), 3.0f * ph.P, palette(i % 5, ph.Alpha));
        }
    }
    for (int i = 0; i < 8; i++)
    {
        const float fi = static_cast<float>(i);
        if (const Phase ph = phase(t, 4.6f + 0.06f * fi, 2.0f, 180.0f, 0.05f, 0.85f); ph.Active)
        {
            const float s = 11.0f + 4.0f * static_cast<float>(i % 3);
            rect(draw, ImVec2(P.x + S.x - 30.0f - 0.35f * S.x * wave_ease(ph.P), P.y + 55.0f + 30.0f * fi),
                 ImVec2(1.2f * s, 0.5f * s), -4.0f * ph.P, palette((i + 2) % 5, ph.Alpha));
        }
    }
}

void draw_orbits(ImDrawList* draw, const Corners& k, float t)
{
    constexpr float kSpeed[4] = { 3.0f, -2.5f, 2.8f, -3.2f };
    constexpr int kColour[4] = { 4, 2, 1, 0 };
    for (int c = 0; c < 4; c++)
    {
        // Each corner's orbit start is kept so theta measures time since its own phase began and
        // the satellites begin from fixed angles.
        const float start = 5.5f + 0.1f * static_cast<float>(c);
        const Phase ph = phase(t, start, 2.5f, 200.0f, 0.1f, 0.85f);
        if (!ph.Active)
            continue;
        for (int kk = 0; kk < 3; kk++)
        {
            const float fk = static_cast<float>(kk);
            // Three satellites 2.094 rad apart (a third of a turn), at radii 35, 50 and 65 px.
            // Per-corner speed signs alternate the spin direction.
            const float theta = (t - start) * kSpeed[c] + 2.094f * fk;
            const ImVec2 pos = k.At(c) + ImVec2(std::cos(theta), std::sin(theta)) * (35.0f + 15.0f * fk);
            const float s = 7.0f + 3.0f * fk;
            if (kk % 2 == 0)
                draw->AddCircleFilled(pos, s, palette(kColour[c], ph.Alpha));
            else
                rect(draw, pos, ImVec2(1.4f * s, 0.5f * s), theta, palette(kColour[c], ph.Alpha));
        }
    }
}

void draw_edge_lines(ImDrawList* draw, const Corners& k, float t)
{
    // The four edges and then the two diagonals, started 0.2 s apart.
    const struct
    {
        ImVec2 From, To;
        float Start;
        int Colour;
    } lines[6] = { { k.TL, k.TR, 6.5f, 0 }, { k.TR, k.BR, 6.7f, 1 }, { k.BR, k.BL, 6.9f, 2 },
                   { k.BL, k.TL, 7.1f, 3 }, { k.TL, k.BR, 7.3f, 4 }, { k.TR, k.BL, 7.5f, 0 } };
    for (const auto& line : lines)
    {
        const Phase ph = phase(t, line.Start, 2.0f, 150.0f, 0.05f, 0.8f);
        if (!ph.Active)
            continue;
        // A line is fully drawn by the middle of its phase (2P clamped to 1), then stays and
        // fades; the head dot shows only while it is still growing.
        const float e = ease(iam_ease_out_expo, ImMin(2.0f * ph.P, 1.0f));
        const ImVec2 head = line.From + (line.To - line.From) * e;
        draw->AddLine(line.From, head, palette(line.Colour, ph.Alpha), 2.0f);
        if (e < 0.95f)
            draw->AddCircleFilled(head, 5.0f, palette(line.Colour, ph.Alpha));
    }
}

void draw_converging(ImDrawList* draw, const Corners& k, float t)
{
    for (int c = 0; c < 4; c++)
    {
        const ImVec2 from = k.At(c);
        // 3 − c is the diagonally opposite corner in At() order (TL↔BR, TR↔BL).
        const ImVec2 to = k.At(3 - c);
        for (int j = 0; j < 4; j++)
        {
            const Phase ph = phase(t, 8.5f + 0.08f * static_cast<float>(c) + 0.05f * static_cast<float>(j), 1.3f, 180.0f, 0.05f, 0.75f);
            if (!ph.Active)
                continue;
            const float e = ease(iam_ease_in_out_quad, ph.P);
            // TL and BR shapes arc one way and TR and BL the other, by up to 80 px, while moving
            // 40% of the way toward the opposite corner.
            const float arc = (c == 0 || c == 3 ? 80.0f : -80.0f) * std::sin(3.14159f * ph.P);
            const float size = (10.0f + 3.0f * static_cast<float>(j)) * (1.0f - 0.5f * ph.P);
            ellipse(draw, ImVec2(from.x + 0.4f * (to.x - from.x) * e + arc, from.y + 0.4f * (to.y - from.y) * e),
                    ImVec2(size, 0.6f * size), 5.0f * ph.P, palette(c, ph.Alpha));
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Title block
//-----------------------------------------------------------------------------

void draw_title(demo_hero_state& hero, ImDrawList* draw, ImVec2 M, float t, float dt)
{
    const float F = ImGui::GetFontSize();
    float s = 3.2f;
    float A = 1.0f;
    float Y = 0.0f;
    // First 0.15 s is the entrance: scale grows from 0, alpha rises and the title drops in from 80
    // px above. Until 9.5 s it breathes ±2% on hero.time, and the last 0.5 s fades it out.
    if (t < 0.15f)
    {
        const float q = t / 0.15f;
        s = 3.2f * ease(iam_ease_out_expo, q);
        A = ease(iam_ease_out_quad, q);
        Y = -80.0f * (1.0f - ease(iam_ease_out_expo, q));
    }
    else if (t < 9.5f)
        s = 3.2f * (1.0f + 0.02f * std::sin(4.0f * hero.time));
    else
        A = 1.0f - ease(iam_ease_in_expo, (t - 9.5f) / 0.5f);
    if (A <= 0.01f)
        return;

    const char* title = "VaVove";
    const float W = ImGui::CalcTextSize(title).x;
    float size = F * s;
    float x0 = M.x - W * s / 2.0f;
    const float y0 = M.y - 0.4f * size + Y;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The hover box uses the pre-hover scale and position, padded by 10 px. Hover is ignored
    // during the entrance and the fade-out.
    const bool hovered = t > 0.3f && t < 9.5f && inside(mouse, ImVec2(x0 - 10.0f, y0 - 10.0f), ImVec2(x0 + W * s + 10.0f, y0 + size + 10.0f));
    // Moves toward 1 or 0 at 8 per second, so a full hover transition takes 0.125 s regardless of
    // frame rate; clamped to [0,1].
    hero.title_hover = ImClamp(hero.title_hover + (hovered ? 8.0f : -8.0f) * dt, 0.0f, 1.0f);
    // Up to 15% extra scale with an out_back overshoot. Size and x0 are recomputed so the enlarged
    // title stays centred, while y0 keeps its pre-hover value.
    s *= 1.0f + 0.15f * ease(iam_ease_out_back, hero.title_hover);
    size = F * s;
    x0 = M.x - W * s / 2.0f;

    ImFont* font = ImGui::GetFont();
    float x = x0;
    // Exactly six letters are drawn one character at a time, matching the title's length, so each
    // letter can pop and be coloured separately.
    for (int i = 0; i < 6; i++)
    {
        const char letter[2] = { title[i], 0 };
        const float cw = ImGui::CalcTextSize(letter).x;
        float pop = 1.0f;
        const float fi = static_cast<float>(i);
        // Letter i starts popping 0.02 s after the previous one and shrinks from 1.3 times to
        // normal size over 0.15 s.
        if (t < 0.3f && t > 0.02f * fi)
        {
            const float q = (t - 0.02f * fi) / 0.15f;
            if (q < 1.0f)
                pop = 1.0f + 0.3f * (1.0f - ease(iam_ease_out_quad, q));
        }
        const float u = fi / 5.0f;
        const int alpha = static_cast<int>(255.0f * A);
        // u runs 0 to 1 across the letters, blending from the palette's cyan to its orange; letter
        // 5 gets 91 + 113, 194 − 74, 231 − 143, which is exactly (204, 120, 88).
        const ImU32 color = IM_COL32(static_cast<int>(91 + 113 * u), static_cast<int>(194 - 74 * u), static_cast<int>(231 - 143 * u), alpha);
        const float letter_size = size * pop;
        // A popped letter is raised so that it grows upward rather than down into the underline.
        const float lift = (pop - 1.0f) * size * 0.3f;
        // Shadow first, 2 px down-right at half alpha, so the coloured letter is drawn over it.
        draw->AddText(font, letter_size, ImVec2(x + 2.0f, y0 - lift + 2.0f), IM_COL32(0, 0, 0, alpha / 2), letter);
        draw->AddText(font, letter_size, ImVec2(x, y0 - lift), color, letter);
        // Advance uses the unpopped width plus 5% spacing, so the pop does not shift later
        // letters.
        x += cw * s * 1.05f;
    }

    const float ly = y0 + size + 10.0f;
    float lw = 0.75f * W * s;
    // The underline grows out from the centre over the first 0.25 s; its two halves are cyan and
    // orange, meeting at M.x.
    if (t < 0.25f)
        lw *= ease(iam_ease_out_expo, t / 0.25f);
    if (lw > 1.0f && A > 0.1f)
    {
        const int a = static_cast<int>(200.0f * A);
        draw->AddLine(ImVec2(M.x - lw / 2.0f, ly), ImVec2(M.x, ly), IM_COL32(91, 194, 231, a), 3.0f);
        draw->AddLine(ImVec2(M.x, ly), ImVec2(M.x + lw / 2.0f, ly), IM_COL32(204, 120, 88, a), 3.0f);
    }

    float vs = 1.8f;
    float va = A;
    // The version string stays hidden for 0.3 s, then fades and scales in from half size over 0.2
    // s.
    if (t < 0.3f)
        va = 0.0f;
    else if (t < 0.5f)
    {
        const float q = (t - 0.3f) / 0.2f;
        va = A * ease(iam_ease_out_quad, q);
        vs = 1.8f * (0.5f + 0.5f * ease(iam_ease_out_back, q));
    }
    if (va <= 0.01f)
        return;
    const char* version = "1.0.0";
    const float vsize = F * vs;
    float vx = M.x - ImGui::CalcTextSize(version).x * vs / 2.0f;
    const float vy = ly + 8.0f;
    const int b = static_cast<int>(255.0f * va);
    // Five characters, matching the version string's length; each is shifted from the gold base,
    // e.g. character 4 is (230, 170, 130).
    for (int i = 0; i < 5; i++)
    {
        const char ch[2] = { version[i], 0 };
        draw->AddText(font, vsize, ImVec2(vx + 1.0f, vy + 1.0f), IM_COL32(0, 0, 0, b / 3), ch);
        draw->AddText(font, vsize, ImVec2(vx, vy), IM_COL32(230, 190 - 5 * i, 90 + 10 * i, b), ch);
        vx += ImGui::CalcTextSize(ch).x * vs * 1.1f;
    }
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Frame decoration
//-----------------------------------------------------------------------------

demo_hero_border demo_hero_border_measures(ImVec2 P, ImVec2 S)
{
    demo_hero_border b;
    b.x0 = P.x;
    // The right and bottom edges sit 1 px inside the banner so the line is not clipped.
    b.x1 = P.x + S.x - 1.0f;
    b.y0 = P.y;
    b.y1 = P.y + S.y - 1.0f;
    const float w = b.x1 - b.x0;
    const float h = b.y1 - b.y0;
    // d[] holds cumulative distances along a path that starts at the middle of the right edge.
    // d[0] is the top-right corner, d[1] top-left, d[2] bottom-left and d[3] bottom-right. E.g. an
    // 800 × 300 banner gives w 799, h 299, perimeter 2196 and d = 149.5, 948.5, 1247.5, 2046.5.
    b.perimeter = 2.0f * w + 2.0f * h;
    b.d[0] = h / 2.0f;
    b.d[1] = b.d[0] + w;
    b.d[2] = b.d[1] + h;
    b.d[3] = b.d[2] + w;
    return b;
}

// Converts a distance along that path to a point: up the right half-edge, left along the top, down
// the left, right along the bottom, then up the right edge from the bottom. A d beyond the
// perimeter keeps extending up the last segment.
ImVec2 demo_hero_border_point(const demo_hero_border& b, float d)
{
    const float h = b.y1 - b.y0;
    if (d <= b.d[0])
        return ImVec2(b.x1, b.y0 + h / 2.0f - d);
    if (d <= b.d[1])
        return ImVec2(b.x1 - (d - b.d[0]), b.y0);
    if (d <= b.d[2])
        return ImVec2(b.x0, b.y0 + (d - b.d[1]));
    if (d <= b.d[3])
        return ImVec2(b.x0 + (d - b.d[2]), b.y1);
    return ImVec2(b.x1, b.y1 - (d - b.d[3]));
}

namespace {

void draw_brackets(ImDrawList* draw, ImVec2 P, ImVec2 S, float t)
{
    float fa = 1.0f;
    // Brackets fade in over 0.2 s and out over the last 0.5 s, to a maximum alpha of 180.
    if (t < 0.2f)
        fa = ease(iam_ease_out_expo, t / 0.2f);
    else if (t > 9.5f)
        fa = 1.0f - ease(iam_ease_in_expo, (t - 9.5f) / 0.5f);
    const int b = static_cast<int>(180.0f * fa);
    const ImU32 top = IM_COL32(91, 194, 231, b);
    const ImU32 bottom = IM_COL32(204, 120, 88, b);
    constexpr float kInset = 10.0f;
    constexpr float kLength = 30.0f;
    const struct
    {
        ImVec2 At;
        float Dx, Dy;
        ImU32 Colour;
    } corners[4] = {
        { ImVec2(P.x + kInset, P.y + kInset), 1.0f, 1.0f, top },
        { ImVec2(P.x + S.x - kInset, P.y + kInset), -1.0f, 1.0f, top },
        { ImVec2(P.x + kInset, P.y + S.y - kInset), 1.0f, -1.0f, bottom },
        { ImVec2(P.x + S.x - kInset, P.y + S.y - kInset), -1.0f, -1.0f, bottom },
    };
    for (const auto& c : corners)
    {
        draw->AddLine(c.At, ImVec2(c.At.x + c.Dx * kLength, c.At.y), c.Colour, 2.5f);
        draw->AddLine(c.At, ImVec2(c.At.x, c.At.y + c.Dy * kLength), c.Colour, 2.5f);
    }
}

void draw_border_line(ImDrawList* draw, ImVec2 P, ImVec2 S, float t)
{
    const demo_hero_border b = demo_hero_border_measures(P, S);
    // The head travels the whole perimeter once per cycle; at t = 5 with the example above, d =
    // 1098, partway down the left edge.
    const float d = (t / kCycle) * b.perimeter;
    if (d <= 0.0f)
        return;
    const ImU32 line = IM_COL32(255, 255, 255, 220);
    const float h = b.y1 - b.y0;
    // The first segment is drawn separately because its start, the middle of the right edge, is
    // not one of the d[] corners.
    draw->AddLine(ImVec2(b.x1, b.y0 + h / 2.0f), demo_hero_border_point(b, ImMin(d, b.d[0])), line, 1.0f);
    // Each later segment runs from corner m to whichever comes first, the next corner or the head.
    // The loop stops at the first corner the head has not reached, and the fourth segment ends at
    // the head.
    for (int m = 0; m < 4; m++)
    {
        if (d <= b.d[m])
            break;
        const float next = m < 3 ? ImMin(d, b.d[m + 1]) : d;
        draw->AddLine(demo_hero_border_point(b, b.d[m]), demo_hero_border_point(b, next), line, 1.0f);
    }
    const ImVec2 head = demo_hero_border_point(b, d);
    draw->AddCircleFilled(head, 5.0f, IM_COL32(255, 255, 255, 255));
    draw->AddCircle(head, 8.0f, IM_COL32(255, 255, 255, 100), 12, 2.0f);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Banner
//-----------------------------------------------------------------------------

void demo_hero_animation()
{
    demo_hero_state& hero = demo_hero();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 P = ImGui::GetCursorScreenPos();
    // Full available width and a fixed 300 px height, placed at the current layout cursor.
    const ImVec2 S(ImGui::GetContentRegionAvail().x, kHeroHeight);
    const ImVec2 M = P + S * 0.5f;
    // Effect anchors sit 50 px inside each corner of the banner.
    const Corners k{ P + ImVec2(50, 50), ImVec2(P.x + S.x - 50, P.y + 50), ImVec2(P.x + 50, P.y + S.y - 50),
                     ImVec2(P.x + S.x - 50, P.y + S.y - 50) };

    const float dt = clamped_delta_time();
    hero.time += dt;
    const float t = std::fmod(hero.time, kCycle);

    // Background first: draw order is layering, so the trail and rings sit under the shapes, and
    // the title, brackets and border line sit on top.
    draw->AddRectFilled(P, P + S, IM_COL32(15, 18, 30, 255));
    update_trail(hero, draw, P, S, dt);

    const struct
    {
        ImVec2 At;
        float Period, Offset;
        int Colour;
    } rings[4] = { { k.TL, 1.8f, 0.0f, 0 }, { k.TR, 2.2f, 0.3f, 1 }, { k.BL, 2.0f, 0.6f, 2 }, { k.BR, 1.6f, 0.9f, 3 } };
    for (const auto& ring : rings)
    {
        // Each ring repeats on its own period and offset: the radius expands from 15 to 95 px
        // while alpha falls from 0.4 to 0, and rings are skipped in the last 5% of their period.
        const float q = std::fmod(t + ring.Offset, ring.Period) / ring.Period;
        const float a = (1.0f - q) * 0.4f;
        if (a > 0.02f)
            draw->AddCircle(ring.At, 15.0f + 80.0f * ease(iam_ease_out_expo, q), palette(ring.Colour, static_cast<int>(255.0f * a)), 32, 2.0f);
    }

    draw_edges(draw, k, t);
    draw_diagonals(draw, k, t);
    draw_bursts(draw, k, t);
    draw_waves(draw, P, S, t);
    draw_orbits(draw, k, t);
    draw_edge_lines(draw, k, t);
    draw_converging(draw, k, t);
    draw_title(hero, draw, M, t, dt);
    draw_brackets(draw, P, S, t);
    draw_border_line(draw, P, S, t);

    // Everything above was drawn directly on the draw list; the Dummy reserves the banner's area
    // in the layout so following widgets start below it.
    ImGui::Dummy(S);
    ImGui::Spacing();
}

} // namespace iam_demo
