/*
 * Forks the program under test and collects how it ended and what it printed. start_intro returns
 * at once with the pid and two file paths, while the child sets up its streams, environment and
 * limits and then execs. wait_intro completes each launch: it reaps the child, reads both files
 * and deletes them. A setup step that fails in the child shows up as exit status 127, or 126 for a
 * refused entry of limits.
 */
#include "support/process.hpp"

#include "support/files.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The pid keeps test processes apart and the counter keeps calls apart: in process 4242 the first
// launch gets /tmp/zuno-test-4242-0-out and /tmp/zuno-test-4242-1-err.
std::string temp_path(const char* stem) {
    static int counter = 0;
    std::ostringstream name;
    name << "/tmp/zuno-test-" << ::getpid() << "-" << counter++ << "-" << stem;
    return name.str();
}

}  // namespace

namespace {

// In the child: a descriptor for one standard stream as asked, or -1 for a closed one.
int stream_fd(Stream stream, const std::string& path) {
    switch (stream) {
    case Stream::captured:
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    case Stream::closed:
        return -1;
    case Stream::full_device:
        return ::open("/dev/full", O_WRONLY);
    case Stream::broken_pipe: {
        int ends[2];
        if (::pipe(ends) != 0) return -1;
        ::close(ends[0]);
        return ends[1];
    }
    }
    return -1;
}

}  // namespace

RunningIntro start_intro(const std::string& executable, const std::string& working_dir,
                         const std::vector<std::string>& extra_env, const std::vector<std::string>& args) {
    Launch launch{executable, working_dir, extra_env};
    launch.args = args;
    return start_intro(launch);
}

RunningIntro start_intro(const Launch& launch) {
    RunningIntro intro;
    // Both names are chosen before the fork, so that parent and child agree on them.
    intro.stdout_path = temp_path("out");
    intro.stderr_path = temp_path("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Everything is opened first, then put in place: a closed 1 must not be taken by an open.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = stream_fd(launch.out, intro.stdout_path);
        const int err = stream_fd(launch.err, intro.stderr_path);
        // A descriptor of -1 is a failure unless the launch asked for that stream to be closed.
        if (in < 0 || (out < 0 && launch.out != Stream::closed) || (err < 0 && launch.err != Stream::closed) ||
            ::chdir(launch.working_dir.c_str()) != 0)
            ::_exit(127);
        // F_DUPFD with 10 copies to the lowest free descriptor from 10 up, clear of 0 to 2, so the
        // originals can be closed and the copies put in place without overwriting each other.
        const int moved_in = ::fcntl(in, F_DUPFD, 10);
        const int moved_out = out >= 0 ? ::fcntl(out, F_DUPFD, 10) : -1;
        const int moved_err = err >= 0 ? ::fcntl(err, F_DUPFD, 10) : -1;
        for (int fd : {in, out, err}) {
            if (fd >= 0) ::close(fd);
        }
        ::dup2(moved_in, 0);
        moved_out >= 0 ? ::dup2(moved_out, 1) : ::close(1);
        moved_err >= 0 ? ::dup2(moved_err, 2) : ::close(2);
        for (int fd : {moved_in, moved_out, moved_err}) {
            if (fd >= 0) ::close(fd);
        }
        // putenv keeps the pointer it is given; the strings in launch live in the child until exec
        // replaces it.
        for (const std::string& entry : launch.extra_env) {
            // A name with no value takes the variable out of the intro's environment.
            if (entry.find('=') == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::putenv(const_cast<char*>(entry.c_str()));
        }
        // An ignored signal stays ignored across exec.
        if (launch.hangup_ignored) ::signal(SIGHUP, SIG_IGN);
        if (launch.own_process_group) ::setpgid(0, 0);
        // Soft and hard limit are equal, so an unprivileged program can't raise it again. It also
        // caps the captured output files.
        if (launch.file_size_limit >= 0) {
            const rlim_t limit = static_cast<rlim_t>(launch.file_size_limit);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        for (const auto& [resource, value] : launch.limits) {
            // Under a descriptor limit only the standard three count: this process's own are not
            // the program's.
            if (resource == RLIMIT_NOFILE) ::close_range(3, ~0u, 0);
            const rlimit limit{value, value};
            if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        }
        std::vector<char*> argv = {const_cast<char*>(launch.executable.c_str())};
        for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    intro.pid = pid;
    return intro;
}

IntroExit wait_intro(RunningIntro& intro, int timeout_ms) {
    IntroExit result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const pid_t done = ::waitpid(intro.pid, &status, WNOHANG);
        if (done == intro.pid) break;
        // After the kill, the blocking waitpid reaps the child and fills in status for the
        // decoding below.
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            ::kill(intro.pid, SIGKILL);
            ::waitpid(intro.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The system may reuse a reaped pid, so it is dropped here.
    intro.pid = -1;
    // An exit(3) gives exited true, status 3 and signal 0; a death by SIGSEGV gives false, -1 and
    // 11.
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = read_bytes(intro.stdout_path);
    result.err = read_bytes(intro.stderr_path);
    std::remove(intro.stdout_path.c_str());
    std::remove(intro.stderr_path.c_str());
    return result;
}

// -1 stands for a shell that could not be started or was ended by a signal.
int run_command(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
