// Folders that no other local user can change: the places games are installed into and updated in.
//
// A folder is only as safe as the folders above it: whoever may write to one of them can rename the
// folder below it away and put one of their own in its place, between our checking a file and our
// starting it. So a library folder is trusted only when it and every folder above it belong to this user
// or root and are closed to the writes of others (a folder with the sticky bit, such as /tmp, lets
// others add names but not take ours away, so it is fine). Below a trusted library, the folders we put
// games into ("common" and a game's own folder) must be this user's own, closed to group and others.
// Once that holds, nobody but this user and root can change anything on the way, and the paths can be
// used by name.
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Checks that no other user (root aside) can change `folder` or the folders above it, and gives the path
// to use from then on. `folder` (a relative one taken from the working directory) is resolved once to its
// real path, every symbolic link on its way followed; each folder of that real path, from the root down,
// must belong to this user or root and must not be writable by others (OthersCanWrite), unless it has the
// sticky bit; its end must be a folder. (Inside a user namespace that maps only some users, the overflow
// user it shows for all the others, root included, is taken for root.)
// Then, below it, each folder of `ownBelow` (may be empty) that exists must be a folder of this user that
// others cannot write, or a symbolic link of this user's, which is resolved to its real path and checked
// as `folder` is, and whose end must be such a folder of this user; the first one that does not exist
// ends the check, for what is made there is made below a folder checked so. `ownBelow` must not be
// absolute or hold "..".
// Creates and changes nothing. The result's path is the real path of `folder` / `ownBelow` (the part
// that does not exist yet appended as written): the caller goes on with that path, never with the
// written one, so no link on the way can be turned between the check and the use. A refusal names the
// first folder refused in `error` and `problems` (OtherUser, OpenToOthers, NotAFolder or CannotOpen; a link
// of `ownBelow` that leads nowhere, DanglingLink).
FolderResult CheckTrustedFolder(const std::filesystem::path& folder, const std::filesystem::path& ownBelow = {});

// Checks a file that will be started or read as this user's own (a game's program, its manifest): it is
// resolved to its real path once, the folders of that real path are checked as CheckTrustedFolder checks
// a folder's way, and the file itself must be a plain file of this user or root that others cannot write
// (OthersCanWrite). The result's path is the file's real path, to be used from then on. A refusal's
// problem has `file` set when it is the file that is refused (OtherUser, OpenToOthers or NotAFile).
FolderResult CheckTrustedFile(const std::filesystem::path& file);

// A name's POSIX access control lists, as the system keeps them in the extended attributes
// "system.posix_acl_access" (who may use the name itself) and "system.posix_acl_default" (what a folder
// gives to the names made in it), in their binary form. A name without a list has its mode alone.
struct AccessLists
{
    std::optional<std::string> access;     // nothing: the name has none
    std::optional<std::string> inherited;  // the default list; nothing: none (a file never has one)
    bool unreadable = false;               // a list could not be read: counted as open to others
};
// The lists of the name `path` (a symbolic link itself, never what it leads to), and of the name open as
// `fd`. A file system that keeps no lists gives none.
AccessLists ReadAccessLists(const std::filesystem::path& path);
AccessLists ReadAccessLists(int fd);

// Who besides its owner (and root) can write a name.
struct OthersWrite
{
    bool open = false;
    // Where only the members of one group besides this user can: that group (the owning one, or one its
    // list names), and whether it is refused because its accounts could not be learned for certain.
    std::optional<unsigned> group;
    bool groupUnchecked = false;
    // Only a folder's default list lets them: its mode and its own list are closed, but what is made in it
    // would be open (taking write bits away does not change that; removing the default list does).
    bool byDefaultList = false;

    explicit operator bool() const { return open; }
};

