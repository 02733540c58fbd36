"""The Kdenlive effect description: made from the settings table and the named looks (the
script's --check fails when they disagree), well-formed and naming only the plugin's
parameters, installed by cmake --install under share/kdenlive/effects; and a project as
Kdenlive 22.12 saves the effect (a look, a LUT file, keyframes, the clip's in and out
points on the filter, every parameter written, the hidden own-units and frame) renders
through melt with the installed plugin to vesko-gpu's frames, the LUT imported once.
ctest gives the build folder in VESKO_BUILD_DIR."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import hosts
import vesko_lut

sys.path.insert(0, os.path.join(hosts.SOURCE, "scripts"))
import frei0r_parameters  # noqa: E402
import kdenlive_effect  # noqa: E402

BUILD = os.environ.get("VESKO_BUILD_DIR") or hosts.BUILD
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"
DESCRIPTION = os.path.join(kdenlive_effect.FOLDER, kdenlive_effect.DESCRIPTION)
WIDTH, HEIGHT, FRAMES, RATE = 32, 8, 60, 25
FIRST, LAST = 10, 49  # the clip's in and out points in the project
FRAME_BYTES = WIDTH * HEIGHT * 4


def clock(frame):
    """Kdenlive's time for a frame number: HH:MM:SS.mmm."""
    milliseconds = frame * 1000 // RATE
    return f"00:00:{milliseconds // 1000:02d}.{milliseconds % 1000:03d}"


def project(clip, lut):
    """The project: the effect's properties as Kdenlive 22.12 writes them (every
    parameter; numbers as keyframes in their own units, times relative to the filter),
    with contrast animated from 1.25 to 1.75 over the first four frames."""
    written = {"mlt_service": "frei0r.vesko", "kdenlive_id": "frei0r.vesko", "look": "mono-grain",
               "lut": lut, "own-units": "1",
               # As Kdenlive rewrites the description's keyframes for a clip this long.
               "frame": f"{clock(0)}=1;{clock(FRAMES)}={FRAMES + 1}"}
    for row in hosts.settings_table():
        default = row["default"]
        if row["type"] == "number":
            written[row["key"]] = f"{clock(0)}={default:g}"
        elif row["type"] == "boolean":
            written[row["key"]] = str(int(default))
        else:
            written[row["key"]] = default
    written["contrast"] = f"{clock(0)}=1.25;{clock(4)}=1.75"
    written["exposure"] = f"{clock(0)}=0.2"
    written["no-vignette"] = "1"
    properties = "\n".join(f'    <property name="{k}">{v}</property>' for k, v in written.items())
    return f"""<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0">
 <profile description="{WIDTH}x{HEIGHT} {RATE}fps" width="{WIDTH}" height="{HEIGHT}" progressive="1"
  sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="{WIDTH}" display_aspect_den="{HEIGHT}"
  frame_rate_num="{RATE}" frame_rate_den="1" colorspace="709"/>
 <producer id="producer1" in="{clock(0)}" out="{clock(FRAMES - 1)}">
  <property name="length">{FRAMES}</property>
  <property name="resource">{clip}</property>
  <property name="mlt_service">avformat-novalidate</property>
  <property name="kdenlive:id">2</property>
 </producer>
 <playlist id="playlist0">
  <entry producer="producer1" in="{clock(FIRST)}" out="{clock(LAST)}">
   <property name="kdenlive:id">2</property>
   <filter id="filter0" in="{clock(FIRST)}" out="{clock(LAST)}">
{properties}
   </filter>
  </entry>
 </playlist>
 <tractor id="tractor0" in="{clock(0)}" out="{clock(LAST - FIRST)}">
  <track hide="audio" producer="playlist0"/>
 </tractor>
</mlt>
"""


