// zuno-bench: what a frame of each section costs on the real GL path, how long start-up takes
// (and so how far the picture runs ahead of the music), and the peak memory of a run.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "alternatives.hpp"
#include "app/cli_errors.hpp"
#include "app/platform.hpp"
#include "core/beat_clock.hpp"
#include "core/gl.hpp"
#include "core/report.hpp"
#include "offline_run.hpp"
#include "post/frame_targets.hpp"
#include "probe.hpp"
#include "scenes/timeline.hpp"
#include "stats.hpp"

// POSIX names this variable but leaves its declaration to the program. posix_spawn gets it below,
// so each start-up child sees the same display and SDL settings as the bench.
extern char** environ;

namespace {

constexpr const char* tool = "zuno-bench";
// Frame numbers and milliseconds are converted with this rate everywhere here, so frame 90 is the
// picture at 1500 ms however long it took to draw.
constexpr int fps = 60;

struct BenchOptions {
    bool quick = false;
    int samples = 60;       // frames per section
    int startup_runs = 5;   // processes started for the start-up figures
    bool help = false;
    bool version = false;
    // Set only by the hidden flag that run_startup_child passes. It turns the process into a
    // single timed start-up that prints one line and exits.
    bool startup_child = false;
    bool alternatives = false;
};

const char* usage = R"(zuno-bench: frame cost per section, start-up time and peak memory of the intro,
on the real GL path at 1920x1080 with a fake 60 fps clock (frame n at n * 1000 / 60 ms).

Usage: zuno-bench [--quick] [--samples N] [--startup-runs N]
       zuno-bench --alternatives [--samples N]

  (default)          draws every frame of the whole sequence (about 13000; minutes on llvmpipe),
                     which also gives the frame-time spread and the peak memory of a full run
  --quick            draws only the sampled frames of each section and steps through the rest
                     without drawing (a minute or so); memory is then that of the quick run
                     (peak memory is taken on the intro's own path, before the read-back path
                     draws the sampled frames again for comparison)
  --samples N        frames sampled per section (default 60; the flash has its own 72)
  --startup-runs N   start-ups timed, each in a new process (default 5)
  --alternatives     instead: times cheaper ways to draw the landscape's tape pass, scrollers
                     and shapes, and checks that each gives the same pixels as the intro; then
                     times each of the landscape's parts drawn alone
  --help             this text
  --version          the tool's name and version

Output: one line per figure, "figure NAME=VALUE UNIT", then a readable table on stdout.
Run from the source tree (data/ is read from the working directory), under Xvfb or with
SDL_VIDEODRIVER=offscreen; sound goes to SDL's dummy driver.
)";

// Returns nullopt when the run goes on (--help and --version set their flags), else the exit
// status of a bad command line, with what to say written.
std::optional<int> parse_bench_args(int argc, char** argv, BenchOptions& o) {
    CLI::App app{"zuno-bench", tool};
    app.set_help_flag();  // the usage above is the help
    app.set_version_flag("--version", std::string(tool) + " " + ZUNO_VERSION);
    app.add_flag("-h,--help", o.help);
    app.add_flag("--quick", o.quick);
    app.add_flag("--alternatives", o.alternatives);
    app.add_flag("--startup-child", o.startup_child)->group("");  // the bench starting itself
    // The lower bound of 1 matters for both counts: with no start-up runs there would be no values
    // to take a median of, and with no samples most sections would be empty.
    app.add_option("--samples", o.samples)->check(whole_number(1, 10000, "a whole number from 1 to 10000"));
    app.add_option("--startup-runs", o.startup_runs)->check(whole_number(1, 10000, "a whole number from 1 to 10000"));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        // CallForVersion is itself a ParseError, so this handler has to come before the general
        // one. The other way round, --version would be answered as a bad command line with status
        // 2.
        o.version = true;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        std::cerr << tool << ": " << parse_error_line(app, e) << "\nRun with --help for more information.\n";
        // Status 2 is kept for the command line; runs that start and then fail or are interrupted
        // return 1.
        return 2;
    }
    return std::nullopt;
}

