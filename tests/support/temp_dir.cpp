/*
 * Gives each test a private temporary folder and the file, permission and process-state helpers
 * the tests use around it. TempDir makes a unique folder under the system temp path, and its
 * destructor first makes every folder in it writable and then deletes the whole tree. ListTree is
 * the common base: WritableByOthers walks its sorted relative names with lstat to report folders,
 * or folders and files, that platform::OthersCanWrite accepts. The three Scoped guards each save
 * one piece of process-wide state in their constructor (umask, working folder, one environment
 * variable) and restore it in their destructor, so nested guards must end in reverse order.
 */
#include "support/temp_dir.h"

#include "platform/trusted_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testing_support {

TempDir::TempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it gets the string's writable
    // buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "halvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // Resolving any link in the temp path gives m_path no link components, so it compares equal to
    // canonical paths computed later.
    m_path = std::filesystem::canonical(pattern);
}

TempDir::~TempDir()
{
    // Only error_code overloads are used, so the destructor never throws; a failure leaves the
    // folder behind.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so the removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        // std::filesystem::permissions follows links, so links are skipped to avoid changing a
        // folder outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    // The iterator yields only entries below m_path, so the root itself is made writable here.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one check covers both opening and
    // writing.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    // Copying the whole buffer reads every byte, NUL bytes included.
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ListTree(const std::filesystem::path& root)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.push_back(it->path().lexically_relative(root).generic_string());  // (a link by its own name)
    // Sorting makes the result independent of the order in which the file system lists entries.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

std::vector<std::string> WritableByOthers(const std::filesystem::path& root, bool filesToo)
{
    std::vector<std::string> open;
    std::vector<std::string> names = ListTree(root);
    // "." makes root / "." stat the root itself.
    names.insert(names.begin(), ".");
    for (const std::string& name : names)
    {
        struct stat st{};
        // An entry that cannot be stat-ed, or that is neither a folder nor (with filesToo) a
        // regular file, is skipped.
        if (lstat((root / name).c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || (filesToo && S_ISREG(st.st_mode))) ||
            !platform::OthersCanWrite(st.st_mode, st.st_gid, platform::ReadAccessLists(root / name)))
            continue;
        char mode[8];
        // The mask keeps the setuid, setgid and sticky bits, so 041777 prints "1777"; four octal
        // digits and the NUL fit in 8 bytes.
        std::snprintf(mode, sizeof(mode), "%o", static_cast<unsigned>(st.st_mode & 07777));
        open.push_back(name + " " + mode);
    }
    std::sort(open.begin(), open.end());
    return open;
}

} // namespace

std::vector<std::string> FoldersWritableByOthers(const std::filesystem::path& root)
{
    return WritableByOthers(root, false);
}

std::vector<std::string> EntriesWritableByOthers(const std::filesystem::path& root)
{
    return WritableByOthers(root, true);
}

unsigned ModeOf(const std::filesystem::path& path)
{
    struct stat st{};
    // A file whose mode is 0 and a path that cannot be read both return 0.
    return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

ScopedUmask::ScopedUmask(mode_t mask)
    : m_former(umask(mask))
{
}

ScopedUmask::~ScopedUmask()
{
    umask(m_former);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::filesystem::path& folder)
    : m_former(std::filesystem::current_path())
{
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    std::error_code ec;
    // If the former folder has gone, the process stays where it is rather than throwing from a
    // destructor.
    std::filesystem::current_path(m_former, ec);
}

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : m_name(name)
{
    // The former value is copied out before setenv can replace what getenv pointed to.
    if (const char* former = std::getenv(name))
        m_former = former;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedVariable::~ScopedVariable()
{
    if (m_former)
        setenv(m_name, m_former->c_str(), 1);
    else
        unsetenv(m_name);
}

} // namespace testing_support
