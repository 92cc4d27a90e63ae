// The session bus address as libdbus looks it up, and the guard against its autolaunch.
#include "platform/session_bus.h"

#include "platform/process.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// (no transport of that name exists: libdbus refuses the address without trying anything)
constexpr const char* kNoBusAddress = "disabled:";

// "unix:path=<XDG_RUNTIME_DIR>/bus" when that is a socket of this user, as libdbus's own lookup accepts
// it; empty otherwise.
std::string UserBusAddress()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime == '\0')
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return {};
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

} // namespace

std::string SessionBusAddress()
{
    const char* address = std::getenv(kAddressVariable);
    if (address && *address != '\0')
        return address;
    return UserBusAddress();
}

bool KeepSessionBusFromAutolaunching()
{
    if (!SessionBusAddress().empty())
        return false;
    SetEnvironmentForThisProcessOnly(kAddressVariable, kNoBusAddress);
    return true;
}

} // namespace platform
