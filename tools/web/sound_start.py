#!/usr/bin/env python3
"""How cleanly the browser release's music plays from its start: recorded where it is heard.

    tools/web/sound_start.py <release folder> [seconds] [runs]

Serves the release on 127.0.0.1 and opens it in headless Chromium (the flags of frame_cost.py)
with ?autoplay, from the start. Before the page's own script runs, every node the page connects
to the audio output is also connected to an AudioWorklet that records, on the audio thread, what
reaches the output: a break in what the page feeds is recorded as it is heard. SECONDS (default
8) after the page says it runs, the recording is compared with data/sunrise.mp3 decoded by ffmpeg
at the same rate: window by window (2048 samples, every 1024), the recording is matched against
the track around where a clean playback has it. Prints, per run, the windows that do not match
(correlation under 0.9) and the time they cover, and where they lie after the music's start.
It also prints where the picture's raw beat 0 lies against music time 0 as heard: the frames
around the tape screen's changes at raw beats 0.5 and 8.5 (seen in the widths of the images each
frame hands the GL) bound where the picture's clock has its beat 0, and the output's own time
stamp puts the recording on the page's clock.
Run it pinned to fewer cores (taskset -c 0,1) to see what a small machine hears. Not a test: a
measurement, to be read.
"""
import base64
import json
import os
import subprocess
import sys
import time

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_cost import page_running  # noqa: E402

RECORDER = r"""
(() => {
  // The page's audio context is made here, before its script runs, with the recorder's module
  // loaded into it while the page loads: the page's start-up holds the main thread, and a module
  // loaded only when the page asks for a context would start recording late.
  // Each block comes with the context time it was rendered at.
  const code = "class Tap extends AudioWorkletProcessor {" +
    " process(inputs) { const i = inputs[0]; if (i && i[0]) this.port.postMessage({t: currentTime, d: i[0].slice(0)});" +
    " return true; } }" +
    " registerProcessor('tap', Tap);";
  const url = URL.createObjectURL(new Blob([code], {type: "application/javascript"}));
  const Real = window.AudioContext;
  const context = new Real();
  window.__heard = {context: context, blocks: [], first: null, rate: context.sampleRate, ready: false, frames: [], uploads: []};
  context.audioWorklet.addModule(url).then(() => { window.__heard.ready = true; });
  // The page's own probe of the autoplay policy closes the context it made: this one stays open.
  context.close = () => Promise.resolve();
  window.AudioContext = window.webkitAudioContext = function () { return context; };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && !this.__tapped && window.__heard.ready) {
      this.__tapped = true;
      const tap = new AudioWorkletNode(context, "tap", {numberOfInputs: 1, numberOfOutputs: 1});
      tap.port.onmessage = (event) => {
        if (window.__heard.first === null) window.__heard.first = event.data.t;
        window.__heard.blocks.push(event.data.d);
      };
      const mute = context.createGain();
      mute.gain.value = 0;
      connect.call(this, tap);
      connect.call(tap, mute);
      connect.call(mute, context.destination);
    }
    return result;
  };
  // The picture's clock, seen from outside: when each display frame starts (the program reads its
  // clock there), and the widths of the images it hands the GL in each (the tape screen's status
  // line and legend change width where the rounded beat changes them).
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((stamp) => {
    window.__heard.frames.push(performance.now());
    callback(stamp);
  });
  const watch = (name, width) => {
    const real = WebGL2RenderingContext.prototype[name];
    WebGL2RenderingContext.prototype[name] = function (...args) {
      if (args.length >= 9 && window.__heard.frames.length > 0)
        window.__heard.uploads.push([window.__heard.frames.length - 1, args[width]]);
      return real.apply(this, args);
    };
  };
  watch("texImage2D", 3);
  watch("texSubImage2D", 4);
})();
"""

TAKE = r"""
(() => {
  const blocks = window.__heard.blocks;
  let n = 0;
  for (const b of blocks) n += b.length;
  const all = new Float32Array(n);
  let at = 0;
  for (const b of blocks) { all.set(b, at); at += b.length; }
  const bytes = new Uint8Array(all.buffer);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  // The output's clock against the page's: the context time heard at a performance.now() time.
  const heard = window.__heard;
  const stamp = heard.context.getOutputTimestamp();
  return JSON.stringify({rate: heard.rate, data: btoa(text), first: heard.first, frames: heard.frames,
                         uploads: heard.uploads, outContext: stamp.contextTime, outPerf: stamp.performanceTime});
})()
"""


def record(folder, seconds):
    with page_running(folder, "index.html?autoplay", RECORDER) as browser:
        time.sleep(seconds)
        state = browser.evaluate("JSON.stringify({heard: typeof window.__heard,"
                                 " blocks: window.__heard ? window.__heard.blocks.length : -1,"
                                 " ready: window.__heard ? window.__heard.ready : false})")
        text = browser.evaluate(TAKE)
        if text is None:
            raise RuntimeError(f"nothing recorded: {state}")
        taken = json.loads(text)
    samples = numpy.frombuffer(base64.b64decode(taken["data"]), dtype=numpy.float32)
    return samples, int(taken["rate"]), taken


