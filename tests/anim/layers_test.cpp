// Layers: weighted blends of the values of clip instances into a target instance.

#include "anim_test_env.h"

namespace {

using Layers = anim_test::EngineTest;
using anim_test::ExpectVec2Near;
using anim_test::ExpectVec4Near;

constexpr ImGuiID kFloat = 10;
constexpr ImGuiID kInt = 11;
constexpr ImGuiID kVec2 = 12;
constexpr ImGuiID kVec4 = 13;
constexpr ImGuiID kOnlyInA = 14;
constexpr ImGuiID kColor = 15;

// Plays a one-key clip whose channels hold the given values; returns the instance.
iam_instance PlayPose(ImGuiID clip_id, ImGuiID instance_id, float f, int i, ImVec2 v2, ImVec4 v4, bool extra)
{
    iam_clip clip = iam_clip::begin(clip_id);
    clip.key_float(kFloat, 0.0f, f).key_int(kInt, 0.0f, i).key_vec2(kVec2, 0.0f, v2).key_vec4(kVec4, 0.0f, v4);
    clip.key_color(kColor, 0.0f, ImVec4(1, 0, 0, 1), iam_col_srgb);
    if (extra)
        clip.key_float(kOnlyInA, 0.0f, 42.0f);
    clip.end();
    return iam_play(clip_id, instance_id);
}

TEST_F(Layers, ChannelsAreNormalisedByTheWeightsOfTheLayersCarryingThem)
{
    const iam_instance a = PlayPose(1, 101, 10.0f, 1, ImVec2(0, 10), ImVec4(1, 2, 3, 4), true);
    const iam_instance b = PlayPose(2, 102, 20.0f, 2, ImVec2(10, 20), ImVec4(5, 6, 7, 8), false);
    iam_play(1, 200); // the target

    iam_layer_begin(200);
    iam_layer_add(a, 0.3f);
    iam_layer_add(b, 0.7f);
    iam_layer_end(200);

    float f = 0.0f;
    ASSERT_TRUE(iam_get_blended_float(200, kFloat, &f));
    EXPECT_NEAR(f, 17.0f, 1e-5f);
    ASSERT_TRUE(iam_get_blended_float(200, kOnlyInA, &f));
    EXPECT_NEAR(f, 42.0f, 1e-5f); // carried by one layer: that layer's value
    ImVec2 v2;
    ASSERT_TRUE(iam_get_blended_vec2(200, kVec2, &v2));
    ExpectVec2Near(v2, ImVec2(7.0f, 17.0f), 1e-5f);
    ImVec4 v4;
    ASSERT_TRUE(iam_get_blended_vec4(200, kVec4, &v4));
    ExpectVec4Near(v4, ImVec4(3.8f, 4.8f, 5.8f, 6.8f), 1e-5f);
    // Colours are not blended; a missing channel leaves the output alone.
    ImVec4 untouched(9, 9, 9, 9);
    EXPECT_FALSE(iam_get_blended_vec4(200, kColor, &untouched));
    ExpectVec4Near(untouched, ImVec4(9, 9, 9, 9), 0.0f);
    EXPECT_FALSE(iam_get_blended_float(200, kFloat, nullptr));
}

TEST_F(Layers, IntSumsAreTruncatedAfterEachLayer)
{
    // 1 * 0.5 -> truncate(0.5) = 0; then 0 + 2 * 0.5 -> 1; blend 1 / 1.0 = 1.
    const iam_instance a = PlayPose(1, 101, 0.0f, 1, ImVec2(), ImVec4(), false);
    const iam_instance b = PlayPose(2, 102, 0.0f, 2, ImVec2(), ImVec4(), false);
    iam_layer_begin(101);
    iam_layer_add(a, 0.5f);
    iam_layer_add(b, 0.5f);
    iam_layer_end(101);
    int i = -1;
    ASSERT_TRUE(iam_get_blended_int(101, kInt, &i));
    EXPECT_EQ(i, 1);
}

TEST_F(Layers, BlendsThatCannotCloseStoreNothingAndStayOpen)
{
    const iam_instance a = PlayPose(1, 101, 10.0f, 1, ImVec2(), ImVec4(), false);
    float f = -1.0f;

    // Weights of 0 or less are ignored: nothing was added, the blend stays open.
    iam_layer_begin(101);
    iam_layer_add(a, 0.0f);
    iam_layer_add(a, -1.0f);
    iam_layer_add(iam_instance(999), 1.0f); // no such instance
    iam_layer_end(101);
    EXPECT_FALSE(iam_get_blended_float(101, kFloat, &f));
    // Still open: a later layer and end close it.
    iam_layer_add(a, 2.0f);
    iam_layer_end(101);
    EXPECT_TRUE(iam_get_blended_float(101, kFloat, &f));
    EXPECT_NEAR(f, 10.0f, 1e-6f);

    // A target that was never played stores nothing; a mismatched end does nothing.
    iam_layer_begin(555);
    iam_layer_add(a, 1.0f);
    iam_layer_end(555);
    iam_layer_end(101);
    EXPECT_FALSE(iam_get_blended_float(555, kFloat, &f));

    // An instance that never received a blend has no blended values even for channels it animates.
    PlayPose(3, 103, 5.0f, 5, ImVec2(), ImVec4(), false);
    EXPECT_FALSE(iam_get_blended_float(103, kFloat, &f));
    EXPECT_EQ(iam_get_blended_color(ImVec4(1, 0, 0, 1), ImVec4(0, 1, 0, 1), 0.5f, iam_col_srgb).x, 0.5f);
}

} // namespace
