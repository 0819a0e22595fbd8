/*
 * Finds windows by title on $DISPLAY and waits for them, asks them to close or copies their
 * pixels. Each public function opens its own connection, swaps in the error handler that ignores
 * errors, searches the window tree from the root and puts the old handler back before it returns.
 * The handler is global to the process, so these calls must not overlap with other Xlib work that
 * relies on its own.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/process.hpp"

namespace {

// A window can vanish between being listed and being asked for its name (SDL makes and drops
// helper windows while it starts); Xlib's default handler would end the test process for that.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Searches depth first, since a window manager may put a program's window inside a frame of its
// own. A window's own title is checked before its descendants, and 0 means no match.
Window find_window(Display* display, Window root, const std::string& title, bool visible_only) {
    Window parent_return, root_return;
    Window* children = nullptr;
    unsigned int count = 0;
    // Also the way out for a window that vanished after its parent listed it: the query fails and
    // the search goes on with the next sibling.
    if (XQueryTree(display, root, &root_return, &parent_return, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            XWindowAttributes attributes;
            // IsViewable needs every ancestor mapped as well, so a mapped window inside a hidden
            // one does not count as visible.
            const bool visible = XGetWindowAttributes(display, children[i], &attributes) &&
                                 attributes.map_state == IsViewable;
            if (title == name && (visible || !visible_only)) found = children[i];
            XFree(name);
        }
        if (found == 0) found = find_window(display, children[i], title, visible_only);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

bool wait_for_window(const std::string& title, int timeout_ms) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = find_window(display, DefaultRootWindow(display), title, true) != 0;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return seen;
}

// True means a window was found and the request sent, not that the window has closed. Hidden
// windows match as well.
bool close_window(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Window window = find_window(display, DefaultRootWindow(display), title, false);
    if (window != 0) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        // With format 32 Xlib takes the data as longs, even where a long has 64 bits.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // An empty event mask delivers the event to the client that created the window.
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return window != 0;
}

WindowShot grab_window(const std::string& title, bool with_pixels) {
    WindowShot shot;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return shot;
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Window window = find_window(display, DefaultRootWindow(display), title, true);
    XWindowAttributes attributes;
    if (window != 0 && XGetWindowAttributes(display, window, &attributes)) {
        Window child;
        // The attributes hold a position relative to the parent, which may be a frame; translating
        // the window's own (0, 0) gives its place on the screen.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &shot.x, &shot.y, &child);
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.found = true;
        if (with_pixels) {
            // From the screen, so that what another window covers (none here) would show as it is seen.
            XImage* image = XGetImage(display, DefaultRootWindow(display), shot.x, shot.y,
                                      static_cast<unsigned>(shot.width), static_cast<unsigned>(shot.height), AllPlanes,
                                      ZPixmap);
            if (image != nullptr) {
                shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
                // When the server's layout already is 0xRRGGBB in little-endian 32-bit words,
                // whole rows can be copied; XGetPixel handles the other layouts pixel by pixel.
                const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                                    image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                                    image->blue_mask == 0xff;
                for (int y = 0; y < shot.height; ++y) {
                    std::uint32_t* row = shot.pixels.data() + static_cast<std::size_t>(y) * shot.width;
                    if (direct) {
                        // Rows in the image are bytes_per_line apart, which can be more than width
                        // * 4.
                        std::memcpy(row, image->data + static_cast<std::size_t>(y) * image->bytes_per_line,
                                    static_cast<std::size_t>(shot.width) * 4);
                        // The top byte is not part of the colour. Clearing it makes black exactly
                        // 0, which picture_fits compares with.
                        for (int x = 0; x < shot.width; ++x) row[x] &= 0xffffff;
                    } else {
                        for (int x = 0; x < shot.width; ++x)
                            row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
                    }
                }
                XDestroyImage(image);
            } else {
                // The server refuses a rectangle that reaches beyond the screen, so a window
                // partly off it is reported as not found when pixels are asked for.
                shot.found = false;
            }
        }
    }
    // Brings in errors still on their way while the ignoring handler is installed; the functions
    // above get this from closing the display first.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shot;
}
