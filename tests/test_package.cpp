// The Debian package as a user gets it: built from this build by CPack, checked by lintian,
// unpacked into a scratch root (as dpkg would install it), and its programs started from a
// directory of their own under a private X server.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/frame_loop.hpp"
#include "support/files.hpp"
#include "support/private_display.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path package_dir = ZUNO_PACKAGE_DIR;
const fs::path root = package_dir / "root";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command with its output in files of `dir`; returns the exit status.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};
Ran run_in(const fs::path& dir, const std::string& command) {
    const fs::path out = dir / ".out", err = dir / ".err";
    Ran ran;
    ran.status = run_command("cd " + quoted(dir.string()) + " && " + command + " > " + quoted(out.string()) +
                             " 2> " + quoted(err.string()));
    ran.out = read_bytes(out);
    ran.err = read_bytes(err);
    fs::remove(out);
    fs::remove(err);
    return ran;
}

fs::path the_deb() {
    for (const auto& entry : fs::directory_iterator(package_dir))
        if (entry.path().extension() == ".deb") return entry.path();
    return {};
}

// The stanzas of a deb822 file (the package's control file, the DEP-5 copyright file):
// each a map of field to value, continuation lines joined with '\n'.
std::vector<std::map<std::string, std::string>> stanzas(const std::string& text) {
    std::vector<std::map<std::string, std::string>> all(1);
    std::istringstream in(text);
    std::string line, field;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!all.back().empty()) all.emplace_back();
            continue;
        }
        if (line.front() == ' ' && !field.empty()) {
            all.back()[field] += "\n" + line.substr(1);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        field = line.substr(0, colon);
        std::size_t start = line.find_first_not_of(' ', colon + 1);
        all.back()[field] = start == std::string::npos ? "" : line.substr(start);
    }
    if (all.back().empty()) all.pop_back();
    return all;
}

TEST(Package, LintianFindsNoErrorsAndNoWarnings) {
    const fs::path deb = the_deb();
    ASSERT_FALSE(deb.empty()) << "no package in " << package_dir;
    const Ran lint = run_in(package_dir, "lintian --fail-on error,warning " + quoted(deb.string()));
    std::string findings;
    std::istringstream lines(lint.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) findings += line + "\n";
    EXPECT_EQ(findings, "");
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
}

TEST(Package, NamesItsMaintainerAndRecommendsFfmpeg) {
    const auto control = stanzas(read_bytes(package_dir / "control" / "control"));
    ASSERT_EQ(control.size(), 1u);
    const auto& fields = control.front();
    EXPECT_EQ(fields.at("Package"), "zuno-vesk-12");
    EXPECT_EQ(fields.at("Section"), "games");
    EXPECT_EQ(fields.at("Recommends"), "ffmpeg");
    EXPECT_EQ(fields.at("Maintainer").find("localhost"), std::string::npos) << fields.at("Maintainer");
    // The changelog's newest entry is this version.
    const Ran changelog = run_in(package_dir, "zcat root/usr/share/doc/zuno-vesk-12/changelog.gz | head -n 1");
    EXPECT_EQ(changelog.out.rfind("zuno-vesk-12 (" + fields.at("Version") + ") ", 0), 0u) << changelog.out;
}

