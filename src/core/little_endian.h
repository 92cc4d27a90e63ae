// Little-endian integers in byte buffers, for the binary files of the core (statistics, packed files).
// Header-only so that the build tools share it.
#pragma once

#include <cstdint>
#include <string>

// The unsigned value of `count` (1..8) bytes, least significant first.
inline std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// Appends the low `count` (1..8) bytes of `value`, least significant first.
inline void AppendLittleEndian(std::string& out, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
