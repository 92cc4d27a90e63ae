/*
 * Keeps a name-to-entry map that each target's static Registration fills and FindEntry reads for
 * the corpus test. It also owns one scratch folder per process, made on first use and removed at
 * exit, plus helpers that empty folders and write files. Any broken check goes through
 * CheckFailed, which prints the place and aborts.
 */
#include "fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Function-local static, so Registration constructors in other files, run at static initialization
// in any order, always find the map built; std::less<> lets FindEntry look up a string_view
// without making a string.
std::map<std::string, EntryFunction, std::less<>>& Entries()
{
    static std::map<std::string, EntryFunction, std::less<>> entries;
    return entries;
}

struct Scratch
{
    fs::path path;

    Scratch()
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "halvane-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and creates the folder; without it no target can
        // run, so failure aborts.
        if (ec || mkdtemp(pattern.data()) == nullptr)
        {
            std::fprintf(stderr, "fuzz: cannot make a scratch folder\n");
            std::abort();
        }
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

Registration::Registration(const char* name, EntryFunction entry)
{
    // A second registration under the same name replaces the first.
    Entries()[name] = entry;
}

EntryFunction FindEntry(std::string_view name)
{
    const auto found = Entries().find(name);
    return found == Entries().end() ? nullptr : found->second;
}

void CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

const fs::path& ScratchFolder()
{
    // Made on the first call; its destructor runs at process exit and removes the whole tree.
    static const Scratch scratch;
    return scratch.path;
}

const fs::path& EmptyFolder(const fs::path& folder)
{
    std::error_code ec;
    // The removal's error is not checked by itself; the check below sees ec as create_directories
    // leaves it.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    FUZZ_CHECK(!ec);
    return folder;
}

void WriteBytes(const fs::path& path, std::string_view bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so write errors show in the check below.
    out.close();
    FUZZ_CHECK(out.good());
}

} // namespace fuzz
