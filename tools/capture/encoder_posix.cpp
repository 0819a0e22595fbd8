#include "encoder.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/platform.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How much of a program's standard error is kept: enough for its last few lines.
constexpr std::size_t said_cap = 4096;
// One wait on a descriptor or process: short enough that a quit request is seen at once.
constexpr int slice_ms = 50;

// True when PATH holds an executable `name`, as posix_spawnp will look for it.
bool on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Appends what is waiting on a non-blocking descriptor to `kept`, keeping its last `cap` bytes;
// closes the descriptor at its end.
void drain(int& fd, std::string& kept, std::size_t cap) {
    char buf[4096];
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            kept.append(buf, static_cast<std::size_t>(n));
            if (kept.size() > cap) kept.erase(0, kept.size() - cap);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close_fd(fd);  // end of file, or an error that will not go away
    }
}

// Reads what the encoder's progress report holds: blocks of key=value lines, "out_time_us=T" the
// time of the last packet written to the file ("frame=N" counts the frames taken in, ahead of that
// by the encoder's look-ahead).
void read_report(Encoder& encoder) {
    std::string text;
    drain(encoder.report, text, 64 * 1024);
    encoder.report_line += text;
    std::size_t end;
    while ((end = encoder.report_line.find('\n')) != std::string::npos) {
        const std::string line = encoder.report_line.substr(0, end);
        encoder.report_line.erase(0, end + 1);
        if (line.rfind("frame=", 0) == 0) {
            const long frames = std::atol(line.c_str() + 6);
            if (frames > encoder.taken) encoder.taken = frames;
        }
        if (line.rfind("out_time_us=", 0) == 0) {
            const long long us = std::atoll(line.c_str() + 12);
            if (us > encoder.muxed_us) encoder.muxed_us = us;
        }
    }
    // A line never ends: keep only its start.
    if (encoder.report_line.size() > 256) encoder.report_line.clear();
}

// Waits up to `ms` for what the encoder says (or for `out_fd` to take a write), reading its
// messages and progress report. Returns the poll flags of out_fd.
short wait_on(int out_fd, Encoder& encoder, int ms) {
    pollfd fds[3] = {{out_fd, POLLOUT, 0}, {encoder.messages, POLLIN, 0}, {encoder.report, POLLIN, 0}};
    const int n = ::poll(fds, 3, ms);  // a negative descriptor is left out by poll itself
    if (n > 0 && fds[1].revents != 0) drain(encoder.messages, encoder.said, said_cap);
    if (n > 0 && fds[2].revents != 0) read_report(encoder);
    return n > 0 ? fds[0].revents : 0;
}

// A pipe whose ends are above the descriptors a child is given (0 to 3), closed on exec.
bool make_pipe(int ends[2], std::string& error) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (ends[i] > 3) continue;
        const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 10);
        if (moved < 0) continue;
        ::close(ends[i]);
        ends[i] = moved;
    }
    return true;
}

// This process's environment, with each of `extra` ("NAME=value") added whose name it does not set.
std::vector<char*> environment_with(const std::vector<std::string>& extra) {
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const std::string& line : extra) {
        if (std::getenv(line.substr(0, line.find('=')).c_str()) == nullptr) env.push_back(const_cast<char*>(line.c_str()));
    }
    env.push_back(nullptr);
    return env;
}

// Starts args in a process group of its own (a Ctrl+C at the terminal reaches this program, which
// then ends the child itself), with the given descriptors as its standard streams and, unless
// -1, `report` as its descriptor 3; `extra_env` is added to its environment.
bool spawn(const std::vector<std::string>& args, int in, int out, int err, int report, pid_t& pid,
           std::string& error, const std::vector<std::string>& extra_env = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (report >= 0) posix_spawn_file_actions_adddup2(&actions, report, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env = environment_with(extra_env);
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) return true;
    error = "cannot start " + args[0] + ": " + std::strerror(rc);
    return false;
}

