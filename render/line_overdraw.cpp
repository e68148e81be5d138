#include "render/line_overdraw.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "render/line_reduction.hpp"

namespace quorvel {
namespace {

// Points reach the device as floats: where a pixel's centre lies from a segment is computed
// here within this of where the device finds it.
constexpr double float_slack = 0.02;
// Fewer pieces than this left out between drawn ones are drawn too: a segment more costs the
// device more than the few pixels it would spare.
constexpr std::int64_t least_gap = 4;
// The line drawing keeps the ends of a segment within this of the viewport (line.vert).
constexpr double far_off = 32768.0;
// Pixel indices are kept within this of the raster, far beyond any it has.
constexpr double far_index = 1.0e9;

// floor and ceil of values within `far_index`, without a library call.
std::int64_t floor_of(double v) {
    v = std::clamp(v, -far_index, far_index);
    const auto i = static_cast<std::int64_t>(v);
    return i - (v < static_cast<double>(i) ? 1 : 0);
}
std::int64_t ceil_of(double v) { return -floor_of(-v); }

// The bits [from, to] of 64-bit word w (in bit numbers of the whole row).
std::uint64_t bits_of(std::int64_t w, std::int64_t from, std::int64_t to) {
    const std::int64_t lo = std::max(from - 64 * w, std::int64_t{0});
    const std::int64_t hi = std::min(to - 64 * w, std::int64_t{63});
    const std::uint64_t upto = hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1;
    return upto & ~((std::uint64_t{1} << lo) - 1);
}

// Which pixels of the raster are shaded fully, a row of 64-bit words each.
class ShadedPixels {
public:
    ShadedPixels(const PixelRaster& raster, std::vector<std::uint64_t>& bits)
        : columns_(static_cast<std::int64_t>(raster.columns)),
          rows_(static_cast<std::int64_t>(raster.rows)),
          words_((columns_ + 63) / 64), bits_(bits) {
        bits_.assign(static_cast<std::size_t>(rows_ * words_), 0);
    }

    std::int64_t columns() const { return columns_; }
    std::int64_t rows() const { return rows_; }
    std::int64_t words() const { return words_; }
    std::uint64_t* row(std::int64_t r) { return &bits_[static_cast<std::size_t>(r * words_)]; }
    const std::uint64_t* row(std::int64_t r) const {
        return &bits_[static_cast<std::size_t>(r * words_)];
    }

    // Pixels [c0, c1] of row r, within the raster: false when none is.
    bool clip(std::int64_t r, std::int64_t& c0, std::int64_t& c1) const {
        if (r < 0 || r >= rows_) return false;
        c0 = std::max<std::int64_t>(c0, 0);
        c1 = std::min<std::int64_t>(c1, columns_ - 1);
        return c0 <= c1;
    }

    void shade(std::int64_t r, std::int64_t c0, std::int64_t c1) {
        if (!clip(r, c0, c1)) return;
        std::uint64_t* words = row(r);
        for (std::int64_t w = c0 / 64; w <= c1 / 64; ++w) words[w] |= bits_of(w, c0, c1);
    }

    // Whether a pixel of row r in [c0, c1] is not shaded fully; pixels beyond the raster are
    // never drawn and count as shaded.
    bool any_clear(std::int64_t r, std::int64_t c0, std::int64_t c1) const {
        if (!clip(r, c0, c1)) return false;
        const std::uint64_t* words = row(r);
        for (std::int64_t w = c0 / 64; w <= c1 / 64; ++w) {
            const std::uint64_t wanted = bits_of(w, c0, c1);
            if ((words[w] & wanted) != wanted) return true;
        }
        return false;
    }

    // Adds the pixels of row r in [c0, c1] not shaded fully to `clear`, a row of words.
    void gather_clear(std::int64_t r, std::int64_t c0, std::int64_t c1,
                      std::uint64_t* clear) const {
        if (!clip(r, c0, c1)) return;
        const std::uint64_t* words = row(r);
        for (std::int64_t w = c0 / 64; w <= c1 / 64; ++w) clear[w] |= ~words[w] & bits_of(w, c0, c1);
    }

private:
    std::int64_t columns_;
    std::int64_t rows_;
    std::int64_t words_;
    std::vector<std::uint64_t>& bits_;
};

// A segment of the polyline in viewport pixels, its ends kept as the line drawing keeps them.
struct Segment {
    double px, py, qx, qy;
};

// A segment cut into pieces a pixel long along its longer side u (x for a flat segment, y
// for a steep one); v is the other side.
struct Pieces {
    bool along_x = true;
    double a_u = 0.0, b_u = 0.0;
    double slope = 0.0;    // dv / du, at most 1 in size
    double stretch = 1.0;  // length of the segment per pixel of u
    // Across piece u the centre of the segment lies at pixel v0 + slope * u of the other
    // side (pixel k of it is hit when its index lies within a span of this).
    double v0 = 0.0;
    double origin_u = 0.0;
    double low_u = 0.0, high_u = 0.0;
    std::int64_t first_u = 0, last_u = -1;  // the pixels holding the segment's ends
    std::int64_t from = 0, to = -1;         // the pieces that may shade pixels of the raster
    // A pixel belongs to the piece its centre's foot on the segment falls in: at most `k`
    // pieces before or after its own.
    std::int64_t k = 0;

