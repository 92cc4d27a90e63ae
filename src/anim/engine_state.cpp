// The engine's process-wide state that belongs to no single part (clock, time scale, lazy creation, frame
// counter) and the reset that tests use to start from a clean engine.

#include "anim/anim_internal.h"

iam_engine_state g_iam_engine;

void iam_test_reset_engine()
{
    g_iam_engine = iam_engine_state();
    iam_reset_easing_state();
    iam_reset_tween_state();
    iam_reset_colour_state();
    iam_reset_clip_state();
    iam_reset_procedural_state();
    iam_reset_layer_state();
    iam_reset_path_state();
    iam_reset_profiler_state();
    iam_reset_transform_state();
    iam_reset_drag_state();
    iam_reset_scroll_state();
    iam_reset_style_state();
}
