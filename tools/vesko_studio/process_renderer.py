"""A stand-in for libvesko with the same interface as previews.Library: each render
starts vesko-gpu on one frame. Slower (the filter starts every time); used only where
the library is not built."""
import json
import os
import subprocess
import tempfile

from .previews import PreviewError


class ProcessRenderer:
    def __init__(self, filter_path):
        self._filter = filter_path
        self._folder = tempfile.mkdtemp(prefix="vesko-studio-")

    def settings_json(self):
        result = subprocess.run([self._filter, "--settings"], capture_output=True, text=True)
        if result.returncode != 0:
            raise PreviewError(result.stderr.strip())
        return result.stdout

    def create(self, init_text):
        return json.loads(init_text)

    def render(self, handle, frame, counter):
        path = os.path.join(self._folder, "init.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(dict(handle, **{"first-frame": counter}), f)
        result = subprocess.run([self._filter, path], input=frame, capture_output=True)
        if result.returncode != 0:
            raise PreviewError(result.stderr.decode(errors="replace").strip())
        return result.stdout

    def destroy(self, handle):
        pass
