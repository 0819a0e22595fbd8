#include "app/watchdog.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "app/platform.hpp"
#include "app/window_system.hpp"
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
    const bool written = write_to_stdout_now(farewell);
    const int write_error = errno;
    if (written && reason.empty()) end_process_now(0);
    std::string line = reason;
    if (!written) {
        const std::string lost =
            "standard output: " + std::string(write_error != 0 ? std::strerror(write_error) : "write error");
        line = line.empty() ? lost : line + "; the farewell was lost (" + lost + ")";
    }
    // Also while a library call holds stderr back (the window being made).
    write_to_stderr_now(error_line(line) + "\n");
    end_process_now(1);
}

int watch(void*) {
    long long asked_at = -1;
    SDL_LockMutex(guard_mutex());
    while (!stopping) {
        SDL_CondWaitTimeout(wake_cond(), guard_mutex(), 100);
        if (stopping) break;
        SDL_UnlockMutex(guard_mutex());
        const long long now = now_ms();
        if (window_asks_to_end() || quit_requested()) {
            if (asked_at < 0) asked_at = now;
        }
        if (asked_at >= 0 && now - asked_at > quit_grace_ms) {
            // The loop did not take the request in time: it is stuck in a frame. A window gone
            // under it is a failure of the window system's; a quit request is the viewer's.
            close_window_watch();
            end_run(window_system_failure());
        } else if (in_frame && now - frame_started_ms > frame_limit_ms) {
            close_window_watch();
            end_run("OpenGL: a frame did not finish within " + std::to_string(frame_limit_ms / 1000) +
                    " s; ended without it");
        }
        SDL_LockMutex(guard_mutex());
    }
    SDL_UnlockMutex(guard_mutex());
    close_window_watch();
    return 0;
}

}  // namespace

void end_run_lost_connection(const std::string& reason) {
    end_run(reason);
    // The loop had already ended the run and said what it had to.
    end_process_now(status_after_the_loop.load());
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
    open_window_watch(window);
    thread = SDL_CreateThread(watch, "watchdog", nullptr);
    if (thread == nullptr) {
        close_window_watch();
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
