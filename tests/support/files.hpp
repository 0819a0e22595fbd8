#pragma once
// Files for tests: whole files read and written, and fresh temporary folders.
#include <cstdint>
#include <filesystem>
#include <string>

// The whole file; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

// Creates or truncates the file with exactly these bytes.
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// A new, empty folder /tmp/<stem>-XXXXXX of this process's own; throws when none can be made.
std::filesystem::path make_temp_dir(const std::string& stem);

// Waits until the file holds at least `size` bytes (a file another process writes as it runs).
bool wait_for_file_size(const std::filesystem::path& path, std::uintmax_t size, int timeout_ms);
