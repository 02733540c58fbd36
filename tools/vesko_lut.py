"""3D colour tables for vesko-gpu: reads .cube files and Hald CLUT images and gives
them to the filter on their own lattice (2 to 64 points; a larger one is resampled onto
64), as the init message's "lut" list and "lut-size".

    import vesko_lut
    table = vesko_lut.load("look.cube")            # or a Hald CLUT .png / .tif
    init = {"width": w, "height": h, "params": {}, **vesko_lut.init_keys(table)}

Run as a program, it prints those keys as JSON: python3 vesko_lut.py look.cube > lut.json

Every table here is (r, g, b) triples with red varying fastest, then green, then blue;
lattice point i of n stands for the input value i / (n - 1) of the table's domain.
Output values are kept as they are, also outside 0..1. Standard library only.
"""
import json
import math
import os
import shutil
import subprocess
import sys
from array import array

LATTICE = 33  # the filter's table size without "lut-size"
MAX_LATTICE = 64  # the largest "lut-size" the filter takes
MIN_SIZE, MAX_SIZE = 2, 256
MIN_HALD_LEVEL, MAX_HALD_LEVEL = 2, 16
# A Hald image is read as the one image file it is, decoded as its extension says: no
# playlist or other format ffmpeg might find in it opens another file or a network.
IMAGE_ONLY = ["-f", "image2", "-pattern_type", "none", "-protocol_whitelist", "file"]


class LutError(Exception):
    """A table that cannot be used; str() is one line naming the file (and line)."""


class Table:
    """A 3D table of size**3 RGB entries (flat, red fastest) over a per-channel input
    domain [domain_min[c], domain_max[c]]."""

    def __init__(self, size, values, domain_min=(0.0, 0.0, 0.0), domain_max=(1.0, 1.0, 1.0),
                 title=None):
        if len(values) != 3 * size ** 3:
            raise ValueError(f"a {size}-point table has {3 * size ** 3} values, not {len(values)}")
        self.size = size
        self.values = values
        self.domain_min = tuple(float(v) for v in domain_min)
        self.domain_max = tuple(float(v) for v in domain_max)
        self.title = title

    def entry(self, r, g, b):
        i = 3 * (r + self.size * (g + self.size * b))
        return self.values[i], self.values[i + 1], self.values[i + 2]


def identity(size):
    """The table that maps every colour to itself."""
    step = 1.0 / (size - 1)
    values = array("d")
    for b in range(size):
        for g in range(size):
            for r in range(size):
                values.extend((r * step, g * step, b * step))
    return Table(size, values)


# --- .cube -----------------------------------------------------------------------------

def read_cube(path, progress=None):
    """Reads a .cube file: LUT_3D_SIZE 2..256, optional TITLE, DOMAIN_MIN / DOMAIN_MAX
    (or LUT_3D_INPUT_RANGE), '#' comments, blank lines, CRLF. Line by line, so that a
    large table is never held as text; `progress(fraction)` is called now and then.
    Raises LutError."""
    try:
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            return parse_cube(_decoded_lines(f, path, size, progress), path)
    except OSError as e:
        raise LutError(f"cannot read {path}: {e.strerror}") from None


def _decoded_lines(f, path, size, progress):
    """The lines of the binary file `f` as text, calling `progress` now and then."""
    read = 0
    for number, raw in enumerate(f, start=1):
        read += len(raw)
        if progress is not None and number % 65536 == 0:
            progress(read / max(size, 1))
        try:
            yield raw.decode("utf-8")
        except UnicodeDecodeError:
            raise LutError(f"{path} line {number}: not UTF-8 text") from None


