#!/usr/bin/env python3
"""Speed of the filter. Prints figures; it is not a test.

  scripts/bench.py [--binary PATH] [--baseline PATH] [--n N] [--reps REPS]
                   [--sizes WxH ...] [--no-instructions] [--no-pairs] [--no-formats]
                   [--throughput] [--profile]

1. Instructions of one steady 640x360 frame at default settings, counted by callgrind:
   repeatable from run to run, unlike wall time, so each change can be judged by it.
2. The fair pairs, side by side on the same input with the peers in ../shared/bench:
   the filter at default settings against the CPU chain without a LUT (cpu-nolut), and
   the filter with the warm LUT against the chain that applies it (cpu); wall time and
   CPU seconds per frame, start-up included, and the filter's speed-up in each pair.
3. 16-bit frames ("pixel-format": "rgba64le") beside 8-bit ones at 1920x1080, the same
   pictures (each 8-bit value widened to 16 bits), in turns: wall time and CPU seconds
   per frame, start-up included and steady (the run of N frames less the run of one),
   and the 16-bit path's CPU seconds against the 8-bit path's (the goal: at most 1.25).
4. With --throughput: time to the first frame, frames per second, CPU seconds per frame
   and peak memory for a few chains; with --profile, build/vesko-profile's per-effect
   frame times.
With --baseline, sections 1, 2 and 4 also run another build of vesko-gpu, so one run
gives the before/after table. These machines are noisy: compare ratios from one run."""
import argparse
import csv
import glob
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The shared peers: beside the checkout, or beside the folder of worktrees.
PEERS = next((p for p in (os.path.join(os.path.dirname(ROOT), "shared", "bench"),
                          os.path.join(os.path.dirname(os.path.dirname(ROOT)), "shared", "bench"))
              if os.path.isdir(p)), os.path.join(os.path.dirname(ROOT), "shared", "bench"))

ALL_OFF = {"no-halation": True, "no-aberration": True, "no-bloom": True, "no-grain": True,
           "no-vignette": True, "camera-shake-amount": 0}
ALL_ON = {"fade": 0.3, "fade-color": "teal", "white-balance": 5200, "bleach-bypass": 0.3,
          "halation-amount": 0.5, "grain-iso": 1600, "vignette-amount": 0.4,
          "gain-r": 1.1, "lift-b": 0.02, "split-tone-amount": 0.5, "camera-shake-amount": 0.5}
CHAINS = [("default settings", {}, False), ("every effect off", ALL_OFF, False),
          ("everything on + LUT", ALL_ON, True)]

# The frame whose instructions are counted, and the function entered once per frame
# (submit_frame since frames are in flight, render_frame in builds before).
COUNT_SIZE = (640, 360)
COUNT_FRAMES = 5
FRAME_FUNCTIONS = ("vesko::GpuRenderer::submit_frame*", "vesko::GpuRenderer::render_frame*")


def peer(name):
    path = os.path.join(PEERS, name)
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: the shared peers are needed")
    return path


def input_file(tmp, w, h, n):
    path = os.path.join(tmp, f"in-{w}x{h}x{n}.raw")
    if not os.path.exists(path):
        subprocess.run([peer("make_input.sh"), str(w), str(h), str(n), path], check=True)
    return path


def default_init(tmp, w, h):
    path = os.path.join(tmp, f"default-{w}x{h}.json")
    with open(path, "w") as f:
        json.dump({"width": w, "height": h, "params": {}}, f)
    return path


def lut_init(tmp, w, h):
    path = os.path.join(tmp, f"lut-{w}x{h}.json")
    if not os.path.exists(path):
        subprocess.run([peer("lut_init.sh"), str(w), str(h), path], check=True)
    return path


