// The launcher's command line, its launch links and the hand-over file that carries a launch link to the
// running launcher.
//
// A launch link is an argument "kzl://launch/<appid>" or "rvo://launch/<appid>". A process started with
// one writes the appid into "pending_launch.txt" in the "appcache" folder and ends; the running launcher
// reads that file every frame, deletes it and starts the game.
#pragma once

#include "games/game_launch.h"
#include "platform/paths.h"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::array<std::string_view, 2> kLaunchLinkPrefixes = {"kzl://launch/", "rvo://launch/"};
inline constexpr const char* kPendingLaunchFileName = "pending_launch.txt";

// Reads a decimal signed 32-bit number at the start of `text` the way the standard string-to-integer
// conversion does: leading blanks and a sign are allowed, reading stops at the first character that is not
// a digit ("570/" gives 570). Nothing when there is no digit or the number is outside the 32-bit range.
std::optional<int> ParseLeadingInt32(std::string_view text);

enum class LaunchLinkKind
{
    None,    // no launch link, or the first one's number is -1
    Valid,   // the first launch link holds an appid
    Invalid, // the first launch link's text is not a decimal signed 32-bit number
};

struct LauncherCommandLine
{
    bool skipUpdate = false;      // "--skip-update"
    bool loginSuccessful = false; // "--loginsuccessfull"
    std::string userName;         // the rest of the last "--username=" argument; empty without one
    LaunchLinkKind launchLink = LaunchLinkKind::None;
    int launchAppid = -1;         // the appid of a Valid launch link, else -1
};

// Parses the arguments after the program name. Options must match exactly; only the first launch link
// counts.
LauncherCommandLine ParseLauncherCommandLine(const std::vector<std::string_view>& arguments);

// What a start does, decided in this order by the command line.
enum class LaunchRoad
{
    LaunchLink,        // hand the link over and end
    InvalidLaunchLink, // end without writing or starting anything
    PlainStart,        // no "--skip-update": start the update program and end
    SignedIn,          // "--skip-update" and "--loginsuccessfull": run the launcher
    UpdateCheck,       // "--skip-update" alone: check the update program, start the web helper, end
};

LaunchRoad ChooseLaunchRoad(const LauncherCommandLine& commandLine);

// What WritePendingLaunchFile did.
struct PendingLaunchWrite
{
    bool ok = false;
    std::string error;                                    // why it was not written
    std::optional<platform::FolderProblem> refusedFolder; // the cache folder, when that was refused
};

// Writes `appid` as decimal text without a line end to "pending_launch.txt" in `cacheFolder`, which is
// created when missing (one level) and taken as platform::EnsureOwnFolders takes it (a symlink to a
// folder of ours closed to others included). The file is replaced atomically, so a reader never sees it
// half written.
PendingLaunchWrite WritePendingLaunchFile(const std::filesystem::path& cacheFolder, int appid);

// The launch-link process's hand-over: WritePendingLaunchFile, logged. When the file cannot be written
// the terminal is told why, and when the cache folder is refused the user is told as well, through
// `showError` with the text of a message box in the user's language (`messagesLocale`): whoever clicked
// the link reads no terminal. True when the file was written.
bool HandOverLaunchLinkFile(const std::filesystem::path& cacheFolder, int appid, std::string_view messagesLocale,
                            const std::function<void(const std::string& text)>& showError);

// Identifies one version of a file: a file replaced or rewritten gets another stamp.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

struct PendingLaunchFile
{
    bool exists = false;
    std::optional<int> appid; // the number at the start of the file (ParseLeadingInt32), when it has one
    FileStamp stamp;          // of the file as read
};

// Looks for the hand-over file at `path` and reads the appid at its start.
PendingLaunchFile ReadPendingLaunchFile(const std::filesystem::path& path);

// The message box's text for a start that a launch link or the tray's menu asked for, when it was refused
// because another user could change the game (`refused`, the last refused start): the window whose game
// page tells it may be hidden in the tray, or behind the program the link was clicked in. It names the
// folder or file and what to do, in the launcher's language (`text` gives a key's text), followed by the
// English text where `english` is given (a message box of the X server's own fonts may show no Cyrillic).
// Nothing for any other refusal, told on the game's page alone.
std::optional<std::string> RefusedOutsideStartNotice(const std::optional<RefusedLaunch>& refused,
                                                     const std::function<std::string(std::string_view key)>& text,
                                                     const std::function<std::string(std::string_view key)>& english);
