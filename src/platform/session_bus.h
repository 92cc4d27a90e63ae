// The user's session bus: where this process finds it, and keeping the libraries in this process from
// launching one.
//
// libdbus, which SDL's start-up, SDL's tray and the tray-host question all go through, looks for the
// session bus in DBUS_SESSION_BUS_ADDRESS, then at $XDG_RUNTIME_DIR/bus; failing both it runs
// "dbus-launch --autolaunch", which leaves a bus daemon behind that outlives the launcher and writes into
// the home folder. A launcher started where no bus is (an ssh, su or container shell, a bare X server)
// must not start one.
#pragma once

#include <string>

namespace platform {

// The session bus this process would reach: DBUS_SESSION_BUS_ADDRESS when it is set and not empty, else
// the bus socket in XDG_RUNTIME_DIR ("unix:path=<folder>/bus") when it is a socket of this user, else
// empty.
std::string SessionBusAddress();

// When SessionBusAddress() is empty, sets DBUS_SESSION_BUS_ADDRESS to "disabled:" for this process alone
// (SetEnvironmentForThisProcessOnly): a connection to that address fails at once and nothing is launched,
// and the programs we start (games among them) get the environment as it was. True when it did so. Call
// it before SDL starts and before other threads run.
bool KeepSessionBusFromAutolaunching();

} // namespace platform
