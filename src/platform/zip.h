// Reading and writing zip archives (minizip, 64-bit variants throughout, so entries and archives over
// 4 GiB work).
//
// Extraction is safe against hostile archives: an entry name may use "\" or "/" as separator, but no
// entry lands outside the target folder (absolute names, drive prefixes, ".." parts and NUL bytes are
// refused), symlink entries are never created, and an existing symlink inside the target is never
// followed. Such entries are skipped and reported (links apart from the others, since archivers store
// them in ordinary packages); everything else is unpacked.
//
// Entry names become UTF-8 file names: the bytes are kept as they are when the archive marks the name
// as UTF-8 (flag bit 11) or when they already are valid UTF-8. Anything else is taken as CP1251, the
// code page of the Windows machines our packages are made on, and converted with glibc's iconv.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The permission bits an unpacked or installed file or folder may have: the archive's less set-id, sticky
// and the write bits of group and others, so no other local user can replace a launcher or game file
// (a shared installation updated as root included). The owner's bits and every execute bit stay.
inline constexpr unsigned kInstalledModeBits = 0755;

struct ZipExtractOptions
{
    // Folder detection differs between callers. A name ending in a separator is always a folder.
    bool directoryAttributeIsFolder = true;    // the DOS directory attribute (0x10) marks a folder
    bool emptyEntryWithoutDotIsFolder = false; // an empty entry with no "." anywhere in its name is a folder
    // Leading separators are dropped and the rest unpacked below the target, instead of the entry being
    // refused as an absolute name.
    bool leadingSeparatorIsRelative = false;
    bool applyUnixMode = true;                 // permission bits (within kInstalledModeBits) when the archive has them
    // Called after every written chunk of file data (at most 64 KiB) and after every entry, with the
    // entries finished so far and the bytes (uncompressed) handled so far; both totals are known up front
    // and the last call of a complete extraction reports done == total. Returning false cancels.
    std::function<bool(uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone, uint64_t bytesTotal)> progress;
    // Called once the archive is open and its directory read, before anything is unpacked, with the
    // number of entries its directory announces (also 0).
    std::function<void(uint64_t entries)> opened;
    // Called for every file once it is complete and in place, with its path below the target.
    std::function<void(const std::filesystem::path& file)> fileWritten;
};

// What ended an extraction, for callers that report it in words of their own.
enum class ZipFailure
{
    None,
    OpenArchive,       // missing, unreadable, or not a zip file
    ReadDirectory,     // the archive's directory cannot be read
    NoEntries,         // the archive has no entries
    NoFiles,           // every entry was a folder, a link or refused: not one file was unpacked
    EntryInfo,         // an entry's information cannot be read
    EntryName,         // an entry's name cannot be read
    CreateFolder,      // a folder entry's folder cannot be made (failedPath, systemError)
    CreateParents,     // the folders of a file entry cannot be made (failedPath is the file's, systemError)
    OpenEntry,         // an entry's data cannot be opened
    CreateFile,        // the file cannot be created (failedPath, systemError)
    ReadEntry,         // the entry's data is damaged: a read error, a CRC mismatch or missing bytes (zipError)
    WriteFile,         // a write fell short (failedPath, chunkWritten of chunkSize, systemError)
    Other,             // the target folder, putting a file in place, its mode, or a cancel
};

struct ZipExtractResult
{
    bool ok = false;                      // every entry that was not skipped was written completely, and
                                          // at least one file was
    std::string error;                    // first failure (open, CRC, short read or write, cancel), naming the entry
    uint64_t filesWritten = 0;
    uint64_t foldersCreated = 0;          // folders that did not exist before
    std::vector<std::string> skipped;     // names of unsafe entries that were not unpacked
    std::vector<std::string> links;       // names of symlink entries, which are never created

    // The first failure's details.
    ZipFailure failure = ZipFailure::None;
    std::string failedEntry;              // the entry's name, when one was being unpacked
    std::filesystem::path failedPath;     // see ZipFailure
    int systemError = 0;                  // errno of a folder, file or write failure
    int zipError = 0;                     // minizip's code of damaged data (UNZ_CRCERROR for a CRC mismatch,
                                          // UNZ_BADZIPFILE for an entry shorter than its size)
    uint64_t chunkWritten = 0;            // a short write: bytes written of the chunk ...
    uint64_t chunkSize = 0;               // ... and the chunk's size
};

// Unpacks `archive` into `target` (created when missing). An archive without entries is a failure, and so
// is one that yields no file (nothing but folders, links and refused entries): whatever path unpacks a
// package, one that wrote no file installed nothing and must not be taken for an installed one.
// Files are written under a temporary name and renamed into place once complete, so an existing file
// is replaced only by a complete one, and a failed entry leaves nothing behind. Files get 0644 and
// folders 0755, or the archive's Unix permission bits within kInstalledModeBits when it was made on Unix
// and `applyUnixMode` is set (folders always stay writable and searchable for us). The first failure
// ends the extraction; entries written before it stay.
ZipExtractResult ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& target,
                            const ZipExtractOptions& options = {});

// Writing a package's files into a folder that holds files already (merging content into a game, the
// update program's copy into its folder) follows the extraction's rule: every folder below the root is
// opened one component at a time without following symlinks, so a symlink inside the root (a Wine
// prefix's "dosdevices/z:" pointing at "/") never carries a write out of it.

// Creates `folder` and whichever of its parents are missing, as std::filesystem::create_directories does,
// but each new folder with kInstalledModeBits (less the umask's bits) instead of 0777: under umask 000 a
// folder that an install, update or restore makes would otherwise let any local user replace what it
// holds. Folders that exist are left as they are. False, with `error` set, when a part cannot be made or
// is not a folder.
bool CreateFolders(const std::filesystem::path& folder, std::error_code& error);

// Opens (creating missing folders, 0755) the folder `relative` below `root`. Returns a descriptor the
// caller closes, or -1 with `error` set; `symlinkInTheWay` (may be null) tells that a symlink stands
// where a folder is needed. A ".." part is refused.
int OpenFolderBelow(const std::filesystem::path& root, const std::filesystem::path& relative, std::string& error,
                    bool* symlinkInTheWay = nullptr);

// Moves everything below `source` to the same place below `target` (same file system), replacing files
// there and keeping files that `source` lacks. When `target` does not exist, `source` is renamed to it in
// one step. A file or folder that would have to go through a symlink in `target` is not moved and is
// listed in `skipped`. The first failure ends the move (files moved before it stay moved).
ZipExtractResult MoveTreeInto(const std::filesystem::path& source, const std::filesystem::path& target);

struct ZipWriteEntry
{
    std::string name;                     // name inside the archive, "/" separated
    std::filesystem::path source;         // regular file to pack
};

// Writes a deflated archive of `entries` (with each file's modification time) through a temporary file
// beside `archive` that is renamed over it on success; on failure nothing is left at `archive` (an older
// file there stays as it was) and `error` names the entry or step that failed. A source that cannot be
// read fails the whole archive rather than packing an empty or partial entry.
bool WriteZip(const std::filesystem::path& archive, const std::vector<ZipWriteEntry>& entries, std::string* error = nullptr);

// Every regular file below `folder` (symlinks are neither followed nor packed), named `namePrefix` plus
// its path relative to `folder` with "/" separators, sorted by name. A missing folder gives no entries.
std::vector<ZipWriteEntry> CollectFolderEntries(const std::filesystem::path& folder, const std::string& namePrefix = {});

} // namespace platform
