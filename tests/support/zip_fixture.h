// Builds zip archives for tests with minizip's writer, including the malformed and hostile shapes that
// real packages never have (names with "..", absolute names, symlink entries, wrong CRCs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ZipFixtureEntry
{
    std::string name;                    // stored exactly as given ("a\\b", "../x", "/abs", ...)
    std::string data{};                  // uncompressed bytes
    std::optional<uint32_t> unixMode{};  // full st_mode (e.g. 0100755, 0120777 for a symlink); made on Unix
    bool dosDirectory = false;           // sets the DOS directory attribute (0x10)
    bool store = false;                  // stored instead of deflated
    bool zip64 = false;                  // forces the zip64 extra field
    bool corruptCrc = false;             // records a wrong CRC-32 (data written raw, so the reader sees it)
};

// Writes `entries` into a new archive at `path` (parent folders created). Throws on a minizip failure.
void BuildZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries);

// Writes `entries` (name, data, store; a name ending in "/" is a folder entry) with Python's zipfile
// (tests/support/foreign_zip.py), a writer other than ours, with its zip64 threshold lowered to
// `zip64Limit` bytes: sizes, offsets and the directory position above it are stored in zip64 form exactly
// as in a package over 4 GiB. Throws when python3 fails.
void BuildForeignZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries,
                     uint64_t zip64Limit = 64);

struct NamedZipFixture
{
    std::string name;
    std::vector<ZipFixtureEntry> entries;
};

// Packages that yield no file when unpacked: a link entry alone, a folder entry "data/" with an entry
// that would leave the target ("../escape.txt"), and the link with that entry. The link is named
// `linkName` (pointing at "/bin/sh"), so that it stands where a real file of the target is.
std::vector<NamedZipFixture> ZipsThatYieldNoFile(const std::string& linkName);

} // namespace testing_support