def decoded_track(path, rate):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-af", "pan=mono|c0=c0", "-ar", str(rate), "-f", "f32le", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return numpy.frombuffer(raw, dtype=numpy.float32)


def best_lag(window, reference, centre, reach):
    """The offset into `reference` (within centre +- reach) where `window` matches best, and how well."""
    lo = max(0, centre - reach)
    hi = min(len(reference) - len(window), centre + reach)
    if hi <= lo:
        return centre, 0.0
    part = reference[lo:hi + len(window)]
    size = 1 << int(numpy.ceil(numpy.log2(len(part) + len(window))))
    corr = numpy.fft.irfft(numpy.fft.rfft(part, size) * numpy.conj(numpy.fft.rfft(window, size)), size)[:hi - lo + 1]
    energy = numpy.sqrt(numpy.convolve(part * part, numpy.ones(len(window)), "valid")[:hi - lo + 1])
    norm = corr / (energy * numpy.sqrt(numpy.dot(window, window)) + 1e-12)
    k = int(numpy.argmax(norm))
    return lo + k, float(norm[k])


# Where the rounded beat changes what the tape screen hands the GL: "LOAD" gives way to the
# tracking line and "PLAY >" at rounded beat 1, the legend goes at 9 (raw beats 0.5 and 8.5).
PICTURE_CHANGES = (0.5, 8.5)


def picture_against_music(taken, music_zero_in_recording):
    """How far the picture's raw beat 0 lies after the music time 0 that is heard, in ms, as a
    range: the frames around each change of the tape screen bound where the picture's clock has
    its beat 0, and the output's own time stamp places the recording on the page's clock."""
    heard_ms = lambda context_time: taken["outPerf"] + (context_time - taken["outContext"]) * 1000.0
    music_zero = heard_ms(taken["first"] + music_zero_in_recording)
    frames = taken["frames"]
    widths = {}
    for frame, width in taken["uploads"]:
        widths.setdefault(frame, set()).add(width)
    drawn = sorted(widths)
    changes = [k for k in range(1, len(drawn)) if widths[drawn[k]] != widths[drawn[k - 1]]]
    if len(changes) < len(PICTURE_CHANGES):
        return f"the picture's beat 0 not found ({len(changes)} changes of the tape screen seen)"
    low, high = -1e12, 1e12
    for beat, k in zip(PICTURE_CHANGES, changes):
        at_ms = beat * 600.0
        low = max(low, frames[drawn[k - 1]] - at_ms)
        high = min(high, frames[drawn[k]] - at_ms)
    return (f"the picture's beat 0 is {low - music_zero:+.0f} to {high - music_zero:+.0f} ms after the music's "
            f"time 0 is heard (frames of {numpy.median(numpy.diff(frames[-60:])):.0f} ms)")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    release = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 8.0
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for run in range(runs):
        heard, rate, taken = record(release, seconds)
        if os.environ.get("ZUNO_SOUND_KEEP"):
            numpy.save(os.environ["ZUNO_SOUND_KEEP"], heard)
        track = decoded_track(os.path.join(source, "data", "sunrise.mp3"), rate)
        loud = numpy.nonzero(numpy.abs(heard) > 1e-4)[0]
        if len(heard) == 0 or len(loud) == 0:
            print(f"run {run + 1}: nothing was heard ({len(heard)} samples at {rate} Hz)")
            continue
        size, hop = 2048, 1024
        # Where the music starts in the recording: the first sounding window, matched to the track.
        first = int(loud[0])
        start_window = heard[first:first + 4 * size]
        offset, match = best_lag(start_window, track, 0, rate)  # the track's sample at `first`
        bad = []
        lag = first - offset  # recording sample = track sample + lag, while it plays cleanly
        for at in range(first, len(heard) - size, hop):
            window = heard[at:at + size]
            if numpy.dot(window, window) < 1e-6:
                bad.append((at, 0.0))
                continue
            found, how = best_lag(window, track, at - lag, rate // 2)
            if how < 0.9:
                bad.append((at, how))
            elif found != at - lag:
                lag = at - found  # the playback moved on or back: a skip or a repeat
                bad.append((at, how))
        covered = len(bad) * hop / rate
        where = ", ".join(f"{(at - first) / rate:.2f} s" for at, _ in bad[:12])
        # Where music time 0 lies in the recording, from a stretch 2 s in: the start itself is too
        # quiet to place it exactly.
        at = min(first + 2 * rate, len(heard) - 4 * size)
        found, _ = best_lag(heard[at:at + 4 * size], track, at - first + offset, rate // 2)
        print(f"run {run + 1}: " + picture_against_music(taken, (at - found) / rate))
        print(f"run {run + 1}: {len(heard) / rate:.1f} s heard at {rate} Hz, music from {first / rate:.2f} s "
              f"(track {offset / rate:.3f} s, match {match:.2f}); {len(bad)} windows broken, about {covered:.2f} s"
              + (f", at {where} after the start" if bad else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
