/*
 * Turns CLI11's parse failures into single lines and builds a range check that reports through its
 * returned string, empty meaning accepted.
 */
#include "app/cli_errors.hpp"

#include <charconv>

#include "core/report.hpp"

std::string parse_error_line(const CLI::App& app, const CLI::ParseError& error) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return one_line(error.what());
    const std::vector<std::string> extras = app.remaining();
    std::string line = extras.size() == 1 ? "The following argument was not expected:"
                                          : "The following arguments were not expected:";
    for (const std::string& extra : extras) line += " " + extra;
    return one_line(line);
}

CLI::Validator whole_number(int low, int high, const std::string& what) {
    // Captures copies, so the validator can outlive the arguments of this call.
    return CLI::Validator(
        [=](const std::string& text) {
            int n = 0;
            // from_chars stops at the first character that does not fit, so the end test is what
            // refuses "12x"; a number too big for int fails through ec.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size() && n >= low && n <= high) return std::string();
            return "'" + text + "' is not " + what;
        },
        "", "whole number");
}
