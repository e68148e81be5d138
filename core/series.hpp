#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lifetime.hpp"
#include "core/plot_style.hpp"
#include "core/point_edit.hpp"
#include "core/series_history.hpp"
#include "core/types.hpp"

namespace quorvel {

class Renderer;

// One data set drawn in an axes; the base of every series kind. Members are plain public
// values that the renderer, the inspector and the file formats read and write directly.
//
// The dirty flag: set on creation and whenever data or a drawn attribute changes; only the
// renderer clears it, after uploading the series, through `mark_uploaded`. Writers that change
// members directly set it themselves (a change of `label_text` or `visible` needs no upload).
//
// Kinds are told apart by run-time type tests, never by a kind field.
class Series {
public:
    // Hands the history over (see `history_handoff`).
    virtual ~Series();

    // Drawing hook of a kind. The renderer's own frame uploads series itself and does not
    // call it.
    virtual void record_commands(Renderer& renderer) = 0;

    // Copies the whole style; a colour present in it also becomes the series colour.
    Series& plot_style(const PlotStyle& new_style);
    // Sets line style, marker and (when named) the colour from a short text such as "r--o";
    // the style's colour, widths and opacity keep their values.
    Series& apply_format_string(std::string_view format);
    // Sets the legend text; needs no upload, so `dirty` is left alone.
    Series& label(const std::string& text);

    // Clears `dirty` and takes a new upload stamp. A reader that keeps something derived from
    // the data (the nearest-point index) trusts it only while `dirty` is clear and the stamp is
    // the one it saw: an edit followed by an upload between two looks changes the stamp.
    void mark_uploaded();
    // Process-wide, never reused: 0 until the first upload.
    std::uint64_t upload_stamp() const { return upload_stamp_; }

    const Lifetime& lifetime() const { return lifetime_; }
    // Process-wide, never reused; a copy has an id of its own.
    std::uint64_t id() const { return lifetime_.id(); }

    std::string label_text;
    Color color{0.0f, 0.0f, 1.0f, 1.0f};
    PlotStyle style;
    bool visible = true;
    bool dirty = true;
    // What the points show, for views that fill series from a source ("px4 log
    // battery_status.voltage_v"): a line drawn afresh for the same data reads the same, so a
    // formula naming the series finds it again. Empty: the points are the series' own.
    std::string data_source;
    // The series' history: the transforms, formulas and values the user applied to the
    // points, oldest first (the points already show them), and the points before them
    // (`source`, even when they are none): a refill from the source applies them again, and
    // taking one off shows the source with the others. The source is kept only while there
    // are edits (line and scatter series), or while a view that fills the series shares it
    // (see `show_source`); null while it is not.
    std::vector<PointEdit> point_edits;
    SharedPoints source;
    // What each formula of the history that names other series read of them, for when one of
    // those is gone. Nothing else is kept: a transform applies again by its kind, a value by
    // its point and number.
    std::vector<FormulaReadings> formula_readings;
    // Where the history goes when the series is destroyed (its figure closed), for the series
    // a view draws afresh for the same data; nowhere unless a view set it.
    HistoryHandoff history_handoff;
    // The points are refilled from a source that moves on (a live feed): a point's place in
    // them does not stay with its sample, so no value can be set on one by its place.
    bool streams = false;
    // Taken out of its axes and kept by an undo step (a delete, or a paste undone) until that
    // step puts it back: shown nowhere, so the steps before it leave it alone.
    bool kept_out = false;

protected:
    Series() = default;
    Series(const Series&) = default;
    Series& operator=(const Series&) = default;

private:
    std::uint64_t upload_stamp_ = 0;
    Lifetime lifetime_;
};

}  // namespace quorvel
