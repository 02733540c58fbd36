"""Raw video frames in a Matroska stream, as ffmpeg writes and reads them on a pipe.

Between the decoder and the encoder the frames travel inside Matroska rather than as
bare bytes, so that each keeps its time stamp (a variable frame rate stays as it is).
The filter changes a frame's pixels but not its size, so a frame is swapped in place:
every byte of the stream but the frames' pixels goes through unchanged.

Matroska is EBML: each element is an ID and a size, both variable-length integers, then
its content. Only three kinds matter here: the containers Segment, Cluster and
BlockGroup, whose children follow their header (possibly with an unknown size), and the
blocks (SimpleBlock, Block), whose content is a track number, a 16-bit time code, a flags
byte and the frame.

16-bit frames (rgba64le) are the exception: ffmpeg's muxer writes them only in VFW mode
(CodecID V_MS/VFW/FOURCC with a bitmap header), which its demuxer does not read back,
though it reads the same frames as V_UNCOMPRESSED with the pixel format's code in
ColourSpace. So their track is relabelled in place, in as many bytes.
"""
import io
import os

from .errors import FilmError

EBML = 0x1A45DFA3
SEGMENT, CLUSTER, BLOCK_GROUP = 0x18538067, 0x1F43B675, 0xA0
SIMPLE_BLOCK, BLOCK = 0xA3, 0xA1
CONTAINERS = {SEGMENT, CLUSTER, BLOCK_GROUP}
TRACKS, TRACK_ENTRY, VIDEO = 0x1654AE6B, 0xAE, 0xE0
CODEC_ID, CODEC_PRIVATE, COLOUR_SPACE, VOID = 0x86, 0x63A2, 0x2EB524, 0xEC
# ffmpeg's code of raw rgba64le frames (its raw pixel format tags), and the CodecID.
RGBA64LE = b"RBA@"
UNCOMPRESSED = b"V_UNCOMPRESSED"


class Reader:
    """Reads whole pieces from a binary stream; `end` is true once it is used up."""

    def __init__(self, stream):
        self.stream = stream

    def exactly(self, count):
        data = self.stream.read(count)
        while len(data) < count:
            more = self.stream.read(count - len(data))
            if not more:
                raise FilmError("the decoder's stream ended in the middle of an element")
            data += more
        return data


def read_vint(reader, first):
    """The bytes of a variable-length integer that starts with the byte `first`, and its
    value without the length marker."""
    length = 1
    while length <= 8 and not first & (0x80 >> (length - 1)):
        length += 1
    if length > 8:
        raise FilmError("the decoder's stream is not Matroska")
    data = bytes([first]) + reader.exactly(length - 1)
    value = first & (0xFF >> length)
    for byte in data[1:]:
        value = value << 8 | byte
    return data, value, value == (1 << (7 * length)) - 1


def pieces(stream, frame_size, from_first_cluster=False, relabel=False):
    """The stream as ("bytes", data) and ("frame", pixels) pieces, in order; joining them
    gives the stream back, its track relabelled with `relabel` (16-bit frames). With
    `from_first_cluster`, everything before the first Cluster (the stream's head) is
    left out: the clusters of several streams of the same track follow one head."""
    reader = Reader(stream)
    started = not from_first_cluster
    while True:
        first = stream.read(1)
        if not first:
            return
        id_bytes, element, _ = read_vint(reader, first[0])
        element = int.from_bytes(id_bytes, "big")
        size_bytes, size, unknown = read_vint(reader, reader.exactly(1)[0])
        head = id_bytes + size_bytes
        started = started or element == CLUSTER
        if element in CONTAINERS:
            if started:
                yield "bytes", head
            continue  # its children follow
        if unknown:
            raise FilmError("the decoder's stream has an element of unknown size")
        if element in (SIMPLE_BLOCK, BLOCK) and started:
            track, _, _ = read_vint(reader, reader.exactly(1)[0])
            block_head = track + reader.exactly(3)  # time code, flags
            if size - len(block_head) != frame_size or block_head[-1] & 0x06:
                raise FilmError("the decoder's stream holds a frame of another size")
            yield "bytes", head + block_head
            yield "frame", reader.exactly(frame_size)
            continue
        content = reader.exactly(size)
        if element == TRACKS and relabel:
            content = as_rgba64le(content)
        if started:
            yield "bytes", head + content


def children(content):
    """(id, start of its header, start of its content, end) of each element in
    `content`, in order."""
    reader = Reader(io.BytesIO(content))
    while reader.stream.tell() < len(content):
        header = reader.stream.tell()
        id_bytes, _, _ = read_vint(reader, reader.exactly(1)[0])
        _, size, _ = read_vint(reader, reader.exactly(1)[0])
        start = reader.stream.tell()
        yield int.from_bytes(id_bytes, "big"), header, start, start + size
        reader.stream.seek(start + size)


def as_rgba64le(tracks):
    """The content of a Tracks element whose first track holds raw rgba64le frames in
    VFW mode, relabelled as V_UNCOMPRESSED rgba64le in as many bytes: the CodecID
    (NUL-padded, as EBML allows), the ColourSpace code, and the bitmap header made a
    Void element (its 2-byte ID a 1-byte one, its size one byte longer)."""
    out = bytearray(tracks)
    entry = next((e for e in children(tracks) if e[0] == TRACK_ENTRY), None)
    done = set()
    for kind, header, start, end in children(tracks[entry[2]:entry[3]]) if entry else ():
        header, start, end = (n + entry[2] for n in (header, start, end))
        if kind == CODEC_ID and len(UNCOMPRESSED) <= end - start:
            out[start:end] = UNCOMPRESSED.ljust(end - start, b"\0")
        elif kind == VIDEO:
            for inner, _, first, last in children(tracks[start:end]):
                if inner == COLOUR_SPACE and last - first == len(RGBA64LE):
                    out[start + first:start + last] = RGBA64LE
                    done.add(COLOUR_SPACE)
            continue
        elif kind == CODEC_PRIVATE:
            length = start - header - 1  # the Void's size field: one byte longer
            out[header:start] = bytes([VOID]) + ((1 << 7 * length) | end - start).to_bytes(
                length, "big")
        done.add(kind)
    if not {CODEC_ID, COLOUR_SPACE} <= done:
        raise FilmError("the decoder's stream has no raw video track to relabel")
    return bytes(out)


def missing_bytes(path):
    """How many bytes of the Matroska file `path` its Segment's size says that the file
    does not hold (a file cut short); 0 when whole, or when the size is not said."""
    try:
        with open(path, "rb") as f:
            reader = Reader(f)
            for expected in (EBML, SEGMENT):
                first = f.read(1)
                if not first:
                    return 0
                id_bytes, _, _ = read_vint(reader, first[0])
                _, size, unknown = read_vint(reader, reader.exactly(1)[0])
                if int.from_bytes(id_bytes, "big") != expected or unknown:
                    return 0
                if expected == EBML:
                    f.seek(size, 1)
            return max(0, f.tell() + size - os.fstat(f.fileno()).st_size)
    except (OSError, FilmError):
        return 0
