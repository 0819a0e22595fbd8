#pragma once
// The browser build's stand-ins for floating-point std::to_chars and std::from_chars, which
// emscripten 3.1.6's C++ library lacks. Included only when compiling with emscripten; they give
// the same text and the same values as the standard functions do for what this program formats
// and reads.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The shortest digits that read back to `value`: scientific ("6.2e+01", "5e-05") as
// std::to_chars with std::chars_format::scientific writes them, or positional ("62",
// "61.56666666666666") as std::chars_format::fixed does.
inline std::string web_shortest_digits(double value, bool scientific) {
    char buf[400];  // room for the largest double written out whole
    if (!std::isfinite(value)) {
        std::snprintf(buf, sizeof buf, "%g", value);
        return buf;
    }
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    const std::string sci = buf;
    if (scientific) return sci;
    const std::size_t e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const bool negative = sci[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        // A whole number: std::to_chars writes its exact value, no longer than the shortest
        // digits padded with zeros (1.5763706153301075e+17 is 157637061533010752).
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    } else {
        text += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
                digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return text;
}

// The whole of `text` as a decimal number, read as std::from_chars reads one: no leading
// space, no '+', no hexadecimal.
inline bool web_parse_decimal(const std::string& text, double& value) {
    if (text.empty()) return false;
    const std::size_t digits_at = text[0] == '-' ? 1 : 0;
    if (digits_at >= text.size()) return false;
    const unsigned char first = static_cast<unsigned char>(text[digits_at]);
    if (std::isspace(first) || first == '+' || first == '-') return false;
    if (text.size() > digits_at + 1 && text[digits_at] == '0' && (text[digits_at + 1] == 'x' || text[digits_at + 1] == 'X'))
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    // std::from_chars refuses a number too large for a double ("1e400") or so small that it reads
    // as 0 ("1e-400") as out of range.
    if (std::isinf(parsed) && text.find_first_of("0123456789") != std::string::npos) return false;
    if (parsed == 0.0) {
        for (char c : text) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;
        }
    }
    value = parsed;
    return true;
}
