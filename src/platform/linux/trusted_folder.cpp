#include "platform/trusted_folder.h"

#include "platform/temp_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
// "<Folder|File> open to group <name>: <path>", "<Folder|File> open to unchecked group <name>: <path>",
// "Folder open by its default access list: <path>".
constexpr std::string_view kOpenReason = " open to other users: ";
constexpr std::string_view kOwnerReason = " of another user: ";
constexpr std::string_view kGroupReason = " open to group ";
constexpr std::string_view kUncheckedGroupReason = " open to unchecked group ";
constexpr std::string_view kDefaultListReason = " open by its default access list: ";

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
// list; `found` only where the lookup succeeded and found the group.
struct GroupEntry
{
    std::string name;
    std::vector<std::string> members;
    bool found = false;
};
GroupEntry ReadGroupEntry(gid_t group)
{
    GroupEntry read{std::to_string(group), {}};
    std::vector<char> buffer(16384);
    struct group entry{};
    struct group* found = nullptr;
    int error = 0;
    while ((error = getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 22))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return read;
    read.found = true;
    if (found->gr_name)
        read.name = found->gr_name;
    for (char** member = found->gr_mem; member && *member; ++member)
        read.members.emplace_back(*member);
    return read;
}

// The reader a test put in place of ReadGroupAccounts, under its lock.
struct GroupReaderSeam
{
    std::mutex mutex;
    GroupAccountsReader reader;
};
GroupReaderSeam& GroupReader()
{
    static GroupReaderSeam seam;
    return seam;
}

GroupAccounts AccountsOfGroup(gid_t group)
{
    GroupAccountsReader reader;
    {
        std::lock_guard lock(GroupReader().mutex);
        reader = GroupReader().reader;
    }
    return reader ? reader(group) : ReadGroupAccounts(group);
}

// What the accounts of a group make of its write.
enum class GroupWrite
{
    Own,       // the user's alone
    Shared,    // another account is among them, or nobody's
    Unchecked, // they could not be learned for certain, and what was learned names nobody else
};

// Whether the accounts name one that is not the user `uid` (named `userName`; a user the database cannot
// name is nobody's member).
bool NamesAnotherAccount(const GroupAccounts& group, unsigned uid, const std::string& userName)
{
    return std::any_of(group.members.begin(), group.members.end(),
                       [&](const std::string& member) { return userName.empty() || member != userName; }) ||
           std::any_of(group.primaryOf.begin(), group.primaryOf.end(), [&](unsigned account) { return account != uid; });
}

GroupWrite JudgeGroup(gid_t group)
{
    const GroupAccounts accounts = AccountsOfGroup(group);
    const uid_t uid = geteuid();
    const std::string userName = AccountName(uid);
    if (GroupIsOnlyUser(accounts, uid, userName))
        return GroupWrite::Own;
    // (a partial listing that already shows another account is a shared group, whatever the rest holds)
    return accounts.certain || NamesAnotherAccount(accounts, uid, userName) ? GroupWrite::Shared : GroupWrite::Unchecked;
}

// Access control lists, in the binary form the kernel gives the extended attributes in: a little-endian
// 4-byte version (2), then 8-byte entries of a 2-byte tag, 2-byte permissions and a 4-byte id.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                   kAclOther = 0x20;
constexpr uint16_t kAclWrite = 2;

struct AclEntry
{
    uint16_t tag = 0;
    uint16_t perm = 0;
    uint32_t id = 0;
};

