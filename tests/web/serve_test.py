#!/usr/bin/env python3
"""web/serve.py, the server behind ./web.sh serve, as a browser and a careless user meet
it: the ports it refuses and how it says so, paths that can name no file, and
connections that send nothing or half a request.

  python3 tests/web/serve_test.py   (ctest runs it as web_serve)
"""
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "..", "web", "serve.py")
# Far more than the server's idle limit; only a server that never lets go reaches it.
PATIENCE_SECONDS = 60


def run_serve(*args):
    return subprocess.run([sys.executable, SERVE, *args], capture_output=True, text=True,
                          errors="replace", timeout=PATIENCE_SECONDS)


class Served:
    """serve.py on a folder of its own, on a free port."""

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory()
        with open(os.path.join(self.folder.name, "index.html"), "w") as page:
            page.write("<!doctype html><title>t</title>\n")
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([sys.executable, SERVE, self.folder.name],
                                        stdout=subprocess.PIPE, stderr=self.errors, text=True)
        address = self.process.stdout.readline().strip()
        self.port = int(address.rsplit(":", 1)[1].rstrip("/"))
        return self

    def __exit__(self, *exception):
        self.process.send_signal(signal.SIGCONT)
        self.process.terminate()
        self.process.wait(PATIENCE_SECONDS)
        self.process.stdout.close()
        self.errors.close()
        self.folder.cleanup()

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port), PATIENCE_SECONDS)
        connection.settimeout(PATIENCE_SECONDS)
        return connection

    def request(self, line):
        """The status of the answer to a request whose first line is given, as bytes."""
        with self.connect() as connection:
            connection.sendall(line + b"\r\nHost: 127.0.0.1\r\n\r\n")
            answer = b""
            while b"\r\n" not in answer:
                piece = connection.recv(4096)
                if not piece:
                    break
                answer += piece
        return int(answer.split(b" ", 2)[1]) if answer else None

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read()

    def threads(self):
        return len(os.listdir(f"/proc/{self.process.pid}/task"))


class Ports(unittest.TestCase):
    def test_a_port_that_is_no_port_is_said_in_one_line_with_status_2(self):
        for port in ["abc", "-1", "65536", "8080x", " 8080", "1e3", "\u0663", "", "x" * 5000,
                     "\x1b[2J"]:
            with self.subTest(port=port[:20]):
                result = run_serve(tempfile.gettempdir(), port)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("keytoy: the port must be"), lines[0])
                self.assertLess(len(lines[0]), 120)
                self.assertNotIn("\x1b", lines[0])
        self.assertIn("'\\x1b[2J'", run_serve(tempfile.gettempdir(), "\x1b[2J").stderr)

    def test_a_port_in_use_is_said_in_one_line_with_status_1(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            result = run_serve(tempfile.gettempdir(), str(port))
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn(f"127.0.0.1:{port}", lines[0])


class Requests(unittest.TestCase):
    def test_a_path_that_can_name_no_file_is_a_bad_request(self):
        with Served() as served:
            for path, status in [(b"/", 200), (b"/index.html", 200), (b"/missing", 404),
                                 (b"/%00", 400), (b"/a%00b/", 400), (b"/index.html%00.png", 400),
                                 (b"/\x00", 400), (b"/%ed%a0%80", 400), (b"/%ff", 404)]:
                with self.subTest(path=path):
                    self.assertEqual(served.request(b"GET " + path + b" HTTP/1.0"), status)
            self.assertEqual(served.request(b"HEAD /%00 HTTP/1.0"), 400)
            self.assertEqual(served.stderr(), "")

    def test_idle_and_half_sent_connections_are_closed_and_a_burst_is_taken_at_once(self):
        count = 60
        with Served() as served:
            # With the server stopped, only the connections the system queues for it are
            # taken; the others wait for room that never comes while it is stopped.
            served.process.send_signal(signal.SIGSTOP)
            connections = []
            for _ in range(count):
                connection = socket.socket()
                connection.setblocking(False)
                connection.connect_ex(("127.0.0.1", served.port))
                connections.append(connection)
            waiting = set(connections)
            end = time.monotonic() + 10
            while waiting and time.monotonic() < end:
                _, writable, _ = select.select([], list(waiting), [], 0.5)
                waiting -= set(writable)
            self.assertEqual(len(waiting), 0, f"{len(waiting)} of {count} connections "
                             "were not taken while the server was busy")
            served.process.send_signal(signal.SIGCONT)
            for i, connection in enumerate(connections):
                connection.setblocking(True)
                # Every other one sends half a request, the rest nothing.
                if i % 2:
                    connection.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            # While they hang, the page is served.
            self.assertEqual(served.request(b"GET / HTTP/1.0"), 200)
            end = time.monotonic() + PATIENCE_SECONDS
            for i, connection in enumerate(connections):
                connection.settimeout(max(0.1, end - time.monotonic()))
                with self.subTest(connection=i):
                    try:
                        self.assertEqual(connection.recv(4096), b"", "no answer, only the end")
                    except ConnectionResetError:
                        pass
                    except socket.timeout:
                        self.fail(f"still open {PATIENCE_SECONDS} s after the others were")
                connection.close()
            # Each connection's thread has ended with it.
            end = time.monotonic() + PATIENCE_SECONDS
            while served.threads() > 1 and time.monotonic() < end:
                time.sleep(0.1)
            self.assertEqual(served.threads(), 1)
            self.assertEqual(served.stderr(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
