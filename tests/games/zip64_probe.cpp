// zip64_probe: unpacks a package the way the download queue does (DownloadManager::UnzipFile, which every
// unpacking path shares through the zip module), for bench/zip64_check.sh; built with the tests but not
// one of them.
//
//   zip64_probe ARCHIVE TARGET     exit code 0 when the whole package unpacked

#include <chrono>
#include <cstdio>

#include "core/logger.h"
#include "games/download_manager.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zip64_probe ARCHIVE TARGET\n");
        return 1;
    }
    LogOpen("/dev/stderr", LogLevel::Info, true);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = DownloadManager::UnzipFile(argv[1], argv[2], {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s in %.1f s\n", ok ? "unpacked" : "FAILED", seconds);
    return ok ? 0 : 2;
}
