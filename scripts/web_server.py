#!/usr/bin/env python3
"""Serves a folder on this machine only (127.0.0.1), for scripts/web.sh.

  web_server.py [--port PORT] [--directory DIR]

Each file goes out as it is, or as the .br or .gz beside it (made at build time) when the
browser accepts that encoding; the page's loading count takes the files' own sizes from the
page. Port 0 takes a free port; the address is said on standard output once the server
listens. A port in use is said in one line, with exit status 1.
"""

import argparse
import errno
import functools
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".mur": "application/octet-stream",
    ".png": "image/png",
    ".json": "application/json",
}
# Best first: Brotli makes the smaller files.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The encodings an Accept-Encoding header takes (a q of 0 refuses one)."""
    taken = set()
    for part in header.split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            key, _, value = p.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            taken.add(name.strip().lower())
    return taken


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            taken = accepted(self.headers.get("Accept-Encoding", ""))
            for name, ext in ENCODINGS:
                if name in taken and os.path.isfile(path + ext):
                    return self.send_encoded(path, path + ext, name)
        head = super().send_head()
        return head

    def send_encoded(self, path, encoded, name):
        f = open(encoded, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", name)
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f

    def end_headers(self):
        # Every visit asks again (the service worker keeps the site for offline use).
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--directory", default=".")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f"korvath: port {args.port} on 127.0.0.1 is in use; choose another, "
                  f"e.g. PORT={args.port + 1 if args.port else 8001} scripts/web.sh", file=sys.stderr)
        else:
            print(f"korvath: cannot serve on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"korvath in the browser: http://127.0.0.1:{port}/ "
          f"(full screen: http://127.0.0.1:{port}/fullscreen.html)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
