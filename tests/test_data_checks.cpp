// The checks that judge a data file's contents before a library gets them: the PNG's image data
// against its header (a counting inflater, held against zlib), the music's first frames, what a
// shader asks of the compiler, and the size of every text image against what the picture shows.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SDL_ttf.h>
#include <zlib.h>

#include "core/data_files.hpp"
#include "core/mp3_check.hpp"
#include "core/png_data.hpp"
#include "post/shader_limits.hpp"
#include "scenes/tape_boot.hpp"
#include "text/scroller.hpp"
#include "support/files.hpp"
#include "text/text_image.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes file_bytes(const std::string& path) {
    const std::string bytes = read_bytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::uint32_t big_endian_32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

Bytes deflated(const Bytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The logo's image data: its IDAT chunks joined.
Bytes logo_image_data() {
    const Bytes png = file_bytes("data/zunologo.png");
    Bytes data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = big_endian_32(png, at);
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT"))
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    return data;
}

// ---- The counting inflater against zlib --------------------------------------------------------

struct DeflateCase {
    const char* name;
    Bytes data;
    int level;
    int strategy;
    bool stored = false;  // zlib stores it as it is (no compression, or data that does not compress)
};

std::vector<DeflateCase> deflate_cases() {
    std::mt19937 random(5);
    Bytes noise(150000);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    Bytes prose;
    const std::string words[] = {"tape ", "tracking ", "neon ", "grid ", "sunset ", "VESK-12 ", "\n"};
    while (prose.size() < 300000) {
        const std::string& w = words[random() % 7];
        prose.insert(prose.end(), w.begin(), w.end());
    }
    const Bytes zeros(3 << 20, 0);
    Bytes bytes_of_every_value(70000);
    for (std::size_t i = 0; i < bytes_of_every_value.size(); ++i) bytes_of_every_value[i] = static_cast<unsigned char>(i * 7);
    return {
        {"StoredBlocks", noise, 0, Z_DEFAULT_STRATEGY, true},
        {"NoiseAtBestCompression", noise, 9, Z_DEFAULT_STRATEGY, true},
        {"ProseDynamicCodes", prose, 6, Z_DEFAULT_STRATEGY},
        {"ProseFixedCodes", prose, 6, Z_FIXED},
        {"ProseHuffmanOnly", prose, 6, Z_HUFFMAN_ONLY},
        {"ZerosLongestMatches", zeros, 9, Z_DEFAULT_STRATEGY},
        {"ZerosRunLength", zeros, 6, Z_RLE},
        {"FastestLevel", bytes_of_every_value, 1, Z_DEFAULT_STRATEGY},
        {"Empty", {}, 6, Z_DEFAULT_STRATEGY},
    };
}

TEST(CountingInflater, CountsWhatZlibInflatesAndStopsJustPastTheLimit) {
    for (const DeflateCase& c : deflate_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = deflated(c.data, c.level, c.strategy);
        const std::uint64_t size = c.data.size();
        EXPECT_EQ(inflated_size(stream.data(), stream.size(), size), static_cast<std::int64_t>(size));
        EXPECT_EQ(inflated_size(stream.data(), stream.size(), std::uint64_t{1} << 40), static_cast<std::int64_t>(size));
        if (size < 2) continue;
        // Stopped once past the limit: by one back-reference at most, or one stored block.
        const std::uint64_t limit = size / 3;
        const std::int64_t counted = inflated_size(stream.data(), stream.size(), limit);
        EXPECT_GT(counted, static_cast<std::int64_t>(limit));
        EXPECT_LE(counted, static_cast<std::int64_t>(limit + (c.stored ? 65535 : 258)));
    }
}

TEST(CountingInflater, CountsTheLogosImageDataAsItsHeaderDeclares) {
    const Bytes data = logo_image_data();
    const std::uint64_t declared = png_declared_data_size(1024, 512, 8, 6, false);
    EXPECT_EQ(declared, 512u * (1 + 1024 * 4));
    EXPECT_EQ(inflated_size(data.data(), data.size(), declared), static_cast<std::int64_t>(declared));
}

TEST(CountingInflater, RefusesDamagedOrCutOffStreams) {
    const Bytes stream = deflated(bytes_of(std::string(5000, 'z') + "end"), 6, Z_DEFAULT_STRATEGY);
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    Bytes bad_header = stream;
    bad_header[1] ^= 1;  // the header's check value
    const Bytes reserved_block = {0x78, 0x9c, 0x07};  // block type 3
    const Bytes distance_too_far = {0x78, 0x9c, 0x03, 0x02, 0x00};  // fixed codes: a copy before any byte
    for (const Bytes* damaged : std::initializer_list<const Bytes*>{&cut, &bad_header, &reserved_block, &distance_too_far}) {
        EXPECT_EQ(inflated_size(damaged->data(), damaged->size(), 1 << 20), -1);
    }
    EXPECT_EQ(inflated_size(stream.data(), 1, 1 << 20), -1);
}

// ---- A PNG's image data against its header ------------------------------------------------------

struct DeclaredCase {
    std::uint32_t width, height;
    int depth, colour_type;
    bool interlaced;
    std::uint64_t bytes;
};

TEST(PngDeclaredSize, IsOneFilterByteAndThePackedPixelsOfEveryRowOfEveryPass) {
    const DeclaredCase cases[] = {
        {1024, 512, 8, 6, false, 512 * (1 + 4096)},
        {3, 2, 8, 6, false, 2 * (1 + 12)},
        {10, 1, 1, 0, false, 1 + 2},            // ten 1-bit pixels fill two bytes
        {5, 3, 4, 3, false, 3 * (1 + 3)},       // palette of 4 bits
        {7, 2, 16, 2, false, 2 * (1 + 42)},     // 16-bit RGB
        {2, 2, 16, 4, false, 2 * (1 + 8)},      // 16-bit grey and alpha
        {1, 1, 8, 6, true, 1 + 4},              // only the first pass has a pixel
        {8, 8, 8, 2, true, 4 + 4 + 7 + 14 + 26 + 52 + 100},  // passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4
        {3, 2, 7, 6, false, 0},                 // no such depth
        {3, 2, 8, 5, false, 0},                 // no such colour type
        {3, 2, 16, 3, false, 0},                // palettes have at most 8 bits
    };
    for (const DeclaredCase& c : cases) {
        EXPECT_EQ(png_declared_data_size(c.width, c.height, c.depth, c.colour_type, c.interlaced), c.bytes)
            << c.width << "x" << c.height << " depth " << c.depth << " type " << c.colour_type;
    }
}

Bytes logo_with_size(std::uint32_t width, std::uint32_t height) {
    Bytes png = file_bytes("data/zunologo.png");
    for (int k = 0; k < 4; ++k) {
        png[16 + k] = static_cast<unsigned char>(width >> (24 - 8 * k));
        png[20 + k] = static_cast<unsigned char>(height >> (24 - 8 * k));
    }
    return png;  // the header's check value is left wrong: only the decoder reads it
}

TEST(PngDataProblem, RefusesImageDataBeyondTheHeaderAndLeavesLessToTheDecoder) {
    EXPECT_EQ(png_data_problem(file_bytes("data/zunologo.png")), "");
    EXPECT_NE(png_data_problem(logo_with_size(1024, 511)).find("inflates to more than the 2093567 bytes"),
              std::string::npos);
    EXPECT_NE(png_data_problem(logo_with_size(64, 32)).find("header of 64x32 pixels"), std::string::npos);
    // Too little data, or a chunk cut off, is the decoder's to report.
    EXPECT_EQ(png_data_problem(logo_with_size(1024, 513)), "");
    Bytes cut = file_bytes("data/zunologo.png");
    cut.resize(cut.size() / 2);
    EXPECT_EQ(png_data_problem(cut), "");
}

// The size a PNG declares, read before anything decodes it: what is no PNG, a header that is not
// the image header, and sizes no picture has are refused; the logo's own header reads as it is.
TEST(PngSize, ReadsTheHeaderOrSaysWhatIsWrong) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;  // "" when the size reads
        std::uint32_t width, height;
    };
    const Bytes logo = file_bytes("data/zunologo.png");
    Bytes not_ihdr = logo;
    not_ihdr[12] = 'X';
    Bytes zero_wide = logo_with_size(0, 512);
    Bytes too_tall = logo_with_size(16, 0x80000000u);
    const Case cases[] = {
        {"the logo", logo, "", 1024, 512},
        {"a header alone", Bytes(logo.begin(), logo.begin() + 24), "", 1024, 512},
        {"empty", Bytes{}, "not a PNG image", 0, 0},
        {"a JPEG's start", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1}, "not a PNG image", 0, 0},
        {"the signature alone", Bytes(logo.begin(), logo.begin() + 8), "damaged PNG: no image header", 0, 0},
        {"another chunk first", not_ihdr, "damaged PNG: no image header", 0, 0},
        {"no width", zero_wide, "damaged PNG: image size 0x512", 0, 0},
        {"a height past 2^31", too_tall, "damaged PNG: image size 16x2147483648", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t width = 0, height = 0;
        std::string reason;
        EXPECT_EQ(png_size(c.bytes, width, height, reason), *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
        if (*c.reason == '\0') {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

// ---- Fonts whose tables run past their end --------------------------------------------------------

// A font library opens a cut-off TrueType file and draws what is past the cut as blanks: every table
// the directory lists must lie in the file. What is no TrueType is the font library's to judge.
TEST(FontTables, EveryListedTableLiesInsideTheFile) {
    const Bytes font = file_bytes("data/vcr.ttf");
    ASSERT_GT(font.size(), 1000u);
    std::string reason;
    EXPECT_TRUE(font_tables_complete(font, reason)) << reason;
    EXPECT_TRUE(font_tables_complete(file_bytes("data/rocketrinder.ttf"), reason)) << reason;

    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;  // the start of the reason; "" when accepted
    };
    Bytes no_directory(font.begin(), font.begin() + 12);
    no_directory[4] = 0x40;  // 16384 tables listed in a 12-byte file
    const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
    const Case cases[] = {
        {"cut in half", Bytes(font.begin(), font.begin() + font.size() / 2), "truncated font: table '"},
        {"cut in its directory", Bytes(font.begin(), font.begin() + 12 + tables * 8), "truncated font: table directory cut off"},
        {"a directory longer than the file", no_directory, "truncated font: table directory cut off"},
        {"a collection cut in its header", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0}, "truncated font collection header"},
        {"a collection pointing past its end", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}, "truncated font: no table directory"},
        {"no TrueType at all", Bytes(64, 'x'), ""},
        {"shorter than any header", Bytes(font.begin(), font.begin() + 11), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reason.clear();
        EXPECT_EQ(font_tables_complete(c.bytes, reason), *c.reason == '\0');
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
}

// ---- The music's first frames -------------------------------------------------------------------

TEST(Mp3Check, TakesMpegAudioAfterTagsAndNamesFilesOfOtherKinds) {
    const Bytes mp3 = file_bytes("data/sunrise.mp3");
    ASSERT_GT(mp3.size(), 100000u);
    // The tag's end, where the first frame starts.
    const std::size_t audio = 10 + ((std::size_t{mp3[6]} << 21) | (std::size_t{mp3[7]} << 14) | (std::size_t{mp3[8]} << 7) | mp3[9]);
    const Bytes frames(mp3.begin() + static_cast<std::ptrdiff_t>(audio), mp3.end());
    std::mt19937 random(3);
    Bytes noise(100000);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    auto after = [](Bytes front, const Bytes& back) {
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    const Bytes some_junk(2000, 0x20);
    const Bytes too_much_junk(70000, 0x20);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;  // "" for none
    };
    const Case cases[] = {
        {"TheSoundtrack", mp3, ""},
        {"FramesWithoutTheTag", frames, ""},
        {"CutInItsFirstFrame", Bytes(mp3.begin(), mp3.begin() + 256), ""},  // the decoder says it is cut off
        {"AfterSomeJunk", after(some_junk, frames), ""},
        {"AfterTooMuchJunk", after(too_much_junk, frames), "not an MP3 file: no MPEG audio frames at its start"},
        {"OnlyATag", Bytes(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(audio)), "not an MP3 file: tags and no audio"},
        {"Noise", noise, "not an MP3 file: no MPEG audio frames at its start"},
        {"OggStream", after(bytes_of("OggS"), noise), "not an MP3 file: an Ogg stream"},
        {"FlacStream", after(bytes_of("fLaC"), noise), "not an MP3 file: a FLAC stream"},
        {"WavFile", after(bytes_of(std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16)), noise), "not an MP3 file: a WAV file"},
        {"Mp4File", after(bytes_of(std::string("\0\0\0\x20" "ftypM4A ", 12)), noise), "not an MP3 file: an MP4 file"},
        {"PngImage", file_bytes("data/zunologo.png"), "not an MP3 file: a PNG image"},
    };
    for (const Case& c : cases) EXPECT_EQ(mp3_stream_problem(c.bytes), c.problem) << c.name;
}

// ---- What a shader may ask of the compiler ------------------------------------------------------

// Ten macros, each `fan` of the one before, used once.
std::string macro_chain(const std::string& first, int fan) {
    std::string source = "#version 110\n#define M0 " + first + "\n";
    for (int level = 1; level < 10; ++level) {
        source += "#define M" + std::to_string(level);
        for (int k = 0; k < fan; ++k) source += " M" + std::to_string(level - 1);
        source += "\n";
    }
    return source + "void main() { gl_FragColor = vec4(M9); }\n";
}

TEST(ShaderLimits, PassesTheTapeSourcesAndHonestMacros) {
    EXPECT_EQ(shader_source_problem(file_bytes("data/vhs.frag")), "");
    EXPECT_EQ(shader_source_problem(file_bytes("data/default.vert")), "");
    std::string honest = "#version 110\n#define PI 3.14159\n#define SQ(x) ((x) * (x))\n#define TAU (2.0 * PI)\n"
                         "#define A A + 1.0\n"  // refers to itself: not expanded again
                         "// #define BOMB in a comment\n/* #define X Y\n #define Y X */\nvoid main() { float s = 0.0;\n";
    for (int k = 0; k < 200; ++k) honest += "s += SQ(TAU * " + std::to_string(k) + ".0) + A;\n";
    honest += "gl_FragColor = vec4(s); }\n";
    EXPECT_EQ(shader_source_problem(bytes_of(honest)), "");
    // Fan 3 over ten levels is 3^9 = 19683 tokens and some expansions: within the bound.
    EXPECT_EQ(shader_source_problem(bytes_of(macro_chain("1.0", 3))), "");
}

TEST(ShaderLimits, RefusesWhatWouldSwampTheCompiler) {
    std::string nested_calls = "#define D(x) (x + x)\nfloat f() { return ";
    for (int k = 0; k < 20; ++k) nested_calls += "D(";
    nested_calls += "1.0" + std::string(20, ')') + "; }\n";
    std::string long_chain = "#define N0 1.0\n";
    for (int k = 1; k <= 40; ++k) long_chain += "#define N" + std::to_string(k) + " N" + std::to_string(k - 1) + "\n";
    long_chain += "float f() { return N40; }\n";
    std::string many = "#version 110\n";
    for (int k = 0; k <= shader_max_macro_definitions; ++k) many += "#define K" + std::to_string(k) + " " + std::to_string(k) + "\n";
    std::string long_plain = "void main() { float s = 0.0;\n";
    for (int k = 0; k < 30000; ++k) long_plain += "s += sin(s);\n";  // 7 tokens a line, no macros
    long_plain += "gl_FragColor = vec4(s); }\n";
    const std::string deep_brackets = "float f() { return " + std::string(150, '(') + "1.0" + std::string(150, ')') + "; }\n";
    struct Case {
        const char* name;
        std::string source;
        const char* problem;
    };
    const Case cases[] = {
        {"TenfoldChain", macro_chain("x", 10), "more than 200000 tokens with its macros expanded"},
        // Twenty tokens through a continued line, threefold over ten levels: 20 x 3^9 is too many.
        {"ChainContinuedOverLines", macro_chain("x \\\n x x x x x x x x x x x x x x x x x x x", 3),
         "more than 200000 tokens with its macros expanded"},
        // Empty macros expand to nothing, yet the preprocessor does the work: the count includes it.
        {"ChainOfEmptyMacros", macro_chain("", 10), "more than 200000 tokens with its macros expanded"},
        {"NestedDoublingCalls", nested_calls, "more than 200000 tokens with its macros expanded"},
        {"LongSourceWithoutMacros", long_plain, "more than 200000 tokens with its macros expanded"},
        {"MacrosFortyDeep", long_chain, "macros nested more than 32 deep"},
        {"TooManyDefinitions", many, "more than 256 macro definitions"},
        {"TokenPasting", "#define CAT(a, b) a ## b\nfloat CAT(f, g);\n", "macro CAT pastes tokens (##)"},
        {"NameOfACallLeftForTheText", "#define D(x) x x\n#define E D\nfloat f = E(E(1.0));\n",
         "macro E expands to the name of a function-like macro"},
        {"UnbalancedBrackets", "#define OPEN (\nfloat f = OPEN 1.0);\n", "macro OPEN has unbalanced brackets"},
        {"BracketsTooDeep", deep_brackets, "brackets nested more than 100 deep"},
        {"DefineWithoutAName", "#define\nvoid main() {}\n", "a #define without a name"},
    };
    for (const Case& c : cases) EXPECT_EQ(shader_source_problem(bytes_of(c.source)), c.problem) << c.name;
}

// ---- Text images within what the picture shows --------------------------------------------------

class TextBounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
    void TearDown() override { TTF_Quit(); }
};

