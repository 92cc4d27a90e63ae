// The repeating 8-byte XOR key that keeps the statistics file and packed resources from being plain to
// read. It hides, it does not protect: anyone with the program has the key.
//
// Header-only so that the pack builder of the build tools uses the very same key and routine.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t kScrambleKey[8] = { 0x5e, 0x19, 0xd3, 0xa7, 0xc0, 0xb2, 0x46, 0x8f };

// XORs byte i of the buffer with key byte (i mod 8), counting from the buffer's first byte. Applying it
// twice restores the buffer, so it both scrambles and unscrambles.
inline void ScrambleBytes(std::uint8_t* buffer, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        buffer[i] ^= kScrambleKey[i & 7];
}
