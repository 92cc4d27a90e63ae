// The clip file: the exact bytes written, what survives a round trip, refusals of malformed files (which
// change no clip) and failed writes (which leave the target as it was).

#include "anim_test_env.h"
#include "support/temp_dir.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using ClipFile = anim_test::EngineTest;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A two-track clip and its file, written out field by field independently of the engine (260 bytes).
const char kGoldenHex[] =
    "49414d4303000000443322110000003f0000003e030000000200000004000000"
    "0000803d0000003f02000000a100000000000000020000000000000005000000"
    "0000000000000000000000000000000000000000000000000000803f0000f042"
    "0000a041000000000000c03f0000000000000000000000000000003f20000000"
    "010000000000803ecdcccc3d0000803e0000803f000000000000803f0000f042"
    "0000a04100000000000000c0000000000000000000000000b200000003000000"
    "010000000000803e000000000000000000000000000000000000000000000000"
    "000000000000803f0000f0420000a04100000000f9ffffff0000000000000000"
    "00000000";

// Turns each pair of hex digits into one byte, in base 16. A trailing odd digit is dropped because
// the loop needs both characters of a pair.
std::string FromHex(const char* hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back((char)std::stoi(std::string(hex + i, 2), nullptr, 16));
    return bytes;
}

// This must stay in step with kGoldenHex byte for byte. Any change to an id, key, ease or setting
// here makes WritesTheGoldenBytes fail until the table is rewritten.
void BuildGoldenClip()
{
    const float bezier[4] = {0.25f, 0.1f, 0.25f, 1.0f};
    iam_clip::begin(0x11223344)
        .key_float(0xA1, 0.0f, 1.5f, iam_ease_out_cubic)
        .key_float(0xA1, 0.5f, -2.0f, iam_ease_cubic_bezier, bezier)
        .key_int(0xB2, 0.25f, -7)
        .set_delay(0.125f)
        .set_loop(true, iam_dir_alternate, 3)
        .set_stagger(4, 0.0625f, 0.5f)
        .end();
}

// Checks the bytes in both directions: saving must give exactly the table, and loading then saving
// must give it again. That shows the loader drops nothing the writer emits.
TEST_F(ClipFile, WritesTheGoldenBytes)
{
    TempDir dir;
    BuildGoldenClip();
    const std::string path = (dir / "golden.ianim").string();
    ASSERT_EQ(iam_clip_save(0x11223344, path.c_str()), iam_ok);
    EXPECT_EQ(ReadFile(path), FromHex(kGoldenHex));
    // A successful save must not leave its temporary file beside the target.
    EXPECT_EQ(testing_support::ListTree(dir.Path()), (std::vector<std::string>{"golden.ianim"})); // no temporary left

    // Read back into a fresh engine, the clip writes the same bytes again.
    iam_test_reset_engine();
    ImGuiID id = 0;
    ASSERT_EQ(iam_clip_load(path.c_str(), &id), iam_ok);
    EXPECT_EQ(id, 0x11223344u);
    const std::string again = (dir / "again.ianim").string();
    ASSERT_EQ(iam_clip_save(id, again.c_str()), iam_ok);
    EXPECT_EQ(ReadFile(again), FromHex(kGoldenHex));
    const iam_clip_data* clip = iam_find_clip(id);
    EXPECT_EQ(clip->loop_count, 3);
    EXPECT_EQ(clip->direction, iam_dir_alternate);
    EXPECT_EQ(clip->stagger_count, 4);
    // Keys in the file carry no channel or type of their own, so the loader fills them in from
    // their track.
    EXPECT_EQ(clip->tracks[0].keys[1].channel, 0xA1u); // channel and type come from the track
    EXPECT_EQ(clip->tracks[1].keys[0].type, iam_value_int);
}

// The save of an empty clip is 44 bytes. Its last four bytes, at offset 40, are the track count
// (zero); the "no track count" case below cuts the file at 40.
TEST_F(ClipFile, EmptyClipIsJustTheHeader)
{
    TempDir dir;
    iam_clip::begin(5).end();
    const std::string path = (dir / "empty.ianim").string();
    ASSERT_EQ(iam_clip_save(5, path.c_str()), iam_ok);
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(40), std::string(4, '\0'));
}

