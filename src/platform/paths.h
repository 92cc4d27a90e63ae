// Where things live: the executable's own folder and the per-user folders of the desktop.
//
// Every path is a std::filesystem::path built with "/" joins. Functions that depend on the environment
// come in two forms: one takes a UserEnvironment (tests fill it with folders of their own), the plain
// one reads the real environment of the process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The values the per-user folders are derived from. Empty means "not set".
struct UserEnvironment
{
    std::string home;          // $HOME (or the password database's home folder when $HOME is unset)
    std::string xdgDataHome;   // $XDG_DATA_HOME
    std::string xdgConfigHome; // $XDG_CONFIG_HOME
    std::string xdgCacheHome;  // $XDG_CACHE_HOME
    std::string tmpDir;        // $TMPDIR
    // The two places of the runtime folder, which no variable of the environment moves: the system's
    // shared temporary folder (never $TMPDIR) and this user's home folder in the password database (never
    // $HOME). Fields only so that tests can use folders of their own.
    std::string sharedTempFolder = "/tmp";
    std::string accountHome;
};

// Why a folder that must be a private folder of ours is not used.
enum class FolderRefusal
{
    OtherUser,         // it belongs to another user (`owner`)
    SymbolicLink,      // the name is a symbolic link
    NotAFolder,        // the name is something else than a folder
    CannotCreate,      // it is missing and could not be made (`systemError`)
    CannotOpen,        // it could not be opened (`systemError`)
    CannotMakePrivate, // its mode could not be set to 0700 (`systemError`)
    NoHomeFolder,      // the password database names no home folder for this user (`path` is empty)
    // The name is a symbolic link (inside our folders, where one to a folder of ours closed to others is
    // used) that leads to a folder group or others may write, to a folder of another user (`owner`), to
    // something that is not a folder, or to nothing.
    LinkToFolderOthersCanWrite,
    LinkToOtherUsersFolder,
    LinkToNonFolder,
    DanglingLink,
    OpenToOthers,      // group or others may write to it (and it has no sticky bit)
    NotAFile,          // a file to be started or read is something else than a plain file
};

struct FolderProblem
{
    std::filesystem::path path;
    FolderRefusal refusal = FolderRefusal::CannotOpen;
    unsigned owner = 0;      // OtherUser, LinkToOtherUsersFolder: the owner's user id
    // OtherUser, LinkToOtherUsersFolder: how the owner is named to a person: the account's name in the
    // password database, or the user id where the database knows no name for it.
    std::string ownerName;
    std::string systemError; // the system's text for the failed call
    // OpenToOthers: when only the group may write, the group's name (or its id where the group database
    // knows no name for it); empty when others may write.
    std::string groupName;
    // OpenToOthers with `groupName`: the group is refused because its accounts could not be learned for
    // certain (its database entry or the password database could not be read in full), not because another
    // member was found.
    bool groupUnchecked = false;
    // OpenToOthers: only the folder's default access list lets others write, to what is made in it (its
    // mode and its own list are closed), so only removing that list closes it.
    bool defaultList = false;
    bool file = false;       // the refused name is a file (a game's program or manifest), not a folder
};

// A folder that had to be checked or created; `error` says why there is none. `problems` holds each
// folder that was refused on the way, in the order they were tried (also when another one served).
struct FolderResult
{
    std::filesystem::path path;
    std::string error;
    std::vector<FolderProblem> problems{};

    bool Ok() const { return error.empty(); }
};

// The name of the account `uid` in the password database; empty when the database knows none.
std::string AccountName(unsigned uid);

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

// The folder of the instance lock and the game API's socket, where every start of this user must meet:
// "<shared temp folder>/halvane-<uid>/runtime" ("/tmp/halvane-<uid>/runtime"), else, when another user
// or a symlink holds one of those names, "<account home>/.halvane-runtime". No environment variable
// moves either ($TMPDIR, $XDG_RUNTIME_DIR and $HOME differ between a desktop session and an ssh, su or
// container shell of the same user). Each folder is created 0700 and checked like PrivateTempFolder's:
// a symlink, a file or a folder of another user is refused, a folder of ours with another mode is set
// back to 0700. With both refused, `error` and `problems` name every refused folder and why. Creates
// nothing else.
FolderResult RuntimeFolder(const UserEnvironment& env);
FolderResult RuntimeFolder();

// The home's runtime folder when it exists as a private folder of ours and is not `runtime`: a launcher
// that started while the temporary folder's name was refused runs on there after the name became free
// again, and later starts must still find it. Empty otherwise. Creates and changes nothing.
std::filesystem::path EarlierRuntimeFolder(const UserEnvironment& env, const std::filesystem::path& runtime);

} // namespace platform
