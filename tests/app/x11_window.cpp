/*
 * Drives an X server from tests by finding another process's window from its title and
 * _NET_WM_PID, then raising, focusing, unmapping, closing or capturing it, and watching for
 * iconify requests. X11Connection opens one display connection when it is built, and every method
 * uses that connection. The commands that change server state end with XSync, so the server has
 * handled the request before the method returns. Window lookup walks the whole tree from the root
 * and reads properties through ReadProperty. Captures become a Screenshot of packed 8-bit RGB
 * bytes, which Pixel and Count read and SavePng writes through SDL.
 */
#include "x11_window.h"

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <system_error>
#include <thread>

namespace app_testing {

namespace {

Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// The items of a window property as raw bytes (format 32 items come as longs), with their format.
struct Property
{
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> bytes;
};

// Asks for at most 1024 items of the given type. It returns nullopt when the request fails or
// yields no data, and otherwise copies the bytes so that Xlib's buffer can be freed here.
std::optional<Property> ReadProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = 0;
    Property property;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
                           &property.format, &property.count, &after, &data) != Success || !data)
        return std::nullopt;
    // Xlib hands format 32 items back as longs, so one CARDINAL takes 8 bytes where long is
    // 64-bit. Format 8 items take 1 byte each and format 16 items take 2.
    const size_t itemSize = property.format == 32 ? sizeof(long) : static_cast<size_t>(property.format / 8);
    property.bytes.assign(data, data + property.count * itemSize);
    XFree(data);
    return property;
}

// An empty _NET_WM_NAME falls through to WM_NAME. WM_NAME is read with any type, and a window that
// has neither gives an empty string.
std::string WindowTitle(Display* display, Window window)
{
    // _NET_WM_NAME (UTF-8) first, then WM_NAME.
    if (const auto name = ReadProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)))
        if (!name->bytes.empty())
            return std::string(name->bytes.begin(), name->bytes.end());
    if (const auto name = ReadProperty(display, window, "WM_NAME", AnyPropertyType))
        return std::string(name->bytes.begin(), name->bytes.end());
    return {};
}

long WindowPid(Display* display, Window window)
{
    const auto pid = ReadProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid || pid->format != 32 || pid->count != 1)
        return 0;
    long value = 0;
    std::memcpy(&value, pid->bytes.data(), sizeof(value));
    return value;
}

// Depth-first and pre-order, and the search stops at the first window whose title and pid both
// match. Because WindowPid returns 0 when it finds nothing, a pid of 0 matches windows that have
// no usable _NET_WM_PID.
Window Search(Display* display, Window window, const std::string& title, long pid)
{
    if (WindowTitle(display, window) == title && WindowPid(display, window) == pid)
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The window may have vanished since its parent listed it, and then its subtree counts as not
    // found.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Search(display, children[i], title, pid);
    if (children)
        XFree(children);
    return found;
}

} // namespace

// Returns 0xRRGGBB for a point that lies inside the shot. For example, in a shot 4 pixels wide,
// (1, 2) starts at byte (2*4+1)*3 = 27.
std::uint32_t Screenshot::Pixel(int x, int y) const
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(rgb[at]) << 16) | (static_cast<std::uint32_t>(rgb[at + 1]) << 8) | rgb[at + 2];
}

// Counts pixels that match the colour exactly, with no tolerance.
std::size_t Screenshot::Count(std::uint32_t colour) const
{
    std::size_t count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += Pixel(x, y) == colour;
    return count;
}