    double v_at(std::int64_t u) const { return v0 + slope * static_cast<double>(u); }
    // The pixels across piece u within `half_span` of the segment, measured across it.
    void across(std::int64_t u, double half_span, std::int64_t& lo, std::int64_t& hi) const {
        const double v = v_at(u);
        lo = ceil_of(v - half_span);
        hi = floor_of(v + half_span);
    }
    // The pieces in [first, last] across which pixel `across_index` lies within `half_span`.
    bool pieces_near(std::int64_t across_index, double half_span, std::int64_t first,
                     std::int64_t last, std::int64_t& lo, std::int64_t& hi) const {
        const double v = static_cast<double>(across_index);
        if (slope == 0.0) {
            if (std::abs(v - v0) > half_span) return false;
            lo = first;
            hi = last;
            return first <= last;
        }
        const double e0 = (v - half_span - v0) / slope, e1 = (v + half_span - v0) / slope;
        lo = std::max(first, ceil_of(std::min(e0, e1)));
        hi = std::min(last, floor_of(std::max(e0, e1)));
        return lo <= hi;
    }
};

Pieces pieces_of(const Segment& s, const PixelRaster& raster, double reach) {
    Pieces p;
    p.along_x = std::abs(s.qx - s.px) >= std::abs(s.qy - s.py);
    p.a_u = p.along_x ? s.px : s.py;
    const double a_v = p.along_x ? s.py : s.px;
    p.b_u = p.along_x ? s.qx : s.qy;
    const double b_v = p.along_x ? s.qy : s.qx;
    if (!(std::abs(p.b_u - p.a_u) > 1e-9)) return p;  // no length: the drawing shades nothing
    p.origin_u = p.along_x ? raster.left : raster.top;
    const double origin_v = p.along_x ? raster.top : raster.left;
    p.slope = (b_v - a_v) / (p.b_u - p.a_u);
    p.stretch = std::sqrt(1.0 + p.slope * p.slope);
    // Pixel centres lie half a pixel into their pixels.
    p.v0 = a_v + p.slope * (p.origin_u + 0.5 - p.a_u) - origin_v - 0.5;
    const double spread = reach * std::abs(p.slope) / p.stretch + float_slack;
    p.k = floor_of(spread + 0.5);
    p.low_u = std::min(p.a_u, p.b_u);
    p.high_u = std::max(p.a_u, p.b_u);
    p.first_u = floor_of(p.low_u - p.origin_u);
    p.last_u = floor_of(p.high_u - p.origin_u);
    // Pieces farther beyond the raster shade none of its pixels.
    const auto count_u = static_cast<std::int64_t>(p.along_x ? raster.columns : raster.rows);
    p.from = std::max(p.first_u, -p.k - 1);
    p.to = std::min(p.last_u, count_u + p.k);
    return p;
}

class LineCover {
public:
    LineCover(const ScreenMap& map, const PixelRaster& raster, float line_width,
              double origin_x, double origin_y, std::vector<std::uint64_t>& shaded,
              CoveredLine& out)
        : map_(map), raster_(raster), half_(0.5 * std::max(line_width, 0.0f)),
          origin_x_(origin_x), origin_y_(origin_y), shaded_(raster, shaded), out_(out) {}

    void add(double px, double py, double qx, double qy) {
        const auto keep_near = [](double v, double size) {
            return std::clamp(v, -far_off, size + far_off);
        };
        segments_.push_back({keep_near(px, raster_.width), keep_near(py, raster_.height),
                             keep_near(qx, raster_.width), keep_near(qy, raster_.height)});
    }

