#include "ui/interaction/nearest_point.hpp"

#include <algorithm>
#include <cmath>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/window/cursor_readout.hpp"

namespace quorvel {
namespace {

// Points per block of the y-range index: small enough that a block near the cursor is cheap
// to scan, large enough that the walk over blocks is short.
constexpr std::size_t block_size = 64;
// An index entry not used for this many searches is dropped.
constexpr std::uint64_t idle_searches = 600;

// Data to window pixels for one axes, exactly as the plain scan computes it: ratios in
// double, positions in float. Every step is monotone, which the block bounds rely on.
struct Mapping {
    double xmin, xspan, ymin, yspan;
    float vx, vy, w, h;
    float cx, cy;

    float sx(double x) const { return vx + static_cast<float>((x - xmin) / xspan) * w; }
    float sy(double y) const { return vy + static_cast<float>(1.0 - (y - ymin) / yspan) * h; }
    static float length(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }
};

struct Best {
    bool found = false;
    float d = std::numeric_limits<float>::max();
    std::size_t i = 0;
    float sx = 0.0f, sy = 0.0f;
    std::size_t read = 0;  // points whose distance was worked out

    // The plain scan keeps the first strictly nearer point, i.e. the lowest index among equals.
    bool beats(float d2, std::size_t i2) const {
        return d2 < d || (found && d2 == d && i2 < i);
    }
    // Whether nothing at distance >= bound with index >= first can beat the best.
    bool excludes(float bound, std::size_t first) const {
        return found && (bound > d || (bound == d && first > i));
    }
};

// Scans positions [from, to), position p being sample at(p).
template <typename At>
void scan_at(const Mapping& m, const double* x, const double* y, std::size_t from, std::size_t to,
             Best& best, At at) {
    best.read += to - from;
    for (std::size_t p = from; p < to; ++p) {
        const std::size_t i = at(p);
        const float sx = m.sx(x[i]);
        const float sy = m.sy(y[i]);
        const float d = Mapping::length(m.cx - sx, m.cy - sy);
        if (best.beats(d, i)) {
            best.found = true;
            best.d = d;
            best.i = i;
            best.sx = sx;
            best.sy = sy;
        }
    }
}

void scan(const Mapping& m, const double* x, const double* y, std::size_t from, std::size_t to,
          Best& best) {
    scan_at(m, x, y, from, to, best, [](std::size_t p) { return p; });
}

// Distance of the cursor to a screen interval along one axis; 0 inside it. The ends may come
// in either order (an axis shown upside down maps the higher value lower).
float gap(float c, float a, float b) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    return c < lo ? lo - c : c > hi ? c - hi : 0.0f;
}

// Samples in the order of their x: a sorted run of the line (positions are indices), or the
// whole line through its x order (positions index `order`).
struct XWalk {
    const std::uint32_t* order = nullptr;
    std::size_t begin = 0, end = 0;  // positions
    std::size_t first_block = 0;

    std::size_t at(std::size_t p) const { return order != nullptr ? order[p] : p; }
};

// Walks the blocks of one x walk outward from the cursor's x.
void search_walk(const Mapping& m, const NearestPointSearch::SeriesIndex& idx, const XWalk& walk,
                 Best& best) {
    const double* x = idx.x;
    const double* y = idx.y;
    const std::size_t begin = walk.begin;
    const std::size_t end = walk.end;
    const std::size_t blocks = (end - begin + block_size - 1) / block_size;
    // The first position whose screen x is at or right of the cursor.
    std::size_t lo = begin, hi = end;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m.sx(x[walk.at(mid)]) < m.cx)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::size_t b0 = std::min((lo - begin) / block_size, blocks - 1);
    // In a sorted run a block right of another holds higher indices, which lose a tie; in x
    // order any block may hold the lowest.
    const bool indices_grow = walk.order == nullptr;
    const auto beyond = [&](float bound, std::size_t first) {
        return indices_grow ? best.excludes(bound, first) : (best.found && bound > best.d);
    };

    // Returns false once this block, and every block farther out, is too far in x alone.
    auto visit = [&](std::size_t b, bool going_right) {
        const std::size_t first = begin + b * block_size;
        const std::size_t last = std::min(end, first + block_size) - 1;
        const float dx = gap(m.cx, m.sx(x[walk.at(first)]), m.sx(x[walk.at(last)]));
        const float bound_x = Mapping::length(dx, 0.0f);
        if (going_right ? beyond(bound_x, walk.at(first)) : (best.found && bound_x > best.d))
            return false;
        const double ymin = idx.block_ymin[walk.first_block + b];
        const double ymax = idx.block_ymax[walk.first_block + b];
        if (!(ymin <= ymax)) return true;  // no finite-or-infinite y in the block
        const float dy = gap(m.cy, m.sy(ymax), m.sy(ymin));
        if (beyond(Mapping::length(dx, dy), walk.at(first))) return true;
        scan_at(m, x, y, first, last + 1, best, [&](std::size_t p) { return walk.at(p); });
        return true;
    };
    for (std::size_t b = b0; b < blocks; ++b)
        if (!visit(b, true)) break;
    for (std::size_t b = b0; b-- > 0;)
        if (!visit(b, false)) break;
}

