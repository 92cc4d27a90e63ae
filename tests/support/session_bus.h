// A session bus of the test's own: a private dbus-daemon listening on a socket in a temporary folder, ended
// with the object. Tests that reach the desktop's session bus (the tray, its host) use it instead of the
// developer's, and never leave a bus behind: without any bus the tray's toolkit would launch one itself.
// The bus starts no service (it knows no service folder, the desktop's least of all) and its daemon keeps
// off the test's output, so nothing of it can hold the test's output open once the test has ended.
#pragma once

#include "platform/process.h"
#include "support/temp_dir.h"

#include <string>

namespace testing_support {

class PrivateSessionBus
{
public:
    // Starts the daemon and waits for its socket; Address() stays empty when dbus-daemon is not installed,
    // and when it is but gave no bus, which also fails the running test (with the daemon's errors).
    PrivateSessionBus();
    // Ends the daemon and whatever it started (its process group) and reaps it.
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus address, as DBUS_SESSION_BUS_ADDRESS would hold it.
    const std::string& Address() const { return m_address; }

private:
    TempDir m_folder;
    platform::ProcessId m_pid = 0;
    std::string m_address;
};

} // namespace testing_support