EncoderExit exit_of(int status) {
    EncoderExit result;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Terminates and collects `pid`: terminate, a couple of seconds to go, then kill.
int end_process(pid_t pid) {
    int status = 0;
    ::kill(pid, SIGTERM);
    const Clock::time_point asked = Clock::now();
    while (elapsed_ms(asked) < 2000) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return status;
        ::usleep(20 * 1000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

struct FileMark {
    long long size = -1;
    long long modified_ns = -1;
    bool operator==(const FileMark&) const = default;
};

FileMark mark_of(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string encoder_missing() {
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        if (!on_path(tool))
            return std::string("--mp4 needs ") + tool +
                   ", which was not found on PATH (on Debian: apt install ffmpeg); --frames and --still work "
                   "without it";
    }
    return {};
}

bool start_encoder(Encoder& encoder, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& watched, std::string& error) {
    int input[2] = {-1, -1};
    int messages[2] = {-1, -1};
    int report[2] = {-1, -1};
    auto close_all = [&] {
        for (int* ends : {input, messages, report}) {
            for (int i = 0; i < 2; ++i) close_fd(ends[i]);
        }
    };
    if (!make_pipe(input, error) || !make_pipe(messages, error) || !make_pipe(report, error)) {
        close_all();
        return false;
    }
    pid_t pid = -1;
    // Its standard output is not used: the null device, or its standard error where that fails.
    int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool started =
        spawn(args, input[0], null_out >= 0 ? null_out : messages[1], messages[1], report[1], pid, error, env);
    close_fd(null_out);
    close_fd(input[0]);
    close_fd(messages[1]);
    close_fd(report[1]);
    if (!started) {
        close_all();
        return false;
    }
    encoder.process = pid;
    encoder.input = input[1];
    encoder.messages = messages[0];
    encoder.report = report[0];
    encoder.said.clear();
    encoder.report_line.clear();
    encoder.muxed_us = 0;
    encoder.taken = 0;
    encoder.watched = watched;
    for (int fd : {encoder.input, encoder.messages, encoder.report}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

namespace {

// write(), where a reader that has gone gives EPIPE and no SIGPIPE, whatever the process does with
// that signal: the signal a pipe write raises goes to the writing thread, so it is blocked here for
// the call and, when the write raised it, taken off the thread before the mask is restored.
ssize_t write_without_sigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !already_pending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

}  // namespace

EncoderWait write_to_encoder(Encoder& encoder, const std::uint8_t* data, std::size_t size, int timeout_ms) {
    Clock::time_point last_progress = Clock::now();
    wait_on(-1, encoder, 0);
    while (size > 0) {
        if (quit_requested()) return EncoderWait::interrupted;
        if (encoder.input < 0) return EncoderWait::stopped;
        const ssize_t n = write_without_sigpipe(encoder.input, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            last_progress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return EncoderWait::stopped;  // EPIPE: it left
        const long waited = elapsed_ms(last_progress);
        if (waited >= timeout_ms) return EncoderWait::stalled;
        const short flags =
            wait_on(encoder.input, encoder, static_cast<int>(std::min<long>(slice_ms, timeout_ms - waited)));
        if ((flags & POLLERR) != 0 && (flags & POLLOUT) == 0) return EncoderWait::stopped;
    }
    return EncoderWait::done;
}

EncoderExit finish_encoder(Encoder& encoder, int timeout_ms, const std::function<void()>& tick) {
    close_fd(encoder.input);
    EncoderExit result;
    if (encoder.process <= 0) return result;
    const pid_t pid = static_cast<pid_t>(encoder.process);
    Clock::time_point last_progress = Clock::now();
    FileMark mark = mark_of(encoder.watched);
    long long muxed = encoder.muxed_us;
    for (;;) {
        if (tick) tick();
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            encoder.process = -1;
            drain(encoder.messages, encoder.said, said_cap);
            close_fd(encoder.messages);
            read_report(encoder);
            close_fd(encoder.report);
            return exit_of(status);
        }
        if (done < 0 && errno != EINTR) {
            encoder.process = -1;
            result.wait = EncoderWait::stopped;
            return result;
        }
        if (quit_requested()) {
            result.wait = EncoderWait::interrupted;
            return result;
        }
        // Encoding the frames it holds and moving the index to the front of a long video take a
        // while: frames encoded and the file changing are progress.
        if (const FileMark now = mark_of(encoder.watched); !(now == mark) || encoder.muxed_us != muxed) {
            muxed = encoder.muxed_us;
            mark = now;
            last_progress = Clock::now();
        }
        if (elapsed_ms(last_progress) >= timeout_ms) {
            result.wait = EncoderWait::stalled;
            return result;
        }
        wait_on(-1, encoder, slice_ms);
    }
}

EncoderExit stop_encoder(Encoder& encoder) {
    close_fd(encoder.input);
    EncoderExit result;
    if (encoder.process > 0) {
        result = exit_of(end_process(static_cast<pid_t>(encoder.process)));
        encoder.process = -1;
    }
    drain(encoder.messages, encoder.said, said_cap);
    close_fd(encoder.messages);
    close_fd(encoder.report);
    return result;
}

std::string last_encoder_line(const Encoder& encoder) {
    std::string text = encoder.said;
    // Progress lines end in carriage returns; the last line with words in it is the message.
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    while (!text.empty()) {
        const std::size_t end = text.find_last_not_of(" \t\n");
        if (end == std::string::npos) return {};
        text.erase(end + 1);
        const std::size_t start = text.find_last_of('\n');
        std::string line = start == std::string::npos ? text : text.substr(start + 1);
        if (line.find_first_not_of(" \t") != std::string::npos) return line;
        text.erase(start == std::string::npos ? 0 : start);
    }
    return {};
}

EncoderWait run_tool(const std::vector<std::string>& args, std::size_t cap, int timeout_ms, std::string& output,
                     std::string& errors, int& status) {
    status = -1;
    output.clear();
    errors.clear();
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    std::string error;
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || !make_pipe(out, error) || !make_pipe(err, error)) {
        errors = in < 0 ? std::string("/dev/null: ") + std::strerror(errno) : error;
        for (int fd : {in, out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return EncoderWait::stopped;
    }
    pid_t pid = -1;
    const bool started = spawn(args, in, out[1], err[1], -1, pid, error);
    ::close(in);
    ::close(out[1]);
    ::close(err[1]);
    if (!started) {
        ::close(out[0]);
        ::close(err[0]);
        errors = error;
        return EncoderWait::stopped;
    }
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
    const Clock::time_point started_at = Clock::now();
    EncoderWait outcome = EncoderWait::done;
    int code = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &code, WNOHANG);
        if (done == pid) break;
        if (quit_requested()) outcome = EncoderWait::interrupted;
        else if (elapsed_ms(started_at) >= timeout_ms) outcome = EncoderWait::stalled;
        else if (output.size() > cap) outcome = EncoderWait::stopped;
        if (outcome != EncoderWait::done) {
            end_process(pid);
            break;
        }
        // Both streams are read while it runs, so that it never waits on a full pipe; each is
        // kept to `cap` (the end of it), and one that reaches it ends the run above.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (::poll(fds, 2, slice_ms) > 0) {
            std::string more;
            drain(out[0], more, cap + 1);
            output += more;
            drain(err[0], errors, cap);
        }
    }
    if (outcome == EncoderWait::done) {
        std::string more;
        drain(out[0], more, cap + 1);
        output += more;
        drain(err[0], errors, cap);
        status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    close_fd(out[0]);
    close_fd(err[0]);
    if (output.size() > cap) output.resize(cap);
    return outcome;
}

bool stderr_is_terminal() { return isatty(2) != 0; }
