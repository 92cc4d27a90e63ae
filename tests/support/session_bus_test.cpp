// The test's own session bus: it starts no service a desktop offers (a service started for a test
// outlives it and holds its output open, and ctest waits on that output), its daemon keeps off the test's
// output, and the daemon ends with the object.
#include "support/session_bus.h"
#include "support/temp_dir.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace fs = std::filesystem;
using testing_support::PrivateSessionBus;
using testing_support::ScopedVariable;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The open file behind descriptor `fd` of process `pid`; none when it cannot be looked at.
std::optional<std::pair<dev_t, ino_t>> OpenFile(pid_t pid, int fd)
{
    struct stat info{};
    if (stat(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

TEST(PrivateSessionBusTest, StartsNoServiceKeepsOffTheTestsOutputAndEndsWithTheObject)
{
    // A service where the desktop's session configuration looks for the user's own: a bus that read that
    // configuration would start it.
    TempDir data;
    const fs::path started = data / "started";
    fs::create_directories(data / "dbus-1/services");
    WriteFile(data / "dbus-1/services/org.halvane.TestProbe.service",
              "[D-BUS Service]\nName=org.halvane.TestProbe\nExec=/usr/bin/touch \"" + started.string() + "\"\n");
    ScopedVariable dataHome("XDG_DATA_HOME", data.Path().string());

    pid_t daemon = 0;
    {
        PrivateSessionBus bus;
        if (bus.Address().empty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* client = dbus_connection_open_private(bus.Address().c_str(), &error);
        ASSERT_NE(client, nullptr) << error.message;
        ASSERT_TRUE(dbus_bus_register(client, &error)) << error.message;

        dbus_uint32_t reply = 0;
        EXPECT_FALSE(dbus_bus_start_service_by_name(client, "org.halvane.TestProbe", 0, &reply, &error));
        EXPECT_STREQ(error.name, DBUS_ERROR_SERVICE_UNKNOWN) << error.message;
        dbus_error_free(&error);
        EXPECT_FALSE(fs::exists(started));

        // (the bus socket's peer is the daemon)
        int socket = -1;
        ucred peer{};
        socklen_t size = sizeof peer;
        ASSERT_TRUE(dbus_connection_get_unix_fd(client, &socket));
        ASSERT_EQ(getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size), 0);
        daemon = peer.pid;
        // (ctest reads a test's output until every holder of the pipe has closed it; an output that is
        // /dev/null itself has nothing to compare)
        struct stat null{};
        ASSERT_EQ(stat("/dev/null", &null), 0);
        for (int its : {0, 1, 2})
        {
            const auto daemonFile = OpenFile(daemon, its);
            ASSERT_TRUE(daemonFile) << its;
            for (int ours : {1, 2})
                if (OpenFile(getpid(), ours) != std::pair(null.st_dev, null.st_ino))
                {
                    EXPECT_NE(daemonFile, OpenFile(getpid(), ours)) << "the daemon's " << its << " is our " << ours;
                }
        }
        dbus_connection_close(client);
        dbus_connection_unref(client);
    }
    // (reaped: no longer a child of ours)
    EXPECT_EQ(waitpid(daemon, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
