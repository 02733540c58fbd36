"""ffmpeg command lines, as pure functions of what they are built from: nothing here
runs a program or touches a file."""
import math
import os
import shlex
from dataclasses import dataclass, field

from . import colour
from .colour import SCALE_FLAGS
from .containers import IMAGE_QUALITY, MATROSKA, codec_of, container, extension, image
from .errors import FilmError
from .formats import decoder_options, is_rgb
from .output import in_place
CRF_CODECS = {"libx264", "libx265", "libvpx", "libvpx-vp9", "libaom-av1", "libsvtav1"}
# The quality of encoders without CRF, unless --crf is given.
QUALITY = {"mpeg2video": ["-q:v:0", "2"], "mpeg1video": ["-q:v:0", "2"],
           "mpeg4": ["-q:v:0", "2"], "libtheora": ["-q:v:0", "8"]}


def chunk_codec(alpha, pixel_format="rgba"):
    """The chunks' lossless form: FFV1 keeps the filter's 8-bit or 16-bit RGB (and the
    source's alpha) exactly, Matroska the time stamps as they came."""
    deep = pixel_format == "rgba64le"
    kept = ("rgba64le" if alpha else "rgb48le") if deep else ("bgra" if alpha else "bgr0")
    return ["-copyts", "-enc_time_base", "-1", "-c:v", "ffv1", "-pix_fmt", kept]


def without_filters(words):
    """--encoder-args less its video filters, for a join that copies the video."""
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-vf", "-filter_complex") or word.startswith("-filter:v"):
            skip = True
        else:
            kept.append(word)
    return kept


def image_options(path, pix_fmt):
    """The output options that write one frame as the image `path` names (PNG without
    an extension) in `pix_fmt`."""
    encoder, _ = image(path)
    return (["-c:v", encoder, "-pix_fmt", pix_fmt] + IMAGE_QUALITY.get(encoder, [])
            + ["-frames:v", "1", "-update", "1", "-f", "image2"])


@dataclass
class Encoding:
    """How the video stream is encoded: the options --codec, --pix-fmt, --crf, --preset
    and --encoder-args (already split into words)."""
    codec: str = "libx264"
    pix_fmt: str = "yuv420p"
    crf: int = None
    preset: str = None
    extra: list = field(default_factory=list)


def encoder_words(text):
    """The words of --encoder-args, split as a shell would; a parse error is one line."""
    try:
        return shlex.split(text or "")
    except ValueError as e:
        raise FilmError(f"--encoder-args {text!r}: {e}") from None


def video_codec(requested, output):
    """The video encoder: `requested`, else the usual one of OUTPUT's container."""
    return requested or container(output).video


def frames_output(pixel_format="rgba"):
    """The frames between the programs: raw RGBA (rgba or rgba64le) in Matroska, which
    keeps each frame's time (to the millisecond) where bare frames would be given a
    constant rate. Their times are the input file's own (-copyts), so that every piece
    of a film, chunks included, and the input's sound and subtitles are on one time
    line. ffmpeg's Matroska muxer writes 16-bit raw frames only in VFW mode, which its
    demuxer does not read back: mkv.pieces relabels that track on the way."""
    vfw = ["-allow_raw_vfw", "1"] if pixel_format == "rgba64le" else []
    return (["-c:v", "rawvideo", "-pix_fmt", pixel_format, "-fps_mode", "passthrough",
             "-enc_time_base", "-1", "-write_crc32", "0"] + vfw + ["-f", "matroska", "pipe:1"])


FRAMES_OUTPUT = frames_output()


FRAMES_INPUT = ["-f", "matroska", "-i", "pipe:0"]
# Bare frames, one after the other, each written as soon as it is decoded.
BARE_FRAMES_OUTPUT = ["-c:v", "rawvideo", "-pix_fmt", "rgba", "-fps_mode", "passthrough",
                      "-f", "rawvideo", "pipe:1"]


def input_options(clip):
    """The options before the input file `clip`: its decoder, and a still's name never
    taken for a pattern of names ("100%.png")."""
    still = ["-pattern_type", "none"] if clip.format_name == "image2" else []
    return still + decoder_options(clip)


