// The real executable in hostile surroundings: data paths that are no files, files far too large,
// pictures that declare gigabytes, standard streams closed or full, signals while it loads.
// Each run must end soon: with one line naming the file or component and status 1 and no window
// ever mapped, or, when asked to stop, quietly with status 0. CTest runs this program twice: on
// the plain build, and with ZUNO_HOSTILE_SANITIZED=1 on a build of the intro with
// AddressSanitizer and UndefinedBehaviorSanitizer, whose reports would break the one-line rule.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "app/frame_loop.hpp"
#include "geometry/logo.hpp"
#include "support/files.hpp"
#include "support/private_display.hpp"
#include "support/process.hpp"
#include "support/window_picture.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* farewell = "ZUNO-VESK-12 @ VOR2019 - Thanks for watching!\n[]\n";

bool sanitized() {
    const char* flag = std::getenv("ZUNO_HOSTILE_SANITIZED");
    return flag != nullptr && std::string(flag) == "1";
}

// A start-up takes seconds under the sanitizers; a hang takes forever.
constexpr int patience_ms = 60000;

Launch intro_launch(const std::string& working_dir) {
    Launch launch;
    launch.working_dir = working_dir;
    launch.executable = ZUNO_EXECUTABLE;
    launch.extra_env = {"SDL_AUDIODRIVER=dummy"};
    if (sanitized()) {
        launch.executable = ZUNO_SANITIZED_DIR "/zuno-vesk-12";
        // A sanitizer's exit status of its own, so that a report can never pass for status 1.
        // dlclose kept from unloading the libraries SDL opens, so that leak reports name them.
        launch.extra_env.insert(launch.extra_env.end(),
                                {"ASAN_OPTIONS=exitcode=99:detect_leaks=1:verify_asan_link_order=0",
                                 "UBSAN_OPTIONS=print_stacktrace=1",
                                 "LSAN_OPTIONS=suppressions=" ZUNO_SOURCE_DIR "/tools/soak/lsan.supp:print_suppressions=0",
                                 "LD_PRELOAD=" ZUNO_SANITIZED_DIR "/tools/soak/libzuno-keep-libraries.so"});
    }
    return launch;
}

void replace_with_link(const fs::path& path, const fs::path& target) {
    fs::remove(path);
    fs::create_symlink(target, path);
}

// A file of this many bytes that takes no room on disk (a hole, read back as zeros).
void make_sparse(const fs::path& path, std::uintmax_t size) {
    write_bytes(path, "");
    fs::resize_file(path, size);
}

std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The check value of a PNG chunk, over its type and data.
std::uint32_t png_crc(const std::string& type_and_data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : type_and_data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and an image header declaring width x height; then one empty data chunk and
// the end. The header is all the program may read before refusing such a size.
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
    std::string header = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + header + big_endian(png_crc(header)) + big_endian(0) +
           "IDAT" + big_endian(0x35af061e) + big_endian(0) + "IEND" + big_endian(0xae426082);
}

struct HostileCase {
    const char* name;
    const char* file;                      // below data/; nullptr leaves the data as it is
    void (*damage)(const fs::path& path);  // applied to that file
    const char* reason;                    // expected in the line; nullptr: any reason
    Stream out = Stream::captured;
    Stream err = Stream::captured;
    std::vector<std::string> env = {};     // more environment entries
    std::vector<std::pair<int, unsigned long>> limits = {};  // resource limits it starts under
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const HostileCase hostile_cases[] = {
    // Data paths that are no regular files: refused by what they are, never opened or read.
    {"FontIsADirectory", "vcr.ttf", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); },
     "not a regular file (a directory)"},
    {"ShaderIsADirectory", "vhs.frag", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); },
     "not a regular file (a directory)"},
    {"ShaderIsAPipeWithNoWriter", "default.vert", [](const fs::path& p) { fs::remove(p); ::mkfifo(p.c_str(), 0644); },
     "not a regular file (a pipe)"},
    {"ShaderIsASocket", "vhs.frag",
     [](const fs::path& p) {
         fs::remove(p);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         p.string().copy(address.sun_path, sizeof address.sun_path - 1);
         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(fd);
     },
     "not a regular file (a socket)"},
    {"MusicLinksToDevZero", "sunrise.mp3", [](const fs::path& p) { replace_with_link(p, "/dev/zero"); },
     "not a regular file (a character device)"},
    {"PictureLinksToDevUrandom", "zunologo.png", [](const fs::path& p) { replace_with_link(p, "/dev/urandom"); },
     "not a regular file (a character device)"},
    {"FontLinksNowhere", "rocketrinder.ttf", [](const fs::path& p) { replace_with_link(p, "no-such-font.ttf"); },
     "No such file or directory"},
    {"FontLinksToItself", "vcr.ttf", [](const fs::path& p) { replace_with_link(p, "vcr.ttf"); },
     "Too many levels of symbolic links"},

    // Far larger than any honest file of the kind: refused by size before anything is read.
    {"FontFarTooLarge", "rocketrinder.ttf", [](const fs::path& p) { make_sparse(p, std::uintmax_t{40} << 20); },
     "file too large"},
    {"ShaderFarTooLarge", "vhs.frag", [](const fs::path& p) { make_sparse(p, std::uintmax_t{2} << 20); },
     "file too large"},
    {"MusicFarTooLarge", "sunrise.mp3", [](const fs::path& p) { make_sparse(p, std::uintmax_t{1} << 30); },
     "file too large"},
    {"PictureFileFarTooLarge", "zunologo.png", [](const fs::path& p) { make_sparse(p, std::uintmax_t{100} << 20); },
     "file too large"},

    // Pictures judged by their header before any decoding.
    {"PictureDeclaresGigapixels", "zunologo.png", [](const fs::path& p) { write_bytes(p, png_declaring(30000, 30000)); },
     "30000x30000 pixels is larger than the GL's texture size limit"},
    {"PictureWiderThanAnyTexture", "zunologo.png", [](const fs::path& p) { write_bytes(p, png_declaring(100000, 1)); },
     "100000x1 pixels is larger than the GL's texture size limit"},
    {"PictureOverThePixelBudget", "zunologo.png", [](const fs::path& p) { write_bytes(p, png_declaring(8000, 8000)); },
     "8000x8000 pixels is more than the 16777216 pixels allowed"},
    {"PictureOfZeroWidth", "zunologo.png", [](const fs::path& p) { write_bytes(p, png_declaring(0, 512)); },
     "damaged PNG"},
    {"PictureIsNoPng", "zunologo.png", [](const fs::path& p) { write_bytes(p, "GIF89a\x01\x00\x01\x00"); },
     "not a PNG image"},

    // Standard streams closed or full, with a data file missing: the line goes to stderr or
    // nowhere, never into another connection that took the descriptor's place.
    {"StdoutClosed", "vcr.ttf", [](const fs::path& p) { fs::remove(p); }, "No such file or directory",
     Stream::closed},
    {"StderrClosed", "vcr.ttf", [](const fs::path& p) { fs::remove(p); }, nullptr, Stream::captured, Stream::closed},
    {"BothClosed", "vcr.ttf", [](const fs::path& p) { fs::remove(p); }, nullptr, Stream::closed, Stream::closed},
    {"StderrOnAFullDevice", "vcr.ttf", [](const fs::path& p) { fs::remove(p); }, nullptr, Stream::captured,
     Stream::full_device},
    {"StderrIntoABrokenPipe", "vcr.ttf", [](const fs::path& p) { fs::remove(p); }, nullptr, Stream::captured,
     Stream::broken_pipe},

    // The environment picks a video driver that does not exist. (No sound device is no failure:
    // see NoSoundDevice below.)
    {"UnknownVideoDriver", nullptr, nullptr, nullptr, Stream::captured, Stream::captured,
     {"SDL_VIDEODRIVER=no-such-video"}},
    // A GL the display cannot give this program: indirect GLX (as over ssh -X), and no driver at
    // all. The X library's and Mesa's own lines and exit are not heard: one line of the program's.
    {"IndirectGl", nullptr, nullptr, "renders indirectly", Stream::captured, Stream::captured,
     {"LIBGL_ALWAYS_INDIRECT=1"}},
    {"NoGlDriver", nullptr, nullptr, "OpenGL driver could", Stream::captured, Stream::captured,
     {"LIBGL_DRIVERS_PATH=/nonexistent"}},

    // With no sound device the music file is still loaded and checked: the one line is about the
    // file, with no word of the missing sound, which would have been a warning on a good start.
    {"NoSoundDeviceAndNoMusic", "sunrise.mp3", [](const fs::path& p) { fs::remove(p); }, "No such file or directory",
     Stream::captured, Stream::captured, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/nonexistent/alsa.conf"}},
    {"NoSoundDeviceAndMusicWithNoAudio", "sunrise.mp3", [](const fs::path& p) { write_bytes(p, std::string(4096, 'x')); },
     nullptr, Stream::captured, Stream::captured, {"SDL_AUDIODRIVER=no-such-audio"}},
};

