// The launcher's single application object: it owns every long-lived object of the launcher (REST
// client, game library, downloads, account, store, tray presence, pipe server, user interface, image cache,
// friends, cloud saves, library folders), the window with its OpenGL context, the instance lock and the
// window chrome's state. Init starts them in a fixed order, in a few phases; RunFrame runs one frame;
// HandleEvent takes SDL's events; Shutdown takes everything down in phases that mirror Init's.
//
// Everything here runs on the UI thread.
#pragma once

#include <SDL3/SDL.h>

#include "imgui.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/already_running.h"
#include "app/app_fonts.h"
#include "app/app_launch_link.h"
#include "app/idle_frames.h"
#include "app/tray_presence.h"
#include "app/window_chrome.h"
#include "online/account_service.h"
#include "online/connection_check.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/status_notifier.h"
#include "ui/ui_app.h"

class AvatarService;
class BackgroundWriter;
class CloudSaveService;
class DownloadManager;
class FavoritesService;
class FriendsManager;
class GameManager;
class ImageCache;
class LibraryManager;
class NetworkClient;
class PipeServer;
class RuzodService;
class SocialWindow;
class UIController;
class UserSettingsService;

class ConfigManager;
class LanguageManager;

// The window's title, also the caption of the launcher's message boxes.
inline constexpr const char* kLauncherWindowTitle = "Halvane Launcher";
// The name of the single-instance lock.
inline constexpr const char* kInstanceLockName = "HalvaneLauncher_Instance_Mutex";
// How a second launcher's notice begins in Russian when the first one did not bring its window to the
// front (AlreadyRunningNotice).
inline constexpr const char* kAlreadyRunningMessage = "Лаунчер уже запущен.";
// How long a second launcher waits for the first one to show its window (a first one still starting up
// answers from its first frame).
inline constexpr std::chrono::milliseconds kInstanceAnswerTimeout{5000};

// How long a start waits for a launcher that answers that it is ending (it writes what it queued, then lets
// the lock go; seconds on a slow disk): as long as it keeps saying so and `grace` after its last such
// answer (the lock goes a moment after it stops answering), but `limit` at most in all.
struct InstanceEndingWait
{
    std::chrono::milliseconds limit{60000};
    std::chrono::milliseconds grace{3000};
};
// The desktop entry that registers the launch-link schemes.
inline constexpr const char* kLaunchLinkDesktopFile = "halvane-launcher-links.desktop";
// Dear ImGui's own files, relative to the working directory. Its settings file goes through the background
// writer like every other file a frame writes.
inline constexpr const char* kImGuiIniFile = "kzlsystem/imgui.ini";
inline constexpr const char* kImGuiLogFile = "kzlsystem/imgui_log.txt";

// What AppCore takes from its surroundings. The real values come from DefaultAppCoreEnvironment; tests
// give their own folders and a message box that shows nothing.
struct AppCoreEnvironment
{
    std::filesystem::path executablePath;     // the running executable: its folder is the launcher's folder
    platform::UserEnvironment user;           // desktop folders (launch-link registration), runtime folder
    std::function<void(const char* caption, const char* text)> showInfoMessage; // an information message
    // An error that ends the start: on the terminal and in a message box.
    std::function<void(const char* caption, const char* text)> showErrorMessage;
    std::string messagesLocale;               // the locale of the user's messages (MessagesLocale)
    // Whether a status-notifier host shows tray icons; unset: the session bus is asked.
    std::function<platform::TrayHostState()> queryTrayHost;
    std::vector<std::filesystem::path> fontFolders; // where the system's text fonts are looked for
    ConnectionTimings connectionTimings;       // the connection check's waits (tests shorten them)
    AccountTimings accountTimings;             // the profile load's waits (tests shorten them)
    // How long a second launcher waits for the one holding the instance lock to answer (tests shorten it).
    std::chrono::milliseconds instanceAnswerTimeout = kInstanceAnswerTimeout;
    // How long a start waits for a launcher on its way out (tests shorten it).
    InstanceEndingWait instanceEndingWait;
    // Called (on the instance lock's thread) each time this launcher, on its way out, answered a start that
    // it is ending (tests).
    std::function<void()> instanceEndingAnswered;
    // How the background writer writes whole files; unset: platform::WriteFileAtomically (tests hold the
    // writes, as a slow disk would).
    platform::WholeFileWriter fileWriter;
};

// The running executable, the process environment, the terminal for messages and the Debian font folders.
AppCoreEnvironment DefaultAppCoreEnvironment();