    void finish() {
        for (const Segment& s : segments_) shade(s);
        close_gaps();
        put_solid();
        for (const Segment& s : segments_) cut(s);
    }

private:
    // The pixels a segment shades fully: those within the half width of it, across a piece
    // whose neighbours within reach along it lie on the segment, not past its ends, and so do
    // those of the next piece (close_gaps counts on the pixels beside these being shaded).
    void shade(const Segment& s) {
        const Pieces p = pieces_of(s, raster_, half_ + 1.0);
        const double core = half_ * p.stretch - float_slack;
        if (!(core > 0.0)) return;
        const std::int64_t from = std::max(p.from, p.first_u + p.k + 2);
        const std::int64_t to = std::min(p.to, p.last_u - p.k - 2);
        if (from > to) return;
        if (!p.along_x) {
            for (std::int64_t u = from; u <= to; ++u) {
                std::int64_t lo, hi;
                p.across(u, core, lo, hi);
                shaded_.shade(u, lo, hi);
            }
            return;
        }
        // Row by row: the pieces (columns) across which the row lies within the half width.
        const std::int64_t top = ceil_of(std::min(p.v_at(from), p.v_at(to)) - core);
        const std::int64_t bottom = floor_of(std::max(p.v_at(from), p.v_at(to)) + core);
        for (std::int64_t r = std::max<std::int64_t>(top, 0);
             r <= std::min(bottom, shaded_.rows() - 1); ++r) {
            std::int64_t lo, hi;
            if (p.pieces_near(r, core, from, to, lo, hi)) shaded_.shade(r, lo, hi);
        }
    }

    // The pieces of a segment that shade a pixel not shaded fully.
    void cut(const Segment& s) {
        const Pieces p = pieces_of(s, raster_, half_ + 1.0);
        if (p.from > p.to) return;
        // Across the segment a pixel is shaded while its centre lies nearer than the half
        // width and the fringe.
        const double reach = (half_ + 1.0) * p.stretch + float_slack;
        // The pieces (counted from p.from) with a pixel not shaded fully, in order.
        fresh_.clear();
        if (p.along_x) {
            // Row by row, the columns across which a row's pixel is not shaded fully.
            clear_.assign(static_cast<std::size_t>(shaded_.words()), 0);
            const std::int64_t top = ceil_of(std::min(p.v_at(p.from), p.v_at(p.to)) - reach);
            const std::int64_t bottom = floor_of(std::max(p.v_at(p.from), p.v_at(p.to)) + reach);
            for (std::int64_t r = std::max<std::int64_t>(top, 0);
                 r <= std::min(bottom, shaded_.rows() - 1); ++r) {
                std::int64_t lo, hi;
                if (p.pieces_near(r, reach, p.from, p.to, lo, hi))
                    shaded_.gather_clear(r, lo, hi, clear_.data());
            }
            for (std::size_t w = 0; w < clear_.size(); ++w) {
                for (std::uint64_t bits = clear_[w]; bits != 0; bits &= bits - 1) {
                    const auto u = static_cast<std::int64_t>(64 * w) + std::countr_zero(bits);
                    fresh_.push_back(u - p.from);
                }
            }
        } else {
            for (std::int64_t u = p.from; u <= p.to; ++u) {
                std::int64_t lo, hi;
                p.across(u, reach, lo, hi);
                if (shaded_.any_clear(u, lo, hi)) fresh_.push_back(u - p.from);
            }
        }
        // A piece is drawn when a pixel it may shade is not shaded fully: one `k` pieces on,
        // or in a short gap between drawn ones. Each run of drawn pieces is put out as one.
        const std::int64_t count = p.to - p.from + 1;
        std::int64_t run_first = 0, run_last = -1;
        for (const std::int64_t i : fresh_) {
            const std::int64_t lo = std::max<std::int64_t>(i - p.k, 0);
            const std::int64_t hi = std::min(i + p.k, count - 1);
            if (run_last >= 0 && lo - run_last - 1 < least_gap) {
                run_last = std::max(run_last, hi);
                continue;
            }
            if (run_last >= 0) put_run(s, p, run_first, run_last);
            run_first = lo;
            run_last = hi;
        }
        if (run_last >= 0) put_run(s, p, run_first, run_last);
    }

    // Pieces [i, j] (counted from p.from), as the two ends of the run.
    void put_run(const Segment& s, const Pieces& p, std::int64_t i, std::int64_t j) {
        const double base = p.origin_u + static_cast<double>(p.from);
        const double start = std::max(p.low_u, base + static_cast<double>(i));
        const double end = std::min(p.high_u, base + static_cast<double>(j + 1));
        // As fractions of the way from the segment's start to its end.
        put_point(s, (start - p.a_u) / (p.b_u - p.a_u));
        put_point(s, (end - p.a_u) / (p.b_u - p.a_u));
    }

    // The point a fraction t of the way along the segment, in data space less the origin.
    void put_point(const Segment& s, double t) {
        t = std::clamp(t, 0.0, 1.0);
        const double sx = s.px + t * (s.qx - s.px);
        const double sy = s.py + t * (s.qy - s.py);
        out_.pieces.push_back(static_cast<float>(map_.x0 + sx / map_.x_scale - origin_x_));
        out_.pieces.push_back(static_cast<float>(map_.y0 + sy / map_.y_scale - origin_y_));
    }

