// Cloud saves and the statistics cache.
//
// [SECTION] Construction and helpers
// [SECTION] Sync rules
// [SECTION] Download and unpacking
// [SECTION] Packing and upload
// [SECTION] Statistics cache

#include "online/cloud_save_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/secret_masking.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/temp_folder.h"
#include "platform/zip.h"

namespace fs = std::filesystem;
using nlohmann::json;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction and helpers
//-----------------------------------------------------------------------------------------------------------

namespace {

// The size of an archive with no entries: its end record alone, without a comment.
constexpr std::uintmax_t kLoneEndRecordSize = 22;

// A rule's path as an archive name below the game's folder ("saves/slot1.dat"), or empty when it is
// absolute, has a drive prefix or a NUL, climbs out with "..", or names the folder itself.
std::string RuleEntryName(std::string path)
{
    // Backslashes become slashes first so that a rule written with Windows separators splits the
    // same way. For example, "saves\.\slot1.dat" becomes "saves/./slot1.dat", and the loop below
    // then keeps "saves" and "slot1.dat" to give "saves/slot1.dat". A second character of ':'
    // counts as a drive prefix.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] == '/' || (path.size() >= 2 && path[1] == ':') || path.find('\0') != std::string::npos)
        return {};
    std::string name;
    size_t start = 0;
    // The loop runs while start equals the size too, so the part after the last slash is read. A
    // trailing "/" only adds an empty part, which is dropped, and then start passes the size and
    // the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        // Any ".." part refuses the whole path, even one such as "a/../b" that would end inside
        // the folder. Empty parts (from "//") and "." parts are dropped, so a path of only "." or
        // "/"-free dots yields an empty name and is refused as the folder itself.
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            name += (name.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return name;
}

// Whether some folder between `root` and `root/name` (the target included) is a symlink.
bool PassesThroughSymlink(const fs::path& root, const std::string& name)
{
    // Each prefix is tested with symlink_status, which does not follow links, so a link anywhere
    // on the way is seen. A prefix whose status cannot be read is not a link and the walk goes on.
    // The names come from RuleEntryName, so they hold no "..".
    fs::path walked = root;
    for (const fs::path& part : fs::path(name))
    {
        walked /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(walked, ec)))
            return true;
    }
    return false;
}

