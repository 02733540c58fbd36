"""Helpers of the host tests: test frames and clips, vesko-gpu's answer for them, the
settings table with frei0r's 0..1 positions, the plugin's positional parameter list as
ffmpeg takes it, and melt runs. ctest sets VESKO_GPU and FREI0R_PATH; run by hand, the
tests take the build folder of the tree."""
import functools
import json
import os
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(SOURCE, "build")
FILTER = os.environ.get("VESKO_GPU") or os.path.join(BUILD, "vesko-gpu")
PLUGIN_DIR = os.environ.get("FREI0R_PATH") or os.path.join(BUILD, "lib", "frei0r-1")
sys.path.insert(0, os.path.join(SOURCE, "tools"))
# A small .cube LUT of its own lattice (2 points), warm.
CUBE = """TITLE "warm"
LUT_3D_SIZE 2
0 0 0.1
1 0.1 0
0.1 0.9 0.1
1 1 0
0 0.1 0.9
0.9 0 1
0.1 0.9 1
1 1 0.9
"""


def host_environment():
    return dict(os.environ, FREI0R_PATH=PLUGIN_DIR)


def frames(width, height, count):
    """A moving pattern with every channel and alpha varying."""
    out = bytearray()
    for f in range(count):
        for y in range(height):
            for x in range(width):
                out += bytes(((x * 5 + f * 3) % 256, (y * 9 + f) % 256, ((x + y) * 4) % 256,
                              (x * y + 7) % 256))
    return bytes(out)


@functools.cache
def settings_table():
    text = subprocess.run([FILTER, "--settings"], capture_output=True, text=True, check=True).stdout
    return json.loads(text)["settings"]


def row(key):
    return next(r for r in settings_table() if r["key"] == key)


def look_params(name):
    with open(os.path.join(SOURCE, "looks", name + ".json"), encoding="utf-8") as f:
        return json.load(f)["params"]


def run_filter(message, data, first_frame=None):
    """vesko-gpu's frames for `data` under the init message."""
    if first_frame is not None:
        message = dict(message, **{"first-frame": first_frame})
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "init.json")  # a LUT makes it too long for an argument
        with open(path, "w") as f:
            json.dump(message, f)
        result = subprocess.run([FILTER, path], input=data, capture_output=True)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return result.stdout


def position(setting, value):
    """frei0r's 0..1 position of a number setting's value, as --settings' "frei0r" pair
    says: value = a + position * (b - a)."""
    low, high = setting["frei0r"]
    return (value - low) / (high - low)


def value_at(setting, p):
    """The value the plugin takes for a position: the default exactly within 1e-6 of
    the default's position, else on the line."""
    if abs(p - position(setting, setting["default"])) <= 1e-6:
        return setting["default"]
    low, high = setting["frei0r"]
    return low + p * (high - low)


def positions(settings):
    """Settings in the setting's own units as the plugin's host values (numbers as
    positions), with the values the plugin then takes: (host values, settings)."""
    table = {r["key"]: r for r in settings_table()}
    given, taken = {}, {}
    for key, value in settings.items():
        if table[key]["type"] == "number":
            given[key] = position(table[key], value)
            taken[key] = value_at(table[key], given[key])
        else:
            given[key] = taken[key] = value
    return given, taken


def ffmpeg_params(look="", lut="", frame_rate=0, settings=None):
    """The '|'-separated list of ffmpeg's frei0r filter: the plugin's own parameters
    (frame_rate in frames per second, own-units off), then the table's rows up to the last one in
    `settings` (host values: numbers as positions), the others at their defaults (ffmpeg
    takes no empty value for a bool)."""
    settings = settings or {}
    values = [look, lut, repr(frame_rate / 1000), "n"]
    table = settings_table()
    last = max((i for i, r in enumerate(table) if r["key"] in settings), default=-1)
    for r in table[:last + 1]:
        default = position(r, r["default"]) if r["type"] == "number" else r["default"]
        value = settings.get(r["key"], default)
        if isinstance(value, bool):
            value = "y" if value else "n"
        values.append(repr(value) if isinstance(value, float) else str(value))
    return "|".join(values)


def make_clip(path, data, width, height, rate=25):
    """A lossless RGBA clip of the raw frames (rawvideo in NUT or AVI, by the name)."""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
                    "-s", f"{width}x{height}", "-r", str(rate), "-i", "-", "-c:v", "rawvideo",
                    "-pix_fmt", "rgba", path], input=data, check=True)


def write_profile(path, width, height, rate=25):
    # melt 7.12 crashes on a profile without a description; frames fewer than 8 rows
    # high come out of its decoder white.
    with open(path, "w") as f:
        f.write(f"description=test\nwidth={width}\nheight={height}\nprogressive=1\n"
                f"sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num={width}\n"
                f"display_aspect_den={height}\nframe_rate_num={rate}\nframe_rate_den=1\n"
                "colorspace=709\n")


def run_melt(arguments, output, environment=None):
    """melt with `arguments` (a consumer writing `output` among them): (the bytes it
    wrote, what it said on stderr). melt 7.12 itself now and then exits 0 having
    written nothing when the machine is busy, with or without this filter; a run that
    wrote no frame at all is made again."""
    for _ in range(3):
        result = subprocess.run(["melt", "-silent", *arguments], capture_output=True, text=True,
                                env=dict(host_environment(), **(environment or {})))
        if result.returncode != 0:
            raise AssertionError(f"melt exited {result.returncode}: {result.stderr}")
        with open(output, "rb") as f:
            got = f.read()
        if got:
            break
    return got, result.stderr


def rgba_consumer(output, *properties):
    return ["-consumer", f"avformat:{output}", "f=rawvideo", "pix_fmt=rgba", *properties]


def difference(a, b):
    """The largest difference of two byte strings of the same length."""
    assert len(a) == len(b), (len(a), len(b))
    return max((abs(x - y) for x, y in zip(a, b)), default=0)
