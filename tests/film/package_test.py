"""The parts of vesko-film that run no program: ffmpeg command builders, the settings
checks against a table, and atomic_output. Fast; no ffmpeg or GPU needed."""
import contextlib
import io
import json
import os
import tempfile
import unittest
from fractions import Fraction

import support  # noqa: F401  (puts tools/ on the import path)
from vesko_film import cli, ffmpeg, looks, mkv, output, settings
from vesko_film.errors import FilmError

TABLE = settings.SettingsTable({"settings": [
    {"key": "grain-iso", "type": "number", "default": 400},
    {"key": "no-grain", "type": "boolean", "default": False},
    {"key": "fade-color", "type": "string", "default": "neutral",
     "choices": ["neutral", "warm", "cool"]},
]})


class SettingsChecks(unittest.TestCase):
    def test_each_setting_against_the_table(self):
        cases = [
            ({"grain-iso": 800, "no-grain": True, "fade-color": "warm"}, None),
            ({"grain-iso": 1e38}, None),
            ({"grian-iso": 800}, "unknown setting 'grian-iso' (did you mean 'grain-iso'?)"),
            ({"sharpness": 1}, "unknown setting 'sharpness'"),
            ({"grain-iso": "abc"}, "setting 'grain-iso' takes a number, not a string (\"abc\")"),
            ({"grain-iso": True}, "setting 'grain-iso' takes a number, not a boolean (true)"),
            ({"no-grain": 1}, "setting 'no-grain' takes a boolean, not a number (1)"),
            ({"fade-color": [1]}, "setting 'fade-color' takes a string, not an array ([1])"),
            ({"fade-color": "wram"},
             "setting 'fade-color' takes one of neutral, warm, cool, not 'wram' "
             "(did you mean 'warm'?)"),
        ]
        for params, message in cases:
            with self.subTest(params=params):
                if message is None:
                    TABLE.check(params)
                    continue
                with self.assertRaises(FilmError) as caught:
                    TABLE.check(params, "look x.json: ")
                self.assertEqual(str(caught.exception), "look x.json: " + message)

    def test_differences_from_the_defaults_in_table_order(self):
        params = {"fade-color": "warm", "grain-iso": 400, "no-grain": True}
        self.assertEqual(list(TABLE.differences(params).items()),
                         [("no-grain", True), ("fade-color", "warm")])


class LookFiles(unittest.TestCase):
    def test_the_forms_of_a_look_file(self):
        table = [0.0, 0.5, 1.0] * 8
        cases = [
            # look file, (settings, LUT file, inline table) or the error
            ({"contrast": 1.2, "description": "d"}, ({"contrast": 1.2}, None, None)),
            ({"params": {"contrast": 1.2}, "lut": "grade.cube"},
             ({"contrast": 1.2}, "/looks/grade.cube", None)),
            ({"params": {}, "lut": "/luts/grade.cube"}, ({}, "/luts/grade.cube", None)),
            ({"params": {}, "lut": None}, ({}, None, None)),
            ({"width": 64, "height": 48, "params": {}, "lut": table, "lut-size": 2},
             ({}, None, {"lut": table, "lut-size": 2})),
            ({"params": {}, "lut": 3}, '"lut" is the name of a LUT file'),
            ({"params": {}, "lut": table}, '"lut" holds 24 numbers; a 33-point table has 107811'),
            ({"params": {}, "lut": table[:-1] + ["x"], "lut-size": 2},
             '"lut" must hold finite numbers only'),
            ({"params": {}, "lut": table, "lut-size": 65}, '"lut-size" must be a whole number'),
            ({"params": []}, '"params" must be a JSON object'),
            ([1], "must be a JSON object"),
        ]
        for value, expected in cases:
            with self.subTest(look=value):
                text = json.dumps(value)
                if isinstance(expected, str):
                    with self.assertRaisesRegex(FilmError, "^look w.json.*" + expected):
                        looks.parse_look(text, "w.json", "/looks")
                    continue
                look = looks.parse_look(text, "w.json", "/looks")
                self.assertEqual((look.params, look.lut, look.table), expected)

    def test_a_saved_look_reads_back(self):
        text = looks.look_json({"grain-iso": 800}, "grade.cube")
        look = looks.parse_look(text, "saved.json", "/clips")
        self.assertEqual((look.params, look.lut), ({"grain-iso": 800}, "/clips/grade.cube"))

    def test_looks_lists_the_lut_of_a_look(self):
        with tempfile.TemporaryDirectory() as prefix:
            os.makedirs(os.path.join(prefix, "bin"))
            os.makedirs(os.path.join(prefix, "looks"))
            for name, look in (("graded", {"params": {"grain-iso": 800}, "lut": "g.cube"}),
                               ("plain", {"description": "as it is", "params": {}})):
                with open(os.path.join(prefix, "looks", name + ".json"), "w") as f:
                    json.dump(look, f)
            programs = type("Programs", (), {"here": os.path.join(prefix, "bin"),
                                             "settings": TABLE})
            shown = io.StringIO()
            with contextlib.redirect_stdout(shown):
                cli.show_looks(programs)
        self.assertEqual(shown.getvalue().splitlines(), [
            "graded",
            f"                     grain-iso=800 lut={os.path.join(prefix, 'looks', 'g.cube')}",
            "plain                as it is"])


