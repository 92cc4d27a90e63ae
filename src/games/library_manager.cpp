// Library folders and the drives they lie on.
//
// Index
// [SECTION] Drives: mountinfo, labels and space
// [SECTION] LibraryManager: the list
// [SECTION] LibraryManager: removing a folder
// [SECTION] Start-up list

#include "games/library_manager.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/background_writer.h"
#include "core/logger.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/temp_folder.h"
#include "platform/text_lines.h"
#include "platform/trusted_folder.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Drives: mountinfo, labels and space
//-----------------------------------------------------------------------------------------------------------

namespace {

// Only '0' to '7' pass, the digits of the backslash escapes that DecodeMountInfoField reads in
// threes.
bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Either case is accepted, so 'f' and 'F' both give 15; -1 marks a character that is no hex digit,
// which DecodeLabelLinkName checks for before it combines two values.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits on spaces only, not tabs, and skips runs of them, so "a  b " gives {"a", "b"} and an
// empty or all-blank line gives no fields. The views point into `line`, which must outlive them.
std::vector<std::string_view> SplitBlanks(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Accepts only "<digits>:<digits>" with both sides non-empty: "8:1" gives 8 and 1, while "8:",
// ":1", "8" and "8:x" fail. The colon checks keep both sides non-empty, so the lambda never sees
// an empty text.
bool ParseDeviceNumbers(std::string_view text, unsigned& major, unsigned& minor)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    auto number = [](std::string_view digits, unsigned& out) {
        unsigned long value = 0;
        for (char c : digits)
        {
            // The bound keeps the next step inside 32 bits: at most 0xFFFFFFF (268435455) times 10
            // plus 9 is 2684354559, so a longer number is refused instead of wrapped.
            if (c < '0' || c > '9' || value > 0xFFFFFFFul)
                return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        out = static_cast<unsigned>(value);
        return true;
    };
    return number(text.substr(0, colon), major) && number(text.substr(colon + 1), minor);
}

// Whether `path` lies at or below `mountPoint` (both absolute, "/" separated, without a trailing "/").
bool PathIsBelow(const std::string& path, const std::string& mountPoint)
{
    // The root needs its own case, because the general test below would demand a '/' right after
    // the leading "/", which "/home" lacks.
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    // The character after the prefix must be a separator, so "/mnt/data2" is not below
    // "/mnt/data", while "/mnt/data" itself and "/mnt/data/x" are.
    return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::string ReadTextFile(const std::string& path)
{
    // (/proc files report a size of 0, so they are read in pieces)
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string text;
    char buffer[16384];
    size_t got;
    // Reading stops once 16 MiB (16u << 20) are collected, after the read that crossed that size,
    // so the text can end a little beyond it. A file that cannot be opened gives an empty text,
    // which parses to no mounts.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (16u << 20))
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The canonical form of `path` when it exists; else its absolute, lexically normal form.
std::string ResolvedPath(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical follows links through the part of the path that exists and keeps the rest
    // lexical. If either step fails, the error code leads to the purely lexical absolute form
    // instead.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        resolved = fs::absolute(path, ec).lexically_normal();
    std::string text = resolved.string();
    // The trailing separators go because PathIsBelow compares against mount points written without
    // a final '/'; "/" itself stays as it is.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

// mountinfo writes awkward characters in a path as a backslash and three octal digits. For example
// "\040" becomes 0*64 + 4*8 + 0 = 32, a space. A backslash that is not followed by three octal
// digits is copied unchanged.
std::string DecodeMountInfoField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) && IsOctalDigit(field[i + 2]) &&
            IsOctalDigit(field[i + 3]))
        {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        }
        else
            out.push_back(field[i]);
    }
    return out;
}

// The by-label link names escape characters as "\x" and two hex digits, so "My\x20Disk" becomes
// "My Disk" (2*16 + 0 = 32). An incomplete escape is copied unchanged, like any other text.
std::string DecodeLabelLinkName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
            HexValue(name[i + 3]) >= 0)
        {
            out.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
            i += 3;
        }
        else
            out.push_back(name[i]);
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    // "<id> <parent> <major:minor> <root> <mount point> <options> [<optional>...] - <fs> <source> <super options>"
    std::vector<MountEntry> mounts;
    for (const std::string_view line : platform::SplitLines(text, platform::LineEnd::NewLine))
    {
        const std::vector<std::string_view> fields = SplitBlanks(line);

        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // A line must have at least six fields before the first lone "-": id, parent, device
        // numbers, root, mount point and options. The "-" must also be followed by at least the
        // file system and the source, which are read below. A line that fails this is skipped
        // silently.
        if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 3)
            continue;
        MountEntry entry;
        if (!ParseDeviceNumbers(fields[2], entry.major, entry.minor))
            continue;
        entry.mountPoint = DecodeMountInfoField(fields[4]);
        // Only absolute mount points are kept, since FindMountOf compares them with absolute
        // paths.
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
            continue;
        entry.fileSystem = DecodeMountInfoField(*(dash + 1));
        entry.source = DecodeMountInfoField(*(dash + 2));
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

