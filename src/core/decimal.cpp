/*
 * Converts doubles to and from text through std::from_chars and std::to_chars, which ignore the
 * locale.
 */
#include "core/decimal.hpp"

#include <system_error>

bool parse_decimal(const std::string& text, double& value) {
    double parsed = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Leftover characters fail too, so "1.5x" is refused and value keeps what it held.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

std::string shortest_digits(double value, std::chars_format format) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, format);
    return std::string(buf, res.ptr);
}
