#include "capture_options.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include <CLI/CLI.hpp>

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
    CLI::App app{"zuno-capture", "zuno-capture"};
    app.set_version_flag("--version", "zuno-capture " ZUNO_VERSION);
    std::string frames, mp4, still, out, from, to, fps, shrink;
    // Values are taken as text and checked here, so that a bad one is named in the tool's words.
    const CLI::Validator some_value(
        [](const std::string& v) { return v.empty() ? std::string("needs a value") : std::string(); }, "", "value");
    const CLI::Validator beat_number(
        [](const std::string& v) {
            double beat = 0.0;
            return parse_number(v, beat) ? std::string() : "'" + v + "' is not a beat number";
        },
        "", "beat");
    auto whole_number = [](int low, int high, const char* what) {
        return CLI::Validator(
            [=](const std::string& v) {
                int n = 0;
                if (parse_number(v, n) && n >= low && n <= high) return std::string();
                return "'" + v + "' is not " + what;
            },
            "", "whole number");
    };
    CLI::Option* frames_option = app.add_option("--frames", frames)->check(some_value);
    CLI::Option* mp4_option = app.add_option("--mp4", mp4)->check(some_value);
    CLI::Option* still_option = app.add_option("--still", still)->check(beat_number);
    app.add_option("--out", out)->check(some_value);
    CLI::Option* from_option = app.add_option("--from", from)->check(beat_number);
    CLI::Option* to_option = app.add_option("--to", to)->check(beat_number);
    app.add_option("--fps", fps)->check(whole_number(1, 240, "a whole number of frames per second from 1 to 240"));
    app.add_option("--shrink", shrink)->check(whole_number(1, 16, "a whole factor from 1 to 16"));
    CLI::Option* audio_option = app.add_option("--audio", options.audio)->check(some_value);
    app.add_flag("--quiet", options.quiet);
    try {
        // CLI11 takes a vector of arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        options.help = true;
        return true;
    } catch (const CLI::CallForVersion&) {
        options.version = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        for (char& c : error) {
            if (c == '\n') c = ' ';
        }
        return false;
    }

    options.audio_given = audio_option->count() > 0;
    const int outputs = (frames_option->count() > 0) + (mp4_option->count() > 0) + (still_option->count() > 0);
    if (outputs > 1) {
        error = "only one of --frames, --mp4 and --still can be given";
        return false;
    }
    if (outputs == 0) {
        error = "nothing to write: give --frames DIR, --mp4 FILE or --still BEAT --out FILE (see --help)";
        return false;
    }
    if (!fps.empty()) parse_number(fps, options.fps);
    if (!shrink.empty()) parse_number(shrink, options.shrink);
    if (frames_option->count() > 0) {
        options.output = CaptureOutput::frames;
        options.path = frames;
    } else if (mp4_option->count() > 0) {
        options.output = CaptureOutput::mp4;
        options.path = mp4;
    } else {
        options.output = CaptureOutput::still;
        parse_number(still, options.still_beat);
        if (options.still_beat < first_beat || options.still_beat >= last_beat) {
            error = "--still: beat " + still + " is outside the sequence (-0.1 up to 359.5)";
            return false;
        }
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
        if (from_option->count() > 0 || to_option->count() > 0) {
            error = "--from and --to do not apply to --still";
            return false;
        }
        return true;
    }
    if (!from.empty()) parse_number(from, options.from_beat);
    if (!to.empty()) parse_number(to, options.to_beat);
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
  --version       the tool's name and version

An installed copy reads the installed data; one in a build tree reads data/ below the working
directory. Paths given on the command line are taken from the working directory. --mp4 needs
ffmpeg. Without an X display it renders through SDL's offscreen EGL driver. Sound is never played.
)";
}
