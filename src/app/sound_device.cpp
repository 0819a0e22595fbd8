#include "app/sound_device.hpp"

#include <memory>

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/sound_output.hpp"
#include "app/startup_guard.hpp"
#include "core/report.hpp"

namespace {

bool open_mixer() {
    return Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, sound_block_frames()) == 0;
}

// The audio subsystem and the mixer on the sound device. The picture does not depend on it: when
// no device opens (no sound card, a remote desktop, a driver that fails), the mixer opens on SDL's
// dummy driver instead, which plays to nowhere, so that the music is still loaded and checked, and
// the reason is kept in `missing`. Returns a failure only when not even that opens.
std::string open_sound_device(std::string& missing) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (open_mixer()) {
            follow_sound_output();
            return {};
        }
        missing = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        missing = SDL_GetError();
    }
    missing = one_line(missing);
    if (missing.empty()) missing = "unknown error";
    // Above any driver named in SDL_AUDIODRIVER.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return missing;
    if (!open_mixer()) return missing;
    return {};
}

// A sound server that accepts the connection and never answers keeps the opening waiting
// (libpulse gives up after 30 s, and a quit signal does not interrupt it): the opening runs here.
struct SoundOpening {
    std::string failed;
    std::string missing;
    SDL_sem* done = nullptr;
};

int open_sound_on_its_own(void* data) {
    auto* opening = static_cast<SoundOpening*>(data);
    opening->failed = open_sound_device(opening->missing);
    SDL_SemPost(opening->done);
    return 0;
}

}  // namespace

std::string open_sound_device_in_time(std::string& missing, bool& abandoned) {
    abandoned = false;
    auto opening = std::make_unique<SoundOpening>();
    opening->done = SDL_CreateSemaphore(0);
    SDL_Thread* thread =
        opening->done != nullptr ? SDL_CreateThread(open_sound_on_its_own, "sound device", opening.get()) : nullptr;
    if (thread == nullptr) {  // no threads (the browser, where nothing waits on a server): here
        if (opening->done != nullptr) SDL_DestroySemaphore(opening->done);
        return open_sound_device(missing);
    }
    if (SDL_SemWaitTimeout(opening->done, server_deadline_ms) != 0) {
        SDL_DetachThread(thread);
        (void)opening.release();  // still the thread's
        abandoned = true;
        missing = "the sound server does not answer within " + std::to_string(server_deadline_ms / 1000) + " s";
        return {};
    }
    SDL_WaitThread(thread, nullptr);
    SDL_DestroySemaphore(opening->done);
    missing = opening->missing;
    return opening->failed;
}
