"""The filter's table of settings, as `vesko-gpu --settings` prints it: each key with
its JSON type and default. vesko-film checks every setting against it, since the filter
itself ignores an unknown key and falls back to the default for a value of the wrong
type, without a word."""
import difflib
import json

from .errors import FilmError

# The table's type names, and the Python types of a JSON value of that type.
JSON_TYPES = {"number": (int, float), "boolean": (bool,), "string": (str,)}


def json_type(value):
    """The table's name for the JSON type of `value`."""
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, str):
        return "string"
    return "array" if isinstance(value, list) else "null" if value is None else "object"


class SettingsTable:
    def __init__(self, table):
        self.rows = {row["key"]: row for row in table["settings"]}

    def check(self, params, where=""):
        """Raises FilmError for the first unknown key (naming the closest known one), a
        value of the wrong JSON type, or a string that is not one of the choices;
        `where` starts the message ("look warm.json: ")."""
        for key, value in params.items():
            row = self.rows.get(key)
            if row is None:
                raise FilmError(f"{where}unknown setting '{key}'" + closest(key, self.rows))
            if json_type(value) != row["type"]:
                raise FilmError(f"{where}setting '{key}' takes {with_article(row['type'])}, "
                                f"not {with_article(json_type(value))} ({json.dumps(value)})")
            choices = row.get("choices")
            if choices and value not in choices:
                raise FilmError(f"{where}setting '{key}' takes one of {', '.join(choices)}, "
                                f"not '{value}'" + closest(value, choices))

    def differences(self, params):
        """The settings of `params` whose values are not the defaults, in table order."""
        return {key: params[key] for key in self.rows
                if key in params and params[key] != self.rows[key]["default"]}


def with_article(name):
    return ("an " if name[0] in "aeiou" else "a ") + name


def closest(word, known):
    match = difflib.get_close_matches(word, list(known), n=1, cutoff=0.6)
    return f" (did you mean '{match[0]}'?)" if match else ""
