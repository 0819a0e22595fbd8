#include "app/watchdog.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include <SDL_syswm.h>

#ifdef _WIN32
#include <io.h>
#define write_fd _write
#define end_process _exit
#else
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>
#define write_fd ::write
#define end_process ::_exit
#endif

#include "app/platform.hpp"
#include "core/report.hpp"

namespace {

// SDL's threads rather than std::thread and std::mutex: the Windows cross compiler has none.
SDL_mutex* guard_mutex() {  // the farewell, and who ends the run
    static SDL_mutex* const guard = SDL_CreateMutex();
    return guard;
}
SDL_cond* wake_cond() {
    static SDL_cond* const wake = SDL_CreateCond();
    return wake;
}
struct Locked {
    Locked() { SDL_LockMutex(guard_mutex()); }
    ~Locked() { SDL_UnlockMutex(guard_mutex()); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};
std::string farewell_now;          // the farewell as the last finished frame left it
bool stopping = false;             // the loop ends the run itself
bool ending = false;               // the watchdog (or a lost connection) ends it
SDL_Thread* thread = nullptr;
std::atomic<bool> in_frame{false};
std::atomic<int> status_after_the_loop{1};
std::atomic<long long> frame_started_ms{0};

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const auto n = write_fd(fd, p, static_cast<unsigned>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Ends the process with the farewell, unless the loop is ending the run itself. With a reason:
// one line saying it, and status 1. Without (the viewer asked to end the run): status 0, as the
// loop's own ending, or one line and status 1 when the farewell is lost.
void end_run(const std::string& reason) {
    std::string farewell;
    {
        Locked lock;
        if (stopping || ending) return;
        ending = true;
        farewell = farewell_now;
    }
    errno = 0;
    const bool written = write_all(1, farewell);
    const int write_error = errno;
    if (written && reason.empty()) end_process(0);
    std::string line = reason;
    if (!written) {
        const std::string lost =
            "standard output: " + std::string(write_error != 0 ? std::strerror(write_error) : "write error");
        line = line.empty() ? lost : line + "; the farewell was lost (" + lost + ")";
    }
    // Also while a library call holds stderr back (the window being made).
    write_to_stderr_now(error_line(line) + "\n");
    end_process(1);
}

std::atomic<bool> window_destroyed{false};  // seen by the watchdog's connection

#ifndef _WIN32
std::atomic<int> x_error_code{0};
std::atomic<int> x_error_request{0};

int note_x_error(Display*, XErrorEvent* event) {
    int none = 0;
    if (x_error_code.compare_exchange_strong(none, event->error_code)) x_error_request = event->request_code;
    return 0;
}

int lost_x_connection(Display*) {
    end_run("window system: the connection to the X server was lost");
    // The loop had already ended the run and said what it had to.
    end_process(status_after_the_loop.load());
}

struct SecondConnection {
    Display* display = nullptr;
    Window window = 0;
};

// Key presses and the end of the window, seen without the main connection.
SecondConnection open_second_connection(SDL_Window* window) {
    SecondConnection second;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return second;
    second.display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (second.display == nullptr) return second;
    second.window = info.info.x11.window;
    XSelectInput(second.display, second.window, KeyPressMask | StructureNotifyMask);
    XFlush(second.display);
    return second;
}

// True once Escape was pressed in the window or the window is gone.
bool asked_to_end(SecondConnection& second) {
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

// The core protocol's error names, so that no X library call is needed to say which one came:
// the main connection may be in use by a stuck loop.
const char* x_error_name(int code) {
    static constexpr const char* names[] = {"Success",  "BadRequest", "BadValue",  "BadWindow",      "BadPixmap",
                                            "BadAtom",  "BadCursor",  "BadFont",   "BadMatch",       "BadDrawable",
                                            "BadAccess", "BadAlloc",  "BadColor",  "BadGC",          "BadIDChoice",
                                            "BadName",  "BadLength",  "BadImplementation"};
    return code >= 0 && code < static_cast<int>(std::size(names)) ? names[code] : "an extension's error";
}

void close_second_connection(SecondConnection& second) {
    if (second.display != nullptr) XCloseDisplay(second.display);
    second.display = nullptr;
}
#else
struct SecondConnection {};
SecondConnection open_second_connection(SDL_Window*) { return {}; }
bool asked_to_end(SecondConnection&) { return false; }
void close_second_connection(SecondConnection&) {}
#endif

SecondConnection watched;  // handed to the thread by start_watchdog

int watch(void*) {
    SecondConnection second = watched;
    long long asked_at = -1;
    SDL_LockMutex(guard_mutex());
    while (!stopping) {
        SDL_CondWaitTimeout(wake_cond(), guard_mutex(), 100);
        if (stopping) break;
        SDL_UnlockMutex(guard_mutex());
        const long long now = now_ms();
        if (asked_to_end(second) || quit_requested()) {
            if (asked_at < 0) asked_at = now;
        }
        if (asked_at >= 0 && now - asked_at > quit_grace_ms) {
            // The loop did not take the request in time: it is stuck in a frame. A window gone
            // under it is a failure of the window system's; a quit request is the viewer's.
            close_second_connection(second);
            end_run(window_system_failure());
        } else if (in_frame && now - frame_started_ms > frame_limit_ms) {
            close_second_connection(second);
            end_run("OpenGL: a frame did not finish within " + std::to_string(frame_limit_ms / 1000) +
                    " s; ended without it");
        }
        SDL_LockMutex(guard_mutex());
    }
    SDL_UnlockMutex(guard_mutex());
    close_second_connection(second);
    return 0;
}

}  // namespace

void catch_x_errors() {
#ifndef _WIN32
    x_error_code = 0;
    XSetErrorHandler(note_x_error);
#endif
}

std::string startup_x_error() {
#ifndef _WIN32
    if (const int code = x_error_code; code != 0)
        return "X error " + std::string(x_error_name(code)) + " in request " + std::to_string(x_error_request.load()) +
               " while the GL was set up: this display's GL cannot make the program's context; its OpenGL driver "
               "could not be loaded (Mesa's libgl1-mesa-dri, or LIBGL_DRIVERS_PATH), or it renders indirectly (over "
               "ssh -X, or with LIBGL_ALWAYS_INDIRECT)";
#endif
    return {};
}

void watch_window_system(SDL_Window* window) {
#ifndef _WIN32
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    x_error_code = 0;
    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(lost_x_connection);
#else
    (void)window;
#endif
}

std::string window_system_failure() {
    const char* destroyed = "the window was destroyed by another program";
#ifndef _WIN32
    const int code = x_error_code;
    // A window or drawable that no longer exists: nothing but another program takes it away.
    const bool gone = window_destroyed || code == BadWindow || code == BadDrawable;
    if (code != 0)
        return "window system: X error " + std::string(x_error_name(code)) + " in request " +
               std::to_string(x_error_request.load()) + (gone ? std::string("; ") + destroyed : "");
#endif
    return window_destroyed ? std::string("window system: ") + destroyed : std::string();
}

std::string start_watchdog(SDL_Window* window, const std::string& farewell) {
    if (guard_mutex() == nullptr || wake_cond() == nullptr) return SDL_GetError();
    {
        Locked lock;
        farewell_now = farewell;
        stopping = false;
        ending = false;
    }
    in_frame = false;
    watched = open_second_connection(window);
    thread = SDL_CreateThread(watch, "watchdog", nullptr);
    if (thread == nullptr) {
        close_second_connection(watched);
        return SDL_GetError();
    }
    return {};
}

void watchdog_frame_started() {
    frame_started_ms = now_ms();
    in_frame = true;
}

void watchdog_frame_finished() { in_frame = false; }

void status_if_connection_lost(int status) { status_after_the_loop = status; }

void watchdog_farewell(const std::string& farewell) {
    Locked lock;
    farewell_now = farewell;
}

void stop_watchdog() {
    if (guard_mutex() == nullptr || wake_cond() == nullptr) return;
    {
        Locked lock;
        // The watchdog is ending the process: it writes what there is to write.
        while (ending) SDL_CondWait(wake_cond(), guard_mutex());
        stopping = true;
    }
    SDL_CondBroadcast(wake_cond());
    if (thread != nullptr) SDL_WaitThread(thread, nullptr);
    thread = nullptr;
}
