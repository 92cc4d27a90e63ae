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
}
