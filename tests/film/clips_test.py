"""Clips of every common kind, each filmed as a new user would, in one table: what each
kind must come out as."""
import io
import os
import shutil
import subprocess
import tempfile
import unittest

import support
from vesko_film import ffmpeg, frames, mkv, probe

SIZE = 64 * 48 * 4


def alpha_of(path):
    """The alpha channel of the first frame of `path` (VP9's read by libvpx)."""
    decoder = ["-c:v", "libvpx-vp9"] if path.endswith(".webm") else []
    frame = subprocess.run(["ffmpeg", "-v", "error", *decoder, "-i", path, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                           capture_output=True, check=True).stdout
    return frame[3::4]


class ClipKinds(support.ClipTests):

    def same_timing(self, source, output):
        """Frame for frame the source's times (Matroska keeps milliseconds), and the
        sound as long as the picture."""
        got, want = support.packet_times(output), support.packet_times(source)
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

    def streams(self, output):
        return {s["codec_type"]: s["codec_name"] for s in support.probe(output)["streams"]}

    def test_clip_kinds(self):
        vfr = self.clip("vfr.mp4", support.make_vfr)
        self.plain = self.clip("plain.mp4", lambda p: support.make_clip(p, frames=4, audio=False))
        photo = self.clip("photo.png", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", p))
        # An MPEG-TS whose only key frame is the first: a seek lands on no frame.
        one_key = self.clip("one-key.ts", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "2", "-c:v", "libx264",
            "-x264-params", "keyint=1000:min-keyint=1000:scenecut=0", p))
        one_key_whole = self.clip("one-key-whole.mkv", lambda p: support.film(
            one_key, p, "--codec", "ffv1", "--pix-fmt", "bgr0", "--set", "grain-iso=3200"))
        pcm_mov = self.clip("pcm.mov", lambda p: support.make_clip(
            p, frames=6, extra=("-c:a", "pcm_s16le")))
        with_words = self.clip("words.mp4", self.make_mov_text)
        lossless = ["--codec", "ffv1", "--pix-fmt", "bgr0", "--set", "grain-iso=3200"]
        interlaced = self.clip("interlaced.mp4", lambda p: support.make_clip(
            p, frames=4, audio=False, extra=("-flags", "+ildct+ilme", "-x264-params", "tff=1")))
        dashed = self.clip("-dashed.mp4", lambda p: shutil.copyfile(self.plain, p))
        one_frame = self.clip("one-frame.mkv", self.make_one_frame_with_longer_sound)
        wide_pixels = self.clip("wide-pixels.mp4", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=size=48x36:rate=25", "-frames:v", "2",
            "-vf", "setsar=4/3", p))
        # A name that reads as a pattern of names, beside a file the pattern would find.
        percent = self.clip("a%d.png", lambda p: shutil.copyfile(photo, p))
        self.clip("a1.png", lambda p: support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=32x32",
                                                     "-frames:v", "1", p))
        covered = self.clip("covered.mp4", lambda p: support.ffmpeg(
            "-i", self.plain, "-f", "lavfi", "-i", "color=red:s=32x32:d=0.04", "-map", "0",
            "-map", "1", "-c:v:0", "copy", "-c:v:1", "mjpeg", "-frames:v:1", "1",
            "-disposition:v:1", "attached_pic", p))

        vfr_whole = self.clip("vfr-whole.mkv", lambda p: support.film(vfr, p, *lossless))

        def frames_of_whole(first, last, whole=one_key_whole):
            return lambda out, _: self.assertEqual(
                support.decode(out), support.decode(whole)[first * SIZE:last * SIZE])

        def notes(*expected):
            return lambda result: self.assertEqual(
                result.stderr, "".join(f"vesko-film: note: {n}\n" for n in expected))

        cases = [
            # name, input, output name, options, check(output, result)
            ("variable frame rate", vfr, "vfr.mp4", [],
             lambda out, _: self.same_timing(vfr, out)),
            ("variable frame rate, 3 chunks", vfr, "vfr-chunks.mkv", ["--chunks", "3"],
             lambda out, _: self.same_timing(vfr, out)),
            ("variable frame rate: a part", vfr, "vfr-part.mkv",
             ["--start", "0.6", "--frames", "5", *lossless], frames_of_whole(15, 20, vfr_whole)),
            ("RGB output is tagged RGB", self.plain, "rgb.mkv",
             ["--codec", "libx264rgb", "--pix-fmt", "rgb24", "--crf", "0"],
             lambda out, _: (self.stream_is(out, pix_fmt="gbrp", color_space="gbr",
                                            color_range="pc"),
                             self.same_frames_as(out))),
            ("YUV output is tagged BT.709", self.plain, "yuv.mp4", [],
             lambda out, _: self.stream_is(out, pix_fmt="yuv420p", color_space="bt709",
                                           color_range="tv")),
            ("a still gives a still", photo, "still.png", [],
             lambda out, _: (self.stream_is(out, codec_name="png", width=64, height=48,
                                            nb_read_packets="1"),
                             self.same_frames_as(out, source=photo))),
            ("a frame of a clip as JPEG", self.plain, "frame.jpg", ["--frames", "1"],
             lambda out, _: self.stream_is(out, codec_name="mjpeg", nb_read_packets="1")),
            ("a frame of a clip as TIFF", self.plain, "frame.tif", ["--frames", "1"],
             lambda out, _: self.stream_is(out, codec_name="tiff", nb_read_packets="1")),
            ("a frame of a clip as WebP", self.plain, "frame.webp", ["--frames", "1"],
             lambda out, _: self.stream_is(out, codec_name="webp")),
            ("one key frame: a part", one_key, "part.mkv",
             ["--start", "1.2", "--frames", "10", *lossless], frames_of_whole(30, 40)),
            ("one key frame: 3 chunks", one_key, "chunks.mkv", ["--chunks", "3", *lossless],
             frames_of_whole(0, 50)),
            ("one key frame: a preview", one_key, "--preview", ["still.png"],
             lambda out, _: self.stream_is(out, codec_name="png", width=128)),
            ("PCM from a MOV into MP4, named in upper case", pcm_mov, "PCM.MP4", [],
             lambda out, result: (self.assertEqual(self.streams(out)["audio"], "aac"),
                                  notes("pcm_s16le audio is converted to aac, which .mp4 holds "
                                        "(--audio copy|CODEC|none to choose)")(result))),
            ("AAC and mov_text into WebM", with_words, "words.webm", [],
             lambda out, result: (self.assertEqual(
                 self.streams(out), {"video": "vp9", "audio": "opus", "subtitle": "webvtt"}),
                 notes("aac audio is converted to opus, which .webm holds (--audio "
                       "copy|CODEC|none to choose)",
                       "mov_text subtitles are converted to webvtt, which .webm holds")(result))),
            ("mov_text into MKV", with_words, "words.mkv", [],
             lambda out, _: self.assertEqual(
                 self.streams(out), {"video": "h264", "audio": "aac", "subtitle": "subrip"})),
            ("--audio none --no-subtitles", with_words, "bare.mp4",
             ["--audio", "none", "--no-subtitles"],
             lambda out, _: self.assertEqual(self.streams(out), {"video": "h264"})),
            ("--audio CODEC", pcm_mov, "opus.mkv", ["--audio", "libopus"],
             lambda out, _: self.assertEqual(self.streams(out)["audio"], "opus")),
            ("--encoder-args -an, without =", pcm_mov, "no-sound.mkv", ["--encoder-args", "-an"],
             lambda out, _: self.assertEqual(self.streams(out), {"video": "h264"})),
            ("interlaced", interlaced, "interlaced.mp4", [],
             lambda out, result: notes("interlaced.mp4 is interlaced; it is filmed frame by "
                                       "frame as progressive")(result)),
            ("a name starting with -, after --", dashed, "-dashed-out.mp4", [],
             lambda out, _: self.stream_is(out, nb_read_packets="4")),
            ("one frame and longer sound in MKV: a preview", one_frame, "--preview", ["one.png"],
             lambda out, _: self.stream_is(out, width=128, height=48)),
            ("4:3 pixels: the preview is as wide as shown", wide_pixels, "--preview",
             ["wide.png"], lambda out, _: self.stream_is(out, width=128, height=36)),
            ("names with %", percent, "b%d.png", [],
             lambda out, _: self.stream_is(out, width=64, height=48)),
            ("cover art into MP4", covered, "cover.mp4", [],
             lambda out, _: self.assertEqual(
                 [s["disposition"]["attached_pic"] for s in support.probe(out)["streams"]],
                 [0, 1])),
            ("cover art into MKV", covered, "cover.mkv", [],
             lambda out, result: notes("the cover art is left out (.mp4 and .m4v keep "
                                       "it)")(result)),
        ]
        for name, source, output_name, options, check in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.tmp.name)
                # Names relative to the clips' folder, as typed there ("-dashed.mp4").
                def typed(path):
                    return os.path.relpath(path, self.tmp.name)

                if output_name == "--preview":
                    output = os.path.join(folder, options[0])
                    options, names = ["--preview", typed(output)], [typed(source)]
                else:
                    output = os.path.join(folder, output_name)
                    names = [typed(source), typed(output)]
                result = support.film("--quiet", *options, "--", *names, cwd=self.tmp.name)
                self.assertEqual(result.returncode, 0, result.stderr)
                check(output, result)

    def test_frames_by_number_are_the_films_frames(self):
        # Asked for in any order, as the studio asks: a jump, a step on, a step back, the
        # last frame, the first.
        rotated = self.clip("rotated.mp4", lambda p: support.ffmpeg(
            "-i", self.clip("plain.mp4", lambda q: support.make_clip(q, frames=4, audio=False)),
            "-c", "copy", "-metadata:s:v:0", "rotate=90", p))
        for name, path in (("variable frame rate", self.clip("vfr.mp4", support.make_vfr)),
                           ("uneven MPEG-TS with one key frame",
                            self.clip("uneven.ts", support.make_uneven_ts)),
                           ("rotated", rotated)):
            with self.subTest(name):
                clip = probe.probe("ffprobe", path, frame_times=True)
                decoded = subprocess.run(ffmpeg.decode_command("ffmpeg", clip),
                                         capture_output=True, check=True).stdout
                filmed = [data for kind, data in mkv.pieces(io.BytesIO(decoded), clip.frame_size)
                          if kind == "frame"]
                self.assertEqual(clip.frames, len(filmed))
                reader = frames.FrameReader("ffmpeg", "ffprobe", clip)
                self.addCleanup(reader.close)
                last = clip.frames - 1
                for index in (last // 2, last // 2 + 1, last // 2 - 1, last, 0, last // 4):
                    self.assertEqual(reader.frame(index), filmed[index], f"frame {index}")

    def test_alpha_is_kept_where_the_output_holds_it(self):
        # Transparent on the left, fading in from the top on the right; strong grain and
        # shake, which move the colour but must leave the coverage as it was.
        alpha = "format=rgba,geq=r='X*4':g='Y*5':b=128:a='if(lt(X,32),0,255*Y/47)'"

        def source(name, *encoding, frames=2):
            return self.clip(name, lambda p: support.ffmpeg(
                "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", str(frames),
                "-vf", alpha, *encoding, p))

        png, tif = source("alpha.png", frames=1), source("alpha.tif", frames=1)
        webp = source("alpha.webp", "-c:v", "libwebp", "-lossless", "1", frames=1)
        qtrle = source("alpha-qtrle.mov", "-c:v", "qtrle")
        prores = source("alpha-prores.mov", "-c:v", "prores_ks", "-pix_fmt", "yuva444p10le")
        ffv1 = source("alpha-ffv1.mkv", "-c:v", "ffv1", "-pix_fmt", "bgra")
        vp9 = source("alpha-vp9.webm", "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p")
        dropped = "{}'s alpha channel is dropped: {} has none ({})".format
        keeps = ("--codec qtrle, prores_ks or ffv1 in .mov or .mkv, a .webm, .png or .tif "
                 "keep it")
        in_chunks = ("the chunks are lossless and encoded once, as with --chunk-codec ffv1: "
                     "libvpx-vp9 keeps alpha beside the frames, which a join by copy would "
                     "lose")
        cases = [
            # source, output, options, largest alpha difference or the note
            (png, "out.png", [], 0),
            (tif, "out.tif", [], 0),
            (webp, "out.webp", [], 1),
            (qtrle, "out.mov", ["--codec", "qtrle", "--pix-fmt", "argb"], 0),
            (prores, "out.mov", ["--codec", "prores_ks"], 1),
            (ffv1, "out.mkv", ["--codec", "ffv1"], 1),
            (vp9, "out.webm", [], 3),
            # In chunks: segments keep what their frames carry; VP9 keeps alpha beside
            # them, which only lossless chunks encoded once keep.
            (prores, "out.mov", ["--codec", "prores_ks", "--chunks", "2"], 1),
            (vp9, "out.webm", ["--chunks", "2"], (3, in_chunks)),
            (qtrle, "out.mp4", [], dropped("alpha-qtrle.mov", "libx264 yuv420p", keeps)),
            (png, "out.jpg", [], dropped("alpha.png", "mjpeg yuvj444p", keeps)),
            (prores, "out.mov", ["--codec", "prores_ks", "--pix-fmt", "yuv422p10le"],
             dropped("alpha-prores.mov", "--pix-fmt yuv422p10le", keeps)),
        ]
        for path, output_name, options, expected in cases:
            with self.subTest(source=os.path.basename(path), output=output_name,
                              options=options):
                output = os.path.join(tempfile.mkdtemp(dir=self.tmp.name), output_name)
                result = support.film(os.path.basename(path), output, "--quiet", *options,
                                      "--set", "grain-iso=3200", "--set",
                                      "camera-shake-amount=1", cwd=self.tmp.name)
                self.assertEqual(result.returncode, 0, result.stderr)
                coverage = alpha_of(output)
                if isinstance(expected, str):
                    self.assertEqual(result.stderr, f"vesko-film: note: {expected}\n")
                    self.assertEqual(set(coverage), {255})
                    continue
                expected, said = expected if isinstance(expected, tuple) else (expected, "")
                self.assertEqual(result.stderr, f"vesko-film: note: {said}\n" if said else "")
                self.assertLessEqual(support.max_difference(coverage, alpha_of(path)), expected)

    def test_every_container_with_its_defaults(self):
        # H.264, AAC and mov_text subtitles into each container: what it holds comes out
        # (converted with a note), and subtitles it cannot hold are refused in one line
        # before any work; without them the film is made.
        source = self.clip("words.mp4", self.make_mov_text)
        text_refused = ("words.mp4 has mov_text subtitles, and {} holds no text subtitles; "
                        "write a .mkv, or pass --no-subtitles").format
        none_refused = ("words.mp4 has mov_text subtitles, and {} holds no subtitles; "
                        "write a .mkv, or pass --no-subtitles").format
        cases = [
            # extension, (video, audio, subtitles) codecs, or the refusal
            (".mp4", ("h264", "aac", "mov_text")),
            (".m4v", ("h264", "aac", "mov_text")),
            (".mov", ("h264", "aac", "mov_text")),
            (".3gp", ("h264", "aac", "mov_text")),
            (".mkv", ("h264", "aac", "subrip")),
            (".webm", ("vp9", "opus", "webvtt")),
            (".avi", text_refused(".avi"), ("h264", "mp3")),
            (".ts", text_refused(".ts"), ("h264", "aac")),
            (".m2ts", text_refused(".m2ts"), ("h264", "aac")),
            (".mts", text_refused(".mts"), ("h264", "aac")),
            (".mpg", text_refused(".mpg"), ("mpeg2video", "mp2")),
            (".mpeg", text_refused(".mpeg"), ("mpeg2video", "mp2")),
            (".mxf", none_refused(".mxf"), ("mpeg2video", "pcm_s16le")),
            (".flv", none_refused(".flv"), ("h264", "aac")),
            (".nut", none_refused(".nut"), ("h264", "aac")),
            (".ogv", none_refused(".ogv"), ("theora", "vorbis")),
        ]
        for ext, *expected in cases:
            with self.subTest(ext):
                folder = tempfile.mkdtemp(dir=self.tmp.name)
                output = os.path.join(folder, "out" + ext)
                result = support.film("words.mp4", output, "--quiet", cwd=self.tmp.name)
                if isinstance(expected[0], str):
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr, f"vesko-film: {expected[0]}\n")
                    self.assertEqual(os.listdir(folder), [])
                    result = support.film(source, output, "--quiet", "--no-subtitles")
                self.assertEqual(result.returncode, 0, result.stderr)
                codecs = tuple(s["codec_name"] for s in support.probe(output)["streams"])
                self.assertEqual(codecs, expected[-1])

    def make_one_frame_with_longer_sound(self, path):
        frame, sound = path + ".frame.mkv", path + ".sound.m4a"
        support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "1",
                       frame)
        support.ffmpeg("-f", "lavfi", "-i", "sine", "-t", "2", sound)
        support.ffmpeg("-i", frame, "-i", sound, "-map", "0", "-map", "1", "-c", "copy", path)

    def make_mov_text(self, path):
        words = path + ".srt"
        with open(words, "w") as f:
            f.write("1\n00:00:00,050 --> 00:00:00,200\nHello\n\n")
        plain = path + ".plain.mp4"
        support.make_clip(plain, frames=6)
        support.ffmpeg("-i", plain, "-i", words, "-map", "0", "-map", "1", "-c", "copy",
                       "-c:s", "mov_text", path)


if __name__ == "__main__":
    unittest.main()
