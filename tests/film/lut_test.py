"""LUT import: .cube parsing and its errors, Hald CLUT images, resampling onto the
filter's 33-point lattice, and what the filter makes of the imported tables."""
import functools
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

import support
import vesko_lut


def cube_text(size, entry, header=""):
    """A .cube file of `size` points whose entry at lattice (r, g, b) is entry(x, y, z)
    with x, y, z the lattice coordinates in 0..1."""
    lines = [header + f"LUT_3D_SIZE {size}"]
    for b in range(size):
        for g in range(size):
            for r in range(size):
                x, y, z = (v / (size - 1) for v in (r, g, b))
                lines.append("%.10f %.10f %.10f" % entry(x, y, z))
    return "\n".join(lines) + "\n"


def identity_entry(x, y, z):
    return x, y, z


def affine_entry(x, y, z):
    # Not symmetric in the channels, so a swapped axis or channel shows.
    return (0.1 + 0.7 * x + 0.2 * y - 0.05 * z, 0.3 * x + 0.6 * y + 0.1 * z - 0.2,
            1.2 * z - 0.1 * x + 0.05)


def curved_entry(x, y, z):
    return x ** 2.2, 0.5 + 0.5 * y * y - 0.1 * z, (x * y * z) ** 0.5


@functools.lru_cache(maxsize=None)
def parsed(size, entry):
    return vesko_lut.parse_cube(cube_text(size, entry))


def lattice_points(size=vesko_lut.LATTICE):
    for b in range(size):
        for g in range(size):
            for r in range(size):
                yield r / (size - 1), g / (size - 1), b / (size - 1)


