// The clip file: one clip's timing settings and tracks in a small binary format, written and read back.
//
// Layout (every field 4 bytes, little-endian; no padding, trailer or checksum):
//   header  "IAMC", version 3, clip id, duration, delay, loop count, direction, stagger count, stagger delay,
//           stagger centre bias, track count                                               (44 bytes)
//   track   channel, value type, key count, then the keys                                  (12 bytes + keys)
//   key     time, ease type, has bezier, bezier x1 y1 x2 y2, is spring, mass, stiffness, damping,
//           initial velocity, value[4] (an int value as its bit pattern)                    (64 bytes)
// Markers, callbacks, variations and the settings of relative and colour tracks are not stored.
//
// The writer builds the bytes in memory, writes them to a temporary file beside the target and renames it over
// the target, so a failed or interrupted save leaves the former file. The reader parses a bounded copy of the
// file, checks every count against the bytes left before using it, and changes no clip unless the file is
// well formed.

#include "anim/anim_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace {

constexpr ImU32 kClipFileVersion = 3;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kTrackHeaderBytes = 12;
constexpr size_t kKeyBytes = 64;
// Largest clip file read (a million keys); anything longer is refused rather than loaded into memory.
constexpr size_t kMaxClipFileBytes = 64u * 1024u * 1024u;

//-----------------------------------------------------------------------------
// Writing
//-----------------------------------------------------------------------------

void PutU32(std::string& out, ImU32 v)
{
    const char bytes[4] = {(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF), (char)(v >> 24)};
    out.append(bytes, 4);
}

void PutI32(std::string& out, int v)
{
    PutU32(out, (ImU32)v);
}

void PutF32(std::string& out, float v)
{
    ImU32 bits;
    memcpy(&bits, &v, sizeof(bits));
    PutU32(out, bits);
}

std::string SerializeClip(const iam_clip_data& clip)
{
    std::string out;
    out.append("IAMC", 4);
    PutU32(out, kClipFileVersion);
    PutU32(out, clip.id);
    PutF32(out, clip.duration);
    PutF32(out, clip.delay);
    PutI32(out, clip.loop_count);
    PutI32(out, clip.direction);
    PutI32(out, clip.stagger_count);
    PutF32(out, clip.stagger_delay);
    PutF32(out, clip.stagger_center_bias);
    PutU32(out, (ImU32)clip.tracks.size());
    for (const iam_track& track : clip.tracks)
    {
        PutU32(out, track.channel);
        PutU32(out, (ImU32)track.type);
        PutU32(out, (ImU32)track.keys.size());
        for (const iam_keyframe& key : track.keys)
        {
            PutF32(out, key.time);
            PutI32(out, key.ease_type);
            PutU32(out, key.has_bezier ? 1u : 0u);
            for (float b : key.bezier)
                PutF32(out, b);
            PutU32(out, key.is_spring ? 1u : 0u);
            PutF32(out, key.spring.mass);
            PutF32(out, key.spring.stiffness);
            PutF32(out, key.spring.damping);
            PutF32(out, key.spring.initial_velocity);
            for (float v : key.value)
                PutF32(out, v);
        }
    }
    return out;
}

