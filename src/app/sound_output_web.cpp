// The browser's sound output: SDL's ScriptProcessorNode, whose blocks the page's main thread fills
// between frames. The node plays one of its two buffers while the page fills the other: every
// block it swaps them and asks for the one it let go of, which is heard one block later. A block
// asked for while a frame is drawn waits for the frame; one that waits longer than a block is
// heard as the last block again. So the block is 8192 frames (186 ms at 44.1 kHz), longer than
// any frame a small machine draws, and the picture's clock takes the time a block waits to be heard.
#include "app/sound_output.hpp"

#include <emscripten.h>

namespace {

EM_JS(void, follow_script_processor, (), {
    var sdl = Module['SDL2'];
    var node = sdl && sdl['audio'] && sdl['audio']['scriptProcessorNode'];
    if (!node || !sdl['audioContext']) return;
    var context = sdl['audioContext'];
    var block = node['bufferSize'] / context['sampleRate'];
    // Swaps fall every block, the first one a block after the node was connected (now). Each
    // block the page hands over was asked for at a swap no later than the context's time then,
    // so over the blocks handed the earliest of those bounds is where the swaps lie.
    var output = {block: block, firstSwap: context['currentTime'] + block, handed: 0, earliest: Infinity};
    Module['zunoSoundOutput'] = output;
    var feed = node['onaudioprocess'];
    node['onaudioprocess'] = function(event) {
        output.earliest = Math.min(output.earliest, context['currentTime'] - output.handed * block);
        output.firstSwap = output.earliest;
        output.handed += 1;
        feed(event);
    };
});

EM_JS(double, script_processor_lag_ms, (), {
    var output = Module['zunoSoundOutput'];
    var context = Module['SDL2'] && Module['SDL2']['audioContext'];
    if (!output || !context || context['state'] !== 'running') return 0;
    // The context's time that is being heard now: the output's own stamp where it has one.
    var heard = context['currentTime'] - (context['baseLatency'] || 0) - (context['outputLatency'] || 0);
    var stamp = context['getOutputTimestamp'] ? context['getOutputTimestamp']() : null;
    if (stamp && stamp['performanceTime'] > 0)
        heard = stamp['contextTime'] + (performance.now() - stamp['performanceTime']) / 1000;
    // The last block handed over is heard until the swap two blocks after the one that asked
    // for it; with none handed yet, the first is heard from the second swap.
    var end = output.firstSwap + (output.handed + 1) * output.block;
    return Math.max(0, (end - heard) * 1000);
});

}  // namespace

int sound_block_frames() { return 8192; }

void follow_sound_output() { follow_script_processor(); }

double sound_output_lag_ms() { return script_processor_lag_ms(); }
