// The release notes an update leaves in the data folder ("changelog.txt") and their small markup.
//
// The file holds one block per language: a line "<code>:", the next non-empty line "{", the block's
// lines, a line "}". In a block, a line that (leading blanks removed) starts with "-" or holds no "." is an
// item; any other line is a version and starts a new entry.
//
// The markup of one line: "\n" breaks the line, "\b" turns bold on, "**" toggles bold; tags in brackets:
// [b] [/b] [code] [/code] [size=..] [/size] (accepted, no effect) [gap] (15 px) [gap2] (30 px)
// [color=warning|added|fixed|#RRGGBB|#RRGGBBAA] [/color] [icon:code] [icon:plus]. Anything else in
// brackets is shown as written.
#pragma once

#include "imgui.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kChangelogFileName = "changelog.txt";

struct ChangelogEntry
{
    std::string version;            // the version line, leading blanks removed
    std::vector<std::string> lines; // item lines exactly as read
};

struct MarkupSegment
{
    std::string text;
    bool bold = false;
    bool code = false;
    bool gap = false;
    float gapHeight = 0.0f;
    ImU32 color = 0; // R + G * 2^8 + B * 2^16 + A * 2^24; 0 = none
};

// The entries of language `lang` in `folder`/changelog.txt; none when the file cannot be read or has no
// usable block for the language.
std::vector<ChangelogEntry> ReadChangelog(const std::string& folder, const std::string& lang);
// The same from the file's text.
std::vector<ChangelogEntry> ParseChangelog(std::string_view text, const std::string& lang);

std::vector<MarkupSegment> ParseMarkup(std::string_view text);
// "warning", "added", "fixed", "#RRGGBB" or "#RRGGBBAA"; 0 for anything else.
ImU32 ParseMarkupColor(std::string_view name);
// The glyph of "code" (U+E040) or "plus" (U+E0AA); empty for any other name.
std::string MarkupIconGlyph(std::string_view name);
// The words of `text`: runs of white space separate them; none at the ends.
std::vector<std::string> SplitWords(std::string_view text);
