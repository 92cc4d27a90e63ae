// What the dialogs of the dialog router keep between frames: which one is asked to open, the sign-in
// popup's fields, the account dialogs' timers and spinners and the action the running-games dialog holds
// back. UIController holds one of these as its member `dialogs`; everything here is touched on the UI thread
// only. (The three update dialogs' flags and timer are shared with the update-check worker, so they live
// in UpdateCheck under its lock; only their spinners are here.)
#pragma once

#include <optional>

#include "ui/library_logic.h"

// The account actions of the title bar's menus that wait while games run.
enum class AccountAction
{
    None,
    SwitchAccount, // the spinner, then the web helper with the account selection
    LogOut,        // the log-out question
    Quit,          // ends the launcher
};

// The text key of the running-games dialog's line that says what happens once the games are closed: the
// held action goes on by itself.
inline const char* GamesRunningInstructionKey(AccountAction held)
{
    switch (held)
    {
    case AccountAction::SwitchAccount:
        return "games_running_then_switch";
    case AccountAction::LogOut:
        return "games_running_then_logout";
    case AccountAction::Quit:
        return "games_running_then_quit";
    case AccountAction::None:
        break;
    }
    return "games_running_instruction";
}

// The store's details popup: open while `show` is set, for the catalogue entry with this store id.
struct GameDetailsPopupState
{
    bool show = false;
    int ruzodGameId = -1;
};

// The sign-in popup: opened on the frame after a request; its two fields live for the whole program.
struct LoginPopupState
{
    bool requested = false;
    char username[128] = {};
    char password[128] = {};
};

// "SwitchAccountDialog", the confirmation with "always ask" (nothing opens it).
struct SwitchAccountDialogState
{
    bool show = false;
    bool alwaysAsk = false; // its check box
};

// A spinner that counts down to a hand-over ("SwitchAccountSpinner", "LogoutSpinner").
struct HandOverSpinnerState
{
    bool show = false;
    float timer = 0.0f; // seconds shown; the hand-over happens at its limit
    float angle = 0.0f;
};

// "GamesRunningDialog": what it holds back goes on once no game runs.
struct GamesRunningDialogState
{
    bool show = false;
    AccountAction heldAction = AccountAction::None;
};

struct DialogState
{
    // ---- Settings window and install dialog: opened on the frame after the request
    bool settingsRequested = false;
    bool installDialogRequested = false;

    // ---- Game properties: reopened on every frame while a game is chosen; the window follows this copy
    //      of a game (empty: closed)
    std::optional<GameCopy> propertiesGame;

    // ---- Store details popup
    GameDetailsPopupState gameDetails;

    // ---- Sign-in popup
    LoginPopupState login;

    // ---- Changelog window: shown while a changelog waits to be read
    bool changelogAvailable = false;

    // ---- Update dialogs' spinners ("UpdateCheckDialog", "UpdateDialog")
    float updateCheckSpinnerAngle = 0.0f;
    float updateSpinnerAngle = 0.0f;

    // ---- Account dialogs
    bool showLogoutDialog = false;
    SwitchAccountDialogState switchAccount;
    HandOverSpinnerState switchSpinner;
    HandOverSpinnerState logoutSpinner;
    GamesRunningDialogState gamesRunning;
};
