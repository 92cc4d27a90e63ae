#include "platform/trusted_folder.h"

#include "platform/temp_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

// The reasons' words: "<Folder|File> open to other users: <path>", "<Folder|File> of another user: <path>",
// "<Folder|File> open to group <name>: <path>".
constexpr std::string_view kOpenReason = " open to other users: ";
constexpr std::string_view kOwnerReason = " of another user: ";
constexpr std::string_view kGroupReason = " open to group ";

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

// The group database's entry of `group`: its name (its id where the database knows none) and its member
// list.
struct GroupEntry
{
    std::string name;
    std::vector<std::string> members;
};
GroupEntry ReadGroupEntry(gid_t group)
{
    GroupEntry read{std::to_string(group), {}};
    std::vector<char> buffer(16384);
    struct group entry{};
    struct group* found = nullptr;
    while (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 22))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return read;
    if (found->gr_name)
        read.name = found->gr_name;
    for (char** member = found->gr_mem; member && *member; ++member)
        read.members.emplace_back(*member);
    return read;
}

// The group's accounts by the databases. (Asked anew each time: a member added to the group later must
// count from then on.)
GroupAccounts AccountsOfGroup(gid_t group)
{
    GroupAccounts accounts{ReadGroupEntry(group).members, {}};
    static std::mutex databaseMutex;  // (the password database's walk keeps its place in the process)
    std::lock_guard lock(databaseMutex);
    setpwent();
    while (const struct passwd* account = getpwent())
        if (account->pw_gid == group)
            accounts.primaryOf.push_back(account->pw_uid);
    endpwent();
    return accounts;
}

bool GroupIsPrivate(gid_t group)
{
    return GroupIsOnlyUser(AccountsOfGroup(group), geteuid(), AccountName(geteuid()));
}

// The refusal of a name others can write: a folder (or file) only its group can write names the group.
FolderProblem OpenToOthers(const fs::path& path, const struct stat& st)
{
    FolderProblem problem = RefusedFolder(path, FolderRefusal::OpenToOthers);
    if ((st.st_mode & S_IWOTH) == 0)
        problem.groupName = ReadGroupEntry(st.st_gid).name;
    return problem;
}

// One folder of a real path, looked at without following it: it must belong to this user or root, must
// not be writable by others unless it is sticky, and must be a folder. A link here means the path changed
// since it was resolved (only this user or root could have done it, the folder above being checked):
// refused, for the caller goes on with this path.
std::optional<FolderProblem> CheckOnTheWay(const fs::path& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    if (!TrustedOwner(st.st_uid))
        return OtherUsersFolder(path, st.st_uid);
    if (S_ISLNK(st.st_mode))
        return RefusedFolder(path, FolderRefusal::SymbolicLink);
    if (!S_ISDIR(st.st_mode))
        return RefusedFolder(path, FolderRefusal::NotAFolder);
    if ((st.st_mode & S_ISVTX) == 0 && OthersCanWrite(st.st_mode, st.st_gid))
        return OpenToOthers(path, st);
    return std::nullopt;
}

// Every folder of the real path `real`, from the root down; `real` itself included unless `withEnd` is
// false (a file's folder is checked, the file on its own terms).
std::optional<FolderProblem> CheckRealWay(const fs::path& real, bool withEnd = true)
{
    fs::path walked = real.root_path();
    if (std::optional<FolderProblem> problem = CheckOnTheWay(walked))
        return problem;
    const fs::path relative = real.relative_path();
    size_t count = static_cast<size_t>(std::distance(relative.begin(), relative.end()));
    if (!withEnd && count > 0)
        --count;
    for (auto part = relative.begin(); count > 0; ++part, --count)
    {
        walked /= *part;
        if (std::optional<FolderProblem> problem = CheckOnTheWay(walked))
            return problem;
    }
    return std::nullopt;
}

// Resolves `path` once to its real path, every link on the way followed; a refusal names `path` as written.
std::optional<FolderProblem> Resolve(const fs::path& path, fs::path& real)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (!ec)
        real = fs::canonical(absolute, ec);
    if (ec)
        return RefusedFolder(path, FolderRefusal::CannotOpen, ec.value());
    return std::nullopt;
}

// `folder` resolved to its real path, and every folder of that real path trusted; `real` is the path to
// go on with.
std::optional<FolderProblem> CheckTrustedWay(const fs::path& folder, fs::path& real)
{
    if (std::optional<FolderProblem> problem = Resolve(folder, real))
        return problem;
    return CheckRealWay(real);
}

// A folder of this user's own that others cannot write.
std::optional<FolderProblem> CheckOwnFolder(const fs::path& path, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return RefusedFolder(path, FolderRefusal::NotAFolder);
    if (st.st_uid != geteuid())
        return OtherUsersFolder(path, st.st_uid);
    if (OthersCanWrite(st.st_mode, st.st_gid))
        return OpenToOthers(path, st);
    return std::nullopt;
}

