#include "encoder.hpp"

#include <io.h>

// The Windows build writes stills and PNG frames; feeding ffmpeg through a pipe is left to the
// Linux build, so --mp4 stops before start-up with a line saying what to do instead.
std::string encoder_missing() {
    return "--mp4 is not available in the Windows build; --frames and --still work, and ffmpeg can "
           "encode the frames";
}

bool start_encoder(Encoder&, const std::vector<std::string>&, std::string& error) {
    error = encoder_missing();
    return false;
}

bool write_to_encoder(Encoder&, const std::uint8_t*, std::size_t) { return false; }

bool finish_encoder(Encoder&) { return false; }

bool stderr_is_terminal() { return _isatty(2) != 0; }
