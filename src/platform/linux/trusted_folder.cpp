#include "platform/trusted_folder.h"

#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

constexpr std::string_view kOpenReasonPrefix = "Folder open to other users: ";
constexpr std::string_view kOwnerReasonPrefix = "Folder of another user: ";

// Inside a user namespace that maps only some users (a sandbox, or the tests' private runtime folder), every
// owner it leaves unmapped -- root among them, and so the system's own folders such as "/" -- shows as the
// kernel's overflow user. Such an owner is taken for root there: refusing it would refuse "/" itself.
std::optional<uid_t> UnmappedOwnerInThisNamespace()
{
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 0, outside = 0, count = 0;
    if (!(map >> inside >> outside >> count) || (inside == 0 && outside == 0 && count == 4294967295UL))
        return std::nullopt;  // (the first namespace: every user is who it is)
    std::ifstream overflow("/proc/sys/kernel/overflowuid");
    uid_t uid = 0;
    if (!(overflow >> uid))
        return std::nullopt;
    return uid;
}

bool TrustedOwner(uid_t owner)
{
    static const std::optional<uid_t> unmapped = UnmappedOwnerInThisNamespace();
    return owner == geteuid() || owner == 0 || (unmapped && owner == *unmapped);
}

// One name on the way to a trusted folder, looked at without following it: it must belong to this user or
// root (a link of another user's in a sticky folder could be swapped by them), and a folder must not be
// writable by others unless it is sticky. A link is judged by where it leads, which the caller walks too.
std::optional<FolderProblem> CheckOnTheWay(const fs::path& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    if (!TrustedOwner(st.st_uid))
        return OtherUsersFolder(path, st.st_uid);
    if (S_ISLNK(st.st_mode))
        return std::nullopt;
    if (!S_ISDIR(st.st_mode))
        return RefusedFolder(path, FolderRefusal::NotAFolder);
    if ((st.st_mode & kOthersWrite) != 0 && (st.st_mode & S_ISVTX) == 0)
        return RefusedFolder(path, FolderRefusal::OpenToOthers);
    return std::nullopt;
}

// `absolute` and every folder above it, from the root down.
std::optional<FolderProblem> CheckWay(const fs::path& absolute)
{
    fs::path walked = absolute.root_path();
    if (std::optional<FolderProblem> problem = CheckOnTheWay(walked))
        return problem;
    for (const fs::path& part : absolute.relative_path())
    {
        if (part.empty() || part == ".")
            continue;
        walked /= part;
        if (std::optional<FolderProblem> problem = CheckOnTheWay(walked))
            return problem;
    }
    return std::nullopt;
}

// The way as written, then the real path its links lead to; the end must be a folder.
std::optional<FolderProblem> CheckTrustedWay(const fs::path& folder)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (ec)
        return RefusedFolder(folder, FolderRefusal::CannotOpen, ec.value());
    if (std::optional<FolderProblem> problem = CheckWay(absolute))
        return problem;
    const fs::path real = fs::canonical(absolute, ec);
    if (ec)
        return RefusedFolder(folder, FolderRefusal::CannotOpen, ec.value());
    if (real != absolute)
        if (std::optional<FolderProblem> problem = CheckWay(real))
            return problem;
    if (!fs::is_directory(real, ec))
        return RefusedFolder(folder, FolderRefusal::NotAFolder);
    return std::nullopt;
}

// A folder of this user's own that group and others cannot write.
std::optional<FolderProblem> CheckOwnFolder(const fs::path& path, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return RefusedFolder(path, FolderRefusal::NotAFolder);
    if (st.st_uid != geteuid())
        return OtherUsersFolder(path, st.st_uid);
    if ((st.st_mode & kOthersWrite) != 0)
        return RefusedFolder(path, FolderRefusal::OpenToOthers);
    return std::nullopt;
}

// One folder of `ownBelow`: missing (the walk ends), our own, or a link of ours to a trusted folder of ours.
std::optional<FolderProblem> CheckOwnBelow(const fs::path& path, bool& missing)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
    {
        missing = errno == ENOENT;
        return missing ? std::nullopt : std::optional(RefusedFolder(path, FolderRefusal::CannotOpen, errno));
    }
    if (!S_ISLNK(st.st_mode))
        return CheckOwnFolder(path, st);
    if (st.st_uid != geteuid())
        return OtherUsersFolder(path, st.st_uid);
    if (std::optional<FolderProblem> problem = CheckTrustedWay(path))
        return problem;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || stat(real.c_str(), &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, ec ? ec.value() : errno);
    return CheckOwnFolder(real, st);
}

FolderResult Refused(FolderProblem problem)
{
    return RefusedFolderResult(std::move(problem));
}

} // namespace

FolderResult CheckTrustedFolder(const fs::path& folder, const fs::path& ownBelow)
{
    if (std::optional<FolderProblem> problem = CheckTrustedWay(folder))
        return Refused(std::move(*problem));
    std::error_code ec;
    fs::path walked = fs::absolute(folder, ec);  // (so that a refusal names the folder wherever it is read)
    if (ownBelow.is_absolute())
        return Refused(RefusedFolder(folder / ownBelow, FolderRefusal::NotAFolder));
    for (const fs::path& part : ownBelow)
        if (part == "..")
            return Refused(RefusedFolder(folder / ownBelow, FolderRefusal::NotAFolder));
    for (const fs::path& part : ownBelow)
    {
        if (part.empty() || part == ".")
            continue;
        walked /= part;
        bool missing = false;
        if (std::optional<FolderProblem> problem = CheckOwnBelow(walked, missing))
            return Refused(std::move(*problem));
        if (missing)
            break;
    }
    return {folder / ownBelow, {}};
}

bool IsTrustRefusal(const FolderResult& result)
{
    if (result.Ok() || result.problems.empty())
        return false;
    const FolderRefusal refusal = result.problems.front().refusal;
    return refusal == FolderRefusal::OtherUser || refusal == FolderRefusal::OpenToOthers;
}

FolderResult CloseOwnFolder(const fs::path& folder)
{
    // (one descriptor opened without following links: the name cannot be swapped between check and change)
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {folder, {}};
    FolderResult result{folder, {}};
    struct stat st{};
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & kOthersWrite) != 0 &&
        fchmod(fd, st.st_mode & 07777 & ~kOthersWrite) != 0)
        result = RefusedFolderResult(RefusedFolder(folder, FolderRefusal::CannotMakePrivate, errno));
    close(fd);
    return result;
}

std::string UntrustedFolderReason(const FolderProblem& problem)
{
    const std::string_view prefix = problem.refusal == FolderRefusal::OtherUser ? kOwnerReasonPrefix : kOpenReasonPrefix;
    return std::string(prefix) + problem.path.string();
}

std::optional<FolderProblem> ParseUntrustedFolderReason(std::string_view reason)
{
    for (const auto& [prefix, refusal] : {std::pair{kOpenReasonPrefix, FolderRefusal::OpenToOthers},
                                          std::pair{kOwnerReasonPrefix, FolderRefusal::OtherUser}})
        if (reason.starts_with(prefix) && reason.size() > prefix.size())
            return RefusedFolder(fs::path(std::string(reason.substr(prefix.size()))), refusal);
    return std::nullopt;
}

} // namespace platform
