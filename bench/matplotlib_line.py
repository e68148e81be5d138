"""The figure of bench_line_render drawn by matplotlib's Agg backend, for comparison.

Usage: matplotlib_line.py POINTS OUT.png
Prints the seconds of each step; the caller times the whole process.
"""
import sys
import time

start = time.perf_counter()
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

imported = time.perf_counter()
n = int(sys.argv[1])
# The same noisy sine over [0, 100) as bench_line_render (same generator).
s = np.uint32(12345)
a, c = np.uint32(1664525), np.uint32(1013904223)
with np.errstate(over="ignore"):
    # state_i = a^(i+1) * s + c * (a^i + ... + 1), all modulo 2^32, built by doubling.
    mult = np.empty(n, dtype=np.uint64)
    add = np.empty(n, dtype=np.uint64)
    mult[0], add[0] = a, c
    length = 1
    while length < n:
        step = min(length, n - length)
        am, ad = mult[length - 1], add[length - 1]
        mult[length:length + step] = (mult[:step] * am) & 0xFFFFFFFF
        add[length:length + step] = (add[:step] * am + ad) & 0xFFFFFFFF
        length += step
    state = ((mult * np.uint64(s) + add) & 0xFFFFFFFF).astype(np.uint32)
noise = (state >> 8).astype(np.float32) / np.float32(16777216.0) - np.float32(0.5)
x = (100.0 * np.arange(n, dtype=np.float64) / n).astype(np.float32)
y = np.sin(x * np.float32(0.5)) + np.float32(0.2) * noise
data = time.perf_counter()

fig = plt.figure(figsize=(12.8, 7.2), dpi=100)
ax = fig.add_subplot(1, 1, 1)
ax.plot(x, y, linewidth=2.0)
ax.set_xlim(0.0, 100.0)
ax.set_ylim(-1.2, 1.2)
fig.canvas.draw()
first = time.perf_counter()
redraws = []
for _ in range(3):
    t = time.perf_counter()
    fig.canvas.draw()
    redraws.append(time.perf_counter() - t)
t = time.perf_counter()
fig.savefig(sys.argv[2], dpi=100)
saved = time.perf_counter()
print(f"import {imported - start:.3f} s, data {data - imported:.3f} s, "
      f"first draw {first - data:.3f} s, re-draw {min(redraws) * 1000:.1f} ms, "
      f"savefig {(saved - t) * 1000:.1f} ms")
