// UIController: the one object that draws the whole launcher window and keeps every piece of user-interface
// state between frames. The application owns it, hands it its fonts and calls it on the UI thread, between
// Dear ImGui's new frame and its render: Draw, then DrawChangelogWindow, every frame.
//
// Each screen or dialog group lives in a file of its own (see the index below); this header holds the
// state they share, grouped by the screen that owns it. A screen reads services through UIApp and copies
// what a worker may change once per frame; it never keeps a reference into another thread's data.
//
// Files:
//   ui_controller.cpp      the "Launcher" window, gradient backgrounds, setters, size and speed texts,
//                          whether the window needs frames
//   dialog_router.cpp      which popup opens after the window
//   title_bar.cpp          title bar (product menu, name, profile button and menu, window buttons)
//   nav_bar.cpp            navigation bar and AnimatedButton
//   update_dialogs.cpp     update-check, update, log-out, account-switch and running-games dialogs
//   update_check.cpp       the update-check worker and the hand-overs to other programs
//   changelog.cpp          changelog file and markup; changelog_window.cpp draws them
//   login_popup.cpp        sign-in and registration popup
//   library_section.cpp, store_section.cpp, profile_section.cpp, community_section.cpp: the sections
//   settings_window.cpp, install_dialog.cpp, game_properties.cpp, game_details_popup.cpp,
//   community_windows.cpp: the other screens' entry points
//   storage_manager.cpp    the settings window's storage tab; account_screens_logic.h holds the
//                          store's, profile's, community's and storage manager's decisions
//   tray_icon.cpp, tray_menu.cpp: the tray icon and its menu
#pragma once

#include "imgui.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "games/game_helpers.h"
#include "platform/paths.h"
#include "ui/account_screens_state.h"
#include "ui/dialog_state.h"
#include "ui/library_logic.h"
#include "ui/library_state.h"
#include "ui/ui_app.h"
#include "ui/update_check.h"

class ImageCache;

// The launcher window's sections, in the order of the navigation bar and of "default_section".
enum NavSection : int
{
    NavSection_Ruzod = 0,
    NavSection_Library = 1,
    NavSection_Community = 2,
    NavSection_Profile = 3,
};

// The units of sizes and speeds; the screens take them from the language pack (SizeUnitsOf).
struct SizeUnits
{
    std::string bytes = "B";
    std::string kilo = "KB";
    std::string mega = "MB";
    std::string giga = "GB";
    std::string perSecond = "/s";
};

// Popup identifiers of the dialog router. Popups titled by a language text carry a fixed "###" identifier
// (PopupTitle), so a missing or changed text can neither make them unreachable nor give them an empty name.
inline constexpr const char* kInstallDialogId = "InstallDialog";
inline constexpr const char* kSettingsPopupId = "SettingsWindow";
inline constexpr const char* kGamePropertiesPopupId = "GameProperties";
inline constexpr const char* kLoginPopupId = "LoginPopup";

// `text` + "###" + `id`: shows the text, identified by the id alone.
std::string PopupTitle(std::string_view text, std::string_view id);
// `text` + "##" + `key`: a button or menu item labelled by a language text keeps an identifier of its own
// whatever the text is (even empty, or the same as another item's).
std::string KeyLabel(std::string_view text, std::string_view key);

// What moves on the launcher window (UIController::MotionOnScreen).
struct ScreenMotion
{
    bool decorative = false;
    bool inputDriven = false;
    bool progress = false;  // a job's progress is on screen
};

// The size units, the words of relative dates and a relative date in the user's language.
SizeUnits SizeUnitsOf(const UIApp& app);
// A failure reason of the download queue or of a game update in the user's language; one that names what
// it is about after a colon ("Cannot create download folder: <path>") keeps that part; a reason without
// a text of its own stays as it is.
std::string FailureReasonText(const UIApp& app, const std::string& reason);
// Why a folder an installation or an update would go through is refused (another user owns it, or others
// can write to it), naming the folder, and what to do about it, in the user's language.
std::string UntrustedFolderText(const UIApp& app, const platform::FolderProblem& problem);
RelativeDateWords RelativeDateWordsOf(const UIApp& app);
std::string RelativeDateText(const UIApp& app, std::uint64_t time);