TEST_F(ClipFile, WhatSurvivesARoundTrip)
{
    TempDir dir;
    // The value is written as an int key but stored in a float slot. It checks that the writer and
    // reader copy the bits and never convert or normalise them.
    const int nan_pattern = 0x7FC00001; // an int whose bits read as a NaN float
    iam_clip::begin(9)
        .key_int(1, 0.0f, nan_pattern).key_int(1, 1.0f, INT_MIN)
        .key_color(2, 0.0f, ImVec4(1, 0, 0, 1), iam_col_hsv)
        .key_float_rel(3, 0.0f, 0.5f, 7.0f, iam_anchor_viewport, 1)
        .key_vec2_rel(4, 0.0f, ImVec2(0.1f, 0.2f), ImVec2(3, 4), iam_anchor_window)
        .key_vec4_rel(5, 0.0f, ImVec4(1, 2, 3, 4), ImVec4(5, 6, 7, 8), iam_anchor_window)
        .key_float_var(6, 0.0f, 1.0f, iam_varf_inc(1.0f))
        .key_float_spring(7, 0.0f, 2.0f, iam_spring_params{2.0f, 50.0f, 3.0f, 1.0f})
        .end();
    const std::string path = (dir / "trip.ianim").string();
    ASSERT_EQ(iam_clip_save(9, path.c_str()), iam_ok);
    iam_test_reset_engine();
    ImGuiID id = 0;
    ASSERT_EQ(iam_clip_load(path.c_str(), &id), iam_ok);
    const iam_clip_data* clip = iam_find_clip(id);
    ASSERT_EQ(clip->tracks.size(), 7u);
    auto track = [&](ImGuiID channel) -> const iam_track& {
        for (const iam_track& t : clip->tracks)
            if (t.channel == channel)
                return t;
        throw std::runtime_error("no track");
    };
    // Compared via memcpy because a NaN never compares equal to itself. This also avoids reading
    // the float slot as an int through a cast.
    int bits[2];
    memcpy(&bits[0], &track(1).keys[0].value[0], 4);
    memcpy(&bits[1], &track(1).keys[1].value[0], 4);
    EXPECT_EQ(bits[0], nan_pattern);
    EXPECT_EQ(bits[1], INT_MIN);
    EXPECT_EQ(track(2).color_space, iam_col_oklab);      // colour tracks come back in OKLab
    // The float_rel key was written with viewport anchor, axis 1 and relative; it comes back with
    // the defaults. These anchor fields do not survive the file.
    EXPECT_EQ(track(3).anchor_space, iam_anchor_window_content);
    EXPECT_EQ(track(3).axis, 0);
    EXPECT_FALSE(track(3).is_relative);
    const iam_keyframe& v2 = track(4).keys[0];
    EXPECT_EQ(v2.value[1], 0.2f);                          // vec2_rel keeps percent and bias
    EXPECT_EQ(v2.value[3], 4.0f);
    const iam_keyframe& v4 = track(5).keys[0];
    EXPECT_EQ(v4.value[3], 4.0f);                          // vec4_rel keeps percent
    EXPECT_EQ(v4.value2[0], 0.0f);                         // and loses its bias
    // Variation data is not kept, but spring keys keep their flag, ease and parameters.
    EXPECT_FALSE(track(6).keys[0].has_variation);
    const iam_keyframe& spring = track(7).keys[0];
    EXPECT_TRUE(spring.is_spring);
    EXPECT_EQ(spring.ease_type, iam_ease_spring);
    EXPECT_EQ(spring.spring.stiffness, 50.0f);
    EXPECT_EQ(spring.aux, 3);
}

// Do-nothing callbacks, compared only by address to check that a load keeps them.
void Marker(ImGuiID, ImGuiID, float, void*) {}
void Complete(ImGuiID, void*) {}

