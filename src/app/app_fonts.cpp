#include "app/app_fonts.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Liberation carries Arial's and Consolas' metrics; DejaVu is on every Debian desktop.
constexpr std::array<const char*, 2> kRegularCandidates = {"LiberationSans-Regular.ttf", "DejaVuSans.ttf"};
constexpr std::array<const char*, 2> kBoldCandidates = {"LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"};
constexpr std::array<const char*, 2> kMonospaceCandidates = {"LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"};

// Basic Latin, Latin-1, Cyrillic and its supplements (the table Dear ImGui calls its Cyrillic ranges).
constexpr ImWchar kCyrillicGlyphRanges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2DE0, 0x2DFF, 0xA640, 0xA69F, 0};
// The icon font's private-use glyphs. (The atlas keeps pointers to the range tables: static storage.)
constexpr ImWchar kIconGlyphRanges[] = {0xE000, 0xF8FF, 0};

const std::array<const char*, 2>& CandidatesOf(LauncherFont font)
{
    switch (font)
    {
    case LauncherFont::Bold: return kBoldCandidates;
    case LauncherFont::Monospace: return kMonospaceCandidates;
    case LauncherFont::Regular: break;
    }
    return kRegularCandidates;
}

// Whether the file starts like a TrueType or OpenType font or collection. Dear ImGui asserts on data that
// does not (and on data of 100 bytes or less) instead of reporting it, so such files are never handed over.
bool LooksLikeAFont(const fs::path& path)
{
    constexpr std::uintmax_t kSmallestFont = 101;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) < kSmallestFont || ec)
        return false;
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(magic, sizeof(magic)))
        return false;
    const std::string_view tag(magic, sizeof(magic));
    return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" || tag == "typ1" || tag == "ttcf";
}

ImFont* AddFont(const fs::path& path, float size, ImFontConfig config, const ImWchar* ranges)
{
    if (path.empty() || !LooksLikeAFont(path))
        return nullptr;
    config.Flags |= ImFontFlags_NoLoadError; // (a broken file gives null instead of an assertion)
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), size, &config, ranges);
}

} // namespace

std::vector<fs::path> DefaultFontFolders()
{
    return {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
            "/usr/share/fonts/truetype/dejavu"};
}

fs::path FindLauncherFont(LauncherFont font, const std::vector<fs::path>& folders)
{
    std::error_code ec;
    for (const char* name : CandidatesOf(font))
        for (const fs::path& folder : folders)
            if (fs::is_regular_file(folder / name, ec))
                return folder / name;
    return {};
}

LauncherFonts LoadLauncherFonts(const std::vector<fs::path>& folders, const fs::path& iconFontPath)
{
    const ImWchar* cyrillic = kCyrillicGlyphRanges;
    LauncherFonts fonts;
    fonts.regular = AddFont(FindLauncherFont(LauncherFont::Regular, folders), kRegularFontSize, ImFontConfig(), cyrillic);
    if (fonts.regular)
    {
        ImGui::GetIO().FontDefault = fonts.regular;
        ImFontConfig icons;
        icons.MergeMode = true;
        icons.PixelSnapH = true;
        icons.OversampleH = 4;
        icons.OversampleV = 4;
        fonts.iconsMerged = AddFont(iconFontPath, kRegularFontSize, icons, kIconGlyphRanges) != nullptr;
    }
    fonts.bold = AddFont(FindLauncherFont(LauncherFont::Bold, folders), kBoldFontSize, ImFontConfig(), cyrillic);
    fonts.monospace = AddFont(FindLauncherFont(LauncherFont::Monospace, folders), kMonospaceFontSize, ImFontConfig(), cyrillic);
    return fonts;
}
