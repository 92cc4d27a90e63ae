// The animation engine's clip file: a file that loads is played for a few frames, its values read, and
// written back; the copy loads again and writes the same bytes.
#include "fuzz/fuzz_target.h"

#include "anim/anim_internal.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

HALVANE_FUZZ_TARGET(clip)
{
    iam_test_reset_engine();
    const fs::path folder = fuzz::ScratchFolder() / "clip";
    const fs::path file = folder / "in.ianim";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    ImGuiID clip = 0;
    if (iam_clip_load(file.c_str(), &clip) != iam_ok)
    {
        FUZZ_CHECK(!iam_clip_exists(clip));
        return 0;
    }
    FUZZ_CHECK(iam_clip_exists(clip));

    // Played, staggered and seeked, with every channel read as every type.
    const iam_clip_data* record = iam_find_clip(clip);
    FUZZ_CHECK(record != nullptr);
    std::vector<ImGuiID> channels;
    for (const iam_track& track : record->tracks)
        channels.push_back(track.channel);
    iam_instance first = iam_play(clip, 1);
    iam_instance second = iam_play_stagger(clip, 2, static_cast<int>(size % 7) - 1);
    (void)iam_stagger_delay(clip, static_cast<int>(size % 5));
    for (const float dt : {0.0f, 0.016f, 0.25f, 1.0f, 5.0f})
    {
        iam_clip_update(dt);
        for (const ImGuiID channel : channels)
        {
            float f;
            int i;
            ImVec2 v2;
            ImVec4 v4;
            for (const iam_instance& instance : {first, second})
            {
                instance.get_float(channel, &f);
                instance.get_int(channel, &i);
                instance.get_vec2(channel, &v2);
                instance.get_vec4(channel, &v4);
                instance.get_color(channel, &v4);
            }
        }
    }
    first.seek(first.duration() * 0.5f);
    iam_clip_update(0.016f);

    // Written back, the clip reads again and writes the same bytes.
    const fs::path saved = folder / "saved.ianim";
    FUZZ_CHECK(iam_clip_save(clip, saved.c_str()) == iam_ok);
    const std::string bytes = ReadAll(saved);
    iam_test_reset_engine();
    ImGuiID again = 0;
    FUZZ_CHECK(iam_clip_load(saved.c_str(), &again) == iam_ok);
    FUZZ_CHECK(again == clip);
    FUZZ_CHECK(iam_clip_save(again, saved.c_str()) == iam_ok);
    FUZZ_CHECK(ReadAll(saved) == bytes);
    iam_test_reset_engine();
    return 0;
}
