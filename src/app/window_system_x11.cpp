// The X server's errors and the watchdog's own connection to it (see window_system.hpp).
#include "app/window_system.hpp"

#include <atomic>
#include <iterator>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "app/watchdog.hpp"

namespace {

std::atomic<bool> window_destroyed{false};  // seen by the watchdog's connection
std::atomic<int> x_error_code{0};
std::atomic<int> x_error_request{0};

int note_x_error(Display*, XErrorEvent* event) {
    int none = 0;
    if (x_error_code.compare_exchange_strong(none, event->error_code)) x_error_request = event->request_code;
    return 0;
}

int lost_x_connection(Display*) { end_run_lost_connection("window system: the connection to the X server was lost"); }

// Key presses and the end of the window, seen without the main connection.
struct SecondConnection {
    Display* display = nullptr;
    Window window = 0;
};
SecondConnection second;  // the watchdog thread's, once it runs

// The core protocol's error names, so that no X library call is needed to say which one came:
// the main connection may be in use by a stuck loop.
const char* x_error_name(int code) {
    static constexpr const char* names[] = {"Success",  "BadRequest", "BadValue",  "BadWindow",      "BadPixmap",
                                            "BadAtom",  "BadCursor",  "BadFont",   "BadMatch",       "BadDrawable",
                                            "BadAccess", "BadAlloc",  "BadColor",  "BadGC",          "BadIDChoice",
                                            "BadName",  "BadLength",  "BadImplementation"};
    return code >= 0 && code < static_cast<int>(std::size(names)) ? names[code] : "an extension's error";
}

}  // namespace

void catch_x_errors() {
    x_error_code = 0;
    XSetErrorHandler(note_x_error);
}

std::string startup_x_error() {
    if (const int code = x_error_code; code != 0)
        return "X error " + std::string(x_error_name(code)) + " in request " + std::to_string(x_error_request.load()) +
               " while the GL was set up: this display's GL cannot make the program's context; its OpenGL driver "
               "could not be loaded (Mesa's libgl1-mesa-dri, or LIBGL_DRIVERS_PATH), or it renders indirectly (over "
               "ssh -X, or with LIBGL_ALWAYS_INDIRECT)";
    return {};
}

void watch_window_system(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    x_error_code = 0;
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(lost_x_connection);
}

std::string window_system_failure() {
    const char* destroyed = "the window was destroyed by another program";
    const int code = x_error_code;
    // A window or drawable that no longer exists: nothing but another program takes it away.
    const bool gone = window_destroyed || code == BadWindow || code == BadDrawable;
    if (code != 0)
        return "window system: X error " + std::string(x_error_name(code)) + " in request " +
               std::to_string(x_error_request.load()) + (gone ? std::string("; ") + destroyed : "");
    return window_destroyed ? std::string("window system: ") + destroyed : std::string();
}

void open_window_watch(SDL_Window* window) {
    second = {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    second.display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (second.display == nullptr) return;
    second.window = info.info.x11.window;
    XSelectInput(second.display, second.window, KeyPressMask | StructureNotifyMask);
    XFlush(second.display);
}

bool window_asks_to_end() {
    bool asked = false;
    while (second.display != nullptr && XPending(second.display) > 0) {
        XEvent event;
        XNextEvent(second.display, &event);
        if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) asked = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == second.window) {
            window_destroyed = true;
            asked = true;
        }
    }
    return asked;
}

void close_window_watch() {
    if (second.display != nullptr) XCloseDisplay(second.display);
    second.display = nullptr;
}
