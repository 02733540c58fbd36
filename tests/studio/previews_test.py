"""The studio's render queue with a stand-in library that records what it is asked:
each page's requests that arrive while one renders fold into the page's latest, which
answers them all; pages do not take each other's places; one renderer is kept and given
new settings, made again only when it cannot take them."""
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
from vesko_studio.previews import PreviewError, Previews  # noqa: E402


def frame(index):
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
        self.previews = Previews(self.library)
        self.addCleanup(self.previews.close)

    def ask_all(self, requests):
        """Sends (name, page, index, init) requests in this order, the first alone and
        the others while it renders; returns name -> answer."""
        results = {}

        def ask(name, page, index, init):
            results[name] = self.previews.preview(page, index, frame, init)

        threads = []
        for number, request in enumerate(requests):
            threads.append(threading.Thread(target=ask, args=request))
            threads[-1].start()
            if number == 0:
                self.library.started.wait(5)
            time.sleep(0.02)  # in this order
        for thread in threads:
            thread.join(5)
        return results

    def test_a_pages_changes_during_a_render_fold_into_its_latest(self):
        results = self.ask_all([("first", "p", 0, "a"), ("second", "p", 1, "b"),
                                ("third", "p", 2, "c")])
        # "b" is never rendered; its request is answered with the frame that replaced it.
        self.assertEqual(results, {"first": (0, b"a@1"), "second": (2, b"c@3"),
                                   "third": (2, b"c@3")})
        self.assertEqual((self.library.created, self.library.updated), (["a"], ["c"]))

    def test_pages_wait_their_turn_without_replacing_each_other(self):
        results = self.ask_all([("first", "p", 0, "a"), ("other page", "q", 1, "b"),
                                ("again", "p", 2, "c")])
        self.assertEqual(results, {"first": (0, b"a@1"), "other page": (1, b"b@2"),
                                   "again": (2, b"c@3")})
        self.assertEqual(self.library.updated, ["b", "c"])  # in the order they came

    def test_renderer_kept_while_only_the_frame_changes(self):
        self.assertEqual(self.previews.preview("p", 3, frame, "a"), (3, b"a@4"))  # from 1
        self.assertEqual(self.previews.preview("p", 7, frame, "a"), (7, b"a@8"))
        self.assertEqual(self.library.created, ["a"])

    def test_a_renderer_that_cannot_take_the_settings_is_made_anew(self):
        self.library.seconds = 0
        self.assertEqual(self.previews.preview("p", 0, frame, "a"), (0, b"a@1"))
        self.assertEqual(self.previews.preview("p", 0, frame, "size 2"), (0, b"size 2@1"))
        self.assertEqual((self.library.created, self.library.destroyed), (["a", "size 2"], ["a"]))

    def test_refused_settings_come_back_as_the_filters_message(self):
        with self.assertRaisesRegex(PreviewError, "refused"):
            self.previews.preview("p", 0, frame, "refused")
        self.assertEqual(self.previews.preview("p", 0, frame, "a"), (0, b"a@1"))  # goes on


if __name__ == "__main__":
    unittest.main()