// Searches every run in order, or the line in its x order: a run's blocks are bounded against
// the best point of the runs before it, so that one whose x lies far from the cursor costs a
// binary search.
void search_indexed(const Mapping& m, const NearestPointSearch::SeriesIndex& idx, Best& best) {
    if (!idx.order.empty()) {
        search_walk(m, idx, {idx.order.data(), 0, idx.order.size(), 0}, best);
        return;
    }
    for (std::size_t r = 0; r < idx.runs.size(); ++r)
        search_walk(m, idx, {nullptr, idx.runs[r].first, idx.runs[r].end(), idx.run_blocks[r]},
                    best);
}

// The NaN-free y range of each block of `block_size` positions of a walk, appended to the
// index.
void add_block_ranges(NearestPointSearch::SeriesIndex& idx, const XWalk& walk) {
    for (std::size_t first = walk.begin; first < walk.end; first += block_size) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -std::numeric_limits<double>::infinity();
        const std::size_t end = std::min(walk.end, first + block_size);
        bool any = false;
        for (std::size_t p = first; p < end; ++p) {
            const double v = idx.y[walk.at(p)];
            if (std::isnan(v)) continue;
            any = true;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        idx.block_ymin.push_back(any ? lo : 1.0);
        idx.block_ymax.push_back(any ? hi : 0.0);
    }
}

}  // namespace

bool NearestPointSearch::slope_at(const std::vector<double>& x, const std::vector<double>& y,
                                  std::size_t i, double& slope) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2 || i >= n) return false;
    const std::size_t a = i == 0 ? 0 : i - 1;
    const std::size_t b = i + 1 < n ? i + 1 : i;
    const double dx = x[b] - x[a];
    if (!(std::fabs(dx) > 1e-30)) return false;
    slope = (y[b] - y[a]) / dx;
    return true;
}

NearestPointSearch::SeriesIndex* NearestPointSearch::index_for(
    const Series& series, const std::vector<double>& x, const std::vector<double>& y,
    std::size_t n) const {
    // Only data the renderer has taken as it is can be indexed: anything dirty may still change.
    if (series.dirty || series.upload_stamp() == 0) {
        index_.erase(&series);
        return nullptr;
    }
    SeriesIndex& idx = index_[&series];
    idx.last_used = calls_;
    if (idx.x == x.data() && idx.y == y.data() && idx.n == n && idx.stamp == series.upload_stamp()) {
        if (idx.order_due) build_order(idx);
        return &idx;
    }
    idx.x = x.data();
    idx.y = y.data();
    idx.n = n;
    idx.stamp = series.upload_stamp();
    idx.block_ymin.clear();
    idx.block_ymax.clear();
    idx.run_blocks.clear();
    idx.order.clear();
    idx.order_due = false;
    idx.line_blocks.clear();
    // Runs shorter than a few blocks on average: the walk would cost about what a scan does,
    // so the line is walked in the order of its x instead.
    if (sorted_runs(x.data(), n, n / (4 * block_size) + 1, idx.runs)) {
        for (const SortedRun& run : idx.runs) {
            idx.run_blocks.push_back(idx.block_ymin.size());
            add_block_ranges(idx, {nullptr, run.first, run.end(), 0});
        }
        return &idx;
    }
    idx.runs.clear();
    idx.runs.shrink_to_fit();
    // Sorting costs tens of plain scans: a line that changes from frame to frame (a live
    // stream, values being typed) is scanned, and sorted once it is seen unchanged.
    idx.order_due = n <= std::numeric_limits<std::uint32_t>::max();
    return &idx;
}

