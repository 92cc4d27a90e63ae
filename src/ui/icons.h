// Glyphs of the icon font, which is merged into the regular font (private-use code points), as UTF-8.
// A button label is the glyph, one blank and its text.
#pragma once

inline constexpr const char* kIconCaretBottom = "\xEE\x80\xB4"; // U+E034, the profile menu's arrow
inline constexpr const char* kIconCode = "\xEE\x81\x80";        // U+E040
inline constexpr const char* kIconCog = "\xEE\x81\x81";         // U+E041
inline constexpr const char* kIconHome = "\xEE\x81\xB8";        // U+E078, the product menu's label
inline constexpr const char* kIconPlus = "\xEE\x82\xAA";        // U+E0AA
inline constexpr const char* kIconResize = "\xEE\x82\xB4";      // U+E0B4, maximise / restore
inline constexpr const char* kIconWarning = "\xEE\x83\x98";     // U+E0D8
inline constexpr const char* kIconClose = "\xEE\x83\x9B";       // U+E0DB
