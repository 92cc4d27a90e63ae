// The status-notifier question asked through libdbus on a private connection.
#include "platform/status_notifier.h"

#include "platform/session_bus.h"

#include <dbus/dbus.h>

namespace platform {
namespace {

// The well-known bus name and object path of the watcher that tray hosts register with.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// One method call and its reply; null when the call failed or timed out.
DBusMessage* Call(DBusConnection* connection, DBusMessage* message, std::chrono::milliseconds timeout)
{
    // Takes ownership of `message`: it is unreffed whether or not the call succeeds. A null
    // message gives null. A non-null reply belongs to the caller, who must unref it. The error's
    // details are dropped.
    if (!message)
        return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection, message, static_cast<int>(timeout.count()), &error);
    dbus_message_unref(message);
    dbus_error_free(&error);
    return reply;
}

// Asks the bus daemon whether any connection owns `name`. A failed call, a timeout or a reply
// without a boolean all count as not owned.
bool NameHasOwner(DBusConnection* connection, const char* name, std::chrono::milliseconds timeout)
{
    DBusMessage* message = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                        "NameHasOwner");
    if (message)
        dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage* reply = Call(connection, message, timeout);
    if (!reply)
        return false;
    dbus_bool_t owned = FALSE;
    DBusError error;
    dbus_error_init(&error);
    if (!dbus_message_get_args(reply, &error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
        owned = FALSE;
    dbus_error_free(&error);
    dbus_message_unref(reply);
    return owned == TRUE;
}

// The watcher's "IsStatusNotifierHostRegistered"; true when the watcher does not say (a watcher that owns
// its name but keeps no such property is taken at its word).
bool HostRegistered(DBusConnection* connection, std::chrono::milliseconds timeout)
{
    DBusMessage* message =
        dbus_message_new_method_call(kWatcherName, kWatcherPath, DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = kWatcherName;
    const char* property = "IsStatusNotifierHostRegistered";
    if (message)
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                 DBUS_TYPE_INVALID);
    DBusMessage* reply = Call(connection, message, timeout);
    if (!reply)
        return true;
    bool registered = true;
    DBusMessageIter iter;
    // A reply of another shape, or a variant that holds no boolean, keeps the default of true.
    if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT)
    {
        DBusMessageIter value;
        dbus_message_iter_recurse(&iter, &value);
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN)
        {
            dbus_bool_t flag = TRUE;
            dbus_message_iter_get_basic(&value, &flag);
            registered = flag == TRUE;
        }
    }
    dbus_message_unref(reply);
    return registered;
}

} // namespace

// HostPresent requires both that the watcher owns its name and that it does not deny a registered
// host. NameHasOwner is asked first, so HostRegistered is never called when the name is unowned. A
// missing or autolaunch address, a failed open or a failed Hello all give NoSessionBus.
TrayHostState QueryTrayHost(const std::string& sessionBusAddress, std::chrono::milliseconds timeout)
{
    // (an "autolaunch:" address would start a bus: that is the very thing not to do)
    if (sessionBusAddress.empty() || sessionBusAddress.find("autolaunch:") != std::string::npos)
        return TrayHostState::NoSessionBus;
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of the library, so closing it below
    // touches only this query.
    DBusConnection* connection = dbus_connection_open_private(sessionBusAddress.c_str(), &error);
    if (!connection)
    {
        dbus_error_free(&error);
        return TrayHostState::NoSessionBus;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    TrayHostState state = TrayHostState::NoSessionBus;
    // dbus_bus_register sends the bus Hello, which must come before any other call on the
    // connection.
    if (dbus_bus_register(connection, &error))
    {
        state = NameHasOwner(connection, kWatcherName, timeout) && HostRegistered(connection, timeout)
                    ? TrayHostState::HostPresent
                    : TrayHostState::NoHost;
    }
    dbus_error_free(&error);
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return state;
}

TrayHostState QueryTrayHost()
{
    return QueryTrayHost(SessionBusAddress());
}

} // namespace platform
