"""One run of vesko-film: a film of INPUT into OUTPUT (in one pipeline or in chunks), a
preview still, or the init message a host would use."""
import os
import subprocess
import sys

import vesko_lut

from . import chunks, colour, formats, subtitles
from .children import Children, Progress
from .containers import check_rate, container, image, output_kind
from .errors import FilmError, first_line
from .ffmpeg import (FRAMES_INPUT, SCALE_FLAGS, Cut, Encoding, decode_command,
                     encode_video_options, encoder_words, image_options, join_commands,
                     source_streams_options, video_codec)
from .looks import settings
from .output import atomic_output, in_place, write_json
from .pipeline import encoded_frames, filter_frames, finish_encoder
from .probe import fast_seek_lands, parse_time, probe, read_frame_times
from .timecode import advance


def init_message(args, clip, programs, first=0):
    """The init message for filming from frame `first` (from 0) on: its grain and shake
    are those that a film of the whole clip has there."""
    params, look = settings(args.look, args.set, programs)
    message = {"width": clip.width, "height": clip.height, "params": params}
    frames = formats.frames_format(clip)
    if frames != "rgba":  # the key only where it is not the default, as a host writes it
        message["pixel-format"] = frames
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


def note(text):
    print(f"vesko-film: note: {text}", file=sys.stderr)


def film_cut(args, clip, start, first, total):
    """The Cut of the part filmed: from --start to the end of the last frame filmed,
    or to the end of the file when the part runs to it."""
    to_end = args.frames is None or clip.frames is not None and first + total >= clip.frames
    return Cut.of(clip, start, first, None if to_end else first + total)


def pixels_of(args, programs, clip, path, image_output):
    """(encoder, pixel formats) of a run writing `path`, an image or a video."""
    codec, usual = image(path) if image_output else (video_codec(args.codec, path), "yuv420p")
    return codec, formats.choose(args.pix_fmt, usual, programs.encoder_formats(codec), codec,
                                 clip)


def timecode_options(clip, first):
    """The input's time code moved on to the first frame filmed, where it was said."""
    if not clip.timecode or first == 0:
        return []
    moved = advance(clip.timecode, first, clip.rate)
    return [word for where in clip.timecode_in
            for word in ("-metadata" + (":s:v:0" if where == "video" else ""),
                         f"timecode={moved}")]


def whole_or_noted(args, clip):
    """What to say of a file whose header promises more bytes than it holds (None when
    whole); refused without --allow-short."""
    if not clip.missing_bytes:
        return None
    short = (f"{args.input} is cut short: {clip.missing_bytes} bytes that its header "
             "announces are missing")
    if not args.allow_short:
        raise FilmError(f"{short}; --allow-short films what there is")
    return short


def film(args, programs, work):
    """Films INPUT into OUTPUT: decode | filter | encode, or the chunks joined | encode."""
    ffmpeg = programs.ffmpeg
    # The time of every frame finds the first frame after --start exactly, however the
    # frames are spaced, for its grain and shake; and where a variable-rate part ends.
    clip = probe(programs.ffprobe, args.input,
                 frame_times=args.chunks is not None or args.start is not None)
    if clip.variable_rate and args.frames and clip.times is None:
        read_frame_times(programs.ffprobe, clip)
    start, first, total = film_range(args, clip)
    short = whole_or_noted(args, clip)
    image_output = output_kind(args.output, "OUTPUT", in_place(args.output)) == "image"
    if image_output and total not in (1, None):  # None: a still, whose frame count is not said
        raise FilmError(f"OUTPUT {args.output} is an image, which holds one frame: add "
                        "--frames 1 (and --start), or name a video")
    if not image_output:
        check_rate(args.output, clip.rate)
    codec, pixels = pixels_of(args, programs, clip, args.output, image_output)
    colours = colour.of(clip, args.keep_colours)
    message = init_message(args, clip, programs, first)
    notes = pixels.notes + colours.notes(clip.name)
    if clip.interlaced:
        notes.append(f"{args.input} is interlaced; it is filmed frame by frame as progressive")
    cut = film_cut(args, clip, start, first, total)
    to_cut = []
    if image_output:  # the picture alone: no sound, no subtitles
        inputs, output_options = [], image_options(args.output, pixels.encode)
    else:
        encoding = Encoding(codec, pixels.encode, args.crf, args.preset,
                            encoder_words(args.encoder_args))
        inputs, maps, more, to_cut = source_streams_options(
            clip, args.output, cut, args.audio, not args.no_subtitles, work)
        notes += more
        output_options = (maps + timecode_options(clip, first)
                          + encode_video_options(encoding, clip.sar, clip.variable_rate, colours)
                          + list(container(args.output).muxer))
    for text in notes:
        note(text)
    for number, path in to_cut:
        subtitles.write_cut(ffmpeg, clip, number, path, cut.origin, cut.end)
    progress = Progress(total, sys.stderr.isatty() and not args.quiet)
    counted = os.path.join(work, "encoded.txt")
    with atomic_output(args.output, args.overwrite) as target, \
            chunks.chunk_folder(args) as chunk_dir, Children() as children:
        # Every input keeps its file's times (-copyts); the cut moves them to 0.
        encoder = ([ffmpeg, "-nostdin", "-v", "error", "-copyts", "-progress", counted]
                   + cut.input_options() + FRAMES_INPUT + inputs + ["-map", "0:v:0"]
                   + output_options + ["-y", target])
        if chunk_dir:
            # Every chunk is filtered first; only then does the encoder start.
            files = chunks.render_chunks(args, programs, clip, pixels, message, first, total,
                                         chunk_dir, progress)
            decoders, filter_cmd = join_commands(ffmpeg, files, pixels.decode), None
            progress = Progress(total, progress.enabled, "joining")
        else:
            init_path = os.path.join(work, "init.json")
            write_json(init_path, message)
            decoders = [decode_command(ffmpeg, clip, start, args.frames, from_the_top=not
                                       fast_seek_lands(programs.ffprobe, clip, start),
                                       pixel_format=pixels.decode, colours=colours)]
            filter_cmd = [programs.filter, init_path]
        # Standard output is the encoder's own, for OUTPUT "-".
        enc = children.start("encode", encoder, stdin=subprocess.PIPE)
        done = filter_frames(children, clip.frame_size, decoders, filter_cmd, enc, progress,
                             pixels.alpha and filter_cmd is not None, pixels.decode)
        if done == 0:
            raise FilmError(f"{args.input}: no frame was decoded")
        short = short or short_of_promise(args, clip, first, done)
        if short and not args.allow_short:
            raise FilmError(f"{short}; the file may be cut short (--allow-short films what "
                            "there is)")
        finish_encoder(children, enc)
        written = encoded_frames(counted)
        if written != done:
            raise FilmError(f"the encoder wrote {written} frames of {done}; nothing written")
    progress.update(done, final=True)
    if short:
        note(short)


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
    _, pixels = pixels_of(args, programs, clip, args.output, False)
    message = init_message(args, clip, programs, first)
    folder = chunks.work_dir_folder(args)
    return chunks.write_job(args, clip, pixels, message, first, total, folder)


