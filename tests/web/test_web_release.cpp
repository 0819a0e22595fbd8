// The browser release, served on 127.0.0.1 by a plain static web server and shown in headless
// Chromium (WebGL 2 in software, through SwiftShader), driven through its DevTools pipe: the
// pictures against zuno-capture's stills at a beat of every scene, the keys and the farewell on
// the console, the silent end, and the page's messages for a bad ?start, missing data and a
// browser without WebGL 2. One process for all the cases: they share one browser and one server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "app/frame_loop.hpp"
#include "support/process.hpp"
#include "web/devtools.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path release_dir = ZUNO_WEB_RELEASE_DIR;

// Generous: a loaded machine compiles 2 MB of WebAssembly and renders in software.
constexpr int load_timeout_ms = 240000;

fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "zuno-web-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // rows top-down
};

Picture decode_png(const std::string& bytes) {
    Picture picture;
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = source != nullptr ? IMG_Load_RW(source, 1) : nullptr;
    if (loaded == nullptr) return picture;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) picture.rgb.insert(picture.rgb.end(), row + x * 4, row + x * 4 + 3);
    }
    SDL_FreeSurface(rgba);
    return picture;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        if (v < 0) continue;
        value = (value << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How two pictures of the same frame differ: the mean difference of a channel over the whole
// picture; the largest mean difference over any 16x16 block (where a missing or misplaced
// element shows, however small the whole picture's mean stays); and the same over the block's
// rows less its two most different ones. The tape's rare bright streaks sit at a hash of the
// pixel position that the two software renderers round differently, each on one tape line (two
// screen rows, never split between blocks): the last measure is blind to them and to nothing
// that is taller than a tape line.
struct Difference {
    double mean = 0.0;
    double worst_block = 0.0;
    int worst_x = 0, worst_y = 0;  // that block's top-left corner, rows counted from the top
    double worst_without_line = 0.0;
    int line_x = 0, line_y = 0;
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    constexpr int block = 16;
    double total = 0.0;
    for (int by = 0; by + block <= a.height; by += block) {
        for (int bx = 0; bx + block <= a.width; bx += block) {
            double rows[block] = {};
            for (int y = by; y < by + block; ++y) {
                for (int x = bx; x < bx + block; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
                    for (int c = 0; c < 3; ++c) rows[y - by] += std::abs(a.rgb[at + c] - b.rgb[at + c]);
                }
            }
            double sum = 0.0;
            for (double row : rows) sum += row;
            total += sum;
            const double mean = sum / (block * block * 3);
            if (mean > d.worst_block) {
                d.worst_block = mean;
                d.worst_x = bx;
                d.worst_y = by;
            }
            std::sort(rows, rows + block);
            double kept = 0.0;
            for (int r = 0; r < block - 2; ++r) kept += rows[r];
            const double kept_mean = kept / ((block - 2) * block * 3);
            if (kept_mean > d.worst_without_line) {
                d.worst_without_line = kept_mean;
                d.line_x = bx;
                d.line_y = by;
            }
        }
    }
    d.mean = total / (static_cast<double>(a.width / block * block) * (a.height / block * block) * 3);
    return d;
}

// Waits until the page has shown `frames` more display frames.
void wait_frames(Browser& browser, int frames) {
    const std::string expression = "new Promise((done) => { let left = " + std::to_string(frames) +
                                   "; const next = () => (--left > 0 ? requestAnimationFrame(next) : done(true)); "
                                   "requestAnimationFrame(next); })";
    send_command(browser, "Runtime.evaluate", {{"expression", expression}, {"awaitPromise", true}}, load_timeout_ms);
}

// One browser and one server for every case.
struct Session {
    Browser browser;
    WebServer server;
    fs::path temp;
    std::string error;
};

Session& session() {
    static Session* s = [] {
        auto* made = new Session;
        made->temp = make_temp_dir();
        if (made->temp.empty()) {
            made->error = "no temporary folder";
            return made;
        }
        made->error = start_web_server(made->server, release_dir.string());
        if (made->error.empty()) made->error = start_browser(made->browser, (made->temp / "profile").string());
        return made;
    }();
    return *s;
}

class WebRelease : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        Session& s = session();
        stop_browser(s.browser);
        stop_web_server(s.server);
        std::error_code ec;
        fs::remove_all(s.temp, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(release_dir)) << release_dir;
        ASSERT_EQ(session().error, "");
        // Every case starts with no stand-in clock and no console lines from earlier cases.
        Browser& b = session().browser;
        for (const std::string& id : scripts) send_command(b, "Page.removeScriptToEvaluateOnNewDocument", {{"identifier", id}});
        scripts.clear();
        b.events.clear();
    }
    // A blank page first, so that what is asked of the next page is never answered by the last.
    void open_url(const std::string& url) {
        Browser& b = session().browser;
        send_command(b, "Page.navigate", {{"url", "about:blank"}});
        ASSERT_TRUE(wait_until(b, "location.href === 'about:blank' && document.readyState === 'complete'", 60000))
            << describe_page(b);
        send_command(b, "Page.navigate", {{"url", url}});
    }
    // The release's page at `query`.
    void open(const std::string& query) {
        open_url("http://127.0.0.1:" + std::to_string(session().server.port) + "/index.html" + query);
    }
    // Before the page's own scripts: the clock the page sees stands still, and only `frames`
    // display frames are handed to the page's loop, so that a screenshot shows one known frame.
    void freeze_clock(int frames) {
        const std::string script = "(() => {"
                                   "  performance.now = () => 5000;"
                                   "  let drawn = 0;"
                                   "  const raf = window.requestAnimationFrame.bind(window);"
                                   "  window.zunoFramesDrawn = 0;"
                                   "  window.requestAnimationFrame = (callback) => {"
                                   "    if (drawn >= " + std::to_string(frames) + ") return 0;"
                                   "    return raf((t) => { drawn += 1; window.zunoFramesDrawn = drawn; callback(t); });"
                                   "  };"
                                   "})();";
        const Json added = send_command(session().browser, "Page.addScriptToEvaluateOnNewDocument", {{"source", script}});
        scripts.push_back(added.at("identifier").get<std::string>());
    }
    std::string state() { return evaluate(session().browser, "document.body ? document.body.dataset.state : ''").get<std::string>(); }
    std::string message() { return evaluate(session().browser, "document.getElementById('message').textContent").get<std::string>(); }

    static inline std::vector<std::string> scripts;
};

