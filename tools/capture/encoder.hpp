#pragma once
// ffmpeg reading raw RGBA frames on its standard input, and the terminal check of the progress
// line: the parts of the capture tool that depend on the operating system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Encoder {
    long long process = -1;  // the running ffmpeg
    int fd = -1;             // writing end of its standard input
};

// Empty when --mp4 can work here, else the line that says why not and what works instead.
std::string encoder_missing();

// Starts args[0] (ffmpeg) with args; false and the reason when it cannot be started.
bool start_encoder(Encoder& encoder, const std::vector<std::string>& args, std::string& error);

// Writes all of the bytes; false once the encoder has stopped reading.
bool write_to_encoder(Encoder& encoder, const std::uint8_t* data, std::size_t size);

// Closes the pipe and waits; true when ffmpeg finished cleanly.
bool finish_encoder(Encoder& encoder);

// True when stderr is a terminal (the progress line is then rewritten in place).
bool stderr_is_terminal();
