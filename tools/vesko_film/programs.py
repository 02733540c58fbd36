"""Finding the programs vesko-film runs: vesko-gpu, ffmpeg and ffprobe.

Where they are found, first match wins:
- vesko-gpu: $VESKO_GPU; beside the vesko-film command (an installed prefix's bin/);
  build/ of the source tree when run as tools/vesko-film.
- ffmpeg and ffprobe: $PATH.
"""
import json
import os
import shutil
import subprocess

from .errors import FilmError, first_line
from .settings import SettingsTable


def find_filter(here):
    env = os.environ.get("VESKO_GPU")
    if env:
        if not os.access(env, os.X_OK):
            raise FilmError(f"VESKO_GPU={env} is not an executable file")
        return env
    for candidate in (os.path.join(here, "vesko-gpu"),
                      os.path.join(here, os.pardir, "build", "vesko-gpu")):
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return os.path.normpath(candidate)
    raise FilmError(f"vesko-gpu not found beside {here} nor in the source tree's build/; "
                    "build it (bash scripts/setup.sh) or set VESKO_GPU to its path")


def find_tool(name):
    path = shutil.which(name)
    if path is None:
        raise FilmError(f"{name} not found on PATH; install ffmpeg (Debian: apt-get install ffmpeg)")
    return path


class Programs:
    """The programs of one run, each found when first needed; `here` is the folder of
    the vesko-film command."""

    def __init__(self, here):
        self.here = here
        self._found = {}

    def require(self, *names):
        """Finds the programs named now, before any work, so that a missing one is
        reported first."""
        for name in names:
            getattr(self, name)

    def _find(self, name, finder):
        if name not in self._found:
            self._found[name] = finder()
        return self._found[name]

    @property
    def ffmpeg(self):
        return self._find("ffmpeg", lambda: find_tool("ffmpeg"))

    @property
    def ffprobe(self):
        return self._find("ffprobe", lambda: find_tool("ffprobe"))

    @property
    def filter(self):
        return self._find("filter", lambda: find_filter(self.here))

    def encoder_formats(self, codec):
        """The pixel formats the ffmpeg encoder `codec` takes, in its order (None when
        it lists none); an encoder that ffmpeg does not have is refused."""
        return self._find(f"encoder {codec}", lambda: read_encoder_formats(self.ffmpeg, codec))

    @property
    def settings(self):
        """The filter's settings table, read once per run (vesko-gpu --settings)."""
        return self._find("settings", lambda: read_settings_table(self.filter))


def read_encoder_formats(ffmpeg, codec):
    result = subprocess.run([ffmpeg, "-hide_banner", "-h", f"encoder={codec}"],
                            capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if not result.stdout.startswith("Encoder "):
        raise FilmError(f"--codec {codec}: ffmpeg has no such video encoder "
                        "(ffmpeg -encoders lists them)")
    for line in result.stdout.splitlines():
        if "Supported pixel formats:" in line:
            return line.split(":", 1)[1].split()
    return None


def read_settings_table(filter_path):
    result = subprocess.run([filter_path, "--settings"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL)
    try:
        if result.returncode != 0:
            raise ValueError(first_line(result.stderr))
        return SettingsTable(json.loads(result.stdout))
    except (ValueError, KeyError, TypeError) as e:
        raise FilmError(f"{filter_path} gave no settings table (vesko-gpu --settings): {e}") \
            from None