// The longest mount point that holds the path wins, since a nested mount covers its parent: for
// "/home/u/lib", "/home" beats "/". Through '>=', a later entry of equal length replaces an
// earlier one, so a mount listed later over the same point is chosen. The pointer refers into
// `mounts`.
const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::string& absolutePath)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts)
    {
        if (!PathIsBelow(absolutePath, mount.mountPoint))
            continue;
        if (!best || mount.mountPoint.size() >= best->mountPoint.size())
            best = &mount;
    }
    return best;
}

// A label link matches the mount when the device path it points at equals the mount's source, or
// else when it is a block device with the mount's major and minor numbers. An unreadable folder,
// or no match, gives an empty text.
std::string FindVolumeLabel(const MountEntry& mount, const std::string& byLabelFolder)
{
    std::error_code ec;
    fs::directory_iterator it(byLabelFolder, ec);
    if (ec)
        return {};
    // The source may itself be a link ("/dev/mapper/x" -> "../dm-0"): compare the devices it names.
    std::string source = mount.source;
    // canonical follows the link to the real device node, so that it compares with the normalized
    // link targets below.
    if (fs::exists(source, ec))
        source = fs::canonical(source, ec).string();
    std::vector<std::string> labels;
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        if (ec)
            break;
        const fs::path link = it->path();
        const fs::path target = fs::read_symlink(link, ec);
        if (ec)
        {
            ec.clear();
            continue;
        }
        // The links are relative to the real by-label folder ("../../sda1"), wherever this folder lies.
        const std::string device =
            target.is_absolute() ? target.lexically_normal().string()
                                 : (fs::path("/dev/disk/by-label") / target).lexically_normal().string();
        // When the names differ, stat follows the link. For a block device, its device numbers are
        // then compared with those the mount table gave, so a source written in another form still
        // matches.
        bool match = device == source;
        struct stat info{};
        if (!match && ::stat(link.c_str(), &info) == 0 && S_ISBLK(info.st_mode))
            match = major(info.st_rdev) == mount.major && minor(info.st_rdev) == mount.minor;
        if (match)
            labels.push_back(DecodeLabelLinkName(link.filename().string()));
    }
    // (two labels for one device cannot happen; sorting keeps the answer stable if it ever does)
    std::sort(labels.begin(), labels.end());
    return labels.empty() ? std::string() : labels.front();
}

// Blocks are counted in f_frsize, with f_bsize used when that is 0; for example, 1000 blocks of
// 4096 bytes give 4096000. An empty path or a failing statvfs leaves `ok` false and every size 0.
VolumeSpace ReadVolumeSpace(const std::string& path)
{
    VolumeSpace space;
    struct statvfs info{};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0)
        return space;
    const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    space.ok = true;
    space.totalBytes = static_cast<std::uint64_t>(info.f_blocks) * unit;
    space.freeBytes = static_cast<std::uint64_t>(info.f_bfree) * unit;
    space.availableBytes = static_cast<std::uint64_t>(info.f_bavail) * unit;
    return space;
}