// The release holds what the README says: page, script, WebAssembly, data, credits, licences;
// the zip holds the same folder.
TEST_F(WebRelease, HoldsPageProgramDataAndLicences) {
    for (const char* name : {"index.html", "zuno-vesk-12.js", "zuno-vesk-12.wasm", "zuno-vesk-12.data", "LICENSE.txt",
                             "credits.txt", "favicon.ico", "preview.jpg", "licenses/SDL2", "licenses/SDL2_mixer", "licenses/SDL2_ttf",
                             "licenses/SDL2_image", "licenses/freetype", "licenses/harfbuzz", "licenses/LICENSE-vcr.txt",
                             "licenses/LICENSE-rocketrinder.txt"}) {
        EXPECT_TRUE(fs::exists(release_dir / name)) << name;
    }
    // The data is packed whole: every file of data/ is in it, byte for byte.
    const std::string packed = read_file(release_dir / "zuno-vesk-12.data");
    for (const char* name : {"sunrise.mp3", "vcr.ttf", "rocketrinder.ttf", "zunologo.png", "vhs.frag", "default.vert"}) {
        const std::string file = read_file(fs::path(ZUNO_SOURCE_DIR) / "data" / name);
        EXPECT_NE(packed.find(file), std::string::npos) << name;
    }
    const fs::path unpacked = session().temp / "unzipped";
    ASSERT_EQ(run_command("unzip -q -o '" + (release_dir.parent_path() / "zuno-vesk-12-web.zip").string() + "' -d '" +
                          unpacked.string() + "'"),
              0);
    for (const auto& entry : fs::recursive_directory_iterator(release_dir)) {
        if (!entry.is_regular_file()) continue;
        const fs::path inside = unpacked / "zuno-vesk-12-web" / fs::relative(entry.path(), release_dir);
        EXPECT_EQ(read_file(inside), read_file(entry.path())) << inside;
    }
}

// Chromium reports what the GL does wrong on the console as the browser's own messages (up to 256
// of them, then "WebGL: too many errors"): a frame path that leans on a call WebGL refuses shows here
// long before it shows in a picture.
void expect_no_webgl_complaints(Browser& b) {
    for (const std::string& line : browser_messages(b)) {
        EXPECT_EQ(line.find("WebGL"), std::string::npos) << line;
        EXPECT_EQ(line.find("GL_INVALID"), std::string::npos) << line;
        EXPECT_EQ(line.find("GL ERROR"), std::string::npos) << line;
    }
}