class UIController
{
public:
    UIController();
    ~UIController();
    UIController(const UIController&) = delete;
    UIController& operator=(const UIController&) = delete;

    // ---- Called by the application (UI thread)

    // One frame of the launcher window, then the dialog router.
    void Draw(UIApp& app);
    // The changelog window while a changelog is waiting to be read.
    void DrawChangelogWindow(UIApp& app);
    // Stops what the screens started on other threads (the update check); called at shut-down while the
    // services still exist. Safe to call more than once.
    void Shutdown();

    void SetFonts(ImFont* regular, ImFont* bold, ImFont* mono, float regularSize, float boldSize, float monoSize);
    void SetChangelogAvailable(bool available) { dialogs.changelogAvailable = available; }
    // May be called from any thread; no screen reads it.
    void MarkDirty() { libraryDirty.store(true); }
    // The storage manager rebuilds its installed-games table on its next frame.
    void InvalidateInstalledGames() { installedGamesDirty = true; }
    // Re-resolves the library selection after the library changed.
    void RefreshSelection(UIApp& app);
    // Moves the selection off the game `appid` when it is the one shown (SelectAfterRemoval in
    // library_logic.h says where to).
    void SelectAfterRemoval(UIApp& app, int appid);
    void SetActiveSection(int section) { activeSection = section; }
    void SetImageCache(ImageCache* cache) { imageCache = cache; }
    // Asks the store for its catalogue.
    void RefreshRuzod(UIApp& app);

    // What moves on the window, so the application knows how often to redraw it. Decorative: a spinner
    // or timed dialog of a hand-over nobody waits on, the cycling gradient, the profile ring (drawn at a
    // calm rate). Input-driven: an animation a screen asked for after the user's input (hover growth, a
    // page's fade), a transfer's progress, a text cursor, a held mouse button (drawn at full rate). When
    // neither, the application may wait for input.
    ScreenMotion MotionOnScreen(const UIApp& app) const;

    // ---- Size and speed texts (at most 31 characters)
    static std::string FormatSize(std::uint64_t bytes, const SizeUnits& units = {});
    static std::string FormatSpeed(float bytesPerSecond, const SizeUnits& units = {});

    // ---- Window shell
    int activeSection = NavSection_Library;
    std::atomic<bool> libraryDirty{false};
    ImFont* regularFont = nullptr;
    ImFont* boldFont = nullptr;
    ImFont* monoFont = nullptr;
    float regularFontSize = 22.0f;
    float boldFontSize = 22.0f;
    float monoFontSize = 20.0f;
    double titleHueTime = 0.0; // the clock the application name's rainbow shows
    // Nothing moved on the window when this frame began (no input settling, no motion on a screen): the
    // frame is one of a still window's slow wake-ups. Set by the frame loop.
    bool windowStill = false;

    // ---- Dialogs of the dialog router, the changelog window and the store's details popup
    //      (dialog_state.h)
    DialogState dialogs;
    // The three update dialogs' flags and the update dialog's timer, shared with the update-check worker
    // (updateCheck.Flags(), updateCheck.Update()).
    UpdateCheck updateCheck;

    // ---- Shared library state (library list, grid, game page, properties, store, storage manager)
    LibrarySelection selection; // the game or grid the library shows (library_logic.h)
    ImageCache* imageCache = nullptr;

    // ---- Library list, grid and game page, install dialog, game properties
    //      (library_state.h; the files are listed in library_screens.h)
    LibraryScreensState library;

