"""What the film needs to know of the input, from ffprobe."""
import bisect
import json
import math
import os
import subprocess
from fractions import Fraction

from .errors import FilmError, first_line

# ffprobe's colour space names -> the scale filter's matrix names.
MATRICES = {"bt709": "bt709", "smpte170m": "bt601", "bt470bg": "bt601", "fcc": "fcc",
            "smpte240m": "smpte240m", "bt2020nc": "bt2020", "bt2020c": "bt2020"}


class Clip:
    """What the film needs to know about the input's first video stream."""

    def __init__(self, path, info):
        streams = info.get("streams", [])
        video = [s for s in streams if s.get("codec_type") == "video"
                 and not s.get("disposition", {}).get("attached_pic")]
        if not video:
            raise FilmError(f"{path} has no video stream")
        v = video[0]
        # Absolute, so that ffmpeg never takes a name such as "-dash.mp4" for an option.
        self.path = os.path.abspath(path)
        self.name = path  # as given, for messages
        # Interlaced frames are filmed as they are, frame by frame, as progressive.
        self.interlaced = v.get("field_order") in ("tt", "bb", "tb", "bt")
        # A frame count from the file's header is a promise that decoding can check.
        self.frames_promised = (int(v["nb_frames"]) if str(v.get("nb_frames", "")).isdigit()
                                and int(v["nb_frames"]) > 0 else None)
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
        self.frame_size = self.width * self.height * 4  # bytes of an RGBA frame
        self.rate = _frame_rate(v)
        if self.rate is None:
            raise FilmError(f"{path}: the video stream has no frame rate")
        real, average = _ratio(v.get("r_frame_rate")), _ratio(v.get("avg_frame_rate"))
        # Frames spaced unevenly: a time grid finer than the average rate.
        self.variable_rate = bool(real and average and abs(real / average - 1) > 0.01)
        self.stream_index = v.get("index", 0)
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
        self.format_start = _number(info.get("format", {}).get("start_time")) or 0.0
        # The time of each frame in order, from the start of the file, when read
        # (set_times); else frames are taken to follow at the constant rate.
        self.times = None

    def set_times(self, times):
        """Takes the time of every frame (seconds on the file's time line, any order):
        frames are then found by number, whatever their spacing."""
        self.times = sorted(t - self.format_start for t in times)
        self.frames = len(self.times)

    def first_index(self, seconds):
        """The number, from 0, of the first frame at or after `seconds`."""
        if seconds <= 0:
            return 0
        if self.times is not None:
            return bisect.bisect_left(self.times, seconds - 1e-6)
        return max(0, math.ceil((seconds - self.offset) * float(self.rate) - 1e-6))

    def seek_point(self, index):
        """A time for ffmpeg's -ss that decoding starts exactly at frame `index`:
        half way from the frame before, which no rounding of time stamps can cross."""
        if index == 0:
            return 0.0
        if self.times is not None:
            return (self.times[index - 1] + self.times[min(index, len(self.times) - 1)]) / 2
        return self.offset + (index - 0.5) / float(self.rate)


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


def probe(ffprobe, path, frame_times=False):
    """The clip at `path`; with `frame_times`, also the time of every frame, which
    reads the whole file (but decodes nothing)."""
    if not os.path.exists(path):
        raise FilmError(f"input not found: {path}")
    if os.path.isdir(path):
        raise FilmError(f"input is a folder, not a video file: {path}")
    command = [ffprobe, "-v", "error", "-show_streams", "-show_format", "-of", "json"]
    clip = Clip(path, json.loads(run_probe(command + [os.path.abspath(path)], path)))
    if frame_times:
        times = run_probe([ffprobe, "-v", "error", "-select_streams", str(clip.stream_index),
                           "-show_entries", "packet=pts_time", "-of", "csv=p=0", clip.path],
                          path)
        try:
            # "1.480000," in some containers (MPEG-TS), where packets carry side data.
            clip.set_times([float(line.split(",")[0]) for line in times.split()])
        except ValueError:  # a stream without time stamps: the constant rate it is
            pass
    return clip


def fast_seek_lands(ffprobe, clip, seconds):
    """Whether seeking straight to `seconds` (ffmpeg's -ss before the input) lands on a
    frame at or before it, from which decoding reaches the frame exactly. In a stream
    without an index and with few key frames (an MPEG-TS with one key frame) it can land
    on none, or after it."""
    if seconds <= 0:
        return True
    target = clip.format_start + seconds  # -read_intervals counts on the file's time line
    out = run_probe([ffprobe, "-v", "error", "-read_intervals", f"{target:.6f}%+#1",
                     "-select_streams", str(clip.stream_index), "-show_entries", "frame=pts_time",
                     "-of", "csv=p=0", clip.path], clip.name)
    times = [word.strip(",") for word in out.split()]
    try:
        return bool(times) and float(times[0]) <= target + 1e-3
    except ValueError:  # a frame without a time
        return False


def run_probe(command, path):
    result = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise FilmError(f"cannot read {path}: {first_line(result.stderr)}")
    return result.stdout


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