// Every text the design shows, with the font it is shown in.
std::vector<std::pair<const char*, std::string>> design_texts() {
    std::vector<std::pair<const char*, std::string>> texts;
    for (long k = 0; k <= 10; ++k) texts.emplace_back("data/vcr.ttf", tape_status_line(k));
    texts.emplace_back("data/vcr.ttf", play_legend_text);
    for (const char* card : title_card_texts) texts.emplace_back("data/vcr.ttf", card);
    for (const ScrollerMessages* track : {&scroll_text, &scroll_text2}) {
        for (const std::string& message : *track) texts.emplace_back("data/rocketrinder.ttf", message);
    }
    return texts;
}

TEST_F(TextBounds, TheDesignsTextsFitWithRoomToSpare) {
    for (const auto& [path, text] : design_texts()) {
        TTF_Font* font = TTF_OpenFont(path, text_point_size);
        ASSERT_NE(font, nullptr) << path;
        EXPECT_EQ(font_metrics_problem(font), "") << path;
        EXPECT_LE(TTF_FontHeight(font) * 2, text_image_max_height) << path;
        int width = 0, height = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, text.c_str(), &width, &height), 0);
        // A third of the bound at least is left over: a font of wider glyphs would still fit.
        EXPECT_LE(width * 3, text_image_max_width(text) * 2) << text;
        if (!text.empty()) {
            SDL_Surface* surface = render_text_surface(font, text, TextMode::see_through);
            ASSERT_NE(surface, nullptr) << text << ": " << TTF_GetError();
            EXPECT_EQ(surface->w, width);
            EXPECT_LE(surface->h, text_image_max_height);
            SDL_FreeSurface(surface);
        }
        TTF_CloseFont(font);
    }
}

