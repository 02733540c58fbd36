"""vesko-film --studio in a real browser: headless Chromium on the page of a small clip,
used as a colourist would, in one browser session. The tests run in order on one page;
what the page shows is checked against vesko-film's own films of the same clip."""
import json
import os
import signal
import tempfile
import time
import unittest

from browser import Browser
from served import Served, support
from vesko_film.probe import probe

# Wider than a preview (960), so that a 1:1 crop is not a preview's pixels; long enough
# that a film of it is still running when the page is reloaded and stops it.
SIZE, RATE, FRAMES = "1024x48", 12, 480
LOOK = "cool-bleach"
BROKEN_CUBE = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 nonsense\n"
# Red, green and blue turned round (red varies fastest in a .cube file).
SWAP_CUBE = "LUT_3D_SIZE 2\n" + "".join(f"{b} {g} {r}\n" for b in (0, 1) for g in (0, 1)
                                         for r in (0, 1))
LOSSLESS = ["--codec", "ffv1", "--pix-fmt", "bgr0"]


def frames_of(path, width, height):
    """The frames of a video file as RGBA byte strings."""
    data, size = support.decode(path), width * height * 4
    return [data[i:i + size] for i in range(0, len(data), size)]


def rgb(pixels):
    """The red, green and blue of RGBA bytes (or a list of numbers)."""
    return bytes(v for i, v in enumerate(pixels) if i % 4 != 3)


class StudioInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each cleanup runs even when a later step of the set-up fails.
        cls.work = tempfile.TemporaryDirectory(prefix="vesko-studio-test-")
        cls.addClassCleanup(cls.work.cleanup)
        cls.clip = os.path.join(cls.work.name, "clip.mp4")
        support.make_clip(cls.clip, size=SIZE, frames=FRAMES, rate=RATE, audio=False)
        cls.studio = Served(cls.clip)
        cls.addClassCleanup(cls.studio.kill)
        cls.state = json.loads(cls.studio.get("/api/state")[1])
        cls.table = {s["key"]: s for s in cls.state["table"]["settings"]}
        cls.switches = {e["switch"]: e["effect"] for e in cls.state["table"]["effects"]}
        cls.browser = Browser(size=(1400, 800))
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.go(cls.studio.url)
        cls.browser.wait("return document.body.dataset.previews >= 1", timeout=60)

    # --- Reading the page ---------------------------------------------------------------

    def run_js(self, script, *args):
        return self.browser.run(script, *args)

    def canvas(self, name):
        """The RGBA bytes a canvas shows."""
        return bytes(self.run_js("const c = document.getElementById(arguments[0]);"
                                 "return Array.from(c.getContext('2d').getImageData(0, 0, "
                                 "c.width, c.height).data);", name))

    def drawn(self):
        return int(self.run_js("return document.body.dataset.previews"))

    def after(self, action, *args):
        """Does `action` (a function) and waits for the pictures it asks for."""
        drawn = self.drawn()
        action(*args)
        self.browser.wait("return document.body.dataset.previews > arguments[0]", 60, drawn)
        self.settle()

    def settle(self):
        """Waits until no picture is on its way, and the last one is painted."""
        self.browser.wait("const d = document.body.dataset;"
                          "return !d.drawing && d.previews === d.drawn", 60)

    def choose(self, menu, value):
        """Picks `value` in the menu (a select element) of that id."""
        self.run_js("const m = document.getElementById(arguments[0]); m.value = arguments[1];"
                    "m.dispatchEvent(new Event('change'));", menu, value)

    def text(self, element):
        """The text of the page's element of that id."""
        return self.run_js("return document.getElementById(arguments[0]).textContent", element)

    def message(self):
        return self.text("message")

    def shown(self, key):
        """The value the page's control for a setting shows."""
        if key in self.switches:
            return not self.run_js("return document.getElementById(arguments[0]).checked",
                                   f"switch-{self.switches[key]}")
        value = self.run_js("const e = document.getElementById(arguments[0]);"
                            "return e.type === 'checkbox' ? e.checked : e.value;", f"value-{key}")
        return float(value) if self.table[key]["type"] == "number" else value

    def shown_settings(self):
        """Every setting whose control shows another value than its default."""
        shown = {key: self.shown(key) for key in self.table}
        return {key: value for key, value in shown.items() if value != self.table[key]["default"]}

    def go_to_frame(self, index):
        self.run_js("const t = document.getElementById('timeline'); t.value = arguments[0];"
                    "t.dispatchEvent(new Event('input'));", index)
        self.settle()

    def film_from_page(self, name):
        """Films from the page into NAME beside the clip; the state it ends in."""
        self.run_js("document.getElementById('film-name').value = arguments[0]", name)
        self.browser.click("#film")
        return self.browser.wait("return document.body.dataset.film", timeout=120)

    def command_line_film(self, name, *options):
        path = os.path.join(self.work.name, name)
        result = support.film(self.clip, path, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def saved_look(self):
        """The look file the page saved (test 7)."""
        return os.path.join(self.work.name, "graded.json")

    def start_of(self, index):
        """vesko-film's --start for frame `index` of the clip."""
        return f"{probe('ffprobe', self.clip, frame_times=True).seek_point(index):.6f}"

    # --- The tests, in order on one page -----------------------------------------------

    def test_01_page_renders_with_readable_controls(self):
        self.assertIn("clip.mp4", self.run_js("return document.title"))
        self.assertEqual(self.run_js("return document.querySelectorAll('.effect').length"),
                         len(self.state["table"]["effects"]))
        labels = self.run_js(
            "return Array.from(document.querySelectorAll('.setting .name'), l => [l.htmlFor, "
            "l.textContent, l.title, l.scrollWidth <= l.clientWidth, "
            "l.closest('.effect').id]);")
        self.assertEqual(len(labels), len(self.table) - len(self.switches))
        for control, text, tooltip, whole, effect in labels:
            key = control[len("value-"):]
            with self.subTest(key):
                self.assertTrue(whole, f"{text!r} is cut short")
                self.assertNotIn("-", text)  # words, not the key
                self.assertTrue(tooltip.startswith(f"{key}: {self.table[key]['meaning']}"))
        per_effect = [(effect, text) for _, text, _, _, effect in labels]
        self.assertEqual(len(set(per_effect)), len(per_effect), "a label twice in one effect")
        self.assertEqual([m for m in self.browser.console() if m[0] == "SEVERE"], [])

    def test_02_exposure_moves_the_filtered_frame_and_its_scopes(self):
        original, filtered = self.canvas("before"), self.canvas("after")
        scopes = self.canvas("histogram"), self.canvas("waveform")
        self.after(self.browser.click_at, "#slider-exposure", 30, 0)  # right: brighter
        self.assertGreater(self.shown("exposure"), 0)
        self.assertEqual(self.canvas("before"), original)
        self.assertGreater(sum(self.canvas("after")) - sum(filtered), 0)
        self.assertTrue(self.canvas("histogram") != scopes[0], "the histogram stayed")
        self.assertTrue(self.canvas("waveform") != scopes[1], "the waveform stayed")
        self.assertIn("exposure", self.run_js("return decodeURIComponent(location.hash)"))
        # Before / after: the scopes are the original's, and back.
        brighter = self.canvas("histogram")
        self.browser.press("\\")
        self.assertTrue(self.canvas("histogram") != brighter, "not the original's histogram")
        self.browser.press("\\")
        self.assertTrue(self.canvas("histogram") == brighter, "not the filtered histogram")

    def test_03_undo_redo_and_two_versions(self):
        self.settle()
        before_change, settings = self.canvas("after"), self.shown_settings()
        self.after(self.browser.click_at, "#slider-contrast", 40, 0)
        changed, changed_settings = self.canvas("after"), self.shown_settings()
        self.assertTrue(changed != before_change, "contrast changed nothing")
        self.after(self.browser.chord, "\ue009", "z")  # Ctrl+Z
        self.assertEqual(self.shown_settings(), settings)
        self.assertEqual(self.canvas("after"), before_change)  # byte for byte
        self.after(self.browser.chord, "\ue009", "\ue008", "z")  # Ctrl+Shift+Z
        self.assertEqual(self.shown_settings(), changed_settings)
        self.assertEqual(self.canvas("after"), changed)
        # A keeps this version, B another; each comes back with its picture.
        self.browser.click("#snapshot-a")
        self.after(self.browser.click_at, "#slider-contrast", -60, 0)
        self.browser.click("#snapshot-b")
        version_b, picture_b = self.shown_settings(), self.canvas("after")
        self.after(self.browser.press, "a")
        self.assertEqual(self.shown_settings(), changed_settings)
        self.assertEqual(self.canvas("after"), changed)
        self.after(self.browser.press, "b")
        self.assertEqual(self.shown_settings(), version_b)
        self.assertEqual(self.canvas("after"), picture_b)

    def test_04_a_look_after_changes_can_be_undone(self):
        mine = self.shown_settings()
        self.after(self.choose, "look", LOOK)
        with open(os.path.join(support.SOURCE, "looks", LOOK + ".json")) as f:
            look = json.load(f)["params"]
        self.assertEqual({k: self.shown(k) for k in look}, look)
        self.after(self.browser.chord, "\ue009", "z")
        self.assertEqual(self.shown_settings(), mine)
        self.after(self.choose, "look", LOOK)

    def test_05_keys_work_whatever_has_focus(self):
        self.go_to_frame(3)
        slider = self.shown("grain-iso")
        self.run_js("document.getElementById('slider-grain-iso').focus()")
        self.browser.press("\ue014", "\ue014", "\ue012")  # right, right, left
        self.settle()
        self.assertEqual(self.run_js("return document.getElementById('timeline').value"), "4")
        self.assertEqual(self.shown("grain-iso"), slider)  # the slider did not move
        self.browser.press("\\")
        self.assertTrue(self.run_js(
            "return document.getElementById('stage').classList.contains('before')"))
        self.browser.press("\\")

    def test_06_a_lut_and_its_errors(self):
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
        filtered = self.canvas("after")
        self.after(self.browser.type, "#lut-file", path)
        self.assertIn("swap.cube", self.text("lut-name"))
        self.assertTrue(self.canvas("after") != filtered, "the LUT did not reach the preview")

    def test_07_save_look_with_its_lut(self):
        self.run_js("document.getElementById('save').click();"
                    "document.getElementById('look-name').value = 'graded';"
                    "document.getElementById('save-confirm').click();")
        self.browser.wait("return document.body.dataset.saved === 'graded.json'")
        self.assertIn("graded.cube", self.message())
        with open(os.path.join(self.work.name, "graded.json")) as f:
            saved = json.load(f)
        self.assertEqual(saved, {"params": self.shown_settings(), "lut": "graded.cube"})
        with open(os.path.join(self.work.name, "graded.cube")) as f:
            self.assertEqual(f.read(), SWAP_CUBE)
        self.assertIn("contrast", saved["params"])
        self.run_js("location.reload()")  # the address keeps the settings, the server the LUT
        self.browser.wait("const d = document.body.dataset; return d.ready && d.previews >= 1")
        self.assertEqual(self.shown_settings(), saved["params"])
        self.assertIn("swap.cube", self.text("lut-name"))

    def test_08_the_1_to_1_crop_is_the_films_frame_at_full_size(self):
        self.go_to_frame(5)
        self.after(self.browser.run, "const f = document.getElementById('frame'); const b = "
                   "f.getBoundingClientRect(); f.dispatchEvent(new MouseEvent('dblclick', "
                   "{bubbles: true, clientX: b.left + b.width * 0.7, clientY: b.top + 10}))")
        crop = json.loads(self.run_js("return document.body.dataset.crop"))
        self.assertEqual(crop["index"], 5)
        shown = self.canvas("after")
        self.assertEqual(len(shown), crop["width"] * crop["height"] * 4)
        film = self.command_line_film("frame-5.mkv", "--look", self.saved_look(),
                                      "--start", self.start_of(5), "--frames", "1", *LOSSLESS)
        width = int(SIZE.split("x")[0])
        frame = frames_of(film, width, 48)[0]
        row = width * 4
        expected = b"".join(frame[(crop["y"] + r) * row + crop["x"] * 4:
                                  (crop["y"] + r) * row + (crop["x"] + crop["width"]) * 4]
                            for r in range(crop["height"]))
        self.assertGreater(crop["x"], 0)
        self.assertEqual(rgb(shown), rgb(expected))
        self.after(self.browser.press, "z")  # back to the whole frame
        self.assertEqual(self.run_js("return document.getElementById('after').width"), 960)

    def test_09_a_range_films_as_the_saved_look_does(self):
        self.go_to_frame(20)
        self.browser.press("i")
        self.go_to_frame(27)
        self.browser.press("o")
        self.assertEqual(self.film_from_page("range.mp4"), "finished", self.message())
        made = os.path.join(self.work.name, "range.mp4")
        self.assertEqual(int(support.stream(support.probe(made), "video")["nb_read_packets"]), 8)
        command_line = self.command_line_film("range-command-line.mp4", "--look",
                                              self.saved_look(),
                                              "--start", self.start_of(20), "--frames", "8")
        self.assertEqual(support.decode(made), support.decode(command_line))
        before = os.path.getmtime(made)
        self.browser.click("#film")  # the same name again: asked first, and left alone
        self.assertIn("range.mp4 exists", self.browser.alert_text())
        self.browser.dismiss_alert()
        self.assertEqual(os.path.getmtime(made), before)

    def test_10_init_message_is_the_command_lines(self):
        self.browser.click("#copy-init")
        shown = self.browser.wait("const d = document.getElementById('init-dialog');"
                                  "return d.open && document.getElementById('init-text').value;")
        self.browser.click("#init-close")
        result = support.film(self.clip, "--write-init", "-", "--look", self.saved_look())
        self.assertEqual(json.loads(shown), json.loads(result.stdout))

    def test_11_loop_playback_of_the_range(self):
        drawn = self.drawn()
        self.browser.press(" ")
        seen = set()
        deadline = time.monotonic() + 30
        while len(seen) < 8 and time.monotonic() < deadline:
            seen.add(int(self.run_js("return document.getElementById('timeline').value")))
            time.sleep(0.02)
        self.browser.press(" ")
        self.assertEqual(seen, set(range(20, 28)))
        self.assertGreaterEqual(self.drawn() - drawn, 8)

    def test_12_a_reload_finds_the_film_and_stop_is_no_error(self):
        self.run_js("document.getElementById('range-clear').click()")
        self.run_js("document.getElementById('film-name').value = 'whole.mp4'")
        self.browser.click("#film")
        filming = "return /frame [1-9]/.test(document.getElementById('film-status').textContent)"
        self.browser.wait(filming)
        disabled = self.run_js("const f = document.getElementById('film'); return [f.disabled, "
                               "getComputedStyle(f).backgroundColor, getComputedStyle("
                               "document.getElementById('copy-init')).backgroundColor]")
        self.assertTrue(disabled[0])
        self.assertEqual(disabled[1], disabled[2], "a disabled Film button looks enabled")
        self.run_js("location.reload()")
        self.browser.wait("return document.body.dataset.ready")
        self.browser.wait(filming)
        self.assertFalse(self.run_js("return document.getElementById('film-stop').hidden"))
        self.browser.click("#film-stop")
        self.assertEqual(self.browser.wait("return document.body.dataset.film"), "stopped")
        self.assertNotIn("error",
                         self.run_js("return document.getElementById('message').className"))
        self.assertIn("stopped", self.text("film-status"))
        self.assertFalse(os.path.exists(os.path.join(self.work.name, "whole.mp4")))

    def test_13_frame_n_of_an_uneven_one_key_frame_clip_is_the_films(self):
        clip = os.path.join(self.work.name, "uneven.ts")
        support.make_uneven_ts(clip)
        film = os.path.join(self.work.name, "uneven.mkv")
        result = support.film(clip, film, *LOSSLESS)
        self.assertEqual(result.returncode, 0, result.stderr)
        filmed = frames_of(film, 64, 48)
        studio = Served(clip)
        try:
            self.browser.go(studio.url)
            self.browser.wait("return document.body.dataset.previews >= 1", timeout=60)
            self.assertIn("of 40", self.text("frame-number"))
            for index in (30, 15, 39):
                with self.subTest(frame=index):
                    self.go_to_frame(index)
                    self.assertEqual(rgb(self.canvas("after")), rgb(filmed[index]))
        finally:
            studio.kill()

    def test_14_ctrl_c_ends_with_130(self):
        self.assertEqual(self.studio.stop(signal.SIGINT), 130)


if __name__ == "__main__":
    unittest.main()
