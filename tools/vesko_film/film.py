"""One run of vesko-film: a film of INPUT into OUTPUT (in one pipeline or in chunks), a
preview still, or the init message a host would use."""
import os
import subprocess
import sys

import vesko_lut

from . import chunks
from .children import Children, Progress
from .errors import FilmError, first_line
from .ffmpeg import (FRAMES_INPUT, Encoding, decode_command, encode_video_options, encoder_words,
                     image_options, join_commands, muxer_options, output_kind, pixel_format,
                     source_streams_options, video_codec)
from .looks import settings
from .output import atomic_output, in_place, write_json
from .pipeline import filter_frames, finish_encoder
from .probe import fast_seek_lands, parse_time, probe


def init_message(args, clip, programs, first=0):
    """The init message for filming from frame `first` (from 0) on: its grain and shake
    are those that a film of the whole clip has there."""
    params, look = settings(args.look, args.set, programs)
    message = {"width": clip.width, "height": clip.height, "params": params}
    message.update(lut_keys(args, look, programs))
    if first > 0:
        message["first-frame"] = first + 1
    return message


def lut_keys(args, look, programs):
    """The init message's "lut" and "lut-size" for --lut, else for the LUT of the look:
    the file's own lattice, or 64 points for a larger one, said in a note."""
    if args.lut:
        if look is not None and (look.lut or look.table):
            print(f"vesko-film: note: --lut {args.lut} replaces the LUT of the {look.where}",
                  file=sys.stderr)
        path, where = args.lut, ""
    elif look is not None and look.table:
        return look.table
    elif look is not None and look.lut:
        path, where = look.lut, f"{look.where}: "
    else:
        return {}
    shown = sys.stderr.isatty() and not args.quiet

    def progress(fraction):
        sys.stderr.write(f"\rreading {path}  {fraction:.0%}\x1b[K")
        sys.stderr.flush()

    try:
        source = vesko_lut.read(path, programs.ffmpeg, programs.ffprobe,
                                progress if shown else None)
        table = vesko_lut.for_filter(source)
    except vesko_lut.LutError as e:
        raise FilmError(f"{where}{e}") from None
    finally:
        if shown:
            sys.stderr.write("\r\x1b[K")
    if table.size < source.size:
        print(f"vesko-film: note: {path} has {source.size} points a side; resampled onto "
              f"{table.size}, the most the filter takes", file=sys.stderr)
    return vesko_lut.init_keys(table)


def film_range(args, clip):
    """(seconds to start at, number of the first frame from 0, frame count or None for
    all the rest) of the part of the clip to film."""
    start = parse_time(args.start) if args.start else 0.0
    first = clip.first_index(start)
    total = None if clip.frames is None else max(0, clip.frames - first)
    if args.frames is not None:
        total = args.frames if total is None else min(args.frames, total)
    if total == 0:
        raise FilmError(f"{args.input} has no frames after --start {args.start}")
    return start, first, total


