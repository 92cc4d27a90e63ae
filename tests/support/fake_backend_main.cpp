// halvane-fake-backend: serves the demo catalogue on 127.0.0.1 until SIGINT or SIGTERM.
//
//   halvane-fake-backend --port N --root DIR [--port-file FILE] [--package-rate N] [--sync-rules-delay MS]
//
// N = 0 picks a free port. The port goes into FILE (removed again at exit), or, without one, to stdout as a
// line of its own; requests are echoed to stderr.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Settings taken from the command line. ParseArguments refuses a command line that lacks port or
// root. An empty portFile means the port is printed on stdout instead, and a zero rate or delay
// leaves that feature off.
struct Options
{
    int port = 0;
    fs::path root;
    fs::path portFile;
    std::size_t packageBytesPerSecond = 0;
    std::chrono::milliseconds syncRulesDelay{0};
};

constexpr const char* kUsage = "usage: halvane-fake-backend --port N --root DIR [--port-file FILE] [--package-rate N]\n"
                               "                            [--sync-rules-delay MS]\n"
                               "  --port N               port on 127.0.0.1 (0 = any free port)\n"
                               "  --root DIR             folder of the demo catalogue (built when missing)\n"
                               "  --port-file FILE       also write the port into FILE\n"
                               "  --package-rate N       send game packages at N bytes per second (0 = at once)\n"
                               "  --sync-rules-delay MS  answer each game's save rules after MS milliseconds, so a\n"
                               "                         game's start waits for its cloud save that long\n";

std::optional<int> ParsePort(std::string_view text)
{
    // Only one to five decimal digits get through, so std::stoi can neither throw nor overflow.
    // For example, "-1" and "+80" fail the digit test, "70000" passes it but fails the range test,
    // and "0" is kept and means any free port.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int port = std::stoi(std::string(text));
    if (port > 65535)
        return std::nullopt;
    return port;
}

std::optional<Options> ParseArguments(int argc, char** argv)
{
    Options options;
    bool havePort = false;
    // Every option takes a value, so each pass consumes two argv entries. An option given twice
    // keeps its last value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        // A flag at the end with no value refuses the whole command line, for example a trailing
        // "--root".
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view value = argv[++i];
        if (arg == "--port")
        {
            const std::optional<int> port = ParsePort(value);
            if (!port)
                return std::nullopt;
            options.port = *port;
            havePort = true;
        }
        else if (arg == "--root")
            options.root = fs::path(value);
        else if (arg == "--port-file")
            options.portFile = fs::path(value);
        else if (arg == "--package-rate" || arg == "--sync-rules-delay")
        {
            // At most nine digits (999999999) fits in any unsigned long, so std::stoul cannot
            // throw here. Signs, blanks and an empty value are refused before the conversion.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string_view::npos)
                return std::nullopt;
            const unsigned long number = std::stoul(std::string(value));
            if (arg == "--package-rate")
                options.packageBytesPerSecond = number;
            else
                options.syncRulesDelay = std::chrono::milliseconds(number);
        }
        else
            return std::nullopt;
    }
    // The port must be given explicitly, even as 0. The root must not be empty.
    if (!havePort || options.root.empty())
        return std::nullopt;
    return options;
}

// Written through a temporary file so that a script polling for it never reads half a number.
bool WritePortFile(const fs::path& path, int port)
{
    // The temporary file sits beside the target, so the rename stays within one directory and
    // replaces the target in one step.
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        out.close();
        // Checking after close() also catches a failure that only shows when the buffered number
        // is flushed.
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    // A failed rename does not leave the temporary file behind.
    if (ec)
        fs::remove(temporary, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options)
    {
        std::cerr << kUsage;
        // Exit code 2 marks a bad command line. Failures after parsing exit with 1.
        return 2;
    }

    // Blocked before any thread starts, so every thread inherits the mask and sigwait below gets them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a client that has already closed its end gives an error on
    // that write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    DemoCatalogue catalogue;
    try
    {
        // The catalogue is built, or reused from the root folder, before any route is set. Any
        // exception from it ends the program with code 1.
        catalogue = BuildDemoCatalogue(options->root);
    }
    catch (const std::exception& e)
    {
        std::cerr << "halvane-fake-backend: " << e.what() << '\n';
        return 1;
    }

    FakeBackend backend;
    AddDemoRoutes(backend, catalogue, options->packageBytesPerSecond);
    // This route is added after the demo routes. If it has the same method, match kind and path as
    // one of them, SetRoute replaces that one.
    if (options->syncRulesDelay.count() > 0)
        backend.SetRoute(DelayedSyncRules(options->syncRulesDelay));
    // Runs on the server's worker threads after each reply is chosen, printing one line per
    // request, such as "GET /api/ping -> 200".
    backend.SetAccessLog([](const RecordedRequest& request, int status) {
        std::fprintf(stderr, "%s %s -> %d\n", request.method.c_str(), request.target.c_str(), status);
    });
    if (!backend.Start(options->port))
    {
        std::cerr << "halvane-fake-backend: cannot listen on 127.0.0.1:" << options->port << '\n';
        return 1;
    }

    // std::endl flushes, so a parent reading stdout through a pipe sees the port line at once
    // rather than at exit.
    if (options->portFile.empty())
        std::cout << backend.Port() << std::endl;
    std::cerr << "halvane-fake-backend: serving " << catalogue.root.string() << " at " << backend.BaseUrl()
              << " (user \"" << catalogue.userName << "\")\n";
    // The port file is written only after Start succeeded, so its appearance means the server
    // already accepts connections.
    if (!options->portFile.empty() && !WritePortFile(options->portFile, backend.Port()))
    {
        std::cerr << "halvane-fake-backend: cannot write " << options->portFile.string() << '\n';
        return 1;
    }

    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives. This works only because both signals
    // were blocked in every thread before they started.
    sigwait(&stopSignals, &received);
    std::cerr << "halvane-fake-backend: stopping (signal " << received << ")\n";
    backend.Stop();
    // Removing the port file lets a script that polls it tell that the server has gone.
    if (!options->portFile.empty())
    {
        std::error_code ec;
        fs::remove(options->portFile, ec);
    }
    return 0;
}