// Writes one machine-readable line to stdout, such as "figure run.wall=2.5 s" for 2.5 with one
// decimal. Progress and errors go to stderr, so they never mix with these lines.
void figure(const std::string& name, double value, const char* unit, int decimals = 2) {
    std::cout << "figure " << name << "=" << fixed_decimals(value, decimals) << " " << unit << '\n';
}

// CLOCK_MONOTONIC counts from the same origin in every process on the machine, which is what lets
// the parent subtract its own reading from those a child prints. A reading of 5 s and 250 ns
// becomes 5000000250.
std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- Start-up ---------------------------------------------------------------------------------

// The child: the intro's start-up and its first frame exactly as the executable runs them.
int startup_child() {
    // Has to stay the first statement: whatever ran before it would be counted as time to reach
    // main instead of start-up time.
    const std::int64_t at_main = monotonic_ns();
    AppContext app;
    LoopState state;
    Assets assets;
    if (!start_offline(app, state, assets)) return 1;
    const std::int64_t ready = monotonic_ns();
    // Events already queued by opening the window are collected and handed to the first frame, so
    // that frame also bears the cost of handling them.
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) events.push_back(event);
    run_frame(state, assets, SDL_GetTicks(), events);
    SDL_GL_SwapWindow(app.window);
    // GL calls may return before their work is done. Without this wait the next timestamp would
    // mark when the frame was queued, not when it was finished.
    glFinish();
    const std::int64_t first_frame = monotonic_ns();
    const double first_frame_ms = (first_frame - ready) / 1e6;
    const double fonts_to_music_ms = ms_between(probe.first_font_open, probe.play_music);
    // Measured in SDL's whole-millisecond ticks, against the start tick held in the loop state, so
    // it is coarser than the clock-based figure above it.
    const double ticks_lead_ms = static_cast<double>(probe.play_music_ticks) - state.ts_start;
    // This line is the whole protocol with the parent: the word "startup", three absolute
    // nanosecond times, then seven durations in milliseconds. run_startup_child reads them by
    // position, so a change of order or count must be made in both places.
    std::cout << "startup " << at_main << " " << ready << " " << first_frame << " " << fixed_decimals(fonts_to_music_ms, 4) << " "
              << fixed_decimals(ticks_lead_ms, 1) << " " << fixed_decimals(probe.image_load_ns / 1e6, 4) << " "
              << fixed_decimals(probe.shader_build_ns / 1e6, 4) << " " << fixed_decimals(first_frame_ms, 4) << " "
              << fixed_decimals(probe.font_open_ns / 1e6, 4) << " " << fixed_decimals(probe.show_window_ns / 1e6, 4) << std::endl;
    shut_down(app, assets);
    return 0;
}

// Filled by position from a brace list in run_startup_child, so the order of the fields is part of
// the contract. All values are milliseconds.
struct StartupSample {
    double to_main_ms, start_up_ms, to_first_frame_ms, fonts_to_music_ms, ticks_lead_ms;
    double image_load_ms, shader_build_ms, first_frame_ms, font_open_ms, show_window_ms;
};

// Starts this executable again with its stdout on a pipe, reads until the child closes it, then
// collects the exit status. On failure it returns false with the reason in error and leaves sample
// untouched.
bool run_startup_child(StartupSample& sample, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe, while its stderr stays the bench's
    // own, so error messages from the child still reach the user.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // On Linux this link leads to the running binary itself, so the child is the same build
    // whatever the working directory or the name it was called by. The strings are arrays because
    // argv wants writable char pointers.
    char exe[] = "/proc/self/exe";
    char flag[] = "--startup-child";
    char* argv[] = {exe, flag, nullptr};
    // Read just before the spawn, so the time to main includes creating the process and loading
    // its shared libraries.
    const std::int64_t spawned = monotonic_ns();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before it reads. While any writer is open, read never
    // reports end of file, and the loop below would wait forever after the child has gone.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        // posix_spawn returns the error number instead of setting errno, so the text is made from
        // rc.
        error = std::string("cannot start the start-up probe: ") + std::strerror(rc);
        return false;
    }
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    // The call also reaps the child, so repeated runs leave no zombies.
    waitpid(pid, &status, 0);
    std::istringstream in(out);
    std::string word;
    std::int64_t at_main = 0, ready = 0, first = 0;
    double steps = 0, lead = 0, image = 0, shader = 0, first_frame = 0, fonts = 0, show = 0;
    // All ten numbers, the leading word and a zero wait status are required. A child that printed
    // its line but then crashed while shutting down is therefore rejected too.
    if (!(in >> word >> at_main >> ready >> first >> steps >> lead >> image >> shader >> first_frame >> fonts >> show) ||
        word != "startup" || status != 0) {
        error = "the start-up probe failed";
        return false;
    }
    // With spawned at 1000000 ns, main at 4000000, ready at 54000000 and the first frame at
    // 70000000, this gives 3 ms to main, 50 ms of start-up and 69 ms to the first frame.
    sample = {(at_main - spawned) / 1e6, (ready - at_main) / 1e6, (first - spawned) / 1e6, steps, lead,
              image, shader, first_frame, fonts, show};
    return true;
}

