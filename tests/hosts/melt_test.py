"""melt, MLT's command-line renderer, with the frei0r.vesko filter renders a clip as
vesko-gpu does: with a look, also when every parameter is written at its default (as a
saved project has them), and with the same grain and shake on each frame of the clip
whatever the order melt renders in: one frame after another, in parallel, from a later
frame on (a seek), and with the filter's own in and out points.

The bound is 0: the clip is lossless RGBA (rawvideo in NUT), which MLT's decoder hands
to a frei0r filter as the RGBA it asks for, and the consumer writes the RGBA it gets, so
no conversion of MLT's own rounds anything. A clip in YUV would be converted to RGBA
before the filter; vesko-gpu would then have to be given MLT's converted frames."""
import os
import tempfile
import unittest

import hosts

WIDTH, HEIGHT, FRAMES = 48, 27, 60  # an odd size, as before
FRAME_BYTES = WIDTH * HEIGHT * 4
# A look with grain and shake, and settings over it: each frame counter gives other bytes.
LOOK = "handheld-home-movie"
MOVING = {"grain-iso": 1600, "camera-shake-amount": 1.5, "no-bloom": True}


def properties(given):
    return [f"{key}={int(value) if isinstance(value, bool) else value}" for key, value in given.items()]


class MeltFrei0r(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.data = hosts.frames(WIDTH, HEIGHT, FRAMES)
        cls.clip = os.path.join(cls.work.name, "clip.nut")
        cls.profile = os.path.join(cls.work.name, "profile")
        hosts.make_clip(cls.clip, cls.data, WIDTH, HEIGHT)
        hosts.write_profile(cls.profile, WIDTH, HEIGHT)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def melt(self, filter_properties, *consumer_properties, frames=FRAMES):
        """The clip's first `frames` frames through frei0r.vesko with the properties."""
        # MLT reads a NUT file's length one frame short; the clip's length is given.
        return self.render([self.clip, f"length={FRAMES}", f"out={frames - 1}", "-filter",
                            "frei0r.vesko", *filter_properties], *consumer_properties)

    def render(self, producer, *consumer_properties):
        rendered = os.path.join(self.work.name, "out.rgba")
        got, said = hosts.run_melt(["-profile", self.profile, *producer,
                                    *hosts.rgba_consumer(rendered, *consumer_properties)], rendered)
        self.assertNotIn("vesko frei0r plugin", said)
        return got

    def assert_frames(self, got, params, first=0, frames=FRAMES):
        """`got` is vesko-gpu's rendering of the clip's frames from `first` on, with the
        counters they have in a run over the whole clip."""
        data = self.data[first * FRAME_BYTES:(first + frames) * FRAME_BYTES]
        expected = hosts.run_filter({"width": WIDTH, "height": HEIGHT, "params": params}, data,
                                    first_frame=first + 1)
        self.assertEqual(len(got), len(expected))
        wrong = [n for n in range(frames)
                 if got[n * FRAME_BYTES:(n + 1) * FRAME_BYTES] != expected[n * FRAME_BYTES:(n + 1) * FRAME_BYTES]]
        self.assertEqual(wrong, [], "frames (from 0) that differ from vesko-gpu's")

    def test_a_look_also_with_every_parameter_written_at_its_default(self):
        every_default, _ = hosts.positions({r["key"]: r["default"] for r in hosts.settings_table()})
        for name, written in [("the look alone", []), ("every parameter at its default",
                                                         properties(every_default))]:
            with self.subTest(name):
                got = self.melt(["look=cool-bleach", *written], "real_time=0", frames=4)
                self.assert_frames(got, hosts.look_params("cool-bleach"), frames=4)

    def test_the_same_grain_and_shake_in_any_order(self):
        # frame-rate 0.025 is 25 fps, the profile's: melt's time, seconds, gives the frame.
        # Over 60 frames at 25 fps some times times the rate fall just below the frame's
        # number (28.999999999999996 for frame 29), so the frame has to be rounded.
        given, taken = hosts.positions(MOVING)
        moving = [f"look={LOOK}", "frame-rate=0.025", *properties(given)]
        taken = dict(hosts.look_params(LOOK), **taken)
        for name, consumer in [("one frame after another", ["real_time=0"]),
                               ("in parallel, as editors export", ["real_time=-2"])]:
            with self.subTest(name):
                self.assert_frames(self.melt(moving, *consumer), taken)
        with self.subTest("from frame 10 on, as after a seek"):
            got = self.melt(moving, "real_time=0", "in=10", f"out={FRAMES - 1}")
            self.assert_frames(got, taken, first=10, frames=FRAMES - 10)

    def test_a_filter_with_its_own_in_and_out_points(self):
        # As an editor saves a clip's effect: the filter inside the clip's entry, with
        # the clip's in and out points. MLT then gives the time from the filter's in
        # point, and the filter's `in` from the property of that name.
        given, taken = hosts.positions(MOVING)
        taken = dict(hosts.look_params(LOOK), **taken)
        filter_properties = "".join(
            f'<property name="{p.split("=")[0]}">{p.split("=")[1]}</property>'
            for p in ["mlt_service=frei0r.vesko", f"look={LOOK}", "frame-rate=0.025", *properties(given)])
        project = os.path.join(self.work.name, "project.mlt")
        with open(project, "w") as f:
            f.write(f"""<?xml version="1.0" encoding="utf-8"?>
<mlt LC_NUMERIC="C">
 <producer id="clip" in="0" out="{FRAMES - 1}">
  <property name="length">{FRAMES}</property>
  <property name="resource">{self.clip}</property>
  <property name="mlt_service">avformat</property>
 </producer>
 <playlist id="track">
  <entry producer="clip" in="12" out="{FRAMES - 1}">
   <filter id="look" in="12" out="{FRAMES - 1}">{filter_properties}</filter>
  </entry>
 </playlist>
 <tractor id="timeline" in="0" out="{FRAMES - 13}"><track producer="track"/></tractor>
</mlt>
""")
        for name, consumer in [("one frame after another", "real_time=0"),
                               ("in parallel", "real_time=-2")]:
            with self.subTest(name):
                got = self.render([project], consumer)
                self.assert_frames(got, taken, first=12, frames=FRAMES - 12)


if __name__ == "__main__":
    unittest.main()
