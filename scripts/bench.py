#!/usr/bin/env python3
"""Throughput of the filter. Prints figures; it is not a test.

  scripts/bench.py [--frames N] [--binary PATH] [--baseline PATH] [--sizes WxH ...]
                   [--no-profile] [--no-peers]

1. For a few chains and sizes: time from start to the first output frame, frames per
   second after it, CPU seconds per frame and peak memory; with --baseline, the same
   for another build of the filter, run alternately, and the speed-up.
2. The per-effect profile of the renderer (build/vesko-profile) at the largest size.
3. When the shared peers are present (../shared/bench): the filter at default settings
   side by side with the CPU filter chain on the same input, and the fps ratio."""
import argparse
import csv
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PEERS = os.path.join(os.path.dirname(ROOT), "shared", "bench")

ALL_OFF = {"no-halation": True, "no-aberration": True, "no-bloom": True, "no-grain": True,
           "no-vignette": True, "camera-shake-amount": 0}
ALL_ON = {"fade": 0.3, "fade-color": "teal", "white-balance": 5200, "bleach-bypass": 0.3,
          "halation-amount": 0.5, "grain-iso": 1600, "vignette-amount": 0.4,
          "gain-r": 1.1, "lift-b": 0.02, "split-tone-amount": 0.5, "camera-shake-amount": 0.5}
CHAINS = [("default settings", {}, False), ("every effect off", ALL_OFF, False),
          ("everything on + LUT", ALL_ON, True)]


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


def throughput(args, sizes):
    builds = [("", args.binary)] + ([("baseline", args.baseline)] if args.baseline else [])
    print(f"{'size':>9}  {'chain':<20} {'build':<9} {'first frame s':>13} {'frames/s':>9}"
          f" {'CPU s/frame':>11} {'peak RSS MiB':>12}")
    with tempfile.TemporaryDirectory() as tmp:
        for w, h in sizes:
            for name, params, with_lut in CHAINS:
                init = {"width": w, "height": h, "params": params}
                if with_lut:
                    init["lut"] = identity_lut()
                path = os.path.join(tmp, "init.json")
                with open(path, "w") as f:
                    json.dump(init, f)
                results = {label: run(binary, path, args.frames, w, h) for label, binary in builds}
                for label, (first, fps, cpu, rss) in results.items():
                    print(f"{w:>4}x{h:<4}  {name:<20} {label or 'this':<9} {first:>13.2f} {fps:>9.2f}"
                          f" {cpu:>11.3f} {rss:>12.0f}", flush=True)
                if args.baseline:
                    print(f"{'':>9}  {'':<20} {'speed-up':<9} "
                          f"{results['baseline'][0] / results[''][0]:>13.2f}"
                          f" {results[''][1] / results['baseline'][1]:>9.2f}"
                          f" {results['baseline'][2] / results[''][2]:>11.2f}", flush=True)


def profile(binary_dir, w, h):
    tool = os.path.join(binary_dir, "vesko-profile")
    if not os.path.exists(tool):
        print(f"(no {tool}: per-effect profile skipped)")
        return
    print(flush=True)
    subprocess.run([tool, str(w), str(h), "4"], check=True)


def peers(args, sizes):
    script = os.path.join(PEERS, "side_by_side.sh")
    if not os.path.exists(script):
        print(f"(no {script}: side-by-side with the CPU chain skipped)")
        return
    print(flush=True)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "results.tsv")
        quoted = "'{\"width\": {W}, \"height\": {H}, \"params\": {}}'"
        env = dict(os.environ, PRODUCT=f"{args.binary} {quoted}",
                   SIZES=" ".join(f"{w}x{h}" for w, h in sizes), N=str(args.peer_frames),
                   REPS=str(args.peer_reps), OUT=out)
        subprocess.run(["bash", script, "cpu", "product"], env=env, check=True)
        walls = {}
        with open(out) as f:
            for row in csv.DictReader(f, delimiter="\t"):
                walls.setdefault((row["config"], row["size"]), []).append(float(row["wall_s"]))
        for w, h in sizes:
            size = f"{w}x{h}"
            cpu = sorted(walls[("cpu", size)])[len(walls[("cpu", size)]) // 2]
            product = sorted(walls[("product", size)])[len(walls[("product", size)]) // 2]
            print(f"{size}: fps ratio filter / CPU chain = {cpu / product:.2f}"
                  f" (median wall {product:.2f} s against {cpu:.2f} s for {args.peer_frames} frames)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=8)
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "vesko-gpu"))
    ap.add_argument("--baseline", help="another build of vesko-gpu to compare with")
    ap.add_argument("--sizes", nargs="+", default=["1280x720", "1920x1080"])
    ap.add_argument("--no-profile", action="store_true")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--peer-frames", type=int, default=30)
    ap.add_argument("--peer-reps", type=int, default=3)
    args = ap.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in args.sizes]

    throughput(args, sizes)
    if not args.no_profile:
        profile(os.path.dirname(args.binary), *sizes[-1])
    if not args.no_peers:
        peers(args, sizes)


if __name__ == "__main__":
    main()
