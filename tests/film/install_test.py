"""An install into a temporary prefix, moved elsewhere, still runs: vesko-gpu finds its
GPU library and vesko-film finds vesko-gpu, its modules and the looks, the frei0r plugin
finds libvesko, the looks and the LUT importer, and a program built against libvesko
through pkg-config or the CMake package runs, all relative to their own folder. ctest
gives the build folder in VESKO_BUILD_DIR."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import support

BUILD = os.environ.get("VESKO_BUILD_DIR") or os.path.join(support.SOURCE, "build")
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"


# A host of the library: one grey frame through the filter, then the version printed.
HOST_PROGRAM = r"""
#include <stdio.h>
#include <string.h>
#include <vesko.h>
int main(void) {
  const char* init = "{\"width\": 2, \"height\": 2, \"params\": {\"no-grain\": true}}";
  char* error = NULL;
  vesko_renderer* r = vesko_create(init, strlen(init), &error);
  if (!r) { fprintf(stderr, "%s\n", error); return 1; }
  unsigned char frame[16];
  memset(frame, 128, sizeof frame);
  if (vesko_render(r, frame, frame, 1, &error) != 0) { fprintf(stderr, "%s\n", error); return 1; }
  printf("%s\n", vesko_version());
  vesko_destroy(r);
  return 0;
}
"""

HOST_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(host LANGUAGES C)
find_package(vesko REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE vesko::vesko)
"""


class MovedInstall(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        first = os.path.join(self.work, "first")
        self.moved = os.path.join(self.work, "elsewhere", "vesko")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", first],
                       check=True, capture_output=True)
        os.makedirs(os.path.dirname(self.moved))
        shutil.move(first, self.moved)
        # Nothing points back into the source or build tree.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("VESKO_GPU", "LD_LIBRARY_PATH", "PYTHONPATH", "FREI0R_PATH",
                                 "PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH")}

    def resolved(self, binary, library):
        linked = subprocess.run(["ldd", binary], capture_output=True, text=True, env=self.env,
                                check=True).stdout
        return os.path.realpath(linked.split(library + " => ", 1)[1].split(" ", 1)[0])

    def test_runs_from_a_moved_prefix(self):
        work, moved, env = self.work, self.moved, self.env
        bin_dir = os.path.join(moved, "bin")
        self.assertEqual(self.resolved(os.path.join(bin_dir, "vesko-gpu"), "libwebgpu_wrapper.so"),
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

    def test_the_frei0r_plugin_runs_from_a_moved_prefix(self):
        plugin_dir = os.path.join(self.moved, "lib", "frei0r-1")
        lib = os.path.realpath(os.path.join(self.moved, "lib"))
        plugin = os.path.join(plugin_dir, "vesko.so")
        self.assertEqual(self.resolved(plugin, "libvesko.so.0"),
                         os.path.realpath(os.path.join(lib, "libvesko.so")))
        self.assertEqual(self.resolved(plugin, "libwebgpu_wrapper.so"),
                         os.path.join(lib, "vesko-gpu", "libwebgpu_wrapper.so"))
        # A named look, found in the moved share folder, gives vesko-gpu's frames.
        frame = bytes(range(256)) * (16 * 4 * 4 // 256)
        ffmpeg = subprocess.run(
            ["ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
             "16x4", "-i", "-", "-vf", "frei0r=vesko:cool-bleach", "-f", "rawvideo",
             "-pix_fmt", "rgba", "-"],
            input=frame, capture_output=True, env=dict(self.env, FREI0R_PATH=plugin_dir))
        self.assertEqual(ffmpeg.returncode, 0, ffmpeg.stderr)
        self.assertEqual(ffmpeg.stderr, b"")
        with open(os.path.join(self.moved, "share", "vesko-gpu", "looks", "cool-bleach.json")) as f:
            init = json.dumps({"width": 16, "height": 4, "params": json.load(f)["params"]})
        gpu = subprocess.run([os.path.join(self.moved, "bin", "vesko-gpu"), init], input=frame,
                             capture_output=True, env=self.env)
        self.assertEqual(ffmpeg.stdout, gpu.stdout)

    def test_a_host_builds_against_the_moved_library(self):
        source = os.path.join(self.work, "host.c")
        with open(source, "w") as f:
            f.write(HOST_PROGRAM)
        lib = os.path.join(self.moved, "lib")
        pc_env = dict(self.env, PKG_CONFIG_PATH=os.path.join(lib, "pkgconfig"))
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "vesko"], capture_output=True,
                               text=True, env=pc_env, check=True).stdout.split()
        with_pkg_config = os.path.join(self.work, "host-pkg-config")
        subprocess.run(["cc", source, "-o", with_pkg_config, *flags, f"-Wl,-rpath,{lib}"],
                       check=True, env=self.env)

        with open(os.path.join(self.work, "CMakeLists.txt"), "w") as f:
            f.write(HOST_PROJECT)
        build = os.path.join(self.work, "host-build")
        subprocess.run([CMAKE, "-S", self.work, "-B", build, f"-DCMAKE_PREFIX_PATH={self.moved}"],
                       check=True, capture_output=True, env=self.env)
        subprocess.run([CMAKE, "--build", build], check=True, capture_output=True, env=self.env)

        for program in (with_pkg_config, os.path.join(build, "host")):
            run = subprocess.run([program], capture_output=True, text=True, env=self.env)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertRegex(run.stdout, r"^\d+\.\d+\.\d+\n$")
            self.assertEqual(run.stderr, "")


if __name__ == "__main__":
    unittest.main()
