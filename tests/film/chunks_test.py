"""vesko-film --chunks: the frames filtered in chunks by separate processes (GNU
parallel), joined and encoded once, are those of one run, grain and shake included; a
failing chunk is tried again once, then stops the run with its number and leaves no
output."""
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

        def render(command, number):
            run = subprocess.run(f"{command} {number}", shell=True, capture_output=True,
                                 text=True, env=dict(os.environ, **env))
            self.assertEqual(run.returncode, 0, run.stderr)

        todo, command = plan()
        self.assertEqual(todo, "chunks to render: 1 2 3 4")
        render(command, 4)
        # Another look is another job: nothing of the first one is kept for it.
        self.assertEqual(plan("--set", "fade=1")[0], "chunks to render: 1 2 3 4")
        self.assertEqual(plan()[0], "chunks to render: 1 2 3 4")
        render(command, 4)
        render(command, 2)
        self.assertEqual(plan()[0], "chunks to render: 1 3")
        result, output = self.film("--chunks", "4", "--work-dir", work, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(frames_of(output), self.one)
        # Chunk 4 twice (for the replaced job), 2 once by hand, 1 and 3 by the join.
        self.assertEqual(self.runs(log), [1, 13, 25, 37, 37])
        self.assertEqual(os.listdir(work), [])

    def test_option_errors(self):
        bare = os.path.join(self.out, "bin")
        os.mkdir(bare)
        for tool in ("ffmpeg", "ffprobe"):
            os.symlink(shutil.which(tool), os.path.join(bare, tool))
        cases = [
            (["--chunks", "2"], {"PATH": bare}, 1,
             "vesko-film: GNU parallel not found on PATH; --chunks needs it"),
            (["--jobs", "2"], {}, 2, "--jobs, --hosts, --work-dir and --plan go with --chunks"),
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
