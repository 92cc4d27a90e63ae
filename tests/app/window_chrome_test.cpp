/*
 * Checks the helpers behind the window's own frame: which edges a point touches, the title-bar
 * drag zone, the resize cursor, the point-in-window test and one resize step. It also covers wheel
 * smoothing, frame pacing, and whether a close hides to the tray or minimises. WheelRemainder and
 * FramePacer are small structs the test passes back on each call, so exact numbers can be followed
 * from one call to the next.
 */
#include "app/window_chrome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ---- Edges, title-bar zone and cursors of a 1024 x 768 window

TEST(WindowChromeTest, EdgesOfAPoint)
{
    // The edge band is 4 pixels deep and inclusive: x = 4 and x = 1020 count, 4.5 and 1019.5 do
    // not, and a point near two edges gets both flags.
    struct Case
    {
        float x, y;
        int edges;
    } const cases[] = {
        {0, 0, WindowEdge_Left | WindowEdge_Top},
        {4, 400, WindowEdge_Left},            // 4 pixels from the edge still counts
        {4.5f, 400, 0},
        {1020, 400, WindowEdge_Right},        // width - 4
        {1019.5f, 400, 0},
        {500, 764, WindowEdge_Bottom},
        {1024, 768, WindowEdge_Right | WindowEdge_Bottom},
        {1022, 2, WindowEdge_Right | WindowEdge_Top},
        {2, 766, WindowEdge_Left | WindowEdge_Bottom},
        {500, 400, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowEdgesAt(c.x, c.y, 1024, 768), c.edges) << c.x << "," << c.y;
}

TEST(WindowChromeTest, TitleBarZone)
{
    // The drag zone runs from y = 0 to y = 30 inclusive and stops 100 pixels short of the right
    // side, where the buttons sit; a negative y is outside.
    struct Case
    {
        float x, y;
        bool inZone;
    } const cases[] = {
        {10, 0, true},   {10, 30, true},   {10, 30.5f, false}, {10, 31, false},
        {923, 10, true}, // width - 101
        {924, 10, false},// width - 100: the title bar's buttons
        {10, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInTitleBarZone(c.x, c.y, 1024), c.inZone) << c.x << "," << c.y;
}

TEST(WindowChromeTest, CursorForPoint)
{
    // Corners give diagonal cursors (top-left and bottom-right NwSe, the other two NeSw), and
    // single edges give EW or NS; with inside false, even an edge point gets Default.
    struct Case
    {
        float x, y;
        bool inside;
        ChromeCursor cursor;
    } const cases[] = {
        {1, 1, true, ChromeCursor::ResizeNwSe},       {1023, 1, true, ChromeCursor::ResizeNeSw},
        {1, 767, true, ChromeCursor::ResizeNeSw},     {1023, 767, true, ChromeCursor::ResizeNwSe},
        {0, 300, true, ChromeCursor::ResizeEw},       {1024, 300, true, ChromeCursor::ResizeEw},
        {300, 0, true, ChromeCursor::ResizeNs},       {300, 768, true, ChromeCursor::ResizeNs},
        {300, 300, true, ChromeCursor::Default},      {0, 300, false, ChromeCursor::Default},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorForPoint(c.x, c.y, 1024, 768, c.inside), c.cursor) << c.x << "," << c.y;
}

TEST(WindowChromeTest, PointInWindowIncludesBorders)
{
    // Both far borders count: they lie at 100 + 200 = 300 on the right and 50 + 100 = 150 at the
    // bottom.
    const WindowRect window{100, 50, 200, 100};
    EXPECT_TRUE(IsPointInWindow(100, 50, window));
    EXPECT_TRUE(IsPointInWindow(300, 150, window));
    EXPECT_FALSE(IsPointInWindow(300.5f, 150, window));
    EXPECT_FALSE(IsPointInWindow(99, 60, window));
}

// ---- Resize steps: window at (100, 100), 800 x 600, minimum 640 x 480, on a 1920 x 1080 display

struct ResizeCase
{
    const char* what;
    int edges;
    float mouseX, mouseY; // global; the step started with the mouse at (100, 100)
    bool inside;
    WindowRect expected;
};

// Each step applies the mouse's move since the start to the dragged edges, dropping fractions
// (110.9 gives +10), and an edge only grows while the mouse is outside. A result under 640 x 480
// keeps the start rectangle rather than stopping at the minimum: the left edge dragged to 400
// would make the window 500 wide. Past the display the rectangle moves: 1200 on the right gives
// 1900 wide, so x goes back to 1920 - 1900 = 20.
TEST(WindowChromeTest, ResizeStep)
{
    // The first pair is the mouse at the step's start, the second the window's corner, then its
    // size.
    const ResizeStart start{100, 100, 100, 100, 800, 600};
    const WindowRect display{0, 0, 1920, 1080};
    const ResizeCase cases[] = {
        {"left edge dragged out grows and moves", WindowEdge_Left, 80, 100, false, {80, 100, 820, 600}},
        {"left edge dragged in shrinks", WindowEdge_Left, 150, 100, true, {150, 100, 750, 600}},
        {"left edge outward while the mouse stays inside: no growth", WindowEdge_Left, 80, 100, true, {100, 100, 800, 600}},
        {"right edge out", WindowEdge_Right, 150, 100, false, {100, 100, 850, 600}},
        {"right edge inward while outside", WindowEdge_Right, 50, 100, false, {100, 100, 750, 600}},
        {"right edge outward while inside: no growth", WindowEdge_Right, 150, 100, true, {100, 100, 800, 600}},
        {"top edge up", WindowEdge_Top, 100, 60, false, {100, 60, 800, 640}},
        {"bottom edge down", WindowEdge_Bottom, 100, 140, false, {100, 100, 800, 640}},
        {"never below the minimum width", WindowEdge_Left, 400, 100, true, {100, 100, 800, 600}},
        {"never below the minimum height", WindowEdge_Bottom, 100, -100, false, {100, 100, 800, 600}},
        {"fractions are truncated", WindowEdge_Right, 110.9f, 100, false, {100, 100, 810, 600}},
        {"corner", WindowEdge_Left | WindowEdge_Top, 90, 90, false, {90, 90, 810, 610}},
        {"a window past the display's right side is moved back", WindowEdge_Right, 1200, 100, false, {20, 100, 1900, 600}},
        {"a window above the display is moved down", WindowEdge_Top, 100, -200, false, {100, 0, 800, 900}},
    };
    for (const ResizeCase& c : cases)
    {
        const WindowRect got = ResizeStep(c.edges, c.mouseX, c.mouseY, start, c.inside, 640, 480, display);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
}

TEST(WindowChromeTest, ResizeKeepsTheWindowOnTheFallbackDisplay)
{
    const ResizeStart start{0, 0, 1500, 900, 800, 600};
    // A window at (1500, 900) that grows to 810 wide is moved so that its right side ends at 1920
    // and its bottom at 1080, the fallback display's far corner.
    const WindowRect got = ResizeStep(WindowEdge_Right, 10, 0, start, false, 640, 480, kDisplayFallback);
    EXPECT_EQ(got.width, 810);
    EXPECT_EQ(got.x, 1920 - 810);
    EXPECT_EQ(got.y, 1080 - 600);
}

// ---- Wheel smoothing

TEST(WindowChromeTest, WheelNotchIsSpreadOverFrames)
{
    WheelRemainder remainder;
    // One notch becomes 0.7 of movement. Each share hands out 3% of what is left and keeps 97%, so
    // the shares shrink from frame to frame.
    AddWheelEvent(remainder, 0.0f, 1.0f, kWheelSpeed);
    EXPECT_FLOAT_EQ(remainder.y, 0.7f);
    const WheelRemainder first = TakeWheelShare(remainder, kWheelSmoothing);
    EXPECT_FLOAT_EQ(first.y, 0.7f * 0.03f);
    EXPECT_FLOAT_EQ(remainder.y, 0.7f * 0.97f);
    const WheelRemainder second = TakeWheelShare(remainder, kWheelSmoothing);
    EXPECT_FLOAT_EQ(second.y, 0.7f * 0.97f * 0.03f);
}

// An event against the remainder's direction replaces the remainder instead of adding to it.
TEST(WindowChromeTest, WheelReversalDropsTheRest)
{
    WheelRemainder remainder;
    AddWheelEvent(remainder, 0.0f, 1.0f, kWheelSpeed);   // up
    TakeWheelShare(remainder, kWheelSmoothing);
    AddWheelEvent(remainder, 0.0f, -1.0f, kWheelSpeed);  // down at once: only the downward movement goes on
    EXPECT_FLOAT_EQ(remainder.y, -0.7f);
    AddWheelEvent(remainder, 0.0f, -1.0f, kWheelSpeed);  // same direction adds up
    EXPECT_FLOAT_EQ(remainder.y, -1.4f);
}

TEST(WindowChromeTest, HorizontalWheelFollowsTheBackendSign)
{
    // The SDL3 backend hands -wheel.x to Dear ImGui; the smoothed path must scroll the same way.
    WheelRemainder remainder;
    // A rightward notch leaves -0.7: the sign is flipped to match what the backend passes on.
    AddWheelEvent(remainder, 1.0f, 0.0f, kWheelSpeed);
    EXPECT_FLOAT_EQ(remainder.x, -0.7f);
    EXPECT_LT(TakeWheelShare(remainder, kWheelSmoothing).x, 0.0f);
}

TEST(WindowChromeTest, WheelRemainderReachesZero)
{
    WheelRemainder remainder;
    AddWheelEvent(remainder, 1.0f, 1.0f, kWheelSpeed);
    // The frame cap ends the loop if the remainder never becomes exactly zero, so the test fails
    // on the count instead of hanging.
    int frames = 0;
    while ((remainder.x != 0.0f || remainder.y != 0.0f) && frames < 1000)
    {
        TakeWheelShare(remainder, kWheelSmoothing);
        ++frames;
    }
    // 0.7 * 0.97^n < 0.001 from n = 216 on
    EXPECT_EQ(frames, 216);
}

// ---- Frame pacing

TEST(WindowChromeTest, FramesEndAtLeastTheIntervalApart)
{
    // Pacing tops each frame's work up to 8 ms, or 150 ms in low-power mode. With 11 ms of work
    // the 8 ms interval is already exceeded, so the delay is zero and frames come 11 apart.
    struct Case
    {
        bool lowPower;
        std::uint64_t work; // milliseconds each frame takes before pacing
        std::uint64_t interval;
    } const cases[] = {{false, 2, 8}, {false, 0, 8}, {false, 11, 11}, {true, 2, 150}, {true, 149, 150}};
    for (const Case& c : cases)
    {
        FramePacer pacer;
        std::uint64_t now = 1000;
        std::uint64_t previousEnd = 0;
        for (int frame = 0; frame < 6; ++frame)
        {
            now += c.work;
            now += FramePacingDelay(pacer, now, c.lowPower);
            MarkFrameEnd(pacer, now);
            // The first frame has no earlier end to measure from.
            if (frame > 0)
            {
                EXPECT_EQ(now - previousEnd, c.interval) << "work " << c.work << " frame " << frame;
            }
            previousEnd = now;
        }
    }
}

// Before any frame end the delay is zero. After an end at 5, asking at 6 leaves 150 - 1 = 149 in
// low power and 8 - 1 = 7 otherwise; at 200 the interval has passed.
TEST(WindowChromeTest, FirstFrameDoesNotWait)
{
    FramePacer pacer;
    EXPECT_EQ(FramePacingDelay(pacer, 5, true), 0u);
    MarkFrameEnd(pacer, 5);
    EXPECT_EQ(FramePacingDelay(pacer, 6, true), 149u);
    EXPECT_EQ(FramePacingDelay(pacer, 6, false), 7u);
    EXPECT_EQ(FramePacingDelay(pacer, 200, false), 0u);
}

} // namespace

// Hiding is chosen only when an icon was created and the host check finds a host present. Every
// other pair minimises, as a hidden window would have no icon to bring it back.
TEST(WindowChromeTest, TheCloseHidesToTheTrayOnlyWhereAHostShowsTheIcon)
{
    using platform::TrayHostState;
    const struct
    {
        bool trayIconCreated;
        TrayHostState host;
        CloseAction action;
    } cases[] = {
        {true, TrayHostState::HostPresent, CloseAction::HideToTray},
        {true, TrayHostState::NoHost, CloseAction::Minimise},       // the panel went away since
        {true, TrayHostState::NoSessionBus, CloseAction::Minimise},
        {false, TrayHostState::HostPresent, CloseAction::Minimise}, // no icon was made
        {false, TrayHostState::NoSessionBus, CloseAction::Minimise},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseCloseAction(c.trayIconCreated, c.host), c.action)
            << c.trayIconCreated << " " << static_cast<int>(c.host);
}
