// `cmake --install` into a temporary prefix: the installed tree, and the installed program
// started from other directories finding its own data, while a development build keeps the
// working directory it was started in.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/frame_loop.hpp"
#include "support/files.hpp"
#include "support/private_display.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

const std::string title = "ZUNO-VESK-12";

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktop_entry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(read_bytes(path));
    std::string line;
    bool in_group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            in_group = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (in_group && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = start_private_display();
        prefix = make_temp_dir("zuno-install");
        install_status = run_command(std::string("\"") + ZUNO_CMAKE_COMMAND + "\" --install \"" + ZUNO_BUILD_DIR +
                                     "\" --prefix \"" + prefix.string() + "\" > /dev/null");
    }
    static void TearDownTestSuite() {
        fs::remove_all(prefix);
        stop_private_display(display);
    }
    static PrivateDisplay display;
    static fs::path prefix;
    static int install_status;
};
PrivateDisplay Install::display;
fs::path Install::prefix;
int Install::install_status = -1;

TEST_F(Install, TreeHoldsProgramDataDesktopEntryAndIcons) {
    ASSERT_EQ(install_status, 0);
    const fs::path program = prefix / ZUNO_GAMES_DIR / "zuno-vesk-12";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Every file of data/, the six assets and their licences, arrives unchanged.
    const fs::path source_data = fs::path(ZUNO_SOURCE_DIR) / "data";
    const fs::path installed_data = prefix / "share" / "zuno-vesk-12" / "data";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(source_data)) {
        SCOPED_TRACE(entry.path().filename().string());
        const fs::path copy = installed_data / entry.path().filename();
        ASSERT_TRUE(fs::is_regular_file(copy));
        EXPECT_TRUE(read_bytes(copy) == read_bytes(entry.path()));
        ++files;
    }
    EXPECT_GE(files, 6);

    // The menu entry starts the installed program by its path, which no PATH needs to hold (root's
    // has no games directory, nobody's has ~/.local/games), and shows an installed icon.
    auto keys = desktop_entry(prefix / "share" / "applications" / "zuno-vesk-12.desktop");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], title);
    EXPECT_EQ(keys["Exec"], program.string());
    const std::string version = "/tmp/zuno-install-version-" + std::to_string(::getpid());
    EXPECT_EQ(run_command("env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin " + keys["Exec"] + " --version > " + version), 0);
    EXPECT_EQ(read_bytes(version), "zuno-vesk-12 " ZUNO_VERSION "\n");
    fs::remove(version);
    ASSERT_FALSE(keys["Icon"].empty());
    // One icon per size that desktops ask for, from menus (16, 32) to launchers (256), and no other.
    std::set<std::string> sizes;
    for (const auto& size_dir : fs::directory_iterator(prefix / "share" / "icons" / "hicolor")) {
        const fs::path icon = size_dir.path() / "apps" / (keys["Icon"] + ".png");
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        SCOPED_TRACE(icon.string());
        sizes.insert(size_dir.path().filename().string());
        SDL_Surface* loaded = IMG_Load(icon.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        EXPECT_EQ(std::to_string(image->w) + "x" + std::to_string(image->h), size_dir.path().filename().string());
        // The logo stands out from the backdrop, sampled at the middle of the top edge.
        const auto* pixels = static_cast<const std::uint8_t*>(image->pixels);
        const std::uint8_t* backdrop = pixels + 2 * image->pitch + (image->w / 2) * 4;
        int standing_out = 0;
        for (int y = 0; y < image->h; ++y) {
            for (int x = 0; x < image->w; ++x) {
                const std::uint8_t* p = pixels + y * image->pitch + x * 4;
                const int difference = std::abs(p[0] - backdrop[0]) + std::abs(p[1] - backdrop[1]) +
                                       std::abs(p[2] - backdrop[2]);
                if (p[3] == 255 && difference > 120) ++standing_out;
            }
        }
        EXPECT_GT(standing_out, image->w * image->h / 50);
        SDL_FreeSurface(image);
    }
    EXPECT_EQ(sizes, (std::set<std::string>{"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}));
}

struct StartCase {
    const char* name;
    bool installed;     // the installed copy, else the build tree's executable
    const char* cwd;    // "root", "decoy" (a data/ whose music is empty) or "copy" (a good data/)
    bool runs;          // comes up and is ended by the viewer, else stops at start-up
    bool by_signal;     // ended by SIGTERM rather than Escape
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class InstallStart : public Install, public ::testing::WithParamInterface<StartCase> {};

TEST_P(InstallStart, FindsItsDataOrKeepsTheWorkingDirectory) {
    ASSERT_EQ(install_status, 0);
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    const StartCase c = GetParam();
    const fs::path place = make_temp_dir("zuno-start");
    fs::path cwd = "/";
    if (std::string(c.cwd) == "decoy") {
        fs::create_directory(place / "data");
        std::ofstream(place / "data" / "sunrise.mp3").close();
        cwd = place;
    } else if (std::string(c.cwd) == "copy") {
        fs::copy(fs::path(ZUNO_SOURCE_DIR) / "data", place / "data");
        cwd = place;
    }
    const std::string program = c.installed ? (prefix / ZUNO_GAMES_DIR / "zuno-vesk-12").string() : ZUNO_EXECUTABLE;

    RunningIntro intro = start_intro(program, cwd.string());
    if (c.runs) {
        EXPECT_TRUE(wait_for_window(title, 20000)) << "no window appeared";
        if (c.by_signal)
            ::kill(intro.pid, SIGTERM);
        else
            EXPECT_EQ(run_command("xdotool key Escape"), 0);
    }
    const IntroExit result = wait_intro(intro, 20000);
    fs::remove_all(place);

    ASSERT_FALSE(result.timed_out);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    if (c.runs) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string(zuno_end_caption) + "\n[]\n");
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "zuno-vesk-12: data/sunrise.mp3: empty file\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, InstallStart,
    ::testing::Values(StartCase{"installed_from_root", true, "root", true, false},
                      StartCase{"installed_beside_a_decoy_data_dir", true, "decoy", true, true},
                      StartCase{"build_beside_a_decoy_data_dir", false, "decoy", false, false},
                      StartCase{"build_in_a_copy_of_the_data", false, "copy", true, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
