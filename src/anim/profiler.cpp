// The section profiler: named sections timed on a steady clock per frame, nested up to 16 deep, with 120 frames
// of history for the frame and for every section.

#include "anim/anim_internal.h"

#include <chrono>
#include <cstring>

namespace {

iam_profiler_state g_profiler;

double SteadyMilliseconds()
{
    using clock = std::chrono::steady_clock;
    // Milliseconds since the steady clock's epoch; only differences between readings are used, so
    // the epoch itself never matters.
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

iam_profiler_clock_fn g_clock = &SteadyMilliseconds;

void ClearFrameTimes()
{
    for (int i = 0; i < g_profiler.section_count; i++)
    {
        g_profiler.sections[i].time_ms = 0.0;
        g_profiler.sections[i].calls = 0;
    }
}

int NextHistoryIndex(int index)
{
    return (index + 1) % kIamProfilerHistory;
}

} // namespace

const iam_profiler_state& iam_profiler_get_state()
{
    return g_profiler;
}

void iam_profiler_set_clock(iam_profiler_clock_fn fn)
{
    // A null clock restores the steady-clock default, so g_clock is never null.
    g_clock = fn != nullptr ? fn : &SteadyMilliseconds;
}

void iam_reset_profiler_state()
{
    // Resets every section, history and the depth stack, and restores the default clock.
    g_profiler = iam_profiler_state();
    g_clock = &SteadyMilliseconds;
}

void iam_profiler_enable(bool enabled)
{
    g_profiler.enabled = enabled;
    // Enabling zeroes the per-frame times and call counts but keeps section names and histories.
    if (enabled)
        ClearFrameTimes();
}

bool iam_profiler_is_enabled()
{
    return g_profiler.enabled;
}

void iam_profiler_begin_frame()
{
    if (!g_profiler.enabled)
        return;
    g_profiler.frame_start_ms = g_clock();
    // Depth restarts each frame, so begins left unmatched in the previous frame are dropped rather
    // than closed.
    g_profiler.stack_depth = 0;
    ClearFrameTimes();
}

void iam_profiler_end_frame()
{
    if (!g_profiler.enabled)
        return;
    const double now = g_clock();
    g_profiler.last_frame_ms = now - g_profiler.frame_start_ms;
    // Frame and section histories are rings of kIamProfilerHistory entries; each end of frame
    // overwrites the oldest slot, and sections not entered this frame record 0.
    g_profiler.frame_history[g_profiler.frame_history_index] = (float)g_profiler.last_frame_ms;
    g_profiler.frame_history_index = NextHistoryIndex(g_profiler.frame_history_index);
    for (int i = 0; i < g_profiler.section_count; i++)
    {
        iam_profiler_section& section = g_profiler.sections[i];
        section.history[section.history_index] = (float)section.time_ms;
        section.history_index = NextHistoryIndex(section.history_index);
    }
}

void iam_profiler_begin(const char* name)
{
    if (!g_profiler.enabled || name == nullptr)
        return;
    // Sections are compared by their stored name, which keeps at most 63 characters.
    char key[sizeof(iam_profiler_section::name)];
    // ImStrncpy truncates, so two long names that agree up to the stored length share one section.
    ImStrncpy(key, name, sizeof(key));
    int index = -1;
    for (int i = 0; i < g_profiler.section_count; i++)
        if (std::strcmp(g_profiler.sections[i].name, key) == 0)
        {
            index = i;
            break;
        }
    if (index < 0)
    {
        if (g_profiler.section_count >= kIamProfilerMaxSections)
            return;
        index = g_profiler.section_count++;
        iam_profiler_section& created = g_profiler.sections[index];
        ImStrncpy(created.name, key, sizeof(created.name));
        created.active = true;
    }
    iam_profiler_section& section = g_profiler.sections[index];
    section.start_ms = g_clock();
    section.calls++;
    if (g_profiler.stack_depth < kIamProfilerMaxDepth)
        g_profiler.stack[g_profiler.stack_depth++] = index;
}

void iam_profiler_end()
{
    if (!g_profiler.enabled || g_profiler.stack_depth == 0)
        return;
    iam_profiler_section& section = g_profiler.sections[g_profiler.stack[--g_profiler.stack_depth]];
    // Time accumulates across calls within a frame: two 1.5 ms passes give time_ms = 3.0 with
    // calls = 2.
    section.time_ms += g_clock() - section.start_ms;
}
