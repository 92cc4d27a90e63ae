// Administrator rights for the update program on Linux.
//
// "Administrator rights" means write access to the installation folder. Without it the program starts
// itself again through pkexec with its arguments kept, passing on the variables that reach the user's
// display, and waits for that elevated run to end.
//
// The elevated run (and any copy of the update program it starts) never starts the web helper or the
// launcher as root: it hands each such start back to the user's process over its standard output, as
// one line "HALVANE-START" TAB program [TAB argument]... The waiting user process reads those lines and
// starts what they name with its own rights and environment, provided the program is one of our
// launcher or web-helper files and the arguments are ones the update program gives them.
#pragma once

#include "platform/process.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// Whether this process may write into `folder` (its effective rights, ACLs included).
bool IsRunningAsAdmin(const std::filesystem::path& folder);

// The user an elevated run works for: the uid pkexec records for the user who asked, when this process
// runs as root through pkexec on behalf of another user; nothing otherwise.
std::optional<uid_t> ElevatedForUser();

// The user whose running launcher the update may end: ElevatedForUser(), else our real user.
uid_t LauncherOwner();

struct RelaunchOptions
{
    std::filesystem::path elevator = "/usr/bin/pkexec";
    std::filesystem::path envProgram = "/usr/bin/env";  // sets the display variables for the elevated run
    // Working folder for the programs handed back to us (the private temporary folder).
    std::filesystem::path workingDirectory;
};

// Whether a restart through pkexec can help: not when this process already is root, or is itself an
// elevated run (no second prompt, no loop).
bool MayRelaunch();

// Runs `ownPath` `arguments` through the elevator and waits for it, starting every program it hands back
// (see above). False when the elevator cannot be started; otherwise true, whatever the elevated run did
// (a refused prompt included).
bool RelaunchAsAdmin(const std::filesystem::path& ownPath, const std::vector<std::string>& arguments,
                     const RelaunchOptions& options = {});

// Hands a start to the user's process by writing its request line to `fd` (standard output). Fails when
// the line cannot be written whole or a field holds a tab or a line break.
platform::ProcessStartResult HandStartToUser(const platform::ProcessStartOptions& options, int fd = 1);

// The start a request line asks for, when it is one the user's process may honour: an absolute path to
// our web helper or launcher (current or former name), no arguments or only "--skip-update", running in
// `workingDirectory`.
std::optional<platform::ProcessStartOptions> ParseStartRequest(std::string_view line,
                                                               const std::filesystem::path& workingDirectory);

// Starts the web helper or the launcher for the user: handed back when this is an elevated run for
// another user, started detached otherwise.
platform::ProcessStartResult StartUserProgram(const platform::ProcessStartOptions& options);

} // namespace updater
