/*
 * Masks secret values in one pass over the text: every byte is copied except the value that
 * follows a quoted key named in kSecretKeys and a colon. SkipString, SkipBlanks and SkipValue find
 * where strings, blanks and values end without parsing, so cut or broken JSON still scans to the
 * end; BodyForLog then hands the masked text to the log escaper.
 */
#include "online/secret_masking.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/logger.h"

namespace online {

namespace {

constexpr std::string_view kMask = "\"***\"";
// Written in lower case because IsSecretKey lowers only the key's bytes before comparing.
constexpr std::array<std::string_view, 2> kSecretKeys = {"password", "token"};

bool IsSecretKey(std::string_view key)
{
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(), [key](std::string_view secret) {
        // Sizes must match first, so "tokens" or "access_token" is not masked.
        return key.size() == secret.size() &&
               std::equal(key.begin(), key.end(), secret.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    });
}

// The position just past the string that starts with the quote at `open` (text.size() when it never ends).
size_t SkipString(std::string_view text, size_t open)
{
    for (size_t i = open + 1; i < text.size(); ++i)
    {
        // A backslash skips the next byte, so \" does not end the string; a trailing backslash
        // moves i past the end and the loop stops.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

size_t SkipBlanks(std::string_view text, size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// The position just past the value that starts at `start`: a string, a bracketed value (strings inside
// are skipped whole, so brackets in them do not count), or a bare word up to the next delimiter.
size_t SkipValue(std::string_view text, size_t start)
{
    if (start >= text.size())
        return start;
    const char first = text[start];
    if (first == '"')
        return SkipString(text, start);
    if (first == '{' || first == '[')
    {
        // depth counts both kinds of bracket together without matching them; the value ends when
        // the count returns to zero.
        int depth = 0;
        for (size_t i = start; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '"')
            {
                // Minus one because the loop's ++i then steps onto the byte just past the string.
                i = SkipString(text, i) - 1;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
        }
        return text.size();
    }
    // A bare word such as a number, true or null ends at a comma, a closing bracket or a blank.
    size_t i = start;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           !std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace

std::string MaskSecretValues(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '"')
        {
            out.push_back(text[i++]);
            continue;
        }
        const size_t keyEnd = SkipString(text, i);
        out.append(text.substr(i, keyEnd - i));
        // keyEnd - i >= 2 rejects a lone quote at the very end; a string that never closes is
        // copied but not treated as a key.
        const bool closed = keyEnd <= text.size() && text[keyEnd - 1] == '"' && keyEnd - i >= 2;
        const size_t colon = SkipBlanks(text, keyEnd);
        // A quoted string with no colon after it is a value or stray text: it has already been
        // copied whole, and scanning resumes after it.
        if (!closed || colon >= text.size() || text[colon] != ':' ||
            !IsSecretKey(text.substr(i + 1, keyEnd - i - 2)))
        {
            i = keyEnd;
            continue;
        }
        const size_t valueStart = SkipBlanks(text, colon + 1);
        // Blanks between the colon and the value are kept, so the masked text keeps the original's
        // layout.
        out.append(text.substr(keyEnd, valueStart - keyEnd));
        const size_t valueEnd = SkipValue(text, valueStart);
        // When nothing follows the colon, no mask is written: a cut reply ending in {"token": is
        // kept as it is.
        if (valueEnd > valueStart)
            out.append(kMask);
        i = valueEnd;
    }
    return out;
}

std::string BodyForLog(std::string_view text)
{
    // Masking runs on the raw text before escaping, while its keys and quotes are still as they
    // were sent.
    return EscapeTextForLog(MaskSecretValues(text));
}

} // namespace online
