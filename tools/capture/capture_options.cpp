/*
 * Turns the command line into one checked CaptureOptions and derives the encoder's settings from
 * it. Parsing runs in two stages: CLI11 collects most values as text and checks each alone, then
 * the code after the parse converts them and refuses combinations that do not go together. The
 * first problem found ends the parse with a message in error. The later functions keep no state:
 * they map the chosen quality, the picture size and the core count to preset values, a lookahead
 * depth and thread counts.
 */
#include "capture_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include <CLI/CLI.hpp>

#include "app/cli_errors.hpp"

namespace {

// The error texts and the usage text spell these bounds out as literals, so a change here has to
// be made there too.
constexpr double first_beat = -0.1;  // the beat at the clock's zero
constexpr double last_beat = 359.5;  // the sequence ends when the beat reaches this
constexpr double end_of_range = 360.0;  // the latest --to, the default

// Succeeds only when the whole text is a number: "12x" stops at the x and fails, and so does an
// empty text. from_chars also accepts "inf" and "nan", which isfinite turns away; a NaN would
// otherwise slip through the range checks below, since comparisons with it are false. After a
// failure value may still have changed ("12x" leaves 12), so it counts only when the result is
// true.
bool parse_number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The whole-number form: "7.5" stops at the dot and fails, and a number too large for an int is
// reported through ec.
bool parse_number(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Returns true with options filled in, or false with the reason in error; options may then be half
// filled. It starts by resetting options, so nothing from an earlier call survives.
bool parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
    options = CaptureOptions{};
    CLI::App app{"zuno-capture", "zuno-capture"};
    app.set_version_flag("--version", "zuno-capture " ZUNO_VERSION);
    // An option that was not given leaves its text empty, which the tests after the parse rely on.
    // That is why some_value refuses an empty value: --out "" would otherwise look like no --out
    // at all.
    std::string frames, mp4, still, out, from, to, fps, display_rate, shrink, quality, encoder_timeout;
    // Values are taken as text and checked here, so that a bad one is named in the tool's words.
    const CLI::Validator some_value(
        [](const std::string& v) { return v.empty() ? std::string("needs a value") : std::string(); }, "", "value");
    // The number read here is thrown away; only the verdict counts. The text is converted again
    // after the parse by the same function, so that second conversion cannot fail.
    const CLI::Validator beat_number(
        [](const std::string& v) {
            double beat = 0.0;
            return parse_number(v, beat) ? std::string() : "'" + v + "' is not a beat number";
        },
        "", "beat");
    CLI::Option* frames_option = app.add_option("--frames", frames)->check(some_value);
    CLI::Option* mp4_option = app.add_option("--mp4", mp4)->check(some_value);
    CLI::Option* still_option = app.add_option("--still", still)->check(beat_number);
    app.add_option("--out", out)->check(some_value);
    CLI::Option* from_option = app.add_option("--from", from)->check(beat_number);
    CLI::Option* to_option = app.add_option("--to", to)->check(beat_number);
    // The lower bound of 1 on both rates and on the shrink factor matters to the capture, which
    // divides by them.
    app.add_option("--fps", fps)->check(whole_number(1, 240, "a whole number of frames per second from 1 to 240"));
    app.add_option("--display-rate", display_rate)
        ->check(whole_number(1, 240, "a whole number of refreshes per second from 1 to 240"));
    app.add_option("--shrink", shrink)->check(whole_number(1, 16, "a whole factor from 1 to 16"));
    const CLI::Validator quality_name(
        [](const std::string& v) {
            return v == "draft" || v == "standard" || v == "high"
                       ? std::string()
                       : "'" + v + "' is not a quality (draft, standard or high)";
        },
        "", "quality");
    CLI::Option* quality_option = app.add_option("--quality", quality)->check(quality_name);
    bool party = false;
    CLI::Option* party_option = app.add_flag("--party", party);
    CLI::Option* timeout_option = app.add_option("--encoder-timeout", encoder_timeout)
                                      ->check(whole_number(1, 3600, "a whole number of seconds from 1 to 3600"));
    CLI::Option* fps_option = app.get_option("--fps");
    // Bound straight to the field, unlike the text options above, so the default soundtrack stays
    // in place when --audio is absent.
    CLI::Option* audio_option = app.add_option("--audio", options.audio)->check(some_value);
    app.add_flag("--quiet", options.quiet);
    try {
        // CLI11 takes a vector of arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        // Help and version requests arrive as exceptions and skip the checks below, so the caller
        // must test these two flags before it uses the output or the path.
        options.help = true;
        return true;
    } catch (const CLI::CallForVersion&) {
        options.version = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = parse_error_line(app, e);
        return false;
    }

    // Tells a soundtrack the user named from the default one, even if both are the same path: the
    // caller places only a named one against the starting directory and checks its contents up
    // front.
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
    // The texts passed their validators during the parse, so the results are not tested here; an
    // absent option keeps the default that CaptureOptions gave it.
    if (!fps.empty()) parse_number(fps, options.fps);
    if (!display_rate.empty()) parse_number(display_rate, options.display_rate);
    if (quality == "draft") options.quality = Quality::draft;
    if (quality == "high") options.quality = Quality::high;
    options.party = party;
    if (!encoder_timeout.empty()) parse_number(encoder_timeout, options.encoder_timeout_s);
    // Judged by presence, not by value: --frames with --quality standard is refused although
    // standard is the default.
    const bool encoding_options = quality_option->count() > 0 || party_option->count() > 0 || timeout_option->count() > 0;
    if (encoding_options && mp4_option->count() == 0) {
        error = "--quality, --party and --encoder-timeout apply to --mp4 only";
        return false;
    }
    // Needs options.fps converted already. A --fps equal to party_fps is accepted as redundant and
    // another one is refused; without --fps the assignment at the end replaces the ordinary
    // default.
    if (options.party) {
        if (quality_option->count() > 0) {
            error = "--party sets its own quality; leave out --quality";
            return false;
        }
        if (fps_option->count() > 0 && options.fps != party_fps) {
            error = "--party is " + std::to_string(party_fps) + " frames per second; leave out --fps " + fps;
            return false;
        }
        options.fps = party_fps;
    }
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
        // The range is half open: -0.1 is accepted, being the same double as first_beat, while
        // 359.5 is refused because the sequence has ended by then.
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
        // Tested by count, since options.fps holds a usable default even when --fps is absent.
        if (fps_option->count() > 0) {
            error = "--fps does not apply to --still: it shows the display's frame at that beat (see --display-rate)";
            return false;
        }
        return true;
    }
    if (!from.empty()) parse_number(from, options.from_beat);
    if (!to.empty()) parse_number(to, options.to_beat);
    // These checks also run on the defaults, so a lone --from is still compared with the default
    // end.
    if (options.from_beat < first_beat || options.from_beat >= last_beat) {
        error = "--from: beat outside the sequence (-0.1 up to 359.5)";
        return false;
    }
    // Beyond the end there is nothing to draw; the bound also keeps the frame arithmetic in range.
    if (options.to_beat > end_of_range) {
        error = "--to: beat outside the sequence (up to 360)";
        return false;
    }
    // Also serves as the lower bound for --to, because from_beat is already known to be at least
    // -0.1. Equal beats are refused as an empty range: --from 10 --to 10 fails.
    if (options.to_beat <= options.from_beat) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}

