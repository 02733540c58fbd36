"""ffmpeg's frei0r filter with the vesko plugin gives, byte for byte, what vesko-gpu
gives for the same settings and frames."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import hosts
import vesko_lut

sys.path.insert(0, os.path.join(hosts.SOURCE, "scripts"))
import frei0r_parameters  # noqa: E402

# ffmpeg 5.1 hands the plugin its frame buffers as they are, rows padded to 64 bytes, and
# frei0r has no row pitch: widths here are multiples of 16 pixels, but for the test of
# what the plugin says about others.


def run_ffmpeg(params, width, height, data, before="", after="", environment=None):
    vf = before + "frei0r=vesko" + (":" + params if params else "") + after
    command = ["ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
               "-s", f"{width}x{height}", "-r", "25", "-i", "-", "-vf", vf,
               "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "-"]
    return subprocess.run(command, input=data, capture_output=True,
                          env=dict(hosts.host_environment(), **(environment or {})))


class FfmpegFrei0r(unittest.TestCase):
    def assert_same_as_filter(self, params, message, width, height, count=3):
        data = hosts.frames(width, height, count)
        got = run_ffmpeg(params, width, height, data)
        self.assertEqual(got.returncode, 0, got.stderr.decode())
        self.assertEqual(got.stderr, b"")
        expected = hosts.run_filter(dict(message, width=width, height=height), data)
        self.assertEqual(len(got.stdout), len(expected))
        self.assertEqual(got.stdout, expected,
                         f"largest difference {hosts.difference(got.stdout, expected)}")

    def test_settings_looks_and_sizes(self):
        # Settings in their own units: the plugin is given their 0..1 positions.
        grain_and_shake = {"grain-iso": 1600, "grain-size": 1.5, "camera-shake-amount": 1.2,
                           "no-bloom": True}
        odd = {"exposure": 0.35, "fade-color": "warm", "fade": 0.2, "white-balance": 5200}
        every_default = {r["key"]: r["default"] for r in hosts.settings_table()}
        cases = [
            # (name, look, settings, width, height, frames)
            ("defaults", "", {}, 32, 8, 3),
            ("a named look", "cool-bleach", {}, 32, 8, 2),
            ("grain and shake over frames", "", grain_and_shake, 32, 8, 5),
            ("an odd size", "", odd, 48, 27, 2),
            ("settings over a look", "mono-grain", {"contrast": 1.6, "no-vignette": True}, 32, 8, 2),
            ("every setting written at its default keeps the look", "mono-grain", every_default,
             32, 8, 2),
        ]
        for name, look, settings, width, height, count in cases:
            with self.subTest(name):
                given, taken = hosts.positions(settings)
                expected = dict(hosts.look_params(look) if look else {})
                expected.update({k: v for k, v in taken.items() if v != hosts.row(k)["default"]})
                self.assert_same_as_filter(hosts.ffmpeg_params(look, settings=given),
                                           {"params": expected}, width, height, count)

    def test_lut_files_go_through_the_importer(self):
        # From the `lut` parameter, from a look file that names one beside it (its path
        # relative to the look's folder), and the parameter's over the look's.
        with tempfile.TemporaryDirectory() as work:
            warm, other = os.path.join(work, "warm.cube"), os.path.join(work, "other.cube")
            with open(warm, "w") as f:
                f.write(hosts.CUBE)
            with open(other, "w") as f:
                f.write(hosts.CUBE.replace("1 1 0.9", "0.2 0.3 0.4"))
            look = os.path.join(work, "graded.json")
            with open(look, "w") as f:
                json.dump({"params": {"no-grain": True, "fade": 0.3}, "lut": "warm.cube"}, f)
            no_grain = {"no-grain": True}
            cases = [
                # (name, look, lut parameter, settings, the init message's settings, table)
                ("the lut parameter", "", warm, no_grain, no_grain, warm),
                ("a look naming a LUT", look, "", {}, {"no-grain": True, "fade": 0.3}, warm),
                ("the lut parameter over the look's", look, other, {},
                 {"no-grain": True, "fade": 0.3}, other),
            ]
            for name, look_choice, lut, settings, params, table in cases:
                with self.subTest(name):
                    message = {"params": params, **vesko_lut.init_keys(vesko_lut.load(table))}
                    self.assert_same_as_filter(hosts.ffmpeg_params(look_choice, lut, settings=settings),
                                               message, 32, 4, 1)

    def test_the_host_time_gives_the_frame_counter(self):
        # ffmpeg gives frei0r the time in milliseconds, which the plugin knows from the
        # caller: frame-rate is frames per second there too. Frames that start two frames
        # into the clip, as after a seek, get the grain and shake of frames 3, 4 and 5.
        data = hosts.frames(16, 4, 3)
        got = run_ffmpeg(hosts.ffmpeg_params(frame_rate=25), 16, 4, data,
                         before="setpts=PTS+2/(25*TB),")
        self.assertEqual(got.returncode, 0, got.stderr.decode())
        expected = hosts.run_filter({"width": 16, "height": 4, "params": {}}, data, first_frame=3)
        self.assertEqual(got.stdout, expected)

    def test_a_bad_parameter_or_no_gpu_passes_frames_through_and_says_so_once(self):
        data = hosts.frames(16, 4, 3)
        no_gpu = {"VK_ICD_FILENAMES": "/nonexistent/icd.json",
                  "__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent/egl.json"}
        for name, params, environment, reason in [
                ("unknown look", "no-such-look", {}, 'no look named "no-such-look"'),
                ("unreadable LUT", "|/nonexistent/table.cube", {}, "/nonexistent/table.cube"),
                ("no GPU", "", no_gpu, "GPU init failed: No GPU adapter found")]:
            with self.subTest(name):
                got = run_ffmpeg(params, 16, 4, data, environment=environment)
                self.assertEqual(got.returncode, 0, got.stderr.decode())
                self.assertEqual(got.stdout, data)
                lines = got.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("vesko frei0r plugin: "), lines[0])
                self.assertIn(reason, lines[0])

    def test_nan_is_refused_in_one_line_and_changes_nothing(self):
        # Over a look, so that "changes nothing" shows: the look's contrast stays. (ffmpeg
        # itself refuses an infinite value.)
        data = hosts.frames(16, 4, 2)
        values = hosts.ffmpeg_params("mono-grain", settings={"contrast": 0.5}).split("|")
        values[[name for name, _ in frei0r_parameters.parameters(
            {"settings": hosts.settings_table()})].index("contrast")] = "nan"
        got = run_ffmpeg("|".join(values), 16, 4, data)
        self.assertEqual(got.returncode, 0, got.stderr.decode())
        expected = hosts.run_filter({"width": 16, "height": 4,
                                     "params": hosts.look_params("mono-grain")}, data)
        self.assertEqual(got.stdout, expected)
        lines = got.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("contrast: NaN is refused", lines[0])

    def test_a_width_ffmpeg_pads_is_named_once_with_the_fix_that_works(self):
        # 20 pixels are 80 bytes a row, padded by ffmpeg to 128: the plugin says so once.
        # The fix it gives, pad to 32 and crop back, gives vesko-gpu's frames of the
        # padded picture (black, opaque) cut back to 20 columns.
        width, padded, height = 20, 32, 4
        data = hosts.frames(width, height, 2)
        got = run_ffmpeg("", width, height, data)
        lines = got.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f"-vf \"pad={padded}:ih,frei0r=vesko:...,crop={width}:ih:0:0\"", lines[0])

        fixed = run_ffmpeg("", width, height, data, before=f"pad={padded}:ih,",
                           after=f",crop={width}:ih:0:0")
        self.assertEqual((fixed.returncode, fixed.stderr), (0, b""), fixed.stderr.decode())
        row, padded_row = width * 4, padded * 4
        black = bytes((0, 0, 0, 255)) * (padded - width)
        padded_data = b"".join(data[i:i + row] + black for i in range(0, len(data), row))
        filtered = hosts.run_filter({"width": padded, "height": height, "params": {}}, padded_data)
        expected = b"".join(filtered[i:i + row] for i in range(0, len(filtered), padded_row))
        self.assertEqual(fixed.stdout, expected)


if __name__ == "__main__":
    unittest.main()
