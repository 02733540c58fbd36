#!/usr/bin/env python3
"""The README's list of the frei0r plugin's parameters, made from the filter's settings
table (`vesko-gpu --settings`): the plugin's own four, one per row, in order, then the
two frame positions MLT fills in; with each number the values frei0r's 0 and 1 stand
for.

    scripts/frei0r_parameters.py [--write] [README] [VESKO_GPU]

Prints the list; with --write replaces it in README (default README.md) between its two
marker lines."""
import json
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- frei0r parameters: made by scripts/frei0r_parameters.py from vesko-gpu --settings -->"
END = "<!-- end of the frei0r parameters -->"
# The plugin's own parameters and their frei0r types, ahead of the table's rows and
# after them.
OWN = [("look", "string"), ("lut", "string"), ("frame-rate", "double"), ("own-units", "bool")]
TRAILING = [("in", "double"), ("frame", "double")]
FREI0R_TYPE = {"number": "double", "boolean": "bool", "string": "string"}
# What 0 and 1 stand for where the table does not say: frames per second; the frame
# positions are taken as they come.
SPANS = {"frame-rate": "0 to 1000 fps", "in": "frames", "frame": "frames"}


def parameters(settings):
    """(name, frei0r type) of every parameter, in the plugin's order."""
    return OWN + [(s["key"], FREI0R_TYPE[s["type"]]) for s in settings["settings"]] + TRAILING


def short(value):
    return f"{value:g}"


def listing(settings):
    spans = dict(SPANS)
    for s in settings["settings"]:
        if s["type"] == "number":
            low, high = s["frei0r"]
            spans[s["key"]] = f"{short(low)} to {short(high)}"
    entries = []
    for index, (name, kind) in enumerate(parameters(settings)):
        entries.append(f"{index} `{name}` ({spans[name] if kind == 'double' else kind})")
    return ", ".join(entries) + "."


def replace_listing(readme, new_listing):
    start, stop = readme.index(BEGIN) + len(BEGIN), readme.index(END)
    return readme[:start] + "\n" + new_listing + "\n" + readme[stop:]


def main(argv):
    write = bool(argv) and argv[0] == "--write"
    if write:
        argv.pop(0)
    readme_path = argv[0] if argv else os.path.join(SOURCE, "README.md")
    binary = argv[1] if len(argv) > 1 else os.path.join(SOURCE, "build", "vesko-gpu")
    settings = json.loads(subprocess.run([binary, "--settings"], capture_output=True, text=True,
                                         check=True).stdout)
    made = listing(settings)
    if not write:
        print(made)
        return 0
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    with open(readme_path, "w", encoding="utf-8") as f:
        f.write(replace_listing(readme, made))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
