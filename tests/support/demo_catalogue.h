// The demo catalogue: a few small games with real packages, manifests and images, written to a folder
// and served by the fake back end to a demo user, for `make run`, end-to-end tests and the standalone
// program. Tests may build it too, to get a consistent set of back-end files.
//
// Folder layout (every file is written only when missing, so a developer may replace any of them):
//   <root>/games/<appid>/package.zip       the game's package, unpacked into "common/<apppath>"
//   <root>/games/<appid>/manifest.acf      the manifest text the back end hands out
//   <root>/games/<appid>/images/<name>.png the game images ("icon", "header", ...)
//   <root>/avatars/<user>.png              the demo user's avatar
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/zip_fixture.h"

namespace testing_support {

class FakeBackend;

struct DemoGame
{
    int appid = 0;
    int storeId = 0;              // the store catalogue's own id of the entry
    std::string title;
    std::string apppath;          // folder below "common"
    std::string description;
    double price = 0.0;
    std::string company;
    std::string created;
    std::string version;          // in the manifest and the update information alike: no update offered
    std::uint64_t playtime = 0;   // seconds, as the profile reports them
    std::string lastPlayed;       // "YYYY-MM-DD hh:mm:ss", empty for never
    std::uint32_t colour = 0;     // 0xRRGGBB, the main colour of its images
    bool native = false;          // the built demo game (demo_game with libOskelAPI.so) instead of a script
};

struct DemoCatalogue
{
    std::filesystem::path root;
    std::vector<DemoGame> games;
    std::string userName = "demo";
    std::string launcherVersion;  // the launcher's and the update program's built-in versions
    std::string updaterVersion;
};

// The image names the launcher's screens ask for, and their sizes in the demo.
struct DemoImageSize
{
    const char* name;
    int width;
    int height;
};
inline constexpr std::array<DemoImageSize, 5> kDemoImages = {{
    {"icon", 64, 64},
    {"header", 460, 215},
    {"logo", 320, 120},
    {"library_hero", 960, 310},
    {"library_600x900", 300, 450},
}};

// The built-in demo games (appids 1001, 1002, 1003 run a script; 1004 is the native demo game that talks to
// the launcher through the game API library; Russian and English titles).
std::vector<DemoGame> DemoGames();

// Writes every missing file of the demo catalogue below `root` (each through a temporary file renamed
// into place) and returns the catalogue. Files already there are kept. Throws std::runtime_error when a
// file cannot be written.
DemoCatalogue BuildDemoCatalogue(const std::filesystem::path& root);

// The catalogue in a folder beside the running test program, shared by all its tests (each a process of
// its own, some at the same time), for tests that only read its files: the first one builds it, the
// others find it there. The processes take turns on a lock file beside the folder, and the folder is made
// afresh when the program, the native demo game or its game API library changed since it was built.
// Throws std::runtime_error like BuildDemoCatalogue.
DemoCatalogue BuildSharedDemoCatalogue();

// Pieces of the catalogue, for tests that check them or build variants.
std::string DemoManifestText(const DemoGame& game);
std::vector<ZipFixtureEntry> DemoPackageEntries(const DemoGame& game);
// A valid RGBA PNG of the given size: a diagonal gradient from `colour` to a darker shade, with a lighter
// frame, written with zlib alone.
std::string MakeDemoPng(int width, int height, std::uint32_t colour);

std::filesystem::path DemoPackagePath(const DemoCatalogue& catalogue, int appid);
std::filesystem::path DemoManifestPath(const DemoCatalogue& catalogue, int appid);
std::filesystem::path DemoImagePath(const DemoCatalogue& catalogue, int appid, const std::string& name);
std::filesystem::path DemoAvatarPath(const DemoCatalogue& catalogue);
// The avatar's path on the server, as the profile reports it.
std::string DemoAvatarUrl(const DemoCatalogue& catalogue);

// Adds the back-end routes of the catalogue to `backend` (see the route list in demo_catalogue.cpp).
// File replies read their file at each request, so a replaced file is served at once. Packages go out at
// `packageBytesPerSecond` (0: at once), so that a download can be watched.
void AddDemoRoutes(FakeBackend& backend, const DemoCatalogue& catalogue, std::size_t packageBytesPerSecond = 0);

} // namespace testing_support
