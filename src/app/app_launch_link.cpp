/*
 * Parses the launcher's arguments into a LauncherCommandLine, picks a LaunchRoad from it, and
 * carries a launch link's appid from a short-lived process to the running launcher through a file.
 * The link process calls HandOverLaunchLinkFile, which goes through WritePendingLaunchFile: that
 * checks the cache folder with platform::EnsureOwnFolders and replaces the file atomically. The
 * running launcher calls ReadPendingLaunchFile, whose FileStamp tells one version of the file from
 * another. Both sides meet in ParseLeadingInt32, which reads back the decimal text that
 * std::to_string writes.
 */
#include "app/app_launch_link.h"

#include "app/already_running.h"
#include "core/logger.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "ui/library_logic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The start of the file is all a reader needs; leading blanks beyond this make the file unreadable.
constexpr size_t kPendingReadLimit = 256;

// Folds the modification time into nanoseconds (seconds × 1000000000 + nanoseconds; 2 s and 5 ns
// give 2000000005), so a rewrite within the same second still changes the stamp where the file
// system records nanoseconds.
FileStamp StampOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

std::optional<int> ParseLeadingInt32(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    std::int64_t value = 0;
    // The bound is on the magnitude: 2147483648 for a negative number, so "-2147483648" parses,
    // and 2147483647 otherwise, so "2147483648" gives nothing.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        // value never exceeds limit before this step, so value * 10 + 9 always fits in 64 bits,
        // and the check right after stops at the first digit that passes the bound.
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            return std::nullopt;
        ++i;
    }
    // Blanks or a sign with no digit after them, as in " -x", give nothing.
    if (i == digitsStart)
        return std::nullopt;
    // Negating in 64 bits before the cast keeps -2147483648 within int.
    return static_cast<int>(negative ? -value : value);
}

LauncherCommandLine ParseLauncherCommandLine(const std::vector<std::string_view>& arguments)
{
    constexpr std::string_view kUserNameOption = "--username=";
    LauncherCommandLine result;
    // Options are looked for in every argument, so their order, and their place before or after a
    // launch link, does not matter; a later "--username=" overwrites an earlier one.
    for (const std::string_view argument : arguments)
    {
        if (argument == "--skip-update")
            result.skipUpdate = true;
        else if (argument == "--loginsuccessfull")
            result.loginSuccessful = true;
        else if (argument.substr(0, kUserNameOption.size()) == kUserNameOption)
            result.userName = std::string(argument.substr(kUserNameOption.size()));
    }
    // A second pass: the first argument with either prefix decides the link, and the return inside
    // the loop keeps any later one from counting.
    for (const std::string_view argument : arguments)
    {
        for (const std::string_view prefix : kLaunchLinkPrefixes)
        {
            if (argument.substr(0, prefix.size()) != prefix)
                continue;
            const std::optional<int> appid = ParseLeadingInt32(argument.substr(prefix.size()));
            if (!appid)
                result.launchLink = LaunchLinkKind::Invalid;
            else if (*appid != -1)
            {
                result.launchLink = LaunchLinkKind::Valid;
                result.launchAppid = *appid;
            }
            return result;
        }
    }
    return result;
}

LaunchRoad ChooseLaunchRoad(const LauncherCommandLine& commandLine)
{
    // A launch link wins over every option: with one, "--skip-update" and "--loginsuccessfull" are
    // not looked at.
    if (commandLine.launchLink == LaunchLinkKind::Valid)
        return LaunchRoad::LaunchLink;
    if (commandLine.launchLink == LaunchLinkKind::Invalid)
        return LaunchRoad::InvalidLaunchLink;
    if (!commandLine.skipUpdate)
        return LaunchRoad::PlainStart;
    // Reached only with "--skip-update": "--loginsuccessfull" alone already led to PlainStart.
    if (commandLine.loginSuccessful)
        return LaunchRoad::SignedIn;
    return LaunchRoad::UpdateCheck;
}

