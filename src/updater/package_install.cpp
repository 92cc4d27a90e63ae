// [SECTION] Unpacking
// [SECTION] Ending the launcher
// [SECTION] Copy over the installation
// [SECTION] Deletion list
#include "updater/package_install.h"

#include "platform/atomic_file.h"
#include "platform/process_watch.h"
#include "platform/program_name.h"
#include "platform/zip.h"
#include "updater/former_names.h"
#include "platform/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace updater {

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Unpacking
//-----------------------------------------------------------------------------------------------------------

bool ExtractPackage(const fs::path& zipPath, const fs::path& folder, const ProgressView& view)
{
    platform::ZipExtractOptions options;
    options.directoryAttributeIsFolder = true;
    options.emptyEntryWithoutDotIsFolder = true;
    options.leadingSeparatorIsRelative = true;
    options.applyUnixMode = true;
    options.progress = [&view](uint64_t, uint64_t, uint64_t, uint64_t) { return !view.IsCancelled(); };
    const platform::ZipExtractResult result = platform::ExtractZip(zipPath, folder, options);
    for (const std::string& name : result.links)
        std::fprintf(stderr, "ExtractPackage: link entry skipped: %s\n", name.c_str());
    for (const std::string& name : result.skipped)
        std::fprintf(stderr, "ExtractPackage: entry not unpacked, it would leave the folder: %s\n", name.c_str());
    if (!result.ok)
        std::fprintf(stderr, "ExtractPackage: %s\n", result.error.c_str());
    return result.ok;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Ending the launcher
//-----------------------------------------------------------------------------------------------------------

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The real user id from /proc/<pid>/status; -1 when it cannot be read.
long long ProcessRealUid(const fs::path& procEntry)
{
    std::ifstream status(procEntry / "status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        std::size_t i = 4;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])) != 0)
            i++;
        long long uid = -1;
        std::from_chars(line.data() + i, line.data() + line.size(), uid);
        return uid;
    }
    return -1;
}

// The executable of a process; a file replaced while the process runs reads "<path> (deleted)".
fs::path ProcessExecutable(const fs::path& procEntry)
{
    std::error_code ec;
    std::string text = fs::read_symlink(procEntry / "exe", ec).string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.ends_with(kDeleted))
        text.resize(text.size() - kDeleted.size());
    return text;
}

bool IsLauncherOf(const fs::path& procEntry, const fs::path& launcherFolder, uid_t owner)
{
    if (ProcessRealUid(procEntry) != static_cast<long long>(owner))
        return false;
    const fs::path exe = ProcessExecutable(procEntry);
    return !exe.empty() && EqualsIgnoringCase(exe.filename().string(), platform::ProgramFileName(platform::kLauncherProgram)) &&
           exe.parent_path() == launcherFolder;
}

} // namespace

