#!/usr/bin/env python3
"""Drives the automation socket of a running program with Python's own socket, json and
base64 modules: the replies are valid JSON and the window picture is a PNG of its size.

Usage: socket_client_test.py HOST_PROGRAM
"""
import base64
import json
import os
import select
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Client:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(30)
        self.sock.connect(path)
        self.buffer = b""

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("connection closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def send_raw(self, text):
        self.sock.sendall(text.encode())
        return json.loads(self.line())

    def call(self, method, **params):
        reply = self.send_raw(json.dumps({"method": method, "params": params}) + "\n")
        check(reply.get("ok") is True, "%s %s: %s" % (method, params, reply))
        return reply["result"]


def main():
    host = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="quorvel-auto-py-")
    path = os.path.join(folder, "auto.sock")
    env = dict(os.environ, QUORVEL_AUTO_SOCKET=path)
    proc = subprocess.Popen([host], env=env, stdout=subprocess.PIPE, text=True)
    try:
        # The program logs to standard output too; its ready line names the socket.
        deadline = time.monotonic() + 60
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], max(0, deadline - time.monotonic()))
            check(ready, "the program did not start within 60 s")
            line = proc.stdout.readline()
            check(line, "the program ended before it was ready")
            if line.startswith("ready "):
                check(line.strip() == "ready " + path, "unexpected ready line: " + line)
                break
        # Keep reading what it logs, so that it never blocks on a full pipe.
        threading.Thread(target=proc.stdout.read, daemon=True).start()

        st = os.lstat(path)
        check(stat.S_ISSOCK(st.st_mode), "not a socket")
        check(stat.S_IMODE(st.st_mode) == 0o700, "socket mode %o" % stat.S_IMODE(st.st_mode))
        check(st.st_uid == os.geteuid(), "socket owned by someone else")

        client = Client(path)
        check(client.call("ping") == {"pong": True}, "ping")

        label = 'alt "m"\n\t\\ caf\u00e9'
        xs = list(range(10))
        ys = [x * x for x in xs]
        added = client.call("add_series", figure_id=1, x=xs, y=ys, label=label)
        check(added == {"series_count": 1}, "add_series: %s" % added)
        added = client.call("add_series", figure_id=1, type="scatter", n_points=25)
        check(added == {"series_count": 2}, "add_series scatter: %s" % added)

        info = client.call("get_figure_info", figure_id=1)
        check(info["figure_id"] == 1 and info["width"] == 640 and info["height"] == 400,
              "figure info: %s" % info)
        series = info["axes"][0]["series"]
        check(series[0] == {"label": label, "type": "line", "visible": True, "point_count": 10},
              "first series: %s" % series[0])
        check(series[1]["type"] == "scatter" and series[1]["point_count"] == 25,
              "second series: %s" % series[1])
        for key in ("x_min", "x_max", "y_min", "y_max"):
            check(isinstance(info["axes"][0][key], (int, float)), key)

        state = client.call("get_state")
        check(state["figure_count"] == 1 and state["figures"][0]["total_series"] == 2,
              "state: %s" % state)

        check(client.call("wait_frames", count=3) == {"waited": True}, "wait_frames")
        check(client.call("pump_frames", count=2) == {"pumped": 2}, "pump_frames")

        size = client.call("get_window_size")
        shot = client.call("get_screenshot_base64")
        check(shot["format"] == "png", "format")
        png = base64.b64decode(shot["data"], validate=True)
        check(png[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature")
        check(png[12:16] == b"IHDR", "IHDR first")
        width, height = struct.unpack(">II", png[16:24])
        check((width, height) == (shot["width"], shot["height"]) == (size["width"], size["height"])
              == (640, 400), "picture %dx%d, reply %s, window %s" % (width, height, shot, size))

        bad = client.send_raw('{"method":\n')
        check(bad == {"id": 0, "ok": False, "error": "Invalid JSON"}, "invalid line: %s" % bad)
        hostile = client.send_raw('{"method":"add_series","params":{"figure_id":1,"n_points":1e12}}\n')
        check(hostile["ok"] is False and "n_points" in hostile["error"], "hostile: %s" % hostile)
        client.sock.close()
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            code = proc.wait(60)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("the program did not end on SIGTERM")
    check(code == 0, "exit status %d" % code)
    check(not os.path.exists(path), "socket file left behind")
    os.rmdir(folder)
    print("automation socket client: ok")


if __name__ == "__main__":
    main()
