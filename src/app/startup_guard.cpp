#include "app/startup_guard.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "app/platform.hpp"
#include "core/report.hpp"

namespace {

// Start-up takes a quit request between its steps; this long after one, it is stuck in a call.
constexpr int quit_taken_ms = 1000;

// SDL's threads rather than std::thread and std::mutex: the Windows cross compiler has none.
SDL_mutex* guard_mutex() {
    static SDL_mutex* const guard = SDL_CreateMutex();
    return guard;
}
SDL_cond* wake_cond() {
    static SDL_cond* const wake = SDL_CreateCond();
    return wake;
}
SDL_Thread* thread = nullptr;
bool stopping = false;
std::string waited_on;           // the server start-up waits on now; empty if none
long long waiting_since_ms = 0;
std::string quit_line;           // what a quit during start-up says; empty: nothing, status 0

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void end_with(const std::string& line, int status) {
    if (!line.empty()) write_to_stderr_now(line + "\n");
    // Not exit(): the main thread is inside a library that its exit handlers would tear down.
    std::_Exit(status);
}

int guard(void*) {
    long long asked_at = -1;
    SDL_LockMutex(guard_mutex());
    while (!stopping) {
        SDL_CondWaitTimeout(wake_cond(), guard_mutex(), 50);
        if (stopping) break;
        const long long now = now_ms();
        if (quit_requested() && asked_at < 0) asked_at = now;
        if (asked_at >= 0 && now - asked_at > quit_taken_ms) end_with(quit_line, quit_line.empty() ? 0 : 1);
        if (!waited_on.empty() && now - waiting_since_ms > server_deadline_ms)
            end_with(error_line("window system: " + waited_on + " does not answer within " +
                                std::to_string(server_deadline_ms / 1000) + " s"),
                     1);
    }
    SDL_UnlockMutex(guard_mutex());
    return 0;
}

struct Locked {
    Locked() { SDL_LockMutex(guard_mutex()); }
    ~Locked() { SDL_UnlockMutex(guard_mutex()); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

}  // namespace

void set_startup_quit_line(const std::string& line) {
    if (guard_mutex() == nullptr) return;
    Locked lock;
    quit_line = line;
}

void start_startup_guard() {
    if (guard_mutex() == nullptr || wake_cond() == nullptr || thread != nullptr) return;
    {
        Locked lock;
        stopping = false;
        waited_on.clear();
    }
    thread = SDL_CreateThread(guard, "startup guard", nullptr);
}

void stop_startup_guard() {
    if (thread == nullptr) return;
    {
        Locked lock;
        stopping = true;
    }
    SDL_CondBroadcast(wake_cond());
    SDL_WaitThread(thread, nullptr);
    thread = nullptr;
}

void startup_waits_on(const std::string& server) {
    if (guard_mutex() == nullptr) return;
    Locked lock;
    waited_on = server;
    waiting_since_ms = now_ms();
}

void startup_wait_over() {
    if (guard_mutex() == nullptr) return;
    Locked lock;
    waited_on.clear();
}

std::string display_server_name() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x_set = x != nullptr && *x != '\0';
    const bool wayland_set = wayland != nullptr && *wayland != '\0';
    const bool wayland_chosen = driver != nullptr && std::strncmp(driver, "wayland", 7) == 0;
    if (wayland_set && (wayland_chosen || !x_set)) return std::string("the Wayland compositor at ") + wayland;
    if (x_set) return std::string("the X server on ") + x;
    return "the display server";
}
