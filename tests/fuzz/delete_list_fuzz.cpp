// The update program's deletion list, applied to a small installation with a folder and a symlink beside
// it: whatever the list says, nothing outside the installation is removed.
#include "fuzz/fuzz_target.h"

#include "updater/package_install.h"

namespace fs = std::filesystem;

HALVANE_FUZZ_TARGET(delete_list)
{
    const fs::path root = fuzz::EmptyFolder(fuzz::ScratchFolder() / "delete_list");
    const fs::path install = root / "install";
    const fs::path outside = root / "outside";
    fuzz::WriteBytes(install / "a.txt", "a");
    fuzz::WriteBytes(install / "sub" / "b.txt", "b");
    fs::create_directories(install / "empty");
    fuzz::WriteBytes(outside / "victim.txt", "victim");
    fs::create_directories(outside / "empty");
    fuzz::WriteBytes(root / "beside.txt", "beside");
    fs::create_directory_symlink(outside, install / "link");
    fs::create_symlink(outside / "victim.txt", install / "victim-link");
    fuzz::WriteBytes(install / updater::kDeleteListName, fuzz::AsText(data, size));

    updater::ProcessDeleteList(install);

    FUZZ_CHECK(fs::is_regular_file(outside / "victim.txt"));
    FUZZ_CHECK(fs::is_directory(outside / "empty"));
    FUZZ_CHECK(fs::is_regular_file(root / "beside.txt"));
    FUZZ_CHECK(fs::is_directory(install));
    FUZZ_CHECK(!fs::exists(install / updater::kDeleteListName));
    return 0;
}
