// The launcher's icon in the desktop's tray, with its menu (tray_menu.h): the recently played games,
// "open launcher" and "quit". It is the way back to the window after the title bar's close button has
// hidden it. Everything it asks of the application goes out as SDL events: the tray event, or SDL's quit.
//
// On Linux SDL's tray talks to the desktop's status-notifier host through a library it loads at run time;
// without that library, or without a display, Create fails and the launcher runs without a tray icon.
// Create does not ask whether a host shows the icon (and the toolkit behind it starts a session bus when
// there is none): the application asks first (platform/status_notifier.h).
// The menu's callbacks run on the main thread, inside SDL's event pump.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/tray_menu.h"

// What the menu is built from. Both return copies, taken under their owners' locks.
struct TraySources
{
    std::function<std::map<int, std::uint64_t>()> lastPlayed; // appid -> last-played time
    InstalledTitleLookup installedTitle;
    std::function<TrayMenuTexts()> texts; // the menu's texts in the user's language
};

class TrayIcon
{
public:
    // Registers the tray event's type (SDL must be initialised).
    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Shows the icon with its menu; false when the desktop offers no tray (the reason is in SDL's error).
    bool Create(SDL_Surface* icon, const char* tooltip);
    // Whether Create succeeded and the icon was not removed since.
    bool IsCreated() const { return m_tray != nullptr; }
    void SetWindow(SDL_Window* window) { m_window = window; }
    // The menu lists games once it has sources (until then only "open launcher" and "quit").
    void SetSources(TraySources sources);
    Uint32 GetUserEventType() const { return m_eventType; }

    // Rebuilds the menu when the games or their last-played times changed since it was built.
    void Refresh();
    // The menu as it is shown now, and SDL's menu that shows it (null before Create succeeded).
    const std::vector<TrayMenuItem>& MenuItems() const { return m_items; }
    SDL_TrayMenu* GetMenu() const { return m_menu; }
    // Acts as if the item at `index` of MenuItems() was chosen.
    void Choose(std::size_t index);

    // Shows (or restores) and raises the window, then posts the show request; nothing without a window.
    void RestoreMainWindow();
    // Removes the icon. Safe to call more than once.
    void Shutdown();

private:
    struct Binding
    {
        TrayIcon* tray;
        std::size_t index;
    };
    static void SDLCALL OnEntry(void* userdata, SDL_TrayEntry* entry);
    void RebuildEntries();

    Uint32 m_eventType = 0;
    SDL_Window* m_window = nullptr;
    SDL_Tray* m_tray = nullptr;
    SDL_TrayMenu* m_menu = nullptr;
    TraySources m_sources;
    std::vector<TrayMenuItem> m_items;
    std::vector<std::unique_ptr<Binding>> m_bindings;
};

// The tray's picture: a 32 x 32 badge drawn in the launcher's blue (the caller frees it).
SDL_Surface* CreateTrayIconSurface();
