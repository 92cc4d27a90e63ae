#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

// What a temporary name adds behind the target's name: "." + 16 hex digits + ".tmp".
constexpr size_t kHexDigits = 16;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr size_t kTemporarySuffixLength = 1 + kHexDigits + kTemporaryEnd.size();

// ".<target name>.<16 hex digits>.tmp" beside the target, the name shortened to stay within NAME_MAX.
fs::path TemporaryNameBeside(const fs::path& target)
{
    // (should the kernel give no random bytes, the process id and a counter still make names differ)
    static std::atomic<std::uint64_t> s_counter{0};
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = static_cast<std::uint64_t>(getpid()) << 32 ^ s_counter.fetch_add(1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
    std::string name = "." + target.filename().string();
    constexpr size_t kNameMax = 255;
    if (name.size() > kNameMax - kTemporarySuffixLength)
        name.resize(kNameMax - kTemporarySuffixLength);
    return target.parent_path() / (name + suffix);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

FileWriteResult WriteBytesAtomically(const fs::path& target, const char* data, size_t size, unsigned mode)
{
    FileWriteResult result;
    if (target.filename().empty())
    {
        result.error = "cannot write " + target.string() + ": not a file name";
        return result;
    }

    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = TemporaryNameBeside(target);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode & 07777));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        const int error = errno;
        result.error = "cannot create a temporary file for " + target.string() + ": " + ErrnoText(error);
        return result;
    }
    result.created = true;

    const char* failedStep = nullptr;
    int error = 0;
    if (!WriteAll(fd, data, size))
        failedStep = "cannot write";
    else if (fsync(fd) != 0)
        failedStep = "cannot flush";
    if (failedStep)
        error = errno;
    if (close(fd) != 0 && !failedStep)
    {
        failedStep = "cannot write";
        error = errno;
    }
    if (!failedStep && rename(temporary.c_str(), target.c_str()) != 0)
    {
        failedStep = "cannot replace";
        error = errno;
    }
    if (failedStep)
    {
        unlink(temporary.c_str());
        result.error = std::string(failedStep) + " " + target.string() + ": " + ErrnoText(error);
        return result;
    }

    // The new name must reach the disk too. Some file systems cannot sync a folder; the file itself is
    // already complete and in place then, so that is not a failure.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    result.ok = true;
    return result;
}

} // namespace

FileWriteResult WriteFileAtomically(const fs::path& target, std::string_view bytes, unsigned mode)
{
    return WriteBytesAtomically(target, bytes.data(), bytes.size(), mode);
}

FileWriteResult WriteFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes, unsigned mode)
{
    return WriteBytesAtomically(target, reinterpret_cast<const char*>(bytes.data()), bytes.size(), mode);
}

namespace {

// Whether `fileName` has the shape TemporaryNameBeside gives.
bool IsAtomicWriteTemporaryName(std::string_view fileName)
{
    // ("." + at least one character of the target's name + the suffix)
    if (fileName.size() < 2 + kTemporarySuffixLength || fileName[0] != '.' || !fileName.ends_with(kTemporaryEnd))
        return false;
    const std::string_view suffix = fileName.substr(fileName.size() - kTemporarySuffixLength);
    const std::string_view digits = suffix.substr(1, kHexDigits);
    const bool hex = std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return hex && suffix[0] == '.';
}

} // namespace

std::vector<std::string> RemoveInterruptedWrites(const fs::path& folder, std::string_view targetSuffix)
{
    std::vector<std::string> removed;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return removed;
    DIR* listing = fdopendir(folderFd);
    if (!listing)
    {
        close(folderFd);
        return removed;
    }
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(listing))
    {
        const std::string_view name = entry->d_name;
        if (!IsAtomicWriteTemporaryName(name))
            continue;
        // (the target's name: without the leading "." and the ".<digits>.tmp" behind it)
        const std::string_view target = name.substr(1, name.size() - 1 - kTemporarySuffixLength);
        if (!targetSuffix.empty() && !target.ends_with(targetSuffix))
            continue;
        struct stat st{};
        if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != self)
            continue;
        // (unlinkat removes the name itself; should a link have taken the name since, only the link goes)
        if (unlinkat(folderFd, entry->d_name, 0) == 0)
            removed.emplace_back(name);
    }
    closedir(listing);  // (closes folderFd too)
    return removed;
}

FileReadResult ReadWholeFile(const fs::path& path, std::uint64_t maxBytes)
{
    FileReadResult result;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // (a FIFO must not block us)
    if (fd < 0)
    {
        const int error = errno;
        result.error = "cannot open " + path.string() + ": " + ErrnoText(error);
        return result;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0)
    {
        const int error = errno;
        result.error = "cannot inspect " + path.string() + ": " + ErrnoText(error);
    }
    else if (!S_ISREG(st.st_mode))
        result.error = "cannot read " + path.string() + ": not a regular file";
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        result.error = "cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";

    // The size is only a hint (the file may grow or shrink while we read); the limit holds regardless.
    char buffer[65536];
    while (result.error.empty())
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            result.error = "cannot read " + path.string() + ": " + ErrnoText(error);
        }
        else if (got == 0)
        {
            result.ok = true;
            break;
        }
        else if (result.bytes.size() + static_cast<size_t>(got) > maxBytes)
        {
            result.error = "cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
        }
        else
        {
            result.bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    if (!result.ok)
        result.bytes.clear();
    return result;
}

FileWriteResult FlushFileSystem(const std::filesystem::path& path)
{
    FileWriteResult result;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || syncfs(fd) != 0)
        result.error = "cannot flush " + path.string() + " to disk: " + ErrnoText(errno);
    else
        result.ok = true;
    if (fd >= 0)
        close(fd);
    return result;
}

} // namespace platform