def decode_command(ffmpeg, clip, start=0.0, frames=None, from_the_top=False, size=None,
                   output=None, pixel_format="rgba", colours=None):
    """The clip's frames from `start` seconds on (at most `frames`), upright, as raw
    `pixel_format` in Matroska on standard output (or as `output` says), with the file's
    own times, in the colours of the working space (`colours`, a colour.Colour, else the
    clip's with no option). With `from_the_top` it decodes from the start of the file
    up to `start` rather than seeking there, for a stream where a seek lands on no
    frame. With `size` (width, height) the frames are scaled to it."""
    command = [ffmpeg, "-nostdin", "-v", "error", "-copyts"]
    if start > 0 and not from_the_top:
        command += ["-ss", f"{start:.6f}"]
    command += input_options(clip) + ["-i", clip.path, "-map", "0:v:0"]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    filters = []
    if start > 0 and from_the_top:
        # On the file's own time line; an output -ss would also move the times.
        filters.append(f"trim=start={clip.format_start + start:.6f}")
    filters.append((colours or colour.of(clip)).decode_filters(pixel_format, size))
    return command + ["-vf", ",".join(filters)] + (output or frames_output(pixel_format))


def encode_video_options(encoding, sar, variable_rate=False, colours=None):
    """The output options of the video stream (the first of the output): colour
    conversion, codec, tags; `sar` is the clip's sample aspect ratio, or None for square
    pixels; `colours` (a colour.Colour) what the frames hold, None for BT.709. A constant
    rate is encoded on its own time grid; a variable one on the time stamps' own
    (milliseconds)."""
    rgb = is_rgb(encoding.pix_fmt)
    matrix, tags = colour.encode_tags(colours, rgb)
    # RGB output takes the filter's RGB as it is; YUV output is limited range, in the
    # matrix of the colours (BT.709 unless kept as the source's).
    filters = [] if rgb else [f"scale=out_color_matrix={matrix}:out_range=tv:flags={SCALE_FLAGS}"]
    filters.append(f"format={encoding.pix_fmt}")
    if sar is not None:
        filters.append(f"setsar={sar.numerator}/{sar.denominator}")
    options = ["-filter:v:0", ",".join(filters), "-c:v:0", encoding.codec]
    if encoding.crf is not None or encoding.codec in CRF_CODECS:
        options += ["-crf:v:0", str(encoding.crf if encoding.crf is not None else 18)]
    else:
        options += QUALITY.get(encoding.codec, [])
    if encoding.preset:
        options += ["-preset:v:0", encoding.preset]
    # The tags say what the pixels are: RGB (the "GBR" matrix, full range) or YUV.
    options += tags + ["-fps_mode:v:0", "passthrough"]
    if variable_rate:
        options += ["-enc_time_base:v:0", "-1"]
    return options + encoding.extra


