#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for a browser: ./web.sh serve [PORT].

Port 0, the default, takes a free one. The address goes to standard output as the first
line, so that a script can read it; then the server runs until it is stopped. A port
that is no port ends it with status 2, one that cannot be had with status 1, each with
one line on standard error.
"""
import functools
import http.server
import os
import sys

# A connection that sends nothing for this long is closed, so that idle or half-sent
# requests do not each keep a thread for ever. A browser on this machine sends its
# request at once.
IDLE_SECONDS = 5
# Connections the system holds while the server is busy taking others: a page opens
# several at once, and a connection that finds the queue full waits a second to try
# again.
QUEUED_CONNECTIONS = 128


def quoted(text):
    """Outside text made safe for a one-line message, as the toy's own messages show it:
    at most 40 characters between quotes, every byte that is not printable ASCII as \\xHH."""
    shown = ""
    for byte in os.fsencode(text):
        form = "\\\\" if byte == 0x5C else chr(byte) if 0x20 <= byte <= 0x7E else f"\\x{byte:02x}"
        if len(shown) + len(form) > 40:
            return f"'{shown}...'"
        shown += form
    return f"'{shown}'"


class Handler(http.server.SimpleHTTPRequestHandler):
    timeout = IDLE_SECONDS
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
    }

    def send_head(self):
        # A path that can name no file (a NUL in it, or a character that has no bytes in
        # a file name) is a bad request, not a missing file.
        try:
            name = os.fsencode(self.translate_path(self.path))
        except ValueError:
            name = b"\0"
        if b"\0" in name:
            self.send_error(400, "No file can have that name")
            return None
        return super().send_head()

    def end_headers(self):
        # The service worker keeps the page for offline use; the server always gives the
        # newest build, so that a rebuilt page is found.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = QUEUED_CONNECTIONS

    def handle_error(self, request, client_address):
        # A browser that goes away mid-answer is nothing to report; anything else is said
        # in one line, and the server goes on.
        error = sys.exc_info()[1]
        if isinstance(error, ConnectionError):
            return
        print(f"keytoy: a request failed: {error!r}", file=sys.stderr, flush=True)


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: serve.py FOLDER [PORT]", file=sys.stderr)
        return 2
    folder = sys.argv[1]
    text = sys.argv[2] if len(sys.argv) > 2 else "0"
    if not (text.isascii() and text.isdigit() and int(text) <= 65535):
        print(f"keytoy: the port must be a number from 0 to 65535, not {quoted(text)}",
              file=sys.stderr)
        return 2
    port = int(text)
    handler = functools.partial(Handler, directory=folder)
    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"keytoy: cannot serve on 127.0.0.1:{port}: {error.strerror or error}",
              file=sys.stderr)
        return 1
    with server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
