// Reading "changelog.txt" and parsing its markup. The window that shows them is changelog_window.cpp.
#include "ui/changelog.h"

#include "ui/icons.h"
#include "platform/text_lines.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Space, tab and CR only; a line's newline is already gone, and the CR is listed so a stray one is
// still trimmed.
constexpr std::string_view kBlanks = " \t\r";

// Returns a view into `text` itself, so it is valid only while the caller's text lives; an
// all-blank text gives an empty view.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string_view TrimLeft(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Red sits in the lowest byte, as MarkupSegment::color expects: Packed(255, 165, 0, 255) is
// 0xFF00A5FF.
constexpr ImU32 Packed(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace

//-----------------------------------------------------------------------------
// The file
//-----------------------------------------------------------------------------

std::vector<ChangelogEntry> ReadChangelog(const std::string& folder, const std::string& lang)
{
    // Binary mode keeps CR LF endings as they are; SplitLines below treats both endings as line
    // ends.
    std::ifstream file(std::filesystem::path(folder) / kChangelogFileName, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return ParseChangelog(text.str(), lang);
}

std::vector<ChangelogEntry> ParseChangelog(std::string_view text, const std::string& lang)
{
    // Seeking looks for the "<lang>:" header, AfterHeader expects "{" as the next non-empty line,
    // and InBlock collects lines until "}".
    enum class State
    {
        Seeking,
        AfterHeader,
        InBlock,
    };
    State state = State::Seeking;
    bool reachedBlock = false;
    std::vector<std::string> blockLines;
    // (lines are read as text: a CR LF ending is a line end)
    for (const std::string_view line : platform::SplitLines(text, platform::LineEnd::NewLineOrCrLf))
    {
        const std::string_view t = Trim(line);
        if (t.empty())
            continue;
        if (state == State::Seeking)
        {
            // Both the line and `lang` are compared whole, so "en:" matches only "en". The size
            // test means a code of fewer than two characters never matches.
            if (t.size() >= 3 && t.back() == ':' && t.substr(0, t.size() - 1) == lang)
                state = State::AfterHeader;
        }
        else if (state == State::AfterHeader)
        {
            if (t == "{")
            {
                state = State::InBlock;
                reachedBlock = true;
                blockLines.clear();
            }
            else
            {
                // A header not followed by "{" is dropped, and a later header for the same
                // language can still start a block.
                state = State::Seeking;
            }
        }
        else
        {
            // The first "}" ends the whole read, so a second block for the same language is
            // ignored. Without a "}" the block runs to the end of the text.
            if (t == "}")
                break;
            // The untrimmed line is kept, so items keep their own indentation.
            blockLines.emplace_back(line);
        }
    }

    std::vector<ChangelogEntry> entries;
    if (!reachedBlock || blockLines.empty())
        return entries;
    std::string version;
    std::vector<std::string> items;
    for (const std::string& line : blockLines)
    {
        const std::string_view q = TrimLeft(line);
        if (q.empty())
            continue;
        // "1.2.0" starts an entry, while "- Fixed a crash." and "Notes" are items.
        if (q.front() == '-' || q.find('.') == std::string_view::npos)
        {
            // Items before the first version line join that version's entry, because `items` is
            // only flushed when a version already exists. If no version line follows at all, they
            // are dropped.
            items.push_back(line);
            continue;
        }
        if (!version.empty())
        {
            // `items` is cleared after the move so the next entry starts from a known empty
            // vector.
            entries.push_back({version, std::move(items)});
            items.clear();
        }
        version = std::string(q);
    }
    if (!version.empty())
        entries.push_back({version, std::move(items)});
    return entries;
}

//-----------------------------------------------------------------------------
// The markup
//-----------------------------------------------------------------------------

ImU32 ParseMarkupColor(std::string_view name)
{
    if (name == "warning")
        return Packed(255, 165, 0, 255);
    if (name == "added")
        return Packed(70, 130, 255, 255);
    if (name == "fixed")
        return Packed(255, 80, 80, 255);
    if (name.empty() || name.front() != '#')
        return 0;
    const std::string digits(name.substr(1));
    if (digits.size() != 6 && digits.size() != 8)
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    // The digit count was checked above. This test only rejects a text that has no leading hex
    // digit at all.
    if (end == digits.c_str())
        return 0;
    const auto byte = [value](int shift) { return static_cast<unsigned>((value >> shift) & 0xFF); };
    if (digits.size() == 6)
        return Packed(byte(16), byte(8), byte(0), 255);
    // Eight digits are RRGGBBAA. For example, "#FF880080" gives red 0xFF, green 0x88, blue 0x00
    // and alpha 0x80.
    return Packed(byte(24), byte(16), byte(8), byte(0));
}

std::string MarkupIconGlyph(std::string_view name)
{
    if (name == "code")
        return kIconCode;
    if (name == "plus")
        return kIconPlus;
    return {};
}

std::vector<MarkupSegment> ParseMarkup(std::string_view text)
{
    std::vector<MarkupSegment> segments;
    std::string buffer;
    bool bold = false;
    bool code = false;
    ImU32 color = 0;
    // Buffered text is emitted with the style it was typed in before any style change. This way
    // each segment carries exactly one bold, code and colour state.
    const auto flush = [&] {
        if (buffer.empty())
            return;
        segments.push_back({buffer, bold, code, false, 0.0f, color});
        buffer.clear();
    };
    const auto startsWith = [](std::string_view tag, std::string_view prefix) { return tag.substr(0, prefix.size()) == prefix; };

    size_t p = 0;
    while (p < text.size())
    {
        // At the end of the text, `next` is NUL, so a trailing backslash or star stays plain text.
        const char next = p + 1 < text.size() ? text[p + 1] : '\0';
        // These are the two characters backslash and 'n', not a newline character.
        if (text[p] == '\\' && next == 'n')
        {
            flush();
            segments.push_back({"\n", bold, code, false, 0.0f, color});
            p += 2;
            continue;
        }
        if (text[p] == '\\' && next == 'b')
        {
            flush();
            bold = true;
            p += 2;
            continue;
        }
        if (text[p] == '*' && next == '*')
        {
            flush();
            bold = !bold;
            p += 2;
            continue;
        }
        if (text[p] == '[')
        {
            const size_t close = text.find(']', p);
            if (close == std::string_view::npos)
            {
                buffer += '[';
                ++p;
                continue;
            }
            const std::string_view tag = text.substr(p + 1, close - p - 1);
            bool recognised = true;
            if (tag == "b" || tag == "/b")
            {
                flush();
                bold = tag == "b";
            }
            else if (tag == "code" || tag == "/code")
            {
                flush();
                code = tag == "code";
            }
            else if (startsWith(tag, "size=") || tag == "/size")
            {
                // Size tags are consumed and split the text, but they change no style.
                flush();
            }
            else if (tag == "gap" || tag == "gap2")
            {
                flush();
                // A gap carries no text and no style, whatever bold, code or colour is active.
                segments.push_back({"", false, false, true, tag == "gap" ? 15.0f : 30.0f, 0});
            }
            else if (startsWith(tag, "color="))
            {
                flush();
                color = ParseMarkupColor(tag.substr(6));
            }
            else if (tag == "/color")
            {
                flush();
                color = 0;
            }
            else if (startsWith(tag, "icon:"))
            {
                flush();
                const std::string glyph = MarkupIconGlyph(tag.substr(5));
                // An unknown icon name is shown as its tag written out, in the current style.
                segments.push_back({glyph.empty() ? "[" + std::string(tag) + "]" : glyph, bold, code, false, 0.0f, color});
            }
            else
            {
                recognised = false;
            }
            if (recognised)
            {
                p = close + 1;
            }
            else
            {
                // Only the '[' is taken literally. Scanning resumes right after it, so "[x]"
                // becomes the plain text "[x]", and any '[' inside the tag is tested as a tag of
                // its own.
                buffer += '[';
                ++p;
            }
            continue;
        }
        buffer += text[p];
        ++p;
    }
    flush();
    return segments;
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    while (at < text.size())
    {
        // Leading white space, and trailing white space after the last word, produce no empty
        // words.
        const size_t start = text.find_first_not_of(kWhiteSpace, at);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(kWhiteSpace, start);
        if (end == std::string_view::npos)
            end = text.size();
        words.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}
