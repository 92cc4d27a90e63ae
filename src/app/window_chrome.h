// The arithmetic of the borderless launcher window's chrome and frame loop, as pure functions: which
// edges a point touches, where a press starts a drag, which cursor shows, one step of an edge resize,
// wheel smoothing and frame pacing. AppCore feeds them SDL's readings and applies their results.
//
// Coordinates: window positions and sizes are whole pixels; mouse positions are floats, either
// window-relative or in global screen coordinates (each function says which).
#pragma once

#include <cstdint>

#include "platform/status_notifier.h"

// A point at most this many pixels from an edge (inclusive) lies on that edge.
inline constexpr float kWindowEdgeZone = 4.0f;
// The title-bar zone: 0 to 30 pixels from the top (both inclusive), more than 100 pixels left of the
// right edge (the title bar's own buttons live in those last 100 pixels).
inline constexpr float kTitleBarZoneHeight = 30.0f;
inline constexpr float kTitleBarButtonsWidth = 100.0f;
// Factor applied to each wheel event, and the share of the remaining wheel movement handed over per frame.
inline constexpr float kWheelSpeed = 0.7f;
inline constexpr float kWheelSmoothing = 0.03f;
// Remaining wheel movement below this is dropped, so the remainder really reaches zero.
inline constexpr float kWheelRemainderFloor = 0.001f;
// Minimum time between frame ends, normally and in low-power mode (window hidden in the tray).
inline constexpr std::uint64_t kFrameIntervalMs = 8;
inline constexpr std::uint64_t kLowPowerFrameIntervalMs = 150;

// Bits of a set of window edges.
enum WindowEdge : int
{
    WindowEdge_Left = 1,
    WindowEdge_Right = 2,
    WindowEdge_Top = 4,
    WindowEdge_Bottom = 8,
};

// The five mouse cursors of the window, in the order the application creates them.
enum class ChromeCursor : int
{
    Default = 0,
    ResizeNwSe, // north-west / south-east
    ResizeNeSw, // north-east / south-west
    ResizeEw,   // east-west
    ResizeNs,   // north-south
    Count
};

struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Used when the bounds of the window's display cannot be read.
inline constexpr WindowRect kDisplayFallback{0, 0, 1920, 1080};

// The edges (WindowEdge bits) that the window-relative point (x, y) touches in a window of that size:
// left x <= 4, right x >= width - 4, top y <= 4, bottom y >= height - 4.
int WindowEdgesAt(float x, float y, int width, int height);

// Whether the window-relative point lies in the title-bar zone of a window `width` wide.
bool IsInTitleBarZone(float x, float y, int width);

// Whether the point lies inside the rectangle, borders included (the same coordinates for both).
bool IsPointInWindow(float x, float y, const WindowRect& window);

// The cursor for the window-relative point: the corner and side resize cursors on the edges, the
// default arrow elsewhere and whenever the mouse is outside the window (`inside` false).
ChromeCursor CursorForPoint(float x, float y, int width, int height, bool inside);

// Where an edge resize started, or its previous step ended (global coordinates).
struct ResizeStart
{
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// One resize step: the new window rectangle for the grabbed `edges` with the global mouse at (mouseX,
// mouseY). An edge follows the mouse only once the mouse has left the window on that side (`mouseInside`
// says whether it is inside the window as it is now), the size never drops below the minimum, and the
// window is moved back onto `display` by its position (its size is not limited).
WindowRect ResizeStep(int edges, float mouseX, float mouseY, const ResizeStart& start, bool mouseInside,
                      int minWidth, int minHeight, const WindowRect& display);

// Wheel movement not yet handed to the user interface, per axis, in the user interface's own directions
// (positive x scrolls left, positive y scrolls up).
struct WheelRemainder
{
    float x = 0.0f;
    float y = 0.0f;
};

// Adds one SDL wheel event (its x and y) scaled by `speed`. SDL's horizontal direction is the opposite of
// the user interface's (the SDL3 backend negates it), so x is negated. On each axis a change of direction
// first drops what was left.
void AddWheelEvent(WheelRemainder& remainder, float sdlX, float sdlY, float speed);

// Takes this frame's share (remainder x smoothing) off each axis and returns it; a remainder that falls
// below kWheelRemainderFloor is dropped.
WheelRemainder TakeWheelShare(WheelRemainder& remainder, float smoothing);

// Frame pacing: the end of the previous frame, in milliseconds of the tick clock.
struct FramePacer
{
    std::uint64_t lastFrameEnd = 0;
    bool started = false;
};

// How long to sleep before this frame may end (now in milliseconds): the rest of the interval since the
// previous frame's end, 0 for the first frame or once the interval has passed.
std::uint64_t FramePacingDelay(const FramePacer& pacer, std::uint64_t now, bool lowPower);
// The same for any interval between frame ends (milliseconds).
std::uint64_t FrameDelay(const FramePacer& pacer, std::uint64_t now, std::uint64_t interval);

// Records the end of this frame: call with the tick count taken after the sleep, so the next frame is
// measured from when this one really ended.
void MarkFrameEnd(FramePacer& pacer, std::uint64_t now);

// What closing the window (its title-bar button, or the window manager's close) does.
enum class CloseAction
{
    HideToTray, // hidden; the tray icon's "Открыть лаунчер" (or another start of the launcher) brings it back
    Minimise,   // minimised to the desktop's task bar
};
// Hidden to the tray only while the tray icon is up and a status-notifier host shows it; otherwise the
// window is minimised, so it can always be found again.
CloseAction ChooseCloseAction(bool trayIconCreated, platform::TrayHostState host);
