// What the title bar decides, as pure functions: the name on the profile button and its colours, and the
// step of the application name's rainbow.
#pragma once

#include "imgui.h"

#include <string>

// The profile button's width and the room its name leaves for text.
inline constexpr float kProfileButtonWidth = 150.0f;
// A name is never cut below this many bytes.
inline constexpr std::size_t kProfileNameMinBytes = 3;

// The loaded profile's name, else the stored user name, else `notLoggedIn` (the text of "not_logged_in":
// "Not Logined" in English).
std::string ShownProfileName(bool profileLoaded, const std::string& profileName, const std::string& storedName,
                             const std::string& notLoggedIn);

// The room for the name on the button: 150 - (30 with an avatar, else 5) - 20 - 8, at least 30.
float ProfileNameRoom(bool withAvatar);

// The state the profile button shows: a game runs (green), the back end cannot be reached (grey), or
// online (blue).
enum class ProfileState
{
    GameRunning,
    Disconnected,
    Online,
};

ProfileState ProfileStateOf(bool gameRunning, bool connectionFailedOrOffline);
// The name's text colour and the status line's draw-list colour for that state.
ImVec4 ProfileNameColor(ProfileState state);
ImU32 ProfileStatusLineColor(ProfileState state);

// The application name's rainbow turns this much of the hue circle per second.
inline constexpr float kTitleHueTurnsPerSecond = 0.1f;
// A frame that came this long after the one before belongs to a window waiting for events (calm
// decorative frames come 0.2 s apart at the slowest; a still window's, 0.25 s or more).
inline constexpr float kTitleHueSlowFrameSeconds = 0.25f;
// While the window waits for events the rainbow moves on at most this often, so the name alone does not
// keep a still window redrawing (each step is a whole picture presented again; it also renews a picture
// the X server may have dropped while the window was being mapped, which no event reports).
inline constexpr double kTitleHueStillStepSeconds = 1.0;

// The clock the rainbow shows this frame (seconds of the UI clock), from the one it showed last: the clock
// itself while frames come often (deltaTime, the time since the previous frame, is short); while frames are
// far apart, the clock only once kTitleHueStillStepSeconds have passed since the shown one.
double StepTitleHueClock(double shownClock, double now, float deltaTime);
// The hue (0..1) for a clock the rainbow shows.
float TitleHue(double clock);
