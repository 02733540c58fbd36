"""The command line of vesko-film: options, and which run they ask for."""
import argparse
import json
import os
import shlex
import signal
import sys
import tempfile

from .children import end_progress_line, kill_all
from .batch import write_scripts
from .chunks import render_chunk, worker_command
from .errors import FilmError, Interrupted
from .film import film, plan_chunks, preview, write_init_file
from .looks import list_looks
from .containers import output_kind
from .output import check_output, in_place
from .programs import Programs

PROG = "vesko-film"


def parser():
    p = argparse.ArgumentParser(
        prog=PROG,
        usage="%(prog)s INPUT OUTPUT [options]\n"
              "       %(prog)s INPUT --preview FRAME.png [options]\n"
              "       %(prog)s INPUT --write-init FILE [options]\n"
              "       %(prog)s --looks",
        description="Films a video file through vesko-gpu: decodes it, gives it the look, "
                    "encodes it, and copies its audio, subtitles and metadata.")
    p.add_argument("input", nargs="?", metavar="INPUT")
    p.add_argument("output", nargs="?", metavar="OUTPUT")
    look = p.add_argument_group("the look")
    look.add_argument("--look", metavar="NAME|FILE.json",
                      help="a named look (see --looks) or a JSON file of settings")
    look.add_argument("--set", action="append", metavar="KEY=VALUE",
                      help="one setting, VALUE read as JSON (repeatable; after --look): "
                           "--set grain-iso=800 --set no-bloom=true --set fade-color=warm")
    look.add_argument("--lut", metavar="FILE",
                      help="a 3D LUT: a .cube file or a Hald CLUT image (.png, .tif)")
    look.add_argument("--keep-colours", action="store_true",
                      help="film a BT.2020, P3, PQ or HLG source as coded (the look then works "
                           "on its coded values), not converted to BT.709 SDR, and tag the "
                           "output as the source is")
    look.add_argument("--looks", action="store_true", help="list the named looks and exit")
    part = p.add_argument_group("what to film")
    part.add_argument("--start", metavar="TIME", help="start here: seconds or [HH:]MM:SS[.ms]")
    part.add_argument("--frames", type=int, metavar="N", help="film at most N frames")
    part.add_argument("--preview", metavar="FRAME.png",
                      help="film one frame (at --start, else the middle of the clip) and write "
                           "it beside the original as a PNG; no video is written")
    part.add_argument("--write-init", metavar="FILE",
                      help="write the init message that a host would give vesko-gpu for this "
                           "clip ('-' for standard output) and exit")
    enc = p.add_argument_group("encoding")
    enc.add_argument("--codec", help="video encoder (default libx264; libvpx-vp9 for .webm)")
    enc.add_argument("--crf", type=int, help="quality for x264 and similar (default 18)")
    enc.add_argument("--preset", help="encoder preset, e.g. slow")
    enc.add_argument("--pix-fmt", metavar="FORMAT",
                     help="pixel format (default yuv420p; yuv444p for an odd frame size)")
    enc.add_argument("--encoder-args", metavar="'ARGS'",
                     help="extra ffmpeg output options, e.g. '-tune film -movflags +faststart'")
    enc.add_argument("--audio", default="auto", metavar="copy|CODEC|none",
                     help="the sound: copied where OUTPUT's container holds it, else converted "
                          "to its usual codec (default); always copied; converted to CODEC; "
                          "or left out")
    enc.add_argument("--no-subtitles", action="store_true", help="leave the subtitles out")
    run = p.add_argument_group("running")
    run.add_argument("--overwrite", action="store_true", help="replace an existing OUTPUT, --preview or --write-init file")
    run.add_argument("--quiet", action="store_true", help="no progress line")
    run.add_argument("--allow-short", action="store_true",
                     help="film a file that holds fewer frames than its header says (one cut "
                          "short) with a note, rather than fail")
    many = p.add_argument_group("in chunks, on several processes or machines (GNU parallel, "
                                "Slurm)")
    many.add_argument("--chunks", type=int, metavar="N",
                      help="split the frames into N chunks, each filtered and encoded by one "
                           "process, then joined by stream copy")
    many.add_argument("--chunk-codec", choices=["ffv1"],
                      help="ffv1: chunks kept lossless, joined and encoded once (frames "
                           "exactly those of one run)")
    many.add_argument("--jobs", type=int, metavar="J",
                      help="chunks at once on each machine (default: one per processor core)")
    many.add_argument("--hosts", metavar="HOSTS",
                      help="GNU parallel's --sshlogin, e.g. ':,render1,4/render2' (':' is this "
                           "machine); INPUT, OUTPUT's folder or --work-dir, and vesko-film "
                           "must be at the same paths on every host")
    many.add_argument("--work-dir", metavar="DIR",
                      help="where the chunks go (default: beside OUTPUT); kept there after a "
                           "failure, and finished chunks are reused by the next run")
    many.add_argument("--plan", action="store_true",
                      help="with --work-dir: write the chunk job and a Slurm job array for it, "
                           "print the command of each chunk (for a batch scheduler) and exit; "
                           "the same command without --plan then joins the chunks")
    p.add_argument("--render-chunk", nargs="+", metavar="JOB [N]", help=argparse.SUPPRESS)
    return p