// ---- Data that passes the file checks but is hostile inside, made from the real files ----------

std::uint32_t read_big_endian(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) | static_cast<unsigned char>(bytes[at + 3]);
}

// Where a TrueType table starts and how long it is, from the font's table directory.
std::pair<std::size_t, std::size_t> font_table(const std::string& font, const char* tag) {
    const std::size_t tables = (std::size_t{static_cast<unsigned char>(font[4])} << 8) | static_cast<unsigned char>(font[5]);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (font.compare(record, 4, tag) == 0) return {read_big_endian(font, record + 8), read_big_endian(font, record + 12)};
    }
    ADD_FAILURE() << "no table " << tag;
    return {0, 0};
}

void put_16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xff);
}

// A two-byte edit: the font's design grid of 16 units to the em, the least the font library
// takes, so that every glyph and line is scaled up some sixty times.
void font_of_sixteen_units(const fs::path& p) {
    std::string font = read_bytes(p);
    put_16(font, font_table(font, "head").first + 18, 16);
    write_bytes(p, font);
}

// The largest ascender, in both places a font library may take it from (hhea, and OS/2's
// typographic and Windows ascenders).
void font_of_largest_ascender(const fs::path& p) {
    std::string font = read_bytes(p);
    put_16(font, font_table(font, "hhea").first + 4, 32767);
    const std::size_t os2 = font_table(font, "OS/2").first;
    put_16(font, os2 + 68, 32767);
    put_16(font, os2 + 74, 32767);
    write_bytes(p, font);
}

// Random bytes over the horizontal metrics: advance widths of up to 65535 units a glyph.
void font_of_random_advances(const fs::path& p) {
    std::string font = read_bytes(p);
    const auto [at, length] = font_table(font, "hmtx");
    std::mt19937 random(12);
    for (std::size_t i = at; i < at + length; ++i) font[i] = static_cast<char>(random() & 0xff);
    write_bytes(p, font);
}

// The real shader with macros in front of its code: `chain` defines them, `use` calls them.
void shader_with_macros(const fs::path& p, const std::string& chain, const std::string& use) {
    const std::string source = read_bytes(p);
    const std::size_t body = source.find('\n') + 1;  // after #version
    write_bytes(p, source.substr(0, body) + chain + use + source.substr(body));
}

// Ten macros, each ten of the one before: 10^10 tokens from some 300 bytes.
void shader_of_nested_macros(const fs::path& p) {
    std::string chain = "#define A x+x+x+x+x+x+x+x+x+x\n";
    for (char m = 'B'; m <= 'J'; ++m) {
        chain += std::string("#define ") + m + " ";
        for (int k = 0; k < 10; ++k) chain += std::string(k > 0 ? "+" : "") + static_cast<char>(m - 1);
        chain += "\n";
    }
    shader_with_macros(p, chain, "float zz(float x) { return J; }\n");
}

// One doubling macro called inside itself 24 deep in the code: 2^24 tokens.
void shader_of_nested_calls(const fs::path& p) {
    std::string call = "1.0";
    for (int k = 0; k < 24; ++k) call = "D(" + call + ")";
    shader_with_macros(p, "#define D(x) (x+x)\n", "float zz() { return " + call + "; }\n");
}

// The real logo with its header shrunk to 64x32 pixels and its image data kept: the data inflates
// to the 1024x512 picture, some 250 times what the header declares.
void picture_of_shrunk_header(const fs::path& p) {
    std::string png = read_bytes(p);
    const std::string size = big_endian(64) + big_endian(32);
    png.replace(16, 8, size);
    png.replace(29, 4, big_endian(png_crc(png.substr(12, 17))));
    write_bytes(p, png);
}

// Two seconds of the real soundtrack as Ogg Vorbis, under the MP3's name.
void music_as_ogg(const fs::path& p) {
    const fs::path ogg = p.parent_path() / "sunrise.ogg";
    run_command("ffmpeg -v error -nostdin -i '" + p.string() + "' -t 2 -c:a libvorbis -f ogg -y '" + ogg.string() + "'");
    fs::rename(ogg, p);
}

// Resource limits: a start under them says which one is too small, before a library fails
// somewhere deep with a message that names something else ("no display found", an abort).
const HostileCase limited_cases[] = {
    {"AddressSpaceOf400MB", nullptr, nullptr,
     "memory: the limit on address space (ulimit -v) is 390 MiB, and the window system, the GL and the "
     "picture need 468 MiB at least",
     Stream::captured, Stream::captured, {}, {{RLIMIT_AS, 400000ul * 1024}}},
    {"FourFileDescriptors", nullptr, nullptr, "file descriptors: only", Stream::captured, Stream::captured, {},
     {{RLIMIT_NOFILE, 4}}},
    {"FiveFileDescriptors", nullptr, nullptr, "file descriptors: only", Stream::captured, Stream::captured, {},
     {{RLIMIT_NOFILE, 5}}},
};

const HostileCase crafted_data_cases[] = {
    {"FontOfSixteenUnitsToTheEm", "vcr.ttf", font_of_sixteen_units, "damaged font metrics"},
    {"FontOfTheLargestAscender", "rocketrinder.ttf", font_of_largest_ascender, "damaged font metrics"},
    {"FontOfRandomAdvanceWidths", "rocketrinder.ttf", font_of_random_advances, "damaged font metrics"},
    {"TapeFontOfRandomAdvanceWidths", "vcr.ttf", font_of_random_advances, "damaged font metrics"},
    {"ShaderOfNestedMacros", "vhs.frag", shader_of_nested_macros, "more than 200000 tokens with its macros expanded"},
    {"ShaderOfNestedMacroCalls", "default.vert", shader_of_nested_calls, "more than 200000 tokens with its macros expanded"},
    {"PictureDataInflatingPastItsHeader", "zunologo.png", picture_of_shrunk_header,
     "its image data inflates to more than the 8224 bytes that its header of 64x32 pixels declares"},
    {"MusicThatIsAnOggStream", "sunrise.mp3", music_as_ogg, "not an MP3 file: an Ogg stream"},
};

// Each suite on an X server of its own, so that the window checks see only this intro.
class OnPrivateDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = start_private_display(); }
    static void TearDownTestSuite() { stop_private_display(display); }
    static PrivateDisplay display;
};
PrivateDisplay OnPrivateDisplay::display;