def steady_instructions(binary, tmp):
    """Instructions between two entries into the frame function, the median over the
    frames after the first two (the first builds the passes)."""
    w, h = COUNT_SIZE
    out_dir = tempfile.mkdtemp(dir=tmp)
    with open(input_file(tmp, w, h, COUNT_FRAMES), "rb") as frames:
        subprocess.run(["valgrind", "--tool=callgrind", *(f"--dump-before={f}" for f in FRAME_FUNCTIONS),
                        f"--callgrind-out-file={out_dir}/cg.out", binary, default_init(tmp, w, h)],
                       stdin=frames, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    parts = {}
    for path in glob.glob(os.path.join(out_dir, "cg.out.*")):
        with open(path) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    parts[int(path.rsplit(".", 1)[1])] = int(line.split()[1])
                    break
    # Part k holds what ran from the k-th entry to the next: frame k, with the writing
    # out and reading in around it. The last part is the end of the program.
    steady = [parts[k] for k in sorted(parts) if 3 <= k < COUNT_FRAMES]
    if not steady:
        sys.exit(f"callgrind gave no steady frame for {binary}")
    return statistics.median(steady)


def instructions(builds, tmp):
    w, h = COUNT_SIZE
    print(f"Instructions per steady {w}x{h} frame, default settings (callgrind):")
    counts = {label: steady_instructions(binary, tmp) for label, binary in builds}
    for label, count in counts.items():
        print(f"  {label:<9} {count / 1e6:8.1f}M  ({count / (w * h):.0f} per pixel)", flush=True)
    if "baseline" in counts:
        print(f"  change    {100 * (counts['this'] / counts['baseline'] - 1):+7.1f}%")
    print(flush=True)


def side_by_side(tmp, config, product, w, h, n):
    """Wall seconds and CPU seconds per frame of one run of one config."""
    out = os.path.join(tmp, "results.tsv")
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, SIZES=f"{w}x{h}", N=str(n), REPS="1", OUT=out,
               INDIR=os.path.join(tmp, "bench-in"))
    if product:
        env["PRODUCT"] = product
    subprocess.run(["bash", peer("side_by_side.sh"), config], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    with open(out) as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    if any(r["bytes_ok"] != "yes" for r in rows):
        sys.exit(f"{config} at {w}x{h} gave the wrong number of bytes")
    return float(rows[0]["wall_s"]), (float(rows[0]["user_s"]) + float(rows[0]["sys_s"])) / n


def pairs(builds, sizes, n, reps, tmp):
    print(f"Fair pairs, {n} frames, median of {reps} runs taken in turns, start-up included:")
    print(f"  {'size':>9}  {'pair':<16} {'run':<13} {'wall s':>7} {'CPU s/frame':>11}"
          f" {'wall ratio':>10} {'CPU ratio':>9}")
    for w, h in sizes:
        for pair, peer_config, init in (("defaults", "cpu-nolut", default_init),
                                        ("LUT", "cpu", lut_init)):
            runs = [(peer_config, peer_config, None)]
            runs += [(label, "product", f"{binary} {init(tmp, w, h)}") for label, binary in builds]
            # The sides of a pair run in turns (A B C A B C ...), so that a slow spell of
            # a shared machine falls on all of them alike.
            times = {label: [] for label, _, _ in runs}
            for _ in range(reps):
                for label, config, product in runs:
                    times[label].append(side_by_side(tmp, config, product, w, h, n))
            median = {label: (statistics.median(t[0] for t in ts), statistics.median(t[1] for t in ts))
                      for label, ts in times.items()}
            chain = median[peer_config]
            print(f"  {w:>4}x{h:<4}  {pair:<16} {peer_config:<13} {chain[0]:>7.2f} {chain[1]:>11.4f}",
                  flush=True)
            for label, _ in builds:
                wall, cpu = median[label]
                # Ratios as the chain against the filter: above 1 the filter is faster
                # (wall) or cheaper (CPU).
                print(f"  {'':>9}  {'':<16} {label:<13} {wall:>7.2f} {cpu:>11.4f}"
                      f" {chain[0] / wall:>10.2f} {chain[1] / cpu:>9.2f}", flush=True)


FORMATS_SIZE = (1920, 1080)
FORMATS_GOAL = 1.25


def timed_run(binary, init, frames_path, frame_size):
    """Wall seconds and CPU seconds of the filter over the frames of one file; the output
    is read and counted, not kept."""
    with open(frames_path, "rb") as frames:
        start = time.monotonic()
        proc = subprocess.Popen([binary, init], stdin=frames, stdout=subprocess.PIPE)
        got = 0
        while chunk := proc.stdout.read(1 << 20):
            got += len(chunk)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"the filter exited with {os.waitstatus_to_exitcode(status)}")
    if got != os.path.getsize(frames_path) // frame_size * frame_size:
        sys.exit(f"the filter gave {got} bytes for {frames_path}")
    return wall, usage.ru_utime + usage.ru_stime


