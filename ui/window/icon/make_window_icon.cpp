// Draws the program's window icon (1024 x 1024 RGBA) and writes it as a PNG file; run at
// build time, so no image file is kept in the sources. Usage: make_window_icon OUT.png
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <stb/stb_image_write.h>

namespace {

// The image is square, and the rounded-square helper centres its shape at size / 2.
constexpr int size = 1024;

struct Rgba {
    float r, g, b, a;
};

// Source-over of `color` with coverage `c` onto a non-premultiplied pixel.
void blend(std::uint8_t* px, Rgba color, float c) {
    // Coverage is clamped to [0, 1], so callers can pass raw distance expressions as coverage.
    const float a = color.a * std::clamp(c, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    const float dst_a = px[3] / 255.0f;
    // out_a is positive here because a is positive, which keeps the division below defined.
    const float out_a = a + dst_a * (1.0f - a);
    auto channel = [&](int i, float src) {
        const float dst = px[i] / 255.0f;
        // The blended colour is divided by out_a to turn it back into a non-premultiplied value.
        const float v = (src * a + dst * dst_a * (1.0f - a)) / out_a;
        px[i] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    channel(0, color.r);
    channel(1, color.g);
    channel(2, color.b);
    px[3] = static_cast<std::uint8_t>(std::lround(out_a * 255.0f));
}

// Signed distance to a rounded square centred in the image.
float rounded_square(float x, float y, float half, float radius) {
    // The signed distance is negative inside the shape, zero on its edge and positive outside it.
    const float qx = std::abs(x - size / 2.0f) - (half - radius);
    const float qy = std::abs(y - size / 2.0f) - (half - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is clamped, so points beyond either end of the segment measure to the nearest endpoint.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct Point {
    float x, y;
};

float polyline_distance(float x, float y, const std::vector<Point>& pts) {
    // A list with fewer than two points yields this large distance, which gives zero coverage.
    float best = 1e9f;
    for (std::size_t i = 1; i < pts.size(); ++i)
        best = std::min(best, segment_distance(x, y, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y));
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_window_icon OUT.png\n");
        return 2;
    }
    // The image starts fully transparent, so everything outside the body stays clear.
    std::vector<std::uint8_t> image(std::size_t{size} * size * 4, 0);

    const Rgba panel{0.106f, 0.133f, 0.188f, 1.0f};
    const Rgba frame{0.298f, 0.365f, 0.471f, 1.0f};
    const Rgba grid{0.231f, 0.275f, 0.357f, 1.0f};
    const Rgba cyan{0.180f, 0.800f, 0.890f, 1.0f};
    const Rgba amber{0.980f, 0.690f, 0.230f, 1.0f};
    // A rising trace and a damped one, in the plot area [208, 816].
    const std::vector<Point> rising = {{208, 736}, {330, 640}, {440, 676}, {560, 470},
                                       {680, 400}, {816, 240}};
    const std::vector<Point> damped = {{208, 420}, {300, 600}, {400, 470}, {500, 580},
                                       {610, 515}, {720, 545}, {816, 530}};

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* px = &image[(std::size_t{static_cast<std::size_t>(y)} * size + x) * 4];
            // Distances are measured at pixel centres.
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float body = rounded_square(fx, fy, 480.0f, 180.0f);
            if (body > 1.0f) continue;
            // This gives an edge about one pixel wide: body = -0.5 gives full coverage and body =
            // 0.5 gives none.
            blend(px, panel, 0.5f - body);
            // At body = -24.5 the coverage is 0, and at body = -12 it is 12.5 and clamps to 1, so
            // the rim is a 24 px band inside the edge.
            blend(px, frame, std::min(0.5f - body, body + 24.5f));  // 24 px rim
            // Only pixels more than 40 px inside the edge get the grid and traces.
            if (body > -40.0f) continue;
            // Grid: four lines each way across the plot area.
            for (int k = 0; k < 4; ++k) {
                // k from 0 to 3 places lines at 208, about 410.7, about 613.3 and 816.
                const float g = 208.0f + 608.0f * k / 3.0f;
                // Coverage of 6.5 - |d| draws a line about 13 px wide, only within the span from
                // 200 to 824.
                if (fx > 200 && fx < 824) blend(px, grid, 6.5f - std::abs(fy - g));
                if (fy > 200 && fy < 824) blend(px, grid, 6.5f - std::abs(fx - g));
            }
            blend(px, amber, 22.5f - polyline_distance(fx, fy, damped));
            // Cyan is drawn after amber, so the rising trace sits on top where the two cross.
            blend(px, cyan, 30.5f - polyline_distance(fx, fy, rising));
            // Each vertex of the rising trace also gets a dot of radius about 52 px.
            for (const Point& p : rising) blend(px, cyan, 52.5f - std::hypot(fx - p.x, fy - p.y));
        }
    }
    // The stride is size * 4 bytes per row, and stbi_write_png returns 0 on failure.
    if (stbi_write_png(argv[1], size, size, 4, image.data(), size * 4) == 0) {
        std::fprintf(stderr, "make_window_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
