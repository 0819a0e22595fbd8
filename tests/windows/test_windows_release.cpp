// The Windows release under wine, on the X server the tests run in: the zip is unpacked into a
// temporary folder and its .exe started with a fresh wine prefix and SDL's dummy audio driver.
// Wine's opengl32 hands the GL to the same Mesa driver the Linux build uses, so a frame at a
// fixed beat has to come out as the Linux build draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `bytes` bytes from `at` as a little-endian number (the PE header's byte order).
std::uint32_t little_endian(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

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
    for (const char* file : {"zuno-vesk-12.exe", "LICENSE.txt", "README.txt", "zuno-vesk-12-window.bat",
                             "data/sunrise.mp3", "data/rocketrinder.ttf", "data/vcr.ttf", "data/zunologo.png",
                             "data/default.vert", "data/vhs.frag", "data/LICENSE-rocketrinder.txt",
                             "data/LICENSE-vcr.txt"})
        EXPECT_TRUE(fs::is_regular_file(release / file)) << file;
    // The libraries linked into the .exe come with their licences.
    for (const char* library : {"SDL2", "SDL2_mixer", "SDL2_ttf", "SDL2_image", "freetype"}) {
        const fs::path dir = release / "licenses" / library;
        EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << library;
    }
}

// Double-clicked, the .exe opens no console window beside the intro: the PE header's subsystem
// is the Windows GUI (2), not the console (3).
TEST_F(WindowsRelease, ProgramIsAWindowsGuiProgram) {
    const std::string exe = read_bytes(release / "zuno-vesk-12.exe");
    ASSERT_GT(exe.size(), 0x40u);
    ASSERT_EQ(exe.substr(0, 2), "MZ");
    const std::uint32_t pe = little_endian(exe, 0x3c, 4);
    ASSERT_LT(pe + 24 + 70, exe.size());
    ASSERT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
    const std::size_t optional = pe + 24;  // after the signature and the file header
    EXPECT_EQ(little_endian(exe, optional, 2), 0x20bu) << "not a 64-bit (PE32+) program";
    EXPECT_EQ(little_endian(exe, optional + 68, 2), 2u) << "subsystem (2 is the GUI, 3 the console)";
}

// Explorer shows the logo as the .exe's icon, at the sizes Windows asks for, and its version
// information under Properties > Details. Read with icoutils' wrestool, as a resource editor
// would; the 48-pixel picture is the Linux build's icon of that size.
TEST_F(WindowsRelease, ProgramCarriesTheLogoIconAndItsVersion) {
    const fs::path exe = release / "zuno-vesk-12.exe";
    const fs::path icon = temp / "from-exe.ico";
    ASSERT_EQ(run_command("wrestool -x --type=14 '" + exe.string() + "' > '" + icon.string() + "'"), 0);
    RunningIntro list = run("/bin/sh", {"-c", "exec icotool -l \"$0\"", icon.string()}, temp);
    const IntroExit listed = wait_intro(list, 30000);
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* size : {"16", "32", "48", "64", "256"}) {
        const std::string entry = std::string("--width=") + size + " --height=" + size + " --bit-depth=32";
        EXPECT_NE(listed.out.find(entry), std::string::npos) << size << "\n" << listed.out;
    }
    const fs::path png = temp / "icon-48.png";
    ASSERT_EQ(run_command("icotool -x -w 48 -o '" + png.string() + "' '" + icon.string() + "'"), 0);
    int w = 0, h = 0, lw = 0, lh = 0;
    auto from_exe = load_rgba(png, w, h);
    auto from_linux = load_rgba(fs::path(ZUNO_LINUX_ICONS) / "48x48" / "zuno-vesk-12.png", lw, lh);
    ASSERT_EQ(w, 48);
    ASSERT_EQ(lw, 48);
    // Fully transparent pixels keep no colour through the icon's bitmap.
    for (auto* pixels : {&from_exe, &from_linux})
        for (std::size_t i = 0; i < pixels->size(); i += 4)
            if ((*pixels)[i + 3] == 0) std::fill_n(pixels->begin() + static_cast<std::ptrdiff_t>(i), 3, 0);
    EXPECT_TRUE(from_exe == from_linux) << "the icon is not the logo's";

    const fs::path version = temp / "version.res";
    ASSERT_EQ(run_command("wrestool -x --raw --type=16 '" + exe.string() + "' > '" + version.string() + "'"), 0);
    // The strings are UTF-16: their ASCII characters with the zero bytes left out.
    std::string text;
    for (char c : read_bytes(version))
        if (c != 0) text += c;
    for (const char* says : {"ProductName", "ZUNO-VESK-12", "ProductVersion", "FileVersion",
                                   ZUNO_VERSION, "FileDescription", "VOR2019", "LegalCopyright",
                                   "The ZUNO-VESK-12 team", "OriginalFilename", "zuno-vesk-12.exe"})
        EXPECT_NE(text.find(says), std::string::npos) << says;
}