    // Opens the install dialog on the next frame for a game (contextDlcAppid 0) or for downloadable
    // content of the base game contextDlcAppid.
    void OpenInstallDialog(int appid, const std::string& name, int contextDlcAppid, bool isDlc);
    // Shows the library with this game selected (installed, else owned); nothing when neither has it.
    void SelectGameInLibrary(UIApp& app, int appid);
    // Opens the properties window of this installed copy of a game; it follows that copy.
    void OpenGameProperties(UIApp& app, const GameInfo& game);
    // Opens the store's details popup for the catalogue entry with this store id.
    void OpenGameDetails(int ruzodGameId)
    {
        dialogs.gameDetails.ruzodGameId = ruzodGameId;
        dialogs.gameDetails.show = true;
    }

    // ---- Store, profile, community windows, settings and storage manager (account_screens_state.h)
    AccountScreensState accountScreens;

    // ---- Storage manager
    bool installedGamesDirty = true;

    // ---- Drawing steps, one per file (see the index above)
    void DrawTitleBar(UIApp& app);
    void DrawNavBar(UIApp& app);
    void RunDialogRouter(UIApp& app);
    void DrawUpdateDialogs(UIApp& app);
    void DrawAccountDialogs(UIApp& app);
    // Switching account, logging out or quitting: done at once while no game runs, else held by the
    // running-games dialog until the games end or the user cancels.
    void StartAccountAction(UIApp& app, AccountAction action);
    void RunAccountAction(UIApp& app, AccountAction action);
    void DrawLoginPopup(UIApp& app);
    // A line of the changelog's markup, its coloured words kept readable on `theme` (a ThemeId).
    void RenderMarkupLine(const std::string& text, int theme = 0);

    // Sections
    void DrawRuzodList(UIApp& app);
    void DrawLibrarySection(UIApp& app);
    void DrawCommunitySection(UIApp& app);
    void DrawProfileContent(UIApp& app);
    // Windows and dialogs of the other screens
    void DrawCommunityWindow(UIApp& app);
    void DrawDiscussionWindow(UIApp& app);
    void DrawGameDetailsPopup(UIApp& app);
    void DrawSettingsWindow(UIApp& app);
    void DrawInstallDialog(UIApp& app);
    void DrawGameProperties(UIApp& app);

    // Community windows (community_windows.cpp); nothing in the launcher opens them.
    void DrawCommunityPage(UIApp& app);
    void OpenCommunityWindow(UIApp& app, int appid);
    void OpenDiscussion(UIApp& app, int discussionId);
    // Storage manager (storage_manager.cpp): the settings window's storage tab.
    void DrawStorageSettings(UIApp& app);
    void DrawStorageContextMenu(UIApp& app, const std::string& libraryPath);
    void RebuildInstalledGames(UIApp& app, const std::string& libraryPath);
    void DrawInstalledGameCard(UIApp& app, InstalledGameRow& row, ImVec2 cardSize);
    // Hands the next marked game to the game library once the previous uninstall has ended (every frame).
    void PumpStorageUninstalls(UIApp& app);
    // Adds or removes the libraries whose folders the background writer has made or deleted (every frame).
    void PumpLibraryFolderWork(UIApp& app);

    // Starts the launcher-update check (the product menu's "check_updates"); nothing while one runs.
    void StartUpdateCheck(UIApp& app);
};

// A screen that animates after the user's input asks for full-rate frames for this many more seconds of
// user-interface time (Dear ImGui's clock of the current context).
void RequestAnimationFrames(float seconds);
// A screen with decorative motion asks for frames at the calm rate for this many more seconds.
void RequestDecorativeFrames(float seconds);
// A screen that shows a running job's progress (a transfer, an unpacking, an update, a removal) asks for
// frames at the progress rate for this many more seconds. A job nobody sees asks for none.
void RequestProgressFrames(float seconds);

// A button that grows to `hoverScale` while hovered, over `duration` seconds with an overshooting ease.
// True when pressed.
bool AnimatedButton(const char* label, const ImVec2& size, float duration, float hoverScale);
