/*
 * Warns when series that are about to leave are still named by other lines' formulas, and clears
 * those warnings when the series come back. tell_formulas_losing gathers the lines across the
 * reachable figures whose formula history names a leaving series. It shows their edits again with
 * a lookup that treats the leaving series as gone already, then reports each line that can no
 * longer follow, at WARN and with the first one in the status bar. follow_formulas_again shows the
 * same kind of lines again with a lookup that searches the returned series first. It uses the
 * FormulasTold value from the earlier call to decide which lines get an INFO line and whether the
 * status note it showed may be cleared. Both calls skip the source-filled lines of owner-filled
 * figures.
 */
#include "ui/commands/standard/named_series_gone.hpp"

#include <algorithm>
#include <optional>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/point_edit.hpp"
#include "core/series.hpp"
#include "data/edited_series.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

// Matches by pointer identity, not by name, with a linear search over the list.
bool is_one_of(const std::vector<const Series*>& list, const Series* series) {
    return std::find(list.begin(), list.end(), series) != list.end();
}

// Whether a formula of the series' history names one of `named`.
bool reads_one_of(const Series& reader, const std::vector<const Series*>& named) {
    // Only Formula edits carry names. Any other kind of edit never makes a line a reader.
    for (const PointEdit& edit : reader.point_edits) {
        if (edit.kind != PointEdit::Kind::Formula) continue;
        for (const NamedSeries& name : edit.named)
            if (std::ranges::any_of(named, [&](const Series* s) { return s != nullptr && is_named_series(*s, name); }))
                return true;
    }
    return false;
}

// The lines whose formula names one of `named`, but those a figure's owner fills from a source
// (a viewer's lines: it shows them again itself and keeps its own notice of what they follow).
std::vector<Series*> readers_of(const std::vector<const Series*>& named, const ReachableFigures& reach) {
    std::vector<Series*> readers;
    // An empty ReachableFigures yields no readers, so both public calls then show nothing again
    // and tell nothing.
    if (!reach) return readers;
    for (Figure* figure : reach()) {
        if (figure == nullptr) continue;
        // A figure whose series_home has take_back set counts as filled by its owner.
        const bool filled_by_owner = static_cast<bool>(figure->series_home.take_back);
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            for (const auto& series : axes->series()) {
                // Skips null series, the named series themselves, and lines whose formulas name
                // none of them.
                if (!series || is_one_of(named, series.get()) || !reads_one_of(*series, named)) continue;
                // Only the lines with a data_source are left to the owner. Other lines of the same
                // figure are still returned.
                if (filled_by_owner && !series->data_source.empty()) continue;
                readers.push_back(series.get());
            }
        }
    }
    return readers;
}

// Finds named series among `first` (even outside every figure), then among `reach`'s figures
// except `gone`.
NamedSeriesLookup lookup_among(const std::vector<const Series*>& first, const ReachableFigures& reach,
                               const std::vector<const Series*>& gone) {
    // Captures all three vectors and reach by reference, so the lookup must not outlive the
    // arguments it was built from.
    return [&first, &reach, &gone](const NamedSeries& named) -> std::optional<SourcePoints> {
        // `first` is searched before any figure, so a series given back but not placed yet still
        // resolves to its own points.
        for (const Series* series : first)
            if (series != nullptr && is_named_series(*series, named)) return source_points(*series);
        // Series in `gone` are still alive in their axes, so they are excluded here to read them
        // as if already removed. The first match found wins.
        const std::vector<Series*> found = reachable_series_where(reach, [&](const Series& series) {
            return !is_one_of(gone, &series) && is_named_series(series, named);
        });
        if (found.empty()) return std::nullopt;
        return source_points(*found.front());
    };
}

std::string label_of(const Series& series) {
    return series.label_text.empty() ? std::string("an unnamed series") : series.label_text;
}

// What the user is told of a line whose edits can no longer follow their data, as the viewer
// tells it of its own lines.
std::string unfollowed_line_note(const std::string& label, const std::string& why) {
    // For example, label "amps" and why "s0 is gone" give "amps: s0 is gone; it goes on with the
    // values it last read".
    return label + ": " + why + "; it goes on with the values it last read";
}

}  // namespace

FormulasTold tell_formulas_losing(const std::vector<const Series*>& leaving, const ReachableFigures& reach,
                                  ImGuiIntegration* imgui) {
    // Nothing is searched ahead of the figures, and the leaving series are excluded from them.
    const std::vector<const Series*> none;
    const NamedSeriesLookup lookup = lookup_among(none, reach, leaving);
    FormulasTold told;
    std::vector<std::string> notes;
    for (Series* reader : readers_of(leaving, reach)) {
        const EditsOutcome outcome = show_edits(*reader, lookup);
        // A reader that still follows (for example, because another series answers to the same
        // name) is neither recorded nor told.
        if (outcome.followed()) continue;
        told.lines.emplace_back(reader);
        notes.push_back(unfollowed_line_note(label_of(*reader), outcome.why()));
        QUORVEL_LOG_WARN("transform", "{}", notes.back());
    }
    if (notes.empty()) return told;
    told.shown = notes.front();
    // With three notes, the status bar shows the first note followed by " (and 2 more)". All three
    // are still logged.
    if (notes.size() > 1) told.shown += " (and " + std::to_string(notes.size() - 1) + " more)";
    // Without imgui, the notes reach only the log, but `told` still records the lines and the
    // text.
    if (imgui != nullptr) imgui->show_status_note(told.shown, true);
    return told;
}

void follow_formulas_again(const std::vector<const Series*>& back, const ReachableFigures& reach,
                           ImGuiIntegration* imgui, const FormulasTold& told) {
    const std::vector<const Series*> none;
    // The returned series are searched first, and nothing is excluded from the figures.
    const NamedSeriesLookup lookup = lookup_among(back, reach, none);
    bool all_follow = true;
    for (Series* reader : readers_of(back, reach)) {
        // A line that still cannot follow keeps the status note in place. The loop goes on, so the
        // other readers are still shown again.
        if (!show_edits(*reader, lookup).followed()) {
            all_follow = false;
            continue;
        }
        // Only lines the delete named get an INFO line. Other readers are shown again silently.
        if (std::ranges::any_of(told.lines, [&](const Checked<Series>& line) { return line.is(reader); }))
            QUORVEL_LOG_INFO("transform", "{}: its formula follows its data again", label_of(*reader));
    }
    // Cleared only if the status bar still shows exactly the delete's text, so a newer note is
    // never wiped.
    if (all_follow && imgui != nullptr && !told.shown.empty() && imgui->status_note == told.shown)
        imgui->status_note.clear();
}

}  // namespace quorvel
