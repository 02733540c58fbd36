"""Chunks. The frames to film are split into contiguous ranges, and one worker
(vesko-film --render-chunk JOB N) renders each: GNU parallel runs them on this machine or
over ssh on others (a failed chunk is tried once more; then the run stops), or a batch
scheduler does (--plan writes a Slurm job array). Each worker decodes its frames
exactly, filters them with the matching "first-frame", and writes them to the chunk
folder, which every host must see at the same path:
- segments (the default): encoded with OUTPUT's encoder and options, in OUTPUT's
  container, with the times of one run; each starts on a key frame and refers to no
  other, so the run joins them by stream copy, with the sound, subtitles and metadata
  of the input muxed once;
- lossless (--chunk-codec ffv1, and where segments cannot be joined by copy): FFV1 RGB
  at the frames' 8 or 16 bits;
  the run decodes them in order and encodes them once, as one run's frames would be."""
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
from .containers import extension
from .formats import LIBVPX_DECODERS, frame_size
from .errors import FilmError, first_line
from .ffmpeg import FRAMES_INPUT, decode_command
from .output import atomic_output, in_place, write_json
from .pipeline import filter_frames, finish_encoder
from .probe import fast_seek_lands
from .programs import Programs

# Encoders whose segments, each a stream of its own that starts on a key frame, join by
# stream copy into one (their headers are the same for the same options), and which NUT
# holds.
JOINABLE = {"libx264", "libx264rgb", "libx265", "libvpx", "libvpx-vp9", "libaom-av1",
            "libsvtav1", "mpeg2video", "mpeg4", "ffv1", "prores_ks", "prores", "prores_aw",
            "png", "mjpeg", "utvideo", "huffyuv", "ffvhuff", "dnxhd", "rawvideo"}
# Containers that take a join of segments by stream copy with the times of one run
# (MPEG-PS and MXF start their streams by other rules when copying).
JOINS_BY_COPY = {".mp4", ".m4v", ".mov", ".3gp", ".mkv", "", ".webm", ".avi", ".flv", ".nut",
                 ".ts", ".m2ts", ".mts"}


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


def not_joined(codec, output, alpha):
    """Why chunks of `codec` into `output` (with the source's `alpha`) cannot be segments
    joined by stream copy, or None."""
    if codec not in JOINABLE:
        return f"{codec} segments are not known to join by stream copy"
    if extension(output) not in JOINS_BY_COPY:
        return f"segments copied into {extension(output)} would not keep one run's times"
    if alpha and codec in LIBVPX_DECODERS.values():
        return f"{codec} keeps alpha beside the frames, which a join by copy would lose"
    return None


def chunk_file(chunk_dir, number, ext=".mkv"):
    return os.path.join(chunk_dir, f"chunk-{number:04d}{ext}")


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_job(args, part, encoder, chunk_dir):
    """Writes the job of the chunks of `part` (film.Part) into `chunk_dir` (unless it is
    there from an earlier run) and returns (the job file, the numbers of the chunks to
    render). `encoder` says how each chunk is written: the encoder's options after its
    input, the chunk files' extension, whether they are segments, and whether the
    source's alpha goes around the filter. A segment starts at its own 0: each is
    moved back by the time its first frame has in the output."""
    clip, message, first, total = part.clip, part.message, part.first, part.total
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
           "colours": vars(part.colours), "pixel-format": part.pixels.decode,
           "format": clip.format_name, "codec": clip.codec,
           "look": look, "encoder": encoder, "origin": part.cut.origin, "chunks": []}
    last = len(ranges)
    for number, (index, frames) in enumerate(ranges, start=1):
        init_path = os.path.join(chunk_dir, f"chunk-{number:04d}.init.json")
        # The last chunk of a film to the end of the clip reads to the end, so that no
        # frame is lost to a frame count that is short by one.
        to_end = number == last and args.frames is None
        job["chunks"].append({"seek": clip.seek_point(index), "init": init_path,
                              "frames": None if to_end else frames,
                              "output": chunk_file(chunk_dir, number, encoder["ext"]),
                              "start": part.cut.output_time(clip, index)})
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
    outputs = [chunk["output"] for chunk in job["chunks"]]
    todo = [n for n, path in enumerate(outputs, start=1) if not os.path.exists(path)]
    for n in todo:  # what an earlier run's failure said is no longer news
        if os.path.exists(outputs[n - 1] + ".error"):
            os.unlink(outputs[n - 1] + ".error")
    return job_path, todo


def render_chunks(args, programs, part, encoder, chunk_dir, progress):
    """Renders the chunks still missing through GNU parallel; returns the job file and
    every chunk file, in order."""
    job_path, todo = write_job(args, part, encoder, chunk_dir)
    outputs = [chunk["output"] for chunk in read_json(job_path)["chunks"]]
    if todo:
        parallel = shutil.which("parallel")
        if parallel is None:
            raise FilmError("GNU parallel not found on PATH; --chunks needs it "
                            "(Debian: apt-get install parallel)")
        command = [parallel, "--quote", "--retries", "2", "--halt", "now,fail=1",
                   "--joblog", os.path.join(chunk_dir, "joblog")]
        if args.jobs is not None:
            command += ["--jobs", str(args.jobs)]
        if args.hosts:
            command += ["--sshlogin", args.hosts]
            if "VESKO_GPU" in os.environ:  # the same filter on every host
                command += ["--env", "VESKO_GPU"]
        command += worker_command(programs.here, job_path) + ["{}", ":::"]
        command += [str(n) for n in todo]
        with Children() as children:
            proc = children.start("parallel", command, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stop_signal=signal.SIGINT)
            while proc.poll() is None:
                progress.chunks(sum(os.path.exists(path) for path in outputs), len(outputs))
                time.sleep(0.2)
            if proc.returncode != 0:
                raise FilmError(chunk_failure(outputs, children.stderr("parallel")))
    progress.chunks(len(outputs), len(outputs))
    return job_path, outputs


