#!/usr/bin/env python3
"""The README's settings table, made from the filter's own table (`vesko-gpu --settings`).

    scripts/settings_table.py [--check|--write] [README] [VESKO_GPU]

Prints the table; with --write replaces it in README (default README.md) between its
two marker lines; with --check exits 1 when README's table differs from it."""
import json
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- settings table: made by scripts/settings_table.py from vesko-gpu --settings -->"
END = "<!-- end of the settings table -->"


def value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, str):
        return f'"{v}"'
    return json.dumps(v)


def row(setting):
    if setting["type"] == "number":
        low, high = setting["range"]
        span = f"{value(low)} to {value(high)}"
    else:
        span = ""
    return f'| `{setting["key"]}` | {value(setting["default"])} | {span} | {setting["meaning"]} |'


def table(settings):
    lines = ["| Key | Default | Range | Meaning |", "|---|---|---|---|"]
    return "\n".join(lines + [row(s) for s in settings["settings"]])


def replace_table(readme, new_table):
    start, stop = readme.index(BEGIN) + len(BEGIN), readme.index(END)
    return readme[:start] + "\n" + new_table + "\n" + readme[stop:]


def main(argv):
    mode = argv.pop(0) if argv and argv[0] in ("--check", "--write") else None
    readme_path = argv[0] if argv else os.path.join(SOURCE, "README.md")
    binary = argv[1] if len(argv) > 1 else os.path.join(SOURCE, "build", "vesko-gpu")
    settings = json.loads(subprocess.run([binary, "--settings"], capture_output=True, text=True,
                                         check=True).stdout)
    made = table(settings)
    if mode is None:
        print(made)
        return 0
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    wanted = replace_table(readme, made)
    if mode == "--write":
        with open(readme_path, "w", encoding="utf-8") as f:
            f.write(wanted)
        return 0
    if wanted != readme:
        print(f"{readme_path}: the settings table differs from `vesko-gpu --settings`; "
              "run scripts/settings_table.py --write", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
