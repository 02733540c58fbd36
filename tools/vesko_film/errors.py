"""How vesko-film fails: one line on standard error, then a status."""


class FilmError(Exception):
    """A failure reported as one line on standard error, then status 1."""


class Interrupted(Exception):
    """Ctrl-C (SIGINT) or SIGTERM: status 128 + the signal's number (130, 143)."""

    def __init__(self, signum):
        super().__init__(signum)
        self.status = 128 + signum


def first_line(text):
    for line in text.splitlines():
        line = line.strip()
        if line:
            # "[libx264 @ 0x55d0c0a8e2c0] width not divisible by 2" -> "[libx264] ..."
            if line.startswith("[") and " @ 0x" in line.split("]", 1)[0]:
                line = line.split(" @ 0x", 1)[0] + "]" + line.split("]", 1)[1]
            return line
    return "no message"
