// What the documentation's code listings assume is in scope: the engine's header and the placeholder names
// the listings use for identifiers, targets and the frame time. Each listing is compiled as a function body
// after this header, so a listing that calls the engine wrongly breaks the build.
#pragma once

#include "anim/anim.h"
#include "imgui.h"

namespace docs_listings_compiled {

[[maybe_unused]] inline ImGuiID id = 1, channel_id = 2, instance_id = 3, target_instance_id = 4;
[[maybe_unused]] inline ImGuiID CLIP_ID = 10, CLIP_A = 11, CLIP_B = 12, INST_ID = 20, INST_A = 21, INST_B = 22;
[[maybe_unused]] inline ImGuiID PATH_ID = 30, PATH_A = 31, PATH_B = 32;
[[maybe_unused]] inline ImGuiID CH_VALUE = 40, CH_ALPHA = 41, CH_POS = 42, CH_COLOR = 43, CH_X = 44, CH_WEIGHT = 45;
[[maybe_unused]] inline ImGuiID STYLE_DARK = 50, STYLE_LIGHT = 51, STYLE_OLD = 52, STYLE_CUSTOM = 53;
[[maybe_unused]] inline ImGuiID MARKER_ID = 60;
[[maybe_unused]] inline void* user_data = nullptr;
[[maybe_unused]] inline float dt = 1.0f / 60.0f, target = 1.0f, duration = 0.5f, t = 0.5f, progress = 0.5f;
[[maybe_unused]] inline int policy = iam_policy_crossfade;
[[maybe_unused]] inline iam_ease_desc ease = iam_ease_preset(iam_ease_out_cubic);

} // namespace docs_listings_compiled
