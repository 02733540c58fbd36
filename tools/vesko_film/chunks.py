"""Chunks. The frames to film are split into contiguous ranges. GNU parallel runs one
worker (vesko-film --render-chunk JOB N) per chunk, on this machine or over ssh on
others; each decodes its frames exactly, filters them with the matching "first-frame",
and writes them losslessly (FFV1, RGB at the frames' 8 or 16 bits) to the chunk folder,
which every host must see at the same path. A failed chunk is tried once more; then the
run stops. The chunks are then decoded in order and encoded once, as one run's frames
would be."""
import contextlib
import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from . import colour
from .children import Children, Progress
from .errors import FilmError, first_line
from .ffmpeg import FRAMES_INPUT, chunk_codec, decode_command
from .formats import frame_size
from .output import atomic_output, in_place, write_json
from .pipeline import filter_frames, finish_encoder
from .probe import fast_seek_lands
from .programs import Programs


def output_stem(args):
    return "stdout" if args.output == "-" else os.path.splitext(os.path.basename(args.output))[0]


def work_dir_folder(args):
    """DIR/NAME.chunks of --work-dir DIR, made if need be; it outlives a failed run so
    that the next run of the same job reuses its chunks."""
    if not os.path.isdir(args.work_dir):
        raise FilmError(f"--work-dir {args.work_dir} is not a folder")
    folder = os.path.join(os.path.abspath(args.work_dir), f"{output_stem(args)}.chunks")
    if os.path.lexists(folder) and not os.path.isdir(folder):
        raise FilmError(f"{folder} is in the way of the chunks and is not a folder")
    os.makedirs(folder, exist_ok=True)
    return folder


@contextlib.contextmanager
def chunk_folder(args):
    """Yields the chunk folder of a run with --chunks (None without): DIR/NAME.chunks of
    --work-dir, else a fresh hidden folder beside OUTPUT. It is removed at the end,
    except a --work-dir folder after a failure."""
    if not args.chunks:
        yield None
        return
    if args.work_dir:
        folder = work_dir_folder(args)
    else:
        # Never beside a device or a pipe (in /dev, say): in the temporary folder then.
        beside = (tempfile.gettempdir() if in_place(args.output)
                  else os.path.dirname(os.path.abspath(args.output)))
        folder = tempfile.mkdtemp(prefix=f".{output_stem(args)}.chunks-", dir=beside)
    try:
        yield folder
    except BaseException:
        if not args.work_dir:
            shutil.rmtree(folder, ignore_errors=True)
        raise
    shutil.rmtree(folder, ignore_errors=True)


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


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_job(args, clip, pixels, message, first, total, chunk_dir):
    """Writes the job of these chunks into `chunk_dir` (unless it is there from an
    earlier run) and returns (the job file, the numbers of the chunks to render)."""
    if total is None:
        raise FilmError(f"{args.input}: the frame count is unknown, so it cannot be split; "
                        "film it without --chunks")
    ranges = chunk_ranges(first, total, args.chunks)
    base = {k: v for k, v in message.items() if k != "first-frame"}
    # The settings and LUT are in each chunk's init file; their digest here tells a
    # job with another look from this one.
    look = hashlib.sha256(json.dumps(base, sort_keys=True).encode()).hexdigest()
    job = {"input": os.path.abspath(clip.path), "width": clip.width, "height": clip.height,
           "format-start": clip.format_start, "stream": clip.stream_index,
           "colours": vars(colour.of(clip, args.keep_colours)),
           "pixel-format": pixels.decode, "format": clip.format_name, "codec": clip.codec,
           "alpha": pixels.alpha, "look": look, "chunks": []}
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
            write_json(job["chunks"][number - 1]["init"],
                       dict(base, **{"first-frame": index + 1}))
        with atomic_output(job_path) as temporary:  # the job last: it vouches for the rest
            write_json(temporary, job)
    todo = [n for n in range(1, last + 1) if not os.path.exists(chunk_file(chunk_dir, n))]
    for n in todo:  # what an earlier run's failure said is no longer news
        if os.path.exists(chunk_file(chunk_dir, n) + ".error"):
            os.unlink(chunk_file(chunk_dir, n) + ".error")
    return job_path, todo


