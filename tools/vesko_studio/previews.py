"""Filtered previews, rendered in this process through libvesko.

One worker thread renders. One renderer is kept between previews: stepping through
frames only renders, and a change of settings or LUT is given to the same renderer
(vesko_update), which keeps its GPU device and every compiled program the new settings
still use; only a change of frame size, or settings it refuses, makes a new one. A request that arrives while a preview
renders replaces any request still waiting, so a run of slider moves renders the
first and the latest and nothing in between."""
import ctypes
import threading


class PreviewError(Exception):
    """The filter refused the settings, or rendering failed; the filter's message."""


class Library:
    """libvesko through ctypes (include/vesko.h)."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        error_out = ctypes.POINTER(ctypes.c_void_p)
        lib.vesko_create.restype = ctypes.c_void_p
        lib.vesko_create.argtypes = [ctypes.c_char_p, ctypes.c_size_t, error_out]
        lib.vesko_render.restype = ctypes.c_int
        lib.vesko_render.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                     ctypes.c_uint32, error_out]
        lib.vesko_update.restype = ctypes.c_int
        lib.vesko_update.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, error_out]
        lib.vesko_destroy.argtypes = [ctypes.c_void_p]
        lib.vesko_settings_json.restype = ctypes.c_char_p
        lib.vesko_free_string.argtypes = [ctypes.c_void_p]
        self._lib = lib

    def settings_json(self):
        return self._lib.vesko_settings_json().decode()

    def _failure(self, error):
        text = ctypes.string_at(error.value).decode(errors="replace") if error.value else ""
        if error.value:
            self._lib.vesko_free_string(error)
        return PreviewError(text or "the filter failed without a message")

    def create(self, init_text):
        data = init_text.encode()
        error = ctypes.c_void_p()
        handle = self._lib.vesko_create(data, len(data), ctypes.byref(error))
        if not handle:
            raise self._failure(error)
        return handle

    def update(self, handle, init_text):
        data = init_text.encode()
        error = ctypes.c_void_p()
        if self._lib.vesko_update(handle, data, len(data), ctypes.byref(error)) != 0:
            raise self._failure(error)

    def render(self, handle, frame, counter):
        output = ctypes.create_string_buffer(len(frame))
        error = ctypes.c_void_p()
        if self._lib.vesko_render(handle, frame, output, counter & 0xFFFFFFFF,
                                  ctypes.byref(error)) != 0:
            raise self._failure(error)
        return output.raw

    def destroy(self, handle):
        self._lib.vesko_destroy(handle)


class Previews:
    def __init__(self, library, clip):
        self._library, self._clip = library, clip
        self._changed = threading.Condition()
        self._next_ticket = 0
        self._waiting = None      # (ticket, frame index, init text) not yet started
        self._rendering = None    # the ticket being rendered
        self._results = {}        # ticket -> (pixels, None) or (None, PreviewError)
        self._closed = False
        self._renderer = None     # (init text, handle)
        self._worker = threading.Thread(target=self._work, name="previews", daemon=True)
        self._worker.start()

    def render(self, index, init_text):
        """The filtered frame `index` (from 0) as RGBA bytes at preview size, or None
        when a later request took this one's place before it started."""
        with self._changed:
            self._next_ticket += 1
            ticket = self._next_ticket
            self._waiting = (ticket, index, init_text)
            self._changed.notify_all()
            while True:
                if ticket in self._results:
                    pixels, error = self._results.pop(ticket)
                    if error is not None:
                        raise error
                    return pixels
                replaced = (self._waiting is None or self._waiting[0] != ticket)
                if self._closed or (replaced and self._rendering != ticket):
                    return None
                self._changed.wait()

    def close(self):
        with self._changed:
            self._closed = True
            self._changed.notify_all()
        self._worker.join()
        if self._renderer is not None:
            self._library.destroy(self._renderer[1])
            self._renderer = None

    def _work(self):
        while True:
            with self._changed:
                while self._waiting is None and not self._closed:
                    self._changed.wait()
                if self._closed:
                    return
                ticket, index, init_text = self._waiting
                self._waiting, self._rendering = None, ticket
            try:
                result = (self._render(index, init_text), None)
            except PreviewError as e:
                result = (None, e)
            except Exception as e:  # a frame that cannot be decoded, for one
                result = (None, PreviewError(str(e)))
            with self._changed:
                self._results[ticket] = result
                self._rendering = None
                self._changed.notify_all()

    def _renderer_for(self, init_text):
        """The kept renderer, given `init_text`'s settings if it had others; a new one
        when there is none or it cannot take them (another frame size, say)."""
        if self._renderer is not None and self._renderer[0] != init_text:
            handle, self._renderer = self._renderer[1], None
            try:
                self._library.update(handle, init_text)
                self._renderer = (init_text, handle)
            except PreviewError:
                self._library.destroy(handle)
        if self._renderer is None:
            self._renderer = (init_text, self._library.create(init_text))
        return self._renderer[1]

    def _render(self, index, init_text):
        frame = self._clip.frame(index)
        handle = self._renderer_for(init_text)
        # A film counts its frames from 1: the preview's grain and shake are the film's.
        return self._library.render(handle, frame, index + 1)
