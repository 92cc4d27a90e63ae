// Writing packed resource files ("KZPK"): the counterpart of src/core/pak_reader.h, for the build tools
// and for tests. The launcher itself never writes these files.
//
// Layout: header ("KZPK", u16 version 1, u16 entry count, u32 data base), the index (per entry: u8 name
// length, the name, u32 size, u32 offset from the data base, u8 flags with bit 0 = scrambled), then the
// entries' bytes back to back. All numbers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/scramble.h"

struct PakInput
{
    std::string name;  // at most 255 bytes
    std::string bytes;
    bool scramble = true;
};

// Builds the bytes of a packed file holding `entries` in order. False, with `error` set, when a name is
// longer than 255 bytes, there are more than 65535 entries, or the data would not fit 32-bit offsets.
inline bool BuildPak(const std::vector<PakInput>& entries, std::string& out, std::string& error)
{
    if (entries.size() > 0xffff)
    {
        error = "more than 65535 entries";
        return false;
    }
    std::uint64_t indexSize = 0;
    std::uint64_t dataSize = 0;
    for (const PakInput& entry : entries)
    {
        if (entry.name.size() > 0xff)
        {
            error = "entry name longer than 255 bytes: " + entry.name.substr(0, 32) + "...";
            return false;
        }
        indexSize += 1 + entry.name.size() + 4 + 4 + 1;
        dataSize += entry.bytes.size();
    }
    const std::uint64_t dataBase = 12 + indexSize;
    if (dataBase + dataSize > 0xffffffffull)
    {
        error = "packed data larger than 4 GiB";
        return false;
    }

    out.clear();
    out += "KZPK";
    AppendLittleEndian(out, 1, 2);
    AppendLittleEndian(out, entries.size(), 2);
    AppendLittleEndian(out, dataBase, 4);
    std::uint64_t offset = 0;
    for (const PakInput& entry : entries)
    {
        AppendLittleEndian(out, entry.name.size(), 1);
        out += entry.name;
        AppendLittleEndian(out, entry.bytes.size(), 4);
        AppendLittleEndian(out, offset, 4);
        AppendLittleEndian(out, entry.scramble ? 1 : 0, 1);
        offset += entry.bytes.size();
    }
    for (const PakInput& entry : entries)
    {
        std::string bytes = entry.bytes;
        if (entry.scramble)
            ScrambleBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
        out += bytes;
    }
    return true;
}
