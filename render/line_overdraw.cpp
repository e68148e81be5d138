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

// Indices [first, last] of pixels along one side of the raster; empty while first > last.
struct PixelRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// Which pixels of the raster are shaded fully, a column of 64-bit words each.
class ShadedPixels {
public:
    ShadedPixels(const PixelRaster& raster, std::vector<std::uint64_t>& bits)
        : columns_(static_cast<std::int64_t>(raster.columns)),
          rows_(static_cast<std::int64_t>(raster.rows)),
          words_(static_cast<std::int64_t>((raster.rows + 63) / 64)), bits_(bits) {
        bits_.assign(raster.columns * static_cast<std::size_t>(words_), 0);
    }

    std::int64_t columns() const { return columns_; }
    std::int64_t rows() const { return rows_; }

    // Whether every pixel of column (`along_x`, else row) u in `range` across it is shaded
    // fully; pixels beyond the raster are never drawn and count as shaded.
    bool full(bool along_x, std::int64_t u, PixelRange range) const {
        if (!inside(u, along_x ? columns_ : rows_)) return true;
        if (!clip(range, along_x ? rows_ : columns_)) return true;
        if (!along_x) {
            for (std::int64_t c = range.first; c <= range.last; ++c)
                if (((word(c, u) >> (u % 64)) & 1u) == 0) return false;
            return true;
        }
        const std::uint64_t* column = &bits_[static_cast<std::size_t>(u * words_)];
        for (std::int64_t w = range.first / 64; w <= range.last / 64; ++w) {
            const std::uint64_t wanted = mask(w, range);
            if ((column[w] & wanted) != wanted) return false;
        }
        return true;
    }

    void shade(bool along_x, std::int64_t u, PixelRange range) {
        if (!inside(u, along_x ? columns_ : rows_)) return;
        if (!clip(range, along_x ? rows_ : columns_)) return;
        if (!along_x) {
            for (std::int64_t c = range.first; c <= range.last; ++c)
                word(c, u) |= std::uint64_t{1} << (u % 64);
            return;
        }
        std::uint64_t* column = &bits_[static_cast<std::size_t>(u * words_)];
        for (std::int64_t w = range.first / 64; w <= range.last / 64; ++w) column[w] |= mask(w, range);
    }

    // Column c's words.
    const std::uint64_t* column(std::int64_t c) const {
        return &bits_[static_cast<std::size_t>(c * words_)];
    }
    std::uint64_t* column(std::int64_t c) { return &bits_[static_cast<std::size_t>(c * words_)]; }
    std::int64_t words() const { return words_; }

private:
    static bool inside(std::int64_t u, std::int64_t count) { return u >= 0 && u < count; }
    static bool clip(PixelRange& range, std::int64_t count) {
        range.first = std::max<std::int64_t>(range.first, 0);
        range.last = std::min<std::int64_t>(range.last, count - 1);
        return range.first <= range.last;
    }
    std::uint64_t& word(std::int64_t c, std::int64_t r) {
        return bits_[static_cast<std::size_t>(c * words_ + r / 64)];
    }
    std::uint64_t word(std::int64_t c, std::int64_t r) const {
        return bits_[static_cast<std::size_t>(c * words_ + r / 64)];
    }
    // The bits of word w that `range` holds.
    static std::uint64_t mask(std::int64_t w, const PixelRange& range) {
        const std::int64_t from = std::max(range.first - 64 * w, std::int64_t{0});
        const std::int64_t to = std::min(range.last - 64 * w, std::int64_t{63});
        const std::uint64_t upto =
            to == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
        return upto & ~((std::uint64_t{1} << from) - 1);
    }

    std::int64_t columns_;
    std::int64_t rows_;
    std::int64_t words_;
    std::vector<std::uint64_t>& bits_;
};

// A segment of the polyline in viewport pixels, its ends kept as the line drawing keeps them.
struct Segment {
    double px, py, qx, qy;
    bool joins;  // it starts where the segment before it ends
};

