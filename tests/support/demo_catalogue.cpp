// The demo catalogue and the back-end routes that serve it.
//
// Routes (all GET; "Bearer" = needs "Authorization: Bearer <any non-empty token>", else 401):
//   /api/ping                           {"status":"ok"}
//   /api/launcher/version               {"url":"/pkg/launcher.zip","version":"<launcher version>"}
//   /api/updater/version                {"url":"/pkg/updater.zip","version":"<updater version>"}
//   /api/games                          the store catalogue (array)
//   /api/profile                        Bearer: the demo user with every demo game owned
//   /api/games/<appid>/download         the package (zip; Range honoured)
//   /api/games/<appid>/update/download  the same package
//   /api/games/<appid>/manifest         the manifest text
//   /api/games/<appid>/update/info      {"version":"<the manifest's version>"}
//   /api/games/<appid>/icons/<name>     the game images (PNG; names as in kDemoImages)
//   /media/avatars/<user>.png           the avatar named by the profile
// and the account, store, community, social and cloud-save routes of fake_routes_online.h.
//
// Index
// [SECTION] The demo games
// [SECTION] PNG writer
// [SECTION] Packages and manifests
// [SECTION] Writing the catalogue folder
// [SECTION] Routes: connection and versions
// [SECTION] Routes: store and profile
// [SECTION] Routes: game files
// [SECTION] Route table

#include "support/demo_catalogue.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include "support/fake_backend.h"
#include "support/fake_routes_online.h"

#ifndef HALVANE_DEMO_LAUNCHER_VERSION
#error "HALVANE_DEMO_LAUNCHER_VERSION must come from the build"
#endif
#if !defined(HALVANE_DEMO_GAME_PROGRAM) || !defined(HALVANE_DEMO_GAME_API_LIBRARY)
#error "the demo game's program and game API library paths must come from the build"
#endif
#ifndef HALVANE_DEMO_UPDATER_VERSION
#error "HALVANE_DEMO_UPDATER_VERSION must come from the build"
#endif

namespace testing_support {

namespace fs = std::filesystem;
using nlohmann::json;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] The demo games
//-----------------------------------------------------------------------------------------------------------

std::vector<DemoGame> DemoGames()
{
    // The fourth entry alone carries a trailing true; the other three leave that member at its
    // default, and that member is what DemoManifestText and DemoPackageEntries test as
    // game.native.
    return {
        {1001, 1, "Северный рубеж", "NorthernFrontier",
         "Стратегия о защите северной крепости от бесконечной зимы.", 0.0, "Halvane Demo Studio", "2024-03-14",
         "1.0.0", 5400, "2024-11-02 19:45:00", 0x3A6EA5},
        {1002, 2, "Pixel Harbor", "PixelHarbor", "A cosy harbour-building game in chunky pixels.", 199.99,
         "Halvane Demo Studio", "2023-09-01", "1.2.0", 720, "2024-10-28 12:05:30", 0xD9822B},
        {1003, 3, "Тайна старого маяка", "LighthouseMystery", "Детективное приключение на затерянном острове.",
         349.0, "Halvane Demo Studio", "2025-01-20", "0.9.1", 0, "", 0x4C9A6A},
        {1004, 4, "Ночной экспресс", "NightExpress", "A short native demo that reports itself to the launcher.",
         0.0, "Halvane Demo Studio", "2025-06-01", "1.0.0", 0, "", 0x6B4FA0, true},
    };
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] PNG writer
//-----------------------------------------------------------------------------------------------------------

