// The favourites list and its file.

#include "online/favorites_service.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/background_writer.h"
#include "core/config_manager.h"

using nlohmann::json;

namespace {

// Far above any real list; a larger file is not a favourites file.
constexpr std::uint64_t kMaxFavoritesFileBytes = 4ull * 1024 * 1024;

} // namespace

// Keeps the favourites as an in-memory list of appids that one mutex guards, and mirrors it to a
// JSON file. Loading parses the file and swaps the list in whole. Every change that alters the
// list rewrites the whole file while the lock is still held, so writes are queued in the order of
// the changes.
FavoritesService::FavoritesService(ConfigManager* config, BackgroundWriter* writer)
    : m_config(config)
    , m_writer(writer)
{
}

std::string FavoritesService::GetFavoritesPath() const
{
    return m_config->GetUserDataPath() + "/favorites.json";
}

void FavoritesService::LoadFavorites()
{
    // Files over 4 MiB are refused, and a failed read leaves the list untouched. Reading through
    // the writer returns the contents a still-queued write will leave.
    const platform::FileReadResult file = ReadFileAfterWrites(m_writer, GetFavoritesPath(), kMaxFavoritesFileBytes);
    if (!file.ok)
        return;
    try
    {
        const json doc = json::parse(file.bytes);
        const auto list = doc.find("favorites");
        if (list == doc.end() || !list->is_array())
            return;
        // A non-integer element throws here and is caught below. Parsing happens outside the lock,
        // so the lock is held only for the move.
        std::vector<int> favorites = list->get<std::vector<int>>();
        std::lock_guard lock(m_mutex);
        m_favorites = std::move(favorites);
    }
    catch (const std::exception&)
    {
        // (a broken file keeps the list as it was)
    }
}

void FavoritesService::SaveFavorites()
{
    std::lock_guard lock(m_mutex);
    SaveLocked();
}

void FavoritesService::SaveLocked()
{
    // For example, a list [10, 20] is written as {"favorites": [10, 20]}, indented by 4.
    const json doc = {{"favorites", m_favorites}};
    // (a file that cannot be written is skipped silently: the old one stays)
    QueueOrWriteFile(m_writer, GetFavoritesPath(), doc.dump(4), platform::kDefaultFileMode, {});
}

bool FavoritesService::IsFavorite(int appid) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_favorites.begin(), m_favorites.end(), appid) != m_favorites.end();
}

bool FavoritesService::AddFavorite(int appid)
{
    std::lock_guard lock(m_mutex);
    // A duplicate returns true and skips the save, so true means "already there", not "added".
    if (std::find(m_favorites.begin(), m_favorites.end(), appid) != m_favorites.end())
        return true;
    m_favorites.push_back(appid);
    SaveLocked();
    return false;
}

void FavoritesService::RemoveFavorite(int appid)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find(m_favorites.begin(), m_favorites.end(), appid);
    if (found == m_favorites.end())
        return;
    m_favorites.erase(found);
    SaveLocked();
}

std::vector<int> FavoritesService::GetFavorites() const
{
    std::lock_guard lock(m_mutex);
    return m_favorites;
}
