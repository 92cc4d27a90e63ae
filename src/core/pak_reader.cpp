/*
 * Loads a packed file whole into memory, checks its header, walks its index into a map keyed by
 * name, and later serves each entry by copying a slice of the stored bytes. Load resets every
 * member first and clears entries and data again on malformed input, so after a failed Load,
 * Contains answers false and Read returns empty.
 */
#include "core/pak_reader.h"

#include <cstring>

#include "core/input_file.h"
#include "core/little_endian.h"
#include "core/logger.h"
#include "core/scramble.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr std::uint16_t kPakVersion = 1;
// Name length, size, offset and flags around an index entry's name.
constexpr size_t kIndexEntryFixedSize = 1 + 4 + 4 + 1;
// The packs are small text files; a larger file is refused before it is read into memory.
constexpr std::uint64_t kPakFileLimit = 64ull * 1024 * 1024;

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(ReadLittleEndian(bytes, 4));
}

std::uint16_t ReadU16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(ReadLittleEndian(bytes, 2));
}

} // namespace

bool PakReader::Load(const std::string& path)
{
    // Reset before anything can fail, so a reload that fails leaves none of the previous pack's
    // entries readable.
    entries.clear();
    data.clear();
    loaded = false;
    m_dataBase = 0;

    std::string bytes;
    if (!ReadInputFile(path, kPakFileLimit, "PakReader", "a packed file", bytes))
        return false;
    data.assign(bytes.begin(), bytes.end());

    const auto refuse = [&](const char* reason) {
        LogMessage(LogLevel::Warn, "PakReader: %s: %s", path.c_str(), reason);
        entries.clear();
        data.clear();
        return false;
    };
    if (data.size() < kHeaderSize)
        return refuse("shorter than a packed file's header");
    if (std::memcmp(data.data(), "KZPK", 4) != 0)
        return refuse("not a packed file");
    if (ReadU16(data.data() + 4) != kPakVersion)
        return refuse("unsupported packed file version");
    const std::uint16_t count = ReadU16(data.data() + 6);
    m_dataBase = ReadU32(data.data() + 8);

    size_t position = kHeaderSize;
    for (std::uint16_t i = 0; i < count; ++i)
    {
        // Subtracting from the size keeps these checks free of overflow: position never exceeds
        // data.size(), because each step first checks that its whole entry fits.
        if (data.size() - position < 1)
            return refuse("index runs past the end of the file");
        const size_t nameLength = data[position];
        // Example: a 3-byte name needs 13 bytes from position: the length byte, the name, then
        // size, offset and flags.
        if (data.size() - position < nameLength + kIndexEntryFixedSize)
            return refuse("index runs past the end of the file");
        const std::uint8_t* at = data.data() + position + 1;
        PakEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(at), nameLength);
        at += nameLength;
        entry.size = ReadU32(at);
        entry.offset = ReadU32(at + 4);
        entry.flags = at[8];
        position += nameLength + kIndexEntryFixedSize;
        entries.insert_or_assign(entry.name, entry);
    }
    loaded = true;
    return true;
}

bool PakReader::Contains(const std::string& name) const
{
    return entries.count(name) != 0;
}

std::vector<std::uint8_t> PakReader::Read(const std::string& name) const
{
    if (!loaded)
        return {};
    const auto it = entries.find(name);
    if (it == entries.end())
        return {};
    const PakEntry& entry = it->second;
    // The start wraps at 2^32 like the writer's 32-bit arithmetic; the end must not.
    const std::uint32_t start = m_dataBase + entry.offset;
    // Example: data base 0x100, offset 0x20 and size 16 give bytes 0x120 up to 0x130, which must
    // not exceed the file size; base 0xFFFFFFF0 with offset 0x20 wraps to start 0x10.
    const std::uint64_t end = static_cast<std::uint64_t>(start) + entry.size;
    if (end > data.size())
    {
        LogMessage(LogLevel::Error, "File %s: read out of bounds", name.c_str());
        return {};
    }
    std::vector<std::uint8_t> bytes(data.begin() + start, data.begin() + static_cast<std::ptrdiff_t>(end));
    // Only bit 0 is looked at; the key counts from the entry's first byte, not from where the
    // entry lies in the file.
    if (entry.flags & 0x01)
        Unscramble(bytes.data(), bytes.size());
    return bytes;
}

std::string PakReader::ReadString(const std::string& name) const
{
    const std::vector<std::uint8_t> bytes = Read(name);
    return std::string(bytes.begin(), bytes.end());
}

void PakReader::Unscramble(std::uint8_t* buffer, std::size_t length)
{
    ScrambleBytes(buffer, length);
}
