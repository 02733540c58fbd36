"""ffmpeg's frei0r filter with the vesko plugin gives, byte for byte, what vesko-gpu
gives for the same settings and frames."""
import json
import os
import subprocess
import tempfile
import unittest

import hosts
import vesko_lut

# ffmpeg 5.1 hands the plugin its frame buffers as they are, rows padded to 64 bytes, and
# frei0r has no row pitch: widths here are multiples of 16 pixels (the README says so).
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


def run_ffmpeg(params, width, height, data, before="", environment=None):
    vf = before + "frei0r=vesko" + (":" + params if params else "")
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
        grain_and_shake = {"grain-iso": 1600, "grain-size": 1.5, "camera-shake-amount": 1.2,
                           "no-bloom": True}
        cases = [
            # (name, plugin parameters, init message params, width, height, frames)
            ("defaults", "", {}, 32, 8, 3),
            ("a named look", "cool-bleach",
             hosts.look_params("cool-bleach"), 32, 8, 2),
            ("grain and shake over frames", hosts.ffmpeg_params(settings=grain_and_shake),
             grain_and_shake, 32, 8, 5),
            ("an odd size", hosts.ffmpeg_params(settings={"exposure": 0.35, "fade-color": "warm",
                                                          "fade": 0.2}),
             {"exposure": 0.35, "fade-color": "warm", "fade": 0.2}, 48, 27, 2),
        ]
        for name, params, settings, width, height, count in cases:
            with self.subTest(name):
                self.assert_same_as_filter(params, {"params": settings}, width, height, count)

    def test_a_lut_file_goes_through_the_importer(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "warm.cube")
            with open(path, "w") as f:
                f.write(CUBE)
            message = {"params": {"no-grain": True},
                       **vesko_lut.init_keys(vesko_lut.load(path))}
            params = hosts.ffmpeg_params(lut=path, settings={"no-grain": True})
            self.assert_same_as_filter(params, message, 32, 4, 1)

    def test_the_host_time_gives_the_frame_counter(self):
        # ffmpeg gives frei0r the time in milliseconds: 25 frames per second are 0.025 per
        # unit. Frames that start two frames into the clip, as after a seek, get the grain
        # and shake of frames 3, 4 and 5.
        data = hosts.frames(16, 4, 3)
        got = run_ffmpeg(hosts.ffmpeg_params(frame_rate=0.025), 16, 4, data,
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


if __name__ == "__main__":
    unittest.main()
