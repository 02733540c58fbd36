"""ffmpeg command lines, as pure functions of what they are built from: nothing here
runs a program or touches a file."""
import os
import shlex
from dataclasses import dataclass, field

from .errors import FilmError

SCALE_FLAGS = "bicubic+accurate_rnd+full_chroma_int"
CRF_CODECS = {"libx264", "libx265", "libvpx", "libvpx-vp9", "libaom-av1", "libsvtav1"}
MP4_LIKE = {".mp4", ".m4v", ".mov"}
TEXT_SUBTITLES = {"mov_text", "subrip", "srt", "ass", "ssa", "webvtt", "text"}
# The chunks' lossless form: FFV1 keeps the filter's 8-bit RGB exactly.
CHUNK_CODEC = ["-c:v", "ffv1", "-pix_fmt", "bgr0"]
# Pixel formats with subsampled chroma, which need an even frame size.
SUBSAMPLED = ("420", "422", "411", "410", "nv")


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


def pixel_format(requested, width, height):
    """The output pixel format: `requested`, else 4:2:0, or 4:4:4 for an odd frame size,
    which 4:2:0 cannot hold."""
    odd = width % 2 or height % 2
    if requested is None:
        return "yuv444p" if odd else "yuv420p"
    if odd and any(tag in requested for tag in SUBSAMPLED):
        raise FilmError(f"--pix-fmt {requested} needs an even frame size, and "
                        f"{width}x{height} is not; use --pix-fmt yuv444p")
    return requested


def decode_command(ffmpeg, clip, start=0.0, frames=None):
    """Raw RGBA frames of the clip on standard output, upright, frame for frame."""
    command = [ffmpeg, "-nostdin", "-v", "error"]
    if start > 0:
        command += ["-ss", f"{start:.6f}"]
    command += ["-i", clip.path, "-map", "0:v:0"]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    command += ["-vf", f"scale=in_color_matrix={clip.matrix}:in_range={clip.range}"
                       f":flags={SCALE_FLAGS},format=rgba",
                "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"]
    return command


def encode_video_options(encoding, sar):
    """The output options of the video stream: colour conversion, codec, tags; `sar` is
    the clip's sample aspect ratio, or None for square pixels."""
    filters = [f"scale=out_color_matrix=bt709:out_range=tv:flags={SCALE_FLAGS}",
               f"format={encoding.pix_fmt}"]
    if sar is not None:
        filters.append(f"setsar={sar.numerator}/{sar.denominator}")
    options = ["-vf", ",".join(filters), "-c:v", encoding.codec]
    if encoding.crf is not None or encoding.codec in CRF_CODECS:
        options += ["-crf", str(encoding.crf if encoding.crf is not None else 18)]
    if encoding.preset:
        options += ["-preset", encoding.preset]
    options += ["-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                "-color_range", "tv", "-fps_mode", "passthrough"]
    return options + encoding.extra


def source_streams_options(clip, output, start, frames):
    """The input options and maps that copy audio, subtitles and metadata from the
    input clip as input 1 of the encoder, cut to the filmed range."""
    inputs = []
    if start > 0:
        inputs += ["-ss", f"{start:.6f}"]
    if frames is not None and (start > 0 or frames != clip.frames):
        inputs += ["-t", f"{float(frames / clip.rate):.6f}"]
    inputs += ["-i", clip.path]
    maps = ["-map", "1:a?", "-c:a", "copy", "-map_metadata", "1", "-map_metadata:s:v:0", "1:s:v:0"]
    # Naming one stream's metadata turns off ffmpeg's copying for the others.
    for i in range(len(clip.audio)):
        maps += [f"-map_metadata:s:a:{i}", f"1:s:a:{i}"]
    for i in range(len(clip.subtitles)):
        maps += [f"-map_metadata:s:s:{i}", f"1:s:s:{i}"]
    if start > 0:
        # Seeking lands on the video's key frame before the start; copied packets from
        # there to the start would play before the first frame.
        maps += ["-copypriorss", "0"]
    if clip.subtitles:
        maps += ["-map", "1:s?"]
        ext = os.path.splitext(output)[1].lower()
        codecs = {s.get("codec_name", "") for s in clip.subtitles}
        if ext in MP4_LIKE and codecs - {"mov_text"}:
            unsupported = codecs - TEXT_SUBTITLES
            if unsupported:
                raise FilmError(f"{clip.path} has {', '.join(sorted(unsupported))} subtitles, "
                                f"which {ext} cannot hold; write a .mkv")
            maps += ["-c:s", "mov_text"]  # the one subtitle format MP4 holds
        else:
            maps += ["-c:s", "copy"]
    return inputs, maps


def raw_input_options(clip):
    """ffmpeg's input options for the clip's frames as raw RGBA on standard input."""
    return ["-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", f"{clip.width}x{clip.height}",
            "-framerate", f"{clip.rate.numerator}/{clip.rate.denominator}", "-i", "pipe:0"]


def muxer_options(path):
    """A path without an extension ("-", a device, a pipe) gets Matroska, which streams."""
    return [] if os.path.splitext(path)[1] else ["-f", "matroska"]


def concat_listing(files):
    """The text of ffmpeg's concat list of `files`, in order."""
    escaped = (path.replace("'", "'\\''") for path in files)
    return "".join(f"file '{path}'\n" for path in escaped)


def join_command(ffmpeg, listing):
    """The frames of the files in the concat list `listing`, in order, as raw RGBA on
    standard output."""
    return [ffmpeg, "-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i", listing,
            "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba",
            "pipe:1"]
