"""The studio of an installed prefix finds its page, libvesko and the looks relative to
its own folder, with nothing pointing back into the source or build tree. ctest gives
the build folder in VESKO_BUILD_DIR."""
import json
import os
import signal
import subprocess
import tempfile
import unittest

from served import fetch, start_studio, support

BUILD = os.environ.get("VESKO_BUILD_DIR") or os.path.join(support.SOURCE, "build")
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"


class InstalledStudio(unittest.TestCase):
    def test_serves_page_and_previews_from_the_prefix(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix],
                           check=True, capture_output=True)
            clip = os.path.join(work, "clip.mp4")
            support.make_clip(clip, size="32x16", frames=4, rate=4, audio=False)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("VESKO_GPU", "VESKO_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
            studio, url = start_studio(clip, film=os.path.join(prefix, "bin", "vesko-film"),
                                       env=env)
            try:
                base, token = url.split("/?token=")
                status, page = fetch(url)
                self.assertEqual(status, 200)
                self.assertIn(b"studio.js", page)
                self.assertEqual(fetch(f"{base}/static/studio.js?token={token}")[0], 200)
                state = json.loads(fetch(f"{base}/api/state?token={token}")[1])
                self.assertIn("soft-warm-print", [look["name"] for look in state["looks"]])
                request = json.dumps({"index": 1, "params": {"grain-iso": 1600}}).encode()
                status, pixels = fetch(f"{base}/api/preview?token={token}", data=request)
                self.assertEqual((status, len(pixels)), (200, 32 * 16 * 4))
            finally:
                studio.send_signal(signal.SIGINT)
                self.assertEqual(studio.wait(timeout=30), 130)


if __name__ == "__main__":
    unittest.main()
