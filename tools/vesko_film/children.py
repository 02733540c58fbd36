"""The child processes of a run and its progress line."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from .errors import first_line

# Every child started and not yet known to have ended, for kill_all.
RUNNING = set()
# Whether a progress line stands on the terminal without its newline.
_line_open = False


def kill_group(proc):
    """Kills the child and whatever it started (its own process group)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def kill_all():
    """Kills every child of the run at once: a second Ctrl-C."""
    for proc in list(RUNNING):
        if proc.poll() is None:
            kill_group(proc)


class Children:
    """The child processes of one run; each in its own process group so that Ctrl-C
    reaches this program only, which then stops them. Used as a context manager: on
    leaving, every child still running is stopped and its pipes closed.

        with Children() as children:
            proc = children.start("decode", command, stdout=subprocess.PIPE)
    """

    def __init__(self):
        self.procs = []  # (name, Popen, stderr file)
        self.stop_signals = {}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.close()
        return False

    def start(self, name, command, stop_signal=signal.SIGKILL, **kwargs):
        """Starts a child; `stop_signal` is what stop() ends it with (GNU parallel ends
        its jobs at once on SIGINT, but lets them finish on SIGTERM). Its standard input
        is /dev/null unless given: a child reading the terminal of a run started in the
        background would stop the run."""
        err = tempfile.TemporaryFile()
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        proc = subprocess.Popen(command, stderr=err, start_new_session=True, **kwargs)
        self.procs.append((name, proc, err))
        self.stop_signals[proc.pid] = stop_signal
        RUNNING.add(proc)
        return proc

    def message(self, name):
        """The first line that the child `name` wrote on standard error."""
        return first_line(self.stderr(name))

    def stderr(self, name):
        for n, _, err in self.procs:
            if n == name:
                err.seek(0)
                return err.read().decode("utf-8", "replace")
        return ""

    def status(self, name):
        for n, proc, _ in self.procs:
            if n == name:
                return proc.returncode
        return None

    def stop(self):
        """Ends every child that still runs, at once, and waits for all of them. Whatever
        a stopped child was writing is thrown away, so an encoder is killed rather than
        asked to finish its file; a child with its own stop signal (GNU parallel, which
        then ends its jobs) gets that first and a second to act on it."""
        graceful = []
        for _, proc, _ in self.procs:
            if proc.poll() is not None:
                continue
            stop_signal = self.stop_signals[proc.pid]
            if stop_signal == signal.SIGKILL:
                kill_group(proc)
            else:
                graceful.append(proc)
                try:
                    proc.send_signal(stop_signal)
                except ProcessLookupError:
                    pass
        # A child blocked on one of our pipes sees a signal only when its read or write
        # returns: closing our ends makes them return.
        self.close_pipes()
        deadline = time.monotonic() + 1
        for _, proc, _ in self.procs:
            try:
                proc.wait(max(0.0, deadline - time.monotonic()) if proc in graceful else None)
            except subprocess.TimeoutExpired:
                kill_group(proc)
                proc.wait()

    def close_pipes(self):
        for _, proc, _ in self.procs:
            for stream in (proc.stdin, proc.stdout):
                if stream is not None:
                    try:
                        stream.close()
                    except OSError:
                        pass

    def close(self):
        self.close_pipes()
        for _, proc, _ in self.procs:
            if proc.poll() is not None:
                RUNNING.discard(proc)
        for _, _, err in self.procs:
            err.close()


def end_progress_line():
    """Ends a progress line that is still open, so that what is said next (an error)
    starts on a line of its own."""
    global _line_open
    if _line_open:
        sys.stderr.write("\n")
        sys.stderr.flush()
        _line_open = False


def _show(text, final=False):
    global _line_open
    sys.stderr.write(text)
    sys.stderr.flush()
    _line_open = not final


class Progress:
    """"frame 120/480  12.3 fps  0:29 left" on standard error, only on a terminal."""

    def __init__(self, total, enabled, label="frame"):
        self.total = total
        self.enabled = enabled
        self.label = label
        self.started = time.monotonic()
        self.shown = 0.0

    def chunks(self, done, count):
        if self.enabled:
            _show(f"\rchunks done {done}/{count}\x1b[K")

    def update(self, done, final=False):
        if not self.enabled:
            return
        now = time.monotonic()
        if not final and now - self.shown < 0.25:
            return
        self.shown = now
        elapsed = max(now - self.started, 1e-6)
        fps = done / elapsed
        line = (f"{self.label} {done}" + (f"/{self.total}" if self.total else "")
                + f"  {fps:.1f} fps")
        if self.total and not final and fps > 0:
            left = max(0, self.total - done) / fps
            line += f"  {int(left // 60)}:{int(left % 60):02d} left"
        elif final:
            line += f"  {int(elapsed // 60)}:{int(elapsed % 60):02d}"
        _show("\r" + line + "\x1b[K" + ("\n" if final else ""), final)
