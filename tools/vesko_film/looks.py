"""Looks (named, or JSON files) and --set: the settings given to the filter.

Looks are found in share/vesko-gpu/looks of the installed prefix, else in looks/ of the
source tree."""
import json
import math
import os

from .errors import FilmError


def looks_dirs(here):
    return [os.path.normpath(os.path.join(here, os.pardir, "share", "vesko-gpu", "looks")),
            os.path.normpath(os.path.join(here, os.pardir, "looks"))]


def list_looks(here):
    """(name, description, settings) of every installed look, sorted by name."""
    for folder in looks_dirs(here):
        if os.path.isdir(folder):
            looks = []
            for entry in sorted(os.listdir(folder)):
                if entry.endswith(".json"):
                    path = os.path.join(folder, entry)
                    look = read_look_file(path)
                    looks.append((entry[:-5], look.get("description", ""),
                                  look_settings(look, path)))
            return looks
    return []


def read_look_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            look = json.load(f)
    except OSError as e:
        raise FilmError(f"cannot read look {path}: {e.strerror}") from None
    except ValueError as e:
        raise FilmError(f"look {path} is not valid JSON: {e}") from None
    if not isinstance(look, dict):
        raise FilmError(f"look {path} must be a JSON object")
    return look


def load_look(choice, here):
    """(path, settings) of a look given by name or as a JSON file."""
    if os.path.sep in choice or choice.endswith(".json") or os.path.isfile(choice):
        path = choice
    else:
        path = None
        for folder in looks_dirs(here):
            candidate = os.path.join(folder, choice + ".json")
            if os.path.isfile(candidate):
                path = candidate
                break
        if path is None:
            names = ", ".join(look[0] for look in list_looks(here)) or "none installed"
            raise FilmError(f"no look named {choice!r}; the looks are: {names}")
    return path, look_settings(read_look_file(path), path)


def look_settings(look, path):
    """The settings of a look file: its "params" (a look, or an init message), or else
    the object itself less its "description"."""
    if "params" not in look:
        return finite({k: v for k, v in look.items() if k != "description"}, f"look {path}")
    if not isinstance(look["params"], dict):
        raise FilmError(f"look {path}: \"params\" must be a JSON object")
    return finite(look["params"], f"look {path}")


def settings(look, sets, programs):
    """The settings of a run: those of `look` (a name or a file, or None), then each
    KEY=VALUE of `sets` in order, every one checked against the filter's table."""
    params = {}
    if look:
        path, params = load_look(look, programs.here)
        programs.settings.check(params, f"look {path}: ")
    for text in sets or []:
        key, value = parse_set(text)
        programs.settings.check({key: value})
        params[key] = value
    return params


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
