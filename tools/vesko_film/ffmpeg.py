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
# The chunks' lossless form: FFV1 keeps the filter's 8-bit RGB exactly, Matroska the
# time stamps as they came.
CHUNK_CODEC = ["-copyts", "-enc_time_base", "-1", "-c:v", "ffv1", "-pix_fmt", "bgr0"]
# Pixel formats with subsampled chroma, which need an even frame size.
SUBSAMPLED = ("420", "422", "411", "410", "nv")
# Pixel formats that hold RGB rather than luma and chroma.
RGB_FORMATS = ("rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr", "x2rgb", "x2bgr")

# An OUTPUT or --preview named with one of these extensions is that image, one frame.
IMAGES = {
    ".png": ["-c:v", "png", "-pix_fmt", "rgb24"],
    ".jpg": ["-c:v", "mjpeg", "-pix_fmt", "yuvj444p", "-q:v", "2"],
    ".jpeg": ["-c:v", "mjpeg", "-pix_fmt", "yuvj444p", "-q:v", "2"],
    ".tif": ["-c:v", "tiff", "-pix_fmt", "rgb24"],
    ".tiff": ["-c:v", "tiff", "-pix_fmt", "rgb24"],
    ".webp": ["-c:v", "libwebp", "-pix_fmt", "yuv420p", "-quality", "90"],
}
# Video containers by extension: the ones ffmpeg writes from the extension alone.
CONTAINERS = {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".ts", ".m2ts", ".mts",
              ".mxf", ".flv", ".nut", ".ogv", ".3gp", ".mpg", ".mpeg"}


def output_kind(path, option, in_place):
    """"image" or "video" by the extension of `path`; a path without one that is written
    in place ("-", a device, a pipe) is a Matroska video for OUTPUT and a PNG for
    --preview. Refuses any other name before any work."""
    ext = os.path.splitext(path)[1].lower()
    if ext in IMAGES or not ext and in_place and option == "--preview":
        return "image"
    if option == "--preview":
        raise FilmError(f"--preview {path}: a preview is an image; name it "
                        f"{' or '.join(sorted(IMAGES))}")
    if ext in CONTAINERS or not ext and in_place:
        return "video"
    if not ext:
        raise FilmError(f"{option} {path} has no extension; name the container (.mp4, .mkv, "
                        "...) or the image (.png, .jpg, ...)")
    raise FilmError(f"{option} {path}: {ext} is neither an image ({', '.join(sorted(IMAGES))}) "
                    f"nor a video container ({', '.join(sorted(CONTAINERS))})")


def image_options(path):
    """The output options that write one frame as the image `path` names (PNG without
    an extension)."""
    ext = os.path.splitext(path)[1].lower()
    return IMAGES.get(ext, IMAGES[".png"]) + ["-frames:v", "1", "-update", "1", "-f", "image2"]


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


# The frames between the programs: raw RGBA in Matroska, which keeps each frame's time
# stamp (to the millisecond) where bare frames would be given a constant rate.
FRAMES_OUTPUT = ["-c:v", "rawvideo", "-pix_fmt", "rgba", "-fps_mode", "passthrough",
                 "-enc_time_base", "-1", "-write_crc32", "0", "-f", "matroska", "pipe:1"]
FRAMES_INPUT = ["-f", "matroska", "-i", "pipe:0"]


def decode_command(ffmpeg, clip, start=0.0, frames=None, keep_times=False):
    """The clip's frames from `start` seconds on (at most `frames`), upright, as raw RGBA
    in Matroska on standard output. With `keep_times` the time stamps stay those of the
    file rather than counting from the start, so that chunks can follow each other."""
    command = [ffmpeg, "-nostdin", "-v", "error"]
    if keep_times:
        command += ["-copyts"]
    if start > 0:
        command += ["-ss", f"{start:.6f}"]
    command += ["-i", clip.path, "-map", "0:v:0"]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    command += ["-vf", f"scale=in_color_matrix={clip.matrix}:in_range={clip.range}"
                       f":flags={SCALE_FLAGS},format=rgba"]
    return command + FRAMES_OUTPUT


def encode_video_options(encoding, sar, variable_rate=False):
    """The output options of the video stream: colour conversion, codec, tags; `sar` is
    the clip's sample aspect ratio, or None for square pixels. A constant rate is encoded
    on its own time grid; a variable one on the time stamps' own (milliseconds)."""
    rgb = encoding.pix_fmt.startswith(RGB_FORMATS)
    # RGB output takes the filter's RGB as it is; YUV output is BT.709, limited range.
    filters = [] if rgb else [f"scale=out_color_matrix=bt709:out_range=tv:flags={SCALE_FLAGS}"]
    filters.append(f"format={encoding.pix_fmt}")
    if sar is not None:
        filters.append(f"setsar={sar.numerator}/{sar.denominator}")
    options = ["-vf", ",".join(filters), "-c:v", encoding.codec]
    if encoding.crf is not None or encoding.codec in CRF_CODECS:
        options += ["-crf", str(encoding.crf if encoding.crf is not None else 18)]
    if encoding.preset:
        options += ["-preset", encoding.preset]
    # The tags say what the pixels are: RGB (the "GBR" matrix, full range) or BT.709 YUV.
    options += ["-colorspace", "rgb" if rgb else "bt709", "-color_primaries", "bt709",
                "-color_trc", "bt709", "-color_range", "pc" if rgb else "tv",
                "-fps_mode", "passthrough"]
    if variable_rate:
        options += ["-enc_time_base", "-1"]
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


def muxer_options(path):
    """A path without an extension ("-", a device, a pipe) gets Matroska, which streams."""
    return [] if os.path.splitext(path)[1] else ["-f", "matroska"]


def join_commands(ffmpeg, files):
    """For each chunk file in order, a command giving its frames with their time stamps
    as raw RGBA in Matroska on standard output."""
    return [[ffmpeg, "-nostdin", "-v", "error", "-copyts", "-i", path, "-map", "0:v:0"]
            + FRAMES_OUTPUT for path in files]
