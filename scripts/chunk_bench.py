#!/usr/bin/env python3
"""How far vesko-film --chunks scales on this machine: films a 1080p clip as one run and
in chunks, and prints for each the wall time, the serial share (the join, which no
number of hosts shortens, over the whole) and the temporary disk (the chunk folder
before the join, and with the output at its end, over the output's size).

The chunks are run as a batch scheduler would: --plan, then every chunk through GNU
parallel (as --chunks does), then the join, each timed on its own.

    scripts/chunk_bench.py [--seconds 20] [--chunks 2,4] [--jobs J] [--lossless]
                           [--build build]

--lossless adds the lossless chunk codec (--chunk-codec ffv1: chunks decoded and encoded
once in the join) for the same counts. A timing, not a test: the figures vary with
the machine and its load, which is printed."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILM = os.path.join(SOURCE, "tools", "vesko-film")


def run(command, **kwargs):
    """Runs `command`, failing loudly; returns its wall time in seconds."""
    started = time.monotonic()
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            **kwargs)
    if result.returncode != 0:
        sys.exit(f"chunk_bench: {' '.join(command)} failed:\n{result.stderr}")
    return time.monotonic() - started, result.stdout


def size_of(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(path) for name in names)


def chunked(clip, folder, count, jobs, extra):
    """(plan, render, join seconds, chunk folder bytes, output bytes) of a film in
    `count` chunks."""
    work = tempfile.mkdtemp(dir=folder)
    output = os.path.join(work, "out.mp4")
    command = [FILM, clip, output, "--chunks", str(count), "--work-dir", work, "--quiet", *extra]
    plan, text = run(command + ["--plan"])
    worker = text.splitlines()[1].split("each with: ", 1)[1].rsplit(" N", 1)[0]
    render, _ = run(f"parallel --halt now,fail=1 --jobs {jobs} {worker} {{}} ::: "
                    + " ".join(str(n) for n in range(1, count + 1)), shell=True)
    chunks = size_of(os.path.join(work, "out.chunks"))
    join, _ = run(command)
    return plan, render, join, chunks, size_of(output)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seconds", type=float, default=20)
    p.add_argument("--chunks", default="2,4")
    p.add_argument("--jobs", type=int, default=os.cpu_count())
    p.add_argument("--lossless", action="store_true")
    p.add_argument("--build", default="build")
    args = p.parse_args()
    os.environ.setdefault("VESKO_GPU", os.path.join(SOURCE, args.build, "vesko-gpu"))
    counts = [int(n) for n in args.chunks.split(",")]
    print(f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; GNU parallel --jobs "
          f"{args.jobs}; a {args.seconds:g} s 1920x1080 24 fps clip with sound")
    with tempfile.TemporaryDirectory(prefix="chunk-bench-") as folder:
        clip = os.path.join(folder, "clip.mp4")
        run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             f"testsrc2=size=1920x1080:rate=24:duration={args.seconds}", "-f", "lavfi", "-i",
             f"sine=frequency=440:duration={args.seconds}", "-c:v", "libx264", "-preset",
             "veryfast", "-c:a", "aac", clip])
        one = os.path.join(folder, "one.mp4")
        single, _ = run([FILM, clip, one, "--quiet"])
        rows = [("one run", single, None, None, 0, size_of(one))]
        modes = [("segments", [])] + ([("lossless", ["--chunk-codec", "ffv1"])]
                                      if args.lossless else [])
        for name, extra in modes:
            for count in counts:
                plan, render, join, chunks, output = chunked(clip, folder, count, args.jobs,
                                                             extra)
                rows.append((f"{count} chunks, {name}", plan + render + join, render, join,
                             chunks, output))
    print(f"{'':<24}{'wall s':>8}{'render s':>10}{'join s':>8}{'serial':>8}"
          f"{'chunks MB':>11}{'output MB':>11}{'peak/out':>10}")
    for name, wall, render, join, chunks, output in rows:
        serial = f"{join / wall:.1%}" if join is not None else ""
        print(f"{name:<24}{wall:>8.1f}{render or 0:>10.1f}{join or 0:>8.1f}{serial:>8}"
              f"{chunks / 1e6:>11.1f}{output / 1e6:>11.1f}{(chunks + output) / output:>10.2f}")
    print(f"load at the end {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
