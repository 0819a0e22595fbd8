// Preloaded into the real intro by the pacing test: for every frame shown, one line in the file
// named by ZUNO_FRAME_TIMES, "START_NS SHOWN_NS" on the monotonic clock. A frame starts when the
// loop first reads its events after the last swap (or at its first read), and is shown when its
// buffer swap returns.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long frame_start_ns = -1;
int out_fd = -2;

int out() {
    if (out_fd == -2) {
        const char* path = std::getenv("ZUNO_FRAME_TIMES");
        out_fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
    }
    return out_fd;
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
    using Poll = int (*)(SDL_Event*);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (frame_start_ns < 0) frame_start_ns = monotonic_ns();
    return real(event);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    real(window);
    const long long shown = monotonic_ns();
    if (frame_start_ns >= 0 && out() >= 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %lld\n", frame_start_ns, shown);
        if (write(out_fd, line, static_cast<size_t>(n)) != n) {
            close(out_fd);
            out_fd = -1;
        }
    }
    frame_start_ns = -1;
}