struct StillCase {
    double beat;
    const char* what;
};

// With the page's clock standing still at a beat, its first frame is the frame zuno-capture
// makes at that beat: the same counters, stepped as a 60 fps run. Both render in software
// (SwiftShader, llvmpipe), which round a little differently; a scene element missing, moved or
// discoloured shows in a block's mean (see compare for what the bounds were measured on). While
// the deck loses its tracking (beats 345 to 355) the tape's line shifts are stronger than those
// bounds allow for the two renderers' rounding, so no case falls there.
TEST_F(WebRelease, FirstFrameMatchesTheCaptureStillInEveryScene) {
    const StillCase cases[] = {
        {0.2, "the tape screen's LOAD"},
        {5.0, "the tape screen tracking, with PLAY"},
        {17.0, "the title cards while the deck locks on"},
        {30.0, "the ghost of the logo before the outline rises"},
        {40.0, "the logo rising"},
        {57.0, "the white flash"},
        {90.6, "the landscape at a floor pulse, both scrollers"},
        {150.3, "the landscape between pulses"},
        {240.0, "the ball"},
        {300.2, "the second pulse"},
        {344.0, "the landscape near the end, just before the deck loses its tracking"},
        {356.0, "the stopped deck's blue screen"},
    };
    Browser& b = session().browser;
    freeze_clock(1);
    for (const StillCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.beat) + ": " + c.what);
        char beat_text[32];
        std::snprintf(beat_text, sizeof beat_text, "%g", c.beat);
        const fs::path still = session().temp / (std::string("still-") + beat_text + ".png");
        RunningIntro capture = start_intro(ZUNO_CAPTURE, ZUNO_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"},
                                           {"--still", beat_text, "--out", still.string(), "--quiet"});
        open(std::string("?autoplay&start=") + beat_text);
        ASSERT_TRUE(wait_until(b, "window.zunoFramesDrawn >= 1 || document.body.dataset.state === 'error'", load_timeout_ms)) << describe_page(b);
        ASSERT_EQ(state(), "running") << message();
        const Json shot = send_command(b, "Page.captureScreenshot", {{"format", "png"}}, load_timeout_ms);
        const std::string shot_png = base64_decode(shot.at("data").get<std::string>());
        const IntroExit done = wait_intro(capture, load_timeout_ms);
        ASSERT_TRUE(done.exited && done.status == 0) << done.err;
        const Picture browser_picture = decode_png(shot_png);
        const Picture capture_picture = decode_png(read_file(still));
        ASSERT_EQ(browser_picture.width, 1920);
        ASSERT_EQ(browser_picture.height, 1080);
        ASSERT_EQ(capture_picture.width, 1920);
        ASSERT_EQ(capture_picture.height, 1080);
        const Difference d = compare(browser_picture, capture_picture);
        // Measured with both builds shaping text with HarfBuzz (0 to 255 a channel): a mean of at
        // most 0.1; the tape's streaks make blocks of up to 20; without them the worst block is
        // at most 5.1 (a polygon's edge pixels, rounded differently). The top scroller of the
        // still at 90.6 moved sideways by 1, 2 or 3 pixels (text shaped otherwise sits so) makes
        // blocks of 24, 44 and 65 without their worst tape line.
        EXPECT_LT(d.mean, 0.5);
        EXPECT_LT(d.worst_without_line, 12.0) << "block at " << d.line_x << "," << d.line_y;
        EXPECT_LT(d.worst_block, 28.0) << "block at " << d.worst_x << "," << d.worst_y;
        if (const char* keep = std::getenv("ZUNO_WEB_KEEP_SHOTS")) {
            std::ofstream(fs::path(keep) / (std::string("browser-") + beat_text + ".png"), std::ios::binary) << shot_png;
            fs::copy_file(still, fs::path(keep) / (std::string("capture-") + beat_text + ".png"),
                          fs::copy_options::overwrite_existing);
        }
        std::printf("beat %s (%s): mean difference %.3f, worst 16x16 block %.2f at %d,%d, without its worst tape line "
                    "%.2f at %d,%d\n",
                    beat_text, c.what, d.mean, d.worst_block, d.worst_x, d.worst_y, d.worst_without_line, d.line_x,
                    d.line_y);
    }
    expect_no_webgl_complaints(b);
}

