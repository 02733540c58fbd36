"""vesko-film: films a video file through vesko-gpu in one command.

ffprobe reads the clip, ffmpeg decodes it to RGBA frames with the clip's own colour
matrix and range, vesko-gpu gives them the look, and ffmpeg encodes the result (H.264,
CRF 18, BT.709 by default) with the audio, subtitles and metadata of the input copied
unchanged. The output is written under a temporary name beside OUTPUT and renamed at
the end, so a failure or Ctrl-C leaves no half file.

Where things are found, first match wins:
- vesko-gpu: $VESKO_GPU; beside this command (an installed prefix's bin/); build/ of the
  source tree when run as tools/vesko-film.
- looks: share/vesko-gpu/looks of the installed prefix; looks/ of the source tree.
- ffmpeg and ffprobe: $PATH.
"""
import argparse
import contextlib
import hashlib
import json
import math
import os
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

import vesko_lut

PROG = "vesko-film"
SCALE_FLAGS = "bicubic+accurate_rnd+full_chroma_int"
CRF_CODECS = {"libx264", "libx265", "libvpx", "libvpx-vp9", "libaom-av1", "libsvtav1"}
MP4_LIKE = {".mp4", ".m4v", ".mov"}
TEXT_SUBTITLES = {"mov_text", "subrip", "srt", "ass", "ssa", "webvtt", "text"}
# ffprobe's colour space names -> the scale filter's matrix names.
MATRICES = {"bt709": "bt709", "smpte170m": "bt601", "bt470bg": "bt601", "fcc": "fcc",
            "smpte240m": "smpte240m", "bt2020nc": "bt2020", "bt2020c": "bt2020"}


class FilmError(Exception):
    """A failure reported as one line on standard error, then status 1."""


class Interrupted(Exception):
    """Ctrl-C or SIGTERM."""


# --- Finding things --------------------------------------------------------------------

def find_filter(here):
    env = os.environ.get("VESKO_GPU")
    if env:
        if not os.access(env, os.X_OK):
            raise FilmError(f"VESKO_GPU={env} is not an executable file")
        return env
    for candidate in (os.path.join(here, "vesko-gpu"),
                      os.path.join(here, os.pardir, "build", "vesko-gpu")):
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return os.path.normpath(candidate)
    raise FilmError(f"vesko-gpu not found beside {here} nor in the source tree's build/; "
                    "build it (bash scripts/setup.sh) or set VESKO_GPU to its path")


def find_tool(name):
    path = shutil.which(name)
    if path is None:
        raise FilmError(f"{name} not found on PATH; install ffmpeg (Debian: apt-get install ffmpeg)")
    return path


def looks_dirs(here):
    return [os.path.normpath(os.path.join(here, os.pardir, "share", "vesko-gpu", "looks")),
            os.path.normpath(os.path.join(here, os.pardir, "looks"))]


def list_looks(here):
    """(name, description) of every installed look, sorted by name."""
    for folder in looks_dirs(here):
        if os.path.isdir(folder):
            looks = []
            for entry in sorted(os.listdir(folder)):
                if entry.endswith(".json"):
                    look = read_look_file(os.path.join(folder, entry))
                    looks.append((entry[:-5], look.get("description", "")))
            return looks
    return []


def read_look_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            look = json.load(f)
    except OSError as e:
        raise FilmError(f"cannot read look {path}: {e.strerror}") from None
    except ValueError as e:
        raise FilmError(f"look {path} is not valid JSON: {e}") from None
    if not isinstance(look, dict):
        raise FilmError(f"look {path} must be a JSON object")
    return look


def load_look(choice, here):
    """The settings of a look given by name or as a JSON file: an object with "params"
    (a look, or an init message), or else an object of settings itself."""
    if os.path.sep in choice or choice.endswith(".json") or os.path.isfile(choice):
        path = choice
    else:
        path = None
        for folder in looks_dirs(here):
            candidate = os.path.join(folder, choice + ".json")
            if os.path.isfile(candidate):
                path = candidate
                break
        if path is None:
            names = ", ".join(name for name, _ in list_looks(here)) or "none installed"
            raise FilmError(f"no look named {choice!r}; the looks are: {names}")
    look = read_look_file(path)
    if "params" not in look:
        return finite({k: v for k, v in look.items() if k != "description"}, f"look {path}")
    if not isinstance(look["params"], dict):
        raise FilmError(f"look {path}: \"params\" must be a JSON object")
    return finite(look["params"], f"look {path}")


FLOAT_MAX = 3.4028234663852886e38  # the largest finite 32-bit float


def finite(value, where):
    """`value` with every number JSON can hold: an infinity becomes the largest finite
    32-bit float with its sign, as the filter reads any number beyond that range; NaN
    is refused, naming `where`."""
    if isinstance(value, float):
        if math.isnan(value):
            raise FilmError(f"{where}: NaN is not a number a setting can take")
        return math.copysign(FLOAT_MAX, value) if math.isinf(value) else value
    if isinstance(value, list):
        return [finite(v, where) for v in value]
    if isinstance(value, dict):
        return {k: finite(v, f"{where}, {k}") for k, v in value.items()}
    return value


def parse_set(text):
    """KEY=VALUE with VALUE read as JSON; a value that is not JSON is taken as a string
    (fade-color=warm)."""
    key, sep, value = text.partition("=")
    if not sep or not key:
        raise FilmError(f"--set {text!r}: write KEY=VALUE, e.g. --set grain-iso=800")
    try:
        parsed = json.loads(value)
    except ValueError:
        return key, value
    return key, finite(parsed, f"--set {key}")


