"""The pixel formats of a run, decided in this one place: the frames the decoder gives
the filter (8 or 16 bits a channel, as deep as the source needs), and the format the
encoder writes, with the source's alpha channel and depth kept where the output can
hold them and a note where it cannot."""
import re
from dataclasses import dataclass, field

from .errors import FilmError

# Pixel formats with subsampled chroma, which need an even frame size.
SUBSAMPLED = ("420", "422", "411", "410", "nv")
# Pixel formats that hold RGB rather than luma and chroma.
RGB_FORMATS = ("rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr", "x2rgb", "x2bgr")
# Pixel formats with an alpha channel (a palette holds one too).
ALPHA = re.compile(r"^(yuva|gbrap|ya\d|rgba|bgra|argb|abgr|ayuv|vuya|pal8)")
# The format with alpha that matches an opaque one.
WITH_ALPHA = {"yuv420p": "yuva420p", "yuv422p": "yuva422p", "yuv444p": "yuva444p",
              "yuv420p10le": "yuva420p10le", "yuv422p10le": "yuva422p10le",
              "yuv444p10le": "yuva444p10le", "rgb24": "rgba", "bgr24": "bgra", "bgr0": "bgra",
              "rgb0": "rgba", "0rgb": "argb", "0bgr": "abgr", "gbrp": "gbrap", "gray": "ya8"}
# VP8 and VP9 keep alpha beside the picture, which only their libvpx decoders read.
LIBVPX_DECODERS = {"vp8": "libvpx", "vp9": "libvpx-vp9"}
# Where an alpha channel can go, for the note that says it was dropped.
KEEPS_ALPHA = "--codec qtrle, prores_ks or ffv1 in .mov or .mkv, a .webm, .png or .tif keep it"
# The deeper twins of 8-bit formats: packed ones, and those whose name takes a depth
# (yuv420p10le).
DEEPER = {"rgb24": ["rgb48le", "rgb48be"], "rgba": ["rgba64le", "rgba64be"],
          "ya8": ["ya16le", "ya16be"]}
WITH_DEPTH = re.compile(r"^(yuva?4[0-4][0-4]p|gbrap?|gray)$")
# Where more than 8 bits can go, for the note that says they were not kept.
KEEPS_DEPTH = "--codec libx264, libx265, prores_ks or ffv1, a .png or .tif keep them"
# The bytes of a pixel of the frames the filter takes.
FRAME_BYTES = {"rgba": 4, "rgba64le": 8}


def has_alpha(pix_fmt):
    return bool(ALPHA.match(pix_fmt or ""))


def is_rgb(pix_fmt):
    return pix_fmt.startswith(RGB_FORMATS)


def frames_format(clip):
    """The frames between the decoder, the filter and the encoder: 16 bits a channel
    (rgba64le) for a source of more than 8 bits a component, else 8 (rgba)."""
    return "rgba64le" if clip.depth > 8 else "rgba"


def bits(pix_fmt):
    """The bits a component of an encoder's pixel format, by its name: 9 to 16 where it
    ends in them (yuv420p10le), 16 for rgb48 and rgba64, else 8 (rgb24, yuvj420p; and
    the narrower packings, rgb565le)."""
    end = re.search(r"(\d+)[lb]e$", pix_fmt)
    number = int(end.group(1)) if end else 8
    return 16 if number in (48, 64) else number if 9 <= number <= 16 else 8


def frame_size(pixel_format, width, height):
    """The bytes of a frame of `pixel_format` (rgba or rgba64le) between the programs."""
    return width * height * FRAME_BYTES[pixel_format]


def deeper(pix_fmt, depth, supported):
    """The format of `supported` like the 8-bit `pix_fmt` but deeper: the one closest to
    `depth` bits, at least that deep where there is one; None if there is none."""
    twins = DEEPER.get(pix_fmt, [f"{pix_fmt}{n}le" for n in range(9, 17)]
                       if WITH_DEPTH.match(pix_fmt) else [])
    found = [name for name in twins if name in (supported or ())]
    return min(found, key=lambda name: (bits(name) < depth, abs(bits(name) - depth)),
               default=None)


def decoder_options(clip):
    """The decoder to read `clip`'s alpha with, as options before its input."""
    return ["-c:v", LIBVPX_DECODERS[clip.codec]] if clip.alpha and clip.codec in LIBVPX_DECODERS \
        else []


@dataclass
class Pixels:
    """The pixel formats of a run: `decode`, the frames between the decoder, the filter
    and the encoder; `encode`, what the encoder writes; `alpha`, whether the source's
    alpha channel is carried around the filter into the output; `notes`, what to say."""
    decode: str
    encode: str
    alpha: bool = False
    notes: list = field(default_factory=list)


def choose(requested, usual, supported, codec, clip):
    """The pixel formats for encoding `clip` with `codec`. `requested` is --pix-fmt (or
    None); `usual` the output's own format for an opaque frame; `supported` the
    encoder's formats (None: not listed). Without --pix-fmt: `usual`, else 4:4:4 for an
    odd frame size that 4:2:0 cannot hold, else the encoder's first format; its twin with
    alpha for a source with alpha, where the encoder has one; and for a source of more
    than 8 bits a component, its deeper twin, where the encoder has one."""
    odd = clip.width % 2 or clip.height % 2
    if requested:
        if odd and any(tag in requested for tag in SUBSAMPLED):
            raise FilmError(f"--pix-fmt {requested} needs an even frame size, and "
                            f"{clip.width}x{clip.height} is not; use --pix-fmt yuv444p")
        chosen = requested
    else:
        chosen = "yuv444p" if odd and usual == "yuv420p" else usual
        if supported and chosen not in supported:
            chosen = supported[0]
        if odd and any(tag in chosen for tag in SUBSAMPLED):
            raise FilmError(f"{codec} cannot write a frame of {clip.width}x{clip.height}: its "
                            f"pixel formats need an even frame size; use --codec libx264")
        if clip.alpha:
            twins = [WITH_ALPHA.get(chosen)] + [f for f in supported or [] if has_alpha(f)]
            chosen = next((f for f in twins if f and (supported is None or f in supported)),
                          chosen)
        if clip.depth > 8 and bits(chosen) == 8:
            chosen = deeper(chosen, clip.depth, supported) or chosen
    pixels = Pixels(frames_format(clip), chosen, clip.alpha and has_alpha(chosen))
    if clip.alpha and not pixels.alpha:
        why = f"--pix-fmt {chosen} has none" if requested else f"{codec} {chosen} has none"
        pixels.notes.append(f"{clip.name}'s alpha channel is dropped: {why} ({KEEPS_ALPHA})")
    if not requested and clip.depth > 8 and bits(chosen) == 8:
        pixels.notes.append(f"{clip.name} has {clip.depth} bits a component, {codec} {chosen} "
                            f"holds 8 ({KEEPS_DEPTH})")
    return pixels
