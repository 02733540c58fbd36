"""An install into a temporary prefix, moved elsewhere, still runs: vesko-gpu finds its
GPU library and vesko-film finds vesko-gpu, its modules and the looks, all relative to
their own folder. ctest gives the build folder in VESKO_BUILD_DIR."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import support

BUILD = os.environ.get("VESKO_BUILD_DIR") or os.path.join(support.SOURCE, "build")
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"


class MovedInstall(unittest.TestCase):
    def test_runs_from_a_moved_prefix(self):
        with tempfile.TemporaryDirectory() as work:
            first, moved = os.path.join(work, "first"), os.path.join(work, "elsewhere", "vesko")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", first],
                           check=True, capture_output=True)
            os.makedirs(os.path.dirname(moved))
            shutil.move(first, moved)
            # Nothing points back into the source or build tree.
            env = {k: v for k, v in os.environ.items()
                   if k not in ("VESKO_GPU", "LD_LIBRARY_PATH", "PYTHONPATH")}
            bin_dir = os.path.join(moved, "bin")

            linked = subprocess.run(["ldd", os.path.join(bin_dir, "vesko-gpu")],
                                    capture_output=True, text=True, env=env, check=True).stdout
            library = linked.split("libwebgpu_wrapper.so => ", 1)[1].split(" ", 1)[0]
            self.assertEqual(os.path.realpath(library),
                             os.path.join(os.path.realpath(moved), "lib", "vesko-gpu",
                                          "libwebgpu_wrapper.so"))

            frame = bytes(range(256)) * (8 * 8 * 4 // 256)
            init = json.dumps({"width": 8, "height": 8, "params": {}})
            gpu = subprocess.run([os.path.join(bin_dir, "vesko-gpu"), init], input=frame,
                                 capture_output=True, env=env, cwd=work)
            self.assertEqual(gpu.returncode, 0, gpu.stderr)
            self.assertEqual(len(gpu.stdout), len(frame))

            film = os.path.join(bin_dir, "vesko-film")
            looks = subprocess.run([film, "--looks"], capture_output=True, text=True, env=env,
                                   cwd=work)
            self.assertEqual(looks.returncode, 0, looks.stderr)
            self.assertIn("soft-warm-print", looks.stdout)

            clip, output = os.path.join(work, "clip.mp4"), os.path.join(work, "out.mp4")
            support.make_clip(clip, frames=6)
            result = subprocess.run([film, clip, output, "--look", "cool-bleach"],
                                    capture_output=True, text=True, env=env, cwd=work)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(len(support.decode(output)), 6 * 64 * 48 * 4)


if __name__ == "__main__":
    unittest.main()
