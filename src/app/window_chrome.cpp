/*
 * Pure geometry and timing for the borderless window: edge and title-bar hit tests, the cursor for
 * a point, one step of an edge resize, wheel smoothing, frame pacing and the close choice. No
 * function keeps state of its own; the caller owns the WheelRemainder and FramePacer and hands
 * them back every frame. CursorForPoint builds on WindowEdgesAt, ResizeStep runs MoveEdge once per
 * grabbed edge and then pulls the window back onto the display, AddWheelEvent fills a remainder
 * that TakeWheelShare drains a little each frame, and FrameDelay measures from the frame end that
 * MarkFrameEnd recorded.
 */
#include "app/window_chrome.h"

#include <algorithm>
#include <cmath>

int WindowEdgesAt(float x, float y, int width, int height)
{
    int edges = 0;
    // The four tests are independent, so a corner sets two bits; in a window 8 pixels wide, x=4
    // sets both left and right.
    if (x <= kWindowEdgeZone)
        edges |= WindowEdge_Left;
    if (x >= static_cast<float>(width) - kWindowEdgeZone)
        edges |= WindowEdge_Right;
    if (y <= kWindowEdgeZone)
        edges |= WindowEdge_Top;
    if (y >= static_cast<float>(height) - kWindowEdgeZone)
        edges |= WindowEdge_Bottom;
    return edges;
}

bool IsInTitleBarZone(float x, float y, int width)
{
    // For a window 800 wide, x=699 is in the zone and x=700 is not.
    return y >= 0.0f && y <= kTitleBarZoneHeight && x < static_cast<float>(width) - kTitleBarButtonsWidth;
}

bool IsPointInWindow(float x, float y, const WindowRect& window)
{
    return x >= static_cast<float>(window.x) && x <= static_cast<float>(window.x + window.width) &&
           y >= static_cast<float>(window.y) && y <= static_cast<float>(window.y + window.height);
}

ChromeCursor CursorForPoint(float x, float y, int width, int height, bool inside)
{
    if (!inside)
        return ChromeCursor::Default;
    const int edges = WindowEdgesAt(x, y, width, height);
    const bool left = edges & WindowEdge_Left;
    const bool right = edges & WindowEdge_Right;
    const bool top = edges & WindowEdge_Top;
    const bool bottom = edges & WindowEdge_Bottom;
    // Corners are tested before sides, so a point with two bits gets the diagonal cursor: (2, 3)
    // in an 800x600 window is left and top, giving ResizeNwSe.
    if (left && top)
        return ChromeCursor::ResizeNwSe;
    if (right && top)
        return ChromeCursor::ResizeNeSw;
    if (left && bottom)
        return ChromeCursor::ResizeNeSw;
    if (right && bottom)
        return ChromeCursor::ResizeNwSe;
    if (left || right)
        return ChromeCursor::ResizeEw;
    if (top || bottom)
        return ChromeCursor::ResizeNs;
    return ChromeCursor::Default;
}

namespace {

// One grabbed edge of a resize step. A leading edge (left, top) moves the position along with the size.
// While the mouse is still inside the window, the edge does not grow the window towards it.
void MoveEdge(bool grabbed, float movement, bool mouseInside, bool leading, int minimum, int& position, int& size)
{
    if (!grabbed)
        return;
    // The cast truncates toward zero: a movement of 2.9 counts as 2 and one of -0.5 as 0.
    int delta = static_cast<int>(movement);
    // A leading edge grows with a negative delta and a trailing one with a positive delta. With
    // the mouse inside, the left edge at movement -5 stays put, while +5 still shrinks the window.
    if (mouseInside && (leading ? delta <= 0 : delta >= 0))
        delta = 0;
    const int newSize = leading ? size - delta : size + delta;
    // A step that would go under the minimum is dropped whole, not clamped: width 305, minimum
    // 300, leading delta +10 leaves 305.
    if (newSize < minimum)
        return;
    size = newSize;
    // The opposite edge stays put: x=100, width 500 and delta 20 give x=120, width 480, right edge
    // still at 600.
    if (leading)
        position += delta;
}

} // namespace