// ---- Frames -----------------------------------------------------------------------------------

struct Section {
    // Borrowed from the timeline row, not copied, so the row's text has to outlive the section.
    const char* name = "";  // the row's: figure name and table label
    // The range is half-open, so first equal to stop means the section has no frames, as for a row
    // the sequence never reaches.
    long first = 0, stop = 0;  // sampled frames [first, stop)
    // The intro's own path where the GL has framebuffer objects.
    std::vector<double> frame_ms, floor_ms, swap_ms;
    std::vector<double> frame_work_ms, floor_work_ms;  // CPU time of all threads
    // The read-back path, the same frame from the same state.
    std::vector<double> rb_frame_ms, rb_floor_ms, rb_frame_work_ms, rb_floor_work_ms;
    std::vector<double> cpu_ms, text_ms, draw_pixels_ms;  // of the read-back run, up to its capture
    // Only time_floor fills these, and only on the read-back path, where the three add up to that
    // floor's total.
    std::vector<double> read_ms, upload_ms, quad_ms;  // the read-back floor's three parts
};

// The tape pass alone on an empty frame: the step-7 clear, then the pass by the path chosen in
// `pass` (capture, clears and shader quad; or clears and shader quad on the scene target).
void time_floor(Section& s, const Assets& assets, const BeatState& beat) {
    const TapePass& pass = assets.pass;
    // The probe is global and adds up over calls. Clearing it here limits the read and upload
    // times below to this pass, and is why run_sequence copies the frame's values beforehand.
    probe.reset_frame();
    const double c0 = process_cpu_ms();
    const auto t0 = probe_clock::now();
    begin_scene_frame(pass, picture_size);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    finish_tape_frame(assets, beat, picture_size);
    // Waits for the pass to be really drawn, so that both the wall time and the CPU time include
    // the rasterising.
    glFinish();
    const auto t1 = probe_clock::now();
    const double work = process_cpu_ms() - c0;
    const double total = ms_between(t0, t1);
    // The path in use decides which lists get the result. Off screen only the totals are kept; the
    // split into read, upload and quad below is made for the read-back path alone.
    if (pass.offscreen) {
        s.floor_work_ms.push_back(work);
        s.floor_ms.push_back(total);
        return;
    }
    s.rb_floor_work_ms.push_back(work);
    s.rb_floor_ms.push_back(total);
    s.read_ms.push_back(probe.read_pixels_ns / 1e6);
    s.upload_ms.push_back(probe.tex_image_ns / 1e6);
    // The quad is not timed itself but is what remains: a total of 10 ms with 4 ms of reading and
    // 2.5 ms of upload leaves 3.5 ms for the clears and the shader quad.
    s.quad_ms.push_back(total - (probe.read_pixels_ns + probe.tex_image_ns) / 1e6);
}

struct RunResult {
    std::vector<double> all_frame_ms;  // frame + swap of every drawn frame
    long frames_drawn = 0;
    // Wall time of the whole loop, including swaps, event pumping and the extra floor passes. The
    // fps figure made from it is therefore lower than the frame times alone suggest.
    double wall_s = 0.0;
};

