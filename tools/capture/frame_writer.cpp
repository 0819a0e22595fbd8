/*
 * Moves each frame out under the lock but writes it unlocked, so the queue stays usable meanwhile.
 */
#include "frame_writer.hpp"

#include <utility>

int write_frames(void* data) {
    const WriterJob& job = *static_cast<WriterJob*>(data);
    FrameQueue& queue = *job.queue;
    for (;;) {
        Frame frame;
        {
            Hold hold(queue.lock);
            while (queue.frames.empty() && !queue.closed) SDL_CondWait(queue.changed, queue.lock);
            // Empty after the wait means closed too; frames queued before closing are still
            // written.
            if (queue.frames.empty()) break;
            frame = std::move(queue.frames.front());
            queue.frames.pop_front();
            SDL_CondBroadcast(queue.changed);
        }
        std::string error = (*job.write)(frame);
        Hold hold(queue.lock);
        if (!error.empty()) {
            // Frames still queued stay unwritten, and `written` omits the failed one.
            queue.failed = true;
            queue.error = std::move(error);
            break;
        }
        ++queue.written;
        SDL_CondBroadcast(queue.changed);
    }
    Hold hold(queue.lock);
    // Reached after a failed write too.
    queue.finished = true;
    SDL_CondBroadcast(queue.changed);
    return 0;
}