uint32_t LittleEndian(std::string_view bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The entries of a list, or nothing when the bytes are not a list of the system's form.
std::optional<std::vector<AclEntry>> ParseAccessList(std::string_view bytes)
{
    if (bytes.size() < 12 || (bytes.size() - 4) % 8 != 0 || LittleEndian(bytes, 0, 4) != kAclVersion)
        return std::nullopt;
    std::vector<AclEntry> entries;
    for (size_t at = 4; at < bytes.size(); at += 8)
    {
        const AclEntry entry{static_cast<uint16_t>(LittleEndian(bytes, at, 2)),
                             static_cast<uint16_t>(LittleEndian(bytes, at + 2, 2)), LittleEndian(bytes, at + 4, 4)};
        if (entry.tag != kAclUserObj && entry.tag != kAclUser && entry.tag != kAclGroupObj && entry.tag != kAclGroup &&
            entry.tag != kAclMask && entry.tag != kAclOther)
            return std::nullopt;
        entries.push_back(entry);
    }
    return entries;
}

// Who may write by a list, besides its owner: `anyone` (a named user other than this one, or others),
// and the groups whose members may (the owning one is `owningGroup`). The mask limits every entry but
// the owner's and others'; a list without one (the three entries that only mirror a mode) has no limit,
// and of several masks, which the system never writes, one that lets write counts. False when the list is
// not of the system's form.
bool WritersByList(std::string_view bytes, gid_t owningGroup, bool& anyone, std::vector<gid_t>& groups)
{
    const std::optional<std::vector<AclEntry>> entries = ParseAccessList(bytes);
    if (!entries)
        return false;
    const bool masked = std::any_of(entries->begin(), entries->end(), [](const AclEntry& e) { return e.tag == kAclMask; });
    const bool maskWrites = !masked || std::any_of(entries->begin(), entries->end(), [](const AclEntry& e) {
                                return e.tag == kAclMask && (e.perm & kAclWrite) != 0;
                            });
    for (const AclEntry& entry : *entries)
    {
        if ((entry.perm & kAclWrite) == 0)
            continue;
        if (entry.tag == kAclOther || (entry.tag == kAclUser && maskWrites && entry.id != geteuid()))
            anyone = true;
        else if (entry.tag == kAclGroupObj && maskWrites)
            groups.push_back(owningGroup);
        else if (entry.tag == kAclGroup && maskWrites)
            groups.push_back(static_cast<gid_t>(entry.id));
    }
    return true;
}

// The value of the extended attribute `name` by `get` (lgetxattr or fgetxattr bound to the name); false
// when it cannot be read, with nothing in `value` where the name has no such attribute or its file
// system keeps none.
template <typename Get>
bool ReadAttribute(const Get& get, const char* name, std::optional<std::string>& value)
{
    value.reset();
    for (int tries = 0; tries < 8; ++tries)
    {
        const ssize_t size = get(name, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == EOPNOTSUPP;
        std::string bytes(static_cast<size_t>(size), '\0');
        const ssize_t read = get(name, bytes.data(), bytes.size());
        if (read >= 0)
        {
            bytes.resize(static_cast<size_t>(read));
            value = std::move(bytes);
            return true;
        }
        if (errno != ERANGE)  // (ERANGE: the list grew between the two calls)
            return errno == ENODATA || errno == EOPNOTSUPP;
    }
    return false;
}

template <typename Get>
AccessLists ReadLists(const Get& get)
{
    AccessLists lists;
    lists.unreadable = !ReadAttribute(get, "system.posix_acl_access", lists.access) ||
                       !ReadAttribute(get, "system.posix_acl_default", lists.inherited);
    return lists;
}

// What the writers a name's mode and lists let in make of it: open where `anyone` may write, else where
// one of `groups` is not the user's alone.
OthersWrite JudgeWriters(bool anyone, const std::vector<gid_t>& groups)
{
    if (anyone)
        return {true, std::nullopt, false};
    for (const gid_t writer : groups)
        if (const GroupWrite judged = JudgeGroup(writer); judged != GroupWrite::Own)
            return {true, writer, judged == GroupWrite::Unchecked};
    return {};
}

// Who besides its owner can write the name `path` of status `st` (its lists read without following it).
OthersWrite OthersCanWriteName(const fs::path& path, const struct stat& st)
{
    return OthersCanWrite(st.st_mode, st.st_gid, ReadAccessLists(path));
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
    if ((st.st_mode & S_ISVTX) != 0)
        return std::nullopt;
    if (const OthersWrite write = OthersCanWriteName(path, st))
        return FolderOpenToOthers(path, write);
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
    if (const OthersWrite write = OthersCanWriteName(path, st))
        return FolderOpenToOthers(path, write);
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
    // (a link that leads nowhere is named so, not by the system's words for the folder it names)
    if (struct stat target{}; stat(path.c_str(), &target) != 0 && errno == ENOENT)
        return RefusedFolder(path, FolderRefusal::DanglingLink);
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
    else if (const OthersWrite write = OthersCanWriteName(real, st))
        problem = FolderOpenToOthers(real, write);
    if (problem)
    {
        problem->file = true;
        return Refused(std::move(*problem));
    }
    return {real, {}};
}

bool GroupIsOnlyUser(const GroupAccounts& group, unsigned uid, const std::string& userName)
{
    return group.certain && !(group.members.empty() && group.primaryOf.empty()) &&
           !NamesAnotherAccount(group, uid, userName);
}

GroupAccounts ReadGroupAccounts(unsigned group)
{
    const GroupEntry entry = ReadGroupEntry(static_cast<gid_t>(group));
    GroupAccounts accounts{entry.members, {}, false};
    bool listedUser = false;
    bool whole = false;
    static std::mutex databaseMutex;  // (the password database's walk keeps its place in the process)
    std::lock_guard lock(databaseMutex);
    setpwent();
    std::vector<char> buffer(16384);
    for (;;)
    {
        struct passwd account{};
        struct passwd* found = nullptr;
        const int error = getpwent_r(&account, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 22))
        {
            buffer.resize(buffer.size() * 2);  // (the walk stays on the entry that did not fit)
            continue;
        }
        if (error == ENOENT)
        {
            whole = true;
            break;
        }
        if (error != 0 || !found)
            break;
        listedUser = listedUser || found->pw_uid == geteuid();
        if (found->pw_gid == static_cast<gid_t>(group))
            accounts.primaryOf.push_back(found->pw_uid);
    }
    endpwent();
    // (a source that lists no accounts, or not this user's, may hold other accounts of the group too)
    accounts.certain = entry.found && whole && listedUser;
    return accounts;
}

void SetGroupAccountsReader(GroupAccountsReader reader)
{
    std::lock_guard lock(GroupReader().mutex);
    GroupReader().reader = std::move(reader);
}

AccessLists ReadAccessLists(const fs::path& path)
{
    return ReadLists([&](const char* name, void* value, size_t size) { return lgetxattr(path.c_str(), name, value, size); });
}

AccessLists ReadAccessLists(int fd)
{
    return ReadLists([&](const char* name, void* value, size_t size) { return fgetxattr(fd, name, value, size); });
}

OthersWrite OthersCanWrite(unsigned mode, unsigned group, const AccessLists& lists)
{
    bool anyone = lists.unreadable || (mode & S_IWOTH) != 0;
    std::vector<gid_t> groups;
    // (with an access list the mode's group bits are only its mask: the list's entries say who writes)
    if (!lists.access && (mode & S_IWGRP) != 0)
        groups.push_back(static_cast<gid_t>(group));
    // (a list not of the system's form is refused, never read as granting nothing)
    if (lists.access && !WritersByList(*lists.access, static_cast<gid_t>(group), anyone, groups))
        anyone = true;
    if (const OthersWrite write = JudgeWriters(anyone, groups))
        return write;
    // A name closed to others by its mode and its own list can still pass write on to what is made in it.
    // (said apart: taking write bits away does not close that, only removing the default list does)
    anyone = false;
    groups.clear();
    if (lists.inherited && !WritersByList(*lists.inherited, static_cast<gid_t>(group), anyone, groups))
        anyone = true;
    OthersWrite write = JudgeWriters(anyone, groups);
    write.byDefaultList = write.open;
    return write;
}

FolderProblem FolderOpenToOthers(const fs::path& path, const OthersWrite& write)
{
    FolderProblem problem = RefusedFolder(path, FolderRefusal::OpenToOthers);
    problem.defaultList = write.byDefaultList;
    if (write.group && !write.byDefaultList)
    {
        problem.groupName = ReadGroupEntry(static_cast<gid_t>(*write.group)).name;
        problem.groupUnchecked = write.groupUnchecked;
    }
    return problem;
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
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid())
        if (std::optional<FolderProblem> problem = CloseOpenFolder(fd, folder))
            result = RefusedFolderResult(std::move(*problem));
    close(fd);
    return result;
}