// The party preset is decided first because options.quality still holds its default there. It
// fills the rate, profile and level entries and leaves the second one 0, while the three qualities
// do the reverse: a CRF in second place and null for the rest.
VideoSettings video_settings(const CaptureOptions& options) {
    // Main profile at level 4.1 takes up to 50 Mb/s; 8 Mb/s on average keeps well above the
    // rules' 6 even where the picture is simple, and the ceiling keeps players' buffers safe.
    if (options.party) return {"medium", 0, "8M", "12M", "16M", "main", "4.1", "192k", 40};
    switch (options.quality) {
    case Quality::draft:
        return {"veryfast", 28, nullptr, nullptr, nullptr, nullptr, nullptr, "128k", 10};
    case Quality::high:
        return {"slow", 17, nullptr, nullptr, nullptr, nullptr, nullptr, "256k", 50};
    // Standard leaves the switch for the return below it, which also gives the function a result
    // for a value outside the listed ones.
    case Quality::standard:
        break;
    }
    return {"medium", 23, nullptr, nullptr, nullptr, nullptr, nullptr, "192k", 40};
}

namespace {

// How many frames of this size take the memory of one 1080p frame.
double frames_of_1080p(int width, int height) {
    // The cast comes before the multiplication, so a large picture cannot overflow an int, and the
    // floor of 1.0 prevents a division by zero for an empty one. 480x270 gives 16 and 3840x2160
    // gives 0.25.
    return 1920.0 * 1080.0 / std::max(1.0, static_cast<double>(width) * height);
}

}  // namespace

