// zuno-capture: the intro rendered offline at a fixed frame rate, to PNG frames, an MP4 or a still.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/platform.hpp"
#include "core/beat_clock.hpp"
#include "core/data_files.hpp"
#include "core/mp3_check.hpp"
#include "core/report.hpp"
#include "capture_options.hpp"
#include "encoder.hpp"
#include "frame_writer.hpp"
#include "mp4_output.hpp"
#include "offline_run.hpp"
#include "output_files.hpp"
#include "progress.hpp"

namespace {

constexpr const char* tool = "zuno-capture";

int fail(const std::string& message) {
    std::cerr << tool << ": " << message << '\n';
    return 1;
}

std::string interrupted_line(const CaptureOptions& options, long written) {
    if (options.output == CaptureOutput::frames)
        return "interrupted; " + options.path + " holds the " + std::to_string(written) + " frames finished before it";
    return "interrupted; nothing was written to " + options.path;
}

int capture_still(const CaptureOptions& options, LoopState& state, const Assets& assets, const OutputFile& output,
                  const std::vector<CaptureInput>& inputs) {
    DiscardUnlessCommitted guard{output};
    const double millis = millis_for_beat(options.still_beat);
    if (!skip_to_millis(state, assets, millis, options.display_rate)) return fail("the sequence ended before the still");
    if (quit_requested()) return fail(interrupted_line(options, 0));
    const std::uint32_t ticks = set_fake_clock(state, millis);
    if (run_frame(state, assets, ticks, {}) != FrameOutcome::running) return fail("the sequence ended before the still");
    const RgbaImage image = shrink_image(read_back_buffer(), options.shrink);
    if (std::string error = write_png(image, output.temp); !error.empty()) return fail(options.path + ": " + error);
    if (quit_requested()) return fail(interrupted_line(options, 0));
    if (std::string error = commit_output(output, inputs); !error.empty()) return fail(options.path + ": " + error);
    guard.committed = true;
    if (!options.quiet)
        std::cerr << options.path << ": beat " << state.beat.current_beat << ", " << image.width << "x" << image.height
                  << '\n';
    return 0;
}

int capture_sequence(const CaptureOptions& options, LoopState& state, const Assets& assets, const OutputFile& output,
                     const std::vector<CaptureInput>& inputs) {
    DiscardUnlessCommitted guard{output};
    const int fps = options.fps;
    const int rate = options.display_rate;
    const long first = first_frame_at(options.from_beat, fps);
    // The output ends before the first frame whose display frame is the sequence's end.
    const long display_end = end_frame(rate);
    long output_end = display_end * fps / rate;
    while (display_frame_at(output_end, fps, rate) < display_end) ++output_end;
    const long stop = std::min(output_end, first_frame_at(options.to_beat, fps));
    if (stop <= first) return fail("the beat range holds no frame at " + std::to_string(fps) + " fps");
    const int width = capture_width / options.shrink;
    const int height = capture_height / options.shrink;
    const int timeout_ms = options.encoder_timeout_s * 1000;
    const bool mp4 = options.output == CaptureOutput::mp4;

    Encoder encoder;
    // The encoder's exit is collected on every way out that did not collect it.
    struct StopAtExit {
        Encoder& encoder;
        ~StopAtExit() { stop_encoder(encoder); }
    } stop_at_exit{encoder};
    if (mp4) {
        std::string error;
        const double start_s = frame_millis(first, fps) / 1000.0;
        const double duration_s = static_cast<double>(stop - first) / fps;
        const EncoderThreads threads = encoder_threads(width, height, usable_cores());
        if (!start_encoder(encoder, encoder_args(options, output.temp, width, height, threads, start_s, duration_s),
                           encoder_environment(threads), output.temp, error))
            return fail(error);
    }

    EncoderWait encoder_wait = EncoderWait::done;
    WriteFrame write_frame = [&](const Frame& frame) -> std::string {
        const RgbaImage shrunk = options.shrink == 1 ? RgbaImage{} : shrink_image(frame.image, options.shrink);
        const RgbaImage& image = options.shrink == 1 ? frame.image : shrunk;
        if (mp4) {
            encoder_wait = write_to_encoder(encoder, image.pixels.data(), image.pixels.size(), timeout_ms);
            return encoder_wait == EncoderWait::done ? std::string() : "encoder";
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06ld.png", frame.number);
        const std::string path = (std::filesystem::path(options.path) / name).string();
        OutputFile file;
        if (std::string error = plan_output(path, inputs, file); !error.empty()) return path + ": " + error;
        DiscardUnlessCommitted frame_guard{file};
        if (std::string error = write_png(image, file.temp); !error.empty()) return path + ": " + error;
        if (std::string error = commit_output(file, inputs); !error.empty()) return path + ": " + error;
        frame_guard.committed = true;
        return {};
    };

    FrameQueue queue;
    WriterJob job{&queue, &write_frame};
    SDL_Thread* writer = queue.lock != nullptr && queue.changed != nullptr
                             ? SDL_CreateThread(write_frames, "frame writer", &job)
                             : nullptr;
    if (writer == nullptr) return fail(std::string("cannot start the frame writer: ") + SDL_GetError());
    // Frames finished: encoded and written into the video by ffmpeg (not only handed to it: it
    // holds dozens while it looks ahead), or written as PNG files.
    auto finished = [&]() -> long {
        if (mp4) return std::min(stop - first, static_cast<long>(encoder.muxed_us * fps / 1000000));
        Hold hold(queue.lock);
        return queue.written;
    };
    // Frames the encoder holds beyond those finished: the time left counts them as under way.
    auto in_the_works = [&](long done) -> long { return mp4 ? std::max(0L, encoder.taken - done) : 0L; };
    Progress progress;
    progress.total = stop - first;
    progress.quiet = options.quiet;
    bool ended_early = false;
    long shown_display = -1;  // the display frame drawn last
    RgbaImage shown_image;
    // The frame before the first one drawn whole, as a run has drawn it: a frame relies on the GL
    // state the one before leaves (texture 0 bound), which start-up does not leave.
    if (const long first_display = display_frame_at(first, fps, rate); first_display > 0) {
        ended_early = !skip_frames(state, assets, 0, first_display, rate);
        shown_display = first_display - 1;
    }
    for (long n = first; n < stop && !ended_early; ++n) {
        if (quit_requested()) break;
        bool failed = false;
        {
            Hold hold(queue.lock);
            // Wait for room; short waits, so that a quit request is seen while the writer is busy.
            while (queue.frames.size() >= queue.capacity && !queue.failed && !quit_requested())
                SDL_CondWaitTimeout(queue.changed, queue.lock, 50);
            failed = queue.failed;
        }
        if (failed) break;
        if (quit_requested()) break;
        // The display steps on to the frame on its screen at this output frame's time, drawing
        // only that one; at a higher output rate than the display's, a frame is shown again.
        const long display = display_frame_at(n, fps, rate);
        if (display != shown_display) {
            if (!skip_frames(state, assets, shown_display + 1, display + 1, rate)) {
                ended_early = true;
                break;
            }
            shown_display = display;
            // Nobody reads the window's events; keep the queue from filling.
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            shown_image = read_back_buffer();
        }
        // Copied only when the next output frame shows it again.
        const bool again = display_frame_at(n + 1, fps, rate) == shown_display;
        Frame frame{n, again ? shown_image : std::move(shown_image)};
        {
            Hold hold(queue.lock);
            queue.frames.push_back(std::move(frame));
            SDL_CondBroadcast(queue.changed);
        }
        const long done = finished();
        progress.show(done, false, in_the_works(done));
    }
    // The frames still queued are written (or the writer gives up) before the encoder finishes.
    long written = 0;
    bool failed = false;
    {
        Hold hold(queue.lock);
        queue.closed = true;
        SDL_CondBroadcast(queue.changed);
    }
    for (bool writer_done = false; !writer_done;) {
        {
            Hold hold(queue.lock);
            if (!queue.finished) SDL_CondWaitTimeout(queue.changed, queue.lock, 100);
            writer_done = queue.finished;
            written = queue.written;
            failed = queue.failed;
        }
        const long done = finished();
        progress.show(done, false, in_the_works(done));
    }
    SDL_WaitThread(writer, nullptr);
    (void)ended_early;

    if (quit_requested()) return fail(interrupted_line(options, written));
    if (failed) {
        if (!mp4) return fail(queue.error);
        std::string line = encoder_failure(encoder, encoder_wait, options.encoder_timeout_s);
        // Reaped and still no quit request: the encoder really stopped by itself.
        if (quit_requested()) return fail(interrupted_line(options, written));
        return fail(line);
    }
    if (!mp4) {
        progress.show(written, true);
        return 0;
    }
    const EncoderExit exit = finish_encoder(encoder, timeout_ms, [&] {
        const long done = finished();
        progress.show(done, false, in_the_works(done));
    });
    if (quit_requested() || exit.wait == EncoderWait::interrupted) return fail(interrupted_line(options, written));
    if (exit.wait == EncoderWait::stalled)
        return fail("ffmpeg did not finish within " + std::to_string(options.encoder_timeout_s) +
                    " s of the last frame (see --encoder-timeout); stopped it");
    const std::string said = last_encoder_line(encoder);
    if (!exit.exited || exit.status != 0) {
        const std::string how =
            exit.exited ? "exit status " + std::to_string(exit.status) : "signal " + std::to_string(exit.signal);
        return fail("ffmpeg failed (" + how + ")" + (said.empty() ? std::string() : ": " + said));
    }
    std::error_code ec;
    if (std::filesystem::file_size(output.temp, ec) == 0 || ec)
        return fail("ffmpeg reported success but wrote nothing (" + (ec ? ec.message() : std::string("an empty file")) + ")");
    bool interrupted = false;
    const std::string wrong =
        check_video(output.temp, width & ~1, height & ~1, written, fps, !options.audio.empty(), timeout_ms, interrupted);
    if (interrupted || quit_requested()) return fail(interrupted_line(options, written));
    if (!wrong.empty()) return fail("ffmpeg ended without writing the video asked for: " + wrong);
    progress.show(written, true);
    if (std::string error = commit_output(output, inputs); !error.empty()) return fail(options.path + ": " + error);
    guard.committed = true;
    return 0;
}

// An installed copy's start-up moves into its share directory to read its data, so every path the
// user named is fixed against the directory the user started it in before that happens.
// The default soundtrack is the intro's own data file and stays relative to the data's directory.
// Empty, or why a relative path cannot be placed: in a working directory that has been deleted,
// it would otherwise land below wherever start-up moves to.
std::string anchor_user_paths(CaptureOptions& options) {
    for (std::string* path : {&options.path, options.audio_given ? &options.audio : nullptr}) {
        if (path == nullptr || path->empty()) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
        if (ec) return *path + ": the working directory cannot be found (" + ec.message() + "); start from one that exists";
        *path = absolute.string();
    }
    return {};
}

// Where the data is read from, as start-up will find it: an installed copy's own data directory,
// else data/ below the working directory.
std::filesystem::path data_home() {
    std::error_code ec;
    if (char* base = SDL_GetBasePath(); base != nullptr) {
        std::filesystem::path exe_dir = path_from_utf8(base);
        SDL_free(base);
        if (!exe_dir.has_filename()) exe_dir = exe_dir.parent_path();
        const std::filesystem::path home = installed_data_home(exe_dir);
        if (std::filesystem::is_directory(home / "data", ec)) return home;
    }
    return std::filesystem::current_path(ec);
}

}  // namespace

int main(int argc, char** argv) {
    // Also makes a dead encoder show as a failed write, not as a signal.
    prepare_process();
    set_program_name(tool);  // data errors from the intro's start-up are this tool's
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
    if (std::string error = anchor_user_paths(options); !error.empty()) return fail(error);
    if (options.output == CaptureOutput::mp4) {
        if (std::string missing = encoder_missing(); !missing.empty()) return fail(missing);
        // The soundtrack goes to ffmpeg by name: the same rules as the intro's own data files.
        if (options.audio_given) {
            // Read and judged as the intro judges its own music: ffmpeg would only say that it
            // found no sound to map.
            std::vector<unsigned char> bytes;
            if (!read_data_file(options.audio.c_str(), music_file_cap, bytes, error)) return fail(options.audio + ": " + error);
            if (std::string problem = mp3_stream_problem(bytes); !problem.empty()) return fail(options.audio + ": " + problem);
        }
    }


    // Nothing is rendered before the output is known to be writable and none of the inputs.
    const std::filesystem::path home = data_home();
    const std::vector<CaptureInput> inputs =
        capture_inputs(home / "data", options.audio_given ? options.audio : (home / options.audio).string());
    OutputFile output;
    if (options.output == CaptureOutput::frames) {
        std::error_code ec;
        std::filesystem::create_directories(options.path, ec);
        if (ec) return fail(options.path + ": " + ec.message());
    } else if (std::string reason = plan_output(options.path, inputs, output); !reason.empty()) {
        return fail(options.path + ": " + reason);
    }

    AppContext app;
    LoopState state;
    Assets assets;
    if (!start_offline(app, state, assets)) return 1;
    // The capture is silent; the soundtrack goes into the MP4 from its file.
    Mix_HaltMusic();

    const int status = options.output == CaptureOutput::still
                           ? capture_still(options, state, assets, output, inputs)
                           : capture_sequence(options, state, assets, output, inputs);
    shut_down(app, assets);
    return status;
}
