// Every section of the demo window in one table: drawn alone for a number of frames with all its tree nodes
// open, it raises no Dear ImGui error (unbalanced push/pop, Begin/End, tree nodes), it animates (its draw
// data changes from frame to frame) unless it is static text, and it settles where it is meant to.
#include "demo_test_support.h"

#include <cmath>
#include <functional>
#include <ostream>

namespace demo_test {
namespace {

using namespace iam_demo;

// Fixed step of 1/60 s that the settle checks count in, so 120 frames stand for 2 s and the hero's
// time must reach 120 × kDt, less 1e-3 for float drift.
constexpr float kDt = 1.0f / 60.0f;

// The current value of a float tween, read by repeating the section's own call (which only stamps the channel).
float FloatTween(const char* id, const char* channel_or_null, float target, float duration, const iam_ease_desc& ease,
                 int policy = iam_policy_crossfade)
{
    // A null channel name selects channel 0 rather than the hash of some string, matching the
    // sections that tween a single value.
    const ImGuiID channel = channel_or_null ? ImHashStr(channel_or_null) : 0;
    return iam_tween_float(ImHashStr(id), channel, target, duration, ease, policy, kDt, 0.0f);
}

// One row of the parameterised test: the section to draw and what must hold after it has run.
struct SectionCase
{
    const char* Name;
    void (*Draw)();
    // When false, the draw fingerprint must be identical before and after ten frames; when true,
    // it must differ.
    bool Animates;
    const char* Click;   // a button to press once after the first frames, or nullptr
    // Counted from the second drawn frame. The click, if any, uses 2 of them and the fingerprint
    // check uses 10.
    int SettleFrames;    // frames after which Settled must hold
    // Runs the row's own assertions once the settle frames have passed.
    std::function<void()> Settled;
};

// How a case shows in test listings and failures: by its section's name (gtest would print its bytes).
void PrintTo(const SectionCase& section, std::ostream* out)
{
    *out << section.Name;
}

// Settled callback for sections checked only for errors and for animating.
void Nothing() {}

// Shared by the checks that repeat a section's out-cubic tween call, so the repeated call uses the
// same ease.
const iam_ease_desc kOutCubic = iam_ease_preset(iam_ease_out_cubic);

// Each row runs as a separate instance of DrawsWithoutErrorsAnimatesAndSettles, named by its Name.
const SectionCase kSections[] = {
    { "HeroAnimation", demo_hero_animation, true, nullptr, 120,
      [] { EXPECT_GE(demo_hero().time, 120.0f * kDt - 1e-3f); } },
    { "EasingFunctions", demo_easing_functions, true, "Play##EasePreview", 60, Nothing },
    { "CustomEasing", demo_custom_easing, true, "Play##custom", 90,
      [] {
          // The section must have registered its three custom eases in slots 0, 1 and 2, in this
          // order.
          EXPECT_EQ(iam_get_custom_ease(0), &demo_ease_smoothstep);
          EXPECT_EQ(iam_get_custom_ease(1), &demo_ease_bouncy);
          EXPECT_EQ(iam_get_custom_ease(2), &demo_ease_wobble);
          // Ninety frames are 1.5 s against a 1 s duration, so the slot-0 ease must already sit
          // exactly on its target.
          EXPECT_FLOAT_EQ(FloatTween("custom_ease_demo", "pos", 1.0f, 1.0f, iam_ease_custom_fn(0)), 1.0f);
      } },
    { "BasicTweens", demo_basic_tweens, true, nullptr, 120,
      [] {
          // 120 frames are 2 s, past each tween's duration (1, 1.5 and 1 s), so every tween is
          // exactly on its target.
          EXPECT_FLOAT_EQ(FloatTween("float_demo", nullptr, 50.0f, 1.0f, kOutCubic), 50.0f);
          EXPECT_EQ(iam_tween_int(ImHashStr("int_demo"), 0, 50, 1.5f, iam_ease_preset(iam_ease_out_quad), iam_policy_crossfade, kDt, 0), 50);
          const ImVec2 p = iam_tween_vec2(ImHashStr("vec2_demo"), 0, ImVec2(150, 80), 1.0f, kOutCubic, iam_policy_crossfade, kDt);
          EXPECT_FLOAT_EQ(p.x, 150.0f);
          EXPECT_FLOAT_EQ(p.y, 80.0f);
      } },
    { "ColorTweens", demo_color_tweens, true, "Toggle", 100,
      [] {
          // Channels 0 to 4 double as the colour-space argument: one tween per space, all heading
          // for opaque blue.
          for (int space = 0; space < 5; space++)
          {
              const ImVec4 c = iam_tween_color(ImHashStr("color_space_demo"), static_cast<ImGuiID>(space), ImVec4(0, 0, 1, 1), 1.5f,
                                               kOutCubic, iam_policy_crossfade, space, kDt);
              EXPECT_NEAR(c.x, 0.0f, 1e-4f) << space;
              EXPECT_NEAR(c.y, 0.0f, 1e-4f) << space;
              EXPECT_NEAR(c.z, 1.0f, 1e-4f) << space;
          }
      } },
    { "PerAxisEasing", demo_per_axis_easing, true, "Toggle Position##vec2", 130,
      [] {
          // Channel 1 eases x out-cubic and y out-bounce; 130 frames are about 2.2 s, past the 1.5
          // s duration.
          const ImVec2 p = iam_tween_vec2_per_axis(ImHashStr("per_axis_vec2_demo"), 1, ImVec2(400, 150), 1.5f,
                                                   iam_ease_per_axis(kOutCubic, iam_ease_preset(iam_ease_out_bounce)), iam_policy_crossfade, kDt);
          EXPECT_NEAR(p.x, 400.0f, 1e-3f);
          EXPECT_NEAR(p.y, 150.0f, 1e-3f);
      } },
    { "TweenPolicies", demo_tween_policies, true, "Target = 100", 100,
      [] {
          // 100 frames after "Target = 100" are about 1.67 s, past the 1.5 s duration, whichever
          // policy the tween uses.
          EXPECT_FLOAT_EQ(FloatTween("policy_crossfade", nullptr, 100.0f, 1.5f, kOutCubic), 100.0f);
          EXPECT_FLOAT_EQ(FloatTween("policy_cut", nullptr, 100.0f, 1.5f, kOutCubic, iam_policy_cut), 100.0f);
          EXPECT_FLOAT_EQ(FloatTween("policy_queue", nullptr, 100.0f, 1.5f, kOutCubic, iam_policy_queue), 100.0f);
      } },
    { "InteractiveWidgets", demo_interactive_widgets, true, nullptr, 60,
      [] {
          // The spring knob is only held to within 0.05 of its target, while the card's eased 0.4
          // s tween must match to 1e-4.
          EXPECT_NEAR(FloatTween("toggle_demo", "knob", 4.0f, 0.5f, iam_ease_spring_desc(1, 180, 18, 0)), 4.0f, 0.05f);
          EXPECT_NEAR(FloatTween("card_demo", "elevation", 4.0f, 0.4f, kOutCubic), 4.0f, 1e-4f);
      } },
    { "Oscillators", demo_oscillators, true, nullptr, 60, Nothing },
    { "ShakeWiggle", demo_shake_wiggle, true, "Trigger Shake!", 60, Nothing },
    { "NoiseChannels", demo_noise_channels, true, nullptr, 60, Nothing },
    { "ClipSystem", demo_clip_system, true, "Count to 100", 150,
      [] {
          int counter = 0;
          // get_int must report the channel as present; 150 frames after the press, the counter
          // has stopped at 100.
          EXPECT_TRUE(iam_get_instance(ImHashStr("int_inst")).get_int(demo_ch_counter, &counter));
          EXPECT_EQ(counter, 100);
          EXPECT_FALSE(iam_get_instance(ImHashStr("int_inst")).is_playing());
          // The two self-starting endless clips run on.
          EXPECT_TRUE(iam_get_instance(ImHashStr("var_random_inst")).is_playing());
          EXPECT_TRUE(iam_get_instance(ImHashStr("var_color_inst")).is_playing());
      } },
    { "ColorKeyframes", demo_color_keyframes, true, nullptr, 60,
      [] { EXPECT_TRUE(iam_get_instance(ImHashStr("color_oklch_inst")).is_playing()); } },
    { "TimelineMarkers", demo_timeline_markers, true, "Play Clip with Markers", 200,
      [] {
          const std::vector<std::string> expected = { "Marker at 0.50s", "Marker at 1.00s", "Marker at 1.50s", "Marker at 2.00s",
                                                      "Marker at 2.50s" };
          // The log must list every marker once and in time order; 200 frames are about 3.3 s,
          // past the last marker at 2.5 s.
          EXPECT_EQ(demo_marker_log, expected);
      } },
    { "AnimationChaining", demo_animation_chaining, true, "Play A -> B -> C (Chained)", 120,
      [] {
          // A, B and C have each run 0.5 s with 0.1 s between them; C ends where A began, at x 50, y 30.
          const iam_instance c = iam_get_instance(ImHashStr("chain_inst_c"));
          // ASSERT rather than EXPECT, so the reads below never run on an instance that does not
          // exist.
          ASSERT_TRUE(c.valid());
          EXPECT_FALSE(c.is_playing());
          float x = 0, y = 0;
          // The return values are not checked; a missing channel leaves 0 in x or y and fails the
          // comparisons below.
          c.get_float(ImHashStr("x"), &x);
          c.get_float(ImHashStr("y"), &y);
          EXPECT_FLOAT_EQ(x, 50.0f);
          EXPECT_FLOAT_EQ(y, 30.0f);
      } },
    { "LayeringSystem", demo_layering_system, true, "Start Animations", 60,
      [] {
          float values[3];
          const char* const names[3] = { "layer_inst_a", "layer_inst_b", "layer_inst_c" };
          // These weights are expected to match the composite's; the mean is 0.33·a + 0.33·b +
          // 0.34·c.
          const float weights[3] = { 0.33f, 0.33f, 0.34f };
          float mean = 0.0f;
          for (int i = 0; i < 3; i++)
          {
              ASSERT_TRUE(iam_get_instance(ImHashStr(names[i])).get_float(demo_ch_layer_x, &values[i]));
              mean += values[i] * weights[i];
          }
          float blended = 0.0f;
          // The composite's blended value of the same layer_x channel, compared with the
          // hand-computed weighted mean.
          ASSERT_TRUE(iam_get_blended_float(ImHashStr("layer_composite"), demo_ch_layer_x, &blended));
          // (the blend was taken before this frame's clip update)
          EXPECT_NEAR(blended, mean, 5.0f);
      } },
    { "ResizeAwareHelpers", demo_resize_aware_helpers, true, nullptr, 60,
      [] {
          // The relative target: half of the 400 x 200 canvas.
          const ImVec2 p = iam_tween_vec2(ImHashStr("rel_pos_demo"), 0, ImVec2(200, 100), 0.5f, kOutCubic, iam_policy_crossfade, kDt);
          EXPECT_FLOAT_EQ(p.x, 200.0f);
          EXPECT_FLOAT_EQ(p.y, 100.0f);
      } },
    { "ScrollAnimation", demo_scroll_animation, true, "Scroll to Bottom", 60, Nothing },
    { "DragFeedback", demo_drag_feedback, false, nullptr, 20, Nothing },
    { "PathBasics", demo_path_basics, true, "Play Bezier", 140,
      [] {
          EXPECT_TRUE(iam_path_exists(ImHashStr("bezier_demo_path")));
          EXPECT_TRUE(iam_path_exists(ImHashStr("catmull_demo_path")));
          EXPECT_TRUE(iam_path_exists(ImHashStr("complex_demo_path")));
      } },
    { "PathMorphing", demo_path_morphing, true, "Morph!", 180,
      [] {
          // Blend 0 of the circle with the star is the circle itself.
          iam_morph_opts opts;
          opts.samples = 100;
          // Sampled at its start with 100 samples, the point must be within half a pixel of (260,
          // 100).
          const ImVec2 p = iam_path_morph(ImHashStr("morph_circle_path"), ImHashStr("morph_star_path"), 0.0f, 0.0f, opts);
          EXPECT_NEAR(p.x, 260.0f, 0.5f);
          EXPECT_NEAR(p.y, 100.0f, 0.5f);
      } },
    { "TextAlongPaths", demo_text_along_paths, true, "Auto Animate", 20,
      [] { EXPECT_TRUE(iam_path_has_arc_lut(ImHashStr("text_spiral_path"))); } },
    { "GradientKeyframes", demo_gradient_keyframes, true, "Ocean", 80, Nothing },
    { "TransformInterpolation", demo_transform_interpolation, true, "Spinning", 60, Nothing },
    { "StyleInterpolation", demo_style_interpolation, true, "Animate", 260,
      [] {
          // One round trip of 4 s: back at blend 0, the From style.
          const ImGuiStyle s = demo_blended_style(0, 2, 0.0f, iam_col_oklab);
          // Style index 0 is the From style, whose FrameRounding is 0.
          EXPECT_FLOAT_EQ(s.FrameRounding, 0.0f);
      } },
    { "TextStagger", demo_text_stagger, true, "Play##TextStagger", 150, Nothing },
    { "DrawListAnimations", demo_drawlist_animations, true, nullptr, 60,
      [] {
          // The cube and ring clips were started by the section and keep looping.
          EXPECT_TRUE(iam_get_instance(ImHashStr("dl_cube_x")).is_playing());
          // Ring 3 is checked alongside the cube as a sample of the ring clips.
          EXPECT_TRUE(iam_get_instance(ImHashStr("dl_ring_3")).is_playing());
      } },
    { "DebugTools", demo_debug_tools, false, nullptr, 1, Nothing },
    { "StressTest", demo_stress_test, true, "Start Test", 30,
      [] {
          const demo_stress_state& s = demo_stress();
          EXPECT_TRUE(s.running);
          ASSERT_GE(s.floats.size(), 1000u);
          // time grows by kDt once per history entry, so after 30 entries it is 0.5 s.
          EXPECT_NEAR(s.time, static_cast<float>(s.history_index) * kDt, 1e-3f);
          // avg must come to 1000 × kDt, about 16.667, to within 1e-3.
          EXPECT_NEAR(s.avg, 1000.0f * kDt, 1e-3f);
          // Every item heads for 1 from the start (the stagger delays only the later turns back to 0).
          EXPECT_GT(s.floats[0], 0.5f);
          // The first and last of the 1000 items must hold the same value.
          EXPECT_FLOAT_EQ(s.floats[999], s.floats[0]);
      } },
};

class DemoSectionTest : public DemoTest, public ::testing::WithParamInterface<SectionCase>
{
public:
    // Lets draw lists exceed 64k vertices while keeping 16-bit indices, so tall sections with
    // every node open can still render.
    void SetUp() override { m_imgui.IO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset; }
};

TEST(DemoLayering, WeightsAsPercentagesOfTheirSum)
{
    const struct
    {
        float A, B, C;
        demo_layer_percentages Expected;
    } cases[] = { { 0.33f, 0.33f, 0.34f, { 33.0f, 33.0f, 34.0f } }, { 0, 0, 0, { 0, 0, 0 } }, { 1, 1, 0, { 50, 50, 0 } } };
    for (const auto& c : cases)
    {
        const demo_layer_percentages p = demo_layer_weights_percent(c.A, c.B, c.C);
        EXPECT_NEAR(p.a, c.Expected.a, 1e-3f);
        EXPECT_NEAR(p.b, c.Expected.b, 1e-3f);
        EXPECT_NEAR(p.c, c.Expected.c, 1e-3f);
    }
}

TEST(DemoAdvancedInterpolation, HealthBarSegmentsStopAtTheFill)
{
    const struct
    {
        float Health;
        int Segments;
    } cases[] = { { 0.0f, 0 }, { 1.0f, 30 }, { 0.5f, 15 }, { 0.51f, 16 }, { 0.75f, 23 } };
    for (const auto& c : cases)
        EXPECT_EQ(demo_health_segments(c.Health), c.Segments) << c.Health;
}

TEST(DemoAdvancedInterpolation, StyleBlendRunsOneRoundTrip)
{
    float direction = 1.0f;
    bool animating = true;
    float blend = 0.0f;
    int frames = 0;
    while (animating && frames < 1000)
    {
        // With 0.1 standing for the frame time, the blend rises from 0 to 1 in 20 steps, falls
        // back in 20, then sets animating false.
        blend = demo_style_blend_step(blend, direction, animating, 0.1f);
        frames++;
    }
    EXPECT_EQ(frames, 40);   // 2 s up, 2 s down
    EXPECT_EQ(blend, 0.0f);
    // direction must be reset to 1 at the end of the round trip, ready for the next run.
    EXPECT_EQ(direction, 1.0f);
}

TEST(DemoAdvancedInterpolation, BlendedStylesAtHalfway)
{
    testing_support::ImGuiHarness imgui;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // demo_blended_style runs with the harness's context current; the previous context is restored
    // afterwards.
    ImGui::SetCurrentContext(imgui.Context());
    const ImGuiStyle compact_to_rounded = demo_blended_style(0, 2, 0.5f, iam_col_oklab);
    EXPECT_FLOAT_EQ(compact_to_rounded.FrameRounding, 6.0f);
    EXPECT_FLOAT_EQ(compact_to_rounded.FramePadding.x, 7.0f);
    // A style blended with itself must come back unchanged whatever the blend factor, here 0.3.
    const ImGuiStyle same = demo_blended_style(1, 1, 0.3f, iam_col_oklab);
    EXPECT_FLOAT_EQ(same.FrameRounding, 4.0f);
    EXPECT_NEAR(same.Colors[ImGuiCol_WindowBg].x, 0.96f, 1e-4f);
    ImGui::SetCurrentContext(previous);
}

TEST(DemoDrawList, HeartbeatEnvelope)
{
    const struct
    {
        float P, B;
    } cases[] = { { 0.05f, 0.5f }, { 0.15f, 0.5f }, { 0.22f, 0.0f }, { 0.3f, 0.3f }, { 0.6f, 0.0f }, { 0.1f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(demo_heartbeat_envelope(c.P), c.B, 1e-5f) << c.P;
}

// The path basics' three paths and their captions stay on their canvas, whatever their curves' reach.
TEST_F(DemoTest, PathBasicsStayOnTheirCanvas)
{
    const auto draw = InWindow(demo_path_basics, ImVec2(650.0f, 2000.0f));
    Frames(2, draw);
    // Start inverted, so that the first matching vertex sets both corners.
    ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
    // The canvas bounds are taken from every vertex drawn in the canvas background colour (30, 30,
    // 40).
    for (const ImDrawList* list : m_imgui.Context()->Viewports[0]->DrawDataP.CmdLists)
        for (const ImDrawVert& v : list->VtxBuffer)
            if (v.col == IM_COL32(30, 30, 40, 255))
            {
                lo = ImMin(lo, v.pos);
                hi = ImMax(hi, v.pos);
            }
    // Fails early if no canvas-coloured vertex was found, since the bounds would still be
    // inverted.
    ASSERT_LT(lo.y, hi.y);
    // One colour per path and caption; each must draw at least one vertex, and each of those
    // vertices must lie within the canvas's vertical span plus 1 px.
    for (const ImU32 colour : { IM_COL32(100, 200, 255, 255), IM_COL32(100, 255, 100, 255), IM_COL32(255, 150, 100, 255) })
    {
        int seen = 0;
        for (const ImDrawList* list : m_imgui.Context()->Viewports[0]->DrawDataP.CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour)
                {
                    ++seen;
                    EXPECT_GE(v.pos.y, lo.y - 1.0f);
                    EXPECT_LE(v.pos.y, hi.y + 1.0f);
                }
        EXPECT_GT(seen, 0) << colour;
    }
}

TEST_P(DemoSectionTest, DrawsWithoutErrorsAnimatesAndSettles)
{
    const SectionCase& c = GetParam();
    const auto draw = InWindow(c.Draw, ImVec2(650.0f, 2000.0f));
    // Used only while clicking: besides drawing, it advances the clip system, as the section
    // frames in play do.
    const auto frame = [&] {
        draw();
        iam_update_begin_frame();
        iam_clip_update(ImGui::GetIO().DeltaTime);
    };
    demo_open_all = 1;   // (every tree node of the section opens on its first frame)
    Frame(draw);
    demo_open_all = 0;
    // A second frame with open_all cleared, so the frames after it draw the nodes as they remain
    // open.
    Frame(draw);
    if (c.Click != nullptr)
    {
        ASSERT_TRUE(m_imgui.ClickItem(c.Click, frame)) << c.Click;
    }
    // Fingerprint taken after the click, so the comparison spans exactly the next ten frames.
    const ImU32 before = DrawFingerprint();
    Frames(10, draw);
    if (c.Animates)
        EXPECT_NE(DrawFingerprint(), before);
    else
        EXPECT_EQ(DrawFingerprint(), before);
    // Tops up the frames to SettleFrames. For example, CustomEasing runs 90 − 10 − 2 = 78 more.
    Frames(c.SettleFrames - 10 - (c.Click ? 2 : 0), draw);
    c.Settled();
    // The streamed message, and so front(), is only evaluated when the check fails, that is, when
    // the error list is not empty.
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

// The name generator uses each row's Name, so failures and filters refer to the section rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Demo, DemoSectionTest, ::testing::ValuesIn(kSections),
                         [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace demo_test