// Started with a key, as the page offers; Space taps the beat, S jumps the picture four seconds
// ahead, Escape ends the run: the farewell and the tapped beats go to the console, as on the
// desktop they go to standard output.
TEST_F(WebRelease, KeysTapJumpAndEndWithTheFarewellOnTheConsole) {
    Browser& b = session().browser;
    open("?start=100");
    ASSERT_TRUE(wait_until(b, "['ready', 'error'].includes(document.body.dataset.state)", load_timeout_ms)) << describe_page(b);
    ASSERT_EQ(state(), "ready") << message();
    press_key(b, "Enter", "Enter", 13, "\r");
    ASSERT_TRUE(wait_until(b, "document.body.dataset.state !== 'ready'", 60000)) << describe_page(b);
    ASSERT_EQ(state(), "running") << message();
    // The key asked for full screen, where Escape reaches the page only once it holds the
    // keyboard lock (else the browser takes Escape to leave full screen).
    ASSERT_TRUE(wait_until(b, "document.fullscreenElement && document.body.dataset.escape === 'intro'", 60000))
        << describe_page(b);
    // A frame between the keys: Space records the beat of the frame before it is read, and the
    // jump shows in the next frame's beat.
    press_key(b, " ", "Space", 32, " ");
    wait_frames(b, 2);
    press_key(b, "s", "KeyS", 83, "s");
    wait_frames(b, 2);
    press_key(b, " ", "Space", 32, " ");
    wait_frames(b, 2);
    press_key(b, "Escape", "Escape", 27);
    ASSERT_TRUE(wait_until(b, "document.body.dataset.state !== 'running'", load_timeout_ms)) << describe_page(b);
    EXPECT_EQ(state(), "ended") << message();
    const std::vector<std::string> lines = console_lines(b);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != zuno_end_caption) ++at;
    ASSERT_LT(at + 1, lines.size()) << "no farewell on the console";
    // "[b1, b2]": b1 from the frames after the start, b2 at least the jump later.
    double first = 0.0, second = 0.0;
    ASSERT_EQ(std::sscanf(lines[at + 1].c_str(), "[%lf, %lf]", &first, &second), 2) << lines[at + 1];
    EXPECT_GE(first, 99.9);  // the very first frame records the beat the start stepped to
    EXPECT_LT(first, 200.0);
    EXPECT_GE(second - first, 4000.0 / 600.0);
    EXPECT_LT(second - first, 100.0);
    expect_no_webgl_complaints(b);
}

// The last beat ends the run by itself, with nothing on the console but the page's own end.
TEST_F(WebRelease, LastBeatEndsTheRunSilently) {
    Browser& b = session().browser;
    open("?autoplay&start=359.3");
    ASSERT_TRUE(wait_until(b, "['ended', 'error'].includes(document.body.dataset.state)", load_timeout_ms)) << describe_page(b);
    EXPECT_EQ(state(), "ended") << message();
    for (const std::string& line : console_lines(b)) EXPECT_NE(line, zuno_end_caption);
    expect_no_webgl_complaints(b);
}

