#!/usr/bin/env python3
"""Makes docs/studio.png, the README's picture of the studio page: the night scene of
scripts/readme_pictures.py as a short clip, opened with `vesko-film --studio` and the
look soft-warm-print, in headless Chromium (see tests/studio/browser.py).
Usage: scripts/studio_screenshot.py"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "studio"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from browser import Browser  # noqa: E402
import readme_pictures  # noqa: E402

FILM = os.path.join(ROOT, "tools", "vesko-film")
OUTPUT = os.path.join(ROOT, "docs", "studio.png")


def scene_clip(path):
    """One second of the scene at 960x540."""
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo",
                    "-pix_fmt", "rgb24", "-video_size",
                    f"{readme_pictures.W}x{readme_pictures.H}", "-framerate", "25", "-i", "-",
                    "-vf", "scale=960:540:flags=bicubic,loop=24:1:0", "-frames:v", "25",
                    "-c:v", "libx264", "-crf", "12", "-pix_fmt", "yuv420p", path],
                   input=readme_pictures.scene(), check=True)


def main():
    with tempfile.TemporaryDirectory(prefix="vesko-studio-picture-") as work:
        clip = os.path.join(work, "night.mp4")
        scene_clip(clip)
        studio = subprocess.Popen([sys.executable, FILM, "--studio", clip, "--port", "0",
                                   "--look", "soft-warm-print"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, text=True)
        browser = None
        try:
            url = studio.stdout.readline().strip()
            browser = Browser(size=(1280, 760))
            browser.go(url)
            browser.wait("return document.body.dataset.previews >= 1", timeout=120)
            browser.run("window.scrollTo(0, 0); document.activeElement.blur()")
            browser.wait("return document.body.dataset.previews >= 1", timeout=120)
            with open(OUTPUT, "wb") as f:
                f.write(browser.screenshot())
        finally:
            if browser is not None:
                browser.quit()
            studio.terminate()
            studio.wait()
    print(f"wrote {os.path.relpath(OUTPUT, ROOT)}")


if __name__ == "__main__":
    main()
