// zuno-capture's output files and its encoder process: where a file may be written, the temporary
// name it is written under, and every wait on ffmpeg bounded. Small scripts stand in for ffmpeg.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/fast_forward.hpp"
#include "geometry/logo.hpp"
#include "support/files.hpp"

#include "encoder.hpp"
#include "output_files.hpp"

namespace fs = std::filesystem;

namespace {

// A folder with a soundtrack and a data file, and the inputs the capture would name for it.
struct Place {
    fs::path root = make_temp_dir("zuno-capture-outputs");
    std::vector<CaptureInput> inputs;
    Place() {
        fs::create_directory(root / "data");
        write_bytes(root / "data/sunrise.mp3", "music");
        write_bytes(root / "data/vcr.ttf", "font");
        write_bytes(root / "mine.mp3", "another soundtrack");
        inputs = capture_inputs(root / "data", (root / "mine.mp3").string());
    }
    ~Place() { fs::remove_all(root); }
};

// Outputs are compared with the inputs as files: every other name of an input is refused too, and
// only regular files (or links to them) may be replaced.
TEST(CaptureOutput, RefusesEveryNameOfAnInputAndWhatIsNoFile) {
    Place place;
    const fs::path& r = place.root;
    fs::create_hard_link(r / "data/vcr.ttf", r / "hard-link.png");
    fs::create_symlink(r / "data/sunrise.mp3", r / "soft-link.mp4");
    fs::create_directory(r / "sub");
    ::mkfifo((r / "pipe.mp4").c_str(), 0644);
    const std::pair<fs::path, const char*> refused[] = {
        {r / "data/sunrise.mp3", "is the data file"},
        {r / "sub/../data/./vcr.ttf", "is the data file"},
        {r / "hard-link.png", "is the data file"},
        {r / "soft-link.mp4", "is the data file"},
        {r / "mine.mp3", "is the soundtrack"},
        {"/proc/self/exe", "is the capture program itself"},
        {r / "sub", "not a regular file (a directory)"},
        {r / "pipe.mp4", "not a regular file (a pipe)"},
        {"/dev/null", "not a regular file (a character device)"},
    };
    for (const auto& [path, says] : refused) {
        OutputFile output;
        const std::string reason = plan_output(path.string(), place.inputs, output);
        EXPECT_NE(reason.find(says), std::string::npos) << path << ": " << reason;
        EXPECT_EQ(output.temp, "") << path;
    }
    OutputFile output;
    EXPECT_NE(plan_output((r / "missing/out.mp4").string(), place.inputs, output).find("no such directory"),
              std::string::npos);
    EXPECT_EQ(read_bytes(r / "data/vcr.ttf"), "font");
    EXPECT_EQ(read_bytes(r / "data/sunrise.mp3"), "music");
}

// A new name or a plain old file is written under a hidden temporary name beside it; the rename
// puts it in place whole, and until then the old file is untouched. A link is followed to its file.
TEST(CaptureOutput, IsWrittenBesideItsNameAndRenamedIntoPlace) {
    Place place;
    const fs::path& r = place.root;
    write_bytes(r / "old.png", "old picture");
    fs::create_directory(r / "elsewhere");
    write_bytes(r / "elsewhere/target.png", "old target");
    fs::create_symlink(r / "elsewhere/target.png", r / "link.png");
    const std::pair<fs::path, fs::path> cases[] = {
        {r / "new.mp4", r / "new.mp4"},
        {r / "old.png", r / "old.png"},
        {r / "link.png", r / "elsewhere/target.png"},
    };
    for (const auto& [asked, lands] : cases) {
        SCOPED_TRACE(asked.string());
        const std::string before = fs::exists(lands) ? read_bytes(lands) : "";
        OutputFile output;
        ASSERT_EQ(plan_output(asked.string(), place.inputs, output), "");
        EXPECT_EQ(fs::path(output.path), lands);
        EXPECT_EQ(fs::path(output.temp).parent_path(), lands.parent_path());
        EXPECT_EQ(fs::path(output.temp).filename().string().rfind("." + lands.filename().string() + ".part-", 0), 0u)
            << output.temp;
        EXPECT_FALSE(fs::exists(output.temp));
        write_bytes(output.temp, "new");
        EXPECT_EQ(fs::exists(lands) ? read_bytes(lands) : "", before) << "touched before the rename";
        ASSERT_EQ(commit_output(output, place.inputs), "");
        EXPECT_EQ(read_bytes(lands), "new");
        EXPECT_FALSE(fs::exists(output.temp));
    }
    EXPECT_TRUE(fs::is_symlink(r / "link.png"));

    // Two outputs planned for one name get different temporary files.
    OutputFile a, b;
    ASSERT_EQ(plan_output((r / "same.mp4").string(), place.inputs, a), "");
    write_bytes(a.temp, "a");
    ASSERT_EQ(plan_output((r / "same.mp4").string(), place.inputs, b), "");
    EXPECT_NE(a.temp, b.temp);
}

// Something that appears under the name while the file is made is checked again at the rename;
// and a run that leaves without committing removes its temporary file.
TEST(CaptureOutput, IsCheckedAgainAtTheRenameAndDiscardedUnlessCommitted) {
    Place place;
    const fs::path& r = place.root;
    OutputFile output;
    ASSERT_EQ(plan_output((r / "late.png").string(), place.inputs, output), "");
    write_bytes(output.temp, "picture");
    fs::create_hard_link(r / "data/sunrise.mp3", r / "late.png");
    EXPECT_NE(commit_output(output, place.inputs).find("is the data file"), std::string::npos);
    EXPECT_EQ(read_bytes(r / "data/sunrise.mp3"), "music");
    {
        DiscardUnlessCommitted guard{output};
    }
    EXPECT_FALSE(fs::exists(output.temp));

    OutputFile kept;
    ASSERT_EQ(plan_output((r / "kept.png").string(), place.inputs, kept), "");
    write_bytes(kept.temp, "picture");
    {
        DiscardUnlessCommitted guard{kept};
        ASSERT_EQ(commit_output(kept, place.inputs), "");
        guard.committed = true;
    }
    EXPECT_EQ(read_bytes(r / "kept.png"), "picture");
}

// ---- The encoder process ------------------------------------------------------------------------

// A script that stands in for ffmpeg: `body` runs under sh with the arguments after the name.
std::vector<std::string> script(const std::string& body) { return {"sh", "-c", body, "ffmpeg"}; }

std::vector<std::uint8_t> frame_bytes(std::size_t size) { return std::vector<std::uint8_t>(size, 7); }

// An encoder that reads its frames, reports them and exits 0: every byte arrives, its report's
// output time is followed (never backwards), and its exit is collected. The variables given for
// its environment reach it, where this process does not set them already.
TEST(Encoder, FeedsAWillingEncoderAndCollectsItsExit) {
    const fs::path dir = make_temp_dir("zuno-capture-outputs");
    const fs::path got = dir / "got";
    Encoder encoder;
    std::string error;
    // Reads 3 MB, reports the last packet it wrote (taking frames runs ahead of that), exits.
    ASSERT_TRUE(start_encoder(encoder,
                              script("head -c 3000000 > '" + got.string() +
                                     "'; printf 'frame=9\\nout_time_us=100000\\nout_time_us=66666\\nprogress=end\\n' >&3; "
                                     "[ \"$PATH\" != /nowhere ] && echo \"all done, given $ZUNO_TEST_GIVEN\" >&2"),
                              {"ZUNO_TEST_GIVEN=yes", "PATH=/nowhere"}, "", error))
        << error;
    const std::vector<std::uint8_t> frame = frame_bytes(1000000);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(write_to_encoder(encoder, frame.data(), frame.size(), 30000), EncoderWait::done);
    }
    int ticks = 0;
    const EncoderExit exit = finish_encoder(encoder, 30000, [&] { ++ticks; });
    EXPECT_EQ(exit.wait, EncoderWait::done);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(encoder.muxed_us, 100000);
    EXPECT_EQ(last_encoder_line(encoder), "all done, given yes");
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(fs::file_size(got), 3000000u);
    fs::remove_all(dir);
}

