#include "core/data_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Flags that some systems lack; there the plain open serves.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

const char* kind_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISCHR(st.st_mode)) return "a character device";
#ifdef S_ISBLK
    if (S_ISBLK(st.st_mode)) return "a block device";
#endif
    if (S_ISFIFO(st.st_mode)) return "a pipe";
#ifdef S_ISSOCK
    if (S_ISSOCK(st.st_mode)) return "a socket";
#endif
    return "not a plain file";
}

std::string too_large(unsigned long long size, std::size_t cap) {
    return "file too large (" + std::to_string(size) + " bytes; at most " + std::to_string(cap) + ")";
}

// Opens `path` for reading if it is a regular file of at most `cap` bytes. The kind is checked
// before opening, so that no device or pipe is ever opened (a pipe's open would wait for a
// writer), and again on the opened descriptor, in case the path changed in between.
int open_regular(const std::string& path, std::size_t cap, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = std::string("not a regular file (") + kind_of(st) + ")";
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_BINARY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISREG(st.st_mode) ? std::strerror(errno) : std::string("not a regular file (") + kind_of(st) + ")";
        ::close(fd);
        return -1;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > cap) {
        reason = too_large(static_cast<unsigned long long>(st.st_size), cap);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool read_data_file(const std::string& path, std::size_t cap, std::vector<unsigned char>& bytes,
                    std::string& reason) {
    bytes.clear();
    const int fd = open_regular(path, cap, reason);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    bool ok = true;
    try {
        // Sized from the file's length with one byte more, which shows a file that grew since;
        // the size a file claims is not trusted beyond the cap.
        std::size_t have = 0;
        bytes.resize(std::min(static_cast<std::size_t>(st.st_size), cap) + 1);
        for (;;) {
            if (have == bytes.size()) {
                if (have > cap) {
                    reason = too_large(have, cap);
                    ok = false;
                    break;
                }
                bytes.resize(std::min(cap + 1, std::max<std::size_t>(bytes.size() * 2, 65536)));
            }
            const auto got = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reason = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(ok ? have : 0);
    } catch (const std::bad_alloc&) {
        reason = "out of memory reading the file";
        ok = false;
    }
    ::close(fd);
    if (ok && bytes.empty()) {
        reason = "empty file";
        ok = false;
    }
    if (!ok) bytes = {};
    return ok;
}

bool check_data_file(const std::string& path, std::size_t cap, std::string& reason) {
    const int fd = open_regular(path, cap, reason);
    if (fd < 0) return false;
    struct stat st {};
    const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    ::close(fd);
    if (empty) reason = "empty file";
    return !empty;
}

std::string write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Opened without blocking: on a pipe with no reader the open fails (ENXIO) instead of waiting.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_BINARY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::strerror(errno);
#ifdef F_SETFL
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a reader exists: wait on it from here
#endif
    while (size > 0) {
        const auto n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
            ::close(fd);
            return reason;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    // A network or full file system may report the failure only here.
    if (::close(fd) != 0) return std::strerror(errno);
    return {};
}

bool font_tables_complete(const std::vector<unsigned char>& bytes, std::string& reason) {
    const std::size_t size = bytes.size();
    if (size < 12) return true;
    std::size_t directory = 0;
    const std::uint32_t tag = big_endian_32(bytes.data());
    if (tag == 0x74746366) {  // "ttcf": a collection; the first face is the one opened
        if (size < 16) {
            reason = "truncated font collection header";
            return false;
        }
        directory = big_endian_32(bytes.data() + 12);
    } else if (tag != 0x00010000 && tag != 0x74727565 && tag != 0x4F54544F) {  // 1.0, "true", "OTTO"
        return true;
    }
    if (directory + 12 > size) {
        reason = "truncated font: no table directory";
        return false;
    }
    const std::size_t tables = (std::size_t{bytes[directory + 4]} << 8) | bytes[directory + 5];
    if (directory + 12 + tables * 16 > size) {
        reason = "truncated font: table directory cut off";
        return false;
    }
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = directory + 12 + i * 16;
        const std::uint64_t offset = big_endian_32(bytes.data() + record + 8);
        const std::uint64_t length = big_endian_32(bytes.data() + record + 12);
        if (offset + length > size) {
            reason = "truncated font: table '" + std::string(bytes.begin() + record, bytes.begin() + record + 4) +
                     "' runs past the end of the file";
            return false;
        }
    }
    return true;
}

bool png_size(const std::vector<unsigned char>& bytes, std::uint32_t& width, std::uint32_t& height,
              std::string& reason) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        reason = "not a PNG image";
        return false;
    }
    if (bytes.size() < 24 || big_endian_32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        reason = "damaged PNG: no image header";
        return false;
    }
    width = big_endian_32(bytes.data() + 16);
    height = big_endian_32(bytes.data() + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
        reason = "damaged PNG: image size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return true;
}
