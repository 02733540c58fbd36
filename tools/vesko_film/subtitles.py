"""Text subtitles cut to the filmed part of a clip. ffmpeg copies subtitles whole or
not at all, so a subtitle on screen at --start would be lost and one running past the
end kept whole. Here each text subtitle stream is read out as text (SRT, WebVTT or ASS,
whichever keeps what it holds) with the file's own times; every subtitle that overlaps
the part is kept, its start and end brought inside the part, and the others dropped."""
import math
import re
import subprocess

from .errors import FilmError, first_line

CUE = re.compile(r"^(\S+)( --> )(\S+)(.*)$")  # SRT and WebVTT
DIALOGUE = re.compile(r"^(Dialogue:[^,]*,)([^,]*),([^,]*)(,.*)$")  # ASS
# The encoder and format ffmpeg writes, by the extension of the cut file.
FORMATS = {"srt": "srt", "vtt": "webvtt", "ass": "ass"}


def write_cut(ffmpeg, clip, number, path, start, end):
    """Writes subtitle stream `number` of `clip` to `path` (.srt, .vtt or .ass) with only
    what is on screen from `start` to `end` (seconds on the file's time line; `end` None
    for the end of the file)."""
    kind = path.rsplit(".", 1)[1]
    result = subprocess.run([ffmpeg, "-nostdin", "-v", "error", "-copyts", "-i", clip.path,
                             "-map", f"0:s:{number}", "-c:s", FORMATS[kind],
                             "-f", FORMATS[kind], "pipe:1"],
                            capture_output=True, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise FilmError(f"reading the subtitles of {clip.name} failed: "
                        f"{first_line(result.stderr.decode('utf-8', 'replace'))}")
    text = result.stdout.decode("utf-8", "replace")
    cut = cut_ass(text, start, end) if kind == "ass" else cut_cues(text, start, end, kind)
    with open(path, "w", encoding="utf-8") as f:
        f.write(cut)


def cut_cues(text, start, end, kind):
    """SRT or WebVTT `text` with only the cues inside `start`..`end`, brought inside."""
    blocks = re.split(r"\n\s*\n", text.replace("\r\n", "\n"))
    kept = []
    for block in blocks:
        lines = block.split("\n")
        timing = next((n for n, line in enumerate(lines) if CUE.match(line)), None)
        if timing is not None:
            first, arrow, last, settings = CUE.match(lines[timing]).groups()
            times = inside(seconds(first), seconds(last), start, end)
            if times is None:
                continue
            first = first if times[0] is None else clock(times[0], kind, up=True)
            last = last if times[1] is None else clock(times[1], kind, up=False)
            lines[timing] = first + arrow + last + settings
        kept.append("\n".join(lines))
    return "\n\n".join(kept)


def cut_ass(text, start, end):
    """ASS `text` with only the dialogue lines inside `start`..`end`, brought inside."""
    kept = []
    for line in text.splitlines():
        match = DIALOGUE.match(line)
        if match:
            head, first, last, rest = match.groups()
            times = inside(seconds(first), seconds(last), start, end)
            if times is None:
                continue
            first = first if times[0] is None else clock(times[0], "ass", up=True)
            last = last if times[1] is None else clock(times[1], "ass", up=False)
            line = f"{head}{first},{last}{rest}"
        kept.append(line)
    return "\n".join(kept) + "\n"


def inside(first, last, start, end):
    """None for a subtitle from `first` to `last` that is not on screen within `start`
    to `end`; else its (new start, new end), each None where it stays as it was."""
    if last <= start or end is not None and first >= end:
        return None
    return (start if first < start else None,
            end if end is not None and last > end else None)


def seconds(text):
    """Seconds from "HH:MM:SS,mmm", "HH:MM:SS.mmm", "MM:SS.mmm" or ASS's "H:MM:SS.cc"."""
    value = 0.0
    for part in text.replace(",", ".").split(":"):
        value = value * 60 + float(part)
    return value


def clock(value, kind, up):
    """`value` seconds as the format `kind` writes a time: ASS in hundredths, the others
    in thousandths; rounded `up` (a start brought to the cut) or down (an end), so that
    it stays inside the cut."""
    places = 100 if kind == "ass" else 1000
    units = (math.ceil if up else math.floor)(round(value * places, 6))
    whole, part = divmod(units, places)
    hours, rest = divmod(whole, 3600)
    minutes, secs = divmod(rest, 60)
    if kind == "ass":
        return f"{hours}:{minutes:02d}:{secs:02d}.{part:02d}"
    mark = "," if kind == "srt" else "."
    return f"{hours:02d}:{minutes:02d}:{secs:02d}{mark}{part:03d}"
