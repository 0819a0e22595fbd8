#pragma once
// The words of a failure line: what failed and the reason, on one line.
#include <string>

// A reason on one line: control characters (a library's reason may span lines) become spaces,
// trailing spaces go, and a reason longer than a line's worth (a hostile shader can make the GL's
// compile log as long as itself) is cut short with " ...". Empty stays empty.
std::string one_line(std::string text);

// `value` with `decimals` digits after the point ("3.14"), for the figures a line reports.
std::string fixed_decimals(double value, int decimals);

// "what: reason", the reason on one line; "unknown error" when there is none.
std::string failure(const std::string& what, const std::string& reason);

// The program that reports failures: "zuno-vesk-12" unless a tool that runs the intro's start-up
// names itself here first.
void set_program_name(const char* name);

// The one line for a failure: the program's name, ": " and what failed with its reason. The only
// place that names the program.
std::string error_line(const std::string& failed);
