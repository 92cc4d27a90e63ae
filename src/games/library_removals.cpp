// The library folders being removed (see library_removals.h).

#include "games/library_removals.h"

#include <algorithm>

#include "games/game_helpers.h"

bool LibraryRemovals::Begin(const std::string& library, const std::function<bool()>& busyThere)
{
    {
        std::lock_guard lock(m_mutex);
        m_libraries.push_back(library);
    }
    // busyThere is called with the lock released, so it may call Holds or Remove without
    // deadlocking on m_mutex.
    if (!busyThere())
        return true;
    Remove(library);
    return false;
}

void LibraryRemovals::Remove(const std::string& library)
{
    std::lock_guard lock(m_mutex);
    // Only the first equal entry is erased, so two Begins of one library need two Removes; a
    // library not held is ignored.
    const auto found = std::find(m_libraries.begin(), m_libraries.end(), library);
    if (found != m_libraries.end())
        m_libraries.erase(found);
}

bool LibraryRemovals::Holds(const std::filesystem::path& folder) const
{
    std::vector<std::string> libraries;
    {
        std::lock_guard lock(m_mutex);
        // A library claimed after this copy is not seen by this call.
        libraries = m_libraries;
    }
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const std::string& library) { return IsSameOrInsideFolder(folder, library); });
}