def film(args, programs, work):
    """Films INPUT into OUTPUT: decode | filter | encode, or the chunks joined | encode."""
    ffmpeg = programs.ffmpeg
    # The time of every frame finds the first frame after --start exactly, however the
    # frames are spaced, for its grain and shake.
    clip = probe(programs.ffprobe, args.input,
                 frame_times=args.chunks is not None or args.start is not None)
    start, first, total = film_range(args, clip)
    encoding = Encoding(video_codec(args.codec, args.output),
                        pixel_format(args.pix_fmt, clip.width, clip.height),
                        args.crf, args.preset, encoder_words(args.encoder_args))
    image = output_kind(args.output, "OUTPUT", in_place(args.output)) == "image"
    if image and total not in (1, None):  # None: a still, whose frame count is not said
        raise FilmError(f"OUTPUT {args.output} is an image, which holds one frame: add "
                        "--frames 1 (and --start), or name a video")
    message = init_message(args, clip, programs, first)
    if clip.interlaced:
        print(f"vesko-film: note: {args.input} is interlaced; it is filmed frame by frame as "
              "progressive", file=sys.stderr)
    if image:  # the picture alone: no sound, no subtitles
        inputs, output_options = [], image_options(args.output)
    else:
        inputs, maps, notes = source_streams_options(clip, args.output, start, total,
                                                     args.audio, not args.no_subtitles)
        for note in notes:
            print(f"vesko-film: note: {note}", file=sys.stderr)
        output_options = (maps + encode_video_options(encoding, clip.sar, clip.variable_rate)
                          + muxer_options(args.output))
    progress = Progress(total, sys.stderr.isatty() and not args.quiet)
    with atomic_output(args.output, args.overwrite) as target, \
            chunks.chunk_folder(args) as chunk_dir, Children() as children:
        encoder = ([ffmpeg, "-nostdin", "-v", "error"] + FRAMES_INPUT + inputs + ["-map", "0:v:0"]
                   + output_options + ["-y", target])
        if chunk_dir:
            # Every chunk is filtered first; only then does the encoder start.
            files = chunks.render_chunks(args, programs, clip, message, first, total,
                                         chunk_dir, progress)
            decoders, filter_cmd = join_commands(ffmpeg, files), None
            progress = Progress(total, progress.enabled, "joining")
        else:
            init_path = os.path.join(work, "init.json")
            write_json(init_path, message)
            decoders = [decode_command(ffmpeg, clip, start, args.frames, from_the_top=not
                                       fast_seek_lands(programs.ffprobe, clip, start))]
            filter_cmd = [programs.filter, init_path]
        # Standard output is the encoder's own, for OUTPUT "-".
        enc = children.start("encode", encoder, stdin=subprocess.PIPE)
        done = filter_frames(children, clip.frame_size, decoders, filter_cmd, enc, progress)
        if done == 0:
            raise FilmError(f"{args.input}: no frame was decoded")
        short = short_of_promise(args, clip, first, done)
        if short and not args.allow_short:
            raise FilmError(f"{short}; the file may be cut short (--allow-short films what "
                            "there is)")
        finish_encoder(children, enc)
        if os.path.isfile(target):
            written = probe(programs.ffprobe, target, frame_times=True).frames
            if written != done:
                raise FilmError(f"the encoder wrote {written} frames of {done}; nothing written")
    progress.update(done, final=True)
    if short:
        print(f"vesko-film: note: {short}", file=sys.stderr)


def short_of_promise(args, clip, first, done):
    """What to say when fewer frames were decoded than the file's header promises for
    the filmed range, else None."""
    if clip.frames_promised is None:
        return None
    promised = clip.frames_promised - first
    if args.frames is not None:
        promised = min(promised, args.frames)
    if done >= promised:
        return None
    return f"{args.input} promises {promised} frames from its header, {done} were decoded"


def plan_chunks(args, programs):
    """--plan: writes the chunk job into --work-dir and returns (the job file, the
    numbers of the chunks still to render)."""
    clip = probe(programs.ffprobe, args.input, frame_times=True)
    _, first, total = film_range(args, clip)
    message = init_message(args, clip, programs, first)
    folder = chunks.work_dir_folder(args)
    return chunks.write_job(args, clip, message, first, total, folder)


def preview(args, programs, work):
    """One frame, original on the left, filtered on the right, as an image."""
    ffmpeg = programs.ffmpeg
    clip = probe(programs.ffprobe, args.input, frame_times=args.start is not None)
    index = clip.first_index(parse_time(args.start)) if args.start else (clip.frames or 1) // 2
    start = clip.seek_point(index)
    message = init_message(args, clip, programs, index)
    init_path = os.path.join(work, "init.json")
    write_json(init_path, message)
    frames, original = [], []
    with Children() as children:
        decoders = [decode_command(ffmpeg, clip, start, 1, from_the_top=not
                                   fast_seek_lands(programs.ffprobe, clip, start))]
        filter_frames(children, clip.frame_size, decoders, [programs.filter, init_path], frames,
                      Progress(None, False))
    with Children() as children:
        filter_frames(children, clip.frame_size, decoders, None, original, Progress(None, False))
    if not frames:
        raise FilmError(f"{args.input} has no frame at {args.start or 'its middle'}")
    row = clip.width * 4
    side_by_side = b"".join(original[0][y * row:(y + 1) * row] + frames[0][y * row:(y + 1) * row]
                            for y in range(clip.height))
    with atomic_output(args.preview, args.overwrite) as target:
        result = subprocess.run(
            [ffmpeg, "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
             "-video_size", f"{2 * clip.width}x{clip.height}", "-i", "pipe:0",
             *image_options(args.preview), "-y", target],
            input=side_by_side, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise FilmError(f"writing {args.preview} failed: "
                            f"{first_line(result.stderr.decode('utf-8', 'replace'))}")


def write_init_file(args, programs):
    """--write-init: the init message a host would give the filter for this clip."""
    clip = probe(programs.ffprobe, args.input, frame_times=args.start is not None)
    _, first, _ = film_range(args, clip)  # refuses a --start past the end
    message = init_message(args, clip, programs, first)
    with atomic_output(args.write_init, args.overwrite) as target:
        write_json(target, message)