WindowRect ResizeStep(int edges, float mouseX, float mouseY, const ResizeStart& start, bool mouseInside,
                      int minWidth, int minHeight, const WindowRect& display)
{
    // Every step starts again from the rectangle in `start`, and the movement is measured from its
    // mouse position.
    WindowRect next{static_cast<int>(start.x), static_cast<int>(start.y), static_cast<int>(start.width),
                    static_cast<int>(start.height)};
    const float moveX = mouseX - start.mouseX;
    const float moveY = mouseY - start.mouseY;

    MoveEdge(edges & WindowEdge_Left, moveX, mouseInside, true, minWidth, next.x, next.width);
    MoveEdge(edges & WindowEdge_Right, moveX, mouseInside, false, minWidth, next.x, next.width);
    MoveEdge(edges & WindowEdge_Top, moveY, mouseInside, true, minHeight, next.y, next.height);
    MoveEdge(edges & WindowEdge_Bottom, moveY, mouseInside, false, minHeight, next.y, next.height);

    // The max is applied last, so a window wider than the display ends at display.x. On a
    // 1920-wide display, x=1700 with width 400 becomes 1520.
    next.x = std::max(display.x, std::min(next.x, display.x + display.width - next.width));
    next.y = std::max(display.y, std::min(next.y, display.y + display.height - next.height));
    return next;
}

void AddWheelEvent(WheelRemainder& remainder, float sdlX, float sdlY, float speed)
{
    const float x = -sdlX * speed;
    const float y = sdlY * speed;
    // A reversal drops the leftover: a remainder of 2.0 followed by an event of -0.7 gives -0.7,
    // not 1.3.
    if ((remainder.x > 0.0f && x < 0.0f) || (remainder.x < 0.0f && x > 0.0f))
        remainder.x = 0.0f;
    if ((remainder.y > 0.0f && y < 0.0f) || (remainder.y < 0.0f && y > 0.0f))
        remainder.y = 0.0f;
    remainder.x += x;
    remainder.y += y;
}

WheelRemainder TakeWheelShare(WheelRemainder& remainder, float smoothing)
{
    // A remainder of 10 with smoothing 0.03 hands out 0.3 and keeps 9.7. The decay is geometric,
    // so only the floor below brings it to exactly zero, and the dropped sliver is never handed
    // out.
    WheelRemainder share{remainder.x * smoothing, remainder.y * smoothing};
    remainder.x -= share.x;
    remainder.y -= share.y;
    if (std::fabs(remainder.x) < kWheelRemainderFloor)
        remainder.x = 0.0f;
    if (std::fabs(remainder.y) < kWheelRemainderFloor)
        remainder.y = 0.0f;
    return share;
}

std::uint64_t FramePacingDelay(const FramePacer& pacer, std::uint64_t now, bool lowPower)
{
    return FrameDelay(pacer, now, lowPower ? kLowPowerFrameIntervalMs : kFrameIntervalMs);
}

std::uint64_t FrameDelay(const FramePacer& pacer, std::uint64_t now, std::uint64_t interval)
{
    // A pacer with no recorded frame end never delays, so the first frame runs at once.
    if (!pacer.started)
        return 0;
    const std::uint64_t due = pacer.lastFrameEnd + interval;
    // The check comes before the subtraction, which would otherwise wrap the unsigned value: with
    // lastFrameEnd 1000 and interval 8, now 1003 gives 5 and now 1010 gives 0.
    return now < due ? due - now : 0;
}

void MarkFrameEnd(FramePacer& pacer, std::uint64_t now)
{
    pacer.lastFrameEnd = now;
    pacer.started = true;
}

CloseAction ChooseCloseAction(bool trayIconCreated, platform::TrayHostState host)
{
    // Both conditions must hold: an icon with any other host state still gives Minimise.
    return trayIconCreated && host == platform::TrayHostState::HostPresent ? CloseAction::HideToTray
                                                                          : CloseAction::Minimise;
}
