// Looking at the launcher's window from outside, through the X server the tests run on (Xvfb): finding
// it by its title, hiding it as a window manager would, and taking a screenshot of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app_testing {

// An 8-bit RGB picture, row by row from the top.
struct Screenshot
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    // How many pixels have exactly this colour.
    std::size_t Count(std::uint32_t colour) const;
};

class X11Connection
{
public:
    X11Connection();  // opens $DISPLAY
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // The first window (any depth below the root) whose title is `title` and whose _NET_WM_PID is `pid`
    // (tests run side by side on one display, each with its own launcher); 0 when none.
    unsigned long FindWindow(const std::string& title, long pid) const;
    // Waits for such a window to be viewable; 0 when it is not within `timeout`.
    unsigned long WaitForViewableWindow(const std::string& title, long pid, std::chrono::milliseconds timeout) const;
    // Raises the window above the others on the display (they may belong to tests running alongside).
    void Raise(unsigned long window) const;
    bool IsWindowViewable(unsigned long window) const;
    // Moves the pointer to (x, y) of the window (window-relative), or to (x, y) of the screen when window is
    // 0, as a user's mouse would (the windows it leaves and enters are told).
    void MovePointer(unsigned long window, int x, int y) const;
    // Gives the window the keyboard focus, or takes it from every window when window is 0.
    void Focus(unsigned long window) const;
    // Unmaps the window, as a window manager hiding it would, and waits until it is.
    bool Unmap(unsigned long window, std::chrono::milliseconds timeout) const;
    // Closes the window as a window manager's close button does (WM_DELETE_WINDOW).
    void SendCloseRequest(unsigned long window) const;
    // From now on, notes the requests of windows to be iconified (minimised) that reach the root window,
    // as a window manager would receive them; with no window manager on the display nobody else acts on
    // them. WaitForIconifyRequest waits for one from `window`.
    void WatchIconifyRequests() const;
    bool WaitForIconifyRequest(unsigned long window, std::chrono::milliseconds timeout) const;
    // The window's content as the X server has it.
    std::optional<Screenshot> Capture(unsigned long window) const;
    // One pixel of the window (window-relative) as 0xRRGGBB; nothing when the window is not viewable.
    std::optional<std::uint32_t> CapturePixel(unsigned long window, int x, int y) const;

private:
    void* m_display = nullptr;
};

// Writes the picture as PNG (through a temporary file renamed into place).
bool SavePng(const Screenshot& shot, const std::filesystem::path& path);

} // namespace app_testing