@dataclass
class Cut:
    """The part of the input to film, on its file's time line (seconds): `origin`, the
    time that becomes 0 in the output, `start` the --start it comes from (0: none), and
    `end` (None: the end of the file). Every stream of the output is moved by the same
    origin, so picture, sound and subtitles stay as far apart as they were."""
    origin: float
    start: float = 0.0
    end: float = None

    @classmethod
    def of(cls, clip, start, first, end_frame):
        """The cut from `start` seconds (after the file's start), whose first frame is
        `first`, to frame `end_frame` (None: the end). A constant rate is encoded on its
        own grid of times, so the origin is put a whole number of frames before the
        first frame (at most one frame before --start, or the file's start): the frames
        then keep their times exactly, not rounded by up to half a frame. Frames travel
        with times rounded to the millisecond, so a trimmed start is half of one lower,
        which no frame of the part falls before."""
        base = clip.format_start + start
        if clip.variable_rate:  # encoded on the milliseconds of the frames' times
            origin = math.floor(round(base * 1e6) / 1e3) / 1e3 if start > 0 else base
        else:
            period = 1 / float(clip.rate)
            first_time = clip.format_start + clip.time_of(first)
            origin = first_time - max(0, math.ceil((first_time - base) / period - 1e-6)) * period
            origin -= 0.0005 if start > 0 else 0
        end = None if end_frame is None else clip.format_start + clip.time_of(end_frame)
        return cls(origin, start, end)

    @property
    def trims(self):
        return self.start > 0 or self.end is not None

    def output_time(self, clip, index):
        """The time frame `index` has in the output: on the frame grid of a constant
        rate, or the millisecond of a variable one's frame, from the origin."""
        time = clip.format_start + clip.time_of(index)
        if clip.variable_rate:
            return round(round(time * 1000) / 1000 - self.origin, 3)
        return float(round((time - self.origin) * clip.rate) / clip.rate)

    @property
    def shift(self):
        """How far every input of the encoder is moved (it runs with -copyts: each input
        on its file's own time line). Without --start by minus the origin: an output -ss
        would also drop the sound's priming packets before the file's start. ffmpeg
        moves a transport stream's start to that of its first stream in use when the
        input's offset is exactly minus its start: 1 microsecond more keeps it off."""
        return (0.0 if self.start > 0 else -self.origin) + 1e-6

    def input_options(self):
        """Options before every input of the encoder."""
        return ["-itsoffset", f"{self.shift:.6f}"]

    def placed(self, sources):
        """The input options of `sources` (Source) for the encoder."""
        return [word for source in sources
                for word in self.input_options() + source.options + ["-i", source.path]]

    def output_options(self):
        """Options of the output that drop what lies outside the cut: with --start an
        -ss, which also moves the origin to 0 (without, the inputs are moved already);
        the end, as a time from the origin."""
        options = ["-ss", f"{self.origin:.6f}"] if self.start > 0 else []
        if self.end is not None:
            options += ["-t" if self.start > 0 else "-to", f"{self.end - self.origin:.6f}"]
        return options

    # A join of segments copies the video, and ffmpeg drops the first packets of a
    # copied stream with B-frames before an output -ss (it counts them from their
    # decoding times). So the join runs without -copyts, where ffmpeg moves each input
    # to 0 from its own start, and -itsoffset moves each to the output's times; the
    # sound is cut by its input's -ss, and only the end by an output option.
    def joined(self, sources):
        """The input options of `sources` (Source) for a join of segments."""
        return [word for source in sources
                for word in ["-itsoffset", f"{source.start - self.origin + 1e-6:.6f}"]
                + source.options + ["-i", source.path]]

    def joined_output_options(self):
        return [] if self.end is None else ["-t", f"{self.end - self.origin:.6f}"]


@dataclass
class Source:
    """An input of the encoder besides the frames: its path, the options before it (a
    seek, its decoder), and where ffmpeg counts its times from when it moves it to 0:
    its file's start, or where it seeks to (0 for a subtitle file, which has none)."""
    path: str
    options: list
    start: float = 0.0


# Text subtitles, which convert into one another, and their encoders.
TEXT_SUBTITLES = {"mov_text": "mov_text", "subrip": "srt", "srt": "srt", "ass": "ass",
                  "ssa": "ssa", "webvtt": "webvtt", "text": "text"}
# The text format a subtitle stream is cut in, keeping what it holds: ASS styles, WebVTT
# cue settings, SRT's milliseconds for the others.
CUT_AS = {"ass": "ass", "ssa": "ass", "webvtt": "vtt"}


def set_up_in_packets(stream, box, output):
    """Whether the audio `stream` cannot be copied into `output`: AAC read from a
    transport stream (ADTS) carries its set-up in each packet, not in the stream's
    header, and ffmpeg's Matroska muxer, which needs it there, fills it in afterwards
    only in a file it can seek, not in a stream ("-", a pipe, a device)."""
    return (box is MATROSKA and in_place(output) and stream.get("codec_name") == "aac"
            and not stream.get("extradata_size"))


