// Registering our program as the handler of link schemes ("kzl://...", "rvo://...") with the desktop.
//
// Freedesktop desktops find a scheme's handler through a desktop entry that lists
// "x-scheme-handler/<scheme>" in its MimeType key and through the "[Default Applications]" group of
// "mimeapps.list" in the user's config folder. Registration writes both: the entry into the user's
// applications folder and the defaults into mimeapps.list, keeping every other line of that file. Files
// whose content would not change are left alone, so a registration at every start costs no disk writes.
// Texts are escaped per the Desktop Entry rules, so any executable path survives the round trip.
#pragma once

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UrlSchemeRegistration
{
    std::string desktopFileName;          // the entry's file name, "<id>.desktop"; one plain name
    std::string displayName;              // the entry's Name
    std::filesystem::path executable;     // absolute path of the program that opens the links
    std::vector<std::string> arguments;   // passed before the link itself
    std::vector<std::string> schemes;     // "kzl", "rvo", ... (letters, digits, "+", "-", ".")
};

struct UrlSchemeResult
{
    bool entryWritten = false;     // the desktop entry holds the registration (written now or already)
    bool defaultsWritten = false;  // mimeapps.list holds the defaults (written now or already)
    std::string error;             // the first failure, when either is false
};

// Writes the desktop entry into ApplicationsFolder(env) and the scheme defaults into
// ConfigHomeFolder(env)/mimeapps.list (a symlinked mimeapps.list is updated where it points). The entry's
// command is the executable, the arguments and the link ("%u"). Each file is written atomically, through
// `writeFile` when given; a failure of one does not stop the other.
UrlSchemeResult RegisterUrlSchemes(const UrlSchemeRegistration& registration, const UserEnvironment& env,
                                   const WholeFileWriter& writeFile = {});

// A value of a desktop entry key of type string: "\", line breaks, tabs and a leading blank escaped.
std::string DesktopEntryString(std::string_view value);

// One argument of an Exec key, as it appears in the file: '%' doubled; an argument that is empty or holds
// a reserved character (blank, quote, '\', '$', '*', ...) in double quotes with '"', '`', '$' and '\'
// escaped; then escaped as a string value (so a '\' in the argument becomes four).
std::string DesktopExecArgument(std::string_view argument);

// `text` with the "[Default Applications]" group of a mimeapps.list setting every key of `defaults`
// (key, desktop file name): an existing key of the group is replaced in place (later copies of it are
// dropped), a missing one is added at the end of the group, and a missing group is added at the end.
// Every other line stays as it was.
std::string MergeMimeDefaults(std::string_view text, const std::vector<std::pair<std::string, std::string>>& defaults);

} // namespace platform
