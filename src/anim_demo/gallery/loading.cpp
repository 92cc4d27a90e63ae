// Group "Loading & Progress": spinners, skeleton placeholders with a shimmer, progress rings, a stepper, an
// upload bar, a multi-file upload, an infinite-scroll loader, pull to refresh, a fetch state box and a large
// animated percentage, in that order. Several are driven by timers of their own that grow only while drawn.
#include "anim_demo/gallery/gallery_internal.h"

#include <cmath>
#include <cstdio>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Loading Spinners
//-------------------------------------------------------------------------------------------------

void usecase_loading_spinners()
{
    note("Various loading spinner styles using oscillators and tweens. Demonstrates continuous animations with "
         "different waveforms.");
    // Each timer and tween below advances by this same dt on every frame the widget is drawn.
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float arc_angle = 0.0f;
    static float morph_time = 0.0f;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // The ring radius is 24 pixels (0.6 * 40), fixed rather than font-scaled, so the spinners keep
    // the same size at any font scale.
    const float ring = 0.6f * 40;
    static const char* labels[4] = {"Pulse", "Arc", "Bounce", "Morph"};

    for (int n = 0; n < 4; ++n)
    {
        // Each spinner takes an 80-pixel-wide cell, and c is the centre of that cell's 80x80
        // square.
        const ImVec2 origin(cursor.x + 80 * n, cursor.y);
        const ImVec2 c = origin + ImVec2(40, 40);
        if (n == 0)
        {
            const ImGuiID id = ImGui::GetID("spinner1");
            for (int i = 0; i < 8; ++i)
            {
                // Spreads the eight dots 2*pi/8 radians (45 degrees) apart around the ring.
                const float a = (i / 8.0f) * 3.14159f * 2;
                // Adding i to the id gives each dot its own oscillator, and the argument stepping
                // by i/8 gives each dot a different setting so the dots do not all pulse together.
                const float o = iam_oscillate(id + static_cast<ImGuiID>(i), 1.0f, 1.5f, iam_wave_sine, i / 8.0f, dt);
                // Remaps an o in -1..1 to u in 0..1. For example, o = -1 gives radius 3 and alpha
                // 0.3 * 255, about 76, and o = 1 gives radius 5 and full alpha.
                const float u = o * 0.5f + 0.5f;
                dl->AddCircleFilled(ImVec2(c.x + cosf(a) * ring, c.y + sinf(a) * ring), u * 2 + 3,
                                    rgba_f(91, 194, 231, (u * 0.7f + 0.3f) * 255));
            }
        }
        else if (n == 1)
        {
            // The arc's start angle turns at 4 radians per second and is never wrapped; cosf and
            // sinf accept any angle.
            arc_angle += dt * 4;
            // The arc length breathes between 1 and 2 radians, because sinf gives -1..1, which *
            // 0.5 + 1.5 maps to 1..2.
            const float length = sinf(arc_angle * 0.5f) * 0.5f + 1.5f;
            for (int i = 0; i < 20; ++i)
            {
                const float t = i / 20.0f;
                // The arc is drawn as 20 equal segments. Alpha rises with t, so the tail segment
                // (t = 0) is invisible and the head reaches 19/20 of full opacity, which gives a
                // fading comet tail.
                const float a0 = arc_angle + t * length, a1 = arc_angle + (t + 1 / 20.0f) * length;
                dl->AddLine(ImVec2(c.x + cosf(a0) * ring, c.y + sinf(a0) * ring),
                            ImVec2(c.x + cosf(a1) * ring, c.y + sinf(a1) * ring), rgba_f(91, 194, 231, t * 255), 3.0f);
            }
        }
        else if (n == 2)
        {
            const ImGuiID id = ImGui::GetID("spinner3");
            for (int i = 0; i < 3; ++i)
            {
                // The three bouncing dots have separate ids and differ only by a 0.15 step in the
                // oscillator's argument, so they bounce in a staggered wave.
                const float o = iam_oscillate(id + static_cast<ImGuiID>(i), 15.0f, 2.0f, iam_wave_sine, 0.15f * i, dt);
                // fabsf folds the oscillation so each dot only rises above the baseline at
                // origin.y + 40. The dots sit at x offsets 20, 36 and 52.
                dl->AddCircleFilled(ImVec2(origin.x + 20 + 16 * i, origin.y + 40 - fabsf(o)), 5,
                                    IM_COL32(204, 120, 88, 255));
            }
        }
        else
        {
            // The square's rotation angle r grows at 1.5 radians per second.
            morph_time += dt;
            const float r = morph_time * 1.5f;
            ImVec2 corners[4];
            for (int k = 0; k < 4; ++k)
            {
                // 0.7853975 is pi/4, so the corners lie at 45, 135, 225 and 315 degrees on a
                // radius of 20. That makes an axis-aligned square with a half side of about 14.1
                // before rotation.
                const float a = k * 3.14159f * 0.5f + 0.7853975f;
                const float cx = cosf(a) * 20, cy = sinf(a) * 20;
                // Rotates each corner by r with the standard 2D rotation matrix.
                corners[k] = ImVec2(cx * cosf(r) - cy * sinf(r), cx * sinf(r) + cy * cosf(r));
            }
            // Layers are drawn from the largest (j = 2: scale 1.2, alpha 85) to the smallest (j =
            // 0: scale 1.0, alpha 255), so the opaque core ends up on top. The alpha uses integer
            // division, giving 255, 127 and 85.
            for (int j = 2; j >= 0; --j)
            {
                ImVec2 layer[4];
                for (int k = 0; k < 4; ++k)
                    layer[k] = c + corners[k] * (1 + 0.1f * j);
                dl->AddConvexPolyFilled(layer, 4, IM_COL32(91, 194, 231, 255 / (j + 1)));
            }
        }
        dl->AddText(ImVec2(origin.x, origin.y + 88), IM_COL32(150, 150, 150, 255), labels[n]);
    }
    // Drawing through the draw list does not move the layout cursor, so the cursor is moved 110
    // pixels below the spinners by hand. The current x is kept.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, cursor.y + 110));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Skeleton Loading
//-------------------------------------------------------------------------------------------------

void usecase_skeleton_loading()
{
    note("Skeleton loading placeholders with shimmer effect. Shows perceived performance while content loads.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // shimmer_time runs all the time, while loading_time only counts up to the 3-second point
    // where the fake load finishes.
    static float shimmer_time = 0.0f;
    static bool loading = true;
    static float loading_time = 0.0f;

    shimmer_time += dt;
    if (loading)
    {
        loading_time += dt;
        // After 3 seconds of accumulated loading time, the real profile content replaces the
        // skeleton.
        if (loading_time > 3.0f)
            loading = false;
    }
    if (ImGui::Button("Reset to Loading"))
    {
        // Zeroing shimmer_time restarts the shimmer sweep from its left edge.
        shimmer_time = 0;
        loading = true;
        loading_time = 0;
    }
    ImGui::SameLine();
    if (ImGui::Button(loading ? "Skip Loading" : "Show Loaded"))
    {
        loading = false;
        // Setting loading_time to 3 leaves the state the same as if the 3-second load had
        // completed on its own.
        loading_time = 3.0f;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The card spans the full available width at a fixed height of 160.
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 160);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(25, 27, 35, 255), 4.0f);
    const ImVec2 avatar = pos + ImVec2(16, 16);
    const ImVec2 ac = avatar + ImVec2(24, 24);
    // The text column starts at 76 (16 margin + 48 avatar + 12 gap). y0 is the top of the first
    // body line.
    const float x = pos.x + 76, y0 = pos.y + 80;
    if (!loading)
    {
        dl->AddCircleFilled(ac, 24, IM_COL32(91, 194, 231, 255));
        dl->AddText(avatar + ImVec2(14, 16), IM_COL32_WHITE, "JD");
        dl->AddText(ImVec2(x, pos.y + 20), IM_COL32(220, 220, 230, 255), "John Doe");
        dl->AddText(ImVec2(x, pos.y + 44), IM_COL32(140, 140, 150, 255), "Software Engineer");
        dl->AddText(ImVec2(pos.x + 16, y0), IM_COL32(180, 180, 190, 255),
                    "Lorem ipsum dolor sit amet, consectetur adipiscing elit.");
        dl->AddText(ImVec2(pos.x + 16, y0 + 22), IM_COL32(180, 180, 190, 255),
                    "Sed do eiusmod tempor incididunt ut labore.");
        dl->AddText(ImVec2(pos.x + 16, y0 + 44), IM_COL32(180, 180, 190, 255), "Ut enim ad minim veniam.");
    }
    else
    {
        // p cycles from 0 to 2 every 2/1.5, about 1.33 seconds. Only p in 0..1 puts the band over
        // a shape; for p in 1..2 it sits past the right edge, which leaves a pause between sweeps.
        const float p = fmodf(shimmer_time * 1.5f, 2.0f);
        dl->AddCircleFilled(ac, 24, IM_COL32(45, 48, 58, 255));
        dl->PushClipRect(avatar, avatar + ImVec2(48, 48), true);
        // The band travels 2 * 80 + 48 = 208 pixels. At p = 0 it ends exactly at the avatar's left
        // edge, and at p = 1 it starts 128 pixels to the right of that edge, fully past the
        // 48-pixel box.
        const float bx = avatar.x - 80 + p * (80 * 2 + 48);
        dl->AddRectFilledMultiColor(ImVec2(bx, avatar.y), ImVec2(bx + 80, avatar.y + 48), IM_COL32(255, 255, 255, 0),
                                    IM_COL32(255, 255, 255, 30), IM_COL32(255, 255, 255, 30), IM_COL32(255, 255, 255, 0));
        dl->PopClipRect();
        // The lambda captures dl and p by reference, so every bar shares the same shimmer phase
        // and the bars light up together.
        auto DrawSkeleton = [&](ImVec2 bp, ImVec2 size, float rounding) {
            dl->AddRectFilled(bp, bp + size, IM_COL32(45, 48, 58, 255), rounding);
            // The same sweep rule as the avatar, scaled to the bar: sx moves from bp.x - 80 at p =
            // 0 to bp.x + size.x + 80 at p = 1.
            const float sx = bp.x - 80 + p * (size.x + 160);
            dl->PushClipRect(bp, bp + size, true);
            for (int k = 0; k < 3; ++k)
            {
                // Column alpha peaks in the middle. For k = 0 and k = 2 it is 0.5 * 0.15 * 255,
                // about 19. For k = 1 it is 0.15 * 255, about 38.
                const int a = static_cast<int>(((1 - fabsf(k - 1.0f) * 0.5f) * 0.15f) * 255);
                const float bx0 = sx + 24 * k;
                // The corners go upper-left, upper-right, bottom-right, bottom-left, so each
                // 24-pixel column ramps from transparent on its left to alpha a on its right.
                dl->AddRectFilledMultiColor(ImVec2(bx0, bp.y), ImVec2(bx0 + 24, bp.y + size.y), IM_COL32(255, 255, 255, 0),
                                            rgba(255, 255, 255, a), rgba(255, 255, 255, a), IM_COL32(255, 255, 255, 0));
            }
            dl->PopClipRect();
        };
        // The first two bars stand in for the name and title. The three body bars each get 40
        // pixels shorter to suggest ragged text lines.
        DrawSkeleton(ImVec2(x, pos.y + 20), ImVec2(120, 16), 4);
        DrawSkeleton(ImVec2(x, pos.y + 44), ImVec2(80, 12), 4);
        DrawSkeleton(ImVec2(pos.x + 16, y0), ImVec2(cs.x - 32, 14), 4);
        DrawSkeleton(ImVec2(pos.x + 16, y0 + 22), ImVec2(cs.x - 72, 14), 4);
        DrawSkeleton(ImVec2(pos.x + 16, y0 + 44), ImVec2(cs.x - 112, 14), 4);
    }
    // Dummy reserves the card's area in the layout, since the draw-list calls above take up no
    // layout space.
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Circular Progress Ring
//-------------------------------------------------------------------------------------------------

void usecase_circular_progress_ring()
{
    note("Circular progress indicators with smooth fill animation. Perfect for download progress, skill levels, or "
         "completion rates.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool animating = false;
    static float time = 0.0f;
    // values holds what is drawn, and finals holds the targets each animation eases toward. They
    // start equal, so the rings first appear already full.
    static float values[3] = {0.75f, 0.45f, 0.9f};
    static const float finals[3] = {0.75f, 0.45f, 0.9f};
    static const char* labels[3] = {"Skills", "Tasks", "Goals"};
    static const ImU32 colours[3] = {IM_COL32(91, 194, 231, 255), IM_COL32(204, 120, 88, 255),
                                     IM_COL32(130, 200, 130, 255)};

    // The ##ProgressBars suffix keeps these button IDs distinct from same-labelled buttons
    // elsewhere in the window.
    if (ImGui::Button("Animate Progress##ProgressBars"))
    {
        animating = true;
        // Even without zeroing values, the animation restarts visibly from 0, because values are
        // recomputed each frame as e * finals from t near 0.
        time = 0;
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset##ProgressBars"))
    {
        values[0] = values[1] = values[2] = 0;
        animating = true;
        time = 0;
    }
    if (animating)
    {
        time += dt;
        // The animation lasts 1.5 seconds. For example, time = 0.75 gives t = 0.5 before easing.
        const float t = ImClamp(time / 1.5f, 0.0f, 1.0f);
        const float e = iam_eval_preset(iam_ease_out_cubic, t);
        for (int i = 0; i < 3; ++i)
            values[i] = e * finals[i];
        // Once the full 1.5 seconds have elapsed, the animation stops and values keep their last
        // computed amounts.
        if (t >= 1)
            animating = false;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(ImGui::GetContentRegionAvail().x, 120);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(25, 27, 35, 255), 4.0f);
    // The card is split into three equal columns, and each ring is centred at column * (i + 0.5).
    const float column = cs.x / 3;
    for (int i = 0; i < 3; ++i)
    {
        const ImVec2 c(pos.x + column * (i + 0.5f), pos.y + cs.y * 0.45f);
        // Draws the full grey track circle: 2 * pi radians, radius 35, 32 segments, and 8-pixel
        // stroke width.
        dl->PathArcTo(c, 35, 0.0f, 6.2831855f, 32);
        dl->PathStroke(IM_COL32(45, 48, 58, 255), 0, 8.0f);
        const float v = values[i];
        // Below 1% the coloured arc is skipped, so a near-empty ring shows only the track.
        if (v > 0.01f)
        {
            // The arc starts at -pi/2, which is 12 o'clock because screen y points down, and
            // sweeps clockwise by v * 2 * pi. For example, v = 0.75 ends at pi (9 o'clock).
            dl->PathArcTo(c, 35, -3.1415927f / 2, v * 2 * 3.1415927f - 3.1415927f / 2, 32);
            dl->PathStroke(colours[i], 0, 8.0f);
        }
        char text[16];
        // %% prints a literal percent sign. The cast truncates, so v = 0.456 shows "45%".
        snprintf(text, sizeof text, "%d%%", static_cast<int>(v * 100));
        text_centered(dl, c, IM_COL32(220, 220, 230, 255), text);
        dl->AddText(ImVec2(c.x - ImGui::CalcTextSize(labels[i]).x * 0.5f, pos.y + cs.y - 20), IM_COL32(140, 140, 150, 255),
                    labels[i]);
    }
    ImGui::Dummy(cs);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Stepper / Timeline
//-------------------------------------------------------------------------------------------------

void usecase_stepper_timeline()
{
    note("Multi-step progress indicator with animated transitions. Common in checkout flows and onboarding "
         "wizards.");
    const float dt = clamped_delta_time();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static int step = 0;
    static const char* labels[4] = {"Account", "Details", "Payment", "Confirm"};

    // The button is called first, so it is always drawn; the step > 0 test only blocks the
    // decrement. step stays within 0..3.
    if (ImGui::Button("< Previous##Stepper") && step > 0)
        --step;
    ImGui::SameLine();
    if (ImGui::Button("Next >##Stepper") && step < 3)
        ++step;
    ImGui::SameLine();
    if (ImGui::Button("Reset##Stepper"))
        step = 0;
    const ImGuiID id = ImGui::GetID("stepper");
    // The connecting line's fill eases toward step/3 over 0.4 seconds. For example, step 2 targets
    // 0.667 of the line.
    const float progress = tween(id, "progress", step / 3.0f, 0.4f, iam_ease_out_cubic, dt);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 80);
    // The four circle centres share the width between two 40-pixel margins, with three gaps of
    // (size.x - 80)/3 each.
    const float spacing = (size.x - 80) / 3;
    const float ly = pos.y + 30;
    dl->AddLine(ImVec2(pos.x + 40, ly), ImVec2(pos.x + size.x - 40, ly), IM_COL32(60, 65, 80, 255), 4.0f);
    // The coloured line is skipped at zero length.
    if (progress * (size.x - 80) > 0)
        dl->AddLine(ImVec2(pos.x + 40, ly), ImVec2(pos.x + 40 + progress * (size.x - 80), ly), IM_COL32(91, 194, 231, 255),
                    4.0f);
    for (int i = 0; i < 4; ++i)
    {
        const ImVec2 c(pos.x + 40 + i * spacing, ly);
        const bool completed = i < step, current = i == step, pending = i > step;
        // Completed steps fill fully and pending ones stay empty. The current step fills halfway,
        // except the last step (i == 3), which fills fully, so "Confirm" looks finished.
        const float target = completed ? 1.0f : current ? (i == 3 ? 1.0f : 0.5f) : 0.0f;
        // id + 1 + i gives each circle its own fill tween, separate from the line's tween on id.
        const float f = tween(id + 1 + static_cast<ImGuiID>(i), "fill", target, 0.3f, iam_ease_out_cubic, dt);
        dl->AddCircleFilled(c, 16, IM_COL32(40, 44, 55, 255));
        if (f > 0.01f)
        {
            // The clip rect's top edge rises from the circle's bottom as f grows, so the inner
            // disc fills from below. For example, f = 0.5 shows only the lower half.
            dl->PushClipRect(ImVec2(c.x - 16, c.y + 16 - 32 * f), ImVec2(c.x + 16, c.y + 16), true);
            dl->AddCircleFilled(c, 14, IM_COL32(91, 194, 231, 255));
            dl->PopClipRect();
        }
        dl->AddCircle(c, 16, current ? IM_COL32(91, 194, 231, 255) : IM_COL32(80, 85, 100, 255), 0, 2.0f);
        if (completed)
        {
            // Two strokes form a white check mark in place of the step number.
            dl->AddLine(ImVec2(c.x - 5, c.y), ImVec2(c.x - 1, c.y + 4), IM_COL32_WHITE, 2.0f);
            dl->AddLine(ImVec2(c.x - 1, c.y + 4), ImVec2(c.x + 6, c.y - 4), IM_COL32_WHITE, 2.0f);
        }
        else
        {
            char num[8];
            // Steps are shown 1-based.
            snprintf(num, sizeof num, "%d", i + 1);
            text_centered(dl, c, pending ? IM_COL32(120, 120, 130, 255) : IM_COL32_WHITE, num);
        }
        dl->AddText(ImVec2(c.x - ImGui::CalcTextSize(labels[i]).x * 0.5f, ly + 16 + 8),
                    pending ? IM_COL32(100, 100, 110, 255) : IM_COL32(200, 200, 210, 255), labels[i]);
    }
    ImGui::Dummy(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Upload Progress
//-------------------------------------------------------------------------------------------------

void usecase_upload_progress()
{
    note("File upload progress with percentage and animated bar.");
    const float dt = clamped_delta_time();
    // s scales every offset and size in this widget with the font, so the layout keeps its
    // proportions.
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool uploading = false;
    static float progress = 0.0f;

    if (uploading)
    {
        // Progress rises at 0.2 per second, so a full upload takes 5 seconds. It is clamped at
        // exactly 1.
        progress += dt * 0.2f;
        if (progress >= 1)
        {
            progress = 1;
            uploading = false;
        }
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    if (ImGui::Button(uploading ? "Uploading..." : progress < 1 ? "Start Upload" : "Done! Reset"))
    {
        // Clicking during an upload only sets uploading again. Once progress hits 1, a click
        // resets it to 0, and the eased bar then slides back down.
        if (progress < 1)
            uploading = true;
        else
            progress = 0;
    }
    // The bar's position is measured from pos, taken before the button, so it sits 60 * s below
    // the button's top.
    const ImVec2 bp(pos.x, pos.y + 60 * s);
    const float bw = 250 * s, bh = 20 * s;
    // f trails progress by a 0.1-second ease, and both the bar width and the percentage text read
    // f rather than the raw progress.
    const float f = tween("up_fill", "uf", progress, 0.1f, iam_ease_out_quad, dt);
    dl->AddRectFilled(bp, bp + ImVec2(bw, bh), IM_COL32(40, 45, 55, 255), 10 * s);
    if (bw * f >= 1)   // (an empty fill would still show Dear ImGui's anti-aliased edge as a line)
        dl->AddRectFilled(bp, ImVec2(bp.x + bw * f, bp.y + bh), IM_COL32(76, 175, 80, 255), 10 * s);
    char pct[16];
    // %.0f rounds rather than truncates. For example, f = 0.996 already shows "100%".
    snprintf(pct, sizeof pct, "%.0f%%", f * 100);
    dl->AddText(ImVec2(bp.x + bw + 10 * s, bp.y + (bh - ImGui::CalcTextSize(pct).y) * 0.5f), IM_COL32(200, 200, 210, 255),
                pct);
    dl->AddText(ImVec2(bp.x, bp.y + bh + 8 * s), IM_COL32(150, 150, 160, 255), "document.pdf - 2.4 MB");
    // The cursor is moved past the caption under the bar, because draw-list text takes no layout
    // space.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, bp.y + bh + 35 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Multi-step Progress
//-------------------------------------------------------------------------------------------------

void usecase_multi_step_progress()
{
    note("File upload progress with animated bars and completion states.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // progress is the raw upload amount, shown is its eased copy used for drawing, and done marks
    // a finished file.
    struct File
    {
        const char* name;
        float shown, progress;
        bool done;
    };
    // current indexes the file being uploaded. A value of 3 means all three are done.
    static File files[3] = {{"document.pdf", 0, 0, false}, {"image.png", 0, 0, false}, {"data.csv", 0, 0, false}};
    static int current = 0;
    static float tick = 0.0f;

    tick += dt;
    // Progress advances in fixed 0.02 steps, at most one per frame, once tick passes 0.03 seconds.
    // Any surplus time is dropped. At 60 fps a step lands about every second frame, so each file
    // takes roughly 1.7 seconds.
    if (tick > 0.03f)
    {
        tick = 0;
        // The current < 3 test keeps the index inside files once every upload is finished.
        if (current < 3 && !files[current].done)
        {
            files[current].progress += 0.02f;
            // Files upload one after another: current only moves on once its file reaches 1.
            if (files[current].progress >= 1)
            {
                files[current].progress = 1;
                files[current].done = true;
                ++current;
            }
        }
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(300 * s, 160 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(30, 35, 45, 255), 6 * s);
    ImGui::SetCursorScreenPos(pos + ImVec2(10 * s, 10 * s));
    if (ImGui::Button("Reset Upload"))
    {
        for (File& f : files)
            f.shown = f.progress = 0, f.done = false;
        current = 0;
    }
    // Each file's tween is keyed by a window-scoped ID plus i, with a hashed channel name plus i
    // as the second key, so the three bars and check marks each keep separate state.
    const ImGuiID prog_id = ImGui::GetID("file_prog"), check_id = ImGui::GetID("check");
    const ImGuiID fp = ImHashStr("fp"), ck = ImHashStr("ck");
    for (int i = 0; i < 3; ++i)
    {
        File& f = files[i];
        const float y = pos.y + 60 * s + 28 * s * i;
        f.shown = iam_tween_float(prog_id + i, fp + i, f.progress, 0.15f, iam_ease_preset(iam_ease_out_quad),
                                  iam_policy_crossfade, dt);
        dl->AddText(ImVec2(pos.x + 15 * s, y), IM_COL32(200, 200, 210, 255), f.name);
        const ImVec2 bp(pos.x + 100 * s, y + 4 * s);
        dl->AddRectFilled(bp, bp + ImVec2(180 * s, 6 * s), IM_COL32(50, 55, 65, 255), 3 * s);
        // A zero-width bar is skipped, as in the other progress bars here.
        if (180 * s * f.shown > 0)
            dl->AddRectFilled(bp, bp + ImVec2(180 * s * f.shown, 6 * s),
                              f.done ? IM_COL32(76, 175, 80, 255) : IM_COL32(33, 150, 243, 255), 3 * s);
        const ImVec2 tp(bp.x + 180 * s + 8 * s, y);
        if (!f.done)
        {
            char pct[16];
            snprintf(pct, sizeof pct, "%d%%", static_cast<int>(f.shown * 100));
            dl->AddText(tp, IM_COL32(150, 150, 160, 255), pct);
        }
        else
        {
            // The check's fade eases toward 1 over 0.3 seconds with an overshooting curve, and it
            // only runs once the file is done.
            const float c = iam_tween_float(check_id + i, ck + i, 1.0f, 0.3f, iam_ease_preset(iam_ease_out_back),
                                            iam_policy_crossfade, dt);
            dl->AddText(tp, rgba_f(76, 175, 80, c * 255), "OK");   // (opaque while the ease overshoots)
        }
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Infinite Scroll Loader
//-------------------------------------------------------------------------------------------------

void usecase_infinite_scroll_loader()
{
    note("Loading indicator at the bottom of scrollable content.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // loading is bound to the checkbox at the bottom, so unticking it freezes the dots and shows
    // the finished message.
    static bool loading = true;
    static float phase = 0.0f;

    // phase only advances while loading, at 4 units per second.
    if (loading)
        phase += dt * 4;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(200 * s, 120 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(40, 45, 55, 255), 4 * s);
    // Three grey rows, each 20 tall at 25-pixel spacing, stand in for loaded list items.
    for (int i = 0; i < 3; ++i)
    {
        const float y = pos.y + 10 * s + 25 * i * s;
        dl->AddRectFilled(ImVec2(pos.x + 10 * s, y), ImVec2(pos.x + cs.x - 10 * s, y + 20 * s), IM_COL32(60, 65, 75, 255),
                          4 * s);
    }
    if (!loading)
        text_centered_x(dl, pos.x + cs.x * 0.5f, pos.y + cs.y - 25 * s, IM_COL32(100, 200, 100, 255), "All loaded!");
    else
    {
        // The loader's alpha multiplier eases toward 1 over 0.2 seconds.
        const float a = tween("loader_a", "la", 1.0f, 0.2f, iam_ease_out_quad, dt);
        const ImVec2 lc(pos.x + cs.x * 0.5f, pos.y + cs.y - 20 * s);
        for (int i = 0; i < 3; ++i)
        {
            // u runs 0..1, so the dot alpha (u * 155 + 100) * a stays between 100 and 255 when a
            // is 1.
            const float u = sinf((phase + 0.5f * i) * 2) * 0.5f + 0.5f;
            // The dots sit at -15, 0 and +15 (times s) from centre and bob 5 * s up and down, each
            // offset in phase by 0.8.
            dl->AddCircleFilled(ImVec2(lc.x + 15 * (i - 1) * s, lc.y + sinf(phase + 0.8f * i) * 5 * s), 4 * s,
                                rgba_f(100, 150, 255, (u * 155 + 100) * a));
        }
    }
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
    ImGui::Checkbox("Loading", &loading);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Pull to Refresh
//-------------------------------------------------------------------------------------------------

void usecase_pull_to_refresh()
{
    note("Pull-down-to-refresh gesture indicator.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static bool refreshing = false;
    static float pull = 0.0f;
    static float angle = 0.0f;

    // While refreshing, the spinner turns at 5 radians per second and pull drains at 2 per second.
    // Starting from a pull of 0.8 to 1.0, a refresh lasts 0.4 to 0.5 seconds.
    if (refreshing)
    {
        angle += dt * 5;
        pull -= dt * 2;
        if (pull <= 0)
        {
            pull = 0;
            refreshing = false;
        }
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 cs(200 * s, 100 * s);
    dl->AddRectFilled(pos, pos + cs, IM_COL32(40, 45, 55, 255), 4 * s);
    ImGui::SetCursorScreenPos(pos);
    // The invisible button covers the card, so dragging anywhere on it changes pull. It is placed
    // after the background fill, which therefore stays underneath.
    ImGui::InvisibleButton("pull_area", cs);
    if (ImGui::IsItemActive() && !refreshing)
        pull = ImClamp(pull + 0.02f * ImGui::GetIO().MouseDelta.y, 0.0f, 1.0f);
    // A release with pull above 0.8 starts a refresh. A smaller pull keeps its value, leaving the
    // indicator where it was let go.
    if (ImGui::IsItemDeactivated() && pull > 0.8f)
        refreshing = true;
    // y is the pull depth in pixels, up to 50 * s, eased over 0.1 seconds.
    const float y = tween("pull_y", "py", pull * 50 * s, 0.1f, iam_ease_out_quad, dt);
    if (y > 1 || refreshing)
    {
        // The indicator moves down half as far as the eased pull.
        const ImVec2 ic(pos.x + cs.x * 0.5f, pos.y + 10 * s + y * 0.5f);
        if (!refreshing)
            dl->AddCircle(ic, 10 * s, rgba_f(100, 150, 255, pull * 255), 0, 2 * s);
        else
        {
            // During a refresh, a 4-radian arc (about 229 degrees) spins at angle.
            dl->PathArcTo(ic, 10 * s, angle, angle + 4.0f, 16);
            dl->PathStroke(IM_COL32(100, 150, 255, 255), 0, 2 * s);
        }
    }
    dl->AddText(pos + ImVec2(10 * s, 50 * s), IM_COL32(150, 150, 160, 255),
                refreshing ? "Refreshing..." : "Pull down to refresh");
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + cs.y + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Data Fetch States
//-------------------------------------------------------------------------------------------------

void usecase_data_fetch_states()
{
    note("Loading/Success/Error states for data fetching.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The unnamed enum values run 0 to 3 and index colours directly.
    enum { Idle, Loading, Success, Error };
    static int state = Idle;
    static float timer = 0.0f;
    static float angle = 0.0f;

    // timer and angle advance every frame in every state. Only the Loading branch uses timer, and
    // the fetch button resets it before each load.
    timer += dt;
    angle += dt * 5;
    if (state == Loading && timer > 2.0f)
    {
        // The outcome depends on when the 2-second mark is crossed. For example, timer = 2.013
        // gives 201 % 3 = 0, so Error; timer = 2.02 gives 202, so Success.
        state = static_cast<int>(timer * 100) % 3 == 0 ? Error : Success;
        timer = 0;
    }
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The button is always drawn, but clicks during Loading are ignored.
    if (ImGui::Button("Fetch Data") && state != Loading)
    {
        state = Loading;
        timer = 0;
    }
    const ImVec2 bp(pos.x, pos.y + 35 * s);
    const ImVec2 bs(200 * s, 80 * s);
    // Idle and Loading share the neutral grey. Success is tinted green and Error red.
    static const ImU32 colours[4] = {IM_COL32(50, 55, 65, 255), IM_COL32(50, 55, 65, 255), IM_COL32(45, 80, 50, 255),
                                     IM_COL32(80, 45, 45, 255)};
    dl->AddRectFilled(bp, bp + bs, colours[state], 8 * s);
    const ImVec2 c = bp + bs * 0.5f;
    if (state == Loading)
    {
        dl->PathArcTo(c, 15 * s, angle, angle + 4.0f, 16);
        dl->PathStroke(IM_COL32(100, 150, 255, 255), 0, 3 * s);
        // The fixed -30 * s offset only roughly centres the "Loading..." text under the spinner.
        dl->AddText(ImVec2(c.x - 30 * s, c.y + 25 * s), IM_COL32(150, 150, 160, 255), "Loading...");
    }
    else
        text_centered(dl, c, IM_COL32(200, 200, 210, 255),
                      state == Idle ? "Click to fetch" : state == Success ? "Data loaded!" : "Failed to load");
    // 80 * s equals bs.y, so the cursor lands 10 * s below the state box.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, bp.y + 80 * s + 10 * s));
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Percentage Counter
//-------------------------------------------------------------------------------------------------

void usecase_percentage_counter()
{
    note("Animated percentage counter with easing.");
    const float dt = clamped_delta_time();
    const float s = io_font_scale();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    static float target = 75.0f;

    ImGui::SliderFloat("Target %", &target, 0.0f, 100.0f);
    // The display value eases toward the slider's target over 0.8 seconds, so slider drags show as
    // a rolling count.
    const float v = tween("pct_val", "pv", target, 0.8f, iam_ease_out_expo, dt);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    char text[16];
    snprintf(text, sizeof text, "%.0f%%", v);
    // The size is measured at normal scale and tripled to estimate the enlarged text's size. It is
    // only used to advance the cursor.
    const ImVec2 text_size = ImGui::CalcTextSize(text) * 3;
    {
        // The inner block ends big's lifetime right after AddText, so the 3x font scale covers
        // only this one draw call.
        FontScaleScope big(3.0f);
        dl->AddText(pos, IM_COL32(100, 200, 255, 255), text);
    }
    // The cursor is moved below the large text, which the draw list did not lay out.
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + text_size.y + 10 * s));
}

namespace {
// Row order here sets the order in which the group lists its widgets. Each row pairs a display
// name with the function that draws that widget.
const Widget loading_widgets[] = {
    {"Loading Spinners", usecase_loading_spinners},
    {"Skeleton Loading", usecase_skeleton_loading},
    {"Circular Progress Ring", usecase_circular_progress_ring},
    {"Stepper / Timeline", usecase_stepper_timeline},
    {"Upload Progress", usecase_upload_progress},
    {"Multi-step Progress", usecase_multi_step_progress},
    {"Infinite Scroll Loader", usecase_infinite_scroll_loader},
    {"Pull to Refresh", usecase_pull_to_refresh},
    {"Data Fetch States", usecase_data_fetch_states},
    {"Percentage Counter", usecase_percentage_counter},
};
}

// IM_ARRAYSIZE computes the count (10) from the array itself, so adding or removing a row updates
// the group's count automatically.
const WidgetGroup loading_group = {"Loading & Progress", loading_widgets, IM_ARRAYSIZE(loading_widgets)};

} // namespace gallery
