// The installed-game record and its manifest file "appmanifest_<appid>.acf".
//
// A manifest is text of "key=value" lines. A line that is empty or starts with "/" is a comment, a line
// without "=" is skipped, key and value lose blanks and tabs at both ends, a value of two or more
// characters in double quotes loses them (no escapes), keys are case-sensitive and the last one wins.
// A carriage return before a line end is dropped.
//
// Values from manifests come from the back end, so before one names a file or folder it is checked
// (ValidateManifestPaths): the apppath must be one plain folder name, and executelaunch and every
// contextpath piece must stay inside the game's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One installed game; copied by value.
struct GameInfo
{
    std::int32_t appid = 0;       // 0 marks an invalid manifest
    std::string title;            // "title", else the apppath
    std::string apppath;          // the game's folder below "common" of its library folder
    std::string libraryFolder;    // the library folder whose manifest listed the game (set by the scan): a
                                  // game copied into a second library folder is one record per folder
    std::string exePath;          // full path of the executable the scan chose
    std::string executelaunch;    // executable path relative to the game folder
    std::string cmdline;          // launch arguments from the manifest
    std::string contextpath;      // comma-separated sub-folders of the game folder owned by this appid
    bool favorite = false;        // per-game settings (games_config.json) ...
    std::string commandLine;
    std::string language;
    bool runAsAdmin = false;
    std::string compatibilityMode;
    std::string company;          // ... and manifest texts shown in the game's properties
    std::string created;
    std::string version;
    bool sizeComputed = false;    // caches of the user interface
    std::uint64_t sizeOnDisk = 0;
    std::uint32_t iconTexture = 0;
    bool iconLoaded = false;
    std::int32_t contextdlc = 0;  // the base game's appid when this appid is an add-on (read from files only)
};

// The manifest file name of an appid: "appmanifest_<appid>.acf".
std::string ManifestFileName(int appid);

// Reads manifest text. `readContextDlc` takes "contextdlc" too (manifest files do, server texts do not).
GameInfo ParseManifestText(std::string_view text, bool readContextDlc);

// A number as the manifest reads one: optional leading white space and sign, then the leading digits;
// anything after them is ignored. No digits or a value outside 32 bits gives 0.
std::int32_t ParseManifestNumber(std::string_view text);

// The contextpath pieces: split at commas, each trimmed of blanks and tabs, empty pieces dropped.
std::vector<std::string> SplitContextPath(std::string_view contextpath);

// Whether `name` is one plain folder name: not empty, not "." or "..", no "/", "\" or control characters.
bool IsPlainFolderName(std::string_view name);

// `relative` ("\" or "/" separated) in its normal form below a folder ("bin/game.exe"), or an empty text
// when it is absolute, has a drive prefix, holds a NUL or control character, climbs out with "..", or
// names the folder itself.
std::string NormalizeInsideFolder(std::string_view relative);

// Why the manifest's paths cannot be used, or an empty text when they can: apppath one plain folder
// name, executelaunch (when given) and every contextpath piece inside the game folder.
std::string ValidateManifestPaths(const GameInfo& game);
