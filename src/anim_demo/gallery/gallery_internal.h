// Helpers the gallery's widgets share, and the table of widgets the window draws.
//
// Index
//   [SECTION] Frame time and size units
//   [SECTION] Tweens
//   [SECTION] Colours
//   [SECTION] Text
//   [SECTION] Font size scopes
//   [SECTION] Random numbers
//   [SECTION] Widget table
#pragma once

#include "anim/anim.h"
#include "imgui.h"
#include "imgui_internal.h"

#include <cstdint>

namespace gallery {

//-------------------------------------------------------------------------------------------------
// [SECTION] Frame time and size units
//-------------------------------------------------------------------------------------------------

// The frame's delta time for animation: 1/60 s when Dear ImGui reports zero or less, at most 0.1 s.
float clamped_delta_time();
// The same rule applied to a given delta (the zero test comes first).
float clamp_delta(float raw_dt);

// The global font scale the host may set (Dear ImGui keeps it in the style since 1.92); 1 by default.
float io_font_scale();
// The current font size in units of the 13-pixel default font.
float font_unit();

//-------------------------------------------------------------------------------------------------
// [SECTION] Tweens
//-------------------------------------------------------------------------------------------------

// The gallery's float tween: crossfade policy, starting value 0. The identifier is GetID(id) in the current
// ID scope (plus index), the channel ImHashStr(channel).
float tween(const char* id, const char* channel, float target, float duration, int ease, float dt);
float tween(ImGuiID id, const char* channel, float target, float duration, int ease, float dt);
// Same with the cut policy (jumps to the target at once).
float tween_cut(ImGuiID id, const char* channel, float target, float duration, int ease, float dt);
// A colour tween in OKLab, starting from opaque white.
ImVec4 tween_color_oklab(const char* id, const char* channel, ImVec4 target, float duration, int ease, float dt);

// Identifier helpers: GetID(str) + index, as the widgets number repeated parts.
ImGuiID id_plus(const char* str, int index);

//-------------------------------------------------------------------------------------------------
// [SECTION] Colours
//-------------------------------------------------------------------------------------------------

// A packed colour whose channels are computed: each is clamped to [0, 255] first, so an overshooting ease
// can neither wrap an alpha nor spill into the next channel.
inline ImU32 rgba(int r, int g, int b, int a = 255)
{
    auto c = [](int v) { return static_cast<ImU32>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (c(a) << IM_COL32_A_SHIFT) | (c(b) << IM_COL32_B_SHIFT) | (c(g) << IM_COL32_G_SHIFT) |
           (c(r) << IM_COL32_R_SHIFT);
}
// Channels from floats are truncated toward zero first, then clamped.
inline ImU32 rgba_f(float r, float g, float b, float a = 255.0f)
{
    return rgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a));
}
// Float colour (0..1 per channel) to packed; Dear ImGui saturates each channel.
inline ImU32 pack(ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); }
// The same colour with its alpha replaced by a computed one.
inline ImU32 with_alpha(ImU32 col, int alpha)
{
    return (col & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)) << IM_COL32_A_SHIFT);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Text
//-------------------------------------------------------------------------------------------------

// The widget's explanatory note, wrapped to the window.
void note(const char* text);
// Text centred on a point in the current font.
void text_centered(ImDrawList* dl, ImVec2 centre, ImU32 col, const char* text);
// Text centred horizontally on x, its top at y.
void text_centered_x(ImDrawList* dl, float x, float y, ImU32 col, const char* text);

//-------------------------------------------------------------------------------------------------
// [SECTION] Font size scopes
//-------------------------------------------------------------------------------------------------

// Draws with the current font scaled by k until the scope ends (the window's font scale of older Dear ImGui).
// k is kept at 0.01 or above: a zero size is not a font.
struct FontScaleScope
{
    explicit FontScaleScope(float k);
    ~FontScaleScope();
    FontScaleScope(const FontScaleScope&) = delete;
    FontScaleScope& operator=(const FontScaleScope&) = delete;
};

//-------------------------------------------------------------------------------------------------
// [SECTION] Random numbers
//-------------------------------------------------------------------------------------------------

// The gallery's own seeded generator, so runs (and tests) repeat. Values 0..random_max like rand().
constexpr int random_max = 0x7FFF;
int random_int();
// Restarts the sequence (tests do; the gallery starts from seed 1).
void random_seed(std::uint32_t seed);

// The keyframe editor's curve at t in [0, 1]: smoothstep within the first segment whose keys bracket t.
float keyframe_curve_value(const ImVec2 keys[4], float t);

