#include "support/process.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <sys/wait.h>

extern char** environ;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string temp_path(const char* stem) {
    static int counter = 0;
    std::ostringstream name;
    name << "/tmp/zuno-test-" << ::getpid() << "-" << counter++ << "-" << stem;
    return name.str();
}

}  // namespace

RunningIntro start_intro(const std::string& executable, const std::string& working_dir,
                         const std::vector<std::string>& extra_env) {
    RunningIntro intro;
    intro.stdout_path = temp_path("out");
    intro.stderr_path = temp_path("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(intro.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(intro.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(working_dir.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const std::string& entry : extra_env) ::putenv(const_cast<char*>(entry.c_str()));
        ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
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
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            ::kill(intro.pid, SIGKILL);
            ::waitpid(intro.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    intro.pid = -1;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = read_file(intro.stdout_path);
    result.err = read_file(intro.stderr_path);
    std::remove(intro.stdout_path.c_str());
    std::remove(intro.stderr_path.c_str());
    return result;
}

int run_command(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