def segments_input(job_path):
    """(the encoder's input options, the frame count) that give the segments of the job,
    joined into one stream by the concat demuxer, with the times of one run. The
    demuxer starts each segment where the one before ends, by the durations given here
    (in microseconds, each from the sum before it, so that no rounding adds up), and
    the first at 0: -itsoffset puts them where one run has them."""
    job = read_json(job_path)
    lines = ["ffconcat version 1.0"]
    starts = [round(chunk["start"] * 1e6) for chunk in job["chunks"]]
    done = 0
    for number, chunk in enumerate(job["chunks"]):
        record = read_json(chunk["output"] + ".json")
        if record is None:
            raise FilmError(f"the record of segment {chunk['output']} is missing; remove "
                            "the segment and run again")
        done += record["frames"]
        lines.append("file '" + chunk["output"].replace("'", "'\\''") + "'")
        if number + 1 < len(starts):
            lines.append(f"duration {starts[number + 1] - starts[number]}us")
    listing = os.path.join(os.path.dirname(job_path), "segments.ffconcat")
    with open(listing, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return ["-itsoffset", f"{starts[0] / 1e6:.6f}", "-f", "concat", "-safe", "0",
            "-i", listing], done


def worker_command(here, job_path):
    """The command that renders chunk N of the job, less N."""
    return [os.path.join(here, "vesko-film"), "--render-chunk", job_path]


def chunk_failure(outputs, parallel_stderr):
    """The message for a run whose chunks did not all succeed."""
    count = len(outputs)
    # What the job said (ssh, for one) rather than GNU parallel's own notes.
    own = [line for line in parallel_stderr.splitlines() if not line.startswith("parallel: ")]
    parallel_message = first_line("\n".join(own) or parallel_stderr)
    for number, output in enumerate(outputs, start=1):
        path = output + ".error"
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                reason = f.read().strip()
            return f"chunk {number} of {count} failed, also when tried again: {reason}"
    # No worker said why (it could not start, or ssh failed): the job log tells which.
    try:
        with open(os.path.join(os.path.dirname(outputs[0]), "joblog"), encoding="utf-8") as f:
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
        self.format_name, self.codec = job["format"], job["codec"]
        self.alpha = job["encoder"]["alpha"]


def chunk_number(given):
    """The number of the chunk to render: `given`, else a job array task's index (Slurm's
    SLURM_ARRAY_TASK_ID, from 1; a Kubernetes indexed job's JOB_COMPLETION_INDEX, from
    0)."""
    if given is not None:
        text, first = given, 1
    elif os.environ.get("SLURM_ARRAY_TASK_ID"):
        text, first = os.environ["SLURM_ARRAY_TASK_ID"], 1
    elif os.environ.get("JOB_COMPLETION_INDEX"):
        text, first = os.environ["JOB_COMPLETION_INDEX"], 0
    else:
        raise FilmError("--render-chunk JOB: give the chunk's number N, or run it as a task "
                        "of a job array (SLURM_ARRAY_TASK_ID, JOB_COMPLETION_INDEX)")
    if not text.isdigit():
        raise FilmError(f"--render-chunk: the chunk's number {text!r} is not a number")
    return int(text) + 1 - first


def render_chunk(job_path, given, here):
    """One chunk, as a worker renders it: its frames filtered into its file, a segment
    with its record (frame count and first time) beside it, or a lossless chunk. A
    failure is also written beside the file, for the run to report."""
    number = chunk_number(given)
    with open(job_path, encoding="utf-8") as f:
        job = json.load(f)
    if not 1 <= number <= len(job["chunks"]):
        raise FilmError(f"--render-chunk: the job has chunks 1 to {len(job['chunks'])}, "
                        f"not {number}")
    chunk, encoder = job["chunks"][number - 1], job["encoder"]
    output = chunk["output"]
    try:
        programs = Programs(here)
        clip = Source(job)
        with atomic_output(output) as temporary, Children() as children:
            # A lossless chunk keeps the file's times; a segment starts at 0: its frames
            # are moved by the output's origin and by the time its first has there.
            command = [programs.ffmpeg, "-nostdin", "-v", "error", "-copyts"]
            if encoder["segments"]:
                shift = 1e-6 - job["origin"] - chunk["start"]
                command += ["-itsoffset", f"{shift:.6f}"]
            command += FRAMES_INPUT + encoder["after"] + ["-y", temporary]
            enc = children.start("encode", command, stdin=subprocess.PIPE,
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
            if encoder["segments"]:  # the join counts the frames of every segment
                write_json(output + ".json", {"frames": done})
    except FilmError as e:
        with open(output + ".error", "w", encoding="utf-8") as f:
            f.write(f"{e}\n")
        raise
    if os.path.exists(output + ".error"):
        os.unlink(output + ".error")  # an earlier try failed, this one did not
