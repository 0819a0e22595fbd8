/*
 * Joins what failed to its flattened reason, so blank reasons also read as "unknown error".
 */
#include "core/report.hpp"

std::string one_line(std::string text) {
    constexpr std::size_t longest = 400;
    if (text.size() > longest) text = text.substr(0, longest) + " ...";
    for (char& c : text) {
        // Where char is signed, UTF-8 bytes would be negative and blanked without the cast.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string failure(const std::string& what, const std::string& reason) {
    const std::string line = one_line(reason);
    return what + ": " + (line.empty() ? "unknown error" : line);
}