class CommandBuilders(unittest.TestCase):
    def test_pixel_format(self):
        cases = [
            ((None, 64, 48), "yuv420p"),
            ((None, 65, 48), "yuv444p"),
            (("rgb24", 65, 49), "rgb24"),
            (("yuv422p", 64, 49), "needs an even frame size"),
            (("nv12", 63, 48), "needs an even frame size"),
        ]
        for given, expected in cases:
            with self.subTest(given=given):
                if expected.startswith("yuv") or expected == "rgb24":
                    self.assertEqual(ffmpeg.pixel_format(*given), expected)
                else:
                    with self.assertRaisesRegex(FilmError, expected):
                        ffmpeg.pixel_format(*given)

    def test_encoder_words(self):
        self.assertEqual(ffmpeg.encoder_words("-tune film -metadata 'title=A b'"),
                         ["-tune", "film", "-metadata", "title=A b"])
        self.assertEqual(ffmpeg.encoder_words(None), [])
        with self.assertRaisesRegex(FilmError, "^--encoder-args \"-x 'a\": No closing quotation$"):
            ffmpeg.encoder_words("-x 'a")

    def test_video_options(self):
        options = ffmpeg.encode_video_options(
            ffmpeg.Encoding("libx264", "yuv420p", None, "slow", ["-tune", "film"]), Fraction(4, 3))
        self.assertEqual(options[:4], ["-vf", "scale=out_color_matrix=bt709:out_range=tv:flags="
                                       f"{ffmpeg.SCALE_FLAGS},format=yuv420p,setsar=4/3",
                                       "-c:v", "libx264"])
        self.assertEqual(options[4:8], ["-crf", "18", "-preset", "slow"])
        self.assertEqual(options[-2:], ["-tune", "film"])
        lossless = ffmpeg.encode_video_options(ffmpeg.Encoding("ffv1", "bgr0"), None)
        self.assertNotIn("-crf", lossless)

    def test_frames_travel_in_matroska_with_their_times(self):
        clip = type("Clip", (), {"path": "in.mp4", "matrix": "bt601", "range": "tv"})
        plain = ffmpeg.decode_command("ffmpeg", clip)
        part = ffmpeg.decode_command("ffmpeg", clip, 1.5, 10, keep_times=True)
        for command in (plain, part):
            self.assertEqual(command[-len(ffmpeg.FRAMES_OUTPUT):], ffmpeg.FRAMES_OUTPUT)
        self.assertNotIn("-ss", plain)
        self.assertNotIn("-copyts", plain)
        self.assertEqual(part[part.index("-ss") + 1], "1.500000")
        self.assertEqual(part[part.index("-frames:v") + 1], "10")
        self.assertLess(part.index("-copyts"), part.index("-i"))
        joins = ffmpeg.join_commands("ffmpeg", ["a.mkv", "b.mkv"])
        self.assertEqual([c[c.index("-i") + 1] for c in joins], ["a.mkv", "b.mkv"])
        self.assertTrue(all("-copyts" in c for c in joins))
        variable = ffmpeg.encode_video_options(ffmpeg.Encoding(), None, variable_rate=True)
        self.assertIn("-enc_time_base", variable)
        self.assertNotIn("-enc_time_base", ffmpeg.encode_video_options(ffmpeg.Encoding(), None))


