"""Clips of every common kind, each filmed as a new user would, in one table: what each
kind must come out as."""
import os
import subprocess
import tempfile
import unittest

import support

SIZE = 64 * 48 * 4


def packet_times(path, kind="v"):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", kind, "-show_entries",
                          "packet=pts_time", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return sorted(float(t) for t in out.split())


def make_vfr(path):
    """60 frames over 3 s: at 25 per second with two pauses of 0.3 s (as a camera that
    drops frames writes them), with 3 s of sound."""
    video = path + ".video.mp4"
    support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1000",
                   "-vf", "select='not(mod(n\\,40))',"
                   "setpts='(N*0.04+0.3*gte(N\\,20)+0.3*gte(N\\,40))/TB'",
                   "-frames:v", "60", "-fps_mode", "passthrough", "-enc_time_base", "1/1000",
                   "-video_track_timescale", "1000", "-c:v", "libx264", video)
    support.ffmpeg("-i", video, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=3",
                   "-map", "0", "-map", "1", "-c:v", "copy", "-c:a", "aac", path)
    os.unlink(video)


class ClipKinds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def clip(self, name, make):
        path = os.path.join(self.tmp.name, name)
        if not os.path.exists(path):
            make(path)
        return path

    def same_timing(self, source, output):
        """Frame for frame the source's times (Matroska keeps milliseconds), and the
        sound as long as the picture."""
        got, want = packet_times(output), packet_times(source)
        self.assertEqual(len(got), len(want))
        shift = got[0] - want[0]
        self.assertLessEqual(max(abs(g - w - shift) for g, w in zip(got, want)), 0.0011)
        info = support.probe(output)
        video, audio = support.stream(info, "video"), support.stream(info, "audio")
        picture = float(video.get("duration") or info["format"]["duration"])
        if audio.get("duration"):
            self.assertAlmostEqual(float(audio["duration"]), picture, delta=0.1)

    def stream_is(self, output, **expected):
        info = support.probe(output)
        video = support.stream(info, "video")
        self.assertEqual({k: video.get(k) for k in expected}, expected)
        return info

    def same_frames_as(self, output, *options, source=None):
        """The frames of `output` are those of a lossless film with `options`."""
        reference = os.path.join(tempfile.mkdtemp(dir=self.tmp.name), "lossless.mkv")
        result = support.film(source or self.plain, reference, "--codec", "ffv1",
                              "--pix-fmt", "bgr0", *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(support.decode(output), support.decode(reference))

    def test_clip_kinds(self):
        vfr = self.clip("vfr.mp4", make_vfr)
        self.plain = self.clip("plain.mp4", lambda p: support.make_clip(p, frames=4, audio=False))
        photo = self.clip("photo.png", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", p))
        one = ["--frames", "1"]
        cases = [
            # name, input, output name, options, check(output)
            ("variable frame rate", vfr, "vfr.mp4", [],
             lambda out: self.same_timing(vfr, out)),
            ("variable frame rate, 3 chunks", vfr, "vfr-chunks.mkv", ["--chunks", "3"],
             lambda out: self.same_timing(vfr, out)),
            ("RGB output is tagged RGB", self.plain, "rgb.mkv",
             ["--codec", "libx264rgb", "--pix-fmt", "rgb24", "--crf", "0"],
             lambda out: (self.stream_is(out, pix_fmt="gbrp", color_space="gbr", color_range="pc"),
                          self.same_frames_as(out))),
            ("YUV output is tagged BT.709", self.plain, "yuv.mp4", [],
             lambda out: self.stream_is(out, pix_fmt="yuv420p", color_space="bt709",
                                        color_range="tv")),
            ("a still gives a still", photo, "still.png", [],
             lambda out: (self.stream_is(out, codec_name="png", width=64, height=48,
                                         nb_read_packets="1"),
                          self.same_frames_as(out, source=photo))),
            ("a frame of a clip as JPEG", self.plain, "frame.jpg", one,
             lambda out: self.stream_is(out, codec_name="mjpeg", nb_read_packets="1")),
            ("a frame of a clip as TIFF", self.plain, "frame.tif", one,
             lambda out: self.stream_is(out, codec_name="tiff", nb_read_packets="1")),
            ("a frame of a clip as WebP", self.plain, "frame.webp", one,
             lambda out: self.stream_is(out, codec_name="webp")),
        ]
        for name, source, output_name, options, check in cases:
            with self.subTest(name):
                output = os.path.join(tempfile.mkdtemp(dir=self.tmp.name), output_name)
                result = support.film(source, output, "--quiet", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                check(output)


if __name__ == "__main__":
    unittest.main()
