// The intro's --help and --version answer at once, and a bad command line is refused, without a
// window or music.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/process.hpp"

namespace {

// One row of the table. The args text is pasted unquoted into a shell command, so "--window
// --help" reaches the program as two arguments.
struct OptionCase {
    const char* name;
    const char* args;
    int status;
    // Compared as a prefix only, so the rest of the help text may change freely, and "" accepts
    // whatever was printed.
    const char* out_starts;  // the start of standard output
    const char* err;         // all of standard error
};

// Lets GoogleTest show a failing row by its name; it is found by argument lookup, so it must stay
// in the namespace of OptionCase.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

// Works once per path, as the file is gone afterwards; one that cannot be opened reads as "".
std::string read_and_remove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

class IntroOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(IntroOptions, AnswerWithoutStartingTheShow) {
    const OptionCase c = GetParam();
    // Writable arrays, because mkstemp replaces the six X's in place with the name it created.
    char out_path[] = "/tmp/zuno-options-out-XXXXXX";
    char err_path[] = "/tmp/zuno-options-err-XXXXXX";
    ::close(::mkstemp(out_path));
    ::close(::mkstemp(err_path));
    // With no display a started show would fail or hang on its own; `timeout` ends a hang.
    const int status = run_command(std::string("env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 20 ") + ZUNO_EXECUTABLE +
                                   " " + c.args + " > " + out_path + " 2> " + err_path);
    const std::string out = read_and_remove(out_path), err = read_and_remove(err_path);
    // A hang cut off by `timeout` gives 124, which matches no row.
    EXPECT_EQ(status, c.status) << out << err;
    // Searching backwards from position 0 can match only at the very start, giving 0 or npos.
    EXPECT_EQ(out.rfind(c.out_starts, 0), 0u) << out;
    EXPECT_EQ(err, c.err);
}

// Row names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, IntroOptions,
    ::testing::Values(
        OptionCase{"help", "--help", 0, "Usage: zuno-vesk-12 [OPTIONS]\n", ""},
        OptionCase{"version", "--version", 0, "zuno-vesk-12 1.0.0\n", ""},
        OptionCase{"help_with_another_option", "--window --help", 0, "Usage: zuno-vesk-12 [OPTIONS]\n", ""},
        OptionCase{"unknown_option", "--fullscreen", 2, "",
                   "zuno-vesk-12: The following argument was not expected: --fullscreen\n"
                   "Run with --help for more information.\n"},
        OptionCase{"stray_word", "data", 2, "",
                   "zuno-vesk-12: The following argument was not expected: data\n"
                   "Run with --help for more information.\n"},
        OptionCase{"bad_start", "--start 12x", 2, "",
                   "zuno-vesk-12: --start: '12x' is not a beat number\nRun with --help for more information.\n"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

}  // namespace
