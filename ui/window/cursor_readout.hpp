#pragma once

namespace quorvel {

// The hover readout of a window: the cursor in the hovered 2D axes' data coordinates and in
// window pixels. Written by the input handler, read by the data interaction layer.
struct CursorReadout {
    bool valid = false;
    double data_x = 0.0;
    double data_y = 0.0;
    double screen_x = 0.0;
    double screen_y = 0.0;
};

// A box-zoom or selection rectangle in window pixels: corner 0 is the press point, corner 1
// follows the cursor.
struct BoxZoomRect {
    bool active = false;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

}  // namespace quorvel
