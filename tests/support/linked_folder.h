// A folder of the launcher's moved elsewhere and linked back, in the three ways the tests of its users
// try: to a folder of ours whose whole way is closed to others (used), to one that lies in a folder others
// can write (refused: whoever can write there can swap our folder for theirs between the check and the
// use), and through a second link into such a folder (refused alike). Modes are set explicitly, whatever
// the umask.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace testing_support {

enum class LinkedFolder
{
    ClosedWay,          // <scratch>/own (0755)/target (0755)
    InFolderOthersCanWrite,   // <scratch>/shared (0777, not sticky)/target (0755)
    LinkIntoFolderOthersCanWrite, // <scratch>/hop, a link to the above
};

inline const char* Describe(LinkedFolder kind)
{
    switch (kind)
    {
    case LinkedFolder::ClosedWay:
        return "a link to a folder of ours in a folder closed to others";
    case LinkedFolder::InFolderOthersCanWrite:
        return "a link to a folder of ours in a folder others can write";
    case LinkedFolder::LinkIntoFolderOthersCanWrite:
        return "a link to a link into a folder others can write";
    }
    return "";
}

inline constexpr LinkedFolder kLinkedFolders[] = {LinkedFolder::ClosedWay, LinkedFolder::InFolderOthersCanWrite,
                                                  LinkedFolder::LinkIntoFolderOthersCanWrite};

// Puts a symlink at `link` (its parent made when missing) that leads, as `kind` says, to a fresh empty
// folder below `scratch`, and returns that folder's real path. `scratch` must exist, closed to others.
inline std::filesystem::path PlantLinkedFolder(const std::filesystem::path& scratch, const std::filesystem::path& link,
                                               LinkedFolder kind)
{
    namespace fs = std::filesystem;
    const bool closed = kind == LinkedFolder::ClosedWay;
    const fs::path parent = scratch / (closed ? "own" : "shared");
    const fs::path target = parent / "target";
    fs::create_directories(target);
    chmod(parent.c_str(), closed ? 0755 : 0777);
    chmod(target.c_str(), 0755);
    fs::create_directories(link.parent_path());
    if (kind == LinkedFolder::LinkIntoFolderOthersCanWrite)
    {
        fs::create_directory_symlink(target, scratch / "hop");
        fs::create_directory_symlink(scratch / "hop", link);
    }
    else
    {
        fs::create_directory_symlink(target, link);
    }
    return fs::canonical(target);
}

} // namespace testing_support
