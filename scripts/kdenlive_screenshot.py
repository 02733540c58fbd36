#!/usr/bin/env python3
"""docs/kdenlive.png: the film look's effect panel in Debian's Kdenlive (22.12).

    scripts/kdenlive_screenshot.py [--build BUILD] [--output docs/kdenlive.png]

Installs the build into a temporary prefix, makes a clip of the README's night scene and
a project with the effect on it (the look night-glow, contrast keyframed), and opens it
in Kdenlive on
a virtual screen (Xvfb) with a home folder of its own; then selects the clip, shows its
effect stack, selects the first keyframe and photographs the project monitor and the
panel. Needs kdenlive, xvfb,
xdotool and dbus-run-session (Debian: kdenlive xvfb xdotool dbus); not part of the tests,
as Kdenlive takes most of a minute to start. The clicks are at the places Kdenlive 22.12
puts its panels on a fresh 1600x1000 screen."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_pictures  # noqa: E402  (the night scene)
SCREEN = (1600, 1000)
# Where Kdenlive 22.12 has the clip on the timeline, the effect stack's tab and, in the
# stack, the effect's first keyframe (selected, its values can be edited).
CLIP_ON_TIMELINE = (190, 541)
EFFECT_STACK_TAB = (1362, 952)
FIRST_KEYFRAME = (1230, 745)
# The picture: the project monitor above the effect stack.
CROP = "575:915:1025:30"

PROJECT = """<?xml version='1.0' encoding='utf-8'?>
<mlt LC_NUMERIC="C" producer="main_bin" version="7.12.0" root="{work}">
 <profile description="640x360 25fps" width="640" height="360" progressive="1" sample_aspect_num="1"
  sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" frame_rate_num="25"
  frame_rate_den="1" colorspace="709"/>
 <producer id="producer0" in="00:00:00.000" out="00:00:03.960">
  <property name="length">100</property>
  <property name="resource">clip.mp4</property>
  <property name="mlt_service">avformat-novalidate</property>
  <property name="kdenlive:id">2</property>
 </producer>
 <playlist id="main_bin">
  <property name="kdenlive:docproperties.version">1.04</property>
  <property name="kdenlive:docproperties.kdenliveversion">22.12.3</property>
  <property name="xml_retain">1</property>
  <entry producer="producer0" in="00:00:00.000" out="00:00:03.960"/>
 </playlist>
 <producer id="black_track" in="00:00:00.000" out="00:00:03.960">
  <property name="length">2147483647</property>
  <property name="resource">black</property>
  <property name="mlt_service">color</property>
  <property name="kdenlive:playlistid">black_track</property>
 </producer>
 <producer id="producer1" in="00:00:00.000" out="00:00:03.960">
  <property name="length">100</property>
  <property name="resource">clip.mp4</property>
  <property name="mlt_service">avformat-novalidate</property>
  <property name="kdenlive:id">2</property>
 </producer>
 <playlist id="playlist0">
  <entry producer="producer1" in="00:00:00.400" out="00:00:03.960">
   <property name="kdenlive:id">2</property>
   <filter id="filter0">
    <property name="mlt_service">frei0r.vesko</property>
    <property name="kdenlive_id">frei0r.vesko</property>
    <property name="look">night-glow</property>
    <property name="own-units">1</property>
    <property name="frame">00:00:00.000=1;00:00:04.000=101</property>
    <property name="contrast">00:00:00.400=1.1;00:00:02.000=1.4</property>
    <property name="grain-iso">00:00:00.400=800</property>
   </filter>
  </entry>
 </playlist>
 <playlist id="playlist1"/>
 <tractor id="tractor0" in="00:00:00.000" out="00:00:03.560">
  <property name="kdenlive:trackheight">67</property>
  <property name="kdenlive:timeline_active">1</property>
  <track hide="audio" producer="playlist0"/>
  <track hide="audio" producer="playlist1"/>
 </tractor>
 <tractor id="tractor1" global_feed="1" in="00:00:00.000" out="00:00:03.560">
  <track producer="black_track"/>
  <track producer="tractor0"/>
 </tractor>