// `text` as it goes into a URL's query: every byte but letters, digits and "-._~" as %XX.
std::string url_encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// ?start takes what --start takes, judged as the page loads: a value --start refuses is
// explained in the page's words, naming the range, before any click and before the program and
// its data are fetched. The same values on the command line: refused too (status 2), and the
// edge values taken by both. (A NUL cannot reach the command line; the page refuses it.)
TEST_F(WebRelease, BadStartIsExplainedBeforeAnythingLoads) {
    struct StartCase {
        std::string value;
        const char* says;  // empty: taken
    };
    const StartCase cases[] = {
        {"abc", "is not a beat number"},   {"", "is not a beat number"},
        {"400", "the show has no beat 400"}, {"359.5", "the show has no beat 359.5"},
        {"-0.2", "the show has no beat -0.2"}, {"1e-400", "is not a beat number"},
        {"1e400", "is not a beat number"},  {"+5", "is not a beat number"},
        {" 5", "is not a beat number"},     {"0x10", "is not a beat number"},
        {"inf", "is not a beat number"},    {"5e", "is not a beat number"},
        {std::string("5\0garbage", 9), "is not a beat number"},
        {"-0.1", ""},                       {"359.49", ""},
        {"1e-310", ""},                     {"1.5e2", ""},
    };
    Browser& b = session().browser;
    for (const StartCase& c : cases) {
        SCOPED_TRACE("?start=" + url_encoded(c.value));
        open("?start=" + url_encoded(c.value));
        ASSERT_TRUE(wait_until(b, "['error', 'ready'].includes(document.body.dataset.state)", load_timeout_ms))
            << describe_page(b);
        const bool nul = c.value.find('\0') != std::string::npos;
        if (!nul) {
            // With no display a taken value ends in "no display found" (1), a refused one in 2.
            RunningIntro cli = start_intro(ZUNO_EXECUTABLE, ZUNO_SOURCE_DIR, {"DISPLAY", "WAYLAND_DISPLAY"},
                                           {"--start", c.value});
            const IntroExit judged = wait_intro(cli, 60000);
            EXPECT_EQ(judged.status, *c.says != '\0' ? 2 : 1) << "the command line: " << judged.err;
        }
        if (*c.says == '\0') {
            EXPECT_EQ(state(), "ready") << message();
            continue;
        }
        EXPECT_EQ(state(), "error");
        const std::string text = message();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("from -0.1 up to 359.5"), std::string::npos) << text;
        EXPECT_EQ(text.find("zuno-vesk-12:"), std::string::npos) << "the command line's words: " << text;
        EXPECT_NE(text.find("Watch it from the start"), std::string::npos) << text;
        // Nothing of the program was asked for.
        EXPECT_FALSE(evaluate(b, "performance.getEntriesByType('resource').some((e) => e.name.includes('zuno-vesk-12.'))")
                         .get<bool>());
    }
}

// Where the browser keeps sound suspended until the page is used (Chromium's own default),
// ?autoplay does not start a silent, frozen show: the page offers the click and says why, and a
// key then starts it; from beat 355 the run is over seconds later.
TEST_F(WebRelease, AutoplayWithoutLeaveToPlaySoundWaitsForAClick) {
    Browser strict;
    ASSERT_EQ(start_browser(strict, (session().temp / "profile-strict-sound").string(),
                            {"--autoplay-policy=document-user-activation-required"}),
              "");
    const std::string url = "http://127.0.0.1:" + std::to_string(session().server.port) + "/index.html?start=355&autoplay";
    send_command(strict, "Page.navigate", {{"url", url}});
    const bool offered = wait_until(strict, "document.getElementById('note').textContent !== '' || "
                                            "['running', 'error', 'ended'].includes(document.body.dataset.state)",
                                    load_timeout_ms);
    const std::string seen = describe_page(strict);
    const std::string page_state = evaluate(strict, "document.body.dataset.state").get<std::string>();
    const std::string note = evaluate(strict, "document.getElementById('note').textContent").get<std::string>();
    bool ended = false;
    std::string after;
    if (offered && page_state == "ready") {
        press_key(strict, "Enter", "Enter", 13, "\r");
        ended = wait_until(strict, "['ended', 'error'].includes(document.body.dataset.state)", load_timeout_ms);
        after = describe_page(strict);
        ended = ended && evaluate(strict, "document.body.dataset.state").get<std::string>() == "ended";
    }
    stop_browser(strict);
    ASSERT_TRUE(offered) << seen;
    EXPECT_EQ(page_state, "ready") << "the show started without its sound: " << seen;
    EXPECT_NE(note.find("only once the page is clicked"), std::string::npos) << note;
    EXPECT_TRUE(ended) << after;
}

