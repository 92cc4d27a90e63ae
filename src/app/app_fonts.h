// The launcher's fonts: the regular, bold and monospaced text fonts (the Windows build's Arial, Arial Bold
// and Consolas, here Liberation Sans, Liberation Sans Bold and Liberation Mono with DejaVu as the
// fall-back) and the icon font from the data folder, merged into the regular font.
//
// Loading never asserts: a font file that is missing or broken leaves its font null, and the icon font is
// merged only when the regular font loaded (merging needs a font to merge into).
#pragma once

#include "imgui.h"

#include <filesystem>
#include <string>
#include <vector>

// The three text fonts of the launcher window.
enum class LauncherFont
{
    Regular,   // the Windows build's arial.ttf
    Bold,      // arialbd.ttf
    Monospace, // consola.ttf
};

// Pixel sizes of the fonts (the icon font shares the regular font's size).
inline constexpr float kRegularFontSize = 22.0f;
inline constexpr float kBoldFontSize = 22.0f;
inline constexpr float kMonospaceFontSize = 20.0f;

// Where the system's fonts are looked for: the Debian folders of Liberation 2, Liberation and DejaVu.
std::vector<std::filesystem::path> DefaultFontFolders();

// The file of `font`: the first candidate (Liberation first, then DejaVu) that exists as a regular file in
// one of `folders` (each folder tried in order for each candidate). Empty when none does.
std::filesystem::path FindLauncherFont(LauncherFont font, const std::vector<std::filesystem::path>& folders);

struct LauncherFonts
{
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    ImFont* monospace = nullptr;
    bool iconsMerged = false;
};

// Adds the fonts to the current context's atlas in the launcher's order: the regular font (Cyrillic
// ranges; it becomes the default font when it loads), the icon font merged into it (U+E000 to U+F8FF,
// horizontal pixel snapping, four-fold oversampling), the bold and the monospaced font. A font whose file
// is missing or cannot be loaded stays null.
LauncherFonts LoadLauncherFonts(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& iconFontPath);
