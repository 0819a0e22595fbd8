#pragma once
// The MP4's side of ffmpeg (encoder.hpp runs it): its command line, the line for an encoder that
// stopped, and ffprobe's reading back of what it wrote.
#include <string>
#include <vector>

#include "capture_options.hpp"
#include "encoder.hpp"

// ffmpeg's arguments for a video of `width` x `height` written to `temp`: raw RGBA frames on its
// standard input, and the soundtrack (options.audio) from `audio_start_s`, `duration_s` long and
// padded with silence where the music has none; x264 runs `threads` (encoder_threads).
std::vector<std::string> encoder_args(const CaptureOptions& options, const std::string& temp, int width, int height,
                                      const EncoderThreads& threads, double audio_start_s, double duration_s);

// What ffmpeg's environment needs besides this process's, for x264 running `threads`.
std::vector<std::string> encoder_environment(const EncoderThreads& threads);

// The line for an encoder that stopped taking frames (stopped or stalled, as `wait` says).
std::string encoder_failure(Encoder& encoder, EncoderWait wait, int timeout_s);

// Reads back an MP4: empty, or what is wrong with it. The video must be H.264 at the size asked
// for, with every frame sent; the soundtrack AAC when one was muxed. `interrupted` is set when a
// quit request ended the reading.
std::string check_video(const std::string& path, int width, int height, long frames, int fps, bool with_audio,
                        int timeout_ms, bool& interrupted);
