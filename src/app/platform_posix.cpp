/*
 * Backs the program's process calls with POSIX system calls, and asks Xlib for the window size
 * under X11. State shared between calls is small: a signal number that the handler stores and
 * quit_requested reads, and the descriptor of the real stderr, which hold_stderr publishes for
 * write_to_stderr_now until release_stderr clears it. prepare_process has to run before
 * descriptors are opened or quit requests are expected.
 */
#include "app/platform.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// Signal numbers start at 1, so 0 can stand for no request. The handler does nothing but this one
// store, which is allowed at any point of the interrupted code.
volatile std::sig_atomic_t quit_signal = 0;

void note_quit(int sig) { quit_signal = sig; }

}  // namespace

void prepare_process() {
    // Opened read-only: a write to a descriptor that came closed fails (EBADF) as before.
    for (int fd = 0; fd <= 2; ++fd) {
        // open returns the lowest free number, so going upwards from 0 it normally lands on fd
        // itself and needs no dup2.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction quit {};
    quit.sa_handler = note_quit;
    sigemptyset(&quit.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR. nanosleep is not resumed,
    // so pause_for_ms still returns early.
    quit.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        // A signal ignored from the start stays ignored (nohup, background jobs).
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &quit, nullptr);
    }
    // SDL would otherwise turn only SIGINT and SIGTERM into its quit event, and only after it has
    // started; the frame loop asks quit_requested() instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool quit_requested() { return quit_signal != 0; }

MemoryLimit memory_limit() {
    MemoryLimit tightest;
    const std::pair<int, const char*> limits[] = {{RLIMIT_AS, "address space (ulimit -v)"},
                                                  {RLIMIT_DATA, "data (ulimit -d)"}};
    for (const auto& [resource, name] : limits) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        // With 4 GiB of address space and 1 GiB of data, the second is smaller and replaces the
        // first, name included.
        if (tightest.bytes != 0 && limit.rlim_cur >= tightest.bytes) continue;
        tightest = {static_cast<unsigned long long>(limit.rlim_cur), name};
    }
    return tightest;
}

void share_one_heap() { ::mallopt(M_ARENA_MAX, 1); }

std::string descriptor_shortage(int needed) {
    std::vector<int> taken;
    int error = 0;
    // The copies stay open while counting, or the same number would be handed out again. If needed
    // is 8 and the sixth copy fails, the message says 5.
    while (static_cast<int>(taken.size()) < needed) {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            // Kept at once, since the close calls below may change errno.
            error = errno;
            break;
        }
        taken.push_back(fd);
    }
    for (int fd : taken) ::close(fd);
    if (error == 0) return {};
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const std::string cap = limit.rlim_cur == RLIM_INFINITY ? "no" : std::to_string(limit.rlim_cur);
    return "only " + std::to_string(taken.size()) + " more can be opened under the limit of " + cap +
           " (ulimit -n; " + std::strerror(error) + "), and the window system, the sound and the data files need " +
           std::to_string(needed);
}

std::filesystem::path installed_data_home(const std::filesystem::path& exe_dir) {
    // The directory must come without a trailing slash, or parent_path removes just the slash:
    // /opt/bin gives /opt/share/zuno-vesk-12.
    return (exe_dir.parent_path() / "share" / "zuno-vesk-12").lexically_normal();
}

bool is_installed_copy(const std::filesystem::path& exe_dir) {
    std::error_code ec;
    if (std::filesystem::exists(installed_data_home(exe_dir), ec)) return true;
    const std::string folder = exe_dir.filename().string();
    return (folder == "bin" || folder == "games") && !std::filesystem::exists(exe_dir / "CMakeCache.txt", ec);
}

std::filesystem::path path_from_utf8(const std::string& utf8) { return utf8; }

std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

namespace {
// The real stderr while it is held; -1 when it is not.
std::atomic<int> real_stderr{-1};
}  // namespace

int hold_stderr() {
    std::fflush(stderr);
    // Numbered from 3 up, so the copy cannot take a standard descriptor's place.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        // Published before descriptor 2 is redirected, so a thread writing in between still
        // reaches the real stderr.
        real_stderr = saved;
        ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) ::close(null);
    return saved;
}

void release_stderr(int held) {
    if (held < 0) return;
    // Text still buffered goes to the null device, before descriptor 2 is the real one again.
    std::fflush(stderr);
    ::dup2(held, STDERR_FILENO);
    // Cleared before the close, after which the number may belong to another file.
    real_stderr = -1;
    ::close(held);
}

namespace {
// All of `text` onto descriptor `fd`, past the C++ streams; false with errno set when it could not.
bool write_whole(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write may take only a part: of 10 bytes with 4 taken, the next round sends the remaining
        // 6.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

void write_to_stderr_now(const std::string& text) {
    const int real = real_stderr;
    write_whole(real >= 0 ? real : STDERR_FILENO, text);
}

bool write_to_stdout_now(const std::string& text) { return write_whole(STDOUT_FILENO, text); }

// Stdio buffers are not flushed here, so last words have to go through the write_to functions
// above.
void end_process_now(int status) { ::_exit(status); }

bool has_window_system() { return std::getenv("DISPLAY") != nullptr || std::getenv("SDL_VIDEODRIVER") != nullptr; }

std::filesystem::path own_executable_file() { return "/proc/self/exe"; }

void fit_request_to_platform(StartRequest&) {}

void ask_for_platform_gl() {}

void window_pixel_size(SDL_Window* window, int& width, int& height) {
    // This answer stands wherever the X11 query below is unavailable or fails.
    SDL_GL_GetDrawableSize(window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL requires the version filled in before SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0) {
        width = attributes.width;
        height = attributes.height;
    }
#endif
}

void show_start_failure(const std::string&) {}

void pause_for_ms(double ms) {
    // Written this way round so that NaN returns too.
    if (!(ms > 0.0)) return;
    const double whole_s = std::floor(ms / 1000.0);
    // The nanoseconds must stay below one second: 1500.25 ms becomes 1 s and 500250000 ns.
    timespec wait{static_cast<time_t>(whole_s), static_cast<long>((ms - whole_s * 1000.0) * 1e6)};
    nanosleep(&wait, nullptr);
}