def render_chunks(args, programs, clip, pixels, message, first, total, chunk_dir, progress):
    """Renders the chunks still missing through GNU parallel; returns every chunk file,
    in order."""
    parallel = shutil.which("parallel")
    if parallel is None:
        raise FilmError("GNU parallel not found on PATH; --chunks needs it "
                        "(Debian: apt-get install parallel)")
    job_path, todo = write_job(args, clip, pixels, message, first, total, chunk_dir)
    last = len(read_json(job_path)["chunks"])
    if todo:
        command = [parallel, "--quote", "--retries", "2", "--halt", "now,fail=1",
                   "--joblog", os.path.join(chunk_dir, "joblog")]
        if args.jobs is not None:
            command += ["--jobs", str(args.jobs)]
        if args.hosts:
            command += ["--sshlogin", args.hosts]
        command += worker_command(programs.here, job_path) + ["{}", ":::"]
        command += [str(n) for n in todo]
        with Children() as children:
            proc = children.start("parallel", command, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stop_signal=signal.SIGINT)
            while proc.poll() is None:
                done = sum(os.path.exists(chunk_file(chunk_dir, n)) for n in range(1, last + 1))
                progress.chunks(done, last)
                time.sleep(0.2)
            if proc.returncode != 0:
                raise FilmError(chunk_failure(chunk_dir, last, children.stderr("parallel")))
    progress.chunks(last, last)
    return [chunk_file(chunk_dir, n) for n in range(1, last + 1)]


def worker_command(here, job_path):
    """The command that renders chunk N of the job, less N."""
    return [os.path.join(here, "vesko-film"), "--render-chunk", job_path]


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


class Source:
    """What decoding a chunk needs to know of the clip, from the job file."""

    def __init__(self, job):
        self.path = self.name = job["input"]
        self.width, self.height = job["width"], job["height"]
        self.format_start, self.stream_index = job["format-start"], job["stream"]
        self.colours, self.pixel_format = colour.Colour(**job["colours"]), job["pixel-format"]
        self.frame_size = frame_size(self.pixel_format, self.width, self.height)
        self.format_name, self.codec, self.alpha = job["format"], job["codec"], job["alpha"]


def render_chunk(job_path, number, here):
    """One chunk, as GNU parallel runs it: its frames filtered into its lossless file.
    A failure is also written beside that file, for the run to report."""
    with open(job_path, encoding="utf-8") as f:
        job = json.load(f)
    chunk = job["chunks"][number - 1]
    output = chunk["output"]
    try:
        programs = Programs(here)
        clip = Source(job)
        with atomic_output(output) as temporary, Children() as children:
            encoder = ([programs.ffmpeg, "-nostdin", "-v", "error"] + FRAMES_INPUT
                       + chunk_codec(clip.alpha, clip.pixel_format) + ["-y", temporary])
            enc = children.start("encode", encoder, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL)
            decoder = decode_command(programs.ffmpeg, clip, chunk["seek"], chunk["frames"],
                                     from_the_top=not fast_seek_lands(
                                         programs.ffprobe, clip, chunk["seek"]),
                                     pixel_format=clip.pixel_format, colours=clip.colours)
            done = filter_frames(children, clip.frame_size, [decoder],
                                 [programs.filter, chunk["init"]], enc, Progress(None, False),
                                 clip.alpha, clip.pixel_format)
            finish_encoder(children, enc, "encoding the chunk")
            if done == 0 or chunk["frames"] is not None and done != chunk["frames"]:
                raise FilmError(f"decoded {done} frames, {chunk['frames']} expected")
    except FilmError as e:
        with open(output + ".error", "w", encoding="utf-8") as f:
            f.write(f"{e}\n")
        raise
    if os.path.exists(output + ".error"):
        os.unlink(output + ".error")  # an earlier try failed, this one did not
