// The GL entry points above 1.1 come from the driver through SDL at start-up, on every platform.
// This program stands between the intro and SDL_GL_GetProcAddress, so that a test can play a
// driver that lacks one of them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include <SDL.h>

#include "core/gl.hpp"
#include "support/harness.hpp"

namespace {

const char* refused = nullptr;  // the entry point the played driver lacks
int asked = 0;

}  // namespace

extern "C" void* SDL_GL_GetProcAddress(const char* proc) {
    static auto real = reinterpret_cast<void* (*)(const char*)>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    ++asked;
    if (refused != nullptr && std::strcmp(proc, refused) == 0) return nullptr;
    return real(proc);
}

TEST(GlLoader, EveryEntryPointComesFromTheContextAndWorks) {
    Harness& h = started_intro();
    ASSERT_EQ(h.error, "");
    int listed = 0;
#define ZUNO_GL_CHECK(type, name)                                  \
    ++listed;                                                      \
    EXPECT_NE(zuno_##name, nullptr) << #name;
    ZUNO_GL_FUNCTIONS(ZUNO_GL_CHECK)
#undef ZUNO_GL_CHECK
    EXPECT_EQ(asked, listed);
    // Calls through the pointers reach the driver: a framebuffer object round trip.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    ASSERT_NE(fbo, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Starts the intro on a driver that lacks `name`, hands the result to `check`, then shuts down.
template <typename Check>
void start_without(const char* name, Check check) {
    SCOPED_TRACE(name);
    refused = name;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AppContext app;
    LoopState state;
    Assets assets;
    const std::string error = start_up(app, state, assets);
    check(error, app, assets);
    shut_down(app, assets);
    refused = nullptr;
}

TEST(GlLoader, MissingEntryPointStopsStartUpWithOneLineNamingIt) {
    for (const char* name : {"glCreateShader", "glActiveTexture"}) {
        start_without(name, [name](const std::string& error, const AppContext& app, const Assets&) {
            EXPECT_EQ(error, std::string("zuno-vesk-12: OpenGL: the driver has no ") + name);
            // It stopped before anything was shown or loaded after the context.
            ASSERT_NE(app.window, nullptr);
            EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_SHOWN, 0u);
            EXPECT_EQ(app.music, nullptr);
        });
    }
}

// A driver without framebuffer objects still runs: the picture takes the read-back path and the
// window holds the whole 1920x1080 picture.
TEST(GlLoader, MissingFramebufferEntryPointFallsBackToTheReadBackPath) {
    for (const char* name : {"glGenFramebuffers", "glBlitFramebuffer"}) {
        start_without(name, [](const std::string& error, const AppContext& app, const Assets& assets) {
            EXPECT_EQ(error, "");
            EXPECT_FALSE(gl_framebuffer_functions_loaded());
            EXPECT_FALSE(assets.pass.offscreen);
            EXPECT_EQ(assets.pass.scene_fbo, 0u);
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(app.window, &width, &height);
            EXPECT_EQ(width, 1920);
            EXPECT_EQ(height, 1080);
        });
    }
}
