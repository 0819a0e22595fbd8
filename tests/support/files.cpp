/*
 * Helpers for tests that read and write whole files in binary, make temporary folders and poll a
 * growing file. Only make_temp_dir throws on failure.
 */
#include "support/files.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <stdlib.h>

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path make_temp_dir(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the real
    // folder name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

bool wait_for_file_size(const std::filesystem::path& path, std::uintmax_t size, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // With the error code, a file that does not exist yet means another round instead of an
        // exception.
        std::error_code ec;
        const std::uintmax_t now = std::filesystem::file_size(path, ec);
        if (!ec && now >= size) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