// Replaces the file at path with bytes through a fresh temporary file beside it; false when any step fails
// (the temporary file is removed then and the target keeps its former contents).
bool ReplaceFile(const char* path, const std::string& bytes)
{
    std::random_device random;
    std::string temporary;
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 16 && file == nullptr; attempt++)
    {
        char suffix[32];
        snprintf(suffix, sizeof(suffix), ".%08x.tmp", (unsigned int)random());
        temporary = std::string(path) + suffix;
        file = fopen(temporary.c_str(), "wbx"); // (exclusive: never reuses or follows an existing name)
    }
    if (file == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fflush(file) == 0;
#if defined(__unix__)
    ok = ok && fsync(fileno(file)) == 0;
#endif
    ok = (fclose(file) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

//-----------------------------------------------------------------------------
// Reading
//-----------------------------------------------------------------------------

// Reads the whole file, up to the size limit; false on a read error or a longer file.
bool ReadBounded(FILE* file, std::string& out)
{
    char buffer[65536];
    for (;;)
    {
        const size_t got = fread(buffer, 1, sizeof(buffer), file);
        if (out.size() + got > kMaxClipFileBytes)
            return false;
        out.append(buffer, got);
        if (got < sizeof(buffer))
            return ferror(file) == 0;
    }
}

// Little-endian fields from a byte buffer; every read fails cleanly at the end of the data.
struct ByteReader
{
    const std::string& data;
    size_t pos = 0;

    size_t Left() const { return data.size() - pos; }

    bool U32(ImU32& v)
    {
        if (Left() < 4)
            return false;
        const unsigned char* p = (const unsigned char*)data.data() + pos;
        v = (ImU32)p[0] | ((ImU32)p[1] << 8) | ((ImU32)p[2] << 16) | ((ImU32)p[3] << 24);
        pos += 4;
        return true;
    }
    bool I32(int& v)
    {
        ImU32 bits;
        if (!U32(bits))
            return false;
        v = (int)bits;
        return true;
    }
    bool F32(float& v)
    {
        ImU32 bits;
        if (!U32(bits))
            return false;
        memcpy(&v, &bits, sizeof(v));
        return true;
    }
};

bool ReadKey(ByteReader& in, const iam_track& track, iam_keyframe& key)
{
    ImU32 has_bezier = 0;
    ImU32 is_spring = 0;
    bool ok = in.F32(key.time) && in.I32(key.ease_type) && in.U32(has_bezier);
    for (float& b : key.bezier)
        ok = ok && in.F32(b);
    ok = ok && in.U32(is_spring) && in.F32(key.spring.mass) && in.F32(key.spring.stiffness) &&
         in.F32(key.spring.damping) && in.F32(key.spring.initial_velocity);
    for (float& v : key.value)
        ok = ok && in.F32(v);
    key.has_bezier = has_bezier != 0;
    key.is_spring = is_spring != 0;
    key.channel = track.channel;
    key.type = track.type;
    return ok;
}

// Parses the file's bytes into the id, timing fields and tracks of a scratch clip record. The result is iam_ok,
// or iam_err_bad_arg for a malformed file: wrong magic or version, a header cut short, a count needing more
// bytes than are left, a value type out of range or a non-finite time. A file that ends between tracks keeps
// the whole tracks before the cut.
iam_result ParseClip(const std::string& bytes, iam_clip_data& clip)
{
    ByteReader in{bytes};
    ImU32 version = 0;
    if (bytes.size() < 4 || memcmp(bytes.data(), "IAMC", 4) != 0)
        return iam_err_bad_arg;
    in.pos = 4;
    ImU32 track_count = 0;
    if (!in.U32(version) || version != kClipFileVersion || !in.U32(clip.id) || !in.F32(clip.duration) ||
        !in.F32(clip.delay) || !in.I32(clip.loop_count) || !in.I32(clip.direction) || !in.I32(clip.stagger_count) ||
        !in.F32(clip.stagger_delay) || !in.F32(clip.stagger_center_bias) || !in.U32(track_count))
        return iam_err_bad_arg;
    if (!std::isfinite(clip.duration) || !std::isfinite(clip.delay) || !std::isfinite(clip.stagger_delay) ||
        !std::isfinite(clip.stagger_center_bias))
        return iam_err_bad_arg;
    if (track_count > in.Left() / kTrackHeaderBytes)
        return iam_err_bad_arg;
    for (ImU32 t = 0; t < track_count; t++)
    {
        iam_track track;
        ImU32 type = 0;
        ImU32 key_count = 0;
        if (!in.U32(track.channel) || !in.U32(type) || !in.U32(key_count))
            break; // (the file ends inside the track list: keep the tracks read so far)
        if (type > iam_value_color_rel || key_count > in.Left() / kKeyBytes)
            return iam_err_bad_arg;
        track.type = (int)type;
        track.keys.resize(key_count);
        for (iam_keyframe& key : track.keys)
        {
            if (!ReadKey(in, track, key) || !std::isfinite(key.time))
                return iam_err_bad_arg;
        }
        clip.tracks.push_back(std::move(track));
    }
    return iam_ok;
}

} // namespace

static_assert(kHeaderBytes == 11 * 4 && kKeyBytes == 16 * 4, "clip file records are whole 4-byte fields");

iam_result iam_clip_save(ImGuiID clip_id, const char* path)
{
    const iam_clip_data* clip = iam_find_clip(clip_id);
    if (clip == nullptr)
        return iam_err_not_found;
    if (path == nullptr || *path == '\0')
        return iam_err_bad_arg;
    return ReplaceFile(path, SerializeClip(*clip)) ? iam_ok : iam_err_bad_arg;
}

iam_result iam_clip_load(const char* path, ImGuiID* out_clip_id)
{
    if (path == nullptr || out_clip_id == nullptr)
        return iam_err_bad_arg;
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return iam_err_not_found;
    std::string bytes;
    const bool read = ReadBounded(file, bytes);
    fclose(file);
    if (!read)
        return iam_err_bad_arg;
    iam_clip_data parsed;
    const iam_result result = ParseClip(bytes, parsed);
    if (result != iam_ok)
        return result;

    // An existing clip keeps its markers, callbacks, variations and pending keys; its tracks are replaced.
    iam_clip_data& clip = iam_clip_get_or_add(parsed.id);
    clip.duration = parsed.duration;
    clip.delay = parsed.delay;
    clip.loop_count = parsed.loop_count;
    clip.direction = parsed.direction;
    clip.stagger_count = parsed.stagger_count;
    clip.stagger_delay = parsed.stagger_delay;
    clip.stagger_center_bias = parsed.stagger_center_bias;
    clip.tracks = std::move(parsed.tracks);
    *out_clip_id = parsed.id;
    return iam_ok;
}