namespace {

// Writes the four bytes most significant first, as PNG stores every integer: 800 gives 00 00 03
// 20.
void AppendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A chunk is laid out as length, four type letters, data, then CRC, so `type` must hold at least
// four characters; the terminating null is never copied.
void AppendChunk(std::string& png, const char type[4], const std::string& data)
{
    // The length counts the data only. An empty IEND gets 00 00 00 00.
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    // The chunk's CRC covers its type and data, not its length.
    AppendBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

// Picks one 8-bit channel out of a 0xRRGGBB value: shift 16 is red, 8 green, 0 blue. For 0x3A6EA5
// at shift 16 it gives 0x3A.
std::uint8_t Channel(std::uint32_t colour, int shift)
{
    return static_cast<std::uint8_t>((colour >> shift) & 0xFF);
}

} // namespace

// Builds an opaque 8-bit RGBA picture in one flat colour, darkened along the diagonal and ringed
// by a lighter two-pixel frame. Width or height of zero or less throws invalid_argument, so an
// empty image is never produced.
std::string MakeDemoPng(int width, int height, std::uint32_t colour)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("MakeDemoPng: empty image");

    // Scanlines of RGBA, each led by filter type 0 (none).
    std::string raw;
    // Each row is one filter byte plus four bytes per pixel: 184x184 reserves 184 * 737 = 135608
    // bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    // x + y runs up to width + height - 2, so shade falls from 1.0 at the top-left pixel to 0.4 at
    // the bottom-right. max(1, ...) keeps a 1x1 image, where the sum is 0, from dividing by zero.
    const float span = static_cast<float>(std::max(1, width + height - 2));
    for (int y = 0; y < height; ++y)
    {
        // Filter type 0 on every row lets the bytes go to deflate exactly as the pixels are laid
        // out.
        raw.push_back('\0');
        for (int x = 0; x < width; ++x)
        {
            // The outer two pixels on every side form the frame. An image of four pixels or less
            // across is frame throughout.
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            const float shade = 1.0f - 0.6f * static_cast<float>(x + y) / span;
            for (int shift : {16, 8, 0})
            {
                const float c = Channel(colour, shift);
                // Frame pixels sit halfway between the colour and white: channel 0x3A (58) becomes
                // (58 + 255) / 2 = 156.5, truncated to 156. Inside the frame a channel of 165 at
                // shade 0.4 becomes 66.
                const float value = frame ? (c + 255.0f) / 2.0f : c * shade;
                raw.push_back(static_cast<char>(static_cast<std::uint8_t>(value)));
            }
            // Alpha is always 255, so no pixel is transparent.
            raw.push_back(static_cast<char>(0xFF));
        }
    }

    // compressBound gives deflate's worst-case size for the buffer. compress2 overwrites
    // packedSize with the real length, which the resize below trims to.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("MakeDemoPng: compress2 failed");
    packed.resize(packedSize);

    // IHDR data is 13 bytes: width and height as four bytes each, then five single bytes.
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits per channel, RGBA, deflate, no filter set, no interlace

