#include "encoder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// True when PATH holds an executable ffmpeg, as posix_spawnp will look for it.
bool ffmpeg_on_path() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/ffmpeg";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string encoder_missing() {
    if (ffmpeg_on_path()) return {};
    return "--mp4 needs ffmpeg, which was not found on PATH (on Debian: apt install ffmpeg); "
           "--frames and --still work without it";
}

bool start_encoder(Encoder& encoder, const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
        return false;
    }
    encoder.process = pid;
    encoder.fd = fds[1];
    return true;
}

bool write_to_encoder(Encoder& encoder, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(encoder.fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool finish_encoder(Encoder& encoder) {
    if (encoder.fd >= 0) close(encoder.fd);
    encoder.fd = -1;
    int status = 0;
    if (encoder.process > 0 && waitpid(static_cast<pid_t>(encoder.process), &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool stderr_is_terminal() { return isatty(2) != 0; }
