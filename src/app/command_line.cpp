/*
 * Declares the intro's options with CLI11, checks their values during the parse and fills the
 * request only once the whole line was accepted. The check functions return an empty string for a
 * good value and the complaint otherwise. Help, version and errors leave early with an exit status
 * and do not touch the caller's request.
 */
#include "app/command_line.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/cli_errors.hpp"
#include "core/decimal.hpp"
#include "core/report.hpp"


#ifndef ZUNO_VERSION
// Has to be a string literal: --version joins it to the program's name by literal concatenation.
#define ZUNO_VERSION "unknown"
#endif

namespace {

// check_window_size spells these limits out in its message, so the two must change together.
constexpr int min_window_width = 320, min_window_height = 180;
constexpr int max_window_side = 16384;

// "WxH", two whole numbers and nothing else.
bool parse_size(const std::string& text, int& width, int& height) {
    // The first 'x' splits the text: in "1280x720x2" the height stops at the second 'x', short of
    // the end, and the size is refused.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto w = std::from_chars(begin, begin + x, width);
    const auto h = std::from_chars(begin + x + 1, end, height);
    return w.ec == std::errc() && w.ptr == begin + x && x > 0 && h.ec == std::errc() && h.ptr == end &&
           x + 1 < text.size();
}

std::string check_window_size(const std::string& text) {
    int width = 0, height = 0;
    if (!parse_size(text, width, height)) return "'" + text + "' is not a size such as 960x540";
    if (width < min_window_width || height < min_window_height || width > max_window_side ||
        height > max_window_side)
        return "'" + text + "' is outside 320x180 to 16384x16384";
    return {};
}

std::string check_start_beat(const std::string& text) {
    double beat = 0.0;
    // NaN has to be stopped here, since both range comparisons below are false for it and would
    // let it through.
    if (!parse_decimal(text, beat) || !std::isfinite(beat)) return "'" + text + "' is not a beat number";
    if (beat < first_start_beat || beat >= last_start_beat)
        return "beat " + text + " is outside the sequence (-0.1 up to 359.5)";
    return {};
}

// The answer to --help or --version; status 1 with one line when it could not be written.
int answer(const std::string& text, std::ostream& out, std::ostream& err) {
    // Cleared first, so that a nonzero value after the flush does not stem from an earlier call.
    errno = 0;
    out << text << std::flush;
    const int write_error = errno;
    if (!out.fail()) return 0;
    // Closed, full or a pipe nobody reads: said as the farewell's failure is.
    err << error_line(failure("standard output", write_error != 0 ? std::strerror(write_error) : "write error")) << '\n';
    return 1;
}

}  // namespace

std::optional<int> parse_intro_command_line(int argc, const char* const* argv, StartRequest& request,
                                            std::ostream& out, std::ostream& err) {
    CLI::App app{"", "zuno-vesk-12"};
    app.set_version_flag("--version", "zuno-vesk-12 " ZUNO_VERSION);
    std::string window;
    double start = 0.0;
    CLI::Option* window_option =
        app.add_option("--window", window,
                       "Show it in a resizable window instead of full screen (default size 1280x720)")
            ->expected(0, 1)
            ->type_name("[WxH]")
            ->check(CLI::Validator(check_window_size, "", "window size"));
    CLI::Option* start_option = app.add_option("--start", start,
                                               "Start at this beat (-0.1 up to 359.5), the music sought to the "
                                               "same place; a beat lasts 0.6 s")
                                    ->type_name("BEAT")
                                    ->check(CLI::Validator(check_start_beat, "", "beat"));
    app.footer(
        "Plays ZUNO-VESK-12, a demo-party intro by ZUNO for VOR2019: its soundtrack and, locked to\n"
        "the music, the 360-beat show (about 3 min 36 s), full screen at the desktop's resolution.\n\n"
        "Keys: Escape or closing the window ends the run (prints the beats tapped), Space taps the\n"
        "current beat, S jumps the picture four seconds ahead, Alt+Enter switches between full\n"
        "screen and a window.");
    // CLI11 throws help and version as exceptions derived from ParseError, so their handlers must
    // come before the general one; otherwise --help would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return answer(app.help(), out, err);
    } catch (const CLI::CallForVersion& version) {
        return answer(std::string(version.what()) + '\n', out, err);
    } catch (const CLI::ParseError& error) {
        const std::string line = parse_error_line(app, error);
        err << error_line(line) << "\nRun with --help for more information.\n";
        return 2;
    }

    // Drops whatever the caller had put in, so an option left out means its default.
    request = StartRequest{};
    // A bare --window counts as given but leaves the string empty: windowed, at the request's
    // default size.
    if (window_option->count() > 0) {
        request.full_screen = false;
        // The result can be ignored because check_window_size has already parsed this same text.
        if (!window.empty()) parse_size(window, request.width, request.height);
    }
    if (start_option->count() > 0) request.start_beat = start;
    return std::nullopt;
}
