#pragma once
// ffmpeg reading raw RGBA frames on its standard input, ffprobe reading back what it wrote, and
// the terminal check of the progress line: the parts of the capture tool that depend on the
// operating system. Every wait on the encoder is bounded and gives way to a quit request
// (quit_requested: SIGINT, SIGTERM, SIGHUP).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Encoder {
    long long process = -1;  // the running ffmpeg, in a process group of its own
    int input = -1;          // writing end of its standard input, non-blocking
    int messages = -1;       // reading end of its standard error, non-blocking
    int report = -1;         // reading end of its progress report (-progress pipe:3), non-blocking
    std::string said;        // the end of what it printed on standard error (a few KiB at most)
    std::string report_line; // the report's unfinished line
    std::atomic<long long> muxed_us{0};  // time of the last packet written to the file, from its report
    std::atomic<long> taken{0};          // frames it has taken in, from its report
    std::string watched;     // the file it writes: growth counts as progress while it finishes
};

// How a wait on the encoder ended.
enum class EncoderWait {
    done,         // the frame was taken, or ffmpeg exited (see EncoderExit)
    stopped,      // ffmpeg closed its input: it has exited or is about to
    stalled,      // no progress for the whole timeout
    interrupted,  // a quit request came
};

struct EncoderExit {
    EncoderWait wait = EncoderWait::done;
    bool exited = false;  // by exit(), with `status`
    int status = -1;
    int signal = 0;       // the signal that ended it otherwise
};

// The cores this process may run on (its CPU affinity, as x264 counts them for its own threads).
int usable_cores();

// Empty when --mp4 can work here (ffmpeg and ffprobe on PATH), else the line that says why not.
std::string encoder_missing();

// Starts args[0] (ffmpeg) with args, and with each of `env` ("NAME=value") whose name this process
// does not set added to its environment; false and the reason when it cannot be started. `watched`
// is the file it will write. Its descriptor 3 is a pipe read as its progress report: give it
// "-progress pipe:3" to have `muxed_us` and `taken` follow its work (frames encoded and written,
// and frames taken in: an encoder holds dozens of frames between the two while it looks ahead).
bool start_encoder(Encoder& encoder, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& watched, std::string& error);

// Writes all of the bytes. Gives up when ffmpeg takes no byte for `timeout_ms`, when it closes
// its input, or on a quit request.
EncoderWait write_to_encoder(Encoder& encoder, const std::uint8_t* data, std::size_t size, int timeout_ms);

// Closes ffmpeg's input and waits for it to exit. Gives up when it neither exits nor changes its
// output file for `timeout_ms`, or on a quit request; then it is still running (stop_encoder).
// `tick` is called a few times a second meanwhile (to show progress).
EncoderExit finish_encoder(Encoder& encoder, int timeout_ms, const std::function<void()>& tick);

// Ends a running ffmpeg (terminate, then kill if it lingers) and collects it; safe to call on one
// that has already been collected. Returns how it ended.
EncoderExit stop_encoder(Encoder& encoder);

// The last line ffmpeg printed, or empty.
std::string last_encoder_line(const Encoder& encoder);

// Runs a short-lived tool (ffprobe) with args, collecting up to `cap` bytes of its standard
// output and of its standard error (kept out of the terminal). Bounded by `timeout_ms` and quit
// requests; a tool that says more than `cap` is stopped. `status` is its exit status, -1 when it
// did not exit by itself.
EncoderWait run_tool(const std::vector<std::string>& args, std::size_t cap, int timeout_ms, std::string& output,
                     std::string& errors, int& status);

// True when stderr is a terminal (the progress line is then rewritten in place).
bool stderr_is_terminal();
