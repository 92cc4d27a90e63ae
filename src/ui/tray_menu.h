// The tray icon's menu as plain data, and the tray event that carries its choices to the application.
//
// The menu: up to five installed games that have been played, most recently played first (each item the
// game's title), or "no games" (not selectable) when there is none; then "open launcher" and "quit", in the
// user's language.
//
// The tray event is one registered SDL user event. Its code says what is asked (show the window, or start
// a game) and the game's appid travels in a field of its own, so no appid can be taken for the request to
// show the window.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The menu's fixed texts, in the user's language once the application gives them (the defaults are the
// Russian ones, shown only before it does).
struct TrayMenuTexts
{
    std::string noGames = "Нет игр";
    std::string openLauncher = "Открыть лаунчер";
    std::string quit = "Выход";
};

// At most this many games are listed.
inline constexpr std::size_t kTrayMenuGames = 5;

enum class TrayItemKind
{
    Game,         // starts the game (appid)
    NoGames,      // "no games", shown only when no game is listed; cannot be chosen
    Separator,
    OpenLauncher, // shows and raises the window
    Quit,         // ends the launcher
};

struct TrayMenuItem
{
    TrayItemKind kind = TrayItemKind::Separator;
    std::string label;
    int appid = 0;

    bool operator==(const TrayMenuItem&) const = default;
};

// The title of an installed game, or nothing when the appid is not installed.
using InstalledTitleLookup = std::function<std::optional<std::string>(int appid)>;

// The menu for these last-played times (appid -> seconds since 1970). Played games that are not installed
// or have no title are skipped and the next one takes their place; equal times keep the smaller appid
// first. Without a title lookup (the application is not connected yet) the menu holds only "open
// launcher", a separator and "quit".
std::vector<TrayMenuItem> BuildTrayMenu(const std::map<int, std::uint64_t>& lastPlayed,
                                        const InstalledTitleLookup& installedTitle,
                                        const TrayMenuTexts& texts = TrayMenuTexts());

// What a tray event asks for.
enum TrayEventKind : Sint32
{
    TrayEvent_ShowWindow = 1,
    TrayEvent_LaunchGame = 2,
};

struct TrayEvent
{
    TrayEventKind kind = TrayEvent_ShowWindow;
    int appid = 0; // the game to start (TrayEvent_LaunchGame)
};

// The SDL event for `request` with the registered type `type`: a zeroed user event whose code is the kind
// and whose data1 holds the appid.
SDL_Event MakeTrayEvent(Uint32 type, const TrayEvent& request);
// The request of an event of type `type`; nothing for any other event or an unknown kind.
std::optional<TrayEvent> ReadTrayEvent(const SDL_Event& event, Uint32 type);
