"""vesko-film --studio INPUT: look development in the browser.

A local web server for one clip: the page shows a frame of it, original and filtered,
with a control for every setting of the filter's settings table, its histogram and
waveform, and 1:1 crops at the clip's full size; previews render in this process
through libvesko; the Film button runs vesko-film. The clip is probed, its frames read,
looks loaded and settings checked by vesko-film's own code (vesko_film).

Where things are found, first match wins:
- libvesko: $VESKO_LIBRARY; lib/ of the installed prefix; build/lib/ of the source tree.
- the page: static/ beside this module.
- looks: share/vesko-gpu/looks of the installed prefix; looks/ of the source tree.

The modules: server (HTTP and its checks), studio (the session), pages (each page's
LUT), frames (the clip's frames, cached), previews (rendering), film_job (a film)."""
import argparse
import json
import os
import signal
import sys

from vesko_film.errors import FilmError
from vesko_film.looks import find_look, list_looks
from vesko_film.probe import probe
from vesko_film.programs import Programs
from vesko_film.settings import SettingsTable

from .pages import Lut
from .previews import Library
from .server import Server
from .studio import Studio, read_lut

PROG = "vesko-film"
DEFAULT_PORT = 8642
# What ends the studio as Ctrl-C does: it stops a film, removes its files and exits.
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class StudioError(Exception):
    """Said as one line before the server starts, then status 1."""


def parser():
    p = argparse.ArgumentParser(
        prog=f"{PROG} --studio",
        description="Look development in the browser: serves a page for INPUT on "
                    "127.0.0.1 and prints its address; Ctrl-C stops it.")
    p.add_argument("--studio", action="store_true", help=argparse.SUPPRESS)
    p.add_argument("input", metavar="INPUT", help="the video clip to develop a look on")
    p.add_argument("--port", help=f"the port (default {DEFAULT_PORT}, or any free one when "
                                  "it is taken; 0: any)")
    p.add_argument("--look", metavar="NAME|FILE", help="the look to start from")
    p.add_argument("--lut", metavar="FILE", help="a .cube file or Hald image to start with")
    return p


def port_number(text):
    """The port of --port, or None for the usual one."""
    if text is None:
        return None
    if not text.isdigit() or int(text) > 65535:
        raise StudioError(f"--port {text}: a port is a number from 0 to 65535")
    return int(text)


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


def make_studio(args, here):
    """The session for the command line's clip, look and LUT, checked as vesko-film
    checks them; FilmError or StudioError."""
    programs = Programs(here)
    programs.require("ffmpeg", "ffprobe")
    library = open_library(here)
    table = SettingsTable(json.loads(library.settings_json()))
    looks = dict(list_looks(here))
    params, named, lut = {}, None, None
    if args.look:
        look = find_look(args.look, here)
        table.check(look.params, f"{look.where}: ")
        params, named = look.params, args.look if args.look in looks else None
        if look.table:
            lut = Lut(f"the table of {look.where}", look.table)
        elif look.lut and not args.lut:
            lut = read_lut(look.lut, programs)
    if args.lut:
        lut = read_lut(args.lut, programs)
    # The time of every frame: frame N of the page is the film's frame N.
    clip = probe(programs.ffprobe, args.input, frame_times=True)
    if not clip.frames:
        raise StudioError(f"{args.input}: no frame was found in it")
    film_command = [sys.executable, os.path.join(here, "vesko-film")]
    return Studio(clip, library, table, programs, film_command, looks, (params, named, lut))


def serve(args, here):
    port = port_number(args.port)
    studio = make_studio(args, here)
    try:
        server = _listen(studio, port)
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


class Stopped(Exception):
    """A stop signal: the studio ends as after Ctrl-C, with status 128 + its number."""

    def __init__(self, signum):
        super().__init__(signum)
        self.status = 128 + signum


def main(argv, here):
    args = parser().parse_args(argv)

    def stop(signum, frame):
        for s in STOP_SIGNALS:  # once: the clean-up runs to its end
            signal.signal(s, signal.SIG_IGN)
        raise Stopped(signum)

    for s in STOP_SIGNALS:
        signal.signal(s, stop)
    try:
        serve(args, here)
    except (StudioError, FilmError) as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except Stopped as e:
        return e.status
    return 0
