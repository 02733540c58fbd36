"""What each page open on the studio has of its own: its LUT. A page names itself in
every request (the X-Studio-Page header); a reload keeps the name, another tab has its
own. The settings travel with each request, so only the LUT is kept here."""
import collections
import json
import os
import threading

# Pages not heard from for longest are forgotten past this many, with their LUTs.
MAX_PAGES = 32


class Lut:
    """A LUT as the filter takes it: the init message's "lut" (and "lut-size") keys."""

    def __init__(self, name, keys, path=None, upload=False):
        self.name = name                         # as the page shows it
        self.keys_text = json.dumps(keys)[1:-1]  # '"lut": [...], "lut-size": N'
        self.path = path        # the file it was read from, or None (a table in a look)
        self.upload = upload    # a file the page sent: removed once no page has it

    def discard(self):
        if self.upload and self.path:
            try:
                os.unlink(self.path)
            except FileNotFoundError:
                pass


class Pages:
    def __init__(self, initial_lut=None):
        self._initial = initial_lut   # every new page starts with it
        self._luts = collections.OrderedDict()  # page -> Lut or None, least recent first
        self._lock = threading.Lock()

    def lut(self, page):
        with self._lock:
            return self._touch(page)

    def set_lut(self, page, lut):
        """Gives the page `lut` (or none); an upload it replaces is removed."""
        with self._lock:
            old = self._touch(page)
            self._luts[page] = lut
        if old is not None and old is not lut:
            old.discard()

    def close(self):
        with self._lock:
            luts, self._luts = list(self._luts.values()), collections.OrderedDict()
        for lut in luts:
            if lut is not None:
                lut.discard()

    def _touch(self, page):
        if page not in self._luts:
            self._luts[page] = self._initial
            while len(self._luts) > MAX_PAGES:
                _, lut = self._luts.popitem(last=False)
                if lut is not None:
                    lut.discard()
        self._luts.move_to_end(page)
        return self._luts[page]
