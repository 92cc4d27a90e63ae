// Shared by the library screens' files (library_section.cpp, library_list.cpp, library_grid.cpp,
// game_page.cpp, install_dialog.cpp, game_properties.cpp, game_details_popup.cpp): what one frame of the
// library copies from the services, the glyphs, and the screens' draw steps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "games/game_manager.h"
#include "online/account_service.h"
#include "ui/account_screens_logic.h"
#include "ui/library_logic.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

inline constexpr const char* kIconPlay = "\xEE\x82\x93";         // U+E093
inline constexpr const char* kIconStop = "\xEE\x83\x9B";         // U+E0DB
inline constexpr const char* kIconUpdate = "\xEE\x82\xB3";       // U+E0B3
inline constexpr const char* kIconRetry = "\xEE\x82\x8C";        // U+E08C
inline constexpr const char* kIconInstall = "\xEE\x81\x8E";      // U+E04E
inline constexpr const char* kIconUninstalling = "\xEE\x83\x8F"; // U+E0CF
inline constexpr const char* kIconSync = "\xEE\x80\xBC";         // U+E03C
inline constexpr const char* kIconGear = "\xEE\x81\x81";         // U+E041
inline constexpr const char* kIconHeart = "\xEE\x81\xB7";        // U+E077
inline constexpr const char* kIconFilter = "\xEE\x82\x8F";       // U+E08F

// The play-time synchronisation indicator (the values index its colour and tooltip tables).
enum class StatsSyncState
{
    None,
    Syncing,
    Synced,
    Error,
};
StatsSyncState StatsSyncStateOf(const GameManager& games);

//-----------------------------------------------------------------------------
// One frame of the library
//-----------------------------------------------------------------------------

// What the library's screens read of the services, copied once per frame.
struct LibraryFrame
{
    std::vector<ProfileLibraryGame> owned;
    std::map<int, std::uint64_t> lastPlayed;
    std::map<int, std::uint64_t> playTime;

    std::uint64_t PlayTime(int appid) const;
    std::uint64_t LastPlayed(int appid) const;
    bool OwnedFavorite(const UIApp& app, int appid) const;
};
LibraryFrame CopyLibraryFrame(UIApp& app);

// The glyph, one blank and the text of a language key: a text to draw as it is.
std::string IconText(const char* glyph, const UIApp& app, const char* key);
// The same as a widget's label, kept under the key's ID ("##" and the key).
std::string IconLabel(const char* glyph, const UIApp& app, const char* key);

// A text in `color` at the cursor, wrapped at the content's right edge (WrapAtSeparators: a path in it
// breaks after a separator, not inside a name).
void TextWrappedAtSeparators(ImVec4 color, const std::string& text);
// A path in `color` (with a lead before it, "Path: <path>"), wrapped at the content's right edge as
// WrapPathAtSeparators does: only after a separator, never at a blank inside a folder's name; or `width`
// pixels from the cursor, where the window has no edge to wrap at yet (one that sizes itself to its
// content: OwnLineWidth).
void TextWrappedPath(ImVec4 color, const std::string& path);
void TextWrappedPath(ImVec4 color, const std::string& path, float width);

// The draw steps (UI thread).
void DrawLeftPanel(UIController& ui, UIApp& app, LibraryFrame& frame);
void DrawRightPanel(UIController& ui, UIApp& app, LibraryFrame& frame);
void DrawLibraryGrid(UIController& ui, UIApp& app, LibraryFrame& frame, bool favoritesOnly);
// Draws the speed graph of `samples` at the cursor, `size` large.
void DrawSpeedGraph(const std::vector<float>& samples, ImVec2 size);

// Launching this installed copy of a game (its index in a locked copy of the list).
bool LaunchInstalledGame(UIApp& app, const GameInfo& game);
// "destruction": removes this installed copy of a game (the one in its library folder) unless an uninstall
// runs.
void UninstallGame(UIApp& app, const GameInfo& game);
// A click on a row or card: selects its game (an installed copy by its index, an owned game by appid).
void SelectEntry(UIController& ui, UIApp& app, const LibraryEntry& entry);
// The status a list row and a grid card show for their game (ChooseEntryStatus on the game's state now).
EntryStatus EntryStatusOf(const UIApp& app, const LibraryEntry& entry);
// The installed game's menu items: create shortcut, local files, uninstall, properties.
void InstalledGameMenuItems(UIController& ui, UIApp& app, GameInfo& game);
// The menus' "destruction" item of an installed copy: disabled, with a line that says why, while the copy
// is being updated, started or run.
void UninstallMenuItem(UIApp& app, const GameInfo& game);
// Turns the favourite mark of an installed game.
void ToggleInstalledFavorite(UIController& ui, UIApp& app, GameInfo& game);
// Turns the account's favourite mark of an owned game.
void ToggleOwnedFavorite(UIController& ui, UIApp& app, int appid);
