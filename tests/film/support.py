"""Helpers of the vesko-film tests: tiny clips made with ffmpeg, probing, decoding to
raw frames, and running the filter and vesko-film. ctest sets VESKO_GPU to the built
filter; run by hand, the tests take build/vesko-gpu of the source tree."""
import json
import os
import pty
import re
import select
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(SOURCE, "tools")
FILM = os.path.join(TOOLS, "vesko-film")
FILTER = os.environ.get("VESKO_GPU") or os.path.join(SOURCE, "build", "vesko-gpu")
sys.path.insert(0, TOOLS)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


# A filter that draws stripes which move far from each frame to the next.
STRIPES = "geq=lum='mod(X*8+N*29\\,256)':cb='mod(Y*5+N*11\\,256)':cr=128"


def make_clip(path, size="64x48", frames=24, rate=24, audio=True, pix_fmt="yuv420p", extra=()):
    """A moving test pattern with a 440 Hz tone, H.264 + AAC."""
    seconds = frames / rate
    args = ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}"]
    if audio:
        args += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"]
    args += ["-t", f"{seconds}", "-c:v", "libx264",
             "-pix_fmt", pix_fmt]
    if audio:
        args += ["-c:a", "aac"]
    ffmpeg(*args, *extra, path)


def packet_times(path, kind="v"):
    """The times of the packets of the streams of `kind` (v, a) in `path`, in order of
    time (a packet without one, as MPEG-PS has, left out)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", kind, "-show_entries",
                          "packet=pts_time", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return sorted(float(t.split(",")[0]) for t in out.split() if not t.startswith("N/A"))


def make_vfr(path, drawn=None):
    """60 frames over 3 s: at 25 per second with pauses of 0.313 and 0.327 s (as a camera
    that drops frames writes them), times on no grid coarser than milliseconds, with 3 s
    of sound; the picture a test pattern, or drawn by the filter `drawn`."""
    video = path + ".video.mp4"
    filters = ["select='not(mod(n\\,40))'",
               "setpts='(N*0.04+0.313*gte(N\\,20)+0.327*gte(N\\,40))/TB'"]
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1000",
           "-vf", ",".join(filters + ([drawn] if drawn else [])),
           "-frames:v", "60", "-fps_mode", "passthrough", "-enc_time_base", "1/1000",
           "-video_track_timescale", "1000", "-c:v", "libx264", video)
    ffmpeg("-i", video, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=3",
           "-map", "0", "-map", "1", "-c:v", "copy", "-c:a", "aac", path)
    os.unlink(video)


def make_uneven_ts(path, frames=40):
    """An MPEG-TS whose only key frame is the first and whose frames are unevenly
    spaced (25 a second, with pauses of 0.3 s after frames 10 and 20): a seek lands on
    no frame, and a frame's number is not its time multiplied by a rate."""
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1000",
           "-vf", "select='not(mod(n\\,40))',"
           "setpts='(N*0.04+0.3*gte(N\\,10)+0.3*gte(N\\,20))/TB'",
           "-frames:v", str(frames), "-fps_mode", "passthrough", "-enc_time_base", "1/1000",
           "-c:v", "libx264", "-x264-params", "keyint=1000:min-keyint=1000:scenecut=0", path)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-pattern_type", "none", "-count_packets",
                          "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def stream(info, kind):
    for s in info["streams"]:
        if s["codec_type"] == kind:
            return s
    return None


def decode(path, pix_fmt="rgba"):
    """Every frame of the first video stream, as one byte string."""
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                           "-fps_mode", "passthrough",
                           "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"],
                          capture_output=True, check=True).stdout


def run_filter(message, frames, work):
    path = os.path.join(work, "init.json")
    with open(path, "w") as f:
        json.dump(message, f)
    result = subprocess.run([FILTER, path], input=frames, capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f"vesko-gpu failed: {result.stderr.decode()}")
    return result.stdout


