#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/command_queue.hpp"
#include "app/frame_scheduler.hpp"

namespace {

using quorvel::CommandQueue;
using quorvel::FrameScheduler;

// Posting and running callables on one thread: the cost per callable of the ring itself.
void BM_CommandQueuePushDrain(benchmark::State& state) {
    const auto batch = static_cast<int>(state.range(0));
    CommandQueue queue;
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) queue.try_push([&sum, i] { sum += static_cast<std::uint64_t>(i); });
        benchmark::DoNotOptimize(queue.drain());
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_CommandQueuePushDrain)->Arg(1)->Arg(64)->Arg(4000);

// One producer thread posting while the main thread drains, as a data source would.
void BM_CommandQueueProducerThread(benchmark::State& state) {
    constexpr int per_round = 100000;
    for (auto _ : state) {
        CommandQueue queue;
        int ran = 0;
        std::thread producer([&queue, &ran] {
            for (int i = 0; i < per_round; ++i) {
                CommandQueue::Task task = [&ran] { ++ran; };
                while (!queue.try_push(std::move(task))) std::this_thread::yield();
            }
        });
        while (ran < per_round) queue.drain();
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * per_round);
}
BENCHMARK(BM_CommandQueueProducerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scheduler's own share of a frame: begin_frame on the steady clock, statistics
// included (every 600th frame selects the p95).
void BM_FrameSchedulerBeginFrame(benchmark::State& state) {
    FrameScheduler scheduler(60.0f, FrameScheduler::Mode::EventDriven);
    for (auto _ : state) {
        scheduler.begin_frame();
        benchmark::DoNotOptimize(scheduler.dt());
    }
}
BENCHMARK(BM_FrameSchedulerBeginFrame);

}  // namespace
