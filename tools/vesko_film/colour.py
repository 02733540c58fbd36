"""How a source's colours reach the filter, and what the output is tagged with.

The looks are made for BT.709 SDR pictures, so that is the working space. A source in a
wider gamut (BT.2020, P3) is converted to it properly, primaries, matrix and transfer
(ffmpeg's zscale, which works in display light), and an HDR source (PQ, HLG) is first
tone-mapped to SDR (zscale to linear light, ffmpeg's tonemap with the Hable curve, which
reads the peak from the clip's mastering metadata, else takes 1000 nits); each with a
one-line note. With --keep-colours such a source is filmed as coded (only its YUV matrix
undone) and the output is tagged as the source was. Every other source is decoded with
the scale filter's matrix conversion alone, as it always was."""
from dataclasses import dataclass

SCALE_FLAGS = "bicubic+accurate_rnd+full_chroma_int"
# Wide gamuts, by ffprobe's name (which zscale takes too).
WIDE = {"bt2020": "BT.2020", "smpte432": "Display P3", "smpte431": "DCI-P3"}
# HDR transfers, by ffprobe's name (which zscale takes too).
HDR = {"smpte2084": "PQ", "arib-std-b67": "HLG"}
# SDR transfers zscale takes by ffprobe's name; another is read as BT.709's.
SDR_TRANSFERS = {"bt709", "smpte170m", "bt470m", "bt470bg", "bt2020-10", "bt2020-12",
                 "iec61966-2-1", "iec61966-2-4", "linear"}
# The scale filter's matrix names (Clip.matrix) in zscale's, and as tags.
ZSCALE_MATRICES = {"bt709": "709", "bt601": "170m", "bt2020": "2020_ncl", "fcc": "fcc"}
MATRIX_TAGS = {"bt709": "bt709", "bt601": "smpte170m", "bt2020": "bt2020nc", "fcc": "fcc",
               "smpte240m": "smpte240m"}


@dataclass
class Colour:
    """A source's colours as decoding needs them: `matrix` and `range` in the scale
    filter's names (bt709, bt601, bt2020; tv, pc), `primaries` and `transfer` as
    tagged, in ffprobe's names ("" when not said), `alpha` whether frames carry alpha,
    and `conversion`, what decoding does to reach BT.709 SDR: "" (nothing more than
    undoing the matrix), "gamut" or "tone-map"."""
    matrix: str
    range: str
    primaries: str = ""
    transfer: str = ""
    alpha: bool = False
    conversion: str = ""

    @property
    def wide(self):
        """Whether the primaries are a wide gamut's (a BT.2020 matrix says so too)."""
        return self.primaries in WIDE or not self.primaries and self.matrix == "bt2020"

    @property
    def kept(self):
        """Whether the colours are wide or HDR and filmed as coded (--keep-colours)."""
        return not self.conversion and (self.wide or self.transfer in HDR)

    def decode_filters(self, pixel_format, size=None):
        """The filters that make the decoded picture `pixel_format` RGB (rgba or
        rgba64le) in the working space, scaled to `size` (width, height) if given."""
        scale = "scale=" + (f"{size[0]}:{size[1]}:" if size else "")
        if not self.conversion:
            return (f"{scale}in_color_matrix={self.matrix}:in_range={self.range}"
                    f":flags={SCALE_FLAGS},format={pixel_format}")
        a = "a" if self.alpha else ""
        primaries = self.primaries if self.primaries in WIDE else "bt2020"
        transfer = (self.transfer if self.transfer in SDR_TRANSFERS or self.transfer in HDR
                    else "bt709")
        source = (f"zscale=min={ZSCALE_MATRICES.get(self.matrix, '709')}"
                  f":rin={'full' if self.range == 'pc' else 'limited'}"
                  f":pin={primaries}:tin={transfer}:filter=bicubic")
        if self.conversion == "tone-map":  # in linear light, 1.0 at 100 nits (SDR white)
            steps = [f"{source}:t=linear:npl=100", f"format=gbr{a}pf32le", "zscale=p=709",
                     "tonemap=tonemap=hable:desat=0", "zscale=t=709:r=full"]
        else:
            steps = [f"{source}:p=709:t=709:r=full"]
        # zscale's RGB at the depth of the frames, then packed as the filter takes them.
        rgb = f"gbr{a}p16le" if pixel_format == "rgba64le" else f"gbr{a}p"
        return ",".join(steps + [f"format={rgb}",
                                 f"{scale}flags={SCALE_FLAGS},format={pixel_format}"])

    def notes(self, name):
        """What to say of the conversion of the clip `name`: none or one line."""
        gamut = WIDE.get(self.primaries, "BT.2020")
        if self.conversion == "gamut":
            return [f"{name} is {gamut}: converted to BT.709 (primaries, matrix and transfer) "
                    "for the look; --keep-colours films it as coded"]
        if self.conversion == "tone-map":
            return [f"{name} is {HDR[self.transfer]} HDR ({gamut}): tone-mapped to SDR BT.709 "
                    "(Hable) for the look; --keep-colours films it as coded"]
        return []


def encode_tags(colours, rgb):
    """(the YUV matrix to encode with, the tag options) of an output of `colours` (None:
    BT.709); `rgb` for an RGB pixel format, which is tagged as such, full range."""
    if colours is not None and colours.kept:
        primaries = colours.primaries or "bt2020"
        matrix = "bt2020" if primaries == "bt2020" else colours.matrix
        transfer = colours.transfer or "bt709"
    else:
        matrix, primaries, transfer = "bt709", "bt709", "bt709"
    return matrix, ["-colorspace:v:0", "rgb" if rgb else MATRIX_TAGS.get(matrix, "bt709"),
                    "-color_primaries:v:0", primaries, "-color_trc:v:0", transfer,
                    "-color_range:v:0", "pc" if rgb else "tv"]


def of(clip, keep=False):
    """The colours of `clip`; with `keep` (--keep-colours) wide or HDR ones are not
    converted."""
    colours = Colour(clip.matrix, clip.range, clip.primaries, clip.transfer, clip.alpha)
    if not keep:
        colours.conversion = ("tone-map" if clip.transfer in HDR else "gamut" if colours.wide
                              else "")
    return colours
