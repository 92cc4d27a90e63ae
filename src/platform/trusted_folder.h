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
// first folder refused in `error` and `problems` (OtherUser, OpenToOthers, NotAFolder or CannotOpen).
FolderResult CheckTrustedFolder(const std::filesystem::path& folder, const std::filesystem::path& ownBelow = {});

// Checks a file that will be started or read as this user's own (a game's program, its manifest): it is
// resolved to its real path once, the folders of that real path are checked as CheckTrustedFolder checks
// a folder's way, and the file itself must be a plain file of this user or root that others cannot write
// (OthersCanWrite). The result's path is the file's real path, to be used from then on. A refusal's
// problem has `file` set when it is the file that is refused (OtherUser, OpenToOthers or NotAFile).
FolderResult CheckTrustedFile(const std::filesystem::path& file);

// Whether a name of mode `mode` and group `group` can be written by anyone but its owner (and root):
// others' write bit, or the group's where the group has a member other than this user. A group of this
// user's alone -- the private group a Debian or Ubuntu account gets, with umask 002 -- is the user's own:
// every account whose primary group it is, and every name on its member list, is this user.
bool OthersCanWrite(unsigned mode, unsigned group);

// The accounts of a group, as the account databases list them.
struct GroupAccounts
{
    std::vector<std::string> members;  // the group's member list, by name
    std::vector<unsigned> primaryOf;   // the user ids of the accounts whose primary group it is
};
// Whether those accounts are the user `uid` (named `userName`) alone, so that the group's write is the
// user's own: at least one of them, and none else. (A group nobody is in is nobody's own.)
bool GroupIsOnlyUser(const GroupAccounts& group, unsigned uid, const std::string& userName);

// The check refused a folder because another user owns it or others can write it (not because it is
// missing, unreadable or not a folder).
bool IsTrustRefusal(const FolderResult& result);

// Takes the write bits of group and others from `folder` when it is a real folder of this user; a
// symbolic link, another user's folder, anything else and a missing folder are left as they are (the
// checks above refuse them where it matters). The error says why a folder of ours kept its mode.
FolderResult CloseOwnFolder(const std::filesystem::path& folder);

// The failure reason of an installation, an update or a start that a trust refusal stopped, for the
// screens: "Folder open to other users: <path>" or "Folder of another user: <path>" ("File ..." for a
// refused file); a folder only its group can write names the group: "Folder open to group <name>: <path>".
std::string UntrustedFolderReason(const FolderProblem& problem);
// The refused folder or file (its path, refusal, `file` and `groupName`) of a reason made by
// UntrustedFolderReason; nothing for any other text.
std::optional<FolderProblem> ParseUntrustedFolderReason(std::string_view reason);

} // namespace platform