// Every file of data/ is named by a Files paragraph of the copyright file other than the catch-all,
// so that each font carries its own licence and each generated asset its origin.
// The menu entry names the intro by its installed path: /usr/games is on a desktop user's PATH,
// but not on root's.
TEST(Package, DesktopEntryStartsTheIntroByItsInstalledPath) {
    const std::string entry = read_bytes(root / "usr/share/applications/zuno-vesk-12.desktop");
    ASSERT_FALSE(entry.empty()) << "no desktop entry in the package";
    EXPECT_NE(entry.find("\nExec=/usr/games/zuno-vesk-12\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::is_regular_file(root / "usr/games/zuno-vesk-12"));
}

TEST(Package, CopyrightCoversEachDataFileByName) {
    const auto copyright = stanzas(read_bytes(root / "usr/share/doc/zuno-vesk-12/copyright"));
    ASSERT_FALSE(copyright.empty());
    EXPECT_EQ(copyright.front().at("Format"), "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    std::map<std::string, std::string> licence_of;  // file name -> licence
    std::map<std::string, bool> licence_text;       // licence -> its text is in the file
    for (const auto& stanza : copyright) {
        if (stanza.count("Files")) {
            std::istringstream names(stanza.at("Files"));
            for (std::string name; names >> name;) licence_of[name] = stanza.at("License");
        } else if (stanza.count("License")) {
            const std::string& value = stanza.at("License");
            licence_text[value.substr(0, value.find('\n'))] = value.find('\n') != std::string::npos;
        }
    }
    EXPECT_EQ(licence_of["*"], "Expat");
    for (const auto& entry : fs::directory_iterator(root / "usr/share/zuno-vesk-12/data")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("LICENSE-", 0) == 0) continue;  // the fonts' licences themselves
        SCOPED_TRACE(name);
        const auto found = licence_of.find("data/" + name);
        ASSERT_NE(found, licence_of.end());
        EXPECT_EQ(found->second, entry.path().extension() == ".ttf" ? "OFL-1.1" : "Expat");
    }
    EXPECT_TRUE(licence_text["Expat"]);
    EXPECT_TRUE(licence_text["OFL-1.1"]);
}

struct ManPageCase {
    const char* name;
    const char* path;                        // below the root
    std::vector<std::string> must_show;      // texts of the rendered page
};

void PrintTo(const ManPageCase& c, std::ostream* out) { *out << c.name; }

class ManPage : public ::testing::TestWithParam<ManPageCase> {};

// man renders the page with its warnings on (as lintian does), and the page holds what --help
// does not say: keys, exit status, files.
TEST_P(ManPage, RendersWithoutWarningsAndHoldsItsSections) {
    const ManPageCase c = GetParam();
    const fs::path page = root / c.path;
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    const Ran man = run_in(package_dir, "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " + quoted(page.string()));
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.err, "");
    // Justified lines: one space between words, whatever the renderer padded in.
    std::string words;
    for (char ch : man.out) {
        const bool space = ch == ' ' || ch == '\n';
        if (!space || (!words.empty() && words.back() != ' ')) words += space ? ' ' : ch;
    }
    for (const std::string& text : c.must_show) EXPECT_NE(words.find(text), std::string::npos) << text << "\n" << man.out;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ManPage,
    ::testing::Values(ManPageCase{"intro", "usr/share/man/man6/zuno-vesk-12.6.gz",
                                  {"NAME", "zuno-vesk-12 - full-screen 1980s neon demo-party intro", "--help",
                                   "--version", "KEYS", "Escape", "Space", "EXIT STATUS", "FILES",
                                   "zuno-capture(1)"}},
                      ManPageCase{"capture", "usr/share/man/man1/zuno-capture.1.gz",
                                  {"NAME", "zuno-capture - render the ZUNO-VESK-12 intro", "--mp4", "--still",
                                   "EXIT STATUS", "EXAMPLES", "/usr/share/zuno-vesk-12/data/", "zuno-vesk-12(6)"}}),
    [](const ::testing::TestParamInfo<ManPageCase>& info) { return std::string(info.param.name); });

class InstalledRun : public ::testing::Test {
protected:
    void SetUp() override {
        display = start_private_display();
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        place = make_temp_dir("zuno-package-run");
    }
    void TearDown() override {
        fs::remove_all(place);
        stop_private_display(display);
    }
    PrivateDisplay display;
    fs::path place;  // the user's own directory, holding no data/
};

TEST_F(InstalledRun, IntroStartsFromTheUsersDirectoryAndEndsOnEscape) {
    RunningIntro intro = start_intro((root / "usr/games/zuno-vesk-12").string(), place.string());
    EXPECT_TRUE(wait_for_window("ZUNO-VESK-12", 20000)) << "no window appeared";
    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    const IntroExit result = wait_intro(intro, 20000);
    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(zuno_end_caption) + "\n[]\n");
}

// What a still and a short clip made from the user's directory hold, and where they land.
TEST_F(InstalledRun, CaptureWritesItsFilesIntoTheUsersDirectory) {
    const std::string capture = quoted((root / "usr/bin/zuno-capture").string());

    const Ran still = run_in(place, capture + " --still 22 --shrink 8 --out still.png --quiet");
    ASSERT_EQ(still.status, 0) << still.err;
    SDL_Surface* image = IMG_Load((place / "still.png").c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 240);
    EXPECT_EQ(image->h, 135);
    SDL_FreeSurface(image);

    // One beat of the flash at 10 fps, with the installed soundtrack muxed in.
    const Ran clip = run_in(place, capture + " --mp4 clip.mp4 --from 56 --to 57 --fps 10 --shrink 8 --quiet");
    ASSERT_EQ(clip.status, 0) << clip.err;
    const Ran streams = run_in(place, "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
                                      "-of compact=p=0 clip.mp4");
    EXPECT_EQ(streams.status, 0) << streams.err;
    EXPECT_NE(streams.out.find("codec_name=h264|codec_type=video|width=240|height=134"), std::string::npos)
        << streams.out;
    EXPECT_NE(streams.out.find("codec_name=aac|codec_type=audio"), std::string::npos) << streams.out;
}

TEST_F(InstalledRun, CaptureWithoutFfmpegSaysSoBeforeItRenders) {
    const std::string capture = quoted((root / "usr/bin/zuno-capture").string());
    const Ran run = run_in(place, "env PATH=" + quoted((place / "no-tools").string()) + " " + capture +
                                      " --mp4 clip.mp4 --from 56 --to 57 --fps 10 --shrink 8");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zuno-capture: --mp4 needs ffmpeg, which was not found on PATH (on Debian: apt install ffmpeg); "
              "--frames and --still work without it\n");
    EXPECT_FALSE(fs::exists(place / "clip.mp4"));
}

}  // namespace
