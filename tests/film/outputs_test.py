"""Every file vesko-film writes (OUTPUT, --preview, --write-init) follows one rule: an
existing regular file is refused unless --overwrite, the input is refused always (also
through links), a device or a pipe is written in place, and "-" is standard output."""
import os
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


if __name__ == "__main__":
    unittest.main()