// One folder of `ownBelow`: missing (the walk ends), our own, or a link of ours to a folder of ours whose
// real way is trusted. `path` becomes the real path to go on with.
std::optional<FolderProblem> CheckOwnBelow(fs::path& path, bool& missing)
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
    fs::path real;
    if (std::optional<FolderProblem> problem = CheckTrustedWay(path, real))
        return problem;
    if (lstat(real.c_str(), &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    if (std::optional<FolderProblem> problem = CheckOwnFolder(real, st))
        return problem;
    path = real;
    return std::nullopt;
}

FolderResult Refused(FolderProblem problem)
{
    return RefusedFolderResult(std::move(problem));
}

} // namespace

FolderResult CheckTrustedFolder(const fs::path& folder, const fs::path& ownBelow)
{
    if (ownBelow.is_absolute())
        return Refused(RefusedFolder(folder / ownBelow, FolderRefusal::NotAFolder));
    for (const fs::path& part : ownBelow)
        if (part == "..")
            return Refused(RefusedFolder(folder / ownBelow, FolderRefusal::NotAFolder));
    fs::path walked;
    if (std::optional<FolderProblem> problem = CheckTrustedWay(folder, walked))
        return Refused(std::move(*problem));
    bool missing = false;
    for (const fs::path& part : ownBelow)
    {
        if (part.empty() || part == ".")
            continue;
        walked /= part;
        if (missing)
            continue;  // (below a missing folder: what is made there is made below checked folders)
        if (std::optional<FolderProblem> problem = CheckOwnBelow(walked, missing))
            return Refused(std::move(*problem));
    }
    return {walked, {}};
}

FolderResult CheckTrustedFile(const fs::path& file)
{
    fs::path real;
    if (std::optional<FolderProblem> problem = Resolve(file, real))
    {
        problem->file = true;
        return Refused(std::move(*problem));
    }
    if (std::optional<FolderProblem> problem = CheckRealWay(real, false))
        return Refused(std::move(*problem));
    struct stat st{};
    std::optional<FolderProblem> problem;
    if (lstat(real.c_str(), &st) != 0)
        problem = RefusedFolder(real, FolderRefusal::CannotOpen, errno);
    else if (!S_ISREG(st.st_mode))
        problem = RefusedFolder(real, FolderRefusal::NotAFile);
    else if (!TrustedOwner(st.st_uid))
        problem = OtherUsersFolder(real, st.st_uid);
    else if (OthersCanWrite(st.st_mode, st.st_gid))
        problem = OpenToOthers(real, st);
    if (problem)
    {
        problem->file = true;
        return Refused(std::move(*problem));
    }
    return {real, {}};
}

bool GroupIsOnlyUser(const GroupAccounts& group, unsigned uid, const std::string& userName)
{
    if (group.members.empty() && group.primaryOf.empty())
        return false;
    for (const std::string& member : group.members)
        if (userName.empty() || member != userName)
            return false;
    for (const unsigned account : group.primaryOf)
        if (account != uid)
            return false;
    return true;
}

bool OthersCanWrite(unsigned mode, unsigned group)
{
    if ((mode & S_IWOTH) != 0)
        return true;
    return (mode & S_IWGRP) != 0 && !GroupIsPrivate(static_cast<gid_t>(group));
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
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && OthersCanWrite(st.st_mode, st.st_gid) &&
        fchmod(fd, st.st_mode & 07777 & ~kOthersWrite) != 0)
        result = RefusedFolderResult(RefusedFolder(folder, FolderRefusal::CannotMakePrivate, errno));
    close(fd);
    return result;
}

std::string UntrustedFolderReason(const FolderProblem& problem)
{
    const std::string kind = problem.file ? "File" : "Folder";
    if (problem.refusal == FolderRefusal::OtherUser)
        return kind + std::string(kOwnerReason) + problem.path.string();
    if (!problem.groupName.empty())
        return kind + std::string(kGroupReason) + problem.groupName + ": " + problem.path.string();
    return kind + std::string(kOpenReason) + problem.path.string();
}

std::optional<FolderProblem> ParseUntrustedFolderReason(std::string_view reason)
{
    for (const std::string_view kind : {std::string_view("Folder"), std::string_view("File")})
    {
        if (!reason.starts_with(kind))
            continue;
        const std::string_view rest = reason.substr(kind.size());
        std::optional<FolderProblem> problem;
        for (const auto& [words, refusal] : {std::pair{kOpenReason, FolderRefusal::OpenToOthers},
                                             std::pair{kOwnerReason, FolderRefusal::OtherUser}})
            if (rest.starts_with(words) && rest.size() > words.size())
                problem = RefusedFolder(fs::path(std::string(rest.substr(words.size()))), refusal);
        if (rest.starts_with(kGroupReason))
        {
            // (a group's name holds no ':', so the first ": " ends it)
            const std::string_view named = rest.substr(kGroupReason.size());
            const size_t end = named.find(": ");
            if (end != std::string_view::npos && end > 0 && named.size() > end + 2)
            {
                problem = RefusedFolder(fs::path(std::string(named.substr(end + 2))), FolderRefusal::OpenToOthers);
                problem->groupName = std::string(named.substr(0, end));
            }
        }
        if (problem)
            problem->file = kind == "File";
        return problem;
    }
    return std::nullopt;
}

} // namespace platform