TEST_F(ClipFile, LoadingOverAnExistingClipKeepsItsMarkersAndCallbacks)
{
    TempDir dir;
    BuildGoldenClip();
    const std::string path = (dir / "golden.ianim").string();
    ASSERT_EQ(iam_clip_save(0x11223344, path.c_str()), iam_ok);
    // The clip is rebuilt under the golden id with a different track, a marker and a completion
    // callback. The load must replace the tracks but keep the marker and callback.
    iam_clip::begin(0x11223344).key_vec2(0x55, 2.0f, ImVec2(1, 1)).marker(0.1f, 3, Marker).on_complete(Complete).end();
    // The instance is started before the load so that it outlives the replacement of its clip's
    // tracks.
    iam_instance running = iam_play(0x11223344, 1);
    ImGuiID id = 0;
    ASSERT_EQ(iam_clip_load(path.c_str(), &id), iam_ok);
    const iam_clip_data* clip = iam_find_clip(id);
    // Loading over an existing id replaces that clip in place rather than adding a second one.
    EXPECT_EQ(g_iam_clips.clips.size(), 1u);
    ASSERT_EQ(clip->tracks.size(), 2u);
    EXPECT_EQ(clip->tracks[0].channel, 0xA1u);
    EXPECT_EQ(clip->markers.size(), 1u);
    EXPECT_EQ(clip->on_complete, &Complete);
    EXPECT_FLOAT_EQ(clip->duration, 0.5f);
    // A running instance evaluates the new tracks from its next update on.
    iam_clip_update(0.25f);
    float value = 0.0f;
    // Channel 0xA1 exists only in the loaded tracks, so a value here proves the running instance
    // reads them.
    EXPECT_TRUE(running.get_float(0xA1, &value));
    EXPECT_NE(value, 0.0f);
}

TEST_F(ClipFile, Results)
{
    TempDir dir;
    ImGuiID id = 77;
    EXPECT_EQ(iam_clip_load((dir / "missing.ianim").string().c_str(), &id), iam_err_not_found);
    EXPECT_EQ(iam_clip_load(nullptr, &id), iam_err_bad_arg);
    const std::string golden = (dir / "golden.ianim").string();
    WriteFile(golden, FromHex(kGoldenHex));
    // A null out-parameter is refused. Across every failed load above, id keeps its 77.
    EXPECT_EQ(iam_clip_load(golden.c_str(), nullptr), iam_err_bad_arg);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(iam_clip_save(404, golden.c_str()), iam_err_not_found);
    iam_clip::begin(1).end();
    EXPECT_EQ(iam_clip_save(1, nullptr), iam_err_bad_arg);
    EXPECT_EQ(iam_clip_save(1, ""), iam_err_bad_arg);
}

TEST_F(ClipFile, FailedWritesLeaveNothingBehind)
{
    TempDir dir;
    iam_clip::begin(1).key_float(1, 1.0f, 1.0f).end();
    // A missing folder is reported as iam_err_bad_arg, not iam_err_not_found.
    EXPECT_EQ(iam_clip_save(1, (dir / "no/such/folder/clip.ianim").string().c_str()), iam_err_bad_arg);
    // The target is a folder: the temporary file is written, cannot replace it and is removed again.
    std::filesystem::create_directory(dir / "taken");
    EXPECT_EQ(iam_clip_save(1, (dir / "taken").string().c_str()), iam_err_bad_arg);
    // After both failures only the folder made above remains. No temporary file is left behind.
    EXPECT_EQ(testing_support::ListTree(dir.Path()), (std::vector<std::string>{"taken"}));
}

// A malformed variant of the golden file and what makes it so.
struct HostileCase
{
    const char* name;
    std::string bytes;
};

// Overwrites four bytes at offset in a copy, in native byte order. The golden string passed in is
// never changed.
std::string Patched(std::string bytes, size_t offset, ImU32 value)
{
    memcpy(&bytes[offset], &value, 4);
    return bytes;
}

std::string PatchedFloat(std::string bytes, size_t offset, float value)
{
    memcpy(&bytes[offset], &value, 4);
    return bytes;
}

