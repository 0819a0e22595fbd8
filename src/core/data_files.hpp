#pragma once
// Reading the intro's data files with bounds: only regular files, each kind under a size cap,
// read once into memory, no exception let out. The libraries get these bytes, never the path.
// Also the header checks made on the bytes before a library sees them, and the tools' checked
// writing of a whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Caps per kind of file, far above any honest file of that kind (the committed ones are a
// fraction of a megabyte, the soundtrack a few megabytes).
inline constexpr std::size_t font_file_cap = std::size_t{32} << 20;
inline constexpr std::size_t shader_file_cap = std::size_t{1} << 20;
inline constexpr std::size_t music_file_cap = std::size_t{128} << 20;
inline constexpr std::size_t image_file_cap = std::size_t{64} << 20;

// Reads the whole file at `path` into `bytes`. Refuses, with the reason in `reason`, anything
// that is not a regular file (directory, device, pipe, socket; a symbolic link counts as what
// it points to), a file larger than `cap` bytes, an empty file, and read errors. Never blocks
// on a pipe or device and never throws.
bool read_data_file(const std::string& path, std::size_t cap, std::vector<unsigned char>& bytes,
                    std::string& reason);

// The same checks without keeping the bytes, for a file that another program will read.
bool check_data_file(const std::string& path, std::size_t cap, std::string& reason);

// Creates or truncates `path` and writes the bytes, every write and the close checked; empty
// string or the reason. A pipe with no reader is refused rather than waited on.
std::string write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The four bytes at p as a big-endian number, as TrueType and PNG store them.
inline std::uint32_t big_endian_32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// FreeType opens a cut-off TrueType file and then draws the glyphs past the cut as blanks, so a
// truncated font would pass unnoticed: every table that the font's directory lists must lie inside
// the file. Files that are no TrueType/OpenType at all are left to the font library.
bool font_tables_complete(const std::vector<unsigned char>& bytes, std::string& reason);

// The size a PNG declares, from its header, before anything is decoded: the signature, then the
// IHDR chunk (length 13, "IHDR", width, height). False, with the reason, for anything else.
bool png_size(const std::vector<unsigned char>& bytes, std::uint32_t& width, std::uint32_t& height,
              std::string& reason);
