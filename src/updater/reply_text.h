// Reading the back end's version replies and the server address file by plain text search.
//
// Neither is parsed as JSON: a value is found by its key written exactly as `"key":"` (no blanks between
// the key, the colon and the opening quote) and runs to the next double quote. No escape is decoded.
// The first occurrence of a key in the whole text wins.
#pragma once

#include <string>
#include <string_view>

namespace updater {

// Where the back end is reached when "host.json" gives nothing usable.
inline constexpr std::string_view kDefaultServerAddress = "127.0.0.1";
inline constexpr int kDefaultServerPort = 8090;

// The values of a reply of "/api/updater/version" or "/api/launcher/version". A missing key, or a value
// without its closing quote, leaves the field empty.
struct VersionReply
{
    std::string version;
    std::string url;    // the package: a complete http(s) URL or a path on the back end
    std::string sha256; // the package's SHA-256 in hex; empty when the reply gives none
};

struct ServerAddress
{
    std::string address;
    int port = 0;
    std::string scheme = "http"; // "https" when host.json names it
};

// The characters after the first `"key":"` in `text` up to the next double quote; empty when the key is
// missing or the value has no closing quote.
std::string FindQuotedValue(std::string_view text, std::string_view key);

VersionReply ReadVersionReply(std::string_view body);

// Drops a trailing ".0" from a four-part version: "1.9.0.0" -> "1.9.0", "0.0.0.0" -> "0.0.0". Any text
// that does not have at least 3 characters, end with ".0" and hold exactly three dots is returned as is.
std::string TrimVersion(std::string_view version);

// Reads the server address from the text of "host.json": "address" as a quoted value, "port" as the
// plain digits after `"port":` (leading blanks skipped; the digits must end the value: a sign, fraction
// or any other character refuses the port). Then
// an empty address, or one that is not a plain host name or address (letters, digits, ".", "-", "_", or
// an IPv6 address in brackets), becomes kDefaultServerAddress, and a port that is missing or outside 1 to
// 65535 becomes kDefaultServerPort. The optional "scheme" (a quoted value) selects "https" when it is
// exactly that; anything else keeps "http".
ServerAddress ParseServerAddress(std::string_view hostJson);

// scheme + "://" + address + ":" + port.
std::string ServerBaseUrl(const ServerAddress& server);

// The URL a package is downloaded from: `url` itself when it begins with "http://" or "https://" (any
// case), else the server's base URL followed by `url` as a path ("/" added in front when missing).
std::string ResolvePackageUrl(std::string_view url, const ServerAddress& server);

} // namespace updater