    // The fixed 8-byte PNG signature, written as a C string. Its first null would be the
    // terminator, but it holds no zero byte, so all eight bytes are kept.
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    // IEND has no data; its CRC covers only the letters "IEND".
    AppendChunk(png, "IEND", "");
    return png;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Packages and manifests
//-----------------------------------------------------------------------------------------------------------

std::string DemoManifestText(const DemoGame& game)
{
    // One key=value per line after a comment line carrying the title. executelaunch names
    // "demo_game" or "game.sh", the same names DemoPackageEntries gives the program entry, so the
    // manifest always points at a file in the package.
    return "// " + game.title + "\n"
           "appid=" + std::to_string(game.appid) + "\n"
           "title=" + game.title + "\n"
           "apppath=" + game.apppath + "\n"
           "company=" + game.company + "\n"
           "created=" + game.created + "\n"
           "version=" + game.version + "\n"
           "executelaunch=" + (game.native ? "demo_game" : "game.sh") + "\n";
}

namespace {

// Bytes that do not compress, so the package has some weight and a download shows progress.
std::string NoiseBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    // Multiplying by an odd constant is one-to-one modulo 2^32. Distinct appids therefore start
    // from distinct states, and each game's data differs but is identical from build to build.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        // Only the top byte of each step is kept. The low bits of a power-of-two-modulus step like
        // this repeat with short periods.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

// Native games ship the two built files read from the paths the build defines; reading either one
// throws runtime_error when it fails. Other games get a generated script, an explicit data/
// directory entry and 256 KiB of noise. The modes are Unix type and permission bits: 0100755 is an
// executable regular file, 040755 a directory.
std::vector<ZipFixtureEntry> DemoPackageEntries(const DemoGame& game)
{
    if (game.native)
    {
        // The built program and the game API library it loads from its own folder.
        const auto read = [](const char* path) {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                throw std::runtime_error(std::string("demo catalogue: cannot read ") + path);
            // The extra parentheses around the first iterator stop the line being parsed as a
            // function declaration. The whole file is read into one string.
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        return {
            {.name = "demo_game", .data = read(HALVANE_DEMO_GAME_PROGRAM), .unixMode = 0100755},
            {.name = "libOskelAPI.so", .data = read(HALVANE_DEMO_GAME_API_LIBRARY), .unixMode = 0100755},
            {.name = "readme.txt", .data = game.title + "\n\n" + game.description + "\n", .unixMode = 0100644},
        };
    }
    // The package's root is the game's folder: the installer unpacks it into "common/<apppath>".
    const std::string script = "#!/bin/sh\n"
                               "# " + game.title + " (demo): runs a few seconds and leaves a save file.\n"
                               "cd \"$(dirname \"$0\")\" || exit 1\n"
                               "echo \"" + game.title + " " + game.version + " started\"\n"
                               "mkdir -p saves\n"
                               "sleep 5\n"
                               "date > saves/last_session.txt\n";
    const std::string readme = game.title + "\n\n" + game.description + "\n";
    return {
        {.name = "game.sh", .data = script, .unixMode = 0100755},
        {.name = "data/", .data = "", .unixMode = 040755, .dosDirectory = true},
        {.name = "data/level1.dat", .data = NoiseBytes(256 * 1024, static_cast<std::uint32_t>(game.appid)),
         .unixMode = 0100644},
        {.name = "readme.txt", .data = readme, .unixMode = 0100644},
    };
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Writing the catalogue folder
//-----------------------------------------------------------------------------------------------------------

fs::path DemoPackagePath(const DemoCatalogue& catalogue, int appid)
{
    // Layout under the root: games/<appid>/package.zip, manifest.acf and images/<name>.png, and
    // avatars/<user>.png. The route handlers read the files at these same paths.
    return catalogue.root / "games" / std::to_string(appid) / "package.zip";
}

fs::path DemoManifestPath(const DemoCatalogue& catalogue, int appid)
{
    return catalogue.root / "games" / std::to_string(appid) / "manifest.acf";
}

fs::path DemoImagePath(const DemoCatalogue& catalogue, int appid, const std::string& name)
{
    return catalogue.root / "games" / std::to_string(appid) / "images" / (name + ".png");
}

fs::path DemoAvatarPath(const DemoCatalogue& catalogue)
{
    return catalogue.root / "avatars" / (catalogue.userName + ".png");
}

// Both the profile's avatar_url and the avatar route in AddDemoRoutes are built here, so they
// always agree.
std::string DemoAvatarUrl(const DemoCatalogue& catalogue)
{
    return "/media/avatars/" + catalogue.userName + ".png";
}

namespace {

// Writes `path` through a temporary file beside it unless it exists. `write` fills the temporary file.
template <typename WriteFn>
void CreateIfMissing(const fs::path& path, WriteFn write)
{
    // exists with an error_code returns false on error, so a path that cannot be checked is
    // treated as missing and rebuilt.
    std::error_code ec;
    if (fs::exists(path, ec))
        return;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        throw std::runtime_error("demo catalogue: cannot create " + path.parent_path().string() + ": " + ec.message());
    // The temporary sits in the same directory, so the rename stays on one file system and
    // replaces the target in a single step. A reader never sees a half-written file, and an
    // interrupted build leaves the final path absent for the next run to redo.
    const fs::path temporary = path.string() + ".tmp";
    write(temporary);
    fs::rename(temporary, path, ec);
    if (ec)
    {
        // The temporary is removed before throwing, so a failed rename leaves neither file behind.
        fs::remove(temporary, ec);
        throw std::runtime_error("demo catalogue: cannot write " + path.string());
    }
}

// Writes `path` with the bytes `make()` returns unless it exists (they are only made when needed: the
// pictures take a while).
template <typename MakeFn>
void CreateFileIfMissing(const fs::path& path, MakeFn make)
{
    // make() runs only inside the writer, which CreateIfMissing calls after its existence check,
    // so costly pictures are skipped for files already present.
    CreateIfMissing(path, [&](const fs::path& temporary) {
        const std::string bytes = make();
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The check comes after close, so errors that appear only when the buffer is flushed are
        // caught as well.
        if (!out)
            throw std::runtime_error("demo catalogue: cannot write " + temporary.string());
    });
}

// What a shared catalogue folder was built by: the running program and the native game's two files, each
// with its modification time.
std::string SharedCatalogueBuilder(const fs::path& program)
{
    // last_write_time with an error_code returns the minimum file time on failure instead of
    // throwing. A missing file still yields a fixed line, and the stamp changes when a file
    // appears or disappears.
    std::error_code ec;
    std::string text;
    for (const fs::path& file : {program, fs::path(HALVANE_DEMO_GAME_PROGRAM), fs::path(HALVANE_DEMO_GAME_API_LIBRARY)})
        text += file.string() + " " + std::to_string(fs::last_write_time(file, ec).time_since_epoch().count()) + "\n";
    return text;
}

} // namespace

// Fills in the catalogue's data and writes only the files that are missing. Existing files are
// kept, so calling this again on a complete folder touches no file.
DemoCatalogue BuildDemoCatalogue(const fs::path& root)
{
    DemoCatalogue catalogue;
    catalogue.root = root;
    catalogue.games = DemoGames();
    catalogue.launcherVersion = HALVANE_DEMO_LAUNCHER_VERSION;
    catalogue.updaterVersion = HALVANE_DEMO_UPDATER_VERSION;

    for (const DemoGame& game : catalogue.games)
    {
        // (the native game's package follows a rebuilt program)
        std::error_code ec;
        // A missing package reads as the minimum time, so the comparison is true and the remove
        // fails silently; a missing program reads as the minimum and never triggers it. The same
        // error_code is reused and never checked.
        if (game.native && fs::last_write_time(HALVANE_DEMO_GAME_PROGRAM, ec) > fs::last_write_time(DemoPackagePath(catalogue, game.appid), ec))
            fs::remove(DemoPackagePath(catalogue, game.appid), ec);
        // BuildZip writes straight into the temporary, which CreateIfMissing then renames into
        // place.
        CreateIfMissing(DemoPackagePath(catalogue, game.appid),
                        [&](const fs::path& temporary) { BuildZip(temporary, DemoPackageEntries(game)); });
        CreateFileIfMissing(DemoManifestPath(catalogue, game.appid), [&] { return DemoManifestText(game); });
        for (const DemoImageSize& image : kDemoImages)
            CreateFileIfMissing(DemoImagePath(catalogue, game.appid, image.name),
                                [&] { return MakeDemoPng(image.width, image.height, game.colour); });
    }
    // The avatar does not depend on any game; it is 184x184 in one fixed colour.
    CreateFileIfMissing(DemoAvatarPath(catalogue), [] { return MakeDemoPng(184, 184, 0x8E5BB5); });
    return catalogue;
}

// Keeps one catalogue folder beside the running executable for every test process that calls this.
// An exclusive flock on a lock file makes concurrent callers build it one at a time.
DemoCatalogue BuildSharedDemoCatalogue()
{
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running program, so each test binary gets its own
    // folder.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::runtime_error("demo catalogue: cannot find the running program: " + ec.message());
    const fs::path root = program.string() + ".demo-catalogue";
    const std::string lockPath = program.string() + ".demo-catalogue.lock";
    // (closing the descriptor, on every way out, gives the lock back)
    struct LockFile
    {
        int fd;
        ~LockFile()
        {
            if (fd >= 0)
                close(fd);
        }
    } const lock{open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.fd < 0)
        throw std::runtime_error("demo catalogue: cannot open " + lockPath);
    // flock blocks until any other holder releases the lock. EINTR only means a signal cut the
    // wait short, so it is retried, and any other error throws.
    while (flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR)
            throw std::runtime_error("demo catalogue: cannot lock " + lockPath);

    const fs::path stamp = root / "built-by";
    const std::string builder = SharedCatalogueBuilder(program);
    std::string former;
    // A missing or unreadable stamp leaves `former` empty, which never equals the non-empty
    // builder text.
    if (std::ifstream in(stamp, std::ios::binary); in)
        former.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // With an unchanged stamp the existing folder is reused, and only files deleted since the last
    // build are recreated.
    if (former == builder)
        return BuildDemoCatalogue(root);
    // The stamp is written only after a full rebuild. A build that throws midway leaves no stamp,
    // so the next caller wipes the folder and starts over.
    fs::remove_all(root, ec);
    DemoCatalogue catalogue = BuildDemoCatalogue(root);
    CreateFileIfMissing(stamp, [&] { return builder; });
    return catalogue;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Routes: connection and versions
//-----------------------------------------------------------------------------------------------------------

namespace {

using CataloguePtr = std::shared_ptr<const DemoCatalogue>;

FakeReply ReplyPing()
{
    return JsonReply(R"({"status":"ok"})");
}

// Both version readers search the text for "version":"..." and "url":"...", so the reply is compact. The
// url is a path: the versions match the built-in ones, so nobody fetches it.
FakeReply ReplyVersion(const std::string& version, const std::string& packagePath)
{
    // nlohmann's default object keeps its keys sorted and dump() without indent prints no spaces,
    // giving {"url":"...","version":"..."} on one line.
    return JsonReply(json{{"url", packagePath}, {"version", version}}.dump());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Routes: store and profile
//-----------------------------------------------------------------------------------------------------------

std::string GameImageUrl(int appid, const std::string& name)
{
    // The same string serves as the link in the store and profile replies and as the route
    // AddDemoRoutes registers, so every link resolves.
    return "/api/games/" + std::to_string(appid) + "/icons/" + name;
}

FakeReply ReplyUnauthorized()
{
    return JsonReply(R"({"error":"Unauthorized"})", 401);
}

// Lists every game with its store id and the "header" image. contextdlc is always 0.
FakeReply ReplyStoreCatalogue(const DemoCatalogue& catalogue)
{
    json games = json::array();
    for (const DemoGame& game : catalogue.games)
    {
        json entry = {{"id", game.storeId},
                      {"appid", game.appid},
                      {"title", game.title},
                      {"description", game.description},
                      {"image_url", GameImageUrl(game.appid, "header")},
                      {"price", game.price},
                      {"contextdlc", 0}};
        games.push_back(std::move(entry));
    }
    return JsonReply(games.dump());
}

// Without a bearer token the reply is 401. Otherwise every game appears in the library, and "last"
// is added only for games with a non-empty last-played value.
FakeReply ReplyProfile(const DemoCatalogue& catalogue, const RecordedRequest& request)
{
    if (!HasBearerToken(request))
        return ReplyUnauthorized();
    json library = json::array();
    for (const DemoGame& game : catalogue.games)
    {
        json entry = {{"appid", game.appid},
                      {"title", game.title},
                      {"image_url", GameImageUrl(game.appid, "library_600x900")},
                      {"playtime", game.playtime},
                      {"contextdlc", 0}};
        if (!game.lastPlayed.empty())
            entry["last"] = game.lastPlayed;
        library.push_back(std::move(entry));
    }
    return JsonReply(
        json{{"username", catalogue.userName}, {"avatar_url", DemoAvatarUrl(catalogue)}, {"library", library}}.dump());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Routes: game files
//-----------------------------------------------------------------------------------------------------------

std::optional<std::string> ReadBytes(const fs::path& path)
{
    // Opening at the end makes tellg return the file size, so the buffer is sized before seeking
    // back to read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // (in one read: a large package is read at every request)
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    // A short or failed read gives nullopt, which ReplyFile turns into a 404 like a missing file.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// A file of the catalogue folder, read now so that a replaced file is served at once.
FakeReply ReplyFile(const fs::path& path, const std::string& contentType)
{
    // A file removed after registration yields a JSON 404 while the route stays in place.
    std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes)
        return JsonReply(R"({"error":"file missing on the demo server"})", 404);
    return FileReply(std::move(*bytes), contentType);
}

FakeReply ReplyUpdateInfo(const DemoGame& game)
{
    return JsonReply(json{{"version", game.version}}.dump());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Route table
//-----------------------------------------------------------------------------------------------------------

void AddHandler(FakeBackend& backend, std::string path, FakeHandler handler)
{
    FakeRoute route;
    route.path = std::move(path);
    route.handler = std::move(handler);
    backend.SetRoute(std::move(route));
}

} // namespace

// Replies that never change are built once here; handler routes read their file on every request.
// The catalogue is copied into a shared_ptr that each handler captures, so the routes do not
// depend on `source` outliving this call.
void AddDemoRoutes(FakeBackend& backend, const DemoCatalogue& source, std::size_t packageBytesPerSecond)
{
    const CataloguePtr catalogue = std::make_shared<const DemoCatalogue>(source);

    backend.SetRoute("GET", "/api/ping", ReplyPing());
    backend.SetRoute("GET", "/api/launcher/version", ReplyVersion(catalogue->launcherVersion, "/pkg/launcher.zip"));
    backend.SetRoute("GET", "/api/updater/version", ReplyVersion(catalogue->updaterVersion, "/pkg/updater.zip"));
    backend.SetRoute("GET", "/api/games", ReplyStoreCatalogue(*catalogue));
    AddHandler(backend, "/api/profile", [catalogue](const RecordedRequest& r) { return ReplyProfile(*catalogue, r); });
    AddHandler(backend, DemoAvatarUrl(*catalogue), [catalogue](const RecordedRequest&) {
        return ReplyFile(DemoAvatarPath(*catalogue), "image/png");
    });

    for (const DemoGame& game : catalogue->games)
    {
        const int appid = game.appid;
        const std::string base = "/api/games/" + std::to_string(appid);
        // Both download paths serve the same package file and share the throttle passed in.
        for (const char* download : {"/download", "/update/download"})
            AddHandler(backend, base + download, [catalogue, appid, packageBytesPerSecond](const RecordedRequest&) {
                FakeReply reply = ReplyFile(DemoPackagePath(*catalogue, appid), "application/zip");
                reply.bytesPerSecond = packageBytesPerSecond;
                return reply;
            });
        AddHandler(backend, base + "/manifest", [catalogue, appid](const RecordedRequest&) {
            return ReplyFile(DemoManifestPath(*catalogue, appid), "text/plain; charset=utf-8");
        });
        // The update version is fixed at registration and equals the manifest's version line, so
        // an installed demo game always reads as up to date.
        backend.SetRoute("GET", base + "/update/info", ReplyUpdateInfo(game));
        for (const DemoImageSize& image : kDemoImages)
        {
            // The name is copied into a std::string the handler owns, so the capture does not
            // depend on the lifetime of kDemoImages' strings.
            const std::string name = image.name;
            AddHandler(backend, GameImageUrl(appid, name), [catalogue, appid, name](const RecordedRequest&) {
                return ReplyFile(DemoImagePath(*catalogue, appid, name), "image/png");
            });
        }
    }
    // The online routes receive the same shared copy the other handlers use.
    AddOnlineRoutes(backend, *catalogue);
}

} // namespace testing_support
