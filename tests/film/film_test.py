"""vesko-film end to end with real ffprobe, ffmpeg and the filter, on tiny clips."""
import json
import os
import pty
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import support

README = os.path.join(support.SOURCE, "README.md")
LOOKS = os.path.join(support.SOURCE, "looks")


def listing(folder):
    return sorted(os.listdir(folder))


def rate(info):
    return support.stream(info, "video")["r_frame_rate"]


def frame_count(info):
    return int(support.stream(info, "video")["nb_read_packets"])


class Filming(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.clip = os.path.join(cls.tmp.name, "clip.mp4")
        support.make_clip(cls.clip, extra=("-metadata", "title=A short test",
                                           "-metadata:s:a:0", "language=fra"))
        cls.clip_info = support.probe(cls.clip)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.out = tempfile.mkdtemp(dir=self.tmp.name)

    def test_films_a_clip_keeping_size_rate_frames_audio_and_metadata(self):
        output = os.path.join(self.out, "filmed.mp4")
        result = support.film(self.clip, output, "--look", "soft-warm-print",
                              "--set", "grain-iso=800")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")  # not a terminal: no progress line
        self.assertEqual(listing(self.out), ["filmed.mp4"])

        info = support.probe(output)
        video, source = support.stream(info, "video"), support.stream(self.clip_info, "video")
        self.assertEqual((video["width"], video["height"]), (source["width"], source["height"]))
        self.assertEqual(rate(info), rate(self.clip_info))
        self.assertEqual(frame_count(info), 24)
        self.assertEqual((video["codec_name"], video["pix_fmt"], video["color_space"],
                          video["color_range"]), ("h264", "yuv420p", "bt709", "tv"))
        audio, source_audio = support.stream(info, "audio"), support.stream(self.clip_info, "audio")
        self.assertIsNotNone(audio)
        self.assertEqual(audio["codec_name"], source_audio["codec_name"])
        self.assertAlmostEqual(float(source_audio["duration"]), 1.0, delta=0.03)
        self.assertEqual(audio["duration"], source_audio["duration"])
        self.assertEqual(info["format"]["tags"].get("title"), "A short test")
        self.assertEqual(audio["tags"].get("language"), "fra")

        before, after = support.decode(self.clip), support.decode(output)
        self.assertEqual(len(after), len(before))
        changed = sum(abs(a - b) for a, b in zip(before, after)) / len(before)
        self.assertGreater(changed, 5)

    def test_a_part_of_the_clip(self):
        output = os.path.join(self.out, "part.mkv")
        look = ["--codec", "ffv1", "--pix-fmt", "bgr0", "--set", "grain-iso=3200",
                "--set", "camera-shake-amount=1"]
        result = support.film(self.clip, output, "--start", "0.5", "--frames", "6", *look)
        self.assertEqual(result.returncode, 0, result.stderr)
        info = support.probe(output)
        self.assertEqual(frame_count(info), 6)
        self.assertAlmostEqual(float(info["format"]["duration"]), 0.25, delta=0.03)
        # The part starts the filter's frame counter at its own first frame, so it
        # matches frames 13 to 18 of the whole clip filmed alike, grain and shake too.
        whole = os.path.join(self.out, "whole.mkv")
        result = support.film(self.clip, whole, *look)
        self.assertEqual(result.returncode, 0, result.stderr)
        size = 64 * 48 * 4
        self.assertEqual(support.decode(output), support.decode(whole)[12 * size:18 * size])

    def test_preview_writes_one_picture_and_no_video(self):
        still = os.path.join(self.out, "still.png")
        result = support.film(self.clip, "--preview", still, "--look", "night-glow")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(listing(self.out), ["still.png"])
        video = support.stream(support.probe(still), "video")
        self.assertEqual((video["width"], video["height"]), (128, 48))
        picture = support.decode(still, "rgb24")
        rows = [picture[y * 128 * 3:(y + 1) * 128 * 3] for y in range(48)]
        left = b"".join(r[:64 * 3] for r in rows)
        right = b"".join(r[64 * 3:] for r in rows)
        self.assertNotEqual(left, right)

    def test_decoding_follows_the_colour_tags_else_the_frame_size(self):
        # A flat colour encoded with one matrix and range, tagged or not; the original
        # half of a preview must show the colour again. A wrong matrix is off by about
        # 10 levels in red, a wrong range by more.
        colour = (200, 60, 40)
        cases = [
            ("SD, untagged: BT.601", "64x48", "bt601", "tv", ()),
            ("SD, tagged BT.709", "64x48", "bt709", "tv", ("-colorspace", "bt709")),
            ("HD, untagged: BT.709", "1280x720", "bt709", "tv", ()),
            ("HD, tagged BT.601", "1280x720", "bt601", "tv", ("-colorspace", "smpte170m")),
            ("full range", "64x48", "bt601", "pc", ("-color_range", "pc")),
        ]
        for name, size, matrix, full, tags in cases:
            with self.subTest(name):
                clip = os.path.join(self.out, "flat.mp4")
                support.ffmpeg("-f", "lavfi", "-i", "color=c=0x%02X%02X%02X:s=%s:r=24:d=0.125"
                               % (*colour, size), "-vf",
                               f"scale=out_color_matrix={matrix}:out_range={full},format=yuv420p",
                               "-c:v", "libx264", "-crf", "0", *tags, clip)
                still = os.path.join(self.out, "flat.png")
                result = support.film(clip, "--preview", still, "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                width, height = (int(v) for v in size.split("x"))
                picture = support.decode(still, "rgb24")
                middle = ((height // 2) * 2 * width + width // 2) * 3
                shown = tuple(picture[middle:middle + 3])
                self.assertLessEqual(max(abs(a - b) for a, b in zip(shown, colour)), 3, shown)

    def test_subtitles_are_copied(self):
        subtitles = os.path.join(self.out, "words.srt")
        with open(subtitles, "w") as f:
            f.write("1\n00:00:00,100 --> 00:00:00,800\nHello there\n\n")
        source = os.path.join(self.out, "with-words.mkv")
        support.ffmpeg("-i", self.clip, "-i", subtitles, "-map", "0", "-map", "1", "-c", "copy",
                       "-metadata:s:s:0", "language=eng", source)
        for ext, codec in ((".mkv", "subrip"), (".mp4", "mov_text")):
            with self.subTest(ext):
                output = os.path.join(self.out, "out" + ext)
                result = support.film(source, output)
                self.assertEqual(result.returncode, 0, result.stderr)
                words = support.stream(support.probe(output), "subtitle")
                self.assertEqual(words["codec_name"], codec)
                self.assertEqual(words["tags"]["language"], "eng")
                text = subprocess.run(["ffmpeg", "-v", "error", "-i", output, "-map", "0:s",
                                       "-f", "srt", "-"], capture_output=True, text=True).stdout
                self.assertIn("Hello there", text)

    def warm_cube(self):
        """A 2-point .cube file that takes a tenth of the blue away."""
        cube = os.path.join(self.out, "warm.cube")
        with open(cube, "w") as f:
            f.write("LUT_3D_SIZE 2\n" + "".join(f"{r} {g} {b * 0.9}\n" for b in (0, 1)
                                                for g in (0, 1) for r in (0, 1)))
        return cube

    def test_write_init_gives_the_message_a_host_would_use(self):
        cube = self.warm_cube()
        init = os.path.join(self.out, "init.json")
        result = support.film(self.clip, "--write-init", init, "--look", "clean-grade",
                              "--set", "contrast=1.5", "--set", "fade-color=warm",
                              "--set", "no-grain=false", "--lut", cube)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(init) as f:
            message = json.load(f)
        with open(os.path.join(LOOKS, "clean-grade.json")) as f:
            look = json.load(f)["params"]
        self.assertEqual((message["width"], message["height"]), (64, 48))
        self.assertEqual(message["params"],
                         dict(look, contrast=1.5, **{"fade-color": "warm", "no-grain": False}))
        self.assertEqual(message["lut-size"], 2)  # the file's own lattice
        self.assertEqual(len(message["lut"]), 3 * 2 ** 3)
        self.assertAlmostEqual(message["lut"][-1], 0.9)
        # The message is one the filter takes.
        frame = bytes(64 * 48 * 4)
        self.assertEqual(len(support.run_filter(message, frame, self.out)), len(frame))

    def test_a_look_file_brings_its_lut(self):
        # Beside the look, named relative to it (and vesko-film runs elsewhere); the same
        # message as the look's settings with --lut; --lut replaces it, with a note.
        cube = self.warm_cube()
        look = os.path.join(self.out, "graded.json")
        with open(look, "w") as f:
            json.dump({"params": {"contrast": 1.2}, "lut": "warm.cube"}, f)
        with_lut = support.film(self.clip, "--write-init", "-", "--look", look)
        self.assertEqual(with_lut.returncode, 0, with_lut.stderr)
        given = support.film(self.clip, "--write-init", "-", "--set", "contrast=1.2",
                             "--lut", cube)
        self.assertEqual(json.loads(with_lut.stdout), json.loads(given.stdout))
        self.assertEqual(len(json.loads(given.stdout)["lut"]), 24)
        replaced = support.film(self.clip, "--write-init", "-", "--look", look, "--lut", cube)
        self.assertEqual(json.loads(replaced.stdout), json.loads(given.stdout))
        self.assertRegex(replaced.stderr, "^vesko-film: note: --lut .*warm.cube replaces the "
                                          "LUT of the look .*graded.json\n$")

    def test_numbers_json_cannot_hold(self):
        # Beyond the float range: the largest finite 32-bit float with the sign, as the
        # filter reads it; NaN is refused with its key; the message is always JSON.
        biggest = 3.4028234663852886e38
        look = os.path.join(self.out, "nan.json")
        with open(look, "w") as f:
            f.write('{"params": {"fade": NaN}}')
        cases = [
            (["--set", "contrast=1e400"], {"contrast": biggest}),
            (["--set", "contrast=-1e400"], {"contrast": -biggest}),
            (["--set", "exposure=Infinity"], {"exposure": biggest}),
            (["--set", "exposure=-Infinity"], {"exposure": -biggest}),
            (["--set", "exposure=NaN"], "--set exposure: NaN is not a number"),
            (["--look", look], "nan.json, fade: NaN is not a number"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = support.film(self.clip, "--write-init", "-", *args)
                if isinstance(expected, str):
                    self.assertEqual(result.returncode, 1)
                    self.assertRegex(result.stderr, f"^vesko-film: [^\n]*{expected}[^\n]*\n$")
                    self.assertEqual(result.stdout, "")
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                message = json.loads(result.stdout, parse_constant=self.fail)
                self.assertEqual(message["params"], expected)
                frame = bytes(64 * 48 * 4)
                self.assertEqual(len(support.run_filter(message, frame, self.out)), len(frame))

    def test_each_failure_is_one_line_and_leaves_no_file(self):
        work = self.out
        one_d = os.path.join(work, "one.cube")
        with open(one_d, "w") as f:
            f.write("TITLE \"1D\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n")
        truncated = os.path.join(work, "short.cube")
        with open(truncated, "w") as f:
            f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n")
        sound = os.path.join(work, "sound.m4a")
        support.ffmpeg("-f", "lavfi", "-i", "sine", "-t", "0.2", sound)
        existing = os.path.join(work, "existing.mp4")
        with open(existing, "w") as f:
            f.write("keep me")
        typo_look = os.path.join(work, "typo.json")
        with open(typo_look, "w") as f:
            f.write('{"params": {"grain-iso": 800, "no-blom": true}}')
        lost_lut = os.path.join(work, "lost.json")
        with open(lost_lut, "w") as f:
            f.write('{"params": {}, "lut": "moved.cube"}')
        empty_path = tempfile.mkdtemp(dir=work)
        no_gpu = {"VK_ICD_FILENAMES": "/nonexistent/icd.json",
                  "__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent/egl.json"}
        out = os.path.join(work, "out.mp4")
        cases = [
            ("missing input", [os.path.join(work, "nope.mp4"), out], {},
             "input not found: .*nope.mp4"),
            ("no video stream", [sound, out], {}, "sound.m4a has no video stream"),
            ("1D cube", [self.clip, out, "--lut", one_d], {},
             "one.cube line 2: a 1D table .* give a 3D table"),
            ("truncated cube", [self.clip, out, "--lut", truncated], {},
             "short.cube line 4: the table ends after 3 of the 8 rows"),
            ("existing output", [self.clip, existing], {},
             "existing.mp4 exists; pass --overwrite to replace it"),
            ("unknown look", [self.clip, out, "--look", "no-such-look"], {},
             "no look named 'no-such-look'; the looks are: .*soft-warm-print"),
            ("ffmpeg missing", [self.clip, out], {"PATH": empty_path},
             "ffmpeg not found on PATH; install ffmpeg"),
            ("the filter's own message", [self.clip, out], no_gpu,
             "vesko-gpu: GPU init failed: No GPU adapter found"),
            ("odd size with 4:2:0", [os.path.join(self.tmp.name, "odd.mp4"), out,
                                     "--pix-fmt", "yuv420p"], {},
             "--pix-fmt yuv420p needs an even frame size, .* use --pix-fmt yuv444p"),
            ("bad encoder option", [self.clip, out, "--encoder-args", "-no-such-option 1"], {},
             "encoding failed: .*no-such-option"),
            # The encoder takes every frame and succeeds, yet keeps only the first five:
            # the user's file must stay as it was.
            ("encoder writes fewer frames", [self.clip, existing, "--overwrite",
                                             "--encoder-args", "-vf 'select=lt(n\\,5)'"], {},
             "the encoder wrote 5 frames of 24; nothing written"),
            ("unknown extension", [self.clip, os.path.join(work, "out.xyz")], {},
             r"OUTPUT .*out.xyz: .xyz is neither an image \(.jpeg, .jpg, .png, .tif, .tiff, "
             r".webp\) nor a video container \(.3gp, "),
            ("no extension", [self.clip, os.path.join(work, "out")], {},
             "OUTPUT .*out has no extension; name the container"),
            ("a preview named as a video", [self.clip, "--preview", out], {},
             "--preview .*out.mp4: a preview is an image"),
            ("a clip into an image", [self.clip, os.path.join(work, "out.png")], {},
             "out.png is an image, which holds one frame: add --frames 1"),
            ("unbalanced quote in --encoder-args", [self.clip, out, "--encoder-args", "-x 'a"],
             {}, "--encoder-args \"-x 'a\": No closing quotation$"),
            ("a file cut short", [self.make_cut_clip(), out], {},
             r"cut.mp4 promises 75 frames from its header, \d\d were decoded; the file may be "
             r"cut short \(--allow-short films what there is\)$"),
            ("--write-init past the end", [self.clip, "--write-init", os.path.join(work, "i.json"),
                                           "--start", "99"], {},
             "clip.mp4 has no frames after --start 99"),
            ("unknown setting", [self.clip, out, "--set", "grian-iso=800"], {},
             r"unknown setting 'grian-iso' \(did you mean 'grain-iso'\?\)$"),
            ("setting of the wrong type", [self.clip, out, "--set", "contrast=abc"], {},
             "setting 'contrast' takes a number, not a string"),
            ("unknown setting in a look file", [self.clip, out, "--look", typo_look], {},
             r"look .*typo.json: unknown setting 'no-blom' \(did you mean 'no-bloom'\?\)"),
            ("a look's LUT missing", [self.clip, out, "--look", lost_lut], {},
             "look .*lost.json: LUT file not found: .*moved.cube"),
            ("a Matroska file cut short", [self.make_cut_matroska(), out], {},
             r"cut.mkv is cut short: \d+ bytes that its header announces are missing; "
             r"--allow-short films what there is$"),
            ("a frame rate MXF does not hold", [self.make_odd_clip(), out[:-4] + ".mxf"], {},
             r"OUTPUT .*out.mxf: .mxf holds 23.976, 24, .* frames a second, not 15; write a "
             r"\.mov or \.mkv$"),
            ("an encoder ffmpeg does not have", [self.clip, out, "--codec", "libnope"], {},
             r"--codec libnope: ffmpeg has no such video encoder"),
            ("a folder nobody may write to", [self.clip, "/sys/out.mkv"], {},
             r"^vesko-film: cannot write /sys/out.mkv: (Permission denied|Read-only file "
             r"system)$"),
            ("a full device", [self.clip, "/dev/full"], {},
             r"cannot write /dev/full: No space left on device$"),
            ("--write-init on a full device", [self.clip, "--write-init", "/dev/full"], {},
             r"cannot write /dev/full: No space left on device$"),
        ]
        self.make_odd_clip()
        before = listing(work)
        for name, args, env, message in cases:
            with self.subTest(name):
                result = support.film(*args, env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(result.stderr, r"^vesko-film: [^\n]*\n$")  # one line
                self.assertRegex(result.stderr, message)
                self.assertEqual(listing(work), before)
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"keep me")

    def make_cut_clip(self):
        """75 frames by its header (at the front), the last tenth of the file missing."""
        path = os.path.join(self.tmp.name, "cut.mp4")
        if not os.path.exists(path):
            whole = os.path.join(self.tmp.name, "whole.mp4")
            support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "75",
                           "-c:v", "libx264", "-movflags", "+faststart", whole)
            with open(whole, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) * 9 // 10])
        return path

    def make_cut_matroska(self):
        """A Matroska file whose last three fifths are missing."""
        path = os.path.join(self.tmp.name, "cut.mkv")
        if not os.path.exists(path):
            whole = os.path.join(self.tmp.name, "whole.mkv")
            support.make_clip(whole, frames=50, rate=25)
            with open(whole, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) * 2 // 5])
        return path

    def make_odd_clip(self):
        path = os.path.join(self.tmp.name, "odd.mp4")
        if not os.path.exists(path):
            support.make_clip(path, frames=6, rate=15, audio=False, pix_fmt="yuv444p",
                              extra=("-vf", "scale=65:49"))
        return path

    def test_a_disk_that_fills_up_is_named(self):
        # The encoder's file, and a file vesko-film writes itself, each stopped by a size
        # limit as a full disk would stop them: the message names the file the user
        # named, and nothing is left behind.
        wrappers = tempfile.mkdtemp(dir=self.out)
        with open(os.path.join(wrappers, "ffmpeg"), "w") as f:
            f.write("#!/bin/sh\n"
                    "case \" $* \" in *\" -progress \"*) trap '' XFSZ; ulimit -f 4 ;; esac\n"
                    f"exec {shutil.which('ffmpeg')} \"$@\"\n")
        os.chmod(os.path.join(wrappers, "ffmpeg"), 0o755)
        encoder_limited = {"env": {"PATH": f"{wrappers}:{os.environ['PATH']}"}}
        limited = {"preexec_fn": lambda: (signal.signal(signal.SIGXFSZ, signal.SIG_IGN),
                                          resource.setrlimit(resource.RLIMIT_FSIZE, (8, 8)))}
        work = tempfile.mkdtemp(dir=self.out)
        cases = [
            ("out.mkv", [], encoder_limited),
            ("out.mp4", [], encoder_limited),
            ("init.json", ["--write-init"], limited),
        ]
        for name, option, how in cases:
            with self.subTest(name):
                path = os.path.join(work, name)
                result = support.film(self.clip, *option, path, **how)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 f"vesko-film: cannot write {path}: File too large\n")
                self.assertEqual(listing(work), [])

    def test_odd_size_and_rotation_keep_the_displayed_size(self):
        rotated = os.path.join(self.tmp.name, "rotated.mp4")
        plain = os.path.join(self.out, "plain.mp4")
        support.make_clip(plain, frames=6, audio=False)
        support.ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated)
        for source, size in ((self.make_odd_clip(), (65, 49)), (rotated, (48, 64))):
            with self.subTest(os.path.basename(source)):
                output = os.path.join(self.out, "o-" + os.path.basename(source))
                result = support.film(source, output)
                self.assertEqual(result.returncode, 0, result.stderr)
                video = support.stream(support.probe(output), "video")
                self.assertEqual((video["width"], video["height"]), size)
                self.assertEqual(int(video["nb_read_packets"]), 6)
                self.assertNotIn("side_data_list", video)  # stored upright

    def on_terminal(self, *args):
        """(status, what the terminal showed) of vesko-film with standard error on a
        terminal."""
        leader, follower = pty.openpty()
        proc = subprocess.Popen([sys.executable, support.FILM, *args],
                                stderr=follower, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL,
                                env=dict(os.environ, VESKO_GPU=support.FILTER))
        os.close(follower)
        shown = b""
        while True:
            try:
                data = os.read(leader, 4096)
            except OSError:  # the terminal closes with the last writer
                break
            if not data:
                break
            shown += data
        os.close(leader)
        return proc.wait(), shown.decode()

    def test_progress_line_on_a_terminal(self):
        status, shown = self.on_terminal(self.clip, os.path.join(self.out, "tty.mp4"))
        self.assertEqual(status, 0, shown)
        self.assertRegex(shown, r"\rframe 24/24  [0-9.]+ fps")
        # An error during the film starts a line of its own, after the progress line.
        status, shown = self.on_terminal(self.make_cut_clip(), os.path.join(self.out, "cut.mp4"))
        self.assertEqual(status, 1, shown)
        self.assertRegex(shown, r"\rframe \d+/75 [^\n]*\n+vesko-film: [^\n]*cut short")

    def test_ctrl_c_and_sigterm_stop_the_children_at_once_and_leave_no_file(self):
        # Long enough (many tiny frames) to be still running when interrupted.
        long_clip = os.path.join(self.tmp.name, "long.mp4")
        support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=24", "-t", "300",
                       "-c:v", "libx264", "-preset", "ultrafast", long_clip)
        for stop, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=stop.name):
                out = tempfile.mkdtemp(dir=self.tmp.name)
                output = os.path.join(out, "long.mp4")
                proc = subprocess.Popen([sys.executable, support.FILM, long_clip, output],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, VESKO_GPU=support.FILTER))
                # Running: the encoder has opened the temporary file and all three
                # children (decoder, filter, encoder) are there.
                children = []
                while not listing(out) or len(children) < 3:
                    self.assertIsNone(proc.poll(), proc.stderr)
                    time.sleep(0.02)
                    children = support.child_pids(proc.pid)
                self.assertRegex(listing(out)[0], r"^\.long\.part-\d+\.mp4$")
                sent = time.monotonic()
                proc.send_signal(stop)
                _, err = proc.communicate()
                # No encoder is asked to finish a file that is then thrown away.
                self.assertLess(time.monotonic() - sent, 1.0)
                self.assertEqual(proc.returncode, status)
                self.assertEqual(err, "vesko-film: interrupted; nothing written\n")
                self.assertEqual(listing(out), [])
                for pid in children:
                    self.assertFalse(os.path.exists(f"/proc/{pid}"), f"child {pid} still there")


