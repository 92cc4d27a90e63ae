/*
 * Registers a program as the current user's handler for URL schemes on Linux, using two files.
 * RegisterUrlSchemes first checks the desktop file name, every scheme and every text that goes
 * into the entry, and stops before any write when one of them fails. It then writes the desktop
 * entry built by DesktopEntryText into the applications folder. After that it merges one
 * x-scheme-handler default per scheme into mimeapps.list through MergeMimeDefaults. A failed entry
 * write still lets the defaults step run, and only the first error is kept.
 */
#include "platform/url_scheme.h"
#include "platform/utf8.h"

#include "platform/atomic_file.h"
#include "platform/text_lines.h"
#include "platform/zip.h"

#include <cctype>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

// Desktop files are UTF-8 text: a path that is not (or that holds NUL) cannot be written into one.
bool IsDesktopText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && IsValidUtf8(text);
}

// A scheme starts with a letter and goes on with letters, digits, '+', '-' or '.', and an empty
// name is refused. For example "my-app+v1.2" passes, while "1app" and "my app" fail. The unsigned
// char casts keep bytes above 0x7F from reaching the ctype functions as negative values.
bool IsSchemeName(std::string_view scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// Strips spaces, tabs and carriage returns from both ends, so lines with CRLF endings compare
// equal to bare ones: " \tKey \r" gives "Key". An all-blank line gives an empty view.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Writes `bytes` to `path` unless it already holds exactly them.
bool WriteWhenChanged(const fs::path& path, const std::string& bytes, const WholeFileWriter& writeFile, std::string& error)
{
    // An unchanged file is left untouched, so registering twice writes nothing the second time. A
    // file that cannot be read is simply written.
    const FileReadResult current = ReadWholeFile(path);
    if (current.ok && current.bytes == bytes)
        return true;
    std::error_code ec;
    CreateFolders(path.parent_path(), ec);
    const FileWriteResult written =
        writeFile ? writeFile(path, bytes, kDefaultFileMode) : WriteFileAtomically(path, bytes, kDefaultFileMode);
    if (!written.ok)
        error = written.error;
    return written.ok;
}

// Exec holds the quoted executable, then each quoted argument, then %u where the URL goes.
// MimeType ends each scheme with a semicolon, so schemes {"a", "b"} give
// "x-scheme-handler/a;x-scheme-handler/b;".
std::string DesktopEntryText(const UrlSchemeRegistration& registration)
{
    std::string exec = DesktopExecArgument(registration.executable.string());
    for (const std::string& argument : registration.arguments)
        exec += " " + DesktopExecArgument(argument);
    exec += " %u";
    std::string mimeTypes;
    for (const std::string& scheme : registration.schemes)
        mimeTypes += "x-scheme-handler/" + scheme + ";";

    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + DesktopEntryString(registration.displayName) + "\n";
    text += "Exec=" + exec + "\n";
    text += "NoDisplay=true\n";
    text += "Terminal=false\n";
    text += "MimeType=" + mimeTypes + "\n";
    return text;
}

} // namespace

// Backslash, newline, tab and carriage return become two-character escapes, and a space becomes \s
// only as the first character. For example "a\b" becomes "a\\b" and " x" becomes "\sx".
std::string DesktopEntryString(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ':
            out += i == 0 ? "\\s" : " "; // (leading blanks would be trimmed by readers)
            break;
        default: out += c; break;
        }
    }
    return out;
}

std::string DesktopExecArgument(std::string_view argument)
{
    // Characters that make an argument need quotes.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    std::string text = quote ? "\"" : "";
    for (const char c : argument)
    {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            text += '\\';
        if (c == '%')
            text += '%';
        text += c;
    }
    if (quote)
        text += '"';
    // The string escapes apply to the whole value before the quoting rules, so they are added last. (An
    // argument that would start with a blank is quoted, so the leading-blank rule never applies.)
    return DesktopEntryString(text);
}

