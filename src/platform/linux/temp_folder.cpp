#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

// Creates `path` 0700 when missing and accepts it only when it is a real folder owned by us; a folder of
// ours with another mode is set to 0700. The checks and the mode change go through one descriptor opened
// without following symlinks, so the name cannot be swapped between the check and the change.
std::string CheckPrivateFolder(const fs::path& path)
{
    std::string problem;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        const int error = errno;
        return "cannot create folder " + path.string() + ": " + ErrnoText(error);
    }
    // (with O_DIRECTORY a symlink fails as "not a folder"; look first only to say what it is)
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "refusing " + path.string() + ": it is a symbolic link";
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOTDIR || errno == ELOOP)
            return "refusing " + path.string() + ": it is not a folder";
        const int error = errno;
        return "cannot open folder " + path.string() + ": " + ErrnoText(error);
    }
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        problem = "refusing " + path.string() + ": it is not a folder";
    else if (st.st_uid != geteuid())
        problem = "refusing " + path.string() + ": it belongs to user " + std::to_string(st.st_uid);
    else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
        error = errno;
    close(fd);
    if (error != 0)
        problem = "cannot make folder " + path.string() + " private: " + ErrnoText(error);
    return problem;
}

FolderResult EnsurePrivateFolder(const fs::path& path)
{
    std::string error = CheckPrivateFolder(path);
    if (!error.empty())
        return {{}, std::move(error)};
    return {path, {}};
}

} // namespace

fs::path SystemTempBase(const UserEnvironment& env)
{
    std::error_code ec;
    if (!env.tmpDir.empty() && env.tmpDir.front() == '/' && fs::is_directory(env.tmpDir, ec))
        return fs::path(env.tmpDir);
    return fs::path("/tmp");
}

FolderResult PrivateTempFolder(const UserEnvironment& env)
{
    return EnsurePrivateFolder(SystemTempBase(env) / ("halvane-" + std::to_string(geteuid())));
}

FolderResult PrivateTempFolder()
{
    return PrivateTempFolder(ReadUserEnvironment());
}

FolderResult CreatePrivateSubfolder(const fs::path& parent, std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return {{}, "refusing folder name \"" + std::string(name) + "\": it must be one plain name"};
    return EnsurePrivateFolder(parent / std::string(name));
}

} // namespace platform