// The drive is the mount point that holds the resolved path (links followed), while space is read
// from the path as given. The free space shown is availableBytes, not freeBytes. The label is
// looked up only when both the space and the mount were found; the mount table is read again on
// every call.
DriveInfo DescribeLibraryDrive(const std::string& libraryPath, const DriveLookup& lookup)
{
    DriveInfo drive;
    drive.hasLibrary = true;
    drive.libraryPath = libraryPath;
    drive.label = kUnknownVolumeLabel;

    const std::vector<MountEntry> mounts = ParseMountInfo(ReadTextFile(lookup.mountInfoPath));
    const MountEntry* mount = FindMountOf(mounts, ResolvedPath(libraryPath));
    if (mount)
        drive.drive = mount->mountPoint;

    const VolumeSpace space = ReadVolumeSpace(libraryPath);
    if (space.ok)
    {
        drive.totalBytes = space.totalBytes;
        drive.freeBytes = space.availableBytes;
        // (a volume that answers but is not in the mount table keeps the unknown label)
        if (mount)
            drive.label = FindVolumeLabel(*mount, lookup.byLabelFolder);
    }
    return drive;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] LibraryManager: the list
//-----------------------------------------------------------------------------------------------------------

namespace {

// Writes the marker into the existing folder `path` unless it is there; a failure is logged.
platform::FileWriteResult WriteMarkerWhenMissing(const fs::path& path)
{
    // An existing marker is left alone and counts as success. Otherwise the write's result, error
    // text included, is handed back so the caller can report it.
    std::error_code ec;
    const fs::path marker = path / kLibraryMarkerName;
    if (fs::exists(marker, ec))
        return {true, {}};
    const platform::FileWriteResult written = platform::WriteFileAtomically(marker, kLibraryMarkerText);
    if (!written.ok)
        LogMessage(LogLevel::Error, "AddFolder: failed to create lib.qdf in %s: %s", path.c_str(), written.error.c_str());
    else
        LogMessage(LogLevel::Info, "AddFolder: created lib.qdf in %s", path.c_str());
    return written;
}

// Whether `path` may name a library: only an absolute one does, for a relative one means whatever the
// working folder of the moment holds (an empty answer of the folder dialog once made and listed
// "KZL-Ruzod/norvolibary" there). A refused one is logged as `caller`'s.
bool IsAbsoluteLibraryPath(const std::string& path, const char* caller)
{
    if (fs::path(path).is_absolute())
        return true;
    LogMessage(LogLevel::Error, "%s: not an absolute path, no library: \"%s\"", caller, path.c_str());
    return false;
}

// Stores freeBytes, not the availableBytes that DescribeLibraryDrive shows. When statvfs fails,
// both sizes become 0.
void ReadSpaceInto(LibraryFolder& folder)
{
    const VolumeSpace space = ReadVolumeSpace(folder.path);
    folder.freeSpace = space.freeBytes;
    folder.totalSpace = space.totalBytes;
}

// A folder no library was made in: why, as the storage settings tell it.
LibraryAddResult NoLibraryIn(const std::string& chosen, const platform::FolderResult& refused)
{
    // A trust refusal gives Refused and any other refusal gives Unusable. The first listed problem
    // is reported; when none was listed, a CannotOpen refusal of the chosen path is reported
    // instead.
    LogMessage(LogLevel::Error, "AddFolder: refused %s: %s", chosen.c_str(), refused.error.c_str());
    LibraryAddResult result;
    result.outcome = platform::IsTrustRefusal(refused) ? LibraryAddOutcome::Refused : LibraryAddOutcome::Unusable;
    result.problem = refused.problems.empty() ? platform::RefusedFolder(chosen, platform::FolderRefusal::CannotOpen)
                                              : refused.problems.front();
    return result;
}

} // namespace

LibraryFolder DescribeLibraryFolder(const std::string& path)
{
    LibraryFolder folder;
    folder.path = path;
    ReadSpaceInto(folder);
    return folder;
}