// m_display stays null when no display can be opened, which is why the destructor checks it.
X11Connection::X11Connection()
    : m_display(XOpenDisplay(nullptr))
{
    // Windows of other processes come and go while we look at them: a request about a window that has
    // just gone fails, which Xlib's default handler would answer by ending this process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Connection::~X11Connection()
{
    if (m_display)
        XCloseDisplay(AsDisplay(m_display));
}

unsigned long X11Connection::FindWindow(const std::string& title, long pid) const
{
    Display* display = AsDisplay(m_display);
    return Search(display, DefaultRootWindow(display), title, pid);
}

void X11Connection::Raise(unsigned long window) const
{
    XRaiseWindow(AsDisplay(m_display), window);
    XSync(AsDisplay(m_display), False);
}

void X11Connection::MovePointer(unsigned long window, int x, int y) const
{
    Display* display = AsDisplay(m_display);
    // With window 0 the pointer moves relative to the root, so x and y are screen coordinates.
    XWarpPointer(display, None, window ? window : DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

void X11Connection::Focus(unsigned long window) const
{
    Display* display = AsDisplay(m_display);
    // A window of 0 becomes None, which takes the focus away from every window.
    XSetInputFocus(display, window ? window : None, RevertToNone, CurrentTime);
    XSync(display, False);
}

bool X11Connection::IsWindowViewable(unsigned long window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(AsDisplay(m_display), window, &attributes) && attributes.map_state == IsViewable;
}

// Checks at least once, even when the timeout is zero, and then polls every 20 ms. A 1000 ms
// timeout allows about 50 attempts.
unsigned long X11Connection::WaitForViewableWindow(const std::string& title, long pid, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do
    {
        if (const Window window = FindWindow(title, pid); window && IsWindowViewable(window))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

// Returns true once the window is no longer viewable, which also covers a window that has been
// destroyed. The deadline is checked only after a check that finds the window still viewable.
bool X11Connection::Unmap(unsigned long window, std::chrono::milliseconds timeout) const
{
    XUnmapWindow(AsDisplay(m_display), window);
    XSync(AsDisplay(m_display), False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (IsWindowViewable(window))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW message that a window manager uses to ask a client to
// close. With an empty event mask, X delivers it to the client that created the window.
void X11Connection::SendCloseRequest(unsigned long window) const
{
    Display* display = AsDisplay(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// Clients send WM_CHANGE_STATE to the root with a substructure mask, so this selection is what
// lets WaitForIconifyRequest see those messages. It must be called before the client asks.
void X11Connection::WatchIconifyRequests() const
{
    Display* display = AsDisplay(m_display);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

bool X11Connection::WaitForIconifyRequest(unsigned long window, std::chrono::milliseconds timeout) const
{
    Display* display = AsDisplay(m_display);
    const Atom changeState = XInternAtom(display, "WM_CHANGE_STATE", False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do
    {
        // Drains every queued event and discards any that do not match, so other events received
        // on this connection are lost.
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == changeState &&
                event.xclient.window == window && event.xclient.data.l[0] == IconicState)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::optional<Screenshot> X11Connection::Capture(unsigned long window) const
{
    Display* display = AsDisplay(m_display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    // Copies the whole window in its own coordinates.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    Screenshot shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.reserve(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
    for (int y = 0; y < shot.height; ++y)
    {
        for (int x = 0; x < shot.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The fixed shifts of 16, 8 and 0 expect 8-bit masks such as 0xFF0000, 0x00FF00 and
            // 0x0000FF. For example, a pixel 0x336699 becomes the bytes 0x33, 0x66, 0x99.
            shot.rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
            shot.rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
            shot.rgb.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return shot;
}

std::optional<std::uint32_t> X11Connection::CapturePixel(unsigned long window, int x, int y) const
{
    Display* display = AsDisplay(m_display);
    if (!IsWindowViewable(window))
        return std::nullopt;
    // Fetches a 1x1 image at (x, y) in window coordinates and packs it as 0xRRGGBB, the same
    // layout that Screenshot::Pixel returns.
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const std::uint32_t rgb = static_cast<std::uint32_t>(((pixel & image->red_mask) >> 16) << 16 |
                                                         ((pixel & image->green_mask) >> 8) << 8 | (pixel & image->blue_mask));
    XDestroyImage(image);
    return rgb;
}

// Any failure to create directories is ignored here. The surface borrows shot.rgb without copying
// it, using a row pitch of width*3 bytes.
bool SavePng(const Screenshot& shot, const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    SDL_Surface* surface = SDL_CreateSurfaceFrom(shot.width, shot.height, SDL_PIXELFORMAT_RGB24,
                                                 const_cast<std::uint8_t*>(shot.rgb.data()), shot.width * 3);
    if (!surface)
        return false;
    // Writing to a side file and then renaming it means the final path appears only once the PNG
    // is complete.
    const std::filesystem::path partial = path.string() + ".partial";
    const bool saved = IMG_SavePNG(surface, partial.c_str());
    SDL_DestroySurface(surface);
    if (saved)
        std::filesystem::rename(partial, path, ec);
    return saved && !ec;
}

} // namespace app_testing
