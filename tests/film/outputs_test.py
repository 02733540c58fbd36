"""Every file vesko-film writes (OUTPUT, --preview, --write-init) follows one rule: an
existing regular file is refused unless --overwrite, the input is refused always (also
through links), a device or a pipe is written in place, and "-" is standard output."""
import os
import pty
import shutil
import stat
import tempfile
import threading
import unittest

import support

# What each command writes, and how its start looks.
COMMANDS = {
    "OUTPUT": ([], "out.mkv", b"\x1a\x45\xdf\xa3"),
    "--preview": (["--preview"], "still.png", b"\x89PNG"),
    "--write-init": (["--write-init"], "init.json", b'{"width": 64'),
}


class FifoReader(threading.Thread):
    """Reads a named pipe to its end, as a program at its other end would."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path, self.data = path, b""

    def run(self):
        with open(self.path, "rb") as f:
            self.data = f.read()


class TerminalReader(threading.Thread):
    """Reads what is written to a terminal, as the terminal would, until it closes."""

    def __init__(self):
        super().__init__(daemon=True)
        self.leader, self.follower = pty.openpty()
        self.data = b""

    def run(self):
        while True:
            try:
                data = os.read(self.leader, 1 << 16)
            except OSError:  # the terminal closes with the last writer
                break
            if not data:
                break
            self.data += data
        os.close(self.leader)


class NeverDestroyAFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.clip = os.path.join(cls.tmp.name, "clip.mp4")
        support.make_clip(cls.clip, frames=3, audio=False)
        with open(cls.clip, "rb") as f:
            cls.clip_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_path_kinds_for_every_command(self):
        # kind: (make the path in folder `work` beside input `clip`, extra options,
        # status, what the path holds afterwards: "new", "kept", "input", "fifo",
        # "device", "stdout", and the message for a refusal)
        def new(work, clip, name):
            return os.path.join(work, name)

        def existing(work, clip, name):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(b"keep me")
            return path

        def symlink(work, clip, name):
            path = os.path.join(work, "link-" + name)
            os.symlink(clip, path)
            return path

        def hardlink(work, clip, name):
            path = os.path.join(work, "hard-" + name)
            os.link(clip, path)
            return path

        def fifo(work, clip, name):
            path = os.path.join(work, name)
            os.mkfifo(path)
            return path

        kinds = [
            ("a new path", new, [], 0, "new", None),
            ("an existing file", existing, [], 1, "kept", "exists; pass --overwrite"),
            ("an existing file, --overwrite", existing, ["--overwrite"], 0, "new", None),
            ("the input, --overwrite", lambda w, c, n: c, ["--overwrite"], 1, "input",
             "is the input"),
            ("a link to the input, --overwrite", symlink, ["--overwrite"], 1, "input",
             "is the input"),
            ("a hard link to the input, --overwrite", hardlink, ["--overwrite"], 1, "input",
             "is the input"),
            ("a named pipe", fifo, [], 0, "fifo", None),
            ("the null device", lambda w, c, n: os.devnull, [], 0, "device", None),
            ("-", lambda w, c, n: "-", [], 0, "stdout", None),
        ]
        for command, (option, name, magic) in COMMANDS.items():
            for kind, make, extra, status, after, message in kinds:
                with self.subTest(command=command, path=kind):
                    work = tempfile.mkdtemp(dir=self.tmp.name)
                    clip = os.path.join(work, "clip.mp4")
                    shutil.copyfile(self.clip, clip)
                    path = make(work, clip, name)
                    reader = FifoReader(path) if after == "fifo" else None
                    if reader:
                        reader.start()
                    result = support.film(clip, *option, path, *extra, text=False)
                    self.assertEqual(result.returncode, status, result.stderr)
                    if message:
                        self.assertRegex(result.stderr, f"^vesko-film: [^\n]*{message}[^\n]*\n$")
                    with open(clip, "rb") as f:
                        self.assertEqual(f.read(), self.clip_bytes, "the input changed")
                    if after == "new":
                        with open(path, "rb") as f:
                            self.assertTrue(f.read().startswith(magic))
                    elif after == "kept":
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), b"keep me")
                    elif after == "fifo":
                        reader.join(30)
                        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))
                        self.assertTrue(reader.data.startswith(magic))
                    elif after == "device":
                        self.assertTrue(stat.S_ISCHR(os.lstat(path).st_mode))
                    elif after == "stdout":
                        self.assertTrue(result.stdout.startswith(magic))
                    # Nothing else is left beside the path: no temporary name.
                    left = set(os.listdir(work)) - {"clip.mp4", name, "link-" + name,
                                                    "hard-" + name}
                    self.assertEqual(left, set())

    def test_standard_output_is_written_through(self):
        # "-" writes through the descriptor the shell gives: appending where it appends,
        # after what was written before, never truncating, seeking or reading it back.
        # A video from a transport stream too: ffmpeg's Matroska muxer cannot copy its
        # AAC sound into a stream, so it is encoded again, with a note.
        # (option, input, what the command adds to the options, how "-" starts)
        capture = os.path.join(self.tmp.name, "capture.ts")
        support.make_clip(capture, frames=3)
        commands = [("OUTPUT", self.clip, ["-", "--frames", "3"], COMMANDS["OUTPUT"][2]),
                    ("OUTPUT", capture, ["-", "--frames", "3"], COMMANDS["OUTPUT"][2]),
                    ("--preview", self.clip, ["--preview", "-"], COMMANDS["--preview"][2]),
                    ("--write-init", self.clip, ["--write-init", "-"],
                     COMMANDS["--write-init"][2])]
        for command, source, options, magic in commands:
            for kind in ("appended to", "between two writes to", "a terminal"):
                with self.subTest(command=command, input=os.path.basename(source), stdout=kind):
                    work = tempfile.mkdtemp(dir=self.tmp.name)
                    path = os.path.join(work, "out")
                    if kind == "a terminal":
                        terminal = TerminalReader()
                        fd = terminal.follower
                        terminal.start()
                    else:
                        with open(path, "wb") as f:
                            f.write(b"BEFORE\n")
                        fd = os.open(path, os.O_WRONLY | (os.O_APPEND if kind == "appended to"
                                                          else 0))
                        os.lseek(fd, 0, os.SEEK_END)
                    try:
                        result = support.film(source, *options, stdout=fd, timeout=60)
                        if kind == "between two writes to":
                            os.write(fd, b"AFTER\n")
                    finally:
                        os.close(fd)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual("encoded again" in result.stderr, source == capture)
                    if kind == "a terminal":
                        terminal.join(30)
                        self.assertIn(magic[:4], terminal.data)
                        continue
                    with open(path, "rb") as f:
                        written = f.read()
                    self.assertTrue(written.startswith(b"BEFORE\n" + magic), written[:20])
                    if kind == "between two writes to":
                        self.assertTrue(written.endswith(b"AFTER\n"))
                    if command == "OUTPUT":  # the whole video, every frame
                        video = os.path.join(work, "video.mkv")
                        with open(video, "wb") as f:
                            f.write(written[len(b"BEFORE\n"):])
                        info = support.probe(video)
                        self.assertEqual(support.stream(info, "video")["nb_read_packets"], "3")

    def test_standard_output_that_is_the_input_is_refused(self):
        work = tempfile.mkdtemp(dir=self.tmp.name)
        clip = os.path.join(work, "clip.mp4")
        shutil.copyfile(self.clip, clip)
        with open(clip, "ab") as f:
            result = support.film(clip, "-", stdout=f)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "vesko-film: OUTPUT -: standard output is the input; "
                                        "give another name\n")
        with open(clip, "rb") as f:
            self.assertEqual(f.read(), self.clip_bytes)


if __name__ == "__main__":
    unittest.main()
