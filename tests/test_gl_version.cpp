// The GL version string: desktop and ES forms, what is enough to run, and which have framebuffer
// objects.
#include <gtest/gtest.h>

#include <string>

#include "core/gl_version.hpp"

// Runs a table of version strings through parse_gl_version and passes each result on to the two
// judgements, so a row pins both the parse and what follows from it. Rows are filled by position,
// in the order of these fields.
struct VersionCase {
    const char* text;
    bool valid, es;
    int major, minor;
    // In the table a desktop 2.1 is sufficient yet lacks framebuffers, which start at 3.0; ES rows
    // gain both at 3.0.
    bool sufficient, framebuffers;
};

TEST(GlVersion, DesktopAndEsStringsReadAndJudged) {
    // The leading number decides: "1.4 (2.1 Mesa)" must read as 1.4 and fail, despite the 2.1
    // behind it.
    const VersionCase cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, false, 4, 5, true, true},
        {"2.1 Mesa 7.0", true, false, 2, 1, true, false},
        {"2.0", true, false, 2, 0, true, false},
        {"3.0 Mesa", true, false, 3, 0, true, true},
        {"1.4 (2.1 Mesa)", true, false, 1, 4, false, false},
        {"10.12.1 future", true, false, 10, 12, true, true},
        {"OpenGL ES 3.0 (WebGL 2.0 (OpenGL ES 3.0 Chromium))", true, true, 3, 0, true, true},
        {"OpenGL ES 3.2 Mesa 22.3.6", true, true, 3, 2, true, true},
        // WebGL 1: no framebuffer objects of the kind the picture needs, not enough to run.
        {"OpenGL ES 2.0 (WebGL 1.0 (OpenGL ES 2.0 Chromium))", true, true, 2, 0, false, false},
        {"OpenGL ES-CM 1.1 Mesa", true, true, 1, 1, false, false},
        {"", false, false, 0, 0, false, false},
        {"Mesa 4.5", false, false, 0, 0, false, false},
        {"4", false, false, 0, 0, false, false},
        {"4.", false, false, 0, 0, false, false},
        {".5", false, false, 0, 0, false, false},
        {"OpenGL ES", false, true, 0, 0, false, false},
        {"OpenGL ES3.0", false, true, 0, 0, false, false},
        {"OpenGL 3.0", false, false, 0, 0, false, false},
        {"9999999.1", false, false, 0, 0, false, false},
    };
    for (const VersionCase& c : cases) {
        // The added quotes keep the empty string visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const GlVersion v = parse_gl_version(c.text);
        EXPECT_EQ(v.valid, c.valid);
        // A row with valid false makes no demand on es, major or minor.
        if (c.valid) {
            EXPECT_EQ(v.es, c.es);
            EXPECT_EQ(v.major, c.major);
            EXPECT_EQ(v.minor, c.minor);
        }
        // Checked for invalid strings too: both judgements must then be false.
        EXPECT_EQ(gl_version_sufficient(v), c.sufficient);
        EXPECT_EQ(gl_version_has_framebuffer_objects(v), c.framebuffers);
    }
}
