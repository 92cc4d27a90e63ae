#include "updater/reply_text.h"

#include <algorithm>
#include <cctype>

namespace updater {

namespace {

bool IsHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool IsPlainHost(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    {
        const std::string_view inner = host.substr(1, host.size() - 2);
        return !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), IsHostCharacter);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::string FindQuotedValue(std::string_view text, std::string_view key)
{
    // For the key "url" the pattern is "url":" with its quotes, so a blank after the colon makes
    // the key unfound.
    const std::string pattern = "\"" + std::string(key) + "\":\"";
    const std::size_t at = text.find(pattern);
    if (at == std::string_view::npos)
        return {};
    const std::size_t begin = at + pattern.size();
    // The value ends at the first double quote, so an escaped quote inside it cuts the value
    // short.
    const std::size_t end = text.find('"', begin);
    if (end == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, end - begin));
}

VersionReply ReadVersionReply(std::string_view body)
{
    return VersionReply{ FindQuotedValue(body, "version"), FindQuotedValue(body, "url"), FindQuotedValue(body, "sha256") };
}

std::string TrimVersion(std::string_view version)
{
    // Exactly three dots are required, so "1.9.0" with two dots is returned unchanged.
    if (version.size() >= 3 && version.ends_with(".0") && std::count(version.begin(), version.end(), '.') == 3)
        version.remove_suffix(2);
    return std::string(version);
}

ServerAddress ParseServerAddress(std::string_view hostJson)
{
    ServerAddress server;
    server.address = FindQuotedValue(hostJson, "address");

    constexpr std::string_view kPortKey = "\"port\":";
    if (const std::size_t at = hostJson.find(kPortKey); at != std::string_view::npos)
    {
        std::string_view rest = hostJson.substr(at + kPortKey.size());
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())) != 0)
            rest.remove_prefix(1);
        // Plain digits only, ending where the JSON value ends: a sign, a fraction, an exponent or any
        // other character refuses the port (it then falls back below), and so does an over-long number.
        long long value = 0;
        size_t digits = 0;
        // Accumulation stops once the value passes 65535, so it cannot overflow. "70000" stops
        // above the limit and is refused, and "700000" stops with a digit left, which also refuses
        // it.
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && value <= 65535)
            value = value * 10 + (rest[digits++] - '0');
        const bool ends = digits == rest.size() || std::string_view(",} \t\r\n").find(rest[digits]) != std::string_view::npos;
        // A refused port is -1, and a missing key leaves 0; both become kDefaultServerPort below.
        server.port = digits > 0 && ends && value <= 65535 ? static_cast<int>(value) : -1;
    }

    if (FindQuotedValue(hostJson, "scheme") == "https")
        server.scheme = "https";
    if (!IsPlainHost(server.address))
        server.address = std::string(kDefaultServerAddress);
    if (server.port < 1 || server.port > 65535)
        server.port = kDefaultServerPort;
    return server;
}

std::string ServerBaseUrl(const ServerAddress& server)
{
    return server.scheme + "://" + server.address + ":" + std::to_string(server.port);
}

std::string ResolvePackageUrl(std::string_view url, const ServerAddress& server)
{
    if (StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://"))
        return std::string(url);
    std::string resolved = ServerBaseUrl(server);
    // "/pkg.zip" and "pkg.zip" both give the base URL followed by "/pkg.zip".
    if (!url.starts_with('/'))
        resolved += '/';
    resolved += url;
    return resolved;
}

} // namespace updater
