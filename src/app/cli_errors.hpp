#pragma once
// What the programs say of a bad command line: CLI11's parse errors as one line, and the checks
// the programs share.
#include <string>

#include <CLI/CLI.hpp>

// The error as one line. Arguments nobody asked for are listed in the order they were given
// (CLI11's own text has them last one first).
std::string parse_error_line(const CLI::App& app, const CLI::ParseError& error);

// A check that a value is a whole number from `low` to `high`; otherwise "'VALUE' is not WHAT".
CLI::Validator whole_number(int low, int high, const std::string& what);
