// What may stand at "<chosen folder>/KZL-Ruzod" when a library is added in a chosen folder, planted for
// the tests of adding one: the places refused before anything is made (another user's folder open to all,
// the user's link to a folder others can write, a folder whose default access list lets another user
// write, a link that leads nowhere, a file) and the places taken (a folder of the user's own, the user's
// link to a folder of theirs closed to others). Modes are set explicitly, whatever the umask.
#pragma once

#include "platform/paths.h"
#include "support/access_list.h"
#include "support/linked_folder.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct LibraryPlace
{
    std::string what;
    std::filesystem::path chosen;  // the folder chosen: "KZL-Ruzod" is planted in it
    // Makes `chosen` (closed to others) and plants the place; empty, or why it cannot be planted here
    // (handing a folder to another user needs root; a default access list needs a file system that keeps
    // them and maps the other user).
    std::function<std::string()> plant;
    // Refused: the folder the refusal names (where a link leads, for a link to a folder others can write),
    // why, and whether by its default access list. Empty: the library is made, its marker in `library`.
    std::filesystem::path refused;
    platform::FolderRefusal refusal = platform::FolderRefusal::CannotOpen;
    bool defaultList = false;
    std::filesystem::path library;
};

// The places, each in a chosen folder of its own below `root` (which must exist, closed to others); the
// folders links lead to are made in "<root>/elsewhere".
inline std::vector<LibraryPlace> LibraryPlaces(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    using platform::FolderRefusal;
    // (the chosen folder, made closed to others, and "KZL-Ruzod" in it)
    // (the chosen folder and where links lead, made closed to others; "KZL-Ruzod" in the chosen folder)
    const fs::path elsewhere = root / "elsewhere";
    const auto make = [root, elsewhere](const char* name) {
        const fs::path chosen = root / name;
        for (const fs::path& folder : {chosen, elsewhere})
        {
            fs::create_directories(folder);
            chmod(folder.c_str(), 0755);
        }
        return chosen / "KZL-Ruzod";
    };
    const auto at = [root](const char* name) { return root / name / "KZL-Ruzod"; };
    return {
        {"another user's folder open to all", root / "theirs",
         [=] {
             if (geteuid() != 0)
                 return std::string("only root can hand a folder to another user");
             const fs::path place = make("theirs");
             fs::create_directory(place);
             chmod(place.c_str(), 0777);
             return chown(place.c_str(), 65534, 65534) == 0 ? std::string() : std::string(std::strerror(errno));
         },
         at("theirs"), FolderRefusal::OtherUser, false, {}},
        {"the user's link to a folder others can write", root / "linked open",
         [=] {
             const fs::path place = make("linked open");
             fs::create_directory(elsewhere / "open");
             chmod((elsewhere / "open").c_str(), 0777);
             fs::create_directory_symlink(elsewhere / "open", place);
             return std::string();
         },
         elsewhere / "open", FolderRefusal::OpenToOthers, false, {}},
        {"a folder whose default access list lets another user write", root / "listed",
         [=] {
             const fs::path place = make("listed");
             fs::create_directory(place);
             chmod(place.c_str(), 0755);
             const int planted =
                 WriteAccessList(place, "u::rwx,u:" + std::to_string(geteuid() + 1) + ":rwx,g::r-x,m::rwx,o::r-x", true);
             return planted == 0 ? std::string() : "no default access list here: " + std::string(std::strerror(planted));
         },
         at("listed"), FolderRefusal::OpenToOthers, true, {}},
        {"a link that leads nowhere", root / "dangling",
         [=] {
             fs::create_directory_symlink(elsewhere / "gone", make("dangling"));
             return std::string();
         },
         at("dangling"), FolderRefusal::DanglingLink, false, {}},
        {"a file", root / "file",
         [=] {
             WriteFile(make("file"), "the user's");
             return std::string();
         },
         at("file"), FolderRefusal::NotAFolder, false, {}},
        {"a folder of the user's own", root / "own",
         [=] {
             const fs::path place = make("own");
             fs::create_directory(place);
             chmod(place.c_str(), 0755);
             return std::string();
         },
         {}, FolderRefusal::CannotOpen, false, at("own") / "norvolibary"},
        {"the user's link to a folder of theirs closed to others", root / "linked own",
         [=] {
             PlantLinkedFolder(elsewhere, make("linked own"), LinkedFolder::ClosedWay);
             return std::string();
         },
         {}, FolderRefusal::CannotOpen, false, elsewhere / "own/target/norvolibary"},
    };
}

} // namespace testing_support
