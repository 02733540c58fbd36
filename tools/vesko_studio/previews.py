"""Filtered frames, rendered in this process through libvesko: previews, and 1:1 crops
of the frame rendered at its full size.

One worker thread renders, for every page of the studio in turn. Two renderers are kept
between requests, one at preview size and one at the clip's size (made at the first
crop): stepping through frames only renders, and a change of settings or LUT is given
to the same renderer (vesko_update), which keeps its GPU device and every compiled
program the new settings still use. Each page has its own queue of one: a request that
arrives while an earlier one of the same page and kind still waits takes its place,
and both are answered with its result, so a run of slider moves renders the first and
the latest and no request is left without an answer."""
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


class Renderer:
    """One libvesko renderer kept for one frame size, given each new init message."""

    def __init__(self, library):
        self._library = library
        self._kept = None     # (init text, handle)

    def render(self, init_text, frame, counter):
        """`frame` filtered with the settings of `init_text`, as the film's frame number
        `counter` (a film counts from 1). A renderer that cannot take the settings
        (another frame size, say) is made anew."""
        if self._kept is not None and self._kept[0] != init_text:
            handle, self._kept = self._kept[1], None
            try:
                self._library.update(handle, init_text)
                self._kept = (init_text, handle)
            except PreviewError:
                self._library.destroy(handle)
        if self._kept is None:
            self._kept = (init_text, self._library.create(init_text))
        return self._library.render(self._kept[1], frame, counter)

    def close(self):
        if self._kept is not None:
            self._library.destroy(self._kept[1])
            self._kept = None


class Job:
    def __init__(self, work):
        self.work = work          # what the worker runs: a function of no arguments
        self.result = None
        self.error = None
        self.done = False
        self.replaced_by = None   # the later job of the same queue that took its place

    def latest(self):
        job = self
        while job.replaced_by is not None:
            job = job.replaced_by
        return job


class Previews:
    def __init__(self, library):
        self._preview = Renderer(library)
        self._full = Renderer(library)
        self._changed = threading.Condition()
        self._waiting = {}        # queue (page, kind) -> the Job not yet started, in order
        self._closed = False
        self._worker = threading.Thread(target=self._work, name="previews", daemon=True)
        self._worker.start()

    def preview(self, page, index, frame, init_text):
        """(index, RGBA bytes) of frame `index` at preview size, `frame(index)`, filtered
        with `init_text`: the index is that of a later request of the same page when one
        took this one's place."""
        return self._run((page, "preview"), lambda: (
            index, self._preview.render(init_text, frame(index), index + 1)))

    def full(self, page, index, frame, init_text):
        """(index, init text, RGBA bytes) of frame `index` at the clip's size filtered,
        as preview() gives them."""
        return self._run((page, "full"), lambda: (
            index, init_text, self._full.render(init_text, frame(index), index + 1)))

    def _run(self, queue, work):
        """The result of `work` run by the worker, or of the later job of the same queue
        that took its place before it started. `work` may raise PreviewError."""
        job = Job(work)
        with self._changed:
            earlier = self._waiting.get(queue)
            if earlier is not None:
                earlier.replaced_by = job
            self._waiting[queue] = job  # keeps the queue's place in the order
            self._changed.notify_all()
            while not job.latest().done and not self._closed:
                self._changed.wait()
            latest = job.latest()
        if not latest.done:
            raise PreviewError("the studio is closing")
        if latest.error is not None:
            raise latest.error
        return latest.result

    def close(self):
        with self._changed:
            self._closed = True
            self._changed.notify_all()
        self._worker.join()
        self._preview.close()
        self._full.close()

    def _work(self):
        while True:
            with self._changed:
                while not self._waiting and not self._closed:
                    self._changed.wait()
                if self._closed:
                    return
                queue = next(iter(self._waiting))
                job = self._waiting.pop(queue)
            try:
                job.result = job.work()
            except PreviewError as e:
                job.error = e
            except Exception as e:  # a frame that cannot be decoded, for one
                job.error = PreviewError(str(e))
            with self._changed:
                job.done = True
                self._changed.notify_all()
