#pragma once

#include <functional>
#include <string>

namespace quorvel {

class Figure;

// Looks a figure up when an answer arrives; null when the figure is gone by then.
using FigureLookup = std::function<Figure*()>;
// Receives the outcome of a dialog operation: false on cancel or failure.
using FigureFileDone = std::function<void(bool ok)>;
// Receives the chosen path when saving or loading it failed (never on cancel, nor when the
// figure has gone meanwhile), and why when that is known.
using FigureFileFailed = std::function<void(const std::string& path, const std::string& why)>;
// Receives the path of a file that a dialog save wrote completely.
using FigureFileSaved = std::function<void(const std::string& path)>;
// Runs once a file has been read and accepted, just before its contents replace the
// figure's: the figure still holds its old axes and series then.
using FigureAccepted = std::function<void(Figure& figure)>;

// The binary figure file ("*.quorvel"): a header and tagged, length-framed sections holding a
// figure's size, layout, legend, grid, every 2D and 3D axes and the data of its series
// (shape series are not stored). Stateless; every operation is static.
class FigureSerializer {
public:
    // Replaces the file at `path` as a whole (see AtomicFile): true when the complete file is
    // in place; false, with a log line saying why, when it could not be written or the
    // figure holds something the format cannot store (a series of another kind, an axes
    // outside its grid). The previous file then stays as it was. Annotation shapes are not
    // part of the format and are left out. `why` (may be null) receives the reason.
    static bool save(const std::string& path, const Figure& figure, std::string* why = nullptr);

    // Reads and checks the whole file before touching `figure`: only a complete, valid file
    // replaces its axes, series, grid, size, layout and legend. Refused: a version this
    // program does not know, bytes after the end marker, and a file whose sections yield
    // no axes where it had some beyond the figure's settings (sections of an unknown kind
    // are skipped, and logged, when the rest still gives axes). A bad file returns false,
    // logs why, gives it in `why` (may be null) and leaves the figure as it was.
    // `accepted` (may be empty) runs between the check and the replacement. Never throws.
    static bool load(const std::string& path, Figure& figure, const FigureAccepted& accepted = {},
                     std::string* why = nullptr);

    // Ask for a path with the program's file chooser, then save or load. The figure is
    // looked up when the answer arrives, so closing it while the dialog is open is safe:
    // nothing happens and `done` receives false. `done` (may be empty) runs exactly once,
    // after `failed` (may be empty) when a chosen file could not be written or read, or
    // after `saved` (may be empty) when a save wrote its file.
    static void save_with_dialog(FigureLookup figure, FigureFileDone done,
                                 FigureFileFailed failed = {}, FigureFileSaved saved = {});
    static void load_with_dialog(FigureLookup figure, FigureFileDone done,
                                 FigureFileFailed failed = {}, FigureAccepted accepted = {});
};

}  // namespace quorvel
