"""ffmpeg command lines, as pure functions of what they are built from: nothing here
runs a program or touches a file."""
import os
import shlex
from dataclasses import dataclass, field

from .errors import FilmError

SCALE_FLAGS = "bicubic+accurate_rnd+full_chroma_int"
CRF_CODECS = {"libx264", "libx265", "libvpx", "libvpx-vp9", "libaom-av1", "libsvtav1"}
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


def video_codec(requested, output):
    """The video encoder: `requested`, else H.264, or VP9 for WebM, which holds no H.264."""
    if requested:
        return requested
    return "libvpx-vp9" if os.path.splitext(output)[1].lower() == ".webm" else "libx264"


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
# Bare frames, one after the other, each written as soon as it is decoded.
BARE_FRAMES_OUTPUT = ["-c:v", "rawvideo", "-pix_fmt", "rgba", "-fps_mode", "passthrough",
                      "-f", "rawvideo", "pipe:1"]


def decode_command(ffmpeg, clip, start=0.0, frames=None, keep_times=False, from_the_top=False,
                   size=None, output=FRAMES_OUTPUT):
    """The clip's frames from `start` seconds on (at most `frames`), upright, as raw RGBA
    in Matroska on standard output (or as `output` says). With `keep_times` the time
    stamps stay those of the file rather than counting from the start, so that chunks
    can follow each other. With `from_the_top` it decodes from the start of the file up
    to `start` rather than seeking there, for a stream where a seek lands on no frame.
    With `size` (width, height) the frames are scaled to it."""
    command = [ffmpeg, "-nostdin", "-v", "error"]
    if keep_times:
        command += ["-copyts"]
    if start > 0 and not from_the_top:
        command += ["-ss", f"{start:.6f}"]
    command += ["-i", clip.path]
    if start > 0 and from_the_top:
        # Past the input, -ss counts on the time stamps: the file's own with -copyts.
        command += ["-ss", f"{start + (clip.format_start if keep_times else 0):.6f}"]
    command += ["-map", "0:v:0"]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    scale = "scale=" + (f"{size[0]}:{size[1]}:" if size else "")
    command += ["-vf", f"{scale}in_color_matrix={clip.matrix}:in_range={clip.range}"
                       f":flags={SCALE_FLAGS},format=rgba"]
    return command + output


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


# What each container holds, by extension: audio and subtitle codecs copied as they are
# (None: anything), and the codec a stream it does not hold is converted to.
HOLDS = {
    ".mp4": ({"aac", "mp3", "alac", "ac3", "eac3", "opus", "flac"}, "aac", {"mov_text"}),
    ".m4v": ({"aac", "mp3", "alac", "ac3", "eac3"}, "aac", {"mov_text"}),
    ".mov": ({"aac", "mp3", "alac", "ac3", "eac3", "pcm_s16le", "pcm_s16be", "pcm_s24le",
              "pcm_s24be", "pcm_f32le"}, "aac", {"mov_text"}),
    ".webm": ({"opus", "vorbis"}, "libopus", {"webvtt"}),
    ".mkv": (None, "libopus", None),  # anything but MP4's own mov_text subtitles
    ".ts": ({"aac", "mp3", "mp2", "ac3", "eac3", "opus"}, "aac", {"dvb_subtitle"}),
}
# Text subtitles, which convert into one another; the target by container.
TEXT_SUBTITLES = {"mov_text", "subrip", "srt", "ass", "ssa", "webvtt", "text"}
SUBTITLE_TARGETS = {".mp4": "mov_text", ".m4v": "mov_text", ".mov": "mov_text",
                    ".webm": "webvtt", ".mkv": "srt"}


def source_streams_options(clip, output, start, frames, audio="auto", subtitles=True):
    """(input options, output options, notes) that bring the audio, subtitles and
    metadata of the input clip, as input 1 of the encoder, cut to the filmed range.
    A stream the output's container holds is copied; another is converted to the
    container's usual codec, with a note. `audio` is "auto", "copy", "none" or an
    encoder's name."""
    ext = os.path.splitext(output)[1].lower() or ".mkv"  # "-" and devices get Matroska
    held_audio, usual_audio, held_subtitles = HOLDS.get(ext, (None, None, None))
    notes = []
    inputs = []
    if start > 0:
        inputs += ["-ss", f"{start:.6f}"]
    if frames is not None and (start > 0 or frames != clip.frames):
        inputs += ["-t", f"{float(frames / clip.rate):.6f}"]
    inputs += ["-i", clip.path]
    maps = ["-map_metadata", "1", "-map_metadata:s:v:0", "1:s:v:0"]
    if audio != "none":
        maps += ["-map", "1:a?"]
    # Naming one stream's metadata turns off ffmpeg's copying for the others.
    for i, stream in enumerate(clip.audio if audio != "none" else []):
        maps += [f"-map_metadata:s:a:{i}", f"1:s:a:{i}"]
        codec = stream.get("codec_name", "")
        if audio not in ("auto", "copy"):
            maps += [f"-c:a:{i}", audio]
        elif audio == "copy" or held_audio is None or codec in held_audio:
            maps += [f"-c:a:{i}", "copy"]
        else:
            maps += [f"-c:a:{i}", usual_audio]
            notes.append(f"{codec} audio is converted to {usual_audio.replace('lib', '')}, "
                         f"which {ext} holds (--audio copy|CODEC|none to choose)")
    if start > 0:
        # Seeking lands on the video's key frame before the start; copied packets from
        # there to the start would play before the first frame.
        maps += ["-copypriorss", "0"]
    kept = clip.subtitles if subtitles else []
    if kept:
        maps += ["-map", "1:s?"]
    for i, stream in enumerate(kept):
        maps += [f"-map_metadata:s:s:{i}", f"1:s:s:{i}"]
        codec = stream.get("codec_name", "")
        target = SUBTITLE_TARGETS.get(ext)
        held = (codec != "mov_text" if ext == ".mkv"
                else held_subtitles is None or codec in held_subtitles)
        if held:
            maps += [f"-c:s:{i}", "copy"]
        elif codec in TEXT_SUBTITLES and target:
            maps += [f"-c:s:{i}", target]
            notes.append(f"{codec} subtitles are converted to {target}, which {ext} holds")
        else:
            raise FilmError(f"{clip.name} has {codec} subtitles, which {ext} cannot hold; "
                            "write a .mkv, or pass --no-subtitles")
    return inputs, maps, notes


def muxer_options(path):
    """A path without an extension ("-", a device, a pipe) gets Matroska, which streams."""
    return [] if os.path.splitext(path)[1] else ["-f", "matroska"]


def join_commands(ffmpeg, files):
    """For each chunk file in order, a command giving its frames with their time stamps
    as raw RGBA in Matroska on standard output."""
    return [[ffmpeg, "-nostdin", "-v", "error", "-copyts", "-i", path, "-map", "0:v:0"]
            + FRAMES_OUTPUT for path in files]