def parse_time(text):
    """Seconds from "12.5", "1:02.5" or "0:01:02.5"."""
    try:
        parts = [float(p) for p in text.split(":")]
    except ValueError:
        parts = []
    if not parts or len(parts) > 3 or any(p < 0 or not math.isfinite(p) for p in parts):
        raise FilmError(f"--start {text!r}: give seconds (12.5) or [HH:]MM:SS[.ms]")
    seconds = 0.0
    for p in parts:
        seconds = seconds * 60 + p
    return seconds


# --- Probing ---------------------------------------------------------------------------

class Clip:
    """What the film needs to know about the input's first video stream."""

    def __init__(self, path, info):
        streams = info.get("streams", [])
        video = [s for s in streams if s.get("codec_type") == "video"
                 and not s.get("disposition", {}).get("attached_pic")]
        if not video:
            raise FilmError(f"{path} has no video stream")
        v = video[0]
        self.path = path
        self.stored_width, self.stored_height = int(v["width"]), int(v["height"])
        self.rotation = 0
        for side in v.get("side_data_list", []):
            if "rotation" in side:
                self.rotation = int(side["rotation"])
        if "rotate" in v.get("tags", {}):
            self.rotation = int(v["tags"]["rotate"])
        turned = self.rotation % 180 != 0
        # Decoding turns the picture upright, so the filter sees the displayed size.
        self.width, self.height = ((self.stored_height, self.stored_width) if turned
                                   else (self.stored_width, self.stored_height))
        self.rate = _frame_rate(v)
        if self.rate is None:
            raise FilmError(f"{path}: the video stream has no frame rate")
        sar = _ratio(v.get("sample_aspect_ratio"))
        if sar is not None and turned:
            sar = 1 / sar
        self.sar = sar if sar is not None and sar != 1 else None
        self.pix_fmt = v.get("pix_fmt", "")
        self.matrix = MATRICES.get(v.get("color_space", ""))
        if self.matrix is None:
            hd = self.stored_width >= 1280 or self.stored_height > 576
            self.matrix = "bt709" if hd else "bt601"
        full = v.get("color_range") == "pc" or self.pix_fmt.startswith("yuvj")
        self.range = "pc" if full else "tv"
        # Where the video starts on the file's time line, which seeking counts from.
        self.offset = max(0.0, (_number(v.get("start_time")) or 0.0)
                          - (_number(info.get("format", {}).get("start_time")) or 0.0))
        duration = _number(v.get("duration")) or _number(info.get("format", {}).get("duration"))
        self.duration = duration
        self.frames = None
        if str(v.get("nb_frames", "")).isdigit() and int(v["nb_frames"]) > 0:
            self.frames = int(v["nb_frames"])
        elif str(v.get("nb_read_packets", "")).isdigit():
            self.frames = int(v["nb_read_packets"])
        elif duration:
            self.frames = max(1, round(duration * float(self.rate)))
        self.audio = [s for s in streams if s.get("codec_type") == "audio"]
        self.subtitles = [s for s in streams if s.get("codec_type") == "subtitle"]

    def first_index(self, seconds):
        """The number, from 0, of the first frame at or after `seconds`."""
        if seconds <= 0:
            return 0
        return max(0, math.ceil((seconds - self.offset) * float(self.rate) - 1e-6))

    def seek_point(self, index):
        """A time for ffmpeg's -ss that decoding starts exactly at frame `index`:
        half a frame before it, which no rounding of time stamps can cross."""
        return 0.0 if index == 0 else self.offset + (index - 0.5) / float(self.rate)


def _ratio(text):
    if not text or ":" not in text and "/" not in text:
        return None
    a, _, b = text.replace("/", ":").partition(":")
    try:
        a, b = int(a), int(b)
    except ValueError:
        return None
    return Fraction(a, b) if a > 0 and b > 0 else None


def _frame_rate(stream):
    real = _ratio(stream.get("r_frame_rate"))
    average = _ratio(stream.get("avg_frame_rate"))
    # A timestamp grid far above the average rate is a variable-rate clip's time base.
    if real is not None and (average is None or real <= 2 * average):
        return real
    return average or real


def _number(text):
    """A positive finite number from ffprobe's text, else None."""
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) and value > 0 else None


