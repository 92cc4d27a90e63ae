// Library folders: the folders games are installed into, their marker file "lib.qdf", the default folder,
// the space of their volumes and the description of their drives.
//
// A library folder holds a folder "common" with one folder per game, the games' manifest files
// ("appmanifest_<appid>.acf") beside it, and the marker "lib.qdf" (exactly "qdf::true"). The default library
// "norvolibary" lies in the launcher's folder; libraries on other drives lie in "<drive>/KZL-Ruzod/norvolibary",
// a layout the storage settings create before they add the folder here.
//
// A "drive" on Linux is the mount point that holds a path (from /proc/self/mountinfo). Its label comes from
// /dev/disk/by-label; a volume without a label has an empty label (the screens show their own text for it),
// and a volume that cannot be looked up at all is called "Local Disk". Space comes from statvfs.
//
// Threads: the list is changed on the UI thread only. Every operation takes the manager's mutex, except
// GetFolders, which hands out the live list for the UI thread; other threads use GetFoldersCopy.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/config_manager.h"
#include "platform/paths.h"

class BackgroundWriter;

// The label of a volume that cannot be looked up.
inline constexpr const char* kUnknownVolumeLabel = "Local Disk";
// The marker file of a library folder and its whole content.
inline constexpr const char* kLibraryMarkerName = "lib.qdf";
inline constexpr std::string_view kLibraryMarkerText = "qdf::true";
// Folder names of the layout above.
inline constexpr const char* kDefaultLibraryName = "norvolibary";
inline constexpr const char* kDriveLibraryParentName = "KZL-Ruzod";

// The drive of one library folder, for the storage settings and the install dialog.
struct DriveInfo
{
    std::string drive;            // the mount point that holds the library folder ("/", "/media/games")
    std::string label;            // the volume label (UTF-8); empty when it has none; "Local Disk" when unknown
    std::uint64_t totalBytes = 0; // size of the volume; 0 when it cannot be read
    std::uint64_t freeBytes = 0;  // bytes free to the current user; 0 when they cannot be read
    bool hasLibrary = false;      // the entry describes a library folder
    std::string libraryPath;
};

// Where drive descriptions are read from; tests point these at fixture files.
struct DriveLookup
{
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string byLabelFolder = "/dev/disk/by-label";
};

// One line of a mountinfo file.
struct MountEntry
{
    unsigned major = 0;           // device numbers of the mounted file system
    unsigned minor = 0;
    std::string mountPoint;       // unescaped
    std::string fileSystem;
    std::string source;           // the mounted device ("/dev/sda1"), unescaped
};

// The space of the volume that holds a path.
struct VolumeSpace
{
    bool ok = false;              // false when the path cannot be asked (missing path included): all 0
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;      // all free bytes, also those reserved for the administrator
    std::uint64_t availableBytes = 0; // free bytes the current user may use
};

// The entries of a mountinfo text, in order. Lines that do not have the mountinfo shape are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// A mountinfo field with its octal escapes ("\040" for a blank) decoded.
std::string DecodeMountInfoField(std::string_view field);
// A by-label link name with udev's "\xHH" escapes decoded.
std::string DecodeLabelLinkName(std::string_view name);
// The entry whose mount point holds `absolutePath` most closely (the longest matching mount point; of
// equal ones the last, which is mounted over the others); null when none does.
const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::string& absolutePath);
// The label of the mounted volume: the decoded name of the by-label link that points at its device, or
// an empty text when no link does (a volume without a label).
std::string FindVolumeLabel(const MountEntry& mount, const std::string& byLabelFolder);
// statvfs of `path`.
VolumeSpace ReadVolumeSpace(const std::string& path);
// The drive entry of one library folder (hasLibrary set).
DriveInfo DescribeLibraryDrive(const std::string& libraryPath, const DriveLookup& lookup);

class LibraryManager
{
public:
    // `defaultLibraryPath` is the launcher's own library ("<executable folder>/norvolibary" when empty): the
    // one folder whose removal only forgets it.
    explicit LibraryManager(std::string defaultLibraryPath = {});
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // Adds an existing folder, writing its marker when it has none. False (list unchanged) when the path
    // is not absolute, does not exist, is listed already (exact text), or the marker cannot be written. A
    // new default takes the flag from every other folder.
    bool AddFolder(const std::string& path, bool isDefault);
    // AddFolder's list part alone, for a library whose disk part a worker did (PrepareLibraryIn): takes
    // `folder` as it is, its space included, and touches no disk (UI thread). False (list unchanged, logged)
    // when its path is not absolute or is listed already (exact text).
    bool AddReadyFolder(const LibraryFolder& folder);
    // Forgets a folder. The default library beside the launcher loses only its marker; a library that is
    // the only thing in a "KZL-Ruzod" folder, laid out as the storage settings make it, goes with that whole
    // folder, its games included; any other folder loses only its marker. False (record kept) when the
    // path is not listed or a deletion fails. A removed default passes the flag to the first remaining
    // folder.
    bool RemoveFolder(const std::string& path);
    // RemoveFolder in its two parts, so the deletion (a whole folder of games, perhaps) can run on a worker
    // while the list stays the UI thread's: the deletion alone (any thread; the list is not touched), false
    // when it failed and the record must stay; then the record alone (the disk is not touched), false when
    // the path is not listed.
    bool DeleteLibraryFiles(const std::string& path) const;
    // Whether DeleteLibraryFiles of `path` deletes its parent folder too: the "KZL-Ruzod" folder made for
    // it that holds nothing else (reads the disk). What the question before a removal tells goes by this.
    bool RemovalDeletesParentFolder(const std::string& path) const;
    bool ForgetFolder(const std::string& path);
    // Marks the folder with exactly this path as the default and every other one not; a path that is not
    // listed leaves no folder marked.
    void SetDefaultFolder(const std::string& path);
    // Replaces the whole list (flags kept as given) and reads the space of every folder. A path that is
    // not absolute is left out (logged).
    void SetFolders(const std::vector<LibraryFolder>& folders);
    // The live list, without the lock: for the UI thread, the only thread that changes it.
    const std::vector<LibraryFolder>& GetFolders() const { return m_folders; }
    // A copy taken under the lock: for every other thread.
    std::vector<LibraryFolder> GetFoldersCopy() const;
    // The first folder marked as default, else the first folder; empty for an empty list.
    std::string GetDefaultFolder() const;
    // The first record with exactly this path, or null; valid until the list next changes (UI thread).
    LibraryFolder* FindFolder(const std::string& path);
    // One entry per folder with a non-empty path, in list order.
    std::vector<DriveInfo> GetDrives() const;

