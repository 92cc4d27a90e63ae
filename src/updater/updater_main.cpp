// RVO-UpdateService: brings the launcher and itself up to date, then starts the web helper or the
// launcher. See updater_entry.h for the ways it can run.
#include "platform/file_version.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session_bus.h"
#include "updater/updater_entry.h"

#include <curl/curl.h>

#include <csignal>
#include <string>
#include <vector>

HALVANE_EMBED_FILE_VERSION(HALVANE_UPDATER_VERSION);

int main(int argc, char** argv)
{
    // (before anything is created: nothing the update program unpacks or installs may be writable by
    // another user, whatever the umask; the programs it starts get the user's own)
    platform::NarrowCreationMask();
    // (an elevated run writes start requests into a pipe; a reader that went away must not kill it)
    std::signal(SIGPIPE, SIG_IGN);
    // (its progress window starts SDL, which would launch a session bus where none is; the programs it
    // starts get the environment as it was)
    platform::KeepSessionBusFromAutolaunching();
    curl_global_init(CURL_GLOBAL_ALL);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = updater::RunUpdater(platform::ExecutablePath(), arguments, updater::DefaultEntryServices());
    curl_global_cleanup();
    return code;
}
