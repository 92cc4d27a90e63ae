// Shortcuts, autostart and icon files.
//
// Index
// [SECTION] Names and desktop entries
// [SECTION] Game shortcuts
// [SECTION] Icon files
// [SECTION] Autostart

#include "games/shortcuts.h"

#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/logger.h"
#include "games/game_manager.h"
#include "platform/atomic_file.h"
#include "platform/program_name.h"
#include "platform/url_scheme.h"
#include "platform/text_lines.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Names and desktop entries
//-----------------------------------------------------------------------------------------------------------

std::string LaunchLink(int appid)
{
    // Shortcuts already on disk hold this exact text, and IsGameShortcutFile rebuilds it from the
    // appid to compare, so a change in this form makes every earlier shortcut count as not ours:
    // it is then neither replaced nor removed.
    return "kzl://launch/" + std::to_string(appid);
}

namespace {

// The command of a game's shortcut: the desktop's opener with the launch link.
std::string ShortcutCommand(const std::string& url)
{
    // The URL passes through DesktopExecArgument so the Exec key reads it as one argument; writing
    // (WriteUrlShortcut) and recognising (IsGameShortcutFile) both build the command here, which
    // keeps the two in step.
    return "xdg-open " + platform::DesktopExecArgument(url);
}

// Desktop files are small; anything larger is no shortcut of ours.
constexpr std::uintmax_t kLargestShortcutFile = 64 * 1024;

} // namespace

std::string GameShortcutFileName(int appid)
{
    // Built from the appid alone, so titles never reach the name: appid 42 gives the fixed prefix,
    // then "42", then ".desktop".
    return "halvane-launcher-game-" + std::to_string(appid) + ".desktop";
}

bool IsGameShortcutFile(const std::string& path, int appid)
{
    std::error_code ec;
    // symlink_status makes a link, even one pointing at a real shortcut of ours, count as not
    // ours; a failed file_size sets ec and the trailing check refuses; the size cap keeps the
    // whole-file read below small.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) > kLargestShortcutFile || ec)
        return false;
    const platform::FileReadResult file = platform::ReadWholeFile(path);
    if (!file.ok)
        return false;
    // The Exec key of the "[Desktop Entry]" group, as we write it.
    const std::string wanted = "Exec=" + ShortcutCommand(LaunchLink(appid));
    bool inEntry = false;
    // A line opening with '[' starts a group, and only the first Exec line inside "[Desktop
    // Entry]" decides; an Exec in another group (an action group, say) is passed over.
    for (const std::string_view line : platform::SplitLines(file.bytes, platform::LineEnd::NewLineOrCrLf))
    {
        if (!line.empty() && line.front() == '[')
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.substr(0, 5) == "Exec=")
            return line == wanted;
    }
    // No "[Desktop Entry]" group, or one with no Exec key: not ours.
    return false;
}

std::string SanitizeFileName(const std::string& name)
{
    std::string safe;
    safe.reserve(name.size());
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 titles keep their letters; only control bytes, DEL
        // and the listed characters go, e.g. "A/B: C?" becomes "AB C".
        if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            continue;
        safe.push_back(c);
    }
    // An empty name, or one made only of removed characters, gives "Game", so the file name is
    // never just ".desktop".
    return safe.empty() ? "Game" : safe;
}

