// Zip reading and writing on Linux.
//
// Index
// [SECTION] Constants
// [SECTION] Entry names: decoding and safety
// [SECTION] Folder-relative file access
// [SECTION] ExtractZip
// [SECTION] WriteZip and CollectFolderEntries

#include "platform/zip.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

namespace platform {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Constants
//-----------------------------------------------------------------------------

constexpr size_t kChunkSize = 64 * 1024;
// Directory bit in the external attributes, honoured only when directoryAttributeIsFolder is set.
constexpr uLong kDosDirectoryAttribute = 0x10;
constexpr uLong kUtf8NameFlag = 1u << 11;     // general purpose flag: the name is UTF-8
constexpr uLong kHostUnix = 3;                 // high byte of "version made by"
constexpr mode_t kUnpackedFileMode = 0644;
// Also the mode of every parent folder created on the way to an entry.
constexpr mode_t kUnpackedFolderMode = 0755;

//-----------------------------------------------------------------------------
// [SECTION] Entry names: decoding and safety
//-----------------------------------------------------------------------------

std::string Cp1251ToUtf8(const std::string& bytes)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    iconv_t converter = iconv_open("UTF-8", "CP1251");
    if (converter == reinterpret_cast<iconv_t>(-1))
    {
        // (No converter installed: ASCII stays, the rest is marked, and the name is still usable.)
        for (char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
        return out;
    }
    // iconv takes a non-const input pointer but only reads through it, and in and inLeft advance
    // as bytes are consumed.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // Output goes through a 256-byte buffer. E2BIG only means the buffer filled, so what was
    // produced is appended and the loop goes on with the rest.
    char buffer[256];
    while (inLeft > 0)
    {
        char* outPos = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(converter, &in, &inLeft, &outPos, &outLeft);
        out.append(buffer, static_cast<size_t>(outPos - buffer));
        // Any other error leaves in at the offending byte, and skipping that byte by hand keeps
        // the loop from stalling there.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // A byte the code page leaves undefined (0x98): mark it and go on.
            out += kReplacement;
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}

// Names flagged as UTF-8, or already valid UTF-8 (plain ASCII included), are kept as they are. Any
// other name is read as CP1251.
std::string DecodeEntryName(const std::string& raw, bool markedUtf8)
{
    if (markedUtf8 || IsValidUtf8(raw))
        return raw;
    return Cp1251ToUtf8(raw);
}

// Splits an entry name ("\" or "/" separated) into the folder and file names it leads to below the
// target, leaving out empty and "." parts. False when the entry could leave the target: a NUL byte, a
// ".." part, a drive prefix, or a leading separator unless `leadingSeparatorIsRelative`.
bool SplitSafeEntryName(std::string name, bool leadingSeparatorIsRelative, std::vector<std::string>& parts)
{
    // For example a\./b//c gives {"a", "b", "c"}, and /x gives {"x"} only when leading separators
    // count as relative. C:/x and a/../b are refused.
    parts.clear();
    if (name.find('\0') != std::string::npos)
        return false;
    std::replace(name.begin(), name.end(), '\\', '/');
    size_t start = 0;
    if (!name.empty() && name[0] == '/')
    {
        if (!leadingSeparatorIsRelative)
            return false;
        // find_first_not_of gives npos for a name made only of separators, such as "///". Clamping
        // start to the size leaves one empty part, so parts ends up empty.
        start = std::min(name.find_first_not_of('/'), name.size());
    }
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The drive check comes after the leading separators are skipped, so "/C:x" is refused too.
    if (name.size() >= start + 2 && isAsciiLetter(name[start]) && name[start + 1] == ':')
        return false;
    // The <= lets the text after the last separator be read as a part. The loop ends when start
    // passes the size by one.
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('/', start), name.size());
        std::string part = name.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Folder-relative file access
//-----------------------------------------------------------------------------
// Every path below the target is opened one component at a time relative to its folder's descriptor,
// with O_NOFOLLOW, so a symlink inside the target (planted before or during the extraction) is never
// followed out of it.

// The folders below one root, opened without following symlinks; the folder used last stays open
// because entries usually come folder by folder.
struct FolderChain
{
    // The chain owns both descriptors and closes them when destroyed, and copying is deleted so
    // they cannot be closed twice.
    int rootFd = -1;
    std::vector<std::string> cachedFolder;
    int cachedFolderFd = -1;
    uint64_t foldersCreated = 0;          // folders that did not exist before

    FolderChain() = default;
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;
    ~FolderChain()
    {
        if (cachedFolderFd >= 0)
            close(cachedFolderFd);
        if (rootFd >= 0)
            close(rootFd);
    }
};

// Holds the state of one ExtractZip call. options and result are references, so both must outlive
// it, and the archive handle is closed on destruction. The counters feed the progress callback,
// and buffer is the chunk used to stream entry data.
struct Extraction
{
    const ZipExtractOptions& options;
    ZipExtractResult& result;
    std::filesystem::path target;
    unzFile zip = nullptr;
    FolderChain folders;
    uint64_t entriesDone = 0;
    uint64_t entriesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    unsigned tempCounter = 0;
    std::vector<char> buffer;

    Extraction(const ZipExtractOptions& o, ZipExtractResult& r) : options(o), result(r) {}
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;
    ~Extraction()
    {
        if (zip)
            unzClose(zip);
    }
};

// Unsafe is kept apart from Failed so that callers skip the entry instead of ending the work.
enum class FolderOpen
{
    Opened,
    Unsafe, // a symlink stands where a folder is needed
    Failed,
};

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

// Clears ok and keeps only the first error and its kind. It always returns false, so callers can
// return its result directly.
bool Fail(Extraction& x, ZipFailure failure, std::string error)
{
    x.result.ok = false;
    if (x.result.error.empty())
    {
        x.result.error = std::move(error);
        x.result.failure = failure;
    }
    return false;
}

// The path below the target that `parts` name.
std::filesystem::path PathBelow(const std::filesystem::path& target, const std::vector<std::string>& parts)
{
    std::filesystem::path path = target;
    for (const std::string& part : parts)
        path /= part;
    return path;
}

// Without a callback the extraction goes on, and a callback that returns false cancels it.
bool ReportProgress(Extraction& x)
{
    return !x.options.progress || x.options.progress(x.entriesDone, x.entriesTotal, x.bytesDone, x.bytesTotal);
}

// Opens the folder made of the first `count` of `parts` below the chain's root, creating missing folders
// (the last one with `lastMode`, the others with the default). The descriptor stays owned by the chain.
FolderOpen OpenFolder(FolderChain& chain, const std::vector<std::string>& parts, size_t count, mode_t lastMode,
                      int& folderFd, std::string& error, int* systemError = nullptr)
{
    // Walks from the root one part at a time: mkdirat creates a missing folder, then openat with
    // O_DIRECTORY and O_NOFOLLOW opens it, and each intermediate descriptor is closed once the
    // next is open. A hit on the cached prefix skips the walk, while a miss walks the whole path
    // again. For example {"a", "b", "c.txt"} with count 2 opens a, then a/b, and caches {"a", "b"}
    // for the next entry in a/b.
    if (count == 0)
    {
        folderFd = chain.rootFd;
        return FolderOpen::Opened;
    }
    if (chain.cachedFolderFd >= 0 && chain.cachedFolder.size() == count &&
        std::equal(parts.begin(), parts.begin() + count, chain.cachedFolder.begin()))
    {
        folderFd = chain.cachedFolderFd;
        return FolderOpen::Opened;
    }
    int fd = chain.rootFd;
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = parts[i].c_str();
        const mode_t mode = i + 1 == count ? lastMode : kUnpackedFolderMode;
        const bool created = mkdirat(fd, name, mode) == 0;
        const int mkdirError = errno;
        const int next = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        struct stat st{};
        // When openat fails, fstatat without following tells a symlink at that name apart from
        // other errors.
        const bool isLink = next < 0 && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        // The root belongs to the chain and stays open, so only descriptors opened during this
        // walk are closed.
        if (fd != chain.rootFd)
            close(fd);
        if (next < 0)
        {
            if (isLink)
                return FolderOpen::Unsafe;
            // A mkdirat failure other than EEXIST is the real cause. Otherwise the openat error is
            // reported.
            const int cause = !created && mkdirError != EEXIST ? mkdirError : openError;
            error = "cannot create folder " + Quoted(parts[i]) + ": " + SystemError(cause);
            if (systemError)
                *systemError = cause;
            return FolderOpen::Failed;
        }
        if (created)
        {
            fchmod(next, mode); // (the mode exactly, whatever the umask)
            ++chain.foldersCreated;
        }
        fd = next;
    }
    // The cache is replaced only after a full walk succeeds, so a failed walk leaves the old
    // cached descriptor valid.
    if (chain.cachedFolderFd >= 0)
        close(chain.cachedFolderFd);
    chain.cachedFolder.assign(parts.begin(), parts.begin() + count);
    chain.cachedFolderFd = fd;
    folderFd = fd;
    return FolderOpen::Opened;
}

// Writes all `size` bytes; on failure `written` tells how many went out and errno why.
bool WriteAll(int fd, const char* data, size_t size, size_t& written)
{
    // Loops over partial writes and retries on EINTR. A write that returns 0 is reported as
    // ENOSPC, so errno always gives a reason.
    written = 0;
    while (written < size)
    {
        const ssize_t n = write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Unpacks the current entry into `folderFd`/`fileName` through a temporary file that is renamed into
// place only when the data is complete and its CRC matched.
bool WriteEntryFile(Extraction& x, int folderFd, const std::filesystem::path& path, const std::string& entryName,
                    uint64_t size, mode_t mode)
{
    // Opens the entry, creates a unique temporary file in the same folder, streams the data in
    // buffer-sized chunks, checks the length and then the CRC at close, sets the mode, closes the
    // file and renames it over the final name. The temporary file sits beside the final name, so
    // the rename never crosses file systems. On any failure the temporary file is removed and the
    // first failure is recorded with the entry name and path.
    const std::string fileName = path.filename().string();
    const auto fail = [&](ZipFailure kind, std::string failure) {
        x.result.failedEntry = entryName;
        x.result.failedPath = path;
        return Fail(x, kind, std::move(failure));
    };
    if (unzOpenCurrentFile(x.zip) != UNZ_OK)
        return fail( ZipFailure::OpenEntry, "cannot open entry " + Quoted(entryName) + " in the archive");
    std::string tempName;
    int fd = -1;
    int createError = 0;
    // Up to 100 names are tried, and only EEXIST leads to another try with the next counter value.
    // The pid keeps the names apart from those of other processes.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        tempName = ".unzip-" + std::to_string(getpid()) + "-" + std::to_string(x.tempCounter++) + ".part";
        // O_EXCL never reuses an existing file, O_NOFOLLOW refuses a symlink at the name, and 0600
        // keeps the partial data private until the mode is set.
        fd = openat(folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        createError = errno;
        if (fd < 0 && createError != EEXIST)
            break;
    }
    if (fd < 0)
    {
        unzCloseCurrentFile(x.zip);
        x.result.systemError = createError;
        return fail(ZipFailure::CreateFile, "cannot create file for entry " + Quoted(entryName) + ": " + SystemError(createError));
    }

    std::string failure;
    ZipFailure kind = ZipFailure::Other;
    uint64_t written = 0;
    for (;;)
    {
        // A positive n is that many bytes, 0 is the end of the entry, and a negative value is a
        // minizip error.
        const int n = unzReadCurrentFile(x.zip, x.buffer.data(), static_cast<unsigned>(x.buffer.size()));
        if (n == 0)
            break;
        if (n < 0)
        {
            failure = "cannot read entry " + Quoted(entryName) + " (damaged data, error " + std::to_string(n) + ")";
            kind = ZipFailure::ReadEntry;
            x.result.zipError = n;
            break;
        }
        size_t chunkWritten = 0;
        if (!WriteAll(fd, x.buffer.data(), static_cast<size_t>(n), chunkWritten))
        {
            x.result.systemError = errno;
            x.result.chunkWritten = chunkWritten;
            x.result.chunkSize = static_cast<uint64_t>(n);
            failure = "cannot write entry " + Quoted(entryName) + ": " + SystemError(errno);
            kind = ZipFailure::WriteFile;
            break;
        }
        written += static_cast<uint64_t>(n);
        x.bytesDone += static_cast<uint64_t>(n);
        if (!ReportProgress(x))
        {
            failure = "extraction cancelled at entry " + Quoted(entryName);
            break;
        }
    }
    // (minizip checks the CRC only when the stream delivered the whole size, so a stream that ends
    // early is caught here.)
    if (failure.empty() && written != size)
    {
        failure = "cannot read entry " + Quoted(entryName) + " (damaged data, " + std::to_string(written) + " of " +
                  std::to_string(size) + " bytes)";
        kind = ZipFailure::ReadEntry;
        x.result.zipError = UNZ_BADZIPFILE;
    }
    // The entry is closed on every path, even after a failure. Its result is where a CRC mismatch
    // shows up.
    const int closeEntry = unzCloseCurrentFile(x.zip);
    if (failure.empty() && closeEntry != UNZ_OK)
    {
        failure = closeEntry == UNZ_CRCERROR
                      ? "CRC mismatch in entry " + Quoted(entryName)
                      : "cannot finish reading entry " + Quoted(entryName) + " (error " + std::to_string(closeEntry) + ")";
        kind = ZipFailure::ReadEntry;
        x.result.zipError = closeEntry;
    }
    if (failure.empty() && fchmod(fd, mode) != 0)
        failure = "cannot set the mode of entry " + Quoted(entryName) + ": " + SystemError(errno);
    // close is checked because a write error may only be reported there.
    if (close(fd) != 0 && failure.empty())
    {
        x.result.systemError = errno;
        failure = "cannot write entry " + Quoted(entryName) + ": " + SystemError(errno);
        kind = ZipFailure::WriteFile;
    }
    // renameat replaces a file already at that name in the folder. A symlink at that name is
    // replaced, not followed.
    if (failure.empty() && renameat(folderFd, tempName.c_str(), folderFd, fileName.c_str()) != 0)
        failure = "cannot put entry " + Quoted(entryName) + " in place: " + SystemError(errno);
    if (!failure.empty())
    {
        unlinkat(folderFd, tempName.c_str(), 0);
        return fail(kind, failure);
    }
    ++x.result.filesWritten;
    if (x.options.fileWritten)
        x.options.fileWritten(path);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] ExtractZip
//-----------------------------------------------------------------------------

bool IsFolderEntry(const std::string& name, const unz_file_info64& info, const ZipExtractOptions& options)
{
    // A trailing "/" or "\" always marks a folder, and the other two rules apply only when their
    // options are on. With emptyEntryWithoutDotIsFolder, an empty "bin" is a folder while an empty
    // "notes.txt" stays a file.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return true;
    if (options.directoryAttributeIsFolder && (info.external_fa & kDosDirectoryAttribute))
        return true;
    return options.emptyEntryWithoutDotIsFolder && info.uncompressed_size == 0 && name.find('.') == std::string::npos;
}

// The permission bits to give the entry: the archive's own, within kInstalledModeBits, when it was made
// on Unix and has any.
mode_t EntryMode(const unz_file_info64& info, const ZipExtractOptions& options, bool folder)
{
    // The Unix mode sits in the high 16 bits of the external attributes, and only the 0777 bits
    // are kept, so set-id and sticky bits are dropped. For example a folder entry with mode 0500
    // gets 0500 | 0700 = 0700, then is limited by kInstalledModeBits.
    const mode_t unixMode = static_cast<mode_t>(info.external_fa >> 16) & 0777;
    const bool madeOnUnix = (info.version >> 8) == kHostUnix;
    if (!options.applyUnixMode || !madeOnUnix || unixMode == 0)
        return folder ? kUnpackedFolderMode : kUnpackedFileMode;
    // (A folder we cannot write into or enter would fail every entry below it.)
    return (folder ? unixMode | 0700 : unixMode) & kInstalledModeBits;
}

bool IsSymlinkEntry(const unz_file_info64& info)
{
    return ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

// Unpacks the current entry, described by `info`. False ends the extraction (the failure is in the result).
bool ExtractEntry(Extraction& x, unz_file_info64& info)
{
    // The name is read whole, whatever its length.
    std::vector<char> rawName(info.size_filename + 1, '\0');
    // The buffer is one byte longer than the header's name length, to hold the terminator. This
    // call also refreshes info.
    if (unzGetCurrentFileInfo64(x.zip, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return Fail(x, ZipFailure::EntryName, "cannot read the name of entry " + std::to_string(x.entriesDone + 1));
    const std::string name = DecodeEntryName(std::string(rawName.data(), info.size_filename), info.flag & kUtf8NameFlag);

    // Links are listed before the name check, so a link with an unsafe name also ends up in links
    // rather than in skipped.
    if (IsSymlinkEntry(info))
    {
        x.result.links.push_back(name);
        return true;
    }
    std::vector<std::string> parts;
    if (!SplitSafeEntryName(name, x.options.leadingSeparatorIsRelative, parts))
    {
        x.result.skipped.push_back(name);
        return true;
    }
    const bool folder = IsFolderEntry(name, info, x.options);
    // Names such as "./" or "/" split into no parts.
    if (parts.empty())
    {
        if (!folder) // (a folder entry naming the target itself, such as "./", has nothing to do)
            x.result.skipped.push_back(name);
        return true;
    }
    const mode_t mode = EntryMode(info, x.options, folder);
    int folderFd = -1;
    std::string error;
    int systemError = 0;
    // A folder entry opens its whole path, with the entry's own mode on the last folder. A file
    // opens only its parents, all with the default folder mode, so "a/b/c.txt" opens a/b and
    // writes c.txt there.
    const FolderOpen opened = OpenFolder(x.folders, parts, folder ? parts.size() : parts.size() - 1, folder ? mode : kUnpackedFolderMode,
                                         folderFd, error, &systemError);
    // A symlink in the way skips only this entry, and the extraction goes on.
    if (opened == FolderOpen::Unsafe)
    {
        x.result.skipped.push_back(name);
        return true;
    }
    if (opened == FolderOpen::Failed)
    {
        x.result.failedEntry = name;
        x.result.failedPath = PathBelow(x.target, parts);
        x.result.systemError = systemError;
        return Fail(x, folder ? ZipFailure::CreateFolder : ZipFailure::CreateParents, error + " (entry " + Quoted(name) + ")");
    }
    return folder || WriteEntryFile(x, folderFd, PathBelow(x.target, parts), name, info.uncompressed_size, mode);
}

} // namespace

// Makes two passes over the central directory. The first only totals entries and sizes for
// progress and checks that the whole directory can be read, so a damaged directory fails before
// anything is written. The second creates and opens the target and unpacks each entry through
// ExtractEntry, reporting progress after each one. The result is ok only when every entry was
// handled and at least one file was written.
ZipExtractResult ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& target,
                            const ZipExtractOptions& options)
{
    ZipExtractResult result;
    Extraction x(options, result);
    x.target = target;
    x.zip = unzOpen64(archive.c_str());
    if (!x.zip)
    {
        Fail(x, ZipFailure::OpenArchive, "cannot open archive " + Quoted(archive.string()) + " (missing or not a zip file)");
        return result;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(x.zip, &global) != UNZ_OK)
    {
        Fail(x, ZipFailure::ReadDirectory, "archive " + Quoted(archive.string()) + " has a damaged directory");
        return result;
    }
    if (options.opened)
        options.opened(global.number_entry);

    // First pass: the totals for progress, and a check that the whole central directory is readable.
    int rc = unzGoToFirstFile(x.zip);
    if (rc == UNZ_END_OF_LIST_OF_FILE || global.number_entry == 0)
    {
        Fail(x, ZipFailure::NoEntries, "archive " + Quoted(archive.string()) + " has no entries");
        return result;
    }
    for (; rc == UNZ_OK; rc = unzGoToNextFile(x.zip))
    {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(x.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        {
            Fail(x, ZipFailure::EntryInfo, "cannot read the information of entry " + std::to_string(x.entriesTotal + 1));
            return result;
        }
        ++x.entriesTotal;
        x.bytesTotal += info.uncompressed_size;
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
    {
        Fail(x, ZipFailure::ReadDirectory, "archive " + Quoted(archive.string()) + " has a damaged directory");
        return result;
    }

    std::error_code ec;
    // A failure to create the target is not reported here; the open that follows fails instead.
    CreateFolders(target, ec);
    x.folders.rootFd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (x.folders.rootFd < 0)
    {
        Fail(x, ZipFailure::Other, "cannot open target folder " + Quoted(target.string()) + ": " + SystemError(errno));
        return result;
    }

    x.buffer.resize(kChunkSize);
    // ok is set before the loop so that any Fail during the loop turns it back off.
    result.ok = true;
    for (rc = unzGoToFirstFile(x.zip); rc == UNZ_OK; rc = unzGoToNextFile(x.zip))
    {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(x.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        {
            Fail(x, ZipFailure::EntryInfo, "cannot read the information of entry " + std::to_string(x.entriesDone + 1));
            return result;
        }
        // bytesDone grows chunk by chunk while a file streams, and is reset from this value once
        // the entry is done.
        const uint64_t bytesBefore = x.bytesDone;
        const bool going = ExtractEntry(x, info);
        result.foldersCreated = x.folders.foldersCreated;
        if (!going)
            return result;
        ++x.entriesDone;
        x.bytesDone = bytesBefore + info.uncompressed_size; // (skipped entries and folders count as handled)
        if (!ReportProgress(x))
        {
            Fail(x, ZipFailure::Other, "extraction cancelled after entry " + std::to_string(x.entriesDone));
            return result;
        }
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        Fail(x, ZipFailure::ReadDirectory, "archive " + Quoted(archive.string()) + " has a damaged directory");
    // (folders alone, links and refused entries install nothing: such a package must not pass for one)
    if (result.ok && result.filesWritten == 0)
        Fail(x, ZipFailure::NoFiles, "archive " + Quoted(archive.string()) + " holds no file that could be unpacked");
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] Writing into folders that hold files already
//-----------------------------------------------------------------------------

namespace {

// Drops empty and "." elements but keeps a root: "/a" gives {"/", "a"}, which OpenFolderBelow
// refuses.
std::vector<std::string> PathParts(const std::filesystem::path& relative)
{
    std::vector<std::string> parts;
    for (const std::filesystem::path& part : relative)
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    return parts;
}

} // namespace

// Creates each prefix of the path in turn with kInstalledModeBits, subject to the umask, then
// checks that the whole path is a folder. An existing file at the path gives not_a_directory, and
// empty elements, such as the one a trailing slash produces, are skipped.
bool CreateFolders(const std::filesystem::path& folder, std::error_code& error)
{
    error.clear();
    std::filesystem::path walked;
    for (const std::filesystem::path& part : folder)
    {
        walked /= part;
        // (mkdir gives EEXIST for a folder that is there before it asks for the right to write beside it)
        if (part.empty() || mkdir(walked.c_str(), kInstalledModeBits) == 0 || errno == EEXIST)
            continue;
        error.assign(errno, std::generic_category());
        return false;
    }
    if (std::filesystem::is_directory(folder, error))
        return true;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return false;
}

// Refuses a relative path holding ".." or a root. It then opens root (a symlink at root itself is
// followed) and walks the rest with OpenFolder, creating missing folders with the default mode. On
// success the caller owns the returned descriptor, and on failure it gets -1 with error set. An
// empty relative path yields a copy of the root descriptor.
int OpenFolderBelow(const std::filesystem::path& root, const std::filesystem::path& relative, std::string& error,
                    bool* symlinkInTheWay)
{
    if (symlinkInTheWay)
        *symlinkInTheWay = false;
    const std::vector<std::string> parts = PathParts(relative);
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".." || part == "/"; }))
    {
        error = "path " + Quoted(relative.string()) + " leaves " + Quoted(root.string());
        return -1;
    }
    FolderChain chain;
    chain.rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (chain.rootFd < 0)
    {
        error = "cannot open folder " + Quoted(root.string()) + ": " + SystemError(errno);
        return -1;
    }
    int folderFd = -1;
    const FolderOpen opened = OpenFolder(chain, parts, parts.size(), kUnpackedFolderMode, folderFd, error);
    if (opened == FolderOpen::Unsafe)
    {
        if (symlinkInTheWay)
            *symlinkInTheWay = true;
        error = "a symlink stands in " + Quoted(relative.string()) + " below " + Quoted(root.string());
        return -1;
    }
    if (opened == FolderOpen::Failed)
        return -1;
    // (the chain closes what it holds: hand out a descriptor of our own)
    const int fd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        error = "cannot open folder " + Quoted(relative.string()) + ": " + SystemError(errno);
    return fd;
}

// Moves the files of source into target. When target does not exist, source is renamed into place
// in one step and the result counts what arrived. Otherwise, or when that rename fails, each
// folder is recreated below target and each regular file is renamed into it one by one. The source
// folders stay behind, and the first failure stops the move with the files moved so far counted.
ZipExtractResult MoveTreeInto(const std::filesystem::path& source, const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    ZipExtractResult result;
    std::error_code ec;
    const auto fail = [&result](std::string error) {
        result.ok = false;
        if (result.error.empty())
            result.error = std::move(error);
        return result;
    };
    if (!fs::is_directory(source, ec))
        return fail("nothing to move: " + Quoted(source.string()) + " is not a folder");
    // A new folder goes into place whole, in one step.
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found)
    {
        CreateFolders(target.parent_path(), ec);
        // When only the rename fails, ec is still clear, so the code goes on to the file-by-file
        // move.
        if (!ec && rename(source.c_str(), target.c_str()) == 0)
        {
            result.ok = true;
            for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                ++(it->is_directory(ec) ? result.foldersCreated : result.filesWritten);
            return result;
        }
        if (ec)
            return fail("cannot create " + Quoted(target.parent_path().string()) + ": " + ec.message());
    }

    FolderChain chain;
    CreateFolders(target, ec);
    // O_NOFOLLOW makes a target that is itself a symlink fail to open.
    chain.rootFd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (chain.rootFd < 0)
        return fail("cannot open target folder " + Quoted(target.string()) + ": " + SystemError(errno));
    result.ok = true;
    // (our own staging folder: its symlinks, if any, are neither followed nor moved)
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const fs::path relative = it->path().lexically_relative(source);
        const std::vector<std::string> parts = PathParts(relative);
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        // Only folders and regular files move; symlinks and special files are passed over without
        // a note.
        if (parts.empty() || (type != fs::file_type::directory && type != fs::file_type::regular))
            continue;
        const bool folder = type == fs::file_type::directory;
        int folderFd = -1;
        std::string error;
        const FolderOpen opened = OpenFolder(chain, parts, folder ? parts.size() : parts.size() - 1, kUnpackedFolderMode, folderFd, error);
        if (opened == FolderOpen::Unsafe)
        {
            result.skipped.push_back(relative.generic_string());
            // The refused folder is not entered, so nothing below it is visited or listed.
            if (folder)
                it.disable_recursion_pending();
            continue;
        }
        if (opened == FolderOpen::Failed)
            return fail(error + " (moving " + Quoted(relative.generic_string()) + ")");
        if (folder)
            continue;
        // (rename replaces a symlink standing at the file's name itself, never what it points at)
        if (renameat(AT_FDCWD, it->path().c_str(), folderFd, parts.back().c_str()) != 0)
            return fail("cannot move " + Quoted(relative.generic_string()) + " into place: " + SystemError(errno));
        ++result.filesWritten;
    }
    if (ec)
        return fail("cannot read " + Quoted(source.string()) + ": " + ec.message());
    result.foldersCreated = chain.foldersCreated;
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] WriteZip and CollectFolderEntries
//-----------------------------------------------------------------------------

namespace {

// minizip opens the archive by name; this hands it the temporary file we already created instead, so
// the name is never opened a second time.
voidpf ZCALLBACK OpenReservedFile(voidpf opaque, const void* /*filename*/, int /*mode*/)
{
    // opaque points at WriteZip's descriptor. It is duplicated so that minizip's fclose closes
    // only the copy, leaving the original open for fsync. A failed fdopen closes the copy.
    const int fd = dup(*static_cast<const int*>(opaque));
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

void SetModificationTime(zip_fileinfo& info, time_t modified)
{
    // Local time is used, and tm counts years from 1900, so 80 is 1980 and 207 is 2107. For
    // example a time in 2024 has tm_year 124 and is stored as 2024.
    std::tm local{};
    // (DOS dates run from 1980 to 2107; times outside stay zero.)
    if (!localtime_r(&modified, &local) || local.tm_year < 80 || local.tm_year > 207)
        return;
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
}

// Packs one source file as a deflated entry. Returns the failure, or "" on success.
std::string PackEntry(zipFile zip, const ZipWriteEntry& entry, std::vector<char>& buffer)
{
    // Names must be non-empty and free of NUL. A source that cannot be opened, cannot be stat'ed
    // or is not a regular file fails before anything is added. Otherwise the data is read in
    // buffer-sized chunks, retrying on EINTR.
    const std::string what = "entry " + Quoted(entry.name) + " (" + entry.source.string() + ")";
    if (entry.name.empty() || entry.name.find('\0') != std::string::npos)
        return "invalid entry name " + Quoted(entry.name);
    const int source = open(entry.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return "cannot read " + what + ": " + SystemError(errno);
    struct stat st{};
    std::string failure;
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode))
        failure = "not a regular file: " + what;
    zip_fileinfo info{};
    SetModificationTime(info, st.st_mtime);
    // Names with any byte above 0x7F get the UTF-8 flag, and plain ASCII names are written without
    // it.
    const bool ascii = std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Files of 0xFFFFFFFF bytes or more do not fit the 32-bit size fields, so they get zip64
    // fields.
    const int zip64 = static_cast<uint64_t>(st.st_size) >= 0xFFFFFFFFu ? 1 : 0;
    // The negative window size makes zlib write raw deflate data without its own header, which is
    // the form zip entries hold.
    if (failure.empty() &&
        zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, ascii ? 0 : kUtf8NameFlag, zip64) != ZIP_OK)
    {
        close(source);
        return "cannot add " + what + " to the archive";
    }
    while (failure.empty())
    {
        const ssize_t n = read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = "cannot read " + what + ": " + SystemError(errno);
        else if (n == 0)
            break;
        else if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
            failure = "cannot write " + what + " into the archive";
    }
    close(source);
    if (failure.empty() && zipCloseFileInZip(zip) != ZIP_OK)
        failure = "cannot write " + what + " into the archive";
    return failure;
}

} // namespace

// Builds the archive in a hidden temporary file beside it and renames it into place only after it
// is packed, closed and fsync'ed, so the name never holds a partial archive. Entries are packed in
// the order given, and the first failure stops the work. Every failure path closes and removes the
// temporary file, and error, when given, receives the reason.
bool WriteZip(const std::filesystem::path& archive, const std::vector<ZipWriteEntry>& entries, std::string* error)
{
    const std::filesystem::path folder = archive.has_parent_path() ? archive.parent_path() : std::filesystem::path(".");
    std::string tempPath = (folder / ("." + archive.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the XXXXXX in place and creates the file exclusively, so tempPath then
    // names the actual file.
    int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    const auto fail = [&](const std::string& failure) {
        if (error)
            *error = failure;
        if (fd >= 0)
        {
            close(fd);
            unlink(tempPath.c_str());
        }
        return false;
    };
    if (fd < 0)
        return fail("cannot create a temporary file beside " + Quoted(archive.string()) + ": " + SystemError(errno));

    // These are the stdio file functions, except that opening hands minizip a copy of fd instead
    // of opening tempPath by name.
    zlib_filefunc64_def files{};
    fill_fopen64_filefunc(&files);
    files.zopen64_file = OpenReservedFile;
    files.opaque = &fd;
    zipFile zip = zipOpen2_64(tempPath.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
    if (!zip)
        return fail("cannot start the archive " + Quoted(archive.string()));
    std::vector<char> buffer(kChunkSize);
    for (const ZipWriteEntry& entry : entries)
    {
        const std::string failure = PackEntry(zip, entry, buffer);
        if (!failure.empty())
        {
            zipClose(zip, nullptr);
            return fail(failure);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        return fail("cannot finish the archive " + Quoted(archive.string()) + ": " + SystemError(errno));
    if (fsync(fd) != 0)
        return fail("cannot write the archive " + Quoted(archive.string()) + ": " + SystemError(errno));
    const int closed = close(fd);
    // fd is cleared so that fail does not close it again. fail then no longer removes the file,
    // which is why it is unlinked here.
    fd = -1;
    if (closed != 0 || rename(tempPath.c_str(), archive.c_str()) != 0)
    {
        const std::string failure = "cannot put the archive " + Quoted(archive.string()) + " in place: " + SystemError(errno);
        unlink(tempPath.c_str());
        return fail(failure);
    }
    return true;
}

// Lists the regular files below folder, each named by namePrefix plus its '/'-separated relative
// path. For example, with prefix "mod/", folder/a/b.txt becomes "mod/a/b.txt". The list is sorted
// by name so the archive order does not depend on directory order.
std::vector<ZipWriteEntry> CollectFolderEntries(const std::filesystem::path& folder, const std::string& namePrefix)
{
    std::vector<ZipWriteEntry> entries;
    std::error_code ec;
    // (Folders that cannot be read are left out; symlinked folders are not entered.)
    for (auto it = std::filesystem::recursive_directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == std::filesystem::file_type::regular)
            entries.push_back({namePrefix + it->path().lexically_relative(folder).generic_string(), it->path()});
    }
    std::sort(entries.begin(), entries.end(), [](const ZipWriteEntry& a, const ZipWriteEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace platform
