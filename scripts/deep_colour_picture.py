#!/usr/bin/env python3
"""Makes docs/deep-colour.png, the README's picture of a 10-bit gradient through a strong
grade in vesko-gpu, 8-bit frames beside 16-bit ones:
- a grey ramp of 128 consecutive 10-bit levels, as a 10-bit clip decodes it: widened to
  16 bits ("pixel-format": "rgba64le"), and rounded to 8 bits (the "rgba" frames);
- both through the same grade (contrast 1.8, exposure 2, every other effect off);
- two strips of the results with their contrast raised about four times (the range of
  the graded ramp stretched to black..white), so that the bands of the 8-bit path show
  on any screen;
- a plot of the graded level (in 10-bit levels) along the first quarter of the ramp:
  the 8-bit path's steps against the 16-bit path's.
Prints the distinct 10-bit levels of each.
Usage: scripts/deep_colour_picture.py [--binary build/vesko-gpu]
       (needs ffmpeg with drawtext and a DejaVu font)"""
import argparse
import json
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "docs", "deep-colour.png")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

FIRST, LEVELS = 340, 128  # the ramp's 10-bit levels
SCALE = 6                 # pixels a level
W = LEVELS * SCALE
TITLE_H, STRIP_H, PLOT_H, GAP = 26, 56, 220, 8
H = TITLE_H + 2 * (STRIP_H + GAP) + PLOT_H
GRADE = {"contrast": 1.8, "exposure": 2, "no-halation": True, "no-aberration": True,
         "no-bloom": True, "no-grain": True, "no-vignette": True, "no-camera-shake": True}
EIGHT, SIXTEEN = (255, 150, 60), (120, 210, 255)  # the two paths' colours in the plot


def filtered(binary, pixel_format, frame):
    """The ramp, one row of LEVELS pixels, through vesko-gpu; the graded red channel of
    each pixel, from 0 to 1."""
    init = json.dumps({"width": LEVELS, "height": 1, "pixel-format": pixel_format, "params": GRADE})
    result = subprocess.run([binary, init], input=frame, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"{binary}: {result.stderr.decode().strip()}")
    if pixel_format == "rgba":
        return [result.stdout[4 * i] / 255 for i in range(LEVELS)]
    return [v / 65535 for v in struct.unpack(f"<{4 * LEVELS}H", result.stdout)[::4]]


def ramps(binary):
    """The graded ramp through 8-bit and through 16-bit frames."""
    eight, deep = bytearray(), bytearray()
    for level in range(FIRST, FIRST + LEVELS):
        v8 = round(level * 255 / 1023)
        v16 = level << 6 | level >> 4  # the bits repeated, as a 10-bit decoder widens them
        eight += bytes((v8, v8, v8, 255))
        deep += struct.pack("<4H", v16, v16, v16, 65535)
    return filtered(binary, "rgba", bytes(eight)), filtered(binary, "rgba64le", bytes(deep))


def tenbit(v):
    return round(v * 1023)


def picture(eight, deep):
    """RGB bytes of the picture, and the labels as (text, x, y)."""
    rows = [[(24, 24, 28)] * W for _ in range(H)]
    low, high = min(deep), max(deep)

    def strip(values, top):
        for x in range(W):
            shade = round(255 * min(1.0, max(0.0, (values[x // SCALE] - low) / (high - low))))
            for y in range(top, top + STRIP_H):
                rows[y][x] = (shade, shade, shade)

    strip(eight, TITLE_H)
    strip(deep, TITLE_H + STRIP_H + GAP)

    # The plot: the first quarter of the ramp, drawn across the whole width.
    shown = LEVELS // 4
    plot_top = TITLE_H + 2 * (STRIP_H + GAP)
    levels = [tenbit(v) for v in eight[:shown] + deep[:shown]]
    lo, hi = min(levels) - 2, max(levels) + 8  # room for the label at the top

    def y_of(level):
        return plot_top + PLOT_H - 1 - round((level - lo) * (PLOT_H - 1) / (hi - lo))

    for level in range(lo, hi + 1):  # a faint line at every 10-bit level
        for x in range(0, W, 2):
            rows[y_of(level)][x] = (44, 44, 50)
    for values, colour, offset in ((eight, EIGHT, 0), (deep, SIXTEEN, 1)):
        previous = None
        for x in range(W):
            y = y_of(tenbit(values[x * shown // W])) + offset
            ys = range(min(y, previous), max(y, previous) + 1) if previous is not None else [y]
            for yy in ys:  # the staircase, risers included, two pixels thick
                for dx in (0, 1):
                    if x + dx < W:
                        rows[yy][x + dx] = colour
            previous = y

    count8, count16 = len({tenbit(v) for v in eight}), len({tenbit(v) for v in deep})
    labels = [
        (f"a 10-bit ramp of {LEVELS} levels, contrast 1.8 and exposure 2; the strips with their contrast"
         f" raised {1 / (high - low):.1f}x", 6, 6),
        (f"8-bit frames: {count8} levels", 6, TITLE_H + STRIP_H - 22),
        (f"16-bit frames: {count16} levels", 6, TITLE_H + 2 * STRIP_H + GAP - 22),
        (f"the graded level (10-bit) along the first quarter of the ramp: 8-bit frames (orange),"
         f" 16-bit frames (blue)", 6, plot_top + 6),
    ]
    return b"".join(bytes(p) for row in rows for p in row), labels, count8, count16


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.environ.get("VESKO_GPU", os.path.join(ROOT, "build", "vesko-gpu")))
    args = ap.parse_args()
    if not os.path.exists(FONT):
        sys.exit(f"{FONT} is missing: apt-get install fonts-dejavu-core")
    eight, deep = ramps(args.binary)
    pixels, labels, count8, count16 = picture(eight, deep)
    draw = ",".join(
        f"drawtext=fontfile={FONT}:text='{text.replace(':', chr(92) + ':')}':x={x}:y={y}:fontsize=13:"
        "fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=3" for text, x, y in labels)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                    f"{W}x{H}", "-i", "-", "-vf", draw, "-frames:v", "1", OUT], input=pixels, check=True)
    print(f"10-bit levels of the graded ramp of {LEVELS}: 8-bit frames {count8}, 16-bit frames {count16}")
    print(f"wrote {OUT} ({os.path.getsize(OUT) // 1024} KiB)")


if __name__ == "__main__":
    main()
