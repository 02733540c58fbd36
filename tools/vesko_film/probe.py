"""What the film needs to know of the input, from ffprobe."""
import bisect
import json
import math
import os
import subprocess
from fractions import Fraction

from . import mkv
from .errors import FilmError, first_line
from .formats import LIBVPX_DECODERS, frame_size, frames_format, has_alpha

# ffprobe's colour space names -> the scale filter's matrix names.
MATRICES = {"bt709": "bt709", "smpte170m": "bt601", "bt470bg": "bt601", "fcc": "fcc",
            "smpte240m": "smpte240m", "bt2020nc": "bt2020", "bt2020c": "bt2020"}


class Clip:
    """What the film needs to know about the input's first video stream."""

    def __init__(self, path, info):
        streams = info.get("streams", [])
        depths = {f.get("name"): max((c.get("bit_depth", 8) for c in f.get("components", [])),
                                     default=8)
                  for f in info.get("pixel_formats", [])}
        fmt = info.get("format", {})
        video = [s for s in streams if s.get("codec_type") == "video"
                 and not s.get("disposition", {}).get("attached_pic")]
        if not video:
            raise FilmError(f"{path} has no video stream")
        v = video[0]
        # Absolute, so that ffmpeg never takes a name such as "-dash.mp4" for an option.
        self.path = os.path.abspath(path)
        self.name = path  # as given, for messages
        # The demuxer: "image2" reads a still, whose name is never taken for a pattern.
        self.format_name = fmt.get("format_name", "")
        # Interlaced frames are filmed as they are, frame by frame, as progressive.
        self.interlaced = v.get("field_order") in ("tt", "bb", "tb", "bt")
        tags = {key.split("-")[0].upper(): value for key, value in v.get("tags", {}).items()}
        # A frame count from the file's header is a promise that decoding can check.
        count = v.get("nb_frames") or tags.get("NUMBER_OF_FRAMES", "")
        self.frames_promised = int(count) if str(count).isdigit() and int(count) > 0 else None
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
        real, average = _ratio(v.get("r_frame_rate")), _ratio(v.get("avg_frame_rate"))
        # Frames spaced unevenly: a time grid finer than the average rate.
        self.variable_rate = bool(real and average and abs(real / average - 1) > 0.01)
        self.stream_index = v.get("index", 0)
        sar = _ratio(v.get("sample_aspect_ratio"))
        if sar is not None and turned:
            sar = 1 / sar
        self.sar = sar if sar is not None and sar != 1 else None
        self.pix_fmt = v.get("pix_fmt", "")
        # Bits a component of the decoded picture (10 for most HDR and ProRes clips).
        self.depth = depths.get(self.pix_fmt, 8)
        # Bytes of a frame between the programs, 8 or 16 bits a channel as its depth needs.
        self.frame_size = frame_size(frames_format(self), self.width, self.height)
        self.codec = v.get("codec_name", "")
        # VP8 and VP9 carry alpha beside the picture, which their libvpx decoders read.
        self.alpha = has_alpha(self.pix_fmt) or (self.codec in LIBVPX_DECODERS
                                                 and tags.get("ALPHA_MODE") == "1")
        self.matrix = MATRICES.get(v.get("color_space", ""))
        if self.matrix is None:
            hd = self.stored_width >= 1280 or self.stored_height > 576
            self.matrix = "bt709" if hd else "bt601"
        # The colours as tagged, in ffprobe's names ("" when not said): what decides
        # whether they are converted to BT.709 (colour.py).
        self.primaries, self.transfer = (_said(v.get(key))
                                         for key in ("color_primaries", "color_transfer"))
        full = v.get("color_range") == "pc" or self.pix_fmt.startswith("yuvj")
        self.range = "pc" if full else "tv"
        # The start of the file's time line (the earliest stream's start), which seeking
        # and every output time count from; it may be below 0 (a sound codec's delay).
        self.format_start = _time(fmt.get("start_time")) or 0.0
        # Where the video starts on the file's time line.
        self.offset = max(0.0, (_time(v.get("start_time")) or 0.0) - self.format_start)
        # Matroska gives each stream's own duration as a tag; its stream "duration" is
        # the file's, which longer sound would stretch.
        duration = (_clock(tags.get("DURATION")) or _number(v.get("duration"))
                    or _number(fmt.get("duration")))
        self.duration = duration
        self.frames = None
        if self.frames_promised:
            self.frames = self.frames_promised
        elif str(v.get("nb_read_packets", "")).isdigit():
            self.frames = int(v["nb_read_packets"])
        elif duration:
            self.frames = max(1, round(duration * float(self.rate)))
        self.audio = [s for s in streams if s.get("codec_type") == "audio"]
        self.subtitles = [s for s in streams if s.get("codec_type") == "subtitle"]
        # Cover art: the numbers, among the video streams, of the attached pictures.
        videos = [s for s in streams if s.get("codec_type") == "video"]
        self.covers = [i for i, s in enumerate(videos)
                       if s.get("disposition", {}).get("attached_pic")]
        self.attachments = [s for s in streams if s.get("codec_type") == "attachment"]
        # The time code of the first frame, and where it is said: "format", "video".
        self.timecode, self.timecode_in = None, []
        for where, holder in (("format", fmt), ("video", v)):
            if "timecode" in holder.get("tags", {}):
                self.timecode = holder["tags"]["timecode"]
                self.timecode_in.append(where)
        for s in streams:  # a time code track (MOV's tmcd) stands for the video's
            if s.get("codec_type") == "data" and "timecode" in s.get("tags", {}) \
                    and not self.timecode_in:
                self.timecode, self.timecode_in = s["tags"]["timecode"], ["video"]
        # Bytes the file's header announces that the file does not hold: cut short.
        self.missing_bytes = mkv.missing_bytes(path) if "matroska" in self.format_name else 0
        # The time of each frame in order, from the start of the file, when read
        # (set_times); else frames are taken to follow at the constant rate.
        self.times = None

    def set_times(self, times):
        """Takes the time of every frame (seconds on the file's time line, any order):
        frames are then found by number, whatever their spacing."""
        self.times = sorted(t - self.format_start for t in times)
        self.frames = len(self.times)

    def time_of(self, index):
        """The time of frame `index` (from 0; the one past the last is where the last
        one ends), in seconds from the start of the file's time line."""
        if self.times is not None and index < len(self.times):
            return self.times[index]
        if self.times:
            return self.times[-1] + (index - len(self.times) + 1) / float(self.rate)
        return self.offset + index / float(self.rate)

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


