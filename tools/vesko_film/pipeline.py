"""decode | filter | encode for one range of frames: what a film, a preview, a chunk and
the join of the chunks all run.

The decoder writes the frames as raw RGBA (8 or 16 bits a channel) in Matroska (mkv),
which keeps their time stamps. A feeding thread reads that stream, hands each frame to
the filter and queues the bytes around the frames; this thread takes the queue in order,
swaps in each filtered frame as the filter returns it, and writes the stream on to the
encoder.

The filter gives every frame alpha 255: a source's alpha channel is carried around it,
queued with the frame and put back into the filtered one, so that the look changes the
colour, never the coverage."""
import queue
import re
import subprocess
import threading

from . import mkv
from .errors import FilmError

DONE = ("done", None)


def filter_frames(children, frame_size, decoders, filter_cmd, sink, progress, alpha=False,
                  pixel_format="rgba"):
    """Runs `decoders` (commands, one after the other: the later ones' clusters follow
    the first one's head) -> `filter_cmd` (or no filter) -> `sink`, a Popen taking the
    Matroska stream on its standard input, or a list that collects the frames; with
    `alpha` the decoded frames' alpha goes around the filter. The frames are
    `pixel_format`, rgba or rgba64le. Returns the number of frames passed on; raises
    FilmError naming the child that failed."""
    channel = 2 if pixel_format == "rgba64le" else 1  # bytes a channel
    pieces = queue.Queue(maxsize=64)
    flt = None
    if filter_cmd is not None:
        flt = children.start("filter", filter_cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    stopping = threading.Event()
    feeder = threading.Thread(target=feed, daemon=True,
                              args=(children, frame_size, decoders, flt, alpha, channel, pieces,
                                    stopping))
    feeder.start()
    done = 0
    finished = False
    try:
        while True:
            kind, data = pieces.get()
            if kind == "done":
                break
            if kind == "error":
                raise data
            if kind == "frame":
                if flt is not None:
                    kept_alpha, data = data, read_frame(flt.stdout, frame_size)
                    if data is None:
                        break  # the filter stopped: its status says why
                    if kept_alpha is not None:
                        data = with_alpha(data, kept_alpha)
                done += 1
                progress.update(done)
                if isinstance(sink, list):
                    sink.append(data)
                    continue
            if not isinstance(sink, list):
                sink.stdin.write(data)
        finished = True
    except (BrokenPipeError, ValueError):  # the encoder has gone
        stopping.set()
        children.stop()
        raise encoder_failure(children) from None
    finally:
        if not finished:  # a failure or Ctrl-C: every child ends now, the feeder with them
            stopping.set()
            children.stop()
        while feeder.is_alive():  # a feeder blocked on a full queue must see its end
            try:
                pieces.get(timeout=0.05)
            except queue.Empty:
                pass
    if flt is not None:
        flt.wait()
        if flt.returncode != 0:
            children.stop()
            raise FilmError(f"vesko-gpu: {children.message('filter')}")
    for number, _ in enumerate(decoders):
        name = f"decode {number}"
        if children.status(name) not in (0, None):  # None: never started
            children.stop()
            raise FilmError(f"decoding failed: {children.message(name)}")
    return done


def feed(children, frame_size, decoders, flt, alpha, channel, pieces, stopping):
    """The feeding thread: each decoder's stream in turn, frames of `channel` bytes a
    channel to the filter (their alpha, with `alpha`, into the queue) or into the queue
    when there is no filter, the rest into the queue; no new decoder once `stopping` is
    set."""
    try:
        for number, command in enumerate(decoders):
            if stopping.is_set():
                break
            dec = children.start(f"decode {number}", command, stdout=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL)
            for kind, data in mkv.pieces(dec.stdout, frame_size, from_first_cluster=number > 0,
                                         relabel=channel == 2):
                if kind == "frame" and flt is not None:
                    flt.stdin.write(data)
                    data = alpha_of(data, channel) if alpha else None
                pieces.put((kind, data))
            dec.wait()
            if dec.returncode != 0:
                break
        if flt is not None:
            flt.stdin.close()
        pieces.put(DONE)
    except (BrokenPipeError, ValueError, OSError):
        pieces.put(DONE)  # the filter or the run has stopped; the statuses say why
    except FilmError as e:
        pieces.put(("error", e))


def alpha_of(frame, channel):
    """The alpha channel of an RGBA frame of `channel` bytes a channel: one string of
    bytes for each byte of the channel."""
    return [frame[3 * channel + i::4 * channel] for i in range(channel)]


def with_alpha(frame, alpha):
    """The frame with its alpha channel replaced by `alpha` (as alpha_of gives it)."""
    frame, channel = bytearray(frame), len(alpha)
    for i, part in enumerate(alpha):
        frame[3 * channel + i::4 * channel] = part
    return frame


def read_frame(stream, frame_size):
    frame = stream.read(frame_size)
    return frame if len(frame) == frame_size else None


# ffmpeg reports a file it could not finish (a full disk) but still exits with 0.
UNFINISHED = re.compile(r"^Error (?:writing trailer of|closing file) (.*): (.*)$", re.M)


def encoder_failure(children, what="encoding"):
    """The error of an encoder that failed, or could not finish its file."""
    unfinished = UNFINISHED.search(children.stderr("encode"))
    if unfinished:
        return FilmError(f"cannot write {unfinished.group(1)}: {unfinished.group(2)}")
    return FilmError(f"{what} failed: {children.message('encode')}")


def finish_encoder(children, encoder, what="encoding"):
    """Tells the encoder that the frames are all in (if it takes them on its standard
    input) and waits for it to write its file."""
    try:
        if encoder.stdin is not None:
            encoder.stdin.close()
    except BrokenPipeError:
        pass  # the encoder has gone: its status says why
    encoder.wait()
    if encoder.returncode != 0 or UNFINISHED.search(children.stderr("encode")):
        raise encoder_failure(children, what)


def encoded_frames(progress_path):
    """The number of frames the encoder says it wrote, from its -progress file."""
    try:
        with open(progress_path, encoding="utf-8") as f:
            counts = re.findall(r"^frame=(\d+)$", f.read(), re.M)
    except OSError:
        return None
    return int(counts[-1]) if counts else None