TEST_F(ClipFile, MalformedFilesAreRefusedAndChangeNothing)
{
    const std::string golden = FromHex(kGoldenHex);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases target these offsets: 4 version, 12 duration, 16 delay, 40 track count, 48 value
    // type, 52 key count, 56 and 120 key times. Versions on both sides of the written one are
    // refused.
    const HostileCase cases[] = {
        {"empty", ""},
        {"wrong magic", "IAMX" + golden.substr(4)},
        {"version 2", Patched(golden, 4, 2)},
        {"version 4", Patched(golden, 4, 4)},
        {"cut inside the header", golden.substr(0, 20)},
        {"no track count", golden.substr(0, 40)},
        {"track count beyond the file", Patched(golden, 40, 0xFFFFFFFFu)},
        {"key count beyond the file", Patched(golden, 52, 0xFFFFFFFFu)},
        {"value type 99", Patched(golden, 48, 99)},
        {"NaN key time", PatchedFloat(golden, 56, nan)},
        {"infinite key time", PatchedFloat(golden, 120, std::numeric_limits<float>::infinity())},
        {"infinite duration", PatchedFloat(golden, 12, std::numeric_limits<float>::infinity())},
        {"NaN delay", PatchedFloat(golden, 16, nan)},
        {"keys cut short", golden.substr(0, 150)},
    };
    TempDir dir;
    const std::string path = (dir / "hostile.ianim").string();
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        iam_test_reset_engine();
        // A reference clip under the golden id, rebuilt each round. A load that failed partway
        // would show as a changed track, channel or delay.
        iam_clip::begin(0x11223344).key_float(9, 1.0f, 1.0f).set_delay(0.75f).end();
        WriteFile(path, c.bytes);
        ImGuiID id = 5;
        EXPECT_EQ(iam_clip_load(path.c_str(), &id), iam_err_bad_arg);
        // A refused load must leave the out-parameter untouched.
        EXPECT_EQ(id, 5u);
        const iam_clip_data* clip = iam_find_clip(0x11223344);
        ASSERT_EQ(clip->tracks.size(), 1u);
        EXPECT_EQ(clip->tracks[0].channel, 9u);
        EXPECT_EQ(clip->delay, 0.75f);
        EXPECT_EQ(g_iam_clips.clips.size(), 1u);
    }
}

TEST_F(ClipFile, AFileEndingBetweenTracksKeepsTheWholeTracks)
{
    TempDir dir;
    const std::string golden = FromHex(kGoldenHex);
    // Three tracks announced, two present, then a stray byte.
    const std::string path = (dir / "short.ianim").string();
    // Three tracks are announced but only two are present, followed by one stray byte. The load
    // still succeeds and keeps the two complete tracks. An announced count of 0xFFFFFFFF is
    // refused in the case above.
    WriteFile(path, Patched(golden, 40, 3) + "x");
    ImGuiID id = 0;
    ASSERT_EQ(iam_clip_load(path.c_str(), &id), iam_ok);
    EXPECT_EQ(iam_find_clip(id)->tracks.size(), 2u);
    // Two announced, one present.
    WriteFile(path, golden.substr(0, 44 + 12 + 128));
    ASSERT_EQ(iam_clip_load(path.c_str(), &id), iam_ok);
    EXPECT_EQ(iam_find_clip(id)->tracks.size(), 1u);
}

TEST_F(ClipFile, RandomCorruptionNeverBreaksTheReader)
{
    TempDir dir;
    const std::string golden = FromHex(kGoldenHex);
    const std::string path = (dir / "fuzz.ianim").string();
    // A fixed seed makes every round reproducible; the failing round is printed by the assertion
    // below.
    std::mt19937 random(20240611);
    int loaded = 0;
    for (int round = 0; round < 1500; round++)
    {
        // The length is drawn from 9 up to the full size. For the 260-byte golden, random() % 252
        // gives 0..251, so lengths run 9..260. At least one byte always follows the first eight.
        std::string bytes = golden.substr(0, 9 + random() % (golden.size() - 8));
        for (int flips = 1 + (int)(random() % 4); flips > 0; flips--)
            bytes[8 + random() % (bytes.size() - 8)] = (char)random();
        WriteFile(path, bytes);
        ImGuiID id = 0;
        const iam_result result = iam_clip_load(path.c_str(), &id);
        ASSERT_TRUE(result == iam_ok || result == iam_err_bad_arg) << round;
        if (result == iam_ok)
        {
            loaded++;
            // Each clip that loads is also played and updated, so accepted data must be usable as
            // well as parseable.
            iam_play(id, 1);
            iam_clip_update(0.3f);
        }
    }
    // At least one corrupted file must load, so the test does not pass through refusals alone.
    EXPECT_GT(loaded, 0);
}

} // namespace
