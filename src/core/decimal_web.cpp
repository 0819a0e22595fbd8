// The browser build's floating-point text (see decimal.hpp).
#include "core/decimal.hpp"

#include "core/charconv_web.hpp"

bool parse_decimal(const std::string& text, double& value) { return web_parse_decimal(text, value); }

// Only a value that is not finite is asked for in the general form, and both forms write it so.
std::string shortest_digits(double value, std::chars_format format) {
    return web_shortest_digits(value, format == std::chars_format::scientific);
}
