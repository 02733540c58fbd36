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
"""
import os

from .errors import FilmError

EBML = 0x1A45DFA3
SEGMENT, CLUSTER, BLOCK_GROUP = 0x18538067, 0x1F43B675, 0xA0
SIMPLE_BLOCK, BLOCK = 0xA3, 0xA1
CONTAINERS = {SEGMENT, CLUSTER, BLOCK_GROUP}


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


def pieces(stream, frame_size, from_first_cluster=False):
    """The stream as ("bytes", data) and ("frame", pixels) pieces, in order; joining them
    gives the stream back. With `from_first_cluster`, everything before the first
    Cluster (the stream's head) is left out: the clusters of several streams of the same
    track follow one head."""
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
        if started:
            yield "bytes", head + content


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