KillLauncherResult KillLauncher(const fs::path& launcherFolder, uid_t owner, std::chrono::milliseconds politeWait)
{
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(launcherFolder, ec);
    // (only the first launcher found: the files of a second one stay in use and are skipped)
    const platform::EndProcessResult ended = platform::EndFirstProcess(
        [&](platform::ProcessId pid) { return IsLauncherOf("/proc/" + std::to_string(pid), folder, owner); }, politeWait,
        std::chrono::seconds(5));
    return {ended.found, ended.ended, ended.forced};
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Copy over the installation
//-----------------------------------------------------------------------------------------------------------

namespace {

// IsFileLocked for the file `name` in the open folder `folderFd`.
bool IsFileLockedIn(int folderFd, const std::string& name)
{
    const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
    {
        close(fd);
        return false;
    }
    return errno == ETXTBSY || errno == EACCES || errno == EPERM || errno == EBUSY;
}

} // namespace

bool IsFileLocked(const fs::path& path)
{
    return IsFileLockedIn(AT_FDCWD, path.string());
}

namespace {

enum class ReplaceResult
{
    Replaced,
    WriteFailed,    // the new file could not be written next to the destination
    RenameFailed,   // written, but it could not take the destination's place
};

bool CopyBytes(int from, int to)
{
    char buffer[64 * 1024];
    while (true)
    {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got)
        {
            const ssize_t n = write(to, buffer + done, static_cast<size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
    }
}

// Replaces the file `name` in the open folder `folderFd` (never following a symlink: one standing at
// `name` is replaced itself) with a copy of `source`, written under a temporary name beside it.
ReplaceResult ReplaceFileIn(const fs::path& source, int folderFd, const std::string& name)
{
    const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat sourceStat{};
    if (in < 0 || fstat(in, &sourceStat) != 0)
    {
        if (in >= 0)
            close(in);
        return ReplaceResult::WriteFailed;
    }
    mode_t mode = sourceStat.st_mode & platform::kInstalledModeBits;
    struct stat old{};
    const bool replacing = fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISREG(old.st_mode))
        mode |= old.st_mode & 0111;
    if (IsOurProgramFileName(name))
        mode |= (mode & 0444) >> 2;

    // (one fixed temporary name per file: a copy killed half-way leaves at most that file, and the next
    // copy of the same file removes it first)
    const std::string temporary = ReplacementTemporaryName(name);
    unlinkat(folderFd, temporary.c_str(), 0);
    const int out = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
    {
        close(in);
        return ReplaceResult::WriteFailed;
    }
    bool ok = CopyBytes(in, out) && fchmod(out, mode) == 0;
    if (ok && replacing && S_ISREG(old.st_mode) && geteuid() == 0)
        (void)!fchown(out, old.st_uid, old.st_gid); // (an installation keeps its owner when root updates it)
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok)
    {
        unlinkat(folderFd, temporary.c_str(), 0);
        return ReplaceResult::WriteFailed;
    }
    if (renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
    {
        unlinkat(folderFd, temporary.c_str(), 0);
        return ReplaceResult::RenameFailed;
    }
    return ReplaceResult::Replaced;
}

ReplaceResult ReplaceFile(const fs::path& source, const fs::path& destination)
{
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return ReplaceResult::WriteFailed;
    const ReplaceResult result = ReplaceFileIn(source, folderFd, destination.filename().string());
    close(folderFd);
    return result;
}

} // namespace

std::string ReplacementTemporaryName(const std::string& name)
{
    return "." + name + ".updating";
}

bool CopyFileReplacing(const fs::path& source, const fs::path& destination)
{
    return ReplaceFile(source, destination) == ReplaceResult::Replaced;
}

namespace {

std::vector<fs::path> PackageFiles(const fs::path& unpackFolder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(unpackFolder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (it->symlink_status(ec).type() == fs::file_type::regular)
            files.push_back(it->path().lexically_relative(unpackFolder));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Format(const char* format, std::size_t a, std::size_t b = 0, std::size_t c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

bool CopyPackageFiles(const fs::path& unpackFolder, const fs::path& launcherFolder, ProgressView& view, CopyCounters* counters)
{
    const std::string updaterName = platform::ProgramFileName(platform::kUpdaterProgram);
    std::vector<fs::path> files = PackageFiles(unpackFolder);
    std::erase_if(files, [&](const fs::path& file) { return file.filename() == updaterName; });
    // The launcher's file version tells whether the installation is up to date, so it is replaced last:
    // a copy stopped before the end never leaves a new launcher among old files.
    const fs::path launcher = platform::ProgramFileName(platform::kLauncherProgram);
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& file) { return file != launcher; });

    CopyCounters count;
    count.total = std::max<std::size_t>(1, files.size());
    bool ok = true;
    for (const fs::path& relative : files)
    {
        // (the folder is opened below the launcher folder without following symlinks: a symlink in the
        // installation never carries a package's file out of it)
        std::string error;
        bool symlinkInTheWay = false;
        const int folderFd = platform::OpenFolderBelow(launcherFolder, relative.parent_path(), error, &symlinkInTheWay);
        if (folderFd < 0 && symlinkInTheWay)
        {
            std::fprintf(stderr, "CopyPackageFiles: not written through a symlink: %s\n", relative.c_str());
            count.skipped++;
            continue;
        }
        if (folderFd < 0)
        {
            ok = false;
            break;
        }
        const std::string name = relative.filename().string();
        // (a running program is no obstacle: the rename gives its name to the new file while the program
        // keeps running from the old one; only a file the rename cannot replace stays as it is)
        const ReplaceResult replaced = ReplaceFileIn(unpackFolder / relative, folderFd, name);
        const bool inUse = replaced == ReplaceResult::RenameFailed && IsFileLockedIn(folderFd, name);
        close(folderFd);
        if (replaced == ReplaceResult::RenameFailed)
        {
            count.skipped++;
            if (inUse)
                view.SetDetail(Format("Файл используется, пропущено: %zu", count.skipped));
            continue;
        }
        if (replaced == ReplaceResult::WriteFailed)
        {
            ok = false;
            break;
        }
        count.copied++;
        view.SetBarPosition(static_cast<int>(count.copied * 100 / count.total));
        view.SetDetail(Format("Копирование файлов: %zu из %zu (пропущено: %zu)", count.copied, count.total, count.skipped));
    }
    if (counters != nullptr)
        *counters = count;
    return ok;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Deletion list
//-----------------------------------------------------------------------------------------------------------

namespace {

// The path a deletion-list line names inside `folder` (canonical), or nothing when it may not be touched.
std::optional<fs::path> DeletionTarget(std::string line, const fs::path& folder)
{
    std::replace(line.begin(), line.end(), '\\', '/');
    // (".." anywhere in the line is refused before normalising, which would hide "sub/../a.txt")
    for (const fs::path& part : fs::path(line))
        if (part == "..")
            return std::nullopt;
    const fs::path relative = fs::path(line).lexically_normal();
    if (relative.empty() || relative.is_absolute() || relative == "." || line.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path target = folder / relative;
    if (target.filename().empty())
        target = target.parent_path(); // ("old/" names the folder "old")
    // (a symlinked folder on the way must not carry the removal elsewhere; the last part is removed
    // itself, never followed)
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(target.parent_path(), ec);
    if (ec)
        return std::nullopt;
    const fs::path inside = parent.lexically_relative(folder);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    return target;
}

} // namespace

void ProcessDeleteList(const fs::path& launcherFolder)
{
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(launcherFolder, ec);
    const fs::path list = folder / kDeleteListName;
    if (ec || !fs::exists(list, ec))
        return;
    const platform::FileReadResult read = platform::ReadWholeFile(list);
    if (!read.ok)
        return;

    for (const std::string_view lineText : platform::SplitLines(read.bytes, platform::LineEnd::NewLineOrCrLf))
    {
        const std::string line(lineText);
        if (line.empty() || line.front() == '#')
            continue;
        const std::optional<fs::path> target = DeletionTarget(line, folder);
        if (!target)
        {
            std::fprintf(stderr, "ProcessDeleteList: ignored, outside the launcher folder: %s\n", line.c_str());
            continue;
        }
        if (fs::symlink_status(*target, ec).type() == fs::file_type::not_found)
            continue;
        if (fs::remove(*target, ec) && !ec)
            std::fprintf(stderr, "Deleted: %s\n", target->c_str());
    }
    fs::remove(list, ec);
}

} // namespace updater
