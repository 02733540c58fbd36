"""The studio's preview queue with a stand-in library that records what it is asked:
requests that arrive while one renders fold into the latest, and one renderer is kept
and given new settings, made again only when it cannot take them."""
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
from vesko_studio.previews import PreviewError, Previews  # noqa: E402


class Clip:
    def frame(self, index):
        return bytes([index]) * 4


class SlowLibrary:
    """Renders in `seconds`, answering with the init text and the counter. A handle is
    a list holding its renderer's init text; texts starting "size" stand for another
    frame size, which a renderer cannot take."""

    def __init__(self, seconds=0.5):
        self.seconds, self.created, self.updated, self.destroyed = seconds, [], [], []
        self.started = threading.Event()

    def create(self, init_text):
        if init_text == "refused":
            raise PreviewError("Failed to parse init JSON: refused")
        self.created.append(init_text)
        return [init_text]

    def update(self, handle, init_text):
        if init_text == "refused" or init_text.startswith("size"):
            raise PreviewError("the frame size must stay")
        self.updated.append(init_text)
        handle[0] = init_text

    def render(self, handle, frame, counter):
        self.started.set()
        time.sleep(self.seconds)
        return f"{handle[0]}@{counter}".encode()

    def destroy(self, handle):
        self.destroyed.append(handle[0])


class PreviewsTest(unittest.TestCase):
    def setUp(self):
        self.library = SlowLibrary()
        self.previews = Previews(self.library, Clip())
        self.addCleanup(self.previews.close)

    def ask(self, results, name, index, init):
        results[name] = self.previews.render(index, init)

    def test_changes_during_a_render_fold_into_the_latest(self):
        results = {}
        first = threading.Thread(target=self.ask, args=(results, "first", 0, "a"))
        first.start()
        self.library.started.wait(5)
        later = []
        for name, init in (("second", "b"), ("third", "c")):
            later.append(threading.Thread(target=self.ask, args=(results, name, 0, init)))
            later[-1].start()
            time.sleep(0.02)  # in this order
        for thread in [first] + later:
            thread.join(5)
        self.assertEqual(results, {"first": b"a@1", "second": None, "third": b"c@1"})
        self.assertEqual(self.library.created, ["a"])
        self.assertEqual(self.library.updated, ["c"])  # "b" was never rendered
        self.assertEqual(self.library.destroyed, [])

    def test_renderer_kept_while_only_the_frame_changes(self):
        self.assertEqual(self.previews.render(3, "a"), b"a@4")  # a film counts from 1
        self.assertEqual(self.previews.render(7, "a"), b"a@8")
        self.assertEqual(self.library.created, ["a"])

    def test_a_renderer_that_cannot_take_the_settings_is_made_anew(self):
        self.library.seconds = 0
        self.assertEqual(self.previews.render(0, "a"), b"a@1")
        self.assertEqual(self.previews.render(0, "size 2"), b"size 2@1")
        self.assertEqual((self.library.created, self.library.destroyed), (["a", "size 2"], ["a"]))

    def test_refused_settings_come_back_as_the_filters_message(self):
        with self.assertRaisesRegex(PreviewError, "refused"):
            self.previews.render(0, "refused")
        self.assertEqual(self.previews.render(0, "a"), b"a@1")  # and the queue goes on


if __name__ == "__main__":
    unittest.main()
