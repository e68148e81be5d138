#!/usr/bin/env python3
"""Drives a running quorvel-px4 window over its automation socket, as a script would, with
Python's standard library alone: waits for frames, reads the state and the plotted figure,
pans and zooms with the mouse, runs a command, captures the window (whose picture shows
lines in several subplots), and ends the program with SIGTERM (status 0).

Usage: px4_socket_client_test.py QUORVEL_PX4 ULOG_FILE [PICTURE.png]
Exits 77 (skipped) without an X display.
"""
import json
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png, saturated_counts  # noqa: E402


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Client:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(60)
        self.sock.connect(path)
        self.buffer = b""

    def call(self, method, **params):
        self.sock.sendall((json.dumps({"method": method, "params": params}) + "\n").encode())
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            check(chunk, "connection closed during " + method)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        reply = json.loads(line)
        check(reply.get("ok") is True, "%s %s: %s" % (method, params, reply))
        return reply["result"]


def free_tcp_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display")
        sys.exit(77)
    program, ulog = sys.argv[1], sys.argv[2]
    picture = sys.argv[3] if len(sys.argv) > 3 else None
    folder = tempfile.mkdtemp(prefix="quorvel-px4-e2e-")
    path = os.path.join(folder, "auto.sock")
    env = dict(os.environ, QUORVEL_AUTO_SOCKET=path, QUORVEL_MCP_PORT=str(free_tcp_port()))
    proc = subprocess.Popen([program, "--ulog", ulog], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    out_lines = []
    err_lines = []
    try:
        deadline = time.monotonic() + 120
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], max(0, deadline - time.monotonic()))
            check(ready, "not ready within 120 s")
            line = proc.stdout.readline()
            if not line:
                fail("the program ended before it was ready: " + proc.stderr.read())
            out_lines.append(line)
            if line.strip() == "quorvel-px4: ready.  Ctrl+C to exit.":
                break
        readers = [threading.Thread(target=lambda: out_lines.extend(proc.stdout), daemon=True),
                   threading.Thread(target=lambda: err_lines.extend(proc.stderr), daemon=True)]
        for reader in readers:
            reader.start()
        check(out_lines[0].strip() == "quorvel-px4 0.2.0", "version line: %r" % out_lines[0])

        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        client = Client(path)
        check(client.call("ping") == {"pong": True}, "ping")
        check(client.call("wait_frames", count=5) == {"waited": True}, "wait_frames")

        state = client.call("get_state")
        check(state["figure_count"] == 1, "state: %s" % state)
        info = client.call("get_figure_info", figure_id=1)
        axes = [a for a in info["axes"] if a is not None]
        check(len(axes) >= 2, "presets: %d axes" % len(axes))
        for a in axes:
            check(a["series"] and all(s["point_count"] > 0 for s in a["series"]),
                  "a subplot without data: %s" % a)

        size = client.call("get_window_size")
        width, height = size["width"], size["height"]
        check(width >= 800 and height >= 600, "window %s" % size)

        # The canvas lies right of the panel column (30 %) and the navigation rail, between
        # the bars; the presets are stacked in it, at least 150 px a row (the canvas
        # scrolls), so the first subplot's plot area is some 150 px below its top.
        left = int(width * 0.3) + 80
        top, bottom = 22 + 48 + 8, height - 22 - 28 - 8
        centre_y = top + 150

        # Pan the first subplot: drag right by 150 px; its x range moves left.
        before = axes[0]
        client.call("mouse_drag", x1=left + 300, y1=centre_y, x2=left + 450, y2=centre_y, steps=10)
        client.call("wait_frames", count=3)
        after = client.call("get_figure_info", figure_id=1)["axes"][0]
        check(after["x_min"] < before["x_min"] and after["x_max"] < before["x_max"],
              "pan: %s -> %s" % (before, after))
        span = after["x_max"] - after["x_min"]
        check(abs(span - (before["x_max"] - before["x_min"])) < 1e-3 * span, "pan kept the span")

        # Zoom in with the wheel: the range narrows.
        client.call("scroll", x=left + 300, y=centre_y, dx=0, dy=3)
        client.call("wait_frames", count=3)
        zoomed = client.call("get_figure_info", figure_id=1)["axes"][0]
        check(zoomed["x_max"] - zoomed["x_min"] < span, "zoom: %s -> %s" % (after, zoomed))

        # A command by id, when the program has it; the key press reaches the window.
        commands = [c["id"] for c in client.call("list_commands")["commands"]]
        if "view.reset" in commands:
            client.call("execute_command", command_id="view.reset")
        client.call("key_press", key=72)  # H
        client.call("wait_frames", count=3)

        shot = os.path.join(folder, "window.png")
        captured = client.call("capture_window", path=shot)
        check((captured["width"], captured["height"]) == (width, height), "capture %s" % captured)
        png = read_png(shot)
        check(png[0] == width and png[1] == height, "picture size")
        third = (bottom - top) // 3
        bands = [(top + i * third + 10, top + (i + 1) * third - 10) for i in range(3)]
        counts = saturated_counts(png, left, width - 10, bands)
        plotted = sum(1 for n in counts if n > 40)
        check(plotted >= 2, "lines in %d subplots only: %s" % (plotted, counts))
        if picture:
            with open(shot, "rb") as src, open(picture, "wb") as dst:
                dst.write(src.read())
        client.sock.close()
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            code = proc.wait(60)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("the program did not end on SIGTERM")
    # The readers end when the program's output ends with it.
    for reader in readers:
        reader.join(60)
    check(code == 0, "exit status %d: %s" % (code, "".join(err_lines)[-2000:]))
    check(any(l.strip() == "quorvel-px4: shutting down." for l in out_lines),
          "no shutdown line: %s" % out_lines[-5:])
    check(any("[main_loop] Exit asked for by SIGTERM" in l for l in out_lines),
          "the log does not say what ended the run: %s" % out_lines[-8:])
    check(not os.path.exists(path), "socket file left behind")
    print("quorvel-px4 socket client: ok (%d subplots; lines in %d of 3 bands of the window)"
          % (len(axes), plotted))


if __name__ == "__main__":
    main()
