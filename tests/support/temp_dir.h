// A fresh folder per test, removed with everything in it when the object goes away.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    std::filesystem::path m_path;
};

// Whole-file helpers for fixtures and assertions.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Every regular file, folder and symlink below `root`, as sorted paths relative to it.
std::vector<std::string> ListTree(const std::filesystem::path& root);
// `root` (as ".") and every folder below it that others may write (platform::OthersCanWrite: a group of the
// user alone writes as the user does), each as its path relative to
// `root` and its mode in octal ("common/Game 777"), sorted. Symlinks are not followed.
std::vector<std::string> FoldersWritableByOthers(const std::filesystem::path& root);
// The same for folders and files alike ("common/Game/game.sh 666").
std::vector<std::string> EntriesWritableByOthers(const std::filesystem::path& root);

// The permission bits of `path` itself (a symlink's own, not its target's); 0 when it cannot be read.
unsigned ModeOf(const std::filesystem::path& path);

// The process's umask is `mask` while this lives; the former one comes back after.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_former;
};

// The process works in `folder` (made when missing) while this lives; the former working folder comes back
// after. For a test that tries relative paths: whatever they would make lands in a folder of its own, never
// in the checkout or the build tree, and the outcome does not depend on where the test is run.
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const std::filesystem::path& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path m_former;
};

// Sets (or, with nothing, unsets) one environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_former;
};

} // namespace testing_support