def probe(ffprobe, path, count_frames=False):
    if not os.path.exists(path):
        raise FilmError(f"input not found: {path}")
    if os.path.isdir(path):
        raise FilmError(f"input is a folder, not a video file: {path}")
    command = [ffprobe, "-v", "error", "-show_streams", "-show_format", "-of", "json"]
    if count_frames:
        command += ["-count_packets"]
    result = subprocess.run(command + [path], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise FilmError(f"cannot read {path}: {first_line(result.stderr)}")
    return Clip(path, json.loads(result.stdout))


def first_line(text):
    for line in text.splitlines():
        line = line.strip()
        if line:
            # "[libx264 @ 0x55d0c0a8e2c0] width not divisible by 2" -> "[libx264] ..."
            if line.startswith("[") and " @ 0x" in line.split("]", 1)[0]:
                line = line.split(" @ 0x", 1)[0] + "]" + line.split("]", 1)[1]
            return line
    return "no message"


# --- ffmpeg command lines --------------------------------------------------------------

def decode_command(ffmpeg, clip, start=0.0, frames=None):
    """Raw RGBA frames of the clip on standard output, upright, frame for frame."""
    command = [ffmpeg, "-nostdin", "-v", "error"]
    if start > 0:
        command += ["-ss", f"{start:.6f}"]
    command += ["-i", clip.path, "-map", "0:v:0"]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    command += ["-vf", f"scale=in_color_matrix={clip.matrix}:in_range={clip.range}"
                       f":flags={SCALE_FLAGS},format=rgba",
                "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"]
    return command


def encode_video_options(args, clip):
    """The output options of the video stream: colour conversion, codec, tags."""
    filters = [f"scale=out_color_matrix=bt709:out_range=tv:flags={SCALE_FLAGS}",
               f"format={args.pix_fmt}"]
    if clip.sar is not None:
        filters.append(f"setsar={clip.sar.numerator}/{clip.sar.denominator}")
    options = ["-vf", ",".join(filters), "-c:v", args.codec]
    if args.crf is not None or args.codec in CRF_CODECS:
        options += ["-crf", str(args.crf if args.crf is not None else 18)]
    if args.preset:
        options += ["-preset", args.preset]
    options += ["-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                "-color_range", "tv", "-fps_mode", "passthrough"]
    options += shlex.split(args.encoder_args or "")
    return options


def source_streams_options(clip, output, start, frames):
    """The input options and maps that copy audio, subtitles and metadata from the
    input clip as input 1 of the encoder, cut to the filmed range."""
    inputs = []
    if start > 0:
        inputs += ["-ss", f"{start:.6f}"]
    if frames is not None and (start > 0 or frames != clip.frames):
        inputs += ["-t", f"{float(frames / clip.rate):.6f}"]
    inputs += ["-i", clip.path]
    maps = ["-map", "1:a?", "-c:a", "copy", "-map_metadata", "1", "-map_metadata:s:v:0", "1:s:v:0"]
    # Naming one stream's metadata turns off ffmpeg's copying for the others.
    for i in range(len(clip.audio)):
        maps += [f"-map_metadata:s:a:{i}", f"1:s:a:{i}"]
    for i in range(len(clip.subtitles)):
        maps += [f"-map_metadata:s:s:{i}", f"1:s:s:{i}"]
    if start > 0:
        # Seeking lands on the video's key frame before the start; copied packets from
        # there to the start would play before the first frame.
        maps += ["-copypriorss", "0"]
    if clip.subtitles:
        maps += ["-map", "1:s?"]
        ext = os.path.splitext(output)[1].lower()
        codecs = {s.get("codec_name", "") for s in clip.subtitles}
        if ext in MP4_LIKE and codecs - {"mov_text"}:
            unsupported = codecs - TEXT_SUBTITLES
            if unsupported:
                raise FilmError(f"{clip.path} has {', '.join(sorted(unsupported))} subtitles, "
                                f"which {ext} cannot hold; write a .mkv")
            maps += ["-c:s", "mov_text"]  # the one subtitle format MP4 holds
        else:
            maps += ["-c:s", "copy"]
    return inputs, maps


# --- Child processes -------------------------------------------------------------------

class Children:
    """The child processes of one run; each in its own process group so that Ctrl-C
    reaches this program only, which then stops them."""

    def __init__(self):
        self.procs = []  # (name, Popen, stderr file)
        self.stop_signals = {}

    def start(self, name, command, stop_signal=signal.SIGTERM, **kwargs):
        """Starts a child; `stop_signal` is what stop() sends it first (GNU parallel
        ends its jobs at once on SIGINT, but lets them finish on SIGTERM)."""
        err = tempfile.TemporaryFile()
        proc = subprocess.Popen(command, stderr=err, start_new_session=True, **kwargs)
        self.procs.append((name, proc, err))
        self.stop_signals[proc.pid] = stop_signal
        return proc

    def message(self, name):
        """The first line that the child `name` wrote on standard error."""
        return first_line(self.stderr(name))

    def stderr(self, name):
        for n, _, err in self.procs:
            if n == name:
                err.seek(0)
                return err.read().decode("utf-8", "replace")
        return ""

    def status(self, name):
        for n, proc, _ in self.procs:
            if n == name:
                return proc.returncode
        return None

    def stop(self):
        """Ends every child that still runs and waits for all of them."""
        for _, proc, _ in self.procs:
            if proc.poll() is None:
                try:
                    proc.send_signal(self.stop_signals[proc.pid])
                except ProcessLookupError:
                    pass
        # A child blocked on one of our pipes sees the signal only when its read or
        # write returns: closing our ends makes them return.
        self.close_pipes()
        deadline = time.monotonic() + 5
        for _, proc, _ in self.procs:
            try:
                proc.wait(max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)  # with whatever it started
                except ProcessLookupError:
                    pass
                proc.wait()

    def wait(self):
        for _, proc, _ in self.procs:
            proc.wait()

    def close_pipes(self):
        for _, proc, _ in self.procs:
            for stream in (proc.stdin, proc.stdout):
                if stream is not None:
                    try:
                        stream.close()
                    except OSError:
                        pass

    def close(self):
        self.close_pipes()
        for _, _, err in self.procs:
            err.close()


class Progress:
    """"frame 120/480  12.3 fps  0:29 left" on standard error, only on a terminal."""

    def __init__(self, total, enabled, label="frame"):
        self.total = total
        self.enabled = enabled
        self.label = label
        self.started = time.monotonic()
        self.shown = 0.0

    def chunks(self, done, count):
        if self.enabled:
            sys.stderr.write(f"\rchunks done {done}/{count}\x1b[K")
            sys.stderr.flush()

    def update(self, done, final=False):
        if not self.enabled:
            return
        now = time.monotonic()
        if not final and now - self.shown < 0.25:
            return
        self.shown = now
        elapsed = max(now - self.started, 1e-6)
        fps = done / elapsed
        line = (f"{self.label} {done}" + (f"/{self.total}" if self.total else "")
                + f"  {fps:.1f} fps")
        if self.total and not final and fps > 0:
            left = max(0, self.total - done) / fps
            line += f"  {int(left // 60)}:{int(left % 60):02d} left"
        elif final:
            line += f"  {int(elapsed // 60)}:{int(elapsed % 60):02d}"
        sys.stderr.write("\r" + line + "\x1b[K" + ("\n" if final else ""))
        sys.stderr.flush()


def write_init(path, message):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(message, f, allow_nan=False)  # never NaN or Infinity, which are not JSON
        f.write("\n")


def filter_frames(children, clip, decoder, filter_cmd, sink, progress):
    """Decoder -> filter -> this process -> sink (a Popen taking frames on stdin, or a
    list that collects them); without a filter command the decoded frames go to the
    sink as they are. Returns the number of frames passed on; raises FilmError naming
    the child that failed first."""
    frame_size = clip.width * clip.height * 4
    dec = children.start("decode", decoder, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if filter_cmd is None:
        flt = dec
    else:
        flt = children.start("filter", filter_cmd, stdin=dec.stdout, stdout=subprocess.PIPE)
        dec.stdout.close()  # the filter holds the only read end now
    done = 0
    sink_broke = False
    while True:
        frame = flt.stdout.read(frame_size)
        if len(frame) < frame_size:
            break
        if isinstance(sink, list):
            sink.append(frame)
        else:
            try:
                sink.stdin.write(frame)
            except (BrokenPipeError, ValueError):
                sink_broke = True
                break
        done += 1
        progress.update(done)
    if sink_broke:
        children.stop()
        raise FilmError(f"encoding failed: {children.message('encode')}")
    flt.wait()
    dec.wait()
    if filter_cmd is not None and flt.returncode != 0:
        children.stop()
        raise FilmError(f"vesko-gpu: {children.message('filter')}")
    if dec.returncode != 0:
        children.stop()
        raise FilmError(f"decoding {clip.path} failed: {children.message('decode')}")
    return done


# --- The commands ----------------------------------------------------------------------

def settings(args, here):
    params = load_look(args.look, here) if args.look else {}
    for text in args.set or []:
        key, value = parse_set(text)
        params[key] = value
    return params


def init_message(args, clip, here, ffmpeg, ffprobe, first=0):
    """The init message for filming from frame `first` (from 0) on: its grain and shake
    are those that a film of the whole clip has there."""
    message = {"width": clip.width, "height": clip.height, "params": settings(args, here)}
    if args.lut:
        try:
            message["lut"] = vesko_lut.init_list(vesko_lut.load(args.lut, ffmpeg, ffprobe))
        except vesko_lut.LutError as e:
            raise FilmError(str(e)) from None
    if first > 0:
        message["first-frame"] = first + 1
    return message


def temporary_beside(path):
    folder, name = os.path.split(os.path.abspath(path))
    stem, ext = os.path.splitext(name)
    return os.path.join(folder, f".{stem}.part-{os.getpid()}{ext}")


STDOUT = "/dev/stdout"  # what a child or open() writes to for the path "-"


def is_special(path):
    """A device, a pipe or a socket: written where it is, never renamed over or removed."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return False
    return not stat.S_ISREG(mode) and not stat.S_ISDIR(mode)


def check_output(path, overwrite, input_path, option="OUTPUT"):
    """Refuses an output path that would destroy a file: the input itself (through any
    link), a folder, or an existing regular file without --overwrite."""
    if path == "-":
        return
    if os.path.exists(path) and os.path.exists(input_path) and os.path.samefile(path, input_path):
        raise FilmError(f"{option} {path} is the input; give another name")
    if os.path.isdir(path):
        raise FilmError(f"{option} {path} is a folder; give a file name")
    if os.path.isfile(path) and not overwrite:
        raise FilmError(f"{path} exists; pass --overwrite to replace it")
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder):
        raise FilmError(f"the folder of {option} does not exist: {folder}")


@contextlib.contextmanager
def atomic_output(path, overwrite=True):
    """Yields the name to write `path` under. A regular file is written under a hidden
    temporary name beside it and renamed to `path` only when the block succeeds, so a
    failure or Ctrl-C leaves no half file; without `overwrite`, a file that appeared at
    `path` meanwhile is refused. "-" (standard output) and a device, pipe or socket are
    written in place and never renamed over or removed."""
    if path == "-":
        yield STDOUT
        return
    if is_special(path):
        yield path
        return
    # Through a link, the file it points to is replaced and the link kept.
    target = os.path.realpath(path) if os.path.islink(path) else path
    temporary = temporary_beside(target)
    try:
        yield temporary
        if not overwrite and os.path.lexists(target):
            raise FilmError(f"{path} appeared meanwhile; pass --overwrite to replace it")
        os.replace(temporary, target)
    finally:
        if os.path.lexists(temporary):
            os.unlink(temporary)


def film_range(args, clip):
    """(seconds to start at, number of the first frame from 0, frame count or None for
    all the rest) of the part of the clip to film."""
    start = parse_time(args.start) if args.start else 0.0
    first = clip.first_index(start)
    total = None if clip.frames is None else max(0, clip.frames - first)
    if args.frames is not None:
        total = args.frames if total is None else min(args.frames, total)
    if total == 0:
        raise FilmError(f"{args.input} has no frames after --start {args.start}")
    return start, first, total


def film(args, here, ffmpeg, ffprobe, filter_path, work):
    chunked = args.chunks is not None
    clip = probe(ffprobe, args.input, count_frames=chunked)
    start, first, total = film_range(args, clip)
    odd = clip.width % 2 or clip.height % 2
    if args.pix_fmt is None:
        args.pix_fmt = "yuv444p" if odd else "yuv420p"
    elif odd and any(tag in args.pix_fmt for tag in ("420", "422", "411", "410", "nv")):
        raise FilmError(f"--pix-fmt {args.pix_fmt} needs an even frame size, and "
                        f"{clip.width}x{clip.height} is not; use --pix-fmt yuv444p")
    message = init_message(args, clip, here, ffmpeg, ffprobe, first)

    inputs, maps = source_streams_options(clip, args.output, start, total)
    children = Children()
    progress = Progress(total, sys.stderr.isatty() and not args.quiet)
    chunk_dir = None
    succeeded = False
    try:
        with atomic_output(args.output, args.overwrite) as target:
            encoder = ([ffmpeg, "-v", "error"] + raw_input_options(clip) + inputs
                       + ["-map", "0:v:0"] + maps + encode_video_options(args, clip)
                       + muxer_options(args.output) + ["-y", target])
            if chunked:
                # Every chunk is filtered first; only then does the encoder start.
                chunk_dir = make_chunk_dir(args)
                files = render_chunks(args, here, clip, message, first, total, chunk_dir,
                                      progress)
                decoder = join_command(ffmpeg, files, chunk_dir)
                filter_cmd = None
                progress = Progress(total, progress.enabled, "joining")
            else:
                init_path = os.path.join(work, "init.json")
                write_init(init_path, message)
                decoder = decode_command(ffmpeg, clip, start, args.frames)
                filter_cmd = [filter_path, init_path]
            # Standard output is the encoder's own when OUTPUT is "-".
            enc = children.start("encode", encoder, stdin=subprocess.PIPE)
            done = filter_frames(children, clip, decoder, filter_cmd, enc, progress)
            try:
                enc.stdin.close()
            except BrokenPipeError:
                pass  # the encoder has gone: its status says why
            enc.wait()
            if enc.returncode != 0:
                raise FilmError(f"encoding failed: {children.message('encode')}")
            if done == 0:
                raise FilmError(f"{args.input}: no frame was decoded")
            if os.path.isfile(target):
                written = probe(ffprobe, target, count_frames=True).frames
                if written != done:
                    raise FilmError(f"the encoder wrote {written} frames of {done}; "
                                    "nothing written")
        succeeded = True
        progress.update(done, final=True)
    finally:
        children.stop()
        children.close()
        if chunk_dir is not None and (succeeded or not args.work_dir):
            shutil.rmtree(chunk_dir, ignore_errors=True)


def muxer_options(path):
    """A path without an extension ("-", a device, a pipe) gets Matroska, which streams."""
    return [] if os.path.splitext(path)[1] else ["-f", "matroska"]


def raw_input_options(clip):
    """ffmpeg's input options for the clip's frames as raw RGBA on standard input."""
    return ["-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", f"{clip.width}x{clip.height}",
            "-framerate", f"{clip.rate.numerator}/{clip.rate.denominator}", "-i", "pipe:0"]


# --- Chunks ----------------------------------------------------------------------------
#
# The frames to film are split into contiguous chunks. GNU parallel runs one worker
# (vesko-film --render-chunk JOB N) per chunk, on this machine or over ssh on others;
# each decodes its frames exactly, filters them with the matching "first-frame", and
# writes them losslessly (FFV1, RGB) to the chunk folder, which every host must see at
# the same path. A failed chunk is tried once more; then the run stops. The chunks are
# then decoded in order and encoded once, as one run's frames would be.

CHUNK_CODEC = ["-c:v", "ffv1", "-pix_fmt", "bgr0"]


def make_chunk_dir(args):
    """A fresh hidden folder beside OUTPUT; or, with --work-dir, DIR/NAME.chunks, which
    outlives a failed run so that the next run with the same job reuses its chunks."""
    in_place = args.output == "-" or is_special(args.output)
    stem = "stdout" if args.output == "-" else os.path.splitext(os.path.basename(args.output))[0]
    if not args.work_dir:
        # Never beside a device or a pipe (in /dev, say): in the temporary folder.
        beside = tempfile.gettempdir() if in_place else os.path.dirname(os.path.abspath(args.output))
        return tempfile.mkdtemp(prefix=f".{stem}.chunks-", dir=beside)
    if not os.path.isdir(args.work_dir):
        raise FilmError(f"--work-dir {args.work_dir} is not a folder")
    folder = os.path.join(os.path.abspath(args.work_dir), f"{stem}.chunks")
    if os.path.lexists(folder) and not os.path.isdir(folder):
        raise FilmError(f"{folder} is in the way of the chunks and is not a folder")
    os.makedirs(folder, exist_ok=True)
    return folder


def chunk_ranges(first, total, count):
    """(number of the first frame from 0, frame count) of each of `count` contiguous
    chunks of `total` frames from `first`; the first chunks take one frame more when
    the frames do not divide evenly."""
    count = min(count, total)
    size, extra = divmod(total, count)
    ranges = []
    for i in range(count):
        frames = size + (1 if i < extra else 0)
        ranges.append((first, frames))
        first += frames
    return ranges


def chunk_file(chunk_dir, number):
    return os.path.join(chunk_dir, f"chunk-{number:04d}.mkv")


def render_chunks(args, here, clip, message, first, total, chunk_dir, progress):
    """Runs the chunks through GNU parallel; returns their files in order."""
    parallel = shutil.which("parallel")
    if parallel is None:
        raise FilmError("GNU parallel not found on PATH; --chunks needs it "
                        "(Debian: apt-get install parallel)")
    if total is None:
        raise FilmError(f"{args.input}: the frame count is unknown, so it cannot be split; "
                        "film it without --chunks")
    ranges = chunk_ranges(first, total, args.chunks)
    base = {k: v for k, v in message.items() if k != "first-frame"}
    # The settings and LUT are in each chunk's init file; their digest here tells a
    # job with another look from this one.
    look = hashlib.sha256(json.dumps(base, sort_keys=True).encode()).hexdigest()
    job = {"input": os.path.abspath(clip.path), "width": clip.width, "height": clip.height,
           "rate": [clip.rate.numerator, clip.rate.denominator], "matrix": clip.matrix,
           "range": clip.range, "look": look, "chunks": []}
    last = len(ranges)
    for number, (index, frames) in enumerate(ranges, start=1):
        init_path = os.path.join(chunk_dir, f"chunk-{number:04d}.init.json")
        # The last chunk of a film to the end of the clip reads to the end, so that no
        # frame is lost to a frame count that is short by one.
        to_end = number == last and args.frames is None
        job["chunks"].append({"seek": clip.seek_point(index), "init": init_path,
                              "frames": None if to_end else frames,
                              "output": chunk_file(chunk_dir, number)})
    job_path = os.path.join(chunk_dir, "job.json")
    if read_json(job_path) != job:
        # Another job was here: none of its chunks is ours.
        for entry in os.listdir(chunk_dir):
            if entry.startswith("chunk-"):
                os.unlink(os.path.join(chunk_dir, entry))
        for number, (index, _) in enumerate(ranges, start=1):
            write_init(job["chunks"][number - 1]["init"], dict(base, **{"first-frame": index + 1}))
        write_init(job_path, job)
    todo = [n for n in range(1, last + 1) if not os.path.exists(chunk_file(chunk_dir, n))]
    for n in todo:  # what an earlier run's failure said is no longer news
        if os.path.exists(chunk_file(chunk_dir, n) + ".error"):
            os.unlink(chunk_file(chunk_dir, n) + ".error")
    if args.plan:
        raise Planned(job_path, todo)

    command = [parallel, "--quote", "--retries", "2", "--halt", "now,fail=1",
               "--joblog", os.path.join(chunk_dir, "joblog")]
    if args.jobs is not None:
        command += ["--jobs", str(args.jobs)]
    if args.hosts:
        command += ["--sshlogin", args.hosts]
    command += [os.path.join(here, "vesko-film"), "--render-chunk", job_path, "{}", ":::"]
    command += [str(n) for n in todo]
    children = Children()
    try:
        if not todo:  # all there from an earlier run
            return [chunk_file(chunk_dir, n) for n in range(1, last + 1)]
        proc = children.start("parallel", command, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stop_signal=signal.SIGINT)
        while proc.poll() is None:
            done = sum(os.path.exists(chunk_file(chunk_dir, n)) for n in range(1, last + 1))
            progress.chunks(done, last)
            time.sleep(0.2)
        if proc.returncode != 0:
            raise FilmError(chunk_failure(chunk_dir, last, children.stderr("parallel")))
    finally:
        children.stop()
        children.close()
    progress.chunks(last, last)
    return [chunk_file(chunk_dir, n) for n in range(1, last + 1)]


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


class Planned(Exception):
    """--plan: the job is written; the chunks are for someone else to run."""

    def __init__(self, job_path, todo):
        super().__init__(job_path)
        self.job_path, self.todo = job_path, todo


def chunk_failure(chunk_dir, count, parallel_stderr):
    """The message for a run whose chunks did not all succeed."""
    # What the job said (ssh, for one) rather than GNU parallel's own notes.
    own = [line for line in parallel_stderr.splitlines() if not line.startswith("parallel: ")]
    parallel_message = first_line("\n".join(own) or parallel_stderr)
    for number in range(1, count + 1):
        path = chunk_file(chunk_dir, number) + ".error"
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                reason = f.read().strip()
            return f"chunk {number} of {count} failed, also when tried again: {reason}"
    # No worker said why (it could not start, or ssh failed): the job log tells which.
    try:
        with open(os.path.join(chunk_dir, "joblog"), encoding="utf-8") as f:
            for line in f.readlines()[1:]:
                fields = line.rstrip("\n").split("\t")
                if len(fields) > 8 and fields[6] != "0":
                    number = fields[8].split()[-1]
                    return (f"chunk {number} of {count} failed on host {fields[1]} with status "
                            f"{fields[6]}: {parallel_message}")
    except OSError:
        pass
    return f"GNU parallel failed: {parallel_message}"


def join_command(ffmpeg, files, chunk_dir):
    """The chunks' frames in order, as raw RGBA on standard output."""
    listing = os.path.join(chunk_dir, "chunks.txt")
    with open(listing, "w", encoding="utf-8") as f:
        for path in files:
            escaped = path.replace("'", "'\\''")
            f.write(f"file '{escaped}'\n")
    return [ffmpeg, "-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i", listing,
            "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba",
            "pipe:1"]


def render_chunk(job_path, number, here):
    """One chunk, as GNU parallel runs it: its frames filtered into its lossless file.
    A failure is also written beside that file, for the run to report."""
    with open(job_path, encoding="utf-8") as f:
        job = json.load(f)
    chunk = job["chunks"][number - 1]
    output = chunk["output"]
    try:
        ffmpeg = find_tool("ffmpeg")
        filter_path = find_filter(here)
        clip = Source(job)
        children = Children()
        try:
            with atomic_output(output) as temporary:
                encoder = ([ffmpeg, "-v", "error"] + raw_input_options(clip) + CHUNK_CODEC
                           + ["-y", temporary])
                enc = children.start("encode", encoder, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL)
                decoder = decode_command(ffmpeg, clip, chunk["seek"], chunk["frames"])
                done = filter_frames(children, clip, decoder, [filter_path, chunk["init"]], enc,
                                     Progress(None, False))
                try:
                    enc.stdin.close()
                except BrokenPipeError:
                    pass
                enc.wait()
                if enc.returncode != 0:
                    raise FilmError(f"encoding the chunk failed: {children.message('encode')}")
                if done == 0 or chunk["frames"] is not None and done != chunk["frames"]:
                    raise FilmError(f"decoded {done} frames, {chunk['frames']} expected")
        finally:
            children.stop()
            children.close()
    except FilmError as e:
        with open(output + ".error", "w", encoding="utf-8") as f:
            f.write(f"{e}\n")
        raise
    if os.path.exists(output + ".error"):
        os.unlink(output + ".error")  # an earlier try failed, this one did not


class Source:
    """What decoding a chunk needs to know of the clip, from the job file."""

    def __init__(self, job):
        self.path = job["input"]
        self.width, self.height = job["width"], job["height"]
        self.rate = Fraction(*job["rate"])
        self.matrix, self.range = job["matrix"], job["range"]


def preview(args, here, ffmpeg, ffprobe, filter_path, work):
    """One frame, original on the left, filtered on the right, as a PNG."""
    clip = probe(ffprobe, args.input)
    index = clip.first_index(parse_time(args.start)) if args.start else (clip.frames or 1) // 2
    start = clip.seek_point(index)
    message = init_message(args, clip, here, ffmpeg, ffprobe, index)
    init_path = os.path.join(work, "init.json")
    write_init(init_path, message)
    frames = []
    children = Children()
    try:
        filter_frames(children, clip, decode_command(ffmpeg, clip, start, 1),
                      [filter_path, init_path], frames, Progress(None, False))
        original = subprocess.run(decode_command(ffmpeg, clip, start, 1),
                                  capture_output=True, stdin=subprocess.DEVNULL).stdout
    finally:
        children.stop()
        children.close()
    if not frames:
        raise FilmError(f"{args.input} has no frame at {args.start or 'its middle'}")
    row = clip.width * 4
    side_by_side = b"".join(original[y * row:(y + 1) * row] + frames[0][y * row:(y + 1) * row]
                            for y in range(clip.height))
    with atomic_output(args.preview, args.overwrite) as target:
        codec = [] if os.path.splitext(args.preview)[1] else ["-c:v", "png"]
        result = subprocess.run(
            [ffmpeg, "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
             "-video_size", f"{2 * clip.width}x{clip.height}", "-i", "pipe:0",
             "-frames:v", "1", "-pix_fmt", "rgb24", *codec, "-f", "image2", "-y", target],
            input=side_by_side, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise FilmError(f"writing {args.preview} failed: "
                            f"{first_line(result.stderr.decode('utf-8', 'replace'))}")


def write_init_file(args, here, ffmpeg, ffprobe):
    clip = probe(ffprobe, args.input)
    first = clip.first_index(parse_time(args.start)) if args.start else 0
    message = init_message(args, clip, here, ffmpeg, ffprobe, first)
    with atomic_output(args.write_init, args.overwrite) as target:
        write_init(target, message)


def parser():
    p = argparse.ArgumentParser(
        prog=PROG,
        usage="%(prog)s INPUT OUTPUT [options]\n"
              "       %(prog)s INPUT --preview FRAME.png [options]\n"
              "       %(prog)s INPUT --write-init FILE [options]\n"
              "       %(prog)s --looks",
        description="Films a video file through vesko-gpu: decodes it, gives it the look, "
                    "encodes it, and copies its audio, subtitles and metadata.")
    p.add_argument("input", nargs="?", metavar="INPUT")
    p.add_argument("output", nargs="?", metavar="OUTPUT")
    look = p.add_argument_group("the look")
    look.add_argument("--look", metavar="NAME|FILE.json",
                      help="a named look (see --looks) or a JSON file of settings")
    look.add_argument("--set", action="append", metavar="KEY=VALUE",
                      help="one setting, VALUE read as JSON (repeatable; after --look): "
                           "--set grain-iso=800 --set no-bloom=true --set fade-color=warm")
    look.add_argument("--lut", metavar="FILE",
                      help="a 3D LUT: a .cube file or a Hald CLUT image (.png, .tif)")
    look.add_argument("--looks", action="store_true", help="list the named looks and exit")
    part = p.add_argument_group("what to film")
    part.add_argument("--start", metavar="TIME", help="start here: seconds or [HH:]MM:SS[.ms]")
    part.add_argument("--frames", type=int, metavar="N", help="film at most N frames")
    part.add_argument("--preview", metavar="FRAME.png",
                      help="film one frame (at --start, else the middle of the clip) and write "
                           "it beside the original as a PNG; no video is written")
    part.add_argument("--write-init", metavar="FILE",
                      help="write the init message that a host would give vesko-gpu for this "
                           "clip ('-' for standard output) and exit")
    enc = p.add_argument_group("encoding")
    enc.add_argument("--codec", default="libx264", help="video encoder (default libx264)")
    enc.add_argument("--crf", type=int, help="quality for x264 and similar (default 18)")
    enc.add_argument("--preset", help="encoder preset, e.g. slow")
    enc.add_argument("--pix-fmt", metavar="FORMAT",
                     help="pixel format (default yuv420p; yuv444p for an odd frame size)")
    enc.add_argument("--encoder-args", metavar="'ARGS'",
                     help="extra ffmpeg output options, e.g. '-tune film -movflags +faststart'")
    run = p.add_argument_group("running")
    run.add_argument("--overwrite", action="store_true", help="replace an existing OUTPUT, --preview or --write-init file")
    run.add_argument("--quiet", action="store_true", help="no progress line")
    many = p.add_argument_group("in chunks, on several processes or machines (GNU parallel)")
    many.add_argument("--chunks", type=int, metavar="N",
                      help="split the frames into N chunks, filtered by one process each "
                           "and joined losslessly before the one encode")
    many.add_argument("--jobs", type=int, metavar="J",
                      help="chunks at once on each machine (default: one per processor core)")
    many.add_argument("--hosts", metavar="HOSTS",
                      help="GNU parallel's --sshlogin, e.g. ':,render1,4/render2' (':' is this "
                           "machine); INPUT, OUTPUT's folder or --work-dir, and vesko-film "
                           "must be at the same paths on every host")
    many.add_argument("--work-dir", metavar="DIR",
                      help="where the chunks go (default: beside OUTPUT); kept there after a "
                           "failure, and finished chunks are reused by the next run")
    many.add_argument("--plan", action="store_true",
                      help="with --work-dir: write the chunk job, print the command of each "
                           "chunk (for a batch scheduler) and exit; the same command without "
                           "--plan then joins the chunks")
    p.add_argument("--render-chunk", nargs=2, metavar=("JOB", "N"), help=argparse.SUPPRESS)
    return p


def run(argv, here):
    p = parser()
    args = p.parse_args(argv)
    if args.render_chunk:
        render_chunk(args.render_chunk[0], int(args.render_chunk[1]), here)
        return 0
    if args.looks:
        for name, description in list_looks(here):
            print(f"{name:<20} {description}")
        return 0
    if args.input is None:
        p.error("INPUT is missing")
    modes = sum(x is not None for x in (args.output, args.preview, args.write_init))
    if modes != 1:
        p.error("give exactly one of OUTPUT, --preview FRAME.png or --write-init FILE")
    for option in ("frames", "chunks", "jobs"):
        if getattr(args, option) is not None and getattr(args, option) < 1:
            p.error(f"--{option} must be 1 or more")
    if (args.jobs or args.hosts or args.work_dir or args.plan) and not args.chunks:
        p.error("--jobs, --hosts, --work-dir and --plan go with --chunks")
    if args.plan and not args.work_dir:
        p.error("--plan needs --work-dir, a folder that the machines running the chunks share")
    if args.chunks and not args.output:
        p.error("--chunks films a video: give OUTPUT")
    ffmpeg, ffprobe = find_tool("ffmpeg"), find_tool("ffprobe")
    if args.write_init:
        check_output(args.write_init, args.overwrite, args.input, "--write-init")
        write_init_file(args, here, ffmpeg, ffprobe)
        return 0
    if args.preview:
        check_output(args.preview, args.overwrite, args.input, "--preview")
    else:
        check_output(args.output, args.overwrite, args.input)
    filter_path = find_filter(here)
    with tempfile.TemporaryDirectory(prefix="vesko-film-") as work:
        if args.preview:
            preview(args, here, ffmpeg, ffprobe, filter_path, work)
            return 0
        try:
            film(args, here, ffmpeg, ffprobe, filter_path, work)
        except Planned as plan:
            command = shlex.join([os.path.join(here, "vesko-film"), "--render-chunk",
                                  plan.job_path])
            if plan.todo:
                print(f"chunks to render: {' '.join(map(str, plan.todo))}")
                print(f"each with: {command} N")
            else:
                print("every chunk is rendered")
            print("then the same command without --plan joins them into OUTPUT")
    return 0


def main(argv, here):
    def interrupted(signum, frame):
        # Once is enough: the clean-up that follows must not be cut short.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        raise Interrupted()

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        return run(argv, here)
    except FilmError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except Interrupted:
        newline = "\n" if sys.stderr.isatty() else ""
        print(f"{newline}{PROG}: interrupted; nothing written", file=sys.stderr)
        return 130
