// Folders and files that no other local user can change under us.
//
// What another user made, or may write to, can have its contents swapped between our writing and our
// reading them back: an unpacked program replaced before it is copied into place, a save file swapped
// before it is restored, bytes written into a partial download before it is resumed. So:
// - a working folder (staging, unpack) is made by us afresh, never taken as found;
// - a folder of ours that lasts from one run to the next (a partial download's, the launcher's data) is
//   used only when it is a real folder of this user, and loses the write bits of group and others that a
//   run under a wider umask left on it;
// - a symlink in its place (a cache moved to another disk and linked back) is used as that folder when
//   it leads to a folder of this user that group and others may not write; what it leads to is never
//   changed through it, so one open to others is refused, not closed;
// - a partial file is gone on with only when it is a plain file of ours that nobody else may write.
// A folder of another user is refused, never removed: its files are not ours to delete, and removing a
// tree that someone else can change races with them.
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <string>

namespace platform {

// Creates the folders of `relative` below `base` where they are missing (kInstalledModeBits less the
// umask) and checks each one found: it must be a folder of this user, and a real folder of ours that
// others may write (OthersCanWrite) loses the write bits of group and others (CloseOpenFolder: one that
// others can still write after, by its default access list, is refused). A symlink found at a level
// is resolved once to its real path, and every folder of that real path is checked from the root down
// as CheckTrustedFolder checks a folder's way (this user's or root's, closed to others unless sticky);
// its end must be a folder of this user closed to others, opened along that real path without following
// any link. One open to others, another user's, one whose way another user can change, something else
// than a folder, or nothing is refused; what a link leads to is never changed through it. `base` itself is
// the caller's to trust (a library folder the user chose may belong to anyone) and must exist. The walk
// goes one folder at a time, each opened below the one before. `relative` must not be empty, absolute, or
// hold "..". The result's path is the real path of base / relative where a link was followed (base /
// relative otherwise): the caller uses that path from then on. Its error says which folder was refused and
// why (DescribeFolderProblem's words).
FolderResult EnsureOwnFolders(const std::filesystem::path& base, const std::filesystem::path& relative);

// As EnsureOwnFolders, but the last folder of `relative` is made anew by this call: what stood at its
// name before (a leftover of ours with all it holds, a symlink, a file) is removed first, and a folder
// or a symlink that appears there meanwhile is refused. A folder of another user there is refused, not
// removed. The folders above the last are taken as EnsureOwnFolders takes them, symlinks included.
FolderResult MakeFreshFolder(const std::filesystem::path& base, const std::filesystem::path& relative);
// As MakeFreshFolder, but what is removed first is only a real folder of this user at the last name (a
// leftover of ours, with all it holds): a symbolic link (SymbolicLink) or anything else than a folder
// (NotAFolder) there is the user's, and is refused and left as it is, as is another user's folder. For a
// working folder whose name may stand among the user's own files (a library's "downloading" may be a link
// to a folder of theirs).
FolderResult RemakeOwnFolder(const std::filesystem::path& base, const std::filesystem::path& relative);

// What RemoveOwnFolder found at the name it was given.
enum class OwnRemoval
{
    Removed,  // a real folder of this user, now gone
    Missing,  // nothing by that name (or on the way to it)
    NotOurs,  // a symbolic link, something else than a folder, or another user's folder: left as it is
    NotEmpty, // RemoveOwnEmptyFolder: a folder of ours that still holds something, left as it is
    Failed,   // a folder of ours that could not be (wholly) removed; `error` says why
};
struct OwnRemovalResult
{
    OwnRemoval outcome = OwnRemoval::Missing;
    std::string error;  // Failed: the system's text
};

// Removes the folder `relative` below `base` with all it holds, when each folder of `relative`, from its
// first to its last, is a real folder of this user. Each is opened without following a symbolic link, and
// nothing inside the folder is followed either (a link in it is removed as a name, never what it leads
// to); a link, a file or another user's folder on the way or at the end is left as it is, and so is what
// a link leads to. `base` is opened as given: the caller has resolved and checked it (CheckTrustedFolder),
// which may have followed a link of the user's to a folder of theirs. `relative` must not be empty,
// absolute, or hold "..". For a clean-up that must remove only the names it makes.
OwnRemovalResult RemoveOwnFolder(const std::filesystem::path& base, const std::filesystem::path& relative);
// As RemoveOwnFolder, for a folder that holds nothing: one that holds anything stays (NotEmpty).
OwnRemovalResult RemoveOwnEmptyFolder(const std::filesystem::path& base, const std::filesystem::path& relative);
// Removes the file `name` in the folder `folder` when it is a plain file of this user (a link by that name,
// something else than a file, or another user's file is left: NotOurs).
OwnRemovalResult RemoveOwnFile(const std::filesystem::path& folder, const std::filesystem::path& name);

// Opens `path` for appending when it is a regular file of this user with no other name (a second hard
// link would let whoever holds it change the file) that others may not write (OthersCanWrite). -1 otherwise,
// a missing file included: the caller then starts afresh with CreateFreshFile.
int OpenOwnFileToAppend(const std::filesystem::path& path);

// Creates `path` for writing as a new file of ours with `mode` (less the umask): whatever stood at its
// name (a file, a symlink) is removed first, and the file is created by this call, never opened as
// found. Returns the descriptor (close-on-exec), or -1 with errno set.
int CreateFreshFile(const std::filesystem::path& path, unsigned mode = 0644);

} // namespace platform
