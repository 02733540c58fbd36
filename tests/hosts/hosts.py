"""Helpers of the host tests: test frames, vesko-gpu's answer for them, the settings
table, and the plugin's positional parameter list as ffmpeg takes it. ctest sets
VESKO_GPU and FREI0R_PATH; run by hand, the tests take the build folder of the tree."""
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


def settings_table():
    text = subprocess.run([FILTER, "--settings"], capture_output=True, text=True, check=True).stdout
    return json.loads(text)["settings"]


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


def ffmpeg_params(look="", lut="", frame_rate=0, settings=None):
    """The '|'-separated list of ffmpeg's frei0r filter: the plugin's own parameters, then
    the table's rows up to the last one in `settings`, the others at their defaults."""
    settings = settings or {}
    values = [look, lut, repr(frame_rate)]
    table = settings_table()
    last = max((i for i, row in enumerate(table) if row["key"] in settings), default=-1)
    for row in table[:last + 1]:
        value = settings.get(row["key"], row["default"])
        values.append(("y" if value else "n") if row["type"] == "boolean" else str(value))
    return "|".join(values)


def difference(a, b):
    """The largest difference of two byte strings of the same length."""
    assert len(a) == len(b), (len(a), len(b))
    return max((abs(x - y) for x, y in zip(a, b)), default=0)