</mlt>
"""


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return f":{number}"
    sys.exit("no free X display number between :90 and :199")


def window_of(display, title_part, seconds):
    """The id of the top-level window whose title has `title_part`, waiting for it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=display)).stdout
        for line in tree.splitlines():
            if title_part in line:
                return line.split()[0]
        time.sleep(2)
    sys.exit(f"no Kdenlive window after {seconds} s")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--output", default=os.path.join(SOURCE, "docs", "kdenlive.png"))
    args = parser.parse_args(argv)
    for program in ("kdenlive", "Xvfb", "xdotool", "xwininfo", "dbus-run-session", "ffmpeg"):
        if not shutil.which(program):
            sys.exit(f"{program} is missing (Debian: apt-get install kdenlive xvfb xdotool x11-utils dbus)")

    work = tempfile.mkdtemp(prefix="vesko-kdenlive-")
    started = []
    try:
        prefix = os.path.join(work, "prefix")
        subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], check=True, capture_output=True)
        width, height = readme_pictures.W, readme_pictures.H
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                        f"{width}x{height}", "-i", "-", "-vf", "loop=99:1,scale=640:360,fps=25", "-frames:v", "100",
                        "-pix_fmt", "yuv420p", "-c:v", "libx264", os.path.join(work, "clip.mp4")],
                       input=bytes(readme_pictures.scene()), check=True)
        project = os.path.join(work, "project.kdenlive")
        with open(project, "w") as f:
            f.write(PROJECT.format(work=work))

        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        display = free_display()
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
                           XDG_DATA_DIRS=os.path.join(prefix, "share") + ":/usr/local/share:/usr/share",
                           FREI0R_PATH=os.path.join(prefix, "lib", "frei0r-1"), DISPLAY=display,
                           QT_QPA_PLATFORM="xcb")
        with open(os.path.join(work, "xvfb.log"), "w") as log:
            started.append(subprocess.Popen(["Xvfb", display, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                             "-nolisten", "tcp"], stdout=log, stderr=log))
        time.sleep(2)
        with open(os.path.join(work, "kdenlive.log"), "w") as log:
            started.append(subprocess.Popen(["dbus-run-session", "--", "kdenlive", project], stdout=log,
                                            stderr=log, env=environment, start_new_session=True))
        window = window_of(display, "— Kdenlive", 180)

        def act(*command):
            subprocess.run(["xdotool", *command], check=True, env=environment)
            time.sleep(3)

        act("windowsize", window, str(SCREEN[0]), str(SCREEN[1]))
        act("mousemove", str(CLIP_ON_TIMELINE[0]), str(CLIP_ON_TIMELINE[1]), "click", "1")
        act("mousemove", str(EFFECT_STACK_TAB[0]), str(EFFECT_STACK_TAB[1]), "click", "1")
        act("mousemove", str(FIRST_KEYFRAME[0]), str(FIRST_KEYFRAME[1]), "click", "1")
        act("mousemove", "0", str(SCREEN[1] - 1))  # the pointer out of the picture
        time.sleep(10)  # the monitor renders the filtered frame
        shot = os.path.join(work, "screen.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", f"{SCREEN[0]}x{SCREEN[1]}",
                        "-i", display, "-frames:v", "1", shot], check=True, env=environment)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", shot, "-vf", f"crop={CROP}", args.output], check=True)
        print(args.output)
    finally:
        # Kdenlive runs in a session of its own with its D-Bus daemon: that session
        # ends as a whole, then the virtual screen.
        for process in reversed(started):
            if process.poll() is None:
                if process is started[0]:
                    process.terminate()
                else:
                    os.killpg(process.pid, 15)
            process.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
