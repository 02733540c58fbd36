"""The studio's clip: what ffprobe says about it, and its frames at preview size,
decoded on demand with the clip's own colour matrix and range and kept in a small cache."""
import collections
import json
import math
import subprocess
import threading
from fractions import Fraction

# Previews are at most this wide; narrower clips are shown at their own size.
PREVIEW_WIDTH = 960
CACHED_FRAMES = 48
SCALE_FLAGS = "bicubic+accurate_rnd+full_chroma_int"
# ffprobe's colour space names -> the scale filter's matrix names.
MATRICES = {"bt709": "bt709", "smpte170m": "bt601", "bt470bg": "bt601", "fcc": "fcc",
            "smpte240m": "smpte240m", "bt2020nc": "bt2020", "bt2020c": "bt2020"}


class ClipError(Exception):
    """The clip cannot be read; one line."""


def _fraction(text):
    try:
        value = Fraction(str(text).replace(":", "/"))
    except (ValueError, ZeroDivisionError):
        return None
    return value if value > 0 else None


def _seconds(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) and value > 0 else None


class Clip:
    """The first video stream of a file, as it is shown: upright, at its frame rate."""

    def __init__(self, path, ffmpeg="ffmpeg", ffprobe="ffprobe"):
        self.path, self.ffmpeg = path, ffmpeg
        result = subprocess.run([ffprobe, "-v", "error", "-show_streams", "-show_format",
                                 "-of", "json", path], capture_output=True, text=True,
                                stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            reason = (result.stderr.strip().splitlines() or ["not a video file"])[-1]
            raise ClipError(f"cannot read {path}: {reason}")
        info = json.loads(result.stdout)
        video = [s for s in info.get("streams", []) if s.get("codec_type") == "video"
                 and not s.get("disposition", {}).get("attached_pic")]
        if not video:
            raise ClipError(f"{path} has no video stream")
        v = video[0]
        stored = int(v["width"]), int(v["height"])
        rotation = int(v.get("tags", {}).get("rotate", 0))
        for side in v.get("side_data_list", []):
            rotation = int(side.get("rotation", rotation))
        # Decoding turns the picture upright, so the filter sees the displayed size.
        self.width, self.height = stored[::-1] if rotation % 180 else stored
        self.rate = _fraction(v.get("r_frame_rate")) or _fraction(v.get("avg_frame_rate"))
        if self.rate is None:
            raise ClipError(f"{path}: the video stream has no frame rate")
        self.matrix = MATRICES.get(v.get("color_space", ""))
        if self.matrix is None:
            self.matrix = "bt709" if stored[0] >= 1280 or stored[1] > 576 else "bt601"
        full = v.get("color_range") == "pc" or v.get("pix_fmt", "").startswith("yuvj")
        self.range = "pc" if full else "tv"
        fmt = info.get("format", {})
        # Where the video starts on the file's time line, which seeking counts from.
        self.offset = max(0.0, (_seconds(v.get("start_time")) or 0.0)
                          - (_seconds(fmt.get("start_time")) or 0.0))
        if str(v.get("nb_frames", "")).isdigit() and int(v["nb_frames"]) > 0:
            self.frames = int(v["nb_frames"])
        else:
            duration = _seconds(v.get("duration")) or _seconds(fmt.get("duration")) or 0
            self.frames = max(1, round(duration * float(self.rate)))
        self.preview_width = min(self.width, PREVIEW_WIDTH)
        self.preview_height = max(1, round(self.height * self.preview_width / self.width))
        self._cache = collections.OrderedDict()
        self._lock = threading.Lock()
        self._decoding = collections.defaultdict(threading.Lock)

    def describe(self):
        return {"width": self.width, "height": self.height, "frames": self.frames,
                "rate": float(self.rate), "previewWidth": self.preview_width,
                "previewHeight": self.preview_height}

    def frame(self, index):
        """Frame `index` (from 0) as RGBA bytes at preview size."""
        if not 0 <= index < self.frames:
            raise ClipError(f"no frame {index}; the clip has {self.frames}")
        with self._lock:
            gate = self._decoding[index]
        with gate:  # one decode per frame, however many ask at once
            with self._lock:
                if index in self._cache:
                    self._cache.move_to_end(index)
                    return self._cache[index]
            pixels = self._decode(index)
            with self._lock:
                self._cache[index] = pixels
                while len(self._cache) > CACHED_FRAMES:
                    self._cache.popitem(last=False)
            return pixels

    def _decode(self, index):
        # Half a frame before the wanted one, which no rounding of time stamps can cross.
        seek = 0.0 if index == 0 else self.offset + (index - 0.5) / float(self.rate)
        size = self.preview_width * self.preview_height * 4
        command = [self.ffmpeg, "-nostdin", "-v", "error", "-ss", f"{seek:.6f}", "-i", self.path,
                   "-map", "0:v:0", "-frames:v", "1", "-vf",
                   f"scale={self.preview_width}:{self.preview_height}"
                   f":in_color_matrix={self.matrix}:in_range={self.range}"
                   f":flags={SCALE_FLAGS},format=rgba",
                   "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"]
        result = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0 or len(result.stdout) < size:
            reason = result.stderr.decode(errors="replace").strip() or "no frame decoded"
            raise ClipError(f"decoding frame {index} failed: {reason.splitlines()[-1]}")
        return result.stdout[:size]