// Asks the launcher that holds the instance lock in `runtime` (the user's RuntimeFolder), or else in the
// earlier runtime folder of `user` (EarlierRuntimeFolder), to carry out `request`. One that answers that it
// is ending is waited for (`endingWait`), and the answer is then the next one's; Ending only when it is
// still ending after that. Never takes the lock.
platform::InstanceContact ContactRunningLauncher(const platform::UserEnvironment& user, const std::filesystem::path& runtime,
                                                 platform::InstanceRequest request, std::chrono::milliseconds timeout,
                                                 const InstanceEndingWait& endingWait = {});

// Calls `contact` until its answer is no longer Ending, waiting as `wait` says between the calls; returns
// the last answer (Ending when the wait ran out). A NoAnswer within the grace after an Ending counts as
// Ending: the holder stopped answering on its way to letting the lock go.
platform::InstanceContact ContactPastEnding(const std::function<platform::InstanceContact()>& contact,
                                            const InstanceEndingWait& wait);

class AppCore
{
public:
    AppCore();
    explicit AppCore(AppCoreEnvironment environment);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // ---- Life cycle (UI thread)

    // The start-up order: the instance lock (when another launcher holds it, that launcher is asked to
    // show its window, or the message "Лаунчер уже запущен." goes out, and the result is false with nothing
    // logged and nothing written; one on its way out is waited for), the log, the configuration files, what
    // interrupted writes left, the launch-link registration (queued on the background writer), the
    // language, the window with its OpenGL 3.3 core context, the library folder, cursors, Dear ImGui with
    // the fonts and the theme, the per-user statistics. False when another launcher runs or the window or
    // its context cannot be made; Shutdown then undoes only what was made. `argc` and `argv` are not used;
    // an empty `userName` selects the user folder "default".
    bool Init(int argc, char** argv, std::string& userName, int pendingAppid);
    // After Init returned false: whether that was because another launcher runs and showed its window.
    bool HandedOverToRunningLauncher() const { return m_handedOver; }
    // The shut-down order: from its first step until the lock goes, a start is answered that this launcher
    // is ending; saves the statistics and the configuration, takes down Dear ImGui, the cursors, the
    // context and the window, waits for the background writer to write everything queued, releases the
    // instance lock and quits SDL. Safe after a failed Init.
    void Shutdown();
    // One frame; always true.
    bool RunFrame();
    // Every SDL event but SDL_EVENT_QUIT; always true.
    bool HandleEvent(const SDL_Event& event);

    // ---- Settings

    // Applies colour theme `theme` (0..20) to the current style with the stored custom colours.
    void ApplyTheme(int theme);
    // Scales the interface: clamps `scale` to [0.5, 2], sets the global font scale, rebuilds the style's
    // sizes from the base style taken at start-up (keeping the current colours), keeps border sizes at 0.5
    // or more, and stores and saves the scale in the configuration. Does nothing before Dear ImGui is up.
    void SetUIScale(float scale);
    // Registers the launch-link schemes "kzl" and "rvo" with the desktop (the launcher started with
    // "--skip-update" and the link), through the background writer once Init made it. A failure is only
    // logged: clicked links then do not reach the launcher.
    void RegisterUrlSchemes() const;
    // Whether "changelog.txt" lies in the data folder; the user interface is told so when it exists.
    bool CheckChangelog();

    // ---- Accessors (no locking)

    SDL_Window* GetWindow() const { return m_window; }
    LanguageManager* GetLanguageManager() const { return m_languageManager.get(); }
    ConfigManager* GetConfig() const { return m_configManager.get(); }
    BackgroundWriter* GetBackgroundWriter() const { return m_writer.get(); }
    const std::string& GetLibraryPath() const { return m_libraryPath; }
    // The data folder's real path, resolved and checked at the start (empty before a successful start).
    const std::string& GetDataFolder() const { return m_dataFolder; }
    NetworkClient* GetNetworkClient() const { return m_networkClient.get(); }
    GameManager* GetGameManager() const { return m_gameManager.get(); }
    DownloadManager* GetDownloadManager() const { return m_downloadManager.get(); }
    ImageCache* GetImageCache() const { return m_imageCache.get(); }
    LibraryManager* GetLibraryManager() const { return m_libraryManager.get(); }
    AccountService* GetAccountService() const { return m_accountService.get(); }
    FavoritesService* GetFavoritesService() const { return m_favoritesService.get(); }
    AvatarService* GetAvatarService() const { return m_avatarService.get(); }
    UserSettingsService* GetUserSettingsService() const { return m_userSettingsService.get(); }
    RuzodService* GetRuzodService() const { return m_ruzodService.get(); }
    UIController* GetUIController() const { return m_uiController.get(); }
    FriendsManager* GetFriendsManager() const { return m_friendsManager.get(); }
    // The connection check's flags: the last check failed / the user went offline or a ping failed.
    bool IsConnectionFailed() const;
    bool IsOffline() const;
    // Set by the user interface when its close button hides the window to the tray: frames then come at
    // most every 150 ms. Showing, restoring or focusing the window again ends it. A hidden window (however
    // it got there, whatever the flag says) builds no interface and draws nothing: its frame only does
    // what must go on without it (RunHiddenFrame). Both forward to the tray presence, which keeps the flag.
    void SetLowPowerMode(bool lowPower) { m_tray.SetLowPowerMode(lowPower); }
    bool IsLowPowerMode() const { return m_tray.IsLowPowerMode(); }
    // The window's close (the title bar's button, the window manager's close): TrayPresence::CloseWindow.
    void CloseWindow() { m_tray.CloseWindow(); }

private:
    // One reading of the global mouse and of the window, taken at the start of the chrome step.
    struct ChromeReading
    {
        float mouseX = 0.0f;
        float mouseY = 0.0f;
        bool leftDown = false;
        WindowRect window;
    };

