// A back end for bench/update_kill.sh: the fake back end with a launcher package on offer.
//
//   update_probe serve PACKAGE VERSION PORT_FILE [BYTES_PER_SECOND [no-checksum]]
//
// Offers the launcher VERSION as PACKAGE ("/pkg/launcher.zip", sent at about BYTES_PER_SECOND when
// given and not 0) with the package's SHA-256 in the reply (left out with "no-checksum"), and the update
// program's own version (so no self-update happens), on 127.0.0.1. The port goes into PORT_FILE; every
// request is written to standard error as "GET <path> -> <status>". Runs until SIGTERM or SIGINT.

#include "platform/sha256.h"
#include "support/fake_backend.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

FakeReply VersionReply(const std::string& version, const std::string& url, const std::string& sha256 = {})
{
    const std::string checksum = sha256.empty() ? std::string() : R"(,"sha256":")" + sha256 + "\"";
    return JsonReply(R"({"version":")" + version + R"(","url":")" + url + "\"" + checksum + "}");
}

int Serve(const fs::path& package, const std::string& version, const fs::path& portFile, std::size_t bytesPerSecond,
          bool checksum)
{
    std::ifstream in(package, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
    {
        std::fprintf(stderr, "update_probe: cannot read %s\n", package.c_str());
        return 1;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    FakeBackend backend;
    backend.SetRoute("GET", "/api/updater/version", VersionReply(HALVANE_UPDATER_VERSION, "/pkg/updater.zip"));
    std::string sha256;
    if (checksum)
    {
        platform::Sha256 digest;
        digest.Update(bytes.data(), bytes.size());
        sha256 = digest.FinishHex();
    }
    backend.SetRoute("GET", "/api/launcher/version", VersionReply(version, "/pkg/launcher.zip", sha256));
    FakeReply file = FileReply(std::move(bytes));
    file.bytesPerSecond = bytesPerSecond;
    backend.SetRoute("GET", "/pkg/launcher.zip", std::move(file));
    backend.SetAccessLog([](const RecordedRequest& request, int status) {
        std::fprintf(stderr, "%s %s -> %d\n", request.method.c_str(), request.path.c_str(), status);
    });
    if (!backend.Start())
        return 1;
    {
        std::ofstream out(portFile.string() + ".tmp");
        out << backend.Port() << '\n';
    }
    fs::rename(portFile.string() + ".tmp", portFile);
    int received = 0;
    sigwait(&stopSignals, &received);
    backend.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool noChecksum = argc == 7 && std::string(argv[6]) == "no-checksum";
    if ((argc == 5 || argc == 6 || noChecksum) && std::string(argv[1]) == "serve")
        return Serve(argv[2], argv[3], argv[4], argc >= 6 ? std::strtoull(argv[5], nullptr, 10) : 0, !noChecksum);
    std::fprintf(stderr, "usage: update_probe serve PACKAGE VERSION PORT_FILE [BYTES_PER_SECOND [no-checksum]]\n");
    return 1;
}
