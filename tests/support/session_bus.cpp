// The daemon reads a configuration written here rather than the desktop's session configuration
// (dbus-daemon --session): that one names the desktop's service folders, so a toolkit's first call on the
// bus would start the portal, its back ends or the accessibility registry, programs that outlive the test
// and hold its output open, which ctest waits on. With no service folder named, a call to a name nobody
// owns fails at once and nothing is started.
//
// The daemon's standard input and output are /dev/null and its errors go to a file in its folder, never
// the test's own descriptors: a daemon that outlives a crashed test cannot hold ctest's pipe. It leads a
// process group of its own, and the end stops that whole group, so nothing it started stays behind.
#include "support/session_bus.h"

#include "platform/process_watch.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testing_support {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// Limits no passing run comes near; on a loaded machine the daemon may take a while to start.
constexpr auto kStartLimit = 30s;
constexpr auto kEndGrace = 5s;

// A session bus on the one socket, open to this user's clients (EXTERNAL authentication checks the
// user), whose clients may own any name, send to any other and receive what is sent to them (a bus with
// no rule lets nothing through, not even the bus's own replies); no service folder, no include.
std::string BusConfiguration(const std::string& address)
{
    // (an escaped D-Bus address holds no character that XML would need escaped)
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>" + address + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\"/>\n"
           "    <allow receive_sender=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Starts the daemon on `configuration` in a session of its own, its errors going to `log`; the pid, or 0
// with the reason in `error`.
platform::ProcessId SpawnDaemon(const fs::path& configuration, const fs::path& log, std::string& error)
{
    std::string program = kDaemon, config = "--config-file=" + configuration.string(), noFork = "--nofork",
                noPidFile = "--nopidfile";
    char* argv[] = {program.data(), config.data(), noFork.data(), noPidFile.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
    {
        error = std::system_category().message(failed);
        return 0;
    }
    return pid;
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    std::error_code ec;
    if (!fs::exists(kDaemon, ec))
        return;
    const fs::path socket = m_folder / "bus";
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (!escaped)
    {
        ADD_FAILURE() << "out of memory";
        return;
    }
    const std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    const fs::path configuration = m_folder / "bus.conf";
    const fs::path log = m_folder / "daemon.log";
    WriteFile(configuration, BusConfiguration(address));

    std::string error;
    m_pid = SpawnDaemon(configuration, log, error);
    if (m_pid == 0)
    {
        ADD_FAILURE() << "cannot start " << kDaemon << ": " << error;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!fs::exists(socket, ec) && platform::IsProcessRunning(m_pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    if (fs::exists(socket, ec))
        m_address = address;
    else
        ADD_FAILURE() << kDaemon << " made no bus socket: " << ReadFile(log);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_pid <= 0)
        return;
    platform::ProcessWatch daemon(m_pid);
    daemon.Stop(kEndGrace);
    daemon.WaitForEnd();
    platform::WaitProcess(m_pid, platform::kWaitForever);
}

} // namespace testing_support
