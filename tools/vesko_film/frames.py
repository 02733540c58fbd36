"""Frames of a clip by number, one at a time, as a film decodes them: what the studio
shows of a clip."""
import subprocess
import tempfile
import threading

from .errors import FilmError, first_line
from .ffmpeg import BARE_FRAMES_OUTPUT, decode_command
from .probe import fast_seek_lands

# A frame up to this many after the next one is reached by decoding on; one further
# away, or before, by starting again at its seek point.
RUN_ON = 12


class FrameReader:
    """Frame N (from 0) of `clip` as RGBA bytes, at `size` (width, height) or the clip's
    own. The clip must be probed with the time of every frame, so that frame N is the
    film's frame N whatever the spacing of the frames. One ffmpeg decodes on from the
    frame last read, so that stepping on costs one frame's decoding; another frame
    starts it again at that frame's seek point, or from the start of the file where a
    seek would land on no frame (an MPEG-TS with few key frames). Safe to use from
    several threads."""

    def __init__(self, ffmpeg, ffprobe, clip, size=None):
        self._ffmpeg, self._ffprobe, self._clip = ffmpeg, ffprobe, clip
        self._size = size
        width, height = size or (clip.width, clip.height)
        self.frame_size = width * height * 4
        self._lock = threading.Lock()
        self._decoder = None   # (Popen, its standard error)
        self._next = 0         # the number of the frame the decoder gives next

    def behind(self, index):
        """Whether frame `index` is before the frame the decoder gives next: reading it
        starts the decoder again."""
        return self._decoder is not None and index < self._next

    def frame(self, index):
        if not 0 <= index < self._clip.frames:
            raise FilmError(f"no frame {index + 1}; the clip has {self._clip.frames}")
        with self._lock:
            if self._decoder is None or not self._next <= index <= self._next + RUN_ON:
                self._start(index)
            while self._next < index:
                self._read(self._next)
            return self._read(index)

    def close(self):
        with self._lock:
            self._stop()

    def _start(self, index):
        self._stop()
        seek = self._clip.seek_point(index)
        command = decode_command(self._ffmpeg, self._clip, seek, size=self._size,
                                 output=BARE_FRAMES_OUTPUT,
                                 from_the_top=not fast_seek_lands(self._ffprobe, self._clip, seek))
        errors = tempfile.TemporaryFile()
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=errors)
        self._decoder, self._next = (proc, errors), index

    def _read(self, index):
        proc, errors = self._decoder
        data = proc.stdout.read(self.frame_size)
        if len(data) == self.frame_size:
            self._next += 1
            return data
        proc.wait()
        errors.seek(0)
        reason = first_line(errors.read().decode("utf-8", "replace"))
        self._stop()
        raise FilmError(f"frame {index + 1} of {self._clip.name} was not decoded"
                        + ("" if reason == "no message" else f": {reason}"))

    def _stop(self):
        if self._decoder is not None:
            proc, errors = self._decoder
            proc.kill()
            proc.wait()
            proc.stdout.close()
            errors.close()
            self._decoder = None
