"""Sources deeper than 8 bits, wide-gamut and HDR ones, filmed as a new user would, in
one table: the frames keep the source's depth, BT.2020 is converted to BT.709 properly,
PQ and HLG are tone-mapped with a note, and an 8-bit source goes the way it always did."""
import json
import math
import os
import struct
import subprocess
import tempfile
import unittest

import support

W, H = 64, 48
# Every effect off: the filter gives the picture back (within its half floats).
OFF = ["--set", "no-color-settings=true", "--set", "no-halation=true", "--set",
       "no-aberration=true", "--set", "no-bloom=true", "--set", "no-grain=true", "--set",
       "no-vignette=true", "--set", "camera-shake-amount=0"]
# A strong grade, every other effect off: 8-bit frames band it.
GRADE = {"contrast": 1.8, "exposure": 2, "no-halation": True, "no-aberration": True,
         "no-bloom": True, "no-grain": True, "no-vignette": True, "no-camera-shake": True}
GRADE_OPTIONS = [word for key, value in GRADE.items()
                 for word in ("--set", f"{key}={json.dumps(value)}")]
# A smooth field of moderate colours, as a photograph has them (no channel near 0 beside
# a bright one, where BT.1886's steep toe makes any conversion's rounding show most).
FIELD = ("geq=r='65535*(0.5+0.25*sin(X/9)*cos(Y/13))':g='65535*(0.5+0.25*sin((X+Y)/11))'"
         ":b='65535*(0.45+0.25*cos(X/7-Y/10))'")
BT709 = ("bt709", "bt709", "bt709")


def raw(path, vf, frames=("-frames:v", "1")):
    """The first frame of `path` (every frame with `frames` empty) as raw bytes, after
    the filters `vf`."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, *frames, "-vf", vf,
                           "-f", "rawvideo", "-"], capture_output=True, check=True).stdout


def sixteen(path, vf="null"):
    """The first frame of `path` as 16-bit RGBA values, after the filters `vf`."""
    data = raw(path, f"{vf},format=rgba64le")
    return struct.unpack(f"<{len(data) // 2}H", data)


def luma_codes(path):
    """The distinct codes of the Y plane of the first frame of a YUV file."""
    data = raw(path, "extractplanes=y,format=gray16le")
    return set(struct.unpack(f"<{len(data) // 2}H", data))


def colourfulness(values):
    """Hasler and Suesstrunk's measure of how colourful a picture is (RGBA values)."""
    rg = [r - g for r, g in zip(values[0::4], values[1::4])]
    yb = [(r + g) / 2 - b for r, g, b in zip(values[0::4], values[1::4], values[2::4])]

    def spread(v):
        mean = sum(v) / len(v)
        return mean, math.sqrt(sum((x - mean) ** 2 for x in v) / len(v))

    (mrg, srg), (myb, syb) = spread(rg), spread(yb)
    return math.hypot(srg, syb) + 0.3 * math.hypot(mrg, myb)


