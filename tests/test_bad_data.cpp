// The real executable with one damaged data file: it must stop with one clear line naming the
// file, exit status 1, no signal and no window ever shown.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/private_display.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

enum class Damage { missing, empty, truncated, other_kind };

struct BadDataCase {
    const char* file;  // below data/
    Damage damage;
};

std::string damage_name(Damage damage) {
    switch (damage) {
    case Damage::missing: return "missing";
    case Damage::empty: return "empty";
    case Damage::truncated: return "truncated";
    case Damage::other_kind: return "other_kind";
    }
    return "?";
}

void PrintTo(const BadDataCase& c, std::ostream* out) { *out << c.file << " " << damage_name(c.damage); }

// A copy of the data directory in a fresh temporary folder, with one file damaged.
fs::path damaged_copy(const BadDataCase& c) {
    const fs::path root = make_temp_dir("zuno-bad-data");
    fs::copy(fs::path(ZUNO_SOURCE_DIR) / "data", root / "data");
    const fs::path target = root / "data" / c.file;
    const std::string original = read_bytes(target);
    switch (c.damage) {
    case Damage::missing:
        fs::remove(target);
        break;
    case Damage::empty:
        write_bytes(target, "");
        break;
    case Damage::truncated:
        // An MP3 cut anywhere after its first whole audio frame is still playable audio (it ends
        // early), so the music keeps only its first 256 bytes; every other file keeps half.
        write_bytes(target, original.substr(0, c.file == std::string("sunrise.mp3") ? 256 : original.size() / 2));
        break;
    case Damage::other_kind:
        // The picture and the music swap places; everything else becomes the picture.
        write_bytes(target, read_bytes(root / "data" / (c.file == std::string("zunologo.png") ? "sunrise.mp3"
                                                                                                : "zunologo.png")));
        break;
    }
    return root;
}

class BadData : public ::testing::TestWithParam<BadDataCase> {
protected:
    static void SetUpTestSuite() { display = start_private_display(); }
    static void TearDownTestSuite() { stop_private_display(display); }
    static PrivateDisplay display;
};
PrivateDisplay BadData::display;

TEST_P(BadData, StopsWithOneLineNamingTheFileAndShowsNoWindow) {
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const BadDataCase c = GetParam();
    const fs::path root = damaged_copy(c);

    MapWatch watch = watch_for_mapped_windows();
    ASSERT_NE(watch.display, nullptr);
    RunningIntro intro = start_intro(ZUNO_EXECUTABLE, root.string());
    const IntroExit result = wait_intro(intro, 20000);
    const bool mapped = window_was_mapped(watch);
    fs::remove_all(root);

    ASSERT_FALSE(result.timed_out) << "still running: the damage went unnoticed";
    EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(mapped) << "a window was shown";
    EXPECT_EQ(result.out, "");

    // Exactly one line: "zuno-vesk-12: data/<file>...: <reason>".
    const std::string& err = result.err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    const std::string prefix = std::string("zuno-vesk-12: data/") + c.file;
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    const std::size_t colon = err.find(": ", prefix.size());
    ASSERT_NE(colon, std::string::npos) << err;
    EXPECT_GT(err.size(), colon + 3) << "no reason given: " << err;
    if (c.damage == Damage::missing) {
        EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    }
    if (c.damage == Damage::empty) {
        EXPECT_NE(err.find("empty"), std::string::npos) << err;
    }
}

constexpr const char* data_files[] = {"sunrise.mp3",  "rocketrinder.ttf", "vcr.ttf",
                                      "zunologo.png", "default.vert",     "vhs.frag"};

std::vector<BadDataCase> every_case() {
    std::vector<BadDataCase> cases;
    for (const char* file : data_files) {
        for (Damage damage : {Damage::missing, Damage::empty, Damage::truncated, Damage::other_kind})
            cases.push_back({file, damage});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadData, ::testing::ValuesIn(every_case()),
                         [](const ::testing::TestParamInfo<BadDataCase>& info) {
                             std::string name = std::string(info.param.file) + "_" + damage_name(info.param.damage);
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

}  // namespace
