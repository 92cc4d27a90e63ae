// Keeping secrets and raw bytes out of the log: request bodies and server replies are logged for diagnosis,
// but a password or a login token in them must never reach the log file, and neither may bytes that are not
// text.
#pragma once

#include <string>
#include <string_view>

namespace online {

// The text with the value of every "password" and "token" member (key compared without regard to case)
// replaced by "***" in quotes. Works on JSON text and on anything that merely looks like it (a cut or
// broken reply): everything else is kept byte for byte. A value may be a string, a number, a literal, or
// a nested object or array, which is masked whole; a string that never ends masks the rest of the text.
std::string MaskSecretValues(std::string_view text);

// A request body or a server reply as it goes into the log: MaskSecretValues, then control characters and
// bytes outside well-formed UTF-8 spelled out (EscapeTextForLog), so a broken or binary reply can neither
// break the log's lines nor make the file unreadable as text.
std::string BodyForLog(std::string_view text);

} // namespace online
