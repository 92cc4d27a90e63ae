// How many threads the process has now, for tests that wait for every thread started meanwhile to end.
//
// The count comes from the "Threads:" line of /proc/self/status, which the kernel keeps as one number.
// Listing /proc/self/task is not safe for this: when a thread ends while the listing passes it, the
// listing stops there and misses every later thread, so a worker that starts its successor and ends
// could make the count look as if both were gone.
#pragma once

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

inline std::ptrdiff_t ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.starts_with("Threads:"))
            return std::stol(line.substr(8));
    }
    // (never a made-up count: a wait for the count to fall must not pass because it could not be read)
    throw std::runtime_error("no \"Threads:\" line in /proc/self/status");
}

} // namespace testing_support
