#pragma once
// A private X server for one test process: the window and key checks of that test see only its
// own intro, whatever else runs on the machine. Header-only; needs Xvfb and X11.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

struct PrivateDisplay {
    pid_t pid = -1;
    std::string name;  // ":N"
};

// Starts Xvfb with a screen of this size ("WxHxDEPTH") on a free display number and points
// $DISPLAY at it, so that everything started from here on (the intro, xdotool) uses it. Empty
// name on failure.
inline PrivateDisplay start_private_display(const std::string& screen = "1920x1080x24") {
    PrivateDisplay display;
    int ready[2];
    if (::pipe(ready) != 0) return display;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return display;
    }
    display.pid = pid;
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::poll(&waiting, 1, 100) <= 0) continue;
        char c = 0;
        const ssize_t got = ::read(ready[0], &c, 1);
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) return display;
    display.name = ":" + number;
    ::setenv("DISPLAY", display.name.c_str(), 1);
    return display;
}

inline void stop_private_display(PrivateDisplay& display) {
    if (display.pid <= 0) return;
    ::kill(display.pid, SIGTERM);
    int status = 0;
    ::waitpid(display.pid, &status, 0);
    display.pid = -1;
}

// Watches the root window of $DISPLAY for top-level windows being mapped: an intro that shows
// a frame has to map its window first.
struct MapWatch {
    Display* display = nullptr;
    bool mapped = false;  // a MapNotify already taken from the queue
};

inline MapWatch watch_for_mapped_windows() {
    MapWatch watch;
    watch.display = XOpenDisplay(nullptr);
    if (watch.display != nullptr) {
        XSelectInput(watch.display, DefaultRootWindow(watch.display), SubstructureNotifyMask);
        XSync(watch.display, False);
    }
    return watch;
}

// Waits until a top-level window is created (the program has reached its window system, and
// creates its window hidden). False on timeout.
inline bool wait_for_window_created(MapWatch& watch, int timeout_ms) {
    if (watch.display == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(watch.display) > 0) {
            XEvent event;
            XNextEvent(watch.display, &event);
            if (event.type == MapNotify) watch.mapped = true;
            if (event.type == CreateNotify) return true;
        }
        pollfd readable{ConnectionNumber(watch.display), POLLIN, 0};
        ::poll(&readable, 1, 10);
    }
    return false;
}

// True when any window was mapped since the watch began. Closes the watch.
inline bool window_was_mapped(MapWatch& watch) {
    if (watch.display == nullptr) return false;
    XSync(watch.display, False);
    bool mapped = watch.mapped;
    while (XPending(watch.display) > 0) {
        XEvent event;
        XNextEvent(watch.display, &event);
        if (event.type == MapNotify) mapped = true;
    }
    XCloseDisplay(watch.display);
    watch.display = nullptr;
    return mapped;
}
