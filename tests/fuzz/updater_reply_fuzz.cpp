// The update program's reading of the back end's version replies and of "host.json".
#include "fuzz/fuzz_target.h"

#include "updater/reply_text.h"

HALVANE_FUZZ_TARGET(updater_reply)
{
    const std::string_view text = fuzz::AsText(data, size);

    const updater::VersionReply reply = updater::ReadVersionReply(text);
    FUZZ_CHECK(reply.version.find('"') == std::string::npos && reply.url.find('"') == std::string::npos);
    const std::string trimmed = updater::TrimVersion(reply.version);
    FUZZ_CHECK(trimmed.size() <= reply.version.size());
    (void)updater::TrimVersion(text);

    const updater::ServerAddress server = updater::ParseServerAddress(text);
    FUZZ_CHECK(!server.address.empty());
    FUZZ_CHECK(server.port >= 1 && server.port <= 65535);
    // (a usable address holds nothing that could change what the URL names)
    for (const char c : server.address)
        FUZZ_CHECK(c != '/' && c != '@' && c != '?' && c != '#' && static_cast<unsigned char>(c) > 0x20);
    // A package URL is the reply's own full URL or a path on the back end.
    const std::string base = updater::ServerBaseUrl(server);
    const std::string url = updater::ResolvePackageUrl(reply.url, server);
    FUZZ_CHECK(url == reply.url || url.rfind(base + "/", 0) == 0);
    return 0;
}
