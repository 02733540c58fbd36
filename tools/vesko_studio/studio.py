"""One studio session: the clip, the settings table, the looks, the LUT the page chose,
the previews and the film being made. The server turns requests into calls of this."""
import json
import os
import secrets
import shutil
import subprocess
import tempfile
import threading

import vesko_lut

from .clip import ClipError
from .film_job import FilmJob
from .previews import PreviewError, Previews
from .server import LUT_EXTENSIONS, Refused

JSON_TYPES = {"number": (int, float), "boolean": (bool,), "string": (str,)}


def read_look(path):
    """(description, settings) of a look file: an object with "params" (a look, or an
    init message), or else an object of settings itself."""
    with open(path, encoding="utf-8") as f:
        look = json.load(f)
    if not isinstance(look, dict):
        raise ValueError("a look must be a JSON object")
    params = look.get("params", {k: v for k, v in look.items() if k != "description"})
    if not isinstance(params, dict):
        raise ValueError('"params" must be a JSON object')
    description = look.get("description")
    return description if isinstance(description, str) else "", params


class Studio:
    def __init__(self, clip, library, film_command, looks, params, ffmpeg, ffprobe, look=None):
        self.clip = clip
        self.token = secrets.token_urlsafe(24)
        self.hosts = set()          # set by the server once its port is known
        self.static_files = set()
        self.closing = False
        self._film_command = film_command
        self._ffmpeg, self._ffprobe = ffmpeg, ffprobe
        self._folder = tempfile.mkdtemp(prefix="vesko-studio-")
        self._table = json.loads(library.settings_json())
        self._types = {s["key"]: s["type"] for s in self._table["settings"]}
        self._looks = looks          # name -> (description, params)
        self._initial = params
        self._initial_look = look    # the name of a named look the session started with
        self._lut = None             # (name shown, file, init list as JSON text)
        self._film_lock = threading.Lock()
        self.film = None
        self._previews = Previews(library, clip)

    def close(self):
        self.closing = True
        job = self.film
        if job is not None:
            job.stop()
            with job.changed:
                job.changed.notify_all()
        self._previews.close()
        shutil.rmtree(self._folder, ignore_errors=True)

    def state(self):
        return {"clip": dict(self.clip.describe(), name=os.path.basename(self.clip.path)),
                "table": self._table, "initial": self._initial, "look": self._initial_look,
                "looks": [{"name": n, "description": d, "params": p}
                          for n, (d, p) in sorted(self._looks.items())],
                "lut": self._lut and self._lut[0],
                "defaultFilm": self._default_film_name()}

    def original(self, index):
        try:
            return self.clip.frame(index)
        except ClipError as e:
            raise Refused(422, str(e)) from None

    def _params(self, request):
        """The request's settings, refused unless every key is in the table with a value
        of its JSON type: the page offers nothing else."""
        params = request.get("params", {})
        if not isinstance(params, dict):
            raise Refused(400, '"params" must be a JSON object')
        for key, value in params.items():
            kind = self._types.get(key)
            if kind is None:
                raise Refused(400, f"unknown setting {key!r}")
            if not isinstance(value, JSON_TYPES[kind]) or (kind == "number" and
                                                           isinstance(value, bool)):
                raise Refused(400, f"setting {key!r} must be a {kind}")
        return params

    def preview(self, request):
        index = request.get("index")
        if not isinstance(index, int) or isinstance(index, bool):
            raise Refused(400, '"index" must be a frame number')
        if not 0 <= index < self.clip.frames:
            raise Refused(422, f"no frame {index}; the clip has {self.clip.frames}")
        lut_keys = self._lut[2] if self._lut else '"lut": null'
        init = (f'{{"width": {self.clip.preview_width}, "height": {self.clip.preview_height}, '
                f'"params": {json.dumps(self._params(request), sort_keys=True)}, {lut_keys}}}')
        try:
            return self._previews.render(index, init)
        except PreviewError as e:
            raise Refused(422, str(e)) from None

    def set_lut(self, name, data):
        """Takes an uploaded LUT through the importer vesko-film uses; None clears it."""
        if name is None:
            self._lut = None
            return {"lut": None}
        name = os.path.basename(name.replace("\\", "/")) or "LUT"
        extension = os.path.splitext(name)[1].lower()
        if extension not in LUT_EXTENSIONS:
            raise Refused(422, f"{name}: a LUT is a .cube file or a Hald image "
                               f"({', '.join(sorted(LUT_EXTENSIONS))})")
        # A name of its own: a film being made may still read the LUT before this one.
        path = os.path.join(self._folder, f"lut-{secrets.token_hex(4)}{extension}")
        with open(path, "wb") as f:
            f.write(data)
        try:
            # The LUT on its own lattice, as vesko-film gives it to the filter.
            keys = vesko_lut.init_keys(vesko_lut.load(path, self._ffmpeg, self._ffprobe))
        except vesko_lut.LutError as e:
            raise Refused(422, str(e).replace(path, name)) from None
        self._lut = (name, path, json.dumps(keys)[1:-1])  # "lut": [...] and any "lut-size"
        return {"lut": name}

    def _film_arguments(self, request):
        """vesko-film's options for the page's settings and LUT."""
        look = os.path.join(self._folder, f"look-{secrets.token_hex(4)}.json")
        with open(look, "w", encoding="utf-8") as f:
            json.dump({"params": self._params(request)}, f)
        return ["--look", look] + (["--lut", self._lut[1]] if self._lut else [])

    def init_message(self, request):
        """What `vesko-film CLIP --write-init -` gives for these settings."""
        command = self._film_command + [self.clip.path, "--write-init", "-"]
        result = subprocess.run(command + self._film_arguments(request), capture_output=True,
                                text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise Refused(422, result.stderr.strip() or "vesko-film --write-init failed")
        return {"init": result.stdout.strip()}

    def _default_film_name(self):
        stem = os.path.splitext(os.path.basename(self.clip.path))[0]
        return f"{stem}-film.mp4"

    def start_film(self, request):
        name = request.get("name") or self._default_film_name()
        if (not isinstance(name, str) or not name.strip() or name.startswith(".")
                or any(c in name for c in "/\\\0")):
            raise Refused(400, "the film's name is a file name without a folder, "
                               "not starting with a dot")
        if not os.path.splitext(name)[1]:
            name += ".mp4"  # ffmpeg picks the container by the extension
        output = os.path.join(os.path.dirname(os.path.abspath(self.clip.path)), name)
        if os.path.realpath(output) == os.path.realpath(self.clip.path):
            raise Refused(400, "the film cannot replace the clip itself")
        overwrite = request.get("overwrite") is True
        with self._film_lock:
            if self.film is not None and self.film.running():
                raise Refused(409, "a film is being made; one at a time", busy=True)
            if os.path.exists(output) and not overwrite:
                raise Refused(409, f"{name} exists", exists=True, file=name)
            command = (self._film_command + [self.clip.path, output]
                       + self._film_arguments(request) + (["--overwrite"] if overwrite else []))
            self.film = FilmJob(command, output)
        return {"file": name}

    def stop_film(self):
        if self.film is not None:
            self.film.stop()
        return {"stopped": True}
