"""vesko-film --chunks: the frames filtered and encoded in chunks by separate processes
(GNU parallel) and joined by stream copy are those of one run, grain and shake included,
with its times and sound; lossless chunks (--chunk-codec ffv1) give one run's frames
exactly; a failing chunk is tried again once, then stops the run with its number and
leaves no output."""
import math
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

import support

SIZE = 64 * 48 * 4
FRAMES = 48
# Strong grain and shake: both follow the frame counter, so a chunk that started it
# anywhere but at its own first frame would show.
LOOK = ["--set", "grain-iso=3200", "--set", "camera-shake-amount=1", "--quiet"]
LOSSLESS = ["--codec", "ffv1", "--pix-fmt", "bgr0"]


def frames_of(path):
    data = support.decode(path)
    return [data[i:i + SIZE] for i in range(0, len(data), SIZE)]


def psnr(a, b):
    """The peak signal-to-noise ratio of two frames, in dB (their alpha, 255 both, is
    left out)."""
    squares = sum((x - y) ** 2 for i, (x, y) in enumerate(zip(a, b)) if i % 4 != 3)
    return math.inf if squares == 0 else 10 * math.log10(255 ** 2 * len(a) * 3 / 4 / squares)


def folder_size(folder):
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))


class Chunks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.clip = os.path.join(cls.tmp.name, "clip.mp4")
        support.make_clip(cls.clip, frames=FRAMES)
        one = os.path.join(cls.tmp.name, "one.mkv")
        result = support.film(cls.clip, one, *LOOK, *LOSSLESS)
        assert result.returncode == 0, result.stderr
        cls.one = frames_of(one)
        cls.one_audio = support.stream(support.probe(one), "audio")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.out = tempfile.mkdtemp(dir=self.tmp.name)

    def film(self, *args, env=None):
        output = os.path.join(self.out, "out.mkv")
        result = support.film(self.clip, output, *LOOK, *LOSSLESS, *args, env=env)
        return result, output

    def failing_filter(self, first_frame, times):
        """A stand-in for the filter that spoils the init message of the chunk starting
        at `first_frame` for its first `times` runs (the real filter then refuses it),
        and logs the first frame of every run."""
        script = os.path.join(self.out, "filter.sh")
        log = os.path.join(self.out, "runs.log")
        with open(script, "w") as f:
            f.write(f"""#!/bin/sh
[ "$1" = --settings ] && exec '{support.FILTER}' "$@"
first=$(sed -n 's/.*"first-frame": \\([0-9]*\\).*/\\1/p' "$1")
echo "${{first:-1}}" >> '{log}'
if [ "$first" = {first_frame} ] && [ "$(grep -c "^{first_frame}$" '{log}')" -le {times} ]; then
  sed 's/"first-frame": {first_frame}/"first-frame": -{first_frame}/' "$1" > "$1.spoilt"
  exec '{support.FILTER}' "$1.spoilt"
fi
exec '{support.FILTER}' "$@"
""")
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
        return script, log

    def runs(self, log):
        with open(log) as f:
            return sorted(int(line) for line in f)

    def test_any_number_of_chunks_gives_the_frames_of_one_run(self):
        self.assertEqual(len(self.one), FRAMES)
        self.assertEqual(len(set(self.one)), FRAMES)
        for chunks in (1, 3, 4):
            with self.subTest(chunks=chunks):
                result, output = self.film("--chunks", str(chunks), "--jobs", "2", "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                frames = frames_of(output)
                self.assertEqual(len(frames), FRAMES)
                for i, (got, expected) in enumerate(zip(frames, self.one)):
                    self.assertEqual(got, expected, f"frame {i + 1}")
                audio = support.stream(support.probe(output), "audio")
                self.assertEqual(audio["nb_read_packets"], self.one_audio["nb_read_packets"])
                self.assertEqual(sorted(os.listdir(self.out)), ["out.mkv"])

    def test_a_part_of_the_clip_in_chunks(self):
        result, output = self.film("--start", "0.5", "--frames", "20", "--chunks", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(frames_of(output), self.one[12:32])

    def test_a_chunk_that_fails_twice_stops_the_run(self):
        script, log = self.failing_filter(17, times=2)
        result, output = self.film("--chunks", "3", "--jobs", "2", env={"VESKO_GPU": script})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         "vesko-film: chunk 2 of 3 failed, also when tried again: vesko-gpu: "
                         "Failed to parse init JSON: invalid value: integer `-17`, expected u32 "
                         f"at line 1 column {self.spoilt_column()}\n")
        self.assertEqual(self.runs(log).count(17), 2)
        self.assertEqual(sorted(os.listdir(self.out)), ["filter.sh", "runs.log"])

    def spoilt_column(self):
        # Where the filter stops reading the spoilt message: after the number.
        message = support.film(self.clip, "--write-init", "-", *LOOK).stdout.rstrip("\n")
        return len(message) - 1 + len(', "first-frame": -17')

    def test_a_chunk_that_fails_once_is_tried_again(self):
        script, log = self.failing_filter(17, times=1)
        result, output = self.film("--chunks", "3", "--jobs", "2", env={"VESKO_GPU": script})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.runs(log), [1, 17, 17, 33])
        self.assertEqual(frames_of(output), self.one)

    def test_planned_chunks_run_elsewhere_then_join(self):
        # As with a batch scheduler: --plan writes the job, each chunk runs on its own,
        # and the same command without --plan joins what is there.
        work = os.path.join(self.out, "shared")
        os.mkdir(work)
        script, log = self.failing_filter(0, times=0)
        env = {"VESKO_GPU": script}

        def plan(*more):
            result, output = self.film("--chunks", "4", "--work-dir", work, "--plan", *more,
                                       env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(os.path.exists(output))
            lines = result.stdout.splitlines()
            return lines[0], lines[1].split("each with: ", 1)[1].rsplit(" N", 1)[0]

        def render(command, number, index=None):
            # A job array's task gives the number in its environment instead.
            array = {} if index is None else dict([index])
            run = subprocess.run(f"{command} {'' if array else number}", shell=True,
                                 capture_output=True, text=True,
                                 env=dict(os.environ, **env, **array))
            self.assertEqual(run.returncode, 0, run.stderr)

        todo, command = plan()
        self.assertEqual(todo, "chunks to render: 1 2 3 4")
        render(command, 4)
        # Another look is another job: nothing of the first one is kept for it.
        self.assertEqual(plan("--set", "fade=1")[0], "chunks to render: 1 2 3 4")
        self.assertEqual(plan()[0], "chunks to render: 1 2 3 4")
        render(command, 4, ("SLURM_ARRAY_TASK_ID", "4"))
        render(command, 2, ("JOB_COMPLETION_INDEX", "1"))  # a Kubernetes index, from 0
        self.assertEqual(plan()[0], "chunks to render: 1 3")
        result, output = self.film("--chunks", "4", "--work-dir", work, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(frames_of(output), self.one)
        # Chunk 4 twice (for the replaced job), 2 once by hand, 1 and 3 by the join.
        self.assertEqual(self.runs(log), [1, 13, 25, 37, 37])
        self.assertEqual(os.listdir(work), [])

    def test_segments_join_as_one_run(self):
        # Each chunk encoded with OUTPUT's codec, joined by stream copy: the frames of one
        # run at the times of one run, the sound as one run's; each frame as close to the
        # filtered frame (a lossless film's) as one run's is, within 2 dB of PSNR (0.5 dB
        # on average), and closer to it than to the frames beside it: none repeated or
        # dropped at a boundary. The chunk folder holds little more than the video.
        # Lossless chunks (asked for, or where segments could not be joined by copy, with
        # a note) give one run's frames exactly, grain and shake included.
        stripes = os.path.join(self.out, "stripes-in.mp4")
        support.make_clip(stripes, frames=FRAMES, extra=("-vf", support.STRIPES))
        vfr = os.path.join(self.out, "vfr-in.mp4")
        support.make_vfr(vfr, support.STRIPES)
        grade = ["--look", "clean-grade", "--quiet"]
        fallback = ("vesko-film: note: the chunks are lossless and encoded once, as with "
                    "--chunk-codec ffv1: segments copied into .mpg would not keep one run's "
                    "times\n")
        cases = [
            # input, output, look, chunk codec, what vesko-film says
            (stripes, "out.mp4", grade, [], ""),
            (stripes, "out.webm", grade + ["--audio", "libopus"], [], ""),
            (vfr, "vfr.mp4", grade, [], ""),
            (self.clip, "lossless.mp4", LOOK, ["--chunk-codec", "ffv1"], ""),
            (self.clip, "lossless.mpg", LOOK + ["--audio", "none"], [], fallback),
        ]
        for source, name, look, chunk_codec, said in cases:
            with self.subTest(output=name, chunk_codec=chunk_codec):
                one = os.path.join(self.out, "one-" + name)
                filtered = os.path.join(self.out, "filtered.mkv")
                for path, options in ((one, []), (filtered, LOSSLESS)):
                    result = support.film(source, path, *look, *options, "--overwrite")
                    self.assertEqual(result.returncode, 0, result.stderr)
                output, chunk_bytes, stderr = self.planned(source, name, *look, *chunk_codec)
                self.assertEqual(stderr, said)
                self.assertEqual(support.packet_times(output), support.packet_times(one))
                self.assertEqual(support.packet_times(output, "a"),
                                 support.packet_times(one, "a"))
                joined, alone = frames_of(output), frames_of(one)
                if chunk_codec or said:
                    self.assertEqual(joined, alone)
                    continue
                truth = frames_of(filtered)
                self.assertEqual(len(joined), len(truth))
                quality = [(psnr(frame, truth[i]), psnr(alone[i], truth[i]))
                           for i, frame in enumerate(joined)]
                for i, (here, there) in enumerate(quality):
                    self.assertGreater(here, there - 2, f"frame {i}")
                    for j in (i - 1, i + 1):
                        if 0 <= j < len(truth):
                            self.assertGreater(here, psnr(joined[i], truth[j]), f"frame {i}")
                self.assertGreater(sum(h - t for h, t in quality) / len(quality), -0.5)
                self.assertLess(chunk_bytes, 1.25 * os.path.getsize(output))

    def planned(self, source, name, *options):
        """Films `source` into `name` in 3 chunks as a batch scheduler would: planned,
        rendered one by one, then joined; returns the output, the bytes the chunk folder
        held before the join, and what the join said."""
        work = tempfile.mkdtemp(dir=self.out)
        output = os.path.join(self.out, name)
        command = [source, output, "--chunks", "3", "--work-dir", work, *options]
        result = support.film(*command, "--plan")
        self.assertEqual(result.returncode, 0, result.stderr)
        worker = result.stdout.splitlines()[1].split("each with: ", 1)[1].rsplit(" N", 1)[0]
        for number in (1, 2, 3):
            run = subprocess.run(f"{worker} {number}", shell=True, capture_output=True,
                                 text=True, env=dict(os.environ, VESKO_GPU=support.FILTER))
            self.assertEqual(run.returncode, 0, run.stderr)
        chunk_bytes = folder_size(os.path.join(work, os.path.splitext(name)[0] + ".chunks"))
        result = support.film(*command)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output, chunk_bytes, result.stderr

    def test_option_errors(self):
        bare = os.path.join(self.out, "bin")
        os.mkdir(bare)
        for tool in ("ffmpeg", "ffprobe"):
            os.symlink(shutil.which(tool), os.path.join(bare, tool))
        cases = [
            (["--chunks", "2"], {"PATH": bare}, 1,
             "vesko-film: GNU parallel not found on PATH; --chunks needs it"),
            (["--jobs", "2"], {}, 2, "--jobs, --hosts, --work-dir, --plan and --chunk-codec go with --chunks"),
            (["--chunks", "0"], {}, 2, "--chunks must be 1 or more"),
            (["--chunks", "2", "--plan"], {}, 2, "--plan needs --work-dir"),
        ]
        for args, env, status, message in cases:
            with self.subTest(args=args):
                result, output = self.film(*args, env=env)
                self.assertEqual(result.returncode, status)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