// Whether this user can open `path` for reading (without following a final symlink).
bool CanRead(const fs::path& path)
{
    // O_NOFOLLOW makes the open fail when the last component is a symlink, so a linked file counts
    // as unreadable. The descriptor is only opened to test access and is closed at once.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Whether two files hold the same bytes: sizes are compared first, then both files are read in 64
// KiB chunks that must match in length and content.
bool SameContents(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second)
    {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    // Both streams must stop at end of file. A read that stops for another reason leaves eof unset
    // and gives false. For example, two equal 100000-byte files read 65536 and then 34464 bytes,
    // both reach eof, and the result is true.
    return first.eof() && second.eof();
}

// Creates the folders of `relativeFolder` below `root`; false when one exists as something other than a
// plain folder (a symlink above all) or cannot be made.
bool MakeFoldersBelow(const fs::path& root, const fs::path& relativeFolder)
{
    // Each level is checked without following links. An existing plain folder is passed, while
    // anything else at that name (a file, or a symlink even to a folder) refuses the whole path.
    // Folders are made one level at a time with mkdir, so no level is made through a link. An
    // empty relativeFolder makes nothing and gives true.
    fs::path walked = root;
    for (const fs::path& part : relativeFolder)
    {
        walked /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(walked, ec);
        if (fs::is_directory(status))
            continue;
        if (fs::exists(status) || mkdir(walked.c_str(), platform::kInstalledModeBits) != 0)
            return false;
    }
    return true;
}

// Moves `from` over `to` in one step; across file systems through a copy beside `to` renamed over it.
bool ReplaceFile(const fs::path& from, const fs::path& to)
{
    // A rename replaces `to` in one step. It fails across file systems, and then the copy goes to
    // "<to>.cloudsave-part" first, so `to` is never seen half written. In the copy case `from`
    // stays behind; the caller's staging folder is removed as a whole afterwards.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    const fs::path part = to.string() + ".cloudsave-part";
    if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::rename(part, to, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

// Makes the folder `relative` below the launcher's cache folder anew (platform::MakeFreshFolder), the cache
// folder itself checked to be ours as well.
platform::FolderResult MakeFreshInCache(const fs::path& cache, const fs::path& relative)
{
    // The cache folder's parent is the root, and the cache folder's own name leads the relative
    // path. For example, cache "/c/app" with "cloudsave_staging/42" becomes MakeFreshFolder("/c",
    // "app/cloudsave_staging/42").
    return platform::MakeFreshFolder(cache.parent_path(), cache.filename() / relative);
}

// Hands the first folder `made` refused to whoever waits on the restore (`refusedFolder`, when given).
void TellRefusedFolder(const platform::FolderResult& made, std::optional<platform::FolderProblem>* refusedFolder)
{
    // Only the first problem is handed on, and a null `refusedFolder` means the caller does not
    // want it.
    if (refusedFolder && !made.problems.empty())
        *refusedFolder = made.problems.front();
}

// Keeps `file` as `backup` (a second link to it when both are on one file system, else a copy).
bool KeepBackup(const fs::path& file, const fs::path& backup)
{
    // Any old backup of that name is removed first, because create_hard_link fails on an existing
    // name. A hard link still holds the old contents after ReplaceFile renames the new file over
    // `file`, since the rename puts a new file at that name. When linking is refused, for example
    // across file systems, a copy is made.
    std::error_code ec;
    platform::CreateFolders(backup.parent_path(), ec);
    fs::remove(backup, ec);
    fs::create_hard_link(file, backup, ec);
    if (!ec)
        return true;
    return fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
}

} // namespace

// The statistics cache is read at construction, so the accessors give the stored play times from
// the start.
CloudSaveService::CloudSaveService(NetworkClient* network, ConfigManager* config, std::string defaultLibraryPath)
    : m_network(network)
    , m_config(config)
    , m_defaultLibraryPath(std::move(defaultLibraryPath))
{
    LoadStatsCache();
}

CloudSaveService::~CloudSaveService()
{
    Stop();
}

// The destructor calls this too, so workers that use `this` are joined before the members go away.
void CloudSaveService::Stop()
{
    m_workers.Stop();
}

std::string CloudSaveService::Token() const
{
    // Without a config there is no token, and every caller treats an empty token as not signed in.
    return m_config ? m_config->GetToken() : std::string();
}

std::string CloudSaveService::GetBackupFolder(int appid) const
{
    // The path is "<appcache>/cloudsave_backup/<appid>", for example "/c/app/cloudsave_backup/42".
    // PlaceFiles takes its parent's parent to get the cache folder back. Without a config the path
    // is relative.
    const std::string cache = m_config ? m_config->GetAppCacheDir() : std::string();
    return (fs::path(cache) / "cloudsave_backup" / std::to_string(appid)).string();
}

std::string CloudSaveService::GetTempArchivePath(int appid) const
{
    // A set m_tempFolder is used as given; otherwise the private temporary folder is used. When
    // that folder cannot be had, the result is empty and every caller treats that as a failure.
    // The name depends only on the appid.
    fs::path folder = m_tempFolder;
    if (folder.empty())
    {
        const platform::FolderResult temp = platform::PrivateTempFolder();
        if (!temp.Ok())
        {
            LogMessage(LogLevel::Error, "Cloud saves: no temporary folder: %s", temp.error.c_str());
            return {};
        }
        folder = temp.path;
    }
    return (folder / ("cloudsave_" + std::to_string(appid) + ".zip")).string();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sync rules
//-----------------------------------------------------------------------------------------------------------

bool CloudSaveService::FetchSyncRules(int appid, std::vector<SyncRule>& rules, const NetworkClient* network)
{
    // An explicit `network` wins over the service's own. `rules` is cleared only once the reply
    // parsed as an array, so on any earlier failure the caller's vector is left as it was. True
    // with zero rules is possible; callers test for an empty list.
    const std::string token = Token();
    if (!network)
        network = m_network;
    if (token.empty() || !network)
    {
        LogMessage(LogLevel::Warn, "FetchSyncRules: no token for game %d", appid);
        return false;
    }
    const std::string reply = network->GetSyncRules(appid, token);
    // The reply is logged through online::BodyForLog and not as received.
    LogMessage(LogLevel::Info, "FetchSyncRules response for game %d: '%s' (length=%zu)", appid,
               online::BodyForLog(reply).c_str(), reply.size());
    if (reply.empty())
    {
        LogMessage(LogLevel::Warn, "Empty response for game %d", appid);
        return false;
    }
    try
    {
        const json parsed = json::parse(reply);
        if (!parsed.is_array())
        {
            LogMessage(LogLevel::Error, "Sync rules response is not an array for game %d", appid);
            return false;
        }
        rules.clear();
        for (const json& element : parsed)
        {
            SyncRule rule;
            // value() throws a type_error when the element is not an object or its "type" or
            // "path" is not a string. The handler below catches that, so one such element fails
            // the whole fetch, while an entry that only lacks a field is skipped.
            rule.type = element.value("type", std::string());
            rule.path = element.value("path", std::string());
            if (rule.type.empty() || rule.path.empty())
            {
                LogMessage(LogLevel::Warn, "Invalid rule entry: %s",
                           element.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
                continue;
            }
            LogMessage(LogLevel::Debug, "Rule: %s -> %s", rule.type.c_str(), rule.path.c_str());
            rules.push_back(std::move(rule));
        }
        LogMessage(LogLevel::Info, "Parsed %zu rules for game %d", rules.size(), appid);
        return true;
    }
    catch (const json::exception& error)
    {
        LogMessage(LogLevel::Error, "JSON parse error in FetchSyncRules for game %d: %s", appid, error.what());
        return false;
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Download and unpacking
//-----------------------------------------------------------------------------------------------------------

bool CloudSaveService::DownloadAndExtractSave(int appid, const std::string& installFolder,
                                              std::optional<platform::FolderProblem>* refusedFolder,
                                              const NetworkClient* network)
{
    LogMessage(LogLevel::Info, "DownloadAndExtractSave: start for appid=%d", appid);
    if (!network)
        network = m_network;
    // (a start dropped meanwhile, by a sign-out or a quit, takes nothing further: no file of its save is
    // written from then on, not even while the archive is being unpacked)
    const auto cancelled = [network] { return network && network->IsCancelled(); };
    const auto dropped = [&] {
        if (!cancelled())
            return false;
        LogMessage(LogLevel::Info, "DownloadAndExtractSave: ended for appid=%d: the start was dropped", appid);
        return true;
    };
    std::vector<SyncRule> rules;
    if (!FetchSyncRules(appid, rules, network))
    {
        // A fetch that failed because the start was dropped is logged as dropped and not as a
        // fetch failure.
        if (dropped())
            return false;
        LogMessage(LogLevel::Warn, "DownloadAndExtractSave: FetchSyncRules failed for appid=%d", appid);
        return false;
    }
    LogMessage(LogLevel::Info, "DownloadAndExtractSave: rules.size() = %zu for appid=%d", rules.size(), appid);
    // With no rules there is nothing the game syncs, so no archive is downloaded.
    if (rules.empty())
    {
        LogMessage(LogLevel::Info, "DownloadAndExtractSave: no sync rules, skipping download for appid=%d", appid);
        return false;
    }
    if (dropped())
        return false;
    const std::string token = Token();
    if (token.empty())
    {
        LogMessage(LogLevel::Error, "No JWT token for game %d, cannot download", appid);
        return false;
    }
    const std::vector<std::uint8_t> archive = network->DownloadGameSave(appid, token, m_stall);
    if (dropped())
        return false;
    LogMessage(LogLevel::Info, "DownloadGameSave for game %d returned %zu bytes", appid, archive.size());
    if (archive.empty())
    {
        LogMessage(LogLevel::Warn, "No cloud save for game %d (or download failed)", appid);
        return false;
    }
    const std::string zipPath = GetTempArchivePath(appid);
    // The archive is written atomically with owner-only mode 0600. An empty path gives a failed
    // result without any write.
    const platform::FileWriteResult written =
        zipPath.empty() ? platform::FileWriteResult{false, "no temporary folder"}
                        : platform::WriteFileAtomically(zipPath, std::span<const std::uint8_t>(archive), 0600);
    if (!written.ok)
    {
        LogMessage(LogLevel::Error, "Failed to create temp file for game %d", appid);
        return false;
    }
    std::error_code ec;
    // This is tested after the write so that the archive just written is removed before the
    // return.
    if (dropped())
    {
        fs::remove(zipPath, ec);
        return false;
    }
    // The stop test passed on is `cancelled` and not `dropped`, so polling during the unpacking
    // does not log once per chunk.
    const bool extracted = ExtractZip(zipPath, installFolder, appid, refusedFolder, cancelled);
    // The temporary archive is removed whether or not the unpacking worked.
    fs::remove(zipPath, ec);
    if (dropped())
        return false;
    LogMessage(LogLevel::Info, "ExtractZip for game %d: %s", appid, extracted ? "SUCCESS" : "FAILED");
    return extracted;
}

namespace {

// The log line of what ended the unpacking of a save archive.
void LogExtractFailure(const std::string& zipPath, const platform::ZipExtractResult& result)
{
    // Cases that return log only their own line. Cases that break also log the generic line with
    // result.error, so an entry-info failure gives a warning and an error line.
    switch (result.failure)
    {
    case platform::ZipFailure::OpenArchive:
        LogMessage(LogLevel::Error, "unzOpen failed for %s", zipPath.c_str());
        return;
    case platform::ZipFailure::ReadDirectory:
    case platform::ZipFailure::NoEntries:
        LogMessage(LogLevel::Error, "Empty zip or cannot go to first file in %s", zipPath.c_str());
        return;
    case platform::ZipFailure::EntryInfo:
    case platform::ZipFailure::EntryName:
        LogMessage(LogLevel::Warn, "Failed to get file info for entry");
        break;
    case platform::ZipFailure::CreateFolder:
        LogMessage(LogLevel::Warn, "Failed to create directory %s", result.failedPath.c_str());
        break;
    case platform::ZipFailure::CreateParents:
        LogMessage(LogLevel::Warn, "Failed to create directory %s", result.failedPath.parent_path().c_str());
        break;
    case platform::ZipFailure::OpenEntry:
        LogMessage(LogLevel::Error, "unzOpenCurrentFile failed for %s", result.failedEntry.c_str());
        return;
    case platform::ZipFailure::CreateFile:
        LogMessage(LogLevel::Error, "Cannot create file %s", result.failedPath.c_str());
        return;
    case platform::ZipFailure::None:
    case platform::ZipFailure::NoFiles:
    case platform::ZipFailure::ReadEntry:
    case platform::ZipFailure::WriteFile:
    case platform::ZipFailure::Other:
        break;
    }
    LogMessage(LogLevel::Error, "ExtractZip: %s in %s", result.error.c_str(), zipPath.c_str());
}

} // namespace

bool CloudSaveService::ExtractZip(const std::string& zipPath, const std::string& targetFolder, int appid,
                                  std::optional<platform::FolderProblem>* refusedFolder,
                                  const std::function<bool()>& stopped)
{
    // A null `stopped` counts as never stopped.
    const auto isStopped = [&] { return stopped && stopped(); };
    LogMessage(LogLevel::Info, "ExtractZip: %s -> %s", zipPath.c_str(), targetFolder.c_str());
    std::error_code ec;
    if (!fs::is_regular_file(zipPath, ec))
    {
        LogMessage(LogLevel::Error, "Zip file does not exist: %s", zipPath.c_str());
        return false;
    }
    const std::uintmax_t zipSize = fs::file_size(zipPath, ec);
    if (zipSize == 0)
    {
        LogMessage(LogLevel::Error, "Zip file is empty: %s", zipPath.c_str());
        return false;
    }
    // Unpacked first into a staging folder beside the backups, so that every file is complete before it
    // replaces anything and the replaced ones can be kept.
    // The staging folder is made anew by us: one found there, another user's above all, could have its
    // files swapped after the unpacking and restored as the game's.
    const fs::path cache = m_config ? fs::path(m_config->GetAppCacheDir()) : fs::path(zipPath).parent_path();
    // An empty cache path is what GetAppCacheDir gives for a cache folder refused at start. The
    // refusal it recorded is passed to the caller.
    if (cache.empty())
    {
        // (the cache folder was refused when the launcher started: it is not used)
        const std::optional<platform::FolderProblem> refused = m_config ? m_config->GetAppCacheRefusal() : std::nullopt;
        LogMessage(LogLevel::Error, "Cannot restore %s: the cache folder is not used", zipPath.c_str());
        if (refusedFolder && refused)
            *refusedFolder = *refused;
        return false;
    }
    // The staging folder is "<cache>/cloudsave_staging/<appid>", made anew through the cache
    // folder's parent, so the cache folder is checked as well.
    const platform::FolderResult stagingFolder = MakeFreshInCache(cache, fs::path("cloudsave_staging") / std::to_string(appid));
    if (!stagingFolder.Ok())
    {
        LogMessage(LogLevel::Error, "Failed to create directory %s (%s)", (cache / "cloudsave_staging" / std::to_string(appid)).c_str(),
                   stagingFolder.error.c_str());
        TellRefusedFolder(stagingFolder, refusedFolder);
        return false;
    }
    const fs::path& staging = stagingFolder.path;

    platform::ZipExtractOptions options;
    // File modes stored in the archive are not applied to the unpacked files.
    options.applyUnixMode = false;
    // (asked after every chunk and entry: a dropped start ends the unpacking at the next one)
    options.progress = [&](uint64_t, uint64_t, uint64_t, uint64_t) { return !isStopped(); };
    options.fileWritten = m_unpackedFileHook;
    const platform::ZipExtractResult unpacked = platform::ExtractZip(zipPath, staging, options);
    // After a stop nothing is placed, and files already unpacked to staging are thrown away.
    if (isStopped())
    {
        fs::remove_all(staging, ec);
        LogMessage(LogLevel::Info, "ExtractZip: stopped for game %d after %llu files unpacked, none restored", appid,
                   static_cast<unsigned long long>(unpacked.filesWritten));
        return false;
    }
    // What a game whose save files do not exist yet uploads is an end record alone: nothing to restore, and
    // no fault. An end record that counts no entries in a longer archive is damaged, whatever it holds.
    if (unpacked.failure == platform::ZipFailure::NoEntries && zipSize == kLoneEndRecordSize)
    {
        fs::remove_all(staging, ec);
        LogMessage(LogLevel::Info, "Cloud save %s is empty: nothing to restore", zipPath.c_str());
        return true;
    }
    bool result = unpacked.ok;
    // Link entries are only logged and do not fail the restore. Entries that point outside the
    // target fail it, though the other files are still placed.
    for (const std::string& name : unpacked.links)
        LogMessage(LogLevel::Warn, "ExtractZip: link entry skipped: %s", name.c_str());
    for (const std::string& name : unpacked.skipped)
    {
        LogMessage(LogLevel::Warn, "ExtractZip: entry outside the target skipped: %s", name.c_str());
        result = false;
    }
    if (!unpacked.ok)
        LogExtractFailure(zipPath, unpacked);

    int count = 0;
    // Files written before a failure are still placed, and the result stays false.
    if (unpacked.filesWritten > 0) // (with nothing unpacked the game's folder is left as it is)
        result = PlaceFiles(staging.string(), targetFolder, appid, count, refusedFolder, stopped) && result;
    fs::remove_all(staging, ec);
    LogMessage(LogLevel::Info, "Extracted %d files from %s", count, zipPath.c_str());
    return result;
}

bool CloudSaveService::PlaceFiles(const std::string& staging, const std::string& target, int appid, int& count,
                                  std::optional<platform::FolderProblem>* refusedFolder, const std::function<bool()>& stopped)
{
    // Only regular files are collected, as paths relative to staging. Sorting makes the order of
    // placing, and of logging, the same on every run.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(staging));
    std::sort(files.begin(), files.end());

    platform::CreateFolders(target, ec);
    const fs::path backupRoot = GetBackupFolder(appid);
    fs::path backupFolder; // (backupRoot's real path, once made)
    bool backupStarted = false;
    bool backupRefused = false;
    bool result = true;
    for (const fs::path& relative : files)
    {
        // The stop is checked before each file, and files placed before it stay placed.
        if (stopped && stopped())
        {
            LogMessage(LogLevel::Info, "ExtractZip: stopped for game %d after %d of %zu files restored", appid, count,
                       files.size());
            return false;
        }
        const fs::path from = fs::path(staging) / relative;
        const fs::path to = fs::path(target) / relative;
        // The target's subfolders are made level by level and refused when one is a link or a
        // non-folder, so no file is written through a link in the game's folder.
        if (!MakeFoldersBelow(target, relative.parent_path()))
        {
            LogMessage(LogLevel::Warn, "Failed to create directory %s", to.parent_path().c_str());
            result = false;
            continue;
        }
        // An existing folder, symlink or other non-file at the target name is never replaced.
        const fs::file_status status = fs::symlink_status(to, ec);
        if (fs::exists(status) && !fs::is_regular_file(status))
        {
            LogMessage(LogLevel::Error, "Cannot create file %s", to.c_str());
            result = false;
            continue;
        }
        if (fs::exists(status))
        {
            // An identical file counts as restored but is neither backed up nor rewritten.
            if (SameContents(from, to))
            {
                ++count;
                continue;
            }
            // The backup folder is made anew on the first changed file of this call, so only the
            // last restore that changed something keeps its backups. A restore that changes
            // nothing leaves the old generation in place.
            if (!backupStarted)
            {
                // One generation: the backup of the last download that changed something, in a folder
                // made anew by us (one of another user's would hand them the player's saves).
                backupStarted = true;
                const platform::FolderResult made =
                    MakeFreshInCache(fs::path(backupRoot).parent_path().parent_path(), fs::path("cloudsave_backup") / std::to_string(appid));
                backupRefused = !made.Ok();
                backupFolder = made.path;
                if (backupRefused)
                {
                    LogMessage(LogLevel::Error, "Cannot keep backups: %s", made.error.c_str());
                    TellRefusedFolder(made, refusedFolder);
                }
            }
            // A file whose backup could not be kept is left as it was and marks the restore as
            // failed.
            if (backupRefused || !KeepBackup(to, backupFolder / relative))
            {
                // (never replaced without its backup)
                LogMessage(LogLevel::Error, "Cannot keep a backup of %s", to.c_str());
                result = false;
                continue;
            }
        }
        // A file with no current version needs no backup and goes straight to ReplaceFile.
        if (!ReplaceFile(from, to))
        {
            LogMessage(LogLevel::Error, "Cannot create file %s", to.c_str());
            result = false;
            continue;
        }
        ++count;
        LogMessage(LogLevel::Debug, "Extracted: %s", to.c_str());
    }
    return result;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Packing and upload
//-----------------------------------------------------------------------------------------------------------

bool CloudSaveService::PackSaveFiles(const std::vector<SyncRule>& rules, const std::string& installFolder,
                                     const std::string& zipPath)
{
    const fs::path root = installFolder;
    std::vector<platform::ZipWriteEntry> entries;
    std::set<std::string> names;
    // Unreadable files are skipped with a warning. The set keeps the first entry of each archive
    // name, so a "file" rule and a "folder" rule that cover the same file pack it once.
    const auto add = [&](platform::ZipWriteEntry entry) {
        if (!CanRead(entry.source))
        {
            LogMessage(LogLevel::Warn, "Cannot read %s, not packed", entry.source.c_str());
            return;
        }
        if (names.insert(entry.name).second)
            entries.push_back(std::move(entry));
    };
    for (const SyncRule& rule : rules)
    {
        // Rule types other than "file" and "folder" are ignored.
        if (rule.type != "file" && rule.type != "folder")
            continue;
        const std::string name = RuleEntryName(rule.path);
        if (name.empty() || PassesThroughSymlink(root, name))
        {
            LogMessage(LogLevel::Warn, "Rule outside install folder skipped: %s", rule.path.c_str());
            continue;
        }
        const fs::path target = root / name;
        std::error_code ec;
        // symlink_status does not follow links, so a rule whose target is a symlink matches
        // neither branch and packs nothing.
        const fs::file_status status = fs::symlink_status(target, ec);
        if (rule.type == "file" && fs::is_regular_file(status))
            add({name, target});
        else if (rule.type == "folder" && fs::is_directory(status))
            for (platform::ZipWriteEntry& entry : platform::CollectFolderEntries(target, name + "/"))
                add(std::move(entry));
    }
    std::string error;
    // The archive is written even when no entry was collected.
    if (!platform::WriteZip(zipPath, entries, &error))
    {
        LogMessage(LogLevel::Error, "PackSaveFiles: %s", error.c_str());
        return false;
    }
    return true;
}

bool CloudSaveService::UploadCloudSave(int appid, const std::string& installFolder)
{
    std::vector<SyncRule> rules;
    // A failed fetch and an empty rule list both skip the upload.
    if (!FetchSyncRules(appid, rules) || rules.empty())
    {
        LogMessage(LogLevel::Info, "No sync rules for game %d, skip upload", appid);
        return false;
    }
    const std::string zipPath = GetTempArchivePath(appid);
    if (zipPath.empty() || !PackSaveFiles(rules, installFolder, zipPath))
    {
        LogMessage(LogLevel::Error, "Failed to pack files for game %d", appid);
        return false;
    }
    // Token() is read again at upload time rather than reused from the fetch.
    const bool uploaded = m_network->UploadGameSave(appid, zipPath, Token());
    LogMessage(uploaded ? LogLevel::Info : LogLevel::Warn, "UploadCloudSave for game %d: %s", appid,
               uploaded ? "done" : "failed");
    std::error_code ec;
    // The packed archive is removed after every upload attempt, successful or not.
    fs::remove(zipPath, ec);
    return uploaded;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Statistics cache
//-----------------------------------------------------------------------------------------------------------

namespace {

// Keys become decimal strings, because JSON object keys must be strings; for example {42: 3600}
// becomes {"42": 3600}.
json StatsObject(const std::map<int, std::uint64_t>& values)
{
    json object = json::object();
    for (const auto& [appid, value] : values)
        object[std::to_string(appid)] = value;
    return object;
}

// A "stats"-like object with decimal appid keys and whole values from 0 up; false when it is not one.
bool ReadStatsObject(const json& object, std::map<int, std::uint64_t>& out)
{
    if (!object.is_object())
        return false;
    for (const auto& [key, value] : object.items())
    {
        char* end = nullptr;
        // strtol reads the leading digits, so "42abc" gives 42, while a key with no digits at its
        // start is refused. Negative numbers and fractions fail is_number_unsigned. Entries before
        // a bad one are already in `out`, and callers discard `out` on false.
        const long appid = std::strtol(key.c_str(), &end, 10);
        if (end == key.c_str() || !value.is_number_unsigned())
            return false;
        out[static_cast<int>(appid)] = value.get<std::uint64_t>();
    }
    return true;
}

} // namespace

bool CloudSaveService::LoadStatsCache()
{
    if (!m_config)
        return false;
    std::lock_guard lock(m_cacheMutex);
    std::error_code ec;
    // Whether the file existed is taken before loading, so a failed load can be told apart from a
    // missing file.
    const bool existed = fs::exists(fs::path(m_config->GetUserDataPath()) / "data.cst", ec);
    const bool loaded = m_config->LoadAllData(m_playTimeCache, m_lastPlayedCache);
    if (!loaded)
    {
        // A failed load may have filled part of the maps, so both are emptied.
        m_playTimeCache.clear();
        m_lastPlayedCache.clear();
    }
    // A file that exists but cannot be read (too large, no read access) stays as it is: the play times
    // it may still hold are worth more than what this run knows.
    m_statsWritable = loaded || !existed;
    return loaded;
}

void CloudSaveService::SaveStatsCache()
{
    if (!m_config)
        return;
    std::lock_guard lock(m_cacheMutex);
    // The write runs under the lock, so it never sees the maps half changed.
    if (m_statsWritable)
        m_config->SaveAllData(m_playTimeCache, m_lastPlayedCache);
}

std::map<int, std::uint64_t> CloudSaveService::GetPlayTimeCache() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_playTimeCache;
}

std::map<int, std::uint64_t> CloudSaveService::GetLastPlayedCache() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_lastPlayedCache;
}

void CloudSaveService::AddPlaytime(int appid, std::uint64_t seconds)
{
    {
        // The lock is released before SaveStatsCache, which takes the same non-recursive mutex and
        // would otherwise block forever.
        std::lock_guard lock(m_cacheMutex);
        m_playTimeCache[appid] += seconds;
        // The last-played time is the current time in whole seconds as std::time gives it.
        m_lastPlayedCache[appid] = static_cast<std::uint64_t>(std::time(nullptr));
    }
    SaveStatsCache();
    PushStats();
}

void CloudSaveService::PullStats()
{
    const std::string token = Token();
    if (token.empty() || !m_network)
        return;
    // The token is captured when PullStats is called, not when the worker runs.
    m_workers.Start([this, token] {
        // Parsing without exceptions turns a malformed reply into a discarded value, which fails
        // the object test.
        const json reply = json::parse(m_network->Get("/api/user/stats", token), nullptr, false);
        if (!reply.is_object() || !reply.contains("stats"))
            return;
        std::map<int, std::uint64_t> playTime;
        std::map<int, std::uint64_t> lastPlayed;
        // Both objects are read in full before anything changes, so a bad reply leaves both caches
        // as they were.
        if (!ReadStatsObject(reply["stats"], playTime) ||
            (reply.contains("last_played") && !ReadStatsObject(reply["last_played"], lastPlayed)))
            return;
        {
            std::lock_guard lock(m_cacheMutex);
            // The server's play times replace the local ones instead of being merged. The
            // last-played times are replaced only when the reply holds them.
            m_playTimeCache = std::move(playTime);
            if (reply.contains("last_played"))
                m_lastPlayedCache = std::move(lastPlayed);
        }
        SaveStatsCache();
    });
}

void CloudSaveService::PushStats(std::function<void(bool)> done)
{
    PushState idle = m_pushState.load();
    // Only one push runs at a time. The exchange also fails when another thread changed the state
    // after the load, and such a caller gets done(false) at once.
    if (idle == PushState::Running || !m_pushState.compare_exchange_strong(idle, PushState::Running))
    {
        if (done)
            done(false);
        return;
    }
    const auto work = [this, done] {
        const std::string token = Token();
        bool ok = false;
        if (!token.empty() && m_network)
        {
            json body;
            {
                // The body is built under the lock, but it is posted outside it, so the network
                // call never holds the cache mutex.
                std::lock_guard lock(m_cacheMutex);
                body = json{{"last_played", StatsObject(m_lastPlayedCache)}, {"stats", StatsObject(m_playTimeCache)}};
            }
            const json reply = json::parse(m_network->PostJson("/api/user/stats", body.dump(), token), nullptr, false);
            // Only a JSON object whose "status" is "ok" counts as success.
            ok = reply.is_object() && reply.contains("status") && reply["status"] == "ok";
        }
        m_pushState.store(ok ? PushState::Succeeded : PushState::Failed);
        if (done)
            done(ok);
    };
    // A worker group that refuses new work, such as one that was stopped, leaves the push Failed
    // and tells `done` at once.
    if (!m_workers.Start(work))
    {
        m_pushState.store(PushState::Failed);
        if (done)
            done(false);
    }
}

void CloudSaveService::RetryFailedPush()
{
    // Only a push that ended Failed is tried again. Running and Succeeded leave things as they
    // are.
    if (m_pushState.load() == PushState::Failed)
        PushStats();
}
