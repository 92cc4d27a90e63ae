// The gallery window: heading, "Expand All" / "Collapse All", then one collapsing header per group with a
// tree node per widget. Also the helpers the widgets share (gallery_internal.h).
//
// Index
//   [SECTION] Shared helpers
//   [SECTION] Window
#include "anim_demo/anim_demo.h"
#include "anim_demo/gallery/gallery_internal.h"

#include <algorithm>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Shared helpers
//-------------------------------------------------------------------------------------------------

float clamp_delta(float raw_dt)
{
    // The negated test sends zero, negative and NaN deltas to 1/60 s, since every comparison with
    // NaN is false. For example, 0 gives 0.0167, 0.25 gives 0.1, and 0.03 stays 0.03.
    float dt = raw_dt;
    if (!(dt > 0.0f))
        dt = 1.0f / 60.0f;
    return dt > 0.1f ? 0.1f : dt;
}

// Widgets that pass this to the tweens get a step of at most 0.1 s, even after a long stall.
float clamped_delta_time() { return clamp_delta(ImGui::GetIO().DeltaTime); }

float io_font_scale() { return ImGui::GetStyle().FontScaleMain; }

// The font size is measured against the 13-pixel default, so a 26-pixel font gives 2 and the
// default gives 1.
float font_unit() { return ImGui::GetFontSize() / 13.0f; }

float tween(ImGuiID id, const char* channel, float target, float duration, int ease, float dt)
{
    // The ease is picked by preset number and the channel is the hash of its string. Each id and
    // channel pair is its own tween, which blends toward a new target instead of restarting.
    return iam_tween_float(id, ImHashStr(channel), target, duration, iam_ease_preset(ease), iam_policy_crossfade, dt);
}

float tween(const char* id, const char* channel, float target, float duration, int ease, float dt)
{
    // GetID hashes within the current ID stack, so the same string under different PushID scopes
    // gives separate tweens.
    return tween(ImGui::GetID(id), channel, target, duration, ease, dt);
}

float tween_cut(ImGuiID id, const char* channel, float target, float duration, int ease, float dt)
{
    return iam_tween_float(id, ImHashStr(channel), target, duration, iam_ease_preset(ease), iam_policy_cut, dt);
}

ImVec4 tween_color_oklab(const char* id, const char* channel, ImVec4 target, float duration, int ease, float dt)
{
    return iam_tween_color(ImGui::GetID(id), ImHashStr(channel), target, duration, iam_ease_preset(ease),
                           iam_policy_crossfade, iam_col_oklab, dt);
}

// Adding the index to the hash gives a run of neighbouring identifiers for the numbered parts of a
// widget.
ImGuiID id_plus(const char* str, int index) { return ImGui::GetID(str) + static_cast<ImGuiID>(index); }

void note(const char* text) { ImGui::TextWrapped("%s", text); }

void text_centered(ImDrawList* dl, ImVec2 centre, ImU32 col, const char* text)
{
    const ImVec2 size = ImGui::CalcTextSize(text);
    // The text is offset by half its measured size in the current font, so pushing a font
    // beforehand changes the centring.
    dl->AddText(ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), col, text);
}

void text_centered_x(ImDrawList* dl, float x, float y, ImU32 col, const char* text)
{
    const ImVec2 size = ImGui::CalcTextSize(text);
    dl->AddText(ImVec2(x - size.x * 0.5f, y), col, text);
}

FontScaleScope::FontScaleScope(float k)
{
    // PushFont with no font keeps the current font and changes only its size. For example, a base
    // of 13 with k = 0.5 gives 6.5. The push must be matched by the PopFont in the destructor
    // before the window ends.
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * std::max(k, 0.01f));
}

FontScaleScope::~FontScaleScope() { ImGui::PopFont(); }

namespace {
// This state is shared by random_int and random_seed for the whole program. Starting at 1 makes an
// unseeded run equal to random_seed(1).
std::uint32_t random_state = 1;
}

int random_int()
{
    // A 32-bit linear congruential step; the high bits are the better ones.
    random_state = random_state * 1103515245u + 12345u;
    // Bits 16 to 30 of the new state are taken, giving 0..32767.
    return static_cast<int>((random_state >> 16) & static_cast<std::uint32_t>(random_max));
}

void random_seed(std::uint32_t seed) { random_state = seed; }

const WidgetGroup* const* widget_groups()
{
    // The array is built once. Its order is the order of the headers in the window.
    static const WidgetGroup* const groups[] = {
        &buttons_group,
        &navigation_group,
        &dialogs_group,
        &loading_group,
        &inputs_group,
        &cards_group,
        &text_group,
        &effects_group,
        &tools_group,
        &charts_group,
    };
    return groups;
}

// This count must match the length of the array above, because the window indexes it directly.
int widget_group_count() { return 10; }

} // namespace gallery

//-------------------------------------------------------------------------------------------------
// [SECTION] Window
//-------------------------------------------------------------------------------------------------

void iam_show_usecase_window()
{
    // 1 = "Expand All" pressed this frame, -1 = "Collapse All"; never kept past the frame.
    static int usecase_open_all = 0;

    ImGui::SetNextWindowSize(ImVec2(700, 800), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed or clipped, but End must still be called.
    if (!ImGui::Begin("VaVove Usecases - UI Mockups"))
    {
        ImGui::End();
        return;
    }

    ImGui::TextColored(ImVec4(0.4f, 0.8f, 0.9f, 1.0f), "Real-World UI Animation Patterns");
    ImGui::TextWrapped("This window showcases practical animation patterns commonly used in modern UI design. "
                       "Each example demonstrates how VaVove's tween API can create polished, responsive interfaces.");
    ImGui::Separator();
    ImGui::Spacing();
    if (ImGui::Button("Expand All"))
        usecase_open_all = 1;
    ImGui::SameLine();
    if (ImGui::Button("Collapse All"))
        usecase_open_all = -1;
    ImGui::Spacing();

    // The request is copied and then cleared, so SetNextItemOpen applies for this one frame only.
    // After that the user can open and close nodes freely.
    const int request = usecase_open_all;
    usecase_open_all = 0;

    const gallery::WidgetGroup* const* groups = gallery::widget_groups();
    for (int g = 0; g < gallery::widget_group_count(); ++g)
    {
        const gallery::WidgetGroup& group = *groups[g];
        // On "Collapse All" the header closes and its body is skipped, so the tree nodes inside
        // keep their own open state until the group is shown again.
        if (request != 0)
            ImGui::SetNextItemOpen(request > 0, ImGuiCond_Always);
        if (!ImGui::CollapsingHeader(group.title))
            continue;
        ImGui::Indent();
        for (int w = 0; w < group.count; ++w)
        {
            if (request != 0)
                ImGui::SetNextItemOpen(request > 0, ImGuiCond_Always);
            if (ImGui::TreeNode(group.widgets[w].title))
            {
                // A widget runs only while its node is open, so its static state and countdowns
                // stand still while the node is closed.
                group.widgets[w].draw();
                ImGui::TreePop();
            }
            ImGui::Spacing();
        }
        ImGui::Unindent();
    }

    ImGui::End();
}