    // Start-up phases, in the order Init runs them, then Shutdown's, which take them down again.
    // Folders, log, configuration files, language packs; false when the data folder or the user's folder
    // is refused (the user has been told).
    bool OpenLogAndConfiguration(std::string& userName);
    bool CreateWindowWithContext();  // the window with its OpenGL 3.3 core context; false on failure
    void BuildServices();            // the owned services and their wiring
    void StartGameLibrary();         // library folders, scan, pending launch, downloads, cloud saves, tray, pipe
    bool StartUserInterface();       // cursors, Dear ImGui, fonts, screens, theme, backends; false on failure
    void StartSession();             // statistics, image cache, profile load, connection checks, changelog
    void StopServices();             // transfers and workers end, the back-pointing calls are dropped
    void SaveUserFiles();            // statistics, per-game settings, configuration
    void StopUserInterface();        // textures, Dear ImGui, cursors
    void DestroyWindowWithContext();
    void StopBackgroundWriter();     // what is queued reaches the disk, then the writer's thread ends
    // Steps of the phases
    bool AcquireInstanceLock();
    // Removes what atomic writes interrupted by a crash left in our folders, the desktop's and the
    // libraries, before the background writer writes there.
    void RemoveLeftoversOfInterruptedWrites();
    // Tells the user why this start ends: `notice` in the user's language (and in English after it).
    void ShowStartError(const std::function<std::string(std::string_view locale)>& notice) const;
    // Tells the user that a folder the launcher keeps its data in (`folder`, as looked for) is refused,
    // with the first of `problems` (the refused folder on its way and why).
    void ShowDataFolderRefused(DataFolderKind kind, const std::filesystem::path& folder,
                               const std::vector<platform::FolderProblem>& problems) const;
    std::string UserToOpen(const std::string& userName) const; // the user folder to open; see app_core.cpp
    bool HasWebHelper() const;       // whether the web helper lies beside the launcher
    void PrepareLibraryFolder();
    bool CreateCursors();
    // Frame steps (app_frame.cpp)
    void ProcessHandOverFile();
    void ServeInstanceRequests();
    ChromeReading ReadChrome() const;
    void UpdateWindowChrome(const ChromeReading& reading);
    void ResizeWindowStep(const ChromeReading& reading);
    void UpdateCursor(const ChromeReading& reading);
    // The frame of a window hidden in the tray: hand-overs, show requests, the game library's news, the
    // tray menu, the download queue and the tray host's answer; nothing is built or drawn.
    void RunHiddenFrame();
    bool IsWindowHidden() const;
    // Steps 5 and 6 of the frame: a requested rescan of the game library and a changed library.
    void TakeLibraryNews();
    void PaceFrame();
    // The user interface (app_ui.cpp): what the screens reach, their frame, and the library's news
    void ConnectUserInterface();
    void ConnectCommunityRequests();
    void DrawUserInterface();
    void ShutdownUserInterface();
    void OnLibraryRescanned(int selectAppid);
    void OnLibraryChanged();
    void PresentFrame();
    // Hands Dear ImGui's settings to the background writer when it asks for them to be saved (or, with
    // `always`, at the end, when a frame has run).
    void QueueImGuiSettings(bool always);
    WindowMotion MotionNow() const;
    // Event steps (app_frame.cpp)
    // Starts the installed game `appid` through the game library (launch links, the tray menu); false when
    // it is not installed (true also while its start waits for its cloud save). A start refused because
    // another user could change the game is told in a message box as well (TellRefusedOutsideStart), a
    // frame later: the launch link's process asks the window to show right after it hands the link over,
    // and that request is answered before the box, which holds the frames while it is open, comes up.
    bool LaunchInstalledGame(int appid);
    void TellRefusedOutsideStart();
    // After this frame's instance requests: the refusal box once its frame has come.
    void TellRefusedOutsideStartWhenDue();
    // A start whose cloud save has been restored goes on (the game library's hand-back); a start from
    // outside refused then is told as one refused at once.
    void FinishGameStart();
    void HandleLeftButtonDown(float x, float y);

