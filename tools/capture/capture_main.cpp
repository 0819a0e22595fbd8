// zuno-capture: the intro rendered offline at a fixed frame rate, to PNG frames, an MP4 or a still.
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "app/platform.hpp"
#include "core/beat_clock.hpp"
#include "core/data_files.hpp"
#include "capture_options.hpp"
#include "encoder.hpp"
#include "offline_run.hpp"

namespace {

constexpr const char* tool = "zuno-capture";

int fail(const std::string& message) {
    std::cerr << tool << ": " << message << '\n';
    return 1;
}

std::string format_fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::vector<std::string> encoder_args(const CaptureOptions& options, int width, int height, double audio_start_s,
                                      double duration_s) {
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                     "-f", "rawvideo", "-pixel_format", "rgba",
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate", std::to_string(options.fps), "-i", "pipe:0"};
    const bool with_audio = !options.audio.empty();
    // Live, start-up's lead cancels the clock's sync offset, so raw beat b is heard with music time
    // b x 600 ms: the music runs bpm_sync beats behind the picture clock. The first frame shows
    // clock audio_start_s; before music time 0 there is silence.
    const double music_start_s = audio_start_s - bpm_sync * 60.0 / bpm;
    if (with_audio) {
        args.insert(args.end(), {"-ss", format_fixed(std::max(0.0, music_start_s), 6), "-t",
                                 format_fixed(std::max(0.001, duration_s + std::min(0.0, music_start_s)), 6), "-i",
                                 "file:" + options.audio, "-map", "0:v", "-map", "1:a"});
        if (music_start_s < 0.0)
            args.insert(args.end(), {"-af", "adelay=delays=" + format_fixed(-music_start_s * 1000.0, 3) + ":all=1"});
    }
    // GL rows come bottom-up; H.264 in 4:2:0 wants even sizes.
    args.insert(args.end(), {"-vf", "vflip,crop=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264", "-preset", "medium",
                             "-crf", "23", "-pix_fmt", "yuv420p"});
    if (with_audio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    // "file:" keeps a name that starts with "-" or looks like a URL a plain file.
    args.insert(args.end(), {"-movflags", "+faststart", "file:" + options.path});
    return args;
}

std::string clock_text(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// One progress line on stderr: rewritten in place on a terminal, every few seconds otherwise.
struct Progress {
    long total = 0;
    bool quiet = false;
    bool terminal = stderr_is_terminal();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double last_shown = -1e9;
    long shown_done = -1;

    void show(long done, bool last = false) {
        if (quiet || (last && !terminal && shown_done == done)) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!last && elapsed - last_shown < (terminal ? 0.25 : 5.0)) return;
        last_shown = elapsed;
        shown_done = done;
        const double fps = elapsed > 0 ? done / elapsed : 0.0;
        const double left = fps > 0 ? (total - done) / fps : 0.0;
        std::cerr << (terminal ? "\r" : "") << "frames " << done << "/" << total << "  " << format_fixed(fps, 1)
                  << " fps  " << clock_text(left) << " left" << (terminal && !last ? "   " : "\n") << std::flush;
    }
};

int capture_still(const CaptureOptions& options, LoopState& state, const Assets& assets) {
    const double millis = millis_for_beat(options.still_beat);
    if (!skip_to_millis(state, assets, millis, options.fps)) return fail("the sequence ended before the still");
    const std::uint32_t ticks = set_fake_clock(state, millis);
    if (run_frame(state, assets, ticks, {}) != FrameOutcome::running) return fail("the sequence ended before the still");
    const RgbaImage image = shrink_image(read_back_buffer(), options.shrink);
    if (std::string error = write_png(image, options.path); !error.empty()) return fail(options.path + ": " + error);
    if (!options.quiet)
        std::cerr << options.path << ": beat " << state.beat.current_beat << ", " << image.width << "x" << image.height
                  << '\n';
    return 0;
}

int capture_sequence(const CaptureOptions& options, LoopState& state, const Assets& assets) {
    const int fps = options.fps;
    const long first = first_frame_at(options.from_beat, fps);
    const long stop = std::min(end_frame(fps), first_frame_at(options.to_beat, fps));
    if (stop <= first) return fail("the beat range holds no frame at " + std::to_string(fps) + " fps");
    const int width = capture_width / options.shrink;
    const int height = capture_height / options.shrink;

    Encoder encoder;
    if (options.output == CaptureOutput::frames) {
        std::error_code ec;
        std::filesystem::create_directories(options.path, ec);
        if (ec) return fail(options.path + ": " + ec.message());
    } else {
        std::string error;
        const double start_s = frame_millis(first, fps) / 1000.0;
        const double duration_s = static_cast<double>(stop - first) / fps;
        if (!start_encoder(encoder, encoder_args(options, width, height, start_s, duration_s), error))
            return fail(error);
    }

    if (!skip_frames(state, assets, 0, first, fps)) return fail("the sequence ended before --from");

    Progress progress{stop - first, options.quiet};
    for (long n = first; n < stop; ++n) {
        if (quit_requested()) {
            finish_encoder(encoder);
            return fail("interrupted; " + options.path + " is incomplete");
        }
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
        if (run_frame(state, assets, ticks, {}) != FrameOutcome::running) break;
        // Nobody reads the window's events; keep the queue from filling.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const RgbaImage frame = read_back_buffer();
        if (options.output == CaptureOutput::frames) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06ld.png", n);
            const std::string path = (std::filesystem::path(options.path) / name).string();
            const RgbaImage image = options.shrink == 1 ? frame : shrink_image(frame, options.shrink);
            if (std::string error = write_png(image, path); !error.empty()) return fail(path + ": " + error);
        } else {
            bool ok = false;
            if (options.shrink == 1) {
                ok = write_to_encoder(encoder, frame.pixels.data(), frame.pixels.size());
            } else {
                const RgbaImage image = shrink_image(frame, options.shrink);
                ok = write_to_encoder(encoder, image.pixels.data(), image.pixels.size());
            }
            if (!ok) {
                finish_encoder(encoder);
                return fail("ffmpeg stopped reading frames (see its message above)");
            }
        }
        progress.show(n + 1 - first);
    }
    progress.show(stop - first, true);
    if (options.output == CaptureOutput::mp4 && !finish_encoder(encoder))
        return fail("ffmpeg failed to write " + options.path);
    return 0;
}

// An installed copy's start-up moves into its share directory to read its data, so every path the
// user named is fixed against the directory the user started it in before that happens.
// The default soundtrack is the intro's own data file and stays relative to the data's directory.
void anchor_user_paths(CaptureOptions& options) {
    std::error_code ec;
    if (!options.path.empty()) {
        const std::filesystem::path absolute = std::filesystem::absolute(options.path, ec);
        if (!ec) options.path = absolute.string();
    }
    if (options.audio_given) {
        const std::filesystem::path absolute = std::filesystem::absolute(options.audio, ec);
        if (!ec) options.audio = absolute.string();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Also makes a dead encoder show as a failed write, not as a signal.
    prepare_process();
    const std::vector<std::string> args(argv + 1, argv + argc);
    CaptureOptions options;
    std::string error;
    if (!parse_capture_args(args, options, error)) {
        std::cerr << tool << ": " << error << "\nRun with --help for more information.\n";
        return 2;
    }
    if (options.help || options.version) {
        errno = 0;
        std::cout << (options.help ? capture_usage() : std::string(tool) + " " + ZUNO_VERSION + "\n") << std::flush;
        if (std::cout.fail()) return fail(std::string("standard output: ") + (errno != 0 ? std::strerror(errno) : "write error"));
        return 0;
    }
    anchor_user_paths(options);
    if (options.output == CaptureOutput::mp4) {
        if (std::string missing = encoder_missing(); !missing.empty()) return fail(missing);
        // The soundtrack goes to ffmpeg by name: the same rules as the intro's own data files.
        if (options.audio_given && !check_data_file(options.audio, music_file_cap, error))
            return fail(options.audio + ": " + error);
    }

    AppContext app;
    LoopState state;
    Assets assets;
    if (!start_offline(app, state, assets)) return 1;
    // The capture is silent; the soundtrack goes into the MP4 from its file.
    Mix_HaltMusic();

    const int status = options.output == CaptureOutput::still ? capture_still(options, state, assets)
                                                              : capture_sequence(options, state, assets);
    shut_down(app, assets);
    return status;
}