LibraryAddResult PrepareLibraryIn(const std::string& chosen)
{
    // A relative path returns a default-built result, so the outcome is whatever LibraryAddResult
    // starts with.
    if (!IsAbsoluteLibraryPath(chosen, "AddFolder"))
        return {};
    // Everything is checked before anything is made, as an installation checks it: a folder made inside one
    // that another user can change, or whose default access list opens what is made in it, is refused by
    // every installation after (and stays, taking the list on), and through a link to such a folder the
    // marker would be written into it.
    const fs::path own = fs::path(kDriveLibraryParentName) / kDefaultLibraryName;
    // The chosen folder is checked first. Only when it passes is the whole path to be made below
    // it, `own` plus "common", checked as well, and either failure goes through NoLibraryIn.
    const platform::FolderResult place = platform::CheckTrustedFolder(chosen);
    const platform::FolderResult checked = place.Ok() ? platform::CheckTrustedFolder(place.path, own / "common") : place;
    if (!checked.Ok())
        return NoLibraryIn(chosen, checked);
    // (one folder at a time, opened below the one before: no link is followed but a checked one of the
    // user's, and the marker goes by the real path the walk ends at)
    const platform::FolderResult made = platform::EnsureOwnFolders(place.path, own);
    if (!made.Ok())
        return NoLibraryIn(chosen, made);
    LibraryAddResult result;
    if (const platform::FileWriteResult marker = WriteMarkerWhenMissing(made.path); !marker.ok)
    {
        // (the write's error ends with the system's words, after the file's path)
        const size_t words = marker.error.rfind(": ");
        result.outcome = LibraryAddOutcome::MarkerUnwritten;
        result.problem.path = made.path;
        result.problem.refusal = platform::FolderRefusal::CannotCreate;
        result.problem.systemError = words == std::string::npos ? marker.error : marker.error.substr(words + 2);
        return result;
    }
    result.outcome = LibraryAddOutcome::Ready;
    // The listed path is the checked place joined with `own`, and its space is read fresh.
    result.library = DescribeLibraryFolder((place.path / own).string());
    return result;
}

LibraryManager::LibraryManager(std::string defaultLibraryPath)
    : m_defaultLibraryPath(std::move(defaultLibraryPath))
{
    // An empty default path places the default library next to the executable.
    if (m_defaultLibraryPath.empty())
        m_defaultLibraryPath = (platform::ExecutableFolder() / kDefaultLibraryName).string();
}

void LibraryManager::SetDriveLookup(DriveLookup lookup)
{
    std::lock_guard lock(m_mutex);
    m_driveLookup = std::move(lookup);
}

// Unlike PrepareLibraryIn, this lists an existing folder as it is, with no trust check and nothing
// created except a missing marker. A duplicate is refused before any marker write, and a failed
// marker write keeps the folder off the list.
bool LibraryManager::AddFolder(const std::string& path, bool isDefault)
{
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    if (!IsAbsoluteLibraryPath(path, "AddFolder"))
        return false;
    if (!fs::exists(path, ec))
    {
        LogMessage(LogLevel::Error, "AddFolder: path does not exist: %s", path.c_str());
        return false;
    }
    if (IsListedLocked(path) || !WriteMarkerWhenMissing(path).ok)
        return false;
    LibraryFolder folder = DescribeLibraryFolder(path);
    folder.isDefault = isDefault;
    ListLocked(folder);
    return true;
}

// For a folder that PrepareLibraryIn has already made, only the absolute-path and duplicate checks
// remain; the flag and the space come from the record given.
bool LibraryManager::AddReadyFolder(const LibraryFolder& folder)
{
    std::lock_guard lock(m_mutex);
    if (!IsAbsoluteLibraryPath(folder.path, "AddFolder") || IsListedLocked(folder.path))
        return false;
    ListLocked(folder);
    return true;
}

bool LibraryManager::IsListedLocked(const std::string& path) const
{
    // Paths are compared as exact strings, so "/a/lib" and "/a/lib/" count as different folders.
    // Callers hold m_mutex.
    if (std::none_of(m_folders.begin(), m_folders.end(), [&](const LibraryFolder& f) { return f.path == path; }))
        return false;
    LogMessage(LogLevel::Warn, "AddFolder: folder already exists: %s", path.c_str());
    return true;
}

void LibraryManager::ListLocked(const LibraryFolder& folder)
{
    // A new default first clears the flag on every folder already listed, so adding through this
    // path leaves at most one default.
    if (folder.isDefault)
        for (LibraryFolder& other : m_folders)
            other.isDefault = false;
    m_folders.push_back(folder);
    LogMessage(LogLevel::Info, "AddFolder: added library %s, default=%d", folder.path.c_str(), folder.isDefault ? 1 : 0);
}

void LibraryManager::SetDefaultFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Each flag is set from the comparison, so a path that is not listed clears every default;
    // GetDefaultFolder then falls back to the first folder.
    for (LibraryFolder& folder : m_folders)
        folder.isDefault = folder.path == path;
}

