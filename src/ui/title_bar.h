// What the title bar decides, as pure functions: the name on the profile button and its colours.
#pragma once

#include "imgui.h"

#include <string>

// Shown when neither the profile nor "user.json" names the user.
inline constexpr const char* kNotLoggedInName = "Not Logined";
// The profile button's width and the room its name leaves for text.
inline constexpr float kProfileButtonWidth = 150.0f;
// A name is never cut below this many bytes.
inline constexpr std::size_t kProfileNameMinBytes = 3;

// The loaded profile's name, else the stored user name, else "Not Logined".
std::string ShownProfileName(bool profileLoaded, const std::string& profileName, const std::string& storedName);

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
