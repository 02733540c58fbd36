"""One studio session: the clip, the settings table, the looks, each page's LUT, the
previews and crops, the film being made and the looks saved. The server turns requests
into calls of this; a Refused is the answer to a request that cannot be done.

The clip is read, its looks loaded and every setting checked by vesko-film's own code,
so that what the page shows is what vesko-film films."""
import json
import os
import secrets
import shutil
import subprocess
import tempfile
import threading

import vesko_lut
from vesko_film.errors import FilmError
from vesko_film.looks import finite, look_json, parse_look
from vesko_film.output import atomic_output, is_special

from .film_job import FilmJob
from .frames import CachedFrames, preview_size
from .pages import Lut, Pages
from .previews import PreviewError, Previews
from .server import Refused

# The kinds of LUT file the page may send: a .cube file or a Hald image.
LUT_EXTENSIONS = {".cube", ".png", ".tif", ".tiff", ".bmp", ".jpg", ".jpeg", ".webp"}
# A 1:1 crop is at most this many pixels a side.
MAX_CROP = 2048
NO_LUT = '"lut": null'


class Studio:
    def __init__(self, clip, library, table, programs, film_command, looks, start):
        """`clip`: probed with the time of every frame; `table`: the SettingsTable;
        `looks`: name -> Look of the named looks; `start`: (settings, look name or None,
        Lut or None) the pages start with."""
        self.clip = clip
        self.token = secrets.token_urlsafe(24)
        self.hosts = set()          # set by the server once its port is known
        self.static_files = set()
        self.closing = False
        self._table_json = json.loads(library.settings_json())
        self._table = table
        self._programs = programs
        self._film_command = film_command
        self._looks = looks
        self._start = start
        self._folder = os.path.dirname(os.path.abspath(clip.path))
        self._work = tempfile.mkdtemp(prefix="vesko-studio-")
        self._pages = Pages(start[2])
        self._film_lock = threading.Lock()
        self.film = None
        size = (clip.width, clip.height)
        self.preview_size = preview_size(*size)
        self._frames = CachedFrames(programs.ffmpeg, programs.ffprobe, clip,
                                    None if self.preview_size == size else self.preview_size, 48)
        self._full_frames = CachedFrames(programs.ffmpeg, programs.ffprobe, clip, None, 2)
        self._filtered_full = None   # (index, init text, pixels) of the last crop's frame
        self._previews = Previews(library)

    def close(self):
        """Stops the film and removes every file of the session; safe to call again."""
        self.closing = True
        job = self.film
        if job is not None:
            job.stop()
            with job.changed:
                job.changed.notify_all()
        self._previews.close()
        self._frames.close()
        self._full_frames.close()
        self._pages.close()
        shutil.rmtree(self._work, ignore_errors=True)

    # --- What the page starts from ----------------------------------------------------

    def state(self, page):
        params, look, _ = self._start
        lut = self._pages.lut(page)
        return {"clip": {"name": os.path.basename(self.clip.path), "width": self.clip.width,
                         "height": self.clip.height, "frames": self.clip.frames,
                         "rate": float(self.clip.rate), "previewWidth": self.preview_size[0],
                         "previewHeight": self.preview_size[1]},
                "table": self._table_json, "initial": params, "look": look,
                "looks": [{"name": name, "description": l.description}
                          for name, l in sorted(self._looks.items())],
                "lut": lut and lut.name, "film": self.film and self.film.snapshot()[1],
                "defaultFilm": self._stem() + "-film.mp4", "defaultLook": self._stem() + "-look"}

    def _stem(self):
        return os.path.splitext(os.path.basename(self.clip.path))[0]

    # --- Frames, previews and crops -----------------------------------------------------

    def _index(self, value):
        if not isinstance(value, int) or isinstance(value, bool):
            raise Refused(400, '"index" must be a frame number')
        if not 0 <= value < self.clip.frames:
            raise Refused(422, f"no frame {value + 1}; the clip has {self.clip.frames}")
        return value

    def original(self, index):
        try:
            return self._frames(self._index(index))
        except FilmError as e:
            raise Refused(422, str(e)) from None

    def _params(self, request):
        """The request's settings, checked as vesko-film checks a look's."""
        params = request.get("params", {})
        if not isinstance(params, dict):
            raise Refused(400, '"params" must be a JSON object')
        try:
            params = finite(params, "the page's settings")
            self._table.check(params)
        except FilmError as e:
            raise Refused(400, str(e)) from None
        return params

    def _init(self, page, request, size):
        """(init message text, Lut or None) of the request's settings and the page's LUT
        for frames of `size`."""
        lut = self._pages.lut(page)
        return (f'{{"width": {size[0]}, "height": {size[1]}, '
                f'"params": {json.dumps(self._params(request), sort_keys=True)}, '
                f'{lut.keys_text if lut else NO_LUT}}}'), lut

    def preview(self, page, request):
        """(frame index, LUT name, RGBA bytes at preview size) of the page's settings on
        the frame it asks for (or a later one it asked for meanwhile)."""
        index = self._index(request.get("index"))
        init, lut = self._init(page, request, self.preview_size)
        try:
            index, pixels = self._previews.preview(page, index, self._frames, init)
        except PreviewError as e:
            raise Refused(422, str(e)) from None
        return index, lut and lut.name, pixels

    def crop(self, page, request):
        """(index, (x, y, width, height), original and filtered RGBA bytes) of a part of
        the frame at its full size, as the film has it."""
        index = self._index(request.get("index"))
        box = [request.get(k) for k in ("x", "y", "width", "height")]
        if not all(isinstance(v, int) and not isinstance(v, bool) for v in box):
            raise Refused(400, '"x", "y", "width" and "height" must be whole numbers')
        width, height = (min(max(1, v), MAX_CROP, side)
                         for v, side in zip(box[2:], (self.clip.width, self.clip.height)))
        x = min(max(0, box[0]), self.clip.width - width)
        y = min(max(0, box[1]), self.clip.height - height)
        init, _ = self._init(page, request, (self.clip.width, self.clip.height))
        kept = self._filtered_full
        if kept is not None and kept[:2] == (index, init):
            filtered = kept[2]
        else:
            try:
                index, init, filtered = self._previews.full(page, index, self._full_frames, init)
            except PreviewError as e:
                raise Refused(422, str(e)) from None
            self._filtered_full = (index, init, filtered)
        try:
            original = self._full_frames(index)
        except FilmError as e:
            raise Refused(422, str(e)) from None
        row = self.clip.width * 4

        def cut(pixels):
            return b"".join(pixels[(y + r) * row + x * 4:(y + r) * row + (x + width) * 4]
                            for r in range(height))

        return index, (x, y, width, height), cut(original) + cut(filtered)

    # --- Looks and LUTs ------------------------------------------------------------------

    def pick_look(self, page, request):
        """A named look's settings; a LUT it has becomes the page's."""
        look = self._looks.get(request.get("name"))
        if look is None:
            raise Refused(404, f"no look named {request.get('name')!r}")
        return self._take_look(page, look, look.lut)

    def open_look(self, page, name, data):
        """The settings of a look file the page sent, checked as vesko-film checks them.
        A table in it becomes the page's LUT; a LUT file it names is not read (only what
        the page sends is), and the answer says to send it."""
        name = _plain_name(name) or "look.json"
        try:
            look = parse_look(data.decode("utf-8"), name, None)
        except UnicodeDecodeError:
            raise Refused(422, f"look {name} is not UTF-8 text") from None
        except FilmError as e:
            raise Refused(422, str(e)) from None
        answer = self._take_look(page, look, None)
        if look.lut:
            answer["note"] = f"{name} names the LUT {look.lut}: open it with LUT… to use it"
        return answer

    def _take_look(self, page, look, lut_file):
        """The look's settings, checked; its table, or else `lut_file`, becomes the
        page's LUT."""
        try:
            self._table.check(look.params, f"{look.where}: ")
            if look.table:
                self._pages.set_lut(page, Lut(f"the table of {look.where}", look.table))
            elif lut_file:
                self._pages.set_lut(page, read_lut(lut_file, self._programs))
        except FilmError as e:
            raise Refused(422, str(e)) from None
        lut = self._pages.lut(page)
        return {"params": look.params, "lut": lut and lut.name}

    def set_lut(self, page, name, data):
        """Takes an uploaded LUT through the importer vesko-film uses, as the page's; an
        upload it replaces is removed. `name` None clears the page's LUT."""
        if name is None:
            self._pages.set_lut(page, None)
            return {"lut": None}
        name = _plain_name(name) or "LUT"
        extension = os.path.splitext(name)[1].lower()
        if extension not in LUT_EXTENSIONS:
            raise Refused(422, f"{name}: a LUT is a .cube file or a Hald image "
                               f"({', '.join(sorted(LUT_EXTENSIONS))})")
        path = os.path.join(self._work, f"lut-{secrets.token_hex(4)}{extension}")
        with open(path, "wb") as f:
            f.write(data)
        try:
            lut = read_lut(path, self._programs, name, upload=True)
        except FilmError as e:
            os.unlink(path)
            raise Refused(422, str(e)) from None
        self._pages.set_lut(page, lut)
        return {"lut": name}

    # --- Files written beside the clip ------------------------------------------------

    def _target(self, name, extension):
        """(name, path) of a file the page asks to write beside the clip: a plain file
        name (`extension` added when it has none) whose file, also through a link, is in
        the clip's folder and is not the clip."""
        if (not isinstance(name, str) or not name.strip() or name.startswith(".")
                or any(c in name for c in "/\\\0")):
            raise Refused(400, "a name is a file name without a folder, not starting with "
                               "a dot")
        if not os.path.splitext(name)[1]:
            name += extension
        path = os.path.join(self._folder, name)
        real = os.path.realpath(path)
        if real == os.path.realpath(self.clip.path):
            raise Refused(400, f"{name} is the clip itself; give another name")
        if os.path.dirname(real) != os.path.realpath(self._folder):
            raise Refused(400, f"{name} is a link to a file outside the clip's folder; "
                               "give another name")
        if os.path.isdir(real) or is_special(real):
            raise Refused(400, f"{name} is not a plain file; give another name")
        return name, path

    def _look_file(self, page, request):
        """A look file of the page's settings and LUT for vesko-film, in the session's
        folder: the LUT as its table, so that a later change of the page's LUT does not
        reach a film being made."""
        params = self._params(request)
        lut = self._pages.lut(page)
        path = os.path.join(self._work, f"look-{secrets.token_hex(4)}.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f'{{"params": {json.dumps(params)}'
                    + (f", {lut.keys_text}" if lut else "") + "}\n")
        return path

    def init_message(self, page, request):
        """What `vesko-film CLIP --write-init -` gives for these settings."""
        look = self._look_file(page, request)
        try:
            result = subprocess.run(self._film_command + [self.clip.path, "--write-init", "-",
                                                          "--look", look],
                                    capture_output=True, text=True, stdin=subprocess.DEVNULL)
        finally:
            _remove(look)
        if result.returncode != 0:
            raise Refused(422, result.stderr.strip() or "vesko-film --write-init failed")
        return {"init": result.stdout.strip()}

    def start_film(self, page, request):
        name, output = self._target(request.get("name") or self._stem() + "-film.mp4", ".mp4")
        overwrite = request.get("overwrite") is True
        span = self._span(request)
        with self._film_lock:
            if self.film is not None and self.film.running():
                raise Refused(409, "a film is being made; one at a time", busy=True)
            if os.path.exists(output) and not overwrite:
                raise Refused(409, f"{name} exists", exists=True, file=name)
            look = self._look_file(page, request)
            command = (self._film_command + [self.clip.path, output, "--look", look] + span
                       + (["--overwrite"] if overwrite else []))
            self.film = FilmJob(command, output, done=lambda: _remove(look))
        return {"file": name}

    def _span(self, request):
        """vesko-film's --start and --frames for the frames the request asks to film
        (from "first", "count" of them), or none for the whole clip."""
        first, count = request.get("first"), request.get("count")
        if first is None and count is None:
            return []
        if not all(isinstance(v, int) and not isinstance(v, bool) for v in (first, count)) \
                or not 0 <= first < self.clip.frames or count < 1:
            raise Refused(400, '"first" and "count" must be frames of the clip')
        # Half way from the frame before: vesko-film starts at exactly this frame.
        return ["--start", f"{self.clip.seek_point(first):.6f}", "--frames", str(count)]

    def stop_film(self):
        if self.film is not None:
            self.film.stop()
        return {"stopped": True}

    def save_look(self, page, request):
        """Writes the page's settings as a look file beside the clip, with its LUT: the
        file it was read from, named in the look; for a LUT the page sent, a copy beside
        the look under the look's name; a table, in the look itself."""
        name, path = self._target(request.get("name") or self._stem() + "-look", ".json")
        params = self._params(request)
        lut = self._pages.lut(page)
        copies = []      # (the LUT file, where its copy goes)
        lut_file = None  # as the look names it
        if lut is not None and lut.upload:
            lut_file, copy = self._target(os.path.splitext(name)[0]
                                          + os.path.splitext(lut.path)[1], "")
            copies.append((lut.path, copy))
        elif lut is not None and lut.path:
            inside = os.path.dirname(os.path.abspath(lut.path)) == self._folder
            lut_file = os.path.basename(lut.path) if inside else os.path.abspath(lut.path)
        if lut is not None and lut.path is None:
            text = look_json(params, json.loads("{" + lut.keys_text + "}"))
        else:
            text = look_json(params, lut_file)
        taken = [os.path.basename(p) for p in [path] + [c for _, c in copies]
                 if os.path.exists(p)]
        if taken and request.get("overwrite") is not True:
            raise Refused(409, f"{' and '.join(taken)} exist{'s' if len(taken) == 1 else ''}",
                          exists=True, file=" and ".join(taken))
        try:
            for source, copy in copies:   # the LUT first: the look names it
                with atomic_output(copy) as temporary:
                    shutil.copyfile(source, temporary)
            with atomic_output(path) as temporary:
                with open(temporary, "w", encoding="utf-8") as f:
                    f.write(text)
        except OSError as e:
            raise Refused(422, f"saving {name} failed: {e.strerror}") from None
        return {"file": name, "lut": lut_file}


def read_lut(path, programs, name=None, upload=False):
    """The Lut of a .cube file or Hald image, as vesko-film --lut reads it; FilmError."""
    try:
        keys = vesko_lut.init_keys(vesko_lut.load(path, programs.ffmpeg, programs.ffprobe))
    except vesko_lut.LutError as e:
        raise FilmError(str(e).replace(path, name) if name else str(e)) from None
    return Lut(name or os.path.basename(path), keys, path, upload)


def _remove(path):
    """Removes a file of the session, which the studio's closing may have removed."""
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def _plain_name(name):
    """The last part of a file name the page sent (a browser may send a whole path)."""
    return os.path.basename(str(name).replace("\\", "/"))