void LibraryManager::SetFolders(const std::vector<LibraryFolder>& folders)
{
    std::lock_guard lock(m_mutex);
    m_folders.clear();
    // Relative paths are dropped, each one logged, and the flags given are kept as they are.
    // RefreshAll then reads the space of every folder kept, still under the lock it needs.
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(m_folders),
                 [](const LibraryFolder& folder) { return IsAbsoluteLibraryPath(folder.path, "SetFolders"); });
    RefreshAll();
}

void LibraryManager::LoadFromConfig(const nlohmann::json& config)
{
    std::lock_guard lock(m_mutex);
    // The list is cleared before the key is looked up, so a config without a "library_folders"
    // array leaves no folders at all.
    m_folders.clear();
    const auto array = config.find("library_folders");
    if (array == config.end() || !array->is_array())
        return;
    for (const nlohmann::json& entry : *array)
    {
        LibraryFolder folder;
        bool typed = entry.is_object();
        if (typed)
        {
            const auto path = entry.find("path");
            const auto isDefault = entry.find("isDefault");
            // A missing "path" reads as empty and a missing "isDefault" as false, but a key that
            // is present with the wrong type makes the whole entry untyped.
            typed = (path == entry.end() || path->is_string()) && (isDefault == entry.end() || isDefault->is_boolean());
            if (typed)
            {
                folder.path = path == entry.end() ? std::string() : path->get<std::string>();
                folder.isDefault = isDefault != entry.end() && isDefault->get<bool>();
            }
        }
        std::error_code ec;
        // An entry is kept only if its path is absolute, names a directory and holds the marker.
        // The error code is not checked, so a test that cannot run counts as false and drops the
        // entry with a warning.
        if (!typed || !fs::path(folder.path).is_absolute() || !fs::is_directory(folder.path, ec) ||
            !fs::exists(fs::path(folder.path) / kLibraryMarkerName, ec))
        {
            // (an entry that is not even an object is named by its JSON text)
            const std::string name = typed ? folder.path : entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            LogMessage(LogLevel::Warn, "LoadFromConfig: ignoring invalid library: %s", name.c_str());
            continue;
        }
        m_folders.push_back(std::move(folder));
    }
    RefreshAll();
}

void LibraryManager::SaveToConfig(nlohmann::json& config) const
{
    std::lock_guard lock(m_mutex);
    // Only the path and the flag are stored; the space values are read again whenever the list is
    // loaded or set.
    nlohmann::json folders = nlohmann::json::array();
    for (const LibraryFolder& folder : m_folders)
        folders.push_back({ { "path", folder.path }, { "isDefault", folder.isDefault } });
    // operator[] with a string key needs an object (or null), so any other value is replaced
    // first.
    if (!config.is_object())
        config = nlohmann::json::object();
    config["library_folders"] = std::move(folders);
}

std::vector<LibraryFolder> LibraryManager::GetFoldersCopy() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so callers can read it after the lock is released.
    return m_folders;
}

std::string LibraryManager::GetDefaultFolder() const
{
    std::lock_guard lock(m_mutex);
    // The first flagged folder wins. With none flagged the first listed folder is used, and with
    // no folders the answer is an empty text.
    for (const LibraryFolder& folder : m_folders)
        if (folder.isDefault)
            return folder.path;
    return m_folders.empty() ? std::string() : m_folders.front().path;
}

LibraryFolder* LibraryManager::FindFolder(const std::string& path)
{
    // The pointer points into the list, so it stays valid only until the list changes through an
    // add, a removal, SetFolders or LoadFromConfig.
    std::lock_guard lock(m_mutex);
    for (LibraryFolder& folder : m_folders)
        if (folder.path == path)
            return &folder;
    return nullptr;
}

std::vector<DriveInfo> LibraryManager::GetDrives() const
{
    std::lock_guard lock(m_mutex);
    std::vector<DriveInfo> drives;
    // One entry per listed folder with a path, each from a fresh mount table read, so two folders
    // on one drive give two entries.
    for (const LibraryFolder& folder : m_folders)
        if (!folder.path.empty())
            drives.push_back(DescribeLibraryDrive(folder.path, m_driveLookup));
    return drives;
}

