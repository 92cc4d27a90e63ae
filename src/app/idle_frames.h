// When the shown window may stop redrawing. While nothing on it moves (no input for a moment, no drag or
// resize, no smoothed scrolling left, nothing the screens animate) the frame loop waits for the next event
// instead of starting a frame every 8 ms, and wakes at a slow pace only so that what other threads
// change (a profile that loaded, a connection that failed) still reaches the window. A frame whose drawing
// is the same as the one on screen is not presented again.
#pragma once

#include "imgui.h"

#include <cstdint>

// After the last event, frames go on at full rate this long, so hover colours, tooltips (which appear
// after a delay) and popups settle before the loop waits.
inline constexpr std::uint64_t kInputSettleMs = 700;
// The slow pace of a still window: the longest a change made by another thread waits to show.
inline constexpr std::uint64_t kIdleWakeMs = 250;

struct StillnessInputs
{
    std::uint64_t now = 0;           // tick count, milliseconds
    std::uint64_t lastEvent = 0;     // tick count of the last event handed to the application
    bool screensMoving = false;      // UIController::NeedsContinuousFrames
    bool chromeMoving = false;       // a drag or an edge resize of the window
    bool scrolling = false;          // smoothed wheel movement not yet handed over
};

// Whether the window is still, so the loop may wait for events.
bool IsWindowStill(const StillnessInputs& inputs);

// A fingerprint of everything a frame draws (vertices, indices, clip rectangles, textures, display size).
// Equal fingerprints mean the same picture.
std::uint64_t DrawDataFingerprint(const ImDrawData* drawData);

// Whether the renderer has texture work in this frame's draw data (it must then render it).
bool HasTextureRequests(const ImDrawData* drawData);
