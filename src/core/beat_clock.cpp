/*
 * Turns elapsed milliseconds into beat positions, rounds them and prints them as text, with the
 * list form joining what format_beat gives for each entry.
 */
#include "core/beat_clock.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "core/decimal.hpp"

BeatState compute_beat_state(double current_millis) {
    BeatState beat;
    beat.current_millis = current_millis;
    // At 6000 ms this is 10 - 0.1 = 9.9; before 60 ms it is negative, and since trunc cuts towards
    // zero, interbeat is negative there too.
    beat.current_beat = current_millis * bpm / 60000.0 - bpm_sync;
    beat.interbeat = beat.current_beat - std::trunc(beat.current_beat);
    beat.interbeat2 = beat.current_beat / 2.0 - std::trunc(beat.current_beat / 2.0);
    beat.rvr_interbeat = 1.0 - beat.interbeat;
    return beat;
}

long rounded_beat(double current_beat) {
    // Ties go to the even integer whatever the FPU's rounding mode is.
    const double down = std::floor(current_beat);
    const double rest = current_beat - down;
    long r = static_cast<long>(down);
    // floor keeps rest from 0 up to 1 for negative beats too: 2.5 stays 2, 3.5 becomes 4, -0.5
    // becomes 0.
    if (rest > 0.5 || (rest == 0.5 && (r % 2 != 0))) ++r;
    return r;
}

std::string format_beat(double value) {
    if (!std::isfinite(value)) return shortest_digits(value, std::chars_format::general);
    // Shortest round-trip digits; positional between 1e-4 and 1e16, exponent form outside.
    const std::string sci_text = shortest_digits(value, std::chars_format::scientific);
    // atoi takes the exponent's sign and leading zeros, so "5e-05" gives -5.
    const int exponent = std::atoi(sci_text.c_str() + sci_text.find('e') + 1);
    if (value != 0.0 && (exponent < -4 || exponent >= 16)) return sci_text;
    std::string text = shortest_digits(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string format_beat_list(const std::vector<double>& beats) {
    std::string line = "[";
    for (std::size_t i = 0; i < beats.size(); ++i) {
        if (i > 0) line += ", ";
        line += format_beat(beats[i]);
    }
    line += "]";
    return line;
}
