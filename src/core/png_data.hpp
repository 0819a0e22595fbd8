#pragma once
// The image data of a PNG measured before it is decoded: a few megabytes of compressed data can
// inflate to gigabytes, and the decoder inflates all of it even once the picture the header
// declares is complete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The number of bytes that a PNG's image data inflates to when it is exactly what the header
// declares: one filter byte and the packed pixels of every row, over the seven passes of an
// interlaced picture. 0 for a header this program cannot size (bad depth or colour type).
std::uint64_t png_declared_data_size(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                                     bool interlaced);

// Counts what a zlib stream inflates to without keeping it, stopping as soon as the count passes
// `limit`. Returns the count (past the limit by at most one back-reference, or one stored
// block), or -1 when the stream is damaged or cut off before its end.
std::int64_t inflated_size(const unsigned char* data, std::size_t size, std::uint64_t limit);

// Empty when the PNG's image data (its IDAT chunks) inflates to no more than its header declares;
// otherwise the reason. Damage of other kinds is left to the decoder to report.
std::string png_data_problem(const std::vector<unsigned char>& bytes);
