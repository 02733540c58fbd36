"""Look files, the one reader of them (vesko-film --look, --looks and the studio), and
--set: the settings given to the filter.

A look file is a JSON object of one of three forms:
- a look: {"description": "...", "params": {settings}, "lut": "grade.cube"}, where the
  optional "lut" names a .cube file or Hald image, relative to the look file's folder
  (or absolute);
- an init message: {"width": ..., "params": {settings}, "lut": [numbers], "lut-size": N},
  whose "lut" is the table itself;
- an object of settings alone (its "description" aside).

Named looks are found in share/vesko-gpu/looks of the installed prefix, else in looks/
of the source tree."""
import json
import math
import os

from .errors import FilmError

LUT_SIZE = 33  # the filter's table size when an init message gives none


class Look:
    """What a look file holds: its settings and, when it has one, its LUT."""

    def __init__(self, where, description, params, lut=None, table=None):
        self.where = where              # "look PATH", for messages
        self.description = description
        self.params = params
        self.lut = lut                  # the LUT file it names, or None
        self.table = table              # an init message's own table: {"lut": [...], ...}


def looks_dirs(here):
    return [os.path.normpath(os.path.join(here, os.pardir, "share", "vesko-gpu", "looks")),
            os.path.normpath(os.path.join(here, os.pardir, "looks"))]


def list_looks(here):
    """(name, Look) of every installed look, sorted by name."""
    for folder in looks_dirs(here):
        if os.path.isdir(folder):
            return [(entry[:-5], read_look_file(os.path.join(folder, entry)))
                    for entry in sorted(os.listdir(folder)) if entry.endswith(".json")]
    return []


def read_look_file(path):
    """The Look of the file at `path`; a LUT it names is found beside it."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise FilmError(f"cannot read look {path}: {e.strerror}") from None
    except ValueError:
        raise FilmError(f"look {path} is not UTF-8 text") from None
    return parse_look(text, path, os.path.dirname(os.path.abspath(path)))


def parse_look(text, name, folder):
    """The Look of a look file's text; `name` says it in messages, and `folder` is where
    a LUT it names by a relative path is, or None where that is not known (a file sent
    by a web page): the LUT is then the name as written."""
    where = f"look {name}"
    try:
        look = json.loads(text)
    except ValueError as e:
        raise FilmError(f"{where} is not valid JSON: {e}") from None
    if not isinstance(look, dict):
        raise FilmError(f"{where} must be a JSON object")
    description = look.get("description")
    description = description if isinstance(description, str) else ""
    if "params" not in look:
        params = {k: v for k, v in look.items() if k != "description"}
        return Look(where, description, finite(params, where))
    if not isinstance(look["params"], dict):
        raise FilmError(f'{where}: "params" must be a JSON object')
    params = finite(look["params"], where)
    lut = look.get("lut")
    if lut is None:
        return Look(where, description, params)
    if isinstance(lut, str) and lut:
        path = lut if folder is None else os.path.join(folder, lut)
        return Look(where, description, params, lut=path)
    if isinstance(lut, list):
        return Look(where, description, params, table=inline_table(look, where))
    raise FilmError(f'{where}: "lut" is the name of a LUT file (a .cube file or a Hald '
                    "image, beside the look) or, in an init message, the table's numbers")


def inline_table(message, where):
    """The "lut" and "lut-size" of an init message, checked: size³ triples of finite
    numbers."""
    size = message.get("lut-size", LUT_SIZE)
    if not isinstance(size, int) or isinstance(size, bool) or not 2 <= size <= 64:
        raise FilmError(f'{where}: "lut-size" must be a whole number from 2 to 64')
    values = message["lut"]
    if len(values) != 3 * size ** 3:
        raise FilmError(f'{where}: "lut" holds {len(values)} numbers; a {size}-point table '
                        f"has {3 * size ** 3}")
    if not all(isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)
               for v in values):
        raise FilmError(f'{where}: "lut" must hold finite numbers only')
    return {"lut": values, "lut-size": size} if "lut-size" in message else {"lut": values}


def look_json(params, lut=None, description=None):
    """The text of a look file with these settings and its LUT, if given: the name of
    the LUT file (relative to the look's folder), or an init message's "lut" keys (the
    table itself)."""
    look = {"description": description} if description else {}
    look["params"] = params
    if isinstance(lut, dict):
        look.update(lut)
        return json.dumps(look, allow_nan=False) + "\n"
    if lut:
        look["lut"] = lut
    return json.dumps(look, indent=2, allow_nan=False) + "\n"


def find_look(choice, here):
    """The Look given by name or as a JSON file."""
    if os.path.sep in choice or choice.endswith(".json") or os.path.isfile(choice):
        return read_look_file(choice)
    for folder in looks_dirs(here):
        candidate = os.path.join(folder, choice + ".json")
        if os.path.isfile(candidate):
            return read_look_file(candidate)
    names = ", ".join(name for name, _ in list_looks(here)) or "none installed"
    raise FilmError(f"no look named {choice!r}; the looks are: {names}")


def settings(look, sets, programs):
    """(settings, Look or None) of a run: the settings of `look` (a name or a file, or
    None), then each KEY=VALUE of `sets` in order, every one checked against the
    filter's table."""
    params, chosen = {}, None
    if look:
        chosen = find_look(look, programs.here)
        params = dict(chosen.params)
        programs.settings.check(params, f"{chosen.where}: ")
    for text in sets or []:
        key, value = parse_set(text)
        programs.settings.check({key: value})
        params[key] = value
    return params, chosen


FLOAT_MAX = 3.4028234663852886e38  # the largest finite 32-bit float


def finite(value, where):
    """`value` with every number JSON can hold: an infinity becomes the largest finite
    32-bit float with its sign, as the filter reads any number beyond that range; NaN
    is refused, naming `where`."""
    if isinstance(value, float):
        if math.isnan(value):
            raise FilmError(f"{where}: NaN is not a number a setting can take")
        return math.copysign(FLOAT_MAX, value) if math.isinf(value) else value
    if isinstance(value, list):
        return [finite(v, where) for v in value]
    if isinstance(value, dict):
        return {k: finite(v, f"{where}, {k}") for k, v in value.items()}
    return value


def parse_set(text):
    """KEY=VALUE with VALUE read as JSON; a value that is not JSON is taken as a string
    (fade-color=warm)."""
    key, sep, value = text.partition("=")
    if not sep or not key:
        raise FilmError(f"--set {text!r}: write KEY=VALUE, e.g. --set grain-iso=800")
    try:
        parsed = json.loads(value)
    except ValueError:
        return key, value
    return key, finite(parsed, f"--set {key}")
