#!/usr/bin/env python3
"""A quit asked for while a large flight log opens is honoured at once: quorvel-px4 is
started on a log of about 150 MB without a display, gets SIGTERM as soon as it says it is
opening the log, and must end the open early and exit with status 0 (not finish the open
and then fail for want of a window).

Usage: px4_signal_during_open_test.py QUORVEL_PX4
"""
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

# Generous: the open itself is abandoned within a fraction of a second; this only keeps a
# broken program from hanging the test.
EXIT_BOUND_S = 60


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def record(kind, payload):
    return struct.pack("<HB", len(payload), ord(kind)) + payload


def write_large_log(path, target_bytes):
    header = b"ULog\x01\x12\x35" + bytes([1]) + struct.pack("<Q", 0)
    definitions = record("F", b"sensor_combined:uint64_t timestamp;float[3] gyro_rad;"
                              b"float[3] accelerometer_m_s2")
    definitions += record("F", b"vehicle_local_position:uint64_t timestamp;float x;float y;"
                               b"float z;float vx;float vy;float vz")
    data = record("A", struct.pack("<BH", 0, 1) + b"sensor_combined")
    data += record("A", struct.pack("<BH", 0, 2) + b"vehicle_local_position")
    block = bytearray()
    for i in range(20000):
        t = 1000 + i * 4000
        block += record("D", struct.pack("<HQ6f", 1, t, 0.1, 0.2, 0.3, 0.0, 0.0, -9.81))
        if i % 5 == 0:
            block += record("D", struct.pack("<HQ6f", 2, t, 1.0, 2.0, -3.0, 0.1, 0.2, 0.3))
    with open(path, "wb") as out:
        out.write(header + definitions + data)
        written = 0
        while written < target_bytes:
            out.write(block)
            written += len(block)


def main():
    if len(sys.argv) != 2:
        fail("usage: px4_signal_during_open_test.py QUORVEL_PX4")
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "large.ulg")
        write_large_log(log, 150 << 20)
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env["TMPDIR"] = folder
        env["QUORVEL_AUTO_SOCKET"] = os.path.join(folder, "auto.sock")
        proc = subprocess.Popen([program, "--ulog", log], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        out = b""
        deadline = time.monotonic() + EXIT_BOUND_S
        while b"Opening ULog file: " not in out:
            left = deadline - time.monotonic()
            if left <= 0 or proc.poll() is not None:
                proc.kill()
                fail("the program never said it was opening the log: %r" % out)
            ready, _, _ = select.select([proc.stdout], [], [], left)
            if ready:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    continue
                out += chunk
        proc.send_signal(signal.SIGTERM)
        try:
            rest, err = proc.communicate(timeout=EXIT_BOUND_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            fail("SIGTERM during the open was not honoured within %d s" % EXIT_BOUND_S)
        out += rest
        text = out.decode(errors="replace")
        errors = err.decode(errors="replace")
        if proc.returncode != 0:
            fail("exit status %d after SIGTERM\nstdout:\n%s\nstderr:\n%s" % (proc.returncode, text, errors))
        if "quorvel-px4: shutting down." not in text:
            fail("no shutdown line:\n" + text)
        if "[main_loop] Exit asked for by SIGTERM" not in text:
            fail("the log does not say what ended the run:\n" + text)
        if "cannot open a window" in errors:
            fail("the open ran to its end and the start went on:\n" + errors)
    print("quorvel-px4 signal during open: ok")


if __name__ == "__main__":
    main()
