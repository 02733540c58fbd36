"""GStreamer's frei0r elements (Debian's gstreamer1.0-plugins-bad) wrap the plugin as the
element frei0r-filter-vesko, which writes every parameter when it starts: a pipeline with
a look, with settings over it, and with the frame rate after a jump in the timestamps
gives vesko-gpu's frames byte for byte."""
import os
import subprocess
import tempfile
import unittest

import hosts

WIDTH, HEIGHT = 32, 8


def run_pipeline(source, filtered):
    """The frames of the source elements through `filtered` (a frei0r-filter-vesko with
    its properties, or nothing), as written by filesink: (bytes, stderr)."""
    with tempfile.TemporaryDirectory() as work:
        sink = os.path.join(work, "out.rgba")
        pipeline = [*source, "!"] + ([*filtered, "!"] if filtered else [])
        pipeline += ["filesink", f"location={sink}"]
        # A registry of its own, made with FREI0R_PATH pointing at this build.
        environment = dict(hosts.host_environment(), GST_REGISTRY=os.path.join(work, "registry.bin"))
        result = subprocess.run(["gst-launch-1.0", "-q", *pipeline], capture_output=True, text=True,
                                env=environment)
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)
        with open(sink, "rb") as f:
            return f.read(), result.stderr


def from_file(path):
    return ["filesrc", f"location={path}", "!", "rawvideoparse", f"width={WIDTH}",
            f"height={HEIGHT}", "format=rgba", "framerate=25/1"]


class GstreamerFrei0r(unittest.TestCase):
    def test_looks_and_settings(self):
        settings = {"contrast": 1.6, "grain-iso": 1600, "fade": 0.25, "fade-color": "warm",
                    "no-vignette": True, "white-balance": 4500}
        given, taken = hosts.positions(settings)
        properties = [f"{key}={str(value).lower()}" for key, value in given.items()]
        cases = [
            # (name, element properties, vesko-gpu's settings)
            ("a look", ["look=mono-grain"], hosts.look_params("mono-grain")),
            ("settings", properties, taken),
            ("settings over a look", ["look=cool-bleach", *properties],
             dict(hosts.look_params("cool-bleach"), **taken)),
        ]
        data = hosts.frames(WIDTH, HEIGHT, 3)
        with tempfile.NamedTemporaryFile(suffix=".rgba") as clip:
            clip.write(data)
            clip.flush()
            for name, element, params in cases:
                with self.subTest(name):
                    got, said = run_pipeline(from_file(clip.name), ["frei0r-filter-vesko", *element])
                    self.assertEqual(said, "")
                    expected = hosts.run_filter({"width": WIDTH, "height": HEIGHT, "params": params},
                                                data)
                    self.assertEqual(len(got), len(expected))
                    self.assertEqual(got, expected,
                                     f"largest difference {hosts.difference(got, expected)}")

    def test_the_frame_rate_gives_the_frame_from_the_timestamps(self):
        # Timestamps that start two frames (80 ms) late, as after a seek: with the frame
        # rate (25 fps is 0.025) the frames get the grain and shake of frames 3 to 5.
        source = ["videotestsrc", "pattern=ball", "num-buffers=3", "timestamp-offset=80000000", "!",
                  f"video/x-raw,format=RGBA,width={WIDTH},height={HEIGHT},framerate=25/1"]
        data, _ = run_pipeline(source, [])
        got, _ = run_pipeline(source, ["frei0r-filter-vesko", "frame-rate=0.025",
                                       "camera-shake-amount=1"])
        expected = hosts.run_filter({"width": WIDTH, "height": HEIGHT,
                                     "params": {"camera-shake-amount": 2}}, data, first_frame=3)
        self.assertEqual(got, expected)

if __name__ == "__main__":
    unittest.main()
