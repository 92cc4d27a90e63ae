// What the demo window's sections share: the window's open-all switch, its clamped frame time and the
// section functions the frame calls. Internal to the demo; the entry point is in anim_demo/anim_demo.h.
#pragma once

#include "imgui.h"

namespace iam_demo {

// Applies the window's "Open All" / "Close All" state to the next collapsing header or tree node; sections
// call it right before each tree node of their own, so the buttons reach nested nodes too.
void demo_apply_open_all();

// ImGui's frame delta time, 1/60 s when it is not above 0, at most 0.1 s: the dt the sections hand to the
// engine's tweens and procedural functions.
float clamped_delta_time();

// The frame's pure rule behind clamped_delta_time().
float clamp_delta_time(float delta_time);

// ---- Sections, in the window's order
void demo_hero_animation();
void demo_debug_tools();

} // namespace iam_demo
