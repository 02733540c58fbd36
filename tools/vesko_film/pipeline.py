"""decode | filter | encode for one range of frames: what a film, a preview and a chunk
all run."""
import subprocess

from .errors import FilmError


def filter_frames(children, clip, decoder, filter_cmd, sink, progress):
    """Decoder -> filter -> this process -> sink (a Popen taking frames on stdin, or a
    list that collects them); without a filter command the decoded frames go to the
    sink as they are. Returns the number of frames passed on; raises FilmError naming
    the child that failed first."""
    frame_size = clip.width * clip.height * 4
    dec = children.start("decode", decoder, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if filter_cmd is None:
        flt = dec
    else:
        flt = children.start("filter", filter_cmd, stdin=dec.stdout, stdout=subprocess.PIPE)
        dec.stdout.close()  # the filter holds the only read end now
    done = 0
    sink_broke = False
    while True:
        frame = flt.stdout.read(frame_size)
        if len(frame) < frame_size:
            break
        if isinstance(sink, list):
            sink.append(frame)
        else:
            try:
                sink.stdin.write(frame)
            except (BrokenPipeError, ValueError):
                sink_broke = True
                break
        done += 1
        progress.update(done)
    if sink_broke:
        children.stop()
        raise FilmError(f"encoding failed: {children.message('encode')}")
    flt.wait()
    dec.wait()
    if filter_cmd is not None and flt.returncode != 0:
        children.stop()
        raise FilmError(f"vesko-gpu: {children.message('filter')}")
    if dec.returncode != 0:
        children.stop()
        raise FilmError(f"decoding {clip.path} failed: {children.message('decode')}")
    return done


def finish_encoder(children, encoder, what="encoding"):
    """Tells the encoder that the frames are all in and waits for it to write its file."""
    try:
        encoder.stdin.close()
    except BrokenPipeError:
        pass  # the encoder has gone: its status says why
    encoder.wait()
    if encoder.returncode != 0:
        raise FilmError(f"{what} failed: {children.message('encode')}")