// An encoder that stops reading, or never exits, is given up on after the timeout, not waited on
// for ever; one that leaves is seen as stopped with its status; stop_encoder always collects it.
TEST(Encoder, GivesUpOnAnEncoderThatStopsReadingOrNeverExits) {
    const std::vector<std::uint8_t> frame = frame_bytes(1 << 20);  // more than a pipe holds
    std::string error;
    {
        Encoder encoder;
        ASSERT_TRUE(start_encoder(encoder, script("exec sleep 600"), {}, "", error)) << error;
        EXPECT_EQ(write_to_encoder(encoder, frame.data(), frame.size(), 500), EncoderWait::stalled);
        const EncoderExit exit = stop_encoder(encoder);
        EXPECT_FALSE(exit.exited);
        EXPECT_EQ(exit.signal, SIGTERM);
        EXPECT_EQ(encoder.process, -1);
    }
    {
        Encoder encoder;
        ASSERT_TRUE(start_encoder(encoder, script("cat > /dev/null; exec sleep 600"), {}, "", error)) << error;
        EXPECT_EQ(write_to_encoder(encoder, frame.data(), frame.size(), 30000), EncoderWait::done);
        EXPECT_EQ(finish_encoder(encoder, 500, {}).wait, EncoderWait::stalled);
        EXPECT_GT(encoder.process, 0) << "still running, to be stopped";
        EXPECT_EQ(stop_encoder(encoder).signal, SIGTERM);
    }
    {
        Encoder encoder;
        ASSERT_TRUE(start_encoder(encoder, script("echo 'Unknown encoder' >&2; exit 3"), {}, "", error)) << error;
        EXPECT_EQ(write_to_encoder(encoder, frame.data(), frame.size(), 30000), EncoderWait::stopped);
        const EncoderExit exit = stop_encoder(encoder);
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.status, 3);
        EXPECT_EQ(last_encoder_line(encoder), "Unknown encoder");
    }
}

