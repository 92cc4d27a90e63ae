// Checking text that comes from outside (zip entry names, paths, user input) for well-formed UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates and
// nothing above U+10FFFF. NUL bytes count as valid characters; callers that cannot hold them check apart.
inline bool IsValidUtf8(std::string_view text)
{
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000}; // per sequence length (overlongs)
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t codePoint = lead;
        if (lead >= 0x80)
        {
            if ((lead & 0xE0) == 0xC0)
                length = 2, codePoint = lead & 0x1F;
            else if ((lead & 0xF0) == 0xE0)
                length = 3, codePoint = lead & 0x0F;
            else if ((lead & 0xF8) == 0xF0)
                length = 4, codePoint = lead & 0x07;
            else
                return false;
            if (i + length > text.size())
                return false;
            for (std::size_t k = 1; k < length; ++k)
            {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80)
                    return false;
                codePoint = (codePoint << 6) | (next & 0x3F);
            }
            if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace platform
