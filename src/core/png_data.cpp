/*
 * Works out how many bytes a PNG's image data inflates to, without keeping them, and compares that
 * with the size its header implies. png_data_problem walks the chunks, joins the image data, gets
 * the declared size from png_declared_data_size and hands it to inflated_size as the limit. That
 * function goes block by block over one BitSource, whose position carries over from block to
 * block, building Huffman tables for the compressed blocks and letting count_symbols add to a
 * shared running total. Only an excess is reported; other damage found on the way gives an empty
 * result.
 */
#include "core/png_data.hpp"

#include <array>
#include <cstring>

#include "core/data_files.hpp"

namespace {

// ---- Counting what a deflate stream inflates to (RFC 1950/1951), no output kept ---------------

struct BitSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint32_t buffer = 0;
    int held = 0;
    // Stays set once raised, so a caller can make several reads and test it once afterwards.
    bool cut_off = false;
};

// The next n bits (n <= 16), first bit lowest; 0 and cut_off set when the data runs out.
std::uint32_t take_bits(BitSource& s, int n) {
    // No more than seven bits are left over after a call, so with n at 16 the buffer peaks at 23
    // bits and fits its 32. With n at 0, as for symbols without extra bits, nothing is read and
    // the result is 0.
    while (s.held < n) {
        if (s.at >= s.size) {
            s.cut_off = true;
            return 0;
        }
        s.buffer |= std::uint32_t{s.data[s.at++]} << s.held;
        s.held += 8;
    }
    const std::uint32_t value = s.buffer & ((1u << n) - 1u);
    s.buffer >>= n;
    s.held -= n;
    return value;
}

constexpr int longest_code = 15;

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Code {
    // count[0] gathers the symbols that have no code; decode starts at length 1 and so passes over
    // them.
    std::array<std::uint16_t, longest_code + 1> count{};
    std::array<std::uint16_t, 288> symbol{};
};