// Finishing a long video takes time: an encoder whose file keeps changing is waited for past the
// timeout, as long as it changes.
TEST(Encoder, WaitsForAnEncoderWhoseFileKeepsGrowing) {
    const fs::path dir = make_temp_dir("zuno-capture-outputs");
    const fs::path out = dir / "out.mp4";
    Encoder encoder;
    std::string error;
    // Five seconds of growth in quarter-second steps, against a timeout of three seconds.
    ASSERT_TRUE(start_encoder(encoder,
                              script("cat > /dev/null; i=0; while [ $i -lt 20 ]; do echo x >> '" + out.string() +
                                     "'; sleep 0.25; i=$((i+1)); done"),
                              {}, out.string(), error))
        << error;
    const EncoderExit exit = finish_encoder(encoder, 3000, {});
    EXPECT_EQ(exit.wait, EncoderWait::done);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(fs::file_size(out), 40u);
    stop_encoder(encoder);
    fs::remove_all(dir);
}

TEST(Encoder, LastLineIsTheLastOneWithWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"first\nsecond\n", "second"},
        {"error here\n\n  \n\t\n", "error here"},
        {"frame=1\rframe=2\rConversion failed!\r\n", "Conversion failed!"},
    };
    for (const auto& [said, line] : cases) {
        Encoder encoder;
        encoder.said = said;
        EXPECT_EQ(last_encoder_line(encoder), line) << said;
    }
}

// ffprobe's runs: its output and status collected, a tool that says too much or takes too long
// stopped.
TEST(RunTool, CollectsOutputAndStatusAndBoundsBoth) {
    std::string out, err;
    int status = -1;
    EXPECT_EQ(run_tool({"sh", "-c", "echo duration=1.5; echo oops >&2; exit 4"}, 1024, 30000, out, err, status),
              EncoderWait::done);
    EXPECT_EQ(out, "duration=1.5\n");
    EXPECT_EQ(err, "oops\n");
    EXPECT_EQ(status, 4);

    EXPECT_EQ(run_tool({"yes"}, 4096, 30000, out, err, status), EncoderWait::stopped);
    EXPECT_LE(out.size(), 4096u);
    EXPECT_EQ(status, -1);

    EXPECT_EQ(run_tool({"sleep", "600"}, 1024, 300, out, err, status), EncoderWait::stalled);
    EXPECT_EQ(status, -1);

    EXPECT_EQ(run_tool({"/nonexistent/ffprobe"}, 1024, 30000, out, err, status), EncoderWait::stopped);
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
}