// What a browser tab and a shared link show: the logo's icon (no request for an icon that is
// not there), a title, a description and a preview picture from the folder; and the credits.
TEST_F(WebRelease, PageCarriesItsIconPreviewAndCredits) {
    Browser& b = session().browser;
    open("");
    ASSERT_TRUE(wait_until(b, "['ready', 'error'].includes(document.body.dataset.state)", load_timeout_ms))
        << describe_page(b);
    const auto meta = [&](const std::string& selector) {
        return evaluate(b, "(document.querySelector(\"" + selector + "\") || {content: ''}).content").get<std::string>();
    };
    for (const char* property : {"og:title", "twitter:title"})
        EXPECT_EQ(meta(std::string("meta[property='") + property + "'], meta[name='" + property + "']"), "ZUNO-VESK-12");
    for (const char* property : {"og:description", "twitter:description", "description"})
        EXPECT_NE(meta(std::string("meta[property='") + property + "'], meta[name='" + property + "']").find("VOR2019"),
                  std::string::npos)
            << property;
    EXPECT_EQ(meta("meta[name='twitter:card']"), "summary_large_image");
    for (const char* property : {"og:image", "twitter:image"}) {
        SCOPED_TRACE(property);
        const std::string image = meta(std::string("meta[property='") + property + "'], meta[name='" + property + "']");
        ASSERT_FALSE(image.empty());
        const std::string size = send_command(b, "Runtime.evaluate",
                                              {{"expression", "new Promise((done) => { const i = new Image(); "
                                                              "i.onload = () => done(i.naturalWidth + 'x' + i.naturalHeight); "
                                                              "i.onerror = () => done('unloadable'); i.src = '" + image + "'; })"},
                                               {"awaitPromise", true}, {"returnByValue", true}})
                                     .at("result").at("value").get<std::string>();
        EXPECT_EQ(size, "960x540");
    }
    // The icon: a Windows icon file (as browsers also ask for at /favicon.ico) with the logo from
    // 16 to 256 pixels.
    const std::string icon_href = evaluate(b, "document.querySelector(\"link[rel='icon']\").href").get<std::string>();
    EXPECT_TRUE(icon_href.ends_with("/favicon.ico")) << icon_href;
    const std::string icon = read_file(release_dir / "favicon.ico");
    ASSERT_GE(icon.size(), 6u);
    EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4));
    EXPECT_EQ(static_cast<unsigned char>(icon[4]), 5u) << "images in the icon";
    // The credits, one click away.
    const std::string credits = evaluate(b, "document.getElementById('credits').href").get<std::string>();
    EXPECT_TRUE(credits.ends_with("/credits.txt")) << credits;
    EXPECT_EQ(send_command(b, "Runtime.evaluate",
                           {{"expression", "fetch('credits.txt').then((r) => r.text()).then((t) => t.includes('GREETINGS'))"},
                            {"awaitPromise", true}, {"returnByValue", true}})
                  .at("result").at("value").get<bool>(),
              true);
    for (const std::string& line : browser_messages(b)) EXPECT_EQ(line.find("404"), std::string::npos) << line;
}

// A whole run from the first beat to the last, as a visitor sees it: the console has no word
// from WebGL, error or warning, and the page ends by itself.
TEST_F(WebRelease, WholeRunLeavesNoWebGlComplaint) {
    Browser& b = session().browser;
    open("?autoplay");
    ASSERT_TRUE(wait_until(b, "['running', 'error'].includes(document.body.dataset.state)", load_timeout_ms))
        << describe_page(b);
    ASSERT_EQ(state(), "running") << message();
    // 360 beats of 0.6 s; a loaded machine draws fewer frames, not a longer show.
    ASSERT_TRUE(wait_until(b, "['ended', 'error'].includes(document.body.dataset.state)", 216000 + load_timeout_ms))
        << describe_page(b);
    EXPECT_EQ(state(), "ended") << message();
    expect_no_webgl_complaints(b);
}

// A release with a file missing or cut short, as a half-finished upload leaves it: the page
// names the file and what went wrong, and the program is never started.
TEST_F(WebRelease, BrokenReleaseNamesTheFile) {
    struct BrokenCase {
        const char* folder;
        const char* missing;  // left out of the folder
        const char* cut;      // copied only in part
        const char* says;
    };
    const BrokenCase cases[] = {
        {"no-data", "zuno-vesk-12.data", "", "zuno-vesk-12.data: the server answered 404"},
        {"no-wasm", "zuno-vesk-12.wasm", "", "zuno-vesk-12.wasm: the server answered 404"},
        {"no-script", "zuno-vesk-12.js", "", "zuno-vesk-12.js: the server answered 404"},
        {"short-data", "", "zuno-vesk-12.data", "zuno-vesk-12.data is 1000000 bytes, not the"},
    };
    const fs::path served = session().temp / "broken";
    for (const BrokenCase& c : cases) {
        const fs::path folder = served / c.folder;
        fs::create_directories(folder);
        for (const char* name : {"index.html", "zuno-vesk-12.js", "zuno-vesk-12.wasm", "zuno-vesk-12.data"}) {
            if (std::string(name) == c.missing) continue;
            if (std::string(name) == c.cut) {
                std::ofstream(folder / name, std::ios::binary) << read_file(release_dir / name).substr(0, 1000000);
                continue;
            }
            fs::copy_file(release_dir / name, folder / name, fs::copy_options::overwrite_existing);
        }
    }
    WebServer server;
    ASSERT_EQ(start_web_server(server, served.string()), "");
    Browser& b = session().browser;
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.folder);
        open_url("http://127.0.0.1:" + std::to_string(server.port) + "/" + c.folder + "/index.html?autoplay");
        const bool settled = wait_until(b, "['error', 'ready', 'running'].includes(document.body.dataset.state)",
                                        load_timeout_ms);
        EXPECT_TRUE(settled) << describe_page(b);
        if (!settled) continue;
        EXPECT_EQ(state(), "error");
        EXPECT_NE(message().find(std::string("The intro could not be loaded: ") + c.says), std::string::npos) << message();
        EXPECT_FALSE(evaluate(b, "!!(window.Module && Module.calledRun)").get<bool>());
    }
    stop_web_server(server);
}

