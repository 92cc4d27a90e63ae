// Reader of packed resource files (magic "KZPK"): one file holding named entries of bytes, each
// optionally scrambled with the key of scramble.h. The language packs are shipped in this form.
//
// Layout, little-endian: a 12-byte header ("KZPK", u16 version 1, u16 entry count, u32 data base), then
// the index, one entry after another (u8 name length n, n name bytes, u32 size, u32 offset, u8 flags;
// flags bit 0: scrambled), then the data. An entry's bytes start at data base + offset (32-bit sum,
// wrapping) and run for size bytes. Packed files come from outside: every size and offset is checked
// against the file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PakEntry
{
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint8_t flags = 0;
};

class PakReader
{
public:
    PakReader() = default;

    // Reads the whole file and its index. False when the file cannot be read, is shorter than the
    // header, has another magic or a version other than 1, is larger than a pack can be, or its index
    // runs past the end; a malformed file is logged. A later entry of a name replaces an earlier one.
    bool Load(const std::string& path);
    // Whether the index holds the name (false before a successful Load).
    bool Contains(const std::string& name) const;
    // The entry's bytes, unscrambled when its flags say so. Empty when not loaded, the name is unknown,
    // or the entry runs past the end of the file (logged as "File %s: read out of bounds").
    std::vector<std::uint8_t> Read(const std::string& name) const;
    // Read() as a string.
    std::string ReadString(const std::string& name) const;
    // Unscrambles (or scrambles) a buffer in place, the key counting from its first byte.
    static void Unscramble(std::uint8_t* buffer, std::size_t length);

private:
    std::map<std::string, PakEntry> entries;
    std::vector<std::uint8_t> data;
    bool loaded = false;
    std::uint32_t m_dataBase = 0;
};
