// Preloaded into the real intro by the pacing test: for every frame shown, one line in the file
// named by ZUNO_FRAME_TIMES, "START_NS SHOWN_NS" on SDL's performance counter. A frame starts
// where the loop last read that counter before it first reads its events after the last swap
// (the pacer's own reading as it lets the frame start; the first frame: its first event read),
// and is shown when its buffer swap returns. Read on the intro's clock, the starts do not move
// when the machine is busy between the pacer's reading and the events.
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <SDL.h>

namespace {

using Counter = Uint64 (*)();

Counter real_counter() {
    static const Counter real = reinterpret_cast<Counter>(dlsym(RTLD_NEXT, "SDL_GetPerformanceCounter"));
    return real;
}

long long to_ns(Uint64 counter) {
    using Frequency = Uint64 (*)();
    static const Frequency frequency = reinterpret_cast<Frequency>(dlsym(RTLD_NEXT, "SDL_GetPerformanceFrequency"));
    static const double ns_per_count = 1e9 / static_cast<double>(frequency());
    return static_cast<long long>(static_cast<double>(counter) * ns_per_count);
}

bool loop_thread_known = false;
pthread_t loop_thread;
Uint64 last_reading = 0;      // the loop thread's last reading of the counter
bool frame_started = false;   // since the last swap
Uint64 frame_start = 0;
int out_fd = -2;

int out() {
    if (out_fd == -2) {
        const char* path = std::getenv("ZUNO_FRAME_TIMES");
        out_fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
    }
    return out_fd;
}

}  // namespace

extern "C" Uint64 SDL_GetPerformanceCounter() {
    const Uint64 now = real_counter()();
    if (loop_thread_known && pthread_equal(pthread_self(), loop_thread)) last_reading = now;
    return now;
}

extern "C" int SDL_PollEvent(SDL_Event* event) {
    using Poll = int (*)(SDL_Event*);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (!frame_started) {
        frame_start = loop_thread_known && last_reading != 0 ? last_reading : real_counter()();
        frame_started = true;
        loop_thread = pthread_self();
        loop_thread_known = true;
    }
    return real(event);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    real(window);
    const Uint64 shown = real_counter()();
    if (frame_started && out() >= 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %lld\n", to_ns(frame_start), to_ns(shown));
        if (write(out_fd, line, static_cast<size_t>(n)) != n) {
            close(out_fd);
            out_fd = -1;
        }
    }
    frame_started = false;
    last_reading = 0;
}