// A segment cut into pieces a pixel long along its longer side u (x for a flat segment, y
// for a steep one); v is the other side.
struct Pieces {
    bool along_x = true;
    double a_u = 0.0, a_v = 0.0, b_u = 0.0;
    double slope = 0.0;    // dv / du, at most 1 in size
    double stretch = 1.0;  // length of the segment per pixel of u
    double origin_u = 0.0, origin_v = 0.0;
    double low_u = 0.0, high_u = 0.0;
    std::int64_t first_u = 0, last_u = -1;  // the pixels holding the segment's ends
    std::int64_t from = 0, to = -1;         // the pieces that may shade pixels of the raster
    // A pixel belongs to the piece its centre's foot on the segment falls in: at most `k`
    // pieces before or after its own.
    std::int64_t k = 0;

    // The pixels across piece u whose centres lie within `half_span` of the segment, measured
    // across it.
    PixelRange across(std::int64_t u, double half_span) const {
        const double centre = origin_u + static_cast<double>(u) + 0.5;
        const double v = a_v + slope * (centre - a_u);
        return {static_cast<std::int64_t>(std::ceil(v - half_span - origin_v - 0.5)),
                static_cast<std::int64_t>(std::floor(v + half_span - origin_v - 0.5))};
    }
};

Pieces pieces_of(const Segment& s, const PixelRaster& raster, std::int64_t count_x,
                 std::int64_t count_y, double reach) {
    Pieces p;
    p.along_x = std::abs(s.qx - s.px) >= std::abs(s.qy - s.py);
    p.a_u = p.along_x ? s.px : s.py;
    p.a_v = p.along_x ? s.py : s.px;
    const double b_u = p.along_x ? s.qx : s.qy;
    const double b_v = p.along_x ? s.qy : s.qx;
    p.b_u = b_u;
    if (!(std::abs(b_u - p.a_u) > 1e-9)) return p;  // no length: the drawing shades nothing
    p.origin_u = p.along_x ? raster.left : raster.top;
    p.origin_v = p.along_x ? raster.top : raster.left;
    p.slope = (b_v - p.a_v) / (b_u - p.a_u);
    p.stretch = std::sqrt(1.0 + p.slope * p.slope);
    const double spread = reach * std::abs(p.slope) / p.stretch + float_slack;
    p.k = static_cast<std::int64_t>(std::floor(spread + 0.5));
    p.low_u = std::min(p.a_u, b_u);
    p.high_u = std::max(p.a_u, b_u);
    p.first_u = static_cast<std::int64_t>(std::floor(p.low_u - p.origin_u));
    p.last_u = static_cast<std::int64_t>(std::floor(p.high_u - p.origin_u));
    // Pieces farther beyond the raster shade none of its pixels.
    const std::int64_t count_u = p.along_x ? count_x : count_y;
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

    void add(double px, double py, double qx, double qy, bool joins) {
        const auto keep_near = [](double v, double size) {
            return std::clamp(v, -far_off, size + far_off);
        };
        segments_.push_back({keep_near(px, raster_.width), keep_near(py, raster_.height),
                             keep_near(qx, raster_.width), keep_near(qy, raster_.height),
                             joins});
    }

    void finish() {
        // The pixels some segment shades fully: those within the half width of it, across a
        // piece whose neighbours within reach along it lie on the segment, not past its ends.
        for (const Segment& s : segments_) {
            const Pieces p = pieces_of(s, raster_, shaded_.columns(), shaded_.rows(), half_ + 1.0);
            const double core = half_ * p.stretch - float_slack;
            if (!(core > 0.0)) continue;
            const std::int64_t from = std::max(p.from, p.first_u + p.k + 1);
            const std::int64_t to = std::min(p.to, p.last_u - p.k - 1);
            for (std::int64_t u = from; u <= to; ++u) shaded_.shade(p.along_x, u, p.across(u, core));
        }
        close_gaps();
        put_solid();
        joined_ = false;
        for (const Segment& s : segments_) cut(s);
    }

private:
    // The pieces of a segment that shade a pixel not shaded fully.
    void cut(const Segment& s) {
        if (!s.joins) joined_ = false;
        const Pieces p = pieces_of(s, raster_, shaded_.columns(), shaded_.rows(), half_ + 1.0);
        if (p.from > p.to) {
            joined_ = false;
            return;
        }
        // Across the segment a pixel is shaded while its centre lies nearer than the half
        // width and the fringe.
        const double reach = (half_ + 1.0) * p.stretch + float_slack;
        const std::size_t count = static_cast<std::size_t>(p.to - p.from + 1);
        fresh_.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t u = p.from + static_cast<std::int64_t>(i);
            fresh_[i] = !shaded_.full(p.along_x, u, p.across(u, reach));
        }
        // A piece is drawn when a pixel it may shade is not shaded fully: one `k` pieces on.
        const auto k = static_cast<std::size_t>(p.k);
        drawn_.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            if (!fresh_[i]) continue;
            const std::size_t lo = i >= k ? i - k : 0;
            const std::size_t hi = std::min(count - 1, i + k);
            std::fill(drawn_.begin() + static_cast<std::ptrdiff_t>(lo),
                      drawn_.begin() + static_cast<std::ptrdiff_t>(hi + 1), 1);
        }
        std::size_t last = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (!drawn_[i]) continue;
            if (last != count && i > last + 1 && static_cast<std::int64_t>(i - last - 1) < least_gap)
                std::fill(drawn_.begin() + static_cast<std::ptrdiff_t>(last + 1),
                          drawn_.begin() + static_cast<std::ptrdiff_t>(i), 1);
            last = i;
        }
        put_pieces(s, p);
    }

    // The drawn pieces, a run at a time, in the segment's direction.
    void put_pieces(const Segment& s, const Pieces& p) {
        const std::size_t count = drawn_.size();
        const bool forward = p.b_u >= p.a_u;
        runs_.clear();
        for (std::size_t i = 0; i < count;) {
            if (!drawn_[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < count && drawn_[j + 1]) ++j;
            const double base = p.origin_u + static_cast<double>(p.from);
            const double start = std::max(p.low_u, base + static_cast<double>(i));
            const double end = std::min(p.high_u, base + static_cast<double>(j + 1));
            // As fractions of the way from the segment's start to its end.
            const double t0 = (start - p.a_u) / (p.b_u - p.a_u);
            const double t1 = (end - p.a_u) / (p.b_u - p.a_u);
            runs_.push_back(forward ? Run{t0, t1} : Run{t1, t0});
            i = j + 1;
        }
        if (!forward) std::reverse(runs_.begin(), runs_.end());
        std::vector<float>& points = out_.pieces;
        for (const Run& run : runs_) {
            if (!(run.from <= 0.0 && joined_)) {
                if (!points.empty() && !std::isnan(points.back())) {
                    points.push_back(std::numeric_limits<float>::quiet_NaN());
                    points.push_back(std::numeric_limits<float>::quiet_NaN());
                }
                put_point(s, run.from);
            }
            put_point(s, run.to);
            joined_ = false;
        }
        joined_ = !runs_.empty() && runs_.back().to >= 1.0;
    }

    struct Run {
        double from, to;  // fractions of the way along the segment
    };

    // The point a fraction t of the way along the segment, in data space less the origin.
    void put_point(const Segment& s, double t) {
        t = std::clamp(t, 0.0, 1.0);
        const double sx = s.px + t * (s.qx - s.px);
        const double sy = s.py + t * (s.qy - s.py);
        out_.pieces.push_back(static_cast<float>(map_.x0 + sx / map_.x_scale - origin_x_));
        out_.pieces.push_back(static_cast<float>(map_.y0 + sy / map_.y_scale - origin_y_));
    }

    // A pixel between fully shaded ones, one or two in a column, lies within a pixel of one of
    // them, and the segment shading it shades its own pixel too, if not fully: it is filled.
    void close_gaps() {
        const std::int64_t words = shaded_.words();
        column_.resize(static_cast<std::size_t>(words + 2));
        for (std::int64_t c = 0; c < shaded_.columns(); ++c) {
            std::uint64_t* bits = shaded_.column(c);
            std::copy(bits, bits + words, column_.begin() + 1);
            column_.front() = column_.back() = 0;
            for (std::int64_t w = 0; w < words; ++w) {
                const std::uint64_t before = column_[static_cast<std::size_t>(w)];
                const std::uint64_t b = column_[static_cast<std::size_t>(w + 1)];
                const std::uint64_t after = column_[static_cast<std::size_t>(w + 2)];
                // Bit i of up_k: pixel i - k is shaded; of down_k: pixel i + k.
                const std::uint64_t up1 = (b << 1) | (before >> 63);
                const std::uint64_t up2 = (b << 2) | (before >> 62);
                const std::uint64_t down1 = (b >> 1) | (after << 63);
                const std::uint64_t down2 = (b >> 2) | (after << 62);
                bits[w] = b | (up1 & down1) | (up1 & down2) | (up2 & down1);
            }
        }
    }

    // Each column's fully shaded pixels, for the fill.
    void put_solid() {
        const std::int64_t columns = shaded_.columns();
        std::vector<std::uint32_t>& solid = out_.solid;
        solid.assign(static_cast<std::size_t>(4 * columns), 0);
        for (std::int64_t c = 0; c < columns; ++c) {
            const std::uint64_t* words = shaded_.column(c);
            std::int64_t first = -1, last = -1;
            for (std::int64_t w = 0; w < shaded_.words(); ++w) {
                if (words[w] == 0) continue;
                if (first < 0) first = w;
                last = w;
            }
            if (first < 0) continue;
            const std::size_t at = static_cast<std::size_t>(4 * c);
            solid[at] = static_cast<std::uint32_t>(64 * first + std::countr_zero(words[first]));
            solid[at + 1] = static_cast<std::uint32_t>(64 * last + 64 - std::countl_zero(words[last]));
            solid[at + 2] = static_cast<std::uint32_t>(solid.size() - 4 * static_cast<std::size_t>(columns));
            for (std::int64_t w = first; w <= last; ++w) {
                solid.push_back(static_cast<std::uint32_t>(words[w]));
                solid.push_back(static_cast<std::uint32_t>(words[w] >> 32));
            }
            out_.any_solid = true;
        }
    }

    const ScreenMap& map_;
    const PixelRaster& raster_;
    double half_;
    double origin_x_, origin_y_;
    ShadedPixels shaded_;
    CoveredLine& out_;
    std::vector<Segment> segments_;
    std::vector<std::uint8_t> fresh_, drawn_;
    std::vector<std::uint64_t> column_;  // one column's words, with an empty one on each side
    std::vector<Run> runs_;
    bool joined_ = false;  // the last point put out is where the current segment starts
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
    bool have_previous = false, joins = false;
    double previous_x = 0.0, previous_y = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = indices[n];
        const double sx = i == kept_break ? 0.0 : (x[i] - map.x0) * map.x_scale;
        const double sy = i == kept_break ? 0.0 : (y[i] - map.y0) * map.y_scale;
        if (i == kept_break || !std::isfinite(sx) || !std::isfinite(sy)) {
            have_previous = false;
            continue;
        }
        if (have_previous) {
            cover.add(previous_x, previous_y, sx, sy, joins);
            joins = true;
        } else {
            joins = false;
        }
        previous_x = sx;
        previous_y = sy;
        have_previous = true;
    }
    cover.finish();
}

}  // namespace quorvel
