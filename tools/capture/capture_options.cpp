#include "capture_options.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr double first_beat = -0.1;  // the beat at the clock's zero
constexpr double last_beat = 359.5;  // the sequence ends when the beat reaches this
constexpr double end_of_range = 360.0;  // the latest --to, the default

bool parse_number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool parse_number(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

bool parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
    options = CaptureOptions{};
    bool from_given = false, to_given = false;
    std::string out;
    auto set_output = [&](CaptureOutput output, const std::string& flag, const std::string& path) {
        if (options.output != CaptureOutput::none) {
            error = flag + ": only one of --frames, --mp4 and --still can be given";
            return false;
        }
        options.output = output;
        options.path = path;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            return true;
        }
        if (flag == "--quiet") {
            options.quiet = true;
            continue;
        }
        static const char* const with_value[] = {"--frames", "--mp4", "--still", "--out", "--from",
                                                 "--to",     "--fps", "--shrink", "--audio"};
        bool known = false;
        for (const char* name : with_value) known = known || flag == name;
        if (!known) {
            error = "unknown option '" + flag + "' (see --help)";
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = flag + " needs a value";
            return false;
        }
        const std::string& value = args[++i];

        if (flag == "--frames") {
            if (!set_output(CaptureOutput::frames, flag, value)) return false;
        } else if (flag == "--mp4") {
            if (!set_output(CaptureOutput::mp4, flag, value)) return false;
        } else if (flag == "--still") {
            if (!set_output(CaptureOutput::still, flag, "")) return false;
            if (!parse_number(value, options.still_beat)) {
                error = "--still: '" + value + "' is not a beat number";
                return false;
            }
            if (options.still_beat < first_beat || options.still_beat >= last_beat) {
                error = "--still: beat " + value + " is outside the sequence (-0.1 up to 359.5)";
                return false;
            }
        } else if (flag == "--out") {
            out = value;
        } else if (flag == "--from" || flag == "--to") {
            double& beat = flag == "--from" ? options.from_beat : options.to_beat;
            if (!parse_number(value, beat)) {
                error = flag + ": '" + value + "' is not a beat number";
                return false;
            }
            (flag == "--from" ? from_given : to_given) = true;
        } else if (flag == "--fps") {
            if (!parse_number(value, options.fps) || options.fps < 1 || options.fps > 240) {
                error = "--fps: '" + value + "' is not a whole number of frames per second from 1 to 240";
                return false;
            }
        } else if (flag == "--shrink") {
            if (!parse_number(value, options.shrink) || options.shrink < 1 || options.shrink > 16) {
                error = "--shrink: '" + value + "' is not a whole factor from 1 to 16";
                return false;
            }
        } else if (flag == "--audio") {
            options.audio = value;
            options.audio_given = true;
        }
    }

    if (options.output == CaptureOutput::none) {
        error = "nothing to write: give --frames DIR, --mp4 FILE or --still BEAT --out FILE (see --help)";
        return false;
    }
    if (!out.empty() && options.output != CaptureOutput::still) {
        error = "--out names the PNG of --still; --frames and --mp4 take their path themselves";
        return false;
    }
    if (options.output == CaptureOutput::still) {
        options.path = out;
        if (options.path.empty()) {
            error = "--still needs --out FILE.png";
            return false;
        }
        if (from_given || to_given) {
            error = "--from and --to do not apply to --still";
            return false;
        }
        return true;
    }
    if (options.from_beat < first_beat || options.from_beat >= last_beat) {
        error = "--from: beat outside the sequence (-0.1 up to 359.5)";
        return false;
    }
    // Beyond the end there is nothing to draw; the bound also keeps the frame arithmetic in range.
    if (options.to_beat > end_of_range) {
        error = "--to: beat outside the sequence (up to 360)";
        return false;
    }
    if (options.to_beat <= options.from_beat) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}

std::string capture_usage() {
    return R"(zuno-capture: renders the intro offline, frame by frame, on a fake clock
(frame n is shown at n * 1000 / fps ms), through the real scenes and tape pass.

Usage:
  zuno-capture --mp4 FILE   [--from BEAT] [--to BEAT] [--fps N] [--shrink N] [--audio FILE]
  zuno-capture --frames DIR [--from BEAT] [--to BEAT] [--fps N] [--shrink N]
  zuno-capture --still BEAT --out FILE.png [--fps N] [--shrink N]

Outputs:
  --mp4 FILE      H.264 video (ffmpeg) with the soundtrack muxed in and in sync:
                  beat b of the picture plays with the track's b * 600 ms, as in a live run
  --frames DIR    one PNG per frame, DIR/frame_NNNNNN.png with N the frame's number in the run
                  (frame N is shown at N * 1000 / fps ms)
  --still BEAT    one PNG of the picture at that beat (written to --out)

Options:
  --from BEAT     first beat to write (default -0.1, the clock's zero); earlier frames are
                  stepped through without drawing, so the picture is the one a full run shows
  --to BEAT       stop before this beat (default: the end of the sequence at 359.5)
  --fps N         frames per second, 1 to 240 (default 60: per-frame motion as on a 60 Hz display)
  --shrink N      scale the picture down N times with a box filter (e.g. 4 gives 480x270)
  --audio FILE    soundtrack to mux (default data/sunrise.mp3)
  --quiet         no progress on stderr
  --help          this text

An installed copy reads the installed data; one in a build tree reads data/ below the working
directory. Paths given on the command line are taken from the working directory. --mp4 needs
ffmpeg. Without an X display it renders through SDL's offscreen EGL driver. Sound is never played.
)";
}
