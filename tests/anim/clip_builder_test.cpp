// The clip builder: key time resolution with groups, markers, timing settings, tracks made by end().

#include "anim_test_env.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ClipBuilder = anim_test::EngineTest;

std::vector<float> KeyTimes(ImGuiID clip_id, ImGuiID channel)
{
    std::vector<float> times;
    for (const iam_track& track : iam_find_clip(clip_id)->tracks)
        if (track.channel == channel)
            for (const iam_keyframe& key : track.keys)
                times.push_back(key.time);
    return times;
}

TEST_F(ClipBuilder, GroupsResolveKeyTimes)
{
    iam_clip::begin(1)
        .seq_begin().key_float(10, 0.0f, 0).key_float(10, 0.5f, 1).seq_end()
        .seq_begin().key_float(10, 0.0f, 2).key_float(10, 0.5f, 3).seq_end()
        .end();
    EXPECT_EQ(KeyTimes(1, 10), (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_FLOAT_EQ(iam_clip_duration(1), 1.0f);

    // A parallel group moves the cursor to its latest key; closing a parallel group with seq_end does not.
    iam_clip::begin(2).par_begin().key_float(20, 0.0f, 0).key_float(21, 0.3f, 0).par_end().key_float(22, 0.1f, 0).end();
    EXPECT_EQ(KeyTimes(2, 22), (std::vector<float>{0.4f}));
    iam_clip::begin(3).par_begin().key_float(30, 0.3f, 0).seq_end().key_float(31, 0.1f, 0).end();
    EXPECT_EQ(KeyTimes(3, 31), (std::vector<float>{0.1f}));
    // Ends without an open group do nothing; closing an inner group does not extend the outer one.
    iam_clip::begin(4).seq_end().par_end()
        .seq_begin().par_begin().key_float(40, 0.7f, 0).par_end().seq_end()
        .key_float(41, 0.0f, 0).end();
    EXPECT_EQ(KeyTimes(4, 41), (std::vector<float>{0.0f}));
}

TEST_F(ClipBuilder, MarkersAreOffsetButDoNotExtendGroups)
{
    iam_clip::begin(5).seq_begin().key_float(1, 0.2f, 0).marker(0.9f, 77, nullptr).seq_end().key_float(2, 0.0f, 0).end();
    const iam_clip_data* clip = iam_find_clip(5);
    ASSERT_EQ(clip->markers.size(), 1u);
    EXPECT_FLOAT_EQ(clip->markers[0].time, 0.9f);
    EXPECT_FLOAT_EQ(clip->duration, 0.9f);          // markers extend the clip
    EXPECT_EQ(KeyTimes(5, 2), (std::vector<float>{0.2f})); // but not the group

    // Automatic ids hash a process-wide counter; markers are sorted by end() and survive a rebuild.
    iam_clip::begin(6).marker(0.5f, nullptr).marker(0.1f, nullptr).end();
    const ImU32 one = 1, two = 2;
    clip = iam_find_clip(6);
    ASSERT_EQ(clip->markers.size(), 2u);
    EXPECT_EQ(clip->markers[0].marker_id, ImHashData(&two, sizeof(two), 0));
    EXPECT_EQ(clip->markers[1].marker_id, ImHashData(&one, sizeof(one), 0));
    iam_clip::begin(6).marker(0.3f, 5, nullptr).end();
    EXPECT_EQ(iam_find_clip(6)->markers.size(), 3u);
    EXPECT_FLOAT_EQ(iam_clip_duration(6), 0.3f); // duration restarts from 0 on begin
}

TEST_F(ClipBuilder, TimingSettings)
{
    iam_clip::begin(7).set_stagger(0, 0.1f, 1.5f).set_loop(false, iam_dir_alternate, 5).set_delay(0.25f).end();
    const iam_clip_data* clip = iam_find_clip(7);
    EXPECT_EQ(clip->stagger_count, 1);
    EXPECT_EQ(clip->stagger_center_bias, 1.0f);
    EXPECT_EQ(clip->loop_count, 0);
    EXPECT_EQ(clip->direction, iam_dir_alternate);
    EXPECT_EQ(clip->delay, 0.25f);
    iam_clip::begin(7).set_loop(true, iam_dir_reverse, -1).set_stagger(4, 0.1f, -2.0f).set_duration_var(iam_varf_inc(1.0f)).end();
    clip = iam_find_clip(7);
    EXPECT_EQ(clip->loop_count, -1);
    EXPECT_EQ(clip->stagger_center_bias, 0.0f);
    EXPECT_TRUE(clip->has_duration_var);
    EXPECT_EQ(clip->delay, 0.0f); // begin reset it
    iam_clip::begin(7).end();
    EXPECT_FALSE(iam_find_clip(7)->has_duration_var);
}

TEST_F(ClipBuilder, TracksPerChannelAndType)
{
    const float bezier[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    iam_clip::begin(8)
        .key_float(1, 1.0f, 5)
        .key_vec2(1, 0.0f, ImVec2(1, 2))
        .key_float(1, 0.0f, 3, iam_ease_cubic_bezier, bezier)
        .key_color(2, 0.0f, ImVec4(1, 0, 0, 1), iam_col_hsv)
        .key_color(2, 1.0f, ImVec4(0, 1, 0, 1), iam_col_srgb) // later keys do not change the track
        .key_float_rel(3, 0.0f, 0.5f, 4.0f, iam_anchor_viewport, 1)
        .key_color_rel(4, 0.0f, ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0), iam_col_oklch, iam_anchor_window)
        .key_int(5, 0.0f, -7)
        .end();
    const iam_clip_data* clip = iam_find_clip(8);
    ASSERT_EQ(clip->tracks.size(), 6u);
    const iam_track& floats = clip->tracks[1]; // tracks appear in the order of their earliest keys
    EXPECT_EQ(floats.type, iam_value_float);
    ASSERT_EQ(floats.keys.size(), 2u);
    EXPECT_EQ(floats.keys[0].value[0], 3.0f);
    EXPECT_TRUE(floats.keys[0].has_bezier);
    EXPECT_EQ(floats.keys[0].bezier[3], 0.4f);
    EXPECT_EQ(clip->tracks[0].type, iam_value_vec2);
    const iam_track* colour = nullptr;
    const iam_track* rel = nullptr;
    const iam_track* colour_rel = nullptr;
    for (const iam_track& t : clip->tracks)
    {
        colour = t.type == iam_value_color ? &t : colour;
        rel = t.type == iam_value_float_rel ? &t : rel;
        colour_rel = t.type == iam_value_color_rel ? &t : colour_rel;
    }
    EXPECT_EQ(colour->color_space, iam_col_hsv);
    EXPECT_TRUE(rel->is_relative);
    EXPECT_EQ(rel->anchor_space, iam_anchor_viewport);
    EXPECT_EQ(rel->axis, 1);
    EXPECT_EQ(colour_rel->color_space, iam_col_oklch);
    EXPECT_EQ(colour_rel->anchor_space, iam_anchor_window);
    EXPECT_TRUE(clip->keys.empty());
}

TEST_F(ClipBuilder, KeysAddedAfterEndJoinTheTracksAtTheNextEnd)
{
    iam_clip clip = iam_clip::begin(9);
    clip.key_float(1, 0.5f, 1).end();
    clip.key_float(1, 0.2f, 2).key_float(1, 0.2f, 3).end();
    // Appended after the keys the track holds, equal times in the order they were added.
    EXPECT_EQ(KeyTimes(9, 1), (std::vector<float>{0.5f, 0.2f, 0.2f}));
    EXPECT_EQ(iam_find_clip(9)->tracks[0].keys[2].value[0], 3.0f);
}

TEST_F(ClipBuilder, NaNTimesSortWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    iam_clip c = iam_clip::begin(10);
    for (int i = 0; i < 40; i++)
        c.key_float(1, (i % 3 == 0) ? nan : (float)(40 - i), (float)i);
    c.end();
    const std::vector<float> times = KeyTimes(10, 1);
    ASSERT_EQ(times.size(), 40u);
    for (size_t i = 1; i < times.size() && !std::isnan(times[i]); i++)
        EXPECT_LE(times[i - 1], times[i]);
}

TEST_F(ClipBuilder, HandlesOfMissingClipsDoNothing)
{
    iam_clip missing(404);
    missing.key_float(1, 1.0f, 1).marker(0.5f, nullptr).set_delay(1).seq_begin().end();
    EXPECT_FALSE(iam_clip_exists(404));
    EXPECT_EQ(iam_clip_duration(404), 0.0f);
    // After a shutdown the clip is gone and the next builder call initialises the tables again.
    iam_clip::begin(11).key_float(1, 1.0f, 1).end();
    iam_clip_shutdown();
    EXPECT_FALSE(iam_clip_exists(11));
    iam_clip(11).key_float(1, 1.0f, 1).end();
    EXPECT_FALSE(iam_clip_exists(11));
    iam_clip::begin(11).end();
    EXPECT_TRUE(iam_clip_exists(11));
}

} // namespace
