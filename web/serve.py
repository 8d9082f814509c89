#!/usr/bin/env python3
"""Serves the web page's folder (build-web/web) on 127.0.0.1 for this machine
alone: .wasm as application/wasm, the modules as text/javascript, and the
page's Content-Security-Policy on every answer (the worker's included).

Usage: serve.py FOLDER [--port N]   (port 0: any free port)
Prints "Serving FOLDER at http://127.0.0.1:PORT/" once it listens."""
import argparse
import functools
import http.server
import sys

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
          "connect-src 'self'; img-src 'self' blob: data:; style-src 'self'; object-src 'none'; "
          "base-uri 'none'; form-action 'none'")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".css": "text/css",
        ".html": "text/html; charset=utf-8",
        ".svg": "image/svg+xml",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.quiet:
            return
        super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description="Serve Pelmaro's web page on 127.0.0.1")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--quiet", action="store_true", help="log no request")
    arguments = parser.parse_args()
    handler = functools.partial(PageHandler, directory=arguments.folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler) as server:
        server.quiet = arguments.quiet
        host, port = server.server_address[:2]
        print(f"Serving {arguments.folder} at http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
