#pragma once
// Command line of zuno-capture.
#include <string>
#include <vector>

enum class CaptureOutput {
    none,    // --help
    frames,  // numbered PNG files in a directory
    mp4,     // H.264 video with the soundtrack, through ffmpeg
    still,   // one PNG of one beat
};

// How hard the encoder works for the picture (--quality); the party preset sets its own rate.
enum class Quality {
    draft,     // quick to encode, visibly compressed: for checking a range
    standard,  // the default: good to look at, a moderate file
    high,      // close to the rendered picture, a large file
};

// The encoder settings behind each choice, named here so that the tool and its tests agree.
struct VideoSettings {
    const char* preset;      // x264's speed preset
    int crf;                 // constant quality, or 0 where a bit rate is set instead
    const char* bit_rate;    // average video bit rate ("8M"), or nullptr
    const char* max_rate;    // the rate's ceiling over the buffer below, or nullptr
    const char* buffer;      // the decoder's buffer for that ceiling, or nullptr
    const char* profile;     // H.264 profile, or nullptr for the encoder's choice
    const char* level;       // H.264 level, or nullptr
    const char* audio_rate;  // AAC bit rate
    int lookahead;           // the preset's own look-ahead, in frames (x264's rc-lookahead)
};

// x264's look-ahead for a frame size, in frames. x264 keeps every frame it looks ahead in memory:
// at the preset's own (40 frames at medium) a 1080p capture on 15 cores took 1.1 GB in ffmpeg.
// This holds what 10 frames hold at 1080p, and never more than the preset's: measured at 1080p as
// fast as the preset's, at 0.1 dB less PSNR.
int encoder_lookahead(const VideoSettings& video, int width, int height);

// x264's threads for a frame size on `cores`.
// - Frame threads: each holds a frame it encodes and the frame it rebuilds from it, about 25 MB at
//   1080p, so x264's own 1.5 a core (22 on 15 cores) took ffmpeg to 900 MB. Six at 1080p, more for
//   smaller frames, never more than x264's own: whole 1080p captures on 15 cores ran as fast, the
//   GL's threads sharing the cores, at 0.1 dB more PSNR.
// - Look-ahead threads: as many as x264 gives its own frame threads at the medium and slow presets
//   (one for six). It would give six frame threads one, and --party then ran 7% slower.
struct EncoderThreads {
    int frame = 1;
    int lookahead = 1;
};
EncoderThreads encoder_threads(int width, int height, int cores);

// Party video rules as organisers commonly state them: 30 frames per second, H.264 Main profile
// at level 4.1 or lower, at least 6 Mb/s at 1080p, AAC at 128 kb/s or more.
inline constexpr int party_fps = 30;

struct CaptureOptions {
    CaptureOutput output = CaptureOutput::none;
    std::string path;          // directory (frames) or file (mp4, still)
    double from_beat = -0.1;   // the clock's zero
    double to_beat = 360.0;    // exclusive; the sequence itself ends at 359.5
    double still_beat = 0.0;
    int fps = 60;              // the output's frames per second
    int display_rate = 60;     // the display the show is stepped on: one step of every per-frame motion a refresh
    int shrink = 1;            // box-filter the picture down by this factor
    Quality quality = Quality::standard;
    bool party = false;        // --party: the preset for party video rules (implies 30 fps)
    int encoder_timeout_s = 60;  // give up on an ffmpeg that makes no progress for this long
    std::string audio = "data/sunrise.mp3";  // the intro's own soundtrack unless --audio names one
    bool audio_given = false;                 // --audio given: a path from the user's directory
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on a bad argument returns false with one line in `error`. After --help or
// --version it returns true with `help` or `version` set and nothing else checked.
bool parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options, std::string& error);

// The encoder settings for --mp4 with these options.
VideoSettings video_settings(const CaptureOptions& options);

// The --help text.
std::string capture_usage();