void NearestPointSearch::build_order(SeriesIndex& idx) const {
    idx.order_due = false;
    const double* x = idx.x;
    const double* y = idx.y;
    const std::size_t n = idx.n;
    // Samples without a finite x are never the nearest. Samples of equal x are ordered by y,
    // so that the blocks of a column of them (coarse x, a path that comes back) stay short.
    struct Key {
        double x, y;
        std::uint32_t i;
        bool operator<(const Key& o) const {
            return x != o.x ? x < o.x : y != o.y ? y < o.y : i < o.i;
        }
    };
    std::vector<Key> keyed;
    keyed.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) continue;
        const double v = std::isnan(y[i]) ? std::numeric_limits<double>::infinity() : y[i];
        keyed.push_back({x[i], v, static_cast<std::uint32_t>(i)});
    }
    std::sort(keyed.begin(), keyed.end());
    idx.order.resize(keyed.size());
    for (std::size_t p = 0; p < keyed.size(); ++p) idx.order[p] = keyed[p].i;
    add_block_ranges(idx, {idx.order.data(), 0, idx.order.size(), 0});
}

const std::vector<NearestPointSearch::Bounds>* NearestPointSearch::line_blocks(
    const Series& series, const std::vector<double>& x, const std::vector<double>& y,
    std::size_t n) const {
    SeriesIndex* idx = index_for(series, x, y, n);
    if (idx == nullptr) return nullptr;
    if (!idx->line_blocks.empty() || n == 0) return &idx->line_blocks;
    constexpr double inf = std::numeric_limits<double>::infinity();
    idx->line_blocks.reserve(n / line_block_size + 1);
    for (std::size_t first = 0;; first += line_block_size) {
        Bounds b{inf, -inf, inf, -inf};
        const std::size_t last = std::min(n - 1, first + line_block_size);
        for (std::size_t i = first; i <= last; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
            b.x_min = std::min(b.x_min, x[i]);
            b.x_max = std::max(b.x_max, x[i]);
            b.y_min = std::min(b.y_min, y[i]);
            b.y_max = std::max(b.y_max, y[i]);
        }
        idx->line_blocks.push_back(b);
        if (last == n - 1) break;
    }
    return &idx->line_blocks;
}

NearestPointResult NearestPointSearch::find(const CursorReadout& cursor,
                                            const Figure& figure) const {
    return find(cursor, figure, KnownLimits{});
}

NearestPointResult NearestPointSearch::find(const CursorReadout& cursor, const Figure& figure,
                                            const KnownLimits& known) const {
    NearestPointResult result;
    points_read_ = 0;
    if (!cursor.valid) return result;
    ++calls_;
    const float cx = static_cast<float>(cursor.screen_x);
    const float cy = static_cast<float>(cursor.screen_y);
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        const Rect& v = axes->viewport;
        if (!(v.x <= cx && cx <= v.x + v.w && v.y <= cy && cy <= v.y + v.h)) continue;
        const bool is_known = axes.get() == known.axes;
        const AxisLimits xl = is_known ? known.x : axes->x_limits();
        const AxisLimits yl = is_known ? known.y : axes->y_limits();
        Mapping m{xl.min, xl.max - xl.min, yl.min, yl.max - yl.min, v.x, v.y, v.w, v.h, cx, cy};
        if (m.xspan == 0.0) m.xspan = 1.0;
        if (m.yspan == 0.0) m.yspan = 1.0;
        // The block walk needs screen x to grow with data x.
        const bool monotone = m.xspan > 0.0 && m.w >= 0.0f;
        for (const auto& owned : axes->series()) {
            const Series* s = owned.get();
            if (s == nullptr || !s->visible) continue;
            const std::vector<double>* xs = nullptr;
            const std::vector<double>* ys = nullptr;
            if (!point_arrays(s, xs, ys)) continue;
            const std::size_t n = std::min(xs->size(), ys->size());
            if (n == 0) continue;
            Best best;
            const SeriesIndex* idx = monotone ? index_for(*s, *xs, *ys, n) : nullptr;
            if (idx != nullptr && (!idx->runs.empty() || !idx->order.empty()))
                search_indexed(m, *idx, best);
            else
                scan(m, xs->data(), ys->data(), 0, n, best);
            points_read_ += best.read;
            if (!best.found || !(best.d < result.distance)) continue;
            result.found = true;
            result.series = s;
            result.point_index = best.i;
            result.data_x = (*xs)[best.i];
            result.data_y = (*ys)[best.i];
            result.screen_x = best.sx;
            result.screen_y = best.sy;
            result.distance = best.d;
            result.has_slope = slope_at(*xs, *ys, best.i, result.slope);
            if (!result.has_slope) result.slope = 0.0;
            result.steps = sample_steps(s, best.i, xl, yl, v);
        }
    }
    if (calls_ % idle_searches == 0)
        std::erase_if(index_, [this](const auto& entry) {
            return entry.second.last_used + idle_searches < calls_;
        });
    return result;
}

}  // namespace quorvel