std::string table_edit(const std::string& path, const char* tag, std::size_t offset, std::uint16_t value) {
    Bytes font = file_bytes(path);
    const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
    for (std::size_t i = 0; i < tables; ++i) {
        if (std::equal(font.begin() + 12 + 16 * i, font.begin() + 16 + 16 * i, tag)) {
            const std::size_t at = big_endian_32(font, 12 + 16 * i + 8) + offset;
            font[at] = static_cast<unsigned char>(value >> 8);
            font[at + 1] = static_cast<unsigned char>(value);
        }
    }
    return std::string(font.begin(), font.end());
}

TEST_F(TextBounds, DamagedMetricsAreFoundBeforeAnythingIsImaged) {
    // The design grid shrunk to 16 units: every line some sixty times as high.
    const std::string small_grid = table_edit("data/vcr.ttf", "head", 18, 16);
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(small_grid.data(), static_cast<int>(small_grid.size())), 1,
                                    text_point_size);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font_metrics_problem(font).find("damaged font metrics: a line"), std::string::npos);
    TTF_CloseFont(font);

    // Advance widths of 30000 units: the metrics are sound, each text far too wide.
    const std::string wide = table_edit("data/rocketrinder.ttf", "hmtx", 0, 30000);
    Bytes wide_everywhere(wide.begin(), wide.end());
    const std::size_t tables = (std::size_t{wide_everywhere[4]} << 8) | wide_everywhere[5];
    for (std::size_t i = 0; i < tables; ++i) {
        if (std::equal(wide_everywhere.begin() + 12 + 16 * i, wide_everywhere.begin() + 16 + 16 * i, "hmtx")) {
            const std::size_t at = big_endian_32(wide_everywhere, 12 + 16 * i + 8);
            const std::size_t length = big_endian_32(wide_everywhere, 12 + 16 * i + 12);
            for (std::size_t k = at; k + 4 <= at + length; k += 4) {
                wide_everywhere[k] = 30000 >> 8;
                wide_everywhere[k + 1] = 30000 & 0xff;
            }
        }
    }
    font = TTF_OpenFontRW(SDL_RWFromConstMem(wide_everywhere.data(), static_cast<int>(wide_everywhere.size())), 1,
                          text_point_size);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font_metrics_problem(font), "");
    EXPECT_EQ(render_text_surface(font, scroll_text[0], TextMode::see_through), nullptr);
    EXPECT_NE(std::string(TTF_GetError()).find("damaged font metrics: text \"ZUNO proudly presents VE...\" would be imaged"),
              std::string::npos)
        << TTF_GetError();
    EXPECT_EQ(render_text_image(font, "PLAY >", TextMode::boxed).width, 0);
    TTF_CloseFont(font);
}

}  // namespace
