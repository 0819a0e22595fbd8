#pragma once
// A look at the music file's first bytes before the decoder gets it: the decoder skips anything
// it does not understand in search of MPEG audio, and on a file of another kind ends with a
// message of its own that does not say what is wrong.
#include <string>
#include <vector>

// Empty when the bytes start (after any ID3v2 tags) with MPEG audio frames; otherwise the reason,
// naming the kind of file where it is a known one ("not an MP3 file: an Ogg stream").
std::string mp3_stream_problem(const std::vector<unsigned char>& bytes);
