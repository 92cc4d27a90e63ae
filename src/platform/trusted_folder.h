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

namespace platform {

// Checks that no other user (root aside) can change `folder` or the folders above it: each of them, as
// written and along the real path its symbolic links lead to, must belong to this user or root and must
// not be writable by group or others unless it has the sticky bit; `folder` must be a folder (or a link to
// one). A relative `folder` is taken from the working directory. (Inside a user namespace that maps only
// some users, the overflow user it shows for all the others, root included, is taken for root.)
// Then, below it, each folder of `ownBelow` (may be empty) that exists must be a folder of this user that
// group and others cannot write, or a symbolic link of this user to such a folder (whose own way is
// checked as `folder`'s); the first one that does not exist ends the check, for what is made there is
// made below a folder checked so. `ownBelow` must not be absolute or hold "..".
// Creates and changes nothing. The result's path is `folder` / `ownBelow`; a refusal names the first
// folder refused in `error` and `problems` (OtherUser, OpenToOthers, NotAFolder or CannotOpen).
FolderResult CheckTrustedFolder(const std::filesystem::path& folder, const std::filesystem::path& ownBelow = {});

// The check refused a folder because another user owns it or others can write it (not because it is
// missing, unreadable or not a folder).
bool IsTrustRefusal(const FolderResult& result);

// Takes the write bits of group and others from `folder` when it is a real folder of this user; a
// symbolic link, another user's folder, anything else and a missing folder are left as they are (the
// checks above refuse them where it matters). The error says why a folder of ours kept its mode.
FolderResult CloseOwnFolder(const std::filesystem::path& folder);

// The failure reason of an installation or an update that a trust refusal stopped, for the screens:
// "Folder open to other users: <path>" or "Folder of another user: <path>".
std::string UntrustedFolderReason(const FolderProblem& problem);
// The refused folder (its path and refusal) of a reason made by UntrustedFolderReason; nothing for any
// other text.
std::optional<FolderProblem> ParseUntrustedFolderReason(std::string_view reason);

} // namespace platform