// Keeps the frames held for looking ahead to roughly the memory of ten 1080p ones, but never above
// the preset's own depth. With a preset depth of 40, 1920x1080 gives 10, 480x270 would give 160
// and is cut to 40, and 3840x2160 gives 2. The inner max keeps the upper limit at 1 or more, as
// clamp needs a lower limit no greater than the upper.
int encoder_lookahead(const VideoSettings& video, int width, int height) {
    return std::clamp(static_cast<int>(10.0 * frames_of_1080p(width, height)), 1, std::max(1, video.lookahead));
}

// The first count shrinks as the picture grows, the second depends on the cores alone. With 8
// cores x264_own is 12: 1920x1080 gives 6 and 2, while 480x270 would allow 96 and is held to 12
// and 2. With 1 core the integer divisions give 1 and 0, and the max calls lift the results to 1
// and 1.
EncoderThreads encoder_threads(int width, int height, int cores) {
    const int x264_own = std::max(1, cores * 3 / 2);
    return {std::clamp(static_cast<int>(6.0 * frames_of_1080p(width, height)), 1, x264_own), std::max(1, x264_own / 6)};
}

// A raw string, printed exactly as laid out here, indentation included. Its ranges, defaults and
// quality figures are copies of those in the parser and video_settings, so they have to be changed
// together.
std::string capture_usage() {
    return R"(Usage: zuno-capture --mp4 FILE [--from BEAT] [--to BEAT] [--quality Q | --party] [OPTIONS]
  or:  zuno-capture --frames DIR [--from BEAT] [--to BEAT] [OPTIONS]
  or:  zuno-capture --still BEAT --out FILE.png [OPTIONS]

Renders the intro offline, frame by frame, on a fake clock, through the real scenes and tape
pass. The show is stepped as a display of --display-rate Hz runs it live (60 by default: the
speed it was made for, the live loop's own); each output frame, at n * 1000 / fps ms, is the
display's frame on the screen at that moment. At 30 fps that is every second one, at 25 or 24 the
latest at or before the output frame's time, so every rate moves exactly as the live show does.

Outputs:
  --mp4 FILE      H.264 video (ffmpeg) with the soundtrack muxed in and in sync:
                  beat b of the picture plays with the track's b * 600 ms, as in a live run
  --frames DIR    one PNG per frame, DIR/frame_NNNNNN.png with N the frame's number in the run
                  (frame N is at N * 1000 / fps ms)
  --still BEAT    one PNG of the picture at exactly that beat, the display having stepped the
                  show up to it (written to --out)

Options:
  --from BEAT     first beat to write (default -0.1, the clock's zero); earlier frames are
                  stepped through without drawing, so the picture is the one a full run shows
  --to BEAT       stop before this beat (default: the end of the sequence at 359.5)
  --fps N         the output's frames per second, 1 to 240 (default 60; --party 30)
  --display-rate HZ  the display the show is stepped on, 1 to 240 refreshes a second (default 60,
                  as live); with --fps 50 --display-rate 50 each frame falls on a 1/50 s tick,
                  and half beats land exactly on frames
  --shrink N      scale the picture down N times with a box filter (e.g. 4 gives 480x270)
  --quality Q     the video's quality (MP4 only): draft (quick to encode: x264 veryfast,
                  CRF 28, AAC 128 kb/s), standard (the default: medium, CRF 23, AAC 192 kb/s)
                  or high (slow, CRF 17, AAC 256 kb/s)
  --party         the preset for party video rules (MP4 only): 30 fps, H.264 Main profile at
                  level 4.1, 8 Mb/s on average (at most 12 Mb/s), AAC 192 kb/s
  --audio FILE    soundtrack to mux (default data/sunrise.mp3)
  --encoder-timeout S  give up on an ffmpeg that takes no frame, or writes nothing
                       while it finishes, for S seconds (default 60)
  --quiet         no progress on stderr
  --help          this text
  --version       the tool's name and version

Every file is written under a temporary name beside it (.NAME.part-...) and renamed into place
only when it is complete; an interrupted or failed run leaves nothing under the name asked for
(of --frames, only the frames finished whole).
An MP4 is checked with ffprobe (streams, size, frames) before the run reports success. An output
may not be one of the tool's own files: the soundtrack, the data files or the program.

An installed copy reads the installed data; one in a build tree reads data/ below the working
directory. Paths given on the command line are taken from the working directory. --mp4 needs
ffmpeg and ffprobe. Without an X display it renders through SDL's offscreen EGL driver. Sound is
never played.
)";
}
