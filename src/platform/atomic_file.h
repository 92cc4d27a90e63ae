// Whole-file reads and crash-safe whole-file writes.
//
// A write goes to a fresh temporary file beside the target, is flushed to disk and then renamed over the
// target, so a reader (or a crash) sees either the old file or the complete new one, never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileWriteResult
{
    bool ok = false;
    std::string error;    // what failed, with the path, when !ok
    bool created = false; // the temporary file was made: a failure came while writing or replacing
};

struct FileReadResult
{
    bool ok = false;
    std::string bytes;
    std::string error; // what failed, with the path, when !ok
};

// The mode files are created with unless a caller asks for another (the umask still applies).
inline constexpr unsigned kDefaultFileMode = 0644;

// Largest file ReadWholeFile accepts unless a caller asks for another limit.
inline constexpr std::uint64_t kDefaultReadLimit = 64ull * 1024 * 1024;

// Something that replaces a whole file as WriteFileAtomically does (a caller with a writer of its own, or
// a test that holds the write as a slow disk would, gives another).
using WholeFileWriter =
    std::function<FileWriteResult(const std::filesystem::path& target, std::string_view bytes, unsigned mode)>;

// Replaces `target` with `bytes`: writes a temporary file beside it (unique name, created exclusively
// with `mode`), writes everything, syncs it, renames it over `target` and syncs the folder. On any failure
// the temporary file is removed, `target` keeps its former contents (or stays missing) and the result
// says what went wrong. The folder must exist. A symlink at `target` is replaced, not followed.
FileWriteResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    unsigned mode = kDefaultFileMode);
FileWriteResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                    unsigned mode = kDefaultFileMode);

// Flushes everything written to the file system that holds `path` (files, folders and renames) to disk,
// for a commit point that must not come before the data it vouches for, even after a power loss.
FileWriteResult FlushFileSystem(const std::filesystem::path& path);

// Removes the temporary files that atomic writes interrupted by a crash or a kill left directly in
// `folder` (not below it): regular files owned by this user whose name has the shape of ours ("." + the
// target's name + "." + 16 lower-case hex digits + ".tmp") and, when
// `targetSuffix` is not empty, whose target's name ends in it (for folders other programs write in too).
// A symlink is never followed nor removed, whatever its name. Meant for start-up, before anything of ours
// writes into the folder: a write running at the same time would lose its temporary file. Returns the
// names removed; a missing or unreadable folder gives none.
std::vector<std::string> RemoveInterruptedWrites(const std::filesystem::path& folder, std::string_view targetSuffix = {});

// Reads the whole regular file `path`. Fails (with no bytes) when it cannot be opened or read, is not a
// regular file, or is larger than `maxBytes`.
FileReadResult ReadWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes = kDefaultReadLimit);

} // namespace platform