// ---- The party preset, as a player sees it -----------------------------------------------------

std::string run_and_read(const std::string& command, int& status) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    const int code = ::pclose(pipe);
    status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return text;
}

// A second and a half of the landscape at full size with --party, read back with ffprobe: H.264
// Main profile at level 4.1 or lower, 30 frames per second, 1920x1080, at least 6 Mb/s, AAC at
// 128 kb/s or more.
TEST(PartyPreset, WritesWhatPartyVideoRulesAsk) {
    const fs::path dir = make_temp_dir("zuno-capture-outputs");
    const std::string mp4 = (dir / "party.mp4").string();
    int status = -1;
    const std::string said = run_and_read(std::string("cd '" ZUNO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '") +
                                              ZUNO_CAPTURE + "' --mp4 '" + mp4 + "' --party --from 100 --to 102.5 --quiet 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << said;
    const std::string streams =
        run_and_read("ffprobe -v error -show_entries stream=codec_type,codec_name,profile,level,width,height,"
                     "avg_frame_rate,bit_rate,nb_frames -of compact=p=0 '" + mp4 + "'",
                     status);
    fs::remove_all(dir);
    ASSERT_EQ(status, 0) << streams;
    bool video = false, audio = false;
    std::size_t at = 0;
    while (at < streams.size()) {
        const std::size_t end = std::min(streams.find('\n', at), streams.size());
        const std::string line = "|" + streams.substr(at, end - at) + "|";
        at = end + 1;
        auto field = [&](const std::string& key) {
            const std::size_t k = line.find("|" + key + "=");
            if (k == std::string::npos) return std::string();
            const std::size_t from = k + key.size() + 2;
            return line.substr(from, line.find('|', from) - from);
        };
        SCOPED_TRACE(line);
        if (field("codec_type") == "video") {
            video = true;
            EXPECT_EQ(field("codec_name"), "h264");
            EXPECT_EQ(field("profile"), "Main");
            EXPECT_LE(std::atoi(field("level").c_str()), 41);
            EXPECT_GT(std::atoi(field("level").c_str()), 0);
            EXPECT_EQ(field("width") + "x" + field("height"), "1920x1080");
            EXPECT_EQ(field("avg_frame_rate"), "30/1");
            EXPECT_EQ(field("nb_frames"), "45");
            EXPECT_GE(std::atol(field("bit_rate").c_str()), 6000000L);
        } else if (field("codec_type") == "audio") {
            audio = true;
            EXPECT_EQ(field("codec_name"), "aac");
            EXPECT_GE(std::atol(field("bit_rate").c_str()), 128000L);
        }
    }
    EXPECT_TRUE(video) << streams;
    EXPECT_TRUE(audio) << streams;
}

// The video shows the picture the frames show: the right way up, in its colours, at an odd size
// cut to an even one. One frame of the landscape (sky above, floor below), written both as a PNG
// and as the MP4's only frame at --shrink 5 (384 x 216) and --shrink 9 (213 x 120, cut to 212).
TEST(VideoPicture, IsThePictureOfTheFramesTheRightWayUp) {
    for (const int shrink : {5, 9}) {
        SCOPED_TRACE("--shrink " + std::to_string(shrink));
        const fs::path dir = make_temp_dir("zuno-capture-outputs");
        const std::string mp4 = (dir / "one.mp4").string();
        const std::string range = " --from 300 --to 300.02 --shrink " + std::to_string(shrink) + " --quiet";
        int status = -1;
        const std::string run = std::string("cd '" ZUNO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '") + ZUNO_CAPTURE + "'";
        std::string said = run_and_read(run + " --mp4 '" + mp4 + "'" + range + " 2>&1", status);
        ASSERT_EQ(status, 0) << said;
        said = run_and_read(run + " --frames '" + dir.string() + "'" + range + " 2>&1", status);
        ASSERT_EQ(status, 0) << said;
        fs::path png;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".png") png = entry.path();
        RgbaImage frame;
        std::string error;
        ASSERT_TRUE(load_rgba_image(png.c_str(), frame, error)) << png << ": " << error;
        const std::string video = run_and_read("ffmpeg -v error -i '" + mp4 + "' -frames:v 1 -f rawvideo -pix_fmt rgba pipe:1", status);
        fs::remove_all(dir);
        ASSERT_EQ(status, 0);
        const int width = frame.width & ~1, height = frame.height & ~1;
        ASSERT_EQ(video.size(), static_cast<std::size_t>(width) * height * 4) << "the video's frame is " << width << "x" << height;
        // Mean difference per channel against the frame, and against the frame turned upside down.
        double same = 0.0, turned = 0.0;
        for (int y = 0; y < height; ++y)      // the video's rows, top first
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int v = static_cast<unsigned char>(video[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
                    auto at = [&](int row) { return frame.pixels[(static_cast<std::size_t>(row) * frame.width + x) * 4 + c]; };
                    same += std::abs(v - at(frame.height - 1 - y));
                    turned += std::abs(v - at(y));
                }
        same /= 3.0 * width * height;
        turned /= 3.0 * width * height;
        // The encoding's loss on the landscape at these sizes: 4.9 and 5.5; turned over, 65-66.
        EXPECT_LT(same, 8.0) << "against the frame turned over: " << turned;
        EXPECT_GT(turned, 4.0 * same);
    }
}

// The first frame of a range is the frame a longer range shows at the same moment, the picture
// a run has there: a frame relies on the GL state the one before it leaves, which start-up does
// not leave (a range's first frame once came out black but for the logo).
TEST(CaptureFrames, TheFirstFrameOfARangeIsTheOneARunShowsThere) {
    const fs::path dir = make_temp_dir("zuno-capture-first");
    const std::string run = std::string("cd '" ZUNO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '") + ZUNO_CAPTURE + "'";
    int status = -1;
    for (const char* from : {"300", "299.96"}) {
        const fs::path out = dir / from;
        const std::string said = run_and_read(run + " --frames '" + out.string() + "' --from " + from +
                                              " --to 300.02 --shrink 5 --quiet 2>&1", status);
        ASSERT_EQ(status, 0) << said;
    }
    const std::string alone = read_bytes(dir / "300" / "frame_010804.png");
    const std::string after_others = read_bytes(dir / "299.96" / "frame_010804.png");
    EXPECT_TRUE(fs::exists(dir / "299.96" / "frame_010803.png")) << "the longer range starts a frame earlier";
    fs::remove_all(dir);
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(alone == after_others) << "the range's first frame differs from the same frame drawn after another";
}

// Started in a working directory that has since been deleted (a shell left in a removed folder),
// a relative output has nowhere to go: one line, status 1, and nothing written anywhere else.
TEST(CaptureOutput, InADeletedWorkingDirectoryIsRefused) {
    const fs::path dir = make_temp_dir("zuno-capture-gone");
    for (const char* args : {"--still 100 --out x.png", "--mp4 out.mp4 --from 100 --to 101", "--frames frames --from 100 --to 100.2"}) {
        SCOPED_TRACE(args);
        int status = -1;
        const std::string said = run_and_read("cd '" + dir.string() + "' && mkdir gone && cd gone && rmdir ../gone && "
                                              "SDL_VIDEODRIVER=offscreen '" ZUNO_CAPTURE "' " + args + " --quiet 2>&1",
                                              status);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find("the working directory cannot be found"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
    for (const char* left : {"x.png", "out.mp4", "frames"})
        EXPECT_FALSE(fs::exists(fs::path(ZUNO_SOURCE_DIR) / left)) << left;
    fs::remove_all(dir);
}

// A range that runs past the end of a short --audio file, or lies wholly beyond it, gets the sound
// there is and silence for the rest: the audio as long as the video.
TEST(CaptureAudio, IsPaddedWithSilencePastTheEndOfAShortTrack) {
    const fs::path dir = make_temp_dir("zuno-capture-audio");
    const std::string track = (dir / "one-second.mp3").string();
    int status = -1;
    const std::string made = run_and_read("ffmpeg -hide_banner -loglevel error -f lavfi -i sine=f=440:d=1 -c:a libmp3lame '" +
                                              track + "' 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << made;
    for (const char* from : {"-0.1", "100"}) {
        SCOPED_TRACE(from);
        const std::string mp4 = (dir / "out.mp4").string();
        const std::string said = run_and_read(std::string("cd '" ZUNO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '") +
                                                  ZUNO_CAPTURE + "' --mp4 '" + mp4 + "' --audio '" + track + "' --from " +
                                                  from + " --to " + std::to_string(std::atof(from) + 4.0) +
                                                  " --quality draft --shrink 4 --quiet 2>&1",
                                              status);
        ASSERT_EQ(status, 0) << said;
        const std::string durations = run_and_read(
            "ffprobe -v error -show_entries stream=codec_type,duration -of compact=p=0 '" + mp4 + "'", status);
        ASSERT_EQ(status, 0) << durations;
        const std::size_t audio = durations.find("codec_type=audio|duration=");
        ASSERT_NE(audio, std::string::npos) << durations;
        EXPECT_NEAR(std::atof(durations.c_str() + audio + 26), 2.4, 0.05) << durations;
        fs::remove(mp4);
    }
    fs::remove_all(dir);
}

}  // namespace

// ---- Output rates against the display ----------------------------------------------------------

// Every output rate shows the frames of a 60 Hz display at its own moments: a 30 fps frame is
// the 60 fps capture's frame at the same time, byte for byte, a 25 or 24 fps frame the latest
// one at or before its time, and a 120 fps capture shows each twice.
TEST(CaptureRates, EveryRateShowsTheSixtyHertzFrameOnTheScreenAtItsMoment) {
    const fs::path dir = make_temp_dir("zuno-capture-rates");
    auto capture = [&](int fps) {
        const fs::path out = dir / std::to_string(fps);
        int status = -1;
        const std::string said = run_and_read(std::string("cd '" ZUNO_SOURCE_DIR "' && SDL_VIDEODRIVER=offscreen '") +
                                                  ZUNO_CAPTURE + "' --frames '" + out.string() + "' --fps " +
                                                  std::to_string(fps) + " --from 99.9 --to 100.8 --shrink 4 --quiet 2>&1",
                                              status);
        EXPECT_EQ(status, 0) << said;
        return out;
    };
    auto frame = [](const fs::path& out, long n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06ld.png", n);
        return out / name;
    };
    const fs::path at60 = capture(60);
    std::size_t compared = 0;
    for (int fps : {30, 25, 24, 120}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        const fs::path out = capture(fps);
        std::size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            ++frames;
            const long n = std::stol(entry.path().filename().string().substr(6, 6));
            const long shown = n * 60 / fps;  // the 60 Hz frame on the screen at n / fps s
            const fs::path same = frame(at60, shown);
            if (!fs::exists(same)) continue;  // shown before the range's first 60 Hz frame
            EXPECT_EQ(read_bytes(entry.path()), read_bytes(same)) << entry.path() << " against " << same;
            if (fps > 60 && fs::exists(frame(out, n ^ 1))) {
                EXPECT_EQ(read_bytes(entry.path()), read_bytes(frame(out, n ^ 1))) << entry.path();
            }
            ++compared;
        }
        EXPECT_GE(frames, static_cast<std::size_t>(0.5 * fps)) << "too few frames written";  // 0.54 s
    }
    EXPECT_GT(compared, 100u);
    // Consecutive 60 Hz frames differ (the scrollers move 5 pixels a frame): the comparison can tell.
    EXPECT_NE(read_bytes(frame(at60, first_frame_at(100.0, 60))), read_bytes(frame(at60, first_frame_at(100.0, 60) + 1)));
    fs::remove_all(dir);
}
