// The signed-in user's favourite games: a list of appids in the order they were marked, kept in
// "favorites.json" ({"favorites": [appid, ...]}, indented by 4) in the user's data folder.
//
// The list is read at every profile load and written at every change; the game library merges it into
// its per-game favourite setting and the user interface marks and toggles favourites through it.
//
// Threads: every member may be called from any thread (the profile load reads the file on whatever
// thread starts it while the UI thread and the game library use the list); one mutex guards the list and
// its file. The file is replaced atomically, so a crash never leaves it half written; with a background
// writer the write is queued there (a click that marks a favourite never waits on the disk), and a load
// reads the file as the queued write will leave it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class BackgroundWriter;
class ConfigManager;

class FavoritesService
{
public:
    // Keeps the configuration store, which names the user's data folder, and the writer the file goes
    // through (null: written at once). The list starts empty.
    explicit FavoritesService(ConfigManager* config, BackgroundWriter* writer = nullptr);

    // Replaces the list with the "favorites" array of the file. A missing or unreadable file, bad JSON,
    // a "favorites" that is not an array or holds a non-integer keeps the list as it was, silently.
    void LoadFavorites();
    // Writes the list to the file. A file that cannot be written is skipped silently (the old one stays).
    void SaveFavorites();

    // Whether the list holds `appid`.
    bool IsFavorite(int appid) const;
    // True, changing nothing, when `appid` already is a favourite; otherwise appends it, saves and
    // returns false.
    bool AddFavorite(int appid);
    // Removes `appid` and saves when the list holds it; otherwise does nothing.
    void RemoveFavorite(int appid);
    // A copy of the list, in insertion order.
    std::vector<int> GetFavorites() const;

    // The file's path: the user's data folder followed by "/favorites.json".
    std::string GetFavoritesPath() const;

private:
    // Writes the list; the caller holds m_mutex.
    void SaveLocked();

    ConfigManager* m_config;
    BackgroundWriter* m_writer;
    mutable std::mutex m_mutex;
    std::vector<int> m_favorites;
};