// The sequence by the path that assets.pass names: every frame, or with `sampled_only` just the
// sampled frames of each section, stepping through the rest without drawing.
RunResult run_sequence(bool sampled_only, std::vector<Section>& sections, LoopState& state, Assets& assets,
                       SDL_Window* window) {
    RunResult result;
    const auto run_start = probe_clock::now();
    const long end = end_frame(fps);
    // Only moves forward, so the sections must be in order of time and must not overlap.
    // make_sections trims them for this.
    std::size_t next = 0;  // next section not yet finished
    auto last_report = run_start;
    for (long n = 0; n < end && !quit_requested(); ++n) {
        while (next < sections.size() && n >= sections[next].stop) ++next;
        const bool sampled = next < sections.size() && n >= sections[next].first;
        if (sampled_only && !sampled) {
            // After the last section a sampled run has nothing left to draw, so it stops instead
            // of stepping to the end of the sequence.
            if (next >= sections.size()) break;
            skip_frames(state, assets, n, sections[next].first, fps);
            // One less than the target because the loop's own increment follows. From n = 100 with
            // a section starting at 160, n becomes 159 here and the next pass draws frame 160.
            n = sections[next].first - 1;
            continue;
        }
        const std::uint32_t ticks = set_fake_clock(state, frame_millis(n, fps));
        probe.reset_frame();
        const double c0 = process_cpu_ms();
        const auto t0 = probe_clock::now();
        // A frame that ends the sequence is neither timed nor counted.
        if (run_frame(state, assets, ticks, {}) != FrameOutcome::running) break;
        glFinish();
        const auto t1 = probe_clock::now();
        const double c1 = process_cpu_ms();
        // A copy, because time_floor resets the shared probe before the next frame; it is taken
        // ahead of the swap so that it describes the frame alone.
        const Probe seen = probe;
        SDL_GL_SwapWindow(window);
        glFinish();
        const auto t2 = probe_clock::now();
        // Keeps the window system served and then throws the events away. Frames are given an
        // empty event list, so stray input cannot change a run, and the queue does not fill up
        // over thousands of frames.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ++result.frames_drawn;
        result.all_frame_ms.push_back(ms_between(t0, t2));
        // Progress goes to stderr about every ten seconds, and only in the full run.
        if (!sampled_only && ms_between(last_report, t2) > 10000.0) {
            last_report = t2;
            std::cerr << "frame " << n + 1 << "/" << end << ", "
                      << fixed_decimals(result.frames_drawn / std::chrono::duration<double>(t2 - run_start).count(), 1)
                      << " fps\n";
        }
        if (!sampled) continue;

        Section& s = sections[next];
        // Runs by either path add to this one list, so when both are measured the swap median
        // covers the two together.
        s.swap_ms.push_back(ms_between(t1, t2));
        if (assets.pass.offscreen) {
            s.frame_ms.push_back(ms_between(t0, t1));
            s.frame_work_ms.push_back(c1 - c0);
        } else {
            // No framebuffer objects: the intro's own frame is the read-back one.
            s.rb_frame_ms.push_back(ms_between(t0, t1));
            s.rb_frame_work_ms.push_back(c1 - c0);
            const double before_capture = seen.read_pixels_calls > 0 ? ms_between(t0, seen.first_read_pixels) : 0.0;
            // Drawing time up to the first read-back, less the time spent in pixel drawing: a
            // capture that starts at 8 ms after 3 ms of pixel drawing gives 5 ms. Text time is not
            // taken off; it is listed separately as well.
            s.cpu_ms.push_back(before_capture - seen.draw_pixels_ns / 1e6);
            s.text_ms.push_back(seen.text_ns / 1e6);
            s.draw_pixels_ms.push_back(seen.draw_pixels_ns / 1e6);
        }
        // Uses the beat the frame just left in the state, so the floor is the pass at the same
        // moment of the music. It comes after the frame and swap are recorded, so it does not
        // disturb them.
        time_floor(s, assets, state.beat);
    }
    result.wall_s = std::chrono::duration<double>(probe_clock::now() - run_start).count();
    return result;
}

