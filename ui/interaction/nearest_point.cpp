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

void scan(const Mapping& m, const double* x, const double* y, std::size_t from, std::size_t to,
          Best& best) {
    best.read += to - from;
    for (std::size_t i = from; i < to; ++i) {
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

// Distance of the cursor to a screen interval along one axis; 0 inside it.
float gap(float c, float lo, float hi) { return c < lo ? lo - c : c > hi ? c - hi : 0.0f; }

// Searches one sorted run, whose blocks start at block `first_block`.
void search_run(const Mapping& m, const NearestPointSearch::SeriesIndex& idx, const SortedRun& run,
                std::size_t first_block, Best& best) {
    const double* x = idx.x;
    const std::size_t begin = run.first;
    const std::size_t end = run.end();
    const std::size_t blocks = (run.count + block_size - 1) / block_size;
    const std::size_t k = static_cast<std::size_t>(
        std::partition_point(x + begin, x + end, [&](double v) { return m.sx(v) < m.cx; }) - x);
    const std::size_t b0 = std::min((k - begin) / block_size, blocks - 1);

    // Returns false once this block, and every block farther out, is too far in x alone.
    auto visit = [&](std::size_t b, bool going_right) {
        const std::size_t first = begin + b * block_size;
        const std::size_t last = std::min(end, first + block_size) - 1;
        const float dx = gap(m.cx, m.sx(x[first]), m.sx(x[last]));
        const float bound_x = Mapping::length(dx, 0.0f);
        if (going_right ? best.excludes(bound_x, first) : (best.found && bound_x > best.d))
            return false;
        const double ymin = idx.block_ymin[first_block + b];
        const double ymax = idx.block_ymax[first_block + b];
        if (!(ymin <= ymax)) return true;  // no finite-or-infinite y in the block
        const float dy = gap(m.cy, m.sy(ymax), m.sy(ymin));
        if (best.excludes(Mapping::length(dx, dy), first)) return true;
        scan(m, x, idx.y, first, last + 1, best);
        return true;
    };
    for (std::size_t b = b0; b < blocks; ++b)
        if (!visit(b, true)) break;
    for (std::size_t b = b0; b-- > 0;)
        if (!visit(b, false)) break;
}

// Searches every run in order: a run's blocks are bounded against the best point of the runs
// before it, so that one whose x lies far from the cursor costs a binary search.
void search_sorted(const Mapping& m, const NearestPointSearch::SeriesIndex& idx, Best& best) {
    for (std::size_t r = 0; r < idx.runs.size(); ++r)
        search_run(m, idx, idx.runs[r], idx.run_blocks[r], best);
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

const NearestPointSearch::SeriesIndex* NearestPointSearch::index_for(
    const Series& series, const std::vector<double>& x, const std::vector<double>& y,
    std::size_t n) const {
    // Only data the renderer has taken as it is can be indexed: anything dirty may still change.
    if (series.dirty || series.upload_stamp() == 0) {
        index_.erase(&series);
        return nullptr;
    }
    SeriesIndex& idx = index_[&series];
    idx.last_used = calls_;
    if (idx.x == x.data() && idx.y == y.data() && idx.n == n && idx.stamp == series.upload_stamp())
        return &idx;
    idx.x = x.data();
    idx.y = y.data();
    idx.n = n;
    idx.stamp = series.upload_stamp();
    idx.block_ymin.clear();
    idx.block_ymax.clear();
    idx.run_blocks.clear();
    // Runs shorter than a few blocks on average: the walk would cost about what a scan does.
    if (!sorted_runs(x.data(), n, n / (4 * block_size) + 1, idx.runs)) {
        idx.runs.clear();
        idx.runs.shrink_to_fit();
        return &idx;
    }
    for (const SortedRun& run : idx.runs) {
        idx.run_blocks.push_back(idx.block_ymin.size());
        for (std::size_t first = run.first; first < run.end(); first += block_size) {
            double lo = std::numeric_limits<double>::infinity();
            double hi = -std::numeric_limits<double>::infinity();
            const std::size_t end = std::min(run.end(), first + block_size);
            bool any = false;
            for (std::size_t i = first; i < end; ++i) {
                const double v = y[i];
                if (std::isnan(v)) continue;
                any = true;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            idx.block_ymin.push_back(any ? lo : 1.0);
            idx.block_ymax.push_back(any ? hi : 0.0);
        }
    }
    return &idx;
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
            if (idx != nullptr && !idx->runs.empty())
                search_sorted(m, *idx, best);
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
