"""Helpers of the vesko-film tests: tiny clips made with ffmpeg, probing, decoding to
raw frames, and running the filter and vesko-film. ctest sets VESKO_GPU to the built
filter; run by hand, the tests take build/vesko-gpu of the source tree."""
import json
import os
import struct
import subprocess
import sys
import zlib

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(SOURCE, "tools")
FILM = os.path.join(TOOLS, "vesko-film")
FILTER = os.environ.get("VESKO_GPU") or os.path.join(SOURCE, "build", "vesko-gpu")
sys.path.insert(0, TOOLS)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def make_clip(path, size="64x48", frames=24, rate=24, audio=True, pix_fmt="yuv420p", extra=()):
    """A moving test pattern with a 440 Hz tone, H.264 + AAC."""
    seconds = frames / rate
    args = ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}"]
    if audio:
        args += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
    args += ["-t", f"{seconds}", "-c:v", "libx264",
             "-pix_fmt", pix_fmt]
    if audio:
        args += ["-c:a", "aac"]
    ffmpeg(*args, *extra, path)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_streams",
                          "-show_format", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def stream(info, kind):
    for s in info["streams"]:
        if s["codec_type"] == kind:
            return s
    return None


def decode(path, pix_fmt="rgba"):
    """Every frame of the first video stream, as one byte string."""
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                           "-fps_mode", "passthrough",
                           "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"],
                          capture_output=True, check=True).stdout


def run_filter(message, frames, work):
    path = os.path.join(work, "init.json")
    with open(path, "w") as f:
        json.dump(message, f)
    result = subprocess.run([FILTER, path], input=frames, capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f"vesko-gpu failed: {result.stderr.decode()}")
    return result.stdout


def film(*args, env=None, text=True, **kwargs):
    """Runs vesko-film; returns the CompletedProcess, with text output unless `text` is
    false (standard output then holds bytes, standard error is still text)."""
    full_env = dict(os.environ, VESKO_GPU=FILTER)
    full_env.update(env or {})
    result = subprocess.run([sys.executable, FILM, *args], capture_output=True, text=text,
                            env=full_env, stdin=subprocess.DEVNULL, **kwargs)
    if not text:
        result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def max_difference(a, b):
    assert len(a) == len(b), (len(a), len(b))
    return max(abs(x - y) for x, y in zip(a, b))


def write_png16(path, width, height, pixels):
    """An RGB PNG at 16 bits per channel from (r, g, b) tuples of 0..65535, row by row."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for r, g, b in pixels[y * width:(y + 1) * width]:
            raw += struct.pack(">HHH", r, g, b)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw))))
        f.write(chunk(b"IEND", b""))