// What a viewer finds beside the .exe: an info file in the demo-release way, CR LF text for
// Notepad, that says what it is, what it needs, how to run it in a window and every key; a
// double-click launcher for a window; screenshots; and no word of tools the zip does not hold.
TEST_F(WindowsRelease, ZipSpeaksToAViewerOfThisRelease) {
    const std::string info = read_bytes(release / "README.txt");
    for (const char* says : {"ZUNO-VESK-12", "OpenGL 2.0", "REQUIREMENTS", "HOW TO RUN", "KEYS", "CREDITS",
                             "GREETINGS", "zuno-vesk-12-window.bat", "--window", "Escape", "Space", "Alt+Enter",
                             "S ...", "Orbitron", "VT323", "SDL2", "message box", "start /wait", ZUNO_VERSION})
        EXPECT_NE(info.find(says), std::string::npos) << says;
    EXPECT_EQ(info.find("@ZUNO"), std::string::npos) << "a placeholder was left unfilled";

    const std::string launcher = read_bytes(release / "zuno-vesk-12-window.bat");
    EXPECT_NE(launcher.find("start \"\" \"%~dp0zuno-vesk-12.exe\" --window"), std::string::npos) << launcher;

    for (const char* text : {"README.txt", "zuno-vesk-12-window.bat"}) {
        SCOPED_TRACE(text);
        const std::string bytes = read_bytes(release / text);
        ASSERT_FALSE(bytes.empty());
        std::size_t bare = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) bare += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        EXPECT_EQ(bare, 0u) << "lines end in a bare LF";
    }

    // Every text file of the zip: nothing about the Linux-only tools or commands.
    for (const auto& entry : fs::recursive_directory_iterator(release)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".txt" && ext != ".bat" && ext != ".md")) continue;
        const std::string bytes = read_bytes(entry.path());
        for (const char* foreign : {"zuno-capture", "--mp4", "sudo", "apt install"})
            EXPECT_EQ(bytes.find(foreign), std::string::npos) << entry.path() << " names " << foreign;
    }

    // Screenshots a viewer can open: full-size JPEG pictures.
    int shots = 0;
    for (const auto& entry : fs::directory_iterator(release / "screenshots")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(entry.path().extension(), ".jpg");
        SDL_Surface* image = IMG_Load(entry.path().c_str());
        ASSERT_NE(image, nullptr) << IMG_GetError();
        EXPECT_GE(image->w, 960);
        EXPECT_EQ(image->w * 9, image->h * 16);
        SDL_FreeSurface(image);
        ++shots;
    }
    EXPECT_GE(shots, 3);
}

