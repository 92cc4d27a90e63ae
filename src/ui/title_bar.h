// What the title bar decides, as pure functions: the name on the profile button and its colours, and the
// step of the application name's rainbow.
#pragma once

#include "imgui.h"

#include <span>
#include <string>
#include <vector>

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

// The title bar's texts stand out from the bar on every theme: each colour below is its design colour
// moved just far enough towards black or white (ReadableOn) to reach the contrast every text needs on
// `barSurfaces`, the colours the bar can show under its texts (ThemeSurfaces of the child-window slot).

// A button's backings: normal, hovered, pressed.
struct ButtonBackings
{
    ImVec4 normal, hovered, active;
};
// The profile button's: green while a game runs, else grey; fainter where the bar leaves the name no
// readable colour on the full tint.
ButtonBackings ProfileButtonBackings(ProfileState state, std::span<const ImVec4> barSurfaces);
// The name's (and arrow's) text colour for that state, readable on the button's backings over the bar.
ImVec4 ProfileNameColor(ProfileState state, std::span<const ImVec4> barSurfaces);
// The status line's draw-list colour for that state.
ImU32 ProfileStatusLineColor(ProfileState state);
// The application name's colour: the rainbow's hue (0..1) at full colour, or grey while disconnected.
ImVec4 ApplicationNameColor(float hue, bool disconnected, std::span<const ImVec4> barSurfaces);
// The window buttons' backings (normal, hovered, pressed) under glyphs in the theme's `text` colour: a
// light tint where the glyphs stay readable on it, else a dark one.
ButtonBackings WindowButtonBackings(const ImVec4& text, std::span<const ImVec4> barSurfaces);
// What a label on a button stands on while it is read: the normal and the hovered backing laid over each
// of `barSurfaces` (the pressed one shows only while the mouse button is held down).
std::vector<ImVec4> SurfacesUnder(const ButtonBackings& backings, std::span<const ImVec4> barSurfaces);
// The product label's colour: the theme's text colour `text`, dimmed until hovered where the dimmed label
// still stands out.
ImVec4 ProductLabelColor(ImVec4 text, bool hovered, std::span<const ImVec4> barSurfaces);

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