std::string BuildDesktopEntry(const DesktopEntry& entry)
{
    // Exec goes in as given because callers build it from DesktopExecArgument; only Name and Icon
    // are escaped here.
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n";
    text += "Name=" + platform::DesktopEntryString(entry.name) + "\n";
    text += "Exec=" + entry.exec + "\n";
    if (!entry.icon.empty())
        text += "Icon=" + platform::DesktopEntryString(entry.icon) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool WriteUrlShortcut(const std::string& path, const std::string& title, const std::string& url,
                      const std::string& iconPath)
{
    DesktopEntry entry;
    // An empty title becomes "Game" through SanitizeFileName; any other title is kept whole, since
    // BuildDesktopEntry escapes the Name value.
    entry.name = title.empty() ? SanitizeFileName(title) : title;
    entry.exec = ShortcutCommand(url);
    std::error_code ec;
    // The Icon key is written only when the file exists at this moment; an error from exists
    // counts as missing.
    if (!iconPath.empty() && fs::exists(iconPath, ec))
        entry.icon = iconPath;
    const platform::FileWriteResult written = platform::WriteFileAtomically(path, BuildDesktopEntry(entry), 0755);
    if (!written.ok)
        LogMessage(LogLevel::Error, "Failed to create .desktop file: %s", path.c_str());
    return written.ok;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Game shortcuts
//-----------------------------------------------------------------------------------------------------------

namespace {

// A file of that name that is not ours (another program's, or the user's own) is left as it is.
bool MayWriteGameShortcut(const std::string& path, int appid)
{
    std::error_code ec;
    // A free name may be written; anything else only when IsGameShortcutFile accepts it, so a
    // directory, a link (even a dangling one, which is not not_found) or another program's file
    // stops the write.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found || IsGameShortcutFile(path, appid))
        return true;
    LogMessage(LogLevel::Error, "Not replacing a desktop file that is not ours: %s", path.c_str());
    return false;
}

// Removes `path` when it is a shortcut of ours for `appid`.
void RemoveGameShortcutFile(const fs::path& path, int appid, const char* deletedFormat)
{
    std::error_code ec;
    // fs::remove with an error code does not throw; the log line appears only when a file was
    // really removed.
    if (IsGameShortcutFile(path.string(), appid) && fs::remove(path, ec) && !ec)
        LogMessage(LogLevel::Debug, deletedFormat, path.string().c_str());
}

} // namespace

void RemoveGameShortcuts(int appid, const std::string& title)
{
    RemoveGameShortcuts(appid, title, platform::ReadUserEnvironment());
}

void RemoveGameShortcuts(int appid, const std::string& title, const platform::UserEnvironment& env)
{
    // (earlier versions named the files after the safe title)
    const std::string names[] = {GameShortcutFileName(appid), SanitizeFileName(title) + ".desktop"};
    const fs::path desktop = platform::DesktopFolder(env);
    const fs::path applications = platform::ApplicationsFolder(env);
    for (const std::string& name : names)
    {
        // An empty folder from the environment is skipped rather than joined into a relative path.
        if (!desktop.empty())
            RemoveGameShortcutFile(desktop / name, appid, "Deleted desktop shortcut: %s");
        if (!applications.empty())
            RemoveGameShortcutFile(applications / name, appid, "Deleted Start Menu shortcut: %s");
    }
}

bool CreateDesktopShortcut(int appid, const std::string& title, GameManager* gameManager)
{
    return CreateDesktopShortcut(appid, title, gameManager, platform::ReadUserEnvironment());
}

bool CreateDesktopShortcut(int appid, const std::string& title, GameManager* gameManager,
                           const platform::UserEnvironment& env)
{
    if (!gameManager)
        return false;
    const fs::path desktop = platform::DesktopFolder(env);
    std::error_code ec;
    // Unlike the menu folder, the desktop folder is never created: missing means false.
    if (desktop.empty() || !fs::is_directory(desktop, ec))
    {
        LogMessage(LogLevel::Error, "Failed to get desktop path");
        return false;
    }
    const std::string shortcutPath = (desktop / GameShortcutFileName(appid)).string();
    if (!MayWriteGameShortcut(shortcutPath, appid))
        return false;
    // (a game's executable is no picture a desktop can show, so there is no fallback to it)
    const std::string icon = ConvertIconToIco(appid, gameManager->GetCacheDir());
    if (!icon.empty())
        LogMessage(LogLevel::Debug, "Using ICO icon: %s", icon.c_str());

    const bool created = WriteUrlShortcut(shortcutPath, title, LaunchLink(appid), icon);
    if (created)
        LogMessage(LogLevel::Info, "Shortcut created: %s", shortcutPath.c_str());
    else
        LogMessage(LogLevel::Error, "Failed to create shortcut: %s", shortcutPath.c_str());
    return created;
}

bool CreateStartMenuShortcut(int appid, const std::string& title, GameManager* gameManager)
{
    return CreateStartMenuShortcut(appid, title, gameManager, platform::ReadUserEnvironment());
}

bool CreateStartMenuShortcut(int appid, const std::string& title, GameManager* gameManager,
                             const platform::UserEnvironment& env)
{
    if (!gameManager)
    {
        LogMessage(LogLevel::Error, "CreateStartMenuShortcut: gameManager is null");
        return false;
    }
    const fs::path folder = platform::ApplicationsFolder(env);
    std::error_code ec;
    if (folder.empty())
    {
        LogMessage(LogLevel::Error, "Failed to get Start Menu path");
        return false;
    }
    // (a fresh account may not have the menu folder yet: it is the standard place, so it is made)
    platform::CreateFolders(folder, ec);
    if (!fs::is_directory(folder, ec))
    {
        LogMessage(LogLevel::Error, "Start Menu folder does not exist: %s", folder.c_str());
        return false;
    }
    const std::string path = (folder / GameShortcutFileName(appid)).string();
    if (!MayWriteGameShortcut(path, appid))
        return false;
    // The menu entry takes the first cached image in FindCachedIcon's order as it stands, an
    // "icon.ico" made earlier for the desktop only when no image file comes before it.
    const std::string icon = FindCachedIcon(appid, gameManager->GetCacheDir());
    if (!icon.empty())
        LogMessage(LogLevel::Debug, "Using cached icon: %s", icon.c_str());

    const bool created = WriteUrlShortcut(path, title, LaunchLink(appid), icon);
    if (created)
        LogMessage(LogLevel::Info, "Start Menu shortcut created: %s", path.c_str());
    else
        LogMessage(LogLevel::Error, "Failed to create Start Menu shortcut: %s", path.c_str());
    return created;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Icon files
//-----------------------------------------------------------------------------------------------------------

namespace {

constexpr unsigned kLargestIconSide = 256;

// The icon writer takes only square pictures of at most 256 x 256 pixels: a larger picture is scaled down
// to that, and one that is not square is centred on a transparent square. Takes ownership of `picture`.
FIBITMAP* FitIntoIconSquare(FIBITMAP* picture)
{
    // Example: 512 x 300 gives scale 0.5, so 256 x 150, then a 256 side with the picture pasted at
    // (0, 53); std::max(1u) keeps thin pictures alive, e.g. 1000 x 2 scales to 256 x 1 instead of
    // 256 x 0.
    unsigned width = FreeImage_GetWidth(picture), height = FreeImage_GetHeight(picture);
    if (width > kLargestIconSide || height > kLargestIconSide)
    {
        const double scale = static_cast<double>(kLargestIconSide) / std::max(width, height);
        width = std::max(1u, static_cast<unsigned>(width * scale));
        height = std::max(1u, static_cast<unsigned>(height * scale));
        // The original is released before the null check, so a failed rescale leaks nothing and
        // the caller gets null.
        FIBITMAP* smaller = FreeImage_Rescale(picture, static_cast<int>(width), static_cast<int>(height), FILTER_BILINEAR);
        FreeImage_Unload(picture);
        picture = smaller;
        if (!picture)
            return nullptr;
    }
    if (width == height)
        return picture;
    const unsigned side = std::max(width, height);
    FIBITMAP* square = FreeImage_Allocate(static_cast<int>(side), static_cast<int>(side), 32);  // (transparent)
    const bool pasted = square && FreeImage_Paste(square, picture, static_cast<int>((side - width) / 2),
                                                  static_cast<int>((side - height) / 2), 256);
    FreeImage_Unload(picture);
    // Either way the caller gets null on failure: a failed paste frees the square here, a failed
    // allocation leaves square null.
    if (!pasted && square)
    {
        FreeImage_Unload(square);
        return nullptr;
    }
    return square;
}

std::string GameCacheFolder(int appid, const std::string& cacheFolder)
{
    // Shared by ConvertIconToIco and FindCachedIcon, so both look in the same per-game folder.
    return cacheFolder + "/games/" + std::to_string(appid);
}

std::string FirstExistingIcon(int appid, const std::string& cacheFolder, std::initializer_list<const char*> extensions)
{
    const std::string base = GameCacheFolder(appid, cacheFolder) + "/icon";
    std::error_code ec;
    // Extensions are tried in the order given and the first hit wins: a ".png" beats a ".jpg"
    // beside it.
    for (const char* extension : extensions)
        if (fs::exists(base + extension, ec))
            return base + extension;
    return {};
}

} // namespace

std::string ConvertIconToIco(int appid, const std::string& cacheFolder)
{
    if (cacheFolder.empty() || appid < 1)
        return {};
    const std::string icoPath = GameCacheFolder(appid, cacheFolder) + "/icon.ico";
    std::error_code ec;
    // An existing ICO is reused without looking at the source, so a replaced source image is not
    // converted again while "icon.ico" stands.
    if (fs::exists(icoPath, ec))
        return icoPath;
    const std::string source = FirstExistingIcon(appid, cacheFolder, {".png", ".jpg", ".jpeg", ".webp"});
    if (source.empty())
        return {};
    LogMessage(LogLevel::Debug, "Converting %s to ICO", source.c_str());

    // The type is read from the file's contents first; the extension is only a fallback when the
    // contents are not recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(source.c_str(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(source.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
    {
        LogMessage(LogLevel::Error, "Unsupported image format: %s", source.c_str());
        return {};
    }
    FIBITMAP* loaded = FreeImage_Load(format, source.c_str(), 0);
    if (!loaded)
    {
        LogMessage(LogLevel::Error, "Failed to load image: %s", source.c_str());
        return {};
    }
    // ConvertTo32Bits returns a new bitmap, so the loaded one is released at once whatever the
    // outcome.
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (!converted)
    {
        LogMessage(LogLevel::Error, "Failed to convert to 32-bit");
        return {};
    }
    // FitIntoIconSquare owns `converted` from here and frees it on failure, so this path has no
    // unload of its own.
    converted = FitIntoIconSquare(converted);
    if (!converted)
    {
        LogMessage(LogLevel::Error, "Failed to convert to 32-bit");
        return {};
    }
    // Written beside the target and renamed, so a half-written icon never stands under the real name.
    const std::string temporary = icoPath + ".tmp";
    const bool saved = FreeImage_Save(FIF_ICO, converted, temporary.c_str(), 0);
    FreeImage_Unload(converted);
    if (saved)
        fs::rename(temporary, icoPath, ec);
    if (!saved || ec)
    {
        fs::remove(temporary, ec);
        LogMessage(LogLevel::Error, "Failed to save ICO: %s", icoPath.c_str());
        return {};
    }
    LogMessage(LogLevel::Debug, "ICO saved: %s", icoPath.c_str());
    return icoPath;
}

std::string FindCachedIcon(int appid, const std::string& cacheFolder)
{
    if (cacheFolder.empty() || appid <= 0)
        return {};
    // ".ico" comes last, so an "icon.ico" made by ConvertIconToIco is returned only when no image
    // source is in the cache.
    return FirstExistingIcon(appid, cacheFolder, {".png", ".jpg", ".jpeg", ".webp", ".ico"});
}

std::uint32_t LoadExeIconTexture(const std::string& /*path*/)
{
    return 0;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Autostart
//-----------------------------------------------------------------------------------------------------------

void SetAutoStart(bool enable)
{
    // Should ExecutablePath give an empty path, enabling writes nothing, as the overload below
    // returns early.
    SetAutoStart(enable, platform::ReadUserEnvironment(), platform::ExecutablePath().string());
}

void SetAutoStart(bool enable, const platform::UserEnvironment& env, const std::string& executablePath)
{
    const fs::path folder = platform::AutostartFolder(env);
    if (folder.empty())
        return;
    // The file name comes from the program's file name, not from a title; turning autostart off
    // removes that file without checking whose it is, and ignores failure.
    const fs::path file = folder / (platform::ProgramFileName(platform::kLauncherProgram) + ".desktop");
    std::error_code ec;
    if (!enable)
    {
        fs::remove(file, ec);
        return;
    }
    // An empty executable path leaves any existing entry as it is.
    if (executablePath.empty())
        return;
    platform::CreateFolders(folder, ec);
    DesktopEntry entry;
    entry.name = "Halvane Launcher";
    entry.exec = platform::DesktopExecArgument(executablePath);
    // Written with the atomic writer's default mode (not 0755) and its result unchecked, matching
    // the "nothing is reported" rule.
    platform::WriteFileAtomically(file, BuildDesktopEntry(entry));
}
