// Style registry, style blending (sizes, paddings and every colour of Dear ImGui's style) and style tweens.

#include "anim/anim_internal.h"

#include <cmath>

namespace {

struct StyleEntry
{
    ImGuiStyle style; // Dear ImGui's default style until registered over
    bool valid = false;
};

struct StyleTween
{
    ImGuiID target_style = 0;
    ImGuiID source_style = 0;
    float progress = 0.0f;
    float duration = 0.0f;
    iam_ease_desc ease;
    int color_space = iam_col_oklab;
    bool active = false;
};

ImPool<StyleEntry> g_styles;
ImPool<StyleTween> g_style_tweens;

// The sizes and vectors a blend mixes; every other field of the style is left alone.
constexpr float ImGuiStyle::*kBlendedFloats[] = {
    &ImGuiStyle::Alpha,           &ImGuiStyle::DisabledAlpha,      &ImGuiStyle::WindowRounding,
    &ImGuiStyle::WindowBorderSize, &ImGuiStyle::ChildRounding,     &ImGuiStyle::ChildBorderSize,
    &ImGuiStyle::PopupRounding,   &ImGuiStyle::PopupBorderSize,    &ImGuiStyle::FrameRounding,
    &ImGuiStyle::FrameBorderSize, &ImGuiStyle::IndentSpacing,      &ImGuiStyle::ColumnsMinSpacing,
    &ImGuiStyle::ScrollbarSize,   &ImGuiStyle::ScrollbarRounding,  &ImGuiStyle::GrabMinSize,
    &ImGuiStyle::GrabRounding,    &ImGuiStyle::TabRounding,        &ImGuiStyle::TabBorderSize,
    &ImGuiStyle::TabBarBorderSize, &ImGuiStyle::SeparatorTextBorderSize,
};

constexpr ImVec2 ImGuiStyle::*kBlendedVectors[] = {
    &ImGuiStyle::WindowPadding,        &ImGuiStyle::WindowMinSize,      &ImGuiStyle::WindowTitleAlign,
    &ImGuiStyle::FramePadding,         &ImGuiStyle::ItemSpacing,        &ImGuiStyle::ItemInnerSpacing,
    &ImGuiStyle::CellPadding,          &ImGuiStyle::ButtonTextAlign,    &ImGuiStyle::SelectableTextAlign,
    &ImGuiStyle::SeparatorTextAlign,   &ImGuiStyle::SeparatorTextPadding,
};

const ImGuiStyle* RegisteredStyle(ImGuiID style_id)
{
    const StyleEntry* entry = g_styles.GetByKey(style_id);
    return (entry != nullptr && entry->valid) ? &entry->style : nullptr;
}

} // namespace

void iam_reset_style_state()
{
    g_styles.Clear();
    g_style_tweens.Clear();
}

ImGuiStyle* iam_style_register(ImGuiID style_id, const ImGuiStyle& style)
{
    // (copied before the pool may move its records: style may be one of them)
    const ImGuiStyle copy = style;
    StyleEntry* entry = g_styles.GetOrAddByKey(style_id);
    entry->style = copy;
    entry->valid = true;
    return &entry->style;
}

void iam_style_register_current(ImGuiID style_id)
{
    iam_style_register(style_id, ImGui::GetStyle());
}

void iam_style_unregister(ImGuiID style_id)
{
    if (StyleEntry* entry = g_styles.GetByKey(style_id))
        entry->valid = false;
}

bool iam_style_exists(ImGuiID style_id)
{
    return RegisteredStyle(style_id) != nullptr;
}

void iam_style_blend_to(ImGuiID style_a, ImGuiID style_b, float t, ImGuiStyle& out, int color_space)
{
    const ImGuiStyle* a = RegisteredStyle(style_a);
    const ImGuiStyle* b = RegisteredStyle(style_b);
    if (a == nullptr || b == nullptr)
        return;
    // (out may be one of the registered copies, so every field is read before it is written)
    for (float ImGuiStyle::*field : kBlendedFloats)
    {
        const float va = a->*field;
        const float vb = b->*field;
        out.*field = va + (vb - va) * t;
    }
    for (ImVec2 ImGuiStyle::*field : kBlendedVectors)
    {
        const ImVec2 va = a->*field;
        const ImVec2 vb = b->*field;
        out.*field = va + (vb - va) * t;
    }
    for (int i = 0; i < ImGuiCol_COUNT; i++)
        out.Colors[i] = iam_lerp_color(a->Colors[i], b->Colors[i], t, color_space);
}

void iam_style_blend_to(ImGuiID style_a, ImGuiID style_b, float t, ImGuiStyle* out, int color_space)
{
    if (out != nullptr)
        iam_style_blend_to(style_a, style_b, t, *out, color_space);
}

void iam_style_blend(ImGuiID style_a, ImGuiID style_b, float t, int color_space)
{
    if (ImGui::GetCurrentContext() != nullptr)
        iam_style_blend_to(style_a, style_b, t, ImGui::GetStyle(), color_space);
}

void iam_style_tween(ImGuiID id, ImGuiID target_style, float duration, const iam_ease_desc& ease, int color_space,
                     float dt)
{
    if (ImGui::GetCurrentContext() == nullptr)
        return;
    StyleTween* tween = g_style_tweens.GetOrAddByKey(id);
    if (tween->target_style != target_style || !tween->active)
    {
        // Every style tween snapshots into this one id.
        const ImGuiID source = ImHashStr("__current_style_source", 0, 0);
        iam_style_register(source, ImGui::GetStyle());
        tween->source_style = source;
        tween->target_style = target_style;
        tween->progress = 0.0f;
        tween->duration = duration;
        tween->ease = ease;
        tween->color_space = color_space;
        tween->active = true;
    }
    // A duration of 0 or less (or NaN) has nothing to run through: the tween lands on its end at once.
    if (tween->duration > 0.0f)
        tween->progress += std::isfinite(dt) ? dt / tween->duration : 0.0f;
    else
        tween->progress = 1.0f;
    if (tween->progress >= 1.0f)
    {
        tween->progress = 1.0f;
        tween->active = false;
    }
    iam_style_blend(tween->source_style, tween->target_style, iam_eval_ease_desc(tween->ease, tween->progress),
                    tween->color_space);
}
