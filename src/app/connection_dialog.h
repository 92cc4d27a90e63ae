// The modal dialog that tells the user about the connection to the back end while the start-up check
// runs or after it failed, with the button to go on offline. The frame draws it from the connection
// check's state; the dialog itself keeps none.
#pragma once

#include <string>

// The dialog's title, which is also its identifier.
inline constexpr const char* kConnectionDialogTitle = "Подключение к сети NorvoGameRuzod...";
// The button shown after a failed check.
inline constexpr const char* kContinueOfflineButton = "Продолжить в автономном режиме";

// What the dialog shows this frame, read from the connection check (its flags atomically, its text under
// its mutex).
struct ConnectionDialogState
{
    bool shown = false;  // connecting, or the check failed and the user has not gone offline
    bool failed = false; // the check failed: the offline button shows
    std::string status;  // the status line
};

// Draws the dialog for this frame (between ImGui::NewFrame and ImGui::Render): opens the modal centred on
// the main viewport the first frame it shows, with the status text and, after a failure, the offline
// button; a dialog that should no longer show is closed. True when the user pressed the offline button
// this frame (the caller sets the offline flag; the dialog has closed). UI thread only.
bool DrawConnectionDialog(const ConnectionDialogState& state);