    // The list to and from the "library_folders" array ("path", "isDefault") of a configuration document.
    // The launcher keeps the list in the configuration store instead; these serve a document of one's own.
    // Loading replaces the list with the entries whose absolute path is a folder that holds its marker,
    // warning about every other entry, and reads their space.
    void LoadFromConfig(const nlohmann::json& config);
    void SaveToConfig(nlohmann::json& config) const;

    const std::string& GetDefaultLibraryPath() const { return m_defaultLibraryPath; }
    // Where drives are looked up (tests use fixture files).
    void SetDriveLookup(DriveLookup lookup);

private:
    void RefreshAll();
    // Whether a record has exactly this path (logged as a folder added twice), with m_mutex held; then the
    // record appended, a new default taking the flag from every other folder.
    bool IsListedLocked(const std::string& path) const;
    void ListLocked(const LibraryFolder& folder);
    // The record of exactly this path, or end() (logged as a folder to remove that is not listed); then
    // that record taken out of the list (both with m_mutex held).
    std::vector<LibraryFolder>::iterator FindListedLocked(const std::string& path);
    void ForgetFolderLocked(std::vector<LibraryFolder>::iterator folder);

    std::vector<LibraryFolder> m_folders;
    mutable std::mutex m_mutex;
    std::string m_defaultLibraryPath;
    DriveLookup m_driveLookup;
};

// The record of the library folder `path` with the space of its volume (statvfs; 0 where it cannot be
// read), not marked as the default.
LibraryFolder DescribeLibraryFolder(const std::string& path);

// What adding a library inside a folder chosen in the storage settings came to.
enum class LibraryAddOutcome
{
    Ready,           // PrepareLibraryIn made the library (or found it) with its marker: `library` is to be listed
    NotAbsolute,     // the chosen path is not absolute (the folder dialog's empty answer): the disk was not asked
    Refused,         // another user could change `problem`'s folder (platform::IsTrustRefusal): nothing was made
    Unusable,        // `problem`'s folder could not be used or made (why: its refusal, the system's words)
    MarkerUnwritten, // the marker could not be written into the library `problem` names (`systemError` says why)
    Listed,          // the list holds `library` already (LibraryManager::AddReadyFolder)
};
struct LibraryAddResult
{
    LibraryAddOutcome outcome = LibraryAddOutcome::NotAbsolute;
    LibraryFolder library;            // Ready, Listed: the library as it is listed, with its volume's space
    platform::FolderProblem problem;  // Refused, Unusable, MarkerUnwritten: what stopped it
};

// The disk part of adding a library inside the folder `chosen` (the storage settings' folder dialog), for a
// worker; the list takes the result's library on the UI thread (LibraryManager::AddReadyFolder). `chosen`
// must be absolute. Before anything is made, everything is checked as an installation checks it: `chosen`
// is resolved once to its real path (platform::CheckTrustedFolder), then the library's own folders below
// that real path, "KZL-Ruzod", "KZL-Ruzod/norvolibary" and its "common", wherever they exist, must be
// folders of this user closed to others, or this user's links to such folders. A refusal makes nothing
// and names the folder refused. Otherwise the missing folders are made one at a time below the real path
// (platform::EnsureOwnFolders, which follows no link but a checked one of the user's), and the marker is
// written, when missing, by the real path that walk ends at. The library is listed as
// "<real path of chosen>/KZL-Ruzod/norvolibary" (a link of the user's on the way stays its name). Every
// failure is logged.
LibraryAddResult PrepareLibraryIn(const std::string& chosen);

// The start-up list of library folders: creates the default library folder `libraryPath` with its marker
// (queued on `writer` when given, so the start does not wait on the disk for it), takes the configured list
// and adds the default folder to it when missing, makes the default folder the default at every start, and
// copies the list back into the configuration and saves it. A default folder that cannot be made is left
// out (logged).
void SetUpLibraryFolders(LibraryManager& libraries, ConfigManager& config, const std::string& libraryPath,
                         BackgroundWriter* writer = nullptr);
