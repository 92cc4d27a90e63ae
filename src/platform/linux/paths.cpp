#include "platform/paths.h"

#include "platform/atomic_file.h"
#include "platform/temp_folder.h"
#include "platform/text_lines.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path; relative ones are to be ignored.
fs::path XdgOr(const std::string& value, const fs::path& fallback)
{
    if (!value.empty() && value.front() == '/')
        return fs::path(value);
    return fallback;
}

// The value of `key` in the text of a user-dirs.dirs file, as the XDG user-dirs lookup reads it:
// `KEY="$HOME/sub"` or `KEY="/absolute"`, blanks allowed around the '=', a backslash takes the next
// character literally, and a later line replaces an earlier one. Values of another shape are skipped.
std::optional<fs::path> FindUserDir(std::string_view text, std::string_view key, const fs::path& home)
{
    std::optional<fs::path> found;
    for (const std::string_view line : SplitLines(text, LineEnd::NewLine))
    {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string_view::npos || line.substr(p, key.size()) != key)
            continue;
        p = line.find_first_not_of(" \t", p + key.size());
        if (p == std::string_view::npos || line[p] != '=')
            continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string_view::npos || line[p] != '"')
            continue;
        ++p;

        std::string value;
        bool closed = false;
        for (; p < line.size(); ++p)
        {
            if (line[p] == '"')
            {
                closed = true;
                break;
            }
            if (line[p] == '\\' && p + 1 < line.size())
                ++p;
            value += line[p];
        }
        if (!closed)
            continue;

        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/'))
        {
            std::string rest = value.substr(kHome.size());
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            found = rest.empty() ? home : home / rest;
        }
        else if (!value.empty() && value.front() == '/')
        {
            found = fs::path(value);
        }
    }
    return found;
}

// The runtime folder's second place, in the home folder of the password database.
constexpr char kHomeRuntimeFolderName[] = ".halvane-runtime";

// One field of the password database's entry for `uid`; empty when there is no entry or no such field.
std::string PasswordField(uid_t uid, char* passwd::*field)
{
    std::vector<char> buffer(16384);
    struct passwd entry{};
    struct passwd* result = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->*field)
        return result->*field;
    return {};
}

std::string LookUpAccountHome()
{
    return PasswordField(geteuid(), &passwd::pw_dir);
}

// Looked up once: every reading of the environment needs it, the password database may be a network
// service, and its answer does not change while the process runs.
const std::string& AccountHome()
{
    static const std::string home = LookUpAccountHome();
    return home;
}

FolderResult HomeRuntimeFolder(const UserEnvironment& env)
{
    if (env.accountHome.empty() || env.accountHome.front() != '/')
    {
        FolderProblem problem;
        problem.refusal = FolderRefusal::NoHomeFolder;
        FolderResult none;
        none.error = DescribeFolderProblem(problem);
        none.problems.push_back(std::move(problem));
        return none;
    }
    return CreatePrivateSubfolder(env.accountHome, kHomeRuntimeFolderName);
}

} // namespace

std::string AccountName(unsigned uid)
{
    return PasswordField(static_cast<uid_t>(uid), &passwd::pw_name);
}

UserEnvironment ReadUserEnvironment()
{
    UserEnvironment env;
    env.accountHome = AccountHome();
    env.home = EnvValue("HOME");
    if (env.home.empty())
        env.home = env.accountHome;
    env.xdgDataHome = EnvValue("XDG_DATA_HOME");
    env.xdgConfigHome = EnvValue("XDG_CONFIG_HOME");
    env.xdgCacheHome = EnvValue("XDG_CACHE_HOME");
    env.tmpDir = EnvValue("TMPDIR");
    return env;
}

fs::path ExecutablePath()
{
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    // A running program whose file was replaced (our own update does that) reads as "<path> (deleted)".
    constexpr std::string_view kDeleted = " (deleted)";
    std::string text = path.string();
    if (text.size() > kDeleted.size() && text.ends_with(kDeleted) && !fs::exists(path, ec))
        path = text.substr(0, text.size() - kDeleted.size());
    return path;
}

fs::path ExecutableFolder()
{
    return ExecutablePath().parent_path();
}

fs::path DataHomeFolder(const UserEnvironment& env)
{
    return XdgOr(env.xdgDataHome, fs::path(env.home) / ".local" / "share");
}

fs::path ConfigHomeFolder(const UserEnvironment& env)
{
    return XdgOr(env.xdgConfigHome, fs::path(env.home) / ".config");
}

fs::path DesktopFolder(const UserEnvironment& env)
{
    const fs::path home(env.home);
    // (a missing or unreadable file simply means "no entry")
    FileReadResult file = ReadWholeFile(ConfigHomeFolder(env) / "user-dirs.dirs", 1024 * 1024);
    if (file.ok)
    {
        if (std::optional<fs::path> dir = FindUserDir(file.bytes, "XDG_DESKTOP_DIR", home))
            return *dir;
    }
    return home / "Desktop";
}

fs::path ApplicationsFolder(const UserEnvironment& env)
{
    return DataHomeFolder(env) / "applications";
}

fs::path AutostartFolder(const UserEnvironment& env)
{
    return ConfigHomeFolder(env) / "autostart";
}

fs::path CacheHomeFolder(const UserEnvironment& env)
{
    return XdgOr(env.xdgCacheHome, fs::path(env.home) / ".cache");
}

FolderResult RuntimeFolder(const UserEnvironment& env)
{
    // Named after the user id in the shared temporary folder, so that every start of the user finds it;
    // another user may take that name first (a folder or a symlink of theirs): the checks refuse it, and
    // the folder in the user's own home, where nobody else can put anything, takes its place.
    FolderResult temp = PrivateTempFolderIn(env.sharedTempFolder);
    if (temp.Ok())
    {
        temp = CreatePrivateSubfolder(temp.path, "runtime");
        if (temp.Ok())
            return temp;
    }
    FolderResult home = HomeRuntimeFolder(env);
    home.problems.insert(home.problems.begin(), temp.problems.begin(), temp.problems.end());
    if (!home.Ok())
        home.error = "no runtime folder can be used: " + temp.error + "; " + home.error;
    return home;
}

fs::path EarlierRuntimeFolder(const UserEnvironment& env, const fs::path& runtime)
{
    if (env.accountHome.empty() || env.accountHome.front() != '/')
        return {};
    const fs::path home = fs::path(env.accountHome) / kHomeRuntimeFolderName;
    struct stat st{};
    if (home == runtime || lstat(home.c_str(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return {};
    return home;
}

fs::path DataHomeFolder() { return DataHomeFolder(ReadUserEnvironment()); }
fs::path ConfigHomeFolder() { return ConfigHomeFolder(ReadUserEnvironment()); }
fs::path DesktopFolder() { return DesktopFolder(ReadUserEnvironment()); }
fs::path ApplicationsFolder() { return ApplicationsFolder(ReadUserEnvironment()); }
fs::path AutostartFolder() { return AutostartFolder(ReadUserEnvironment()); }
fs::path CacheHomeFolder() { return CacheHomeFolder(ReadUserEnvironment()); }
FolderResult RuntimeFolder() { return RuntimeFolder(ReadUserEnvironment()); }

} // namespace platform
