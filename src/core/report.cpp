/*
 * Builds the one-line text of a failure: the reason is cleaned through one_line and joined to what
 * failed, and error_line puts the current program name in front.
 */
#include "core/report.hpp"

#include <cstdio>

std::string one_line(std::string text) {
    constexpr std::size_t longest = 400;
    if (text.size() > longest) text = text.substr(0, longest) + " ...";
    for (char& c : text) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and turn into spaces.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string fixed_decimals(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string failure(const std::string& what, const std::string& reason) {
    const std::string line = one_line(reason);
    return what + ": " + (line.empty() ? "unknown error" : line);
}

namespace {
// The name that failures are reported under: the intro's own, or a tool's (set_program_name).
const char* program_name = "zuno-vesk-12";
}  // namespace

// Keeps the pointer, not a copy, so the text must outlive later error_line calls.
void set_program_name(const char* name) { program_name = name; }

std::string error_line(const std::string& failed) { return std::string(program_name) + ": " + failed; }
