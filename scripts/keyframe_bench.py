#!/usr/bin/env python3
"""What a keyframed setting costs in an editor: melt renders a 640x360 clip of 48 frames
through the frei0r plugin with `contrast` animated over the clip and with it constant,
without and with a LUT (a 33-point .cube), in turns, and prints the median wall time and
processor time (user + system, which other work on a busy machine inflates less) of
each and the animated run's ratios to the constant one.

    scripts/keyframe_bench.py [--runs N] [--build BUILD]

Needs melt and ffmpeg; the plugin is taken from BUILD/lib/frei0r-1 (default build)."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT, FRAMES, RATE = 640, 360, 48, 25


def write_cube(path, size=33):
    """A warm print-like grade: a soft S-curve per channel, red lifted, blue lowered."""
    def curve(v, lift, gain):
        s = v * v * (3 - 2 * v)  # smoothstep
        return min(1.0, max(0.0, lift + (0.6 * s + 0.4 * v) * gain))

    lines = [f"LUT_3D_SIZE {size}"]
    for b in range(size):
        for g in range(size):
            for r in range(size):
                x, y, z = r / (size - 1), g / (size - 1), b / (size - 1)
                lines.append(f"{curve(x, 0.03, 0.98):.6f} {curve(y, 0.01, 0.97):.6f} {curve(z, 0.0, 0.92):.6f}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3, help="runs of each case, in turns (default 3)")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    args = parser.parse_args(argv)

    with tempfile.TemporaryDirectory() as work:
        clip, cube = os.path.join(work, "clip.mp4"), os.path.join(work, "grade.cube")
        profile, output = os.path.join(work, "profile"), os.path.join(work, "out.nut")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        f"testsrc2=size={WIDTH}x{HEIGHT}:rate={RATE}:duration={FRAMES / RATE}",
                        "-pix_fmt", "yuv420p", "-c:v", "libx264", clip], check=True)
        write_cube(cube)
        with open(profile, "w") as f:
            f.write(f"description=bench\nwidth={WIDTH}\nheight={HEIGHT}\nprogressive=1\n"
                    f"sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\n"
                    f"display_aspect_den=9\nframe_rate_num={RATE}\nframe_rate_den=1\ncolorspace=709\n")
        environment = dict(os.environ, FREI0R_PATH=os.path.join(args.build, "lib", "frei0r-1"))
        # contrast in its own units: constant at 1.2, or from 1.1 to 1.5 over the clip.
        contrasts = {"constant": "1.2", "animated": f"0=1.1;{FRAMES - 1}=1.5"}
        cases = [(lut, kind) for lut in ("no LUT", "33-point .cube") for kind in ("constant", "animated")]
        times = {case: [] for case in cases}
        for _ in range(args.runs):
            for lut, kind in cases:
                command = ["melt", "-silent", "-profile", profile, clip, f"out={FRAMES - 1}", "-filter",
                           "frei0r.vesko", "own-units=1", f"contrast={contrasts[kind]}", "frame-rate=25"]
                if lut != "no LUT":
                    command.append(f"lut={cube}")
                command += ["-consumer", f"avformat:{output}", "vcodec=rawvideo", "pix_fmt=rgba", "real_time=0"]
                start = time.monotonic()
                with tempfile.TemporaryFile() as said:
                    melt = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=said, env=environment)
                    _, status, usage = os.wait4(melt.pid, 0)
                    melt.returncode = os.waitstatus_to_exitcode(status)
                    said.seek(0)
                    stderr = said.read().decode(errors="replace")
                times[(lut, kind)].append((time.monotonic() - start, usage.ru_utime + usage.ru_stime))
                if melt.returncode != 0 or "vesko frei0r plugin" in stderr:
                    sys.exit(f"melt failed: {stderr.strip()}")

    print(f"melt, {WIDTH}x{HEIGHT}, {FRAMES} frames, contrast constant or keyframed; median of "
          f"{args.runs} runs in turns")
    print("| LUT | constant: wall, CPU | animated: wall, CPU | animated / constant: wall, CPU |")
    print("|---|---|---|---|")
    for lut in ("no LUT", "33-point .cube"):
        constant = [statistics.median(run[i] for run in times[(lut, "constant")]) for i in (0, 1)]
        animated = [statistics.median(run[i] for run in times[(lut, "animated")]) for i in (0, 1)]
        print(f"| {lut} | {constant[0]:.2f} s, {constant[1]:.2f} s | {animated[0]:.2f} s, {animated[1]:.2f} s | "
              f"{animated[0] / constant[0]:.2f}, {animated[1] / constant[1]:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
