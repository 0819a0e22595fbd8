#include "app/run_limits.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "app/platform.hpp"
#include "core/report.hpp"

namespace {

// Descriptors a start-up holds open at one time beyond the standard three: measured 4 with the
// dummy sound driver (the X connection, the watchdog's, a data file, the GL's), twice that for
// sound servers and room to spare.
constexpr int descriptors_needed = 8;

// The address space a run needs, with one heap for all threads (share_one_heap), as measured to a
// whole run on a 1920x1080 screen: about 370 MiB with one GL thread, and 14-17 MiB more for each
// further one (its stack and its compiled shaders). Rounded up for larger screens.
constexpr unsigned long long memory_base = 448ull << 20;
constexpr unsigned long long memory_per_gl_thread = 20ull << 20;
// Mesa's software GL draws with a thread per core (LP_NUM_THREADS, if set), up to this many.
constexpr int gl_threads_most = 32;

int gl_threads_asked() {
    const char* asked = std::getenv("LP_NUM_THREADS");
    if (asked != nullptr && *asked != '\0') {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min<long>(n, gl_threads_most));
    }
    return std::clamp(SDL_GetCPUCount(), 1, gl_threads_most);
}

// Under a memory limit: one heap for all threads, and as many GL threads as fit in what is left
// after the rest of the run (fewer threads draw slower, never differently). Fails only when not
// even one fits.
std::string fit_to_memory_limit() {
    const MemoryLimit limit = memory_limit();
    if (limit.bytes == 0) return {};
    share_one_heap();
    const unsigned long long one_thread = memory_base + memory_per_gl_thread;
    if (limit.bytes < one_thread)
        return "the limit on " + std::string(limit.name) + " is " + std::to_string(limit.bytes >> 20) +
               " MiB, and the window system, the GL and the picture need " + std::to_string(one_thread >> 20) +
               " MiB at least";
    const int threads = gl_threads_asked();
    const auto fit = static_cast<int>(std::min<unsigned long long>((limit.bytes - memory_base) / memory_per_gl_thread,
                                                                   static_cast<unsigned long long>(gl_threads_most)));
    if (threads > fit) SDL_setenv("LP_NUM_THREADS", std::to_string(fit).c_str(), 1);
    return {};
}

}  // namespace

std::string fit_to_run_limits() {
    // Descriptors for the X connection, the sound device, the GL's threads and each data file:
    // without them SDL would fall back on a driver with no display and say there is none.
    if (std::string shortage = descriptor_shortage(descriptors_needed); !shortage.empty())
        return failure("file descriptors", shortage);
    // Under a tight memory limit the GL driver fails inside allocations it does not check.
    if (std::string shortage = fit_to_memory_limit(); !shortage.empty()) return failure("memory", shortage);
    return {};
}
