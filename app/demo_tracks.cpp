/*
 * Builds the demonstration animation for one figure. For each series in the figure's axes,
 * add_track creates a timeline track, keys it at fractions of the timeline's duration and binds a
 * callback through the interpolator with the series as its owner. The callbacks come from
 * on_series: they carry only the registry, the figure id and the series pointer, and they find the
 * series again on every call through find_series. chain_removal then wraps the removal callback of
 * each axes that had series, so that a removed series is unbound while the interpolator-alive
 * token lasts.
 */
#include "app/demo_tracks.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "anim/animation_channel.hpp"
#include "anim/keyframe_interpolator.hpp"
#include "anim/timeline_editor.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/renderer.hpp"

namespace quorvel {
namespace {

constexpr Color track_color{0.0f, 1.0f, 1.0f, 1.0f};

struct Key {
    // Scaled by the duration in add_track: 0.4 on a 10 s timeline keys at 4 s.
    float at;  // fraction of the duration
    float value;
    InterpMode mode;
};

// The series if its figure is still registered and still holds it.
Series* find_series(FigureRegistry& registry, FigureId figure_id, const Series* series) {
    // The series is matched by address only and is used only once it is found among the figure's
    // current axes, so a pointer to a removed series is never followed.
    Figure* figure = registry.get(figure_id);
    if (figure == nullptr) return nullptr;
    for (const auto& axes : figure->axes) {
        if (!axes) continue;
        for (const auto& s : axes->series())
            if (s.get() == series) return s.get();
    }
    return nullptr;
}

// False when no track was made.
bool add_track(TimelineEditor& timeline, KeyframeInterpolator& interpolator,
               const std::string& name, float initial, float duration,
               std::initializer_list<Key> keys, std::function<void(float)> apply,
               const Series* owner) {
    const std::uint32_t track = timeline.add_animated_track(name, initial, track_color);
    if (track == 0) return false;  // no channel to bind (the interpolator logged why)
    // Each key becomes a keyframe at key.at times the duration, with its mode passed as the
    // integer the timeline takes.
    for (const Key& key : keys)
        timeline.add_animated_keyframe(track, key.at * duration, key.value,
                                       static_cast<int>(key.mode));
    // Passing the series as owner is what lets unbind_owner drop this binding when the series is
    // removed.
    interpolator.bind_callback(timeline.channel_of(track), name, std::move(apply), 1.0f, 0.0f, owner);
    return true;
}

// Unbinds a removed series from the interpolator, then tells whoever was told before.
void chain_removal(AxesBase& axes, Renderer* renderer,
                   const std::shared_ptr<KeyframeInterpolator*>& interpolator_alive) {
    if (renderer != nullptr) renderer->watch_removals(axes);
    auto previous = std::move(axes.on_series_removed);
    // Only a weak reference is held: once the token has expired, a later removal skips the
    // interpolator and runs only the earlier handler.
    std::weak_ptr<KeyframeInterpolator*> alive = interpolator_alive;
    axes.on_series_removed = [previous = std::move(previous), alive](const Series* series) {
        if (const auto interpolator = alive.lock()) (*interpolator)->unbind_owner(series);
        if (previous) previous(series);
    };
}

}  // namespace

std::size_t add_demo_tracks(TimelineEditor& timeline, KeyframeInterpolator& interpolator,
                            FigureRegistry& registry, FigureId figure_id, Renderer* renderer,
                            const std::shared_ptr<KeyframeInterpolator*>& interpolator_alive) {
    Figure* figure = registry.get(figure_id);
    if (figure == nullptr) return 0;
    // Read once, so every track made in this call is keyed against the same duration.
    const float d = timeline.duration();
    // A plain pointer, so the callbacks copy it and need no reference to the caller's registry.
    FigureRegistry* reg = &registry;
    // Every callback looks its series up again: the figure may have been closed.
    const auto on_series = [reg, figure_id](const Series* key, auto apply) {
        return [reg, figure_id, key, apply](float value) {
            if (Series* s = find_series(*reg, figure_id, key)) {
                apply(*s, value);
                s->dirty = true;
            }
        };
    };

    // tracks counts only add_track calls that succeeded. index counts every non-null series across
    // all axes, so the third series of the figure is "Series 2" even when it sits in the second
    // axes.
    std::size_t tracks = 0;
    std::size_t index = 0;
    for (const auto& axes : figure->axes) {
        if (!axes) continue;
        // Set once any series of these axes is visited, even if its tracks failed, so the removal
        // chain is added once per axes and never to axes without series.
        bool bound = false;
        for (const auto& series : axes->series()) {
            if (!series) continue;
            const std::string name = series->label_text.empty()
                                         ? "Series " + std::to_string(index)
                                         : series->label_text;
            ++index;
            const Series* key = series.get();
            // With a 10 s duration the opacity keys are 1.0 at 0 s, 0.3 at 4 s, 0.8 at 7 s and 1.0
            // at 10 s; the applied value is clamped to 0..1.
            if (add_track(timeline, interpolator, name + " Opacity", 1.0f, d,
                          {{0.0f, 1.0f, InterpMode::Linear},
                           {0.4f, 0.3f, InterpMode::EaseInOut},
                           {0.7f, 0.8f, InterpMode::EaseIn},
                           {1.0f, 1.0f, InterpMode::EaseOut}},
                          on_series(key, [](Series& s, float v) {
                              s.style.opacity = std::clamp(v, 0.0f, 1.0f);
                          }),
                          key))
                ++tracks;
            // Scatter is tested before line, so a series gets at most one of Size or Width, and
            // any other kind of series gets only Opacity.
            if (auto* scatter = dynamic_cast<ScatterSeries*>(series.get())) {
                // Keys are relative to the size at setup: a size of 4 keys 4, 10, 2 and 4. The
                // applied size never drops below 1.
                const float s0 = scatter->point_size;
                if (add_track(timeline, interpolator, name + " Size", s0, d,
                              {{0.0f, s0, InterpMode::Linear},
                               {0.3f, 2.5f * s0, InterpMode::Spring},
                               {0.6f, 0.5f * s0, InterpMode::EaseInOut},
                               {1.0f, s0, InterpMode::EaseOut}},
                              on_series(key, [](Series& s, float v) {
                                  // The cast is repeated at call time because find_series returns
                                  // the base type.
                                  if (auto* sc = dynamic_cast<ScatterSeries*>(&s)) sc->point_size = std::max(v, 1.0f);
                              }),
                              key))
                    ++tracks;
            } else if (auto* line = dynamic_cast<LineSeries*>(series.get())) {
                // A width of 2 keys 2, 6, 1 and 2; the applied width never drops below 0.5.
                const float w = line->line_width;
                if (add_track(timeline, interpolator, name + " Width", w, d,
                              {{0.0f, w, InterpMode::Linear},
                               {0.3f, 3.0f * w, InterpMode::Spring},
                               {0.6f, 0.5f * w, InterpMode::EaseInOut},
                               {1.0f, w, InterpMode::EaseOut}},
                              on_series(key, [](Series& s, float v) {
                                  if (auto* ln = dynamic_cast<LineSeries*>(&s)) ln->line_width = std::max(v, 0.5f);
                              }),
                              key))
                    ++tracks;
            }
            bound = true;
        }
        if (bound) chain_removal(*axes, renderer, interpolator_alive);
    }
    // Run after every track has all its keys, so the automatic tangents are computed from each
    // track's full key set.
    interpolator.compute_all_auto_tangents();
    return tracks;
}

}  // namespace quorvel
