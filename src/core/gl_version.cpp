#include "core/gl_version.hpp"

namespace {

// Digits at `at`, moved past; false when there are none (or too many to be a version).
bool read_number(std::string_view text, std::size_t& at, int& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

}  // namespace

GlVersion parse_gl_version(std::string_view text) {
    GlVersion version;
    constexpr std::string_view es_prefix = "OpenGL ES";
    std::size_t at = 0;
    if (text.substr(0, es_prefix.size()) == es_prefix) {
        version.es = true;
        at = es_prefix.size();
        // The ES 1.x profiles name themselves "OpenGL ES-CM" and "OpenGL ES-CL".
        if (at < text.size() && text[at] == '-') at += 3;
        if (at >= text.size() || text[at] != ' ') return {};
        ++at;
    }
    int major = 0, minor = 0;
    if (!read_number(text, at, major) || at >= text.size() || text[at] != '.') return {};
    ++at;
    if (!read_number(text, at, minor)) return {};
    version.valid = true;
    version.major = major;
    version.minor = minor;
    return version;
}

bool gl_version_sufficient(const GlVersion& version) {
    if (!version.valid) return false;
    return version.es ? version.major >= 3 : version.major >= 2;
}

bool gl_version_has_framebuffer_objects(const GlVersion& version) { return version.valid && version.major >= 3; }
