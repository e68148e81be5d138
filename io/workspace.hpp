#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/workspace_data.hpp"

namespace quorvel {

class Figure;
class Series;

// The workspace file: a JSON text of format version 4 holding a `WorkspaceData`. Every
// operation is static.
class Workspace {
public:
    static constexpr std::uint32_t format_version = 4;

    // Always valid JSON: strings escaped (control characters as \u00XX, bytes that are not
    // UTF-8 as U+FFFD), non-finite numbers as null, except a typed value's infinities, which
    // are the texts "Infinity" and "-Infinity" and read back as themselves.
    static std::string serialize_json(const WorkspaceData& data);
    // Fills `data` from a text of versions 1 to 4; what a version lacks, or a key that is
    // missing or of the wrong kind, keeps its default, except where a default would stand
    // for what the user chose: a field an edit needs that is missing or not as the writer puts it
    // (an index not written as a whole number, say) marks that edit `unreadable`, saying
    // why, and a marker whose point is no whole number is named in `unreadable_markers`
    // instead of `markers`. False, with `version` set, for a later version; false, with
    // `data` untouched, for a text that is not a JSON object or nests deeper than
    // max_json_depth.
    static bool deserialize_json(const std::string& json, WorkspaceData& data);

    // The value of the first member named `key` anywhere in a JSON text, in document order;
    // the default (empty) when the text does not parse or nests deeper than max_json_depth,
    // the key is missing or its value is of another kind. Non-finite numbers read as the
    // default.
    static std::string read_string_value(const std::string& json, const std::string& key);
    static double read_number_value(const std::string& json, const std::string& key,
                                    double fallback);
    static bool read_bool_value(const std::string& json, const std::string& key, bool fallback);

    // Records sizes, grids, axes limits and labels, 3D views and series settings (with the
    // edits of each series' points) of the figures (null entries skipped) and the interface
    // values given. Every axes is recorded, 3D ones first, then 2D ones; a figure may hold
    // both.
    static WorkspaceData capture(const std::vector<Figure*>& figures,
                                 std::size_t active_figure_index, const std::string& theme_name,
                                 bool inspector_visible, float inspector_width,
                                 bool nav_rail_expanded);
    // Puts limits, grid flags, 3D views and series visibility of the records back onto the
    // figures, record i onto figure i, each series record onto the series taking it (see
    // `series_taking`). Always true. (Edits need an undo step and are the
    // load command's.)
    static bool apply(const WorkspaceData& data, std::vector<Figure*> figures);

    // The series of a figure in the order of its record's series: those of the 3D axes, then
    // those of the 2D axes, empty slots left out.
    static std::vector<Series*> recorded_series(Figure& figure);
    // The series that take the figure record's series records, record by record (null:
    // none): the series at the record's position when it has the record's name, else the
    // first series of that name that no other record took. A series moved since the save
    // gets its own record, not the one of its old place.
    static std::vector<Series*> series_taking(const WorkspaceData::FigureData& record, Figure& figure);

    // Replaces the file as a whole (see AtomicFile): on failure the previous file stays and
    // a log line says why, as does `why` (may be null).
    static bool save(const std::string& path, const WorkspaceData& data,
                     std::string* why = nullptr);
    // False when the file cannot be read, is not a regular file, is empty, nests deeper than
    // max_json_depth, is not JSON or has a later version; `why` (may be null) then says which.
    static bool load(const std::string& path, WorkspaceData& data, std::string* why = nullptr);

    // "workspace.quorvel" in ~/.config/quorvel (HOME, else USERPROFILE), creating the
    // folders; the bare name when neither is set; empty, with a log line saying why (and
    // `why`, may be null), when the folder cannot be created.
    static std::string default_path(std::string* why = nullptr);

    // The autosave file lives in a private per-user folder: $XDG_DATA_HOME/quorvel, else
    // ~/.local/share/quorvel, else $XDG_RUNTIME_DIR/quorvel. Empty when there is none.
    static std::string autosave_path();
    // Saves to the autosave file when at least `interval_seconds` passed since the last
    // save (the first call starts the clock). The file is replaced as a whole, created
    // private (0600), and never written through a symbolic link.
    static bool maybe_autosave(const WorkspaceData& data, float interval_seconds);
    static bool has_autosave();
    static void clear_autosave();
};

}  // namespace quorvel
