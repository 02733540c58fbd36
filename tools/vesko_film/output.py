"""The one place that decides how a file is written, so that none is ever destroyed:
an existing file is replaced only when asked, the input never, a device or a pipe is
written in place, and a regular file appears whole or not at all."""
import contextlib
import json
import os
import stat

from .errors import FilmError

STDOUT = "/dev/stdout"  # what a child or open() writes to for the path "-"


def temporary_beside(path):
    folder, name = os.path.split(os.path.abspath(path))
    stem, ext = os.path.splitext(name)
    return os.path.join(folder, f".{stem}.part-{os.getpid()}{ext}")


def is_special(path):
    """A device, a pipe or a socket: written where it is, never renamed over or removed."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return False
    return not stat.S_ISREG(mode) and not stat.S_ISDIR(mode)


def in_place(path):
    """Whether `path` is written where it is: "-" (standard output), a device, a pipe."""
    return path == "-" or is_special(path)


def check_output(path, overwrite, input_path, option="OUTPUT"):
    """Refuses an output path that would destroy a file: the input itself (through any
    link), a folder, or an existing regular file without --overwrite."""
    if path == "-":
        return
    if os.path.exists(path) and os.path.exists(input_path) and os.path.samefile(path, input_path):
        raise FilmError(f"{option} {path} is the input; give another name")
    if os.path.isdir(path):
        raise FilmError(f"{option} {path} is a folder; give a file name")
    if os.path.isfile(path) and not overwrite:
        raise FilmError(f"{path} exists; pass --overwrite to replace it")
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder):
        raise FilmError(f"the folder of {option} does not exist: {folder}")


@contextlib.contextmanager
def atomic_output(path, overwrite=True):
    """Yields the name to write `path` under. A regular file is written under a hidden
    temporary name beside it and renamed to `path` only when the block succeeds, so a
    failure or Ctrl-C leaves no half file; without `overwrite`, a file that appeared at
    `path` meanwhile is refused. "-" (standard output) and a device, pipe or socket are
    written in place and never renamed over or removed."""
    if path == "-":
        yield STDOUT
        return
    if is_special(path):
        yield os.path.abspath(path)  # never taken for an option ("-x")
        return
    # Through a link, the file it points to is replaced and the link kept.
    target = os.path.realpath(path) if os.path.islink(path) else path
    temporary = temporary_beside(target)
    try:
        yield temporary
        if not overwrite and os.path.lexists(target):
            raise FilmError(f"{path} appeared meanwhile; pass --overwrite to replace it")
        os.replace(temporary, target)
    finally:
        if os.path.lexists(temporary):
            os.unlink(temporary)


def write_json(path, value):
    """`value` as JSON in the file `path`; never NaN or Infinity, which are not JSON."""
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, allow_nan=False)
        f.write("\n")