// The launcher, as a double-click runs it (cmd /c): the intro comes up in a 1280x720 window, and
// the launcher's console is gone at once, leaving the intro running.
TEST_F(WindowsRelease, LauncherStartsTheIntroInAWindow) {
    RunningIntro launcher = run(ZUNO_WINE, {"cmd", "/c", "zuno-vesk-12-window.bat"}, release);
    if (!wait_for_window(title, 120000)) {
        // What the launcher and wine said, for whoever looks into it.
        const IntroExit launched = wait_intro(launcher, 10000);
        FAIL() << "no window appeared; the launcher " << (launched.timed_out ? "was still running" : "ended")
               << " with status " << launched.status << ", stdout: " << launched.out << " stderr: " << launched.err;
    }
    WindowShot window = grab_window(title, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((window.width != 1280 || window.height != 720) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = grab_window(title, false);
    }
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.height, 720);
    const IntroExit launched = wait_intro(launcher, 60000);
    EXPECT_FALSE(launched.timed_out) << "the launcher waits for the intro";
    EXPECT_EQ(launched.status, 0) << launched.err;

    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    bool gone = false;
    const auto closing = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gone && std::chrono::steady_clock::now() < closing) {
        gone = !grab_window(title, false).found;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << "Escape did not end the intro";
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

// From a Command Prompt, as README.txt tells: `start /wait` and the intro's lines reach that
// console (the intro attaches to it: a GUI program has none of its own). Wine's console writes to
// a terminal, so cmd runs in a pseudo-terminal (script(1)); its screen updates are taken out.
std::string console_text(const std::string& screen) {
    std::string text;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == '\r') continue;
        if (screen[i] != '\x1b') {
            text += screen[i];
            continue;
        }
        // ESC [ parameters letter; "ESC [ n C" moves the cursor on by n: so many spaces.
        std::size_t end = i + 1;
        if (end < screen.size() && screen[end] == '[') {
            ++end;
            while (end < screen.size() && !std::isalpha(static_cast<unsigned char>(screen[end]))) ++end;
            if (end < screen.size() && screen[end] == 'C') text.append(std::max(1, std::atoi(screen.c_str() + i + 2)), ' ');
        }
        i = end;
    }
    return text;
}

TEST_F(WindowsRelease, CommandPromptShowsTheVersionAndTheFarewell) {
    const auto in_console = [](const std::string& command) {
        return run("/bin/sh", {"-c", "exec script -qec \"$0\" /dev/null", std::string(ZUNO_WINE) + " cmd /c '" + command + "'"},
                   release);
    };
    RunningIntro version = in_console("start /wait zuno-vesk-12 --version");
    const IntroExit asked = wait_intro(version, 120000);
    ASSERT_FALSE(asked.timed_out);
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_NE(console_text(asked.out).find("zuno-vesk-12 " ZUNO_VERSION), std::string::npos) << asked.out;

    RunningIntro intro = in_console("start /wait zuno-vesk-12 --window");
    ASSERT_TRUE(wait_for_window(title, 120000)) << "no window appeared";
    EXPECT_EQ(run_command("xdotool key Escape"), 0);
    const IntroExit ended = wait_intro(intro, 60000);
    ASSERT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.status, 0) << ended.err;
    const std::string text = console_text(ended.out);
    EXPECT_NE(text.find(zuno_end_caption), std::string::npos) << ended.out;
    EXPECT_NE(text.find("[]"), std::string::npos) << ended.out;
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

// Started as a double-click starts it (by the shell, with no console and no standard handles),
// a start-up failure is shown in a message box too: nobody would read stderr. OK ends it.
TEST_F(WindowsRelease, MissingDataFileWithNobodyReadingStderrShowsAMessageBox) {
    const fs::path copy = temp / "damaged-for-a-box";
    fs::copy(release, copy, fs::copy_options::recursive);
    fs::remove(copy / "data" / "vcr.ttf");
    RunningIntro intro = run(ZUNO_WINE, {"start", "/wait", "/unix", (copy / "zuno-vesk-12.exe").string()}, temp);
    const bool shown = wait_for_window(title, 120000);
    // The box is mapped before wine has drawn its text: looked at until the text shows.
    WindowShot box;
    long light = 0, dark = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown && dark <= 20 && std::chrono::steady_clock::now() < deadline) {
        box = grab_window(title);
        light = dark = 0;
        for (std::uint32_t p : box.pixels) {
            const int sum = static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
            light += sum > 600;
            dark += sum < 150;
        }
        if (dark <= 20) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (shown) run_command("xdotool key Return");
    const IntroExit result = wait_intro(intro, 60000);
    ASSERT_TRUE(shown) << "no message box\n" << result.err;
    // The box, not the intro's window: small, mostly light, with dark text.
    EXPECT_LT(box.width, 1000);
    EXPECT_LT(box.height, 300);
    EXPECT_GT(light, static_cast<long>(box.pixels.size()) / 2);
    EXPECT_GT(dark, 20);
    ASSERT_FALSE(result.timed_out) << "OK did not end it";
    EXPECT_EQ(result.status, 1);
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
