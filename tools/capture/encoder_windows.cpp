#include "encoder.hpp"

#include <io.h>
#include <windows.h>

// The Windows build writes stills and PNG frames; feeding ffmpeg through a pipe is left to the
// Linux build, so --mp4 stops before start-up with a line saying what to do instead.
std::string encoder_missing() {
    return "--mp4 is not available in the Windows build; --frames and --still work, and ffmpeg can "
           "encode the frames";
}

int usable_cores() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

bool start_encoder(Encoder&, const std::vector<std::string>&, const std::vector<std::string>&, const std::string&,
                   std::string& error) {
    error = encoder_missing();
    return false;
}

EncoderWait write_to_encoder(Encoder&, const std::uint8_t*, std::size_t, int) { return EncoderWait::stopped; }

EncoderExit finish_encoder(Encoder&, int, const std::function<void()>&) { return {EncoderWait::stopped}; }

EncoderExit stop_encoder(Encoder&) { return {}; }

std::string last_encoder_line(const Encoder&) { return {}; }

EncoderWait run_tool(const std::vector<std::string>&, std::size_t, int, std::string&, std::string& errors,
                     int& status) {
    status = -1;
    errors = encoder_missing();
    return EncoderWait::stopped;
}

bool stderr_is_terminal() { return _isatty(2) != 0; }
