"""vesko-film --studio in a real browser: headless Chromium on the page of a tiny clip,
used as a person would, in one browser session. The tests run in order on one page."""
import http.client
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "film"))
import support  # noqa: E402
from browser import Browser  # noqa: E402

FRAMES = 12
LOOK = "cool-bleach"
BROKEN_CUBE = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 nonsense\n"
# Red, green and blue turned round (red varies fastest in a .cube file).
SWAP_CUBE = "LUT_3D_SIZE 2\n" + "".join(f"{b} {g} {r}\n" for b in (0, 1) for g in (0, 1)
                                         for r in (0, 1))


def start_studio(clip, film=support.FILM, env=None):
    """The studio's process and the address it printed."""
    proc = subprocess.Popen([sys.executable, film, "--studio", clip, "--port", "0"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True,
                            env=env or dict(os.environ, VESKO_GPU=support.FILTER))
    ready, _, _ = select.select([proc.stdout], [], [], 60)
    if not ready:
        proc.kill()
        raise AssertionError("the studio printed no address")
    line = proc.stdout.readline().strip()
    if not line.startswith("http://127.0.0.1:"):
        proc.kill()
        raise AssertionError(f"the studio did not start: {line}{proc.stderr.read()}")
    return proc, line


def fetch(url, host=None, data=None, headers=None):
    """(status, body) of a request to the studio."""
    request = urllib.request.Request(url, data=data, headers=dict(headers or {}))
    if host:
        request.add_unredirected_header("Host", host)
    try:
        with urllib.request.urlopen(request, timeout=60) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def canvas_pixels(browser, canvas):
    return browser.run("const c = document.getElementById(arguments[0]);"
                       "return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);",
                       canvas)


class StudioInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each cleanup runs even when a later step of the set-up fails.
        cls.work = tempfile.TemporaryDirectory(prefix="vesko-studio-test-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.downloads = os.path.join(cls.work.name, "downloads")
        os.mkdir(cls.downloads)
        cls.clip = os.path.join(cls.work.name, "clip.mp4")
        support.make_clip(cls.clip, size="64x48", frames=FRAMES, rate=12, audio=False)
        cls.studio, cls.url = start_studio(cls.clip)
        cls.addClassCleanup(cls.stop_studio)
        cls.base = cls.url.split("/?")[0]
        cls.token = cls.url.split("token=")[1]
        cls.state = json.loads(fetch(f"{cls.base}/api/state?token={cls.token}")[1])
        cls.table = {s["key"]: s for s in cls.state["table"]["settings"]}
        cls.switches = {e["switch"]: e["effect"] for e in cls.state["table"]["effects"]}
        cls.browser = Browser(size=(1200, 800), downloads=cls.downloads)
        cls.addClassCleanup(cls.browser.quit)
        cls.saved = 0
        cls.browser.go(cls.url)
        cls.browser.wait("return document.body.dataset.previews >= 1", timeout=60)

    @classmethod
    def stop_studio(cls):
        if cls.studio.poll() is None:
            cls.studio.kill()
            cls.studio.wait()

    def downloaded(self):
        """The JSON of the file the page saved last."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            names = [n for n in os.listdir(self.downloads) if n.endswith(".json")]
            if len(names) > self.saved:  # kept on the class: the tests share one page
                type(self).saved = len(names)
                newest = max(names, key=lambda n: os.path.getmtime(os.path.join(self.downloads, n)))
                type(self).last_download = os.path.join(self.downloads, newest)
                with open(self.last_download) as f:
                    return json.load(f)
            time.sleep(0.1)
        raise AssertionError("nothing was downloaded")

    def oversized_request(self):
        """The status of a request announcing a body larger than any the studio takes,
        answered before the body is sent."""
        connection = http.client.HTTPConnection(self.base[len("http://"):], timeout=30)
        connection.putrequest("POST", f"/api/lut?token={self.token}")
        connection.putheader("Content-Length", str(65 << 20))
        connection.endheaders()
        status = connection.getresponse().status
        connection.close()
        return status

    def previews(self):
        return int(self.browser.run("return document.body.dataset.previews"))

    def shown(self, key):
        """The value the page's control for a setting shows."""
        if key in self.switches:
            return not self.browser.run(
                "return document.getElementById(arguments[0]).checked", f"switch-{self.switches[key]}")
        kind = self.table[key]["type"]
        value = self.browser.run("const e = document.getElementById(arguments[0]);"
                                 "return e.type === 'checkbox' ? e.checked : e.value;", f"value-{key}")
        return float(value) if kind == "number" else value

    def shown_settings(self):
        """Every setting whose control shows another value than its default."""
        shown = {key: self.shown(key) for key in self.table}
        return {key: value for key, value in shown.items() if value != self.table[key]["default"]}

    def test_01_page_renders_without_console_errors(self):
        title = self.browser.run("return document.title")
        self.assertIn("clip.mp4", title)
        self.assertEqual(self.browser.run("return document.querySelectorAll('.effect').length"),
                         len(self.state["table"]["effects"]))
        errors = [m for m in self.browser.console() if m[0] == "SEVERE"]
        self.assertEqual(errors, [])

    def test_02_slider_changes_filtered_half_only(self):
        original, filtered = canvas_pixels(self.browser, "before"), canvas_pixels(self.browser, "after")
        drawn = self.previews()
        self.browser.click_at("#slider-exposure", 30, 0)  # right of the middle: brighter
        self.browser.wait("return document.body.dataset.previews > arguments[0]", 30, drawn)
        self.assertGreater(self.shown("exposure"), self.table["exposure"]["default"])
        self.assertEqual(canvas_pixels(self.browser, "before"), original)
        changed = canvas_pixels(self.browser, "after")
        self.assertGreater(sum(c - f for c, f in zip(changed, filtered)), 0)
        self.assertIn("exposure", self.browser.run("return decodeURIComponent(location.hash)"))

    def test_03_look_moves_controls(self):
        look = next(l for l in self.state["looks"] if l["name"] == LOOK)
        self.browser.click(f'#look option[value="{LOOK}"]')
        for key, value in look["params"].items():
            with self.subTest(key=key):
                self.assertEqual(self.shown(key), value)

    def test_04_broken_cube_shows_its_line(self):
        path = os.path.join(self.work.name, "broken.cube")
        with open(path, "w") as f:
            f.write(BROKEN_CUBE)
        self.browser.type("#lut-file", path)
        message = self.browser.wait("const m = document.getElementById('message');"
                                    "return m.classList.contains('error') && m.textContent;")
        self.assertIn("broken.cube line 4", message)
        path = os.path.join(self.work.name, "swap.cube")
        with open(path, "w") as f:
            f.write(SWAP_CUBE)
        filtered = canvas_pixels(self.browser, "after")
        self.browser.type("#lut-file", path)
        self.browser.wait("return document.getElementById('lut-name').textContent"
                          ".includes('swap.cube')")
        deadline = time.monotonic() + 30
        while canvas_pixels(self.browser, "after") == filtered:
            self.assertLess(time.monotonic(), deadline, "the LUT did not reach the preview")
            time.sleep(0.1)
        type(self).lut = path  # the films below use it

    def test_05_save_look_holds_the_changed_settings(self):
        drawn, bloom = self.previews(), self.shown("bloom-amount")
        self.browser.click("#slider-bloom-amount")  # to the middle of its range
        self.browser.wait("return document.body.dataset.previews > arguments[0]", 30, drawn)
        self.assertNotEqual(self.shown("bloom-amount"), bloom)
        self.browser.click("#save")
        saved = self.downloaded()["params"]
        self.assertEqual(saved, self.shown_settings())
        look = next(l for l in self.state["looks"] if l["name"] == LOOK)["params"]
        self.assertLessEqual({k for k, v in look.items() if v != self.table[k]["default"]},
                             set(saved))
        self.assertIn("bloom-amount", saved)
        self.browser.run("location.reload()")  # the address keeps the settings
        self.browser.wait("return document.body.dataset.ready")
        self.assertEqual(self.shown_settings(), saved)

    def test_06_film_matches_command_line(self):
        self.browser.click("#save")  # the settings the film is made with, for the command line
        self.downloaded()
        self.browser.type("#film-name", "from-page.mp4")
        self.browser.click("#film")
        state = self.browser.wait("return document.body.dataset.film", timeout=90)
        self.assertEqual(state, "finished",
                         self.browser.run("return document.getElementById('message').textContent"))
        self.assertIn("from-page.mp4", self.browser.run(
            "return document.getElementById('film-status').textContent"))
        progress = self.browser.run("const p = document.getElementById('film-progress');"
                                    "return [p.value, p.max];")
        self.assertEqual(progress, [FRAMES, FRAMES])
        made = os.path.join(self.work.name, "from-page.mp4")
        count = support.probe(made)
        self.assertEqual(int(support.stream(count, "video")["nb_read_packets"]), FRAMES)
        command_line = os.path.join(self.work.name, "command-line.mp4")
        result = support.film(self.clip, command_line, "--look", self.last_download,
                              "--lut", self.lut)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(support.decode(made), support.decode(command_line))

        before = os.path.getmtime(made)
        self.browser.click("#film")  # the same name again: asked first, and left alone
        self.assertIn("from-page.mp4 exists", self.browser.alert_text())
        self.browser.dismiss_alert()
        self.assertEqual(os.path.getmtime(made), before)

    def test_07_init_message_is_the_command_lines(self):
        self.browser.click("#copy-init")
        shown = self.browser.wait("const d = document.getElementById('init-dialog');"
                                  "return d.open && document.getElementById('init-text').value;")
        self.browser.click("#init-close")
        result = support.film(self.clip, "--write-init", "-", "--look", self.last_download,
                              "--lut", self.lut)
        self.assertEqual(json.loads(shown), json.loads(result.stdout))

    def test_08_keys_step_frames_and_toggle_before(self):
        self.browser.run("document.activeElement.blur()")
        self.browser.press("\ue014", "\ue014", "\ue012")  # right, right, left
        self.assertEqual(self.browser.run("return document.getElementById('timeline').value"), "1")
        self.browser.press("\\")
        self.assertTrue(self.browser.run(
            "return document.getElementById('stage').classList.contains('before')"))

    def test_09_requests_without_token_or_from_another_host_are_refused(self):
        cases = [("no token", f"{self.base}/api/state", None),
                 ("wrong token", f"{self.base}/api/state?token=x{self.token}", None),
                 ("another host", f"{self.base}/api/state?token={self.token}", "attacker.example:80"),
                 ("page without token", f"{self.base}/", None)]
        for name, url, host in cases:
            with self.subTest(name):
                self.assertEqual(fetch(url, host)[0], 403)
        self.assertEqual(self.oversized_request(), 413)
        for name in ("../escape.mp4", ".hidden.mp4", "clip.mp4"):
            with self.subTest(film=name):
                body = json.dumps({"name": name, "params": {}}).encode()
                status, _ = fetch(f"{self.base}/api/film?token={self.token}", data=body)
                self.assertIn(status, (400, 409))
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.work.name), "escape.mp4")))

    def test_10_ctrl_c_ends_with_130(self):
        self.studio.send_signal(signal.SIGINT)
        self.assertEqual(self.studio.wait(timeout=30), 130)


if __name__ == "__main__":
    unittest.main()
