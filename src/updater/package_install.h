// Unpacking and installing packages: the unpacking of a zip package, the ending of a running launcher,
// the copy of an unpacked launcher package over the installation, and the deletion list.
//
// All of it runs on the update worker. Nothing from a package or the deletion list reaches outside the
// installation folder, and no installed file is ever written in place: each one is written under a
// temporary name beside its destination and renamed over it, so a running program keeps its old file
// and a stopped copy leaves every file either old or new, never half-written.
#pragma once

#include "updater/progress_view.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace updater {

// Unpacks every entry of the zip archive at `zipPath` below `folder` (created when missing). An entry
// is a folder when its name ends with "/" or "\", has the folder attribute, or is empty and has no "."
// anywhere in its name. Leading separators are dropped; entries that would land outside `folder` are
// not written. False when the archive cannot be opened, has no entry, fails its integrity check, or an
// entry cannot be written (files already written stay), when it yields no file (only folders, links and
// refused entries), or when `view` is cancelled.
bool ExtractPackage(const std::filesystem::path& zipPath, const std::filesystem::path& folder, const ProgressView& view);

struct KillLauncherResult
{
    bool found = false;   // a launcher of this installation was running
    bool ended = false;   // it has ended
    bool forced = false;  // it had to be killed after ignoring the polite request
};

// Ends the first running launcher found whose executable is `launcherFolder`/HalvaneLauncher (the name
// compared ignoring case) and whose real user is `owner`: SIGTERM first, which the launcher takes as a
// request to save and quit, then SIGKILL when it is still running after `politeWait`. Further launcher
// processes are left running.
KillLauncherResult KillLauncher(const std::filesystem::path& launcherFolder, uid_t owner,
                                std::chrono::milliseconds politeWait = std::chrono::seconds(5));

// True when the existing file cannot be opened for writing because it is in use (a running program) or
// writing is denied. A missing file, or any other failure, is not locked. Being locked does not keep a
// file from being replaced by a rename over it; the copy asks only about a file it could not replace.
bool IsFileLocked(const std::filesystem::path& path);

// The temporary name beside a file `name` under which its replacement is written: "." + name + ".updating".
std::string ReplacementTemporaryName(const std::string& name);

// Writes a copy of `source` under a temporary name beside `destination` and renames it over it. The copy
// keeps the source's permission bits, adds the execute bits of the file it replaces, and is executable
// when it is named like one of our programs. False when the copy could not be written or put in place;
// `destination` is then unchanged.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

struct CopyCounters
{
    std::size_t total = 0;
    std::size_t copied = 0;
    std::size_t skipped = 0;
};

// Installs the regular files below `unpackFolder` at the same relative paths in `launcherFolder`, in
// name order, except that the launcher at the package's root comes last. A file named like the update
// program is never installed or counted (the running update program is replaced only through its
// temporary copy). A leftover replacement temporary file beside a destination is removed first. Every
// destination is replaced by a rename over it, a running program's file as well (the program goes on
// from its old file). A destination that the rename cannot replace (an immutable file, a folder in the
// way) is skipped and counted, with "Файл используется, пропущено: %zu" on the status line when it is
// locked; a file that cannot be written ends the copy with false. Each file keeps the execute bits of its source and of the file it
// replaces; our own programs are always executable. Progress goes to `view`'s bar and second status line.
bool CopyPackageFiles(const std::filesystem::path& unpackFolder, const std::filesystem::path& launcherFolder,
                      ProgressView& view, CopyCounters* counters = nullptr);

// The deletion list's file name in the launcher folder.
inline constexpr const char* kDeleteListName = "delete_list.txt";

// Applies and then deletes `launcherFolder`/delete_list.txt. Each line names a file, or an empty folder,
// relative to the launcher folder ("/" or "\" separated), which is removed. Empty lines and lines
// starting with "#" are skipped, a trailing CR is dropped, and lines that are absolute, hold a ".." part
// (even one that would stay inside, as "sub/../a.txt"), or whose folder lies outside the launcher folder
// (through a symlink) are ignored. Failed removals are ignored. Each removed path is written to standard
// error as "Deleted: <path>". A missing or unreadable list does nothing.
void ProcessDeleteList(const std::filesystem::path& launcherFolder);

} // namespace updater
