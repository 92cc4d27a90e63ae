// The hero banner at the top of the demo window.
#include "anim_demo/demo/demo_internal.h"

namespace iam_demo {

void demo_hero_animation()
{
    ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, 300.0f));
    ImGui::Spacing();
}

} // namespace iam_demo
