#include "core/mp3_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// How far past its tags a file may hold other bytes before its first audio frame. The decoder
// gives up far sooner; this only keeps the search bounded.
constexpr std::size_t search_window = 64 * 1024;

struct FrameHeader {
    int version = 0;      // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = 0;        // 1, 2 or 3
    int sample_rate = 0;  // Hz
    std::size_t length = 0;
};

// The frame header at bytes[at], if the four bytes there are one (a free-format bit rate, whose
// frame length the header does not give, does not count).
bool read_header(const std::vector<unsigned char>& bytes, std::size_t at, FrameHeader& header) {
    if (at + 4 > bytes.size()) return false;
    const unsigned char* b = bytes.data() + at;
    if (b[0] != 0xff || (b[1] & 0xe0) != 0xe0) return false;
    const int version_bits = (b[1] >> 3) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layer_bits = (b[1] >> 1) & 3;    // 0 reserved, 1 layer III, 2 layer II, 3 layer I
    const int rate_index = b[2] >> 4;
    const int sample_index = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    const int emphasis = b[3] & 3;
    if (version_bits == 1 || layer_bits == 0 || rate_index == 0 || rate_index == 15 || sample_index == 3 ||
        emphasis == 2)
        return false;
    static constexpr int kbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
    };
    static constexpr int rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    header.version = version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2;
    header.layer = 4 - layer_bits;
    header.sample_rate = rates[header.version][sample_index];
    const int table = header.version == 0 ? header.layer - 1 : header.layer == 1 ? 3 : 4;
    const long bit_rate = kbps[table][rate_index] * 1000L;
    if (header.layer == 1) {
        header.length = static_cast<std::size_t>((12 * bit_rate / header.sample_rate + padding) * 4);
    } else {
        const long per_frame = header.layer == 3 && header.version != 0 ? 72 : 144;
        header.length = static_cast<std::size_t>(per_frame * bit_rate / header.sample_rate + padding);
    }
    return header.length >= 4;
}

// Where the audio starts: after any ID3v2 tags (ten bytes "ID3", version, flags and a size in
// four 7-bit bytes; a footer of ten more when flagged).
std::size_t after_tags(const std::vector<unsigned char>& bytes) {
    std::size_t at = 0;
    while (at + 10 <= bytes.size() && std::memcmp(bytes.data() + at, "ID3", 3) == 0) {
        const unsigned char* b = bytes.data() + at;
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) break;
        const std::size_t size = (std::size_t{b[6]} << 21) | (std::size_t{b[7]} << 14) | (std::size_t{b[8]} << 7) | b[9];
        at += 10 + size + ((b[5] & 0x10) != 0 ? 10 : 0);
    }
    return at;
}

bool starts_with(const std::vector<unsigned char>& bytes, std::size_t at, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return at + n <= bytes.size() && std::memcmp(bytes.data() + at, magic, n) == 0;
}

// The kind of file, for the kinds someone might rename to .mp3 by mistake.
const char* known_kind(const std::vector<unsigned char>& bytes) {
    if (starts_with(bytes, 0, "OggS")) return "an Ogg stream";
    if (starts_with(bytes, 0, "fLaC")) return "a FLAC stream";
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE")) return "a WAV file";
    if (starts_with(bytes, 4, "ftyp")) return "an MP4 file";
    if (starts_with(bytes, 0, "\x89PNG")) return "a PNG image";
    return nullptr;
}

}  // namespace

std::string mp3_stream_problem(const std::vector<unsigned char>& bytes) {
    if (const char* kind = known_kind(bytes)) return std::string("not an MP3 file: ") + kind;
    const std::size_t start = after_tags(bytes);
    const std::size_t end = start + search_window < bytes.size() ? start + search_window : bytes.size();
    for (std::size_t at = start; at < end; ++at) {
        FrameHeader first;
        if (!read_header(bytes, at, first)) continue;
        // A frame whose end lies past the file's end is a cut-off file; the decoder says so.
        const std::size_t next = at + first.length;
        if (next + 4 > bytes.size()) return {};
        FrameHeader second;
        if (read_header(bytes, next, second) && second.version == first.version && second.layer == first.layer &&
            second.sample_rate == first.sample_rate)
            return {};
    }
    if (start >= bytes.size()) return "not an MP3 file: tags and no audio";
    return "not an MP3 file: no MPEG audio frames at its start";
}