def preview(args, programs, work):
    """One frame, original on the left, filtered on the right, as an image with square
    pixels; the source's alpha kept where the image holds it."""
    ffmpeg = programs.ffmpeg
    clip = probe(programs.ffprobe, args.input, frame_times=args.start is not None)
    _, pixels = pixels_of(args, programs, clip, args.preview, True)
    colours = colour.of(clip, args.keep_colours)
    for text in pixels.notes + colours.notes(clip.name):
        note(text)
    middle = (clip.frames or 1) // 2
    index = clip.first_index(parse_time(args.start)) if args.start else middle
    frames, original = decode_one(args, programs, clip, index, pixels, colours, work)
    if not frames and not args.start and index > 0:
        # A frame count guessed from a duration (longer sound) can overshoot the frames.
        frames, original = decode_one(args, programs, clip, 0, pixels, colours, work)
    if not frames:
        raise FilmError(f"{args.input} has no frame at {args.start or 'its middle'}")
    row = clip.frame_size // clip.height
    side_by_side = b"".join(original[0][y * row:(y + 1) * row] + frames[0][y * row:(y + 1) * row]
                            for y in range(clip.height))
    # Non-square pixels (a 1440x1080 clip shown 4:3) are widened to what a player shows.
    square = (["-vf", f"scale={round(2 * clip.width * clip.sar)}:{clip.height}"
                      f":flags={SCALE_FLAGS}"] if clip.sar else [])
    with atomic_output(args.preview, args.overwrite) as target:
        result = subprocess.run(
            [ffmpeg, "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", pixels.decode,
             "-video_size", f"{2 * clip.width}x{clip.height}", "-i", "pipe:0", *square,
             *image_options(args.preview, pixels.encode), "-y", target],
            input=side_by_side, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise FilmError(f"writing {args.preview} failed: "
                            f"{first_line(result.stderr.decode('utf-8', 'replace'))}")


def decode_one(args, programs, clip, index, pixels, colours, work):
    """(filtered, original): frame `index` of the clip, as a list of none or one frame."""
    start = clip.seek_point(index)
    init_path = os.path.join(work, "init.json")
    write_json(init_path, init_message(args, clip, programs, index))
    decoders = [decode_command(programs.ffmpeg, clip, start, 1, from_the_top=not
                               fast_seek_lands(programs.ffprobe, clip, start),
                               pixel_format=pixels.decode, colours=colours)]
    frames, original = [], []
    with Children() as children:
        filter_frames(children, clip.frame_size, decoders, [programs.filter, init_path], frames,
                      Progress(None, False), pixels.alpha, pixels.decode)
    with Children() as children:
        filter_frames(children, clip.frame_size, decoders, None, original, Progress(None, False),
                      pixel_format=pixels.decode)
    return frames, original


def write_init_file(args, programs):
    """--write-init: the init message a host would give the filter for this clip."""
    clip = probe(programs.ffprobe, args.input, frame_times=args.start is not None)
    _, first, _ = film_range(args, clip)  # refuses a --start past the end
    message = init_message(args, clip, programs, first)
    with atomic_output(args.write_init, args.overwrite) as target:
        write_json(target, message)
