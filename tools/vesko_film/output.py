"""The one place that decides how a file is written, so that none is ever destroyed:
an existing file is replaced only when asked, the input never, a device or a pipe is
written in place, and a regular file appears whole or not at all."""
import contextlib
import json
import os
import stat

from .errors import FilmError

# What a child writes to for the path "-": the descriptor it is given, written through
# as the shell opened it (appending, at its offset), never reopened (which would
# truncate a file) and never read back.
STDOUT = "pipe:1"


def temporary_beside(path):
    folder, name = os.path.split(os.path.abspath(path))
    stem, ext = os.path.splitext(name)
    # Short enough for the file system wherever the name itself fits.
    return os.path.join(folder, f".{stem[:200]}.part-{os.getpid()}{ext}")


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
        if os.path.exists(input_path) and os.path.samestat(os.fstat(1), os.stat(input_path)):
            raise FilmError(f"{option} -: standard output is the input; give another name")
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
        # Made here first, so that a folder that takes no file is reported at once.
        os.close(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666))
    except OSError as e:
        raise FilmError(f"cannot write {path}: {e.strerror}") from None
    try:
        yield temporary
        if not overwrite and os.path.lexists(target):
            raise FilmError(f"{path} appeared meanwhile; pass --overwrite to replace it")
        os.replace(temporary, target)
    except FilmError as e:  # said of the file the user named, not of its temporary name
        raise FilmError(str(e).replace(temporary, path)) from None
    finally:
        if os.path.lexists(temporary):
            os.unlink(temporary)


def write_json(path, value):
    """`value` as JSON in the file `path` (STDOUT: standard output, written through);
    never NaN or Infinity, which are not JSON."""
    data = (json.dumps(value, allow_nan=False) + "\n").encode()
    try:
        if path == STDOUT:
            view = memoryview(data)
            while view:
                view = view[os.write(1, view):]
            return
        with open(path, "wb") as f:
            f.write(data)
    except OSError as e:
        raise FilmError(f"cannot write {'standard output' if path == STDOUT else path}: "
                        f"{e.strerror}") from None
