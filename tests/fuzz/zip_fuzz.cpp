// Zip extraction into a sandbox folder. The first byte picks the options (the callers use every
// combination), the rest is the archive. Whatever the archive holds, nothing is written outside the
// target, no symlink is created, and a failed extraction names its failure.
#include "fuzz/fuzz_target.h"

#include "platform/zip.h"

namespace fs = std::filesystem;

HALVANE_FUZZ_TARGET(zip)
{
    if (size == 0)
        return 0;
    const fs::path root = fuzz::EmptyFolder(fuzz::ScratchFolder() / "zip");
    const fs::path target = root / "target";
    const fs::path archive = root / "in.zip";
    fuzz::WriteBytes(archive, fuzz::AsText(data + 1, size - 1));
    fs::create_directories(root / "outside");
    fs::create_directories(target);
    // (an existing symlink inside the target must never be followed)
    fs::create_directory_symlink(root / "outside", target / "link");

    platform::ZipExtractOptions options;
    options.directoryAttributeIsFolder = (data[0] & 1) != 0;
    options.emptyEntryWithoutDotIsFolder = (data[0] & 2) != 0;
    options.leadingSeparatorIsRelative = (data[0] & 4) != 0;
    options.applyUnixMode = (data[0] & 8) != 0;
    uint64_t lastBytes = 0;
    options.progress = [&](uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone, uint64_t bytesTotal) {
        FUZZ_CHECK(entriesDone <= entriesTotal);
        FUZZ_CHECK(bytesDone >= lastBytes);
        (void)bytesTotal;
        lastBytes = bytesDone;
        return (data[0] & 16) == 0 || entriesDone < 2; // (some runs cancel)
    };
    const platform::ZipExtractResult result = platform::ExtractZip(archive, target, options);
    FUZZ_CHECK(result.ok || !result.error.empty());

    // Nothing beside the target and the archive, nothing in the outside folder, no symlink but ours.
    std::error_code ec;
    size_t besideTarget = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
    {
        (void)entry;
        ++besideTarget;
    }
    FUZZ_CHECK(besideTarget == 3);
    FUZZ_CHECK(fs::is_empty(root / "outside"));
    for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            FUZZ_CHECK(it->path() == target / "link");
        // (folders stay open to us, so the sandbox can always be emptied)
        if (fs::is_directory(status))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    return 0;
}
