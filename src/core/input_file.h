// Reading whole files that come from outside the program (statistics, packed files, JSON settings):
// a size limit keeps a hostile or broken file from taking all memory.
#pragma once

#include <cstdint>
#include <string>

// Reads the whole regular file `path` into `bytes`. A missing or unreadable file gives false and logs
// nothing (callers treat it as "no file"); a file larger than `limit` gives false and the Warn line
// "<who>: <path> is too large for <what> (<n> bytes)".
bool ReadInputFile(const std::string& path, std::uint64_t limit, const char* who, const char* what, std::string& bytes);
