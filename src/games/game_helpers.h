// Small helpers of the game library that the screens share: folder sizes, relative dates, the launcher's
// version and ending a game's process; and the start-up sweep of what interrupted writes left. None keep
// state; all may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"

class ConfigManager;

// The sum of the sizes of all regular files below `path` (symlinks not followed); an error ends the walk
// with the sum so far (0 for a missing folder).
std::uint64_t GetDirectorySize(const std::string& path);

// The words of a relative date; the screens fill them from the language pack.
struct RelativeDateWords
{
    std::string never = "Никогда";
    std::string future = "В будущем?!";
    std::string today = "Сегодня";
    std::string yesterday = "Вчера";
};

// `never` for 0; else by the age of `time` (seconds since 1970): `future` when in the future, `today` under
// a day, `yesterday` under two days, else the local date "%d.%m.%Y".
std::string FormatRelativeDate(std::uint64_t time);
std::string FormatRelativeDate(std::uint64_t time, std::int64_t now, const RelativeDateWords& words = {});

// Whether two paths name one folder: the same folder on disk, or, where either cannot be looked at, the
// same path once "." and ".." and repeated separators are taken out. (What tells a game's copies in two
// library folders apart.)
bool IsSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `folder` is `outer` (as IsSameFolder tells) or lies below it: removing a library folder removes
// the folders inside it.
bool IsSameOrInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& outer);

// The launcher's own version ("1.9.0").
std::string GetLauncherVersion();

// Ends the first process of this user (in ascending id order) whose program file is named like the last
// component of `path` (case ignored; for a script, its interpreter runs it under that name): SIGTERM, and
// SIGKILL when it has not ended within a second. Processes of other users are never touched. Nothing is
// reported.
void KillProcessByName(const std::string& path);

// Removes the temporary files that atomic writes interrupted by a crash or a kill left in every folder
// the launcher writes that way: the data folder, the installed-version records, the cache and its
// avatars, the user's folder, the private temporary folder, each library folder (manifests) with its
// download staging folders; in the desktop's shared folders (desktop, menu, autostart, mimeapps.list's)
// only those of desktop entries and of mimeapps.list. For start-up, before anything writes into them.
// Logs each file removed and returns how many there were.
std::size_t RemoveInterruptedWritesAtStart(const ConfigManager& config, const std::vector<std::filesystem::path>& libraries,
                                           const platform::UserEnvironment& env);