class Hostile : public OnPrivateDisplay, public ::testing::WithParamInterface<HostileCase> {};

// A copy of the data directory in a fresh temporary folder.
fs::path data_copy() {
    const fs::path root = make_temp_dir("zuno-hostile");
    fs::copy(fs::path(ZUNO_SOURCE_DIR) / "data", root / "data");
    return root;
}

// Starts the intro, waits for it to end and says whether a window was mapped meanwhile; `root`
// (the case's own folder) is removed once it has ended.
struct RefusedStart {
    IntroExit result;
    bool mapped = false;
};
RefusedStart run_refused_start(const Launch& launch, const fs::path& root) {
    MapWatch watch = watch_for_mapped_windows();
    RefusedStart run;
    if (watch.display == nullptr) {
        ADD_FAILURE() << "cannot watch the X server's windows";
        return run;
    }
    RunningIntro intro = start_intro(launch);
    run.result = wait_intro(intro, patience_ms);
    run.mapped = window_was_mapped(watch);
    fs::remove_all(root);
    return run;
}

// A start that must end at once: no hang, no signal, status 1, no window.
void expect_refused(const RefusedStart& run, const char* hang_means) {
    const IntroExit& result = run.result;
    ASSERT_FALSE(result.timed_out) << "still running: " << hang_means;
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_FALSE(run.mapped) << "a window was shown";
}