class KdenliveEffect(unittest.TestCase):
    def test_the_description_follows_the_table(self):
        check = subprocess.run([sys.executable, os.path.join(hosts.SOURCE, "scripts", "kdenlive_effect.py"),
                                "--check", hosts.FILTER], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        effect = ElementTree.parse(DESCRIPTION).getroot()
        self.assertEqual(effect.get("tag"), "frei0r.vesko")
        named = [p.get("name") for p in effect.iter("parameter")]
        plugin = [name for name, _ in frei0r_parameters.parameters({"settings": hosts.settings_table()})]
        # Every setting, in its own units over the table's range; `in` is MLT's to fill.
        self.assertEqual(sorted(named), sorted(set(plugin) - {"in", "frame-rate"}))
        for parameter in effect.iter("parameter"):
            if parameter.get("type") == "animated":
                row = hosts.row(parameter.get("name"))
                self.assertEqual((float(parameter.get("min")), float(parameter.get("max")),
                                  float(parameter.get("default")), parameter.get("factor")),
                                 (*row["range"], row["default"], "1"), parameter.get("name"))

    def test_a_saved_project_renders_through_melt(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        prefix = os.path.join(work, "prefix")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True, capture_output=True)
        with open(DESCRIPTION, "rb") as source, \
                open(os.path.join(prefix, "share", "kdenlive", "effects", "frei0r_vesko.xml"), "rb") as installed:
            self.assertEqual(installed.read(), source.read())

        data = hosts.frames(WIDTH, HEIGHT, FRAMES)
        clip, lut = os.path.join(work, "clip.nut"), os.path.join(work, "warm.cube")
        hosts.make_clip(clip, data, WIDTH, HEIGHT, RATE)
        with open(lut, "w") as f:
            f.write(hosts.CUBE)
        path = os.path.join(work, "project.kdenlive")
        with open(path, "w") as f:
            f.write(project(clip, lut))
        # python3 through a wrapper that notes each run of the LUT importer.
        log, wrapper = os.path.join(work, "importer.log"), os.path.join(work, "bin")
        os.makedirs(wrapper)
        with open(os.path.join(wrapper, "python3"), "w") as f:
            f.write(f'#!/bin/sh\necho "$*" >> {log}\nexec {shutil.which("python3")} "$@"\n')
        os.chmod(os.path.join(wrapper, "python3"), 0o755)
        environment = {"FREI0R_PATH": os.path.join(prefix, "lib", "frei0r-1"),
                       "PATH": wrapper + os.pathsep + os.environ["PATH"]}

        look = hosts.look_params("mono-grain")
        table = vesko_lut.init_keys(vesko_lut.load(lut))
        expected = b""
        for first, last, contrast in [(0, 0, 1.25), (1, 1, 1.375), (2, 2, 1.5), (3, 3, 1.625),
                                      (4, LAST - FIRST, 1.75)]:
            frames = data[(FIRST + first) * FRAME_BYTES:(FIRST + last + 1) * FRAME_BYTES]
            params = dict(look, contrast=contrast, exposure=0.2, **{"no-vignette": True})
            expected += hosts.run_filter({"width": WIDTH, "height": HEIGHT, "params": params, **table},
                                         frames, first_frame=FIRST + first + 1)
        rendered = os.path.join(work, "out.rgba")
        for name, consumer in [("one frame after another", "real_time=0"), ("in parallel", "real_time=-2")]:
            with self.subTest(name):
                if os.path.exists(log):
                    os.remove(log)
                got, said = hosts.run_melt([path, *hosts.rgba_consumer(rendered, consumer)], rendered,
                                           environment)
                self.assertNotIn("vesko frei0r plugin", said)
                self.assertEqual(len(got), len(expected))
                wrong = [n for n in range(LAST - FIRST + 1) if got[n * FRAME_BYTES:(n + 1) * FRAME_BYTES]
                         != expected[n * FRAME_BYTES:(n + 1) * FRAME_BYTES]]
                self.assertEqual(wrong, [], "frames (from the clip's in point) that differ")
                with open(log) as f:
                    self.assertEqual(len(f.read().splitlines()), 1, "the LUT importer ran more than once")


if __name__ == "__main__":
    unittest.main()
