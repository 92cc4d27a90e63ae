// One fuzz target per parser of outside input.
//
// Each target file defines its entry with HALVANE_FUZZ_TARGET(name) { ... return 0; }. The fuzz build
// (clang, libFuzzer) compiles every file into its own program whose LLVMFuzzerTestOneInput is that
// entry; the ordinary test build compiles all of them into one GoogleTest program that runs every entry
// over its seed corpus and its regressions (tests/fuzz/corpus/<name>/, tests/fuzz/regressions/<name>/).
//
// A target checks what must hold for any input with FUZZ_CHECK: a broken rule ends the process at once,
// so libFuzzer keeps the input as a crash and the corpus test fails on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

using EntryFunction = int (*)(const std::uint8_t* data, std::size_t size);

// Registers an entry for the corpus test (the fuzz build has one entry per program and registers none).
struct Registration
{
    Registration(const char* name, EntryFunction entry);
};

// The entry registered under `name`, or null.
EntryFunction FindEntry(std::string_view name);

// Prints what broke and the place, then aborts.
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

// A private folder for this process's scratch files (made once, removed at exit).
const std::filesystem::path& ScratchFolder();

// Empties `folder` (made when missing) and returns it.
const std::filesystem::path& EmptyFolder(const std::filesystem::path& folder);

// Writes `bytes` to `path` (its folder made when missing), replacing what was there.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// The input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::fuzz::CheckFailed(#condition, __FILE__, __LINE__))

#if defined(HALVANE_LIBFUZZER)
#define HALVANE_FUZZ_TARGET(name)                                                                   \
    static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size);                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)               \
    {                                                                                               \
        return FuzzEntry_##name(data, size);                                                        \
    }                                                                                               \
    static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size)
#else
#define HALVANE_FUZZ_TARGET(name)                                                                   \
    static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size);                        \
    static const ::fuzz::Registration kFuzzRegistration_##name(#name, FuzzEntry_##name);            \
    static int FuzzEntry_##name(const std::uint8_t* data, std::size_t size)
#endif
