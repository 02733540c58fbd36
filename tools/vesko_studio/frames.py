"""The clip's frames as the studio shows them: at preview size for the page, and at the
clip's own size for 1:1 crops, each read by vesko-film's frame access (frame N is the
film's frame N) and the last few kept."""
import collections
import threading

from vesko_film.frames import FrameReader

# Previews fit in a square of this side; smaller clips are shown at their own size.
PREVIEW_SIDE = 960
# A frame before the last one read comes with this many before it: the decoder starts
# again at a key frame before them all the same, and the next steps back find them.
BACK = 16


def preview_size(width, height):
    scale = min(1.0, PREVIEW_SIDE / max(width, height))
    return max(1, round(width * scale)), max(1, round(height * scale))


class CachedFrames:
    """Frame N (from 0) as RGBA bytes at one size: `frames(N)`. Raises FilmError."""

    def __init__(self, ffmpeg, ffprobe, clip, size, keep):
        self._reader = FrameReader(ffmpeg, ffprobe, clip, size)
        self._keep = keep
        self._cache = collections.OrderedDict()
        self._lock = threading.Lock()

    def __call__(self, index):
        with self._lock:  # one decoder: the frames are read one at a time anyway
            if index in self._cache:
                self._cache.move_to_end(index)
                return self._cache[index]
            first = index
            if self._reader.behind(index):
                first = max(0, index - BACK, index - self._keep + 1)
                while first in self._cache:
                    first += 1
            for number in range(first, index + 1):
                self._cache[number] = self._reader.frame(number)
                self._cache.move_to_end(number)
            while len(self._cache) > self._keep:
                self._cache.popitem(last=False)
            return self._cache[index]

    def close(self):
        self._reader.close()
