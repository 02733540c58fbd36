"""Times as the input has them: picture and sound keep the offset they had, whichever
stream starts first, in every container, from --start and in chunks; subtitles and
time codes are cut and moved with the part filmed."""
import os
import re
import subprocess
import tempfile
import unittest

import support

FLASH = 1.6  # on the file's time line: a white frame and the start of a beep


def make_flash_and_beep(path, audio_later):
    """3 s of black video with one white frame at FLASH, and silence with a 1 kHz beep
    from FLASH, whose sound starts `audio_later` seconds after the picture (before it
    when negative)."""
    video_start, audio_start = max(0.0, -audio_later), max(0.0, audio_later)
    flash = FLASH - video_start
    video, audio = path + ".video.mkv", path + ".audio.wav"
    support.ffmpeg("-f", "lavfi", "-i", "color=black:s=64x48:r=25:d=3", "-vf",
                   f"geq=lum='if(between(T,{flash - 0.001},{flash + 0.039}),235,16)'"
                   ":cb=128:cr=128", "-c:v", "ffv1", video)
    beep = FLASH - audio_start
    support.ffmpeg("-f", "lavfi", "-i", f"aevalsrc='if(between(t,{beep},{beep + 0.1}),"
                   "0.8*sin(2*PI*1000*t),0)':s=48000:d=3", audio)
    support.ffmpeg("-itsoffset", str(video_start), "-i", video, "-itsoffset", str(audio_start),
                   "-i", audio, "-map", "0", "-map", "1", "-c:v", "libx264", "-g", "12",
                   "-c:a", "aac", path)
    os.unlink(video)
    os.unlink(audio)


def beep_after_flash(path):
    """Seconds from the flash to the beep in `path`, each found on its own stream's
    times (the file's own, -copyts)."""
    report = subprocess.run(
        ["ffmpeg", "-nostdin", "-copyts", "-i", path, "-map", "0:v", "-vf",
         "blackdetect=d=0:pix_th=0.5", "-map", "0:a", "-af", "silencedetect=n=-30dB:d=0.01",
         "-f", "null", "-"], capture_output=True, text=True).stderr
    flash = re.findall(r"black_end:\s*([\d.]+)", report)
    beep = re.findall(r"silence_end:\s*([\d.]+)", report)
    assert flash and beep, report
    return float(beep[0]) - float(flash[0])


def subtitle_times(path):
    """(start, duration) of each subtitle shown in `path`, read back as SRT."""
    text = subprocess.run(["ffmpeg", "-v", "error", "-copyts", "-i", path, "-map", "0:s",
                           "-f", "srt", "-"], capture_output=True, text=True, check=True).stdout
    clock = r"(\d+):(\d+):(\d+),(\d+)"
    times = []
    for match in re.finditer(f"{clock} --> {clock}", text):
        h, m, s, ms, h2, m2, s2, ms2 = (int(x) for x in match.groups())
        start, end = h * 3600 + m * 60 + s + ms / 1000, h2 * 3600 + m2 * 60 + s2 + ms2 / 1000
        times.append((start, end - start))
    return times


