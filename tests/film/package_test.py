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
from vesko_film import cli, ffmpeg, formats, looks, mkv, output, settings, subtitles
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
    def test_pixel_formats(self):
        # (--pix-fmt, the output's usual format, the encoder's formats, the encoder,
        # the source: size and alpha) -> (the format written, alpha kept), or the error.
        # A note says when the source's alpha is dropped. The source has 8 bits a
        # component: the frames are 8-bit.
        x264 = ["yuv420p", "yuv422p", "yuv444p", "yuv420p10le"]
        qtrle = ["rgb24", "rgb555be", "argb", "gray"]
        prores = ["yuv422p10le", "yuv444p10le", "yuva444p10le"]
        vp9 = ["yuv420p", "yuva420p", "yuv444p"]
        cases = [
            ((None, "yuv420p", x264, "libx264", 64, 48, False), ("yuv420p", False)),
            ((None, "yuv420p", x264, "libx264", 65, 48, False), ("yuv444p", False)),
            (("rgb24", "yuv420p", x264, "libx264", 65, 49, False), ("rgb24", False)),
            ((None, "yuv420p", qtrle, "qtrle", 64, 48, False), ("rgb24", False)),
            ((None, "yuv420p", qtrle, "qtrle", 64, 48, True), ("argb", True)),
            ((None, "yuv420p", prores, "prores_ks", 64, 48, True), ("yuva444p10le", True)),
            ((None, "yuv420p", vp9, "libvpx-vp9", 64, 48, True), ("yuva420p", True)),
            ((None, "rgb24", None, "png", 64, 48, True), ("rgba", True)),
            (("argb", "yuv420p", qtrle, "qtrle", 64, 48, True), ("argb", True)),
            ((None, "yuv420p", x264, "libx264", 64, 48, True), ("yuv420p", False)),
            (("yuv444p", "yuv420p", vp9, "libvpx-vp9", 64, 48, True), ("yuv444p", False)),
            (("yuv422p", "yuv420p", x264, "libx264", 64, 49, False), "needs an even frame size"),
            (("nv12", "yuv420p", x264, "libx264", 63, 48, False), "needs an even frame size"),
            ((None, "yuv420p", ["yuv420p", "yuv422p"], "mpeg2video", 65, 48, False),
             "mpeg2video cannot write a frame of 65x48"),
        ]
        for (requested, usual, supported, codec, width, height, alpha), expected in cases:
            clip = type("Clip", (), {"width": width, "height": height, "alpha": alpha,
                                     "name": "in.mov", "depth": 8})
            with self.subTest(requested=requested, codec=codec, size=(width, height),
                              alpha=alpha):
                if isinstance(expected, str):
                    with self.assertRaisesRegex(FilmError, expected):
                        formats.choose(requested, usual, supported, codec, clip)
                    continue
                pixels = formats.choose(requested, usual, supported, codec, clip)
                self.assertEqual((pixels.decode, pixels.encode, pixels.alpha),
                                 ("rgba", *expected))
                self.assertEqual(bool(pixels.notes), alpha and not expected[1])

    def test_pixel_formats_of_deep_sources(self):
        # A source of more than 8 bits a component: 16-bit frames, and without --pix-fmt
        # the deeper twin of the format an 8-bit source gets, as deep as the source where
        # the encoder has it, else the deepest below; 8 bits with a note where there is
        # none. (bits, --pix-fmt, usual format, the encoder's formats, alpha) -> (format
        # written, alpha kept, notes).
        x264 = ["yuv420p", "yuvj420p", "yuv444p", "yuv420p10le", "yuv444p10le"]
        x265 = x264 + ["yuv420p12le"]
        ffv1 = ["yuv420p", "yuva420p", "bgra", "yuv420p10le", "yuv420p16le", "yuva420p10le",
                "yuva420p16le"]
        png = ["rgb24", "rgba", "rgb48be", "rgba64be"]
        vp9 = ["yuv420p", "yuva420p", "yuv420p10le"]
        depth = ("in.mov has {} bits a component, {} holds 8 (--codec libx264, libx265, "
                 "prores_ks or ffv1, a .png or .tif keep them)").format
        cases = [
            ((10, None, "yuv420p", x264, "libx264", False), ("yuv420p10le", False, [])),
            ((12, None, "yuv420p", x264, "libx264", False), ("yuv420p10le", False, [])),
            ((12, None, "yuv420p", x265, "libx265", False), ("yuv420p12le", False, [])),
            ((10, "yuv420p", "yuv420p", x264, "libx264", False), ("yuv420p", False, [])),
            ((10, None, "yuv420p", ffv1, "ffv1", True), ("yuva420p10le", True, [])),
            ((12, None, "yuv420p", ffv1, "ffv1", True), ("yuva420p16le", True, [])),
            ((16, None, "rgb24", png, "png", True), ("rgba64be", True, [])),
            ((10, None, "yuvj444p", ["yuvj444p"], "mjpeg", False),
             ("yuvj444p", False, [depth(10, "mjpeg yuvj444p")])),
            ((10, None, "yuv420p", vp9, "libvpx-vp9", True),
             ("yuva420p", True, [depth(10, "libvpx-vp9 yuva420p")])),
        ]
        for (bits, requested, usual, supported, codec, alpha), expected in cases:
            clip = type("Clip", (), {"width": 64, "height": 48, "alpha": alpha,
                                     "name": "in.mov", "depth": bits})
            with self.subTest(bits=bits, requested=requested, codec=codec, alpha=alpha):
                pixels = formats.choose(requested, usual, supported, codec, clip)
                self.assertEqual((pixels.decode, pixels.encode, pixels.alpha, pixels.notes),
                                 ("rgba64le", *expected))

    def test_encoder_words(self):
        self.assertEqual(ffmpeg.encoder_words("-tune film -metadata 'title=A b'"),
                         ["-tune", "film", "-metadata", "title=A b"])
        self.assertEqual(ffmpeg.encoder_words(None), [])
        with self.assertRaisesRegex(FilmError, "^--encoder-args \"-x 'a\": No closing quotation$"):
            ffmpeg.encoder_words("-x 'a")

    def test_video_options(self):
        options = ffmpeg.encode_video_options(
            ffmpeg.Encoding("libx264", "yuv420p", None, "slow", ["-tune", "film"]), Fraction(4, 3))
        self.assertEqual(options[:4], ["-filter:v:0", "scale=out_color_matrix=bt709:out_range=tv"
                                       f":flags={ffmpeg.SCALE_FLAGS},format=yuv420p,setsar=4/3",
                                       "-c:v:0", "libx264"])
        self.assertEqual(options[4:8], ["-crf:v:0", "18", "-preset:v:0", "slow"])
        self.assertEqual(options[-2:], ["-tune", "film"])
        lossless = ffmpeg.encode_video_options(ffmpeg.Encoding("ffv1", "bgr0"), None)
        self.assertNotIn("-crf:v:0", lossless)

    def test_frames_travel_in_matroska_with_their_times(self):
        clip = type("Clip", (), {"path": "in.mp4", "matrix": "bt601", "range": "tv",
                                 "primaries": "", "transfer": "",
                                 "format_name": "mov", "alpha": False, "codec": "h264",
                                 "format_start": 1.4})
        plain = ffmpeg.decode_command("ffmpeg", clip)
        part = ffmpeg.decode_command("ffmpeg", clip, 1.5, 10)
        from_the_top = ffmpeg.decode_command("ffmpeg", clip, 1.5, 10, from_the_top=True)
        for command in (plain, part, from_the_top):
            self.assertEqual(command[-len(ffmpeg.FRAMES_OUTPUT):], ffmpeg.FRAMES_OUTPUT)
            self.assertLess(command.index("-copyts"), command.index("-i"))
        self.assertNotIn("-ss", plain)
        self.assertEqual(part[part.index("-ss") + 1], "1.500000")
        self.assertEqual(part[part.index("-frames:v") + 1], "10")
        # Decoded from the top, the part is trimmed on the file's own times.
        self.assertNotIn("-ss", from_the_top)
        self.assertTrue(from_the_top[from_the_top.index("-vf") + 1].startswith(
            "trim=start=2.900000,"))
        joins = ffmpeg.join_commands("ffmpeg", ["a.mkv", "b.mkv"])
        self.assertEqual([c[c.index("-i") + 1] for c in joins], ["a.mkv", "b.mkv"])
        self.assertTrue(all("-copyts" in c for c in joins))
        variable = ffmpeg.encode_video_options(ffmpeg.Encoding(), None, variable_rate=True)
        self.assertIn("-enc_time_base:v:0", variable)
        self.assertNotIn("-enc_time_base:v:0",
                         ffmpeg.encode_video_options(ffmpeg.Encoding(), None))

    def test_text_subtitles_are_cut(self):
        # From 1.0 to 2.0 on the file's time line: a subtitle on screen at the start
        # starts there, one past the end ends there, those outside are dropped, and the
        # others stay as they were, in each text format.
        srt = ("1\n00:00:00,500 --> 00:00:01,500\nfrom before\n\n"
               "2\n00:00:01,200 --> 00:00:01,300\ninside\n\n"
               "3\n00:00:01,900 --> 00:00:02,500\nto after\n\n"
               "4\n00:00:02,000 --> 00:00:03,000\nafter\n")
        self.assertEqual(subtitles.cut_cues(srt, 1.0, 2.0, "srt"),
                         "1\n00:00:01,000 --> 00:00:01,500\nfrom before\n\n"
                         "2\n00:00:01,200 --> 00:00:01,300\ninside\n\n"
                         "3\n00:00:01,900 --> 00:00:02,000\nto after")
        vtt = ("WEBVTT\n\n00:00.500 --> 00:01.500 align:start\nfrom before\n\n"
               "00:00.100 --> 00:00.900\nbefore\n")
        self.assertEqual(subtitles.cut_cues(vtt, 1.0, None, "vtt"),
                         "WEBVTT\n\n00:00:01.000 --> 00:01.500 align:start\nfrom before")
        ass = ("[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:00.50,0:00:01.50,Default,from, before\n"
               "Dialogue: 0,0:00:02.50,0:00:03.00,Default,after\n")
        self.assertEqual(subtitles.cut_ass(ass, 1.005, 2.0),
                         "[Events]\nFormat: Layer, Start, End, Style, Text\n"
                         "Dialogue: 0,0:00:01.01,0:00:01.50,Default,from, before\n")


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
