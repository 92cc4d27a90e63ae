// Where things live: the executable's own folder and the per-user folders of the desktop.
//
// Every path is a std::filesystem::path built with "/" joins. Functions that depend on the environment
// come in two forms: one takes a UserEnvironment (tests fill it with folders of their own), the plain
// one reads the real environment of the process.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The environment values the per-user folders are derived from. Empty means "not set".
struct UserEnvironment
{
    std::string home;          // $HOME (or the password database's home folder when $HOME is unset)
    std::string xdgDataHome;   // $XDG_DATA_HOME
    std::string xdgConfigHome; // $XDG_CONFIG_HOME
    std::string xdgCacheHome;  // $XDG_CACHE_HOME
    std::string xdgRuntimeDir; // $XDG_RUNTIME_DIR
    std::string tmpDir;        // $TMPDIR
};

// A folder that had to be checked or created; `error` says why there is none.
struct FolderResult
{
    std::filesystem::path path;
    std::string error;

    bool Ok() const { return error.empty(); }
};

// Reads the real environment of this process.
UserEnvironment ReadUserEnvironment();

// The absolute path of the running executable, from /proc/self/exe (an executable replaced on disk while
// running keeps its former name). Empty when it cannot be read.
std::filesystem::path ExecutablePath();

// The folder that holds the running executable; empty when it cannot be read.
std::filesystem::path ExecutableFolder();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::filesystem::path DataHomeFolder(const UserEnvironment& env);
std::filesystem::path DataHomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::filesystem::path ConfigHomeFolder(const UserEnvironment& env);
std::filesystem::path ConfigHomeFolder();

// The user's desktop: the XDG_DESKTOP_DIR line of "user-dirs.dirs" in the config home folder
// ("$HOME/..." or an absolute path in double quotes, backslash escapes allowed, the last line wins),
// else $HOME/Desktop when the file, the line or a usable value is missing.
std::filesystem::path DesktopFolder(const UserEnvironment& env);
std::filesystem::path DesktopFolder();

// Where application menu entries go: <data home>/applications.
std::filesystem::path ApplicationsFolder(const UserEnvironment& env);
std::filesystem::path ApplicationsFolder();

// Where session autostart entries go: <config home>/autostart.
std::filesystem::path AutostartFolder(const UserEnvironment& env);
std::filesystem::path AutostartFolder();

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache.
std::filesystem::path CacheHomeFolder(const UserEnvironment& env);
std::filesystem::path CacheHomeFolder();

// The folder for sockets and other per-session files: $XDG_RUNTIME_DIR when it is an absolute path to a
// folder owned by this user that nobody else may enter (no group or other bits). Otherwise the folder
// "runtime" in PrivateTempFolder ("halvane-<uid>" in the system temporary folder), named after the user
// id, so starts with different XDG_CACHE_HOME or HOME still meet there; both are created 0700
// and checked like PrivateTempFolder's folders: a symlink or a folder of another user is refused, a
// folder of ours with another mode is set back to 0700. Creates nothing else.
FolderResult RuntimeFolder(const UserEnvironment& env);
FolderResult RuntimeFolder();

} // namespace platform
