// Folder sizes, relative dates, the launcher's version and ending a game's process.
//
// Index
// [SECTION] Sizes, dates and the version
// [SECTION] Ending a process
// [SECTION] Leftovers of interrupted writes

#include "games/game_helpers.h"

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/staging_folder.h"
#include "platform/atomic_file.h"
#include "platform/process_watch.h"
#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef HALVANE_LAUNCHER_VERSION
#error "HALVANE_LAUNCHER_VERSION must come from the build"
#endif

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sizes, dates and the version
//-----------------------------------------------------------------------------------------------------------

bool IsSameFolder(const fs::path& a, const fs::path& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return same || (ec && (a.lexically_normal() / "").lexically_normal() == (b.lexically_normal() / "").lexically_normal());
}

bool IsSameOrInsideFolder(const fs::path& folder, const fs::path& outer)
{
    for (fs::path inner = folder; !inner.empty(); inner = inner.parent_path())
    {
        if (IsSameFolder(inner, outer))
            return true;
        if (inner == inner.parent_path())
            break;
    }
    return false;
}

std::uint64_t GetDirectorySize(const std::string& path)
{
    std::uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(path, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError))
        {
            if (typeError)
                break;
            continue;
        }
        const std::uintmax_t size = it->file_size(typeError);
        if (typeError)
            break;
        total += size;
    }
    return total;
}

std::string FormatRelativeDate(std::uint64_t time)
{
    return FormatRelativeDate(time, static_cast<std::int64_t>(std::time(nullptr)));
}

std::string FormatRelativeDate(std::uint64_t time, std::int64_t now, const RelativeDateWords& words)
{
    if (time == 0)
        return words.never;
    const std::int64_t then = static_cast<std::int64_t>(std::min<std::uint64_t>(time, INT64_MAX / 2));
    const std::int64_t age = now - then;
    if (age < 0)
        return words.future;
    if (age < 86400)
        return words.today;
    if (age < 172800)
        return words.yesterday;
    const std::time_t stamp = static_cast<std::time_t>(then);
    std::tm local{};
    char text[64] = {};
    if (!localtime_r(&stamp, &local) || std::strftime(text, sizeof text, "%d.%m.%Y", &local) == 0)
        return {};
    return text;
}

std::string GetLauncherVersion()
{
    return HALVANE_LAUNCHER_VERSION;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Ending a process
//-----------------------------------------------------------------------------------------------------------

namespace {

// How long a process gets to end on SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 1000;
// The kernel's limit of a process name in /proc/<pid>/comm.
constexpr size_t kCommLength = 15;
// More than a command line of /proc/<pid>/cmdline can hold.
constexpr std::uint64_t kProcessFileLimit = 4 * 1024 * 1024;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view LastComponent(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// (a process that ends while we read makes the read fail, which counts as an empty file)
std::string ReadSmallFile(const std::string& path)
{
    return platform::ReadWholeFile(path, kProcessFileLimit).bytes;
}

// Whether process `pid`, owned by `uid`, runs a program file called `name`: its executable, or, for a
// script, the file its interpreter was started with (the kernel names the process after the script).
bool ProcessMatches(pid_t pid, uid_t uid, const std::string& name)
{
    const std::string base = "/proc/" + std::to_string(pid);
    struct stat info{};
    if (::stat(base.c_str(), &info) != 0 || info.st_uid != uid)
        return false;
    std::error_code ec;
    std::string exe = fs::read_symlink(base + "/exe", ec).string();
    if (exe.ends_with(" (deleted)"))
        exe.resize(exe.size() - 10);
    if (!ec && EqualsIgnoringCase(LastComponent(exe), name))
        return true;

    std::string comm = ReadSmallFile(base + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    if (comm.empty() || !EqualsIgnoringCase(comm, std::string_view(name).substr(0, kCommLength)))
        return false;
    const std::string cmdline = ReadSmallFile(base + "/cmdline");
    for (size_t start = 0; start < cmdline.size();)
    {
        size_t end = cmdline.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.size();
        if (EqualsIgnoringCase(LastComponent(std::string_view(cmdline).substr(start, end - start)), name))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void KillProcessByName(const std::string& path)
{
    const std::string name(LastComponent(path));
    if (name.empty())
        return;
    const uid_t uid = ::getuid();
    platform::EndFirstProcess([&](platform::ProcessId pid) { return ProcessMatches(static_cast<pid_t>(pid), uid, name); },
                              std::chrono::milliseconds(kTerminateGraceMs));
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Leftovers of interrupted writes
//-----------------------------------------------------------------------------------------------------------

std::size_t RemoveInterruptedWritesAtStart(const ConfigManager& config, const std::vector<fs::path>& libraries,
                                           const platform::UserEnvironment& env)
{
    // (folder, and the ending of our targets' names in folders that other programs write in too; a folder
    // of ours that is refused is empty here, and not used)
    const auto below = [](const std::string& folder, const char* name) { return folder.empty() ? fs::path() : fs::path(folder) / name; };
    std::vector<std::pair<fs::path, std::string>> folders = {
        {config.GetRootDir(), ""},
        {below(config.GetRootDir(), "game_versions"), ""},
        {config.GetAppCacheDir(), ""},
        {below(config.GetAppCacheDir(), "avatars"), ""},
        {config.GetUserDataPath(), ""},
        {platform::DesktopFolder(env), ".desktop"},
        {platform::ApplicationsFolder(env), ".desktop"},
        {platform::AutostartFolder(env), ".desktop"},
        {platform::ConfigHomeFolder(env), "mimeapps.list"},
    };
    std::error_code ec;
    if (const platform::FolderResult temp = platform::PrivateTempFolder(env); temp.Ok())
    {
        folders.emplace_back(temp.path, "");
        // (a game update's folder keeps the version its package is for)
        for (fs::directory_iterator it(temp.path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().filename().string().starts_with("KZLUpdate_") && it->is_directory(ec) && !it->is_symlink(ec))
                folders.emplace_back(it->path(), "");
    }
    for (const fs::path& library : libraries)
    {
        folders.emplace_back(library, "");
        // (only the staging folders we make: "downloading" may be the user's link to a folder of theirs)
        for (fs::directory_iterator it(library / kStagingFolderName, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (ClassifyStagingName(it->path().filename().string()) != StagingName::Other && it->is_directory(ec) &&
                !it->is_symlink(ec))
                folders.emplace_back(it->path(), "");
    }
    std::size_t count = 0;
    for (const auto& [folder, targetSuffix] : folders)
    {
        if (folder.empty())
            continue;
        for (const std::string& name : platform::RemoveInterruptedWrites(folder, targetSuffix))
        {
            LogMessage(LogLevel::Info, "Removed the leftover of an interrupted write: %s", (folder / name).c_str());
            ++count;
        }
    }
    return count;
}
