// How often the shown window redraws. Motion that follows the user's input (input a moment ago, a drag or
// resize, smoothed scrolling, a screen's hover or fade) keeps the full rate of a frame every 8 ms;
// decorative motion alone (the profile ring, the cycling gradient, a spinner nobody waits on) is drawn at
// a calm rate, lower still without the focus. A job's progress on screen (a transfer's bar and speed
// graph, an unpacking, an update, a removal) changes at the pace of the job, not of the user, and a
// download may run for hours: it is redrawn a few times a second, which still reads as live, and a screen
// that does not show it gets no frames for it. While nothing moves the frame loop waits for
// the next event, and wakes at a slow pace only so that what other threads change (a profile that loaded,
// a connection that failed) still reaches the window. A frame whose drawing is the same as the one on
// screen is not presented again.
#pragma once

#include "app/window_chrome.h"
#include "imgui.h"

#include <cstdint>
#include <optional>

// After the last event, frames go on at full rate this long, so hover colours, tooltips (which appear
// after a delay) and popups settle before the loop waits.
inline constexpr std::uint64_t kInputSettleMs = 700;
// The slow pace of a still window: the longest a change made by another thread (or a launch link handed
// over by another process) waits to show.
inline constexpr std::uint64_t kIdleWakeMs = 250;
// A window hidden in the tray draws nothing; it wakes at this pace (and at every event) only to take what
// other processes and the tray's toolkit hand over: a launch link, a second start, the tray menu's
// requests. (Each wake costs about half a millisecond of the event pump.)
inline constexpr std::uint64_t kHiddenWakeMs = 500;
// Decorative motion (the profile ring, the cycling gradient, spinners nobody waits on) is drawn at no more
// than 30 frames a second while the window has the focus (1000 / 30, rounded up), and 5 while it has not.
inline constexpr std::uint64_t kDecorativeFocusedIntervalMs = 34;
inline constexpr std::uint64_t kDecorativeUnfocusedIntervalMs = 200;
// A job's progress on screen is redrawn 4 times a second, focused or not.
inline constexpr std::uint64_t kProgressIntervalMs = 250;

// What moves on the window. Input-driven motion follows the user (a drag, scrolling, hover growth) and
// keeps the display's rate; decorative motion only pleases the eye; progress shows a job's advance.
struct WindowMotion
{
    bool decorative = false;
    bool inputDriven = false;
    bool progress = false;
};

struct StillnessInputs
{
    std::uint64_t now = 0;           // tick count, milliseconds
    std::uint64_t lastEvent = 0;     // tick count of the last event handed to the application
    WindowMotion screens;            // UIController::MotionOnScreen
    bool chromeMoving = false;       // a drag or an edge resize of the window
    bool scrolling = false;          // smoothed wheel movement not yet handed over
};

// What moves on the window now: the screens' motion, with input that has not settled yet, a drag or
// resize of the window and smoothed scrolling counted as input-driven.
WindowMotion MotionOf(const StillnessInputs& inputs);

// The time between frames for what moves: the full rate while anything follows the input, else the
// shortest of the calm rate of decorative motion (by focus) and the progress rate, and nothing while
// nothing moves (the window may wait for events).
std::optional<std::uint64_t> FrameIntervalMs(const WindowMotion& motion, bool focused);
// Whether the window counts as still for what moves only while the window does (the title's rainbow):
// neither decorative nor input-driven motion; progress alone leaves it still.
bool IsWindowStill(const WindowMotion& motion);

// A fingerprint of everything a frame draws (vertices, indices, clip rectangles, textures, display size).
// Equal fingerprints mean the same picture.
std::uint64_t DrawDataFingerprint(const ImDrawData* drawData);

// Whether the renderer has texture work in this frame's draw data (it must then render it).
bool HasTextureRequests(const ImDrawData* drawData);
