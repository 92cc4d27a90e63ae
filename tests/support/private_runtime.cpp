// halvane-private-runtime [--bind FOLDER] PROGRAM [ARGUMENT...]
//
// Runs PROGRAM in a mount namespace of its own in which "/tmp/halvane-<uid>", this user's folder in the
// shared temporary folder that holds the launcher's runtime folder, is FOLDER, or without --bind an empty
// folder in memory that goes away with the namespace. No variable of the environment moves the runtime
// folder (every start of the user must find it), so this is how the tests keep the launchers and games
// they start apart from each other and from a launcher the developer runs. PROGRAM keeps this process's
// id. The name is made in /tmp when it is missing. Needs root or unprivileged user namespaces.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFailure = 125;

int Fail(const std::string& what, int error)
{
    std::fprintf(stderr, "halvane-private-runtime: %s: %s\n", what.c_str(), std::strerror(error));
    return kFailure;
}

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A user namespace that maps only this user onto itself, and a mount namespace owned by it.
bool EnterNamespaces(uid_t uid, gid_t gid)
{
    if (uid == 0)
        return unshare(CLONE_NEWNS) == 0;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    return WriteProcFile("/proc/self/setgroups", "deny") &&
           WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* bindFolder = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--bind") == 0)
    {
        bindFolder = argv[2];
        first = 3;
    }
    if (first >= argc)
    {
        std::fprintf(stderr, "usage: halvane-private-runtime [--bind FOLDER] PROGRAM [ARGUMENT...]\n");
        return kFailure;
    }

    const uid_t uid = geteuid();
    const std::string target = "/tmp/halvane-" + std::to_string(uid);
    if (mkdir(target.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail("cannot create " + target, errno);
    struct stat st{};
    if (lstat(target.c_str(), &st) != 0)
        return Fail("cannot look at " + target, errno);
    if (!S_ISDIR(st.st_mode))
        return Fail(target + " is not a folder", ENOTDIR);

    if (!EnterNamespaces(uid, getegid()))
        return Fail("cannot enter a mount namespace of its own", errno);
    // (nothing mounted here reaches the namespace the tests were started in)
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("cannot make the mounts private", errno);
    const int mounted = bindFolder ? mount(bindFolder, target.c_str(), nullptr, MS_BIND, nullptr)
                                   : mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700");
    if (mounted != 0)
        return Fail("cannot mount over " + target, errno);

    execvp(argv[first], argv + first);
    return Fail(std::string("cannot start ") + argv[first], errno);
}
