// The file version of our executables.
//
// ELF files have no version resource, so each of our programs carries a version marker: the text
// "HalvaneFileVersion=" followed by its version ("1.9.0"), placed in a section of its own and kept by the
// compiler and the linker although nothing reads it at run time. The marker is made from the same build
// variable as the program's built-in version text, so the two can never disagree. Another program (the
// update program reading the launcher's file) finds it by scanning the file's bytes.
//
// Embedding, once per program, at namespace scope of one of its source files:
//   HALVANE_EMBED_FILE_VERSION(HALVANE_LAUNCHER_VERSION);
// where HALVANE_LAUNCHER_VERSION is a compile definition holding a string literal ("1.9.0").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The text in front of the version in every marker.
#define HALVANE_FILE_VERSION_PREFIX "HalvaneFileVersion="

// Places the marker for `versionLiteral` (a string literal of 1 to 4 dot-separated numbers) in the
// section ".halvane_version" of the program being built. "used" keeps the compiler from dropping the
// unreferenced array, "retain" keeps a linker that collects unused sections from dropping it.
#define HALVANE_EMBED_FILE_VERSION(versionLiteral)                                                     \
    [[gnu::used, gnu::retain, gnu::section(".halvane_version")]] static const char kHalvaneFileVersionMarker[] = \
        HALVANE_FILE_VERSION_PREFIX versionLiteral

namespace platform {

// A file version as four 16-bit numbers, most significant first.
struct FileVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;
};

// Parses the version that follows a marker prefix in `text`: 1 to 4 decimal numbers of at most 65535
// separated by single dots (missing numbers are 0), ended by the end of `text` or by any character that
// is neither a digit nor a dot. Nothing when `text` does not start with such a version, or when the
// version runs straight into another dot or digit group (such as "1.2.3.4.5" or "1..2").
std::optional<FileVersion> ParseMarkerVersion(std::string_view text);

// The version of the first valid marker in the file at `path` (a marker prefix that is not followed by a
// valid version is passed over). Nothing when the file cannot be read or has no valid marker. The file is
// read in pieces, so large programs cost no more memory than small ones.
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& path);

// "%d.%d.%d.%d" of the four numbers.
std::string FormatFileVersion(const FileVersion& version);

} // namespace platform
