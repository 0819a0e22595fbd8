// The party pack as an organiser receives it, made by tools/party/make-pack.sh from the Windows
// release the wine tests check: one folder named group_title and its zip, holding the Windows
// release whole, the party video, the info file and screenshots. The video here covers four
// beats (the whole show takes minutes to render; its length is the capture's own business), and
// is read back with ffprobe as a party's video rules ask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "support/files.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

const std::string pack_name = "zuno_zuno-vesk-12";

// Every regular file below `dir`, as paths relative to it.
std::set<std::string> files_below(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).generic_string());
    return files;
}

// Unpacks a zip into `dir` as CMake does it; the exit status.
int unpack(const fs::path& zip, const fs::path& dir) {
    Launch launch{ZUNO_CMAKE_COMMAND, dir.string()};
    launch.args = {"-E", "tar", "xf", zip.string()};
    RunningIntro unzip = start_intro(launch);
    return wait_intro(unzip, 120000).status;
}

class PartyPack : public testing::Test {
protected:
    static inline fs::path temp;
    static inline fs::path pack;  // the folder
    static inline std::string setup_error;

    static void SetUpTestSuite() {
        temp = make_temp_dir("zuno-party");
        Launch launch{"/bin/bash", ZUNO_SOURCE_DIR};
        launch.args = {std::string(ZUNO_SOURCE_DIR) + "/tools/party/make-pack.sh", ZUNO_BUILD_DIR, ZUNO_WINDOWS_ZIP,
                       (temp / "out").string(), "100", "104"};
        RunningIntro make = start_intro(launch);
        const IntroExit made = wait_intro(make, 600000);
        if (made.timed_out || made.status != 0) {
            setup_error = "make-pack.sh failed: " + made.err;
            return;
        }
        std::cout << made.out;
        pack = temp / "out" / pack_name;
    }

    static void TearDownTestSuite() {
        std::error_code ec;
        if (!temp.empty()) fs::remove_all(temp, ec);
    }

    void SetUp() override { ASSERT_EQ(setup_error, "") << setup_error; }
};

// The folder holds the four things and nothing half-made; the zip holds the same folder, byte
// for byte; the Windows release is in it whole, as its own zip has it.
TEST_F(PartyPack, FolderAndZipHoldTheReleaseVideoInfoAndScreenshots) {
    ASSERT_TRUE(fs::is_directory(pack));
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(pack)) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"zuno-vesk-12-windows", pack_name + ".mp4", pack_name + ".txt", "screenshots"}));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(temp / "out")) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{pack_name, pack_name + ".zip"})) << "a work file was left behind";

    const fs::path windows = temp / "windows";
    fs::create_directories(windows);
    ASSERT_EQ(unpack(ZUNO_WINDOWS_ZIP, windows), 0);
    const std::set<std::string> release = files_below(windows / "zuno-vesk-12-windows");
    EXPECT_TRUE(release.count("zuno-vesk-12.exe") && release.count("data/sunrise.mp3"));
    EXPECT_EQ(files_below(pack / "zuno-vesk-12-windows"), release);
    for (const std::string& file : release)
        EXPECT_EQ(read_bytes(pack / "zuno-vesk-12-windows" / file), read_bytes(windows / "zuno-vesk-12-windows" / file))
            << file;

    const fs::path unzipped = temp / "unzipped";
    fs::create_directories(unzipped);
    ASSERT_EQ(unpack(temp / "out" / (pack_name + ".zip"), unzipped), 0);
    const std::set<std::string> all = files_below(pack);
    EXPECT_EQ(files_below(unzipped / pack_name), all);
    for (const std::string& file : all)
        EXPECT_EQ(read_bytes(unzipped / pack_name / file), read_bytes(pack / file)) << file;
}

// The video as party rules ask for it: 1920x1080 H.264 Main at level 4.1, 30 frames a second,
// AAC sound; four beats are 2.4 s.
TEST_F(PartyPack, VideoIsThePartyPreset) {
    const fs::path video = pack / (pack_name + ".mp4");
    Launch launch{"/bin/sh", temp.string()};
    launch.args = {"-c",
                   "exec ffprobe -v error -show_entries stream=codec_type,codec_name,profile,level,width,height,r_frame_rate "
                   "-show_entries format=duration -of default=noprint_wrappers=1 \"$0\"",
                   video.string()};
    RunningIntro probe = start_intro(launch);
    const IntroExit probed = wait_intro(probe, 60000);
    ASSERT_EQ(probed.status, 0) << probed.err;
    for (const char* line : {"codec_name=h264", "profile=Main", "level=41", "width=1920", "height=1080",
                             "r_frame_rate=30/1", "codec_name=aac", "codec_type=audio"})
        EXPECT_NE(probed.out.find(line), std::string::npos) << line << "\n" << probed.out;
    const std::size_t at = probed.out.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::atof(probed.out.c_str() + at + 9), 2.4, 0.1) << probed.out;
}

// The info file opens in Notepad (CR LF) and says what, who, where and for which machine; the
// screenshots are 16:9 pictures, one of them full size for the party's slides.
TEST_F(PartyPack, InfoFileAndScreenshotsAreThereToRead) {
    const std::string info = read_bytes(pack / (pack_name + ".txt"));
    for (const char* says : {"ZUNO-VESK-12", "group", "ZUNO", "party", "VOR2019", "Windows", "CREDITS", "GREETINGS"})
        EXPECT_NE(info.find(says), std::string::npos) << says;
    std::size_t bare = 0;
    for (std::size_t i = 0; i < info.size(); ++i) bare += info[i] == '\n' && (i == 0 || info[i - 1] != '\r');
    EXPECT_EQ(bare, 0u) << "lines end in a bare LF";

    int pictures = 0, full_size = 0;
    for (const auto& entry : fs::directory_iterator(pack / "screenshots")) {
        SCOPED_TRACE(entry.path().filename().string());
        SDL_Surface* image = IMG_Load(entry.path().c_str());
        ASSERT_NE(image, nullptr) << IMG_GetError();
        EXPECT_EQ(image->w * 9, image->h * 16);
        full_size += image->w == 1920 && image->h == 1080;
        SDL_FreeSurface(image);
        ++pictures;
    }
    EXPECT_GE(pictures, 6);
    EXPECT_EQ(full_size, 1);
}

}  // namespace
