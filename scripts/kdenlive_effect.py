#!/usr/bin/env python3
"""Kdenlive's description of the frei0r plugin (src/frei0r/kdenlive/frei0r_vesko.xml) and
its category entry (kdenlive-category.rc there), made from the filter's settings table
(`vesko-gpu --settings`) and the named looks (looks/*.json).

    scripts/kdenlive_effect.py [--write | --check] [VESKO_GPU]

Prints the description; --write replaces the files, --check exits 1 with a line when
they differ from what the table makes now.

Kdenlive (22.12) shows a frei0r number as the value it stores times a factor, with no
offset, so ranges that do not start at 0 (exposure, white balance, the colour wheels...)
cannot be shown in their own units over frei0r's 0..1: the description sets the
plugin's hidden `own-units`, and every number is stored and shown in its own units,
over the table's range, keyframable. Switches are check boxes, the look and fade-color
lists, the LUT a file chooser; the settings come grouped as the table groups them (as
far as Kdenlive keeps the order: it shows lists and check boxes above the keyframable
numbers). The hidden `frame` gives the plugin each frame's number through MLT's
keyframes, so grain and shake follow the clip's frames at any frame rate.

Kdenlive reads one category list, the first kdenliveeffectscategory.rc on its data
path, so a list installed beside the description would hide every other category: the
entry is a snippet to add to one's own copy of that list, and until then the effect is
under Misc.
"""
import glob
import json
import os
import subprocess
import sys
from xml.sax.saxutils import quoteattr, escape

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(SOURCE, "src", "frei0r", "kdenlive")
DESCRIPTION = "frei0r_vesko.xml"
CATEGORY = "kdenlive-category.rc"
# Keyframes that make MLT give the frame's number, 1 at the filter's in point.
FRAME_KEYFRAMES = "0=1;1000000000=1000000001"
# Words shown in capitals in the labels.
CAPITALS = {"iso": "ISO", "lut": "LUT"}


def label(key):
    words = [CAPITALS.get(w, w) for w in key.split("-")]
    return " ".join([words[0][:1].upper() + words[0][1:]] + words[1:])


def short(value):
    return f"{value:g}"


def decimals(low, high):
    span = high - low
    return 0 if span >= 100 else 1 if span >= 10 else 2 if span >= 1 else 3


def parameter(kind, name, text, comment=None, shown=None, **attributes):
    """One <parameter>; `shown` are the names a list shows for its values."""
    attrs = "".join(f" {key}={quoteattr(str(value))}" for key, value in
                    [("type", kind), ("name", name), *attributes.items()])
    inner = f"\n        <paramlistdisplay>{escape(','.join(shown))}</paramlistdisplay>" if shown else ""
    inner += f"\n        <name>{escape(text)}</name>"
    if comment:
        inner += f"\n        <comment>{escape(comment)}</comment>"
    return f"    <parameter{attrs}>{inner}\n    </parameter>"


def setting_parameter(row):
    key, meaning = row["key"], row["meaning"]
    if row["type"] == "boolean":
        return parameter("bool", key, label(key), meaning, default=int(row["default"]))
    if row["type"] == "string":
        choices = row["choices"]
        return parameter("list", key, label(key), meaning, [c.capitalize() for c in choices],
                         default=row["default"], paramlist=";".join(choices))
    low, high = row["range"]
    return parameter("animated", key, label(key), meaning, default=short(row["default"]), min=short(low),
                     max=short(high), factor=1, decimals=decimals(low, high))


def looks():
    return sorted(os.path.splitext(os.path.basename(p))[0]
                  for p in glob.glob(os.path.join(SOURCE, "looks", "*.json")))


def description(settings):
    names = looks()
    look = parameter("list", "look", "Look", "a named look: its settings apply under the ones below",
                     ["None"] + [label(n) for n in names], default="", paramlist=";" + ";".join(names))
    lines = ['<?xml version="1.0"?>', "<!DOCTYPE kpartgui>",
             "<!-- Made by scripts/kdenlive_effect.py from the settings table and the named looks: "
             "change those, then run the script again. -->",
             '<effect tag="frei0r.vesko" id="frei0r.vesko">',
             "    <name>Film look (vesko-gpu)</name>",
             "    <description>Photographic film look on the GPU: a named look or a LUT, then colour "
             "grade, halation, bloom, grain, vignette, colour wheels, split tone and camera shake"
             "</description>",
             "    <author>vesko-gpu</author>",
             look,
             parameter("url", "lut", "LUT", "a .cube file or a Hald CLUT image, applied first",
                       filter="*.cube *.png *.tif *.tiff|3D LUTs (.cube, Hald CLUT images)"),
             parameter("fixed", "own-units", "Own units", default=1),
             parameter("fixed", "frame", "Frame", value=FRAME_KEYFRAMES)]
    groups = []
    for row in settings["settings"]:
        if row["group"] not in groups:
            groups.append(row["group"])
    for group in groups:
        lines += [setting_parameter(row) for row in settings["settings"] if row["group"] == group]
    lines.append("</effect>")
    return "\n".join(lines) + "\n"


def category():
    return ("<!-- The film look's entry in Kdenlive's effect categories: add frei0r.vesko to the\n"
            "     list of this group in a copy of kdenliveeffectscategory.rc (made by\n"
            "     scripts/kdenlive_effect.py). -->\n"
            '<group list="frei0r.vesko">\n<text>Color and Image correction</text>\n</group>\n')


def made(settings):
    return {DESCRIPTION: description(settings), CATEGORY: category()}


def main(argv):
    mode = argv.pop(0) if argv and argv[0] in ("--write", "--check") else None
    binary = argv[0] if argv else os.path.join(SOURCE, "build", "vesko-gpu")
    settings = json.loads(subprocess.run([binary, "--settings"], capture_output=True, text=True,
                                         check=True).stdout)
    files = made(settings)
    if mode is None:
        print(files[DESCRIPTION], end="")
        return 0
    for name, text in files.items():
        path = os.path.join(FOLDER, name)
        if mode == "--write":
            os.makedirs(FOLDER, exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            continue
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"{os.path.relpath(path, SOURCE)} differs from the settings table: run "
                  "scripts/kdenlive_effect.py --write", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