class Looks(unittest.TestCase):
    def test_every_look_is_listed_described_and_uses_only_documented_settings(self):
        with open(README) as f:
            documented = set()
            for line in f:
                if line.startswith("| `"):
                    documented.update(re.findall(r"`([a-z-]+)`", line.split("|")[1]))
        self.assertIn("grain-iso", documented)
        result = support.film("--looks")
        self.assertEqual(result.returncode, 0, result.stderr)
        # A line per look, "NAME  DESCRIPTION", and an indented one of the settings that
        # differ from the filter's defaults.
        listed, shown = {}, {}
        for line in result.stdout.splitlines():
            if line.startswith(" "):
                shown[name] = dict(word.split("=", 1) for word in line.split())
            else:
                name, description = line.split(None, 1)
                listed[name] = description
        defaults = {row["key"]: row["default"] for row in json.loads(subprocess.run(
            [support.FILTER, "--settings"], capture_output=True, check=True).stdout)["settings"]}
        files = sorted(name[:-5] for name in os.listdir(LOOKS) if name.endswith(".json"))
        self.assertEqual(sorted(listed), files)
        self.assertGreaterEqual(len(files), 4)
        seen = []
        for name in files:
            with self.subTest(name):
                with open(os.path.join(LOOKS, name + ".json")) as f:
                    look = json.load(f)
                self.assertEqual(set(look), {"description", "params"})
                self.assertEqual(listed[name], look["description"])
                differences = {key: json.dumps(value) for key, value in look["params"].items()
                               if value != defaults[key]}
                self.assertEqual(shown.get(name, {}), differences)
                self.assertLessEqual(set(look["params"]), documented)
                self.assertNotIn(look["params"], seen)
                seen.append(look["params"])


if __name__ == "__main__":
    unittest.main()