// One section per drawn row of the timeline, named after the row and sampled from the row's
// sample beat (the flash: every frame of its window), never past the row's window nor into the
// next row's section.
std::vector<Section> make_sections(int samples) {
    std::vector<Section> sections;
    for (const TimelineRow& row : timeline_rows()) {
        // Rows without a draw function put nothing on screen, so there is no cost to measure.
        if (row.draw == nullptr) continue;
        auto in_row = [&](long n) { return in_window(row.window, compute_beat_state(frame_millis(n, fps))); };
        Section s;
        s.name = row.name;
        const bool whole = row.sample_beat == whole_window;
        // For a whole-window row the search starts one beat early, and the loop below walks
        // forward to the first frame really inside the window, so rounding cannot lose a frame at
        // its start.
        s.first = first_frame_at(whole ? row.window.first - 1.0 : row.sample_beat, fps);
        const long end = end_frame(fps);
        while (s.first < end && !in_row(s.first)) ++s.first;  // a row the sequence never reaches has none
        // The section grows one frame at a time until the window, the sequence or the sample count
        // ends. With 60 samples from frame 600 and a window closing at 630, it is [600, 630) and
        // holds 30 frames.
        s.stop = s.first;
        while (s.stop < end && in_row(s.stop) && (whole || s.stop < s.first + samples)) ++s.stop;
        // An earlier section gives way to a later one: [500, 560) followed by a section starting
        // at 540 becomes [500, 540). Each frame then belongs to at most one section.
        if (!sections.empty() && sections.back().stop > s.first) sections.back().stop = s.first;
        sections.push_back(s);
    }
    return sections;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that never falls, so the moment of the
// call decides what it covers; RUSAGE_SELF leaves out the start-up children.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The start-up figures: medians over the runs, each a fresh process.
struct StartupFigures {
    double to_first_frame = 0, to_main = 0, start_up_ms = 0, fonts_to_music = 0, ticks_lead = 0;
    double image_load = 0, shader_build = 0, first_frame_ms = 0, font_open = 0, show_window = 0;
    double ahead = 0;  // how far the picture runs ahead of the music, bpm_sync taken off
};

bool measure_startups(const BenchOptions& o, StartupFigures& f) {
    std::string error;
    std::vector<StartupSample> starts;
    for (int i = 0; i < o.startup_runs; ++i) {
        StartupSample sample{};
        if (!run_startup_child(sample, error)) {
            // An interrupt can end the child as well, so a failed child during a requested quit is
            // reported as the interruption, not as a broken probe.
            std::cerr << tool << ": " << (quit_requested() ? "interrupted" : error) << '\n';
            return false;
        }
        starts.push_back(sample);
        std::cerr << "start-up " << i + 1 << "/" << o.startup_runs << ": " << fixed_decimals(sample.to_first_frame_ms, 1)
                  << " ms to the first frame\n";
    }
    // Takes the median of one field over all the runs, so 3, 9 and 5 give 5. Fields are picked
    // independently and may come from different runs, so the parts need not add up exactly to the
    // total.
    auto pick = [&](double StartupSample::*field) {
        std::vector<double> v;
        for (const StartupSample& s : starts) v.push_back(s.*field);
        return median(v);
    };
    f.to_first_frame = pick(&StartupSample::to_first_frame_ms);
    f.to_main = pick(&StartupSample::to_main_ms);
    f.start_up_ms = pick(&StartupSample::start_up_ms);
    f.fonts_to_music = pick(&StartupSample::fonts_to_music_ms);
    f.ticks_lead = pick(&StartupSample::ticks_lead_ms);
    f.image_load = pick(&StartupSample::image_load_ms);
    f.shader_build = pick(&StartupSample::shader_build_ms);
    f.first_frame_ms = pick(&StartupSample::first_frame_ms);
    f.font_open = pick(&StartupSample::font_open_ms);
    f.show_window = pick(&StartupSample::show_window_ms);
    // bpm_sync is in beats, and 60000 / bpm is the length of a beat in milliseconds; the report
    // gives the product as 60 ms. Fonts to music of 85 ms thus gives 25 ms ahead, and 40 ms gives
    // -20, which is behind.
    f.ahead = f.fonts_to_music - bpm_sync * 60000.0 / bpm;
    return true;
}

// What the frame run measured.
struct RunFigures {
    std::string gl_renderer;
    std::vector<Section> sections;
    RunResult run;
    long rss_kib = 0;  // peak resident memory of this process
};

// The sequence on the real GL path, sampled section by section. False when start-up failed.
bool measure_frames(const BenchOptions& o, RunFigures& out) {
    AppContext app;
    LoopState state;
    Assets assets;
    if (!start_offline(app, state, assets)) return false;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Copied into a string because the GL's text belongs to the context, which is gone by the time
    // the report is printed. glGetString can return null.
    out.gl_renderer = renderer != nullptr ? renderer : "unknown";
    out.sections = make_sections(o.samples);
    // Taken before any frame changes the state; the second run starts from this copy, so both
    // paths draw the same frames.
    const LoopState fresh = state;
    std::cerr << (o.quick ? "sampled frames of each section...\n" : "every frame of the sequence...\n");
    out.run = run_sequence(o.quick, out.sections, state, assets, app.window);
    // The memory of the intro's own run, before the read-back path adds a client-side copy of
    // every frame and its own GL state.
    out.rss_kib = peak_rss_kib();
    if (assets.pass.offscreen && !quit_requested()) {
        // The same sampled frames again, from the same states, by the read-back path.
        std::cerr << "the sampled frames by the read-back path...\n";
        state = fresh;
        assets.pass.offscreen = false;
        // The returned totals are dropped on purpose: this run only adds read-back timings to the
        // sections, and the run figures stay those of the intro's own path.
        run_sequence(true, out.sections, state, assets, app.window);
        // Put back so that shut_down sees the assets as start-up set them.
        assets.pass.offscreen = true;
    }
    shut_down(app, assets);
    return true;
}

// The figures, one per line, then the same as a readable table.
void report(const BenchOptions& o, const StartupFigures& f, const RunFigures& r, double load_at_start) {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::cout << "info renderer=" << r.gl_renderer << " cores=" << sysconf(_SC_NPROCESSORS_ONLN)
              << " load_at_start=" << fixed_decimals(load_at_start, 2) << " load_at_end=" << fixed_decimals(load[0], 2) << '\n';
    figure("startup.process_to_first_frame", f.to_first_frame, "ms");
    figure("startup.exec_to_main", f.to_main, "ms");
    figure("startup.start_up_call", f.start_up_ms, "ms");
    figure("startup.first_frame", f.first_frame_ms, "ms");
    figure("startup.fonts_to_music", f.fonts_to_music, "ms", 3);
    figure("startup.logo_image_load", f.image_load, "ms", 3);
    figure("startup.shader_compile_link", f.shader_build, "ms", 3);
    figure("startup.font_open", f.font_open, "ms", 3);
    figure("startup.show_window", f.show_window, "ms", 3);
    figure("startup.fonts_to_music_in_ticks", f.ticks_lead, "ms", 0);
    figure("startup.picture_ahead_of_music", f.ahead, "ms", 3);
    // Stays null if no row has this name, and the tape pass breakdown is then left out.
    const Section* landscape = nullptr;
    for (const Section& s : r.sections) {
        const std::string n = s.name;
        if (n == "landscape") landscape = &s;
        const double frame = median(s.frame_ms), floor = median(s.floor_ms), cpu = median(s.cpu_ms);
        const double rb_frame = median(s.rb_frame_ms), rb_floor = median(s.rb_floor_ms);
        figure("frame." + n, frame, "ms");
        figure("frame_read_back." + n, rb_frame, "ms");
        figure("floor." + n, floor, "ms");
        figure("floor_read_back." + n, rb_floor, "ms");
        // How many times the bare tape pass a frame costs: 12 ms over a floor of 4 ms is 3.00. An
        // unmeasured floor gives 0 instead of a division by zero.
        figure("ratio." + n, floor > 0 ? frame / floor : 0.0, "x");
        figure("cpu." + n, cpu, "ms");
        // Divided by the read-back frame, not the own one, because the CPU part was measured on
        // that path: 5 ms of a 20 ms frame is 25%.
        figure("cpu_share." + n, rb_frame > 0 ? 100.0 * cpu / rb_frame : 0.0, "%", 1);
        figure("text." + n, median(s.text_ms), "ms");
        figure("draw_pixels." + n, median(s.draw_pixels_ms), "ms");
        figure("swap." + n, median(s.swap_ms), "ms");
        figure("work." + n, median(s.frame_work_ms), "ms");
        figure("work_read_back." + n, median(s.rb_frame_work_ms), "ms");
        figure("floor_work." + n, median(s.floor_work_ms), "ms");
        figure("floor_work_read_back." + n, median(s.rb_floor_work_ms), "ms");
        // Counted from the read-back list because it is filled on either kind of GL, while the
        // own-path lists stay empty without framebuffer objects.
        figure("frames." + n, static_cast<double>(s.rb_frame_ms.size()), "frames", 0);
    }
    if (landscape != nullptr) {
        figure("pass.read_pixels", median(landscape->read_ms), "ms");
        figure("pass.tex_image", median(landscape->upload_ms), "ms");
        figure("pass.clears_and_quad", median(landscape->quad_ms), "ms");
    }
    figure("run.frames_drawn", static_cast<double>(r.run.frames_drawn), "frames", 0);
    figure("run.wall", r.run.wall_s, "s", 1);
    // A quick run draws only the sampled frames, so its spread and fps would not describe the
    // sequence and are not printed.
    if (!o.quick) {
        figure("run.frame_median", median(r.run.all_frame_ms), "ms");
        figure("run.frame_p95", percentile(r.run.all_frame_ms, 95.0), "ms");
        figure("run.frame_max", percentile(r.run.all_frame_ms, 100.0), "ms");
        figure("run.fps", r.run.frames_drawn / r.run.wall_s, "fps", 1);
    }
    // The name differs by mode, so that a quick run's memory is not compared with a full run's by
    // mistake. The value is KiB over 1024: 204800 becomes 200.0 MiB.
    figure(o.quick ? "memory.peak_rss_quick_run" : "memory.peak_rss_full_run", r.rss_kib / 1024.0, "MiB", 1);

    // The same, readable.
    std::cout << "\nFrame cost at 1920x1080, median of the sampled frames (" << (o.quick ? "quick" : "full")
              << " run, " << fps << " fps clock)\n";
    std::cout << "own: the intro's path where the GL has framebuffer objects (in this 1920x1080 window the scenes\n"
                 "draw into the window, which is read back for the tape pass); read-back: the path for GLs\n"
                 "without them, drawn into the window, read back and uploaded again (run after the own path,\n"
                 "from the same states)\n";
    std::cout << "                         frame ms            floor ms       ratio  own CPU  text ms  CPU share"
                 "  swap ms        work ms\n";
    std::cout << "section          frames        own read-back        own read-back        ms                    "
                 "                    own read-back\n";
    for (const Section& s : r.sections) {
        const double frame = median(s.frame_ms), floor = median(s.floor_ms), cpu = median(s.cpu_ms);
        const double rb_frame = median(s.rb_frame_ms);
        char line[256];
        // The column widths match the two header lines printed above, so they have to be changed
        // together.
        std::snprintf(line, sizeof line,
                      "%-16s %6zu %9.2f %9.2f %9.2f %9.2f %6.2f %8.2f %8.2f %9.1f%% %8.2f %9.2f %9.2f\n", s.name,
                      s.rb_frame_ms.size(), frame, rb_frame, floor, median(s.rb_floor_ms),
                      floor > 0 ? frame / floor : 0.0, cpu, median(s.text_ms),
                      rb_frame > 0 ? 100.0 * cpu / rb_frame : 0.0, median(s.swap_ms), median(s.frame_work_ms),
                      median(s.rb_frame_work_ms));
        std::cout << line;
    }
    if (landscape != nullptr) {
        std::cout << "read-back floor (tape pass alone) in the landscape: read back " << fixed_decimals(median(landscape->read_ms), 2)
                  << " ms, texture upload " << fixed_decimals(median(landscape->upload_ms), 2) << " ms, clears + shader quad "
                  << fixed_decimals(median(landscape->quad_ms), 2) << " ms\n";
    }
    std::cout << "(work ms: CPU time of all threads, the GL's rasterisers included; it does not grow when other\n"
                 " programs share the cores, while frame ms does)\n";
    std::cout << "start-up: " << fixed_decimals(f.to_first_frame, 1) << " ms from process start to the first frame ("
              << fixed_decimals(f.to_main, 1) << " ms to main, " << fixed_decimals(f.start_up_ms, 1) << " ms in start-up, "
              << fixed_decimals(f.first_frame_ms, 1) << " ms for the first frame)\n";
    std::cout << "from the fonts to the music: fonts " << fixed_decimals(f.font_open, 2) << " ms, logo image load " << fixed_decimals(f.image_load, 2)
              << " ms, shader compile and link " << fixed_decimals(f.shader_build, 2) << " ms, showing the window "
              << fixed_decimals(f.show_window, 2) << " ms\n";
    // The sign is carried by the words, so the number is printed without it: -20 ms reads as
    // "behind the music by 20.00 ms". The beat count in brackets keeps its sign.
    std::cout << "fonts to music take " << fixed_decimals(f.fonts_to_music, 2) << " ms; less the 60 ms of bpm_sync the picture runs "
              << (f.ahead >= 0 ? "ahead of" : "behind") << " the music by " << fixed_decimals(std::fabs(f.ahead), 2) << " ms ("
              << fixed_decimals(f.ahead * bpm / 60000.0, 4) << " beat)\n";
    if (!o.quick) {
        std::cout << "full run: " << r.run.frames_drawn << " frames in " << fixed_decimals(r.run.wall_s, 1) << " s ("
                  << fixed_decimals(r.run.frames_drawn / r.run.wall_s, 1) << " fps), frame median "
                  << fixed_decimals(median(r.run.all_frame_ms), 2) << " ms, p95 " << fixed_decimals(percentile(r.run.all_frame_ms, 95.0), 2)
                  << " ms, max " << fixed_decimals(percentile(r.run.all_frame_ms, 100.0), 2) << " ms\n";
    }
    std::cout << "peak resident memory: " << fixed_decimals(r.rss_kib / 1024.0, 1) << " MiB" << (o.quick ? " (quick run)" : "")
              << '\n';
}

}  // namespace