class DeepAndHdrSources(support.ClipTests):
    filmed = {}  # OUTPUT name -> path, for the cases that compare with another

    def make(self, name, vf, *encoding, source="testsrc2", frames=2):
        """A clip of `frames` frames of the test picture (or the 16-bit `source` filter)
        made by the filters `vf` and the output options `encoding`."""
        lavfi = (f"{source}=size={W}x{H}:rate=25" if source == "testsrc2"
                 else f"nullsrc=size={W}x{H}:rate=25,format=gbrp16le,{source}")
        return self.clip(name, lambda path: support.ffmpeg(
            "-f", "lavfi", "-i", lavfi, "-frames:v", str(frames), "-vf", vf, *encoding, path))

    def hdr(self, name, transfer):
        """The field as a phone's HDR clip: 10-bit HEVC, BT.2020, with SDR white at 203
        nits (BT.2408's reference white)."""
        return self.make(name, f"zscale=pin=709:tin=709:min=gbr:rin=full:npl=203:p=2020"
                               f":t={transfer}:m=2020_ncl:r=limited,format=yuv420p10le",
                         "-c:v", "libx265", "-x265-params", "log-level=error:lossless=1",
                         "-color_primaries", "bt2020", "-color_trc", transfer,
                         "-colorspace", "bt2020nc", source=FIELD)

    def test_deep_wide_and_hdr_sources(self):
        ramp = self.ramp()
        field = self.make("field.png", "format=rgb48be", source=FIELD, frames=1)
        bt709 = self.make("field-709.mkv", "scale=out_color_matrix=bt709:out_range=tv:flags="
                          "accurate_rnd+full_chroma_int,format=yuv444p10le", "-c:v", "ffv1",
                          "-color_primaries", "bt709", "-color_trc", "bt709",
                          "-colorspace", "bt709", source=FIELD, frames=1)
        bt2020 = self.make("field-2020.mkv", "zscale=pin=709:tin=709:min=gbr:rin=full:p=2020"
                           ":t=2020_10:m=2020_ncl:r=limited,format=yuv444p10le", "-c:v", "ffv1",
                           "-color_primaries", "bt2020", "-color_trc", "bt2020-10",
                           "-colorspace", "bt2020nc", source=FIELD, frames=1)
        pq, hlg = self.hdr("pq.mp4", "smpte2084"), self.hdr("hlg.mp4", "arib-std-b67")
        eight = self.make("eight.mp4", "format=yuv420p", "-c:v", "libx264")
        alpha = self.make("alpha16.png", "format=rgba,geq=r='X*4':g='Y*5':b=128:"
                          "a='if(lt(X,32),0,255*Y/47)',format=rgba64be", frames=1)

        graded = self.graded_reference(ramp)
        wanted = colourfulness(sixteen(field))
        bt709_film = self.film(bt709, "film-709.png", OFF)
        pq_tagged = ("bt2020", "smpte2084", "bt2020nc")
        gamut = ("field-2020.mkv is BT.2020: converted to BT.709 (primaries, matrix and "
                 "transfer) for the look; --keep-colours films it as coded")
        tone_mapped = ("{} is {} HDR (BT.2020): tone-mapped to SDR BT.709 (Hable) for the "
                       "look; --keep-colours films it as coded").format
        cases = [
            # source, OUTPUT, options, (pixel format, tags or None, note or ""), check
            (ramp, "graded.mkv", ["--codec", "ffv1", *GRADE_OPTIONS],
             ("yuv420p10le", BT709, ""), lambda out: self.keeps_levels(out, graded)),
            (ramp, "graded-chunks.mkv", ["--codec", "ffv1", "--chunks", "2", *GRADE_OPTIONS],
             ("yuv420p10le", BT709, ""), lambda out: self.same_frames(out, "graded.mkv")),
            (ramp, "default.mp4", [], ("yuv420p10le", BT709, ""),
             lambda out: self.assertEqual(self.video(out)["profile"], "High 10")),
            (ramp, "chosen.mp4", ["--pix-fmt", "yuv420p"], ("yuv420p", BT709, ""), None),
            (ramp, "still.tif", ["--frames", "1"], ("rgb48le", None, ""), None),
            (alpha, "still.png", OFF, ("rgba64be", None, ""),
             lambda out: self.assertEqual(sixteen(out)[3::4], sixteen(alpha)[3::4])),
            (ramp, "still.jpg", ["--frames", "1"], ("yuvj444p", None,
             "ramp.mkv has 10 bits a component, mjpeg yuvj444p holds 8 (--codec libx264, "
             "libx265, prores_ks or ffv1, a .png or .tif keep them)"), None),
            (bt2020, "film-2020.png", OFF, ("rgb48be", None, gamut),
             lambda out: self.within(sixteen(out), sixteen(bt709_film), 2)),
            (pq, "pq.mp4", OFF, ("yuv420p10le", BT709, tone_mapped("pq.mp4", "PQ")),
             lambda out: self.assertGreater(colourfulness(sixteen(out)), 0.75 * wanted)),
            (hlg, "hlg.mp4", OFF, ("yuv420p10le", BT709, tone_mapped("hlg.mp4", "HLG")),
             lambda out: self.assertGreater(colourfulness(sixteen(out)), 0.75 * wanted)),
            (pq, "pq-kept.mkv", ["--keep-colours", "--codec", "ffv1", *OFF],
             ("yuv420p10le", pq_tagged, ""), lambda out: self.within(
                 sixteen(out, "scale=in_color_matrix=bt2020"),
                 sixteen(pq, "scale=in_color_matrix=bt2020"), 1)),
            (eight, "eight.mkv", ["--codec", "ffv1", "--pix-fmt", "bgr0"], ("bgr0", None, ""),
             lambda out: self.eight_bit_frames(out, eight)),
        ]
        for source, output_name, options, (pix_fmt, tags, note), check in cases:
            with self.subTest(source=os.path.basename(source), output=output_name,
                              options=options):
                output = self.filmed[output_name] = self.film(source, output_name, options, note)
                video = self.video(output)
                self.assertEqual(video["pix_fmt"], pix_fmt)
                if tags:
                    self.assertEqual(tuple(video.get(k) for k in (
                        "color_primaries", "color_transfer", "color_space")), tags)
                if check:
                    check(output)

    def ramp(self):
        """The 10-bit ramp: 128 consecutive grey levels from 340, two pixels each."""
        def make(path):
            row = b"".join(struct.pack("<3H", *[(340 + x // 2) << 6] * 3) for x in range(W * 2))
            frame = row * H
            subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb48le",
                            "-s", f"{W * 2}x{H}", "-r", "25", "-i", "-", "-vf",
                            "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,"
                            "format=yuv444p10le", "-c:v", "ffv1", "-colorspace", "bt709",
                            path], input=frame * 2, check=True)
        return self.clip("ramp.mkv", make)

    def film(self, source, output_name, options, note=""):
        """OUTPUT `output_name` filmed from `source` with `options`; standard error must
        be `note` as a note (or nothing)."""
        output = os.path.join(tempfile.mkdtemp(dir=self.tmp.name), output_name)
        result = support.film(os.path.basename(source), output, "--quiet", *options,
                              cwd=self.tmp.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, f"vesko-film: note: {note}\n" if note else "")
        return output

    def video(self, path):
        return support.stream(support.probe(path), "video")

    def graded_reference(self, ramp):
        """The distinct 10-bit luma codes of the graded ramp as vesko-gpu gives it in
        16-bit frames (which the GPU tests hold to the float model of the chain), as a
        10-bit limited-range file codes a grey."""
        frame = raw(ramp, "scale=in_color_matrix=bt709:in_range=tv:flags="
                          "bicubic+accurate_rnd+full_chroma_int,format=rgba64le")
        message = {"width": W * 2, "height": H, "pixel-format": "rgba64le", "params": GRADE}
        out = support.run_filter(message, frame, tempfile.mkdtemp(dir=self.tmp.name))
        red = struct.unpack(f"<{len(out) // 2}H", out)[0::4]
        return {round(64 + 876 * v / 65535) for v in red}

    def keeps_levels(self, output, reference):
        # 8-bit frames keep about a third of them.
        self.assertGreaterEqual(len(luma_codes(output)), 0.9 * len(reference),
                                (len(luma_codes(output)), len(reference)))

    def same_frames(self, output, other):
        self.assertEqual(support.decode(output, "rgba64le"),
                         support.decode(self.filmed[other], "rgba64le"))

    def within(self, got, wanted, levels):
        self.assertLessEqual(support.max_difference(got, wanted), levels * 257)

    def eight_bit_frames(self, output, source):
        """An 8-bit source's frames are as they always were: its 8-bit RGBA (decoded
        with its matrix, BT.601 for this untagged small clip) through the filter with
        the same message, byte for byte."""
        frames = raw(source, "scale=in_color_matrix=bt601:in_range=tv:flags=bicubic"
                             "+accurate_rnd+full_chroma_int,format=rgba", frames=())
        message = json.loads(support.film(source, "--write-init", "-").stdout)
        self.assertNotIn("pixel-format", message)
        filtered = support.run_filter(message, frames, tempfile.mkdtemp(dir=self.tmp.name))
        self.assertEqual(support.decode(output, "rgba"), filtered)


if __name__ == "__main__":
    unittest.main()
