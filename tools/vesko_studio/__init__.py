"""vesko-film --studio INPUT: look development in the browser.

A local web server for one clip: the page shows a frame of it, original and filtered,
with a control for every setting of the filter's settings table; previews render in
this process through libvesko; the Film button runs vesko-film on the whole clip.

Where things are found, first match wins:
- libvesko: $VESKO_LIBRARY; lib/ of the installed prefix; build/lib/ of the source tree.
- the page: static/ beside this module.
- looks: share/vesko-gpu/looks of the installed prefix; looks/ of the source tree.
"""
import argparse
import glob
import os
import shutil
import signal
import sys

from .clip import Clip, ClipError
from .previews import Library
from .server import Refused, Server
from .studio import Studio, read_look

PROG = "vesko-film"
DEFAULT_PORT = 8642


class StudioError(Exception):
    """Said as one line before the server starts, then status 1."""


def parser():
    p = argparse.ArgumentParser(
        prog=f"{PROG} --studio",
        description="Look development in the browser: serves a page for INPUT on "
                    "127.0.0.1 and prints its address; Ctrl-C stops it.")
    p.add_argument("--studio", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("input", metavar="INPUT", help="the video clip to develop a look on")
    p.add_argument("--port", type=int, help=f"the port (default {DEFAULT_PORT}, "
                                            "or any free one when it is taken; 0: any)")
    p.add_argument("--look", metavar="NAME|FILE", help="the look to start from")
    p.add_argument("--lut", metavar="FILE", help="a .cube file or Hald image to start with")
    return p


def open_library(here):
    up = os.path.join(here, os.pardir)
    candidates = [os.path.join(up, "lib", "libvesko.so"),
                  os.path.join(up, "build", "lib", "libvesko.so")]
    path = os.environ.get("VESKO_LIBRARY") or next(
        (os.path.normpath(c) for c in candidates if os.path.isfile(c)), None)
    if path is None:
        raise StudioError("libvesko not found beside vesko-film nor in the source tree's "
                          "build/; build it (bash scripts/setup.sh) or set VESKO_LIBRARY")
    try:
        return Library(path)
    except OSError as e:
        raise StudioError(f"cannot load {path}: {e}") from None


def looks_folder(here):
    for folder in (os.path.join(here, os.pardir, "share", "vesko-gpu", "looks"),
                   os.path.join(here, os.pardir, "looks")):
        if os.path.isdir(folder):
            return os.path.normpath(folder)
    return None


def find_looks(here):
    """name -> (description, settings) of the installed looks."""
    folder = looks_folder(here)
    looks = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))) if folder else []:
        try:
            looks[os.path.basename(path)[:-5]] = read_look(path)
        except (OSError, ValueError) as e:
            raise StudioError(f"look {path}: {e}") from None
    return looks


def starting_look(choice, looks):
    """The settings of --look: a named look, or a look file."""
    if choice is None:
        return {}
    if choice in looks and not os.path.isfile(choice):
        return looks[choice][1]
    try:
        return read_look(choice)[1]
    except OSError as e:
        names = ", ".join(sorted(looks)) or "none installed"
        raise StudioError(f"no look named {choice!r} ({e.strerror}); the looks are: {names}")
    except ValueError as e:
        raise StudioError(f"look {choice}: {e}") from None


def serve(args, here):
    ffmpeg, ffprobe = shutil.which("ffmpeg"), shutil.which("ffprobe")
    if ffmpeg is None or ffprobe is None:
        raise StudioError("ffmpeg and ffprobe are needed on PATH (Debian: apt-get install ffmpeg)")
    if not os.path.isfile(args.input):
        raise StudioError(f"input not found: {args.input}")
    looks = find_looks(here)
    params = starting_look(args.look, looks)
    try:
        clip = Clip(os.path.abspath(args.input), ffmpeg, ffprobe)
    except ClipError as e:
        raise StudioError(str(e)) from None
    film_command = [sys.executable, os.path.join(here, "vesko-film")]
    studio = Studio(clip, open_library(here), film_command, looks, params, ffmpeg, ffprobe,
                    args.look if args.look in looks else None)
    try:
        if args.lut:
            try:
                with open(args.lut, "rb") as f:
                    studio.set_lut(os.path.basename(args.lut), f.read())
            except OSError as e:
                raise StudioError(f"cannot read {args.lut}: {e.strerror}") from None
            except Refused as e:
                raise StudioError(str(e)) from None
        server = _listen(studio, args.port)
        host, port = server.server_address[:2]
        print(f"http://{host}:{port}/?token={studio.token}", flush=True)
        try:
            server.serve_forever()
        finally:
            server.server_close()
    finally:
        studio.close()


def _listen(studio, port):
    try:
        return Server(studio, DEFAULT_PORT if port is None else port)
    except OSError as e:
        if port is not None:
            raise StudioError(f"cannot listen on 127.0.0.1:{port}: {e.strerror}") from None
        return Server(studio, 0)  # the usual port is taken: any free one


class Terminated(Exception):
    """SIGTERM: the studio stops as it does after Ctrl-C."""


def main(argv, here):
    args = parser().parse_args(argv)

    def terminate(signum, frame):
        raise Terminated

    signal.signal(signal.SIGTERM, terminate)
    try:
        serve(args, here)
    except StudioError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 128 + signal.SIGINT
    except Terminated:
        return 128 + signal.SIGTERM
    return 0
