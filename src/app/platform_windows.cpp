#include "app/platform.hpp"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>

#include <ext/stdio_sync_filebuf.h>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

#include <SDL.h>

namespace {

volatile std::sig_atomic_t quit_signal = 0;

// Whether a line on stderr reaches anyone: a stderr handed over by the parent (a file, a pipe, a
// console), or the console of the Command Prompt the program was started from.
bool stderr_read = false;

void note_quit(int sig) { quit_signal = sig; }

constexpr int stderr_fd = 2;

// Points a standard stream that came without a handle at the console just attached. Windows
// reopens such a stream on "CONOUT$"; wine's C library refuses to (the stream has no descriptor),
// so there the console is opened on the stream's descriptor and the C++ stream writes to that.
void write_to_console(std::FILE* stream, int fd, std::ostream& cxx_stream) {
    if (std::freopen("CONOUT$", "w", stream) != nullptr) return;
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    const int opened = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_WRONLY | _O_TEXT);
    if (opened < 0) {
        ::CloseHandle(console);
        return;
    }
    if (opened != fd) {
        ::_dup2(opened, fd);
        ::_close(opened);
    }
    if (std::FILE* reopened = ::_fdopen(fd, "w")) {
        std::setvbuf(reopened, nullptr, _IONBF, 0);
        cxx_stream.rdbuf(new __gnu_cxx::stdio_sync_filebuf<char>(reopened));  // for the whole run
    }
}

}  // namespace

void prepare_process() {
    // A GUI program: Windows opens no console for it. Started from a Command Prompt it writes to
    // that one (the farewell, --help, a start-up error), on the streams that did not come
    // redirected; the prompt does not wait for it unless started with `start /wait`.
    bool handed_over[3];
    for (int fd = 0; fd <= 2; ++fd) handed_over[fd] = ::_get_osfhandle(fd) >= 0;
    bool console = false;
    if (!handed_over[1] || !handed_over[2]) console = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (console) {
        if (!handed_over[1]) write_to_console(stdout, 1, std::cout);
        if (!handed_over[2]) write_to_console(stderr, stderr_fd, std::cerr);
    }
    stderr_read = handed_over[2] || console;
    // A program started with no standard handles (from a shortcut, say) gets the null device on
    // them, so that no later open lands on 0-2; reads give nothing and writes are dropped.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) >= 0) continue;
        const int null = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (null >= 0 && null != fd) {
            ::_dup2(null, fd);
            ::_close(null);
        }
    }
    // Windows has no broken-pipe signal: a write to a closed pipe already fails. Ctrl+C and
    // Ctrl+Break in the console become a quit request.
    for (int sig : {SIGINT, SIGBREAK, SIGTERM}) std::signal(sig, note_quit);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool quit_requested() { return quit_signal != 0; }

std::filesystem::path installed_data_home(const std::filesystem::path& exe_dir) { return exe_dir; }

// The release folder is an installed copy, also with its data/ gone; a program in a build tree
// (a CMakeCache.txt in its folder or one above, such as the cross-built zuno-capture.exe) reads
// the working directory's data/ as on Linux.
bool is_installed_copy(const std::filesystem::path& exe_dir) {
    std::error_code ec;
    if (std::filesystem::exists(installed_data_home(exe_dir) / "data", ec)) return true;
    for (std::filesystem::path dir = exe_dir; !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "CMakeCache.txt", ec)) return false;
        if (dir == dir.parent_path()) break;
    }
    return true;
}

std::string descriptor_shortage(int) { return {}; }

// No process limit on memory there.
MemoryLimit memory_limit() { return {}; }
void share_one_heap() {}

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {
// The real stderr while it is held; -1 when it is not.
std::atomic<int> real_stderr{-1};
}  // namespace

int hold_stderr() {
    std::fflush(stderr);
    const int saved = ::_dup(stderr_fd);
    const int null = ::_open("NUL", _O_WRONLY);
    if (saved >= 0 && null >= 0) {
        real_stderr = saved;
        ::_dup2(null, stderr_fd);
    }
    if (null >= 0) ::_close(null);
    return saved;
}

void release_stderr(int held) {
    if (held < 0) return;
    std::fflush(stderr);
    ::_dup2(held, stderr_fd);
    real_stderr = -1;
    ::_close(held);
}

namespace {
// All of `text` onto descriptor `fd`, past the C++ streams; false when it could not.
bool write_whole(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const int n = ::_write(fd, p, static_cast<unsigned>(left));
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

void write_to_stderr_now(const std::string& text) {
    const int real = real_stderr;
    write_whole(real >= 0 ? real : stderr_fd, text);
}

bool write_to_stdout_now(const std::string& text) { return write_whole(1, text); }

void end_process_now(int status) { ::_exit(status); }

// Windows always has its desktop.
bool has_window_system() { return true; }

// The .exe is locked while it runs: nothing can be written over it.
std::filesystem::path own_executable_file() { return {}; }

void fit_request_to_platform(StartRequest&) {}

void ask_for_platform_gl() {}

void window_pixel_size(SDL_Window* window, int& width, int& height) {
    SDL_GL_GetDrawableSize(window, &width, &height);
}

void show_start_failure(const std::string& line) {
    if (stderr_read) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZUNO-VESK-12", line.c_str(), nullptr);
}

void pause_for_ms(double ms) {
    // Windows sleeps in whole milliseconds of its timer (SDL sets it to 1 ms): the whole ones are
    // slept, the rest is given to other threads a slice at a time.
    if (!(ms > 0.0)) return;
    const Uint64 until = SDL_GetPerformanceCounter() + static_cast<Uint64>(ms * 1e-3 * SDL_GetPerformanceFrequency());
    if (ms >= 2.0) SDL_Delay(static_cast<Uint32>(ms) - 1);
    while (SDL_GetPerformanceCounter() < until) SwitchToThread();
}
