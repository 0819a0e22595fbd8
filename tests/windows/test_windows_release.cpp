// The Windows release under wine, on the X server the tests run in: the zip is unpacked into a
// temporary folder and its .exe started with a fresh wine prefix and SDL's dummy audio driver.
// Wine's opengl32 hands the GL to the same Mesa driver the Linux build uses, so a frame at a
// fixed beat has to come out as the Linux build draws it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <SDL.h>
#include <SDL_image.h>

#include "app/frame_loop.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

const std::string title = "ZUNO-VESK-12";

fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "zuno-wine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;  // the Windows C runtime ends lines with CR LF
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Screen {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // rows top-down
};

// The root window's pixels: what a viewer of the X server sees.
Screen grab_screen() {
    Screen screen;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return screen;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image != nullptr) {
        screen.width = attributes.width;
        screen.height = attributes.height;
        screen.rgb.reserve(static_cast<std::size_t>(screen.width) * screen.height * 3);
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                screen.rgb.push_back(static_cast<unsigned char>((p & image->red_mask) >> 16));
                screen.rgb.push_back(static_cast<unsigned char>((p & image->green_mask) >> 8));
                screen.rgb.push_back(static_cast<unsigned char>(p & image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return screen;
}

// A PNG as tightly packed RGBA, rows top-down; empty on failure.
std::vector<unsigned char> load_rgba(const fs::path& path, int& width, int& height) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return {};
    width = rgba->w;
    height = rgba->h;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        std::copy(row, row + width * 4, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

// One wine prefix, made once for all the cases (the first start of wine takes a while), and the
// release unpacked from its zip.
class WindowsRelease : public testing::Test {
protected:
    static inline fs::path temp;
    static inline fs::path release;  // the unpacked folder
    static inline std::vector<std::string> env;
    static inline std::string setup_error;

    static void SetUpTestSuite() {
        temp = make_temp_dir();
        if (temp.empty()) {
            setup_error = "no temporary directory";
            return;
        }
        env = {"WINEPREFIX=" + (temp / "wineprefix").string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
               "SDL_AUDIODRIVER=dummy"};
        const auto t0 = std::chrono::steady_clock::now();
        RunningIntro boot = run(ZUNO_WINE, {"wineboot", "--init"}, temp);
        const IntroExit booted = wait_intro(boot, 240000);
        if (booted.timed_out || booted.status != 0) {
            setup_error = "wineboot failed: " + booted.err;
            return;
        }
        std::cout << "wine prefix made in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() << " s\n";
        // The zip holds one folder, zuno-vesk-12-windows, with everything in it.
        RunningIntro unzip = run(ZUNO_CMAKE_COMMAND, {"-E", "tar", "xf", ZUNO_WINDOWS_ZIP}, temp);
        const IntroExit unzipped = wait_intro(unzip, 60000);
        release = temp / "zuno-vesk-12-windows";
        if (unzipped.status != 0 || !fs::is_regular_file(release / "zuno-vesk-12.exe"))
            setup_error = "cannot unpack " + std::string(ZUNO_WINDOWS_ZIP) + ": " + unzipped.err;
    }

    static void TearDownTestSuite() {
        if (!temp.empty()) {
            RunningIntro stop = run(ZUNO_WINESERVER, {"-k"}, temp);
            wait_intro(stop, 30000);
            std::error_code ec;
            fs::remove_all(temp, ec);
        }
    }

    void SetUp() override { ASSERT_EQ(setup_error, "") << setup_error; }

    // Starts a program from `working_dir` with the wine prefix's environment.
    static RunningIntro run(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& working_dir) {
        Launch launch{program, working_dir.string(), env};
        launch.args = args;
        return start_intro(launch);
    }

    // Starts a Windows program under wine from `working_dir`.
    static RunningIntro start_windows(const fs::path& exe, const fs::path& working_dir,
                                      const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {exe.string()};
        all.insert(all.end(), args.begin(), args.end());
        return run(ZUNO_WINE, all, working_dir);
    }
};

TEST_F(WindowsRelease, ZipHoldsTheProgramItsDataAndTheLicences) {
    for (const char* file : {"zuno-vesk-12.exe", "LICENSE.txt", "data/sunrise.mp3", "data/rocketrinder.ttf",
                             "data/vcr.ttf", "data/zunologo.png", "data/default.vert", "data/vhs.frag",
                             "data/LICENSE-rocketrinder.txt", "data/LICENSE-vcr.txt"})
        EXPECT_TRUE(fs::is_regular_file(release / file)) << file;
    // The libraries linked into the .exe come with their licences.
    for (const char* library : {"SDL2", "SDL2_mixer", "SDL2_ttf", "SDL2_image", "freetype"}) {
        const fs::path dir = release / "licenses" / library;
        EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << library;
    }
}

TEST_F(WindowsRelease, StartsFromAnyFolderShowsTheTapeScreenAndEscapeEndsIt) {
    // Started from elsewhere, it finds data/ beside the .exe.
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    RunningIntro intro = start_windows(release / "zuno-vesk-12.exe", elsewhere);
    ASSERT_TRUE(wait_for_window(title, 120000)) << "no window appeared";
    // The tape screen lasts about six seconds of the clock. Through the tape shader it is a
    // noisy deep blue with light status text: most pixels blue, some light. Grabs are taken
    // until one shows it, since under wine on a busy machine the first frames come late.
    long blue = 0, light = 0, pixels = 0;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        const Screen screen = grab_screen();
        ASSERT_EQ(screen.width, 1920);
        ASSERT_EQ(screen.height, 1080);
        pixels = static_cast<long>(screen.width) * screen.height;
        blue = light = 0;
        for (long i = 0; i < pixels; ++i) {
            const int r = screen.rgb[i * 3], g = screen.rgb[i * 3 + 1], b = screen.rgb[i * 3 + 2];
            if (b >= 100 && b > r + 60 && b > g + 60) ++blue;
            if (r >= 160 && g >= 160 && b >= 160) ++light;
        }
        seen = blue > pixels * 7 / 10 && light > 500;
    }
    EXPECT_TRUE(seen) << "last grab: blue pixels " << blue << " of " << pixels << ", light " << light;

    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    const IntroExit result = wait_intro(intro, 60000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], zuno_end_caption);
    EXPECT_EQ(lines[1], "[]");
}

// Wine maps helper windows of its own as a program starts, so whether the intro's window stayed
// hidden is left to the Linux tests of bad data; here the line and the status are checked.
TEST_F(WindowsRelease, MissingDataFileGivesOneLineAndStatusOne) {
    const fs::path copy = temp / "damaged";
    fs::copy(release, copy, fs::copy_options::recursive);
    fs::remove(copy / "data" / "vcr.ttf");
    RunningIntro intro = start_windows(copy / "zuno-vesk-12.exe", temp);
    const IntroExit result = wait_intro(intro, 120000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const auto lines = lines_of(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // Named by its real path, in the folder the program was started from elsewhere.
    EXPECT_TRUE(lines[0].starts_with("zuno-vesk-12: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\\damaged\\data\\vcr.ttf: No such file or directory")) << lines[0];
    EXPECT_EQ(result.out, "");
}

TEST_F(WindowsRelease, FrameAtAFixedBeatMatchesTheLinuxBuild) {
    // The rising logo outline through the tape pass. Frames with text would not do: Debian's
    // SDL_ttf shapes text with HarfBuzz and the Windows one without, so text images differ a
    // little in width, and the scrollers, which move on by their texts' widths, drift apart.
    const std::vector<std::string> still = {"--still", "52", "--out"};
    const fs::path linux_png = temp / "linux.png";
    Launch launch{ZUNO_LINUX_CAPTURE, ZUNO_SOURCE_DIR};
    launch.args = still;
    launch.args.push_back(linux_png.string());
    RunningIntro linux_run = start_intro(launch);
    const IntroExit linux_result = wait_intro(linux_run, 120000);
    ASSERT_EQ(linux_result.status, 0) << linux_result.err;

    // Wine sees the whole file system as drive Z:.
    const fs::path windows_png = temp / "windows.png";
    std::vector<std::string> args = still;
    args.push_back("Z:" + windows_png.string());
    RunningIntro windows_run = start_windows(ZUNO_WINDOWS_CAPTURE, ZUNO_SOURCE_DIR, args);
    const IntroExit windows_result = wait_intro(windows_run, 240000);
    ASSERT_EQ(windows_result.status, 0) << windows_result.err;

    int lw = 0, lh = 0, ww = 0, wh = 0;
    const auto a = load_rgba(linux_png, lw, lh);
    const auto b = load_rgba(windows_png, ww, wh);
    ASSERT_EQ(lw, 1920);
    ASSERT_EQ(lh, 1080);
    ASSERT_EQ(ww, lw);
    ASSERT_EQ(wh, lh);
    long long total = 0;
    long off = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(a[i + c] - b[i + c]);
            total += d;
            worst = std::max(worst, d);
        }
        if (worst > 0) ++off;
    }
    const double mean = static_cast<double>(total) / (static_cast<double>(lw) * lh * 3);
    std::cout << "mean difference " << mean << ", pixels that differ " << off << '\n';
    // Measured: no pixel differs. A few may, should the driver ever split work differently.
    EXPECT_LT(mean, 0.01);
    EXPECT_LT(off, 200);
}

}  // namespace
