#pragma once
// The capture's frame writer: a thread of its own that writes the frames the GL has finished.
#include <deque>
#include <functional>
#include <string>

#include <SDL.h>

#include "core/types.hpp"

// A frame on its way from the GL to its writer.
struct Frame {
    long number = 0;
    RgbaImage image;
};

// Frames pass from the GL thread to the writing thread through this bounded queue: the GL renders
// the next frame while the last one is shrunk, encoded and written. SDL's threads, so that the
// Windows build (whose compiler has no std::thread) makes the same program.
struct FrameQueue {
    SDL_mutex* lock = SDL_CreateMutex();
    SDL_cond* changed = SDL_CreateCond();
    std::deque<Frame> frames;
    std::size_t capacity = 2;
    bool closed = false;   // no more frames will come
    bool failed = false;   // the writer gave up; `error` says why
    bool finished = false; // the writer has returned
    std::string error;
    long written = 0;
    FrameQueue() = default;
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;
    ~FrameQueue() {
        if (changed != nullptr) SDL_DestroyCond(changed);
        if (lock != nullptr) SDL_DestroyMutex(lock);
    }
};

// Holds a mutex for its scope.
struct Hold {
    SDL_mutex* mutex;
    explicit Hold(SDL_mutex* m) : mutex(m) { SDL_LockMutex(mutex); }
    ~Hold() { SDL_UnlockMutex(mutex); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// What one output does with a finished frame; empty or the line to print.
using WriteFrame = std::function<std::string(const Frame&)>;

struct WriterJob {
    FrameQueue* queue;
    const WriteFrame* write;
};

// The writing thread's body (SDL_CreateThread, with a WriterJob): takes the frames in their order
// and writes each, until the queue is closed and empty or a write fails.
int write_frames(void* data);
