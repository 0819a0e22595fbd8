#!/usr/bin/python3
"""Runs a command and prints, on stderr, the peak resident memory of its whole process tree.

    tools/capture/tree_memory.py build/tools/capture/zuno-capture --mp4 /tmp/zuno.mp4

The tree's resident sizes are summed every 0.1 s (a shared library counts in each process that
maps it); the peak of that sum is printed with each program's own peak and the wall time.
The command's exit status is this script's.
"""
import os
import subprocess
import sys
import time


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    started = time.monotonic()
    child = subprocess.Popen(sys.argv[1:])
    peak = 0
    peaks = {}
    while child.poll() is None:
        total = 0
        stack = [child.pid]
        while stack:
            pid = stack.pop()
            kib = resident_kib(pid)
            total += kib
            name = name_of(pid)
            peaks[name] = max(peaks.get(name, 0), kib)
            stack += children(pid)
        peak = max(peak, total)
        time.sleep(0.1)
    each = ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in peaks.items())
    print(f"tree peak {peak / 1024:.0f} MiB ({each} MiB at their own peaks); "
          f"{time.monotonic() - started:.1f} s; exit status {child.returncode}", file=sys.stderr)
    return child.returncode if child.returncode >= 0 else 128 - child.returncode


if __name__ == "__main__":
    sys.exit(main())