def _said(tag):
    """A colour tag of ffprobe's, or "" when it says none."""
    return "" if tag in (None, "unknown", "unspecified", "reserved") else tag


def _frame_rate(stream):
    real = _ratio(stream.get("r_frame_rate"))
    average = _ratio(stream.get("avg_frame_rate"))
    # A timestamp grid far above the average rate is a variable-rate clip's time base.
    if real is not None and (average is None or real <= 2 * average):
        return real
    return average or real


def _time(text):
    """A finite number (a time, which may be below 0) from ffprobe's text, else None."""
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def _number(text):
    """A positive finite number from ffprobe's text, else None."""
    value = _time(text)
    return value if value is not None and value > 0 else None


def _clock(text):
    """Seconds from Matroska's "HH:MM:SS.nnnnnnnnn" tag, if positive, else None."""
    parts = (text or "").split(":")
    try:
        seconds = sum(float(p) * 60 ** (len(parts) - 1 - i) for i, p in enumerate(parts))
    except ValueError:
        return None
    return seconds if len(parts) == 3 and seconds > 0 else None


def probe(ffprobe, path, frame_times=False):
    """The clip at `path`; with `frame_times`, also the time of every frame, which
    reads the whole file (but decodes nothing)."""
    if not os.path.exists(path):
        raise FilmError(f"input not found: {path}")
    if os.path.isdir(path):
        raise FilmError(f"input is a folder, not a video file: {path}")
    # A still's name is never a pattern ("100%.png"); other demuxers ignore the option.
    # The pixel formats' bit depths come with the streams, from the same run.
    command = [ffprobe, "-v", "error", "-pattern_type", "none", "-show_streams", "-show_format",
               "-show_pixel_formats", "-of", "json"]
    clip = Clip(path, json.loads(run_probe(command + [os.path.abspath(path)], path)))
    if frame_times:
        read_frame_times(ffprobe, clip)
    return clip


def read_frame_times(ffprobe, clip):
    """Reads the time of every frame of `clip` (the whole file, decoding nothing)."""
    times = run_probe([ffprobe, "-v", "error", "-pattern_type", "none", "-select_streams",
                       str(clip.stream_index), "-show_entries", "packet=pts_time", "-of",
                       "csv=p=0", clip.path], clip.name)
    try:
        # "1.480000," in some containers (MPEG-TS), where packets carry side data.
        clip.set_times([float(line.split(",")[0]) for line in times.split()])
    except ValueError:  # a stream without time stamps: the constant rate it is
        pass


def fast_seek_lands(ffprobe, clip, seconds):
    """Whether seeking straight to `seconds` (ffmpeg's -ss before the input) lands on a
    frame at or before it, from which decoding reaches the frame exactly. In a stream
    without an index and with few key frames (an MPEG-TS with one key frame) it can land
    on none, or after it."""
    if seconds <= 0:
        return True
    target = clip.format_start + seconds  # -read_intervals counts on the file's time line
    out = run_probe([ffprobe, "-v", "error", "-pattern_type", "none", "-read_intervals",
                     f"{target:.6f}%+#1", "-select_streams", str(clip.stream_index),
                     "-show_entries", "frame=pts_time", "-of", "csv=p=0", clip.path], clip.name)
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
