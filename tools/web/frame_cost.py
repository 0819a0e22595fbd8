#!/usr/bin/env python3
"""The browser release's frame cost beside the desktop build's, measured in one run.

    tools/web/frame_cost.py <release folder> <zuno-vesk-12 executable> [beat] [seconds]

Serves the release on 127.0.0.1, opens it in headless Chromium (software WebGL 2 through
SwiftShader, the flags of the tests) at ?autoplay&start=BEAT, and counts the display frames the
page's loop runs in SECONDS, with the CPU time Chromium's processes take meanwhile. Then the same
for the floor, tools/web/floor.html: the tape pass alone with the release's shaders, at that beat,
in the same Chromium. Then starts the
desktop build under the same X server (run this under xvfb-run with a 1920x1080 screen) at the
same beat for the same time, with SDL_AUDIODRIVER=dummy, counting its buffer swaps (a small library
compiled here and preloaded) and its CPU time. Prints one line per build, each in milliseconds a
frame of wall time and of CPU. Not a test: a measurement, to be read.
"""
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--autoplay-policy=no-user-gesture-required", "--window-size=1920,1080",
    "--remote-debugging-pipe",
]


def tree_cpu_seconds(root_pid):
    """User and system CPU seconds of a process and all its descendants, from /proc."""
    children = {}
    stats = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(name)
        ppid = int(fields[1])
        children.setdefault(ppid, []).append(pid)
        stats[pid] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    total, todo = 0.0, [root_pid]
    while todo:
        pid = todo.pop()
        total += stats.get(pid, 0.0)
        todo.extend(children.get(pid, []))
    return total


class DevTools:
    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # Our ends stay out of the browser; its ends become its descriptors 3 and 4.
        os.set_inheritable(to_browser_r, True)
        os.set_inheritable(from_browser_w, True)

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", "about:blank"],
            close_fds=False, preexec_fn=descriptors,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.next_id = 1
        self.session = None

    def send(self, method, params=None, page=True):
        message = {"id": self.next_id, "method": method, "params": params or {}}
        self.next_id += 1
        if page:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("chromium closed its pipe")
                self.pending += chunk
            raw, self.pending = self.pending.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == message["id"]:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})

    def evaluate(self, expression, promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": promise})
        return result["result"].get("value")


@contextlib.contextmanager
def page_running(folder, page, before_page=None):
    """Serves `folder`, opens `page` in headless Chromium, with the script `before_page` run in it
    ahead of the page's own, and yields the browser once the page says it runs."""
    # Chromium's helper processes may still be writing into the profile as it is removed.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as temp:
        server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                   "--directory", folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True)
        port = int(re.search(r"port (\d+)", server.stdout.readline()).group(1))
        browser = DevTools(os.path.join(temp, "profile"))
        try:
            target = browser.send("Target.createTarget", {"url": "about:blank"}, page=False)
            browser.session = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                                           page=False)["sessionId"]
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
            if before_page:
                browser.send("Page.enable")
                browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_page})
            browser.send("Page.navigate", {"url": f"http://127.0.0.1:{port}/{page}"})
            deadline = time.monotonic() + 300
            while browser.evaluate("document.body ? document.body.dataset.state : ''") != "running":
                if time.monotonic() > deadline:
                    raise RuntimeError(f"{page} did not start within 300 s")
                time.sleep(0.2)
            yield browser
        finally:
            browser.process.terminate()
            browser.process.wait()
            server.terminate()
            server.wait()