void LibraryManager::RefreshAll()
{
    // Takes no lock itself: SetFolders and LoadFromConfig call it while they hold m_mutex.
    for (LibraryFolder& folder : m_folders)
        ReadSpaceInto(folder);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] LibraryManager: removing a folder
//-----------------------------------------------------------------------------------------------------------

namespace {

// The folder's path without trailing separators, so that its parent is the folder that holds it.
fs::path WithoutTrailingSeparators(const std::string& path)
{
    // For example, "/mnt/x/lib/" becomes "/mnt/x/lib", whose parent is "/mnt/x". With the '/' left
    // on, parent_path would answer "/mnt/x/lib" itself.
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

// Whether `parent` is a real folder that holds nothing but `library`, a real folder called "norvolibary"
// with its marker: the layout the storage settings create. Only then is the whole parent the launcher's.
bool IsLauncherMadeDriveLibrary(const fs::path& parent, const fs::path& library)
{
    // symlink_status does not follow links, so a link in place of either folder fails. The loop
    // gives up at the first entry with another name, and exactly one entry must be counted. If the
    // parent cannot be read, the loop never runs and the result is false.
    std::error_code ec;
    if (library.filename() != kDefaultLibraryName)
        return false;
    if (!fs::is_directory(fs::symlink_status(parent, ec)) || !fs::is_directory(fs::symlink_status(library, ec)))
        return false;
    if (!fs::exists(library / kLibraryMarkerName, ec))
        return false;
    size_t entries = 0;
    for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        if (it->path().filename() != library.filename())
            return false;
        ++entries;
    }
    return !ec && entries == 1;
}

} // namespace

bool LibraryManager::RemovalDeletesParentFolder(const std::string& path) const
{
    const fs::path library = WithoutTrailingSeparators(path);
    // Three conditions must hold: the path is not the default library (compared as text), the
    // parent is named kDriveLibraryParentName, and that parent holds nothing but the library.
    return path != m_defaultLibraryPath && library.parent_path().filename() == kDriveLibraryParentName &&
           IsLauncherMadeDriveLibrary(library.parent_path(), library);
}

bool LibraryManager::DeleteLibraryFiles(const std::string& path) const
{
    std::error_code ec;
    const fs::path library = WithoutTrailingSeparators(path);
    const fs::path marker = library / kLibraryMarkerName;

    // Three cases follow. The default library loses only its marker. A library in a
    // kDriveLibraryParentName folder loses the whole parent when RemovalDeletesParentFolder
    // allows, and otherwise only its marker. Any other path loses only its marker.
    if (path == m_defaultLibraryPath)
    {
        // A missing marker is no failure here; the folder is simply unlisted.
        if (fs::exists(marker, ec))
        {
            fs::remove(marker, ec);
            if (ec)
            {
                LogMessage(LogLevel::Error, "RemoveFolder: failed to remove %s: %s", marker.c_str(), ec.message().c_str());
                return false;
            }
            LogMessage(LogLevel::Info, "RemoveFolder: removed %s", marker.c_str());
        }
        return true;
    }

    const fs::path parent = library.parent_path();
    if (parent.filename() == kDriveLibraryParentName)
    {
        // With symlink_status, a link whose target is gone still counts as present, so only a
        // parent that is itself absent stops the removal.
        if (!fs::exists(fs::symlink_status(parent, ec)))
        {
            // (a drive that is gone: nothing can be removed, and the record stays)
            LogMessage(LogLevel::Error, "RemoveFolder: failed to remove KZL-Ruzod: %s", parent.c_str());
            return false;
        }
        if (RemovalDeletesParentFolder(path))
        {
            const std::uintmax_t removed = fs::remove_all(parent, ec);
            // remove_all answers the count it removed, or static_cast<std::uintmax_t>(-1) on
            // error. A count of 0 means nothing was there, which after the checks above counts as
            // a failure too.
            if (ec || removed == 0 || removed == static_cast<std::uintmax_t>(-1))
            {
                LogMessage(LogLevel::Error, "RemoveFolder: failed to remove KZL-Ruzod: %s", parent.c_str());
                return false;
            }
            LogMessage(LogLevel::Info, "RemoveFolder: removed entire KZL-Ruzod: %s", parent.c_str());
            return true;
        }
        // Something else lives in that folder too: nothing of it is the launcher's to delete.
        fs::remove(marker, ec);
        LogMessage(LogLevel::Warn, "RemoveFolder: KZL-Ruzod holds more than the library, removed only lib.qdf and record: %s",
                   parent.c_str());
        return true;
    }

    // Here too the marker's removal is not checked, and the record is dropped anyway.
    fs::remove(marker, ec);
    LogMessage(LogLevel::Warn, "RemoveFolder: unexpected path structure, removed only lib.qdf and record");
    return true;
}

