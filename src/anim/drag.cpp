// Drag feedback: a dragged point per id with its offset and velocity, eased onto a grid or the nearest snap point
// after release.

#include "anim/anim_internal.h"

#include <cmath>

namespace {

struct DragState
{
    // timed: the position at the last update that took time (or at the begin). Updates with dt 0 move the
    // pointer in no time, so their movement counts towards the next timed update's interval.
    ImVec2 start, timed, velocity;
    bool is_dragging = false;
    bool is_snapping = false;
    float snap_progress = 0.0f;
    ImVec2 snap_from, snap_to;
    float snap_duration = 0.0f;
    int snap_ease_type = iam_ease_linear;
};

// Drag states live from an id's first drag to the end of the run.
ImPool<DragState> g_drags;

iam_drag_feedback Feedback(ImVec2 position, float snap_progress)
{
    iam_drag_feedback f;
    f.position = position;
    f.snap_progress = snap_progress;
    return f;
}

// The nearest snap point (the first of equals wins), or null when every point has a NaN or infinite coordinate.
// Squared distances are compared in float as long as they fit; those that overflow it (points more than about
// 1.8e19 px away) are compared in double, where the square of any float difference fits.
const ImVec2* NearestSnapPoint(ImVec2 pos, const iam_drag_opts& opts)
{
    const ImVec2* best = nullptr;
    float best_d2 = 0.0f;
    double best_wide_d2 = 0.0;
    for (int i = 0; i < opts.snap_points_count; i++)
    {
        const ImVec2& point = opts.snap_points[i];
        const double wide_dx = (double)point.x - (double)pos.x;
        const double wide_dy = (double)point.y - (double)pos.y;
        const double wide_d2 = wide_dx * wide_dx + wide_dy * wide_dy;
        if (!std::isfinite(wide_d2))
            continue;
        const ImVec2 d = point - pos;
        const float d2 = d.x * d.x + d.y * d.y;
        const bool both_overflow = std::isinf(d2) && std::isinf(best_d2);
        if (best == nullptr || d2 < best_d2 || (both_overflow && wide_d2 < best_wide_d2))
        {
            best = &point;
            best_d2 = d2;
            best_wide_d2 = wide_d2;
        }
    }
    return best;
}

} // namespace

void iam_reset_drag_state()
{
    g_drags.Clear();
}

iam_drag_feedback iam_drag_begin(ImGuiID id, ImVec2 pos)
{
    DragState* st = g_drags.GetOrAddByKey(id);
    st->start = st->timed = pos;
    st->velocity = ImVec2(0.0f, 0.0f);
    st->is_dragging = true;
    st->is_snapping = false;
    st->snap_progress = 0.0f;
    iam_drag_feedback f = Feedback(pos, 0.0f);
    f.is_dragging = true;
    return f;
}

iam_drag_feedback iam_drag_update(ImGuiID id, ImVec2 pos, float dt)
{
    DragState* st = g_drags.GetByKey(id);
    if (st == nullptr)
        return Feedback(pos, 0.0f);
    if (dt > 0.0f)
    {
        st->velocity = (pos - st->timed) / dt;
        st->timed = pos;
    }
    iam_drag_feedback f = Feedback(pos, st->snap_progress);
    f.offset = pos - st->start;
    f.velocity = st->velocity;
    f.is_dragging = st->is_dragging;
    f.is_snapping = st->is_snapping;
    return f;
}

iam_drag_feedback iam_drag_release(ImGuiID id, ImVec2 pos, const iam_drag_opts& opts, float dt)
{
    DragState* st = g_drags.GetByKey(id);
    if (st == nullptr)
        return Feedback(pos, 1.0f);
    st->is_dragging = false;
    ImVec2 target = pos;
    bool snapped = false;
    if (opts.snap_grid.x > 0.0f || opts.snap_grid.y > 0.0f)
    {
        if (opts.snap_grid.x > 0.0f)
            target.x = std::floor(pos.x / opts.snap_grid.x + 0.5f) * opts.snap_grid.x;
        if (opts.snap_grid.y > 0.0f)
            target.y = std::floor(pos.y / opts.snap_grid.y + 0.5f) * opts.snap_grid.y;
        snapped = true;
    }
    if (opts.snap_points != nullptr && opts.snap_points_count > 0)
    {
        if (const ImVec2* point = NearestSnapPoint(pos, opts))
            target = *point; // (snap points override the grid)
        snapped = true;
    }
    if (snapped && opts.snap_duration > 0.0f)
    {
        st->is_snapping = true;
        st->snap_progress = 0.0f;
        st->snap_from = pos;
        st->snap_to = target;
        st->snap_duration = opts.snap_duration;
        st->snap_ease_type = opts.ease_type;
    }
    ImVec2 position = snapped ? target : pos;
    if (st->is_snapping)
    {
        st->snap_progress += dt / st->snap_duration;
        if (st->snap_progress >= 1.0f)
        {
            st->snap_progress = 1.0f;
            st->is_snapping = false;
        }
        const float e = iam_eval_preset_exact(st->snap_ease_type, st->snap_progress);
        position = st->snap_from + (st->snap_to - st->snap_from) * e;
    }
    iam_drag_feedback f = Feedback(position, st->snap_progress);
    f.offset = position - st->start;
    f.velocity = st->velocity;
    f.is_snapping = st->is_snapping;
    return f;
}

void iam_drag_cancel(ImGuiID id)
{
    if (DragState* st = g_drags.GetByKey(id))
    {
        st->is_dragging = false;
        st->is_snapping = false;
    }
}
