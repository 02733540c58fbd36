#!/usr/bin/env python3
"""Makes the README's pictures with vesko-film:
- docs/looks.png: every named look on one frame of a made-up night scene that shows
  each effect (bright lights on a dark ground for halation and bloom, skin tones and
  saturated colours for the grade, flat grey for grain, a ramp for the curves);
- docs/sample.png: the README's sample before and after, side by side, from
  sample-out/ (run scripts/sample.sh first).
Usage: scripts/readme_pictures.py   (needs ffmpeg with drawtext and a DejaVu font)"""
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILM = os.path.join(ROOT, "tools", "vesko-film")
DOCS = os.path.join(ROOT, "docs")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
W, H = 320, 180


def scene():
    """RGB bytes of the scene, row by row."""
    lights = [(40, 30, 5, (255, 255, 255)), (90, 22, 3, (255, 240, 200)),
              (150, 35, 6, (255, 250, 235)), (205, 20, 3, (255, 255, 255)),
              (270, 32, 5, (255, 220, 160))]
    swatches = [(255, 30, 30), (255, 200, 0), (40, 200, 60), (20, 170, 230), (60, 60, 240),
                (230, 40, 200)]
    pixels = bytearray()
    for y in range(H):
        for x in range(W):
            # Dark blue-grey ground, a little lighter towards the bottom.
            r, g, b = 14 + y // 12, 18 + y // 10, 30 + y // 8
            if 120 <= y < 150 and 10 <= x < 130:  # flat grey: grain shows here
                r = g = b = 118
            if 150 <= y < 170 and 10 <= x < 310:  # black to white ramp
                r = g = b = round(255 * (x - 10) / 299)
            for i, colour in enumerate(swatches):  # saturated colours
                if 120 <= y < 145 and 140 + 28 * i <= x < 164 + 28 * i:
                    r, g, b = colour
            # A skin-toned face-like oval, lit from the left.
            fx, fy = (x - 80) / 26, (y - 82) / 32
            if fx * fx + fy * fy < 1:
                shade = 0.75 + 0.25 * max(-1.0, min(1.0, -fx))
                r, g, b = (round(c * shade) for c in (224, 172, 140))
            for lx, ly, radius, colour in lights:  # lights with a soft edge
                d = math.hypot(x - lx, y - ly)
                if d < radius + 2:
                    k = 1.0 if d <= radius else (radius + 2 - d) / 2
                    r, g, b = (round(c * k + o * (1 - k)) for c, o in zip(colour, (r, g, b)))
            # A neon-like sign.
            if 70 <= y < 78 and 190 <= x < 300 or 78 <= y < 100 and 190 <= x < 198:
                r, g, b = 255, 60, 120
            pixels += bytes((r, g, b))
    return bytes(pixels)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command[:3])}...: {result.stderr.strip()}")


def label(text):
    text = text.replace(":", "\\:").replace("'", "")
    return (f"drawtext=fontfile={FONT}:text='{text}':x=6:y=h-th-6:fontsize=13:"
            "fontcolor=white:box=1:boxcolor=black@0.55:boxborderw=3")


def contact_sheet(work):
    source = os.path.join(work, "scene.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-video_size", f"{W}x{H}", "-i", "-", source], input=scene(), check=True)
    looks = [line.split()[0] for line in
             subprocess.run([FILM, "--looks"], capture_output=True, text=True,
                            check=True).stdout.splitlines()]
    tiles = [(source, "original")]
    for look in looks:
        out = os.path.join(work, f"{look}.png")
        run(FILM, source, out, "--look", look, "--codec", "png", "--pix-fmt", "rgb24")
        tiles.append((out, look))
    columns = 4
    rows = math.ceil(len(tiles) / columns)
    while len(tiles) < rows * columns:
        tiles.append((source, ""))
    inputs, chains, layout = [], [], []
    for i, (path, name) in enumerate(tiles):
        inputs += ["-i", path]
        chains.append(f"[{i}:v]{label(name) if name else 'null'}[t{i}]")
        layout.append(f"{(i % columns) * W}_{(i // columns) * H}")
    graph = (";".join(chains) + ";" + "".join(f"[t{i}]" for i in range(len(tiles)))
             + f"xstack=inputs={len(tiles)}:layout={'|'.join(layout)}")
    run("ffmpeg", "-v", "error", "-y", *inputs, "-filter_complex", graph, "-frames:v", "1",
        "-pix_fmt", "rgb24", os.path.join(DOCS, "looks.png"))


def sample_before_after():
    original = os.path.join(ROOT, "sample-out", "original.mp4")
    settings = os.path.join(ROOT, "sample-out", "settings.json")
    if not os.path.exists(original):
        sys.exit("run scripts/sample.sh first: docs/sample.png comes from sample-out/")
    with tempfile.TemporaryDirectory() as work:
        preview = os.path.join(work, "preview.png")
        run(FILM, original, "--preview", preview, "--look", settings)
        run("ffmpeg", "-v", "error", "-y", "-i", preview, "-vf",
            "scale=iw/2:-1:flags=area," + label("before") + ","
            + label("after").replace("x=6", "x=w/2+6"),
            os.path.join(DOCS, "sample.png"))
    with open(settings) as f:
        print("sample settings:", json.dumps(json.load(f)["params"]))


def main():
    if not os.path.exists(FONT):
        sys.exit(f"{FONT} is missing: apt-get install fonts-dejavu-core")
    os.makedirs(DOCS, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        contact_sheet(work)
    sample_before_after()
    for name in ("looks.png", "sample.png"):
        path = os.path.join(DOCS, name)
        print(f"wrote {path} ({os.path.getsize(path) // 1024} KiB)")


if __name__ == "__main__":
    main()