std::optional<FolderProblem> CloseOpenFolder(int fd, const fs::path& path)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    if (!OthersCanWrite(st.st_mode, st.st_gid, ReadAccessLists(fd)))
        return std::nullopt;
    if (fchmod(fd, st.st_mode & 07777 & ~kOthersWrite) != 0)
        return RefusedFolder(path, FolderRefusal::CannotMakePrivate, errno);
    // (what the mode cannot close -- a default list's entries -- stays open: said, never called closed)
    if (fstat(fd, &st) != 0)
        return RefusedFolder(path, FolderRefusal::CannotOpen, errno);
    if (const OthersWrite still = OthersCanWrite(st.st_mode, st.st_gid, ReadAccessLists(fd)))
        return FolderOpenToOthers(path, still);
    return std::nullopt;
}

std::string UntrustedFolderReason(const FolderProblem& problem)
{
    const std::string kind = problem.file ? "File" : "Folder";
    if (problem.refusal == FolderRefusal::OtherUser)
        return kind + std::string(kOwnerReason) + problem.path.string();
    if (problem.defaultList)
        return kind + std::string(kDefaultListReason) + problem.path.string();
    if (!problem.groupName.empty())
        return kind + std::string(problem.groupUnchecked ? kUncheckedGroupReason : kGroupReason) + problem.groupName +
               ": " + problem.path.string();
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
                                             std::pair{kOwnerReason, FolderRefusal::OtherUser},
                                             std::pair{kDefaultListReason, FolderRefusal::OpenToOthers}})
            if (rest.starts_with(words) && rest.size() > words.size())
            {
                problem = RefusedFolder(fs::path(std::string(rest.substr(words.size()))), refusal);
                problem->defaultList = words == kDefaultListReason;
            }
        for (const std::string_view words : {kGroupReason, kUncheckedGroupReason})
        {
            if (!rest.starts_with(words))
                continue;
            // (a group's name holds no ':', so the first ": " ends it)
            const std::string_view named = rest.substr(words.size());
            const size_t end = named.find(": ");
            if (end != std::string_view::npos && end > 0 && named.size() > end + 2)
            {
                problem = RefusedFolder(fs::path(std::string(named.substr(end + 2))), FolderRefusal::OpenToOthers);
                problem->groupName = std::string(named.substr(0, end));
                problem->groupUnchecked = words == kUncheckedGroupReason;
            }
        }
        if (problem)
            problem->file = kind == "File";
        return problem;
    }
    return std::nullopt;
}

} // namespace platform
