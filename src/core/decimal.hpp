#pragma once
// Floating-point numbers to and from text, as std::to_chars and std::from_chars do them. The
// browser build's C++ library lacks those for floating point: core/decimal_web.cpp stands in with
// the same results (core/charconv_web.hpp); everywhere else core/decimal.cpp calls the standard ones.
#include <charconv>
#include <string>

// The whole of `text` as a decimal number: no leading space, no '+', no hexadecimal, and not out
// of a double's range.
bool parse_decimal(const std::string& text, double& value);

// The shortest digits that read back to `value`, in `format` (scientific, fixed or general).
std::string shortest_digits(double value, std::chars_format format);
