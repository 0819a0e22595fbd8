#pragma once
// The sound device, opened so that the picture never waits on it for long.
#include <string>

// The audio subsystem and the mixer on the sound device, on a thread of its own, waited for up
// to server_deadline_ms (app/startup_guard.hpp). The picture does not depend on it: when no
// device opens (no sound card, a remote desktop, a driver that fails, a sound server that never
// answers), `missing` says why and the run goes on without sound. Past the deadline `abandoned`
// is set: the opening is left to its thread, which keeps the audio subsystem for good. Otherwise
// the mixer is open, on SDL's dummy driver where no device opened, so that the music is still
// loaded and checked. Returns a failure only when not even that opens.
std::string open_sound_device_in_time(std::string& missing, bool& abandoned);
