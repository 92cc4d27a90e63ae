// Whether a status-notifier host shows tray icons: asked of a session bus of the test's own (a private
// dbus-daemon), never of the developer's, and never by starting one.
#include "platform/status_notifier.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::TrayHostState;

namespace {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(StatusNotifierTest, WithoutAReachableSessionBusThereIsNoHost)
{
    testing_support::TempDir temp;
    // (an "autolaunch:" address would start a bus of its own)
    const std::string addresses[] = {"", "autolaunch:", "unix:path=" + (temp / "no-bus").string(), "not an address"};
    for (const std::string& address : addresses)
        EXPECT_EQ(platform::QueryTrayHost(address), TrayHostState::NoSessionBus) << address;
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(StatusNotifierTest, AHostIsThereWhileTheWatcherOwnsItsName)
{
    testing_support::PrivateSessionBus bus;
    if (bus.Address().empty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const std::string& address = bus.Address();

    EXPECT_EQ(platform::QueryTrayHost(address), TrayHostState::NoHost);

    // A watcher takes its name (and answers no property requests: it is taken at its word).
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* watcher = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_NE(watcher, nullptr) << error.message;
    ASSERT_TRUE(dbus_bus_register(watcher, &error)) << error.message;
    EXPECT_EQ(dbus_bus_request_name(watcher, "org.kde.StatusNotifierWatcher", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    // (the watcher's silence costs the whole wait, which is also the bus's time to answer on a loaded machine)
    EXPECT_EQ(platform::QueryTrayHost(address, 1s), TrayHostState::HostPresent);

    // The panel goes away.
    dbus_connection_close(watcher);
    dbus_connection_unref(watcher);
    EXPECT_TRUE(WaitUntil([&] { return platform::QueryTrayHost(address, 100ms) == TrayHostState::NoHost; }));
}

} // namespace