def measure_page(folder, page, seconds):
    """Serves `folder`, opens `page` in headless Chromium and, once the page says it runs, counts
    the display frames its loop runs in `seconds`. Returns the frames and Chromium's CPU seconds."""
    with page_running(folder, page) as browser:
        browser.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))", True)
        cpu_before = tree_cpu_seconds(browser.process.pid)
        frames = browser.evaluate(
            "new Promise((done) => { let n = 0; const end = performance.now() + %d;"
            " const count = () => { n += 1; if (performance.now() < end) requestAnimationFrame(count); else done(n); };"
            " requestAnimationFrame(count); })" % int(seconds * 1000), True)
        cpu = tree_cpu_seconds(browser.process.pid) - cpu_before
    return frames, cpu


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    release, native = sys.argv[1], sys.argv[2]
    beat = sys.argv[3] if len(sys.argv) > 3 else "150"
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20.0
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

    frames, cpu = measure_page(release, f"index.html?autoplay&start={beat}", seconds)
    print(f"browser: {frames} frames in {seconds:.0f} s = {1000.0 * seconds / frames:.1f} ms a frame, "
          f"Chromium's CPU {1000.0 * cpu / frames:.1f} ms a frame")

    # The floor: the tape pass alone (tools/web/floor.html) with the release's shaders, in the
    # same Chromium.
    with tempfile.TemporaryDirectory() as floor:
        for path in ("tools/web/floor.html", "data/default.vert", "data/vhs.frag"):
            shutil.copy(os.path.join(source, path), floor)
        floor_frames, floor_cpu = measure_page(floor, f"floor.html?beat={beat}", seconds)
    print(f"floor (the tape pass alone): {floor_frames} frames in {seconds:.0f} s = "
          f"{1000.0 * seconds / floor_frames:.1f} ms a frame, Chromium's CPU {1000.0 * floor_cpu / floor_frames:.1f} ms "
          f"a frame; the browser release at {floor_frames / frames:.2f} times it")

    # The desktop build at the same beat, for the same time, on the same machine. Its frames are
    # counted by a small preloaded library around SDL_GL_SwapWindow, in a file read before and
    # after, so that both builds give milliseconds and CPU per frame.
    with tempfile.TemporaryDirectory() as temp:
        counter_source = os.path.join(temp, "count_swaps.c")
        counter_library = os.path.join(temp, "count_swaps.so")
        counter_file = os.path.join(temp, "swaps")
        with open(counter_source, "w") as f:
            f.write(SWAP_COUNTER)
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", counter_library, counter_source, "-ldl"], check=True)
        with open(counter_file, "wb") as f:
            f.write(bytes(8))
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", LD_PRELOAD=counter_library, ZUNO_SWAP_COUNTER=counter_file)
        intro = subprocess.Popen([native, "--window", "1920x1080", "--start", beat], cwd=source, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Past start-up, as the browser's count starts once the page runs: two frames shown.
            deadline = time.monotonic() + 300
            while swaps(counter_file) < 2:
                if intro.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the desktop build showed no frames")
                time.sleep(0.1)
            frames_before, cpu_before, wall_before = swaps(counter_file), tree_cpu_seconds(intro.pid), time.monotonic()
            time.sleep(seconds)
            frames_after, cpu_after, wall_after = swaps(counter_file), tree_cpu_seconds(intro.pid), time.monotonic()
        finally:
            intro.terminate()
            intro.wait()
        native_frames = frames_after - frames_before
        print(f"desktop: {native_frames} frames in {wall_after - wall_before:.0f} s = "
              f"{1000.0 * (wall_after - wall_before) / native_frames:.1f} ms a frame, "
              f"its CPU {1000.0 * (cpu_after - cpu_before) / native_frames:.1f} ms a frame")
    return 0


def swaps(path):
    with open(path, "rb") as f:
        return int.from_bytes(f.read(8), "little")


SWAP_COUNTER = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
static volatile uint64_t* count;
void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (!count) {
        const char* path = getenv("ZUNO_SWAP_COUNTER");
        int fd = path ? open(path, O_RDWR) : -1;
        void* at = fd >= 0 ? mmap(0, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        static uint64_t dummy;
        count = at != MAP_FAILED ? (volatile uint64_t*)at : &dummy;
    }
    real(window);
    *count += 1;
}
"""


if __name__ == "__main__":
    sys.exit(main())
