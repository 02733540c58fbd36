#!/usr/bin/env python3
"""Makes docs/studio.png, the README's picture of the studio page: a real photograph
(scripts/photograph.py) as a short 1280x720 clip, opened with `vesko-film --studio` and
the look soft-warm-print, in headless Chromium (see tests/studio/browser.py), with its
histogram and waveform.
Usage: scripts/studio_screenshot.py"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "studio"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from browser import Browser  # noqa: E402
import photograph  # noqa: E402

FILM = os.path.join(ROOT, "tools", "vesko-film")
OUTPUT = os.path.join(ROOT, "docs", "studio.png")


def main():
    with tempfile.TemporaryDirectory(prefix="vesko-studio-picture-") as work:
        clip = os.path.join(work, "coffee.mp4")
        photograph.clip(photograph.photograph(work), clip, 1280, 720, seconds=1)
        studio = subprocess.Popen([sys.executable, FILM, "--studio", clip, "--port", "0",
                                   "--look", "soft-warm-print"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, text=True)
        browser = None
        try:
            url = studio.stdout.readline().strip()
            browser = Browser(size=(1400, 820))
            browser.go(url)
            browser.wait("return document.body.dataset.previews >= 1", timeout=120)
            browser.run("const t = document.getElementById('timeline'); t.value = 12;"
                        "t.dispatchEvent(new Event('input')); document.activeElement.blur()")
            browser.wait("const d = document.body.dataset;"
                         "return d.previews >= 2 && !d.drawing && d.previews === d.drawn",
                         timeout=120)
            with open(OUTPUT, "wb") as f:
                f.write(browser.screenshot())
        finally:
            if browser is not None:
                browser.quit()
            studio.terminate()
            studio.wait()
    print(f"wrote {os.path.relpath(OUTPUT, ROOT)} ({photograph.CREDIT})")


if __name__ == "__main__":
    main()