// Uses the first line whose trimmed text is [Default Applications], or appends one, and the group
// runs to the next line starting with '['. For each default, the first line with that key is
// replaced, later lines with the key are erased, and a key that is not there is added at the
// group's end. For example "x-scheme-handler/a=old.desktop" becomes
// "x-scheme-handler/a=new.desktop". All other lines are kept, and each is written back followed by
// "\n".
std::string MergeMimeDefaults(std::string_view text, const std::vector<std::pair<std::string, std::string>>& defaults)
{
    const std::vector<std::string_view> textLines = SplitLines(text, LineEnd::NewLine);
    std::vector<std::string> lines(textLines.begin(), textLines.end());
    size_t group = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (Trim(lines[i]) == kDefaultsGroup)
        {
            group = i;
            break;
        }
    }
    if (group == lines.size())
    {
        // A blank line separates the new group from earlier text, but none is added to an empty
        // file or after a blank last line.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.emplace_back(kDefaultsGroup);
        group = lines.size() - 1;
    }
    size_t end = group + 1;
    // A blank line trims to empty, so its first character is never "[", and it stays inside the
    // group.
    while (end < lines.size() && Trim(lines[end]).substr(0, 1) != "[")
        ++end;

    for (const auto& [key, value] : defaults)
    {
        const std::string line = key + "=" + value;
        bool placed = false;
        // i is advanced by hand because after an erase the next line has moved into slot i. end
        // shrinks with each erase so the range still stops at the group's end.
        for (size_t i = group + 1; i < end;)
        {
            const size_t equals = lines[i].find('=');
            // The key is the trimmed text before the first '=', so lines without '=' never match.
            if (equals != std::string::npos && Trim(std::string_view(lines[i]).substr(0, equals)) == key)
            {
                if (!placed)
                {
                    lines[i] = line;
                    placed = true;
                    ++i;
                }
                else
                {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                    --end;
                }
                continue;
            }
            ++i;
        }
        if (!placed)
        {
            // after the group's last non-blank line, so a blank line before the next group stays there
            size_t at = end;
            // Stops at group + 1 so the new line never goes above the header.
            while (at > group + 1 && Trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
            ++end;
        }
    }

    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

UrlSchemeResult RegisterUrlSchemes(const UrlSchemeRegistration& registration, const UserEnvironment& env,
                                   const WholeFileWriter& writeFile)
{
    UrlSchemeResult result;
    auto note = [&](const std::string& error) {
        if (result.error.empty())
            result.error = error;
    };

    const std::string& fileName = registration.desktopFileName;
    // The name must be one file name ending in .desktop: "app.desktop" passes, "sub/app.desktop"
    // and "app.txt" fail.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos ||
        fs::path(fileName).extension() != ".desktop")
    {
        note("not a desktop file name: " + fileName);
        return result;
    }
    // An empty scheme list passes and gives an entry with an empty MimeType.
    for (const std::string& scheme : registration.schemes)
    {
        if (!IsSchemeName(scheme))
        {
            note("not a scheme name: " + scheme);
            return result;
        }
    }
    bool textsValid = registration.executable.is_absolute() && IsDesktopText(registration.executable.native()) &&
                      IsDesktopText(registration.displayName);
    for (const std::string& argument : registration.arguments)
        textsValid = textsValid && IsDesktopText(argument);
    if (!textsValid)
    {
        note("the program path, its name or an argument is not absolute UTF-8 text: " + registration.executable.string());
        return result;
    }

    const fs::path applications = ApplicationsFolder(env);
    if (applications.empty() || !applications.is_absolute())
        note("no applications folder (neither XDG_DATA_HOME nor HOME is set)");
    else
    {
        std::string error;
        result.entryWritten = WriteWhenChanged(applications / fileName, DesktopEntryText(registration), writeFile, error);
        if (!result.entryWritten)
            note(error);
    }

    const fs::path configHome = ConfigHomeFolder(env);
    if (configHome.empty() || !configHome.is_absolute())
    {
        note("no config folder (neither XDG_CONFIG_HOME nor HOME is set)");
        return result;
    }
    fs::path mimeApps = configHome / "mimeapps.list";
    std::error_code ec;
    // A symlinked mimeapps.list is resolved so the write goes to the file the link points at. If
    // resolving fails, the link path itself is used.
    if (fs::is_symlink(mimeApps, ec))
    {
        const fs::path target = fs::canonical(mimeApps, ec);
        if (!ec)
            mimeApps = target;
    }
    const FileReadResult current = ReadWholeFile(mimeApps);
    // A file that does not exist is merged from empty text, which gives a new file holding only
    // the defaults group.
    if (!current.ok && fs::exists(mimeApps, ec))
    {
        // (rewriting a file we cannot read would lose the user's other defaults)
        note(current.error);
        return result;
    }
    std::vector<std::pair<std::string, std::string>> defaults;
    for (const std::string& scheme : registration.schemes)
        defaults.emplace_back("x-scheme-handler/" + scheme, fileName);
    std::string error;
    result.defaultsWritten =
        WriteWhenChanged(mimeApps, MergeMimeDefaults(current.ok ? current.bytes : "", defaults), writeFile, error);
    if (!result.defaultsWritten)
        note(error);
    return result;
}

} // namespace platform
