// Where this process finds its session bus, and the guard that keeps libdbus from launching one where
// there is none while the programs we start keep the environment as it was.
#include "platform/session_bus.h"

#include "platform/process.h"
#include "support/temp_dir.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::ScopedVariable;
using testing_support::TempDir;

namespace {

// A listening socket at `path`, as a user bus would leave one; closed with the object.
struct ListeningSocket
{
    explicit ListeningSocket(const fs::path& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, 1) == 0;
    }
    ~ListeningSocket()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;
    bool bound = false;
};

TEST(SessionBusTest, TheAddressComesFromTheEnvironmentOrTheUserBusSocket)
{
    TempDir runtime;
    ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    {
        ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/somewhere"));
        EXPECT_EQ(platform::SessionBusAddress(), "unix:path=/somewhere");
    }
    for (const std::optional<std::string>& unnamed : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", unnamed);
        EXPECT_EQ(platform::SessionBusAddress(), "");  // (no socket "bus" in the runtime folder)
        testing_support::WriteFile(runtime / "bus", "not a socket");
        EXPECT_EQ(platform::SessionBusAddress(), "");
        fs::remove(runtime / "bus");
        ListeningSocket bus(runtime / "bus");
        ASSERT_TRUE(bus.bound);
        // (the address is escaped as libdbus escapes it)
        char* escaped = dbus_address_escape_value((runtime / "bus").c_str());
        EXPECT_EQ(platform::SessionBusAddress(), std::string("unix:path=") + escaped);
        dbus_free(escaped);
        fs::remove(runtime / "bus");
    }
}

// Run in a child process of the test (the guard changes the process environment for good): with no bus
// named, libdbus refuses the session bus at once instead of launching one, and a program we start sees
// DBUS_SESSION_BUS_ADDRESS as it was, unset or empty.
void GuardInAChild(const std::optional<std::string>& unnamed, const fs::path& folder)
{
    ScopedVariable runtimeDir("XDG_RUNTIME_DIR", folder.string());
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", unnamed);
    if (!platform::KeepSessionBusFromAutolaunching())
        std::_Exit(2);
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    // (an autolaunch, or its failure where dbus-launch is missing, would end in another error)
    if (connection || !dbus_error_has_name(&error, DBUS_ERROR_BAD_ADDRESS))
        std::_Exit(3);
    dbus_error_free(&error);

    platform::ProcessStartOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "printf %s \"${DBUS_SESSION_BUS_ADDRESS-unset}\" > \"$1\"", "sh",
                         (folder / "child.txt").string()};
    const platform::ProcessStartResult started = platform::StartProcess(options);
    if (!started.ok || platform::WaitProcess(started.pid, 10s).exitCode != 0)
        std::_Exit(4);
    std::_Exit(ReadFile(folder / "child.txt") == unnamed.value_or("unset") ? 0 : 5);
}

TEST(SessionBusTest, WithNoBusNamedNoneIsLaunchedAndChildrenKeepTheEnvironment)
{
    for (const std::optional<std::string>& unnamed : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        SCOPED_TRACE(unnamed ? "empty" : "unset");
        TempDir folder;
        EXPECT_EXIT(GuardInAChild(unnamed, folder.Path()), testing::ExitedWithCode(0), "");
    }
}

TEST(SessionBusTest, ANamedBusIsLeftAlone)
{
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/somewhere"));
    EXPECT_FALSE(platform::KeepSessionBusFromAutolaunching());
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/somewhere");
}

} // namespace
