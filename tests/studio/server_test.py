"""The studio's server as a program other than its page reaches it: who it answers,
which files it writes and reads, what each page keeps of its own, how it ends and what
it leaves behind; with the real filter, ffmpeg and vesko-film on tiny clips."""
import glob
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from served import Served, fetch, support

CLIP_FRAMES = 6
SWAP_CUBE = "LUT_3D_SIZE 2\n" + "".join(f"{b} {g} {r}\n" for b in (0, 1) for g in (0, 1)
                                         for r in (0, 1))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


class StudioServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="vesko-studio-server-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.folder = os.path.join(cls.work.name, "clips")
        cls.outside = os.path.join(cls.work.name, "outside")
        cls.temporary = os.path.join(cls.work.name, "tmp")  # the studio's TMPDIR
        for folder in (cls.folder, cls.outside, cls.temporary):
            os.mkdir(folder)
        cls.clip = os.path.join(cls.folder, "clip.mp4")
        support.make_clip(cls.clip, size="32x16", frames=CLIP_FRAMES, rate=6, audio=False)
        cls.env = dict(os.environ, VESKO_GPU=support.FILTER, TMPDIR=cls.temporary)
        cls.studio = Served(cls.clip, env=cls.env)
        cls.addClassCleanup(cls.studio.kill)
        # Half a request, then nothing: the server must not keep it forever.
        cls.idle = socket.create_connection(("127.0.0.1", cls.studio.port))
        cls.addClassCleanup(cls.idle.close)
        cls.idle.sendall(b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        cls.idle_since = time.monotonic()

    def uploads(self):
        """The LUT files the studio keeps."""
        return glob.glob(os.path.join(self.temporary, "vesko-studio-*", "lut-*"))

    def test_only_its_own_host_name_and_token_are_answered(self):
        port, token = self.studio.port, self.studio.token
        state = f"{self.studio.base}/api/state"
        cases = [
            ("no token", f"{state}", None, 403),
            ("wrong token", f"{state}?token=x{token}", None, 403),
            ("page without token", f"{self.studio.base}/", None, 403),
            ("another host", f"{state}?token={token}", "attacker.example:80", 403),
            # Names that only start like the real ones: a DNS name of an attacker's.
            ("localhost as a prefix", f"{state}?token={token}",
             f"localhost.attacker.example:{port}", 403),
            ("127.0.0.1 as a prefix", f"{state}?token={token}",
             f"127.0.0.1.attacker.example:{port}", 403),
            ("a name after the port", f"{state}?token={token}",
             f"localhost:{port}.attacker.example", 403),
            ("another port", f"{state}?token={token}", f"localhost:{port + 1}", 403),
            ("localhost", f"{state}?token={token}", f"localhost:{port}", 200),
            ("127.0.0.1", f"{state}?token={token}", f"127.0.0.1:{port}", 200),
        ]
        for name, url, host, status in cases:
            with self.subTest(name):
                self.assertEqual(fetch(url, host)[0], status)

    def test_files_are_written_only_as_plain_names_in_the_clips_folder(self):
        elsewhere = tempfile.mkdtemp(dir=self.work.name)
        kept = write(os.path.join(elsewhere, "kept.mp4"), "keep me")
        os.symlink(kept, os.path.join(self.folder, "link-out.mp4"))
        write(os.path.join(self.folder, "existing.mp4"), "keep me too")
        cases = [
            # name, status, what the answer says
            ("sub/escape.mp4", 400, "a name is a file name without a folder"),
            (os.path.join(elsewhere, "escape.mp4"), 400, "a name is a file name without a folder"),
            ("../escape.mp4", 400, "a name is a file name without a folder"),
            (".hidden.mp4", 400, "not starting with a dot"),
            ("clip.mp4", 400, "clip.mp4 is the clip itself"),
            ("link-out.mp4", 400, "link-out.mp4 is a link to a file outside the clip's folder"),
            ("existing.mp4", 409, "existing.mp4 exists"),
        ]
        for name, status, message in cases:
            for request in ("/api/film", "/api/look/save"):
                with self.subTest(name=name, request=request):
                    answer = self.studio.answer(request, {"name": name, "params": {},
                                                          "overwrite": status != 409})
                    self.assertEqual(answer[0], status, answer[1])
                    self.assertIn(message, answer[1]["error"])
        self.assertEqual(os.listdir(elsewhere), ["kept.mp4"])
        with open(kept) as f:
            self.assertEqual(f.read(), "keep me")

    def test_a_hundred_requests_at_once_are_all_answered(self):
        # While the server is busy (here: stopped for a moment), connections wait in its
        # listen backlog; beyond it, they are turned away.
        os.kill(self.studio.proc.pid, signal.SIGSTOP)
        try:
            connections = [socket.create_connection(("127.0.0.1", self.studio.port), timeout=2)
                           for _ in range(100)]
        finally:
            os.kill(self.studio.proc.pid, signal.SIGCONT)
        request = (f"GET /api/state?token={self.studio.token} HTTP/1.1\r\n"
                   f"Host: 127.0.0.1:{self.studio.port}\r\nConnection: close\r\n\r\n").encode()
        answers = []
        for connection in connections:
            with connection:
                connection.settimeout(30)
                connection.sendall(request)
                answers.append(connection.makefile("rb").readline())
        self.assertEqual(answers, [b"HTTP/1.1 200 OK\r\n"] * 100)

    def test_each_page_has_its_own_lut_and_replaced_uploads_go(self):
        def preview(page):
            status, pixels = self.studio.post("/api/preview", {"index": 0, "params": {}},
                                              page=page)
            self.assertEqual(status, 200)
            return pixels

        plain = preview("other")
        cube = SWAP_CUBE.encode()
        for name in ("first.cube", "second.cube"):
            status, answer = self.studio.answer("/api/lut", page="graded", data=cube,
                                                headers={"X-File-Name": name})
            self.assertEqual((status, answer), (200, {"lut": name}))
        self.assertEqual(len(self.uploads()), 1)  # the first is gone
        self.assertNotEqual(preview("graded"), plain)
        self.assertEqual(preview("other"), plain)
        self.assertEqual(json.loads(self.studio.get("/api/state", page="other")[1])["lut"], None)
        self.assertEqual(json.loads(self.studio.get("/api/state", page="graded")[1])["lut"],
                         "second.cube")
        self.assertEqual(self.studio.answer("/api/lut/clear", page="graded")[0], 200)
        self.assertEqual(self.uploads(), [])

    def test_a_lut_is_read_as_what_it_claims_to_be(self):
        # A playlist named as a Hald image, naming another file that is one.
        hald = support.write_hald_identity(os.path.join(self.outside, "hald.png"), 2)
        elsewhere = os.path.join(self.outside, "elsewhere.mkv")
        support.ffmpeg("-i", hald, "-c:v", "ffv1", "-pix_fmt", "rgb48le", elsewhere)
        playlist = f"#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n{elsewhere}\n#EXT-X-ENDLIST\n"
        status, answer = self.studio.answer("/api/lut", data=playlist.encode(),
                                            headers={"X-File-Name": "grade.png"})
        self.assertEqual((status, answer["error"]), (422, "grade.png is not a .png image"))

    def test_settings_and_looks_are_checked_as_vesko_film_checks_them(self):
        purple = {"params": {"fade-color": "purple"}}
        look = write(os.path.join(self.outside, "purple.json"), json.dumps(purple))
        said = support.film(self.clip, "--write-init", "-", "--look", look).stderr
        self.assertRegex(said, "^vesko-film: look .*purple.json: setting 'fade-color' takes "
                               "one of .*, not 'purple'\n$")
        reason = said.split("purple.json: ", 1)[1].strip()
        cases = [
            ("/api/look/open", None, json.dumps(purple).encode(), 422,
             f"look purple.json: {reason}"),
            ("/api/preview", {"index": 0, **purple}, None, 400, reason),
            ("/api/film", purple, None, 400, reason),
            ("/api/look/open", None, b'{"params": {"grian-iso": 1}}', 422,
             "look purple.json: unknown setting 'grian-iso' (did you mean 'grain-iso'?)"),
        ]
        for path, body, data, status, message in cases:
            with self.subTest(path=path, message=message):
                answer = self.studio.answer(path, body, data=data,
                                            headers={"X-File-Name": "purple.json"})
                self.assertEqual(answer, (status, {"error": message}))
        started = subprocess.run([sys.executable, support.FILM, "--studio", self.clip,
                                  "--look", look], capture_output=True, text=True,
                                 env=self.env, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((started.returncode, started.stderr), (1, said))

    def test_a_bad_port_is_one_line(self):
        for port in ("70000", "port", "1e3"):
            with self.subTest(port=port):
                result = subprocess.run([sys.executable, support.FILM, "--studio", self.clip,
                                         "--port", port], capture_output=True, text=True,
                                        env=self.env, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, f"vesko-film: --port {port}: a port is a number from 0 "
                                     "to 65535\n"))

    def test_vesko_films_own_message_reaches_the_page(self):
        cut = os.path.join(self.outside, "cut.mp4")
        whole = os.path.join(self.work.name, "whole.mp4")
        support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=32x16:rate=25", "-frames:v", "75",
                       "-c:v", "libx264", "-movflags", "+faststart", whole)
        with open(whole, "rb") as f:
            data = f.read()
        write(cut, "")
        with open(cut, "wb") as f:
            f.write(data[:len(data) * 9 // 10])
        studio = Served(cut, env=self.env)
        try:
            self.assertEqual(studio.answer("/api/film", {"name": "cut-film.mp4"})[0], 200)
            status, events = studio.get("/api/film/events")
            last = json.loads(events.decode().strip().split("data: ")[-1])
            self.assertEqual(last["state"], "failed")
            self.assertRegex(last["message"], r"^vesko-film: .*cut.mp4 promises 75 frames from "
                                              r"its header, \d+ were decoded; the file may be "
                                              r"cut short")
        finally:
            studio.kill()

    def test_a_10_bit_hlg_clip_is_shown_in_8_bits_and_filmed_in_10(self):
        # The page's frames are 8-bit RGBA, tone-mapped as the film is; the init message
        # shown for a host, and the film, keep the 10 bits.
        clip = os.path.join(self.outside, "hlg.mp4")
        support.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=32x16:rate=6", "-frames:v", "3",
                       "-vf", "format=gbrp,zscale=pin=709:tin=709:min=gbr:rin=full:npl=203:p=2020"
                       ":t=arib-std-b67:m=2020_ncl:r=limited,format=yuv420p10le",
                       "-c:v", "libx265", "-x265-params", "log-level=error",
                       "-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                       "-colorspace", "bt2020nc", clip)
        studio = Served(clip, env=self.env)
        try:
            status, original = studio.get("/api/frame?index=1")
            self.assertEqual((status, len(original)), (200, 32 * 16 * 4))
            status, pixels = studio.post("/api/preview", {"index": 1, "params": {}})
            self.assertEqual((status, len(pixels)), (200, 32 * 16 * 4))
            status, answer = studio.answer("/api/init", {"params": {}})
            self.assertEqual(json.loads(answer["init"])["pixel-format"], "rgba64le")
            self.assertEqual(studio.answer("/api/film", {"name": "hlg-film.mp4"})[0], 200)
            _, events = studio.get("/api/film/events")
            self.assertEqual(json.loads(events.decode().split("data: ")[-1])["state"], "finished")
            video = support.stream(support.probe(os.path.join(self.outside, "hlg-film.mp4")),
                                   "video")
            self.assertEqual((video["pix_fmt"], video["color_transfer"]),
                             ("yuv420p10le", "bt709"))
        finally:
            studio.kill()

    def test_a_studio_started_in_the_background_reads_hald_images(self):
        # ffmpeg reading a Hald image takes keys from a terminal unless told not to: in a
        # background job that stops it, and the studio waiting for it.
        hald = support.write_hald_identity(os.path.join(self.outside, "identity.png"), 2)
        job = support.BackgroundJob([sys.executable, support.FILM, "--studio", self.clip,
                                     "--port", "0"],
                                    dict(self.env, TMPDIR=tempfile.mkdtemp(dir=self.work.name)))
        try:
            found = job.read_until(re.compile(r"(http://127\.0\.0\.1:\d+)/\?token=(\S+)"), 60)
            self.assertIsNotNone(found, job.shown)
            base, token = found.groups()
            with open(hald, "rb") as f:
                status, _ = fetch(f"{base}/api/lut?token={token}", data=f.read(),
                                  headers={"X-File-Name": "identity.png"})
            self.assertEqual(status, 200)
            # Still there and answering: a stopped job's shell would have said so.
            self.assertEqual(fetch(f"{base}/api/state?token={token}")[0], 200)
            self.assertIsNone(job.status(timeout=1), job.shown)
            self.assertEqual(job.stopped(), [])
        finally:
            job.close()

    def test_every_stop_signal_ends_it_and_removes_its_files(self):
        cube = SWAP_CUBE.encode()
        for signum, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143),
                               (signal.SIGHUP, 129)):
            with self.subTest(signal=signum.name):
                temporary = tempfile.mkdtemp(dir=self.work.name)
                studio = Served(self.clip, env=dict(self.env, TMPDIR=temporary))
                self.assertEqual(studio.answer("/api/lut", data=cube,
                                               headers={"X-File-Name": "swap.cube"})[0], 200)
                self.assertEqual(len(os.listdir(temporary)), 1)
                self.assertEqual(studio.stop(signum), status)
                self.assertEqual(os.listdir(temporary), [])

    def test_z_an_idle_connection_is_closed(self):
        # Runs last: the connection was opened when the tests started.
        self.idle.settimeout(max(1.0, self.idle_since + 15 - time.monotonic()))
        try:
            self.assertEqual(self.idle.recv(4096), b"")
        except socket.timeout:
            self.fail("a half-sent request holds its connection open")


if __name__ == "__main__":
    unittest.main()
