// What the launcher's screens reach of the application: the window, the services the application owns,
// its connection flags and the few things only the application can do (low-power mode, themes, starting
// another program, quitting). The application fills one UIApp at start-up and hands it to every call of
// UIController; the screens never see the application object itself, so nothing here depends on it.
//
// Every pointer may be null (tests give only what a screen needs); the screens skip what is missing.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process.h"

class AccountService;
class AvatarService;
class BackgroundWriter;
class ConfigManager;
class DownloadManager;
class FavoritesService;
class GameManager;
class ImageCache;
class LanguageManager;
class LibraryManager;
class NetworkClient;
class RuzodService;
class UserSettingsService;

// What the dialogs that end the launcher do on their way out. Tests replace them to see what would happen.
struct HandOverActions
{
    // Starts another program and forgets it (normally platform::StartDetachedProcess).
    std::function<platform::ProcessStartResult(const platform::ProcessStartOptions&)> startProcess;
    // Waits (normally SDL_Delay).
    std::function<void(std::uint32_t milliseconds)> delay;
    // Ends the launcher (normally pushes SDL_EVENT_QUIT).
    std::function<void()> requestQuit;
};

// Detached process start, SDL_Delay and SDL_EVENT_QUIT.
HandOverActions DefaultHandOverActions();

// The account's sign-in and registration requests, as the sign-in popup uses them. The application fills
// them from its account service; left empty (tests), the popup's buttons do nothing.
struct LoginRequests
{
    std::function<bool()> isLoginInProgress;
    std::function<bool()> isLoginSucceeded;
    std::function<std::string()> getLoginMessage; // the status text of the last attempt
    std::function<void()> resetLoginState;
    std::function<void(const std::string& user, const std::string& password)> login;
    std::function<void(const std::string& user, const std::string& password)> registerAccount;
    // Signs the current user out (token, user name, profile), before the popup signs someone in.
    std::function<void()> logout;
};

struct UIApp
{
    SDL_Window* window = nullptr;
    ConfigManager* config = nullptr;
    // Where the screens' file work goes, so no frame waits on the disk (null: done at once; tests).
    BackgroundWriter* writer = nullptr;
    LanguageManager* language = nullptr;
    NetworkClient* network = nullptr;
    GameManager* games = nullptr;
    DownloadManager* downloads = nullptr;
    LibraryManager* libraries = nullptr;
    AccountService* account = nullptr;
    AvatarService* avatar = nullptr;
    FavoritesService* favorites = nullptr;
    RuzodService* ruzod = nullptr;
    ImageCache* imageCache = nullptr;
    UserSettingsService* userSettings = nullptr;

    // The connection check's flags (false when not given).
    std::function<bool()> isConnectionFailed;
    std::function<bool()> isOffline;
    // Asks the back end soon whether it is back (the connection check keeps such checks a few seconds
    // apart, so a screen may ask on every frame).
    std::function<void()> checkConnection;
    // Frames at most every 150 ms while set (the window went to the tray).
    std::function<void(bool)> setLowPowerMode;
    // The window's close: to the tray where one shows the icon, else minimised. Unset: hidden to the tray.
    std::function<void()> closeWindow;
    // Applies theme 0..20 to the style at once.
    std::function<void(int)> applyTheme;

    std::string libraryPath;               // the default library folder
    std::filesystem::path executablePath;  // the launcher's own executable: its folder holds our programs
    HandOverActions handOver;
    LoginRequests login;

    // The text of a language key; "" when there is no language manager or no such key.
    const std::string& Text(std::string_view key) const;
    bool ConnectionFailed() const { return isConnectionFailed && isConnectionFailed(); }
    bool Offline() const { return isOffline && isOffline(); }
    void CheckConnection() const
    {
        if (checkConnection)
            checkConnection();
    }
};

// Opens a folder with the desktop's file manager: xdg-open, found on PATH, started through
// handOver.startProcess like every other program of ours, so it gets the environment as it was (SDL's
// own opener would pass on what this process changed for itself alone). False, logged, when the folder
// does not exist or the opener cannot be started.
bool OpenFolder(const UIApp& app, const std::string& folder);