def film(*args, env=None, text=True, stdout=subprocess.PIPE, timeout=None, **kwargs):
    """Runs vesko-film; returns the CompletedProcess, with text output unless `text` is
    false (standard output then holds bytes, standard error is still text). `stdout`
    may be a file descriptor or file to give it as standard output instead. A run that
    outlasts `timeout` seconds is ended, with everything it started, and fails."""
    full_env = dict(os.environ, VESKO_GPU=FILTER)
    full_env.update(env or {})
    with subprocess.Popen([sys.executable, FILM, *args], stdout=stdout, stderr=subprocess.PIPE,
                          text=text, env=full_env, stdin=subprocess.DEVNULL,
                          start_new_session=True, **kwargs) as proc:
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_tree(proc.pid)
            proc.communicate()
            raise AssertionError(f"vesko-film {' '.join(args)} did not finish in {timeout} s")
    result = subprocess.CompletedProcess(proc.args, proc.returncode, out, err)
    if not text:
        result.stderr = result.stderr.decode("utf-8", "replace")
    return result


def child_pids(parent):
    """The processes whose parent is `parent`."""
    children = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == parent:
                children.append(int(entry))
    return children


def kill_tree(pid):
    """Kills `pid` and every process under it (vesko-film starts each child in a session
    of its own, which a process group's signal would not reach)."""
    for child in child_pids(pid):
        kill_tree(child)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def max_difference(a, b):
    assert len(a) == len(b), (len(a), len(b))
    return max(abs(x - y) for x, y in zip(a, b))


def write_png16(path, width, height, pixels):
    """An RGB PNG at 16 bits per channel from (r, g, b) tuples of 0..65535, row by row."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for r, g, b in pixels[y * width:(y + 1) * width]:
            raw += struct.pack(">HHH", r, g, b)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw))))
        f.write(chunk(b"IEND", b""))


def write_hald_identity(path, level):
    """A Hald CLUT image of `level` that maps every colour to itself, at 16 bits."""
    n = level * level
    pixels = [tuple(round(v * 65535 / (n - 1)) for v in (r, g, b))
              for b in range(n) for g in range(n) for r in range(n)]
    write_png16(path, level ** 3, level ** 3, pixels)
    return path


class BackgroundJob:
    """A command started with `&` in an interactive shell on a terminal of its own, as a
    user starts a long job and goes on typing. The job is not in the terminal's
    foreground: a process of it that reads the terminal, or changes its settings, is
    stopped there (SIGTTIN, SIGTTOU), and the shell then says so."""

    def __init__(self, command, env=None):
        self._leader, follower = pty.openpty()
        script = f"{shlex.join(command)} & wait $!; echo \"job ended: $?\""
        self._shell = subprocess.Popen(["setsid", "--ctty", "sh", "-mc", script],
                                       stdin=follower, stdout=follower, stderr=follower,
                                       env=env)
        os.close(follower)
        self.shown = ""

    def read_until(self, pattern, timeout=30):
        """The match of `pattern` (a compiled regular expression) in what the terminal
        showed, once it is there; None when it is not within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while not pattern.search(self.shown):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._leader], [], [], left)[0]:
                return None
            try:
                data = os.read(self._leader, 4096)
            except OSError:  # the terminal closed with its last process
                data = b""
            if not data:
                return None
            self.shown += data.decode("utf-8", "replace")
        return pattern.search(self.shown)

    def status(self, timeout=60):
        """The job's status as the shell reports it: 128 + the signal that stopped it
        (150 for SIGTTOU), or None when it has not ended within `timeout` seconds."""
        found = self.read_until(re.compile(r"job ended: (\d+)"), timeout)
        return int(found.group(1)) if found else None

    def stopped(self):
        """The names of the job's processes that are stopped (state T)."""
        return [name for _, state, name in self._processes() if state == "T"]

    def _processes(self):
        """(pid, state, name) of every process of the shell's session."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    name, rest = f.read().rsplit(")", 1)
            except OSError:  # it has ended meanwhile
                continue
            fields = rest.split()
            if int(fields[3]) == self._shell.pid:
                found.append((int(pid), fields[0], name.split("(", 1)[1]))
        return found

    def close(self):
        """Ends the job and the shell."""
        for pid, _, _ in self._processes():
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        self._shell.wait()
        os.close(self._leader)


class ClipTests(unittest.TestCase):
    """Tests on clips made once for the whole class, in its own temporary folder."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def clip(self, name, make):
        """The clip `name` in the class's folder, made by `make(path)` the first time."""
        path = os.path.join(self.tmp.name, name)
        if not os.path.exists(path):
            make(path)
            self.assertTrue(os.path.exists(path), name)
        return path