def pixel_formats(binary, n, reps, tmp):
    w, h = FORMATS_SIZE
    print(f"8-bit and 16-bit frames, {w}x{h}, {n} frames, median of {reps} runs taken in turns:")
    print(f"  {'chain':<17} {'frames':<9} {'wall s':>7} {'CPU s/frame':>11} {'steady':>8} {'16/8 CPU':>9}")
    eight = input_file(tmp, w, h, n)
    with open(eight, "rb") as f:
        data = f.read()
    wide = bytearray(2 * len(data))
    wide[0::2] = data  # v * 257: the low byte and the high byte are both v
    wide[1::2] = data
    del data
    inputs = {"rgba": eight, "rgba64le": os.path.join(tmp, f"in-{w}x{h}x{n}-rgba64le.raw")}
    with open(inputs["rgba64le"], "wb") as f:
        f.write(wide)
    del wide
    for pixels, path in list(inputs.items()):
        # One frame alone: start-up and a first frame, taken off for the steady figure.
        one = os.path.join(tmp, f"one-{pixels}.raw")
        with open(path, "rb") as src, open(one, "wb") as dst:
            dst.write(src.read(w * h * (4 if pixels == "rgba" else 8)))
        inputs[pixels] = (path, one)
    for chain, params in (("default settings", {}), ("every effect off", ALL_OFF)):
        runs = {}
        for pixels in inputs:
            path = os.path.join(tmp, f"formats-{pixels}.json")
            with open(path, "w") as f:
                json.dump({"width": w, "height": h, "pixel-format": pixels, "params": params}, f)
            runs[pixels] = path
        times = {pixels: [] for pixels in runs}
        for _ in range(reps):
            for pixels, init in runs.items():
                frame_size = w * h * (4 if pixels == "rgba" else 8)
                whole, one = inputs[pixels]
                wall, cpu = timed_run(binary, init, whole, frame_size)
                _, cpu_one = timed_run(binary, init, one, frame_size)
                times[pixels].append((wall, cpu / n, (cpu - cpu_one) / (n - 1)))
        median = {pixels: [statistics.median(t[i] for t in ts) for i in range(3)] for pixels, ts in times.items()}
        for pixels, (wall, cpu, steady) in median.items():
            ratio = "" if pixels == "rgba" else f"{cpu / median['rgba'][1]:>9.2f}"
            print(f"  {chain if pixels == 'rgba' else '':<17} {pixels:<9} {wall:>7.2f} {cpu:>11.4f}"
                  f" {steady:>8.4f} {ratio}", flush=True)
        deep, base = median["rgba64le"], median["rgba"]
        print(f"  {'':<17} 16-bit CPU s/frame against 8-bit: {deep[1] / base[1]:.2f} with start-up,"
              f" {deep[2] / base[2]:.2f} steady (goal: at most {FORMATS_GOAL})", flush=True)
    print(flush=True)


def identity_lut():
    return [v / 32 for b in range(33) for g in range(33) for r in range(33) for v in (r, g, b)]


def frame_bytes(w, h, seed):
    # A smooth gradient with a bright block: cheap to make, exercises the highlights.
    row = bytearray()
    for x in range(w):
        row += bytes(((x * 255) // w, (seed * 37) % 256, 128, 255))
    return bytes(row) * h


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
    for got in range(frames):
        if len(proc.stdout.read(size)) != size:
            sys.exit(f"short output after {got} frames")
        if first is None:
            first = time.monotonic()
    end = time.monotonic()
    writer.join()
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"the filter exited with {os.waitstatus_to_exitcode(status)}")
    cpu = usage.ru_utime + usage.ru_stime
    fps = (frames - 1) / (end - first) if frames > 1 else float("nan")
    return first - start, fps, cpu / frames, usage.ru_maxrss / 1024


def throughput(builds, sizes, frames, tmp):
    print(f"  {'size':>9}  {'chain':<20} {'build':<9} {'first frame s':>13} {'frames/s':>9}"
          f" {'CPU s/frame':>11} {'peak RSS MiB':>12}")
    for w, h in sizes:
        for name, params, with_lut in CHAINS:
            init = {"width": w, "height": h, "params": params}
            if with_lut:
                init["lut"] = identity_lut()
            path = os.path.join(tmp, "init.json")
            with open(path, "w") as f:
                json.dump(init, f)
            results = {label: run(binary, path, frames, w, h) for label, binary in builds}
            for label, (first, fps, cpu, rss) in results.items():
                print(f"  {w:>4}x{h:<4}  {name:<20} {label:<9} {first:>13.2f} {fps:>9.2f}"
                      f" {cpu:>11.3f} {rss:>12.0f}", flush=True)
    print(flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "vesko-gpu"))
    ap.add_argument("--baseline", help="another build of vesko-gpu to compare with")
    ap.add_argument("--n", type=int, default=30, help="frames per side-by-side run")
    ap.add_argument("--reps", type=int, default=3, help="side-by-side runs of each config")
    ap.add_argument("--sizes", nargs="+", default=["1280x720", "1920x1080"])
    ap.add_argument("--no-instructions", action="store_true")
    ap.add_argument("--no-pairs", action="store_true")
    ap.add_argument("--no-formats", action="store_true", help="leave out the 8-bit against 16-bit frames")
    ap.add_argument("--throughput", action="store_true")
    ap.add_argument("--profile", action="store_true")
    args = ap.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in args.sizes]
    builds = [("this", os.path.abspath(args.binary))]
    if args.baseline:
        builds.append(("baseline", os.path.abspath(args.baseline)))

    print(f"$ {' '.join(sys.argv)}\n", flush=True)
    with tempfile.TemporaryDirectory() as tmp:
        if not args.no_instructions:
            instructions(builds, tmp)
        if not args.no_pairs:
            pairs(builds, sizes, args.n, args.reps, tmp)
        if not args.no_formats:
            pixel_formats(builds[0][1], args.n, args.reps, tmp)
        if args.throughput:
            throughput(builds, sizes, args.n, tmp)
    if args.profile:
        w, h = sizes[-1]
        subprocess.run([os.path.join(os.path.dirname(args.binary), "vesko-profile"), str(w), str(h), "4"],
                       check=True)


if __name__ == "__main__":
    main()
