#include "platform/file_version.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kPrefix = HALVANE_FILE_VERSION_PREFIX;
// "65535.65535.65535.65535" and the character after it.
constexpr std::size_t kLongestVersion = 24;
constexpr std::size_t kChunkSize = 64 * 1024;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<FileVersion> ParseMarkerVersion(std::string_view text)
{
    std::array<std::uint32_t, 4> parts{};
    std::size_t count = 0;
    std::size_t i = 0;
    while (true)
    {
        if (i >= text.size() || !IsDigit(text[i]))
            return std::nullopt; // (a number must follow the prefix and every dot)
        std::uint32_t value = 0;
        while (i < text.size() && IsDigit(text[i]))
        {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            if (value > 0xFFFF)
                return std::nullopt;
            i++;
        }
        parts[count++] = value;
        if (i < text.size() && text[i] == '.')
        {
            if (count == parts.size())
                return std::nullopt;
            i++;
            continue;
        }
        break;
    }
    return FileVersion{ static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                        static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3]) };
}

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Each round searches the carried-over tail of the last piece plus a new piece, so a marker cut by
    // a piece boundary is found whole in the next round.
    const std::size_t keep = kPrefix.size() + kLongestVersion;
    std::vector<char> buffer;
    buffer.reserve(kChunkSize + keep);
    std::vector<char> piece(kChunkSize);
    bool atEnd = false;
    while (!atEnd)
    {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        atEnd = got < piece.size();
        if (in.bad())
            return std::nullopt;
        buffer.insert(buffer.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));

        const std::string_view view(buffer.data(), buffer.size());
        std::size_t searchFrom = 0;
        while (true)
        {
            const std::size_t at = view.find(kPrefix, searchFrom);
            if (at == std::string_view::npos)
                break;
            const std::string_view rest = view.substr(at + kPrefix.size());
            // (a marker near the end of the buffer waits for the next piece unless the file ends here)
            if (!atEnd && rest.size() < kLongestVersion)
                break;
            if (std::optional<FileVersion> version = ParseMarkerVersion(rest.substr(0, kLongestVersion)))
                return version;
            searchFrom = at + 1;
        }
        // (every prefix before the kept tail has been judged with its whole version in view)
        const std::size_t drop = buffer.size() > keep ? buffer.size() - keep : 0;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    return std::nullopt;
}

std::string FormatFileVersion(const FileVersion& version)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", version.major, version.minor, version.build, version.revision);
    return text;
}

} // namespace platform
