// Reading version replies, "host.json", package addresses, the command line, and package digests.
#include "updater/reply_text.h"
#include "platform/sha256.h"
#include "updater/updater_entry.h"

#include <gtest/gtest.h>

namespace {

using updater::ServerAddress;

// Values are found by searching the whole body for the quoted key followed directly by a colon and
// an opening quote, then reading up to the next quote. Nothing is parsed as JSON, so spacing,
// escapes and nesting are not understood.
TEST(VersionReplyTest, FindsValuesByPlainTextSearch)
{
    struct Case
    {
        const char* body;
        const char* version;
        const char* url;
    } cases[] = {
        { R"({"version":"1.9.1","url":"/files/l.zip"})", "1.9.1", "/files/l.zip" },
        { R"({"other":1, "url":"http://h/x.zip" ,"version":"2.0"})", "2.0", "http://h/x.zip" },
        // a blank after the colon hides the value
        { R"({"version": "1.9.1","url": "/l.zip"})", "", "" },
        // no closing quote
        { R"({"url":"/l.zip","version":"1.9.1)", "", "/l.zip" },
        // escapes are not decoded
        { R"({"version":"1.0","url":"http:\/\/h\/x.zip"})", "1.0", R"(http:\/\/h\/x.zip)" },
        // the first occurrence in the whole body wins, also inside another value
        { R"({"url":"/a.zip","data":{"version":"3.0"},"version":"1.0"})", "3.0", "/a.zip" },
        { R"({"version":"1.0","version":"2.0"})", "1.0", "" },
        { "", "", "" },
    };
    // A missing or unreadable value comes back as an empty string rather than an error, as the
    // blank-after-colon and unclosed-quote cases show.
    for (const Case& c : cases)
    {
        const updater::VersionReply reply = updater::ReadVersionReply(c.body);
        EXPECT_EQ(reply.version, c.version) << c.body;
        EXPECT_EQ(reply.url, c.url) << c.body;
    }
    // The sha256 field is read the same way and kept as written, upper case included.
    EXPECT_EQ(updater::ReadVersionReply(R"({"sha256":"AB12"})").sha256, "AB12");
}

TEST(VersionReplyTest, TrimVersionDropsOneTrailingZeroOfFourParts)
{
    const std::pair<const char*, const char*> cases[] = {
        { "1.9.0.0", "1.9.0" }, { "0.0.0.0", "0.0.0" }, { "1.0.0.0", "1.0.0" }, { "1.9.0.1", "1.9.0.1" },
        { "1.9.0", "1.9.0" },   { ".0", ".0" },         { "1.0", "1.0" },       { "a.b.c.0", "a.b.c" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(updater::TrimVersion(in), out) << in;
}

// The scheme becomes https only for the exact value https. Any other value, or none, gives http.
TEST(ServerAddressTest, HttpsOnlyWhenHostJsonNamesIt)
{
    EXPECT_EQ(updater::ServerBaseUrl(updater::ParseServerAddress(R"({"address":"h","port":443,"scheme":"https"})")), "https://h:443");
    EXPECT_EQ(updater::ServerBaseUrl(updater::ParseServerAddress(R"({"address":"h","port":80,"scheme":"ftp"})")), "http://h:80");
    EXPECT_EQ(updater::ServerBaseUrl(updater::ParseServerAddress(R"({"address":"h","port":80})")), "http://h:80");
}

TEST(ServerAddressTest, ReadsAddressAndPortWithDefaults)
{
    struct Case
    {
        const char* json;
        const char* address;
        int port;
    } cases[] = {
        { R"({"address":"10.0.0.5","port":8091})", "10.0.0.5", 8091 },
        { R"({"port":8091})", "127.0.0.1", 8091 },
        { R"({"address": "10.0.0.5", "port": 9000, "x":1})", "127.0.0.1", 9000 },
        { R"({"address":"backend.example","port":0})", "backend.example", 8090 },
        { R"({"address":"[::1]","port":"abc"})", "[::1]", 8090 },
        { R"({"port":99999999999999})", "127.0.0.1", 8090 },
        { R"({"port":-80})", "127.0.0.1", 8090 },
        { R"({"port":65536})", "127.0.0.1", 8090 },
        { R"({"port":+443})", "127.0.0.1", 8090 },
        { R"({"port": 443 })", "127.0.0.1", 443 },
        { R"({"port":443.5})", "127.0.0.1", 8090 },
        { R"({"port":443abc})", "127.0.0.1", 8090 },
        // an address that would change the URL's meaning is not used
        { R"({"address":"evil.example/x?","port":80})", "127.0.0.1", 80 },
        { R"({"address":"user@host","port":80})", "127.0.0.1", 80 },
        { "", "127.0.0.1", 8090 },
    };
    // Address and port fall back separately: a rejected address still keeps a valid port, as in
    // the two URL-changing cases that keep 80.
    for (const Case& c : cases)
    {
        const ServerAddress server = updater::ParseServerAddress(c.json);
        EXPECT_EQ(server.address, c.address) << c.json;
        EXPECT_EQ(server.port, c.port) << c.json;
    }
}

TEST(ServerAddressTest, PackageUrlIsCompleteOrAPathOnTheBackEnd)
{
    const ServerAddress server{ "10.0.0.5", 8090 };
    const std::pair<const char*, const char*> cases[] = {
        { "http://cdn.example/p.zip", "http://cdn.example/p.zip" },
        { "HTTPS://cdn.example/p.zip", "HTTPS://cdn.example/p.zip" },
        { "/files/p.zip", "http://10.0.0.5:8090/files/p.zip" },
        { "files/p.zip", "http://10.0.0.5:8090/files/p.zip" },
        // other schemes are only a path on the back end
        { "file:///etc/passwd", "http://10.0.0.5:8090/file:///etc/passwd" },
    };
    for (const auto& [url, resolved] : cases)
        EXPECT_EQ(updater::ResolvePackageUrl(url, server), resolved) << url;
}

// Options may appear anywhere among other arguments. A repeated --replace-me keeps its last value,
// and --cleanup takes the next two arguments as the package and the folder.
TEST(CommandLineTest, ReadsTheOptions)
{
    using Args = std::vector<std::string>;
    {
        const updater::CommandLine line = updater::ParseCommandLine(Args{ "x", "--skip-update-self", "y" });
        EXPECT_TRUE(line.skipUpdateSelf);
        EXPECT_FALSE(line.ReplacementMode());
    }
    {
        const updater::CommandLine line =
            updater::ParseCommandLine(Args{ "--replace-me", "/a/RVO-UpdateService", "--cleanup", "/a/z.zip", "/a/d",
                                            "--replace-me", "/b/RVO-UpdateService" });
        EXPECT_EQ(line.replaceTarget, "/b/RVO-UpdateService");
        EXPECT_EQ(line.cleanupZip, "/a/z.zip");
        EXPECT_EQ(line.cleanupDir, "/a/d");
        EXPECT_FALSE(line.skipUpdateSelf);
    }
    // options without all their values are ignored; names are exact
    EXPECT_FALSE(updater::ParseCommandLine(Args{ "--replace-me" }).ReplacementMode());
    EXPECT_TRUE(updater::ParseCommandLine(Args{ "--cleanup", "/a/z.zip" }).cleanupZip.empty());
    EXPECT_FALSE(updater::ParseCommandLine(Args{ "--Skip-Update-Self" }).skipUpdateSelf);
}

// Each digest is computed once from the whole message and once from 37-byte pieces. Since 37 does
// not divide the 64-byte block, pieces straddle block boundaries and the buffered tail must be
// carried between Update calls. The million-byte case crosses many blocks as well.
TEST(Sha256Test, MatchesKnownDigests)
{
    const std::pair<std::string, const char*> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& [message, digest] : cases)
    {
        platform::Sha256 whole;
        whole.Update(message.data(), message.size());
        EXPECT_EQ(whole.FinishHex(), digest);
        // (fed in uneven pieces across block boundaries)
        platform::Sha256 pieces;
        for (std::size_t at = 0; at < message.size(); at += 37)
            pieces.Update(message.data() + at, std::min<std::size_t>(37, message.size() - at));
        EXPECT_EQ(pieces.FinishHex(), digest);
    }
    // SameDigest compares hex text without regard to letter case, and a prefix of a digest does
    // not match the whole digest.
    EXPECT_TRUE(platform::SameDigest("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                                    "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212"));
    EXPECT_FALSE(platform::SameDigest("ba7816", "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212"));
}

} // namespace