    // A pixel between fully shaded ones, one or two in a column, lies beside one of them, which
    // a segment shades fully away from its ends: that segment shades it too, if not fully, and
    // it is filled.
    void close_gaps() {
        const std::int64_t rows = shaded_.rows(), words = shaded_.words();
        if (rows < 3) return;
        // Rows r - 2 .. r + 2 as they were, before any was filled.
        std::vector<std::uint64_t>& before = clear_;
        before.assign(static_cast<std::size_t>(5 * words), 0);
        const auto kept = [&](std::int64_t r) {
            return &before[static_cast<std::size_t>(((r % 5) + 5) % 5 * words)];
        };
        const auto load = [&](std::int64_t r) {
            std::uint64_t* to = kept(r);
            if (r < 0 || r >= rows) {
                std::fill(to, to + words, 0);
            } else {
                std::copy(shaded_.row(r), shaded_.row(r) + words, to);
            }
        };
        for (std::int64_t r = -2; r <= 2; ++r) load(r);
        for (std::int64_t r = 0; r < rows; ++r) {
            const std::uint64_t* up2 = kept(r - 2);
            const std::uint64_t* up1 = kept(r - 1);
            const std::uint64_t* down1 = kept(r + 1);
            const std::uint64_t* down2 = kept(r + 2);
            std::uint64_t* row = shaded_.row(r);
            for (std::int64_t w = 0; w < words; ++w)
                row[w] |= (up1[w] & down1[w]) | (up1[w] & down2[w]) | (up2[w] & down1[w]);
            load(r + 3);  // takes the place of r - 2
        }
    }

    // The fully shaded pixels for the fill: each column's first and one past its last, then
    // the rows of bits.
    void put_solid() {
        const std::int64_t columns = shaded_.columns(), rows = shaded_.rows();
        const std::int64_t words = shaded_.words();
        std::vector<std::uint32_t>& solid = out_.solid;
        solid.assign(static_cast<std::size_t>(2 * columns), 0);
        // The first row of each column, then the last, by the rows it is set in first.
        std::vector<std::uint64_t>& seen = clear_;
        for (const bool downwards : {true, false}) {
            seen.assign(static_cast<std::size_t>(words), 0);
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t r = downwards ? i : rows - 1 - i;
                const std::uint64_t* row = shaded_.row(r);
                for (std::int64_t w = 0; w < words; ++w) {
                    std::uint64_t fresh = row[w] & ~seen[static_cast<std::size_t>(w)];
                    seen[static_cast<std::size_t>(w)] |= fresh;
                    while (fresh != 0) {
                        const std::int64_t c = 64 * w + std::countr_zero(fresh);
                        fresh &= fresh - 1;
                        solid[static_cast<std::size_t>(2 * c + (downwards ? 0 : 1))] =
                            static_cast<std::uint32_t>(downwards ? r : r + 1);
                        out_.any_solid = true;
                    }
                }
            }
        }
        if (!out_.any_solid) return;
        solid.reserve(solid.size() + static_cast<std::size_t>(2 * rows * words));
        for (std::int64_t r = 0; r < rows; ++r) {
            const std::uint64_t* row = shaded_.row(r);
            for (std::int64_t w = 0; w < words; ++w) {
                solid.push_back(static_cast<std::uint32_t>(row[w]));
                solid.push_back(static_cast<std::uint32_t>(row[w] >> 32));
            }
        }
    }

    const ScreenMap& map_;
    const PixelRaster& raster_;
    double half_;
    double origin_x_, origin_y_;
    ShadedPixels shaded_;
    CoveredLine& out_;
    std::vector<Segment> segments_;
    std::vector<std::int64_t> fresh_;
    std::vector<std::uint64_t> clear_;
};

}  // namespace

void cover_line(const double* x, const double* y, const std::size_t* indices, std::size_t count,
                const ScreenMap& map, const PixelRaster& raster, float line_width,
                double origin_x, double origin_y, std::vector<std::uint64_t>& shaded,
                CoveredLine& out) {
    out.solid.clear();
    out.pieces.clear();
    out.any_solid = false;
    if (raster.columns == 0 || raster.rows == 0) return;
    LineCover cover(map, raster, line_width, origin_x, origin_y, shaded, out);
    for_each_polyline_segment(
        x, y, indices, count, map,
        [&](double ax, double ay, double bx, double by) { cover.add(ax, ay, bx, by); }, [] {});
    cover.finish();
}

}  // namespace quorvel
