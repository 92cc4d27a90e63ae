// Draws the launcher's default avatar (a head-and-shoulders silhouette, 184 x 184) and writes it as an
// uncompressed 32-bit TGA, the form the launcher's data folder carries it in.
//   halvane_default_avatar <output.tga>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 184;

struct Rgba
{
    std::uint8_t r, g, b, a;
};

Rgba Mix(Rgba from, Rgba to, float t)
{
    auto lerp = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), lerp(from.a, to.a)};
}

// How much of the pixel at (x, y) the silhouette covers, 0..1, with a one-pixel soft edge.
float Coverage(float x, float y)
{
    const float head = 34.0f - std::hypot(x - 92.0f, y - 70.0f);
    // Shoulders: the upper half of an ellipse standing on the bottom edge.
    const float dx = (x - 92.0f) / 66.0f;
    const float dy = (y - 184.0f) / 70.0f;
    const float shoulders = (1.0f - std::sqrt(dx * dx + dy * dy)) * 60.0f;
    const float inside = std::max(head, shoulders);
    return std::clamp(inside + 0.5f, 0.0f, 1.0f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halvane_default_avatar <output.tga>\n");
        return 2;
    }
    const Rgba background{0x3a, 0x3f, 0x4a, 0xff};
    const Rgba figure{0x8c, 0x94, 0xa3, 0xff};

    // TGA header: no id, no colour map, type 2 (true colour), 184 x 184, 32 bits, origin at the top left
    // (descriptor bit 5) with 8 alpha bits.
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       kSize & 0xff, kSize >> 8, kSize & 0xff, kSize >> 8, 32, 0x28};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const Rgba c = Mix(background, figure, Coverage(x + 0.5f, y + 0.5f));
            bytes.insert(bytes.end(), {c.b, c.g, c.r, c.a}); // (TGA stores BGRA)
        }

    const std::string temporary = std::string(argv[1]) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
    {
        std::perror(temporary.c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0)
    {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
