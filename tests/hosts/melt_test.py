"""melt, MLT's command-line renderer, with the frei0r.vesko filter and a look renders a
short clip as vesko-gpu does.

The bound is 0: the clip is lossless RGBA (rawvideo in NUT), which MLT's decoder hands
to a frei0r filter as the RGBA it asks for, and the consumer writes the RGBA it gets, so
no conversion of MLT's own rounds anything. A clip in YUV would be converted to RGBA
before the filter; vesko-gpu would then have to be given MLT's converted frames."""
import os
import subprocess
import tempfile
import unittest

import hosts

WIDTH, HEIGHT, FRAMES = 48, 27, 4
BOUND = 0


class MeltFrei0r(unittest.TestCase):
    def test_a_clip_with_a_look(self):
        with tempfile.TemporaryDirectory() as work:
            data = hosts.frames(WIDTH, HEIGHT, FRAMES)
            clip, rendered = os.path.join(work, "clip.nut"), os.path.join(work, "out.rgba")
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt",
                            "rgba", "-s", f"{WIDTH}x{HEIGHT}", "-r", "25", "-i", "-",
                            "-c:v", "rawvideo", "-pix_fmt", "rgba", clip],
                           input=data, check=True)
            profile = os.path.join(work, "profile")
            with open(profile, "w") as f:
                # melt 7.12 crashes on a profile without a description.
                f.write(f"description=test\nwidth={WIDTH}\nheight={HEIGHT}\nprogressive=1\nsample_aspect_num=1\n"
                        f"sample_aspect_den=1\ndisplay_aspect_num={WIDTH}\n"
                        f"display_aspect_den={HEIGHT}\nframe_rate_num=25\nframe_rate_den=1\n"
                        "colorspace=709\n")
            # MLT reads a NUT file's length one frame short; the clip's length is given.
            # real_time=0: every frame rendered in order in the consumer's own thread.
            command = ["melt", "-silent", "-profile", profile, clip, f"length={FRAMES}",
                       f"out={FRAMES - 1}", "-filter", "frei0r.vesko", "look=cool-bleach",
                       "-consumer", f"avformat:{rendered}", "f=rawvideo", "pix_fmt=rgba", "real_time=0"]
            # melt 7.12 itself now and then exits 0 having written nothing when the
            # machine is busy, with or without this filter (seen with the clip and
            # consumer alone); a run that wrote no frame at all is made again.
            for _ in range(3):
                result = subprocess.run(command, capture_output=True, text=True,
                                        env=hosts.host_environment())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("vesko frei0r plugin", result.stderr)
                with open(rendered, "rb") as f:
                    got = f.read()
                if got:
                    break
            message = {"width": WIDTH, "height": HEIGHT,
                       "params": hosts.look_params("cool-bleach")}
            expected = hosts.run_filter(message, data)
            self.assertEqual(len(got), len(expected), f"melt said: {result.stderr!r}")
            self.assertLessEqual(hosts.difference(got, expected), BOUND)


if __name__ == "__main__":
    unittest.main()