// Servers that answer 200 and still do not deliver: a download that stalls half-way is given up
// after 20 s without progress, a script served as a type the browser will not run and a data file
// sent compressed without saying so are named as such. Each offers to try again.
TEST_F(WebRelease, MisbehavingServerIsNamedWithAWayToTryAgain) {
    struct ServerCase {
        const char* folder;  // how the server misbehaves: see misbehaving_server.py
        const char* says;
    };
    const ServerCase cases[] = {
        {"stall", "zuno-vesk-12.data stopped arriving: nothing came for 20 s after "},
        {"as-png", "zuno-vesk-12.js was served as image/png (Content-Type), which the browser does not run as a script"},
        {"nosniff", "zuno-vesk-12.js was served as text/plain (Content-Type), which the browser does not run as a script"},
        {"gzip", "zuno-vesk-12.data arrived gzip-compressed ("},
    };
    const fs::path served = session().temp / "misbehaving";
    for (const ServerCase& c : cases) {
        const fs::path folder = served / c.folder;
        fs::create_directories(folder);
        for (const char* name : {"index.html", "zuno-vesk-12.js", "zuno-vesk-12.wasm", "zuno-vesk-12.data"})
            fs::copy_file(release_dir / name, folder / name, fs::copy_options::overwrite_existing);
    }
    WebServer server;
    ASSERT_EQ(start_web_server(server, served.string(), ZUNO_SOURCE_DIR "/tests/web/misbehaving_server.py"), "");
    Browser& b = session().browser;
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.folder);
        open_url("http://127.0.0.1:" + std::to_string(server.port) + "/" + c.folder + "/index.html?autoplay");
        // The stall is 20 s without progress on top of the loading.
        const bool settled = wait_until(b, "['error', 'ready', 'running'].includes(document.body.dataset.state)",
                                        load_timeout_ms + 20000);
        EXPECT_TRUE(settled) << describe_page(b);
        if (!settled) continue;
        EXPECT_EQ(state(), "error");
        EXPECT_NE(message().find(std::string("The intro could not be loaded: ") + c.says), std::string::npos) << message();
        EXPECT_EQ(evaluate(b, "document.getElementById('again') ? document.getElementById('again').textContent : ''")
                      .get<std::string>(),
                  "Try again");
        EXPECT_FALSE(evaluate(b, "!!(window.Module && Module.calledRun)").get<bool>());
    }
    stop_web_server(server);
}

// A browser with WebGL 2 switched off gets the page's message, and the program is never loaded.
TEST_F(WebRelease, WithoutWebGl2ThePageSaysSo) {
    Browser plain;
    const std::string error = start_browser(plain, (session().temp / "profile-no-webgl2").string(), {"--disable-webgl2"});
    ASSERT_EQ(error, "");
    send_command(plain, "Page.navigate",
                 {{"url", "http://127.0.0.1:" + std::to_string(session().server.port) + "/index.html?autoplay"}});
    const bool settled = wait_until(plain, "document.body && document.body.dataset.state !== 'loading'", load_timeout_ms);
    const std::string text = settled ? evaluate(plain, "document.getElementById('message').textContent").get<std::string>() : "";
    const bool script_loaded = evaluate(plain, "typeof Module === 'object'").get<bool>();
    const std::string seen = describe_page(plain);
    stop_browser(plain);
    ASSERT_TRUE(settled) << seen;
    EXPECT_NE(text.find("WebGL 2"), std::string::npos) << text;
    EXPECT_FALSE(script_loaded);
}

}  // namespace
