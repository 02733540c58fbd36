"""A film made from the page: the vesko-film command run as a child, its progress line
read from a pseudo-terminal (vesko-film shows it only on a terminal) and kept as a
state that every page follows, also after a reload. One film at a time."""
import os
import pty
import re
import signal
import subprocess
import threading

# "frame 120/480  12.3 fps  0:29 left", rewritten in place with carriage returns.
PROGRESS = re.compile(r"frame (\d+)/(\d+)\s+([\d.]+) fps(?:\s+(\d+):(\d\d) left)?")
ERASE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


class FilmJob:
    def __init__(self, command, output, done=None):
        """Runs `command`, which writes `output`; `done()` is called when it has ended."""
        self.output = output
        self.changed = threading.Condition()
        self.version = 0
        self.state = {"state": "running", "file": os.path.basename(output),
                      "done": 0, "total": None, "fps": 0.0, "left": None}
        self._done = done
        self._stopping = False
        reader, writer = pty.openpty()
        # Its own session: Ctrl-C in the studio's terminal reaches it only through stop().
        self._proc = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=writer,
                                      start_new_session=True)
        os.close(writer)
        self._thread = threading.Thread(target=self._follow, args=(reader,), daemon=True)
        self._thread.start()

    def running(self):
        return self._proc.poll() is None or self._thread.is_alive()

    def snapshot(self):
        with self.changed:
            return self.version, dict(self.state)

    def _update(self, **values):
        with self.changed:
            self.state.update(values)
            self.version += 1
            self.changed.notify_all()

    def _follow(self, reader):
        text, lines = b"", []
        while True:
            try:
                data = os.read(reader, 4096)
            except OSError:  # the terminal closes with the child's last descriptor
                data = b""
            if not data:
                break
            text += data
            *whole, text = re.split(rb"[\r\n]", text)
            for line in whole:
                line = ERASE.sub("", line.decode(errors="replace")).strip()
                match = PROGRESS.match(line)
                if match:
                    done, total, fps, minutes, seconds = match.groups()
                    left = int(minutes) * 60 + int(seconds) if minutes else None
                    self._update(done=int(done), total=int(total), fps=float(fps), left=left)
                elif line:
                    lines.append(line)
        os.close(reader)
        status = self._proc.wait()
        if self._done is not None:
            self._done()
        if status == 0:
            self._update(state="finished", left=0)
        elif self._stopping:
            self._update(state="stopped", message="stopped; nothing written")
        else:
            # vesko-film's own message: its last line that says what went wrong.
            message = next((l for l in reversed(lines) if l.startswith("vesko-film:")
                            and not l.startswith("vesko-film: note:")),
                           lines[-1] if lines else f"vesko-film ended with status {status}")
            self._update(state="failed", message=message)

    def stop(self):
        """Interrupts the film as Ctrl-C would (vesko-film then leaves no file) and
        waits for it to end."""
        self._stopping = True
        if self._proc.poll() is None:
            self._proc.send_signal(signal.SIGINT)
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        self._thread.join()
