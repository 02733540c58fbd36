"""One run of vesko-film: a film of INPUT into OUTPUT (in one pipeline or in chunks), a
preview still, or the init message a host would use."""
import os
import subprocess
import sys
from dataclasses import dataclass

import vesko_lut

from . import chunks, colour, formats, subtitles
from .children import Children, Progress
from .containers import check_rate, container, image, output_kind
from .errors import FilmError, first_line
from .ffmpeg import (FRAMES_INPUT, SCALE_FLAGS, Cut, Encoding, chunk_codec, decode_command,
                     encode_video_options, encoder_words, image_options, join_commands,
                     source_streams_options, video_codec, without_filters)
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


@dataclass
class Part:
    """What one film of INPUT into OUTPUT is made of, decided before any work."""
    clip: object
    start: float       # --start, seconds
    first: int         # the first frame filmed, from 0
    total: int         # the frames filmed (None: all the rest, not known)
    cut: Cut
    image: bool        # OUTPUT is an image
    codec: str
    pixels: formats.Pixels
    colours: colour.Colour  # what decoding does to the source's colours
    encoding: Encoding
    message: dict      # the filter's init message
    notes: list


def plan_part(args, programs, frame_times=False):
    """The Part of a film, or refuses it in one line; `frame_times` reads the time of
    every frame (for chunks)."""
    # The time of every frame finds the first frame after --start exactly, however the
    # frames are spaced, for its grain and shake; and where a variable-rate part ends.
    clip = probe(programs.ffprobe, args.input,
                 frame_times=frame_times or args.start is not None)
    if clip.variable_rate and args.frames and clip.times is None:
        read_frame_times(programs.ffprobe, clip)
    start, first, total = film_range(args, clip)
    image_output = output_kind(args.output, "OUTPUT", in_place(args.output)) == "image"
    if image_output and total not in (1, None):  # None: a still, whose frame count is not said
        raise FilmError(f"OUTPUT {args.output} is an image, which holds one frame: add "
                        "--frames 1 (and --start), or name a video")
    if not image_output:
        check_rate(args.output, clip.rate)
    codec, pixels = pixels_of(args, programs, clip, args.output, image_output)
    encoding = Encoding(codec, pixels.encode, args.crf, args.preset,
                        encoder_words(args.encoder_args))
    colours = colour.of(clip, args.keep_colours)
    notes = pixels.notes + colours.notes(clip.name)
    if clip.interlaced:
        notes.append(f"{args.input} is interlaced; it is filmed frame by frame as progressive")
    return Part(clip, start, first, total, film_cut(args, clip, start, first, total),
                image_output, codec, pixels, colours, encoding, init_message(args, clip, programs, first),
                notes)


def video_options(part):
    return encode_video_options(part.encoding, part.clip.sar, part.clip.variable_rate,
                                part.colours)


def chunk_encoder(args, part):
    """How each chunk is written (the options of its encoder after its input, its
    extension): a segment with OUTPUT's encoder and options, in NUT, which keeps the
    encoder's own time base (Matroska's milliseconds would round twice), or losslessly,
    with --chunk-codec ffv1 or where segments could not be joined by stream copy (said
    in a note)."""
    alpha = part.pixels.alpha and not part.image
    segments = not part.image and args.chunk_codec is None
    why = segments and chunks.not_joined(part.codec, args.output, alpha)
    if why:
        part.notes.append("the chunks are lossless and encoded once, as with --chunk-codec "
                          f"ffv1: {why}")
        segments = False
    encoder = {"segments": segments, "alpha": alpha}
    if not segments:
        return dict(encoder, after=chunk_codec(encoder["alpha"], part.pixels.decode),
                    ext=".mkv")
    return dict(encoder, after=["-map", "0:v:0"] + video_options(part), ext=".nut")


