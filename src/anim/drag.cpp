// Drag feedback: a dragged point per id with its offset and velocity, eased onto a grid or the nearest snap point
// after release.

#include "anim/anim_internal.h"

#include <cmath>

namespace {

struct DragState
{
    ImVec2 start, current, previous, velocity;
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

// The nearest snap point (squared distance; the first of equals wins), or null when no distance is below the
// largest float.
const ImVec2* NearestSnapPoint(ImVec2 pos, const iam_drag_opts& opts)
{
    const ImVec2* best = nullptr;
    float best_d2 = FLT_MAX;
    for (int i = 0; i < opts.snap_points_count; i++)
    {
        const ImVec2 d = opts.snap_points[i] - pos;
        const float d2 = d.x * d.x + d.y * d.y;
        if (d2 < best_d2)
        {
            best_d2 = d2;
            best = &opts.snap_points[i];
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
    st->start = st->current = st->previous = pos;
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
        st->velocity = (pos - st->previous) / dt;
    st->previous = st->current;
    st->current = pos;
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
