// Packs files into one packed resource file ("KZPK"); the build uses it for the language packs.
//
//   halvane_pak_builder [--plain] <output> <entry name>=<file> [<entry name>=<file> ...]
//
// Entries are scrambled unless --plain is given. The output is written beside its final name and renamed,
// so an interrupted build never leaves a partial pack behind.

#include <cstdio>
#include <string>
#include <vector>

#include "pak_writer.h"
#include "platform/atomic_file.h"

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane_pak_builder: %s\n", message.c_str());
    return 1;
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
        const platform::FileReadResult read = platform::ReadWholeFile(path);
        if (!read.ok)
            return Fail("cannot read " + path + ": " + read.error);
        entry.bytes = read.bytes;
        entries.push_back(std::move(entry));
    }

    std::string pak;
    std::string error;
    if (!BuildPak(entries, pak, error))
        return Fail(error);
    const platform::FileWriteResult written = platform::WriteFileAtomically(output, pak);
    if (!written.ok)
        return Fail("cannot write " + output + ": " + written.error);
    return 0;
}
