// Whether the desktop can show the launcher's tray icon.
//
// On Linux a tray icon is a status-notifier item: it shows only where a status-notifier host (the
// desktop's panel) has registered with the status-notifier watcher on the user's session bus. A plain
// X11 session, or a desktop without such a panel, shows nothing, and a window hidden "to the tray" there
// could never be found again; so the launcher asks before it relies on the icon.
//
// Asking never starts anything: no session bus is launched when the environment names none (or names
// only an "autolaunch:" address), and the question is answered from a private connection that is closed
// again at once.
#pragma once

#include <chrono>
#include <string>

namespace platform {

enum class TrayHostState
{
    NoSessionBus, // no session bus address, or none that answers
    NoHost,       // the bus answers, but no watcher owns its name or no host registered with it
    HostPresent,  // a host shows status-notifier icons
};

// Asks the session bus at `sessionBusAddress` (the value of DBUS_SESSION_BUS_ADDRESS) whether a
// status-notifier host is there; each call to the bus waits at most `timeout`.
TrayHostState QueryTrayHost(const std::string& sessionBusAddress,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
// The same for the process's own session bus (SessionBusAddress(); NoSessionBus when there is none).
TrayHostState QueryTrayHost();

} // namespace platform