class MatroskaFrames(unittest.TestCase):
    """The frames of a Matroska stream are found and swapped in place; every other byte
    goes through as it came."""

    FRAME = 6

    def stream(self, frames):
        unknown = bytes([0x01]) + b"\xff" * 7  # a size not given: the content runs on
        head = (b"\x1a\x45\xdf\xa3\x80"                 # EBML header, empty
                + b"\x18\x53\x80\x67" + unknown           # Segment
                + b"\x15\x49\xa9\x66\x82ab")             # Info, 2 bytes
        clusters = b""
        for number, frame in enumerate(frames):
            block = b"\x81" + number.to_bytes(2, "big") + b"\x80" + frame
            clusters += (b"\x1f\x43\xb6\x75" + unknown + b"\xe7\x81" + bytes([number])
                         + b"\xa3" + bytes([0x80 | len(block)]) + block)
        return head, clusters

    def test_pieces_give_the_stream_back_with_the_frames_marked(self):
        frames = [bytes([i]) * self.FRAME for i in range(3)]
        head, clusters = self.stream(frames)
        pieces = list(mkv.pieces(io.BytesIO(head + clusters), self.FRAME))
        self.assertEqual(b"".join(data for _, data in pieces), head + clusters)
        self.assertEqual([data for kind, data in pieces if kind == "frame"], frames)
        # A later stream of the same track joins with its clusters only.
        later = list(mkv.pieces(io.BytesIO(head + clusters), self.FRAME, from_first_cluster=True))
        self.assertEqual(b"".join(data for _, data in later), clusters)

    def test_a_frame_of_another_size_is_refused(self):
        head, clusters = self.stream([b"x" * (self.FRAME + 1)])
        with self.assertRaisesRegex(FilmError, "a frame of another size"):
            list(mkv.pieces(io.BytesIO(head + clusters), self.FRAME))


class AtomicOutput(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.path = os.path.join(self.tmp.name, "out.json")

    def test_written_whole_or_not_at_all(self):
        with self.assertRaises(RuntimeError):
            with output.atomic_output(self.path) as temporary:
                with open(temporary, "w") as f:
                    f.write("half")
                raise RuntimeError()
        self.assertEqual(os.listdir(self.tmp.name), [])
        with output.atomic_output(self.path) as temporary:
            self.assertNotEqual(temporary, self.path)
            with open(temporary, "w") as f:
                f.write("whole")
        self.assertEqual(os.listdir(self.tmp.name), ["out.json"])

    def test_a_file_that_appeared_meanwhile_is_kept_without_overwrite(self):
        with self.assertRaisesRegex(FilmError, "appeared meanwhile"):
            with output.atomic_output(self.path, overwrite=False) as temporary:
                open(temporary, "w").close()
                with open(self.path, "w") as f:
                    f.write("theirs")
        with open(self.path) as f:
            self.assertEqual(f.read(), "theirs")
        self.assertEqual(os.listdir(self.tmp.name), ["out.json"])

    def test_through_a_link_the_file_is_replaced_and_the_link_kept(self):
        with open(self.path, "w") as f:
            f.write("old")
        link = os.path.join(self.tmp.name, "link.json")
        os.symlink(self.path, link)
        with output.atomic_output(link) as temporary:
            with open(temporary, "w") as f:
                f.write("new")
        self.assertTrue(os.path.islink(link))
        with open(self.path) as f:
            self.assertEqual(f.read(), "new")

    def test_standard_output_and_devices_are_written_in_place(self):
        for path, expected in (("-", output.STDOUT), (os.devnull, os.devnull)):
            with self.subTest(path=path):
                with output.atomic_output(path) as target:
                    self.assertEqual(target, expected)


if __name__ == "__main__":
    unittest.main()
