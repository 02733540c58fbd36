#!/usr/bin/env python3
"""How long the studio's page takes, in a browser, from a person's action to the picture
painted on the screen: a slider moved (1080p clip), a frame step on (4K clip, and one
back, which starts the decoder anew), and a 1:1 crop after a slider move (1080p).

Opens `vesko-film --studio` in headless Chromium (tests/studio/browser.py) on clips made
of a real photograph (scripts/photograph.py; --clip-1080 and --clip-4k for clips of your
own), does each action N times one after another, and times it in the page from the
action to the animation frame after the picture was drawn. Prints each kind's median
and worst, with the machine's load.
Usage: scripts/studio_bench.py [--changes N] [--clip-1080 FILE] [--clip-4k FILE]"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(os.path.dirname(__file__)))
FILM = os.path.join(ROOT, "tools", "vesko-film")
sys.path.insert(0, os.path.join(ROOT, "tests", "studio"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from browser import Browser  # noqa: E402
import photograph  # noqa: E402

# Starts an action and notes the time; the page notes when the picture it asked for is
# painted (body.dataset.paintedAt, in the animation frame after drawing).
START = ("window.benchPainted = Number(document.body.dataset.painted || 0);"
         "window.benchStart = performance.now();")
SLIDER = START + ("const s = document.getElementById('slider-' + arguments[0]);"
                  "s.value = arguments[1]; s.dispatchEvent(new Event('input'));")
STEP = START + ("document.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], "
                "bubbles: true}));")
JUMP = START + ("const t = document.getElementById('timeline'); t.value = arguments[0];"
                "t.dispatchEvent(new Event('input'));")
PAINTED = ("return Number(document.body.dataset.painted) > window.benchPainted && "
           "!document.body.dataset.drawing && "
           "Number(document.body.dataset.paintedAt) - window.benchStart;")


class Page:
    def __init__(self, clip):
        self.studio = subprocess.Popen([sys.executable, FILM, "--studio", clip, "--port", "0"],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       text=True)
        self.browser = None
        url = self.studio.stdout.readline().strip()
        if not url:
            self.close()
            sys.exit("the studio did not start")
        self.browser = Browser(size=(1600, 900))
        self.browser.go(url)
        self.browser.wait("return document.body.dataset.painted >= 1", timeout=300)

    def time(self, script, *args):
        """Milliseconds from the action of `script` to its picture painted."""
        self.browser.run(script, *args)
        return self.browser.wait(PAINTED, 300)

    def close(self):
        if self.browser is not None:
            self.browser.quit()
        self.studio.terminate()
        self.studio.wait()


def slider_values(count):
    """Exposure values of `count` slider moves, each another than the last."""
    return [round(-1 + 2 * (i % 7) / 6 + 0.01 * i, 3) for i in range(count)]


def report(name, times):
    print(f"{name:44s} median {statistics.median(times):6.0f} ms   worst {max(times):6.0f} ms"
          f"   ({len(times)} times)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--clip-1080", help="a 1920x1080 clip (default: made of the photograph)")
    parser.add_argument("--clip-4k", help="a 3840x2160 clip (default: made of the photograph)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="vesko-studio-bench-") as work:
        clips = {}
        for name, (width, height), given in (("1080p", (1920, 1080), args.clip_1080),
                                             ("4K", (3840, 2160), args.clip_4k)):
            clips[name] = given
            if not given:
                clips[name] = os.path.join(work, f"{name}.mp4")
                photograph.clip(photograph.photograph(work), clips[name], width, height)
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the start")
        page = Page(clips["1080p"])
        try:
            values = slider_values(args.changes)
            page.time(SLIDER, "exposure", 0.5)  # the programs compiled, as after a first use
            report("1080p: slider to painted preview",
                   [page.time(SLIDER, "exposure", v) for v in values])
            page.time(STEP, "z")  # the 1:1 view around the middle
            report("1080p: slider to painted 1:1 crop",
                   [page.time(SLIDER, "exposure", v) for v in values])
        finally:
            page.close()
        page = Page(clips["4K"])
        try:
            report("4K: a frame on (→)",
                   [page.time(STEP, "ArrowRight") for _ in range(args.changes)])
            # From a frame not read yet: the decoder starts again for the first step.
            page.time(JUMP, 45)
            report("4K: a frame back (←), from a frame not read yet",
                   [page.time(STEP, "ArrowLeft") for _ in range(min(args.changes, 10))])
        finally:
            page.close()
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the end")


if __name__ == "__main__":
    main()