def film(args, programs, work):
    """Films INPUT into OUTPUT: decode | filter | encode in one run, or in chunks: the
    segments joined by stream copy, or the lossless chunks joined | encode."""
    part = plan_part(args, programs, frame_times=args.chunks is not None)
    clip, cut = part.clip, part.cut
    short = whole_or_noted(args, clip)
    encoder = chunk_encoder(args, part) if args.chunks else None
    sources, to_cut = [], []
    if part.image:  # the picture alone: no sound, no subtitles
        streams = image_options(args.output, part.pixels.encode)
    else:
        sources, maps, more, to_cut = source_streams_options(
            clip, args.output, cut, args.audio, not args.no_subtitles, work)
        part.notes.extend(more)
        streams = maps + timecode_options(clip, part.first) + list(container(args.output).muxer)
    for text in part.notes:
        note(text)
    for number, source in to_cut:
        subtitles.write_cut(programs.ffmpeg, clip, number, source.path, cut.origin, cut.end)
    progress = Progress(part.total, sys.stderr.isatty() and not args.quiet)
    counted = os.path.join(work, "encoded.txt")
    head = [programs.ffmpeg, "-nostdin", "-v", "error", "-progress", counted]
    with atomic_output(args.output, args.overwrite) as target, \
            chunks.chunk_folder(args) as chunk_dir, Children() as children:
        job_path = files = None
        if chunk_dir:
            # Every chunk is rendered first; only then are they joined.
            job_path, files = chunks.render_chunks(args, programs, part, encoder, chunk_dir,
                                                   progress)
        if chunk_dir and encoder["segments"]:
            segments, done = chunks.segments_input(job_path)
            # The tags again: a segment's container need not carry them (NUT does not).
            tags = colour.encode_tags(part.colours, formats.is_rgb(part.pixels.encode))[1]
            join = (head + segments + cut.joined(sources) + ["-map", "0:v:0", "-c:v:0", "copy"]
                    + tags + streams + cut.joined_output_options()
                    + without_filters(part.encoding.extra) + ["-y", target])
            finish_encoder(children, children.start("encode", join, stdin=subprocess.DEVNULL),
                           "joining the segments")
        else:
            # Every input keeps its file's times (-copyts); the cut moves them to 0.
            video = [] if part.image else video_options(part)
            done = encode_frames(args, programs, part, files, work, children,
                                 head + ["-copyts"] + cut.input_options() + FRAMES_INPUT
                                 + cut.placed(sources) + ["-map", "0:v:0"] + streams
                                 + (cut.output_options() if not part.image else []) + video
                                 + ["-y", target], progress)
            short = short or short_of_promise(args, clip, part.first, done)
            if short and not args.allow_short:
                raise FilmError(f"{short}; the file may be cut short (--allow-short films "
                                "what there is)")
        written = encoded_frames(counted)
        if written != done:
            raise FilmError(f"the encoder wrote {written} frames of {done}; nothing written")
    progress.update(done, final=True)
    if short:
        note(short)


def encode_frames(args, programs, part, chunk_files, work, children, encoder, progress):
    """Encodes the frames: of the lossless chunks `chunk_files`, as they are, or decoded
    from INPUT and filtered. Returns their number."""
    if chunk_files:
        decoders = join_commands(programs.ffmpeg, chunk_files, part.pixels.decode)
        filter_cmd = None
        progress = Progress(part.total, progress.enabled, "joining")
    else:
        init_path = os.path.join(work, "init.json")
        write_json(init_path, part.message)
        decoders = [decode_command(programs.ffmpeg, part.clip, part.start, args.frames,
                                   from_the_top=not fast_seek_lands(programs.ffprobe, part.clip,
                                                                    part.start),
                                   pixel_format=part.pixels.decode, colours=part.colours)]
        filter_cmd = [programs.filter, init_path]
    # Standard output is the encoder's own, for OUTPUT "-".
    enc = children.start("encode", encoder, stdin=subprocess.PIPE)
    done = filter_frames(children, part.clip.frame_size, decoders, filter_cmd, enc, progress,
                         part.pixels.alpha and filter_cmd is not None, part.pixels.decode)
    if done == 0:
        raise FilmError(f"{args.input}: no frame was decoded")
    finish_encoder(children, enc)
    return done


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
    part = plan_part(args, programs, frame_times=True)
    encoder = chunk_encoder(args, part)
    for text in part.notes:
        note(text)
    return chunks.write_job(args, part, encoder, chunks.work_dir_folder(args))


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
