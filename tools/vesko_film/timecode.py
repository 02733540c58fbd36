"""SMPTE time codes, "HH:MM:SS:FF" (drop-frame: "HH:MM:SS;FF"), moved on by a number of
frames: the time code of the first frame filmed from --start."""
import re

from .errors import FilmError

TIMECODE = re.compile(r"^(\d\d):(\d\d):(\d\d)([:;.,])(\d\d)$")


def advance(timecode, frames, rate):
    """`timecode` moved on by `frames` frames at the nominal rate of `rate` frames a
    second (29.97 counts 30); it wraps at 24 hours."""
    match = TIMECODE.match(timecode)
    if not match:
        raise FilmError(f"the time code {timecode!r} is not HH:MM:SS:FF")
    hours, minutes, seconds, separator, frame = match.groups()
    fps = max(1, round(float(rate)))
    # Drop-frame time code skips the first 2 (at 60: 4) numbers of each minute but
    # every tenth, so that it keeps step with the clock at 29.97 and 59.94.
    drop = fps // 15 if separator in ";," else 0
    minutes_in = 60 * int(hours) + int(minutes)
    number = (60 * minutes_in + int(seconds)) * fps + int(frame)
    number -= drop * (minutes_in - minutes_in // 10)
    number = (number + frames) % (24 * 3600 * fps - drop * (24 * 60 - 24 * 6))
    if drop:
        ten_minutes, rest = divmod(number, 600 * fps - 9 * drop)
        number += 9 * drop * ten_minutes
        if rest > drop:
            number += drop * ((rest - drop) // (60 * fps - drop))
    seconds_in, frame = divmod(number, fps)
    minutes_in, seconds = divmod(seconds_in, 60)
    hours, minutes = divmod(minutes_in, 60)
    return f"{hours:02d}:{minutes:02d}:{seconds:02d}{separator}{frame:02d}"