class CubeFiles(unittest.TestCase):
    def assert_same_values(self, got, expected):
        # Compared here rather than by assertEqual, whose diff of 100,000 numbers takes
        # minutes to write.
        self.assertEqual(len(got), len(expected))
        wrong = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), None)
        self.assertIsNone(wrong, wrong is not None and
                          f"value {wrong}: {got[wrong]} instead of {expected[wrong]}")

    def assert_table(self, table, entry):
        self.assertEqual(table.size, vesko_lut.LATTICE)
        expected = [v for point in lattice_points() for v in entry(*point)]
        worst = max(range(len(expected)), key=lambda i: abs(table.values[i] - expected[i]))
        self.assertAlmostEqual(table.values[worst], expected[worst], places=9,
                               msg=f"entry {worst // 3}, channel {worst % 3}")

    def test_sizes_and_layouts_land_on_the_33_point_lattice(self):
        # Trilinear interpolation reproduces an affine map exactly, so any size and
        # any domain must give the map itself at the 33 lattice points.
        def on_domain(low, high, entry):
            return lambda x, y, z: entry(*(low[c] + (high[c] - low[c]) * v
                                           for c, v in enumerate((x, y, z))))

        wide = ((-0.5, -0.25, 0.0), (1.5, 1.25, 2.0))
        cases = [
            ("size 2", cube_text(2, identity_entry), identity_entry),
            ("size 17", cube_text(17, identity_entry), identity_entry),
            ("size 33", cube_text(33, identity_entry), identity_entry),
            ("size 65", parsed(65, identity_entry), identity_entry),
            ("size 17 affine", cube_text(17, affine_entry), affine_entry),
            ("size 5 affine, domain per channel",
             cube_text(5, on_domain(*wide, affine_entry),
                       "DOMAIN_MIN -0.5 -0.25 0.0\nDOMAIN_MAX 1.5 1.25 2.0\n"),
             affine_entry),
            ("size 3 identity, input range",
             cube_text(3, on_domain((-1.0,) * 3, (2.0,) * 3, identity_entry),
                       "LUT_3D_INPUT_RANGE -1 2\n"),
             identity_entry),
            ("title, comments, blank lines, CRLF",
             cube_text(4, affine_entry, '# made by hand\r\nTITLE "a look"\r\n\r\n')
             .replace("\n", "\r\n").replace("\r\r\n", "\r\n") + "# end\r\n\r\n",
             affine_entry),
            ("tabs between the tokens",
             cube_text(3, affine_entry).replace("LUT_3D_SIZE 3", "LUT_3D_SIZE\t3")
             .replace(" ", "\t"), affine_entry),
            ("byte order mark, comment after a row",
             "\ufeff" + cube_text(2, affine_entry).replace("\n", "  # row\n", 3),
             affine_entry),
        ]
        for name, text, entry in cases:
            with self.subTest(name):
                table = text if isinstance(text, vesko_lut.Table) else vesko_lut.parse_cube(text)
                self.assert_table(vesko_lut.resample(table), entry)

    def test_a_33_point_table_is_copied_exactly_and_values_are_not_clipped(self):
        text = cube_text(33, lambda x, y, z: (x * 1.5 - 0.25, y, 1.0 - z))
        table = vesko_lut.parse_cube(text)
        copied = vesko_lut.init_list(table)
        self.assert_same_values(copied, table.values)
        self.assertEqual(min(copied), -0.25)
        self.assertEqual(max(copied), 1.25)

    def test_a_curved_65_point_table_agrees_with_its_own_subsample(self):
        fine, coarse = parsed(65, curved_entry), parsed(33, curved_entry)
        self.assert_same_values(vesko_lut.resample(fine).values, coarse.values)

    def test_reading_a_file(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "t.cube")
            with open(path, "w", newline="") as f:
                f.write(cube_text(9, affine_entry).replace("\n", "\r\n"))
            loaded = vesko_lut.load(path)
            self.assertEqual(loaded.size, 9)  # the file's own lattice
            self.assert_table(vesko_lut.resample(loaded), affine_entry)
            with self.assertRaisesRegex(vesko_lut.LutError, "LUT file not found: .*missing"):
                vesko_lut.load(os.path.join(work, "missing.cube"))

    def test_errors_name_the_line(self):
        rows2 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"
        cases = [
            ("1D table", "LUT_1D_SIZE 4\n0 0 0\n", "line 1: a 1D table"),
            ("1D after a title", 'TITLE "x"\n\nLUT_1D_SIZE 4\n', "line 3: a 1D table"),
            ("truncated", "LUT_3D_SIZE 2\n" + rows2[:-12], "line 7: the table ends after 6 of the 8"),
            ("no rows", "LUT_3D_SIZE 2\n", "line 1: the table ends after 0 of the 8"),
            ("one row too many", "LUT_3D_SIZE 2\n" + rows2 + "1 1 1\n",
             "line 10: more rows than the 8"),
            ("two numbers", "LUT_3D_SIZE 2\n0 0\n", "line 2: a table row needs 3 numbers, found 2"),
            ("not a number", "LUT_3D_SIZE 2\n0 x 0\n", "line 2: 'x' is not a number"),
            ("not finite", "LUT_3D_SIZE 2\n0 1e999 0\n", "line 2: '1e999' is not a finite"),
            ("size 1", "LUT_3D_SIZE 1\n", "line 1: LUT_3D_SIZE 1 is outside 2..256"),
            ("size 257", "\nLUT_3D_SIZE 257\n", "line 2: LUT_3D_SIZE 257 is outside 2..256"),
            ("size not whole", "LUT_3D_SIZE 2.5\n", "line 1: LUT_3D_SIZE '2.5' is not a whole"),
            ("rows before the size", "0 0 0\nLUT_3D_SIZE 2\n", "line 1: table rows before"),
            ("no size", "# nothing\n", "line 1: no LUT_3D_SIZE line"),
            ("unknown keyword", "LUT_3D_SIZE 2\nGAMMA 2.2\n", "line 2: unknown keyword GAMMA"),
            ("keyword among rows", "LUT_3D_SIZE 2\n0 0 0\nDOMAIN_MIN 0 0 0\n",
             "line 3: keyword DOMAIN_MIN after the table rows began"),
            ("short domain", "DOMAIN_MAX 1 1\n", "line 1: DOMAIN_MAX needs 3 numbers, found 2"),
            ("empty domain", "DOMAIN_MIN 0 1 0\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n" + rows2,
             "DOMAIN_MIN must be below DOMAIN_MAX"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                with self.assertRaises(vesko_lut.LutError) as caught:
                    vesko_lut.parse_cube(text, "t.cube")
                self.assertIn(message, str(caught.exception))
                self.assertTrue(str(caught.exception).startswith("t.cube"))
                self.assertNotIn("\n", str(caught.exception))


class HaldImages(unittest.TestCase):

    def test_identity_tables_at_16_bits(self):
        with tempfile.TemporaryDirectory() as work:
            for level, ext in ((2, ".png"), (4, ".png"), (3, ".tif")):
                with self.subTest(level=level, ext=ext):
                    png = os.path.join(work, f"hald{level}.png")
                    support.write_hald_identity(png, level)
                    path = png
                    if ext == ".tif":
                        path = os.path.join(work, f"hald{level}.tif")
                        support.ffmpeg("-i", png, "-pix_fmt", "rgb48le", path)
                    table = vesko_lut.read_hald(path)
                    n = level * level
                    self.assertEqual(table.size, n)
                    for i, (r, g, b) in enumerate(lattice_points(n)):
                        for c, v in enumerate((r, g, b)):
                            self.assertAlmostEqual(table.values[3 * i + c], v,
                                                   delta=0.5 / 65535)

    def test_an_image_of_another_shape_is_refused_with_its_size(self):
        with tempfile.TemporaryDirectory() as work:
            for width, height in ((10, 10), (8, 4), (1, 1)):
                with self.subTest(size=f"{width}x{height}"):
                    path = os.path.join(work, f"{width}x{height}.png")
                    support.write_png16(path, width, height, [(0, 0, 0)] * (width * height))
                    with self.assertRaisesRegex(vesko_lut.LutError,
                                                f"is {width}x{height}, not a Hald CLUT"):
                        vesko_lut.load(path)

    def test_only_the_image_itself_is_read(self):
        # A playlist under an image's name, naming another file: ffmpeg left to guess
        # would open that file and take its picture for the table.
        with tempfile.TemporaryDirectory() as work:
            hald = os.path.join(work, "hald.png")
            support.write_hald_identity(hald, 2)
            elsewhere = os.path.join(work, "elsewhere.mkv")
            support.ffmpeg("-i", hald, "-c:v", "ffv1", "-pix_fmt", "rgb48le", elsewhere)
            playlist = os.path.join(work, "grade.png")
            with open(playlist, "w") as f:
                f.write(f"#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n{elsewhere}\n"
                        "#EXT-X-ENDLIST\n")
            with self.assertRaisesRegex(vesko_lut.LutError, "grade.png is not a .png image"):
                vesko_lut.load(playlist)

    def test_a_film_started_in_the_background_of_a_terminal_runs_to_its_end(self):
        # ffmpeg takes keys from a terminal unless told not to; in a background job that
        # stops it (and the film waiting for it) until the user brings the job forward.
        with tempfile.TemporaryDirectory() as work:
            hald, clip = os.path.join(work, "hald.png"), os.path.join(work, "clip.mp4")
            support.write_hald_identity(hald, 2)
            support.make_clip(clip, frames=2, audio=False)
            job = support.BackgroundJob([sys.executable, support.FILM, clip,
                                         os.path.join(work, "out.mp4"), "--lut", hald],
                                        dict(os.environ, VESKO_GPU=support.FILTER))
            try:
                self.assertEqual(job.status(), 0, job.shown)
            finally:
                job.close()


class TablesInTheFilter(unittest.TestCase):
    """What the filter renders with imported tables, frame for frame."""

    W, H = 16, 16

    @classmethod
    def setUpClass(cls):
        # Two frames covering the colour cube coarsely.
        cls.frames = b"".join(
            bytes(v for y in range(cls.H) for x in range(cls.W)
                  for v in ((x * 17 + k) % 256, (y * 17) % 256, ((x + y) * 8 + 40 * k) % 256, 255))
            for k in range(2))
        cls.work = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def render(self, table=None):
        message = {"width": self.W, "height": self.H, "params": {}}
        if table is not None:
            message["lut"] = vesko_lut.init_list(table)
        return support.run_filter(message, self.frames, self.work.name)

    def test_an_identity_table_of_any_size_changes_nothing(self):
        plain = self.render()
        for size in (2, 17, 33, 65):
            with self.subTest(size=size):
                table = parsed(size, identity_entry)
                self.assertLessEqual(support.max_difference(self.render(table), plain), 1)

    def test_a_fine_table_renders_like_its_subsample(self):
        fine, coarse = parsed(65, curved_entry), parsed(33, curved_entry)
        shown = self.render(fine)
        self.assertLessEqual(support.max_difference(shown, self.render(coarse)), 1)
        self.assertGreater(support.max_difference(shown, self.render()), 20)


class AccuracyInTheFilter(unittest.TestCase):
    """A table is interpolated on its own lattice: the filter's output is within a level
    of exact trilinear interpolation of the file's points. A table beyond 64 points is
    resampled onto 64 first, which adds its own small error."""

    W, H = 32, 16
    LUT_ONLY = {"no-color-settings": True, "no-halation": True, "no-aberration": True,
                "no-bloom": True, "no-grain": True, "no-vignette": True,
                "camera-shake-amount": 0}

    @staticmethod
    def steep(x, y, z):
        # Rough from point to point, as a graded table is where it bends sharply: there
        # interpolating a resampled table again is far from the file's own.
        rough = 0.12 * math.sin(97 * x + 57 * y + 31 * z)
        return (min(1.0, max(0.0, x ** 3 + 0.4 * z * (1 - x) ** 4 + rough)), (y * y + x) / 2,
                min(1.0, max(0.0, (z ** 0.5) * (1 - 0.6 * x * y) - rough)))

    @staticmethod
    def trilinear(table, rgb):
        n = table.size
        pos = [min(max(v, 0.0), 1.0) * (n - 1) for v in rgb]
        low = [min(int(p), n - 2) for p in pos]
        frac = [p - i for p, i in zip(pos, low)]
        out = [0.0, 0.0, 0.0]
        for corner in range(8):
            idx = [low[a] + (corner >> a & 1) for a in range(3)]
            weight = 1.0
            for a in range(3):
                weight *= frac[a] if corner >> a & 1 else 1 - frac[a]
            entry = table.entry(*idx)
            for c in range(3):
                out[c] += weight * entry[c]
        return out

    def test_within_a_level_of_the_files_own_lattice(self):
        import random
        rng = random.Random(7)
        pixels = [(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                  for _ in range(self.W * self.H // 2)]
        pixels += [(rng.randrange(40), rng.randrange(40), rng.randrange(60, 256))
                   for _ in range(self.W * self.H // 2)]  # dark saturated blues
        frame = bytes(v for p in pixels for v in (*p, 255))
        # A 65-point table is resampled onto 64 points: within a level for a smooth table;
        # a rough one moves by up to about half its change from point to point.
        for size, entry in ((16, self.steep), (17, self.steep), (65, curved_entry)):
            with self.subTest(size=size):
                source = parsed(size, entry)
                table = vesko_lut.for_filter(source)
                self.assertEqual(table.size, min(size, 64))
                message = {"width": self.W, "height": self.H, "params": self.LUT_ONLY,
                           **vesko_lut.init_keys(table)}
                with tempfile.TemporaryDirectory() as work:
                    shown = support.run_filter(message, frame, work)
                worst = 0
                for i, p in enumerate(pixels):
                    exact = self.trilinear(source, [v / 255 for v in p])
                    for c in range(3):
                        want = round(min(max(exact[c], 0.0), 1.0) * 255)
                        worst = max(worst, abs(shown[4 * i + c] - want))
                self.assertLessEqual(worst, 1)


class CommandLine(unittest.TestCase):
    def test_prints_the_init_list(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "t.cube")
            with open(path, "w") as f:
                f.write(cube_text(2, identity_entry))
            result = subprocess.run([sys.executable, os.path.join(support.TOOLS, "vesko_lut.py"), path],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            keys = json.loads(result.stdout)
            self.assertEqual(keys["lut-size"], 2)  # the file's own lattice
            self.assertEqual(keys["lut"][:6], [0.0, 0.0, 0.0, 1.0, 0.0, 0.0])
            self.assertEqual(len(keys["lut"]), 3 * 2 ** 3)


if __name__ == "__main__":
    unittest.main()
