// What a failed network transfer tells its log or terminal: the host it failed on and the transfer
// library's own detailed reason (for a refused certificate: which check failed), never the whole address,
// whose user name, password, path or query may carry a secret.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host of a URL with its port when one is written ("example.org:8443", "[::1]:80"): no scheme, user
// name, password, path, query or fragment. A URL without "://" is read as starting with its host.
inline std::string UrlHostForLog(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos && url.substr(0, scheme).find_first_of("/?#@") == std::string_view::npos)
        url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    return std::string(url);
}

// "host <host of url>: <reason>" of a failed transfer, the reason being the detailed text when there is
// one, else the short text of the result; without a host, the reason alone.
inline std::string DescribeTransferFailure(std::string_view url, std::string_view detailedReason,
                                           std::string_view resultText)
{
    while (!detailedReason.empty() && (detailedReason.back() == '\n' || detailedReason.back() == '\r'))
        detailedReason.remove_suffix(1);
    const std::string host = UrlHostForLog(url);
    const std::string_view reason = detailedReason.empty() ? resultText : detailedReason;
    return host.empty() ? std::string(reason) : "host " + host + ": " + std::string(reason);
}

} // namespace platform
