// The folder walk holds one descriptor per level and makes, checks, changes and removes names relative
// to it: once a folder is found to be ours and closed to others, no one else can put anything under the
// names we go on to use. A level is opened without following symlinks; a symlink found there (a cache
// moved to another disk and linked back) is followed, and the folder it leads to checked once open.
#include "platform/own_files.h"

#include "platform/temp_folder.h"
#include "platform/trusted_folder.h"
#include "platform/zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool RemoveTreeAt(int parentFd, const char* name);

// Empties the folder open as `fd`: files and links are unlinked by name, folders emptied the same way
// through descriptors opened without following symlinks, so a name swapped for a link meanwhile never
// leads the removal out of the tree.
bool EmptyFolder(int fd)
{
    const int listFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* folder = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!folder)
    {
        if (listFd >= 0)
            close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    bool ok = true;
    for (const std::string& name : names)
        ok = RemoveTreeAt(fd, name.c_str()) && ok;
    return ok;
}

// Empties and removes the folder `name` below `parentFd`, opened without following a link (a name swapped
// for a link or a file meanwhile fails with ELOOP or ENOTDIR and stays); with `ownOnly`, only when it is
// this user's (EPERM otherwise).
bool RemoveFolderAt(int parentFd, const char* name, bool ownOnly)
{
    const Descriptor folder(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0)
        return false;
    struct stat st{};
    if (ownOnly && fstat(folder.fd, &st) != 0)
        return false;
    if (ownOnly && st.st_uid != geteuid())
    {
        errno = EPERM;
        return false;
    }
    const bool emptied = EmptyFolder(folder.fd);
    return emptied && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

bool RemoveTreeAt(int parentFd, const char* name)
{
    if (unlinkat(parentFd, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    return RemoveFolderAt(parentFd, name, false);
}

// Takes the folder open as `fd` when it is ours and closed to others, and closes `fd` otherwise. One of
// ours that group or others may write loses those bits, and is refused when others can still write it (a
// default access list, which the mode does not close); one reached through a symlink is refused instead:
// what a link leads to is not ours to change through it.
std::optional<FolderProblem> TakeOpenedFolder(int& fd, const fs::path& path, bool throughLink)
{
    std::optional<FolderProblem> problem;
    struct stat st{};
    if (fstat(fd, &st) != 0)
        problem = RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    else if (st.st_uid != geteuid())
    {
        problem = OtherUsersFolder(path, st.st_uid);
        if (throughLink)
            problem->refusal = FolderRefusal::LinkToOtherUsersFolder;
    }
    else if (!throughLink)
        problem = CloseOpenFolder(fd, path);
    else if (OthersCanWrite(st.st_mode, st.st_gid, ReadAccessLists(fd)))
        problem = RefusedFolder(path, FolderRefusal::LinkToFolderOthersCanWrite);
    if (problem)
    {
        close(fd);
        fd = -1;
    }
    return problem;
}

// Opens the folder the symlink `name` below `parentFd` (at `path`) leads to. The link is resolved once to
// its real path, every folder of that real path is checked from the root down (CheckTrustedFolder), and
// the folder is opened by that real path with no link followed, then checked as ours by TakeOpenedFolder.
// `path` becomes the real path, which the walk and its caller go on with.
std::optional<FolderProblem> OpenLinkedFolder(int parentFd, const std::string& name, fs::path& path, int& fd)
{
    fd = -1;
    struct stat st{};
    if (fstatat(parentFd, name.c_str(), &st, 0) != 0)
    {
        const int error = errno;
        if (error == ENOENT)
            return RefusedFolder(path, FolderRefusal::DanglingLink);
        if (error == ENOTDIR)
            return RefusedFolder(path, FolderRefusal::LinkToNonFolder);
        return RefusedFolder(path, FolderRefusal::CannotOpen, error);
    }
    if (!S_ISDIR(st.st_mode))
        return RefusedFolder(path, FolderRefusal::LinkToNonFolder);
    const FolderResult way = CheckTrustedFolder(path);
    if (!way.Ok())
    {
        // (the folder it leads to is named as the link's: on the way there, the refused folder itself)
        FolderProblem problem = way.problems.front();
        fs::path real;
        std::error_code ec;
        real = fs::canonical(path, ec);
        if (!ec && problem.path == real)
        {
            if (problem.refusal == FolderRefusal::OtherUser)
                problem.refusal = FolderRefusal::LinkToOtherUsersFolder;
            else if (problem.refusal == FolderRefusal::OpenToOthers)
                problem.refusal = FolderRefusal::LinkToFolderOthersCanWrite;
            problem.path = path;
        }
        return problem;
    }
    fd = open(way.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return RefusedFolder(path, errno == ELOOP ? FolderRefusal::SymbolicLink : FolderRefusal::CannotOpen, errno);
    if (std::optional<FolderProblem> problem = TakeOpenedFolder(fd, path, true))
        return problem;
    path = way.path;
    return std::nullopt;
}

// What OpenOwnFolder does with what stands at the name.
enum class Found
{
    Taken,          // used when it is ours (EnsureOwnFolders)
    Replaced,       // removed, whatever it is but another user's folder (MakeFreshFolder)
    ReplacedIfOurs, // removed when it is a real folder of ours, refused otherwise (RemakeOwnFolder)
};

// Opens the folder `name` below `parentFd` (made when missing) and takes it when it is a real folder of
// ours (TakeOpenedFolder), or a symlink to a folder of ours closed to others (OpenLinkedFolder). Unless
// `found` is Taken, what stood at the name is removed first (as `found` says) and the folder must be made
// by this call.
std::optional<FolderProblem> OpenOwnFolder(int parentFd, const std::string& name, fs::path& path, Found found, int& fd)
{
    fd = -1;
    struct stat st{};
    const bool fresh = found != Found::Taken;
    if (fresh && fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (S_ISDIR(st.st_mode) && st.st_uid != geteuid())
            return OtherUsersFolder(path, st.st_uid);
        const bool oursOnly = found == Found::ReplacedIfOurs;
        if (oursOnly && S_ISLNK(st.st_mode))
            return RefusedFolder(path, FolderRefusal::SymbolicLink);
        if (oursOnly && !S_ISDIR(st.st_mode))
            return RefusedFolder(path, FolderRefusal::NotAFolder);
        if (!(oursOnly ? RemoveFolderAt(parentFd, name.c_str(), true) : RemoveTreeAt(parentFd, name.c_str())))
            return RefusedFolder(path, FolderRefusal::CannotCreate, errno);
    }
    if (mkdirat(parentFd, name.c_str(), kInstalledModeBits) != 0 && (fresh || errno != EEXIST))
        return RefusedFolder(path, FolderRefusal::CannotCreate, errno);
    fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return TakeOpenedFolder(fd, path, false);
    const int error = errno;
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        // (a link that took the fresh folder's name since it was made is not followed)
        if (S_ISLNK(st.st_mode))
            return fresh ? RefusedFolder(path, FolderRefusal::SymbolicLink) : OpenLinkedFolder(parentFd, name, path, fd);
        if (!S_ISDIR(st.st_mode))
            return RefusedFolder(path, FolderRefusal::NotAFolder);
        if (st.st_uid != geteuid())
            return OtherUsersFolder(path, st.st_uid);
    }
    return RefusedFolder(path, FolderRefusal::CannotOpen, error);
}

// The names of `relative`, one per level; nothing when it is empty, absolute or holds "..".
std::optional<std::vector<std::string>> WalkedNames(const fs::path& relative)
{
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
    {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    if (relative.is_absolute() || parts.empty())
        return std::nullopt;
    return parts;
}

FolderResult WalkOwnFolders(const fs::path& base, const fs::path& relative, Found last)
{
    const std::optional<std::vector<std::string>> names = WalkedNames(relative);
    if (!names)
        return RefusedFolderResult(RefusedFolder(base / relative, FolderRefusal::NotAFolder));
    const std::vector<std::string>& parts = *names;

    int fd = open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return RefusedFolderResult(RefusedFolder(base, FolderRefusal::CannotOpen, errno));
    fs::path walked = base;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        walked /= parts[i];
        int next = -1;
        std::optional<FolderProblem> problem = OpenOwnFolder(fd, parts[i], walked, i + 1 == parts.size() ? last : Found::Taken, next);
        close(fd);
        if (problem)
            return RefusedFolderResult(std::move(*problem));
        fd = next;
    }
    close(fd);
    return {walked, {}};
}

OwnRemovalResult RemovalFailed(int error)
{
    return {OwnRemoval::Failed, std::system_category().message(error)};
}

// Opens the folder `name` below `parentFd` when it is a real folder of this user, without following a link;
// otherwise `fd` is -1 and the result says what stood there.
std::optional<OwnRemovalResult> OpenOwnRealFolder(int parentFd, const std::string& name, int& fd)
{
    fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (error == ENOENT)
            return OwnRemovalResult{OwnRemoval::Missing, {}};
        // (a link is ELOOP, anything else than a folder ENOTDIR)
        return error == ELOOP || error == ENOTDIR ? OwnRemovalResult{OwnRemoval::NotOurs, {}} : RemovalFailed(error);
    }
    struct stat st{};
    std::optional<OwnRemovalResult> refused;
    if (fstat(fd, &st) != 0)
        refused = RemovalFailed(errno);
    else if (st.st_uid != geteuid())
        refused = OwnRemovalResult{OwnRemoval::NotOurs, {}};
    if (refused)
    {
        close(fd);
        fd = -1;
    }
    return refused;
}

// The walk of RemoveOwnFolder and RemoveOwnEmptyFolder: every level opened as OpenOwnRealFolder opens
// it; the last one emptied (`withContents`) and then removed by its name, which never removes a link.
OwnRemovalResult RemoveOwnFolderAt(const fs::path& base, const fs::path& relative, bool withContents)
{
    const std::optional<std::vector<std::string>> names = WalkedNames(relative);
    if (!names)
        return {OwnRemoval::NotOurs, {}};
    const std::vector<std::string>& parts = *names;
    int parentFd = open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno == ENOENT ? OwnRemovalResult{OwnRemoval::Missing, {}} : RemovalFailed(errno);
    for (size_t i = 0; i + 1 < parts.size(); ++i)
    {
        int next = -1;
        const std::optional<OwnRemovalResult> refused = OpenOwnRealFolder(parentFd, parts[i], next);
        close(parentFd);
        if (refused)
            return *refused;
        parentFd = next;
    }
    const Descriptor parent(parentFd);
    int folderFd = -1;
    if (const std::optional<OwnRemovalResult> refused = OpenOwnRealFolder(parent.fd, parts.back(), folderFd))
        return *refused;
    const Descriptor folder(folderFd);
    if (withContents && !EmptyFolder(folder.fd))
        return RemovalFailed(errno);
    if (unlinkat(parent.fd, parts.back().c_str(), AT_REMOVEDIR) == 0)
        return {OwnRemoval::Removed, {}};
    const int error = errno;
    if (error == ENOENT)
        return {OwnRemoval::Missing, {}};
    if (error == ENOTEMPTY || error == EEXIST)
        return withContents ? RemovalFailed(error) : OwnRemovalResult{OwnRemoval::NotEmpty, {}};
    return RemovalFailed(error);
}

} // namespace

OwnRemovalResult RemoveOwnFolder(const fs::path& base, const fs::path& relative)
{
    return RemoveOwnFolderAt(base, relative, true);
}

OwnRemovalResult RemoveOwnEmptyFolder(const fs::path& base, const fs::path& relative)
{
    return RemoveOwnFolderAt(base, relative, false);
}

OwnRemovalResult RemoveOwnFile(const fs::path& folder, const fs::path& name)
{
    const Descriptor parent(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0)
        return errno == ENOENT ? OwnRemovalResult{OwnRemoval::Missing, {}} : RemovalFailed(errno);
    struct stat st{};
    if (fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? OwnRemovalResult{OwnRemoval::Missing, {}} : RemovalFailed(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return {OwnRemoval::NotOurs, {}};
    if (unlinkat(parent.fd, name.c_str(), 0) != 0)
        return errno == ENOENT ? OwnRemovalResult{OwnRemoval::Missing, {}} : RemovalFailed(errno);
    return {OwnRemoval::Removed, {}};
}

FolderResult EnsureOwnFolders(const fs::path& base, const fs::path& relative)
{
    return WalkOwnFolders(base, relative, Found::Taken);
}

FolderResult MakeFreshFolder(const fs::path& base, const fs::path& relative)
{
    return WalkOwnFolders(base, relative, Found::Replaced);
}

FolderResult RemakeOwnFolder(const fs::path& base, const fs::path& relative)
{
    return WalkOwnFolders(base, relative, Found::ReplacedIfOurs);
}

int OpenOwnFileToAppend(const fs::path& path)
{
    // (no O_CREAT: a missing file is for CreateFreshFile; O_NONBLOCK: a FIFO put there must not hold us)
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
        OthersCanWrite(st.st_mode, st.st_gid, ReadAccessLists(fd)) || fcntl(fd, F_SETFL, O_APPEND) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

int CreateFreshFile(const fs::path& path, unsigned mode)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
}

} // namespace platform
