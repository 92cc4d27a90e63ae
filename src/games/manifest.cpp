// Manifest text and the checks on the paths it names.

#include "games/manifest.h"
#include "platform/text_lines.h"

#include <climits>

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    // Only space and tab are trimmed; a carriage return or other white space stays part of the
    // text.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsControl(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes 0x00 to 0x1F and 0x7F count; the unsigned cast lets bytes of 0x80 and above, as in
    // UTF-8 text, pass.
    return u < 0x20 || u == 0x7F;
}

void ApplyManifestLine(GameInfo& game, std::string_view line, bool readContextDlc)
{
    // Only a '/' in the first column marks a comment: an indented "// x=1" is parsed, though its
    // key "// x" matches none.
    if (line.empty() || line.front() == '/')
        return;
    // The first '=' splits, so a value may hold more: "cmdline=-a=1" gives the value "-a=1".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    // Quotes go only when both ends have one: '""' becomes empty, while '"' alone or '"abc' stays
    // as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);

    // Unknown keys fall through every branch and change nothing; appid and contextdlc read only
    // leading digits, so "appid=12ab" gives 12.
    if (key == "appid")
        game.appid = ParseManifestNumber(value);
    else if (key == "title")
        game.title = value;
    else if (key == "apppath")
        game.apppath = value;
    else if (key == "company")
        game.company = value;
    else if (key == "created")
        game.created = value;
    else if (key == "version")
        game.version = value;
    else if (key == "executelaunch")
        game.executelaunch = value;
    else if (key == "cmdline")
        game.cmdline = value;
    else if (key == "contextpath")
        game.contextpath = value;
    else if (key == "contextdlc" && readContextDlc)
        game.contextdlc = ParseManifestNumber(value);
}

} // namespace

std::string ManifestFileName(int appid)
{
    // No padding or range check: appid 7 gives "appmanifest_7.acf", and -3 gives
    // "appmanifest_-3.acf".
    return "appmanifest_" + std::to_string(appid) + ".acf";
}

std::int32_t ParseManifestNumber(std::string_view text)
{
    size_t i = 0;
    // Skips space and the range tab to carriage return (\t \n \v \f \r), the white space of
    // isspace in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        digits = true;
        value = value * 10 + (text[i] - '0');
        // The cap INT_MAX + 1 leaves room for "-2147483648" and keeps the long long from
        // overflowing on long digit runs; anything larger gives 0 at once.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    if (!digits)
        return 0;
    if (negative)
        value = -value;
    // Judged after the sign: "2147483648" gives 0 while "-2147483648" gives INT_MIN.
    if (value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

GameInfo ParseManifestText(std::string_view text, bool readContextDlc)
{
    GameInfo game;
    for (const std::string_view line : platform::SplitLines(text, platform::LineEnd::NewLineOrCrLf))
        ApplyManifestLine(game, line, readContextDlc);
    // Taken after all lines, so a "title=" line with an empty value also falls back: with apppath
    // "Foo" the title is "Foo".
    if (game.title.empty())
        game.title = game.apppath;
    return game;
}

std::vector<std::string> SplitContextPath(std::string_view contextpath)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The <= reads the text after the last comma: "a,b," yields "a", "b" and an empty last piece
    // that is dropped; an empty text loops once and yields nothing.
    while (start <= contextpath.size())
    {
        size_t comma = contextpath.find(',', start);
        if (comma == std::string_view::npos)
            comma = contextpath.size();
        const std::string_view piece = TrimBlanks(contextpath.substr(start, comma - start));
        if (!piece.empty())
            pieces.emplace_back(piece);
        start = comma + 1;
    }
    return pieces;
}

bool IsPlainFolderName(std::string_view name)
{
    // Only the exact "." and ".." are refused; "..." or "a.b" pass.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || IsControl(c))
            return false;
    return true;
}

std::string NormalizeInsideFolder(std::string_view relative)
{
    if (relative.empty() || relative.front() == '/' || relative.front() == '\\')
        return {};
    if (relative.size() >= 2 && relative[1] == ':')  // ("C:game.exe", "C:\game.exe")
        return {};
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Splits at both '/' and '\'; the <= reads the part after the last separator, and empty parts
    // from "a//b" or a trailing "/" are skipped.
    while (start <= relative.size())
    {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        // Control bytes are refused before the "." and ".." checks, so "x\x01/../y" is refused
        // although ".." would drop that part.
        for (char c : part)
            if (IsControl(c))
                return {};
        if (part.empty() || part == ".")
            continue;
        // ".." pops the last kept part: "bin/../game.exe" gives "game.exe", and "bin/../../x" runs
        // out of parts and is refused even if a later part climbs back in.
        if (part == "..")
        {
            if (parts.empty())
                return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Rejoined with '/' only: "bin\game.exe" becomes "bin/game.exe"; "." or "a/.." leave no parts
    // and give an empty text, which callers take as refusal.
    std::string normal;
    for (const std::string_view part : parts)
    {
        if (!normal.empty())
            normal += '/';
        normal += part;
    }
    // (judged again on the normal form: "./C:/game.exe" and "bin/../C:game.exe" name a drive too)
    if (normal.size() >= 2 && normal[1] == ':')
        return {};
    return normal;
}

std::string ValidateManifestPaths(const GameInfo& game)
{
    // Checks run in order and the first failure's reason is returned, so a bad apppath hides a bad
    // executelaunch.
    if (!IsPlainFolderName(game.apppath))
        return "apppath is not one folder name";
    if (!game.executelaunch.empty() && NormalizeInsideFolder(game.executelaunch).empty())
        return "executelaunch leaves the game folder";
    // An empty contextpath splits into no pieces and passes.
    for (const std::string& piece : SplitContextPath(game.contextpath))
        if (NormalizeInsideFolder(piece).empty())
            return "contextpath leaves the game folder";
    return {};
}
