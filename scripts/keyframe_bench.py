#!/usr/bin/env python3
"""What a keyframed setting costs in an editor: melt renders a 640x360 clip of 48 frames
through the frei0r plugin with `contrast` animated over the clip and with it constant,
without and with a LUT (a 33-point .cube), in turns, and prints the median wall time of
each and the animated run's ratio to the constant one.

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
                result = subprocess.run(command, capture_output=True, text=True, env=environment)
                times[(lut, kind)].append(time.monotonic() - start)
                if result.returncode != 0 or "vesko frei0r plugin" in result.stderr:
                    sys.exit(f"melt failed: {result.stderr.strip()}")

    print(f"melt, {WIDTH}x{HEIGHT}, {FRAMES} frames, contrast constant or keyframed; median of "
          f"{args.runs} runs in turns")
    print("| LUT | constant | animated | animated / constant |")
    print("|---|---|---|---|")
    for lut in ("no LUT", "33-point .cube"):
        constant = statistics.median(times[(lut, "constant")])
        animated = statistics.median(times[(lut, "animated")])
        print(f"| {lut} | {constant:.2f} s | {animated:.2f} s | {animated / constant:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
