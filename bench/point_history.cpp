// What a series' history costs on a 1,000,000-point line: the memory it holds beyond the line's
// source and shown points once typed values (the Data Editor's) and menu transforms are applied,
// and the time the n-th typed value takes. Memory is read from the allocator, so it counts
// whatever the history keeps, whatever keeps it. Run from a Release build.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "data/transform_registry.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace {

using namespace quorvel;

constexpr std::size_t kPoints = 1'000'000;
// One copy of the line: its x and y.
constexpr double kLineBytes = 2.0 * kPoints * sizeof(double);

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and mapped ones
}

// A positive signal, so that sqrt and exp give numbers.
struct EditedLine {
    Figure figure{{1600, 1000}};
    UndoManager undo;
    LineSeries* line = nullptr;

    EditedLine() {
        std::vector<double> x(kPoints);
        std::vector<double> y(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] = static_cast<double>(i) * 0.001;
            y[i] = 1.5 + std::sin(x[i]);
        }
        line = &figure.subplot(1, 1, 1).line(x, y);
    }

    // As the Data Editor sets a value: one step of the history, with its undo step.
    void type_value(std::size_t point, double value) {
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.kind = PointEdit::Kind::Value;
        edit.description = "Set y of point " + std::to_string(point);
        edit.point_index = point;
        edit.point_value = value;
        apply_point_edit({line}, edit, figure_alone(figure), &undo);
    }

    void transform(const char* name) {
        command_bar::apply_registry_transform(figure, name, &undo, figure_alone(figure));
    }
};

// The n-th typed value on the line, with n - 1 typed before it; each iteration sets it and
// takes it off again (untimed), so every one is the n-th.
void BM_NthTypedValue(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    EditedLine edited;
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
        const std::size_t before = heap_in_use();
        {
            EditedLine edited;
            const std::size_t with_line = heap_in_use();
            for (std::size_t k = 1; k <= 30; ++k) edited.type_value(k * 1000, 0.5);
            for (const char* name : {"square", "sqrt", "exp"}) edited.transform(name);
            const std::size_t after = heap_in_use();
            // The line's source and its shown points: two copies of the line.
            const double held = static_cast<double>(after - before) - 2.0 * kLineBytes;
            state.counters["held_line_copies"] = held / kLineBytes;
            state.counters["line_MB"] = static_cast<double>(with_line - before) / 1e6;
            state.counters["total_MB"] = static_cast<double>(after - before) / 1e6;
        }
    }
}
BENCHMARK(BM_HistoryHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
