#!/usr/bin/env python3
"""Throughput of the filter: frames per second and CPU seconds per frame for a few
chains at 1280x720 and 1920x1080, and the time from start to the first output frame.
Prints figures; it is not a test. Usage: scripts/bench.py [--frames N] [--binary PATH]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ALL_OFF = {"no-halation": True, "no-aberration": True, "no-bloom": True, "no-grain": True,
           "no-vignette": True, "camera-shake-amount": 0}
ALL_ON = {"fade": 0.3, "fade-color": "teal", "white-balance": 5200, "bleach-bypass": 0.3,
          "halation-amount": 0.5, "grain-iso": 1600, "vignette-amount": 0.4,
          "gain-r": 1.1, "lift-b": 0.02, "split-tone-amount": 0.5, "camera-shake-amount": 0.5}


def identity_lut():
    return [v / 32 for b in range(33) for g in range(33) for r in range(33) for v in (r, g, b)]


def frame_bytes(w, h, seed):
    # A smooth gradient with a bright block: cheap to make, exercises the highlights.
    row = bytearray()
    for x in range(w):
        row += bytes(((x * 255) // w, (seed * 37) % 256, 128, 255))
    frame = bytearray()
    for y in range(h):
        frame += row
    return bytes(frame)


def run(binary, init_path, frames, w, h):
    """Returns (seconds to first frame, frames per second after it, CPU s per frame,
    peak resident memory in MiB)."""
    size = w * h * 4
    data = [frame_bytes(w, h, i) for i in range(2)]
    start = time.monotonic()
    proc = subprocess.Popen([binary, init_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def feed():
        for i in range(frames):
            proc.stdin.write(data[i % 2])
        proc.stdin.close()

    writer = threading.Thread(target=feed)
    writer.start()
    first = None
    got = 0
    while got < frames:
        chunk = proc.stdout.read(size)
        if len(chunk) != size:
            sys.exit(f"short output after {got} frames")
        got += 1
        if first is None:
            first = time.monotonic()
    end = time.monotonic()
    writer.join()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"the filter exited with {proc.returncode}")
    cpu = usage.ru_utime + usage.ru_stime
    fps = (frames - 1) / (end - first) if frames > 1 else float("nan")
    return first - start, fps, cpu / frames, usage.ru_maxrss / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=8)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "vesko-gpu"))
    args = ap.parse_args()
    chains = [("default settings", {}, False), ("every effect off", ALL_OFF, False),
              ("everything on + LUT", ALL_ON, True)]
    print(f"{'size':>9}  {'chain':<20} {'first frame s':>13} {'frames/s':>9} {'CPU s/frame':>11}"
          f" {'peak RSS MiB':>12}")
    with tempfile.TemporaryDirectory() as tmp:
        for w, h in ((1280, 720), (1920, 1080)):
            for name, params, with_lut in chains:
                init = {"width": w, "height": h, "params": params}
                if with_lut:
                    init["lut"] = identity_lut()
                path = os.path.join(tmp, "init.json")
                with open(path, "w") as f:
                    json.dump(init, f)
                first, fps, cpu, rss = run(args.binary, path, args.frames, w, h)
                print(f"{w:>4}x{h:<4}  {name:<20} {first:>13.2f} {fps:>9.2f} {cpu:>11.3f} {rss:>12.0f}",
                      flush=True)


if __name__ == "__main__":
    main()
