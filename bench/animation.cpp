// Per-frame cost of keyframe playback: the runtime's demonstration tracks give every series
// up to two channels with four keyframes each, all evaluated once per frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"

namespace {

void BM_TimelineAdvanceWithBoundChannels(benchmark::State& state) {
    // The channel count comes from Arg: 10, 100 or 1000 tracks, each giving one bound channel.
    const auto channels = static_cast<int>(state.range(0));
    quorvel::TimelineEditor timeline;
    quorvel::KeyframeInterpolator interp;
    timeline.set_interpolator(&interp);
    timeline.set_loop_mode(quorvel::LoopMode::Loop);
    std::vector<float> targets(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        // Each track gets four keyframes at times 0, 4, 7 and 10, passed here as given.
        const auto id = timeline.add_animated_track("Series " + std::to_string(i) + " Opacity",
                                                    1.0f, {0, 1, 1, 1});
        timeline.add_animated_keyframe(id, 0.0f, 1.0f, 1);
        timeline.add_animated_keyframe(id, 4.0f, 0.3f, 6);
        timeline.add_animated_keyframe(id, 7.0f, 0.8f, 4);
        timeline.add_animated_keyframe(id, 10.0f, 1.0f, 5);
        // Each callback writes to its own slot of targets, which is sized before the loop so these
        // pointers stay valid.
        float* target = &targets[static_cast<std::size_t>(i)];
        interp.bind_callback(timeline.channel_of(id), "opacity",
                             [target](float v) { *target = v; }, 1.0f, 0.0f);
    }
    timeline.play();
    for (auto _ : state) {
        // Each iteration advances the timeline by one frame at 60 frames per second.
        timeline.advance(1.0f / 60.0f);
        benchmark::DoNotOptimize(targets.data());
    }
    // Items are channel evaluations, so the reported rate is channels updated per second.
    state.SetItemsProcessed(state.iterations() * channels);
}
BENCHMARK(BM_TimelineAdvanceWithBoundChannels)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