TEST_P(Hostile, EndsWithOneLineAndStatusOneAndShowsNoWindow) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const HostileCase& c = GetParam();
    const fs::path root = data_copy();
    if (c.file != nullptr) c.damage(root / "data" / c.file);

    Launch launch = intro_launch(root.string());
    launch.out = c.out;
    launch.err = c.err;
    // The later entry wins in the child's environment: SDL_AUDIODRIVER can be replaced.
    launch.extra_env.insert(launch.extra_env.end(), c.env.begin(), c.env.end());
    launch.limits = c.limits;
    for (const auto& [resource, value] : c.limits) {
        if (resource == RLIMIT_AS && sanitized())
            GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory and cannot start under an "
                            "address-space limit";
        if (resource == RLIMIT_NOFILE && value < 5 && sanitized())
            GTEST_SKIP() << "the sanitizers' runtime needs a descriptor of its own to read the memory map, and "
                            "reports falsely without it";
    }

    const RefusedStart run = run_refused_start(launch, root);
    expect_refused(run, "it hangs");
    if (HasFatalFailure()) return;
    const IntroExit& result = run.result;
    EXPECT_EQ(result.out, "");
    if (c.err != Stream::captured) return;

    const std::string& err = result.err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line:\n" << err;
    const std::string prefix = std::string("zuno-vesk-12: ") + (c.file != nullptr ? "data/" + std::string(c.file) + ": " : "");
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    EXPECT_GT(err.size(), prefix.size() + 2) << "no reason given: " << err;
    if (c.reason != nullptr) {
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(hostile_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CraftedData, Hostile, ::testing::ValuesIn(crafted_data_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Limits, Hostile, ::testing::ValuesIn(limited_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Under any memory limit from about half a GiB up, the show runs: the GL gets as many threads as
// fit. LP_NUM_THREADS=32 is a machine of 32 cores, whatever this one has; these limits crashed the
// GL inside its context creation, or failed to start the audio thread, before.
struct MemoryCase {
    const char* name;
    unsigned long limit_mib;
    int resource;
    std::vector<std::string> env;
    bool two_cores;  // bound to two cores, as a small machine is
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

const MemoryCase memory_cases[] = {
    {"AddressSpaceOf1GiB", 1024, RLIMIT_AS, {}, false},
    {"AddressSpaceOf1GiBWith32GlThreads", 1024, RLIMIT_AS, {"LP_NUM_THREADS=32"}, false},
    {"AddressSpaceOf1171MiBWith16GlThreads", 1171, RLIMIT_AS, {"LP_NUM_THREADS=16"}, false},
    {"AddressSpaceOf1200MiBWith8GlThreads", 1200, RLIMIT_AS, {"LP_NUM_THREADS=8"}, false},
    {"AddressSpaceOf2441MiBWith32GlThreads", 2441, RLIMIT_AS, {"LP_NUM_THREADS=32"}, false},
    {"AddressSpaceOfHalfAGiB", 512, RLIMIT_AS, {}, false},
    {"AddressSpaceOf1GiBOnTwoCores", 1024, RLIMIT_AS, {}, true},
    {"DataOf1GiBWith32GlThreads", 1024, RLIMIT_DATA, {"LP_NUM_THREADS=32"}, false},
};

class MemoryLimited : public OnPrivateDisplay, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryLimited, TheShowRunsToItsEnd) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const MemoryCase& c = GetParam();
    if (sanitized())
        GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory and cannot start under a memory limit";
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.extra_env.insert(launch.extra_env.end(), c.env.begin(), c.env.end());
    launch.limits = {{c.resource, c.limit_mib << 20}};
    launch.args = {"--start", "358.5"};  // full screen, to the end by itself
    if (c.two_cores) {
        if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core only";
        launch.args.insert(launch.args.begin(), {"-c", "0,1", launch.executable});
        launch.executable = "/usr/bin/taskset";
    }
    RunningIntro intro = start_intro(launch);
    const IntroExit result = wait_intro(intro, patience_ms);
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "") << "a show that ends by itself says nothing";
}

INSTANTIATE_TEST_SUITE_P(Memory, MemoryLimited, ::testing::ValuesIn(memory_cases),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

// ---- An installed copy -------------------------------------------------------------------------

struct InstalledCase {
    const char* name;
    void (*damage)(const fs::path& home);  // applied to <prefix>/share/zuno-vesk-12
    const char* named;                     // the path the line names, below the prefix
    const char* reason;
};

void PrintTo(const InstalledCase& c, std::ostream* out) { *out << c.name; }

const InstalledCase installed_cases[] = {
    {"DataFolderMissing", [](const fs::path& home) { fs::remove_all(home / "data"); }, "share/zuno-vesk-12/data",
     "No such file or directory"},
    {"DataHomeMissing", [](const fs::path& home) { fs::remove_all(home); }, "share/zuno-vesk-12/data",
     "No such file or directory"},
    {"DataFolderIsAFile", [](const fs::path& home) { fs::remove_all(home / "data"); write_bytes(home / "data", "x"); },
     "share/zuno-vesk-12/data", "not a directory"},
    {"FontCutInHalf",
     [](const fs::path& home) {
         const std::string font = read_bytes(home / "data" / "vcr.ttf");
         write_bytes(home / "data" / "vcr.ttf", font.substr(0, font.size() / 2));
     },
     "share/zuno-vesk-12/data/vcr.ttf", "truncated font"},
};

class Installed : public OnPrivateDisplay, public ::testing::WithParamInterface<InstalledCase> {};

// The intro copied into an installed layout (<prefix>/games and <prefix>/share/zuno-vesk-12/data)
// and started from a folder that holds a good data/ of its own: it reads its own data or none, and
// names what is wrong by its real path.
TEST_P(Installed, NamesTheRealPathAndNeverFallsBackOnTheWorkingDirectory) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const InstalledCase& c = GetParam();
    const fs::path root = data_copy();  // the working directory, with a good data/
    const fs::path prefix = root / "prefix";
    fs::create_directories(prefix / "games");
    fs::create_directories(prefix / "share" / "zuno-vesk-12");
    fs::copy(fs::path(ZUNO_SOURCE_DIR) / "data", prefix / "share" / "zuno-vesk-12" / "data");
    Launch launch = intro_launch(root.string());
    fs::copy_file(launch.executable, prefix / "games" / "zuno-vesk-12");
    launch.executable = (prefix / "games" / "zuno-vesk-12").string();
    c.damage(prefix / "share" / "zuno-vesk-12");

    const RefusedStart run = run_refused_start(launch, root);
    expect_refused(run, "it fell back on the working directory's data");
    if (HasFatalFailure()) return;
    const IntroExit& result = run.result;
    const std::string line = "zuno-vesk-12: " + (prefix / c.named).string() + ": ";
    EXPECT_EQ(result.err.rfind(line + c.reason, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line:\n" << result.err;
}

INSTANTIATE_TEST_SUITE_P(InstalledCopy, Installed, ::testing::ValuesIn(installed_cases),
                         [](const ::testing::TestParamInfo<InstalledCase>& info) { return std::string(info.param.name); });

// ---- The tools that run the intro's start-up -----------------------------------------------------

struct ToolCase {
    const char* name;
    const char* executable;
    std::vector<std::string> args;
    const char* program;  // the name its failures are reported under
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

const ToolCase tools[] = {
    {"Capture", ZUNO_CAPTURE, {"--still", "30", "--out", "still.png"}, "zuno-capture"},
    {"Bench", ZUNO_BENCH, {"--alternatives", "--samples", "1"}, "zuno-bench"},
};

class ToolName : public OnPrivateDisplay, public ::testing::WithParamInterface<ToolCase> {};

// A tool that stops on damaged data says so under its own name, not the intro's.
TEST_P(ToolName, ReportsDamagedDataUnderItsOwnName) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const ToolCase& c = GetParam();
    const fs::path root = data_copy();
    fs::remove(root / "data" / "vcr.ttf");
    Launch launch;
    launch.executable = c.executable;
    launch.working_dir = root.string();
    launch.args = c.args;
    RunningIntro tool = start_intro(launch);
    const IntroExit result = wait_intro(tool, patience_ms);
    fs::remove_all(root);

    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string(c.program) + ": data/vcr.ttf: No such file or directory\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolName, ::testing::ValuesIn(tools),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// The tools' command lines are judged as the intro's is: one line that says what is wrong with the
// value, stray arguments in the order given, status 2.
TEST(ToolCommandLine, BadValuesAreNamedForWhatTheyAre) {
    struct Bad {
        const char* executable;
        std::vector<std::string> args;
        const char* says;
    };
    const Bad bad[] = {
        {ZUNO_BENCH, {"--samples", "1e3"}, "zuno-bench: --samples: '1e3' is not a whole number from 1 to 10000\n"},
        {ZUNO_BENCH, {"--startup-runs", "x"}, "zuno-bench: --startup-runs: 'x' is not a whole number from 1 to 10000\n"},
        {ZUNO_BENCH, {"--quick", "a", "b"}, "zuno-bench: The following arguments were not expected: a b\n"},
        {ZUNO_CAPTURE, {"--mp4", "a.mp4", "--", "--from", "5"},
         "zuno-capture: The following arguments were not expected: -- --from 5\n"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.front());
        Launch launch;
        launch.executable = b.executable;
        launch.working_dir = ZUNO_SOURCE_DIR;
        launch.args = b.args;
        RunningIntro tool = start_intro(launch);
        const IntroExit result = wait_intro(tool, patience_ms);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string(b.says) + "Run with --help for more information.\n");
    }
}

// ---- Requests to stop --------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase quit_signals[] = {{"Terminate", SIGTERM}, {"Interrupt", SIGINT}, {"HangUp", SIGHUP}};

class QuitRequest : public OnPrivateDisplay, public ::testing::WithParamInterface<SignalCase> {};

// Sent once the program has created its (hidden) window, that is while it loads the music, the
// fonts, the picture and the shaders: it stops there, before the window is ever mapped.
TEST_P(QuitRequest, DuringStartUpEndsQuietlyBeforeAnyWindowIsShown) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    MapWatch watch = watch_for_mapped_windows();
    ASSERT_NE(watch.display, nullptr);
    RunningIntro intro = start_intro(intro_launch(ZUNO_SOURCE_DIR));
    const bool created = wait_for_window_created(watch, patience_ms);
    if (created) ::kill(intro.pid, GetParam().signal);
    const IntroExit result = wait_intro(intro, patience_ms);
    const bool mapped = window_was_mapped(watch);

    ASSERT_TRUE(created) << "no window was created\n" << result.err;
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(mapped) << "a window was shown";
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

// Once the frames run, the same request ends the run as closing the window does.
TEST_P(QuitRequest, WhileRunningEndsWithTheFarewell) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    RunningIntro intro = start_intro(intro_launch(ZUNO_SOURCE_DIR));
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    if (shown) ::kill(intro.pid, GetParam().signal);
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, farewell);
    EXPECT_EQ(result.err, "");
}

class Nohup : public OnPrivateDisplay {};

// Started with hang-up ignored (nohup), the program keeps ignoring it, and runs on.
TEST_F(Nohup, HangUpIgnoredFromTheStartStaysIgnored) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.hangup_ignored = true;
    RunningIntro intro = start_intro(launch);
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    bool running_after_hangup = false;
    if (shown) {
        ::kill(intro.pid, SIGHUP);
        // A quit request ends the run within a frame or two; a second is plenty to see it would.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        running_after_hangup = ::waitpid(intro.pid, nullptr, WNOHANG) == 0;
        close_window("ZUNO-VESK-12");
    }
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    EXPECT_TRUE(running_after_hangup) << "a hang-up ignored from the start was acted on";
    ASSERT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, farewell);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitRequest, ::testing::ValuesIn(quit_signals),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// ---- A frame that never finishes ---------------------------------------------------------------

// The real tape shader with an endless loop before its last line: every pixel of every frame
// spins for hours, and the GL call that waits for the frame does not return.
void shader_that_never_finishes(const fs::path& p) {
    std::string source = read_bytes(p);
    const std::size_t last = source.rfind("    gl_FragColor");
    // The GL may cut a shader's loops short (llvmpipe stops after 65535 turns in all, and a
    // frame of one sine a turn then finishes within seconds on many cores): each turn is long.
    std::string spin = "    float spin = beat;\n    while (spin > -1.0) {\n";
    for (int i = 0; i < 256; ++i) spin += "        spin = sin(spin) + 1.0;\n";
    source.insert(last, spin + "    }\n    rgb.r += spin;\n");
    write_bytes(p, source);
}

enum class Ask { signal_terminate, signal_interrupt, signal_hang_up, escape, close_window };

struct StuckCase {
    const char* name;
    Ask ask;
    int status;
    const char* line;  // the one line on stderr; "" for none
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

const StuckCase stuck_cases[] = {
    {"Terminate", Ask::signal_terminate, 0, ""},
    {"Interrupt", Ask::signal_interrupt, 0, ""},
    {"HangUp", Ask::signal_hang_up, 0, ""},
    {"Escape", Ask::escape, 0, ""},
    // Its close message reaches only the stuck loop: the bound on one frame ends the run.
    {"WindowClosed", Ask::close_window, 1,
     "zuno-vesk-12: OpenGL: a frame did not finish within 30 s; ended without it\n"},
};

class StuckFrame : public OnPrivateDisplay, public ::testing::WithParamInterface<StuckCase> {};

// CPU time, in clock ticks, that the GL's rasteriser threads (llvmpipe-N) of a process have used.
long rasteriser_ticks(pid_t pid) {
    long ticks = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        if (read_bytes(task.path() / "comm").rfind("llvmpipe", 0) != 0) continue;
        const std::string stat = read_bytes(task.path() / "stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k) {
            if (k == 14) utime = std::stol(field);
            if (k == 15) stime = std::stol(field);
        }
        ticks += utime + stime;
    }
    return ticks;
}

// Waits until the shader has spun for a second of CPU: the first frame is in the GL and stuck.
bool wait_until_stuck_in_a_frame(pid_t pid, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (rasteriser_ticks(pid) >= ::sysconf(_SC_CLK_TCK)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The window is shown, its first frame never finishes. A request to end the run still ends it, with
// the farewell, as a run that is not stuck ends.
TEST_P(StuckFrame, EndsOnRequestWithTheFarewell) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const StuckCase& c = GetParam();
    const fs::path root = data_copy();
    shader_that_never_finishes(root / "data" / "vhs.frag");
    RunningIntro intro = start_intro(intro_launch(root.string()));
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    const bool stuck = shown && wait_until_stuck_in_a_frame(intro.pid, patience_ms);
    if (stuck) {
        switch (c.ask) {
        case Ask::signal_terminate: ::kill(intro.pid, SIGTERM); break;
        case Ask::signal_interrupt: ::kill(intro.pid, SIGINT); break;
        case Ask::signal_hang_up: ::kill(intro.pid, SIGHUP); break;
        case Ask::escape: run_command("xdotool key Escape"); break;
        case Ask::close_window: close_window("ZUNO-VESK-12"); break;
        }
    }
    // A stuck run used to ignore every request for good; the bound here only keeps a failure short.
    const IntroExit result = wait_intro(intro, patience_ms + (c.ask == Ask::close_window ? 60000 : 0));
    fs::remove_all(root);

    ASSERT_TRUE(shown) << result.err;
    ASSERT_TRUE(stuck) << "the shader never ran";
    ASSERT_FALSE(result.timed_out) << "the request was ignored";
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, farewell);
    EXPECT_EQ(result.err, c.line);
}

INSTANTIATE_TEST_SUITE_P(Stuck, StuckFrame, ::testing::ValuesIn(stuck_cases),
                         [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

// ---- Alt+Enter storms ------------------------------------------------------------------------------

class AltEnterStorm : public OnPrivateDisplay {};

// Bursts of Alt+Enter with no window manager to pace them: after each, whatever size the window
// is left at, the picture is drawn for that size. Presses 2 to 16 ms apart, an even and an odd
// number at each pace (SDL takes a release and a press of the same key closer than 2 ms for the
// keyboard's auto-repeat and ignores it).
TEST_F(AltEnterStorm, LeavesThePictureFittingTheWindow) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.args = {"--window", "--start", "60"};
    RunningIntro intro = start_intro(launch);
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    std::string why;
    const bool fitting_before = shown && wait_for_fitting_picture(why);
    std::vector<std::string> failures;
    if (fitting_before) {
        for (int delay_ms : {4, 2, 8, 16}) {
            for (int presses : {40, 41}) {
                std::string keys;
                for (int i = 0; i < presses; ++i) keys += " alt+Return";
                run_command("xdotool key --delay " + std::to_string(delay_ms) + keys);
                if (!wait_for_fitting_picture(why))
                    failures.push_back(std::to_string(presses) + " presses " + std::to_string(delay_ms) +
                                       " ms apart: " + why);
            }
        }
    }
    run_command("xdotool key Escape");
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    EXPECT_TRUE(fitting_before) << "before any burst: " << why;
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, farewell);
    EXPECT_EQ(result.err, "");
}

// ---- The window destroyed by another program ------------------------------------------------------

class WindowDestroyed : public OnPrivateDisplay {};

TEST_F(WindowDestroyed, EndsTheRunWithTheFarewellAndOneLine) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    RunningIntro intro = start_intro(intro_launch(ZUNO_SOURCE_DIR));
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    bool destroyed = false;
    if (shown) {
        // Another client (this test) destroys the intro's window.
        Display* other = XOpenDisplay(nullptr);
        if (other != nullptr) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count);
            for (unsigned i = 0; i < count; ++i) {
                char* name = nullptr;
                if (XFetchName(other, children[i], &name) != 0 && name != nullptr) {
                    if (std::string(name) == "ZUNO-VESK-12") {
                        XDestroyWindow(other, children[i]);
                        destroyed = true;
                    }
                    XFree(name);
                }
            }
            if (children != nullptr) XFree(children);
            XSync(other, False);
            XCloseDisplay(other);
        }
    }
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    ASSERT_TRUE(destroyed);
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, farewell);
    EXPECT_EQ(result.err.rfind("zuno-vesk-12: window system: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("destroyed by another program"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line:\n" << result.err;
}

// ---- Stopped and continued ------------------------------------------------------------------------

// The beats of the farewell's list.
std::vector<double> tapped_beats(const std::string& out) {
    std::vector<double> beats;
    const std::size_t open = out.find('[');
    if (open == std::string::npos) return beats;
    std::size_t at = open + 1;
    while (at < out.size() && out[at] != ']') {
        std::size_t used = 0;
        beats.push_back(std::stod(out.substr(at), &used));
        at += used;
        while (at < out.size() && (out[at] == ',' || out[at] == ' ')) ++at;
    }
    return beats;
}

struct StopCase {
    const char* name;
    int stopped_s;  // how long the process is stopped between the two taps
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase stop_cases[] = {{"NotStopped", 0}, {"StoppedForSixSeconds", 6}};

class StopAndContinue : public OnPrivateDisplay, public ::testing::WithParamInterface<StopCase> {};

// Space is tapped, the process is stopped and continued (as Ctrl+Z and fg do), then Space again: the
// beats between the taps are the music's, so the stop does not count; without a stop they are the
// wall clock's. A tap lands within a frame or two of its key, hence the slack of three beats.
TEST_P(StopAndContinue, KeepsThePictureWithTheMusic) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const StopCase& c = GetParam();
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.args = {"--window"};
    RunningIntro intro = start_intro(launch);
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    double between_s = 0.0;
    if (shown) {
        run_command("xdotool search --name '^ZUNO-VESK-12$' windowfocus --sync");
        run_command("xdotool key space");
        const auto first = std::chrono::steady_clock::now();
        if (c.stopped_s > 0) {
            ::kill(intro.pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::seconds(c.stopped_s));
            ::kill(intro.pid, SIGCONT);
        }
        // Running on long enough for several looks at the music, however slow the frames.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        run_command("xdotool key space");
        between_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
        run_command("xdotool key Escape");
    }
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<double> beats = tapped_beats(result.out);
    ASSERT_EQ(beats.size(), 2u) << result.out;
    const double music_beats = (between_s - c.stopped_s) / 0.6;
    EXPECT_NEAR(beats[1] - beats[0], music_beats, 3.0)
        << "between the taps: " << between_s << " s, stopped " << c.stopped_s << " s";
}

INSTANTIATE_TEST_SUITE_P(Process, StopAndContinue, ::testing::ValuesIn(stop_cases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- A farewell with nowhere to go -------------------------------------------------------------

struct FarewellCase {
    const char* name;
    Stream out;
    const char* reason;
};

void PrintTo(const FarewellCase& c, std::ostream* out) { *out << c.name; }

const FarewellCase lost_farewells[] = {
    {"StdoutClosed", Stream::closed, "Bad file descriptor"},
    {"StdoutOnAFullDevice", Stream::full_device, "No space left on device"},
    {"StdoutIntoABrokenPipe", Stream::broken_pipe, "Broken pipe"},
};

class LostFarewell : public OnPrivateDisplay, public ::testing::WithParamInterface<FarewellCase> {};

// The user closes the window; the two lines cannot be written. The program says so on stderr and
// ends with status 1, whole: a broken pipe does not kill it.
TEST_P(LostFarewell, IsReportedOnStderrWithStatusOne) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.out = GetParam().out;
    RunningIntro intro = start_intro(launch);
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    if (shown) close_window("ZUNO-VESK-12");
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, std::string("zuno-vesk-12: standard output: ") + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Streams, LostFarewell, ::testing::ValuesIn(lost_farewells),
                         [](const ::testing::TestParamInfo<FarewellCase>& info) { return std::string(info.param.name); });

class LostHelp : public ::testing::TestWithParam<FarewellCase> {};

// --help and --version with nowhere to go say why, as the farewell does, with status 1.
TEST_P(LostHelp, IsReportedOnStderrWithTheReason) {
    for (const char* asked : {"--help", "--version"}) {
        SCOPED_TRACE(asked);
        Launch launch = intro_launch(ZUNO_SOURCE_DIR);
        launch.args = {asked};
        launch.out = GetParam().out;
        RunningIntro intro = start_intro(launch);
        const IntroExit result = wait_intro(intro, patience_ms);
        ASSERT_FALSE(result.timed_out);
        ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, std::string("zuno-vesk-12: standard output: ") + GetParam().reason + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, LostHelp, ::testing::ValuesIn(lost_farewells),
                         [](const ::testing::TestParamInfo<FarewellCase>& info) { return std::string(info.param.name); });

// ---- No sound device ---------------------------------------------------------------------------

struct NoSoundCase {
    const char* name;
    std::vector<std::string> env;
    const char* reason;  // in the warning
};

void PrintTo(const NoSoundCase& c, std::ostream* out) { *out << c.name; }

const NoSoundCase no_sound_devices[] = {
    // The sound library with no configuration: its one device cannot open.
    {"AlsaWithNoDevice", {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/nonexistent/alsa.conf"},
     "ALSA: Couldn't open audio device"},
    // A driver that exists and starts, but whose device fails to open.
    {"DiskDriverWithNowhereToWrite", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw"},
     "/nonexistent/dir/audio.raw"},
    // A sound server that is not there, and a driver that does not exist: no audio at all.
    {"SoundServerNotRunning", {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent/pulse"}, "audio device: "},
    {"UnknownAudioDriver", {"SDL_AUDIODRIVER=no-such-audio"}, "no-such-audio"},
};

class NoSoundDevice : public OnPrivateDisplay, public ::testing::WithParamInterface<NoSoundCase> {};

std::vector<double> beat_list(const std::string& line) {
    std::vector<double> beats;
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return beats;
    std::size_t at = 1;
    while (at < line.size() - 1) {
        const std::size_t end = std::min(line.find(',', at), line.size() - 1);
        beats.push_back(std::stod(line.substr(at, end - at)));
        at = end + 1;
    }
    return beats;
}

// Waits until the window shows a lit picture that differs from `before`: a frame drawn after it.
WindowShot wait_for_new_frame(const std::vector<std::uint32_t>& before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    for (;;) {
        WindowShot shot = grab_window("ZUNO-VESK-12");
        std::size_t lit = 0;
        for (std::uint32_t p : shot.pixels) lit += p != 0;
        if (shot.found && lit > shot.pixels.size() / 4 && shot.pixels != before) return shot;
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The show runs on its clock without sound: one warning line naming the reason, frames that
// follow each other (two Spaces a frame apart record two beats), and Escape's farewell, status 0.
TEST_P(NoSoundDevice, RunsWithoutSoundAfterOneWarning) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const NoSoundCase& c = GetParam();
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.extra_env.insert(launch.extra_env.end(), c.env.begin(), c.env.end());
    launch.args = {"--window", "480x270", "--start", "150"};
    RunningIntro intro = start_intro(launch);
    const bool shown = wait_for_window("ZUNO-VESK-12", patience_ms);
    bool frames_followed = false;
    if (shown) {
        const WindowShot first = wait_for_new_frame({});
        run_command("xdotool key space");
        // A frame that takes the first Space may have begun before it was sent: two frames after
        // a look taken since, the second began after it.
        const WindowShot since = grab_window("ZUNO-VESK-12");
        const WindowShot next = wait_for_new_frame(since.pixels);
        frames_followed = first.found && next.found && wait_for_new_frame(next.pixels).found;
        run_command("xdotool key space");
        run_command("xdotool key Escape");
    }
    const IntroExit result = wait_intro(intro, patience_ms);

    ASSERT_TRUE(shown) << result.err;
    EXPECT_TRUE(frames_followed) << "no picture, or it stood still";
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string caption = std::string(zuno_end_caption) + "\n";
    ASSERT_EQ(result.out.rfind(caption, 0), 0u) << result.out;
    ASSERT_EQ(result.out.back(), '\n');
    const std::vector<double> beats = beat_list(result.out.substr(caption.size(), result.out.size() - caption.size() - 1));
    ASSERT_EQ(beats.size(), 2u) << result.out;
    EXPECT_GE(beats[0], 150.0);
    EXPECT_GT(beats[1], beats[0]) << "the clock did not move between two frames";

    const std::string& err = result.err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line:\n" << err;
    EXPECT_EQ(err.rfind("zuno-vesk-12: audio device: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(err.find("; the show runs without sound\n"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Sound, NoSoundDevice, ::testing::ValuesIn(no_sound_devices),
                         [](const ::testing::TestParamInfo<NoSoundCase>& info) { return std::string(info.param.name); });

// ---- A GL without framebuffer objects ------------------------------------------------------

// Mesa told to offer GL 2.1 without the framebuffer extension: the read-back path, whose window
// is the picture's own 1920x1080.
const std::vector<std::string> gl_without_framebuffer_objects = {"MESA_GL_VERSION_OVERRIDE=2.1",
                                                                  "MESA_EXTENSION_OVERRIDE=-GL_ARB_framebuffer_object"};

class SmallScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = start_private_display("1366x768x24"); }
    static void TearDownTestSuite() { stop_private_display(display); }
    static PrivateDisplay display;
};
PrivateDisplay SmallScreen::display;

// On a screen smaller than the picture the window would show its corner only: one line instead,
// full screen or in a window, and no window shown.
TEST_F(SmallScreen, ReadBackPathSaysWhyThePictureCannotBeShownWhole) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--start", "359"}, std::vector<std::string>{"--window", "960x540", "--start", "359"}}) {
        SCOPED_TRACE(args.size());
        Launch launch = intro_launch(ZUNO_SOURCE_DIR);
        launch.extra_env.insert(launch.extra_env.end(), gl_without_framebuffer_objects.begin(),
                                gl_without_framebuffer_objects.end());
        launch.args = args;
        const fs::path root = make_temp_dir("zuno-small-screen");
        const RefusedStart run = run_refused_start(launch, root);
        expect_refused(run, "it runs with the picture cut");
        EXPECT_EQ(run.result.err,
                  "zuno-vesk-12: window: this GL has no framebuffer objects, so the picture is read back from a "
                  "window of its own 1920x1080 pixels, which this 1366x768 screen cannot show whole\n");
    }
}

// Where the screen holds it, the window asked for is the picture's size instead, and says so.
TEST_F(OnPrivateDisplay, ReadBackPathSaysTheWindowIsThePicturesSize) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    launch.extra_env.insert(launch.extra_env.end(), gl_without_framebuffer_objects.begin(),
                            gl_without_framebuffer_objects.end());
    launch.args = {"--window", "960x540", "--start", "359"};
    RunningIntro intro = start_intro(launch);
    const IntroExit result = wait_intro(intro, patience_ms);
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "zuno-vesk-12: window: this GL has no framebuffer objects, so the window is the "
                          "picture's 1920x1080, not the 960x540 asked\n");
}

// ---- Servers that accept and never answer ---------------------------------------------------

// A server that takes every connection and says nothing: an X server on TCP (DISPLAY
// 127.0.0.1:N), or a Wayland compositor or a sound server on a socket file. It counts the
// connections it has taken, so that a test knows when the program waits on it.
struct SilentServer {
    int listener = -1;
    std::string address;  // DISPLAY's value, or the socket file's path
    std::atomic<int> taken{0};
    std::atomic<bool> stopping{false};
    std::vector<int> connections;
    std::thread accepting;

    explicit SilentServer(bool tcp, const fs::path& socket_file = {}) {
        if (tcp) {
            listener = ::socket(AF_INET, SOCK_STREAM, 0);
            const int yes = 1;
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            // The first free display number from 50: X's TCP port is 6000 + N.
            for (int n = 50; n < 100 && address.empty(); ++n) {
                sockaddr_in at{};
                at.sin_family = AF_INET;
                at.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
                at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
                    address = "127.0.0.1:" + std::to_string(n);
            }
        } else {
            listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            std::snprintf(at.sun_path, sizeof at.sun_path, "%s", socket_file.c_str());
            if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) address = socket_file.string();
        }
        if (address.empty() || ::listen(listener, 16) != 0) {
            address.clear();
            return;
        }
        accepting = std::thread([this] {
            while (!stopping) {
                pollfd wait{listener, POLLIN, 0};
                if (::poll(&wait, 1, 50) <= 0) continue;
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection < 0) continue;
                connections.push_back(connection);
                ++taken;
            }
        });
    }
    ~SilentServer() {
        stopping = true;
        if (accepting.joinable()) accepting.join();
        for (int connection : connections) ::close(connection);
        if (listener >= 0) ::close(listener);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool wait_for_connection(int timeout_ms) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (taken == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
};

enum class Silent { x_server, wayland_compositor, sound_server };

struct SilentCase {
    const char* name;
    Silent server;
    const char* executable;  // the intro if null
    int quit_signal;         // sent once the program waits on the server; 0: none
    const char* says;        // the line, with SERVER for the server's address; empty: nothing
    int status;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

const SilentCase silent_cases[] = {
    {"XServer", Silent::x_server, nullptr, 0,
     "zuno-vesk-12: window system: the X server on SERVER does not answer within 10 s\n", 1},
    {"XServerAndATerminate", Silent::x_server, nullptr, SIGTERM, "", 0},
    {"XServerAndAnInterruptToTheCapture", Silent::x_server, ZUNO_CAPTURE, SIGINT,
     "zuno-capture: start-up interrupted\n", 1},
    {"XServerForTheCapture", Silent::x_server, ZUNO_CAPTURE, 0,
     "zuno-capture: window system: the X server on SERVER does not answer within 10 s\n", 1},
    {"WaylandCompositor", Silent::wayland_compositor, nullptr, 0,
     "zuno-vesk-12: window system: the Wayland compositor at SERVER does not answer within 10 s\n", 1},
    {"WaylandCompositorAndAHangUp", Silent::wayland_compositor, nullptr, SIGHUP, "", 0},
    // No answer from the sound server is no sound, not a failure: the show runs to its end.
    {"SoundServer", Silent::sound_server, nullptr, 0,
     "zuno-vesk-12: audio device: the sound server does not answer within 10 s; the show runs without sound\n", 0},
    {"SoundServerAndAnInterrupt", Silent::sound_server, nullptr, SIGINT, "", 0},
};

class SilentServerTest : public OnPrivateDisplay, public ::testing::WithParamInterface<SilentCase> {};

// Whatever call start-up is in, a quit request ends it within moments, and a server that never
// answers is named within its deadline: no hang, no signal.
TEST_P(SilentServerTest, StartUpEndsOrGoesOnWithoutIt) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const SilentCase& c = GetParam();
    const fs::path root = make_temp_dir("zuno-silent");
    SilentServer server(c.server == Silent::x_server, root / "server.socket");
    ASSERT_FALSE(server.address.empty()) << "cannot listen";

    Launch launch = intro_launch(ZUNO_SOURCE_DIR);
    if (c.executable != nullptr) {
        launch.executable = sanitized() ? ZUNO_SANITIZED_DIR "/tools/capture/zuno-capture" : c.executable;
        launch.args = {"--still", "100", "--out", (root / "still.png").string()};
    } else {
        launch.args = {"--window", "480x270", "--start", "358.5"};
    }
    switch (c.server) {
    case Silent::x_server: launch.extra_env.push_back("DISPLAY=" + server.address); break;
    case Silent::wayland_compositor:
        launch.extra_env.insert(launch.extra_env.end(), {"DISPLAY", "WAYLAND_DISPLAY=" + server.address});
        break;
    case Silent::sound_server:
        launch.extra_env.insert(launch.extra_env.end(),
                                {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + server.address});
        break;
    }
    RunningIntro intro = start_intro(launch);
    const bool waited = server.wait_for_connection(patience_ms);
    if (waited && c.quit_signal != 0) ::kill(intro.pid, c.quit_signal);
    const IntroExit result = wait_intro(intro, patience_ms);
    fs::remove_all(root);

    ASSERT_TRUE(waited) << "never connected to the server\n" << result.err;
    ASSERT_FALSE(result.timed_out) << "it hangs";
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string says = c.says;
    if (const auto at = says.find("SERVER"); at != std::string::npos) says.replace(at, 6, server.address);
    EXPECT_EQ(result.err, says);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Silent, SilentServerTest, ::testing::ValuesIn(silent_cases),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// ---- zuno-capture's outputs ---------------------------------------------------------------------
// The capture in the same spirit: outputs that would destroy its inputs, encoders (small scripts
// given as ffmpeg on PATH) that stop reading, never exit or exit 0 having written nothing, a disk
// that fills, and interrupts of the whole process group while ffmpeg works. Each run ends with one
// line and status 1, leaves nothing under the name asked for (of --frames, only whole frames), no
// temporary file, no encoder running, and the data as it was.

Launch capture_launch(const std::string& working_dir) {
    Launch launch = intro_launch(working_dir);
    launch.executable = sanitized() ? ZUNO_SANITIZED_DIR "/tools/capture/zuno-capture" : ZUNO_CAPTURE;
    launch.own_process_group = true;
    return launch;
}

struct CaptureCase {
    const char* name;
    std::vector<std::string> args;        // after the program's name, in a copy of the repository's data
    const char* says;                     // expected in the one line after "zuno-capture: "
    const char* encoder = nullptr;        // body of a script run as ffmpeg; nullptr: the real ffmpeg
    int signal = 0;                       // sent to the capture's process group ...
    const char* when = nullptr;           // ... once a file whose name holds this appears
    void (*prepare)(const fs::path& root) = nullptr;
    long long file_size_limit = -1;
    const char* left_alone = "out.mp4";   // must not exist afterwards; nullptr: nothing to check
};

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

// A short range, small frames: a couple of seconds of work.
const std::vector<std::string> short_mp4 = {"--mp4", "out.mp4", "--from", "56", "--to", "60", "--fps", "10",
                                            "--shrink", "8", "--quiet", "--encoder-timeout", "2"};

// The arguments with one option's value replaced.
std::vector<std::string> with(std::vector<std::string> args, const std::string& option, const std::string& value) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == option) args[i + 1] = value;
    }
    return args;
}

// The real ffmpeg can take seconds to start on a busy machine: its rows do not bound it tightly.
const std::vector<std::string> real_mp4 = with(short_mp4, "--encoder-timeout", "600");

// Every fake encoder notes its process id first, so that the test can see it is gone.
#define FAKE(body) "echo $$ > encoder.pid; " body

const CaptureCase capture_cases[] = {
    // Outputs that are inputs, by any name: refused before anything is rendered or opened.
    {"Mp4OntoTheSoundtrack", {"--mp4", "data/sunrise.mp3", "--quiet"}, "is the soundtrack", nullptr, 0, nullptr,
     nullptr, -1, nullptr},
    {"StillOntoAFontThroughAHardLink", {"--still", "10", "--out", "title.png", "--quiet"}, "is the data file",
     nullptr, 0, nullptr, [](const fs::path& root) { fs::create_hard_link(root / "data/vcr.ttf", root / "title.png"); },
     -1, nullptr},
    {"Mp4OntoItsOwnAudio", {"--mp4", "music.mp3", "--audio", "./music.mp3", "--quiet"}, "is the soundtrack", nullptr,
     0, nullptr, [](const fs::path& root) { fs::copy_file(root / "data/sunrise.mp3", root / "music.mp3"); }, -1,
     nullptr},
    {"Mp4OntoADevice", {"--mp4", "/dev/null", "--quiet"}, "not a regular file (a character device)"},
    // Sound that is not a soundtrack: judged as the intro judges its music, before ffmpeg starts.
    {"AudioIsAPicture", {"--mp4", "out.mp4", "--audio", "data/zunologo.png", "--quiet"},
     "data/zunologo.png: not an MP3 file: a PNG image"},

    // Encoders that misbehave: bounded by --encoder-timeout, reported in one line.
    {"EncoderStopsReading", short_mp4, "ffmpeg took no frame for 2 s", FAKE("exec sleep 600")},
    {"EncoderNeverExits", short_mp4, "ffmpeg did not finish within 2 s of the last frame",
     FAKE("cat > /dev/null; exec sleep 600")},
    {"EncoderExitsZeroHavingWrittenNothing", short_mp4, "ffmpeg reported success but wrote nothing",
     FAKE("cat > /dev/null; exit 0")},
    {"EncoderExitsZeroHavingWrittenNoVideo", short_mp4, "ffmpeg ended without writing the video asked for",
     FAKE("for a; do out=${a#file:}; done; cat > /dev/null; echo 'not a video' > \"$out\"")},
    // The real ffmpeg, given only the first two frames (240x135 RGBA each): a short video.
    {"EncoderWritesAShortVideo", real_mp4, "it holds 2 of the 24 frames",
     FAKE("head -c 259200 | /usr/bin/ffmpeg \"$@\"; cat > /dev/null")},
    {"EncoderFailsAtOnce", short_mp4, "ffmpeg stopped reading frames (exit status 1): Unknown encoder 'libx264'",
     FAKE("echo \"Unknown encoder 'libx264'\" >&2; exit 1")},

    // Interrupts of the whole process group, as Ctrl+C at a terminal: while the encoder takes no
    // frame, while it never exits, and while the real one works.
    {"InterruptWhileTheEncoderTakesNoFrame", real_mp4, "interrupted",
     FAKE("head -c 1000 > /dev/null; touch encoder-stuck; exec sleep 600"), SIGINT, "encoder-stuck"},
    {"TerminateWhileTheEncoderNeverExits", real_mp4, "interrupted",
     FAKE("cat > /dev/null; touch encoder-stuck; exec sleep 600"), SIGTERM, "encoder-stuck"},
    {"InterruptWhileFfmpegEncodes", with(real_mp4, "--to", "120"), "interrupted; nothing was written to", nullptr,
     SIGINT, ".out.mp4.part-"},
    {"HangUpWhileFfmpegEncodes", with(real_mp4, "--to", "120"), "interrupted; nothing was written to", nullptr,
     SIGHUP, ".out.mp4.part-"},
    {"InterruptWhileWritingFrames", {"--frames", "frames", "--from", "56", "--to", "120", "--fps", "10", "--shrink", "8", "--quiet"},
     "interrupted; ", nullptr, SIGINT, "frame_", nullptr, -1, nullptr},

    // A disk that fills (a file size limit): no truncated PNG, no part of a video.
    {"DiskFullWhileWritingFrames", {"--frames", "frames", "--from", "56", "--to", "60", "--fps", "10", "--shrink", "2", "--quiet"},
     "File too large", nullptr, 0, nullptr, nullptr, 100000, nullptr},
    {"DiskFullWhileEncoding", with(real_mp4, "--shrink", "2"), "ffmpeg", nullptr, 0, nullptr, nullptr, 100000},
};

#undef FAKE

bool any_file_named(const fs::path& root, const std::string& part) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().find(part) != std::string::npos) return true;
    }
    return false;
}