// The heat map's colour ramp: blue at 0, green at 0.33, yellow at 0.66, red at 1.
ImU32 heat_colour(float v);
// Particles the flow diagram sends along a flow of the given value (a share of the whole).
int sankey_particle_count(float value);

//-------------------------------------------------------------------------------------------------
// [SECTION] Widget table
//-------------------------------------------------------------------------------------------------

using WidgetFn = void (*)();

struct Widget
{
    const char* title;
    WidgetFn draw;
};

struct WidgetGroup
{
    const char* title;
    const Widget* widgets;
    int count;
};

// The groups in drawing order, each with its widgets in drawing order. Each group's file defines its table.
extern const WidgetGroup buttons_group;
extern const WidgetGroup navigation_group;
extern const WidgetGroup dialogs_group;
extern const WidgetGroup loading_group;
extern const WidgetGroup inputs_group;
extern const WidgetGroup cards_group;
extern const WidgetGroup text_group;
extern const WidgetGroup effects_group;
extern const WidgetGroup tools_group;
extern const WidgetGroup charts_group;

const WidgetGroup* const* widget_groups();
int widget_group_count();

// Buttons & Indicators
void usecase_animated_buttons();
void usecase_progress_bar();
void usecase_pulse_badge();
void usecase_pending_button();
void usecase_animated_slider();
void usecase_icon_button_rotation();
void usecase_button_glow_effect();
void usecase_like_heart_button();
void usecase_download_progress_button();
void usecase_submit_button_states();
// Navigation & Menus
void usecase_sidebar_navigation();
void usecase_tab_transitions();
void usecase_accordion_sections();
void usecase_fab_menu();
void usecase_hamburger_menu_morph();
void usecase_slide_in_drawer();
void usecase_search_bar_expansion();
void usecase_pill_navigation();
void usecase_dropdown_menu();
void usecase_context_menu();
// Dialogs & Modals
void usecase_modal_dialog();
void usecase_toast_notifications();
void usecase_tooltip_animation();
void usecase_popover_menu();
void usecase_alert_banner();
void usecase_bottom_sheet();
void usecase_consent_banner();
void usecase_lightbox();
void usecase_command_palette();
void usecase_inline_confirmation();
// Loading & Progress
void usecase_loading_spinners();
void usecase_skeleton_loading();
void usecase_circular_progress_ring();
void usecase_stepper_timeline();
void usecase_upload_progress();
void usecase_multi_step_progress();
void usecase_infinite_scroll_loader();
void usecase_pull_to_refresh();
void usecase_data_fetch_states();
void usecase_percentage_counter();
// Input Controls
void usecase_toggle_switch();
void usecase_animated_checkbox();
void usecase_animated_radio_buttons();
void usecase_rating_stars();
void usecase_color_swatches();
void usecase_segmented_control();
void usecase_rotary_dial();
void usecase_strength_meter();
void usecase_joystick();
void usecase_reaction_picker();
// Cards & Content
void usecase_card_hover_effects();
void usecase_flip_card();
void usecase_swipe_cards();
void usecase_carousel_image_slider();
void usecase_expandable_list_item();
void usecase_image_gallery_grid();
void usecase_stacked_cards();
void usecase_notification_card();
void usecase_music_player();
void usecase_timeline_card();
// Text & Display
void usecase_animated_counter();
void usecase_typewriter_text();
void usecase_animated_tags();
void usecase_highlight_text();
void usecase_animated_label();
void usecase_scrolling_marquee();
void usecase_countdown_display();
void usecase_word_cloud();
void usecase_animated_tooltip_text();
void usecase_character_reveal();
// Visual Effects
void usecase_gradient_animation();
void usecase_ripple_effect();
void usecase_shake_animation();
void usecase_avatar_stack();
void usecase_particle_burst();
void usecase_glowing_border();
void usecase_pulse_ring();
void usecase_morphing_shape();
void usecase_bouncing_dots();
void usecase_confetti_burst();
// VFX / Game / Timeline Tools
void usecase_timeline_scrubber();
void usecase_keyframe_curve_editor();
void usecase_layer_stack();
void usecase_node_connector();
void usecase_animated_graph_node();
void usecase_playback_controls();
void usecase_health_bar();
void usecase_cooldown_timer();
void usecase_damage_number();
void usecase_xp_progress();
// Data Visualization
void usecase_animated_bar_chart();
void usecase_animated_line_chart();
void usecase_animated_pie_chart();
void usecase_area_chart();
void usecase_heat_map();
void usecase_sparkline();
void usecase_radar_chart();
void usecase_gauge_meter();
void usecase_sankey_flow();
void usecase_funnel_chart();
void usecase_scatter_plot();
void usecase_progress_dashboard();

} // namespace gallery
