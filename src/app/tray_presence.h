// The launcher's presence in the desktop's tray: the tray icon with its menu, the question whether a
// status-notifier host shows the icon at all (asked on a worker), and what the window's close does with the
// answer: hidden to the tray, or minimised where no tray icon would bring it back. Low-power mode belongs
// here too: a window hidden to the tray runs its frames on the slow beat until it shows again.
//
// The application object holds one and reaches the tray only through it; the tray reaches the application
// only through TrayPresenceLinks. Everything here runs on the UI thread, but the host question.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "platform/status_notifier.h"
#include "ui/tray_menu.h"

class GameManager;
class LanguageManager;
class TrayIcon;

// What the tray needs of the application.
struct TrayPresenceLinks
{
    SDL_Window* window = nullptr;         // shown, raised, hidden or minimised; its title is the icon's tooltip
    GameManager* games = nullptr;         // the menu's recently played games
    LanguageManager* language = nullptr;  // the menu's texts
    std::function<void(int appid)> launchGame; // a game chosen in the menu
    // Whether a status-notifier host shows tray icons; unset: the session bus is asked.
    std::function<platform::TrayHostState()> queryTrayHost;
};

class TrayPresence
{
public:
    TrayPresence();
    ~TrayPresence();
    TrayPresence(const TrayPresence&) = delete;
    TrayPresence& operator=(const TrayPresence&) = delete;

    // Makes the tray icon's object with its menu (SDL must run). The icon itself is put in the tray a few
    // frames later, once the host question is answered; the launcher runs on without one.
    void Start(TrayPresenceLinks links);
    // Removes the icon. Safe to call more than once, and without Start.
    void Shutdown();

    // The menu's look at the games, at most once a second (every frame calls it).
    void RefreshMenu();
    // The same at once, for a game library that has just changed.
    void RefreshMenuNow();
    // The end of every frame, shown or hidden: the icon's start a few frames after the first, and the
    // host's answer once the worker has it (the icon is made, or the window closed, by it).
    void EndFrame();
    // Acts on a tray event ("open launcher" or a game of the menu); false for every other event.
    bool HandleEvent(const SDL_Event& event);

    // The window's close: hidden to the tray while a status-notifier host shows the tray icon, minimised
    // otherwise. Without a tray icon the window is minimised at once; with one, the session bus is asked
    // again on a worker (a hung bus must not freeze the window) and a later frame acts on the answer.
    void CloseWindow();
    // While set, frames come at most every 150 ms. Set when the window goes to the tray; showing,
    // restoring or focusing the window again ends it.
    void SetLowPowerMode(bool lowPower) { m_lowPowerMode = lowPower; }
    bool IsLowPowerMode() const { return m_lowPowerMode; }

private:
    void ShowIconOnce();
    // Asks the session bus for a tray host on a worker (unless a question is out already).
    void AskHost();
    void TakeHostAnswer();
    void CreateIconFor(platform::TrayHostState host);
    void CloseWindowFor(platform::TrayHostState host);
    bool IsIconCreated() const;
    void ShowWindow();

    TrayPresenceLinks m_links;
    std::unique_ptr<TrayIcon> m_icon;
    // The tray's registered SDL event type; 0 (no event has it) until Start.
    Uint32 m_eventType = 0;
    std::uint64_t m_menuRefreshedAt = 0; // tick count of the menu's last look at the games
    int m_framesBeforeIcon = 0;          // the icon is put in the tray a few frames after the first
    bool m_iconShown = false;
    bool m_lowPowerMode = false;
    // What waits for the host's answer.
    bool m_iconAwaitsHost = false;
    bool m_closeAwaitsHost = false;
    // The host question on its worker, which uses nothing but its own copy of the query; last, so its
    // destruction waits for the worker before anything else here goes.
    std::future<platform::TrayHostState> m_hostAnswer;
};