class CaptureHostile : public OnPrivateDisplay, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureHostile, EndsWithOneLineAndLeavesNothingUnderTheName) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const CaptureCase& c = GetParam();
    const fs::path root = data_copy();
    if (c.prepare != nullptr) c.prepare(root);
    Launch launch = capture_launch(root.string());
    launch.args = c.args;
    launch.file_size_limit = c.file_size_limit;
    if (c.encoder != nullptr) {
        fs::create_directory(root / "fake-bin");
        std::ofstream(root / "fake-bin/ffmpeg") << "#!/bin/sh\n" << c.encoder << "\n";
        fs::permissions(root / "fake-bin/ffmpeg", fs::perms::owner_all);
        launch.extra_env.push_back("PATH=" + (root / "fake-bin").string() + ":/usr/bin:/bin");
    }

    RunningIntro capture = start_intro(launch);
    bool signalled = false;
    if (c.signal != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        // Until the moment comes, or the capture ends by itself (left for wait_intro to collect).
        siginfo_t ended{};
        while (!(signalled = any_file_named(root, c.when)) && std::chrono::steady_clock::now() < deadline &&
               ::waitid(P_PID, static_cast<id_t>(capture.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (signalled) ::kill(-capture.pid, c.signal);
    }
    const IntroExit result = wait_intro(capture, patience_ms);

    pid_t encoder_pid = 0;
    std::ifstream(root / "encoder.pid") >> encoder_pid;
    const bool encoder_left_running = encoder_pid > 0 && ::kill(encoder_pid, 0) == 0;
    if (encoder_left_running) ::kill(encoder_pid, SIGKILL);
    const bool left = c.left_alone != nullptr && fs::exists(fs::symlink_status(root / c.left_alone));
    const bool temp_left = any_file_named(root, ".part-");
    std::vector<std::string> damaged_data, broken_frames;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZUNO_SOURCE_DIR) / "data")) {
        if (read_bytes(entry.path()) != read_bytes(root / "data" / entry.path().filename()))
            damaged_data.push_back(entry.path().filename().string());
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "frames", ec)) {
        RgbaImage image;
        std::string error;
        if (!load_rgba_image(entry.path().c_str(), image, error)) broken_frames.push_back(entry.path().filename().string());
    }
    fs::remove_all(root);

    if (c.signal != 0) {
        ASSERT_TRUE(signalled) << "never reached the moment to interrupt\n" << result.err;
    }
    ASSERT_FALSE(result.timed_out) << "still running: it hangs\n" << result.err;
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string& err = result.err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line:\n" << err;
    EXPECT_EQ(err.rfind("zuno-capture: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    if (c.signal != 0) {
        EXPECT_EQ(err.find("ffmpeg"), std::string::npos) << "an interrupt is not the encoder's failure: " << err;
    }
    EXPECT_FALSE(left) << c.left_alone << " was left";
    EXPECT_FALSE(temp_left) << "a temporary file was left";
    EXPECT_FALSE(encoder_left_running) << "the encoder was left running";
    EXPECT_TRUE(damaged_data.empty()) << "data changed: " << ::testing::PrintToString(damaged_data);
    EXPECT_TRUE(broken_frames.empty()) << "frames left that are no whole PNG: " << ::testing::PrintToString(broken_frames);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureHostile, ::testing::ValuesIn(capture_cases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

}  // namespace