class Timing(support.ClipTests):
    def film(self, source, output_name, *options):
        output = os.path.join(tempfile.mkdtemp(dir=self.tmp.name), output_name)
        result = support.film(source, output, "--quiet", *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output, result

    def test_sound_keeps_its_offset_to_the_picture(self):
        cases = [
            # input, its sound's start after the picture's, output, options
            ("in.ts", -0.54, "out.ts", []),
            ("in.ts", -0.54, "out.mp4", ["--start", "1"]),
            ("in.ts", -0.54, "out.mkv", ["--chunks", "2"]),
            ("in.ts", 0.48, "out.ts", []),
            ("in.ts", 0.48, "out.ts", ["--start", "1.01", "--frames", "30"]),
            ("in.ts", 0.48, "out.ts", ["--chunks", "2"]),
            ("in.mp4", -0.5, "out.mp4", []),
            ("in.mp4", 0.5, "out.mkv", ["--start", "1", "--chunks", "2"]),
            ("in.mkv", -0.5, "out.ts", ["--start", "1"]),
        ]
        for name, audio_later, output_name, options in cases:
            with self.subTest(input=name, audio_later=audio_later, output=output_name,
                              options=options):
                source = self.clip(f"{audio_later}-{name}",
                                   lambda p: make_flash_and_beep(p, audio_later))
                output, _ = self.film(source, output_name, *options)
                self.assertAlmostEqual(beep_after_flash(output), beep_after_flash(source),
                                       delta=0.0015)

    def test_subtitles_are_cut_with_the_part_filmed(self):
        # One subtitle from 0.5 to 2.5 s, one from 3 to 4 s, in 5 s of video.
        words = os.path.join(self.tmp.name, "words.srt")
        with open(words, "w") as f:
            f.write("1\n00:00:00,500 --> 00:00:02,500\none\n\n"
                    "2\n00:00:03,000 --> 00:00:04,000\ntwo\n")
        source = self.clip("words.mkv", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=5", "-i", words, "-map", "0",
            "-map", "1", "-c:v", "libx264", "-bf", "0", "-c:s", "srt", p))
        cases = [
            # output, options, the subtitles (start, duration) in the output
            ("out.mkv", ["--start", "1", "--frames", "25"], [(0.0, 1.0)]),
            ("out.mp4", ["--start", "1", "--frames", "25"], [(0.0, 1.0)]),
            ("out.mkv", ["--frames", "60"], [(0.5, 1.9)]),
            ("out.mkv", ["--start", "1", "--chunks", "2"], [(0.0, 1.5), (2.0, 1.0)]),
            ("out.mkv", [], [(0.5, 2.0), (3.0, 1.0)]),
        ]
        for output_name, options, expected in cases:
            with self.subTest(output=output_name, options=options):
                output, _ = self.film(source, output_name, *options)
                got = subtitle_times(output)
                self.assertEqual(len(got), len(expected), got)
                for (start, length), (want_start, want_length) in zip(got, expected):
                    self.assertAlmostEqual(start, want_start, delta=0.0015)
                    self.assertAlmostEqual(length, want_length, delta=0.0015)

    def test_the_time_code_moves_on_with_the_start(self):
        source = self.clip("timecode.mov", lambda p: support.ffmpeg(
            "-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=2", "-c:v", "libx264",
            "-timecode", "01:02:03:04", p))
        cases = [
            ("out.mov", [], "01:02:03:04"),
            ("out.mov", ["--start", "1"], "01:02:04:04"),
            ("out.mxf", ["--start", "0.5"], "01:02:03:17"),
            ("out.mkv", ["--start", "1", "--chunks", "2"], "01:02:04:04"),
        ]
        for output_name, options, expected in cases:
            with self.subTest(output=output_name, options=options):
                output, _ = self.film(source, output_name, *options)
                info = support.probe(output)
                found = {value for holder in info["streams"] + [info["format"]]
                         for key, value in holder.get("tags", {}).items()
                         if key.lower() == "timecode"}
                self.assertEqual(found, {expected})


class Timecodes(unittest.TestCase):
    def test_advance(self):
        from vesko_film.timecode import advance
        from fractions import Fraction
        ntsc = Fraction(30000, 1001)
        cases = [
            ("01:02:03:04", 25, 25, "01:02:04:04"),
            ("23:59:59:24", 1, 25, "00:00:00:00"),
            ("00:00:59;29", 1, ntsc, "00:01:00;02"),  # drop-frame skips ;00 and ;01
            ("00:09:59;29", 1, ntsc, "00:10:00;00"),  # but not every tenth minute
            ("00:00:00;00", 17982, ntsc, "00:10:00;00"),
            ("10:00:00:00", 48, Fraction(24000, 1001), "10:00:02:00"),
        ]
        for timecode, frames, rate, expected in cases:
            with self.subTest(timecode=timecode, frames=frames):
                self.assertEqual(advance(timecode, frames, rate), expected)


if __name__ == "__main__":
    unittest.main()
