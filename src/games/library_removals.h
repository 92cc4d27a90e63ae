// The library folders being removed, as the game updates and the download queue each keep them.
//
// A library folder is not removed while an update or an installation works in it, and neither starts in
// a library being removed. Each side claims first (the removal adds its folder here, the update or the
// installation marks itself as running) and only then looks at the other's claims, so of two that start
// together one always sees the other: never both go ahead. Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class LibraryRemovals
{
public:
    // Claims `library` as being removed, then asks `busyThere` whether work in it runs: while it does, the
    // claim is taken back and false returned. A claim that was made is taken back by Remove.
    bool Begin(const std::string& library, const std::function<bool()>& busyThere);
    void Remove(const std::string& library);
    // Whether `folder` is a library being removed or lies below one. (Compared on disk outside the lock.)
    bool Holds(const std::filesystem::path& folder) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_libraries;  // under m_mutex
};