def parse_cube(text, name="<cube>"):
    """Parses a .cube file given as its text or as its lines; `name` is used in
    messages."""
    def fail(line_no, message):
        raise LutError(f"{name} line {line_no}: {message}")

    def numbers(words, count, line_no, what):
        if len(words) != count:
            fail(line_no, f"{what} needs {count} numbers, found {len(words)}")
        out = []
        for w in words:
            try:
                v = float(w)
            except ValueError:
                fail(line_no, f"{w!r} is not a number")
            if not math.isfinite(v):
                fail(line_no, f"{w!r} is not a finite number")
            out.append(v)
        return out

    lines = text.splitlines() if isinstance(text, str) else text
    size = None
    title = None
    domain_min, domain_max = [0.0] * 3, [1.0] * 3
    values = None
    rows = 0
    line_no = 0
    for line_no, raw in enumerate(lines, start=1):
        if line_no == 1 and raw.startswith("\ufeff"):
            raw = raw[1:]
        line = (raw.split("#", 1)[0] if "#" in raw else raw).strip()
        if not line:
            continue
        first = line[0]
        if first.isalpha() or first == "_":
            # Tokens are separated by any whitespace, tabs included.
            keyword, rest = (line.split(None, 1) + [""])[:2]
            if values is not None and rows > 0:
                fail(line_no, f"keyword {keyword} after the table rows began")
            if keyword == "TITLE":
                title = rest.strip('"')
            elif keyword == "LUT_3D_SIZE":
                if size is not None:
                    fail(line_no, "LUT_3D_SIZE given twice")
                try:
                    size = int(rest)
                except ValueError:
                    fail(line_no, f"LUT_3D_SIZE {rest!r} is not a whole number")
                if not MIN_SIZE <= size <= MAX_SIZE:
                    fail(line_no, f"LUT_3D_SIZE {size} is outside {MIN_SIZE}..{MAX_SIZE}")
                values = array("d")  # 8 bytes a number: 400 MB for 256 points
            elif keyword in ("LUT_1D_SIZE", "LUT_1D_INPUT_RANGE"):
                fail(line_no, "a 1D table (LUT_1D_SIZE) is not supported; give a 3D table")
            elif keyword == "DOMAIN_MIN":
                domain_min = numbers(rest.split(), 3, line_no, "DOMAIN_MIN")
            elif keyword == "DOMAIN_MAX":
                domain_max = numbers(rest.split(), 3, line_no, "DOMAIN_MAX")
            elif keyword == "LUT_3D_INPUT_RANGE":
                low, high = numbers(rest.split(), 2, line_no, "LUT_3D_INPUT_RANGE")
                domain_min, domain_max = [low] * 3, [high] * 3
            else:
                fail(line_no, f"unknown keyword {keyword}")
            continue
        if values is None:
            fail(line_no, "table rows before LUT_3D_SIZE")
        if rows == size ** 3:
            fail(line_no, f"more rows than the {size ** 3} of a {size}-point table")
        try:  # the common case first: a 256-point table has 16.7 million rows
            r, g, b = map(float, line.split())
            good = math.isfinite(r + g + b)
        except ValueError:
            good = False
        if not good:
            numbers(line.split(), 3, line_no, "a table row")  # says what is wrong
        values.append(r)
        values.append(g)
        values.append(b)
        rows += 1
    if size is None:
        fail(max(line_no, 1), "no LUT_3D_SIZE line: not a 3D .cube table")
    if rows != size ** 3:
        fail(line_no, f"the table ends after {rows} of the {size ** 3} rows "
                      f"of a {size}-point table")
    for c in range(3):
        if not domain_min[c] < domain_max[c]:
            raise LutError(f"{name}: DOMAIN_MIN must be below DOMAIN_MAX on every channel")
    return Table(size, values, domain_min, domain_max, title)


# --- Hald CLUT images ------------------------------------------------------------------

