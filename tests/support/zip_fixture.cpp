/*
 * Writes zip archives for tests, either with minizip entry by entry or by running a Python script
 * as a second, independent writer. BuildZip maps each ZipFixtureEntry's flags onto minizip's file
 * info, method, raw mode and zip64 options, and finally writes the central directory.
 * BuildForeignZip writes each file entry's data to a numbered file, passes names, sources and
 * methods to python3 on one shell command line, and deletes those files afterwards.
 * ZipsThatYieldNoFile supplies named entry lists built from a symlink entry and an entry whose
 * name leaves the target folder.
 */
#include "support/zip_fixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <zip.h>
#include <zlib.h>

namespace testing_support {

void BuildZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries)
{
    std::filesystem::create_directories(path.parent_path());
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        throw std::runtime_error("zipOpen64 failed for " + path.string());
    for (const ZipFixtureEntry& e : entries)
    {
        zip_fileinfo info{};
        // The low byte holds the DOS attributes and the high 16 bits the Unix mode, so 0120777
        // ends up in bits 16 and up.
        info.external_fa = e.dosDirectory ? 0x10u : 0u;
        if (e.unixMode)
            info.external_fa |= *e.unixMode << 16;
        // The CRC is computed over the uncompressed data; it is used only when closing a raw
        // entry.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                         static_cast<uInt>(e.data.size())));
        // A wrong CRC can only be recorded for raw (already compressed) data, so such entries are stored raw.
        const bool raw = e.corruptCrc;
        // Method 0 stores the data; a raw entry must be stored, because its bytes are written
        // exactly as given.
        const int method = (e.store || raw) ? 0 : Z_DEFLATED;
        // "Version made by" 3 (Unix) in the high byte makes readers honour the mode bits.
        const uLong versionMadeBy = e.unixMode ? (3u << 8) | 20u : 20u;
        // -MAX_WBITS asks for raw deflate with no zlib header, the form zip entries hold.
        int rc = zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                         Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                         Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0, e.zip64 ? 1 : 0);
        if (rc != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip failed for " + e.name);
        // Empty data writes nothing, which gives zero-length entries such as folders.
        if (!e.data.empty() && zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK)
            throw std::runtime_error("zipWriteInFileInZip failed for " + e.name);
        // A raw close takes the size and CRC from the caller; XOR with a nonzero constant always
        // changes the CRC, so it never matches the data.
        rc = raw ? zipCloseFileInZipRaw64(zf, e.data.size(), crc ^ 0xDEADBEEFu) : zipCloseFileInZip(zf);
        if (rc != ZIP_OK)
            throw std::runtime_error("zipCloseFileInZip failed for " + e.name);
    }
    // Only zipClose writes the central directory, without which readers see no entries.
    if (zipClose(zf, nullptr) != ZIP_OK)
        throw std::runtime_error("zipClose failed for " + path.string());
}

std::vector<NamedZipFixture> ZipsThatYieldNoFile(const std::string& linkName)
{
    // A symlink entry's data is its target path, and 0120777 marks its type as a link.
    const ZipFixtureEntry link{.name = linkName, .data = "/bin/sh", .unixMode = 0120777};
    const ZipFixtureEntry escaping{.name = "../escape.txt", .data = "x"};
    return {
        {"a link alone", {link}},
        {"a folder and an escaping entry", {{.name = "data/"}, escaping}},
        {"a link and an escaping entry", {link, escaping}},
    };
}

namespace {

// POSIX single-quote quoting: each ' becomes '\'', so it's turns into 'it'\''s'.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

void BuildForeignZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries, uint64_t zip64Limit)
{
    std::filesystem::create_directories(path.parent_path());
    // The data files go next to the archive and are removed once python3 has run.
    const std::filesystem::path sources = path.string() + ".sources";
    std::filesystem::create_directories(sources);
    std::string command = "python3 " + ShellQuoted(HALVANE_SOURCE_DIR "/tests/support/foreign_zip.py") + " " +
                          ShellQuoted(path.string()) + " " + std::to_string(zip64Limit);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ZipFixtureEntry& e = entries[i];
        // "-" is passed as the source for a name ending in "/"; an empty name still gets a data
        // file.
        std::string source = "-";
        if (e.name.empty() || e.name.back() != '/')
        {
            source = (sources / std::to_string(i)).string();
            // The temporary stream is closed at the end of this statement, before the command
            // runs.
            std::ofstream(source, std::ios::binary) << e.data;
        }
        command += " " + ShellQuoted(e.name) + " " + ShellQuoted(source) + (e.store ? " store" : " deflate");
    }
    // A nonzero status covers both the script failing and the shell not running it.
    const int rc = std::system(command.c_str());
    // The data files are removed before the status is checked, so they are removed on failure too.
    std::filesystem::remove_all(sources);
    if (rc != 0)
        throw std::runtime_error("python3 could not write " + path.string());
}

} // namespace testing_support
