// Animated scrolling: per-window scroll animations written straight into Dear ImGui's window scroll, advanced
// once per frame by the engine's frame start.

#include "anim/anim_internal.h"

#include <vector>

namespace {

// Both axes of a window share one duration, one elapsed time and one ease.
struct ScrollState
{
    ImGuiID window_id = 0;
    float start_x = 0.0f;
    float start_y = 0.0f;
    float target_x = 0.0f;
    float target_y = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    iam_ease_desc ease;
    bool x_active = false;
    bool y_active = false;
};

std::vector<ScrollState> g_scrolls; // creation order

// The current window and its scroll state (created when absent), or null outside a window.
ScrollState* CurrentWindowState(ImGuiWindow** out_window)
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    ImGuiWindow* window = g != nullptr ? g->CurrentWindow : nullptr;
    if (window == nullptr)
        return nullptr;
    *out_window = window;
    for (ScrollState& s : g_scrolls)
        if (s.window_id == window->ID)
            return &s;
    ScrollState& s = g_scrolls.emplace_back();
    s.window_id = window->ID;
    return &s;
}

// Starts the current window's animation on one axis from the window's scroll now. The axes share the duration,
// the ease and the elapsed time, so this restarts a running animation of the other axis as well.
void StartAxis(bool vertical, float target, float duration, const iam_ease_desc& ease)
{
    ImGuiWindow* window = nullptr;
    ScrollState* s = CurrentWindowState(&window);
    if (s == nullptr)
        return;
    if (vertical)
    {
        s->start_y = window->Scroll.y;
        s->target_y = target;
        s->y_active = true;
    }
    else
    {
        s->start_x = window->Scroll.x;
        s->target_x = target;
        s->x_active = true;
    }
    s->duration = duration;
    s->elapsed = 0.0f;
    s->ease = ease;
}

} // namespace

void iam_reset_scroll_state()
{
    std::vector<ScrollState>().swap(g_scrolls);
}

int iam_scroll_animation_count()
{
    return (int)g_scrolls.size();
}

void iam_scroll_to_y(float target_y, float duration, const iam_ease_desc& ease)
{
    StartAxis(true, target_y, duration, ease);
}

void iam_scroll_to_x(float target_x, float duration, const iam_ease_desc& ease)
{
    StartAxis(false, target_x, duration, ease);
}

void iam_scroll_to_top(float duration, const iam_ease_desc& ease)
{
    iam_scroll_to_y(0.0f, duration, ease);
}

void iam_scroll_to_bottom(float duration, const iam_ease_desc& ease)
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g != nullptr && g->CurrentWindow != nullptr)
        iam_scroll_to_y(g->CurrentWindow->ScrollMax.y, duration, ease);
}

void iam_scroll_update(float dt)
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    for (size_t i = g_scrolls.size(); i-- > 0;)
    {
        ScrollState& s = g_scrolls[i];
        if (!s.x_active && !s.y_active)
        {
            g_scrolls.erase(g_scrolls.begin() + (std::ptrdiff_t)i);
            continue;
        }
        s.elapsed += dt * g_iam_engine.time_scale;
        const float t = s.duration > 0.0f ? ImClamp(s.elapsed / s.duration, 0.0f, 1.0f) : 1.0f;
        const float e = iam_eval_ease_desc(s.ease, t);
        ImGuiWindow* window = g != nullptr ? ImGui::FindWindowByID(s.window_id) : nullptr;
        if (window == nullptr)
        {
            s.x_active = s.y_active = false; // (dropped on the next update)
            continue;
        }
        if (s.x_active)
        {
            window->Scroll.x = s.start_x + (s.target_x - s.start_x) * e;
            s.x_active = t < 1.0f;
        }
        if (s.y_active)
        {
            window->Scroll.y = s.start_y + (s.target_y - s.start_y) * e;
            s.y_active = t < 1.0f;
        }
    }
}
