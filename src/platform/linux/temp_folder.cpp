/*
 * Creates and checks the per-user private folders for temporary files, and turns each refusal into
 * a FolderProblem and a readable message. CheckPrivateFolder does the work: it makes the folder
 * 0700 if missing, refuses a symlink, then checks type, owner, mode and access lists through one
 * descriptor opened without following links. PrivateTempFolder picks a base (env.tmpDir or "/tmp")
 * and adds a name ending in the effective uid. CreatePrivateSubfolder applies the same checks to
 * one plain name under a given parent. A refusal comes back as a FolderResult holding the message
 * and exactly one problem.
 */
#include "platform/temp_folder.h"

#include "platform/trusted_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

// Creates `path` 0700 when missing and accepts it only when it is a real folder owned by us; a folder of
// ours with another mode is set to 0700. The checks and the mode change go through one descriptor opened
// without following symlinks, so the name cannot be swapped between the check and the change.
std::optional<FolderProblem> CheckPrivateFolder(const fs::path& path)
{
    // EEXIST falls through, so an existing folder is checked like a new one. The umask can narrow
    // mkdir's 0700, and the mode check below settles that.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return RefusedFolder(path, FolderRefusal::CannotCreate, errno);
    // (with O_DIRECTORY a symlink fails as "not a folder"; look first only to say what it is)
    struct stat st{};
    // A failed lstat is not a refusal by itself: the open below decides, and `seen` only guards
    // the owner lookup.
    const bool seen = lstat(path.c_str(), &st) == 0;
    if (seen && S_ISLNK(st.st_mode))
        return RefusedFolder(path, FolderRefusal::SymbolicLink);
    // A symlink swapped in after the lstat fails here with ELOOP or ENOTDIR instead of being
    // followed.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOTDIR || errno == ELOOP)
            return RefusedFolder(path, FolderRefusal::NotAFolder);
        // (another user's folder closed to us: say whose it is rather than "permission denied")
        if (errno == EACCES && seen && st.st_uid != geteuid())
            return OtherUsersFolder(path, st.st_uid);
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    }
    std::optional<FolderProblem> problem;
    if (fstat(fd, &st) != 0)
        problem = RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    else if (!S_ISDIR(st.st_mode))
        problem = RefusedFolder(path, FolderRefusal::NotAFolder);
    else if (st.st_uid != geteuid())
        problem = OtherUsersFolder(path, st.st_uid);
    else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
        problem = RefusedFolder(path, FolderRefusal::CannotMakePrivate, errno);
    // (0700 closes an access list's entries too, but not a default list's, which what is made in the
    // folder would carry out of it: moved into a game's folder, say)
    else if (const OthersWrite write = OthersCanWrite(S_IFDIR | 0700, st.st_gid, ReadAccessLists(fd)))
        problem = FolderOpenToOthers(path, write);
    close(fd);
    return problem;
}

FolderResult EnsurePrivateFolder(const fs::path& path)
{
    std::optional<FolderProblem> problem = CheckPrivateFolder(path);
    if (!problem)
        return {path, {}};
    return RefusedFolderResult(std::move(*problem));
}

} // namespace

// env.tmpDir is used only when it is absolute and an existing folder; otherwise "/tmp". The
// error_code keeps is_directory from throwing.
fs::path SystemTempBase(const UserEnvironment& env)
{
    std::error_code ec;
    if (!env.tmpDir.empty() && env.tmpDir.front() == '/' && fs::is_directory(env.tmpDir, ec))
        return fs::path(env.tmpDir);
    return fs::path("/tmp");
}

// Falls back to the numeric id when AccountName gives an empty name.
FolderProblem OtherUsersFolder(const fs::path& path, unsigned owner)
{
    FolderProblem problem;
    problem.path = path;
    problem.refusal = FolderRefusal::OtherUser;
    problem.owner = owner;
    problem.ownerName = AccountName(owner);
    if (problem.ownerName.empty())
        problem.ownerName = std::to_string(owner);
    return problem;
}

// An error of 0 leaves systemError empty, for refusals that carry no errno.
FolderProblem RefusedFolder(const fs::path& path, FolderRefusal refusal, int error)
{
    FolderProblem problem;
    problem.path = path;
    problem.refusal = refusal;
    if (error != 0)
        problem.systemError = ErrnoText(error);
    return problem;
}

FolderResult RefusedFolderResult(FolderProblem problem)
{
    FolderResult result;
    result.error = DescribeFolderProblem(problem);
    result.problems.push_back(std::move(problem));
    return result;
}

// Only CannotCreate, CannotOpen and CannotMakePrivate append systemError. For OpenToOthers the
// most specific cause wins: default list, then unchecked group, then group, then others. The final
// return serves only values outside the listed cases.
std::string DescribeFolderProblem(const FolderProblem& problem)
{
    const std::string path = problem.path.string();
    switch (problem.refusal)
    {
    case FolderRefusal::OtherUser: return "refusing " + path + ": it belongs to user " + problem.ownerName;
    case FolderRefusal::SymbolicLink: return "refusing " + path + ": it is a symbolic link";
    case FolderRefusal::NotAFolder: return "refusing " + path + ": it is not a folder";
    case FolderRefusal::CannotCreate: return "cannot create folder " + path + ": " + problem.systemError;
    case FolderRefusal::CannotOpen: return "cannot open folder " + path + ": " + problem.systemError;
    case FolderRefusal::CannotMakePrivate: return "cannot make folder " + path + " private: " + problem.systemError;
    case FolderRefusal::NoHomeFolder: return "the password database names no home folder for user " + std::to_string(geteuid());
    case FolderRefusal::LinkToFolderOthersCanWrite: return "refusing " + path + ": it is a symbolic link to a folder others can write";
    case FolderRefusal::LinkToOtherUsersFolder: return "refusing " + path + ": it is a symbolic link to a folder of user " + problem.ownerName;
    case FolderRefusal::LinkToNonFolder: return "refusing " + path + ": it is a symbolic link to something that is not a folder";
    case FolderRefusal::DanglingLink: return "refusing " + path + ": it is a symbolic link that leads nowhere";
    case FolderRefusal::OpenToOthers:
        if (problem.defaultList)
            return "refusing " + path + ": its default access list lets other users write to what is made in it";
        if (!problem.groupName.empty() && problem.groupUnchecked)
            return "refusing " + path + ": group " + problem.groupName + " can write to it and its members could not be checked";
        if (!problem.groupName.empty())
            return "refusing " + path + ": the members of group " + problem.groupName + " can write to it";
        return "refusing " + path + ": other users can write to it";
    case FolderRefusal::NotAFile: return "refusing " + path + ": it is not a plain file";
    }
    return path;
}

// The effective uid in the name gives each user a separate folder under a shared base. A
// same-named folder that another user made first is refused by the owner check.
FolderResult PrivateTempFolderIn(const fs::path& base)
{
    return EnsurePrivateFolder(base / ("halvane-" + std::to_string(geteuid())));
}

FolderResult PrivateTempFolder(const UserEnvironment& env)
{
    return PrivateTempFolderIn(SystemTempBase(env));
}

FolderResult PrivateTempFolder()
{
    return PrivateTempFolder(ReadUserEnvironment());
}

FolderResult CreatePrivateSubfolder(const fs::path& parent, std::string_view name)
{
    // The set is built with an explicit length of 3, so the NUL is part of it. A bad name is
    // refused before anything on disk is touched, with an empty path.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return {{}, "refusing folder name \"" + std::string(name) + "\": it must be one plain name"};
    return EnsurePrivateFolder(parent / std::string(name));
}

} // namespace platform