    AppCoreEnvironment m_environment;

    // ---- Owned objects, declared in the order of what uses what: each one is destroyed before everything
    //      it holds a pointer or a callback to. The few calls that point the other way (the game library's
    //      install queue, the account's follow-ups and profile-loaded callback) are cleared by Shutdown
    //      once the workers that make them have stopped.
    // The one thread for the files that frames and clicks write (the configuration store, the favourites,
    // the autostart entry, shortcuts, library folders, Dear ImGui's settings): first, so it outlives all.
    std::unique_ptr<BackgroundWriter> m_writer;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_glContext = nullptr;
    std::unique_ptr<LanguageManager> m_languageManager;
    std::unique_ptr<ConfigManager> m_configManager;
    std::unique_ptr<LibraryManager> m_libraryManager;
    std::unique_ptr<ImageCache> m_imageCache;
    std::unique_ptr<NetworkClient> m_networkClient;
    std::unique_ptr<CloudSaveService> m_cloudSaveService;
    std::unique_ptr<FavoritesService> m_favoritesService;
    std::unique_ptr<GameManager> m_gameManager;
    std::unique_ptr<DownloadManager> m_downloadManager;
    std::unique_ptr<AccountService> m_accountService;
    // The account's follow-ups (they hold the account's pointer, so they go before it).
    std::unique_ptr<AvatarService> m_avatarService;
    std::unique_ptr<UserSettingsService> m_userSettingsService;
    std::unique_ptr<RuzodService> m_ruzodService;
    std::unique_ptr<PipeServer> m_pipeServer;
    // The connection check: built after the REST client and the services it starts, started at the end
    // of Init, stopped first in Shutdown, drawn by the frame.
    std::unique_ptr<ConnectionCheck> m_connection;
    // The tray icon, the tray-host question and the window's close, with low-power mode. It holds the
    // window, the game library, the language and a call back to LaunchInstalledGame.
    TrayPresence m_tray;
    std::unique_ptr<FriendsManager> m_friendsManager;
    std::unique_ptr<SocialWindow> m_socialWindow;  // draws the friends manager's lists
    std::unique_ptr<UIController> m_uiController;

    std::string m_libraryPath;    // the default library folder, "<launcher folder>/norvolibary"
    std::string m_executablePath;
    platform::InstanceLock m_instanceLock;
    std::filesystem::path m_runtimeFolder; // where the instance lock is held; the game API's socket goes there too
    std::string m_iconFontPath;   // "<data folder>/OpenFontIcons.ttf"
    LauncherFonts m_fonts;
    UIApp m_uiApp;                // what the screens reach of the application, filled at start-up

    // ---- Window chrome
    bool m_dragging = false;
    bool m_resizing = false;
    int m_resizeEdges = 0;
    ResizeStart m_chromeStart;    // mouse, position and size at the press or the last resize step
    std::array<SDL_Cursor*, static_cast<size_t>(ChromeCursor::Count)> m_cursors{};

    WheelRemainder m_wheelRemainder;
    float m_wheelSpeed = kWheelSpeed;
    float m_wheelSmoothing = kWheelSmoothing;
    int m_pendingAppid = -1;
    int m_refusedStartBoxInFrames = 0;  // frames until the refusal box of a start from outside (0: none)
    std::optional<int> m_outsideStartAppid;  // a start from outside waiting for its cloud save
    ImGuiStyle m_baseStyle;       // the style before the theme; interface scaling starts from it

    // ---- What start-up made, so the shut-down undoes only that
    std::string m_dataFolder;     // the data folder's real path
    std::filesystem::path m_handOverPath; // in the cache folder's real path; empty while the cache is refused
    ImGuiContext* m_imguiContext = nullptr;
    bool m_platformBackendReady = false;
    bool m_rendererBackendReady = false;
    bool m_shutDown = false;
    bool m_handedOver = false;    // Init found another launcher, which showed its window

    FramePacer m_framePacer;
    // Idle frames (app_ui.cpp): the last event's tick count, the fingerprint of the picture on screen and
    // whether an event asks for the next picture to be presented whatever it shows.
    std::uint64_t m_lastEventTicks = 0;
    std::uint64_t m_presentedFingerprint = 0;
    bool m_presentWanted = true;
    // The pointer left the window (and has not come back): no widget counts as hovered, even while the
    // window keeps the focus.
    bool m_pointerOutside = false;
    std::optional<FileStamp> m_unreadableHandOver; // the hand-over file last reported as unreadable
};
