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
// The longest step the rainbow takes in one frame: after a pause (a frame that came long after the one
// before) it goes on from where it stopped instead of jumping.
inline constexpr float kTitleHueLongestStepSeconds = 0.25f;

// The clock the rainbow shows this frame (seconds of motion), from the one it showed last: it moves on by
// the time since the previous frame (deltaTime, at most kTitleHueLongestStepSeconds) while anything on
// the window moves, and holds while the window is still, so the name alone never makes a still window
// redraw (each step would be a whole picture presented again).
double AdvanceTitleHueClock(double shownClock, float deltaTime, bool windowStill);
// The hue (0..1) for a clock the rainbow shows.
float TitleHue(double clock);
