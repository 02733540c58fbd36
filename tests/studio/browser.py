"""A headless Chromium driven through chromedriver's WebDriver interface, with the
standard library only: enough to open a page, run script in it, click, type, read its
console and take screenshots. Chromium starts with a fresh profile and without any of
its own network traffic (updates, sync, field trials), which a closed network refuses."""
import base64
import json
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
QUIET_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage", "--hide-scrollbars"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Browser:
    def __init__(self, size=(1280, 800), downloads=None):
        self._profile = tempfile.mkdtemp(prefix="vesko-chromium-")
        port = free_port()
        self._driver = subprocess.Popen([shutil.which("chromedriver") or "chromedriver",
                                         f"--port={port}"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._base = f"http://127.0.0.1:{port}"
        self.session = None
        try:
            self._wait_for_driver()
            options = {"binary": shutil.which("chromium") or "/usr/bin/chromium",
                       "args": QUIET_FLAGS + [f"--user-data-dir={self._profile}",
                                              f"--window-size={size[0]},{size[1]}"]}
            if downloads:
                options["prefs"] = {"download.default_directory": downloads,
                                    "download.prompt_for_download": False}
            answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
                "browserName": "chrome", "goog:chromeOptions": options,
                "goog:loggingPrefs": {"browser": "ALL"}}}})
            self.session = answer["sessionId"]
        except BaseException:
            self.quit()
            raise

    def _wait_for_driver(self):
        deadline = time.monotonic() + 20
        while True:
            try:
                if self._call("GET", "/status").get("ready"):
                    return
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > deadline:
                raise WebDriverError("chromedriver did not start")
            time.sleep(0.1)

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self._base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise WebDriverError(f"{value.get('error')}: {value.get('message')}") from None

    def _session(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def go(self, url):
        self._session("POST", "/url", {"url": url})

    def run(self, script, *args):
        """Runs the body of a function in the page; returns what it returns."""
        return self._session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def wait(self, script, timeout=30, *args):
        """Waits until the script returns something true; returns that."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.run(script, *args)
            if value:
                return value
            if time.monotonic() > deadline:
                raise WebDriverError(f"timed out waiting for: {script}")
            time.sleep(0.05)

    def find(self, css):
        return self._session("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def click(self, css):
        self._session("POST", f"/element/{self.find(css)}/click", {})

    def type(self, css, text):
        self._session("POST", f"/element/{self.find(css)}/value", {"text": text})

    def press(self, *keys):
        """Key presses on the page, as a user types them (\ue012 is the left arrow)."""
        actions = []
        for key in keys:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self._session("POST", "/actions", {"actions": [{"type": "key", "id": "keys",
                                                        "actions": actions}]})

    def chord(self, *keys):
        """Keys held down together, released in the reverse order: ("\ue009", "z") is
        Ctrl+Z."""
        actions = ([{"type": "keyDown", "value": key} for key in keys]
                   + [{"type": "keyUp", "value": key} for key in reversed(keys)])
        self._session("POST", "/actions", {"actions": [{"type": "key", "id": "keys",
                                                        "actions": actions}]})

    def click_at(self, css, x, y):
        """A mouse click at (x, y) pixels from the centre of the element."""
        element = {ELEMENT: self.find(css)}
        self.run("arguments[0].scrollIntoView({block: 'center'})", element)
        pointer = [{"type": "pointerMove", "origin": element, "x": x, "y": y},
                   {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self._session("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                        "parameters": {"pointerType": "mouse"},
                                                        "actions": pointer}]})
        self._session("DELETE", "/actions")

    def alert_text(self, timeout=10):
        """The text of the dialog the page opened (alert, confirm), once it is open."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self._session("GET", "/alert/text")
            except WebDriverError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def dismiss_alert(self):
        self._session("POST", "/alert/dismiss", {})

    def console(self):
        """The page's console messages since the last call: (level, text)."""
        return [(e["level"], e["message"]) for e in self._session("POST", "/se/log",
                                                                   {"type": "browser"})]

    def screenshot(self, css=None):
        """PNG bytes of the window, or of one element."""
        path = f"/element/{self.find(css)}/screenshot" if css else "/screenshot"
        return base64.b64decode(self._session("GET", path))

    def quit(self):
        if self.session is not None:
            try:
                self._session("DELETE", "")
            except (OSError, WebDriverError):
                pass
            self.session = None
        if self._driver.poll() is None:
            self._driver.terminate()
            self._driver.wait()
        shutil.rmtree(self._profile, ignore_errors=True)
