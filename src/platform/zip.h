// Reading and writing zip archives (minizip, 64-bit variants throughout).
//
// Extraction is safe against hostile archives: an entry name may use "\" or "/" as separator, but no
// entry lands outside the target folder (absolute names, drive prefixes, ".." parts and NUL bytes are
// refused), symlink entries are never created, and an existing symlink inside the target is never
// followed. Such entries are skipped and reported; everything else is unpacked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ZipExtractOptions
{
    // Folder detection differs between callers. A name ending in a separator is always a folder.
    bool directoryAttributeIsFolder = true;    // the DOS directory attribute (0x10) marks a folder
    bool emptyEntryWithoutDotIsFolder = false; // an empty entry whose last name part has no "." is a folder
    bool applyUnixMode = true;                 // permission bits (masked to 0777) when the archive has them
    // Called after each entry; totals are known up front. Returning false cancels the extraction.
    std::function<bool(uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone, uint64_t bytesTotal)> progress;
};

struct ZipExtractResult
{
    bool ok = false;                      // every entry that was not skipped was written completely
    std::string error;                    // first failure (open, CRC, short read or write, cancel)
    uint64_t filesWritten = 0;
    uint64_t foldersCreated = 0;
    std::vector<std::string> skipped;     // names of unsafe entries that were not unpacked
};

// Unpacks `archive` into `target` (created when missing).
ZipExtractResult ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& target,
                            const ZipExtractOptions& options = {});

struct ZipWriteEntry
{
    std::string name;                     // name inside the archive, "/" separated
    std::filesystem::path source;         // regular file to pack
};

// Writes a deflated archive of `entries` through a temporary file beside `archive` that is renamed over
// it on success; on failure nothing is left at `archive` (an older file there stays as it was).
bool WriteZip(const std::filesystem::path& archive, const std::vector<ZipWriteEntry>& entries, std::string* error = nullptr);

// Every regular file below `folder`, named relative to it with "/" separators, in a stable order.
std::vector<ZipWriteEntry> CollectFolderEntries(const std::filesystem::path& folder);

} // namespace platform
