"""A studio started for a test (vesko-film --studio on a clip), and requests to it as a
page or another program would send them."""
import json
import os
import select
import subprocess
import sys
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "film"))
import support  # noqa: E402


def start_studio(clip, *options, film=support.FILM, env=None):
    """The studio's process and the address it printed."""
    proc = subprocess.Popen([sys.executable, film, "--studio", clip, "--port", "0", *options],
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


class Served:
    """A running studio: its process, address and token."""

    def __init__(self, clip, *options, env=None):
        self.proc, self.url = start_studio(clip, *options, env=env)
        self.base, self.token = self.url.split("/?token=")
        self.port = int(self.base.rsplit(":", 1)[1])

    def get(self, path, page="test"):
        return fetch(f"{self.base}{path}", headers={"X-Studio-Token": self.token,
                                                    "X-Studio-Page": page})

    def post(self, path, body=None, page="test", data=None, headers=None):
        """(status, body) of a POST of `body` as JSON, or of the bytes `data`."""
        return fetch(f"{self.base}{path}",
                     data=data if data is not None else json.dumps(body or {}).encode(),
                     headers=dict(headers or {}, **{"X-Studio-Token": self.token,
                                                    "X-Studio-Page": page}))

    def answer(self, path, body=None, **kwargs):
        """(status, the JSON answer) of a POST."""
        status, data = self.post(path, body, **kwargs)
        return status, json.loads(data)

    def stop(self, signum=2):
        """The status the studio ends with after the signal (Ctrl-C by default)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signum)
        try:
            return self.proc.wait(timeout=30)
        finally:
            self.kill()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()