bool LibraryManager::RemoveFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const auto it = FindListedLocked(path);
    // Files go first and the record after, so a folder whose files could not be deleted stays
    // listed.
    if (it == m_folders.end() || !DeleteLibraryFiles(path))
        return false;
    ForgetFolderLocked(it);
    return true;
}

bool LibraryManager::ForgetFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const auto it = FindListedLocked(path);
    // Drops the record only; the marker and all files stay on disk.
    if (it == m_folders.end())
        return false;
    ForgetFolderLocked(it);
    return true;
}

std::vector<LibraryFolder>::iterator LibraryManager::FindListedLocked(const std::string& path)
{
    // An exact path match; a miss is logged under RemoveFolder's name, whichever caller asked, and
    // answered with end().
    const auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const LibraryFolder& f) { return f.path == path; });
    if (it == m_folders.end())
        LogMessage(LogLevel::Warn, "RemoveFolder: folder not found: %s", path.c_str());
    return it;
}

void LibraryManager::ForgetFolderLocked(std::vector<LibraryFolder>::iterator folder)
{
    // The path and the flag are copied before erase, because the element is gone after it.
    const std::string path = folder->path;
    const bool wasDefault = folder->isDefault;
    m_folders.erase(folder);
    // When the default goes, the first remaining folder becomes the default: removing default B
    // from [A, B, C] leaves [A, C] with A as default.
    if (wasDefault && !m_folders.empty())
        for (size_t i = 0; i < m_folders.size(); ++i)
            m_folders[i].isDefault = i == 0;
    LogMessage(LogLevel::Info, "RemoveFolder: library removed from list: %s", path.c_str());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Start-up list
//-----------------------------------------------------------------------------------------------------------

void SetUpLibraryFolders(LibraryManager& libraries, ConfigManager& config, const std::string& libraryPath,
                         BackgroundWriter* writer)
{
    std::error_code ec;
    // Errors from creating the folder are left to the directory test below.
    platform::CreateFolders(libraryPath, ec);
    // Without the folder, the configured list is used as it is, and the config is neither updated
    // nor saved.
    if (!fs::is_directory(libraryPath, ec))
    {
        LogMessage(LogLevel::Error, "AddFolder: path does not exist: %s", libraryPath.c_str());
        libraries.SetFolders(config.GetLibraryFolders());
        return;
    }
    // (a failure is logged when the write runs; the folder serves as a library without its marker)
    const fs::path marker = fs::path(libraryPath) / kLibraryMarkerName;
    std::string pending;
    // `writer` may be null. A marker that already exists, or that the writer holds as Written, is
    // not queued again.
    if (!fs::exists(marker, ec) && !(writer && writer->Pending(marker, pending) == PendingFile::Written))
        QueueOrWriteFile(writer, marker, std::string(kLibraryMarkerText), platform::kDefaultFileMode,
                         "SetUpLibraryFolders: failed to create lib.qdf in " + libraryPath);

    std::vector<LibraryFolder> folders = config.GetLibraryFolders();
    // The start-up folder is added unless its exact path is already configured; the log reports it
    // as the default.
    if (std::none_of(folders.begin(), folders.end(), [&](const LibraryFolder& f) { return f.path == libraryPath; }))
    {
        folders.push_back({libraryPath, true, 0, 0});
        LogMessage(LogLevel::Info, "AddFolder: added library %s, default=1", libraryPath.c_str());
    }
    // SetFolders drops relative paths and reads the space of each folder.
    libraries.SetFolders(folders);
    // SetDefaultFolder makes the start-up folder the only default, whatever the config flagged,
    // and the refreshed list is then written back to the config and saved.
    libraries.SetDefaultFolder(libraryPath);
    config.SetLibraryFolders(libraries.GetFoldersCopy());
    config.SaveConfig();
}