// The figures go to stdout; a run whose figures could not be written whole has failed.
int finish_output() {
    if (quit_requested()) {
        std::cerr << tool << ": interrupted\n";
        return 1;
    }
    // Cleared first so that a value found after the flush comes from this write and not from some
    // earlier call.
    errno = 0;
    std::cout.flush();
    // The stream remembers earlier failures too, such as a full disk halfway through the figures.
    // In that case the flush may leave errno at 0, and the general text is used.
    if (std::cout.fail()) {
        std::cerr << tool << ": standard output: " << (errno != 0 ? std::strerror(errno) : "write error") << '\n';
        return 1;
    }
    return 0;
}

// Chooses one of four jobs: help or version text, a start-up child, the alternatives, or the full
// bench. The full bench collects everything before printing, so a failure or interrupt leaves no
// partial set of figures on stdout.
int main(int argc, char** argv) {
    prepare_process();
    set_program_name(tool);  // data errors from the intro's start-up are this tool's
    BenchOptions o;
    // Tests whether a status is present, not its value; an empty result means the run goes on.
    if (const auto status = parse_bench_args(argc, argv, o)) return *status;
    if (o.help || o.version) {
        std::cout << (o.help ? std::string(usage) : std::string(tool) + " " + ZUNO_VERSION + "\n");
        return finish_output();
    }
    if (o.startup_child) return startup_child();
    if (o.alternatives) {
        AppContext app;
        LoopState state;
        Assets assets;
        if (!start_offline(app, state, assets)) return 1;
        measure_alternatives(state, assets, o.samples, fps);
        shut_down(app, assets);
        return finish_output();
    }

    // Other programs on the machine stretch every wall-clock figure: say how busy it was.
    double load_at_start = 0.0;
    // Read before any measuring, since the bench's own work soon raises the load average.
    getloadavg(&load_at_start, 1);

    // Start-up, each in a fresh process.
    StartupFigures startups;
    // The children run before this process opens its own window and GL context, so they are not
    // timed beside a second one.
    if (!measure_startups(o, startups)) return 1;
    RunFigures frames;
    if (!measure_frames(o, frames)) return 1;
    if (quit_requested()) return finish_output();  // says so; no figures from a cut-short run
    report(o, startups, frames, load_at_start);
    return finish_output();
}
