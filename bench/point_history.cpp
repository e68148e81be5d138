// What a series' history costs on a 1,000,000-point line: the memory it holds beyond the line's
// source and shown points once typed values (the Data Editor's) and menu transforms are applied,
// and the time the n-th typed value takes; what the viewer's formula lines naming one field of a
// long log hold beyond the fields' data; and the first showing of a long history in a process.
// Memory is read from the allocator, so it counts whatever the history keeps, whatever keeps it.
// Run from a Release build.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_choice.hpp"
#include "data/transform_registry.hpp"
#include "tests/heap_in_use.hpp"
#include "tests/ui/dialogs/typed_values_line.hpp"
#include "tools/ulog_writer.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace {

using quorvel::TransformRegistry;
using quorvel::test::heap_in_use;
using quorvel::test::TypedValuesLine;

constexpr std::size_t kPoints = 1'000'000;
// One copy of the line: its x and y.
constexpr double kLineBytes = 2.0 * kPoints * sizeof(double);

// The n-th typed value on the line, with n - 1 typed before it; each iteration sets it and
// takes it off again (untimed), so every one is the n-th.
void BM_NthTypedValue(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    TypedValuesLine edited(kPoints);
    for (std::size_t k = 1; k < n; ++k) edited.type_value(k * 1000, 0.5);
    for (auto _ : state) {
        edited.type_value(n * 1000, 0.25);
        state.PauseTiming();
        edited.undo.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NthTypedValue)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// 30 typed values, then square, sqrt and exp from the Transforms menu: what stays held beyond
// the source and the shown points, in copies of the line.
void BM_HistoryHeld(benchmark::State& state) {
    TransformRegistry::instance().register_builtins();
    for (auto _ : state) {
        const double before = heap_in_use();
        {
            TypedValuesLine edited(kPoints);
            const double with_line = heap_in_use();
            for (std::size_t k = 1; k <= 30; ++k) edited.type_value(k * 1000, 0.5);
            for (const char* name : {"square", "sqrt", "exp"}) edited.transform(name);
            const double after = heap_in_use();
            // The line's source and its shown points: two copies of the line.
            const double held = after - before - 2.0 * kLineBytes;
            state.counters["held_line_copies"] = held / kLineBytes;
            state.counters["line_MB"] = (with_line - before) / 1e6;
            state.counters["total_MB"] = (after - before) / 1e6;
        }
    }
}
BENCHMARK(BM_HistoryHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

// A log of 500,000 samples at 1 kHz of nine float fields, s0 and a1..a8, in the temporary
// directory while the benchmark runs.
class WideLog {
public:
    static constexpr std::size_t kSamples = 500'000;
    static constexpr int kOthers = 8;

    WideLog() {
        path = (std::filesystem::temp_directory_path() /
                ("quorvel-formulas-bench-" + std::to_string(::getpid()) + ".ulg"))
                   .string();
        std::string fields = "uint64_t timestamp;float s0";
        for (int k = 1; k <= kOthers; ++k) fields += ";float a" + std::to_string(k);
        quorvel::tools::ULogWriter writer(1'000'000);
        writer.format("wide:" + fields);
        writer.subscribe(1, 0, "wide");
        for (std::size_t i = 0; i < kSamples; ++i) {
            quorvel::tools::ULogBytes sample;
            sample.put(static_cast<std::uint64_t>(1'000'000 + i * 1000));
            const double t = static_cast<double>(i) * 0.001;
            sample.put(static_cast<float>(12.0 + std::sin(t)));
            for (int k = 1; k <= kOthers; ++k) sample.put(static_cast<float>(k + std::cos(t * k)));
            writer.data(1, sample);
        }
        ok = writer.save(path);
    }
    ~WideLog() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    std::string path;
    bool ok = false;
};

// The viewer with the nine fields of the wide log drawn in its log plot, as a pilot picks them.
struct WideView {
    explicit WideView(const std::string& path) {
        sync.canvas_figure = &figure;
        ok = sync.open_ulog(path);
        sync.close_all_plots();
        sync.plot_field("wide", "s0", -1);
        for (int k = 1; k <= WideLog::kOthers; ++k) sync.plot_field("wide", "a" + std::to_string(k), -1);
        sync.poll();
    }

    std::vector<quorvel::Series*> lines() const {
        std::vector<quorvel::Series*> out;
        if (figure.axes.empty()) return out;
        for (const auto& series : figure.axes[0]->series()) out.push_back(series.get());
        return out;
    }

    quorvel::adapters::px4::ULogReader reader;
    quorvel::adapters::px4::Px4Bridge bridge;
    quorvel::adapters::px4::Px4PlotManager manager;
    quorvel::Figure figure{{1600, 1000}};
    quorvel::adapters::px4::Px4CanvasSync sync{reader, bridge, manager};
    bool ok = false;
};

// Eight formula lines `y - s0_y` naming one field of the 500,000-sample log, applied as the
// formula dialog applies them, then the log's fields filled again: what the viewer holds beyond
// the fields' data and the lines' shown points, in copies of one line (its x and y), after the
// Apply and after the refill.
void BM_ViewerFormulasNamingOneField(benchmark::State& state) {
    const WideLog log;
    if (!log.ok) {
        state.SkipWithError("could not write the log");
        return;
    }
    constexpr double kLineBytes = 2.0 * WideLog::kSamples * sizeof(double);
    for (auto _ : state) {
        WideView view(log.path);
        const std::vector<quorvel::Series*> lines = view.lines();
        if (!view.ok || lines.size() != 1 + WideLog::kOthers) {
            state.SkipWithError("the fields were not drawn");
            return;
        }
        const double drawn = heap_in_use();
        const quorvel::Series* slots[] = {lines[0]};
        const std::optional<quorvel::PointEdit> formula = quorvel::formula_choice("y - s0_y", false, slots);
        const std::vector<quorvel::Series*> readers(lines.begin() + 1, lines.end());
        quorvel::apply_point_edit(readers, *formula, quorvel::figure_alone(view.figure), nullptr);
        view.sync.poll();
        const double applied = heap_in_use();
        view.manager.load_ulog(view.reader);
        view.sync.poll();
        const double refilled = heap_in_use();
        state.counters["held_line_copies_applied"] = (applied - drawn) / kLineBytes;
        state.counters["held_line_copies_refilled"] = (refilled - drawn) / kLineBytes;
        state.counters["drawn_MB"] = drawn / 1e6;
        state.counters["refilled_MB"] = refilled / 1e6;
    }
}
BENCHMARK(BM_ViewerFormulasNamingOneField)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first showing of a long history in a process: 50 menu transforms on a 1,000,000-point
// line, applied again as a loaded workspace applies them. In a new process every line-sized
// buffer the history makes is new memory; the allocator is held to its start-up threshold, under
// which each such buffer is mapped afresh, so that every iteration meets them as the first one
// does. Also counts the page faults of one showing. Runs last: the threshold stays for the
// process.
void BM_LongHistoryFirstShown(benchmark::State& state) {
    TransformRegistry::instance().register_builtins();
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::vector<double> x(kPoints);
    std::vector<double> y(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        x[i] = static_cast<double>(i) * 0.01;
        y[i] = 1.5 + std::sin(x[i]);
    }
    quorvel::LineSeries line(x, y);
    quorvel::keep_source(line);
    const char* menu[] = {"sin", "square", "cos", "sqrt"};
    for (int k = 0; k < 50; ++k) line.point_edits.push_back(*quorvel::transform_choice(menu[k % 4]));
    long faults = 0;
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        quorvel::show_edits(line, {});
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongHistoryFirstShown)->Unit(benchmark::kMillisecond);

}  // namespace
