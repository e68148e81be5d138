// What a series' history costs on a 1,000,000-point line: the memory it holds beyond the line's
// source and shown points once typed values (the Data Editor's) and menu transforms are applied,
// and the time the n-th typed value takes. Memory is read from the allocator, so it counts
// whatever the history keeps, whatever keeps it. Run from a Release build.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "data/transform_registry.hpp"
#include "tests/heap_in_use.hpp"
#include "tests/ui/dialogs/typed_values_line.hpp"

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

}  // namespace
