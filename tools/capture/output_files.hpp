#pragma once
// Where the capture's files go. Each is written under a temporary name beside its final one and
// renamed into place only when complete, so that a failed or interrupted run leaves nothing under
// the name asked for; and no output may land on one of the tool's own inputs.
#include <filesystem>
#include <string>
#include <vector>

struct OutputFile {
    std::string path;  // the name asked for; a symbolic link's target when it is one
    std::string temp;  // beside it, in the same directory, so that the rename is one step
};

// A file the capture reads, and what it is to the capture ("the soundtrack").
struct CaptureInput {
    std::filesystem::path path;
    std::string what;
};

// The files the capture reads: the soundtrack, every file in `data_dir` and the program itself.
std::vector<CaptureInput> capture_inputs(const std::filesystem::path& data_dir, const std::string& soundtrack);

// Empty, or why `path` cannot be written: an existing one must be a regular file (or a link to
// one) and may not be any of `inputs`, compared as files (device and inode), not as names.
std::string check_output(const std::string& path, const std::vector<CaptureInput>& inputs);

// Checks `requested` as above, and that its directory exists, and picks a temporary name beside
// it that no file has. Empty, or the reason (without the path).
std::string plan_output(const std::string& requested, const std::vector<CaptureInput>& inputs,
                        OutputFile& output);

// Renames the finished temporary file onto its final name, checking the name once more first (a
// file may have appeared there meanwhile). Empty, or the reason; the temporary file is left.
std::string commit_output(const OutputFile& output, const std::vector<CaptureInput>& inputs);

// Removes the temporary file, if any; quietly.
void discard_output(const OutputFile& output);

// Removes an output's temporary file when the run leaves its scope without committing it: every
// way out of the capture, errors and interrupts included.
struct DiscardUnlessCommitted {
    const OutputFile& output;
    bool committed = false;
    ~DiscardUnlessCommitted() {
        if (!committed) discard_output(output);
    }
};
