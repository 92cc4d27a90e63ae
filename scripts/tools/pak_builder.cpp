// Packs files into one packed resource file ("KZPK"); the build uses it for the language packs.
//
//   halvane_pak_builder [--plain] <output> <entry name>=<file> [<entry name>=<file> ...]
//
// Entries are scrambled unless --plain is given. The output is written beside its final name and renamed,
// so an interrupted build never leaves a partial pack behind.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pak_writer.h"

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane_pak_builder: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes, std::string& error)
{
    const std::filesystem::path partial = target.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            error = "cannot write " + partial.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, target, ec);
    if (ec)
    {
        error = "cannot rename " + partial.string() + " to " + target.string() + ": " + ec.message();
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool scramble = true;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--plain")
    {
        scramble = false;
        first = 2;
    }
    if (argc - first < 2)
        return Fail("usage: halvane_pak_builder [--plain] <output> <entry name>=<file> [...]");

    const std::string output = argv[first];
    std::vector<PakInput> entries;
    for (int i = first + 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0)
            return Fail("expected <entry name>=<file>, got '" + argument + "'");
        PakInput entry;
        entry.name = argument.substr(0, equals);
        entry.scramble = scramble;
        const std::string path = argument.substr(equals + 1);
        if (!ReadFile(path, entry.bytes))
            return Fail("cannot read " + path);
        entries.push_back(std::move(entry));
    }

    std::string pak;
    std::string error;
    if (!BuildPak(entries, pak, error) || !WriteFileReplacing(output, pak, error))
        return Fail(error);
    return 0;
}
