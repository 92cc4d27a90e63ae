/*
 * Reads a whole outside file into memory under a byte limit. A file that is plainly too large is
 * refused with a warning before any read.
 */
#include "core/input_file.h"

#include <filesystem>

#include "core/logger.h"
#include "platform/atomic_file.h"

bool ReadInputFile(const std::string& path, std::uint64_t limit, const char* who, const char* what, std::string& bytes)
{
    std::error_code error;
    // The error_code form never throws: on a missing file the size check is skipped and
    // ReadWholeFile gives the failure, with no warning.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > limit)
    {
        LogMessage(LogLevel::Warn, "%s: %s is too large for %s (%ju bytes)", who, path.c_str(), what, static_cast<std::uintmax_t>(size));
        return false;
    }
    platform::FileReadResult file = platform::ReadWholeFile(path, limit);
    if (!file.ok)
        return false;
    bytes = std::move(file.bytes);
    return true;
}
