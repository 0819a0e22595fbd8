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

struct CaptureOptions {
    CaptureOutput output = CaptureOutput::none;
    std::string path;          // directory (frames) or file (mp4, still)
    double from_beat = -0.1;   // the clock's zero
    double to_beat = 360.0;    // exclusive; the sequence itself ends at 359.5
    double still_beat = 0.0;
    int fps = 60;
    int shrink = 1;            // box-filter the picture down by this factor
    std::string audio = "data/sunrise.mp3";  // the intro's own soundtrack unless --audio names one
    bool audio_given = false;                 // --audio given: a path from the user's directory
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on a bad argument returns false with one line in `error`. After --help or
// --version it returns true with `help` or `version` set and nothing else checked.
bool parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options, std::string& error);

// The --help text.
std::string capture_usage();