def read_hald(path, ffmpeg="ffmpeg", ffprobe="ffprobe"):
    """Reads a Hald CLUT image (PNG, TIFF or another image ffmpeg decodes) at 16 bits
    per channel. Level L: a square image of L**3 pixels a side holding an L**2-point
    table, red fastest, row by row from the top. Raises LutError."""
    for tool in (ffmpeg, ffprobe):
        if shutil.which(tool) is None:
            raise LutError(f"{tool} not found: it reads Hald images; install ffmpeg")
    probe = subprocess.run(
        [ffprobe, "-v", "error", *IMAGE_ONLY, "-select_streams", "v:0", "-show_entries",
         "stream=width,height", "-of", "json", "file:" + path],
        capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if probe.returncode != 0:
        raise LutError(f"cannot read {path}: {_first_line(probe.stderr)}")
    stream = (json.loads(probe.stdout or "{}").get("streams") or [{}])[0]
    width, height = int(stream.get("width") or 0), int(stream.get("height") or 0)
    if not width or not height:
        raise LutError(f"{path} is not a {os.path.splitext(path)[1] or 'known'} image")
    level = round(width ** (1 / 3))
    if width != height or level ** 3 != width or not MIN_HALD_LEVEL <= level <= MAX_HALD_LEVEL:
        raise LutError(
            f"{path} is {width}x{height}, not a Hald CLUT: that is a square of L^3 pixels "
            f"a side, L from {MIN_HALD_LEVEL} to {MAX_HALD_LEVEL} (8x8, 27x27, 64x64, ...)")
    decode = subprocess.run(
        [ffmpeg, "-nostdin", "-v", "error", *IMAGE_ONLY, "-i", "file:" + path, "-frames:v", "1",
         "-f", "rawvideo", "-pix_fmt", "rgb48le", "-"],
        capture_output=True, stdin=subprocess.DEVNULL)
    expected = width * height * 6
    if decode.returncode != 0 or len(decode.stdout) != expected:
        raise LutError(f"cannot decode {path}: "
                       f"{_first_line(decode.stderr.decode('utf-8', 'replace'))}")
    samples = array("H")
    samples.frombytes(decode.stdout)
    if sys.byteorder != "little":
        samples.byteswap()
    values = array("d", (s / 65535.0 for s in samples))
    return Table(level * level, values, title=os.path.basename(path))


def _first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return "no reason given"


# --- Onto the filter's lattice ---------------------------------------------------------

def resample(table, size=LATTICE):
    """The table on a `size`-point lattice over 0..1 by trilinear interpolation. A table
    that already has that size over the domain 0..1 is copied exactly. Inputs outside
    the table's domain take its border values."""
    if (table.size == size and table.domain_min == (0.0, 0.0, 0.0)
            and table.domain_max == (1.0, 1.0, 1.0)):
        return Table(size, table.values, title=table.title)
    n = table.size
    # Per channel and lattice index: the lower table index and the fraction towards
    # the next one.
    axes = []
    for c in range(3):
        low, high = table.domain_min[c], table.domain_max[c]
        axis = []
        for i in range(size):
            t = (i / (size - 1) - low) / (high - low) * (n - 1)
            t = min(max(t, 0.0), n - 1.0)
            i0 = min(int(t), n - 2)
            axis.append((i0, t - i0))
        axes.append(axis)
    src = table.values
    out = array("d")
    row, plane = 3 * n, 3 * n * n
    for b in range(size):
        b0, fb = axes[2][b]
        for g in range(size):
            g0, fg = axes[1][g]
            for r in range(size):
                r0, fr = axes[0][r]
                base = 3 * r0 + row * g0 + plane * b0
                for c in range(3):
                    i = base + c
                    c00 = src[i] + (src[i + 3] - src[i]) * fr
                    c10 = src[i + row] + (src[i + row + 3] - src[i + row]) * fr
                    c01 = src[i + plane] + (src[i + plane + 3] - src[i + plane]) * fr
                    c11 = (src[i + plane + row]
                           + (src[i + plane + row + 3] - src[i + plane + row]) * fr)
                    c0 = c00 + (c10 - c00) * fg
                    c1 = c01 + (c11 - c01) * fg
                    out.append(c0 + (c1 - c0) * fb)
    return Table(size, out, title=table.title)


def read(path, ffmpeg="ffmpeg", ffprobe="ffprobe", progress=None):
    """The table of a .cube file or a Hald CLUT image, by its extension, as it is."""
    if not os.path.isfile(path):
        raise LutError(f"LUT file not found: {path}")
    if path.lower().endswith(".cube"):
        return read_cube(path, progress)
    return read_hald(path, ffmpeg, ffprobe)


def load(path, ffmpeg="ffmpeg", ffprobe="ffprobe", progress=None):
    """The table of a .cube file or a Hald CLUT image on the lattice the filter takes
    (see for_filter)."""
    return for_filter(read(path, ffmpeg, ffprobe, progress))


def for_filter(table):
    """The table on its own lattice over 0..1 when the filter takes that size (2 to 64
    points), so that the filter interpolates the file's own points; a larger table is
    resampled onto 64 points, and one over another domain onto its own size."""
    size = min(table.size, MAX_LATTICE)
    return resample(table, size)


def init_keys(table):
    """The init message's "lut" list, and its "lut-size" unless it is the default 33."""
    keys = {"lut": list(table.values)}
    if table.size != LATTICE:
        keys["lut-size"] = table.size
    return keys


def init_list(table):
    """The flat list of numbers of a 33-point "lut" (the init message without
    "lut-size")."""
    if table.size != LATTICE:
        table = resample(table)
    return list(table.values)


def main(argv):
    if len(argv) != 2:
        print("usage: vesko_lut.py TABLE.cube|HALD.png  (prints the init message's lut keys)",
              file=sys.stderr)
        return 2
    try:
        keys = init_keys(load(argv[1]))
    except LutError as e:
        print(f"vesko_lut: {e}", file=sys.stderr)
        return 1
    json.dump(keys, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