PendingLaunchWrite WritePendingLaunchFile(const fs::path& cacheFolder, int appid)
{
    PendingLaunchWrite result;
    const platform::FolderResult folder = platform::EnsureOwnFolders(cacheFolder.parent_path(), cacheFolder.filename());
    if (!folder.Ok())
    {
        result.error = folder.error;
        // A failure with no listed problem leaves refusedFolder empty, and then
        // HandOverLaunchLinkFile shows no message box.
        if (!folder.problems.empty())
            result.refusedFolder = folder.problems.front();
        return result;
    }
    // (into the folder's real path: a link in its place is not followed a second time)
    const platform::FileWriteResult written = platform::WriteFileAtomically(folder.path / kPendingLaunchFileName, std::to_string(appid));
    // ok and error come straight from the atomic write; refusedFolder stays unset on this path.
    result.ok = written.ok;
    result.error = written.error;
    return result;
}

bool HandOverLaunchLinkFile(const fs::path& cacheFolder, int appid, std::string_view messagesLocale,
                            const std::function<void(const std::string& text)>& showError)
{
    // Used only for the log lines; the write itself goes into the folder path that
    // EnsureOwnFolders returned, which may name the folder differently when cacheFolder is a
    // symlink.
    const fs::path file = cacheFolder / kPendingLaunchFileName;
    const PendingLaunchWrite written = WritePendingLaunchFile(cacheFolder, appid);
    // (no log file is open in this process: both lines are dropped, as on every short road)
    if (written.ok)
    {
        LogMessage(LogLevel::Info, "Written pending launch file: %s", file.c_str());
        return true;
    }
    LogMessage(LogLevel::Error, "Failed to write pending launch file: %s", file.c_str());
    std::fprintf(stderr, "HalvaneLauncher: the launch link could not be handed over: %s\n", written.error.c_str());
    // Only a refused folder reaches the user; any other failure is told on stderr alone, and an
    // empty showError skips the box as well.
    if (written.refusedFolder && showError)
        showError(MessageBoxNotice(
            [&](std::string_view locale) { return LaunchLinkNotHandedOverNotice(locale, *written.refusedFolder); },
            messagesLocale));
    return false;
}

PendingLaunchFile ReadPendingLaunchFile(const fs::path& path)
{
    PendingLaunchFile result;
    // O_NOFOLLOW makes a symlink at path fail to open instead of being read through; O_NONBLOCK
    // keeps the open of a FIFO from blocking, and the S_ISREG check below then skips reading it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
    {
        // (a file that exists but cannot be opened still counts as there, and unreadable)
        struct stat info{};
        // lstat, so a symlink or an unopenable file counts as existing, with its own stamp and no
        // appid.
        result.exists = lstat(path.c_str(), &info) == 0;
        if (result.exists)
            result.stamp = StampOf(info);
        return result;
    }
    result.exists = true;
    struct stat info{};
    // If fstat fails, the result says the file exists, with a zero stamp and no appid.
    if (fstat(fd, &info) == 0)
    {
        result.stamp = StampOf(info);
        if (S_ISREG(info.st_mode))
        {
            // One read of at most 256 bytes; a shorter read is parsed as it came. Example: a full
            // 256-byte read whose last byte is '7' counts as cut and gives no appid, while one
            // ending in a blank parses.
            char buffer[kPendingReadLimit];
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            // (a number that runs into the end of what was read may go on beyond it: not readable)
            const bool cut = got == static_cast<ssize_t>(sizeof(buffer)) && std::isdigit(static_cast<unsigned char>(buffer[got - 1]));
            if (got > 0 && !cut)
                result.appid = ParseLeadingInt32(std::string_view(buffer, static_cast<size_t>(got)));
        }
    }
    close(fd);
    return result;
}

std::optional<std::string> RefusedOutsideStartNotice(const std::optional<RefusedLaunch>& refused,
                                                     const std::function<std::string(std::string_view key)>& text,
                                                     const std::function<std::string(std::string_view key)>& english)
{
    // Any refusal other than Untrusted, or one that names no folder, gives nothing.
    if (!refused || refused->reason != LaunchRefusal::Untrusted || !refused->folder)
        return std::nullopt;
    std::string notice = UntrustedLaunchText(*refused->folder, text);
    // The English text follows after a blank line only when the english callback is set.
    if (english)
        notice += "\n\n" + UntrustedLaunchText(*refused->folder, english);
    return notice;
}
