"""The figure of bench_windowed_loop's BM_WindowedPan drawn by pyqtgraph, for comparison:
4 plots x 2 lines x 100,000 points in a 1600 x 1000 window, the four x ranges moved and
the window repainted every frame.

Usage: pyqtgraph_pan.py [SECONDS]   (needs an X server; run under xvfb-run)
Prints the frames per second of the panning loop.
"""
import sys
import time

import numpy as np
import pyqtgraph as pg
from pyqtgraph.Qt import QtWidgets

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 3.0
points = 100_000

# The same data as the benchmark: 1000 s at 100 Hz.
t = np.arange(points, dtype=np.float32) * np.float32(0.01)
a = np.sin(t * 0.7) + 0.1 * np.sin(t * 13.0)
b = np.cos(t * 0.3) + 0.05 * np.sin(t * 29.0)

app = pg.mkQApp("pyqtgraph pan")
window = pg.GraphicsLayoutWidget()
window.resize(1600, 1000)
plots = []
for row in range(2):
    for column in range(2):
        plot = window.addPlot(row=row, col=column)
        plot.plot(t, a, pen=pg.mkPen((31, 119, 180), width=1))
        plot.plot(t, b, pen=pg.mkPen((255, 127, 14), width=1))
        plots.append(plot)
window.show()
for _ in range(5):  # first paints
    app.processEvents()
    window.repaint()

frames = 0
start = time.perf_counter()
while time.perf_counter() - start < seconds:
    left = 450.0 + 400.0 * np.sin(frames * 0.02)
    for plot in plots:
        plot.setXRange(left, left + 100.0, padding=0)
    window.repaint()  # paints now, as a frame of the loop
    app.processEvents()
    frames += 1
elapsed = time.perf_counter() - start
print(f"pyqtgraph {pg.__version__}: {frames} frames in {elapsed:.2f} s, "
      f"{frames / elapsed:.1f} frames/s")
