#pragma once
// The intro's command line.
#include <iosfwd>
#include <optional>

#include "app/startup.hpp"

// The raw beats a run can start at: from the clock's zero up to the beat where the sequence ends.
inline constexpr double first_start_beat = -0.1;
inline constexpr double last_start_beat = 359.5;  // excluded

// Parses argv into `request` (desktop full screen or --window, --start). Returns nullopt when the run goes on; otherwise the exit status, with what to say
// already written: 0 after --help or --version (on `out`), 2 after a bad command line (one line
// and the usage hint on `err`).
std::optional<int> parse_intro_command_line(int argc, const char* const* argv, StartRequest& request,
                                            std::ostream& out, std::ostream& err);
