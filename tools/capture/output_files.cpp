/*
 * Decides where an output may go and moves it there once finished. plan_output settles the final
 * and temporary names, the caller writes the temporary file, and then commit_output renames it or
 * discard_output removes it. check_output runs at both planning and committing, against the list
 * from capture_inputs. Filesystem errors are taken through std::error_code and, where they stop an
 * output, come back as text.
 */
#include "output_files.hpp"

#include <chrono>
#include <random>
#include <system_error>

#include "app/platform.hpp"

namespace fs = std::filesystem;

namespace {

const char* kind_of(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::fifo:
        return "a pipe";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// A name nobody else picks: the process's random device and the clock.
std::string random_tag() {
    // Seeded once, on the first call; later calls continue the same sequence, so each retry in
    // plan_output draws a new tag.
    static std::mt19937_64 generator{std::random_device{}() ^
                                     static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static const char digits[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string tag;
    for (int i = 0; i < 12; ++i, bits >>= 4) tag += digits[bits & 15u];
    return tag;
}

}  // namespace

std::vector<CaptureInput> capture_inputs(const fs::path& data_dir, const std::string& soundtrack) {
    std::vector<CaptureInput> inputs = {{soundtrack, "the soundtrack"}};
    std::error_code ec;
    // A data directory holds a handful of files; the bound only keeps a strange one from
    // costing time.
    int left = 1000;
    // A directory that cannot be read sets ec and ends the loop; the soundtrack and the program
    // are still listed.
    for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end && left > 0; it.increment(ec), --left)
        inputs.push_back({it->path(), "the data file " + it->path().string()});
    if (const fs::path self = own_executable_file(); !self.empty()) inputs.push_back({self, "the capture program itself"});
    return inputs;
}

std::string check_output(const std::string& path, const std::vector<CaptureInput>& inputs) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, which a missing file may set too: a name not yet taken is fine.
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return ec.message();
    if (status.type() != fs::file_type::regular)
        return std::string("not a regular file (") + kind_of(status.type()) + "); give the name of a file to write";
    for (const CaptureInput& input : inputs) {
        if (fs::equivalent(path, input.path, ec) && !ec)
            return "is " + input.what + ", which the capture reads; give another name";
    }
    return {};
}

std::string plan_output(const std::string& requested, const std::vector<CaptureInput>& inputs, OutputFile& output) {
    std::error_code ec;
    fs::path path = requested;
    // Through a symbolic link to its file, as writing to the link would have written there.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        // commit_output's rename would replace the link itself, not the file behind it, so the
        // target's path is used from here on.
        const fs::path target = fs::canonical(path, ec);
        if (!ec) path = target;
    }
    if (std::string reason = check_output(path.string(), inputs); !reason.empty()) return reason;
    // A bare name such as clip.mp4 has an empty parent, which is_directory would reject.
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(dir, ec)) return "no such directory: " + dir.string();
    // A hidden name beside the file, short enough for any file system's name limit.
    std::string stem = path.filename().string();
    // Keeps the temporary name to 1 + 120 + 6 + 12 = 139 bytes: dot, stem, `.part-` and tag.
    if (stem.size() > 120) stem.resize(120);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = dir / ("." + stem + ".part-" + random_tag());
        // symlink_status does not follow links, so a dangling link also counts as taken.
        if (!fs::exists(fs::symlink_status(temp, ec))) {
            output.path = path.string();
            output.temp = temp.string();
            return {};
        }
    }
    return "no free temporary name in " + dir.string();
}

std::string commit_output(const OutputFile& output, const std::vector<CaptureInput>& inputs) {
    if (std::string reason = check_output(output.path, inputs); !reason.empty()) return reason;
    std::error_code ec;
    fs::rename(output.temp, output.path, ec);
    return ec ? ec.message() : std::string();
}

void discard_output(const OutputFile& output) {
    // Still empty when plan_output found no usable name.
    if (output.temp.empty()) return;
    std::error_code ec;
    // ec is ignored, and a temporary file that was never created is no error.
    fs::remove(output.temp, ec);
}
