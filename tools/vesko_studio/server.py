"""The studio's web server: the page, the clip's frames, previews and crops, LUT
uploads, looks and films, for one clip, on the loopback address only.

Every request must carry the session's token (in the query as token=..., or in the
X-Studio-Token header) and a Host header that is exactly the loopback address or
localhost with the server's port, which a page of another site reaching this port
through a rebound DNS name cannot send. A page names itself in X-Studio-Page. The
server reads only the clip, the looks and what the page sends, and writes only the
films and looks the page asks for, beside the clip."""
import hmac
import http.server
import json
import os
import sys
import urllib.parse


STATIC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static")
CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                 ".css": "text/css; charset=utf-8"}
# Nothing but this server: the page works offline and loads nothing from elsewhere.
POLICY = ("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
          "img-src 'self' data: blob:; base-uri 'none'; form-action 'none'; "
          "frame-ancestors 'none'")
MAX_JSON = 1 << 20
MAX_LUT = 64 << 20
# Connections waiting to be taken: a page asks for many things at once, and other
# programs on this machine may too.
BACKLOG = 128
# Seconds a connection may keep the server waiting for the rest of a request.
IDLE_SECONDS = 10


class Refused(Exception):
    """An answer other than success: status and a one-line reason, and extra fields."""

    def __init__(self, status, message, **fields):
        super().__init__(message)
        self.status, self.fields = status, dict(fields, error=message)


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "vesko-studio"
    protocol_version = "HTTP/1.1"
    timeout = IDLE_SECONDS

    @property
    def studio(self):
        return self.server.studio

    @property
    def page(self):
        return self.headers.get("X-Studio-Page", "")[:64]

    def log_message(self, format, *args):  # quiet: the terminal shows only the address
        pass

    def do_GET(self):
        self._answer(self._get)

    def do_POST(self):
        self._answer(self._post)

    def _answer(self, route):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        try:
            self._check_caller(query)
            route(url.path, query)
        except Refused as e:
            self.close_connection = True  # a body may be left unread
            self._send_json(e.fields, e.status)
        except (BrokenPipeError, ConnectionResetError):
            pass
        except Exception as e:  # a fault of the studio's own: said, and the server goes on
            self.server.handle_error(self.request, self.client_address)
            self.close_connection = True
            self._send_json({"error": f"internal error: {e}"}, 500)

    def _check_caller(self, query):
        host = self.headers.get("Host", "")
        if host not in self.studio.hosts:
            raise Refused(403, "this server answers only to 127.0.0.1 and localhost")
        token = self.headers.get("X-Studio-Token") or (query.get("token") or [""])[0]
        if not hmac.compare_digest(token.encode(), self.studio.token.encode()):
            raise Refused(403, "missing or wrong token: open the address vesko-film printed")

    # --- Routes ---------------------------------------------------------------------

    def _get(self, path, query):
        if path == "/":
            self._send_static("index.html")
        elif path.startswith("/static/"):
            self._send_static(path[len("/static/"):])
        elif path == "/api/state":
            self._send_json(self.studio.state(self.page))
        elif path == "/api/frame":
            index = _index(query)
            self._send_frame(self.studio.original(index), index, self.studio.preview_size)
        elif path == "/api/film/events":
            self._send_film_events()
        else:
            raise Refused(404, f"no such page: {path}")

    def _post(self, path, query):
        studio, page = self.studio, self.page
        if path == "/api/lut":
            self._send_json(studio.set_lut(page, self._file_name(), self._body(MAX_LUT)))
            return
        if path == "/api/look/open":
            self._send_json(studio.open_look(page, self._file_name(), self._body(MAX_JSON)))
            return
        request = self._json_body()
        if path == "/api/preview":
            index, lut, pixels = studio.preview(page, request)
            self._send_frame(pixels, index, studio.preview_size,
                             [("X-Lut", urllib.parse.quote(lut or ""))])
        elif path == "/api/crop":
            index, (x, y, width, height), pixels = studio.crop(page, request)
            self._send_frame(pixels, index, (width, height), [("X-Crop-At", f"{x},{y}")])
        elif path == "/api/lut/clear":
            self._send_json(studio.set_lut(page, None, None))
        elif path == "/api/look/pick":
            self._send_json(studio.pick_look(page, request))
        elif path == "/api/look/save":
            self._send_json(studio.save_look(page, request))
        elif path == "/api/init":
            self._send_json(studio.init_message(page, request))
        elif path == "/api/film":
            self._send_json(studio.start_film(page, request))
        elif path == "/api/film/stop":
            self._send_json(studio.stop_film())
        else:
            raise Refused(404, f"no such request: {path}")

    # --- Reading and writing ----------------------------------------------------------

    def _file_name(self):
        return urllib.parse.unquote(self.headers.get("X-File-Name", ""))

    def _body(self, limit):
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            raise Refused(411, "a request body needs a Content-Length") from None
        if length < 0 or length > limit:
            raise Refused(413, f"the request is larger than {limit >> 20} MiB")
        return self.rfile.read(length)

    def _json_body(self):
        try:
            request = json.loads(self._body(MAX_JSON) or b"{}")
        except ValueError:
            raise Refused(400, "the request is not JSON") from None
        if not isinstance(request, dict):
            raise Refused(400, "the request must be a JSON object")
        return request

    def _send(self, status, body, content_type, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy", POLICY)
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def _send_json(self, value, status=200):
        self._send(status, json.dumps(value).encode(), "application/json")

    def _send_frame(self, pixels, index, size, extra=()):
        """RGBA bytes of frame `index` of `size` (width, height)."""
        self._send(200, pixels, "application/octet-stream",
                   [("X-Frame-Size", f"{size[0]}x{size[1]}"), ("X-Frame-Index", str(index)),
                    *extra])

    def _send_static(self, name):
        if name not in self.studio.static_files:
            raise Refused(404, f"no such file: {name}")
        with open(os.path.join(STATIC, name), "rb") as f:
            body = f.read()
        if name == "index.html":  # the page's own requests carry the token
            body = body.replace(b"__TOKEN__", self.studio.token.encode())
        self._send(200, body, CONTENT_TYPES.get(os.path.splitext(name)[1], "text/plain"))

    def _send_film_events(self):
        """Server-sent events: the film's state on every change, until it ends."""
        job = self.studio.film
        if job is None:
            raise Refused(404, "no film has been started")
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.close_connection = True
        seen = -1
        while True:
            with job.changed:
                job.changed.wait_for(lambda: job.version != seen or self.studio.closing,
                                     timeout=15)
            seen, state = job.snapshot()
            self.wfile.write(f"data: {json.dumps(state)}\n\n".encode())
            self.wfile.flush()
            if state["state"] != "running" or self.studio.closing:
                return


def _index(query):
    try:
        return int((query.get("index") or [""])[0])
    except ValueError:
        raise Refused(400, "index must be a frame number") from None


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = BACKLOG

    def __init__(self, studio, port):
        super().__init__(("127.0.0.1", port), Handler)
        self.studio = studio
        port = self.server_address[1]
        studio.hosts = {f"127.0.0.1:{port}", f"localhost:{port}"}
        studio.static_files = set(os.listdir(STATIC))

    def handle_error(self, request, client_address):
        print(f"vesko-film: studio request failed: {sys.exc_info()[1]}", file=sys.stderr)