// Who besides its owner can write a name of mode `mode` (its type bits included) and group `group` with
// the access control lists `lists`: anyone where others' write bit is set; the members of a group where
// the group may write and has a member other than this user. A group of this user's alone -- the private
// group a Debian or Ubuntu account gets, with umask 002 -- is the user's own: every account whose primary
// group it is, and every name on its member list, is this user; a group whose accounts cannot be learned
// for certain is not. With an access list, its entries say it in place of the mode's group bits (which
// are its mask then): a named user other than this one, a named group or the owning group with another
// member, or others, that may write within the mask. A folder's default list counts the same (within its
// own mask), for it gives that write to what is made in the folder. A list that cannot be read or is not
// of the form the system writes counts as open to anyone.
OthersWrite OthersCanWrite(unsigned mode, unsigned group, const AccessLists& lists);

// The refusal of `path`, which `write` says others can write (OpenToOthers): where only a group's members
// can, it names the group (its id where the group database knows no name for it); where only its default
// list lets them, it says that (`defaultList`) in place of the group.
FolderProblem FolderOpenToOthers(const std::filesystem::path& path, const OthersWrite& write);

// The accounts of a group, as the account databases list them.
struct GroupAccounts
{
    std::vector<std::string> members;  // the group's member list, by name
    std::vector<unsigned> primaryOf;   // the user ids of the accounts whose primary group it is
    // Both lists are whole: the group database found the group, and the walk of the password database
    // ended without an error and listed this user's own account among the others.
    bool certain = false;
};
// Whether those accounts are the user `uid` (named `userName`) alone, so that the group's write is the
// user's own: they are certain, at least one of them is the user, and none is another. (A group nobody
// is in is nobody's own.)
bool GroupIsOnlyUser(const GroupAccounts& group, unsigned uid, const std::string& userName);

// The accounts of group `group` by the system's databases, asked anew each time (a member added to the
// group later counts from then on).
GroupAccounts ReadGroupAccounts(unsigned group);
// Where OthersCanWrite learns a group's accounts: ReadGroupAccounts, unless SetGroupAccountsReader put
// another reader in its place (a test's, to see databases that cannot be read); an empty one puts
// ReadGroupAccounts back.
using GroupAccountsReader = std::function<GroupAccounts(unsigned group)>;
void SetGroupAccountsReader(GroupAccountsReader reader);

// The check refused a folder because another user owns it or others can write it (not because it is
// missing, unreadable or not a folder).
bool IsTrustRefusal(const FolderResult& result);

// Takes the write bits of group and others from `folder` when it is a real folder of this user that
// others can write (OthersCanWrite); a symbolic link, another user's folder, anything else and a missing
// folder are left as they are (the checks above refuse them where it matters). On a folder with an
// access list that lowers the list's mask, which closes its named entries, but leaves its default list
// as it is: a folder that others can still write then is refused (OpenToOthers), not called closed. The
// error says why a folder of ours kept its mode or is still open.
FolderResult CloseOwnFolder(const std::filesystem::path& folder);

// Takes the write bits of group and others from the folder of this user's open as `fd` when others can
// write it (OthersCanWrite). A refusal naming `path` when its mode cannot be changed (CannotMakePrivate)
// or when others can still write it after (OpenToOthers: a default access list, which the mode does not
// close).
std::optional<FolderProblem> CloseOpenFolder(int fd, const std::filesystem::path& path);

// The failure reason of an installation, an update or a start that a trust refusal stopped, for the
// screens: "Folder open to other users: <path>" or "Folder of another user: <path>" ("File ..." for a
// refused file); a folder only its group can write names the group: "Folder open to group <name>: <path>",
// or "Folder open to unchecked group <name>: <path>" where the group's accounts could not be learned; one
// only its default list opens: "Folder open by its default access list: <path>".
std::string UntrustedFolderReason(const FolderProblem& problem);
// The refused folder or file (its path, refusal, `file`, `groupName`, `groupUnchecked` and `defaultList`) of a reason
// made by UntrustedFolderReason; nothing for any other text.
std::optional<FolderProblem> ParseUntrustedFolderReason(std::string_view reason);

} // namespace platform