def joined_values(argv):
    """argv with "--encoder-args VALUE" written "--encoder-args=VALUE": its value starts
    with a dash ("-an"), which would otherwise be taken for an option."""
    out = []
    words = iter(argv)
    for word in words:
        if word == "--":
            out += [word, *words]
            break
        if word == "--encoder-args":
            value = next(words, None)
            out.append(word if value is None else f"{word}={value}")
        else:
            out.append(word)
    return out


def run(argv, here):
    p = parser()
    argv = joined_values(argv)
    # Options may come between INPUT and OUTPUT; after "--" everything is a name.
    args = p.parse_args(argv) if "--" in argv else p.parse_intermixed_args(argv)
    programs = Programs(here)
    if args.render_chunk:
        if len(args.render_chunk) > 2:
            p.error("--render-chunk takes JOB and, unless a job array gives it, N")
        job, *number = args.render_chunk
        render_chunk(job, number[0] if number else None, here)
        return 0
    if args.looks:
        show_looks(programs)
        return 0
    check_options(p, args)
    programs.require("ffmpeg", "ffprobe")
    if args.write_init:
        check_output(args.write_init, args.overwrite, args.input, "--write-init")
        write_init_file(args, programs)
        return 0
    if args.plan:
        show_plan(*plan_chunks(args, programs), [a for a in argv if a != "--plan"], here)
        return 0
    option, path = ("--preview", args.preview) if args.preview else ("OUTPUT", args.output)
    check_output(path, args.overwrite, args.input, option)
    output_kind(path, option, in_place(path))
    programs.require("filter")
    with tempfile.TemporaryDirectory(prefix="vesko-film-") as work:
        if args.preview:
            preview(args, programs, work)
        else:
            film(args, programs, work)
    return 0


def check_options(p, args):
    """Refuses, with argparse's usage message, options that do not go together."""
    if args.input is None:
        p.error("INPUT is missing")
    modes = sum(x is not None for x in (args.output, args.preview, args.write_init))
    if modes != 1:
        p.error("give exactly one of OUTPUT, --preview FRAME.png or --write-init FILE")
    for option in ("frames", "chunks", "jobs"):
        if getattr(args, option) is not None and getattr(args, option) < 1:
            p.error(f"--{option} must be 1 or more")
    if (args.jobs or args.hosts or args.work_dir or args.plan or args.chunk_codec) \
            and not args.chunks:
        p.error("--jobs, --hosts, --work-dir, --plan and --chunk-codec go with --chunks")
    if args.plan and not args.work_dir:
        p.error("--plan needs --work-dir, a folder that the machines running the chunks share")
    if args.chunks and not args.output:
        p.error("--chunks films a video: give OUTPUT")


def show_looks(programs):
    """Each look's name and description, and below them its settings that differ from
    the filter's defaults and the LUT it names."""
    looks = list_looks(programs.here)
    table = programs.settings if looks else None
    for name, look in looks:
        print(f"{name:<20} {look.description}".rstrip())
        words = [f"{key}={json.dumps(value)}"
                 for key, value in table.differences(look.params).items()]
        if look.lut:
            words.append(f"lut={look.lut}")
        elif look.table:
            words.append("lut=(the table itself)")
        if words:
            print(f"{'':<20} {' '.join(words)}")


def show_plan(job_path, todo, join_argv, here):
    """Prints the chunks to render, the command of each, and the Slurm job array and join
    step written beside the job."""
    command = shlex.join(worker_command(here, job_path))
    array, join = write_scripts(job_path, todo, worker_command(here, job_path),
                                [os.path.join(here, "vesko-film")] + join_argv)
    if todo:
        print(f"chunks to render: {' '.join(map(str, todo))}")
        print(f"each with: {command} N")
        print(f"on Slurm: jid=$(sbatch --parsable {shlex.quote(array)}) && "
              f"sbatch --dependency=afterok:$jid {shlex.quote(join)}")
    else:
        print("every chunk is rendered")
        print(f"on Slurm: sbatch {shlex.quote(join)}")
    print("then the same command without --plan joins them into OUTPUT")


def main(argv, here):
    def interrupted(signum, frame):
        # The first signal stops the run: its children at once, its temporary files
        # removed. A second one, during that, ends everything there and then.
        signal.signal(signal.SIGINT, again)
        signal.signal(signal.SIGTERM, again)
        raise Interrupted(signum)

    def again(signum, frame):
        kill_all()
        os._exit(128 + signum)

    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        return run(argv, here)
    except (FilmError, OSError) as e:
        end_progress_line()
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except Interrupted as e:
        newline = "\n" if sys.stderr.isatty() else ""
        print(f"{newline}{PROG}: interrupted; nothing written", file=sys.stderr)
        return e.status
