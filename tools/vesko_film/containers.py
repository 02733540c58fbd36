"""What each kind of output file is and holds, by its extension (in any case): the
images that hold one frame, and the video containers with their default codecs and
the audio and subtitle codecs they take as they are."""
import os
from dataclasses import dataclass
from fractions import Fraction

from .errors import FilmError

# An OUTPUT or --preview named with one of these extensions is that image, one frame:
# its encoder and the pixel format of an opaque frame.
IMAGES = {
    ".png": ("png", "rgb24"),
    ".jpg": ("mjpeg", "yuvj444p"),
    ".jpeg": ("mjpeg", "yuvj444p"),
    ".tif": ("tiff", "rgb24"),
    ".tiff": ("tiff", "rgb24"),
    ".webp": ("libwebp", "yuv420p"),
}
IMAGE_QUALITY = {"mjpeg": ["-q:v", "2"], "libwebp": ["-quality", "90"]}


@dataclass(frozen=True)
class Container:
    """A video container: its default video encoder; the audio codecs it takes as they
    are (None: any) and the encoder (with options) of the others; the subtitle codecs it
    takes as they are (None: any but `foreign_subtitles`), and the encoder of text
    subtitles it does not take (None: it holds no text subtitles); whether it holds
    cover art; the frame rates it holds (None: any); the muxer's options."""
    video: str
    audio: frozenset
    audio_encoder: tuple
    subtitles: frozenset
    text_subtitles: str = None
    foreign_subtitles: frozenset = frozenset()
    cover: bool = False
    rates: frozenset = None
    muxer: tuple = ()

    def holds_audio(self, codec):
        return self.audio is None or codec in self.audio

    def holds_subtitles(self, codec):
        if self.subtitles is None:
            return codec not in self.foreign_subtitles
        return codec in self.subtitles


MP4_AUDIO = {"aac", "mp3", "alac", "ac3", "eac3"}
PCM = {"pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_f32le"}
TS = Container("libx264", frozenset({"aac", "mp3", "mp2", "ac3", "eac3", "opus"}), ("aac",),
               frozenset({"dvb_subtitle", "dvb_teletext"}))
# Matroska holds every codec but the MP4 family's own text subtitles.
MATROSKA = Container("libx264", None, ("libopus",), None, "srt", frozenset({"mov_text"}),
                     muxer=("-f", "matroska"))
CONTAINERS = {
    ".mp4": Container("libx264", frozenset(MP4_AUDIO | {"opus", "flac"}), ("aac",),
                      frozenset({"mov_text"}), "mov_text", cover=True),
    ".m4v": Container("libx264", frozenset(MP4_AUDIO), ("aac",), frozenset({"mov_text"}),
                      "mov_text", cover=True),
    ".mov": Container("libx264", frozenset(MP4_AUDIO | PCM), ("aac",), frozenset({"mov_text"}),
                      "mov_text"),
    ".3gp": Container("libx264", frozenset({"aac", "amr_nb", "amr_wb"}), ("aac",),
                      frozenset({"mov_text"}), "mov_text"),
    ".mkv": MATROSKA,
    ".webm": Container("libvpx-vp9", frozenset({"opus", "vorbis"}), ("libopus",),
                       frozenset({"webvtt"}), "webvtt"),
    ".nut": Container("libx264", None, ("libopus",), frozenset()),
    ".avi": Container("libx264", frozenset({"mp3", "mp2", "ac3", "pcm_s16le", "pcm_u8"}),
                      ("libmp3lame",), frozenset({"xsub"})),
    ".ts": TS, ".m2ts": TS, ".mts": TS,
    # MXF takes PCM sound at 48 kHz only, and video at broadcast frame rates.
    ".mxf": Container("mpeg2video", frozenset(), ("pcm_s16le", "-ar", "48000"), frozenset(),
                      rates=frozenset(Fraction(n, d) for n, d in (
                          (24000, 1001), (24, 1), (25, 1), (30000, 1001), (30, 1),
                          (48000, 1001), (48, 1), (50, 1), (60000, 1001), (60, 1), (72, 1),
                          (96, 1), (100, 1), (120000, 1001), (120, 1)))),
    ".flv": Container("libx264", frozenset({"aac", "mp3"}), ("aac",), frozenset()),
    ".ogv": Container("libtheora", frozenset({"vorbis", "opus", "flac"}), ("libvorbis",),
                      frozenset()),
    ".mpg": Container("mpeg2video", frozenset({"mp2", "mp3", "ac3"}), ("mp2",),
                      frozenset({"dvd_subtitle"})),
    ".mpeg": Container("mpeg2video", frozenset({"mp2", "mp3", "ac3"}), ("mp2",),
                       frozenset({"dvd_subtitle"})),
}


# The codec an encoder writes, where its name does not say it.
CODECS = {"libmp3lame": "mp3", "libopus": "opus", "libvorbis": "vorbis", "libx264": "h264",
          "libvpx-vp9": "vp9", "libtheora": "theora"}


def codec_of(encoder):
    return CODECS.get(encoder, encoder)


def extension(path):
    """The extension of `path`, in lower case: OUT.MP4 is an MP4."""
    return os.path.splitext(path)[1].lower()


def container(path):
    """The container of a video written to `path`; Matroska, which streams, for a path
    without an extension ("-", a device, a pipe)."""
    return CONTAINERS.get(extension(path), MATROSKA)


def output_kind(path, option, in_place):
    """"image" or "video" by the extension of `path`; a path without one that is written
    in place ("-", a device, a pipe) is a Matroska video for OUTPUT and a PNG for
    --preview. Refuses any other name before any work."""
    ext = extension(path)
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


def check_rate(path, rate):
    """Refuses a video at `rate` frames a second for a container that holds others only."""
    box, ext = container(path), extension(path)
    if box.rates and rate not in box.rates:
        held = ", ".join(f"{float(r):.5g}" for r in sorted(box.rates))
        raise FilmError(f"OUTPUT {path}: {ext} holds {held} frames a second, not "
                        f"{float(rate):.5g}; write a .mov or .mkv")


def image(path):
    """(encoder, pixel format of an opaque frame) of the image `path` names (PNG without
    an extension)."""
    return IMAGES.get(extension(path), IMAGES[".png"])