def source_streams_options(clip, output, cut, audio="auto", subtitles=True, cut_folder=None):
    """(sources, output options, notes, subtitles to cut) that bring the audio,
    subtitles, cover art and metadata of the input clip, as input 1 of the encoder, cut
    to `cut` (but for the cut's own output options). A stream the output's container
    holds is copied; another is converted to the container's usual codec, with a note.
    `audio` is "auto", "copy", "none" or an encoder's name. Text subtitles that `cut`
    trims come from files in `cut_folder`, inputs 2 on: "subtitles to cut" lists
    (stream number, Source) for each."""
    box = container(output)
    ext = extension(output) or ".mkv"
    notes, to_cut = [], []
    seek = ["-ss", f"{cut.start:.6f}"] if cut.start > 0 else []
    sources = [Source(clip.path, seek + input_options(clip), clip.format_start + cut.start)]
    maps = ["-map_metadata", "1", "-map_metadata:s:v:0", "1:s:v:0"]
    if clip.covers and box.cover and not cut.start:
        maps += ["-map", f"1:v:{clip.covers[0]}", "-c:v:1", "copy",
                 "-disposition:v:1", "attached_pic"]
    elif clip.covers:
        notes.append("the cover art is left out " + ("with --start" if box.cover else
                                                      "(.mp4 and .m4v keep it)"))
    if clip.attachments and box is MATROSKA:
        maps += ["-map", "1:t"]
    elif clip.attachments:
        notes.append(f"the attachments (fonts, pictures) are left out: {ext} holds none")
    if audio != "none":
        maps += ["-map", "1:a?"]
    # Naming one stream's metadata turns off ffmpeg's copying for the others.
    for i, stream in enumerate(clip.audio if audio != "none" else []):
        maps += [f"-map_metadata:s:a:{i}", f"1:s:a:{i}"]
        codec = stream.get("codec_name", "")
        if audio not in ("auto", "copy"):
            maps += [f"-c:a:{i}", audio]
        elif set_up_in_packets(stream, box, output) and audio == "auto":
            maps += [f"-c:a:{i}", "aac"]
            notes.append("aac audio from a transport stream is encoded again: Matroska "
                         "written as a stream needs the set-up in its header, which this "
                         "sound carries in its packets (--audio CODEC|none to choose)")
        elif audio == "copy" or box.holds_audio(codec):
            maps += [f"-c:a:{i}", "copy"]
        else:
            encoder, *options = box.audio_encoder
            maps += [f"-c:a:{i}", encoder] + [f"{word}:a:{i}" if word.startswith("-") else word
                                               for word in options]
            notes.append(f"{codec} audio is converted to {codec_of(encoder)}, "
                         f"which {ext} holds (--audio copy|CODEC|none to choose)")
    if cut.start > 0:
        # Seeking lands on the video's key frame before the start; copied packets from
        # there to the start would play before the first frame.
        maps += ["-copypriorss", "0"]
    for i, stream in enumerate(clip.subtitles if subtitles else []):
        codec = stream.get("codec_name", "")
        text = codec in TEXT_SUBTITLES
        if box.holds_subtitles(codec):
            encoder = TEXT_SUBTITLES[codec] if text and cut.trims else "copy"
        elif text and box.text_subtitles:
            encoder = box.text_subtitles
            notes.append(f"{codec} subtitles are converted to {encoder}, which {ext} holds")
        else:
            holds = ("no subtitles" if box.subtitles == frozenset()
                     else "no text subtitles" if text else f"no {codec} subtitles")
            raise FilmError(f"{clip.name} has {codec} subtitles, and {ext} holds {holds}; "
                            "write a .mkv, or pass --no-subtitles")
        if text and cut.trims:
            path = os.path.join(cut_folder, f"subtitles-{i}.{CUT_AS.get(codec, 'srt')}")
            to_cut.append((i, Source(path, [])))
            sources.append(to_cut[-1][1])
            maps += ["-map", f"{len(sources)}:s:0"]
        else:
            maps += ["-map", f"1:s:{i}"]
            if cut.trims and not text:
                notes.append(f"{codec} subtitles are pictures, kept whole: one already on "
                             "screen at --start is left out")
        maps += [f"-map_metadata:s:s:{i}", f"1:s:s:{i}", f"-c:s:{i}", encoder]
    return sources, maps, notes, to_cut


def join_commands(ffmpeg, files, pixel_format="rgba"):
    """For each chunk file in order, a command giving its frames with their time stamps
    as raw `pixel_format` in Matroska on standard output."""
    return [[ffmpeg, "-nostdin", "-v", "error", "-copyts", "-i", path, "-map", "0:v:0"]
            + frames_output(pixel_format) for path in files]