// False for lengths that ask for more codes than there are (over-subscribed).
bool make_code(Code& code, const std::uint8_t* lengths, int n) {
    code.count.fill(0);
    for (int i = 0; i < n; ++i) ++code.count[lengths[i]];
    // The codes still free at each length: each one left over doubles when a bit is added. Lengths
    // 1, 2, 2 give 1, then 0; another 2 would give -1 and be refused. Leftover codes are accepted
    // here, and decode answers -1 if the data uses one.
    int left = 1;
    for (int len = 1; len <= longest_code; ++len) {
        left = left * 2 - code.count[len];
        if (left < 0) return false;
    }
    std::array<std::uint16_t, longest_code + 1> offset{};
    // Where each length's symbols begin in the table. Lengths 2, 1, 2 for symbols 0, 1, 2 give
    // offsets 0 for length 1 and 1 for length 2, so the table reads 1, 0, 2.
    for (int len = 1; len < longest_code; ++len) offset[len + 1] = offset[len] + code.count[len];
    for (int i = 0; i < n; ++i) {
        if (lengths[i] != 0) code.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    return true;
}

// The next symbol, or -1 for a code that is not in the table or data that ran out.
int decode(BitSource& s, const Code& code) {
    // Huffman codes arrive highest bit first, so they are read bit by bit. `first` is the lowest
    // code of the current length and `index` its place in the symbol table. With lengths 2, 1, 2
    // and the bits 1, 1: one bit does not match, first becomes 2 and index 1, then value 3 picks
    // symbol[1 + 1], which is 2.
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= longest_code; ++len) {
        value |= static_cast<int>(take_bits(s, 1));
        if (s.cut_off) return -1;
        const int count = code.count[len];
        if (value - count < first) return code.symbol[index + (value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -1;
}

// Indexed by symbol - 257; the extra bits are added to the base. Symbol 265 has base 11 and one
// extra bit, so it stands for a length of 11 or 12.
constexpr std::uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t distance_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One block's symbols; false on damage. Stops early once `produced` passes `limit`.
bool count_symbols(BitSource& s, const Code& lengths, const Code& distances, std::uint64_t& produced,
                   std::uint64_t limit) {
    for (;;) {
        const int symbol = decode(s, lengths);
        if (symbol < 0) return false;
        if (symbol < 256) {
            ++produced;
        } else if (symbol == 256) {
            return true;
        } else {
            const int l = symbol - 257;
            // The fixed code also has symbols 286 and 287, which would index past the tables.
            if (l >= 29) return false;
            const std::uint32_t length = length_base[l] + take_bits(s, length_extra[l]);
            const int d = decode(s, distances);
            if (d < 0 || d >= 30) return false;
            const std::uint32_t distance = distance_base[d] + take_bits(s, distance_extra[d]);
            // A copy cannot reach back before the first byte of output. `produced` runs on across
            // blocks, so reaching into an earlier block is accepted.
            if (s.cut_off || distance > produced) return false;
            produced += length;
        }
        // Not damage, so the result is true; the caller compares the total with the limit itself.
        // One symbol adds at most 258 bytes, which bounds the overshoot.
        if (produced > limit) return true;
    }
}

bool fixed_codes(Code& lengths, Code& distances) {
    std::uint8_t l[288];
    for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::uint8_t d[30];
    std::memset(d, 5, sizeof d);
    return make_code(lengths, l, 288) && make_code(distances, d, 30);
}

bool dynamic_codes(BitSource& s, Code& lengths, Code& distances) {
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literal_count = static_cast<int>(take_bits(s, 5)) + 257;
    const int distance_count = static_cast<int>(take_bits(s, 5)) + 1;
    const int code_length_count = static_cast<int>(take_bits(s, 4)) + 4;
    if (s.cut_off || literal_count > 286 || distance_count > 30) return false;
    std::uint8_t l[320] = {};
    // The lengths come in the sequence of `order`, and those not sent stay 0, meaning unused.
    for (int i = 0; i < code_length_count; ++i) l[order[i]] = static_cast<std::uint8_t>(take_bits(s, 3));
    Code code_lengths;
    if (s.cut_off || !make_code(code_lengths, l, 19)) return false;
    std::memset(l, 0, sizeof l);
    int i = 0;
    // Literal and distance lengths form one run, so a repeat may cross from the first set into the
    // second; they are split only when the two tables are made.
    while (i < literal_count + distance_count) {
        const int symbol = decode(s, code_lengths);
        if (symbol < 0) return false;
        if (symbol < 16) {
            l[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            // Symbol 16 repeats the previous length, and at the start there is none.
            if (i == 0) return false;
            value = l[i - 1];
            repeat = 3 + static_cast<int>(take_bits(s, 2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(take_bits(s, 3));
        } else {
            repeat = 11 + static_cast<int>(take_bits(s, 7));
        }
        // Checked before writing, which keeps the repeat inside the array: the counts accepted
        // above add up to at most 316 of its 320 entries.
        if (s.cut_off || i + repeat > literal_count + distance_count) return false;
        while (repeat-- > 0) l[i++] = value;
    }
    if (l[256] == 0) return false;  // a block that cannot end
    return make_code(lengths, l, literal_count) && make_code(distances, l + literal_count, distance_count);
}

// ---- The PNG's chunks ---------------------------------------------------------------------------

int channels_of(int colour_type) {
    switch (colour_type) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

bool depth_allowed(int colour_type, int depth) {
    switch (colour_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

}  // namespace

// Counts one filter byte per row plus the pixels rounded up to whole bytes: 10x3 RGB at depth 8
// gives 3 * (1 + 30) = 93. A result of 0 means an empty image or a depth and colour type that do
// not go together.
std::uint64_t png_declared_data_size(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                                     bool interlaced) {
    if (!depth_allowed(colour_type, bit_depth)) return 0;
    const std::uint64_t bits_per_pixel = static_cast<std::uint64_t>(channels_of(colour_type)) * bit_depth;
    auto rows = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
        // An empty pass has no rows, so it must not add filter bytes either.
        if (w == 0 || h == 0) return 0;
        return h * (1 + (w * bits_per_pixel + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& p : pass) {
        // Rounds up the columns from the pass's first one on. For the second pass, width 5 gives
        // (5 - 4 + 7) / 8 = 1; width 4 has no column 4, and the comparison keeps the unsigned
        // subtraction from wrapping.
        const std::uint64_t w = width > static_cast<std::uint32_t>(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t h = height > static_cast<std::uint32_t>(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
        total += rows(w, h);
    }
    return total;
}

// Returns -1 for damaged or cut-off data. A result above `limit` means only that counting stopped
// there, not that it is the full size. The checksum after the last block is not read.
std::int64_t inflated_size(const unsigned char* data, std::size_t size, std::uint64_t limit) {
    // zlib's two header bytes: deflate, a valid check value, no preset dictionary.
    if (size < 2 || (data[0] & 0x0f) != 8 || ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20) != 0) return -1;
    BitSource s{data + 2, size - 2};
    std::uint64_t produced = 0;
    for (;;) {
        const std::uint32_t last = take_bits(s, 1);
        const std::uint32_t type = take_bits(s, 2);
        if (s.cut_off) return -1;
        if (type == 0) {
            // Stored: from the next whole byte, a length and its complement, then the bytes.
            s.buffer = 0;
            // take_bits leaves fewer than eight bits, all from the byte already passed, so
            // dropping them puts s.at on the next whole byte.
            s.held = 0;
            if (s.at + 4 > s.size) return -1;
            const std::uint32_t length = s.data[s.at] | (s.data[s.at + 1] << 8);
            const std::uint32_t complement = s.data[s.at + 2] | (s.data[s.at + 3] << 8);
            if ((length ^ 0xffffu) != complement || s.at + 4 + length > s.size) return -1;
            s.at += 4 + length;
            produced += length;
        } else if (type == 1 || type == 2) {
            Code lengths, distances;
            if (!(type == 1 ? fixed_codes(lengths, distances) : dynamic_codes(s, lengths, distances))) return -1;
            if (!count_symbols(s, lengths, distances, produced, limit)) return -1;
        } else {
            return -1;
        }
        if (produced > limit || last != 0) return static_cast<std::int64_t>(produced);
    }
}

std::string png_data_problem(const std::vector<unsigned char>& bytes) {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour_type = -1;
    bool interlaced = false, have_header = false;
    std::vector<unsigned char> data;
    // Skips the eight signature bytes, which are not checked here.
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = big_endian_32(bytes.data() + at);
        const unsigned char* type = bytes.data() + at + 4;
        const unsigned char* body = bytes.data() + at + 8;
        // The loop condition guarantees twelve bytes for length, type and CRC, so this subtraction
        // cannot wrap.
        if (length > bytes.size() - at - 12) return {};  // cut off: the decoder says so
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            width = big_endian_32(body);
            height = big_endian_32(body + 4);
            depth = body[8];
            colour_type = body[9];
            interlaced = body[12] == 1;
            have_header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The image data chunks are pieces of a single zlib stream, which may be split
            // anywhere, even inside a code, so they are joined before counting.
            data.insert(data.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + std::size_t{length};
    }
    if (!have_header) return {};
    const std::uint64_t declared = png_declared_data_size(width, height, depth, colour_type, interlaced);
    if (declared == 0) return {};
    const std::int64_t inflated = inflated_size(data.data(), data.size(), declared);
    // The negative test comes first because -1 cast to unsigned would look like a huge size. Too
    // little data also passes without a message.
    if (inflated < 0 || static_cast<std::uint64_t>(inflated) <= declared) return {};
    return "damaged PNG: its image data inflates to more than the " + std::to_string(declared) +
           " bytes that its header of " + std::to_string(width) + "x" + std::to_string(height) + " pixels declares";
}
